// Rows of the list dialog stored flat: every cell's text in one buffer with an end offset per
// cell, the check mark, bold and colour of a row in small arrays. A hundred thousand rows cost a
// few allocations instead of several per row.
#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

// One row as callers build it or read it back.
struct FilaLista
{
    QStringList celdas; // column 1 first
    bool marcada = false;
    bool negrita = false;
    std::optional<QColor> color;
};

class TablaFilas
{
public:
    int size() const { return int(m_primeraCelda.size()) - 1; }
    bool empty() const { return size() == 0; }

    // Room for `filas` rows of `celdas` cells of about `caracteres` characters.
    void reservar(int filas, int celdas, int caracteres);

    // A row from its cells and marks.
    void push_back(const FilaLista &fila);
    // A row built in place: agregarCelda for each cell, then terminarFila.
    void agregarCelda(QStringView texto) { agregarTexto(texto); }
    int terminarFila(bool marcada = false, bool negrita = false,
        const std::optional<QColor> &color = std::nullopt);

    // Row r (from 0) as a FilaLista.
    FilaLista fila(int r) const;
    int cantidadCeldas(int r) const
    {
        return int(m_primeraCelda[std::size_t(r) + 1] - m_primeraCelda[std::size_t(r)]);
    }
    // Cell c (from 0) of row r; empty beyond the row's cells.
    QStringView celda(int r, int c) const;
    void setCelda(int r, int c, const QString &texto);

    bool marcada(int r) const { return m_marcas[std::size_t(r)] & kMarcada; }
    bool negrita(int r) const { return m_marcas[std::size_t(r)] & kNegrita; }
    std::optional<QColor> color(int r) const;
    void setMarcada(int r, bool marcada);

private:
    static constexpr quint8 kMarcada = 1;
    static constexpr quint8 kNegrita = 2;

    void agregarTexto(QStringView texto);

    QString m_texto; // every cell, one after the other
    std::vector<quint32> m_finCelda; // end offset of each cell in m_texto
    std::vector<quint32> m_primeraCelda { 0 }; // per row, its first cell; one more at the end
    std::vector<quint8> m_marcas; // per row
    std::vector<quint8> m_color; // per row: 0 none, else an index into m_paleta plus one
    std::vector<QColor> m_paleta; // at most 255 colours; rows past that show the default one
    QHash<quint64, QString> m_cambiadas; // cells replaced after the load, by (row, cell)
};
