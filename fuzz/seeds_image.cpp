// Seeds of fuzz_image: small pictures in every format taken, as Qt's writers write them (PNG,
// baseline and progressive JPEG, BMP of a palette and of true colour, an icon), with text
// chunks, comments, camera data and a colour profile, an icon of a PNG, and a GIF of two frames
// with a comment. seeds_image FOLDER
#include "tests/support/imagenes_segmentos.h"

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
    };
    for (const auto &[nombre, bytes] : semillas) {
        QFile f(carpeta.filePath(QString::fromLatin1(nombre)));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
    }
    return 0;
}
