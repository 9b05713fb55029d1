// A picture's segments as its decoder finds them: they cover its bytes in order; the stream a
// decoder is handed holds what the walk counted and nothing else (no metadata, no fill bytes,
// nothing past the picture's end); a length its format forbids or a segment past the bytes makes
// the picture damaged; and what a decoder reads besides the pixels is held to the bound.
#include "platform/image/image_structure.h"
#include "tests/support/flujo_imagen.h"
#include "tests/support/imagenes_segmentos.h"
#include "tests/support/test_support.h"

#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace image;
using namespace imagenes_segmentos;

namespace {

QByteArray jpeg()
{
    return guardada(degradado(48, 32), "JPEG");
}

QByteArray png()
{
    return guardada(degradado(48, 32), "PNG");
}

// Bytes after a picture that hold markers and chunks of their own: another JPEG and PNG.
QByteArray basura()
{
    return jpeg() + png() + QByteArray(70000, '\0');
}

// `jpeg` with a segment of `marcador` whose length field says `largo`, and `resto` after it.
QByteArray conLargo(int marcador, int largo, const QByteArray &resto = {})
{
    QByteArray s("\xFF\x00\x00\x00", 4);
    s[1] = char(marcador);
    s[2] = char(largo >> 8);
    s[3] = char(largo & 0xFF);
    return conSegmentos(jpeg(), s + resto);
}

// A PNG chunk's header claiming `largo` bytes of `tipo`, with nothing of them.
QByteArray cabeceraTrozo(const char *tipo, quint32 largo)
{
    QByteArray r(4, '\0');
    qToBigEndian<quint32>(largo, r.data());
    return r + QByteArray(tipo, 4);
}

} // namespace

TEST(ImageStructure, WhereAPictureEndsAndWhatItsDecoderIsHanded)
{
    const QByteArray progresiva = guardada(degradado(48, 32), "JPEG", true);
    ASSERT_EQ(jpegFrame(progresiva).marker, 0xC2);
    const JpegFrame f = jpegFrame(jpeg());
    EXPECT_EQ(f.marker, 0xC0);
    EXPECT_EQ(f.width, 48);
    EXPECT_EQ(f.height, 32);
    EXPECT_EQ(f.components, 3);
    // A comment segment holding an EOI, a restart marker and a stuffed 0xFF in the scan, and
    // fill bytes before the EOI: none is the end; the fill bytes are not handed on, nor is the
    // restart marker of a scan of no restart interval, which its decoder passes over.
    QByteArray rodeos = jpeg();
    rodeos.insert(2, QByteArray("\xFF\xFE\x00\x06\xFF\xD9\xFF\xD9", 8));
    QByteArray rodeosFlujo = jpeg();
    rodeos.insert(rodeos.size() - 2, QByteArray("\xFF\x00\xFF\xD0\xFF\xFF", 6));
    rodeosFlujo.insert(rodeosFlujo.size() - 2, QByteArray("\xFF\x00", 2));
    // Bytes of no segment between two and a fill byte before a comment: neither handed on, and
    // no marker in them is read.
    QByteArray entre = jpeg();
    entre.insert(2, QByteArray("\x01\xFF\x00\x02\xFF\xFF\xFE\x00\x04\xFF\xEE", 11));
    const struct
    {
        const char *caso;
        QByteArray bytes;
        QByteArray flujo;
        qsizetype fin; // -1: all of them
        bool comoEsta;
    } casos[] = {
        { "JPEG and more", jpeg() + basura(), jpeg(), jpeg().size(), true },
        { "progressive", progresiva + basura(), progresiva, progresiva.size(), true },
        { "segments and scan", rodeos + basura(), rodeosFlujo, rodeos.size(), false },
        { "bytes and a fill byte between segments", entre, jpeg(), -1, false },
        { "JPEG cut in its scan", jpeg().chopped(2), jpeg().chopped(2), -1, true },
        { "PNG and more", png() + basura(), png(), png().size(), true },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        cubren(c.bytes);
        const Walk w = walk(c.bytes);
        EXPECT_FALSE(w.damaged);
        EXPECT_EQ(w.end, c.fin < 0 ? c.bytes.size() : c.fin);
        EXPECT_EQ(pictureEnd(c.bytes), w.end);
        EXPECT_EQ(w.asIs, c.comoEsta);
        EXPECT_EQ(w.size, QSize(48, 32));
        EXPECT_EQ(flujo(c.bytes), c.flujo);
        EXPECT_EQ(w.stream, flujo(c.bytes).size());
    }
}

// Wherever a decoder would read on where the walk cannot, the picture is damaged: its decoder
// is handed nothing.
TEST(ImageStructure, LengthsItsFormatForbidsAndSegmentsPastTheBytesAreDamage)
{
    const QByteArray comentarios = segmentosJpeg(0xFE, "c", 200000);
    QByteArray enMedio = conSegmentos(jpeg(), comentarios);
    enMedio.insert(2 + comentarios.size() / 2 + 1, QByteArray("\xFF\xFE\x00\x00", 4));
    const QByteArray sinIend = png().chopped(12);
    const struct
    {
        const char *caso;
        QByteArray bytes;
    } casos[] = {
        { "comment of length 0 after SOI", conLargo(0xFE, 0, comentarios) },
        { "comment of length 1 after SOI", conLargo(0xFE, 1, comentarios) },
        { "EXIF of length 0", conLargo(0xE1, 0, comentarios) },
        { "Adobe segment of length 1", conLargo(0xEE, 1, comentarios) },
        { "table of length 0", conLargo(0xDB, 0) },
        { "a comment of length 0 among comments", enMedio },
        { "JPEG cut in a comment", jpeg().left(2) + segmentoJpeg(0xFE, "cc").chopped(1) },
        { "JPEG cut in its header", jpeg().left(40) },
        { "a second start of image", conSegmentos(jpeg(), QByteArray("\xFF\xD8", 2)) },
        { "PNG cut short", png().chopped(1) },
        { "PNG without IEND", sinIend },
        { "tEXt claiming 2^31 - 1 bytes before IDAT",
            conTrozos(png(), cabeceraTrozo("tEXt", 0x7FFFFFFF) + "abc") },
        { "zTXt claiming 2^31 bytes", conTrozos(png(), cabeceraTrozo("zTXt", 0x80000000u)) },
        { "sPLT past the end", conTrozos(png(), trozoPng("sPLT", "p\0\x08")).left(33 + 12) },
        { "no IHDR first", QByteArray(png()).remove(8, 25) },
        { "XPM", QByteArray("/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #000\", \"a\"};") },
        { "TIFF", QByteArray("II*\0\x08\0\0\0", 8) + QByteArray(100, '\0') },
        { "nothing", QByteArray() },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        cubren(c.bytes);
        const Walk w = walk(c.bytes);
        EXPECT_TRUE(w.damaged);
        EXPECT_FALSE(w.taken());
        EXPECT_EQ(pictureEnd(c.bytes), c.bytes.size());
    }
}

TEST(ImageStructure, MetadataIsWhatChangesNoPixelNorColour)
{
    const QByteArray texto = trozoPng("tEXt", QByteArray("Title\0Logo", 10));
    const QByteArray otros = texto + ztxt(5000) + trozoPng("iTXt", QByteArray(40, 'i'))
        + trozoPng("sPLT", QByteArray("p\0\x08", 3) + QByteArray(600, 'p'))
        + trozoPng("prVt", QByteArray(100, 'v')) + trozoPng("eXIf", QByteArray(60, 'x'));
    const QByteArray color = trozoPng("gAMA", QByteArray("\0\0\xB1\x8F", 4))
        + trozoPng("sRGB", QByteArray(1, '\0')) + trozoPng("tRNS", QByteArray(6, '\0'));
    const QByteArray camara = exif() + segmentoJpeg(0xE1, "http://ns.adobe.com/xap/1.0/\0<x/>")
        + segmentoJpeg(0xED, "Photoshop 3.0") + segmentoJpeg(0xE0, QByteArray("JFXX\0\x10", 6))
        + segmentoJpeg(0xE2, QByteArray("MPF\0", 4)) + segmentoJpeg(0xFE, "made by hand");
    const QByteArray colores = segmentoJpeg(0xEE, QByteArray("Adobe\0\x64\0\0\0\0\x01", 12))
        + iccJpeg(QColorSpace(QColorSpace::DisplayP3).iccProfile());
    // A profile has 255 chunks at the most.
    QByteArray icc;
    for (int i = 1; i <= 256; ++i)
        icc += segmentoJpeg(0xE2, QByteArray("ICC_PROFILE\0", 12) + char(i) + char(0) + "icc");
    const QByteArray ultimo
        = segmentoJpeg(0xE2, QByteArray("ICC_PROFILE\0", 12) + '\0' + '\0' + "icc");
    const struct
    {
        const char *caso;
        QByteArray bytes;
        QByteArray flujo;
        qint64 metadatos;
    } casos[] = {
        { "PNG text, palette suggestion, EXIF and private chunks", conTrozos(png(), otros), png(),
            otros.size() },
        { "PNG colour and transparency", conTrozos(png(), color), conTrozos(png(), color), 0 },
        { "PNG after its end", png() + texto, png(), 0 },
        { "JPEG camera and editor segments", conSegmentos(jpeg(), camara), jpeg(), camara.size() },
        { "JPEG colour", conSegmentos(jpeg(), colores), conSegmentos(jpeg(), colores), 0 },
        { "JPEG ICC chunks past 255", conSegmentos(jpeg(), icc),
            conSegmentos(jpeg(), icc.chopped(ultimo.size())), ultimo.size() },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        cubren(c.bytes);
        const Walk w = walk(c.bytes);
        EXPECT_TRUE(w.taken());
        EXPECT_EQ(w.metadata, c.metadatos);
        EXPECT_EQ(flujo(c.bytes), c.flujo);
        EXPECT_EQ(w.stream, c.flujo.size());
    }
}

// What a decoder reads besides the compressed pixels is taken up to the bound, whatever its
// kind; a picture whose colour segments alone pass it is not.
TEST(ImageStructure, WhatADecoderReadsBesidesThePixelsIsHeldToTheBound)
{
    const qint64 propia = walk(jpeg()).structure;
    // JFIF segments of `n` bytes together.
    const auto jfif = [](qint64 n) {
        QByteArray r;
        while (n > 0) {
            const qint64 uno = std::min<qint64>(n, 65537);
            const qint64 datos = std::max<qint64>(uno - 4, 5);
            r += segmentoJpeg(0xE0, QByteArray("JFIF\0", 5) + QByteArray(datos - 5, 'j'));
            n -= datos + 4;
        }
        return r;
    };
    const QByteArray borde = conSegmentos(jpeg(), jfif(kBound - propia));
    const QByteArray pasado = conSegmentos(jpeg(), jfif(kBound - propia + 1));
    EXPECT_EQ(walk(borde).structure, kBound);
    EXPECT_TRUE(walk(borde).taken());
    EXPECT_GT(walk(pasado).structure, kBound);
    EXPECT_FALSE(walk(pasado).taken());
    // gAMA chunks count as a JPEG's tables do.
    const QByteArray gama = trozoPng("gAMA", QByteArray("\0\0\xB1\x8F", 4));
    EXPECT_FALSE(walk(conTrozos(png(), gama.repeated(kBound / gama.size() + 1))).taken());
}

// A file is read a piece at a time: a picture of many pieces and a window of it (an icon's
// image) give what the same bytes in memory give.
TEST(ImageStructure, AFilesBytesReadAsTheSameBytesInMemory)
{
    const QByteArray picture = conSegmentos(jpeg(), segmentosJpeg(0xFE, "c", 300000) + exif());
    QTemporaryDir dir;
    const QString ruta = testsupport::writeFile(dir.filePath("p.jpg"), "icon" + picture + "tail");
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    FileBytes archivo(f.handle());
    const std::unique_ptr<Bytes> ventana = archivo.window(4, picture.size());
    MemoryBytes memoria(picture);
    EXPECT_EQ(ventana->size(), picture.size());
    EXPECT_EQ(walk(*ventana).metadata, walk(memoria).metadata);
    EXPECT_EQ(flujo(*ventana), flujo(memoria));
    EXPECT_EQ(flujo(memoria), jpeg());
    EXPECT_EQ(archivo.window(picture.size() + 4, 100)->size(), 4);
}
