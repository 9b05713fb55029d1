// GIF walks: the first image's LZW codes read as Qt's reader decodes them. Genuine GIFs are
// handed on as they are; LZW data past the frame's last pixel, past the end code or past a code
// Qt's reader stops at is cut from the stream, which walks again to itself and decodes to the
// pixels Qt decodes of the bytes within the frame, whatever data follows; and what decoding
// costs is read off the screen, the frame and its graphic control.
#include "platform/image/image_reader.h"
#include "tests/support/flujo_imagen.h"
#include "tests/support/gif_hecho.h"
#include "tests/support/limite_direcciones.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <random>

using namespace image;
using namespace gif_hecho;
using imagenes_segmentos::cubren;
using imagenes_segmentos::deQt;
using imagenes_segmentos::flujo;
using imagenes_segmentos::segmentos;

namespace {

// Each segment: its role's letter (Pixels, Structure, Metadata, Left), its code in hexadecimal
// and, when it is written anew, a star. The segments cover the bytes in order.
std::string descritos(const QByteArray &bytes)
{
    QByteArrayList r;
    qint64 hasta = 0;
    for (const Segment &s : segmentos(bytes)) {
        EXPECT_EQ(s.from, hasta);
        EXPECT_TRUE(s.to > s.from || !s.written.isEmpty());
        hasta = s.to;
        r << "PSML"[int(s.role)] + (':' + QByteArray::number(s.code, 16))
                + (s.written.isEmpty() ? "" : "*");
    }
    EXPECT_EQ(hasta, bytes.size());
    return r.join(' ').toStdString();
}

// Some of the image's LZW data is left, or written anew.
bool cortada(const QByteArray &bytes)
{
    for (const Segment &s : segmentos(bytes))
        if (s.code == 0x2C && (s.role == Role::Left || !s.written.isEmpty()))
            return true;
    return false;
}

// `n` colours below 4 that repeat little: an encoder's table fills and is cleared.
QByteArray revueltos(qsizetype n)
{
    QByteArray r;
    quint32 x = 12345;
    for (qsizetype i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        r += char(x >> 16 & 3);
    }
    return r;
}

// An image block of `r` whose data is `datos` (its code size and blocks).
QByteArray imagenDe(QRect r, const QByteArray &datos)
{
    return descriptor(r) + datos;
}

// Every pixel of `im` outside `marco` is the screen's background, kPaleta's second colour.
bool fondoFuera(const QImage &im, QRect marco)
{
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            if (!marco.contains(x, y) && im.pixel(x, y) != qRgb(0, 255, 0))
                return false;
    return true;
}

} // namespace

// Frames whose data ends with their last pixel, or with the end code right after it, are handed
// on as they are and cost their frame or their screen, the larger; a frame restored once shown
// costs the copy its reader keeps of what it covers.
TEST(ImageGif, GenuinePicturesAreHandedOnAsTheyAre)
{
    const QByteArray ruido = revueltos(60000);
    QByteArray grises;
    for (int i = 0; i < 120 * 90; ++i)
        grises += char((i % 120) * (i / 120) / 40);
    const struct
    {
        const char *caso;
        QByteArray bytes;
        qint64 pixeles, guardados;
        bool comoEs = true; // handed on as it is: one frame, its trailer after it
    } casos[] = {
        { "three frames, comments and a loop", animada(), 20 * 16, 0, false },
        { "GIF87a, interlaced with a local colour table",
            gif(QSize(9, 11),
                imagenGif(QRect(0, 0, 9, 11), 1, kPaleta.right(6) + kPaleta.left(6), true),
                "GIF87a"),
            9 * 11, 0 },
        { "frame within its screen, restored once shown",
            gif(QSize(30, 20), controlGrafico(-1, 3) + imagenGif(QRect(5, 9, 10, 7), 1)), 30 * 20,
            4 * 10 * 7 },
        { "frame larger than its screen, restored once shown",
            gif(QSize(10, 8), controlGrafico(-1, 3) + imagenGif(QRect(4, 2, 16, 12))), 16 * 12,
            4 * 6 * 6 },
        { "frame of an encoder whose table fills and is cleared",
            gif(QSize(300, 200),
                imagenDe(QRect(0, 0, 300, 200), char(2) + bloques(comprimidos(ruido, 2)))),
            300 * 200, 0 },
        { "frame of an encoder in 8 bits, within its screen",
            gif(QSize(130, 95),
                imagenDe(QRect(4, 3, 120, 90), char(8) + bloques(comprimidos(grises, 8)))),
            130 * 95, 0 },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        descritos(c.bytes);
        const Walk w = walk(c.bytes);
        ASSERT_FALSE(w.damaged);
        EXPECT_FALSE(cortada(c.bytes));
        EXPECT_EQ(w.asIs, c.comoEs);
        EXPECT_TRUE(w.taken());
        EXPECT_EQ(w.decoding.pixels, c.pixeles);
        EXPECT_EQ(w.decoding.held, c.guardados);
        EXPECT_EQ(QImage::toPixelFormat(w.decoding.format).bitsPerPixel(), 32);
        EXPECT_TRUE(walk(flujo(c.bytes)).asIs);
        const QImage qt = deQt(c.bytes, "gif");
        ASSERT_FALSE(qt.isNull());
        EXPECT_EQ(ImageReader(c.bytes).read(), qt);
    }
}

// The data past the byte that ends the code of the frame's last pixel (or the end code right
// after it), of the end code, or of a code Qt's reader stops at as an error, is left; the
// sub-block holding that byte is written anew as long as the bytes needed, a terminator after
// it. The stream walks to itself and decodes within the frame as Qt decodes the bytes; past the
// frame it draws nothing.
TEST(ImageGif, PixelDataPastWhatTheFrameNeedsIsCut)
{
    const QRect marco(0, 0, 4, 4);
    const QByteArray dieciseis = patron(marco.size(), 0), mas = patron(marco.size(), 1);
    const QByteArray basura(600, 'x');
    // The codes of 16 pixels take 9 bytes, the end code a 10th.
    ASSERT_EQ(codigos3(dieciseis).size(), 10);
    QList<int> yLimpiar; // 16 pixels, two clear codes and the end code
    for (const char i : dieciseis)
        yLimpiar << 4 << quint8(i);
    yLimpiar << 4 << 4 << 5;
    const auto lzw2 = [](const QList<int> &codigos) { return codigosLzw(codigos, 2); };
    const struct
    {
        const char *caso;
        QSize pantalla;
        QRect marco;
        QByteArray codigos;
        int largo; // of each sub-block
        qsizetype necesarios; // bytes of the codes the frame needs
        std::string segmentos;
        char minimo = 2; // the minimum code size
    } casos[] = {
        { "pixels past the frame, cut where a sub-block ends", QSize(4, 4), marco,
            codigos3(dieciseis + mas), 9, 9, "S:0 S:0 S:0 S:2c P:2c L:2c P:2c* S:3b" },
        { "pixels past the frame, cut inside a sub-block", QSize(4, 4), marco,
            codigos3(dieciseis + mas), 5, 9,
            "S:0 S:0 S:0 S:2c P:2c P:2c* L:2c P:2c L:2c P:2c* S:3b" },
        { "the frame's last pixel inside a code", QSize(3, 1), QRect(0, 0, 3, 1),
            lzw2({ 4, 1, 6, 7, 8, 9, 10, 11, 12, 13 }), 255, 2,
            "S:0 S:0 S:0 S:2c P:2c P:2c* L:2c P:2c L:2c P:2c* S:3b" },
        { "the end code and bytes after it", QSize(4, 4), marco, codigos3(dieciseis) + basura, 255,
            10, "S:0 S:0 S:0 S:2c P:2c P:2c* L:2c P:2c L:2c P:2c* S:3b" },
        { "the end code before the frame's last pixel, bytes after it", QSize(4, 4), marco,
            codigos3(dieciseis.left(7)) + basura, 255, 5,
            "S:0 S:0 S:0 S:2c P:2c P:2c* L:2c P:2c L:2c P:2c* S:3b" },
        { "an entry of itself", QSize(4, 4), marco,
            lzw2({ 4, 1, 2, 3, 4, 6, 0, 6, 1, 2, 3 }) + basura, 255, 4,
            "S:0 S:0 S:0 S:2c P:2c P:2c* L:2c P:2c L:2c P:2c* S:3b" },
        { "a code past the table in an entry", QSize(4, 4), marco,
            lzw2({ 4, 1, 2, 3, 4, 7, 0, 6, 1, 2, 3 }) + basura, 255, 4,
            "S:0 S:0 S:0 S:2c P:2c P:2c* L:2c P:2c L:2c P:2c* S:3b" },
        { "the next string after a code past the table", QSize(4, 4), marco,
            lzw2({ 4, 1, 2, 3, 4, 7, 6, 1, 2, 3 }) + basura, 255, 3,
            "S:0 S:0 S:0 S:2c P:2c P:2c* L:2c P:2c L:2c P:2c* S:3b" },
        // Entry 10 of the code 12, which is not in the table yet, is read once 12 is; then
        // again, as it was read the first time.
        { "an entry of a later entry", QSize(12, 1), QRect(0, 0, 12, 1),
            codigosLzw({ 8, 12, 0, 1, 2, 10, 10, 1, 1, 14, 3, 3 }, 3), 255, 5,
            "S:0 S:0 S:0 S:2c P:2c P:2c* L:2c P:2c L:2c P:2c* S:3b", 3 },
        { "a frame shorter than its screen, pixels past it", QSize(8, 8), QRect(0, 0, 8, 2),
            codigos3(patron(QSize(8, 8), 2)), 9, 9, "S:0 S:0 S:0 S:2c P:2c L:2c P:2c* S:3b" },
        { "the frame's last pixel, clear codes and the end code", QSize(4, 4), marco,
            lzw2(yLimpiar), 6, 14, "S:0 S:0 S:0 S:2c P:2c S:3b" },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const auto conDatos = [&](const QByteArray &codigos) {
            return gif(c.pantalla, imagenDe(c.marco, c.minimo + bloques(codigos, c.largo)));
        };
        const QByteArray bytes = conDatos(c.codigos);
        EXPECT_EQ(descritos(bytes), c.segmentos);
        const Walk w = walk(bytes);
        ASSERT_FALSE(w.damaged);
        EXPECT_TRUE(w.taken());
        const QByteArray corriente = flujo(bytes);
        EXPECT_EQ(corriente, conDatos(c.codigos.left(c.necesarios)));
        EXPECT_EQ(w.stream, corriente.size());
        EXPECT_TRUE(walk(corriente).asIs);
        const QImage qt = deQt(bytes, "gif"), leida = ImageReader(bytes).read();
        ASSERT_FALSE(qt.isNull());
        EXPECT_EQ(leida.copy(c.marco), qt.copy(c.marco));
        EXPECT_TRUE(fondoFuera(leida, c.marco));
    }
}

// `n` codes of minimum code size `bits` at random, mostly strings of the table as it grows (or
// the next string); now and then a clear code, the end code, or any code at all: a string not in
// the table, or an entry whose prefix is not, which Qt's reader may stop at.
QByteArray alAzar(std::mt19937 &azar, int bits, int n)
{
    const int limpiar = 1 << bits;
    QList<int> codigos;
    int siguiente = limpiar + 2;
    bool primero = true;
    for (int i = 0; i < n; ++i) {
        const int r = int(azar() % 1000);
        const int c = r < 10 ? limpiar
            : r < 11         ? limpiar + 1
            : r < 16         ? int(azar() % 4096)
            : r < 300        ? int(azar() % limpiar)
                             : limpiar + 2 + int(azar() % (siguiente - limpiar - 1));
        codigos << c;
        if (c == limpiar) {
            siguiente = limpiar + 2;
            primero = true;
        } else if (primero) {
            primero = false;
        } else if (c != limpiar + 1 && siguiente < 4096) {
            ++siguiente;
        }
    }
    return codigosLzw(codigos, bits);
}

// Codes of every kind: strings of the table and past it, entries of entries not yet in it,
// clear and end codes, codes Qt's reader stops at. Whatever the frame, its stream walks to
// itself and decodes within the frame as Qt decodes the bytes.
TEST(ImageGif, CodesOfEveryKindCountAsQtDecodesThem)
{
    std::mt19937 azar(7);
    int cortadas = 0;
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        const QRect marco(0, 0, 1 + int(azar() % 64), 1 + int(azar() % 48));
        const int bits = 2 + int(azar() % 7);
        const QByteArray codigos = alAzar(azar, bits, 1 + int(azar() % 500));
        const QByteArray bytes = gif(QSize(marco.width(), marco.height() + 3),
            imagenDe(marco, char(bits) + bloques(codigos, 1 + int(azar() % 255))));
        const Walk w = walk(bytes);
        ASSERT_FALSE(w.damaged);
        const QByteArray corriente = flujo(bytes);
        EXPECT_TRUE(walk(corriente).asIs);
        cortadas += corriente.size() < bytes.size();
        EXPECT_EQ(ImageReader(bytes).read().copy(marco), deQt(bytes, "gif").copy(marco));
    }
    EXPECT_GT(cortadas, 100);
}

// A frame of one pixel and 10 MB of data after it, each code of which has Qt's reader go
// through 4,091 pixels: the walk, the stream and its reading take a few bytes.
TEST(ImageGif, DataPastAOnePixelFrameTakesNothing)
{
    if (testsupport::kConAsan)
        GTEST_SKIP() << testsupport::kSinSombra;
    // After the pixel, each code one longer than the last, to the table's end, then the longest
    // for ever.
    QList<int> codigos { 4, 0 };
    for (int c = 6; c < 4096; ++c)
        codigos << c;
    const QByteArray bytes = gif(QSize(1, 1),
        imagenDe(QRect(0, 0, 1, 1),
            char(2) + bloques(codigosLzw(codigos, 2, true) + QByteArray(10 << 20, '\xFF'))));
    QTemporaryDir dir;
    QFile f(testsupport::writeFile(dir.filePath("imagen"), bytes));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const testsupport::LimiteDirecciones limite(quint64(8) << 20);
    ASSERT_TRUE(limite.puesto());
    const Walk w = walk(bytes);
    EXPECT_TRUE(w.taken());
    EXPECT_LT(w.stream, 64);
    EXPECT_EQ(w.decoding.pixels, 1);
    const QImage deMemoria = ImageReader(bytes).read(), deArchivo = ImageReader(f).read();
    for (const QImage &im : { deMemoria, deArchivo }) {
        ASSERT_EQ(im.size(), QSize(1, 1));
        EXPECT_EQ(im.pixel(0, 0), qRgb(255, 0, 0));
    }
}

// What a frame claims is what its decoding costs, whatever its data holds: its reader goes
// through every pixel of it, and keeps a copy of what it covers of the screen when it is to be
// restored.
TEST(ImageGif, AFramesClaimsAreItsCost)
{
    const QByteArray cien = lzw(patron(QSize(100, 100), 0));
    const struct
    {
        const char *caso;
        QByteArray bytes;
        qint64 pixeles, guardados;
    } casos[] = {
        { "a screen of 100 x 100, a frame of 65,535 x 65,535",
            gif(QSize(100, 100), imagenDe(QRect(0, 0, 65535, 65535), cien)), qint64(65535) * 65535,
            0 },
        { "a frame restored past the screen's corner",
            gif(QSize(10, 10), controlGrafico(-1, 3) + imagenGif(QRect(12, 15, 4, 4))), 100, 4 },
        { "a frame restored, then not: the last graphic control's",
            gif(QSize(10, 10),
                controlGrafico(-1, 3) + controlGrafico(-1, 1) + imagenGif(QRect(0, 0, 10, 10))),
            100, 0 },
        // Of an empty block its reader takes the disposal from a byte it read before.
        { "a graphic control of an empty block",
            gif(QSize(10, 10), QByteArray("\x21\xF9\0\0", 4) + imagenGif(QRect(0, 0, 10, 10))), 100,
            400 },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const ImageReader r(c.bytes);
        EXPECT_FALSE(r.walk().damaged);
        EXPECT_EQ(r.walk().decoding.pixels, c.pixeles);
        EXPECT_EQ(r.walk().decoding.held, c.guardados);
        EXPECT_EQ(r.taken(), c.pixeles <= kPixels);
    }
}

// About a first frame smaller than its screen Qt's reader fills the screen (with the frame's
// transparent colour, or the screen's background) before it reads the frame's local colour
// table, from the table it has made for it and not yet filled: what that memory held. The
// frame's table is handed on as the global one, so that the fill reads no leftover memory, and
// the screen about the frame is drawn anew: the background colour of the global table, or
// transparent where the frame is; with no fill to make, or a frame covering its screen, nothing
// is written anew.
TEST(ImageGif, TheScreenAboutAFrameIsFilledFromItsTableOnceRead)
{
    const QByteArray local("\x10\x11\x12\x20\x21\x22\x30\x31\x32\x40\x41\x42", 12);
    const QRect dentro(1, 1, 3, 2);
    const QByteArray sinTabla = "GIF89a" + le16(6) + le16(5) + QByteArray("\x00\x01\x00", 3);
    const struct
    {
        const char *caso;
        QByteArray bytes;
        bool reescrita;
        std::optional<QRgb> fondo; // the pixel at (0, 0)
        // Within the frame as Qt's reader draws the bytes themselves: but of a graphic control
        // too short to say, whose fields it takes from what it read before (the table).
        bool comoQt = true;
    } casos[] = {
        { "the screen's background of the global table",
            gif(QSize(6, 5), imagenGif(dentro, 0, local)), true, qRgb(0, 0xFF, 0) },
        { "transparent in a colour of the frame's table",
            gif(QSize(6, 5), controlGrafico(2) + imagenGif(dentro, 0, local)), true,
            qRgba(0, 0, 0, 0) },
        { "no global table, a graphic control too short to say",
            sinTabla + QByteArray("\x21\xF9\x00\x00", 4) + imagenGif(dentro, 0, local) + ';', true,
            0, false },
        { "no global table and no transparency", sinTabla + imagenGif(dentro, 0, local) + ';',
            false, qRgb(0, 0, 0) },
        { "a frame covering its screen", gif(QSize(6, 5), imagenGif(QRect(0, 0, 6, 5), 0, local)),
            false, std::nullopt },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const Walk w = walk(c.bytes);
        ASSERT_TRUE(w.taken());
        EXPECT_EQ(w.asIs, !c.reescrita);
        const QByteArray corriente = flujo(c.bytes);
        EXPECT_TRUE(walk(corriente).asIs);
        EXPECT_EQ(flujo(corriente), corriente);
        QImage leidas[2];
        for (int vez = 0; vez < 2; ++vez) {
            {
                // Blocks of a colour table's size, full of other bytes, taken and let go.
                std::vector<QByteArray> bloques;
                for (int k = 0; k < 32; ++k)
                    bloques.emplace_back(5 * 4 + (k % 4) * 8, char(0x5A + 0x50 * vez));
            }
            leidas[vez] = ImageReader(c.bytes).read();
        }
        ASSERT_FALSE(leidas[0].isNull());
        EXPECT_EQ(leidas[0], leidas[1]);
        if (c.comoQt) {
            EXPECT_EQ(leidas[0].copy(dentro), deQt(c.bytes, "gif").copy(dentro));
        }
        if (c.fondo) {
            EXPECT_EQ(leidas[0].pixel(0, 0), *c.fondo);
            EXPECT_EQ(leidas[0].pixel(5, 4), *c.fondo);
        }
    }
}
