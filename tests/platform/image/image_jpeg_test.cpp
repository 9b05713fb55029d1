// JPEG through the door: what decoding it costs is read off its frame and scans before any
// decoder runs (the coefficients libjpeg keeps of the whole frame for a picture of several
// scans, the blocks its scans decode), a picture past kMemory, kHeld or kBlocks, or whose scans
// do not carry the coefficients it claims, is not taken, scan bytes past what a restart
// interval's blocks can need are not handed on, and frames and scans libjpeg refuses are damage.
// Genuine pictures of every coding libjpeg writes decode as Qt decodes them.
#include "platform/image/image_reader.h"
#include "tests/support/flujo_imagen.h"
#include "tests/support/imagenes_segmentos.h"
#include "tests/support/jpeg_hecho.h"
#include "tests/support/limite_direcciones.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace image;
using namespace imagenes_segmentos;
using jpeg_hecho::Hechura;
using jpeg_hecho::jpegHecho;

namespace {

// `jpeg` with its frame (the first SOF) claiming `s` pixels.
QByteArray conTamano(QByteArray jpeg, QSize s)
{
    qsizetype i = 2;
    while (i + 9 < jpeg.size()) {
        const int m = quint8(jpeg[i + 1]);
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            jpeg[i + 5] = char(s.height() >> 8);
            jpeg[i + 6] = char(s.height() & 0xFF);
            jpeg[i + 7] = char(s.width() >> 8);
            jpeg[i + 8] = char(s.width() & 0xFF);
            return jpeg;
        }
        i += 2 + (quint8(jpeg[i + 2]) << 8 | quint8(jpeg[i + 3]));
    }
    return {};
}

// The scans of `jpeg` (from its first SOS to its EOI), `veces` times over.
QByteArray conEscaneos(const QByteArray &jpeg, int veces)
{
    const qsizetype sos = jpeg.indexOf("\xFF\xDA");
    return jpeg.left(sos) + jpeg.mid(sos, jpeg.size() - 2 - sos).repeated(veces) + "\xFF\xD9";
}

// Where the `n`-th scan's data (from 1) starts in `jpeg`.
qsizetype datosDelEscaneo(const QByteArray &jpeg, int n = 1)
{
    qsizetype sos = -2;
    for (int i = 0; i < n; ++i)
        sos = jpeg.indexOf("\xFF\xDA", sos + 2);
    return sos + 2 + (quint8(jpeg[sos + 2]) << 8 | quint8(jpeg[sos + 3]));
}

// The length of the segment at `en` in `jpeg`, its marker included.
qsizetype largoDe(const QByteArray &jpeg, qsizetype en)
{
    return 2 + (quint8(jpeg[en + 2]) << 8 | quint8(jpeg[en + 3]));
}

// Where the parameters of the `n`-th scan of `jpeg` (its spectral selection, then its
// successive approximation) are.
qsizetype parametros(const QByteArray &jpeg, int n)
{
    return datosDelEscaneo(jpeg, n) - 3;
}

// A DQT segment of 8-bit tables, its tables of 16 bits.
QByteArray dqtDe16(const QByteArray &dqt)
{
    QByteArray tablas;
    for (qsizetype i = 4; i + 65 <= dqt.size(); i += 65) {
        tablas += char(0x10 | dqt[i]);
        for (int k = 1; k <= 64; ++k)
            tablas += QByteArray(1, '\0') + dqt[i + k];
    }
    return segmentoJpeg(0xDB, tablas);
}

// `jpeg` whose second scan, of AC coefficients (libjpeg decodes them whatever they hold), begins
// with `n` bytes of data: the frame it claims carried by its scans.
QByteArray conDatos(QByteArray jpeg, qint64 n)
{
    return jpeg.insert(datosDelEscaneo(jpeg, 2), QByteArray(qsizetype(n), '\x55'));
}

// A progressive picture of `componentes` sampled alike (`aritmetica` or Huffman-coded): a scan
// of their DC coefficients, then one of each component's AC ones in each of `bandas`.
Hechura enBandas(int componentes, bool aritmetica, int bandas)
{
    Hechura h { componentes, 1, 1, true, aritmetica };
    h.guion.push_back(jpeg_scan_info { componentes, { 0, 1, 2, 3 }, 0, 0, 0, 0 });
    for (int i = 0; i < bandas; ++i)
        for (int k = 0; k < componentes; ++k)
            h.guion.push_back(
                jpeg_scan_info { 1, { k }, 1 + 2 * i, i == bandas - 1 ? 63 : 2 + 2 * i, 0, 0 });
    return h;
}

// A progressive grey picture of 2,056 x 2,048 pixels (65,792 blocks) whose one scan, of its DC
// coefficients, adds 32,767 to them (a table of one code, 0, for 15 bits of difference, all of
// them 1) `bloques` times, a restart marker after each `reinicio` blocks when not 0.
QByteArray sumaDc(qint64 bloques, int reinicio)
{
    QByteArray datos;
    for (qint64 b = 0; b < bloques; ++b) {
        if (reinicio > 0 && b > 0 && b % reinicio == 0)
            datos += QByteArray(1, '\xFF') + char(0xD0 + (b / reinicio - 1) % 8);
        datos += QByteArray("\x7F\xFF\x00", 3);
    }
    const QByteArray frame("\x08\x08\x00\x08\x08\x01\x01\x11\x00", 9);
    const QByteArray tabla = QByteArray(1, '\0') + char(1) + QByteArray(15, '\0') + char(15);
    const QByteArray intervalo = reinicio > 0
        ? segmentoJpeg(0xDD, QByteArray(1, char(reinicio >> 8)) + char(reinicio & 0xFF))
        : QByteArray();
    return "\xFF\xD8" + segmentoJpeg(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01'))
        + segmentoJpeg(0xC2, frame) + segmentoJpeg(0xC4, tabla) + intervalo
        + segmentoJpeg(0xDA, QByteArray("\x01\x01\x00\x00\x00\x00", 6)) + datos + "\xFF\xD9";
}

// A progressive picture of `componentes`, the first sampled `h` x `v` times, of a photo's
// gradients and noise.
Hechura foto(int componentes, int h, int v)
{
    return Hechura { componentes, h, v, true, false, false, 0, true };
}

// A photo's sizes as the places that show it ask for them: the thumbnails fitted into 1,100 x
// 950 (never larger), the viewer whole (fitted into 4,096 x 4,096 when whole it is past
// kMemory), the mail preview whole, the printer and the report's page scaled into their boxes.
std::vector<std::pair<const char *, QSize>> lugares(QSize s, QImage::Format formato)
{
    const auto encajada = [&](QSize caja) { return s.scaled(caja, Qt::KeepAspectRatio); };
    const QSize entera = imageBytes(s, formato) <= kMemory ? s : encajada(QSize(4096, 4096));
    return {
        { "thumbnail", s.boundedTo(QSize(1100, 950)) == s ? s : encajada(QSize(1100, 950)) },
        { "viewer", entera },
        { "mail preview", s },
        { "printer", encajada(QSize(4724, 3149)) },
        { "report page", encajada(QSize(800, 800)) },
    };
}

// The largest photo of each sampling whose image is within kMemory.
const QSize kMayor(7680, 4368);

// A large progressive photo, made by the one test that reads it.
struct FotoGrande
{
    const char *nombre; // the test's
    const char *caso;
    QSize s;
    Hechura h;
};

void PrintTo(const FotoGrande &f, std::ostream *os)
{
    *os << f.caso;
}

const FotoGrande kFotosGrandes[] = {
    { "Of24Megapixels", "4:2:0 of 6,000 x 4,000", QSize(6000, 4000), foto(3, 2, 2) },
    { "Largest420", "4:2:0, the largest", kMayor, foto(3, 2, 2) },
    { "Largest422", "4:2:2, the largest", kMayor, foto(3, 2, 1) },
    { "Largest444", "4:4:4, the largest", kMayor, foto(3, 1, 1) },
    { "LargestGrey", "grey, the largest", kMayor, foto(1, 1, 1) },
    { "LargestCmyk", "CMYK, the largest", kMayor, foto(4, 1, 1) },
};

class LargeProgressivePhotos : public testing::TestWithParam<FotoGrande>
{
};

} // namespace

// A progressive DC scan adds each block's difference to its component's DC coefficient, and
// libjpeg refuses a sum past an int: the walk decodes such scans as libjpeg does, from each
// restart interval's start, and a picture whose sums pass it is damage; one whose sums stay
// within, or whose restart intervals begin anew before, is taken and decodes as Qt decodes it.
TEST(ImageJpeg, DcSumsPastAnIntAreDamage)
{
    const struct
    {
        const char *caso;
        qint64 bloques, reinicio;
        bool tomada;
    } casos[] = {
        { "65,538 blocks: 2,147,483,646", 65538, 0, true },
        { "65,539 blocks", 65539, 0, false },
        { "65,539 blocks in intervals of 40,000", 65539, 40000, true },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QByteArray bytes = sumaDc(c.bloques, int(c.reinicio));
        const Walk w = walk(bytes);
        EXPECT_EQ(w.taken(), c.tomada);
        EXPECT_EQ(w.damaged, !c.tomada);
        const QImage qt = deQt(bytes, "jpeg");
        EXPECT_EQ(qt.isNull(), !c.tomada);
        if (c.tomada) {
            EXPECT_EQ(ImageReader(bytes).read(), qt);
        }
    }
}

// Genuine pictures of each coding: taken as they are, decoded as Qt decodes them whole and
// scaled, the coefficients of a picture of several scans counted as libjpeg lays them out
// (every component's blocks, rounded up to its sampling, 128 bytes each).
TEST(ImageJpeg, WhatGenuinePicturesCostIsReadOffTheirFrameAndScans)
{
    const QSize s(64, 48);
    const struct
    {
        const char *caso;
        Hechura h;
        qint64 coeficientes;
    } casos[] = {
        { "baseline 4:2:0", {}, 0 },
        { "baseline 4:4:4", { 3, 1, 1 }, 0 },
        { "baseline grey", { 1, 1, 1 }, 0 },
        { "baseline, a restart interval of 1 MCU", { 3, 2, 2, false, false, false, 1 }, 0 },
        { "progressive 4:2:0", { 3, 2, 2, true }, (48 + 12 + 12) * 128 },
        { "progressive 4:4:4, a restart interval of 3", { 3, 1, 1, true, false, false, 3 },
            3 * 48 * 128 },
        { "progressive 4:1:1 of odd size", { 3, 4, 1, true }, (48 + 12 + 12) * 128 },
        { "progressive grey", { 1, 1, 1, true }, 48 * 128 },
        { "progressive CMYK", { 4, 1, 1, true }, 4 * 48 * 128 },
        { "a scan a component", { 3, 2, 2, false, false, true }, (48 + 12 + 12) * 128 },
        { "arithmetic", { 3, 2, 2, false, true }, 0 },
        { "arithmetic progressive", { 3, 2, 2, true, true }, (48 + 12 + 12) * 128 },
        { "CMYK", { 4, 1, 1 }, 0 },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QByteArray bytes = jpegHecho(s, c.h);
        const Walk w = walk(bytes);
        EXPECT_TRUE(w.taken());
        EXPECT_TRUE(w.asIs);
        EXPECT_EQ(w.size, s);
        EXPECT_EQ(w.decoding.held, c.coeficientes);
        EXPECT_EQ(w.decoding.scaling, Scaling::Jpeg);
        EXPECT_EQ(flujo(bytes), bytes);
        const QImage qt = deQt(bytes, "jpeg");
        ASSERT_FALSE(qt.isNull());
        EXPECT_EQ(ImageReader(bytes).read(), qt);
        EXPECT_EQ(ImageReader(bytes).read(QSize(16, 12)), deQt(bytes, "jpeg", QSize(16, 12)));
    }
}

// Genuine progressive photos of each sampling, written by libjpeg from a photo's gradients and
// noise, taken as they are and read through the door at the size each place asks for it, to the
// pixels Qt's own reader makes at that size.
TEST(ImageJpeg, GenuineProgressivePhotosReadAsQtReadsThem)
{
    const struct
    {
        const char *caso;
        QSize s;
        Hechura h;
    } casos[] = {
        { "4:2:0 of 1,600 x 1,200", QSize(1600, 1200), foto(3, 2, 2) },
        { "4:2:2 of 1,200 x 1,600", QSize(1200, 1600), foto(3, 2, 1) },
        { "4:4:4 of 2,000 x 1,000", QSize(2000, 1000), foto(3, 1, 1) },
        { "grey of 1,500 x 1,100", QSize(1500, 1100), foto(1, 1, 1) },
        { "CMYK of 1,000 x 700", QSize(1000, 700), foto(4, 1, 1) },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QByteArray bytes = jpegHecho(c.s, c.h);
        const Walk w = walk(bytes);
        ASSERT_TRUE(w.taken());
        EXPECT_TRUE(w.asIs);
        EXPECT_GT(w.decoding.held, 0);
        for (const auto &[lugar, tamano] : lugares(c.s, w.decoding.format)) {
            SCOPED_TRACE(lugar);
            const QImage qt = deQt(bytes, "jpeg", tamano == c.s ? QSize() : tamano);
            ASSERT_EQ(qt.size(), tamano);
            EXPECT_EQ(ImageReader(bytes).read(tamano), qt);
        }
    }
}

// Large progressive photos show whole as Qt's reader shows them: a 24 MP one, and of each
// sampling the largest: 7,680 x 4,368, whose image is within kMemory as Qt's allocation limit
// counts it, at least 4 bytes a pixel (a grey one too), 8 rows more past it. A test a photo.
TEST_P(LargeProgressivePhotos, ShowWhole)
{
    if (testsupport::kConAsan)
        GTEST_SKIP() << testsupport::kSinSombra;
    ASSERT_LE(imageBytes(kMayor, QImage::Format_RGB32), kMemory);
    ASSERT_GT(imageBytes(kMayor + QSize(0, 8), QImage::Format_RGB32), kMemory);
    const FotoGrande &c = GetParam();
    const QByteArray bytes = jpegHecho(c.s, c.h);
    const Walk w = walk(bytes);
    ASSERT_TRUE(w.taken());
    EXPECT_EQ(readSize(w, {}), c.s);
    const QImage qt = deQt(bytes, "jpeg");
    ASSERT_EQ(qt.size(), c.s);
    EXPECT_EQ(ImageReader(bytes).read(), qt);
}

INSTANTIATE_TEST_SUITE_P(ImageJpeg, LargeProgressivePhotos, testing::ValuesIn(kFotosGrandes),
    [](const testing::TestParamInfo<FotoGrande> &i) { return std::string(i.param.nombre); });

// A frame whose coefficients libjpeg keeps whole is held to kHeld, and past 16 MiB its scans
// must carry it (past kMemory with arithmetic coding): their data at least a bit a block of the
// frame. A few hundred bytes claiming a frame of up to 14,142 pixels a side (1.6 GB of
// coefficients in CMYK) are not taken, and cost nothing to walk and read; the same frames whose
// scans carry them are, up to kHeld; up to 16 MiB (kMemory with arithmetic coding) a frame need
// not be carried, and a cut picture decodes as Qt decodes it.
TEST(ImageJpeg, AFramesCoefficientsAreHeldToTheBudget)
{
    if (testsupport::kConAsan)
        GTEST_SKIP() << testsupport::kSinSombra;
    const QByteArray color = jpegHecho(QSize(16, 16), { 3, 1, 1, true });
    const QByteArray cmyk = jpegHecho(QSize(16, 16), { 4, 1, 1, true });
    const QByteArray gris = jpegHecho(QSize(16, 16), { 1, 1, 1, true });
    // Of four scans, so that a frame at kHeld is within kBlocks.
    const QByteArray cuatro = jpegHecho(QSize(16, 16), enBandas(3, false, 1));
    const QByteArray aritmetica = jpegHecho(QSize(16, 16), enBandas(1, true, 30));
    ASSERT_EQ(aritmetica.count("\xFF\xDA"), 31);
    const QByteArray aritmeticaDe2 = jpegHecho(QSize(16, 16), enBandas(1, true, 1));
    const QByteArray foto = jpegHecho(QSize(1024, 768), { 3, 2, 2, true, false, false, 0, true });
    // A 4:4:4 frame of s x s pixels has 3 blocks of 128 bytes of coefficients an 8 x 8 square.
    const auto bloques = [](qint64 s) { return 3 * (s / 8) * (s / 8); };
    qint64 borde = 8;
    while (bloques(borde + 8) * 128 <= kHeld)
        borde += 8;
    const auto cuadro
        = [](const QByteArray &jpeg, qint64 s) { return conTamano(jpeg, QSize(int(s), int(s))); };
    const struct
    {
        const char *caso;
        QByteArray bytes;
        bool tomada;
        bool leida; // read at 100 x 100 under an address limit
    } casos[] = {
        { "4:4:4 of 2,048 a side, carried", conDatos(cuadro(color, 2048), bloques(2048) / 8), true,
            true },
        { "4:4:4 of 2,048 a side", cuadro(color, 2048), false, true },
        { "4:4:4 at kHeld, carried", conDatos(cuadro(cuatro, borde), bloques(borde) / 8), true,
            false },
        { "4:4:4 past kHeld, carried", conDatos(cuadro(cuatro, borde + 8), bloques(borde + 8) / 8),
            false, true },
        { "4:4:4 of 8,192 a side", cuadro(color, 8192), false, true },
        { "CMYK of 5,792 a side", cuadro(cmyk, 5792), false, true },
        { "CMYK of 14,142 a side", cuadro(cmyk, 14142), false, true },
        { "grey of 8,000 a side", cuadro(gris, 8000), false, true },
        // 1,024 x 1,024 blocks of 128 bytes are kMemory, 1,025 x 1,025 past it.
        { "grey of 8,000 a side, arithmetic, 31 scans", cuadro(aritmetica, 8000), true, false },
        { "grey of 8,192 a side, arithmetic", cuadro(aritmeticaDe2, 8192), true, true },
        { "grey of 8,200 a side, arithmetic", cuadro(aritmeticaDe2, 8200), false, true },
        // 362 x 362 blocks of 128 bytes are within 16 MiB, 363 x 363 past it.
        { "grey of 2,896 a side", cuadro(gris, 2896), true, true },
        { "grey of 2,904 a side", cuadro(gris, 2904), false, true },
        { "a 4:2:0 photo of 1,024 x 768 cut in its third scan",
            foto.left(datosDelEscaneo(foto, 3) + 500), true, true },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QImage qt = c.tomada && c.leida ? deQt(c.bytes, "jpeg", QSize(100, 100)) : QImage();
        const testsupport::LimiteDirecciones limite(
            c.tomada ? kMemory + (qint64(96) << 20) : qint64(32) << 20);
        ASSERT_TRUE(limite.puesto());
        ImageReader lector(c.bytes);
        ASSERT_EQ(lector.taken(), c.tomada);
        EXPECT_FALSE(lector.walk().damaged && c.tomada);
        EXPECT_GT(lector.walk().decoding.held, 0);
        if (!c.leida)
            continue;
        const QImage leida = lector.read(QSize(100, 100));
        EXPECT_EQ(leida.isNull(), !c.tomada);
        if (c.tomada) {
            ASSERT_FALSE(qt.isNull());
            EXPECT_EQ(leida, qt);
        }
    }
}

// Blank pages libjpeg writes with arithmetic coding take a few hundred bytes, far less than a bit
// a block of their frame: their coefficients, past 16 MiB, are taken uncarried up to kMemory, and
// the pages read as Qt reads them: white.
TEST(ImageJpeg, BlankArithmeticCodedPagesAreTaken)
{
    // Progressive: a scan of the DC coefficients, then one of each component's AC ones (without
    // successive approximation, whose DC refinement codes a bit a block); else a scan a component.
    const auto blanca = [](int componentes, int muestreo, bool progresiva) {
        Hechura h = progresiva ? enBandas(componentes, true, 1)
                               : Hechura { componentes, 1, 1, false, true, true };
        h.h = h.v = muestreo;
        h.blanca = true;
        return h;
    };
    const struct
    {
        const char *caso;
        QSize s;
        Hechura h;
        QSize leida; // whole when not valid
    } casos[] = {
        { "grey page of 2,550 x 3,300, progressive", QSize(2550, 3300), blanca(1, 1, true),
            QSize(850, 1100) },
        { "colour page of 2,550 x 3,300, progressive", QSize(2550, 3300), blanca(3, 2, true),
            QSize(850, 1100) },
        { "6,000 x 4,000, progressive", QSize(6000, 4000), blanca(3, 2, true), QSize() },
        { "6,000 x 4,000, a scan a component", QSize(6000, 4000), blanca(3, 2, false),
            QSize(750, 500) },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QByteArray bytes = jpegHecho(c.s, c.h);
        EXPECT_LT(bytes.size(), 1024);
        const Walk w = walk(bytes);
        EXPECT_GT(w.decoding.held, qint64(16) << 20);
        ASSERT_TRUE(w.taken());
        EXPECT_TRUE(w.asIs);
        const QImage qt = deQt(bytes, "jpeg", c.leida);
        ASSERT_EQ(qt.size(), c.leida.isValid() ? c.leida : c.s);
        QImage blanco(qt.size(), qt.format());
        blanco.fill(Qt::white);
        EXPECT_EQ(qt, blanco);
        EXPECT_EQ(ImageReader(bytes).read(c.leida), qt);
    }
}

// Every scan is worked over its components' blocks: scans repeated past kBlocks leave the
// picture untaken, whatever the frame's size; a few do not.
TEST(ImageJpeg, ScansPastTheWorkBoundAreNotTaken)
{
    const QByteArray pequena = jpegHecho(QSize(16, 16), { 3, 2, 2, true });
    // Its frame carried by its scans' data, a bit a block.
    const QByteArray grande = conDatos(
        conTamano(jpegHecho(QSize(16, 16), { 1, 1, 1, true }), QSize(8192, 4096)), 1024 * 512 / 8);
    const struct
    {
        const char *caso;
        QByteArray bytes;
        bool tomada;
    } casos[] = {
        { "16 x 16, its scans twice", conEscaneos(pequena, 2), true },
        { "16 x 16, its scans 20,000 times", conEscaneos(pequena, 20000), false },
        { "8,192 x 4,096 grey, its scans", grande, true },
        { "8,192 x 4,096 grey, its scans 50 times", conEscaneos(grande, 50), false },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const Walk w = walk(c.bytes);
        EXPECT_FALSE(w.damaged);
        EXPECT_EQ(w.taken(), c.tomada);
        EXPECT_EQ(w.decoding.blocks <= kBlocks, c.tomada);
    }
}

// Bytes in a scan past what its blocks can need are no decoder's: they are left out of the
// stream, interval by interval, and the picture decodes to the same pixels.
TEST(ImageJpeg, ScanBytesPastWhatTheBlocksCanNeedAreCut)
{
    const QByteArray relleno(300000, '\x55');
    const QByteArray base = jpegHecho(QSize(16, 16), {});
    const QByteArray reinicios = jpegHecho(QSize(64, 48), { 3, 2, 2, false, false, false, 2 });
    const QByteArray progresiva = jpegHecho(QSize(16, 16), { 3, 2, 2, true });
    const QByteArray aritmetica = jpegHecho(QSize(16, 16), { 3, 2, 2, false, true });
    const qsizetype primerReinicio = reinicios.indexOf("\xFF\xD0");
    ASSERT_GT(primerReinicio, 0);
    const qsizetype finDelPrimero = progresiva.indexOf("\xFF", datosDelEscaneo(progresiva));
    const struct
    {
        const char *caso;
        QByteArray bytes;
        QByteArray propia; // the same picture without the bytes no decoder reads
    } casos[] = {
        { "baseline, 300 KB before its EOI", base.chopped(2) + relleno + "\xFF\xD9", base },
        { "restart intervals, 300 KB in the first",
            QByteArray(reinicios).insert(primerReinicio, relleno), reinicios },
        { "restart intervals, restart markers after the last",
            reinicios.chopped(2) + "\xFF\xD3\x12\x34\xFF\xD4\xFF\xD9", reinicios },
        { "progressive, 300 KB after its first scan",
            QByteArray(progresiva).insert(finDelPrimero, relleno), progresiva },
        { "arithmetic, 300 KB before its EOI", aritmetica.chopped(2) + relleno + "\xFF\xD9",
            aritmetica },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const Walk w = walk(c.bytes);
        ASSERT_TRUE(w.taken());
        EXPECT_FALSE(w.asIs);
        EXPECT_EQ(kept(w), Kept::WithMetadata);
        const QByteArray corriente = flujo(c.bytes);
        EXPECT_LT(corriente.size(), c.propia.size() + 128 * 1024);
        // The stream walks to itself, and decodes to the pixels of the bytes themselves.
        const Walk otra = walk(corriente);
        EXPECT_TRUE(otra.taken() && otra.asIs);
        EXPECT_EQ(flujo(corriente), corriente);
        EXPECT_EQ(ImageReader(c.bytes).read(), deQt(c.bytes, "jpeg"));
        EXPECT_EQ(ImageReader(c.bytes).read(), deQt(c.propia, "jpeg"));
    }
}

// Hundreds of megabytes of scan data a 16 x 16 picture does not need, read from a file: the
// walk and the read fit in a small address space, the stream is the picture's.
TEST(ImageJpeg, ScanDataTheFrameDoesNotNeedTakesNoMemory)
{
    if (testsupport::kConAsan)
        GTEST_SKIP() << testsupport::kSinSombra;
    const QByteArray base = jpegHecho(QSize(16, 16), {});
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("grande.jpg")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    constexpr qint64 kRelleno = qint64(256) << 20; // zeros, of no disk: a sparse file
    ASSERT_EQ(f.write(base.chopped(2)), base.size() - 2);
    ASSERT_TRUE(f.seek(base.size() - 2 + kRelleno));
    ASSERT_EQ(f.write("\xFF\xD9", 2), 2);
    ASSERT_TRUE(f.flush());
    const testsupport::LimiteDirecciones limite(qint64(64) << 20);
    ASSERT_TRUE(limite.puesto());
    ImageReader lector(f);
    ASSERT_TRUE(lector.taken());
    EXPECT_LT(lector.walk().stream, base.size() + 64 * 1024);
    EXPECT_EQ(lector.read(), deQt(base, "jpeg"));
}

// The segments and scans libjpeg refuses with an error, as it reads them: each is damage, no
// decoder is handed it, and Qt's own reader reads nothing of it either. Frames: of a coding, a
// precision, a size, a sampling or a number of components libjpeg or Qt's reader does not take,
// or a second; tables: of a number or length libjpeg does not read, a Huffman table it does not
// build, a DC difference past 15 bits, conditioning out of its bounds; scans: of components the
// frame has not, or not as libjpeg finds them, of tables not defined, of progression parameters
// libjpeg refuses, a second in a picture of one; and markers libjpeg does not know.
TEST(ImageJpeg, WhatLibjpegRefusesIsDamage)
{
    const QByteArray base = jpegHecho(QSize(16, 16), {});
    const QByteArray progresiva = jpegHecho(QSize(16, 16), { 3, 2, 2, true });
    const QByteArray aritmetica = jpegHecho(QSize(16, 16), { 3, 2, 2, true, true });
    const qsizetype sof = base.indexOf("\xFF\xC0");
    const qsizetype sos = base.indexOf("\xFF\xDA");
    const qsizetype dqt = base.indexOf("\xFF\xDB");
    const qsizetype dht = base.indexOf("\xFF\xC4"); // of the DC table 0, the first scan's
    ASSERT_TRUE(sof > 0 && sos > 0 && dqt > 0 && dht > 0);
    ASSERT_EQ(base[dht + 4], '\0');
    const auto con = [&](qsizetype en, QByteArray valor, const QByteArray &de = {}) {
        return QByteArray(de.isNull() ? base : de).replace(en, valor.size(), valor);
    };
    const QByteArray frame
        = base.mid(sof, 2 + (quint8(base[sof + 2]) << 8 | quint8(base[sof + 3])));
    // The DC table 0's counts of codes of each length, 2 more of length 1 and 2 fewer of a
    // longer one: a code of all ones.
    QByteArray unos = base.mid(dht + 5, 16);
    unos[0] = char(unos[0] + 2);
    unos[unos.indexOf(QByteArray(1, '\x05'))] = 3;
    ASSERT_EQ(unos.left(3), QByteArray("\x02\x01\x03", 3));
    // The first scan's parameters (spectral selection, successive approximation) of each.
    const qsizetype dc = parametros(progresiva, 1), ac = parametros(progresiva, 2);
    const qsizetype dcAritmetica = parametros(aritmetica, 1);
    const QByteArray segundoEscaneo = base.mid(sos, 14) + QByteArray(8, '\x55');
    const struct
    {
        const char *caso;
        QByteArray bytes;
    } casos[] = {
        { "lossless", con(sof + 1, "\xC3") },
        { "hierarchical", con(sof + 1, "\xC5") },
        { "JPG", con(sof + 1, "\xC8") },
        { "12-bit samples", con(sof + 4, "\x0C") },
        { "0 pixels high", con(sof + 5, QByteArray(2, '\0')) },
        { "65,501 pixels wide", con(sof + 7, "\xFF\xDD") },
        { "a component sampled 0 times", con(sof + 11, QByteArray(1, '\x02')) },
        { "a component sampled 5 times", con(sof + 11, "\x52") },
        { "sampled 3 and 2 times: not a whole fraction",
            con(sof + 11, QByteArray("\x32\x00\x02\x21", 4)) },
        { "11 components", con(sof + 9, "\x0B") },
        { "2 components", jpegHecho(QSize(16, 16), { 2, 1, 1 }) },
        { "5 components", jpegHecho(QSize(16, 16), { 5, 1, 1, false, false, true }) },
        { "a second frame", QByteArray(base).insert(sos, frame) },
        { "a quantisation table not defined", con(sof + 12, "\x03") },
        { "a quantisation table numbered 4", con(sof + 12, "\x04") },
        { "a DQT of table 4", con(dqt + 4, "\x04") },
        { "a DQT a byte short of its table", con(dqt + 3, QByteArray(1, char(base[dqt + 3] - 1))) },
        { "a DHT of class 2", con(dht + 4, "\x20") },
        { "a DHT of table 4", con(dht + 4, "\x04") },
        { "a DHT a byte past its tables", con(dht + 3, QByteArray(1, char(base[dht + 3] + 1))) },
        { "a DHT of more values than its bytes", con(dht + 5, "\xFF") },
        { "a Huffman table with a code of all ones", con(dht + 5, unos) },
        { "a DC difference of 16 bits", con(dht + 21, "\x10") },
        { "a scan of Huffman tables not defined", con(sos + 6, "\x22") },
        { "a scan before the frame", QByteArray(base).insert(2, base.mid(sos, 14)) },
        { "a scan of a component the frame has not", con(sos + 5, "\x09") },
        { "a scan of one component twice", con(sos + 7, "\x01") },
        { "a scan of the components out of the frame's order",
            con(sos + 5, QByteArray("\x02\x11\x01\x00", 4)) },
        { "a second scan in a picture of one",
            QByteArray(base).insert(base.size() - 2, segundoEscaneo) },
        { "a progressive DC scan of AC coefficients", con(dc + 1, "\x05", progresiva) },
        { "an AC scan of three components", con(dc, "\x01\x3F", progresiva) },
        { "an AC band past 63", con(ac + 1, "\x40", progresiva) },
        { "an AC band from its end to its start", con(ac, "\x05\x01", progresiva) },
        { "a refinement by two bits", con(dc + 2, "\x20", progresiva) },
        { "a point transform of 14 bits", con(dc + 2, "\x0E", progresiva) },
        { "arithmetic, a DC scan of AC coefficients", con(dcAritmetica + 1, "\x05", aritmetica) },
        { "arithmetic, a point transform of 14 bits", con(dcAritmetica + 2, "\x0E", aritmetica) },
        { "a DAC of table 32", QByteArray(base).insert(sos, segmentoJpeg(0xCC, "\x20\x05")) },
        { "a DAC bound below its lower one",
            QByteArray(base).insert(sos, segmentoJpeg(0xCC, QByteArray("\x00\x05", 2))) },
        { "a DAC of an odd length",
            QByteArray(base).insert(sos, segmentoJpeg(0xCC, QByteArray(1, '\0'))) },
        { "a restart interval of 3 bytes",
            QByteArray(base).insert(sos, QByteArray("\xFF\xDD\x00\x05\x00\x01\x00", 7)) },
        { "EOI before any scan", base.left(sos) + "\xFF\xD9" },
        { "JPG0 before the scan", QByteArray(base).insert(sos, segmentoJpeg(0xF0, "ab")) },
        { "JPG13 after the scan",
            QByteArray(base).insert(base.size() - 2, segmentoJpeg(0xFD, "ab")) },
        { "DHP", QByteArray(base).insert(sos, segmentoJpeg(0xDE, "ab")) },
        { "a reserved marker", QByteArray(base).insert(sos, segmentoJpeg(0x02, "ab")) },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_TRUE(walk(c.bytes).damaged);
        EXPECT_FALSE(ImageReader(c.bytes).taken());
        EXPECT_TRUE(deQt(c.bytes, "jpeg").isNull());
    }
}

// What libjpeg reads past with no error, or a warning alone, is taken, and decodes as Qt
// decodes it: tables of a sequential picture left to libjpeg's own, of 16-bit quantisation, a
// quantisation table defined after the first scan for a component scanned later, Huffman tables
// defined between scans, a scan's components from a later place in the frame, a sequential
// scan's parameters not 0 to 63, markers and segments libjpeg passes over.
TEST(ImageJpeg, WhatLibjpegTakesIsTaken)
{
    const QByteArray base = jpegHecho(QSize(16, 16), {});
    const QByteArray separadas = jpegHecho(QSize(24, 16), { 3, 1, 1, false, false, true });
    // A scan of the luma, then one of both chromas.
    Hechura dos { 3, 1, 1 };
    dos.guion
        = { jpeg_scan_info { 1, { 0 }, 0, 63, 0, 0 }, jpeg_scan_info { 2, { 1, 2 }, 0, 63, 0, 0 } };
    const QByteArray cromas = jpegHecho(QSize(24, 16), dos);
    const qsizetype sos = base.indexOf("\xFF\xDA");
    const qsizetype segundo = separadas.indexOf("\xFF\xDA", separadas.indexOf("\xFF\xDA") + 2);
    const qsizetype deCromas = cromas.indexOf("\xFF\xDA", cromas.indexOf("\xFF\xDA") + 2);
    // libjpeg writes each table in a segment of its own.
    QByteArray sinTablas = base, dieciseis = base, tardia = separadas;
    for (qsizetype t; (t = sinTablas.indexOf("\xFF\xC4")) > 0;)
        sinTablas.remove(t, largoDe(sinTablas, t));
    const qsizetype dqt = base.indexOf("\xFF\xDB");
    dieciseis.replace(dqt, largoDe(base, dqt), dqtDe16(base.mid(dqt, largoDe(base, dqt))));
    const qsizetype croma = separadas.indexOf(QByteArray("\xFF\xDB\x00\x43\x01", 5));
    ASSERT_GT(croma, 0);
    tardia.insert(segundo, tardia.mid(croma, 69)).remove(croma, 69);
    const struct
    {
        const char *caso;
        QByteArray bytes;
    } casos[] = {
        { "baseline, its Huffman tables libjpeg's own", sinTablas },
        { "16-bit quantisation", dieciseis },
        { "a chroma quantisation table after the first scan", tardia },
        { "progressive, Huffman tables between its scans",
            jpegHecho(QSize(16, 16), { 3, 2, 2, true }) },
        { "a scan of the chromas, the second first",
            QByteArray(cromas).replace(deCromas + 5, 4, "\x03\x11\x02\x11") },
        { "a sequential scan of the DC coefficients alone",
            QByteArray(base).replace(sos + 12, 1, QByteArray(1, '\0')) },
        { "DNL, TEM and a restart marker before the scan",
            QByteArray(base).insert(
                sos, segmentoJpeg(0xDC, QByteArray("\x00\x10", 2)) + "\xFF\x01\xFF\xD3") },
        { "conditioning in a Huffman-coded picture",
            QByteArray(base).insert(sos, segmentoJpeg(0xCC, QByteArray("\x00\x10\x10\x05", 4))) },
        { "a DHT of an unused table of a code of all ones",
            QByteArray(base).insert(sos,
                segmentoJpeg(0xC4, QByteArray("\x03\x03", 2) + QByteArray(15, '\0') + "abc")) },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const Walk w = walk(c.bytes);
        EXPECT_TRUE(w.taken());
        const QImage qt = deQt(c.bytes, "jpeg");
        ASSERT_FALSE(qt.isNull());
        EXPECT_EQ(ImageReader(c.bytes).read(), qt);
    }
}
