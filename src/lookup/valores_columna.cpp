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

ValoresColumna valoresColumna(const TablaFilas &filas, int c)
{
    ValoresColumna r;
    // Each text once (views into the rows, nothing copied), then sorted.
    QSet<QStringView> vistos;
    vistos.reserve(filas.size());
    std::vector<Clave> claves;
    for (int f = 0; f < filas.size(); ++f) {
        const QStringView v = filas.celda(f, c);
        if (v.isEmpty() || vistos.contains(v))
            continue;
        vistos.insert(v);
        r.largo = qMax(r.largo, v.size());
        claves.push_back(clave(v));
    }
    const auto orden = [](const Clave &a, const Clave &b) { return menor(a, b); };
    if (!std::is_sorted(claves.begin(), claves.end(), orden))
        std::sort(claves.begin(), claves.end(), orden);
    r.valores.reserve(qsizetype(claves.size()));
    for (const Clave &k : claves)
        r.valores.append(k.texto.toString());
    return r;
}

} // namespace consultas
