// PNG walks as libpng reads the bytes: every colour type and bit depth, interlaced or not, is
// taken as it is when its deflate stream gives its rows exactly, and decodes as Qt decodes it;
// so are writers' streams that store or flush each row; deflate past the rows, a stream short
// of them, a damaged stream, empty blocks past what a stream may take and a header libpng
// refuses are damage; compressed bytes after the stream's end are cut from what the decoder is
// handed; what decoding costs is read off the header; and 1 GB of pixel data past a 1 x 1 image
// costs the walk and the reading no memory.
#include "platform/image/image_reader.h"
#include "platform/image/image_structure.h"
#include "tests/support/flujo_imagen.h"
#include "tests/support/imagenes_segmentos.h"
#include "tests/support/limite_direcciones.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <csetjmp>
#include <functional>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

using namespace image;
using namespace imagenes_segmentos;

namespace {

const QByteArray kFirma("\x89PNG\r\n\x1a\n", 8);
constexpr quint32 kIdat = 0x49444154; // "IDAT" as a segment's code

// A PNG's chunks in order, each its type and its data.
QList<std::pair<QByteArray, QByteArray>> trozos(const QByteArray &png)
{
    QList<std::pair<QByteArray, QByteArray>> r;
    for (qsizetype i = 8; i + 12 <= png.size();) {
        const qsizetype largo = qFromBigEndian<quint32>(png.constData() + i);
        r.append({ png.mid(i + 4, 4), png.mid(i + 8, largo) });
        i += 12 + largo;
    }
    return r;
}

// The data of the PNG's IDAT chunks, each.
QByteArrayList idats(const QByteArray &png)
{
    QByteArrayList r;
    for (const auto &[tipo, datos] : trozos(png))
        if (tipo == "IDAT")
            r << datos;
    return r;
}

// The PNG with its IDAT chunks in place of its own, one of each of `datos`, and the chunks
// `tras` after them.
QByteArray conIdats(const QByteArray &png, const QByteArrayList &datos, const QByteArray &tras = {})
{
    QByteArray r = kFirma, resto;
    bool despues = false;
    for (const auto &[tipo, d] : trozos(png)) {
        despues = despues || tipo == "IDAT" || tipo == "IEND";
        if (tipo != "IDAT")
            (despues ? resto : r) += trozoPng(tipo.constData(), d);
    }
    for (const QByteArray &d : datos)
        r += trozoPng("IDAT", d);
    return r + tras + resto;
}

// The shape of a PNG made here: its header's fields.
struct Forma
{
    int ancho, alto, bits, color;
    bool entrelazada = false;
};

int canales(int color)
{
    return color == 2 ? 3 : color == 4 ? 2 : color == 6 ? 4 : 1;
}

// The bytes its rows inflate to: each row a filter byte and its pixels; interlaced, the rows of
// each of Adam7's passes that hold pixels, the passes counted off the pattern they draw.
qint64 bytesDeFilas(const Forma &f)
{
    const auto fila
        = [&](qint64 pixeles) { return 1 + (pixeles * canales(f.color) * f.bits + 7) / 8; };
    if (!f.entrelazada)
        return f.alto * fila(f.ancho);
    static const char kAdam7[8][9] = { "16462646", "77777777", "56565656", "77777777", "36463646",
        "77777777", "56565656", "77777777" };
    qint64 n = 0;
    for (char pasada = '1'; pasada <= '7'; ++pasada)
        for (int y = 0; y < f.alto; ++y) {
            qint64 pixeles = 0;
            for (int x = 0; x < f.ancho; ++x)
                pixeles += kAdam7[y % 8][x % 8] == pasada;
            if (pixeles > 0)
                n += fila(pixeles);
        }
    return n;
}

QByteArray comprimida(const QByteArray &datos)
{
    QByteArray z(qsizetype(compressBound(uLong(datos.size()))), '\0');
    uLongf largo = uLongf(z.size());
    compress2(reinterpret_cast<Bytef *>(z.data()), &largo,
        reinterpret_cast<const Bytef *>(datos.constData()), uLong(datos.size()), 9);
    return z.left(qsizetype(largo));
}

QByteArray ihdr(quint32 ancho, quint32 alto, int bits, int color, int compresion = 0,
    int filtro = 0, int entrelazado = 0)
{
    QByteArray r(13, '\0');
    qToBigEndian<quint32>(ancho, r.data());
    qToBigEndian<quint32>(alto, r.data() + 4);
    r[8] = char(bits);
    r[9] = char(color);
    r[10] = char(compresion);
    r[11] = char(filtro);
    r[12] = char(entrelazado);
    return r;
}

QByteArray ihdr(const Forma &f)
{
    return ihdr(quint32(f.ancho), quint32(f.alto), f.bits, f.color, 0, 0, f.entrelazada);
}

// A PNG of shape `f` whose stream inflates to its rows' bytes and `demas` more (fewer when
// negative): every byte a filter type, so the rows filter to pixels that change across them.
QByteArray hecha(const Forma &f, qint64 demas = 0)
{
    QByteArray filas(bytesDeFilas(f) + demas, '\0');
    for (qsizetype i = 0; i < filas.size(); ++i)
        filas[i] = char((i * 3 + i / 7) % 5);
    QByteArray paleta;
    for (int i = 0; f.color == 3 && i < 1 << f.bits; ++i)
        paleta += QByteArray(1, char(i * 255 / ((1 << f.bits) - 1))) + char(255 - i) + char(i * 7);
    return kFirma + trozoPng("IHDR", ihdr(f)) + (paleta.isEmpty() ? "" : trozoPng("PLTE", paleta))
        + trozoPng("IDAT", comprimida(filas)) + trozoPng("IEND", {});
}

// A picture of noise: its PNG holds several IDAT chunks.
QImage ruido(int ancho, int alto, QImage::Format formato = QImage::Format_RGB32)
{
    QImage im(ancho, alto, QImage::Format_ARGB32);
    quint32 x = 12345;
    for (int y = 0; y < alto; ++y)
        for (int i = 0; i < ancho; ++i) {
            x = x * 1103515245u + 12345u;
            im.setPixel(i, y, qRgba(x >> 24, x >> 16, x >> 8, x >> 4));
        }
    return im.convertToFormat(formato);
}

// The bytes taken as they are: their stream is themselves, and they decode as Qt decodes them.
void tomadaComoEsta(const QByteArray &bytes)
{
    const Walk w = walk(bytes);
    ASSERT_TRUE(w.taken());
    EXPECT_TRUE(w.asIs);
    EXPECT_EQ(w.end, bytes.size());
    EXPECT_EQ(flujo(bytes), bytes);
    const QImage qt = deQt(bytes, "png");
    ASSERT_FALSE(qt.isNull());
    EXPECT_EQ(ImageReader(bytes).read(), qt);
}

} // namespace

// Every colour type and bit depth, of Qt's writer and made here, interlaced or not: taken as it
// is when its stream gives its rows' bytes exactly, damaged one byte either side of them (a
// byte short, libpng refuses it; a byte more, it would inflate the rest of the stream).
TEST(ImagePng, EachShapeIsTakenWhenItsStreamGivesItsRowsExactly)
{
    const QImage base = degradado(37, 23);
    const struct
    {
        const char *caso;
        QImage imagen;
        int bits, color; // of the PNG Qt writes of it
    } deQtWriter[] = {
        { "palette of 1 bit",
            base.convertToFormat(QImage::Format_Mono, { qRgb(255, 0, 0), qRgb(0, 0, 255) }), 1, 3 },
        { "palette of 8 bits", base.convertToFormat(QImage::Format_Indexed8), 8, 3 },
        { "grey of 8 bits", base.convertToFormat(QImage::Format_Grayscale8), 8, 0 },
        { "grey of 16 bits", base.convertToFormat(QImage::Format_Grayscale16), 16, 0 },
        { "RGB of 8 bits", base, 8, 2 },
        { "RGBA of 8 bits", ruido(37, 23, QImage::Format_ARGB32), 8, 6 },
        { "RGB of 16 bits", base.convertToFormat(QImage::Format_RGBX64), 16, 2 },
        { "RGBA of 16 bits", ruido(37, 23, QImage::Format_RGBA64), 16, 6 },
        { "RGB of noise, in several IDAT chunks", ruido(300, 200), 8, 2 },
    };
    for (const auto &c : deQtWriter) {
        SCOPED_TRACE(c.caso);
        const QByteArray png = guardada(c.imagen, "PNG");
        ASSERT_EQ(png.mid(8 + 8, 13),
            ihdr(quint32(c.imagen.width()), quint32(c.imagen.height()), c.bits, c.color));
        tomadaComoEsta(png);
    }
    ASSERT_GT(idats(guardada(ruido(300, 200), "PNG")).size(), 3);
    const struct
    {
        int color;
        std::initializer_list<int> bits;
    } tipos[] = { { 0, { 1, 2, 4, 8, 16 } }, { 2, { 8, 16 } }, { 3, { 1, 2, 4, 8 } },
        { 4, { 8, 16 } }, { 6, { 8, 16 } } };
    for (const auto &t : tipos)
        for (const int bits : t.bits)
            for (const QSize tamano : { QSize(1, 1), QSize(3, 2), QSize(13, 9), QSize(8, 17) })
                for (const bool entrelazada : { false, true }) {
                    const Forma f { tamano.width(), tamano.height(), bits, t.color, entrelazada };
                    SCOPED_TRACE(testing::Message()
                        << "colour " << t.color << ", " << bits << " bits, " << tamano.width()
                        << " x " << tamano.height() << (entrelazada ? ", interlaced" : ""));
                    tomadaComoEsta(hecha(f));
                    EXPECT_TRUE(walk(hecha(f, -1)).damaged);
                    EXPECT_TRUE(deQt(hecha(f, -1), "png").isNull());
                    EXPECT_TRUE(walk(hecha(f, 1)).damaged);
                }
}

// What Qt's reader makes of each shape, in the format it makes: 64-bit pixels of 16-bit colour,
// and of 16-bit grey a tRNS chunk before the image data makes transparent; rows scaled as they are
// read for 8-bit colour not interlaced, but of an alpha channel whose whole fits in kMemory
// (decoded whole, the door weighs the colours by their alpha as it scales); the rows libpng and
// Qt hold.
TEST(ImagePng, WhatDecodingCostsIsReadOffTheHeader)
{
    const QByteArray trns = trozoPng("tRNS", QByteArray("\0\x05", 2));
    const auto trasIdat = [&](QByteArray png) { return png.insert(png.size() - 12, trns); };
    const struct
    {
        const char *caso;
        QByteArray bytes;
        Scaling escala;
    } casos[] = {
        { "RGB of 8 bits", hecha({ 13, 9, 8, 2 }), Scaling::Rows },
        { "RGBA of 8 bits", hecha({ 13, 9, 8, 6 }), Scaling::None },
        { "grey and alpha of 8 bits", hecha({ 13, 9, 8, 4 }), Scaling::None },
        { "RGB of 8 bits, interlaced", hecha({ 13, 9, 8, 2, true }), Scaling::None },
        { "RGB of 16 bits", hecha({ 13, 9, 16, 2 }), Scaling::None },
        { "RGBA of 16 bits, interlaced", hecha({ 13, 9, 16, 6, true }), Scaling::None },
        { "grey and alpha of 16 bits", hecha({ 13, 9, 16, 4 }), Scaling::None },
        { "grey of 16 bits", hecha({ 13, 9, 16, 0 }), Scaling::None },
        { "grey of 16 bits, transparent", conTrozos(hecha({ 13, 9, 16, 0 }), trns), Scaling::None },
        { "grey of 16 bits, tRNS after the image data", trasIdat(hecha({ 13, 9, 16, 0 })),
            Scaling::None },
        { "grey of 8 bits", hecha({ 13, 9, 8, 0 }), Scaling::None },
        { "palette of 4 bits", hecha({ 13, 9, 4, 3 }), Scaling::None },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const Walk w = walk(c.bytes);
        ASSERT_TRUE(w.taken());
        EXPECT_EQ(w.decoding.format, deQt(c.bytes, "png").format());
        EXPECT_EQ(w.decoding.scaling, c.escala);
        EXPECT_EQ(w.decoding.held, 40 * 13);
        EXPECT_EQ(w.decoding.pixels, 13 * 9);
    }
}

// Compressed bytes after the stream's end, in the IDAT chunk that holds it or in IDAT chunks
// after it (libpng skips an IDAT chunk after other chunks with a warning), are cut: the chunk
// holding the end is written anew up to there. The stream walks again to itself, as it is, and
// decodes to the pixels of the picture without them.
TEST(ImagePng, CompressedBytesAfterTheStreamsEndAreCut)
{
    const QByteArray png = hecha({ 13, 9, 8, 2, true });
    const QByteArray z = idats(png).value(0);
    const QByteArray varias = guardada(ruido(300, 200), "PNG");
    const QByteArrayList partes = idats(varias);
    const QByteArray texto = trozoPng("tEXt", QByteArray("Title\0Logo", 10));
    QByteArrayList deUnByte;
    for (const char b : z)
        deUnByte << QByteArray(1, b);
    const struct
    {
        const char *caso;
        QByteArray bytes;
        QByteArray flujo; // what the decoder is handed
        std::string idat; // the segments of its IDAT chunks: role, and a star when written anew
    } casos[] = {
        { "bytes after the end in its IDAT", conIdats(png, { z + "trailing" }), png,
            "P* L P P* L" },
        { "IDAT chunks after the one holding the end", conIdats(png, { z, "more", "", "x" }), png,
            "P L L L" },
        { "both", conIdats(png, { z + "trailing", "more" }), png, "P* L P P* L L" },
        { "an IDAT after a chunk following the IDAT chunks",
            conIdats(png, { z }, texto + trozoPng("IDAT", "late")), conIdats(png, { z }), "P L" },
        { "a stream of IDAT chunks of one byte, bytes after its end",
            conIdats(png, deUnByte + QByteArrayList { "trailing" }), conIdats(png, deUnByte),
            QByteArray("P ").repeated(z.size()).toStdString() + "L" },
        { "a stream of several IDAT chunks, bytes after its end",
            conIdats(
                varias, partes.first(partes.size() - 1) + QByteArrayList { partes.last() + '\0' }),
            varias, QByteArray("P ").repeated(partes.size() - 1).toStdString() + "P* L P P* L" },
        { "a stream of several IDAT chunks ending in the first",
            conIdats(varias, { partes.join(), "x" }), conIdats(varias, { partes.join() }), "P L" },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        cubren(c.bytes);
        MemoryBytes b(c.bytes);
        Segments segmentos(b);
        QByteArrayList idat;
        while (const std::optional<Segment> s = segmentos.next())
            if (s->code == kIdat)
                idat << QByteArray(1, "PSML"[int(s->role)]) + (s->written.isEmpty() ? "" : "*");
        EXPECT_EQ(idat.join(' ').toStdString(), c.idat);
        const Walk w = walk(c.bytes);
        ASSERT_TRUE(w.taken());
        EXPECT_FALSE(w.asIs);
        EXPECT_EQ(flujo(c.bytes), c.flujo);
        EXPECT_EQ(w.stream, c.flujo.size());
        const Walk otra = walk(c.flujo);
        EXPECT_TRUE(otra.taken() && otra.asIs);
        EXPECT_EQ(flujo(c.flujo), c.flujo);
        const QImage qt = deQt(c.flujo, "png");
        ASSERT_FALSE(qt.isNull());
        EXPECT_EQ(ImageReader(c.bytes).read(), qt);
        // From a file, a piece at a time, the same stream.
        QTemporaryDir dir;
        QFile f(testsupport::writeFile(dir.filePath("imagen"), c.bytes));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        FileBytes archivo(f.handle());
        EXPECT_EQ(flujo(archivo), c.flujo);
    }
}

namespace {

// A zlib stream of the 4 bytes of a 1 x 1 RGB image's row, then `vacios` bytes of stored
// blocks of no data.
QByteArray conBloquesVacios(qint64 vacios)
{
    const QByteArray fila("\0\x10\x20\x30", 4);
    QByteArray r = QByteArray("\x78\x01\x00\x04\x00\xFB\xFF", 7) + fila;
    r += QByteArray("\0\0\0\xFF\xFF", 5).repeated(vacios / 5);
    r += QByteArray("\x01\0\0\xFF\xFF", 5);
    QByteArray adler(4, '\0');
    qToBigEndian<quint32>(
        quint32(adler32(1, reinterpret_cast<const Bytef *>(fila.constData()), 4)), adler.data());
    return r + adler;
}

// `z` with the zlib header of `cmf` and the flags `flg`, its check bits set right.
QByteArray conCabeceraZlib(QByteArray z, int cmf, int flg)
{
    const int cabecera = cmf << 8 | (flg & 0xE0);
    z[0] = char(cmf);
    z[1] = char((flg & 0xE0) | (31 - cabecera % 31) % 31);
    return z;
}

} // namespace

// A stream that stops short of the rows, is damaged, reaches past the IDAT chunks (another
// chunk among them, or none after them), or goes on far past its rows in empty blocks, is
// damage; where libpng refuses it, Qt's reader reads nothing of the bytes themselves.
TEST(ImagePng, AStreamThatDoesNotHoldItsRowsIsDamage)
{
    const QByteArray png = guardada(ruido(300, 200), "PNG");
    const QByteArrayList partes = idats(png);
    const QByteArray z = partes.join();
    QByteArray adler = z, datos = z;
    adler[adler.size() - 1] = char(adler.back() ^ 1);
    datos[datos.size() / 2] = char(datos[datos.size() / 2] ^ 0x55);
    const QByteArray texto = trozoPng("tEXt", QByteArray("Title\0Logo", 10));
    const QByteArray uno = hecha({ 1, 1, 8, 2 });
    const struct
    {
        const char *caso;
        QByteArray bytes;
        bool damaged;
        bool qtLee; // Qt's reader reads an image of the bytes themselves
    } casos[] = {
        { "stream cut in its Adler-32", conIdats(png, { z.chopped(1) }), true, false },
        { "stream cut in its rows", conIdats(png, { z.left(z.size() / 2) }), true, false },
        { "stream of a wrong Adler-32", conIdats(png, { adler }), true, false },
        { "stream of damaged data", conIdats(png, { datos }), true, false },
        { "zlib header of a window of 64 KB", conIdats(png, { conCabeceraZlib(z, 0x88, 0) }), true,
            false },
        { "zlib header of a preset dictionary", conIdats(png, { conCabeceraZlib(z, 0x78, 0x20) }),
            true, false },
        { "IDAT chunks ending before their stream", conIdats(png, partes.first(partes.size() - 1)),
            true, false },
        { "a chunk among the IDAT chunks",
            conIdats(png, partes.first(2), texto + trozoPng("IDAT", partes.mid(2).join())), true,
            false },
        { "no IDAT chunk", conIdats(png, {}), true, false },
        { "60,000 bytes of empty blocks past the rows", conIdats(uno, { conBloquesVacios(60000) }),
            false, true },
        { "70,000 bytes of empty blocks past the rows", conIdats(uno, { conBloquesVacios(70000) }),
            true, true },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        cubren(c.bytes);
        EXPECT_EQ(walk(c.bytes).damaged, c.damaged);
        EXPECT_EQ(!deQt(c.bytes, "png").isNull(), c.qtLee);
    }
}

// A header libpng refuses is damage: a width or height of 0 or past 1,000,000 (libpng's limits,
// which Qt leaves), a bit depth its colour type does not take, an unknown colour type,
// compression, filter or interlace method.
TEST(ImagePng, AHeaderLibpngRefusesIsDamage)
{
    // A PNG of 4 x 3 RGB pixels of 8 bits under the header `h`.
    const auto con = [](const QByteArray &h) {
        return hecha({ 4, 3, 8, 2 }).replace(8, 25, trozoPng("IHDR", h));
    };
    const struct
    {
        const char *caso;
        QByteArray bytes;
    } casos[] = {
        { "0 pixels wide", con(ihdr(0, 3, 8, 2)) },
        { "0 pixels high", con(ihdr(4, 0, 8, 2)) },
        { "1,000,001 pixels wide", con(ihdr(1000001, 3, 8, 2)) },
        { "1,000,001 pixels high", con(ihdr(4, 1000001, 8, 2)) },
        { "2^31 pixels wide", con(ihdr(0x80000000u, 3, 8, 2)) },
        { "RGB of 4 bits", con(ihdr(4, 3, 4, 2)) },
        { "grey of 3 bits", con(ihdr(4, 3, 3, 0)) },
        { "grey and alpha of 4 bits", con(ihdr(4, 3, 4, 4)) },
        { "RGBA of 1 bit", con(ihdr(4, 3, 1, 6)) },
        { "palette of 16 bits", con(ihdr(4, 3, 16, 3)) },
        { "colour type 1", con(ihdr(4, 3, 8, 1)) },
        { "colour type 5", con(ihdr(4, 3, 8, 5)) },
        { "colour type 7", con(ihdr(4, 3, 8, 7)) },
        { "compression 1", con(ihdr(4, 3, 8, 2, 1)) },
        { "filter 1", con(ihdr(4, 3, 8, 2, 0, 1)) },
        { "filter 64", con(ihdr(4, 3, 8, 2, 0, 64)) },
        { "interlace 2", con(ihdr(4, 3, 8, 2, 0, 0, 2)) },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        cubren(c.bytes);
        EXPECT_TRUE(walk(c.bytes).damaged);
        EXPECT_TRUE(deQt(c.bytes, "png").isNull());
    }
    // The largest sides libpng takes.
    tomadaComoEsta(hecha({ 1000000, 1, 8, 2 }));
    tomadaComoEsta(hecha({ 1, 1000000, 8, 0 }));
}

namespace {

// `png` with `trozo` before its first IDAT chunk, or before IEND.
QByteArray antesDeIdat(QByteArray png, const QByteArray &trozo)
{
    return png.insert(png.indexOf("IDAT") - 4, trozo);
}
QByteArray antesDeIend(QByteArray png, const QByteArray &trozo)
{
    return png.insert(png.size() - 12, trozo);
}

// `png` without its chunks of `tipo`.
QByteArray sinTrozos(const QByteArray &png, const QByteArray &tipo)
{
    QByteArray r = kFirma;
    for (const auto &[t, d] : trozos(png))
        if (t != tipo)
            r += trozoPng(t.constData(), d);
    return r;
}

// A chunk whose checksum does not hold.
QByteArray malSumado(const char *tipo, const QByteArray &datos)
{
    QByteArray r = trozoPng(tipo, datos);
    r[r.size() - 1] = char(r.back() ^ 1);
    return r;
}

// The rows of `f`'s image as its stream holds them (below).
QByteArrayList filas(const Forma &f);

// A PNG of `f` whose rows are those of filas() but row `fila` (of all passes), of filter type
// `tipo`.
QByteArray conFiltro(const Forma &f, qsizetype fila, char tipo);

} // namespace

// What libpng, as Qt's reader sets it up, refuses with an error is damage: a critical chunk it
// does not know or a chunk not named by letters, wherever it is; a critical chunk whose checksum
// does not hold; a second palette, wherever it is; an image of a palette without one before its
// image data, or of one of a wrong length; a palette of no entries; a row of a filter type past
// 4, in any pass. What it only warns of is taken and reads as Qt reads it: ancillary chunks out
// of place, twice, of a wrong length or checksum (ignored, a tRNS chunk's transparency too), a
// palette of grey or after the image data, one of more entries than the bit depth indexes.
TEST(ImagePng, WhatLibpngRefusesIsDamage)
{
    const QByteArray rgb = hecha({ 4, 3, 8, 2 });
    const QByteArray paleta = hecha({ 4, 3, 1, 3 });
    const QByteArray plte = trozoPng("PLTE", QByteArray("\0\0\0\xFF\x80\x40", 6));
    const QByteArray trns = trozoPng("tRNS", QByteArray("\0\1\0\2\0\3", 6));
    const QByteArray z = idats(rgb).value(0);
    const QByteArray dosIdat = conIdats(rgb, { z.left(5), z.mid(5) });
    QByteArray ihdrMal = rgb, iendMal = rgb, idatMal = rgb, primerIdatMal = dosIdat;
    ihdrMal[8 + 8 + 13 + 3] = char(ihdrMal[8 + 8 + 13 + 3] ^ 1);
    iendMal[iendMal.size() - 1] = char(iendMal.back() ^ 1);
    idatMal[idatMal.size() - 13] = char(idatMal[idatMal.size() - 13] ^ 1);
    primerIdatMal[8 + 25 + 12 + 5 - 1] = char(primerIdatMal[8 + 25 + 12 + 5 - 1] ^ 1);
    const Forma entrelazada { 13, 9, 8, 2, true };
    const struct
    {
        const char *caso;
        QByteArray bytes;
        bool qtLee = false; // Qt's reader reads an image of the bytes themselves
    } danadas[] = {
        { "a critical chunk libpng does not know", conTrozos(rgb, trozoPng("ABCD", "x")) },
        { "one after the image data", antesDeIend(rgb, trozoPng("ABCD", "x")) },
        { "a chunk not named by letters", conTrozos(rgb, trozoPng("a1b2", "x")) },
        { "one after the image data", antesDeIend(rgb, trozoPng("a1b2", "x")) },
        { "IHDR of a wrong checksum", ihdrMal },
        { "IEND of a wrong checksum", iendMal },
        { "the IDAT chunk of a wrong checksum", idatMal },
        { "the first of two IDAT chunks of a wrong checksum", primerIdatMal },
        { "PLTE of a wrong checksum",
            conTrozos(sinTrozos(paleta, "PLTE"), malSumado("PLTE", plte.mid(8, 6))) },
        { "PLTE of RGB of a wrong checksum", conTrozos(rgb, malSumado("PLTE", plte.mid(8, 6))) },
        { "PLTE of RGB of a wrong checksum, after the image data",
            antesDeIend(rgb, malSumado("PLTE", plte.mid(8, 6))) },
        { "a second PLTE", conTrozos(paleta, plte) },
        { "a second PLTE of RGB", conTrozos(rgb, plte + plte) },
        { "a second PLTE of RGB, after the image data", antesDeIend(conTrozos(rgb, plte), plte) },
        { "a second PLTE of grey", conTrozos(hecha({ 4, 3, 8, 0 }), plte + plte) },
        { "a palette's image without PLTE", sinTrozos(paleta, "PLTE") },
        { "its PLTE after the image data", antesDeIend(sinTrozos(paleta, "PLTE"), plte) },
        { "its PLTE of 2 bytes", conTrozos(sinTrozos(paleta, "PLTE"), trozoPng("PLTE", "ab")) },
        { "its PLTE of 257 entries",
            conTrozos(sinTrozos(paleta, "PLTE"), trozoPng("PLTE", QByteArray(771, 'a'))) },
        { "its PLTE of no entries", conTrozos(sinTrozos(paleta, "PLTE"), trozoPng("PLTE", {})) },
        { "a PLTE of RGB of no entries", conTrozos(rgb, trozoPng("PLTE", {})) },
        // libpng cancels the transparency, yet Qt's reader lays the pixels out as if they had
        // alpha.
        { "a tRNS before PLTE in RGB", conTrozos(rgb, trns + plte), true },
        { "the first row of filter type 5", conFiltro({ 4, 3, 8, 2 }, 0, 5) },
        { "the last row of filter type 255", conFiltro({ 4, 3, 8, 2 }, 2, char(255)) },
        { "a row of filter type 5 in an interlaced pass", conFiltro(entrelazada, 10, 5) },
        { "the last row of an interlaced image of filter type 5",
            conFiltro(entrelazada, filas(entrelazada).size() - 1, 5) },
    };
    for (const auto &c : danadas) {
        SCOPED_TRACE(c.caso);
        cubren(c.bytes);
        EXPECT_TRUE(walk(c.bytes).damaged);
        EXPECT_EQ(!deQt(c.bytes, "png").isNull(), c.qtLee);
    }
    const QByteArray gama = trozoPng("gAMA", QByteArray("\0\0\xB1\x8F", 4));
    const struct
    {
        const char *caso;
        QByteArray bytes;
    } tomadas[] = {
        { "gAMA of a wrong checksum", conTrozos(rgb, malSumado("gAMA", gama.mid(8, 4))) },
        { "tRNS of a wrong checksum", conTrozos(rgb, malSumado("tRNS", trns.mid(8, 6))) },
        { "tRNS of 16-bit RGB of a wrong checksum",
            conTrozos(hecha({ 4, 3, 16, 2 }), malSumado("tRNS", trns.mid(8, 6))) },
        { "tRNS after the image data", antesDeIend(rgb, trns) },
        { "a second tRNS", conTrozos(rgb, trns + trozoPng("tRNS", QByteArray(6, '\0'))) },
        { "tRNS of 5 bytes", conTrozos(rgb, trozoPng("tRNS", "abcde")) },
        { "tRNS of RGBA", conTrozos(hecha({ 4, 3, 8, 6 }), trns) },
        { "tRNS of a palette, longer than it", antesDeIdat(paleta, trozoPng("tRNS", "abc")) },
        { "tRNS of a palette, before it", conTrozos(paleta, trozoPng("tRNS", "a")) },
        { "tRNS of a palette", antesDeIdat(paleta, trozoPng("tRNS", "a")) },
        { "gAMA after PLTE", antesDeIdat(conTrozos(rgb, plte), gama) },
        { "gAMA of 3 bytes", conTrozos(rgb, trozoPng("gAMA", "abc")) },
        { "PLTE of RGB after the image data", antesDeIend(rgb, plte) },
        { "PLTE of grey", conTrozos(hecha({ 4, 3, 8, 0 }), plte) },
        { "PLTE of grey of no entries", conTrozos(hecha({ 4, 3, 8, 0 }), trozoPng("PLTE", {})) },
        { "PLTE of RGB of 2 bytes", conTrozos(rgb, trozoPng("PLTE", "ab")) },
        { "PLTE of RGB of 257 entries", conTrozos(rgb, trozoPng("PLTE", QByteArray(771, 'a'))) },
        { "PLTE of more entries than the bit depth indexes",
            conTrozos(sinTrozos(paleta, "PLTE"), trozoPng("PLTE", QByteArray(30, 'a'))) },
        { "IEND holding data", sinTrozos(rgb, "IEND") + trozoPng("IEND", "data") },
        { "IDAT chunks of no bytes among them", conIdats(rgb, { "", z.left(5), "", z.mid(5) }) },
    };
    for (const auto &c : tomadas) {
        SCOPED_TRACE(c.caso);
        tomadaComoEsta(c.bytes);
        EXPECT_EQ(walk(c.bytes).decoding.format, deQt(c.bytes, "png").format());
    }
}

namespace {

// The rows of `f`'s image as its stream holds them, each a filter byte (none) and bytes of
// noise; interlaced, the rows of each of Adam7's passes in turn.
QByteArrayList filas(const Forma &f)
{
    static const char kAdam7[8][9] = { "16462646", "77777777", "56565656", "77777777", "36463646",
        "77777777", "56565656", "77777777" };
    QByteArrayList r;
    quint32 x = 99;
    const auto fila = [&](qint64 pixeles) {
        QByteArray b(1 + (pixeles * canales(f.color) * f.bits + 7) / 8, '\0');
        for (qsizetype i = 1; i < b.size(); ++i)
            b[i] = char((x = x * 1103515245u + 12345u) >> 24);
        r << b;
    };
    for (char pasada = '1'; pasada <= (f.entrelazada ? '7' : '1'); ++pasada)
        for (int y = 0; y < f.alto; ++y) {
            qint64 pixeles = f.entrelazada ? 0 : f.ancho;
            for (int x = 0; f.entrelazada && x < f.ancho; ++x)
                pixeles += kAdam7[y % 8][x % 8] == pasada;
            if (pixeles > 0)
                fila(pixeles);
        }
    return r;
}

// A zlib stream of `filas`, one stored block each, then `vacios` empty stored blocks.
QByteArray guardadasPorFila(const QByteArrayList &filas, qint64 vacios = 0)
{
    QByteArray r("\x78\x01", 2);
    uLong adler = adler32(0, nullptr, 0);
    for (const QByteArray &f : filas) {
        QByteArray cabecera(5, '\0');
        qToLittleEndian<quint16>(quint16(f.size()), cabecera.data() + 1);
        qToLittleEndian<quint16>(quint16(~f.size()), cabecera.data() + 3);
        r += cabecera + f;
        adler = adler32(adler, reinterpret_cast<const Bytef *>(f.constData()), uInt(f.size()));
    }
    r += QByteArray("\0\0\0\xFF\xFF", 5).repeated(vacios) + QByteArray("\x01\0\0\xFF\xFF", 5);
    QByteArray fin(4, '\0');
    qToBigEndian<quint32>(quint32(adler), fin.data());
    return r + fin;
}

// A zlib stream of `filas` deflated at `nivel`, flushed with `flush` after each.
QByteArray conFlushPorFila(const QByteArrayList &filas, int nivel, int flush)
{
    z_stream z {};
    deflateInit(&z, nivel);
    QByteArray r;
    const auto paso = [&](const QByteArray &entrada, int modo) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(entrada.constData()));
        z.avail_in = uInt(entrada.size());
        do {
            char salida[16384];
            z.next_out = reinterpret_cast<Bytef *>(salida);
            z.avail_out = sizeof salida;
            deflate(&z, modo);
            r.append(salida, qsizetype(sizeof salida - z.avail_out));
        } while (z.avail_out == 0);
    };
    for (const QByteArray &f : filas)
        paso(f, flush);
    paso({}, Z_FINISH);
    deflateEnd(&z);
    return r;
}

// A PNG of shape `f` whose one IDAT chunk holds `z`.
QByteArray conFlujo(const Forma &f, const QByteArray &z)
{
    return kFirma + trozoPng("IHDR", ihdr(f)) + trozoPng("IDAT", z) + trozoPng("IEND", {});
}

QByteArray conFiltro(const Forma &f, qsizetype fila, char tipo)
{
    QByteArrayList r = filas(f);
    r[fila][0] = tipo;
    return conFlujo(f, comprimida(r.join()));
}

// A PNG libpng writes of `lineas` (rows of `bits`-bit samples of colour type `color`),
// `ajustes` setting its writer up after its header.
QByteArray escritaPorLibpng(int ancho, int alto, int bits, int color, bool entrelazada,
    std::vector<png_bytep> &lineas, const std::function<void(png_structp, png_infop)> &ajustes)
{
    QByteArray r;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &r,
        [](png_structp p, png_bytep datos, size_t n) {
            static_cast<QByteArray *>(png_get_io_ptr(p))
                ->append(reinterpret_cast<char *>(datos), qsizetype(n));
        },
        [](png_structp) {});
    png_set_IHDR(png, info, png_uint_32(ancho), png_uint_32(alto), bits, color,
        entrelazada ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    ajustes(png, info);
    png_write_info(png, info);
    png_write_image(png, lineas.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return r;
}

// A PNG libpng writes of `f`'s image of noise (8-bit colour), flushing its stream after each
// row (png_set_flush(1)) at its default level.
QByteArray deLibpng(const Forma &f)
{
    QByteArray pixeles(qsizetype(f.ancho) * f.alto * canales(f.color), '\0');
    quint32 x = 7;
    for (char &b : pixeles)
        b = char((x = x * 1103515245u + 12345u) >> 24);
    std::vector<png_bytep> lineas;
    for (int y = 0; y < f.alto; ++y)
        lineas.push_back(reinterpret_cast<png_bytep>(pixeles.data())
            + qsizetype(y) * f.ancho * canales(f.color));
    return escritaPorLibpng(f.ancho, f.alto, f.bits, f.color, f.entrelazada, lineas,
        [](png_structp png, png_infop) { png_set_flush(png, 1); });
}

// What a stream of `f`'s rows may take: the rows' bytes, an eighth of them, 16 bytes a row of
// every pass, and 64 KB.
qint64 loMasQueToma(const Forma &f)
{
    const qint64 bytes = bytesDeFilas(f);
    return bytes + bytes / 8 + 16 * filas(f).size() + 64 * 1024;
}

// The compressed bytes of a PNG made here.
qint64 comprimidos(const QByteArray &png)
{
    return idats(png).join().size();
}

} // namespace

// Streams as PNG writers write them: a stored block a row, a flush after each row (of every pass
// when interlaced) at each level, and libpng's own flush after each row, are taken as they are
// (far as they pass the rows' bytes plus an eighth and 64 KB), and read as Qt reads them.
TEST(ImagePng, WritersStreamsAreTaken)
{
    struct Caso
    {
        std::string caso;
        Forma forma;
        QByteArray bytes;
    };
    const Forma guardada { 4, 30000, 8, 2 }, libpng { 8, 20000, 8, 6 },
        entrelazada { 3, 20000, 8, 2, true };
    std::vector<Caso> casos = {
        { "a stored block a row, 4 x 30,000 RGB", guardada,
            conFlujo(guardada, guardadasPorFila(filas(guardada))) },
        { "libpng's flush a row, 8 x 20,000 RGBA", libpng, deLibpng(libpng) },
        { "libpng's flush a row, interlaced", entrelazada, deLibpng(entrelazada) },
    };
    for (const Caso &c : casos) {
        const qint64 bytes = bytesDeFilas(c.forma);
        ASSERT_GT(comprimidos(c.bytes), bytes + bytes / 8 + 64 * 1024) << c.caso;
    }
    for (const Forma f : { Forma { 1, 20000, 1, 0 }, Forma { 3, 9000, 8, 2, true } })
        for (const int flush : { Z_SYNC_FLUSH, Z_FULL_FLUSH })
            for (int nivel = 0; nivel <= 9; ++nivel)
                casos.push_back({ std::to_string(f.ancho) + " x " + std::to_string(f.alto)
                        + (f.entrelazada ? " interlaced" : "") + ", level " + std::to_string(nivel)
                        + (flush == Z_SYNC_FLUSH ? ", sync" : ", full") + " flush a row",
                    f, conFlujo(f, conFlushPorFila(filas(f), nivel, flush)) });
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(walk(c.bytes).size, QSize(c.forma.ancho, c.forma.alto));
        tomadaComoEsta(c.bytes);
    }
}

// Past that, a stream of empty blocks is damage, though Qt reads it: at most the rows' bytes, an
// eighth of them, 16 bytes a row and 64 KB.
TEST(ImagePng, EmptyBlocksPastWhatAStreamMayTakeAreDamage)
{
    const Forma f { 4, 30000, 8, 2 };
    const qint64 vacios
        = (loMasQueToma(f) - comprimidos(conFlujo(f, guardadasPorFila(filas(f))))) / 5;
    const QByteArray hasta = conFlujo(f, guardadasPorFila(filas(f), vacios));
    const QByteArray pasado = conFlujo(f, guardadasPorFila(filas(f), vacios + 1));
    ASSERT_LE(comprimidos(hasta), loMasQueToma(f));
    ASSERT_GT(comprimidos(pasado), loMasQueToma(f));
    tomadaComoEsta(hasta);
    EXPECT_TRUE(walk(pasado).damaged);
    EXPECT_FALSE(deQt(pasado, "png").isNull());
}

namespace {

// A zlib stream of `megas` MB of zeros, made without holding them: a block of 1 MB after a full
// flush refers to nothing before it, and is repeated.
QByteArray ceros(int megas)
{
    const QByteArray mega(1 << 20, '\0');
    z_stream z {};
    deflateInit(&z, 9);
    const auto bloque = [&](int flush, const QByteArray &entrada) {
        QByteArray r(1 << 16, '\0');
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(entrada.constData()));
        z.avail_in = uInt(entrada.size());
        z.next_out = reinterpret_cast<Bytef *>(r.data());
        z.avail_out = uInt(r.size());
        deflate(&z, flush);
        return r.left(r.size() - qsizetype(z.avail_out));
    };
    const QByteArray primero = bloque(Z_FULL_FLUSH, mega);
    const QByteArray otro = bloque(Z_FULL_FLUSH, mega);
    QByteArray fin = bloque(Z_FINISH, {});
    deflateEnd(&z);
    uLong adler = adler32(1, reinterpret_cast<const Bytef *>(mega.constData()), uInt(mega.size()));
    const uLong deUno = adler;
    for (int i = 1; i < megas; ++i)
        adler = adler32_combine(adler, deUno, mega.size());
    qToBigEndian<quint32>(quint32(adler), fin.data() + fin.size() - 4);
    return primero + otro.repeated(megas - 1) + fin;
}

} // namespace

// 1 GB of pixel data past a 1 x 1 image: as deflate past its rows (libpng would inflate it all)
// it is damage, in a PNG and in an icon's PNG; as bytes after its stream's end it is cut. Under
// a header past the limits it is not even inflated. The walk and the reading fit in a few
// megabytes.
TEST(ImagePng, PixelDataPastTheImageTakesNoMemory)
{
    if (testsupport::kConAsan)
        GTEST_SKIP() << testsupport::kSinSombra;
    // The stream made here is the stream of its zeros.
    tomadaComoEsta(conIdats(hecha({ 1023, 2048, 8, 0 }), { ceros(2) }));
    const QByteArray uno = hecha({ 1, 1, 8, 2 });
    const QByteArray gigas = conIdats(uno, { ceros(1024) });
    const QByteArray enorme
        = QByteArray(gigas).replace(8, 25, trozoPng("IHDR", ihdr(1000000, 1000000, 8, 2)));
    const QImage propia = deQt(uno, "png");
    // The 1 x 1 PNG whose one IDAT chunk holds 1 GB of bytes after its stream, in a sparse file.
    const QByteArray z = idats(uno).value(0);
    const qint64 largo = qint64(1) << 30;
    QByteArray cabecera = conIdats(uno, {}).chopped(12) + QByteArray(4, '\0') + "IDAT" + z;
    qToBigEndian<quint32>(quint32(largo), cabecera.data() + cabecera.size() - z.size() - 8);
    QTemporaryDir dir;
    QFile disperso(dir.filePath("disperso.png"));
    ASSERT_TRUE(disperso.open(QIODevice::ReadWrite));
    ASSERT_EQ(disperso.write(cabecera), cabecera.size());
    ASSERT_TRUE(disperso.seek(cabecera.size() - z.size() + largo + 4));
    ASSERT_EQ(disperso.write(trozoPng("IEND", {})), 12);
    ASSERT_TRUE(disperso.flush());
    const testsupport::LimiteDirecciones limite(quint64(8) << 20);
    ASSERT_TRUE(limite.puesto());
    for (const QByteArray &bytes : { gigas, icono(gigas) }) {
        ImageReader r(bytes);
        EXPECT_TRUE(r.walk().damaged);
        EXPECT_TRUE(r.read().isNull());
    }
    const Walk w = walk(enorme);
    EXPECT_FALSE(w.damaged);
    EXPECT_FALSE(w.taken());
    ImageReader r(disperso);
    EXPECT_TRUE(r.taken());
    EXPECT_EQ(r.walk().stream, uno.size());
    EXPECT_EQ(r.read(), propia);
}

namespace {

// The 16-bit samples of a picture of 64 x 48 pixels, one in five of them of the colour `clave`.
QRgba64 muestra(int x, int y, QRgba64 clave)
{
    if ((x + 3 * y) % 5 == 0)
        return clave;
    return QRgba64::fromRgba64(
        quint16(x * 1021 + y), quint16(y * 1301 + 7), quint16((x ^ y) * 517 + 3), 0xFFFF);
}

// A PNG libpng writes of those samples as 16-bit RGB, `clave` made transparent by its tRNS chunk.
QByteArray rgb16Transparente(QRgba64 clave)
{
    QByteArray pixeles(64 * 48 * 6, '\0');
    std::vector<png_bytep> lineas;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const QRgba64 c = muestra(x, y, clave);
            char *p = pixeles.data() + (y * 64 + x) * 6;
            qToBigEndian<quint16>(c.red(), p);
            qToBigEndian<quint16>(c.green(), p + 2);
            qToBigEndian<quint16>(c.blue(), p + 4);
        }
        lineas.push_back(reinterpret_cast<png_bytep>(pixeles.data()) + y * 64 * 6);
    }
    return escritaPorLibpng(
        64, 48, 16, PNG_COLOR_TYPE_RGB, false, lineas, [&](png_structp png, png_infop info) {
            png_color_16 transparente {};
            transparente.red = clave.red();
            transparente.green = clave.green();
            transparente.blue = clave.blue();
            png_set_tRNS(png, info, nullptr, 0, &transparente);
        });
}

// `im` of 16-bit RGB with the pixels of `clave` made transparent.
QImage conClave(QImage im, QRgba64 clave)
{
    im = im.convertToFormat(QImage::Format_RGBA64);
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            const QRgba64 c = im.pixelColor(x, y).rgba64();
            if (c.red() == clave.red() && c.green() == clave.green() && c.blue() == clave.blue())
                im.setPixelColor(x, y, QColor::fromRgba64(c.red(), c.green(), c.blue(), 0));
        }
    return im;
}

// The same pixels, compared in one format.
bool mismosPixeles(const QImage &a, const QImage &b)
{
    return a.convertToFormat(QImage::Format_RGBA64_Premultiplied)
        == b.convertToFormat(QImage::Format_RGBA64_Premultiplied);
}

} // namespace

// A 16-bit RGB PNG made transparent by a tRNS chunk, which Qt's reader lays out wrong, reads as
// its samples say, whole and scaled, the pixels of its colour transparent: its decoder is handed
// the stream without the chunk and the door applies the colour, as Qt reads the picture without
// it with the colour applied. Its own bytes, tRNS and all, are what is kept of it.
TEST(ImagePng, SixteenBitColourMadeTransparentReadsAsItsSamples)
{
    const QRgba64 clave = QRgba64::fromRgba64(0x1234, 0x5678, 0x9ABC, 0xFFFF);
    const QByteArray png = rgb16Transparente(clave);
    ASSERT_EQ(trozos(png).value(1).first, "tRNS");
    QImage verdad(64, 48, QImage::Format_RGBA64);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            QRgba64 c = muestra(x, y, clave);
            c.setAlpha(c == clave ? 0 : 0xFFFF);
            verdad.setPixelColor(x, y, QColor::fromRgba64(c));
        }
    const QByteArray sinTrns = sinTrozos(png, "tRNS");
    const Walk w = walk(png);
    ASSERT_TRUE(w.taken());
    EXPECT_TRUE(w.asIs);
    EXPECT_EQ(kept(w), Kept::AsIs);
    EXPECT_EQ(w.decoding.transparent, clave);
    EXPECT_EQ(w.decoding.format, QImage::Format_RGBA64);
    EXPECT_FALSE(w.decoding.undrawn);
    EXPECT_EQ(flujo(png), png);
    QByteArray decodificado;
    MemoryBytes b(png);
    writeDecoded(b, [&](QByteArrayView v) { decodificado += v; });
    EXPECT_EQ(decodificado, sinTrns);
    EXPECT_EQ(w.stream, sinTrns.size());
    StreamDevice dispositivo(std::make_unique<MemoryBytes>(png), w.stream);
    EXPECT_EQ(dispositivo.readAll(), sinTrns);

    const QImage leida = ImageReader(png).read();
    EXPECT_EQ(leida.format(), QImage::Format_RGBA64);
    EXPECT_EQ(leida, verdad);
    EXPECT_EQ(leida, conClave(deQt(sinTrns, "png"), clave));
    // Qt's reader of the bytes themselves draws none of the pixels right.
    EXPECT_FALSE(mismosPixeles(deQt(png, "png"), verdad));
    // A second tRNS, which libpng ignores, is not handed on either: not handed the first,
    // libpng would take it.
    const QByteArray dos = antesDeIdat(png, trozoPng("tRNS", QByteArray(6, '\0')));
    EXPECT_EQ(ImageReader(dos).read(), verdad);
    EXPECT_EQ(walk(dos).stream, sinTrns.size());
    for (const QSize s : { QSize(32, 24), QSize(7, 5), QSize(1, 1) }) {
        SCOPED_TRACE(s.width());
        const QImage escalada = ImageReader(png).read(s);
        ASSERT_EQ(escalada.size(), s);
        EXPECT_TRUE(mismosPixeles(escalada,
            verdad.convertToFormat(QImage::Format_RGBA64_Premultiplied)
                .scaled(s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }
}
