#include "outside/motorrep/png_pdf.h"

#include <zlib.h>

namespace MotorRep {

namespace {

quint32 entero(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

// Calls `f` with each chunk's name and data up to IEND, whose checksums must hold; false when
// one does not, or the chunks end first.
bool recorrerPng(QByteArrayView png, const std::function<void(QByteArrayView, QByteArrayView)> &f)
{
    static const char kFirma[] = "\x89PNG\r\n\x1a\n";
    if (!png.startsWith(QByteArrayView(kFirma, 8)))
        return false;
    for (qsizetype i = 8;;) {
        if (png.size() - i < 12)
            return false;
        const quint32 largo = entero(png.data() + i);
        if (largo > quint32(png.size() - i - 12))
            return false;
        const char *nombre = png.data() + i + 4;
        const char *datos = nombre + 4;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(nombre), uInt(largo + 4));
        if (crc != entero(datos + largo))
            return false;
        const QByteArrayView n(nombre, 4);
        f(n, QByteArrayView(datos, largo));
        if (n == "IEND")
            return true;
        i += qsizetype(largo) + 12;
    }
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
