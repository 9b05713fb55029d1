// Seeds of fuzz_image: small pictures in every format taken, as Qt's writers write them (PNG,
// baseline and progressive JPEG, BMP of a palette and of true colour, an icon), with text
// chunks, comments, camera data and a colour profile, an icon of a PNG, a GIF of two frames
// with a comment, run-length coded BMPs whose runs skip pixels, PNGs made transparent (16-bit
// RGB, grey, a palette), an interlaced PNG, a PNG of every colour chunk a decoder reads, and
// JPEGs of the codings libjpeg writes (restart intervals, arithmetic coding, a scan a
// component, CMYK). seeds_image FOLDER
#include "tests/support/imagenes_segmentos.h"
#include "tests/support/jpeg_hecho.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

using namespace imagenes_segmentos;

namespace {

QImage pequena()
{
    QImage im = degradado(16, 12);
    im.setColorSpace(QColorSpace::DisplayP3);
    return im;
}

// A GIF of 2 x 2 pixels and two frames, a comment and a loop extension between them.
QByteArray gif()
{
    const QByteArray cabecera("GIF89a\x02\x00\x02\x00\x80\x00\x00\xFF\x00\x00\x00\x00\xFF", 19);
    const QByteArray bucle("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    const QByteArray control("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
    const QByteArray cuadro("\x2C\x00\x00\x00\x00\x02\x00\x02\x00\x00\x02\x03\x44\x34\x05\x00", 16);
    const QByteArray comentario("\x21\xFE\x05hello\x00", 9);
    return cabecera + bucle + control + cuadro + comentario + control + cuadro + ";";
}

// A run-length coded BMP of `bits` (4 or 8), 12 x 10 pixels, 4 colours, whose runs draw a few
// pixels, skip to the next line and jump ahead.
QByteArray rle(int bits)
{
    const auto le = [](qint64 v, int n) {
        QByteArray b(n, '\0');
        for (int i = 0; i < n; ++i)
            b[i] = char(v >> (8 * i));
        return b;
    };
    const QByteArray tabla("\0\0\0\0\xFF\0\0\0\0\xFF\0\0\0\0\xFF\0", 16);
    const QByteArray datos("\x03\x12\0\0\0\x02\x02\x01\x04\x21\0\x01", 12);
    const QByteArray info = le(40, 4) + le(12, 4) + le(10, 4) + le(1, 2) + le(bits, 2)
        + le(bits == 8 ? 1 : 2, 4) + le(datos.size(), 4) + le(0, 8) + le(4, 4) + le(0, 4);
    return "BM" + le(14 + 40 + 16 + datos.size(), 4) + le(0, 4) + le(14 + 40 + 16, 4) + info + tabla
        + datos;
}

// An interlaced PNG of 3 x 3 RGB pixels: the rows of Adam7's passes that have pixels (of 1, 1,
// 2, 1, 1 and 3 pixels), each a filter byte and its samples.
QByteArray entrelazada()
{
    QByteArray filas;
    for (const int pixeles : { 1, 1, 2, 1, 1, 3 }) {
        filas += char(pixeles % 5);
        for (int i = 0; i < 3 * pixeles; ++i)
            filas += char(40 * i + pixeles);
    }
    QByteArray z(256, '\0');
    uLongf largo = uLongf(z.size());
    compress2(reinterpret_cast<Bytef *>(z.data()), &largo,
        reinterpret_cast<const Bytef *>(filas.constData()), uLong(filas.size()), 9);
    const QByteArray ihdr("\0\0\0\x03\0\0\0\x03\x08\x02\0\0\x01", 13);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + trozoPng("IHDR", ihdr)
        + trozoPng("IDAT", z.left(qsizetype(largo))) + trozoPng("IEND", {});
}

// The colour chunks a PNG decoder reads besides a profile and the physical size (which Qt's
// writer writes): gamma, chromaticities, sRGB and significant bits.
QByteArray colores()
{
    return trozoPng("gAMA", QByteArray("\0\0\xB1\x8F", 4))
        + trozoPng("cHRM",
            QByteArray("\0\0\x7A\x26\0\0\x80\x84\0\0\xFA\0\0\0\x80\xE8\0\0\x75\x30\0\0\xEA"
                       "\x60\0\0\x3A\x98\0\0\x17\x70",
                32))
        + trozoPng("sRGB", QByteArray(1, '\0')) + trozoPng("sBIT", QByteArray("\x05\x06\x05", 3));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2 || !QDir().mkpath(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: seeds_image FOLDER\n");
        return 2;
    }
    const QDir carpeta(QString::fromLocal8Bit(argv[1]));
    const QImage im = pequena();
    const QByteArray png = guardada(im, "PNG"), jpeg = guardada(im, "JPEG");
    QImage paleta = im.convertToFormat(QImage::Format_Indexed8);
    QImage paletaTransparente = paleta.scaled(8, 6);
    paletaTransparente.setColor(0, qRgba(0, 0, 0, 0));
    const QList<std::pair<const char *, QByteArray>> semillas = {
        { "png", png },
        { "png-text", conTrozos(png, trozoPng("tEXt", QByteArray("Title\0Logo", 10)) + ztxt(200)) },
        { "jpeg", jpeg },
        { "jpeg-progressive", guardada(im, "JPEG", true) },
        { "jpeg-camera",
            conSegmentos(jpeg, segmentoJpeg(0xFE, "made by hand") + exif().left(300)) },
        { "jpeg-fill", conRelleno(jpeg) },
        { "bmp", guardada(degradado(8, 6), "BMP") },
        { "bmp-palette", guardada(paleta.scaled(8, 6), "BMP") },
        { "ico", guardada(degradado(16, 16), "ICO") },
        { "ico-png", icono(guardada(degradado(8, 8), "PNG")) },
        { "gif", gif() },
        { "png-16-transparent",
            conTrozos(guardada(degradado(6, 4).convertToFormat(QImage::Format_RGBX64), "PNG"),
                trozoPng("tRNS", QByteArray("\0\x10\0\x20\0\x30", 6))) },
        { "png-palette-transparent", guardada(paletaTransparente, "PNG") },
        { "png-grey-transparent",
            conTrozos(guardada(degradado(6, 4).convertToFormat(QImage::Format_Grayscale8), "PNG"),
                trozoPng("tRNS", QByteArray("\0\x10", 2))) },
        { "png-interlaced", entrelazada() },
        { "png-colours", conTrozos(guardada(degradado(6, 4), "PNG"), colores()) },
        { "bmp-rle4", rle(4) },
        { "bmp-rle8", rle(8) },
        { "jpeg-restart",
            jpeg_hecho::jpegHecho(QSize(24, 16), { 3, 2, 2, false, false, false, 1 }) },
        { "jpeg-progressive-restart",
            jpeg_hecho::jpegHecho(QSize(24, 16), { 3, 1, 1, true, false, false, 2 }) },
        { "jpeg-arithmetic", jpeg_hecho::jpegHecho(QSize(16, 16), { 3, 2, 2, false, true }) },
        { "jpeg-scans", jpeg_hecho::jpegHecho(QSize(16, 16), { 3, 2, 2, false, false, true }) },
        { "jpeg-cmyk", jpeg_hecho::jpegHecho(QSize(16, 8), { 4, 1, 1, true }) },
    };
    for (const auto &[nombre, bytes] : semillas) {
        QFile f(carpeta.filePath(QString::fromLatin1(nombre)));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
    }
    return 0;
}
