/*
 * Writes a report as a PDF file. The constructor reserves object numbers for the catalog, page
 * tree, shared resources and info. Each page's drawing operators build up in m_contenido between
 * comenzarPagina and terminarPagina, which writes that stream and a page object. cerrar writes the
 * one resource dictionary every page points to (fonts and picture XObjects), then the page tree,
 * catalog and info. Fill colour, stroke colour, font and line width are remembered, so an operator
 * is written only when its value changes. Each distinct picture is written once, on its first use.
 */
#include "outside/motorrep/lienzo_pdf.h"

#include "outside/motorrep/imagenes.h"
#include "outside/motorrep/png_pdf.h"
#include "outside/motorrep/tipografia.h"
#include "platform/image/image_scale.h"

#include <QDateTime>
#include <cmath>

namespace MotorRep {

namespace {

// Hex digits for a glyph index written as four digits inside a TJ hex string.
constexpr char kHex[] = "0123456789ABCDEF";

// No colour is fully transparent black: a state no drawing has set yet.
constexpr QRgb kSinColor = 0;

} // namespace

LienzoPdf::LienzoPdf(const QString &ruta, QSizeF tamano, image::Meter medidor)
    : m_w(ruta)
    , m_fuentes(m_w)
    , m_tamano(tamano)
    , m_medidor(medidor)
{
    m_catalogo = m_w.reservar();
    m_arbol = m_w.reservar();
    m_recursos = m_w.reservar();
    m_info = m_w.reservar();
    m_contenido.reserve(64 * 1024);
}

void LienzoPdf::comenzarPagina()
{
    m_contenido.resize(0);
    // Lines end square, as a QPen's do.
    m_contenido.append("2 J\n");
    // Cleared states force the page's first text, fill, stroke and line width to write their
    // operators.
    m_fuente = nullptr;
    m_relleno = m_trazo = kSinColor;
    m_grosor = -1;
}

void LienzoPdf::terminarPagina()
{
    const int contenido = m_w.reservar();
    m_w.flujo(contenido, m_contenido);
    const int pagina = m_w.reservar();
    QByteArray d = "<< /Type /Page /Parent " + QByteArray::number(m_arbol) + " 0 R /MediaBox [0 0 ";
    agregarNumero(d, m_tamano.width());
    d += ' ';
    agregarNumero(d, m_tamano.height());
    d += "] /Resources " + QByteArray::number(m_recursos) + " 0 R /Contents "
        + QByteArray::number(contenido) + " 0 R >>";
    m_w.objeto(pagina, d);
    m_paginas.push_back(pagina);
}

bool LienzoPdf::cerrar(const QString &titulo)
{
    // A PDF needs at least one page, so a report that drew none gets one empty page.
    if (m_paginas.empty()) {
        comenzarPagina();
        terminarPagina();
    }
    QByteArray imagenes;
    // A value of 0 marks a picture that could not be written; only positive object numbers become
    // /ImN names.
    for (auto it = m_imagenes.cbegin(); it != m_imagenes.cend(); ++it)
        if (it.value() > 0)
            imagenes += "/Im" + QByteArray::number(it.value()) + ' '
                + QByteArray::number(it.value()) + " 0 R ";
    m_w.objeto(m_recursos,
        "<< /Font << " + m_fuentes.escribir() + ">>"
            + (imagenes.isEmpty() ? QByteArray() : " /XObject << " + imagenes + ">>") + " >>");
    QByteArray d
        = "<< /Type /Pages /Count " + QByteArray::number(qsizetype(m_paginas.size())) + " /Kids [";
    for (const int p : m_paginas)
        d += QByteArray::number(p) + " 0 R ";
    d += "] >>";
    m_w.objeto(m_arbol, d);
    m_w.objeto(m_catalogo,
        "<< /Type /Catalog /Pages " + QByteArray::number(m_arbol) + " 0 R"
            + (m_fuentes.openType() ? " /Version /1.6" : "") + " >>");
    d = "<< /Title ";
    agregarTextoPdf(d, titulo);
    d += " /Creator (MotorRep) /Producer (MotorRep) /CreationDate (D:"
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1()
        + "Z) >>";
    m_w.objeto(m_info, d);
    return m_w.cerrar(m_catalogo, m_info);
}

// Flips y from top-down to PDF's bottom-up axis: on an 842-point page, y = 100 is written as 742.
// Each number is followed by a space.
void LienzoPdf::punto(double x, double y, int decimales)
{
    agregarNumero(m_contenido, x, decimales);
    m_contenido.append(' ');
    agregarNumero(m_contenido, m_tamano.height() - y, decimales);
    m_contenido.append(' ');
}

// Writes red, green and blue in 0..1 with three decimals, then the operator; alpha is not written.
void LienzoPdf::color(const QColor &c, const char *operador)
{
    agregarNumero(m_contenido, c.redF(), 3);
    m_contenido.append(' ');
    agregarNumero(m_contenido, c.greenF(), 3);
    m_contenido.append(' ');
    agregarNumero(m_contenido, c.blueF(), 3);
    m_contenido.append(operador);
}

void LienzoPdf::texto(
    Tipografia &t, const QList<quint32> &glifos, const QList<QPointF> &posiciones, const QColor &c)
{
    // Only glyphs that also have a position are drawn.
    const qsizetype n = std::min(glifos.size(), posiciones.size());
    if (n == 0)
        return;
    FuentesPdf::Fuente &f = m_fuentes.fuente(t);
    if (m_relleno != c.rgba()) {
        m_relleno = c.rgba();
        color(c, " rg\n");
    }
    if (m_fuente != &f) {
        m_fuente = &f;
        m_contenido.append('/').append(f.nombre).append(' ');
        agregarNumero(m_contenido, f.tamano);
        m_contenido.append(" Tf\n");
    }
    // One text object; a glyph that is not where the one before it leaves the pen gets a
    // shift in thousandths of the size before it, a new baseline a new text matrix.
    m_contenido.append("BT\n");
    // TJ shifts are thousandths of the font size and are subtracted from the pen: at size 10, a
    // gap of 0.5 points is written as -50.
    const double escala = -1000 / f.tamano;
    // NaN equals nothing, so the first glyph always opens a new text matrix.
    double x = 0, y = std::nan("");
    for (qsizetype i = 0; i < n; ++i) {
        // Glyphs go where a painter puts them: on a grid of 1/64 point, cut toward zero.
        const QPointF p(
            std::trunc(posiciones[i].x() * 64) / 64, std::trunc(posiciones[i].y() * 64) / 64);
        // A new baseline closes the previous TJ array (except before the first glyph) and sets an
        // absolute text matrix.
        if (p.y() != y) {
            if (i > 0)
                m_contenido.append(">] TJ\n");
            m_contenido.append("1 0 0 1 ");
            punto(p.x(), p.y(), 6);
            m_contenido.append("Tm [<");
            y = p.y();
        } else if (std::abs(p.x() - x) > 0.001) {
            m_contenido.append('>');
            agregarNumero(m_contenido, (p.x() - x) * escala, 2);
            m_contenido.append('<');
        } else {
            // continues where the glyph before it left the pen
        }
        const quint32 g = glifos[i];
        // The pen position after this glyph: its position plus what usar returns for it, which the
        // next glyph's shift is measured from.
        x = p.x() + m_fuentes.usar(f, g);
        // Only the glyph index's low 16 bits are written.
        const char h[4]
            = { kHex[(g >> 12) & 15], kHex[(g >> 8) & 15], kHex[(g >> 4) & 15], kHex[g & 15] };
        m_contenido.append(h, 4);
    }
    m_contenido.append(">] TJ\nET\n");
}

void LienzoPdf::linea(QPointF desde, QPointF hasta, const QColor &c, double grosor)
{
    if (m_trazo != c.rgba()) {
        m_trazo = c.rgba();
        color(c, " RG\n");
    }
    if (m_grosor != grosor) {
        m_grosor = grosor;
        agregarNumero(m_contenido, grosor);
        m_contenido.append(" w\n");
    }
    punto(desde.x(), desde.y(), 3);
    m_contenido.append("m ");
    punto(hasta.x(), hasta.y(), 3);
    m_contenido.append("l S\n");
}

void LienzoPdf::rellenar(const QRectF &r, const QColor &c)
{
    if (m_relleno != c.rgba()) {
        m_relleno = c.rgba();
        color(c, " rg\n");
    }
    // re takes the lower-left corner: r.bottom in top-down points becomes the lower edge after the
    // flip.
    punto(r.left(), r.bottom(), 3);
    agregarNumero(m_contenido, r.width(), 3);
    m_contenido.append(' ');
    agregarNumero(m_contenido, r.height(), 3);
    m_contenido.append(" re f\n");
}

} // namespace MotorRep

namespace MotorRep {

// JPEG bytes go in as they are (DCTDecode), and so do the compressed samples of a plain PNG
// (FlateDecode with the PNG predictor); other pictures as deflated RGB or grey samples, with
// their transparency as a soft mask.
int LienzoPdf::escribirImagen(const ImagenReporte &im)
{
    // The common image dictionary: 8 bits a sample in the given colour space.
    const auto dic = [](QSize s, const char *espacio) {
        return "/Type /XObject /Subtype /Image /Width " + QByteArray::number(s.width())
            + " /Height " + QByteArray::number(s.height()) + " /ColorSpace /" + espacio
            + " /BitsPerComponent 8";
    };
    // A one-component JPEG is declared grey, any other RGB.
    if (im.formato == "JPEG") {
        const int n = m_w.reservar();
        m_w.flujo(n, im.datos,
            dic(im.pixeles, im.componentes == 1 ? "DeviceGray" : "DeviceRGB")
                + " /Filter /DCTDecode",
            false);
        return n;
    }
    if (im.formato == "PNG") {
        // pngParaPdf gives nothing for a PNG whose samples cannot be passed as they are; that PNG
        // falls through to a full decode.
        if (const auto png = pngParaPdf(im.datos)) {
            const int n = m_w.reservar();
            m_w.flujo(n, png->largo, png->diccionario,
                [&](const EscritorPdf::Escribir &e) { datosPng(im.datos, e); });
            return n;
        }
    }
    // Decoded whole and charged to the meter; a null image returns 0, which imagen records, so the
    // picture is neither drawn nor tried again.
    QImage img = im.decodificar({}, &m_medidor);
    if (img.isNull())
        return 0;
    // Grey pictures keep one sample a pixel, taken from the green byte, which equals the others
    // when all pixels are grey.
    const bool gris = img.allGray(), conAlfa = img.hasAlphaChannel();
    const QSize tamano = img.size();
    const int w = tamano.width(), h = tamano.height(), paso = conAlfa ? 4 : 3;
    QByteArray muestras, alfa;
    muestras.reserve(qsizetype(w) * h * (gris ? 1 : 3));
    if (conAlfa)
        alfa.reserve(qsizetype(w) * h);
    // A band of rows converted at a time: no converted copy of the whole picture.
    image::ConvertedRows filas(img, conAlfa ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    for (int yy = 0; yy < h; ++yy) {
        const char *p = reinterpret_cast<const char *>(filas.row(yy));
        // A row that cannot be converted leaves the picture unwritten.
        if (!p)
            return 0;
        for (int xx = 0; xx < w; ++xx, p += paso) {
            if (gris)
                muestras += p[1];
            else
                muestras.append(p, 3);
            if (paso == 4)
                alfa += p[3];
        }
    }
    img = QImage(); // let it go before the samples are deflated
    QByteArray d = dic(tamano, gris ? "DeviceGray" : "DeviceRGB");
    // Transparency becomes a separate grey soft-mask object, written before the image that refers
    // to it.
    if (!alfa.isEmpty()) {
        const int mascara = m_w.reservar();
        m_w.flujo(mascara, alfa, dic(tamano, "DeviceGray"));
        d += " /SMask " + QByteArray::number(mascara) + " 0 R";
    }
    const int n = m_w.reservar();
    m_w.flujo(n, muestras, d);
    return n;
}

void LienzoPdf::imagen(const ImagenReporte &imagen, const QRectF &r)
{
    // The first place a picture is shown writes it; the result is stored even when it is 0.
    auto it = m_imagenes.find(imagen.clave);
    if (it == m_imagenes.end())
        it = m_imagenes.insert(imagen.clave, escribirImagen(imagen));
    if (it.value() <= 0)
        return;
    // cm maps the image's unit square onto r. For example, a 100×50 box at left 20 and bottom 700
    // on an 842-point page gives "100 0 0 50 20 142 cm".
    m_contenido += "q ";
    agregarNumero(m_contenido, r.width());
    m_contenido += " 0 0 ";
    agregarNumero(m_contenido, r.height());
    m_contenido += ' ';
    agregarNumero(m_contenido, r.left());
    m_contenido += ' ';
    agregarNumero(m_contenido, m_tamano.height() - r.bottom());
    m_contenido += " cm /Im" + QByteArray::number(it.value()) + " Do Q\n";
}

} // namespace MotorRep
