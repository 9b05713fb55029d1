/*
 * Builds embeddable font files from a QRawFont's tables, using big-endian readers and writers, a
 * loca parser, a walk over the components of composite glyphs, and a writer that lays out an sfnt
 * table directory with checksums. subconjuntoTrueType reads maxp and head, marks glyph 0 and the
 * used glyphs, adds the components of composite glyphs, then rebuilds glyf and a long-format loca
 * before handing the tables to armarFuente. openTypeCff passes a CFF font's tables through
 * unchanged. Both zero head's checksum adjustment first, because armarFuente computes it over the
 * finished bytes.
 */
#include "outside/motorrep/fuente_embebida.h"

#include <QRawFont>
#include <algorithm>
#include <map>

namespace MotorRep {

namespace {

// Reads a big-endian value, as every sfnt field is. Reading past either end gives 0, so truncated
// tables read as zeros.
quint16 leer16(const QByteArray &d, qsizetype i)
{
    if (i < 0 || i + 2 > d.size())
        return 0;
    return quint16((quint8(d[i]) << 8) | quint8(d[i + 1]));
}

quint32 leer32(const QByteArray &d, qsizetype i)
{
    return (quint32(leer16(d, i)) << 16) | leer16(d, i + 2);
}

void poner16(QByteArray &d, qsizetype i, quint16 v)
{
    d[i] = char(v >> 8);
    d[i + 1] = char(v);
}

void poner32(QByteArray &d, qsizetype i, quint32 v)
{
    poner16(d, i, quint16(v >> 16));
    poner16(d, i + 2, quint16(v));
}

void agregar16(QByteArray &d, quint16 v)
{
    d.append(char(v >> 8)).append(char(v));
}

void agregar32(QByteArray &d, quint32 v)
{
    agregar16(d, quint16(v >> 16));
    agregar16(d, quint16(v));
}

// Computes the sfnt table checksum: the sum of big-endian 32-bit words, wrapping modulo 2^32, with
// a final partial word padded with zero bytes. For example, the bytes 01 02 03 add 0x01020300.
quint32 sumaTabla(const QByteArray &t)
{
    quint32 s = 0;
    for (qsizetype i = 0; i < t.size(); i += 4) {
        quint32 v = 0;
        for (int k = 0; k < 4; ++k)
            v = (v << 8) | (i + k < t.size() ? quint8(t[i + k]) : 0);
        s += v;
    }
    return s;
}

// Start and end of each glyph's outline in glyf.
struct Loca
{
    std::vector<quint32> inicio;
    bool valido(int g, qsizetype glyf) const
    {
        // A glyph is readable only when it has a next offset, its outline does not run backwards,
        // and it ends inside glyf.
        return size_t(g) + 1 < inicio.size() && inicio[size_t(g)] <= inicio[size_t(g) + 1]
            && inicio[size_t(g) + 1] <= quint32(glyf);
    }
};

Loca leerLoca(const QByteArray &loca, int glifos, bool larga)
{
    Loca r;
    r.inicio.reserve(size_t(glifos) + 1);
    for (int g = 0; g <= glifos; ++g)
        r.inicio.push_back(
            larga ? leer32(loca, qsizetype(g) * 4) : leer16(loca, qsizetype(g) * 2) * 2u);
    return r;
}

// Adds the components of composite glyph `g` to `usados` (and to `pendientes`).
void componentes(const QByteArray &glyf, const Loca &loca, int g, std::vector<bool> &usados,
    std::vector<int> &pendientes)
{
    qsizetype p = loca.inicio[size_t(g)];
    const qsizetype fin = loca.inicio[size_t(g) + 1];
    // A non-negative contour count marks a simple glyph, which has no components. The 10 bytes
    // skipped are the contour count and the bounding box.
    if (fin - p < 10 || qint16(leer16(glyf, p)) >= 0)
        return;
    p += 10;
    constexpr quint16 kPalabras = 0x1, kEscala = 0x8, kMas = 0x20, kEscalaXY = 0x40, kMatriz = 0x80;
    // The loop keeps going while the previous component's flags say more follow and a whole
    // flags-and-index pair still fits in the outline.
    for (quint16 banderas = kMas; (banderas & kMas) && p + 4 <= fin;) {
        banderas = leer16(glyf, p);
        const quint16 c = leer16(glyf, p + 2);
        // Only glyphs not yet marked are queued, so each glyph is walked once and cycles between
        // composites end.
        if (c < usados.size() && !usados[c]) {
            usados[c] = true;
            pendientes.push_back(c);
        }
        // Each component holds 4 bytes of flags and glyph index, then two arguments as words or as
        // bytes, then one scale, an x and y scale, or a 2x2 matrix of 2-byte values.
        p += 4 + ((banderas & kPalabras) ? 4 : 2);
        if (banderas & kEscala)
            p += 2;
        else if (banderas & kEscalaXY)
            p += 4;
        else if (banderas & kMatriz)
            p += 8;
    }
}

// A font file of `tablas` (by tag), with its directory and checksums.
QByteArray armarFuente(quint32 version, const std::map<QByteArray, QByteArray> &tablas)
{
    const quint16 n = quint16(tablas.size());
    quint16 potencia = 1, exponente = 0;
    // Works out the directory's searchRange, entrySelector and rangeShift. For 7 tables the
    // largest power of two is 4, giving 64, 2 and 48.
    while (potencia * 2 <= n)
        potencia *= 2, ++exponente;
    QByteArray r;
    agregar32(r, version);
    agregar16(r, n);
    agregar16(r, quint16(potencia * 16));
    agregar16(r, exponente);
    agregar16(r, quint16(n * 16 - potencia * 16));
    // Tables start after the 12-byte header and 16 bytes per entry. std::map keeps the tags in
    // ascending byte order, which the directory requires.
    quint32 lugar = 12 + 16u * n;
    qsizetype lugarHead = -1;
    for (const auto &[etiqueta, datos] : tablas) {
        r.append(etiqueta.left(4));
        agregar32(r, sumaTabla(datos));
        agregar32(r, lugar);
        agregar32(r, quint32(datos.size()));
        if (etiqueta == "head")
            lugarHead = lugar;
        // Each next offset is rounded up to 4, matching the padding appended below.
        lugar += (quint32(datos.size()) + 3) & ~3u;
    }
    for (const auto &t : tablas) {
        r.append(t.second);
        while (r.size() % 4)
            r.append('\0');
    }
    if (lugarHead >= 0)
        poner32(r, lugarHead + 8, 0xB1B0AFBA - sumaTabla(r));
    return r;
}

} // namespace

QByteArray subconjuntoTrueType(const QRawFont &fuente, const std::vector<bool> &usados)
{
    QByteArray head = fuente.fontTable("head");
    const QByteArray maxp = fuente.fontTable("maxp");
    const QByteArray glyf = fuente.fontTable("glyf");
    const QByteArray loca = fuente.fontTable("loca");
    // head must reach indexToLocFormat at byte 50, and maxp must hold numGlyphs at byte 4.
    if (head.size() < 54 || maxp.size() < 6 || glyf.isEmpty() || loca.isEmpty())
        return {};
    const int glifos = leer16(maxp, 4);
    const bool larga = leer16(head, 50) == 1;
    if (loca.size() < (qsizetype(glifos) + 1) * (larga ? 4 : 2))
        return {};
    const Loca l = leerLoca(loca, glifos, larga);

    std::vector<bool> quedan(size_t(glifos), false);
    std::vector<int> pendientes;
    // Glyph 0 is always kept. The work list then adds every component of the kept composites.
    for (int g = 0; g < glifos; ++g)
        if (g == 0 || (size_t(g) < usados.size() && usados[size_t(g)])) {
            quedan[size_t(g)] = true;
            pendientes.push_back(g);
        }
    while (!pendientes.empty()) {
        const int g = pendientes.back();
        pendientes.pop_back();
        if (l.valido(g, glyf.size()))
            componentes(glyf, l, g, quedan, pendientes);
    }

    QByteArray nuevoGlyf, nuevaLoca;
    for (int g = 0; g < glifos; ++g) {
        agregar32(nuevaLoca, quint32(nuevoGlyf.size()));
        // An unkept or unreadable glyph gets an empty outline: its loca entry equals the next one,
        // so glyph numbers do not shift.
        if (quedan[size_t(g)] && l.valido(g, glyf.size())) {
            const quint32 a = l.inicio[size_t(g)];
            nuevoGlyf.append(glyf.constData() + a, l.inicio[size_t(g) + 1] - a);
            while (nuevoGlyf.size() % 4)
                nuevoGlyf.append('\0');
        }
    }
    agregar32(nuevaLoca, quint32(nuevoGlyf.size()));
    poner32(head, 8, 0); // checkSumAdjustment, set when the file is made
    poner16(head, 50, 1); // long offsets

    // Only what renders the outlines: a PDF gives the widths and the character codes itself.
    std::map<QByteArray, QByteArray> tablas { { "head", head }, { "maxp", maxp },
        { "glyf", nuevoGlyf }, { "loca", nuevaLoca } };
    for (const char *t : { "hhea", "hmtx", "cvt ", "fpgm", "prep" }) {
        const QByteArray d = fuente.fontTable(t);
        if (!d.isEmpty())
            tablas[t] = d;
    }
    return armarFuente(0x00010000, tablas);
}

QByteArray openTypeCff(const QRawFont &fuente)
{
    std::map<QByteArray, QByteArray> tablas;
    for (const char *t :
        { "CFF ", "head", "hhea", "hmtx", "maxp", "OS/2", "name", "post", "cmap" }) {
        QByteArray d = fuente.fontTable(t);
        if (!d.isEmpty())
            tablas[t] = std::move(d);
    }
    // operator[] creates an empty head when the font has none, and that empty head fails the size
    // check as well.
    if (!tablas.count("CFF ") || tablas["head"].size() < 54)
        return {};
    poner32(tablas["head"], 8, 0);
    return armarFuente(0x4F54544F, tablas); // "OTTO"
}

} // namespace MotorRep
