// Qt's readers see only what changes a picture's pixels and colours: pictures with camera and
// editor segments, text chunks and an ICC profile decode as Qt decodes their own bytes, from
// memory and from a file, whole and scaled; an icon whose image is a PNG is read as that PNG; and
// what Qt would keep of hundreds of megabytes of text, comments, XMP and ICC chunks takes no
// memory; a picture decoded whole and then scaled makes no converted copy of the whole.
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
#include <zlib.h>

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

namespace {

// A PNG of `s` whose rows are all zeros: a few kilobytes of any size.
QByteArray pngDeCeros(QSize s, int profundidad, int color, bool entrelazada)
{
    static constexpr int kCanales[7] = { 1, 0, 3, 1, 2, 0, 4 };
    const auto fila = [&](qint64 w) { return 1 + (w * kCanales[color] * profundidad + 7) / 8; };
    qint64 bytes = 0;
    if (!entrelazada) {
        bytes = s.height() * fila(s.width());
    } else {
        static constexpr int kX[7] = { 0, 4, 0, 2, 0, 1, 0 }, kDx[7] = { 8, 8, 4, 4, 2, 2, 1 };
        static constexpr int kY[7] = { 0, 0, 4, 0, 2, 0, 1 }, kDy[7] = { 8, 8, 8, 4, 4, 2, 2 };
        for (int p = 0; p < 7; ++p) {
            const qint64 w = (s.width() - kX[p] + kDx[p] - 1) / kDx[p];
            const qint64 h = (s.height() - kY[p] + kDy[p] - 1) / kDy[p];
            if (w > 0 && h > 0)
                bytes += h * fila(w);
        }
    }
    QByteArray z;
    z_stream zs {};
    deflateInit(&zs, 9);
    const QByteArray ceros(1 << 20, '\0');
    QByteArray salida(1 << 16, '\0');
    for (qint64 quedan = bytes; quedan >= 0;) {
        const qint64 n = std::min<qint64>(quedan, ceros.size());
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(ceros.constData()));
        zs.avail_in = uInt(n);
        quedan -= n;
        const int flush = quedan == 0 ? Z_FINISH : Z_NO_FLUSH;
        int r = Z_OK;
        do {
            zs.next_out = reinterpret_cast<Bytef *>(salida.data());
            zs.avail_out = uInt(salida.size());
            r = deflate(&zs, flush);
            z.append(salida.constData(), salida.size() - qsizetype(zs.avail_out));
        } while (zs.avail_out == 0);
        if (flush == Z_FINISH && r == Z_STREAM_END)
            break;
    }
    deflateEnd(&zs);
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(quint32(s.width()), ihdr.data());
    qToBigEndian<quint32>(quint32(s.height()), ihdr.data() + 4);
    ihdr[8] = char(profundidad);
    ihdr[9] = char(color);
    ihdr[12] = char(entrelazada ? 1 : 0);
    const QByteArray plte = color == 3 ? trozoPng("PLTE", QByteArray(3 * 4, '\x40')) : QByteArray();
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + trozoPng("IHDR", ihdr) + plte + trozoPng("IDAT", z)
        + trozoPng("IEND", {});
}

// A BMP of 8 bits of 8,192 x 4,096: bands of two colours.
QByteArray bmp8()
{
    QImage indexada(8192, 4096, QImage::Format_Indexed8);
    indexada.setColorTable({ qRgb(10, 20, 30), qRgb(200, 100, 50) });
    for (int y = 0; y < indexada.height(); ++y)
        std::memset(indexada.scanLine(y), (y / 64) % 2, size_t(indexada.width()));
    return guardada(indexada, "BMP");
}

// A picture at Qt's allocation limit, made by the one test that reads it, and the box it is read
// fitted into: a thumbnail's, a report's or the viewer's, each taken in turn.
struct AlLimite
{
    const char *nombre; // the test's
    const char *caso;
    QByteArray (*bytes)();
    QSize caja;
};

void PrintTo(const AlLimite &a, std::ostream *os)
{
    *os << a.caso;
}

constexpr QSize kMiniatura(64, 48), kReporte(300, 200), kVisor(1100, 950);

const AlLimite kAlLimite[] = {
    { "Rgba16Interlaced", "16-bit RGBA, interlaced, 4,096 a side",
        [] { return pngDeCeros(QSize(4096, 4096), 16, 6, true); }, kMiniatura },
    { "RgbaInterlaced", "RGBA, interlaced, 5,792 a side",
        [] { return pngDeCeros(QSize(5792, 5792), 8, 6, true); }, kReporte },
    { "GreyAlphaInterlaced", "grey and alpha, interlaced, 5,792 a side",
        [] { return pngDeCeros(QSize(5792, 5792), 8, 4, true); }, kVisor },
    { "Palette", "palette of 8,192 x 4,096",
        [] { return pngDeCeros(QSize(8192, 4096), 8, 3, false); }, kMiniatura },
    { "Grey", "grey of 8,192 x 4,096", [] { return pngDeCeros(QSize(8192, 4096), 8, 0, false); },
        kReporte },
    { "Bmp4BitRuns", "4-bit runs of 1 x 33,554,000",
        [] { return imagenes_segmentos::bmpRle4(QSize(1, 33554000)); }, kVisor },
    { "Bmp8Bit", "BMP of 8 bits, 8,192 x 4,096", bmp8, kMiniatura },
};

class PicturesAtQtsLimit : public testing::TestWithParam<AlLimite>
{
};

} // namespace

// Pictures at Qt's allocation limit (an image of 128 MiB as it counts it) are taken and read
// whole as Qt reads them; decoded whole and scaled, one holds its image and the scaled one: no
// converted copy of the whole (a palette's to ARGB32, ARGB32 to premultiplied, 16-bit RGBA to
// premultiplied), whatever the box a place asks (the three boxes taken in turn across the
// pictures: the scaler holds the same whatever the box). A test a picture.
TEST_P(PicturesAtQtsLimit, ReadWholeAndScaledWithoutACopy)
{
    if (testsupport::kConAsan)
        GTEST_SKIP() << testsupport::kSinSombra;
    const QByteArray bytes = GetParam().bytes();
    image::ImageReader lector(bytes);
    ASSERT_TRUE(lector.taken());
    const QSize propio = lector.size();
    // (The BMP of runs draws no pixel: Qt leaves in them what its memory held.)
    if (propio.width() > 1) {
        const QImage qt = deQt(bytes);
        ASSERT_FALSE(qt.isNull());
        EXPECT_EQ(lector.read(), qt);
    }
    const QSize s = propio.scaled(GetParam().caja, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const testsupport::LimiteDirecciones limite(image::kMemory + (quint64(40) << 20));
    ASSERT_TRUE(limite.puesto());
    const QImage leida = lector.read(s);
    ASSERT_FALSE(leida.isNull());
    EXPECT_EQ(leida.size(), s);
}

INSTANTIATE_TEST_SUITE_P(ImageReader, PicturesAtQtsLimit, testing::ValuesIn(kAlLimite),
    [](const testing::TestParamInfo<AlLimite> &i) { return std::string(i.param.nombre); });
