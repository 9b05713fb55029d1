/*
 * Gathers fonts while pages are drawn and writes them all at the end. fuente gives each Tipografia
 * a resource ("F1", "F2"...) with an object number reserved at once, and groups resources of the
 * same family, style, weight and slant under one Cara, so each face is embedded once whatever its
 * sizes. usar and registrar store each glyph's advance per resource and mark the glyph in its
 * face's set. escribir then writes every face, meaning a font program and a descriptor, before
 * every resource's Type0 font, its CID font and its ToUnicode map, and returns the entries of the
 * resources' font dictionary.
 */
#include "outside/motorrep/pdf_fuentes.h"

#include "outside/motorrep/fuente_embebida.h"
#include "outside/motorrep/pdf_escritor.h"
#include "outside/motorrep/tipografia.h"

#include <algorithm>
#include <map>

namespace MotorRep {

namespace {

// Reads a big-endian signed 16-bit value; an offset outside the table reads 0, so a missing or
// short table yields zeros.
qint16 leer16(const QByteArray &d, qsizetype i)
{
    if (i < 0 || i + 2 > d.size())
        return 0;
    return qint16((quint8(d[i]) << 8) | quint8(d[i + 1]));
}

void agregarHex4(QByteArray &s, quint32 v)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char h[4]
        = { kHex[(v >> 12) & 15], kHex[(v >> 8) & 15], kHex[(v >> 4) & 15], kHex[v & 15] };
    s.append(h, 4);
}

// "Family-Style" without blanks or other signs a PDF name cannot hold as they are.
QByteArray nombrePostScript(const QRawFont &f)
{
    QString nombre = f.familyName();
    if (!f.styleName().isEmpty())
        nombre += u'-' + f.styleName();
    QByteArray r;
    // Keeps only ASCII letters, digits and '-': family "Noto Sans" with style "Bold" gives
    // "NotoSans-Bold".
    for (const QChar ch : nombre)
        if ((ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9')
            || ch == u'-')
            r.append(char(ch.unicode()));
    return r;
}

QByteArray ref(int objeto)
{
    return QByteArray::number(objeto) + " 0 R";
}

} // namespace

FuentesPdf::Fuente &FuentesPdf::fuente(Tipografia &t)
{
    // Asking again for the font found last skips the search.
    if (m_ultima < m_fuentes.size() && m_fuentes[m_ultima].tipografia == &t)
        return m_fuentes[m_ultima];
    for (size_t i = 0; i < m_fuentes.size(); ++i)
        if (m_fuentes[i].tipografia == &t) {
            m_ultima = i;
            return m_fuentes[i];
        }
    const QRawFont &r = t.fuente();
    // Faces are told apart by family, style name, weight and style but not by size, so one face
    // drawn at 10 and at 12 points shares one Cara.
    const QByteArray clave = (r.familyName() + u'|' + r.styleName() + u'|'
        + QString::number(r.weight()) + u'|' + QString::number(int(r.style())))
                                 .toUtf8();
    auto cara = std::find_if(
        m_caras.begin(), m_caras.end(), [&](const Cara &c) { return c.clave == clave; });
    if (cara == m_caras.end()) {
        // m_caras is a deque, so references to earlier faces stay valid after push_back; the
        // iterator is taken again from end().
        m_caras.push_back(Cara { r, clave, {}, 0 });
        cara = m_caras.end() - 1;
    }
    Fuente f;
    f.tipografia = &t;
    f.nombre = "F" + QByteArray::number(qsizetype(m_fuentes.size() + 1));
    f.tamano = t.tamano();
    // Reserved now so pages can refer to the font before escribir writes it.
    f.objeto = m_w.reservar();
    f.cara = size_t(cara - m_caras.begin());
    m_fuentes.push_back(std::move(f));
    m_ultima = m_fuentes.size() - 1;
    return m_fuentes.back();
}

double FuentesPdf::registrar(Fuente &f, quint32 g)
{
    // A glyph id beyond 16 bits cannot be written as a two-byte Identity-H code; it gets advance 0
    // and is not recorded.
    if (g > 0xFFFF)
        return 0;
    if (g >= f.avances.size())
        f.avances.resize(g + 1, -1);
    f.avances[g] = float(f.tipografia->avance(g));
    // The set belongs to the face, which every size shares, so the subset holds each glyph drawn
    // at any size.
    std::vector<bool> &usados = m_caras[f.cara].usados;
    if (g >= usados.size())
        usados.resize(g + 1, false);
    usados[g] = true;
    return f.avances[g];
}

QByteArray FuentesPdf::nombreBase(const Cara &c) const
{
    // A subset's name starts with a tag of six capitals that tells it from other subsets
    // (fonts with PostScript outlines go whole).
    QByteArray r;
    // Without a 'loca' table there are no TrueType outlines to subset, so the name gets no tag.
    if (c.fuente.fontTable("loca").isEmpty())
        return r + nombrePostScript(c.fuente);
    // FNV-1a over the face key and the used glyph ids, so a different set of glyphs gives, with
    // high likelihood, a different tag.
    quint32 h = 2166136261u;
    for (const char b : c.clave)
        h = (h ^ quint8(b)) * 16777619u;
    for (size_t g = 0; g < c.usados.size(); ++g)
        if (c.usados[g])
            h = (h ^ quint32(g)) * 16777619u;
    // Six base-26 digits of the hash, lowest first, each written as a capital letter.
    for (int i = 0; i < 6; ++i, h /= 26)
        r.append(char('A' + h % 26));
    return r + '+' + nombrePostScript(c.fuente);
}

void FuentesPdf::escribirCara(Cara &c, const QByteArray &nombre)
{
    const QRawFont &r = c.fuente;
    const QByteArray head = r.fontTable("head"), hhea = r.fontTable("hhea"),
                     os2 = r.fontTable("OS/2"), post = r.fontTable("post");
    // unitsPerEm at offset 18 of 'head', read unsigned and kept at 16 or more so the scale never
    // divides by zero; with 2048 units, 2048 becomes 1000.
    const double unidades = std::max<double>(16, quint16(leer16(head, 18)));
    auto escala = [&](qint16 v) { return QByteArray::number(qRound(v * 1000 / unidades)); };
    const qint16 ascenso = leer16(hhea, 4), descenso = leer16(hhea, 6);
    // Version 2 and later of 'OS/2' hold sCapHeight at offset 88; otherwise the cap height is
    // taken as 70% of the ascent.
    const qint16 mayusculas
        = leer16(os2, 0) >= 2 && os2.size() >= 90 ? leer16(os2, 88) : qint16(ascenso * 0.7);
    // italicAngle is 16.16 fixed point: a signed integer part plus an unsigned fraction, so -12
    // and 0x8000 give -11.5.
    const double inclinacion = leer16(post, 4) + quint16(leer16(post, 6)) / 65536.0;
    // isFixedPitch is the 32-bit value at offset 12 of 'post'; any nonzero half sets it.
    const bool fija = post.size() >= 16 && (leer16(post, 12) != 0 || leer16(post, 14) != 0);
    // Flag 32 (nonsymbolic) is always set, 1 for fixed pitch and 64 for italic.
    const int banderas = 32 | (fija ? 1 : 0) | (inclinacion != 0 ? 64 : 0);

    // TrueType outlines as a subset; PostScript ones (an OpenType font) whole. A font with
    // neither (bitmaps only) goes without its program.
    QByteArray programa = subconjuntoTrueType(r, c.usados), clave = "/FontFile2 ";
    QByteArray dic = "/Length1 " + QByteArray::number(programa.size());
    // An empty subset means no TrueType outlines, so the CFF program is tried; whether it was
    // found sets both the face's postScript and m_openType.
    if (programa.isEmpty()) {
        programa = openTypeCff(r);
        c.postScript = m_openType = !programa.isEmpty();
        clave = "/FontFile3 ";
        dic = "/Subtype /OpenType";
    }
    // Object 0 stands for no embedded program, and then the descriptor has no font file entry.
    const int archivo = programa.isEmpty() ? 0 : m_w.reservar();
    if (archivo)
        m_w.flujo(archivo, programa, dic);
    QByteArray d = "<< /Type /FontDescriptor /FontName /" + nombre + " /Flags "
        + QByteArray::number(banderas) + " /FontBBox [" + escala(leer16(head, 36)) + ' '
        + escala(leer16(head, 38)) + ' ' + escala(leer16(head, 40)) + ' ' + escala(leer16(head, 42))
        + "] /ItalicAngle ";
    agregarNumero(d, inclinacion);
    d += " /Ascent " + escala(ascenso) + " /Descent " + escala(descenso) + " /CapHeight "
        + escala(mayusculas) + " /StemV " + (r.weight() >= QFont::DemiBold ? "120" : "80");
    if (archivo)
        d += ' ' + clave + ref(archivo);
    d += " >>";
    // Kept in the face so that the CID font of each size can refer to this one descriptor.
    c.descriptor = m_w.reservar();
    m_w.objeto(c.descriptor, d);
}

void FuentesPdf::escribirFuente(const Fuente &f, const QByteArray &nombre)
{
    // Widths in thousandths of the size, runs of consecutive glyphs grouped.
    QByteArray w = "[";
    // Runs of drawn glyphs are grouped: glyphs 3, 4 and 7 give "[3 [w3 w4] 7 [w7] ]".
    for (quint32 g = 0; g < f.avances.size(); ++g) {
        if (f.avances[g] < 0)
            continue;
        if (g == 0 || f.avances[g - 1] < 0)
            w += QByteArray::number(g) + " [";
        // Advance in points over the size, times 1000: 6 points at size 12 gives 500.
        agregarNumero(w, f.avances[g] * 1000 / f.tamano, 3);
        w += (g + 1 < f.avances.size() && f.avances[g + 1] >= 0) ? " " : "] ";
    }
    w += ']';

    std::map<quint32, char16_t> caracteres;
    // Only drawn glyphs other than 0 are mapped, and the first character seen for a glyph is kept.
    for (const auto &[g, c] : f.tipografia->caracteres())
        if (g > 0 && g < f.avances.size() && f.avances[g] >= 0 && !caracteres.count(g))
            caracteres[g] = c;
    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (auto i = caracteres.cbegin(); i != caracteres.cend();) {
        // Each bfchar block holds at most 100 entries, so 250 mappings give blocks of 100, 100 and
        // 50.
        const size_t n = std::min<size_t>(100, size_t(std::distance(i, caracteres.cend())));
        cmap += QByteArray::number(qsizetype(n)) + " beginbfchar\n";
        for (size_t k = 0; k < n; ++k, ++i) {
            cmap += '<';
            agregarHex4(cmap, i->first);
            cmap += "> <";
            agregarHex4(cmap, i->second);
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    const int unicode = m_w.reservar();
    m_w.flujo(unicode, cmap);

    // CFF outlines take CIDFontType0 with no CIDToGIDMap; TrueType takes CIDFontType2 with an
    // identity map, since the codes drawn are glyph ids.
    const bool postScript = m_caras[f.cara].postScript;
    const int cid = m_w.reservar();
    m_w.objeto(cid,
        QByteArray("<< /Type /Font /Subtype /") + (postScript ? "CIDFontType0" : "CIDFontType2")
            + " /BaseFont /" + nombre
            + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
              " /FontDescriptor "
            + ref(m_caras[f.cara].descriptor) + (postScript ? "" : " /CIDToGIDMap /Identity")
            + " /DW 0 /W " + w + " >>");
    // Written under the number reserved in fuente, which pages already refer to.
    m_w.objeto(f.objeto,
        "<< /Type /Font /Subtype /Type0 /BaseFont /" + nombre
            + " /Encoding /Identity-H /DescendantFonts [" + ref(cid) + "] /ToUnicode "
            + ref(unicode) + " >>");
}

QByteArray FuentesPdf::escribir()
{
    std::vector<QByteArray> nombres;
    // Faces go first: each name is computed once per face, and the descriptor numbers must be set
    // before the CID fonts refer to them.
    for (Cara &c : m_caras) {
        nombres.push_back(nombreBase(c));
        escribirCara(c, nombres.back());
    }
    QByteArray r;
    for (const Fuente &f : m_fuentes) {
        escribirFuente(f, nombres[f.cara]);
        r += '/' + f.nombre + ' ' + ref(f.objeto) + ' ';
    }
    return r;
}

} // namespace MotorRep
