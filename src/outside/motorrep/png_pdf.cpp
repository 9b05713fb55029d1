#include "outside/motorrep/png_pdf.h"

#include <zlib.h>

namespace MotorRep {

namespace {

quint32 entero(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

} // namespace

std::optional<PngParaPdf> pngParaPdf(const QByteArray &png)
{
    static const char kFirma[] = "\x89PNG\r\n\x1a\n";
    if (png.size() < 8 || png.left(8) != QByteArrayView(kFirma, 8))
        return std::nullopt;
    quint32 ancho = 0, alto = 0;
    int bits = 0, tipo = -1;
    QByteArray idat, paleta;
    bool fin = false;
    for (qsizetype i = 8; !fin;) {
        if (png.size() - i < 12)
            return std::nullopt;
        const quint32 largo = entero(png.constData() + i);
        if (largo > quint32(png.size() - i - 12))
            return std::nullopt;
        const char *nombre = png.constData() + i + 4;
        const char *datos = nombre + 4;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(nombre), uInt(largo + 4));
        if (crc != entero(datos + largo))
            return std::nullopt;
        const QByteArrayView n(nombre, 4);
        if (n == "IHDR") {
            if (largo != 13)
                return std::nullopt;
            ancho = entero(datos);
            alto = entero(datos + 4);
            bits = static_cast<unsigned char>(datos[8]);
            tipo = static_cast<unsigned char>(datos[9]);
            // compression and filter method 0, no interlacing
            if (datos[10] != 0 || datos[11] != 0 || datos[12] != 0)
                return std::nullopt;
        } else if (n == "PLTE") {
            paleta = QByteArray(datos, largo);
        } else if (n == "IDAT") {
            idat.append(datos, largo);
        } else if (n == "tRNS") {
            return std::nullopt;
        } else if (n == "IEND") {
            fin = true;
        }
        i += qsizetype(largo) + 12;
    }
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
            + paleta.toHex() + ">]";
    }
    if (colores == 0 || ancho == 0 || alto == 0 || idat.isEmpty())
        return std::nullopt;
    const QByteArray w = QByteArray::number(ancho), b = QByteArray::number(bits);
    PngParaPdf r;
    r.datos = std::move(idat);
    r.diccionario = "/Type /XObject /Subtype /Image /Width " + w + " /Height "
        + QByteArray::number(alto) + " /ColorSpace " + espacio + " /BitsPerComponent " + b
        + " /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors "
        + QByteArray::number(colores) + " /BitsPerComponent " + b + " /Columns " + w + " >>";
    return r;
}

} // namespace MotorRep
