// A picture's segments as a decoder finds them: they cover its bytes in order, those that change
// no pixel or colour are its metadata (PNG text, private and palette-suggestion chunks; JPEG
// comments, EXIF, XMP and other APPn segments, and ICC chunks past a profile's 255), and a
// picture without them keeps the rest byte for byte; where a PNG and a JPEG end, a JPEG's frame,
// and its header written without fill bytes.
#include "platform/image/image_structure.h"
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

// What forEachPixelRun keeps of the picture.
QByteArray sinMetadatos(Bytes &b, QByteArrayView picture)
{
    QByteArray r;
    forEachPixelRun(b, [&](qint64 from, qint64 to) { r += picture.sliced(from, to - from); });
    return r;
}

} // namespace

TEST(ImageStructure, WhereAPicturesBytesEnd)
{
    const QByteArray progresiva = guardada(degradado(48, 32), "JPEG", true);
    ASSERT_EQ(jpegFrame(progresiva).marker, 0xC2);
    const JpegFrame f = jpegFrame(jpeg());
    EXPECT_EQ(f.marker, 0xC0);
    EXPECT_EQ(f.width, 48);
    EXPECT_EQ(f.height, 32);
    EXPECT_EQ(f.components, 3);
    // A comment segment holding an EOI, fill bytes before the EOI, a restart marker and a
    // stuffed 0xFF in the scan: none is the end.
    QByteArray rodeos = jpeg();
    rodeos.insert(2, QByteArray("\xFF\xFE\x00\x06\xFF\xD9\xFF\xD9", 8));
    rodeos.insert(rodeos.size() - 2, QByteArray("\xFF\x00\xFF\xD0\xFF\xFF", 6));
    const struct
    {
        const char *caso;
        QByteArray bytes;
        qsizetype fin; // -1: all of them
    } casos[] = {
        { "JPEG and more", jpeg() + basura(), jpeg().size() },
        { "progressive", progresiva + basura(), progresiva.size() },
        { "segments and scan", rodeos + basura(), rodeos.size() },
        { "JPEG cut short", jpeg().chopped(2), -1 },
        { "PNG and more", png() + basura(), png().size() },
        { "PNG cut short", png().chopped(1), -1 },
        { "neither", QByteArray("GIF89a") + basura(), -1 },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(pictureEnd(c.bytes), c.fin < 0 ? c.bytes.size() : c.fin);
    }
    // The same header without the fill byte; nothing to take out of one without.
    const QByteArray relleno = conRelleno(jpeg());
    QByteArray escrito;
    EXPECT_TRUE(writeJpegWithoutFill(relleno, [&](QByteArrayView b) { escrito += b; }));
    EXPECT_EQ(escrito, jpeg());
    EXPECT_FALSE(writeJpegWithoutFill(jpeg(), [&](QByteArrayView b) { escrito += b; }));
    EXPECT_FALSE(writeJpegWithoutFill(relleno.left(30), [&](QByteArrayView b) { escrito += b; }));
    EXPECT_EQ(escrito, jpeg());
}

TEST(ImageStructure, MetadataIsWhatChangesNoPixelNorColour)
{
    const QByteArray texto = trozoPng("tEXt", QByteArray("Title\0Logo", 10));
    const QByteArray otros = texto + ztxt(5000) + trozoPng("iTXt", QByteArray(40, 'i'))
        + trozoPng("sPLT", QByteArray("p\0\x08", 3) + QByteArray(600, 'p'))
        + trozoPng("prVt", QByteArray(100, 'v'));
    const QByteArray color = trozoPng("gAMA", QByteArray("\0\0\xB1\x8F", 4))
        + trozoPng("sRGB", QByteArray(1, '\0')) + trozoPng("tRNS", QByteArray(6, '\0'));
    // Chunks a decoder must refuse stay for it to refuse them.
    const QByteArray raros = trozoPng("ABCD", "x") + trozoPng("a1b2", "x");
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
        QByteArray sinMetadatos;
        qint64 metadatos;
    } casos[] = {
        { "PNG text, palette suggestion and private chunks", conTrozos(png(), otros), png(),
            otros.size() },
        { "PNG colour and transparency", conTrozos(png(), color), conTrozos(png(), color), 0 },
        { "PNG unknown and misnamed chunks", conTrozos(png(), raros), conTrozos(png(), raros), 0 },
        { "PNG after its end", png() + texto, png() + texto, 0 },
        { "JPEG camera and editor segments", conSegmentos(jpeg(), camara), jpeg(), camara.size() },
        { "JPEG colour", conSegmentos(jpeg(), colores), conSegmentos(jpeg(), colores), 0 },
        { "JPEG ICC chunks past 255", conSegmentos(jpeg(), icc),
            conSegmentos(jpeg(), icc.chopped(ultimo.size())), ultimo.size() },
        { "JPEG a segment past its end", jpeg() + segmentoJpeg(0xFE, "c").chopped(1),
            jpeg() + segmentoJpeg(0xFE, "c").chopped(1), 0 },
        { "JPEG cut in a comment", jpeg().left(2) + segmentoJpeg(0xFE, "cc").chopped(1),
            jpeg().left(2) + segmentoJpeg(0xFE, "cc").chopped(1), 0 },
        { "GIF", QByteArray("GIF89a") + basura(), QByteArray("GIF89a") + basura(), 0 },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        MemoryBytes b(c.bytes);
        // The segments cover the bytes in order.
        qint64 hasta = 0;
        Segments segments(b);
        while (const std::optional<Segment> s = segments.next()) {
            EXPECT_EQ(s->from, hasta);
            EXPECT_GT(s->to, s->from);
            hasta = s->to;
        }
        EXPECT_EQ(hasta, c.bytes.size());
        EXPECT_EQ(metadataBytes(c.bytes), c.metadatos);
        EXPECT_EQ(sinMetadatos(b, c.bytes), c.sinMetadatos);
    }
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
    EXPECT_EQ(metadataBytes(*ventana), metadataBytes(memoria));
    EXPECT_EQ(sinMetadatos(*ventana, picture), sinMetadatos(memoria, picture));
    EXPECT_EQ(sinMetadatos(memoria, picture), jpeg());
    EXPECT_EQ(archivo.window(picture.size() + 4, 100)->size(), 4);
}
