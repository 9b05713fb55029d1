// BMPs through the door: pixels that run-length data skips (end of line, delta, end of bitmap)
// are the palette's first colour whatever the memory they are decoded into held before, at the
// picture's size and scaled; and what BMP writers slip on reads as Qt reads it: a pixel offset
// of 0 or inside the headers, a last row without its padding, a colour table longer than the
// bit count needs, an index past the palette.
#include "platform/image/image_reader.h"
#include "tests/support/imagenes_segmentos.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace imagenes_segmentos;

namespace {

// A run-length coded BMP of `bits` (4 or 8) and `s` pixels, a table of 16 colours (the first
// green) and `datos` as its runs.
QByteArray rle(int bits, QSize s, const QByteArray &datos)
{
    QByteArray tabla;
    for (int i = 0; i < 16; ++i)
        tabla
            += QByteArray(1, char(i * 16)) + char(i == 0 ? 200 : 255 - i * 16) + char(i * 8) + '\0';
    const QByteArray info = le32(40) + le32(s.width()) + le32(s.height()) + le16(1) + le16(bits)
        + le32(bits == 8 ? 1 : 2) + le32(datos.size()) + le32(0) + le32(0) + le32(16) + le32(0);
    const qint64 desde = 14 + 40 + tabla.size();
    return "BM" + le32(desde + datos.size()) + le32(0) + le32(desde) + info + tabla + datos;
}

// What Qt's own reader makes of `bytes`, decoding into `destino` when given (Qt's readers draw
// into an image of their size and format that they are handed).
QImage deQt(const QByteArray &bytes, QImage *destino = nullptr)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf, "bmp");
    if (!destino)
        return r.read();
    return r.read(destino) ? *destino : QImage();
}

const QByteArray kMarca("leftover text of another window; ");

// Takes and lets go of blocks around `bytes` long holding kMarca: the next allocations of that
// size find it there.
void ensuciar(qsizetype bytes)
{
    std::vector<std::unique_ptr<char[]>> bloques;
    for (qsizetype n = bytes - 256; n <= bytes + 256; n += 32) {
        bloques.push_back(std::make_unique<char[]>(size_t(n)));
        for (qsizetype i = 0; i < n; ++i)
            bloques.back()[size_t(i)] = kMarca[i % kMarca.size()];
    }
}

bool tieneMarca(const QImage &im)
{
    return QByteArrayView(reinterpret_cast<const char *>(im.constBits()), im.sizeInBytes())
        .contains(QByteArrayView(kMarca).first(12));
}

} // namespace

TEST(ImageBmp, PixelsTheRunsSkipAreThePalettesFirstColour)
{
    const QSize s(300, 300);
    const struct
    {
        const char *caso;
        QByteArray bytes;
        int dibujados; // pixels the runs draw
    } casos[] = {
        { "RLE4, one run and the end of the bitmap", rle(4, s, QByteArray("\x04\x12\0\x01", 4)),
            4 },
        { "RLE8, a run, the end of a line, a delta and the end of the bitmap",
            rle(8, s, QByteArray("\x05\x03\0\0\0\x02\x10\x05\x03\x07\0\x01", 12)), 8 },
        { "RLE8, runs and no end", rle(8, s, QByteArray("\x02\x09\x01\x0A", 4)), 3 },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // Qt's reader draws only the runs: handed an image of another picture, the rest stays.
        QImage sucia(s, QImage::Format_Indexed8);
        sucia.fill(0xEE);
        const QImage deSucia = deQt(c.bytes, &sucia);
        ASSERT_FALSE(deSucia.isNull());
        EXPECT_EQ(deSucia.constBits()[0], 0xEE);

        image::ImageReader lector(c.bytes);
        ASSERT_TRUE(lector.taken());
        EXPECT_TRUE(lector.walk().decoding.undrawn);
        QImage leidas[2];
        QImage escaladas[2];
        for (int vez = 0; vez < 2; ++vez) {
            ensuciar(300 * 300);
            leidas[vez] = image::ImageReader(c.bytes).read();
            ensuciar(300 * 300);
            escaladas[vez] = image::ImageReader(c.bytes).read(QSize(90, 90));
        }
        ASSERT_FALSE(leidas[0].isNull());
        ASSERT_EQ(leidas[0].format(), QImage::Format_Indexed8);
        EXPECT_FALSE(tieneMarca(leidas[0]));
        EXPECT_EQ(leidas[0], leidas[1]);
        EXPECT_EQ(escaladas[0], escaladas[1]);
        EXPECT_EQ(escaladas[0].size(), QSize(90, 90));
        // Every pixel the runs skip is index 0, the palette's first colour.
        qint64 otros = 0;
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                otros += leidas[0].pixelIndex(x, y) != 0;
        EXPECT_EQ(otros, c.dibujados);
        EXPECT_EQ(leidas[0].pixel(150, 10), qRgb(0, 200, 0));
    }
}

// Slips of BMP writers that Qt's reader reads: the door reads them as it does, the pixels of
// the picture itself (a last row without its padding is read whole, where Qt's reader leaves
// that row as its memory held it).
TEST(ImageBmp, WriterSlipsReadAsQtReadsThem)
{
    const QImage base = degradado(5, 4);
    QList<QRgb> veinte;
    for (int i = 0; i < 20; ++i)
        veinte << qRgb(i * 12, 255 - i * 12, i * 5);
    const QImage cuatroBits = base.convertToFormat(QImage::Format_Indexed8, veinte.mid(0, 10));
    const QByteArray bmp1 = guardada(base.convertToFormat(QImage::Format_Mono), "BMP");
    const QByteArray bmp4 = guardada(cuatroBits, "BMP");
    const QByteArray bmp8 = guardada(base.convertToFormat(QImage::Format_Indexed8, veinte), "BMP");
    const QByteArray bmp24 = guardada(base, "BMP");
    ASSERT_EQ(qFromLittleEndian<quint16>(bmp4.constData() + 28), 4);
    // A 4-bit table of 20 colours: its header says so, its pixels start after them.
    QByteArray veinteColores = conCampo(conCampo(bmp4, 46, 20), 10, 14 + 40 + 20 * 4);
    veinteColores.insert(14 + 40 + 10 * 4, QByteArray(10 * 4, '\x40'));
    QByteArray unBitCuatro = conCampo(conCampo(bmp1, 46, 4), 10, 14 + 40 + 4 * 4);
    unBitCuatro.insert(14 + 40 + 2 * 4, QByteArray(2 * 4, '\x40'));
    const struct
    {
        const char *caso;
        QByteArray bytes;
        QByteArray comoQt; // bytes Qt's reader reads whole to the same pixels
    } casos[] = {
        { "pixel offset 0", conCampo(bmp24, 10, 0), bmp24 },
        { "pixel offset inside the headers", conCampo(bmp4, 10, 20), bmp4 },
        { "pixel offset inside the colour table", conCampo(bmp4, 10, 60), bmp4 },
        { "4 bits and 20 colours", veinteColores, veinteColores },
        { "1 bit and 4 colours", unBitCuatro, unBitCuatro },
        { "24 bits, the last row without its padding", bmp24.chopped(1), bmp24 },
        { "8 bits, the last row without its padding", bmp8.chopped(3), bmp8 },
        { "4 bits, the last row without its padding", bmp4.chopped(1), bmp4 },
        { "1 bit, the last row without its padding", bmp1.chopped(3), bmp1 },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QImage qt = deQt(c.comoQt);
        ASSERT_FALSE(qt.isNull());
        image::ImageReader lector(c.bytes);
        ASSERT_TRUE(lector.taken());
        EXPECT_EQ(lector.read(), qt);
    }
    // Cut inside the last row's pixels, it is damaged as a BMP cut anywhere else.
    EXPECT_FALSE(image::ImageReader(bmp24.chopped(2)).taken());
}

// An index past a BMP's palette is the palette's first colour, as Qt's PNG reader makes it: the
// palette holds every index the pixels use (Qt paints an index past it with what lies past the
// palette in memory), and painting the picture gives the colours its conversion gives.
TEST(ImageBmp, IndicesPastThePaletteAreItsFirstColour)
{
    const QList<QRgb> cuatro { qRgb(10, 200, 30), qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(9, 9, 9) };
    QByteArray bmp
        = guardada(degradado(8, 6).convertToFormat(QImage::Format_Indexed8, cuatro), "BMP");
    ASSERT_EQ(qFromLittleEndian<quint32>(bmp.constData() + 46), 4u);
    const qint64 desde = qFromLittleEndian<quint32>(bmp.constData() + 10);
    bmp[desde] = char(0xC8); // 4 bits a pixel: the bottom row's first pixels are 12 and 8
    bmp[desde + 5] = char(0x04); // and the fourth of the row above it 4
    for (const QSize escala : { QSize(), QSize(4, 3) }) {
        SCOPED_TRACE(escala.width());
        const QImage leida = image::ImageReader(bmp).read(escala);
        ASSERT_FALSE(leida.isNull());
        if (leida.format() == QImage::Format_Indexed8) {
            for (int y = 0; y < leida.height(); ++y)
                for (int x = 0; x < leida.width(); ++x)
                    EXPECT_LT(leida.pixelIndex(x, y), leida.colorCount());
            EXPECT_EQ(leida.pixel(0, 5), cuatro[0]);
            EXPECT_EQ(leida.pixel(1, 5), cuatro[0]);
            EXPECT_EQ(leida.pixel(3, 4), cuatro[0]);
        }
        QImage pintada(leida.size(), QImage::Format_RGB32);
        pintada.fill(Qt::white);
        QPainter(&pintada).drawImage(0, 0, leida);
        EXPECT_EQ(pintada, leida.convertToFormat(QImage::Format_RGB32));
    }
}
