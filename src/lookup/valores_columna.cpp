#include "lookup/valores_columna.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace consultas {

namespace {

// A cell and its first eight code units as two numbers: ordering by the numbers first and the
// rest of the text next is the text's order, and most comparisons read no text.
struct Clave
{
    quint64 alto;
    quint64 bajo;
    QStringView texto;
};

Clave clave(QStringView v)
{
    quint64 p[2] = { 0, 0 };
    for (qsizetype k = 0; k < 8; ++k)
        p[k / 4] = (p[k / 4] << 16) | (k < v.size() ? v[k].unicode() : 0u);
    return { p[0], p[1], v };
}

bool menor(const Clave &a, const Clave &b)
{
    if (a.alto != b.alto)
        return a.alto < b.alto;
    if (a.bajo != b.bajo)
        return a.bajo < b.bajo;
    // The first eight agree (a shorter text is then a prefix of the other).
    const QChar *x = a.texto.data();
    const QChar *y = b.texto.data();
    const qsizetype n = qMin(a.texto.size(), b.texto.size());
    for (qsizetype k = 8; k < n; ++k) {
        if (x[k] != y[k])
            return x[k].unicode() < y[k].unicode();
    }
    return a.texto.size() < b.texto.size();
}

} // namespace

QStringView ValoresColumna::valor(int i) const
{
    const qsizetype inicio = i == 0 ? 0 : m_fin[std::size_t(i) - 1];
    return QStringView(m_texto).mid(inicio, m_fin[std::size_t(i)] - inicio);
}

QStringList ValoresColumna::lista() const
{
    QStringList r;
    r.reserve(size());
    for (int i = 0; i < size(); ++i)
        r.append(valor(i).toString());
    return r;
}

void ValoresColumna::agregar(QStringView v)
{
    m_texto.append(v);
    m_fin.push_back(m_texto.size());
    largo = qMax(largo, v.size());
}

void ValoresColumna::reservar(qsizetype valores, qsizetype caracteres)
{
    m_fin.reserve(std::size_t(valores));
    m_texto.reserve(caracteres);
}

ValoresColumna valoresColumna(const TablaFilas &filas, int c)
{
    // Each text once (views into the rows, nothing copied), then sorted.
    QSet<QStringView> vistos;
    vistos.reserve(filas.size());
    std::vector<Clave> claves;
    qsizetype caracteres = 0;
    for (int f = 0; f < filas.size(); ++f) {
        const QStringView v = filas.celda(f, c).trimmed();
        if (v.isEmpty())
            continue;
        const qsizetype antes = vistos.size();
        vistos.insert(v); // one look-up: a text seen before leaves the size as it was
        if (vistos.size() == antes)
            continue;
        caracteres += v.size();
        claves.push_back(clave(v));
    }
    const auto orden = [](const Clave &a, const Clave &b) { return menor(a, b); };
    if (!std::is_sorted(claves.begin(), claves.end(), orden))
        std::sort(claves.begin(), claves.end(), orden);
    ValoresColumna r;
    r.reservar(qsizetype(claves.size()), caracteres);
    for (const Clave &k : claves)
        r.agregar(k.texto);
    return r;
}

void ModeloValores::setValores(ValoresColumna valores)
{
    beginResetModel();
    m_valores = std::move(valores);
    endResetModel();
}

int ModeloValores::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_valores.size();
}

QVariant ModeloValores::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_valores.size()
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_valores.valor(index.row()).toString();
}

} // namespace consultas
