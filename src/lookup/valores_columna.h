// A column's distinct values for its search box: every non-empty cell once, in QString order,
// in one buffer, and the length of the longest; and the list model a search box shows them
// through.
#pragma once

#include "lookup/tabla_filas.h"

#include <QAbstractListModel>
#include <QStringList>
#include <vector>

namespace consultas {

class ValoresColumna
{
public:
    int size() const { return int(m_fin.size()); }
    QStringView valor(int i) const;
    QStringList lista() const;
    void agregar(QStringView v);
    void reservar(qsizetype valores, qsizetype caracteres);

    qsizetype largo = 0; // characters of the longest value; 0 when none

private:
    QString m_texto; // every value, one after the other
    std::vector<qsizetype> m_fin; // end offset of each value in m_texto
};

// The distinct non-empty texts of cell c (from 0), outer blanks removed, over every row of
// `filas`, sorted as QString sorts (by UTF-16 code unit).
ValoresColumna valoresColumna(const TablaFilas &filas, int c);

// A search box's list: the values as display and edit texts, replaced in one go.
class ModeloValores : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void setValores(ValoresColumna valores);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    ValoresColumna m_valores;
};

} // namespace consultas
