/*
 * Keeps the list rows in a TablaFilas in load order and shows them through m_orden, which maps
 * each list row to a stored row. Sorting and every public row number go through that map, so views
 * and callers see the sorted order while tabla() keeps load order. Changes to headings, rows,
 * check boxes or sort order reset the model; agregarFila inserts at the end, and cell and mark
 * edits emit dataChanged. Columns count from 1 in the public helpers and from 0 in the Qt
 * overrides. ClavesOrden builds folded sort keys once per sort, so most comparisons compare
 * integers.
 */
#include "lookup/modelo_lista.h"

#include <QFont>
#include <algorithm>
#include <numeric>

namespace {

// The texts of one column folded for a sort without regard to case, in one buffer, with the
// first four characters of each as a number so that most comparisons read no text.
class ClavesOrden
{
public:
    // All folded texts go into one string, and m_fin[r] marks where row r's text ends; row r spans
    // from m_fin[r - 1] (0 for row 0) to m_fin[r].
    ClavesOrden(const TablaFilas &filas, int c)
    {
        const std::size_t n = std::size_t(filas.size());
        m_fin.resize(n);
        m_prefijo.resize(n);
        for (std::size_t r = 0; r < n; ++r) {
            const QStringView v = filas.celda(int(r), c);
            const qsizetype inicio = m_texto.size();
            bool ascii = true;
            // An ASCII-only text is lowered in place by adding 32 to A to Z, with no temporary
            // string; any other character sends the whole text through toCaseFolded.
            for (const QChar ch : v)
                ascii = ascii && ch.unicode() < 0x80;
            if (ascii) {
                m_texto.append(v);
                char16_t *d = reinterpret_cast<char16_t *>(m_texto.data()) + inicio;
                for (qsizetype k = 0; k < v.size(); ++k)
                    if (d[k] >= u'A' && d[k] <= u'Z')
                        d[k] = char16_t(d[k] + 32);
            } else {
                m_texto.append(v.toString().toCaseFolded());
            }
            m_fin[r] = m_texto.size();
            // The first four UTF-16 units are packed 16 bits each, high to low, padded with 0, so
            // comparing prefixes orders like comparing those units: "ab" gives 0x0061006200000000,
            // which is lower than 0x0061006200630000 for "abc".
            quint64 prefijo = 0;
            for (qsizetype k = inicio; k < inicio + 4; ++k)
                prefijo = (prefijo << 16) | (k < m_texto.size() ? m_texto.at(k).unicode() : 0u);
            m_prefijo[r] = prefijo;
        }
    }

    bool menor(int a, int b) const
    {
        const quint64 pa = m_prefijo[std::size_t(a)], pb = m_prefijo[std::size_t(b)];
        // Different prefixes decide on their own; equal prefixes fall back to comparing the whole
        // folded texts.
        if (pa != pb)
            return pa < pb;
        return texto(a) < texto(b);
    }

private:
    QStringView texto(int r) const
    {
        const qsizetype inicio = r == 0 ? 0 : m_fin[std::size_t(r) - 1];
        return QStringView(m_texto).mid(inicio, m_fin[std::size_t(r)] - inicio);
    }

    QString m_texto;
    std::vector<qsizetype> m_fin;
    std::vector<quint64> m_prefijo;
};

} // namespace

void ModeloLista::setEncabezados(const QStringList &encabezados)
{
    beginResetModel();
    m_encabezados = encabezados;
    endResetModel();
}

int ModeloLista::IndiceColumna(const QString &columna) const
{
    const QString buscada = columna.trimmed();
    for (int i = 0; i < m_encabezados.size(); ++i) {
        if (m_encabezados.at(i).trimmed().compare(buscada, Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

void ModeloLista::setFilas(TablaFilas filas)
{
    beginResetModel();
    m_filas = std::move(filas);
    // New rows reset the order to identity, so list row i shows stored row i and any earlier sort
    // is dropped.
    m_orden.resize(std::size_t(m_filas.size()));
    std::iota(m_orden.begin(), m_orden.end(), 0);
    endResetModel();
}

void ModeloLista::setFilas(const std::vector<FilaLista> &filas)
{
    TablaFilas tabla;
    for (const FilaLista &f : filas)
        tabla.push_back(f);
    setFilas(std::move(tabla));
}

int ModeloLista::agregarFila(const FilaLista &fila)
{
    // The new row is appended to the end of the list order whatever the current sort, so it shows
    // last until the next ordenar.
    const int r = cantidadFilas();
    beginInsertRows({}, r, r);
    m_filas.push_back(fila);
    m_orden.push_back(m_filas.size() - 1);
    endInsertRows();
    return r;
}

void ModeloLista::limpiarFilas()
{
    setFilas(TablaFilas());
}

QString ModeloLista::celda(int r, int c) const
{
    // The list row is mapped through the order, and c - 1 turns the 1-based column into the stored
    // 0-based one.
    return m_filas.celda(almacenada(r), c - 1).toString();
}

void ModeloLista::setCelda(int r, int c, const QString &texto)
{
    m_filas.setCelda(almacenada(r), c - 1, texto);
    emit dataChanged(index(r, c - 1), index(r, c - 1));
}

void ModeloLista::setMarcada(int r, bool marcada)
{
    m_filas.setMarcada(almacenada(r), marcada);
    emit dataChanged(index(r, 0), index(r, 0), { Qt::CheckStateRole });
}

int ModeloLista::filaDe(int almacenada) const
{
    // A linear search of the order map, one step per row.
    const auto it = std::find(m_orden.begin(), m_orden.end(), almacenada);
    return it == m_orden.end() ? -1 : int(it - m_orden.begin());
}

void ModeloLista::setCasillas(bool casillas)
{
    beginResetModel();
    m_casillas = casillas;
    endResetModel();
}

void ModeloLista::ordenar(int c, Qt::SortOrder orden)
{
    beginResetModel();
    // Column 0 or a negative column sorts by the first column.
    const ClavesOrden claves(m_filas, qMax(0, c - 1));
    // Descending swaps the arguments instead of reversing the result, so in both directions
    // stable_sort keeps tied rows in their current list order.
    if (orden == Qt::AscendingOrder)
        std::stable_sort(
            m_orden.begin(), m_orden.end(), [&](int a, int b) { return claves.menor(a, b); });
    else
        std::stable_sort(
            m_orden.begin(), m_orden.end(), [&](int a, int b) { return claves.menor(b, a); });
    endResetModel();
}

int ModeloLista::Busqueda(int Clave, const QString &QueValor) const
{
    // Clave is used directly as a 0-based index, so Clave 1 searches the second column; each cell
    // is trimmed before the prefix test.
    const qsizetype c = Clave <= 0 ? 0 : Clave;
    const int n = cantidadFilas();
    for (int r = 0; r < n; ++r) {
        if (m_filas.celda(almacenada(r), int(c))
                .trimmed()
                .startsWith(QueValor, Qt::CaseInsensitive))
            return r + 1;
    }
    return 0;
}

int ModeloLista::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : cantidadFilas();
}

int ModeloLista::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_encabezados.size());
}

QVariant ModeloLista::data(const QModelIndex &index, int role) const
{
    // Rows beyond the order map give an empty value.
    if (!index.isValid() || index.row() >= cantidadFilas())
        return {};
    const int f = almacenada(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return m_filas.celda(f, index.column()).toString();
    case Qt::CheckStateRole:
        // A check state is reported only in column 0 with check boxes on; elsewhere the empty
        // value means no box is drawn.
        if (m_casillas && index.column() == 0)
            return m_filas.marcada(f) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        if (const std::optional<QColor> color = m_filas.color(f))
            return *color;
        return {};
    case Qt::FontRole:
        if (m_filas.negrita(f)) {
            // Bold rows get a bold copy of m_fuente; other rows return an empty value and keep the
            // view's font.
            QFont font = m_fuente;
            font.setBold(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

bool ModeloLista::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only check toggles in column 0 are accepted; cell texts cannot be edited through the view.
    if (role != Qt::CheckStateRole || !m_casillas || index.column() != 0)
        return false;
    // Only Qt::Checked counts as ticked; a partial state is stored as unticked.
    setMarcada(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant ModeloLista::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_encabezados.value(section);
    return {};
}

Qt::ItemFlags ModeloLista::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // No cell gets Qt::ItemIsEditable, so only the check box can change.
    if (m_casillas && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}
