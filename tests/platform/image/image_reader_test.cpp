// Qt's readers see only what changes a picture's pixels and colours: pictures with camera and
// editor segments, text chunks and an ICC profile decode as Qt decodes their own bytes, from
// memory and from a file, whole and scaled; an icon whose image is a PNG is read as that PNG; and
// what Qt would keep of hundreds of megabytes of text, comments, XMP and ICC chunks takes no
// memory.
#include "platform/image/image_reader.h"
#include "tests/support/flujo_imagen.h"
#include "tests/support/imagenes_segmentos.h"
#include "tests/support/limite_direcciones.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace imagenes_segmentos;

namespace {

QImage leer(image::ImageReader &&r, QSize escala = {})
{
    return r.read(escala);
}

// The picture read from a file.
QImage deArchivo(const QByteArray &bytes, QSize escala = {})
{
    QTemporaryDir dir;
    QFile f(testsupport::writeFile(dir.filePath("imagen"), bytes));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return leer(image::ImageReader(f), escala);
}

// The same pixels, whatever colour space either image was given.
bool mismosPixeles(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    if (x.size() != y.size() || x.isNull())
        return false;
    for (int f = 0; f < x.height(); ++f)
        if (std::memcmp(x.constScanLine(f), y.constScanLine(f), size_t(x.bytesPerLine())) != 0)
            return false;
    return true;
}

QImage enP3(QImage im)
{
    im.setColorSpace(QColorSpace::DisplayP3);
    return im;
}

} // namespace

TEST(ImageReader, PixelsAndColoursAreThoseOfThePictureItself)
{
    const QImage base = degradado(48, 32);
    const QByteArray texto = trozoPng("tEXt", QByteArray("Title\0Logo", 10)) + ztxt(100000)
        + trozoPng("iTXt", QByteArray(400, 'i'));
    const QByteArray camara = exif(6) + segmentoJpeg(0xE1, "http://ns.adobe.com/xap/1.0/\0<x/>")
        + segmentoJpeg(0xFE, "made by hand");
    const QByteArray jpegP3 = guardada(enP3(base), "JPEG");
    ASSERT_EQ(deQt(jpegP3).colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    const struct
    {
        const char *caso;
        QByteArray bytes;
    } casos[] = {
        { "JPEG with EXIF, XMP, a comment and a profile", conSegmentos(jpegP3, camara) },
        { "progressive JPEG with a comment",
            conSegmentos(guardada(base, "JPEG", true), segmentoJpeg(0xFE, "c")) },
        { "PNG with text and a profile", conTrozos(guardada(enP3(base), "PNG"), texto) },
        { "icon whose image is a PNG with text", icono(conTrozos(guardada(base, "PNG"), texto)) },
        { "icon of a bitmap", guardada(base, "ICO") },
        { "BMP", guardada(base, "BMP") },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QImage qt = deQt(c.bytes);
        ASSERT_FALSE(qt.isNull());
        for (const auto &[de, leida] : {
                 std::pair { "memory", leer(image::ImageReader(c.bytes)) },
                 std::pair { "file", deArchivo(c.bytes) },
             }) {
            SCOPED_TRACE(de);
            EXPECT_EQ(leida, qt);
            EXPECT_EQ(leida.colorSpace(), qt.colorSpace());
        }
        const QSize escala(24, 16);
        EXPECT_EQ(leer(image::ImageReader(c.bytes), escala), deQt(c.bytes, nullptr, escala));
    }
}

TEST(ImageReader, WhatQtKeepsOfOtherSegmentsTakesNoMemory)
{
    if (testsupport::kConAsan)
        GTEST_SKIP() << testsupport::kSinSombra;
    const QImage base = degradado(16, 16);
    const QByteArray jpeg = guardada(base, "JPEG"), png = guardada(base, "PNG");
    const QByteArray textos = ztxt(7900000).repeated(40); // 316 MB of text in 320 KB
    constexpr qint64 kMegas = qint64(96) << 20;
    const struct
    {
        const char *caso;
        std::function<QByteArray()> bytes;
        QByteArray propia; // the picture without the segments
    } casos[] = {
        { "PNG with 40 zTXt chunks of 7.9 MB of text", [&] { return conTrozos(png, textos); },
            png },
        { "icon whose PNG has them", [&] { return icono(conTrozos(png, textos)); }, png },
        { "JPEG with 96 MB of comments",
            [&] { return conSegmentos(jpeg, segmentosJpeg(0xFE, "c", kMegas)); }, jpeg },
        { "JPEG with 96 MB of XMP",
            [&] {
                return conSegmentos(jpeg,
                    segmentosJpeg(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29), kMegas));
            },
            jpeg },
        { "JPEG with 2,000 ICC chunks",
            [&] {
                return conSegmentos(jpeg,
                    segmentosJpeg(0xE2, QByteArray("ICC_PROFILE\0\x01\x01", 14), 2000 * 65537));
            },
            jpeg },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QImage propia = deQt(c.propia);
        const QByteArray bytes = c.bytes();
        QTemporaryDir dir;
        QFile f(testsupport::writeFile(dir.filePath("imagen"), bytes));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Qt keeps the text, the comments and the chunks: hundreds of megabytes. The first 255
        // ICC chunks, as many as a profile has, take it about 50 MB.
        const testsupport::LimiteDirecciones limite(quint64(128) << 20);
        ASSERT_TRUE(limite.puesto());
        EXPECT_TRUE(mismosPixeles(leer(image::ImageReader(bytes)), propia));
        EXPECT_TRUE(mismosPixeles(leer(image::ImageReader(f)), propia));
    }
}
