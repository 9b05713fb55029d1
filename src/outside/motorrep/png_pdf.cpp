#include "outside/motorrep/png_pdf.h"

#include "platform/image/image_structure.h"

#include <zlib.h>

namespace MotorRep {

namespace {

quint32 entero(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

// Calls `f` with each chunk's name and data up to IEND (image::Segments), whose checksums
// must hold; false when one does not, or the chunks end first. The picture was walked and judged
// when it was kept: its chunks are walked again without its pixel data, which a limit of no
// pixels leaves uninflated.
bool recorrerPng(QByteArrayView png, const std::function<void(QByteArrayView, QByteArrayView)> &f)
{
    image::MemoryBytes b(png);
    image::Segments trozos(b, 0);
    if (trozos.format() != image::Format::Png || !trozos.next()) // the signature
        return false;
    while (const std::optional<image::Segment> t = trozos.next()) {
        if (t->code == 0) // no chunk: the bytes end or do not read
            return false;
        // Each chunk: its data's length, its name, its data and a checksum of the name and data.
        const QByteArrayView nombre = png.sliced(t->from + 4, 4);
        const QByteArrayView datos = png.sliced(t->from + 8, t->to - t->from - 12);
        const uLong crc
            = crc32(0, reinterpret_cast<const Bytef *>(nombre.data()), uInt(datos.size() + 4));
        if (crc != entero(png.data() + t->to - 4))
            return false;
        f(nombre, datos);
        if (nombre == "IEND")
            return true;
    }
    return false;
}

} // namespace

std::optional<PngParaPdf> pngParaPdf(QByteArrayView png)
{
    quint32 ancho = 0, alto = 0;
    int bits = 0, tipo = -1;
    qint64 largo = 0;
    QByteArrayView paleta;
    bool plano = true;
    const bool completo = recorrerPng(png, [&](QByteArrayView n, QByteArrayView datos) {
        if (n == "IHDR") {
            // compression and filter method 0, no interlacing
            plano
                = plano && datos.size() == 13 && datos[10] == 0 && datos[11] == 0 && datos[12] == 0;
            if (datos.size() == 13) {
                ancho = entero(datos.data());
                alto = entero(datos.data() + 4);
                bits = static_cast<unsigned char>(datos[8]);
                tipo = static_cast<unsigned char>(datos[9]);
            }
        } else if (n == "PLTE") {
            paleta = datos;
        } else if (n == "IDAT") {
            largo += datos.size();
        } else if (n == "tRNS") {
            plano = false;
        }
    });
    if (!completo || !plano)
        return std::nullopt;
    const bool bitsValidos = bits == 1 || bits == 2 || bits == 4 || bits == 8;
    int colores = 0;
    QByteArray espacio;
    if (tipo == 0 && bitsValidos) {
        colores = 1;
        espacio = "/DeviceGray";
    } else if (tipo == 2 && bits == 8) {
        colores = 3;
        espacio = "/DeviceRGB";
    } else if (tipo == 3 && bitsValidos && !paleta.isEmpty() && paleta.size() % 3 == 0
        && paleta.size() / 3 <= (1 << bits)) {
        colores = 1;
        espacio = "[/Indexed /DeviceRGB " + QByteArray::number(paleta.size() / 3 - 1) + " <"
            + paleta.toByteArray().toHex() + ">]";
    }
    if (colores == 0 || ancho == 0 || alto == 0 || largo == 0)
        return std::nullopt;
    const QByteArray w = QByteArray::number(ancho), b = QByteArray::number(bits);
    PngParaPdf r;
    r.largo = largo;
    r.diccionario = "/Type /XObject /Subtype /Image /Width " + w + " /Height "
        + QByteArray::number(alto) + " /ColorSpace " + espacio + " /BitsPerComponent " + b
        + " /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors "
        + QByteArray::number(colores) + " /BitsPerComponent " + b + " /Columns " + w + " >>";
    return r;
}

void datosPng(QByteArrayView png, const std::function<void(QByteArrayView)> &parte)
{
    recorrerPng(png, [&](QByteArrayView n, QByteArrayView datos) {
        if (n == "IDAT" && !datos.isEmpty())
            parte(datos);
    });
}

} // namespace MotorRep
