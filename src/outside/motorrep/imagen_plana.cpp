#include "outside/motorrep/imagen_plana.h"

#include "outside/motorrep/imagenes.h"

#include <QBuffer>
#include <QImage>
#include <cmath>
#include <xlsxwriter.h>

namespace MotorRep {

namespace {

bool esJpeg(const QByteArray &formato)
{
    return formato == "JPEG";
}

QByteArray numero(double v)
{
    return QByteArray::number(v, 'f', 2);
}

int twips(double mm)
{
    return int(std::lround(mm * 1440 / 25.4));
}

// Pixels at 96 per inch, the unit of spreadsheet drawings.
constexpr double kPixelesPorMm = 96 / 25.4;
// Height of a spreadsheet row of the default height (15 points).
constexpr double kAltoFila = 20;

} // namespace

bool ImagenPlana::valida() const
{
    return !datos.isEmpty() && (formato == "PNG" || esJpeg(formato)) && !pixeles.isEmpty()
        && std::isfinite(mm.width()) && std::isfinite(mm.height()) && mm.width() > 0
        && mm.height() > 0;
}

QByteArray alineacionCss(Alineacion a)
{
    return a == Alineacion::Derecha ? "right" : a == Alineacion::Centro ? "center" : "left";
}

QByteArray imagenHtml(const ImagenPlana &i)
{
    return QByteArray("<img alt=\"\" style=\"width:") + numero(i.mm.width()) + "mm;height:"
        + numero(i.mm.height()) + "mm\" src=\"data:image/" + (esJpeg(i.formato) ? "jpeg" : "png")
        + ";base64," + i.datos.toByteArray().toBase64() + "\">";
}

QByteArray imagenRtf(const ImagenPlana &i)
{
    QByteArray r = QByteArray("{\\pict") + (esJpeg(i.formato) ? "\\jpegblip" : "\\pngblip")
        + "\\picw" + QByteArray::number(i.pixeles.width()) + "\\pich"
        + QByteArray::number(i.pixeles.height()) + "\\picwgoal"
        + QByteArray::number(twips(i.mm.width())) + "\\pichgoal"
        + QByteArray::number(twips(i.mm.height()));
    const QByteArray hex = i.datos.toByteArray().toHex();
    r.reserve(r.size() + hex.size() + hex.size() / 128 + 4);
    for (qsizetype k = 0; k < hex.size(); k += 128) {
        r += '\n';
        r += QByteArrayView(hex).sliced(k, std::min<qsizetype>(128, hex.size() - k));
    }
    r += "}";
    return r;
}

double pixelesColumna(double caracteres)
{
    // Seven pixels a digit and five of padding (Calibri 11, the sheet's default font).
    return caracteres < 1 ? std::floor(caracteres * 12 + 0.5)
                          : std::floor(caracteres * 7 + 0.5) + 5;
}

ImagenesXlsx::ImagenesXlsx(lxw_worksheet *ws, double anchoHoja)
    : m_ws(ws)
    , m_ancho(anchoHoja)
{
}

QByteArray ImagenesXlsx::comoPng(const ImagenPlana &i)
{
    const QImage img = decodificarImagen(i.datos, i.formato);
    QByteArray png;
    QBuffer buf(&png);
    if (img.isNull() || !buf.open(QIODevice::WriteOnly) || !img.save(&buf, "PNG"))
        return {};
    return png;
}

int ImagenesXlsx::insertarBytes(unsigned fila, QByteArrayView datos, lxw_image_options &o)
{
    return worksheet_insert_image_buffer_opt(m_ws, fila, 0,
        reinterpret_cast<const unsigned char *>(datos.data()), size_t(datos.size()), &o);
}

int ImagenesXlsx::filas(const ImagenPlana &i)
{
    return i.valida() ? int(std::ceil(i.mm.height() * kPixelesPorMm / kAltoFila)) : 0;
}

int ImagenesXlsx::insertar(unsigned fila, const ImagenPlana &i)
{
    if (!i.valida())
        return LXW_NO_ERROR;
    const double ancho = i.mm.width() * kPixelesPorMm, alto = i.mm.height() * kPixelesPorMm;
    lxw_image_options o {};
    o.x_scale = o.y_scale = 1;
    o.x_offset = i.alineacion == Alineacion::Derecha ? int(std::max(0.0, m_ancho - ancho))
        : i.alineacion == Alineacion::Centro         ? int(std::max(0.0, (m_ancho - ancho) / 2))
                                                     : 0;
    o.description = const_cast<char *>("");
    int e = insertarBytes(fila, i.datos, o);
    if (e == LXW_ERROR_IMAGE_DIMENSIONS) {
        // Bytes its readers take that the library cannot size (a JPEG with a fill byte before
        // a marker): the same picture as PNG, unless its pixels do not decode either.
        if (const QByteArray png = comoPng(i); !png.isEmpty())
            e = insertarBytes(fila, png, o);
    }
    if (e != LXW_NO_ERROR)
        return e;
    // The library scales by the resolution the bytes declare (read on insertion); the box
    // wins: the scale is set on the picture just added, the last of the sheet's list.
    lxw_object_properties *p = m_ultima ? m_ultima : STAILQ_FIRST(m_ws->image_props);
    while (p && STAILQ_NEXT(p, list_pointers))
        p = STAILQ_NEXT(p, list_pointers);
    if (!p || p->width <= 0 || p->height <= 0)
        return LXW_ERROR_IMAGE_DIMENSIONS;
    m_ultima = p;
    p->x_scale = ancho * (p->x_dpi > 0 ? p->x_dpi : 96) / (96 * p->width);
    p->y_scale = alto * (p->y_dpi > 0 ? p->y_dpi : 96) / (96 * p->height);
    return LXW_NO_ERROR;
}

} // namespace MotorRep
