#include "outside/motorrep/imagenes_xlsx.h"

#include "outside/motorrep/imagenes.h"
#include "outside/motorrep/presupuesto.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <xlsxwriter.h>

namespace MotorRep {

namespace {

// Pixels at 96 per inch, the unit of spreadsheet drawings.
constexpr double kPixelesPorMm = 96 / 25.4;
// Height of a spreadsheet row of the default height (15 points).
constexpr double kAltoFila = 20;

// The picture's pixels as PNG bytes (none when they do not decode or are past `medidor`).
QByteArray comoPng(const ImagenPlana &i, image::Meter &medidor)
{
    const QImage img = decodificarImagen(i.datos, {}, &medidor);
    QByteArray png;
    QBuffer buf(&png);
    if (img.isNull() || !buf.open(QIODevice::WriteOnly) || !img.save(&buf, "PNG"))
        return {};
    return png;
}

// A copy of the library's record `r` of a picture inserted by a file's name, for another place:
// the same file and MD5 (the package holds the picture once), its texts copies of its own that
// the library frees with the record when the workbook closes.
lxw_object_properties *copiarRegistro(const lxw_object_properties &r)
{
    auto *c = static_cast<lxw_object_properties *>(std::calloc(1, sizeof r));
    if (!c)
        throw std::bad_alloc();
    *c = r;
    c->stream = nullptr;
    c->is_image_buffer = 0;
    c->image_buffer = nullptr;
    c->image_buffer_size = 0;
    c->is_duplicate = 0;
    STAILQ_NEXT(c, list_pointers) = nullptr;
    char **textos[] = { &c->filename, &c->description, &c->url, &c->tip, &c->extension, &c->md5,
        &c->image_position };
    bool falta = false;
    for (char **t : textos) {
        const char *s = *t;
        *t = s ? strdup(s) : nullptr;
        falta = falta || (s && !*t);
    }
    if (falta) {
        for (char **t : textos)
            std::free(*t);
        std::free(c);
        throw std::bad_alloc();
    }
    return c;
}

} // namespace

ImagenesXlsx::ImagenesXlsx(const QString &destino, Presupuesto &presupuesto, image::Meter medidor)
    : m_destino(destino)
    , m_presupuesto(presupuesto)
    , m_medidor(medidor)
    // A work file's name: the target's and ".xxxxxxxx.tmp".
    , m_costeLugar(coste::kLugarXlsx + quint64(QFile::encodeName(destino).size()) + 13)
    , m_costeDistinta(coste::kImagenXlsx + 4 * quint64(destino.size()))
{
}

ImagenesXlsx::~ImagenesXlsx() = default;

int ImagenesXlsx::filas(const ImagenPlana &i)
{
    return i.valida() ? int(std::ceil(i.mm.height() * kPixelesPorMm / kAltoFila)) : 0;
}

int ImagenesXlsx::insertar(lxw_worksheet *ws, double anchoHoja, unsigned fila, const ImagenPlana &i)
{
    if (!i.valida())
        return LXW_NO_ERROR;
    const double ancho = i.mm.width() * kPixelesPorMm, alto = i.mm.height() * kPixelesPorMm;
    lxw_image_options o {};
    o.x_scale = o.y_scale = 1;
    o.x_offset = i.alineacion == Alineacion::Derecha ? int(std::max(0.0, anchoHoja - ancho))
        : i.alineacion == Alineacion::Centro         ? int(std::max(0.0, (anchoHoja - ancho) / 2))
                                                     : 0;
    o.description = const_cast<char *>("");
    m_presupuesto.cargar(1, m_costeLugar);
    lxw_object_properties *p = nullptr;
    if (const auto it = m_distintas.find(i.clave); it != m_distintas.end()) {
        p = copiarRegistro(*it->second.registro);
        p->row = fila;
        p->col = 0;
        p->x_offset = o.x_offset;
        p->y_offset = 0;
        STAILQ_INSERT_TAIL(ws->image_props, p, list_pointers);
    } else {
        m_presupuesto.cargar(1, m_costeDistinta);
        // The library adds its record at the end of the sheet's list: where the last one points.
        lxw_object_properties **nuevo = ws->image_props->stqh_last;
        Distinta d;
        if (const int e = primera(ws, fila, i, o, d); e != LXW_NO_ERROR)
            return e;
        p = *nuevo;
        if (!p || p->width <= 0 || p->height <= 0)
            return LXW_ERROR_IMAGE_DIMENSIONS;
        d.registro = p;
        m_distintas.emplace(i.clave, std::move(d));
    }
    // The library scales by the resolution the bytes declare; the box wins.
    p->x_scale = ancho * (p->x_dpi > 0 ? p->x_dpi : 96) / (96 * p->width);
    p->y_scale = alto * (p->y_dpi > 0 ? p->y_dpi : 96) / (96 * p->height);
    return LXW_NO_ERROR;
}

int ImagenesXlsx::primera(
    lxw_worksheet *ws, unsigned fila, const ImagenPlana &i, lxw_image_options &o, Distinta &d)
{
    d.archivo = std::make_unique<ArchivoTrabajo>(m_destino);
    const QString &archivo = d.archivo->ruta();
    // A kept JPEG holds no fill bytes before its markers (TablaImagenes), which the library
    // could not size.
    int e = insertarArchivo(
        ws, fila, archivo, o, [&](const Escribir &escribir) { escribir(i.datos); });
    if (e == LXW_ERROR_IMAGE_DIMENSIONS) {
        // Bytes its readers take that the library still cannot size: the same picture as PNG,
        // unless its pixels do not decode either.
        if (const QByteArray png = comoPng(i, m_medidor); !png.isEmpty())
            e = insertarArchivo(
                ws, fila, archivo, o, [&](const Escribir &escribir) { escribir(png); });
    }
    return e;
}

int ImagenesXlsx::insertarArchivo(lxw_worksheet *ws, unsigned fila, const QString &archivo,
    lxw_image_options &o, const std::function<void(const Escribir &)> &bytes)
{
    QFile f(archivo);
    bool bien = f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    bytes([&](QByteArrayView b) { bien = bien && f.write(b.data(), b.size()) == b.size(); });
    if (!bien || !f.flush())
        noSeEscribe(m_destino);
    f.close();
    return worksheet_insert_image_opt(ws, fila, 0, QFile::encodeName(archivo).constData(), &o);
}

double pixelesColumna(double caracteres)
{
    // Seven pixels a digit and five of padding (Calibri 11, the sheet's default font).
    return caracteres < 1 ? std::floor(caracteres * 12 + 0.5)
                          : std::floor(caracteres * 7 + 0.5) + 5;
}

} // namespace MotorRep
