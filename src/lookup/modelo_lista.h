// The rows of the list dialog: cells as texts, a check mark, bold and a colour per row, and a
// row order of its own (sorting reorders an index, never the rows). Filled in one pass by the
// load, or row by row by callers that fill the list themselves.
#pragma once

#include "lookup/tabla_filas.h"

#include <QAbstractTableModel>
#include <QFont>
#include <vector>

class ModeloLista : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Columns.
    void setEncabezados(const QStringList &encabezados);
    const QStringList &encabezados() const { return m_encabezados; }
    // The 1-based index of the first column whose heading, trimmed, equals `columna`,
    // trimmed, ignoring case; 0 when none.
    int IndiceColumna(const QString &columna) const;

    // Rows, in list order (r from 0).
    void setFilas(TablaFilas filas);
    void setFilas(const std::vector<FilaLista> &filas);
    int agregarFila(const FilaLista &fila); // returns its list row
    void limpiarFilas();
    int cantidadFilas() const { return int(m_orden.size()); }
    FilaLista fila(int r) const { return m_filas.fila(almacenada(r)); }
    bool marcada(int r) const { return m_filas.marcada(almacenada(r)); }
    // Cell text of column c (from 1), "" beyond the row's cells.
    QString celda(int r, int c) const;
    void setCelda(int r, int c, const QString &texto);
    void setMarcada(int r, bool marcada);
    // The stored row behind list row r, and the list row of a stored row (-1 when none).
    int almacenada(int r) const { return m_orden[std::size_t(r)]; }
    int filaDe(int almacenada) const;
    // The stored rows, in load order.
    const TablaFilas &tabla() const { return m_filas; }

    // The list's font; rows marked bold show it in bold.
    void setFuente(const QFont &fuente) { m_fuente = fuente; }

    // Check boxes shown in column 1.
    void setCasillas(bool casillas);
    bool casillas() const { return m_casillas; }

    // Sorts the list order by column c (from 1) as text, ignoring case; stable.
    void ordenar(int c, Qt::SortOrder orden);

    // Prefix search: the 1-based list index of the first row whose cell in column Clave + 1
    // (column 1 for Clave <= 0) starts with QueValor, ignoring case; 0 when none.
    int Busqueda(int Clave, const QString &QueValor) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_encabezados;
    TablaFilas m_filas;
    std::vector<int> m_orden; // list row -> stored row
    bool m_casillas = false;
    QFont m_fuente;
};
