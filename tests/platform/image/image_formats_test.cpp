// GIF, BMP and icon bytes as Qt's readers read them: their segments cover the bytes in order;
// the stream their reader is handed decodes to the pixels Qt decodes from the bytes themselves
// (a GIF's first frame, an icon's first image), at the size the walk gives, from memory and from
// a file; a claim of a header that the bytes do not hold makes the picture damaged; and what a
// header claims of frames, palettes and icon entries takes no memory beyond the image.
#include "platform/image/image_structure.h"
#include "tests/support/flujo_imagen.h"
#include "tests/support/gif_hecho.h"
#include "tests/support/imagenes_segmentos.h"
#include "tests/support/limite_direcciones.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QRect>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <gtest/gtest.h>

using namespace image;
using namespace imagenes_segmentos;
using namespace gif_hecho;

namespace {

// --- BMP and icons, through Qt's writer and changed by hand.

// A picture of size `s` in `colores` colours of a table of its own.
QImage indexada(QSize s, int colores)
{
    QList<QRgb> tabla;
    for (int i = 0; i < colores; ++i)
        tabla << qRgb(i * 255 / colores, 255 - i * 255 / colores, (i * 37) & 0xFF);
    return degradado(s.width(), s.height()).convertToFormat(QImage::Format_Indexed8, tabla);
}

// `bmp` (of Qt's writer) with its rows from the top down: its height negative.
QByteArray deArribaAbajo(const QByteArray &bmp)
{
    const qint64 desde = qFromLittleEndian<quint32>(bmp.constData() + 10);
    const qint64 alto = qFromLittleEndian<qint32>(bmp.constData() + 22);
    const qint64 fila = (bmp.size() - desde) / alto;
    QByteArray r = conCampo(bmp.left(desde), 22, -alto);
    for (qint64 y = alto - 1; y >= 0; --y)
        r += bmp.mid(desde + y * fila, fila);
    return r;
}

// `bmp` (of Qt's writer) with an information header of `tamano` bytes (more than 40) and
// `hueco` bytes between its table and its pixels.
QByteArray conCabecera(const QByteArray &bmp, int tamano, int hueco = 0)
{
    const qint64 desde = qFromLittleEndian<quint32>(bmp.constData() + 10);
    QByteArray r = conCampo(conCampo(bmp, 14, tamano), 10, desde + tamano - 40 + hueco);
    r.insert(desde, QByteArray(hueco, 'h'));
    return r.insert(14 + 40, QByteArray(tamano - 40, '\0'));
}

// `bmp` (of Qt's writer, 8 bits) with an OS/2 header of 12 bytes: 16-bit sizes, all 256 colours
// of 3 bytes each.
QByteArray os2(const QByteArray &bmp)
{
    const qint64 desde = qFromLittleEndian<quint32>(bmp.constData() + 10);
    const int colores = int(qFromLittleEndian<quint32>(bmp.constData() + 46));
    QByteArray tabla;
    for (int i = 0; i < 256; ++i)
        tabla += i < colores ? bmp.mid(54 + 4 * i, 3) : QByteArray(3, '\0');
    const QByteArray info = le32(12) + bmp.mid(18, 2) + bmp.mid(22, 2) + le16(1) + le16(8);
    const QByteArray pixeles = bmp.mid(desde);
    return "BM" + le32(14 + 12 + tabla.size() + pixeles.size()) + le32(0)
        + le32(14 + 12 + tabla.size()) + info + tabla + pixeles;
}

// A run-length coded BMP of 8 bits, 4 x 2 pixels of 4 colours; `datos`, its runs.
QByteArray rle8(const QByteArray &datos = QByteArray("\x04\x01\0\0\x02\x02\x02\x03\0\x01", 10))
{
    QByteArray tabla;
    for (int i = 0; i < 4; ++i)
        tabla += QByteArray(1, char(i * 60)) + char(255 - i * 60) + char(i * 20) + '\0';
    const QByteArray info = le32(40) + le32(4) + le32(2) + le16(1) + le16(8) + le32(1) + le32(0)
        + le32(0) + le32(0) + le32(4) + le32(0);
    return "BM" + le32(14 + 40 + 16 + datos.size()) + le32(0) + le32(14 + 40 + 16) + info + tabla
        + datos;
}

// `bmp` (of Qt's writer, up to 8 bits) with a colour table of `colores` entries, as its header
// says.
QByteArray conColores(const QByteArray &bmp, int colores)
{
    const qint64 desde = qFromLittleEndian<quint32>(bmp.constData() + 10);
    const int antes = int(qFromLittleEndian<quint32>(bmp.constData() + 46));
    QByteArray r = conCampo(conCampo(bmp, 46, colores), 10, desde + 4 * (colores - antes));
    return r.insert(desde, QByteArray(4 * (colores - antes), '\x40'));
}

// An icon of the images of `iconos` (icons of one image each), in order; a cursor for `tipo` 2.
QByteArray juntos(const QList<QByteArray> &iconos, int tipo = 1)
{
    QByteArray directorio = le16(0) + le16(tipo) + le16(int(iconos.size())), imagenes;
    for (const QByteArray &i : iconos) {
        directorio += conCampo(i.mid(6, 16), 12, 6 + 16 * iconos.size() + imagenes.size());
        imagenes += i.mid(22);
    }
    return directorio + imagenes;
}

// An icon of the image of `ico` (an icon of one image) whose directory has `entradas` entries,
// every one of that image.
QByteArray conEntradas(const QByteArray &ico, int entradas)
{
    const QByteArray entrada = conCampo(ico.mid(6, 16), 12, 6 + qint64(16) * entradas);
    return le16(0) + le16(1) + le16(entradas) + entrada.repeated(entradas) + ico.mid(22);
}

// An icon whose image is the bitmap of `bmp` (of Qt's writer), under a transparency mask that
// hides nothing.
QByteArray iconoDeBmp(const QByteArray &bmp)
{
    const int ancho = qFromLittleEndian<qint32>(bmp.constData() + 18);
    const int alto = qFromLittleEndian<qint32>(bmp.constData() + 22);
    const int bits = qFromLittleEndian<quint16>(bmp.constData() + 28);
    const QByteArray dib
        = conCampo(bmp.mid(14), 8, 2 * alto) + QByteArray((ancho + 31) / 32 * 4 * alto, '\0');
    const QByteArray entrada = QByteArray(1, char(ancho)) + char(alto) + QByteArray(2, '\0')
        + le16(1) + le16(bits) + le32(dib.size()) + le32(22);
    return le16(0) + le16(1) + le16(1) + entrada + dib;
}

// --- Reading.

const char *nombreQt(Format f)
{
    return f == Format::Gif ? "gif" : f == Format::Bmp ? "bmp" : "ico";
}

// What Qt's reader of `formato` gives of `bytes`: the size it reports and the image it reads.
struct Leida
{
    QSize tamano;
    QImage imagen;
};

Leida leer(const QByteArray &bytes, Format formato)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf, nombreQt(formato));
    r.setAutoDetectImageFormat(false);
    const QSize tamano = r.size();
    return { tamano, r.read() };
}

} // namespace

TEST(ImageFormats, PicturesDecodeFromTheirStreamAsFromTheirBytes)
{
    // The GIFs made here are what they are meant to be.
    QImage pensada(6, 4, QImage::Format_RGB32);
    const QByteArray colores = patron(pensada.size(), 1);
    for (int i = 0; i < colores.size(); ++i) {
        const char *c = kPaleta.constData() + 3 * colores[i];
        pensada.setPixel(i % 6, i / 6, qRgb(quint8(c[0]), quint8(c[1]), quint8(c[2])));
    }
    ASSERT_EQ(leer(gif(QSize(6, 4), imagenGif(QRect(0, 0, 6, 4), 1)), Format::Gif).imagen, pensada);
    const QByteArray bmp1 = guardada(degradado(13, 7).convertToFormat(QImage::Format_Mono), "BMP");
    const QByteArray bmp4 = guardada(indexada(QSize(5, 3), 10), "BMP");
    ASSERT_EQ(qFromLittleEndian<quint16>(bmp1.constData() + 28), 1);
    ASSERT_EQ(qFromLittleEndian<quint16>(bmp4.constData() + 28), 4);
    const QByteArray bmp8 = guardada(indexada(QSize(48, 32), 200), "BMP");
    const QByteArray bmp24 = guardada(degradado(31, 17), "BMP");
    QImage transparente = degradado(40, 30).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; x += 3)
            transparente.setPixel(x, y, qRgba(x * 6, y * 8, 0, (x * y) & 0xFF));
    const QByteArray ico = guardada(transparente, "ICO");
    const QByteArray ico16 = guardada(degradado(16, 16), "ICO");
    const QByteArray bloqueSegundo = controlGrafico() + imagenGif(QRect(0, 0, 8, 8), 3);
    const QByteArray dos = juntos({ ico, ico16 });
    const QByteArray ultimaPrimera = dos.left(6) + dos.mid(22, 16) + dos.mid(6, 16) + dos.mid(38);
    const struct
    {
        const char *caso;
        QByteArray bytes;
        QSize tamano; // the walk's: the size Qt's reader reports of the stream and reads of it
        // What Qt's reader reports of the bytes and of the stream, when other than that: a
        // top-down BMP's height negative, as its header has it; an icon's width of 0 as 256.
        QSize qtBytes = {}, qtFlujo = {};
    } casos[] = {
        { "GIF of three frames, comments and a loop", animada(), QSize(20, 16) },
        { "GIF whose first frame is larger than its screen",
            gif(QSize(10, 8), imagenGif(QRect(0, 0, 16, 12)) + bloqueSegundo), QSize(10, 8) },
        { "GIF whose first frame lies within its screen",
            gif(QSize(30, 20), controlGrafico(-1, 1) + imagenGif(QRect(5, 9, 10, 7), 1)),
            QSize(30, 20) },
        { "GIF whose frame reaches past its screen",
            gif(QSize(12, 12), imagenGif(QRect(6, 4, 10, 10), 2)), QSize(12, 12) },
        { "GIF of a screen over ten times its frame",
            gif(QSize(3000, 40), imagenGif(QRect(20, 0, 100, 40))), QSize(120, 40) },
        { "GIF of a screen of 0 x 0", gif(QSize(0, 0), imagenGif(QRect(2, 3, 6, 5))), QSize(8, 8) },
        { "GIF87a, interlaced with a local colour table",
            gif(QSize(9, 11),
                imagenGif(QRect(0, 0, 9, 11), 1, kPaleta.right(6) + kPaleta.left(6), true),
                "GIF87a"),
            QSize(9, 11) },
        { "GIF without its trailer, bytes after it",
            cabeceraGif(QSize(6, 6)) + imagenGif(QRect(0, 0, 6, 6)) + "trailing bytes",
            QSize(6, 6) },
        { "BMP of 1 bit", bmp1, QSize(13, 7) },
        { "BMP of 4 bits", bmp4, QSize(5, 3) },
        { "BMP of 8 bits", bmp8, QSize(48, 32) },
        { "BMP of 24 bits", bmp24, QSize(31, 17) },
        { "BMP of 1 x 1", guardada(degradado(1, 1), "BMP"), QSize(1, 1) },
        { "BMP from the top down", deArribaAbajo(bmp24), QSize(31, 17), QSize(31, -17),
            QSize(31, -17) },
        { "BMP of a Windows 5 header", conCabecera(bmp24, 124), QSize(31, 17) },
        { "BMP of a Windows 4 header, bytes before its pixels", conCabecera(bmp8, 108, 30),
            QSize(48, 32) },
        { "BMP of an OS/2 header", os2(bmp8), QSize(48, 32) },
        { "BMP run-length coded", rle8(), QSize(4, 2) },
        { "BMP and other bytes", bmp24 + guardada(degradado(8, 8), "PNG"), QSize(31, 17) },
        { "icon of Qt's writer", ico, QSize(40, 30) },
        { "icon of two images", juntos({ ico16, ico }), QSize(16, 16) },
        { "icon whose first image comes last", ultimaPrimera, QSize(16, 16) },
        { "cursor", juntos({ ico }, 2), QSize(40, 30) },
        { "icon of 256 x 256", guardada(degradado(256, 256), "ICO"), QSize(256, 256) },
        { "icon whose entry gives the width as 0", conCampo(ico, 6, 0, 1), QSize(40, 30),
            QSize(256, 30) },
        { "icon of a 1-bit bitmap",
            iconoDeBmp(guardada(degradado(19, 9).convertToFormat(QImage::Format_Mono), "BMP")),
            QSize(19, 9) },
        { "icon of a 4-bit bitmap", iconoDeBmp(guardada(indexada(QSize(7, 5), 12), "BMP")),
            QSize(7, 5) },
        { "icon of an 8-bit bitmap", iconoDeBmp(bmp8), QSize(48, 32) },
        { "icon of a 24-bit bitmap", iconoDeBmp(bmp24), QSize(31, 17) },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        cubren(c.bytes);
        const Walk w = walk(c.bytes);
        ASSERT_FALSE(w.damaged);
        EXPECT_TRUE(w.taken());
        EXPECT_EQ(w.size, c.tamano);
        const QByteArray corriente = flujo(c.bytes);
        EXPECT_EQ(w.stream, corriente.size());
        const Leida propia = leer(c.bytes, w.format), deFlujo = leer(corriente, w.format);
        ASSERT_FALSE(propia.imagen.isNull());
        const auto o = [&](QSize s) { return s == QSize() ? c.tamano : s; };
        EXPECT_EQ(propia.tamano, o(c.qtBytes));
        EXPECT_EQ(deFlujo.tamano, o(c.qtFlujo));
        // The pixels of the bytes within the walk's size: a GIF's screen its reader disbelieves
        // is written as far as the frame reaches.
        EXPECT_EQ(deFlujo.imagen, propia.imagen.copy(QRect(QPoint(0, 0), c.tamano)));
        // From a file, a piece at a time, the same stream.
        QTemporaryDir dir;
        QFile f(testsupport::writeFile(dir.filePath("imagen"), c.bytes));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        FileBytes archivo(f.handle());
        EXPECT_EQ(flujo(archivo), corriente);
    }
}

namespace {

// Each segment: its role's letter (Pixels, Structure, Metadata, Left), its code in hexadecimal
// and, when it is written anew, a star.
std::string descritos(const QByteArray &bytes)
{
    QByteArrayList r;
    for (const Segment &s : segmentos(bytes))
        r << "PSML"[int(s.role)] + (':' + QByteArray::number(s.code, 16))
                + (s.written.isEmpty() ? "" : "*");
    return r.join(' ').toStdString();
}

// A 32-bit icon of Qt's writer as Qt's reader reads it: without the transparency mask, which
// it reads only below 24 bits (for a width and height below 256).
QByteArray sinMascara(const QByteArray &ico)
{
    const qint64 largo = 40 + 4 * qint64(quint8(ico[6])) * quint8(ico[7]);
    return conCampo(ico.left(22 + largo), 14, largo);
}

} // namespace

// A GIF's reader is handed its screen, tables, graphic control and first image; an icon's, a
// directory of its first image alone; a BMP's, all it reads up to its pixels' end.
TEST(ImageFormats, EachReaderIsHandedWhatItReadsOfTheFirstImage)
{
    const QByteArray primera = controlGrafico(3) + imagenGif(QRect(0, 0, 20, 16));
    const QByteArray bmp24 = guardada(degradado(31, 17), "BMP");
    const QByteArray bmp4 = guardada(indexada(QSize(5, 3), 10), "BMP");
    const QByteArray ico = guardada(degradado(40, 30), "ICO");
    const QByteArray ico16 = guardada(degradado(16, 16), "ICO");
    ASSERT_EQ(qFromLittleEndian<quint16>(bmp4.constData() + 28), 4);
    const struct
    {
        const char *caso;
        QByteArray bytes;
        std::string segmentos;
        QByteArray flujo;
        qint64 metadatos;
    } casos[] = {
        { "GIF of three frames", animada(), "S:0 S:0 S:0 M:21ff M:21fe S:21f9 S:2c P:2c S:3b* L:0",
            cabeceraGif(QSize(20, 16)) + primera + ';',
            kBucle.size() + comentario("made by hand").size() },
        { "GIF of one frame and other bytes",
            gif(QSize(20, 16), primera) + "GIF89a" + cabeceraGif(QSize(1, 1)),
            "S:0 S:0 S:0 S:21f9 S:2c P:2c S:3b L:0", gif(QSize(20, 16), primera), 0 },
        { "GIF of a screen over ten times its frame",
            gif(QSize(2010, 12), imagenGif(QRect(0, 0, 200, 12))), "S:0 S:0* S:0 S:2c P:2c S:3b",
            gif(QSize(200, 12), imagenGif(QRect(0, 0, 200, 12))), 0 },
        { "BMP of 24 bits and other bytes", bmp24 + "more", "S:0 P:0 L:0", bmp24, 0 },
        { "BMP of 4 bits", bmp4, "S:0 S:0 P:0", bmp4, 0 },
        { "BMP of bytes before its pixels", conCabecera(bmp4, 124, 7), "S:0 S:0 P:0 P:0",
            conCabecera(bmp4, 124, 7), 0 },
        { "icon of two images", juntos({ ico16, ico }), "S:0* L:0 S:0 P:0 L:0", sinMascara(ico16),
            0 },
        { "cursor", juntos({ ico }, 2), "S:0* S:0 P:0 L:0", conCampo(sinMascara(ico), 2, 2, 2), 0 },
        { "icon whose entry gives the width as 0", conCampo(ico, 6, 0, 1), "S:0* S:0 P:0 L:0",
            sinMascara(ico), 0 },
        { "icon of a bitmap of 4 bits", iconoDeBmp(bmp4), "S:0 S:0 P:0", iconoDeBmp(bmp4), 0 },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const Walk w = walk(c.bytes);
        EXPECT_FALSE(w.damaged);
        EXPECT_EQ(descritos(c.bytes), c.segmentos);
        EXPECT_EQ(flujo(c.bytes), c.flujo);
        EXPECT_EQ(w.metadata, c.metadatos);
        EXPECT_EQ(w.asIs, c.segmentos.find('*') == std::string::npos);
    }
}

// Where a header claims what the bytes do not hold, or what Qt's reader refuses, the picture is
// damaged: cut anywhere before the end of what its reader reads of it, or of each shape.
TEST(ImageFormats, ClaimsThatDoNotHoldAreDamage)
{
    const QByteArray bmp4 = guardada(indexada(QSize(5, 3), 10), "BMP");
    const QByteArray bmp8 = guardada(indexada(QSize(6, 4), 100), "BMP");
    const QByteArray bmp24 = guardada(degradado(7, 5), "BMP");
    const QByteArray bmp1 = guardada(degradado(9, 3).convertToFormat(QImage::Format_Mono), "BMP");
    const QByteArray ico16 = guardada(degradado(16, 16), "ICO");
    const QByteArray ico4 = iconoDeBmp(bmp4), ico8 = iconoDeBmp(bmp8);
    const QByteArray primera = cabeceraGif(QSize(20, 16)) + kBucle + comentario("made by hand")
        + controlGrafico(3) + imagenGif(QRect(0, 0, 20, 16));
    const struct
    {
        const char *caso;
        QByteArray bytes;
        qsizetype fin; // where what the reader reads ends
    } cortes[] = {
        { "GIF of three frames", animada(), primera.size() },
        // The last row's padding may be missing.
        { "BMP of 4 bits", bmp4, bmp4.size() - 1 },
        { "BMP of 24 bits", bmp24, bmp24.size() - 3 },
        { "BMP run-length coded, to the end of its bytes", rle8(), 14 + 40 + 16 + 1 },
        { "icon of two images", juntos({ ico16, ico4 }), 38 + ico16.size() - 22 },
        { "icon of a bitmap", ico4, ico4.size() },
    };
    for (const auto &c : cortes) {
        SCOPED_TRACE(c.caso);
        for (qsizetype n = 1; n < c.bytes.size(); ++n) {
            SCOPED_TRACE(n);
            cubren(c.bytes.left(n));
            ASSERT_EQ(walk(c.bytes.left(n)).damaged, n < c.fin);
        }
    }
    const QByteArray gif4 = gif(QSize(4, 4), imagenGif(QRect(0, 0, 4, 4)));
    const qsizetype imagen = 13 + kPaleta.size(); // its descriptor in gif4
    const struct
    {
        const char *caso;
        QByteArray bytes;
        bool qtLee; // Qt's reader reads an image of the bytes themselves
    } formas[] = {
        { "GIF of a global colour table past the bytes", conCampo(gif4, 10, 0x87, 1), false },
        { "GIF of no image", gif(QSize(4, 4), comentario("c")), false },
        { "GIF of a trailer before its image", gif(QSize(4, 4), ';' + imagenGif(QRect(0, 0, 4, 4))),
            false },
        { "GIF of an unknown block before its image",
            gif(QSize(4, 4), '\x99' + imagenGif(QRect(0, 0, 4, 4))), false },
        { "GIF of a graphic control of an empty block and no terminator",
            gif(QSize(4, 4), QByteArray("\x21\xF9\0", 3) + imagenGif(QRect(0, 0, 4, 4))), false },
        { "GIF of an image 0 pixels wide", conCampo(gif4, imagen + 5, 0, 2), true },
        { "GIF of an image 0 pixels high", conCampo(gif4, imagen + 7, 0, 2), true },
        { "GIF of a local colour table past the bytes", conCampo(gif4, imagen + 9, 0x87, 1),
            false },
        { "GIF of an LZW code size of 13", conCampo(gif4, imagen + 10, 13, 1), false },
        { "GIF of a disbelieved screen and an image reaching past 65,535",
            gif(QSize(20000, 8), imagenGif(QRect(65000, 0, 1000, 8))), true },
        { "BMP of a header of 52 bytes", conCabecera(bmp24, 52), false },
        { "BMP of a header of 56 bytes", conCabecera(bmp24, 56), false },
        { "BMP 0 pixels wide", conCampo(bmp24, 18, 0), false },
        { "BMP 0 pixels high", conCampo(bmp24, 22, 0), false },
        { "BMP of a negative width", conCampo(bmp24, 18, -7), false },
        { "BMP of the least height", conCampo(bmp24, 22, INT_MIN), false },
        { "BMP of 16384 x 16385", conCampo(conCampo(bmp24, 18, 16384), 22, 16385), false },
        { "BMP of 2 planes", conCampo(bmp24, 26, 2, 2), false },
        { "BMP of 2 bits", conCampo(bmp4, 28, 2, 2), false },
        { "BMP run-length coded of 4 bits in 8", conCampo(bmp4, 30, 1), false },
        { "BMP run-length coded of 8 bits in 4", conCampo(bmp8, 30, 2), false },
        { "BMP of bit fields of 24 bits", conCampo(bmp24, 30, 3), false },
        { "BMP of compression 4", conCampo(bmp24, 30, 4), false },
        { "BMP of 257 colours", conColores(bmp8, 257), false },
        { "BMP of 2^31 colours", conCampo(bmp8, 46, qint64(1) << 31), false },
        { "BMP of its pixels past the bytes", conCampo(bmp4, 10, bmp4.size() + 100), true },
        { "BMP of its pixels at the end of the bytes", conCampo(bmp4, 10, bmp4.size()), true },
        { "BMP run-length coded of no data", rle8({}), false },
        { "icon of its image in its directory", conCampo(ico16, 4, 2, 2), true },
        { "icon of its image past the bytes", conCampo(ico16, 14, ico16.size() - 21), false },
        { "icon of its offset past the bytes", conCampo(ico16, 18, ico16.size()), false },
        { "icon of its header past its image's length", conCampo(ico16, 14, 30), true },
        { "icon of its colours past its image's length", conCampo(ico16, 14, 40 + 1023), true },
        { "icon of 16 bits", conCampo(ico16, 22 + 14, 16, 2), false },
        { "icon of 3 bits", conCampo(ico16, 22 + 14, 3, 2), false },
        { "icon of 0 bits in its entry and header",
            conCampo(conCampo(ico16, 22 + 14, 0, 2), 12, 0, 2), false },
        { "icon 0 pixels wide", conCampo(conCampo(ico16, 6, 0, 1), 22 + 4, 0), false },
        { "icon 300 pixels wide", conCampo(conCampo(ico16, 6, 0, 1), 22 + 4, 300), false },
        { "icon of a negative height", conCampo(conCampo(ico16, 7, 0, 1), 22 + 8, -32), false },
        { "icon of 4 bits and 17 colours", conCampo(ico4, 22 + 32, 17), false },
        { "icon of 257 colours", conCampo(ico8, 22 + 32, 257), false },
        { "icon whose image is a PNG", icono(guardada(degradado(8, 8), "PNG")), true },
    };
    for (const auto &c : formas) {
        SCOPED_TRACE(c.caso);
        cubren(c.bytes);
        EXPECT_TRUE(walk(c.bytes).damaged);
        EXPECT_EQ(!leer(c.bytes, formatOf(c.bytes.left(8))).imagen.isNull(), c.qtLee);
    }
}

// The PNG of an icon whose first image is one, which Qt's icon reader reads as a PNG.
TEST(ImageFormats, AnIconsFirstImageIsReadAsThePngItIs)
{
    const QByteArray png = guardada(degradado(8, 8), "PNG");
    const QByteArray ico16 = guardada(degradado(16, 16), "ICO");
    const QByteArray dePng = icono(png);
    const struct
    {
        const char *caso;
        QByteArray bytes;
        QByteArray png; // none when there is none
    } casos[] = {
        { "icon of a PNG", dePng, png },
        { "icon of a PNG and a bitmap", juntos({ dePng, ico16 }), png },
        { "cursor of a PNG", juntos({ dePng }, 2), png },
        { "icon of a bitmap and a PNG", juntos({ ico16, dePng }), {} },
        { "icon of a PNG past the bytes", dePng.chopped(1), {} },
        { "icon of a PNG claiming 7 bytes", conCampo(dePng, 14, 7), {} },
        { "PNG", png, {} },
        { "bytes of no picture", QByteArray(30, '\0'), {} },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        MemoryBytes b(c.bytes);
        const std::unique_ptr<Bytes> p = pngOfIcon(b);
        ASSERT_EQ(p != nullptr, !c.png.isEmpty());
        if (!p)
            continue;
        EXPECT_EQ(p->size(), c.png.size());
        EXPECT_EQ(p->at(0, p->size()), c.png);
        EXPECT_EQ(leer(c.bytes, Format::Ico).imagen, QImage::fromData(c.png));
    }
}

// What headers claim of frames, palettes and icon entries leaves Qt's readers nothing to keep:
// the walk, the stream and its reading fit in a few megabytes. Qt's GIF reader keeps a size for
// every frame it is handed (16 MB for these 2,000,000).
TEST(ImageFormats, BigClaimsTakeNoMoreThanWhatTheyDecodeTo)
{
    if (testsupport::kConAsan)
        GTEST_SKIP() << testsupport::kSinSombra;
    const QByteArray marco = controlGrafico() + imagenGif(QRect(0, 0, 1, 1));
    const QByteArray bmp24 = guardada(degradado(7, 5), "BMP");
    const QByteArray ico16 = guardada(degradado(16, 16), "ICO");
    const struct
    {
        const char *caso;
        QByteArray bytes;
        QByteArray propia; // the picture without the claim
    } casos[] = {
        { "GIF of 2,000,000 frames", gif(QSize(1, 1), marco.repeated(2000000)),
            gif(QSize(1, 1), marco) },
        { "BMP of 24 bits claiming 2^31 colours", conCampo(bmp24, 46, qint64(1) << 31), bmp24 },
        { "icon of 65,535 entries", conEntradas(ico16, 65535), ico16 },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const Format formato = formatOf(c.propia.left(8));
        const QImage propia = leer(c.propia, formato).imagen;
        ASSERT_FALSE(propia.isNull());
        const testsupport::LimiteDirecciones limite(quint64(8) << 20);
        ASSERT_TRUE(limite.puesto());
        const Walk w = walk(c.bytes);
        EXPECT_TRUE(w.taken());
        EXPECT_LT(w.stream, 4096);
        const Leida leida = leer(flujo(c.bytes), formato);
        EXPECT_EQ(leida.tamano, w.size);
        EXPECT_EQ(leida.imagen, propia);
    }
}
