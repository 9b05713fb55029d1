/*
 * Rows are stored flat: each cell appends its text to one buffer plus an end offset, and closing a
 * row records where its cells start, one flag byte and a palette index. Cells changed later go
 * into a hash keyed by row and cell, which celda and fila check before the buffer.
 */
#include "lookup/tabla_filas.h"

#include <algorithm>

namespace {

quint64 clave(int r, int c)
{
    // The row goes in the high 32 bits and the cell in the low 32; row 2, cell 5 gives
    // 0x0000000200000005.
    return (quint64(quint32(r)) << 32) | quint32(c);
}

} // namespace

void TablaFilas::reservar(int filas, int celdas, int caracteres)
{
    m_texto.reserve(qsizetype(filas) * celdas * caracteres);
    m_finCelda.reserve(std::size_t(filas) * std::size_t(celdas));
    m_primeraCelda.reserve(std::size_t(filas) + 1);
    m_marcas.reserve(std::size_t(filas));
    m_color.reserve(std::size_t(filas));
}

void TablaFilas::agregarTexto(QStringView texto)
{
    m_texto.append(texto);
    m_finCelda.push_back(quint32(m_texto.size()));
}

void TablaFilas::push_back(const FilaLista &fila)
{
    for (const QString &c : fila.celdas)
        agregarTexto(c);
    terminarFila(fila.marcada, fila.negrita, fila.color);
}

int TablaFilas::terminarFila(bool marcada, bool negrita, const std::optional<QColor> &color)
{
    // The cell count after this row is where the next row starts; size() is this array's length
    // less its leading 0.
    m_primeraCelda.push_back(quint32(m_finCelda.size()));
    m_marcas.push_back(quint8((marcada ? kMarcada : 0) | (negrita ? kNegrita : 0)));
    quint8 indice = 0;
    if (color) {
        auto it = std::find(m_paleta.begin(), m_paleta.end(), *color);
        // Rows share colours through the palette, and a stored index is a position plus one
        // because 0 means no colour.
        if (it == m_paleta.end() && m_paleta.size() < 255)
            it = m_paleta.insert(m_paleta.end(), *color);
        if (it != m_paleta.end())
            indice = quint8(it - m_paleta.begin() + 1);
    }
    m_color.push_back(indice);
    return size() - 1;
}

QStringView TablaFilas::celda(int r, int c) const
{
    if (!m_cambiadas.isEmpty()) {
        const auto it = m_cambiadas.constFind(clave(r, c));
        if (it != m_cambiadas.constEnd())
            return *it;
    }
    if (c < 0 || c >= cantidadCeldas(r))
        return {};
    const std::size_t k = m_primeraCelda[std::size_t(r)] + std::size_t(c);
    // A cell starts where the one before it ended; with rows of 2 and 3 cells, row 1 cell 0 is k 2
    // and reads from m_finCelda[1] to m_finCelda[2].
    const quint32 inicio = k == 0 ? 0 : m_finCelda[k - 1];
    return QStringView(m_texto).mid(inicio, m_finCelda[k] - inicio);
}

void TablaFilas::setCelda(int r, int c, const QString &texto)
{
    m_cambiadas.insert(clave(r, c), texto);
}

FilaLista TablaFilas::fila(int r) const
{
    int n = cantidadCeldas(r);
    // Edited cells beyond a row's stored cells widen the returned row, and the cells in between
    // read as empty.
    for (auto it = m_cambiadas.constBegin(); it != m_cambiadas.constEnd(); ++it)
        if (int(it.key() >> 32) == r)
            n = std::max(n, int(quint32(it.key())) + 1);
    FilaLista f;
    f.celdas.reserve(n);
    for (int c = 0; c < n; ++c)
        f.celdas.append(celda(r, c).toString());
    f.marcada = marcada(r);
    f.negrita = negrita(r);
    f.color = color(r);
    return f;
}

std::optional<QColor> TablaFilas::color(int r) const
{
    const quint8 i = m_color[std::size_t(r)];
    if (i == 0)
        return std::nullopt;
    return m_paleta[i - 1];
}

void TablaFilas::setMarcada(int r, bool marcada)
{
    quint8 &m = m_marcas[std::size_t(r)];
    m = marcada ? quint8(m | kMarcada) : quint8(m & ~kMarcada);
}
