/*
 * Builds a raw font for one family, size and style, falling back to DejaVu Sans when the family
 * gives no valid raw font. Each character's glyph index and advance is looked up once and cached:
 * Latin-1 characters in a fixed array, the rest in a hash. Advances are also kept by glyph index,
 * so avance() can answer from a glyph alone. agregar lays a line out glyph by glyph, trimming it
 * to fit. caracteres maps the cached glyphs back to their characters.
 */
#include "outside/motorrep/tipografia.h"

#include <QFont>

namespace MotorRep {

namespace {

const QChar kElipsis(0x2026);

} // namespace

Tipografia::Tipografia(const QString &familia, double tamano, bool negrita, bool cursiva)
{
    QFont f(familia);
    f.setBold(negrita);
    f.setItalic(cursiva);
    f.setPointSizeF(tamano);
    m_fuente = QRawFont::fromFont(f);
    if (!m_fuente.isValid()) {
        f.setFamily(QStringLiteral("DejaVu Sans"));
        m_fuente = QRawFont::fromFont(f);
    }
    // The raw font is sized to `tamano` pixels, so every advance comes out in the same units as
    // the size passed in.
    m_fuente.setPixelSize(tamano);
}

const Tipografia::Glifo &Tipografia::glifo(QChar c)
{
    const char16_t u = c.unicode();
    Glifo &g = u < 256 ? m_latin[u] : m_resto[u];
    // An advance of -1 marks an entry not looked up yet. A character the font cannot map gets
    // index 0, and advance 0 when no advance comes back.
    if (g.avance < 0) {
        const QList<quint32> i = m_fuente.glyphIndexesForString(QString(c));
        const QList<QPointF> a = m_fuente.advancesForGlyphIndexes(i);
        g.indice = i.value(0);
        g.avance = float(a.isEmpty() ? 0 : a[0].x());
        m_avances.insert(g.indice, g.avance);
    }
    return g;
}

double Tipografia::ancho(QStringView texto)
{
    double w = 0;
    for (const QChar c : texto)
        w += glifo(c).avance;
    return w;
}

double Tipografia::agregar(QStringView texto, double x, double y, double maximo,
    QList<quint32> &glifos, QList<QPointF> &posiciones)
{
    // Blanks only advance: a glyph less for the page to hold.
    double w = 0;
    qsizetype i = 0;
    for (; i < texto.size(); ++i) {
        const QChar c = texto[i];
        const Glifo &g = glifo(c);
        if (w + g.avance > maximo)
            break;
        if (c != u' ') {
            glifos << g.indice;
            posiciones << QPointF(x + w, y);
        }
        w += g.avance;
    }
    if (i == texto.size())
        return w;
    // Cut: whole characters, then an ellipsis where it fits, with no blank before it.
    const Glifo puntos = glifo(kElipsis);
    // Worked example: maximo 10, characters 3 wide, ellipsis 2. For "abcd", the first loop stops
    // at i 3 with w 9. Since 9+2 > 10, 'c' is dropped (w 6). The ellipsis then goes at x+6, for 8
    // in all.
    while (i > 0 && (w + puntos.avance > maximo || texto[i - 1] == u' ')) {
        const QChar c = texto[--i];
        w -= glifo(c).avance;
        if (c != u' ') {
            glifos.removeLast();
            posiciones.removeLast();
        }
    }
    // When even an empty line cannot hold the ellipsis, nothing is added.
    if (w + puntos.avance <= maximo) {
        glifos << puntos.indice;
        posiciones << QPointF(x + w, y);
        w += puntos.avance;
    }
    return w;
}

double Tipografia::avance(quint32 glifo) const
{
    return m_avances.value(glifo, 0);
}

QList<std::pair<quint32, char16_t>> Tipografia::caracteres() const
{
    QList<std::pair<quint32, char16_t>> r;
    for (int u = 0; u < 256; ++u)
        if (m_latin[u].avance >= 0)
            r.append({ m_latin[u].indice, char16_t(u) });
    // Entries of m_resto are created and filled in the same call to glifo, so every one is a
    // looked-up character, unlike the array.
    for (auto i = m_resto.cbegin(); i != m_resto.cend(); ++i)
        r.append({ i.value().indice, i.key() });
    return r;
}

} // namespace MotorRep
