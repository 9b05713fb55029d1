#include "outside/motorrep/exportar.h"

#include "outside/motorrep/archivo_trabajo.h"
#include "outside/motorrep/imagen_plana.h"
#include "outside/motorrep/imagenes_xlsx.h"
#include "outside/motorrep/lienzo_pdf.h"
#include "outside/motorrep/reporte.h"
#include "outside/motorrep/zip_completo.h"
#include "platform/runtime/errorvb.h"

#include <QDir>
#include <QFileInfo>
#include <QPageRanges>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <xlsxwriter.h>

namespace MotorRep {

namespace {

const QString kFuente = QStringLiteral("MotorRep.Reporte");

// A file written a block at a time (memory stays flat in the row count) and put in place
// whole when closed.
class Salida
{
public:
    explicit Salida(const QString &ruta)
        : m_archivo(ruta)
        , m_ruta(ruta)
        , m_bloque(new char[kBloque])
    {
        if (!m_archivo.open(QIODevice::WriteOnly))
            noSeEscribe(ruta);
    }
    Salida &operator+=(QByteArrayView b)
    {
        if (m_usado + b.size() > kBloque)
            vaciar();
        if (b.size() > kBloque) {
            escribir(b.data(), b.size());
        } else {
            std::memcpy(m_bloque.get() + m_usado, b.data(), size_t(b.size()));
            m_usado += b.size();
        }
        return *this;
    }
    Salida &operator+=(const char *b) { return *this += QByteArrayView(b); }
    Salida &operator+=(const QByteArray &b) { return *this += QByteArrayView(b); }
    Salida &operator+=(const QString &s) { return *this += QByteArrayView(s.toUtf8()); }
    // Puts the file in place once every byte is on disk; the old file stays otherwise.
    void cerrar()
    {
        vaciar();
        if (!m_archivo.flush() || !m_archivo.commit())
            noSeEscribe(m_ruta);
    }

private:
    static constexpr qsizetype kBloque = 1 << 20;
    void escribir(const char *datos, qsizetype n)
    {
        if (m_archivo.write(datos, n) != n)
            noSeEscribe(m_ruta);
    }
    void vaciar()
    {
        escribir(m_bloque.get(), m_usado);
        m_usado = 0;
    }
    QSaveFile m_archivo;
    QString m_ruta;
    std::unique_ptr<char[]> m_bloque;
    qsizetype m_usado = 0;
};

// One line of a band as the flat exports write it: its texts joined by blanks (none when the
// line holds only pictures) and its pictures.
struct LineaPlana
{
    QString texto;
    bool conTexto = false;
    QList<ImagenPlana> imagenes;
};
using Lineas = QList<LineaPlana>;

// The picture a picture element shows, fitted into its box; none when its source gives no
// picture or its alignment is "NO".
std::optional<ImagenPlana> imagenPlana(
    const Maquetado &m, const Texto &t, int fila, int pagina, const Totales *tot)
{
    const ImagenColocada c = m.imagen(t, fila, pagina, tot);
    if (!c.imagen)
        return std::nullopt;
    const ImagenPlana i { c.imagen->datos, c.imagen->formato, c.imagen->pixeles,
        ajustarImagen(c.imagen->pixeles, QSizeF(c.ancho, c.alto)), c.alineacion, c.imagen->clave };
    return i.valida() ? std::optional(i) : std::nullopt;
}

// The lines of a band (kTextoMaximo units of text together at the most) with their pictures.
Lineas lineasPlanas(
    const Maquetado &m, const QList<Texto> &textos, int fila, int pagina, const Totales *t)
{
    Lineas r;
    for (const LineaTexto &l : m.lineasTexto(textos, fila, pagina, t)) {
        LineaPlana p { l.texto, l.conTexto, {} };
        for (const Texto *tx : l.imagenes)
            if (const std::optional<ImagenPlana> i = imagenPlana(m, *tx, fila, pagina, t))
                p.imagenes << *i;
        r << p;
    }
    return r;
}

// The texts of lines joined by `separador`.
QString unir(const Lineas &lineas, const QString &separador)
{
    QStringList r;
    for (const LineaPlana &l : lineas)
        if (l.conTexto)
            r << l.texto;
    return r.join(separador);
}

// Visits the bands of a report in order, as one flow without pages.
struct Flujo
{
    std::function<void(const Lineas &)> titulo; // lines of the title and header
    // The lines of group headers that follow each other (outer first, one of each level at the
    // most), before what they head; or that head no row.
    std::function<void(const QList<Lineas> &)> grupos;
    std::function<void(int fila)> fila;
    // A footer: its lines, its totals as shown (empty without totals) and as numbers.
    std::function<void(
        const Lineas &lineas, const QStringList &totales, const Totales &t, bool general)>
        pie;
    // One instance of sub-report `sub`: its title lines and its rows desde..hasta (their cells
    // from Maquetado::celdasSubreporteUtf8).
    std::function<void(const QStringList &lineas, int sub, int desde, int hasta)> sub;
};

void recorrer(const Maquetado &m, const Flujo &f)
{
    const Plantilla &p = m.documento().plantilla;
    const int primera = m.documento().filas.size() > 0 ? 0 : -1;
    f.titulo(lineasPlanas(m, p.tituloReporte, primera, 0, nullptr)
        + lineasPlanas(m, p.encabezado, primera, 0, nullptr));
    // Group headers waiting for what they head, outer first: one of each level at the most. A
    // header followed by one of its own level or an outer one heads no row, and goes on at once.
    QList<Lineas> encabezados;
    int nivel = -1; // of the last one waiting
    const auto entregar = [&] {
        if (!encabezados.isEmpty())
            f.grupos(std::exchange(encabezados, {}));
        nivel = -1;
    };
    for (int i = 0; i < m.paginas(); ++i) {
        for (const Elemento &e : m.pagina(i).elementos) {
            if (e.tipo != Elemento::EncabezadoGrupo && e.tipo != Elemento::EncabezadoRepetido
                && e.tipo != Elemento::SubFila)
                entregar();
            switch (e.tipo) {
            case Elemento::Fila:
                f.fila(e.indice);
                break;
            case Elemento::EncabezadoGrupo:
                if (e.nivel <= nivel)
                    entregar();
                encabezados << lineasPlanas(m, p.grupos[e.nivel].encabezado, e.indice, i, nullptr);
                nivel = e.nivel;
                break;
            case Elemento::PieGrupo:
            case Elemento::Resumen: {
                const Totales &t = m.totales(e.indice);
                const bool general = e.tipo == Elemento::Resumen;
                const auto &textos = general ? p.resumen : p.grupos[e.nivel].pie;
                f.pie(lineasPlanas(m, textos, t.fila, i, &t),
                    p.sumas.isEmpty() ? QStringList() : m.celdasTotales(t), t, general);
                break;
            }
            case Elemento::SubTitulo: {
                const auto [desde, hasta] = m.filasSubreporte(e.nivel, e.indice);
                f.sub(m.lineasSubreporte(e.nivel, e.indice), e.nivel, desde, hasta);
                break;
            }
            case Elemento::SubFila:
            case Elemento::EncabezadoRepetido:
                break;
            }
        }
    }
    entregar();
}

QString html(const QString &s)
{
    return s.toHtmlEscaped();
}

// A text as the inside of a CSS string in a style element: letters, digits, blanks and the
// usual marks of a font's name as they are, any other character as a CSS escape, so that the
// text can neither close the string nor the element.
QString cadenaCss(const QString &s)
{
    QString r;
    for (const char32_t c : s.toUcs4()) {
        const bool simple = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
            || (c >= u'0' && c <= u'9') || c == u' ' || c == u'-' || c == u'_' || c == u'.'
            || c == u',' || (c >= 0xA0 && QChar::isLetterOrNumber(c));
        if (simple)
            r += QString::fromUcs4(&c, 1);
        else
            r += u'\\' + QString::number(uint(c), 16) + u' ';
    }
    return r;
}

// `s` as well-formed UTF-8: itself when it is, else its copy in `mendado` with every malformed
// sequence (a saved report may hold them) as U+FFFD.
QByteArrayView utf8Mendado(QByteArrayView s, QByteArray &mendado)
{
    if (s.isValidUtf8())
        return s;
    mendado = desdeUtf8ConMarca(s).toUtf8();
    return mendado;
}

// UTF-8 text escaped for HTML, malformed sequences mended: a reader of the file's declared
// UTF-8 refuses them, or takes the markup after one for text.
void htmlUtf8(Salida &h, QByteArrayView s)
{
    QByteArray mendado;
    s = utf8Mendado(s, mendado);
    qsizetype desde = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const char *e = c == '<' ? "&lt;"
            : c == '>'           ? "&gt;"
            : c == '&'           ? "&amp;"
            : c == '"'           ? "&quot;"
                                 : nullptr;
        if (!e)
            continue;
        h += s.sliced(desde, i - desde);
        h += e;
        desde = i + 1;
    }
    h += s.sliced(desde);
}

// A UTF-16 unit in RTF: the RTF specials after a backslash, ASCII as it is, anything else as
// \uN? with N the unit as a signed 16-bit number.
void agregarRtf(QByteArray &r, char16_t u)
{
    if (u == u'\\' || u == u'{' || u == u'}') {
        r += '\\';
        r += char(u);
    } else if (u < 128) {
        r += char(u);
    } else {
        char n[8];
        const auto fin = std::to_chars(n, n + sizeof n, int(qint16(u)));
        r += "\\u";
        r += QByteArrayView(n, fin.ptr - n);
        r += '?';
    }
}

QByteArray rtf(const QString &s)
{
    QByteArray r;
    for (const QChar c : s)
        agregarRtf(r, c.unicode());
    return r;
}

// UTF-8 of one- to three-byte sequences into RTF (`r` is cleared first); false on anything
// else (a malformed sequence, a byte-order mark or non-character, a character beyond 16 bits)
// for the general path to take.
bool rtfBmp(QByteArrayView s, QByteArray &r)
{
    r.resize(0);
    const auto continua = [&](qsizetype i) { return i < s.size() && (uchar(s[i]) & 0xC0) == 0x80; };
    for (qsizetype i = 0; i < s.size();) {
        const uchar c = uchar(s[i]);
        char32_t u = c;
        if (c >= 0xC2 && c <= 0xDF && continua(i + 1)) {
            u = char32_t(c & 0x1F) << 6 | (uchar(s[i + 1]) & 0x3F);
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF && continua(i + 1) && continua(i + 2)) {
            u = char32_t(c & 0x0F) << 12 | char32_t(uchar(s[i + 1]) & 0x3F) << 6
                | (uchar(s[i + 2]) & 0x3F);
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF) || u == 0xFEFF
                || (u >= 0xFDD0 && u <= 0xFDEF) || u >= 0xFFFE)
                return false;
            i += 3;
        } else if (c < 0x80) {
            ++i;
        } else {
            return false;
        }
        agregarRtf(r, char16_t(u));
    }
    return true;
}

// A block of UTF-8 text in RTF: plain ASCII as it is, anything else escaped (`trabajo` holds
// the escaped form). A block after the first keeps a byte-order mark it starts with, as the
// whole text decoded would.
void rtfUtf8(Salida &salida, QByteArrayView s, bool primero, QByteArray &trabajo)
{
    for (const char c : s)
        if (uchar(c) >= 0x80 || c == '\\' || c == '{' || c == '}') {
            if (!rtfBmp(s, trabajo))
                trabajo = rtf(primero ? QString::fromUtf8(s) : desdeUtf8ConMarca(s));
            salida += trabajo;
            return;
        }
    salida += s;
}

// A cell's text (`filas`' bytes, or formatted) in HTML or RTF, a block at a time: memory does not
// grow with the cell.
void htmlCelda(Salida &h, const Filas &filas, QByteArrayView s)
{
    filas.porBloques(s, [&](QByteArrayView b) { htmlUtf8(h, b); });
}

void rtfCelda(Salida &r, const Filas &filas, QByteArrayView s, QByteArray &trabajo)
{
    bool primero = true;
    filas.porBloques(s, [&](QByteArrayView b) {
        rtfUtf8(r, b, primero, trabajo);
        primero = false;
    });
}

// The pattern a column's totals show with.
QString patronTotal(const Columna &c)
{
    return c.formato.isEmpty() ? QStringLiteral("#,##0.00") : c.formato;
}

// Characters the widest number of each detail column takes as shown (0 for other columns):
// its largest value, and for a summed column the sum of all of them, the bound of any total.
std::vector<int> anchosNumeros(const Maquetado &m)
{
    const Documento &doc = m.documento();
    const Plantilla &p = doc.plantilla;
    const int ncol = int(p.columnas.size());
    std::vector<int> indices(size_t(ncol), -1), r(size_t(ncol), 0);
    std::vector<double> mayor(size_t(ncol), 0), suma(size_t(ncol), 0);
    std::vector<bool> negativo(size_t(ncol), false);
    for (int c = 0; c < ncol; ++c) {
        const int k = doc.indice(p.columnas[c].campo);
        if (doc.tipos.value(k) == TipoDato::Numero)
            indices[size_t(c)] = k;
    }
    for (int i = 0; i < doc.filas.size(); ++i) {
        for (size_t c = 0; c < size_t(ncol); ++c) {
            const int k = indices[c];
            // Read no further than a number may be: a longer cell is none.
            const std::optional<double> n
                = k < 0 ? std::nullopt : numeroCelda(doc.filas.celda(i, k, kValorMaximo + 1));
            if (!n || !std::isfinite(*n))
                continue;
            const double d = *n;
            mayor[c] = std::max(mayor[c], std::abs(d));
            suma[c] += std::abs(d);
            negativo[c] = negativo[c] || d < 0;
        }
    }
    for (size_t c = 0; c < size_t(ncol); ++c) {
        if (indices[c] < 0)
            continue;
        const Columna &col = p.columnas[int(c)];
        const auto ancho = [&](double v, const QString &patron) {
            const QByteArray t
                = formatearUtf8(QByteArray::number(v, 'f', 6), TipoDato::Numero, patron);
            return int(QString::fromUtf8(t).size()) + (negativo[c] ? 1 : 0);
        };
        r[c] = ancho(mayor[c], col.formato);
        if (p.sumas.contains(col.campo))
            r[c] = std::max(r[c], ancho(suma[c], patronTotal(col)));
    }
    return r;
}

} // namespace

void exportarPdf(Maquetado &m, const QString &ruta)
{
    LienzoPdf pdf(ruta, m.tamano(), m.documento().imagenes.medidor());
    for (int i = 0; i < m.paginas(); ++i) {
        pdf.comenzarPagina();
        m.pintar(pdf, i);
        pdf.terminarPagina();
    }
    if (!pdf.cerrar(m.documento().plantilla.titulo))
        noSeEscribe(ruta);
}

void exportarHtml(const Maquetado &m, const QString &ruta)
{
    const Plantilla &p = m.documento().plantilla;
    const int ncol = int(p.columnas.size());
    Salida h(ruta);
    h += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>")
        + html(p.titulo)
        + QStringLiteral(
            "</title>\n<style>body{font-family:'%1',sans-serif;font-size:%2pt;color:#1f2a37}"
            "table{border-collapse:collapse;width:100%}th{background:#e4e9f0;text-align:left;"
            "padding:3px 6px}td{padding:2px 6px}.d{text-align:right}.c{text-align:center}"
            "tr.g td{background:#f2f4f7;font-weight:bold}tr.p td{color:#6b7580;border-top:1px "
            "solid #a9b2bd}tr.r td{font-weight:bold;border-top:2px solid #1f2a37}"
            ".t{margin:2px 0}tr.s>td{padding:2px 0 6px 24px}</style></head><body>\n")
              .arg(cadenaCss(p.fuente))
              .arg(p.tamano + 1);
    auto clase = [](Alineacion a) {
        return a == Alineacion::Derecha ? QStringLiteral(" class=\"d\"")
            : a == Alineacion::Centro   ? QStringLiteral(" class=\"c\"")
                                        : QString();
    };
    // Pictures after their line's text, each in a block of its own at its alignment, written
    // from their bytes a block at a time.
    const Escribir aHtml = [&](QByteArrayView b) { h += b; };
    auto imagenes = [&](const LineaPlana &l, const QByteArray &abre, const QByteArray &cierra) {
        for (const ImagenPlana &i : l.imagenes) {
            h += abre + alineacionCss(i.alineacion) + "\">";
            imagenHtml(i, aHtml);
            h += cierra;
        }
    };
    const QByteArray abreTabla
        = "<tr class=\"i\"><td colspan=\"" + QByteArray::number(ncol) + "\" style=\"text-align:";
    Flujo f;
    f.titulo = [&](const Lineas &l) {
        for (const LineaPlana &s : l) {
            if (s.conTexto)
                h += QStringLiteral("<p class=\"t\">") + html(s.texto) + QStringLiteral("</p>\n");
            imagenes(s, "<p class=\"t\" style=\"text-align:", "</p>\n");
        }
        h += QStringLiteral("<table>\n<thead><tr>");
        for (const Columna &c : p.columnas)
            h += QStringLiteral("<th%1>").arg(clase(c.alineacion)) + html(c.titulo)
                + QStringLiteral("</th>");
        h += QStringLiteral("</tr></thead>\n<tbody>\n");
    };
    f.grupos = [&](const QList<Lineas> &grupos) {
        for (const Lineas &l : grupos) {
            h += QStringLiteral("<tr class=\"g\"><td colspan=\"%1\">").arg(ncol)
                + html(unir(l, QStringLiteral(" "))) + QStringLiteral("</td></tr>\n");
            for (const LineaPlana &s : l)
                imagenes(s, abreTabla, "</td></tr>\n");
        }
    };
    const auto aperturas = [&](const QList<Columna> &cols) {
        QList<QByteArray> r;
        for (const Columna &c : cols)
            r << (QStringLiteral("<td%1>").arg(clase(c.alineacion))).toUtf8();
        return r;
    };
    const QList<QByteArray> abre = aperturas(p.columnas);
    QList<QByteArray> celdas;
    // A row's cells, each a block at a time.
    const auto fila = [&](const Filas &filas, const QList<QByteArray> &abreCelda) {
        h += "<tr>";
        for (int i = 0; i < celdas.size(); ++i) {
            h += abreCelda[i];
            htmlCelda(h, filas, celdas[i]);
            h += "</td>";
        }
        h += "</tr>\n";
    };
    f.fila = [&](int r) {
        m.celdasUtf8(r, celdas);
        fila(m.documento().filas, abre);
    };
    f.pie = [&](const Lineas &l, const QStringList &t, const Totales &, bool general) {
        const QString tr
            = general ? QStringLiteral("<tr class=\"r\">") : QStringLiteral("<tr class=\"p\">");
        if (!t.isEmpty()) {
            h += tr;
            for (int i = 0; i < ncol; ++i)
                h += QStringLiteral("<td class=\"d\">") + html(t[i]) + QStringLiteral("</td>");
            h += QStringLiteral("</tr>\n");
        }
        for (const LineaPlana &s : l) {
            if (s.conTexto)
                h += tr + QStringLiteral("<td colspan=\"%1\">").arg(ncol) + html(s.texto)
                    + QStringLiteral("</td></tr>\n");
            imagenes(s, abreTabla, "</td></tr>\n");
        }
    };
    f.sub = [&](const QStringList &l, int sub, int desde, int hasta) {
        const QList<Columna> &cols = p.subreportes[sub].columnas;
        h += QStringLiteral("<tr class=\"s\"><td colspan=\"%1\">").arg(ncol);
        for (const QString &s : l)
            h += QStringLiteral("<p class=\"t\">") + html(s) + QStringLiteral("</p>");
        h += QStringLiteral("<table><thead><tr>");
        for (const Columna &c : cols)
            h += QStringLiteral("<th%1>").arg(clase(c.alineacion)) + html(c.titulo)
                + QStringLiteral("</th>");
        h += QStringLiteral("</tr></thead><tbody>\n");
        const QList<QByteArray> abreSub = aperturas(cols);
        for (int r = desde; r < hasta; ++r) {
            m.celdasSubreporteUtf8(sub, r, celdas);
            fila(m.documento().subreportes[size_t(sub)].filas, abreSub);
        }
        h += QStringLiteral("</tbody></table></td></tr>\n");
    };
    recorrer(m, f);
    h += "</tbody></table>\n</body></html>\n";
    h.cerrar();
}

void exportarRtf(const Maquetado &m, const QString &ruta)
{
    const Plantilla &p = m.documento().plantilla;
    const QSizeF tam = m.tamano();
    auto tw = [](double puntos) { return QByteArray::number(qRound(puntos * 20)); };
    const double izq = p.margenes[3] * 72 / 25.4, der = p.margenes[1] * 72 / 25.4;
    Salida r(ruta);
    r += "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss " + rtf(p.fuente) + ";}}\n";
    r += "\\paperw" + tw(tam.width()) + "\\paperh" + tw(tam.height()) + "\\margl" + tw(izq)
        + "\\margr" + tw(der) + "\\margt" + tw(p.margenes[0] * 72 / 25.4) + "\\margb"
        + tw(p.margenes[2] * 72 / 25.4) + (p.apaisado ? "\\landscape" : "") + "\n";
    const QByteArray fs = "\\fs" + QByteArray::number(qRound(p.tamano * 2));
    auto definir = [&](const QList<Columna> &cols, double sangria) {
        double suma = 0;
        for (const Columna &c : cols)
            suma += c.ancho;
        QByteArray d = "\\trowd\\trgaph60\\trleft" + tw(sangria);
        double x = sangria;
        for (const Columna &c : cols) {
            x += c.ancho / suma * (tam.width() - izq - der - sangria);
            d += "\\cellx" + tw(x);
        }
        return d;
    };
    const QByteArray definicion = definir(p.columnas, 0);
    auto filaDe = [&](const QList<Columna> &cols, const QByteArray &def, const QStringList &celdas,
                      const QByteArray &extra) {
        r += def + "\n";
        for (int i = 0; i < cols.size(); ++i) {
            const Alineacion a = cols[i].alineacion;
            r += QByteArray("\\pard\\plain\\intbl")
                + (a == Alineacion::Derecha       ? "\\qr"
                        : a == Alineacion::Centro ? "\\qc"
                                                  : "\\ql")
                + fs + extra + " " + rtf(celdas.value(i)) + "\\cell\n";
        }
        r += "\\row\n";
    };
    auto fila = [&](const QStringList &celdas, const QByteArray &extra) {
        filaDe(p.columnas, definicion, celdas, extra);
    };
    auto parrafo = [&](const QString &s, const QByteArray &extra) {
        r += "\\pard\\plain" + fs + extra + " " + rtf(s) + "\\par\n";
    };
    // A line's text, then each of its pictures in a paragraph of its own at its alignment,
    // written from their bytes a block at a time.
    const Escribir aRtf = [&](QByteArrayView b) { r += b; };
    auto linea = [&](const LineaPlana &l, const QByteArray &extra) {
        if (l.conTexto)
            parrafo(l.texto, extra);
        for (const ImagenPlana &i : l.imagenes) {
            r += QByteArray("\\pard\\plain")
                + (i.alineacion == Alineacion::Derecha       ? "\\qr"
                        : i.alineacion == Alineacion::Centro ? "\\qc"
                                                             : "\\ql")
                + " ";
            imagenRtf(i, aRtf);
            r += "\\par\n";
        }
    };
    Flujo f;
    f.titulo = [&](const Lineas &l) {
        for (const LineaPlana &s : l)
            linea(s, "\\b");
        QStringList t;
        for (const Columna &c : p.columnas)
            t << c.titulo;
        fila(t, "\\b");
    };
    f.grupos = [&](const QList<Lineas> &grupos) {
        for (const Lineas &l : grupos) {
            parrafo(unir(l, QStringLiteral(" ")), "\\b");
            for (LineaPlana s : l) {
                s.conTexto = false;
                linea(s, {});
            }
        }
    };
    const auto aperturas = [&](const QList<Columna> &cols) {
        QList<QByteArray> a;
        for (const Columna &c : cols)
            a << QByteArray("\\pard\\plain\\intbl")
                    + (c.alineacion == Alineacion::Derecha       ? "\\qr"
                            : c.alineacion == Alineacion::Centro ? "\\qc"
                                                                 : "\\ql")
                    + fs + " ";
        return a;
    };
    const QList<QByteArray> abre = aperturas(p.columnas);
    QList<QByteArray> celdas;
    QByteArray trabajo;
    // A row's cells, each a block at a time.
    const auto filaCeldas
        = [&](const QByteArray &def, const Filas &filas, const QList<QByteArray> &abreCelda) {
              r += def;
              r += "\n";
              for (int c = 0; c < celdas.size(); ++c) {
                  r += abreCelda[c];
                  rtfCelda(r, filas, celdas[c], trabajo);
                  r += "\\cell\n";
              }
              r += "\\row\n";
          };
    f.fila = [&](int i) {
        m.celdasUtf8(i, celdas);
        filaCeldas(definicion, m.documento().filas, abre);
    };
    f.pie = [&](const Lineas &l, const QStringList &t, const Totales &, bool general) {
        if (!t.isEmpty())
            fila(t, general ? "\\b" : "\\i");
        for (const LineaPlana &s : l)
            linea(s, general ? "\\b" : "\\i");
    };
    f.sub = [&](const QStringList &l, int sub, int desde, int hasta) {
        const QList<Columna> &cols = p.subreportes[sub].columnas;
        for (const QString &s : l)
            parrafo(s, "\\b");
        const QByteArray def = definir(cols, 8 * 72 / 25.4);
        QStringList t;
        for (const Columna &c : cols)
            t << c.titulo;
        filaDe(cols, def, t, "\\b");
        const QList<QByteArray> abreSub = aperturas(cols);
        for (int k = desde; k < hasta; ++k) {
            m.celdasSubreporteUtf8(sub, k, celdas);
            filaCeldas(def, m.documento().subreportes[size_t(sub)].filas, abreSub);
        }
    };
    recorrer(m, f);
    r += "}\n";
    r.cerrar();
}

namespace {

// Characters of a text a sheet's cell holds at the most: libxlsxwriter refuses a longer one,
// counting the characters of its UTF-8.
constexpr qsizetype kCaracteresXlsx = 32767;

// Rows a sheet takes (setFilasHojaXlsx).
lxw_row_t g_filasHoja = LXW_ROW_MAX;

// Well-formed UTF-8 `v` into `r`, every character XML does not allow as U+FFFD: the zero byte,
// the other control characters but tab and line breaks when `controles` (libxlsxwriter escapes
// them in a cell's text, not in the other texts it writes), and the non-characters U+FFFE and
// U+FFFF. A reader stops at any of them.
void utf8Xml(QByteArrayView v, bool controles, std::string &r)
{
    r.clear();
    qsizetype desde = 0;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const uchar c = uchar(v[i]);
        qsizetype largo = 0;
        if (c == 0 || (controles && c < 0x20 && c != '\t' && c != '\n' && c != '\r'))
            largo = 1;
        else if (c == 0xEF && i + 2 < v.size() && uchar(v[i + 1]) == 0xBF
            && uchar(v[i + 2]) >= 0xBE)
            largo = 3;
        else
            continue;
        r.append(v.data() + desde, size_t(i - desde));
        r += "\xEF\xBF\xBD";
        i += largo - 1;
        desde = i + 1;
    }
    r.append(v.data() + desde, size_t(v.size() - desde));
}

// True when `v` starts with what a spreadsheet's readers decode as a character's code in a
// cell's text ("_x", hexadecimal digits, "_") as libxlsxwriter writes it: it writes the control
// characters but tab and line feed as codes, which start with "_" too.
bool empiezaCodigoXlsx(QByteArrayView v)
{
    if (!v.startsWith("_x"))
        return false;
    qsizetype i = 2;
    while (i < v.size() && std::isxdigit(uchar(v[i])))
        ++i;
    const uchar c = i < v.size() ? uchar(v[i]) : 0;
    return i > 2 && (c == '_' || (c > 0 && c < 0x20 && c != '\t' && c != '\n'));
}

// A text as libxlsxwriter takes it for a cell, into `celda`: malformed UTF-8 mended, every "_"
// that starts a character's code written as the code of itself ("_x005F_"), so that a reader
// decoding codes from left to right reads the text back as it is; of a text longer than a cell
// holds its first kCaracteresXlsx characters as written, and what XML does not allow as U+FFFD
// (utf8Xml). False when there is nothing to write. No more of a longer text is read than a
// cell holds.
bool textoXlsx(QByteArrayView t, std::string &celda)
{
    QByteArray mendado, escrito;
    const QByteArrayView v = utf8Mendado(inicioUtf8(t, 4 * kCaracteresXlsx), mendado);
    qsizetype caracteres = 0, desde = 0, i = 0;
    while (i < v.size()) {
        // An escaped "_" goes whole with its escape, or not at all.
        const bool codigo = v[i] == '_' && empiezaCodigoXlsx(v.sliced(i));
        const qsizetype largo = codigo ? 7 : 1;
        if (caracteres + largo > kCaracteresXlsx)
            break;
        caracteres += largo;
        if (codigo) {
            escrito += v.sliced(desde, i - desde);
            escrito += "_x005F";
            desde = i;
        }
        ++i;
        while (i < v.size() && (uchar(v[i]) & 0xC0) == 0x80)
            ++i;
    }
    if (i == 0)
        return false;
    if (escrito.isEmpty()) { // no code: the text as it is
        utf8Xml(v.first(i), false, celda);
        return true;
    }
    escrito += v.sliced(desde, i - desde);
    utf8Xml(escrito, false, celda);
    return true;
}

// Gives `f` a template's number pattern, which libxlsxwriter writes into the styles' XML as it
// is: what XML does not allow as U+FFFD.
void patronXlsx(lxw_format *f, const QString &patron)
{
    std::string s;
    utf8Xml(patron.toUtf8(), true, s);
    format_set_num_format(f, s.c_str());
}

// The spreadsheet's paper code of a template's paper (unset, a reader takes its own default).
std::uint8_t codigoPapelXlsx(const QPageSize &papel)
{
    switch (papel.id()) {
    case QPageSize::Letter:
        return 1;
    case QPageSize::Legal:
        return 5;
    default:
        return 9; // A4
    }
}

// A failure of libxlsxwriter writing `ruta`: error 75 with the library's words.
[[noreturn]] void falloXlsx(const QString &ruta, lxw_error e)
{
    throw ErrorVB(rt::err::PathFileAccess,
        QStringLiteral("No se puede escribir el archivo %1 (%2)")
            .arg(ruta, QString::fromUtf8(lxw_strerror(e))),
        kFuente);
}

// A libxlsxwriter workbook in constant memory writing the work file of `ruta` (its temporary
// files beside it), and its pictures, charged to `presupuesto` and their decodes to `medidor`.
// Left open by an error, it is closed only to be freed: the work file is not put in place.
class LibroXlsx
{
public:
    LibroXlsx(const ArchivoTrabajo &trabajo, const QString &ruta, Presupuesto &presupuesto,
        image::Meter medidor)
        : m_ruta(ruta)
        , m_imagenes(ruta, presupuesto, medidor)
    {
        const QByteArray tmpdir = QFile::encodeName(QFileInfo(ruta).absolutePath());
        lxw_workbook_options o {};
        o.constant_memory = LXW_TRUE;
        o.tmpdir = const_cast<char *>(tmpdir.constData());
        m_wb = workbook_new_opt(QFile::encodeName(trabajo.ruta()).constData(), &o);
        if (!m_wb)
            noSeEscribe(ruta);
    }
    ~LibroXlsx()
    {
        if (m_wb)
            workbook_close(m_wb);
    }
    LibroXlsx(const LibroXlsx &) = delete;
    LibroXlsx &operator=(const LibroXlsx &) = delete;

    void comprobar(lxw_error e) const
    {
        if (e != LXW_NO_ERROR)
            falloXlsx(m_ruta, e);
    }
    lxw_format *formato()
    {
        lxw_format *f = workbook_add_format(m_wb);
        if (!f)
            falloXlsx(m_ruta, LXW_ERROR_MEMORY_MALLOC_FAILED);
        return f;
    }
    lxw_worksheet *hoja()
    {
        lxw_worksheet *ws = workbook_add_worksheet(m_wb, nullptr);
        if (!ws)
            noSeEscribe(m_ruta);
        return ws;
    }
    ImagenesXlsx &imagenes() { return m_imagenes; }
    // Writes the work file `archivo`; raises ErrorVB unless it ends whole (libxlsxwriter does
    // not report every failed write).
    void cerrar(const QString &archivo)
    {
        comprobar(workbook_close(std::exchange(m_wb, nullptr)));
        if (!zipCompleto(archivo))
            noSeEscribe(m_ruta);
    }

private:
    QString m_ruta;
    ImagenesXlsx m_imagenes; // their work files stay until the workbook is closed
    lxw_workbook *m_wb = nullptr;
};

// What every sheet of an export takes: its columns' widths (characters) and width in pixels,
// the paper and orientation, and the column headings.
struct DisenoHoja
{
    std::vector<double> anchos;
    double anchoHoja = 0;
    std::uint8_t papel = 9;
    bool apaisado = false;
    QStringList titulos;
    lxw_format *cabecera = nullptr;
};

// The sheets of an export, written row after row (as constant memory needs), each laid out the
// same. An item that would pass a sheet's last row (g_filasHoja) starts the next sheet, whose
// first row repeats the column headings: no row is left out at the format's bound. Every
// failure of libxlsxwriter raises ErrorVB.
class HojasXlsx
{
public:
    HojasXlsx(LibroXlsx &libro, DisenoHoja diseno)
        : m_libro(libro)
        , m_diseno(std::move(diseno))
    {
        nueva();
    }
    // Makes room for an item of `filas` rows: the next sheet when they would pass this one's
    // last row and it holds more than the headings it was started with.
    void reservar(qsizetype filas)
    {
        if (qsizetype(m_fila) + filas > qsizetype(g_filasHoja) && m_fila > m_inicio) {
            nueva();
            encabezados();
            m_inicio = m_fila;
        }
    }
    // The column headings in this row.
    void encabezados()
    {
        for (int c = 0; c < m_diseno.titulos.size(); ++c)
            texto(c, m_diseno.titulos[c].toUtf8(), m_diseno.cabecera);
        ++m_fila;
    }
    void texto(int columna, QByteArrayView utf8, lxw_format *f)
    {
        if (textoXlsx(utf8, m_celda))
            m_libro.comprobar(
                worksheet_write_string(m_ws, m_fila, lxw_col_t(columna), m_celda.c_str(), f));
    }
    void numero(int columna, double v, lxw_format *f)
    {
        m_libro.comprobar(worksheet_write_number(m_ws, m_fila, lxw_col_t(columna), v, f));
    }
    // A picture from this row on, room made for it; the next row is past it.
    void imagen(const ImagenPlana &i)
    {
        const int filas = ImagenesXlsx::filas(i);
        if (filas == 0)
            return;
        reservar(filas);
        m_libro.comprobar(
            lxw_error(m_libro.imagenes().insertar(m_ws, m_diseno.anchoHoja, m_fila, i)));
        m_fila += lxw_row_t(filas);
    }
    void siguiente() { ++m_fila; }

private:
    void nueva()
    {
        m_ws = m_libro.hoja();
        for (size_t c = 0; c < m_diseno.anchos.size(); ++c)
            m_libro.comprobar(worksheet_set_column(
                m_ws, lxw_col_t(c), lxw_col_t(c), m_diseno.anchos[c], nullptr));
        worksheet_set_paper(m_ws, m_diseno.papel);
        if (m_diseno.apaisado)
            worksheet_set_landscape(m_ws);
        m_fila = m_inicio = 0;
    }

    LibroXlsx &m_libro;
    const DisenoHoja m_diseno;
    lxw_worksheet *m_ws = nullptr;
    lxw_row_t m_fila = 0; // the row to write
    lxw_row_t m_inicio = 0; // the first row after the headings a sheet was started with
    std::string m_celda;
};

// Rows lines take in a sheet: one for each text (when `conTextos`) and the pictures' rows.
qsizetype filasXlsx(const Lineas &lineas, bool conTextos = true)
{
    qsizetype n = 0;
    for (const LineaPlana &l : lineas) {
        n += conTextos && l.conTexto ? 1 : 0;
        for (const ImagenPlana &i : l.imagenes)
            n += ImagenesXlsx::filas(i);
    }
    return n;
}

// The bands of a report into sheets: the title and headings, group headers, rows (numbers as
// numbers in their column's pattern), footers with their totals as numbers, and sub-reports.
// A band is one item of the sheets: one that would pass a sheet's last row starts the next.
class EscritorXlsx
{
public:
    EscritorXlsx(const Maquetado &m, LibroXlsx &libro);
    Flujo flujo();

private:
    DisenoHoja diseno();
    lxw_format *formatoTotal(const QString &patron, bool general);
    void linea(const LineaPlana &l, lxw_format *f);
    void texto(int columna, const QString &s, lxw_format *f)
    {
        m_hojas->texto(columna, s.toUtf8(), f);
    }
    void titulo(const Lineas &l);
    void grupos(const QList<Lineas> &grupos);
    void fila(int r);
    void pie(const Lineas &l, const QStringList &t, const Totales &totales, bool general);
    void sub(const QStringList &l, int sub, int desde, int hasta);

    const Maquetado &m_m;
    const Documento &m_doc;
    const Plantilla &m_p;
    LibroXlsx &m_libro;
    lxw_format *m_negrita;
    lxw_format *m_cabecera; // of the headings
    // One format object per number pattern: libxlsxwriter looks a second object with the same
    // properties up by a hash of all of them on every cell it is written to.
    std::map<QString, lxw_format *> m_porPatron;
    // Totals carry the number pattern they show with (bold in the summary).
    std::map<std::pair<QString, bool>, lxw_format *> m_deTotal;
    std::vector<lxw_format *> m_formatos; // of each column
    std::vector<int> m_indices; // field of each column
    std::optional<HojasXlsx> m_hojas;
    QList<QByteArray> m_celdas;
};

EscritorXlsx::EscritorXlsx(const Maquetado &m, LibroXlsx &libro)
    : m_m(m)
    , m_doc(m.documento())
    , m_p(m.documento().plantilla)
    , m_libro(libro)
    , m_negrita(libro.formato())
    , m_cabecera(libro.formato())
{
    format_set_bold(m_negrita);
    format_set_bold(m_cabecera);
    format_set_bg_color(m_cabecera, 0xE4E9F0);
    m_hojas.emplace(libro, diseno());
}

DisenoHoja EscritorXlsx::diseno()
{
    DisenoHoja d;
    d.cabecera = m_cabecera;
    const std::vector<int> caracteres = anchosNumeros(m_m);
    for (int c = 0; c < m_p.columnas.size(); ++c) {
        const Columna &col = m_p.columnas[c];
        lxw_format *f = nullptr;
        if (!col.formato.isEmpty()
            && m_doc.tipos.value(m_doc.indice(col.campo)) == TipoDato::Numero) {
            lxw_format *&comun = m_porPatron[col.formato];
            if (!comun) {
                comun = m_libro.formato();
                patronXlsx(comun, col.formato);
            }
            f = comun;
        }
        m_formatos.push_back(f);
        m_indices.push_back(m_doc.indice(col.campo));
        d.anchos.push_back(
            std::min(255.0, std::max({ 6.0, col.ancho * 0.55, caracteres[size_t(c)] + 2.0 })));
        d.anchoHoja += pixelesColumna(d.anchos.back());
        d.titulos << col.titulo;
    }
    d.papel = codigoPapelXlsx(m_m.tamanoPapel());
    d.apaisado = m_p.apaisado;
    return d;
}

lxw_format *EscritorXlsx::formatoTotal(const QString &patron, bool general)
{
    lxw_format *&f = m_deTotal[{ patron, general }];
    if (!f) {
        f = m_libro.formato();
        patronXlsx(f, patron);
        if (general)
            format_set_bold(f);
    }
    return f;
}

Flujo EscritorXlsx::flujo()
{
    Flujo f;
    f.titulo = [this](const Lineas &l) { titulo(l); };
    f.grupos = [this](const QList<Lineas> &l) { grupos(l); };
    f.fila = [this](int r) { fila(r); };
    f.pie = [this](const Lineas &l, const QStringList &t, const Totales &totales, bool general) {
        pie(l, t, totales, general);
    };
    f.sub = [this](const QStringList &l, int s, int desde, int hasta) { sub(l, s, desde, hasta); };
    return f;
}

// A line's text in a row of its own, then its pictures each from a row on, over as many rows
// as it covers.
void EscritorXlsx::linea(const LineaPlana &l, lxw_format *f)
{
    if (l.conTexto) {
        m_hojas->reservar(1);
        texto(0, l.texto, f);
        m_hojas->siguiente();
    }
    for (const ImagenPlana &i : l.imagenes)
        m_hojas->imagen(i);
}

void EscritorXlsx::titulo(const Lineas &l)
{
    for (const LineaPlana &s : l)
        linea(s, m_negrita);
    m_hojas->siguiente();
    m_hojas->encabezados();
}

void EscritorXlsx::grupos(const QList<Lineas> &grupos)
{
    // Each header a row and its pictures' rows, and the first row they head comes along: no
    // header ends a sheet alone, at any depth. Headers that pass a sheet go on in the next.
    qsizetype filas = 1;
    for (const Lineas &l : grupos)
        filas += 1 + filasXlsx(l, false);
    m_hojas->reservar(filas);
    for (const Lineas &l : grupos) {
        m_hojas->reservar(1);
        texto(0, unir(l, QStringLiteral(" ")), m_negrita);
        m_hojas->siguiente();
        for (const LineaPlana &s : l)
            for (const ImagenPlana &i : s.imagenes)
                m_hojas->imagen(i);
    }
}

void EscritorXlsx::fila(int r)
{
    m_hojas->reservar(1);
    for (int c = 0; c < int(m_indices.size()); ++c) {
        const int k = m_indices[size_t(c)];
        const QByteArrayView v = m_doc.filas.celda(r, k);
        const TipoDato tipo = m_doc.tipos.value(k);
        // A number where the page prints one, of the value it prints; a sheet holds finite ones
        // only ("inf" and "nan" go as their text).
        const std::optional<double> d = tipo == TipoDato::Numero ? numeroCelda(v) : std::nullopt;
        if (d && std::isfinite(*d))
            m_hojas->numero(c, *d, m_formatos[size_t(c)]);
        else
            m_hojas->texto(c, formatearUtf8(v, tipo, m_p.columnas[c].formato), nullptr);
    }
    m_hojas->siguiente();
}

void EscritorXlsx::pie(const Lineas &l, const QStringList &t, const Totales &totales, bool general)
{
    m_hojas->reservar((t.isEmpty() ? 0 : 1) + filasXlsx(l));
    if (!t.isEmpty()) {
        for (int c = 0; c < m_p.columnas.size(); ++c) {
            if (t[c].isEmpty())
                continue;
            // A sum past the largest number, or of "inf" and "nan" cells, as the page shows it.
            lxw_format *f = formatoTotal(patronTotal(m_p.columnas[c]), general);
            if (const double v = totales.sumas[size_t(c)]; std::isfinite(v))
                m_hojas->numero(c, v, f);
            else
                texto(c, t[c], f);
        }
        m_hojas->siguiente();
    }
    for (const LineaPlana &s : l)
        linea(s, general ? m_negrita : nullptr);
}

void EscritorXlsx::sub(const QStringList &l, int sub, int desde, int hasta)
{
    const QList<Columna> &cols = m_p.subreportes[sub].columnas;
    m_hojas->reservar(l.size() + 1 + (hasta - desde));
    for (const QString &s : l) {
        m_hojas->reservar(1);
        texto(1, s, m_negrita);
        m_hojas->siguiente();
    }
    m_hojas->reservar(1);
    for (int c = 0; c < cols.size(); ++c)
        texto(c + 1, cols[c].titulo, m_cabecera);
    m_hojas->siguiente();
    for (int r = desde; r < hasta; ++r) {
        m_hojas->reservar(1);
        m_m.celdasSubreporteUtf8(sub, r, m_celdas);
        for (int c = 0; c < cols.size(); ++c)
            m_hojas->texto(c + 1, m_celdas[c], nullptr);
        m_hojas->siguiente();
    }
}

} // namespace

void setFilasHojaXlsx(unsigned filas)
{
    g_filasHoja = std::min<lxw_row_t>(filas, LXW_ROW_MAX);
}

void exportarXlsx(const Maquetado &m, const QString &ruta)
{
    // What the pictures keep until the workbook closes is charged on top of the layout.
    Presupuesto presupuesto(m.memoria());
    // libxlsxwriter writes the file itself: a work file beside the target, put in place whole.
    ArchivoTrabajo trabajo(ruta);
    LibroXlsx libro(trabajo, ruta, presupuesto, m.documento().imagenes.medidor());
    EscritorXlsx escritor(m, libro);
    recorrer(m, escritor.flujo());
    libro.cerrar(trabajo.ruta());
    trabajo.colocar();
}

void comprobarTipo(int tipo)
{
    switch (tipo) {
    case TipoReporte:
    case TipoRtf:
    case TipoHtml:
    case TipoXlsx:
    case TipoPdf:
        return;
    default:
        throw ErrorVB(rt::err::InvalidCall,
            QStringLiteral("Tipo de archivo de exportación desconocido: %1").arg(tipo), kFuente);
    }
}

void exportarDocumento(const Documento &doc, int tipo, const QString &ruta)
{
    comprobarTipo(tipo);
    if (ruta.trimmed().isEmpty())
        throw ErrorVB(
            rt::err::InvalidCall, QStringLiteral("Falta el nombre del archivo de salida"), kFuente);
    if (tipo == TipoReporte) {
        guardarDocumento(doc, ruta);
        return;
    }
    dentroDeMemoria(doc.origen.isEmpty() ? ruta : doc.origen, [&] {
        Maquetado m(doc);
        m.terminar();
        switch (tipo) {
        case TipoHtml:
            exportarHtml(m, ruta);
            break;
        case TipoRtf:
            exportarRtf(m, ruta);
            break;
        case TipoXlsx:
            exportarXlsx(m, ruta);
            break;
        case TipoPdf:
            exportarPdf(m, ruta);
            break;
        }
    });
}

void prepararImpresora(
    QPrinter &printer, const Maquetado &m, const QString &nombre, const QString &titulo)
{
    const QString n = nombre.trimmed();
    const QString pdf = qEnvironmentVariable("TERLAMO_IMPRESORA_PDF");
    const bool instalada = n.isEmpty() ? !QPrinterInfo::defaultPrinter().isNull()
                                       : !QPrinterInfo::printerInfo(n).isNull();
    if (instalada && !n.isEmpty()) {
        printer.setPrinterName(n);
    } else if (!instalada) {
        if (pdf.isEmpty())
            throw ErrorVB(-2147467259,
                n.isEmpty() ? QStringLiteral("No hay una impresora predeterminada")
                            : QStringLiteral("No se encuentra la impresora ") + n,
                kFuente);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    }
    printer.setDocName(titulo);
    printer.setPageSize(m.tamanoPapel());
    printer.setPageOrientation(m.apaisado() ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setFullPage(true);
}

namespace {

// The pages (0-based) of `total` that the printer asks for, in order: every page, or those of
// its page ranges.
QList<int> paginasPedidas(const QPrinter &printer, int total)
{
    QList<int> paginas;
    const QPageRanges rangos = printer.pageRanges();
    if (printer.printRange() == QPrinter::PageRange && !rangos.isEmpty()) {
        for (const QPageRanges::Range &r : rangos.toRangeList())
            for (int i = std::max(1, r.from); i <= std::min(total, r.to); ++i)
                paginas << i - 1;
    } else {
        for (int i = 0; i < total; ++i)
            paginas << i;
    }
    return paginas;
}

} // namespace

void imprimirPaginas(QPrinter &printer, Maquetado &m)
{
    const QList<int> paginas = paginasPedidas(printer, m.paginas());
    if (paginas.isEmpty())
        return;
    // A printing system that makes the copies itself gets the pages once.
    const int copias = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    const bool juntas = printer.collateCopies();
    QPainter p;
    if (!p.begin(&printer))
        throw ErrorVB(-2147467259,
            QStringLiteral("No se puede imprimir en ")
                + (printer.outputFileName().isEmpty() ? printer.printerName()
                                                      : printer.outputFileName()),
            kFuente);
    const double escala = printer.resolution() / 72.0;
    // One print, one allowance for its pictures, whatever its pages and copies.
    image::Meter medidor = m.documento().imagenes.medidor();
    bool primera = true;
    const auto pagina = [&](int i) {
        if (!primera)
            printer.newPage();
        primera = false;
        p.save();
        p.scale(escala, escala);
        m.pintar(p, i, medidor);
        p.restore();
    };
    // Collated: the range once per copy; otherwise each page as many times as there are copies.
    for (int c = 0; c < (juntas ? copias : 1); ++c)
        for (const int i : paginas)
            for (int k = 0; k < (juntas ? 1 : copias); ++k)
                pagina(i);
    p.end();
}

void imprimirEnImpresora(Maquetado &m, const QString &nombre, const QString &titulo)
{
    QPrinter printer(QPrinter::HighResolution);
    prepararImpresora(printer, m, nombre, titulo);
    imprimirPaginas(printer, m);
}

} // namespace MotorRep
