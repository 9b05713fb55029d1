#include "lookup/modelo_lista.h"

#include <QFont>
#include <algorithm>
#include <numeric>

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

void ModeloLista::setFilas(std::vector<FilaLista> filas)
{
    beginResetModel();
    m_filas = std::move(filas);
    m_orden.resize(m_filas.size());
    std::iota(m_orden.begin(), m_orden.end(), 0);
    endResetModel();
}

int ModeloLista::agregarFila(FilaLista fila)
{
    const int r = cantidadFilas();
    beginInsertRows({}, r, r);
    m_filas.push_back(std::move(fila));
    m_orden.push_back(int(m_filas.size()) - 1);
    endInsertRows();
    return r;
}

void ModeloLista::limpiarFilas()
{
    setFilas({});
}

QString ModeloLista::celda(int r, int c) const
{
    return fila(r).celdas.value(c - 1);
}

void ModeloLista::setCelda(int r, int c, const QString &texto)
{
    QStringList &celdas = filaEditable(r).celdas;
    while (celdas.size() < c)
        celdas.append(QString());
    celdas[c - 1] = texto;
    emit dataChanged(index(r, c - 1), index(r, c - 1));
}

void ModeloLista::setMarcada(int r, bool marcada)
{
    filaEditable(r).marcada = marcada;
    emit dataChanged(index(r, 0), index(r, 0), { Qt::CheckStateRole });
}

int ModeloLista::filaDe(int almacenada) const
{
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
    const std::size_t i = std::size_t(qMax(0, c - 1));
    auto texto = [&](int fila) -> const QString & {
        static const QString vacio;
        const QStringList &celdas = m_filas[std::size_t(fila)].celdas;
        return i < std::size_t(celdas.size()) ? celdas[qsizetype(i)] : vacio;
    };
    std::stable_sort(m_orden.begin(), m_orden.end(), [&](int a, int b) {
        const int cmp = texto(a).compare(texto(b), Qt::CaseInsensitive);
        return orden == Qt::AscendingOrder ? cmp < 0 : cmp > 0;
    });
    endResetModel();
}

int ModeloLista::Busqueda(int Clave, const QString &QueValor) const
{
    const qsizetype c = Clave <= 0 ? 0 : Clave;
    const int n = cantidadFilas();
    for (int r = 0; r < n; ++r) {
        const QStringList &celdas = fila(r).celdas;
        const QString celda = c < celdas.size() ? celdas.at(c) : QString();
        if (QStringView(celda).trimmed().startsWith(QueValor, Qt::CaseInsensitive))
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
    if (!index.isValid() || index.row() >= cantidadFilas())
        return {};
    const FilaLista &f = fila(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return f.celdas.value(index.column());
    case Qt::CheckStateRole:
        if (m_casillas && index.column() == 0)
            return f.marcada ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        if (f.color)
            return *f.color;
        return {};
    case Qt::FontRole:
        if (f.negrita) {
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
    if (role != Qt::CheckStateRole || !m_casillas || index.column() != 0)
        return false;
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
    if (m_casillas && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}
