// A picture's own bytes, held once an export: pictures followed by bytes of no use (a PNG after
// its IEND, a baseline and a progressive JPEG after their EOI) keep only their own in every
// export and in a saved report opened and saved again, each its number as saved; a picture in
// many group headers is one file of the spreadsheet's package (over several sheets) and the
// same text in every place of HTML and RTF; a JPEG of more than 33 megapixels with a fill byte
// goes into the spreadsheet and decodes; the spreadsheet's pictures are held to the budget; and
// a picture's metadata (text chunks, comments, camera and editor segments) takes no memory when
// it is opened and exported, goes out byte for byte below kMetadatosMaximos and is left out past
// it, the picture's pixels and colours as they were; a saved report of many copies of a picture
// at the engine's bounds, the same bytes or distinct ones, judges each picture once; and cells of
// the same picture in other bytes keep its bytes once.
#include "outside/motorrep/exportar.h"
#include "outside/motorrep/lienzo.h"
#include "outside/motorrep/reporte.h"
#include "platform/image/image_reader.h"
#include "platform/image/image_work.h"
#include "tests/outside/motorrep/guardados_grandes.h"
#include "tests/outside/motorrep/hojas_xlsx.h"
#include "tests/outside/motorrep/imagenes_hechas.h"
#include "tests/support/flujo_imagen.h"
#include "tests/support/gif_hecho.h"
#include "tests/support/imagenes_segmentos.h"
#include "tests/support/jpeg_hecho.h"
#include "tests/support/limite_direcciones.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

using namespace MotorRep;
using imagenes_hechas::imagenesEnGrupos;
using imagenes_hechas::pngNegro;
using testsupport::errorText;
using testsupport::S;

namespace {

QByteArray guardar(const char *formato, bool progresiva = false)
{
    QImage im(48, 32, QImage::Format_RGB32);
    im.fill(Qt::darkRed);
    QPainter(&im).fillRect(0, 0, 24, 16, Qt::yellow);
    return imagenes_segmentos::guardada(im, formato, progresiva);
}

// Bytes after a picture that hold markers and chunks of their own: another JPEG and PNG.
QByteArray basura()
{
    return guardar("JPEG") + guardar("PNG") + QByteArray(70000, '\0');
}

// The texts of an export between each `abre` and the next `cierra`.
QList<QByteArray> entre(const QByteArray &texto, const QByteArray &abre, const QByteArray &cierra)
{
    QList<QByteArray> r;
    for (qsizetype i = texto.indexOf(abre); i >= 0; i = texto.indexOf(abre, i + 1)) {
        const qsizetype desde = i + abre.size();
        r << texto.mid(desde, texto.indexOf(cierra, desde) - desde);
    }
    return r;
}

// The pictures' bytes each place of an HTML or RTF export shows.
QList<QByteArray> enHtml(const QString &html)
{
    QList<QByteArray> r;
    for (const QByteArray &b : entre(testsupport::readFile(html), ";base64,", "\""))
        r << QByteArray::fromBase64(b);
    return r;
}
QList<QByteArray> enRtf(const QString &rtf)
{
    QList<QByteArray> r;
    for (QByteArray b : entre(testsupport::readFile(rtf), "blip\\picw", "}"))
        r << QByteArray::fromHex(b.mid(b.indexOf('\n')).replace('\n', ""));
    return r;
}

// The saved report `guardado` exported beside it (its name, `extension`) under an address limit
// of 300 MB, without error.
QString exportarEn300MB(const QString &guardado, int tipo, const char *extension)
{
    const QString salida = QFileInfo(guardado).path() + u'/'
        + QFileInfo(guardado).completeBaseName() + u'.' + QLatin1String(extension);
    const testsupport::LimiteDirecciones limite(quint64(300) << 20);
    EXPECT_TRUE(limite.puesto());
    EXPECT_EQ(errorText([&] { exportarArchivo(guardado, salida, tipo); }), QString());
    return salida;
}

// The lengths of some pictures' bytes, for a failure's message.
std::string largos(const QList<QByteArray> &l)
{
    std::string r;
    for (const QByteArray &b : l)
        r += std::to_string(b.size()) + ' ';
    return r;
}

// The places of the HTML and RTF exports of `guardado` show `todas`, in order.
void enCadaLugar(const QString &guardado, const QList<QByteArray> &todas)
{
    const QList<QByteArray> h = enHtml(exportarEn300MB(guardado, TipoHtml, "html"));
    EXPECT_TRUE(h == todas) << largos(h);
    const QList<QByteArray> r = enRtf(exportarEn300MB(guardado, TipoRtf, "rtf"));
    EXPECT_TRUE(r == todas) << largos(r);
}

} // namespace

// Read from cells and from a saved report (after a damaged picture, so its number is 1), each
// picture keeps its own bytes, which every export carries in each place that shows it and a
// saved report keeps; the same picture with other bytes after it is the same picture.
TEST(ImagenPropia, BytesAfterAPicturesEndAreNotKept)
{
    testsupport::ProgramFolder carpeta;
    const auto restaurar = qScopeGuard([] { setFilasHojaXlsx(1048576); });
    const struct
    {
        const char *caso;
        QByteArray propia;
    } casos[] = {
        { "png", guardar("PNG") },
        { "jpeg", guardar("JPEG") },
        { "progressive jpeg", guardar("JPEG", true) },
    };
    constexpr int kGrupos = 12;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QByteArray conCola = c.propia + basura();
        TablaImagenes t;
        ASSERT_EQ(t.agregar(conCola), 0);
        EXPECT_TRUE(t.imagen(0)->datos == c.propia);
        EXPECT_EQ(t.agregar(c.propia), 0);

        const QString guardado = carpeta.filePath(S("cola.rpt"));
        testsupport::writeFile(
            guardado, imagenesEnGrupos({ QByteArray("roto"), conCola }, 2 * kGrupos, 1));
        const Documento d = abrirDocumento(guardado);
        ASSERT_EQ(d.imagenes.size(), 2);
        EXPECT_EQ(d.imagenes.imagen(0), nullptr);
        ASSERT_NE(d.imagenes.imagen(1), nullptr);
        EXPECT_TRUE(d.imagenes.imagen(1)->datos == c.propia);

        const QList<QByteArray> todas(kGrupos, c.propia);
        const QString html = carpeta.filePath(S("cola.html"));
        exportarArchivo(guardado, html, TipoHtml);
        const QList<QByteArray> h = enHtml(html);
        EXPECT_TRUE(h == todas) << largos(h);
        const QString rtf = carpeta.filePath(S("cola.rtf"));
        exportarArchivo(guardado, rtf, TipoRtf);
        const QList<QByteArray> r = enRtf(rtf);
        EXPECT_TRUE(r == todas) << largos(r);
        // Sheets of 10 rows: a header and its picture go on in the next.
        setFilasHojaXlsx(10);
        const QString xlsx = carpeta.filePath(S("cola.xlsx"));
        exportarArchivo(guardado, xlsx, TipoXlsx);
        qsizetype lugares = 0;
        const QList<motorrep_test::HojaXlsx> hojas = motorrep_test::hojasXlsx(xlsx);
        for (const motorrep_test::HojaXlsx &h : hojas)
            lugares += h.imagenes.size();
        EXPECT_GT(hojas.size(), 2);
        EXPECT_EQ(lugares, kGrupos);
        const QList<QByteArray> medios = motorrep_test::mediosXlsx(xlsx).values();
        EXPECT_TRUE(medios == QList<QByteArray> { c.propia }) << largos(medios);
        setFilasHojaXlsx(1048576);
        const QString pdf = carpeta.filePath(S("cola.pdf"));
        exportarArchivo(guardado, pdf, TipoPdf);
        if (c.propia.startsWith("\xFF\xD8")) { // passed to the PDF as it is
            EXPECT_EQ(testsupport::readFile(pdf).count(c.propia + "\nendstream"), 1);
        }

        const QString otra = carpeta.filePath(S("otra.rpt"));
        exportarArchivo(guardado, otra, TipoReporte);
        EXPECT_LT(QFileInfo(otra).size(), basura().size());
        EXPECT_TRUE(abrirDocumento(otra).imagenes.imagen(1)->datos == c.propia);
    }
}

// More than 33 megapixels of colour take more than Qt's default bound to decode: such a JPEG
// with a fill byte goes into the spreadsheet, its header mended and undecoded, and the preview
// and the printer decode it no larger than they show it.
TEST(ImagenPropia, JpegOfMoreThan33MegapixelsWithAFillByteGoesIntoTheSpreadsheet)
{
    testsupport::ProgramFolder carpeta;
    const QByteArray jpeg = imagenes_hechas::jpegUniforme(7000, 5000, 3);
    const QString guardado = carpeta.filePath(S("grande.rpt"));
    testsupport::writeFile(guardado, imagenesEnGrupos({ imagenes_hechas::conRelleno(jpeg) }, 3));
    const QString xlsx = carpeta.filePath(S("grande.xlsx"));
    exportarArchivo(guardado, xlsx, TipoXlsx);
    const QList<QByteArray> medios = motorrep_test::mediosXlsx(xlsx).values();
    EXPECT_TRUE(medios == QList<QByteArray> { jpeg }) << largos(medios);
    const QList<motorrep_test::HojaXlsx> hojas = motorrep_test::hojasXlsx(xlsx);
    ASSERT_EQ(hojas.size(), 1);
    EXPECT_EQ(hojas[0].imagenes.size(), 3);

    const Documento d = abrirDocumento(guardado);
    ASSERT_NE(d.imagenes.imagen(0), nullptr);
    const QImage img = d.imagenes.imagen(0)->decodificar(QSize(800, 800));
    EXPECT_EQ(img.size(), QSize(800, 571));
    QImage hoja(200, 200, QImage::Format_RGB32);
    hoja.fill(Qt::white);
    {
        QPainter p(&hoja);
        image::Meter medidor;
        LienzoQt l(p, medidor);
        l.imagen(*d.imagenes.imagen(0), QRectF(0, 0, 140, 100));
    }
    EXPECT_NE(hoja.pixel(70, 50), qRgb(255, 255, 255));
    EXPECT_EQ(hoja.pixel(170, 150), qRgb(255, 255, 255));
}

// What the spreadsheet's pictures keep until it is written is charged on top of the layout: with
// room for half its places a report is error 7 and leaves no file (nor work file), with room for
// them all it is written; HTML and RTF hold none of it.
TEST(ImagenPropia, SpreadsheetPicturesPastTheBudgetAreRefusedLeavingNoFile)
{
    testsupport::ProgramFolder carpeta;
    constexpr int kGrupos = 200;
    const QString guardado = carpeta.filePath(S("logos.rpt"));
    testsupport::writeFile(guardado, imagenesEnGrupos({ guardar("PNG") }, kGrupos));
    const Documento d = abrirDocumento(guardado);
    quint64 maquetado = 0;
    {
        Maquetado m(d);
        m.terminar();
        maquetado = m.memoria();
    }
    const QString salida = carpeta.filePath(S("salida"));
    ASSERT_TRUE(QDir().mkpath(salida));
    // A place's record holds its work file's name: the target's and a suffix.
    const quint64 porLugar = coste::kLugarXlsx + quint64(salida.size()) + 32;
    const quint64 poca = kGrupos / 2 * coste::kLugarXlsx;
    const struct
    {
        int tipo;
        quint64 libre;
        bool escrito;
    } casos[] = {
        { TipoXlsx, poca, false },
        { TipoXlsx, kGrupos * porLugar + coste::kImagenXlsx + 4 * porLugar, true },
        { TipoHtml, poca, true },
        { TipoRtf, poca, true },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tipo);
        // The template charged the rest of the budget, as a larger one would be.
        Documento lleno = d;
        lleno.plantilla.memoria += kPresupuesto - c.libre - maquetado;
        const QString archivo = QDir(salida).filePath(S("logos.%1").arg(c.tipo));
        EXPECT_EQ(errorText([&] { exportarDocumento(lleno, c.tipo, archivo); }),
            c.escrito ? QString() : guardados_grandes::kGrande + guardado);
        EXPECT_EQ(QDir(salida).entryList(QDir::Files | QDir::Hidden),
            c.escrito ? QStringList { QFileInfo(archivo).fileName() } : QStringList());
        QFile::remove(archivo);
    }
}

// Saved reports of a few hundred KB whose group headers show a picture with metadata, opened and
// exported under an address limit far below what Qt's readers keep of it (the text inflated
// again and again, every comment as text). Below the bound, every export and a saved report
// carry the picture byte for byte (a camera's JPEG with its EXIF, XMP and profile still prints
// as Qt decodes it); past it, as its decoder is handed it: without its metadata and the fill
// byte left before the JPEG's first segment.
TEST(ImagenPropia, MetadataTakesNoMemoryAndGoesOutOnlyBelowTheBound)
{
    using namespace imagenes_segmentos;
    if (testsupport::kConAsan)
        GTEST_SKIP() << testsupport::kSinSombra;
    QImage base = degradado(48, 32);
    const QByteArray jpeg = guardada(base, "JPEG"), png = guardada(base, "PNG");
    base.setColorSpace(QColorSpace::DisplayP3);
    const QByteArray camara = conSegmentos(guardada(base, "JPEG"),
        exif(6) + segmentoJpeg(0xE1, "http://ns.adobe.com/xap/1.0/\0<x/>")
            + segmentoJpeg(0xFE, "made by hand"));
    constexpr qint64 kMegas = qint64(64) << 20;
    const struct
    {
        const char *caso;
        std::function<QByteArray()> guardada;
        QByteArray sale; // the picture every export carries
        QByteArray hoja; // in the spreadsheet's package, when another
    } casos[] = {
        { "PNG with 40 zTXt chunks of 7.9 MB of text",
            [&] { return conTrozos(png, ztxt(7900000).repeated(40)); }, {}, {} },
        { "a camera's JPEG", [&] { return camara; }, camara, {} },
        // The fill byte no decoder reads is left out, its metadata kept.
        { "a camera's JPEG with a fill byte", [&] { return conRelleno(camara); }, camara, {} },
        { "JPEG with 64 MB of comments",
            [&] { return conSegmentos(jpeg, segmentosJpeg(0xFE, "c", kMegas)); }, jpeg, {} },
        { "JPEG with 64 MB of APP5 segments and a fill byte",
            [&] { return conRelleno(conSegmentos(jpeg, segmentosJpeg(0xE5, "x", kMegas))); }, jpeg,
            {} },
        { "PNG with 20 MB of iTXt chunks",
            [&] { return conTrozos(png, trozoPng("iTXt", QByteArray(1 << 20, 'i')).repeated(20)); },
            png, {} },
    };
    testsupport::ProgramFolder carpeta;
    constexpr int kGrupos = 3;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QByteArray imagen = c.guardada();
        const QByteArray sale = c.sale.isNull() ? imagen : c.sale;
        const QString guardado = carpeta.filePath(S("metadatos.rpt"));
        testsupport::writeFile(guardado, imagenesEnGrupos({ imagen }, kGrupos));
        ASSERT_LT(QFileInfo(guardado).size(), 600 << 10);
        const auto exportar = [&](int tipo, const char *extension) {
            return exportarEn300MB(guardado, tipo, extension);
        };
        const QList<QByteArray> todas(kGrupos, sale);
        enCadaLugar(guardado, todas);
        const QList<QByteArray> medios
            = motorrep_test::mediosXlsx(exportar(TipoXlsx, "xlsx")).values();
        EXPECT_TRUE(medios == QList<QByteArray> { c.hoja.isNull() ? sale : c.hoja })
            << largos(medios);
        const QByteArray pdf = testsupport::readFile(exportar(TipoPdf, "pdf"));
        if (sale.startsWith("\xFF\xD8")) { // passed to the PDF as it is
            EXPECT_EQ(pdf.count(sale + "\nendstream"), 1);
        }
        const QString otra = exportar(TipoReporte, "otra.rpt");
        Documento d;
        {
            const testsupport::LimiteDirecciones limite(quint64(300) << 20);
            d = abrirDocumento(otra);
        }
        ASSERT_NE(d.imagenes.imagen(0), nullptr);
        EXPECT_TRUE(d.imagenes.imagen(0)->datos == sale);
    }
    // The camera's picture paints as Qt decodes it, in its colours; an icon whose image is a PNG
    // with text is kept as a PNG of its pixels.
    TablaImagenes t;
    ASSERT_EQ(t.agregar(camara), 0);
    ASSERT_EQ(t.agregar(icono(conTrozos(png, ztxt(100000)))), 1);
    EXPECT_EQ(t.imagen(1)->formato, "PNG");
    EXPECT_EQ(t.imagen(1)->decodificar().convertToFormat(QImage::Format_RGB32), degradado(48, 32));
    QImage qt;
    ASSERT_TRUE(qt.loadFromData(camara));
    const QImage pintada = t.imagen(0)->decodificar();
    EXPECT_EQ(pintada, qt);
    EXPECT_EQ(pintada.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
}

namespace {

using namespace imagenes_segmentos;

// The pictures of the test below: a JPEG and a PNG of 16 x 16, with 48 MB of segments or chunks
// a decoder would read otherwise than the walk.
namespace leidas {

constexpr qint64 kMegas = qint64(48) << 20;

QByteArray jpeg()
{
    return guardada(degradado(16, 16), "JPEG");
}

QByteArray png()
{
    return guardada(degradado(16, 16), "PNG");
}

QByteArray comentarios()
{
    return segmentosJpeg(0xFE, "c", kMegas);
}

// A segment of `marcador` claiming the length `n`.
QByteArray largo(int marcador, int n)
{
    QByteArray s("\xFF\x00\x00\x00", 4);
    s[1] = char(marcador);
    s[3] = char(n);
    return s;
}

// A chunk of `tipo` claiming `n` bytes, of 3.
QByteArray declara(const char *tipo, quint32 n)
{
    QByteArray r(4, '\0');
    qToBigEndian<quint32>(n, r.data());
    return r + QByteArray(tipo, 4) + "abc";
}

QByteArray enMedio()
{
    QByteArray c = comentarios();
    return c.insert(c.size() / 2 - (c.size() / 2) % 65537, largo(0xFE, 0));
}

} // namespace leidas

struct Leida
{
    const char *nombre; // the test's
    const char *caso;
    QByteArray (*guardada)();
    bool sale; // every export carries the JPEG; else it is left out
};

void PrintTo(const Leida &l, std::ostream *os)
{
    *os << l.caso;
}

const Leida kLeidas[] = {
    { "CommentOfLength0", "a comment of length 0, then comments",
        [] { return conSegmentos(leidas::jpeg(), leidas::largo(0xFE, 0) + leidas::comentarios()); },
        false },
    { "CommentOfLength1", "a comment of length 1, then comments",
        [] { return conSegmentos(leidas::jpeg(), leidas::largo(0xFE, 1) + leidas::comentarios()); },
        false },
    { "ExifOfLength0", "EXIF of length 0, then EXIF",
        [] {
            return conSegmentos(leidas::jpeg(),
                leidas::largo(0xE1, 0) + segmentosJpeg(0xE1, "Exif", leidas::kMegas));
        },
        false },
    { "CommentOfLength0AmongComments", "comments with one of length 0 among them",
        [] { return conSegmentos(leidas::jpeg(), leidas::enMedio()); }, false },
    { "FillByteBeforeAComment", "a fill byte and a comment before comments",
        [] {
            return conSegmentos(
                leidas::jpeg(), "\xFF" + segmentoJpeg(0xFE, "cc") + leidas::comentarios());
        },
        true },
    { "AdobePastTheBound", "Adobe segments past the bound",
        [] { return conSegmentos(leidas::jpeg(), segmentosJpeg(0xEE, "Adobe", leidas::kMegas)); },
        false },
    { "GamaPastTheBound", "gAMA chunks past the bound",
        [] {
            const QByteArray gama = trozoPng("gAMA", QByteArray("\0\0\xB1\x8F", 4));
            return conTrozos(leidas::png(), gama.repeated(leidas::kMegas / gama.size()));
        },
        false },
    { "TextClaiming2GBBeforeIdat", "tEXt claiming 2^31 - 1 bytes before IDAT",
        [] { return conTrozos(leidas::png(), leidas::declara("tEXt", 0x7FFFFFFF)); }, false },
    { "PcalClaiming2GB", "pCAL claiming 2^31 - 1 bytes",
        [] { return conTrozos(leidas::png(), leidas::declara("pCAL", 0x7FFFFFFF)); }, false },
    { "Xpm", "XPM", [] { return guardada(degradado(16, 16), "XPM"); }, false },
};

class PicturesADecoderWouldReadOtherwise : public testing::TestWithParam<Leida>
{
};

} // namespace

// Pictures whose bytes a decoder would read otherwise than the walk (a length of 0 or 1, a fill
// byte before a dropped segment, a chunk claiming far more than the bytes hold), whose tables
// and colour segments alone pass the bound, or of a format the suite's pictures never come in:
// each saved report opens and exports under an address limit far below what those claims would
// make a decoder take. Damaged ones are left out; one whose fill byte stands before a dropped
// comment goes out as its decoder is handed it. A test a picture.
TEST_P(PicturesADecoderWouldReadOtherwise, AreLeftOutOrGoOutAsItIsHandedThem)
{
    if (testsupport::kConAsan)
        GTEST_SKIP() << testsupport::kSinSombra;
    const Leida &c = GetParam();
    const QByteArray sale = c.sale ? leidas::jpeg() : QByteArray();
    testsupport::ProgramFolder carpeta;
    constexpr int kGrupos = 2;
    const QString guardado = carpeta.filePath(S("leidas.rpt"));
    testsupport::writeFile(guardado, imagenesEnGrupos({ c.guardada() }, kGrupos));
    const auto exportar = [&](int tipo, const char *extension) {
        return exportarEn300MB(guardado, tipo, extension);
    };
    const QList<QByteArray> todas
        = sale.isNull() ? QList<QByteArray>() : QList<QByteArray>(kGrupos, sale);
    enCadaLugar(guardado, todas);
    const QList<QByteArray> medios = motorrep_test::mediosXlsx(exportar(TipoXlsx, "xlsx")).values();
    EXPECT_TRUE(medios == todas.mid(0, 1)) << largos(medios);
    exportar(TipoPdf, "pdf");
    Documento d;
    {
        const testsupport::LimiteDirecciones limite(quint64(300) << 20);
        d = abrirDocumento(exportar(TipoReporte, "otra.rpt"));
    }
    const ImagenReporte *i = d.imagenes.imagen(0);
    EXPECT_EQ(i ? i->datos : QByteArray(), sale);
    if (i) {
        EXPECT_EQ(i->decodificar(), QImage::fromData(sale));
    }
}

INSTANTIATE_TEST_SUITE_P(ImagenPropia, PicturesADecoderWouldReadOtherwise,
    testing::ValuesIn(kLeidas),
    [](const testing::TestParamInfo<Leida> &i) { return std::string(i.param.nombre); });

// What decoding a picture costs is read off its frame and scans before it is decoded: a JPEG
// whose coefficients of the whole frame would pass the door's budget, or whose scans would work
// past its bound, is left out, and so is a PNG inflating past its rows; scan data past what the
// frame can need, and a GIF's codes past its frame's last pixel, are not kept, the picture goes
// out as its decoder is handed it. Each saved report opens and exports under an address
// limit far below what the claims would make a decoder take.
TEST(ImagenPropia, WhatDecodingCostsIsBoundedByTheFrame)
{
    using namespace imagenes_segmentos;
    if (testsupport::kConAsan)
        GTEST_SKIP() << testsupport::kSinSombra;
    const QByteArray cmyk = jpeg_hecho::jpegHecho(QSize(16, 16), { 4, 1, 1, true });
    const qsizetype sof = cmyk.indexOf("\xFF\xC2");
    ASSERT_GT(sof, 0);
    QByteArray grande = cmyk;
    grande.replace(sof + 5, 4, QByteArray("\x16\xA0\x16\xA0", 4)); // 5,792 x 5,792
    const QByteArray progresiva = jpeg_hecho::jpegHecho(QSize(16, 16), { 3, 2, 2, true });
    const qsizetype sos = progresiva.indexOf("\xFF\xDA");
    const QByteArray vacio
        = progresiva.mid(sos, 2 + 12); // the first scan's header, of 3 components
    const QByteArray base = jpeg_hecho::jpegHecho(QSize(16, 16), {});
    // A GIF frame of one pixel and 10 MB of codes after it, each of which has Qt's reader go
    // through 4,091 pixels; it is kept as the PNG of its pixel.
    QList<int> codigos { 4, 0 };
    for (int c = 6; c < 4096; ++c)
        codigos << c;
    const QByteArray gif = gif_hecho::gif(QSize(1, 1),
        gif_hecho::descriptor(QRect(0, 0, 1, 1)) + char(2)
            + gif_hecho::bloques(
                gif_hecho::codigosLzw(codigos, 2, true) + QByteArray(10 << 20, '\xFF')));
    QByteArray pngDelGif;
    QBuffer b(&pngDelGif);
    b.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image::ImageReader(gif).read().save(&b, "PNG"));
    // A 1 x 1 PNG whose stream inflates to 256 MB past its row, in an icon.
    QByteArray ihdr("\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 13);
    const QByteArray pasado = QByteArray("\x89PNG\r\n\x1a\n", 8) + trozoPng("IHDR", ihdr)
        + trozoPng("IDAT", guardados_grandes::ceros(QByteArray(4, '\0'), 256, {}).zlib)
        + trozoPng("IEND", {});
    const struct
    {
        const char *caso;
        QByteArray guardada;
        int megasCola; // zero bytes after the picture's bytes
        QByteArray sale; // the picture every export carries; none: left out
    } casos[] = {
        { "a progressive CMYK JPEG claiming 5,792 px a side", grande, 0, {} },
        { "a progressive JPEG of 150,000 empty scans",
            QByteArray(progresiva).insert(sos, vacio.repeated(150000)), 0, {} },
        { "a 16 x 16 JPEG cut in its scan, then 128 MB of scan data it does not need",
            base.chopped(2), 128, flujo(base.chopped(2) + QByteArray(8192, '\0')) },
        { "a 1 x 1 GIF frame with 10 MB of LZW data", gif, 0, pngDelGif },
        { "an icon whose PNG inflates to 256 MB past its 1 x 1 image", icono(pasado), 0, {} },
    };
    testsupport::ProgramFolder carpeta;
    constexpr int kGrupos = 2;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QString guardado = carpeta.filePath(S("costes.rpt"));
        testsupport::writeFile(guardado, imagenesEnGrupos({ c.guardada }, kGrupos, c.megasCola));
        ASSERT_LT(QFileInfo(guardado).size(), 4 << 20);
        const QList<QByteArray> todas
            = c.sale.isNull() ? QList<QByteArray>() : QList<QByteArray>(kGrupos, c.sale);
        enCadaLugar(guardado, todas);
        const QList<QByteArray> medios
            = motorrep_test::mediosXlsx(exportarEn300MB(guardado, TipoXlsx, "xlsx")).values();
        EXPECT_TRUE(medios == todas.mid(0, 1)) << largos(medios);
        EXPECT_LT(QFileInfo(exportarEn300MB(guardado, TipoPdf, "pdf")).size(), 1 << 20);
        Documento d;
        {
            const testsupport::LimiteDirecciones limite(quint64(300) << 20);
            d = abrirDocumento(exportarEn300MB(guardado, TipoReporte, "otra.rpt"));
        }
        const ImagenReporte *i = d.imagenes.imagen(0);
        EXPECT_EQ(i ? i->datos : QByteArray(), c.sale);
        if (i) {
            EXPECT_FALSE(i->decodificar(QSize(100, 100)).isNull());
        }
    }
}

// One verdict a picture: the page and the printer show what every export carries. A PNG its
// decoder refuses (an unknown critical chunk, a second palette, a palette after the image data,
// rows cut short, a wrong checksum of its data) is left out of every export as the page leaves it
// out; a genuine PNG whose whole image would pass Qt's allocation limit (128 MB) is read as much
// smaller as the page shows it, and shows on the page as it does in the PDF.
TEST(ImagenPropia, ThePageAndEveryExportShowTheSamePictures)
{
    using namespace imagenes_segmentos;
    const QByteArray png = guardada(degradado(16, 16), "PNG");
    QList<QRgb> tabla { qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(9, 9, 9) };
    const QByteArray paleta
        = guardada(degradado(16, 16).convertToFormat(QImage::Format_Indexed8, tabla), "PNG");
    const qsizetype plte = paleta.indexOf("PLTE") - 4;
    const qsizetype idat = paleta.indexOf("IDAT") - 4;
    ASSERT_GT(plte, 0);
    const QByteArray trozoPlte = paleta.mid(plte, idat - plte);
    const qsizetype iend = paleta.indexOf("IEND") - 4;
    QByteArray paletaDespues = paleta;
    paletaDespues.insert(iend, trozoPlte).remove(plte, trozoPlte.size());
    const qsizetype datos = png.indexOf("IDAT") + 4;
    const quint32 largoDatos = qFromBigEndian<quint32>(png.constData() + datos - 8);
    QByteArray adler = png;
    adler[datos + largoDatos - 1] = char(adler[datos + largoDatos - 1] ^ 0x55);
    const QByteArray adlerBien = png.left(datos - 8)
        + trozoPng("IDAT", adler.mid(datos, largoDatos)) + png.mid(datos + largoDatos + 4);
    const QByteArray cortas = png.left(datos - 8)
        + trozoPng("IDAT", png.mid(datos, largoDatos - 12)) + png.mid(datos + largoDatos + 4);
    const struct
    {
        const char *caso;
        QByteArray bytes;
        bool muestra;
    } casos[] = {
        { "PNG", png, true },
        { "an unknown critical chunk", conTrozos(png, trozoPng("XYZW", "data")), false },
        { "a second palette", QByteArray(paleta).insert(idat, trozoPlte), false },
        { "a palette after the image data", paletaDespues, false },
        { "rows cut short", cortas, false },
        { "a wrong checksum of its data", adlerBien, false },
        { "6,000 x 5,600 of colour", pngNegro(QSize(6000, 5600), 3), true },
        { "6,000 x 5,600 of colour and transparency", pngNegro(QSize(6000, 5600), 4), true },
    };
    testsupport::ProgramFolder carpeta;
    constexpr int kGrupos = 2;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QString guardado = carpeta.filePath(S("veredicto.rpt"));
        testsupport::writeFile(guardado, imagenesEnGrupos({ c.bytes }, kGrupos));
        Documento d;
        {
            const testsupport::LimiteDirecciones limite(quint64(600) << 20);
            d = abrirDocumento(guardado);
        }
        const ImagenReporte *i = d.imagenes.imagen(0);
        EXPECT_EQ(i != nullptr, c.muestra);
        if (i) {
            const testsupport::LimiteDirecciones limite(quint64(600) << 20);
            EXPECT_FALSE(i->decodificar(QSize(300, 280)).isNull());
        }
        const QByteArray pdf = testsupport::readFile(exportarEn300MB(guardado, TipoPdf, "pdf"));
        EXPECT_EQ(pdf.contains("/Subtype /Image"), c.muestra);
        EXPECT_EQ(
            enHtml(exportarEn300MB(guardado, TipoHtml, "html")).size(), c.muestra ? kGrupos : 0);
    }
}

// What a table keeps of `imagenes` (PNGs or JPEGs) by its meter: each distinct picture walked
// within what is left, held to it from its header, and charged; the bytes of a saved report's
// file (`archivo`) pay, or with none each picture's own bytes.
QList<bool> segunMedidor(const QList<QByteArray> &imagenes, std::optional<qint64> archivo)
{
    image::Meter medidor(archivo.value_or(0));
    QHash<QByteArray, bool> vistas;
    QList<bool> r;
    for (const QByteArray &b : imagenes) {
        if (!vistas.contains(b)) {
            const image::Walk w = image::walk(QByteArrayView(b), medidor.mostPixels(b));
            if (!archivo)
                medidor.pay(w.end);
            medidor.spendWalk(w);
            vistas.insert(b, w.taken());
        }
        r << vistas.value(b);
    }
    return r;
}

namespace {

// The pictures at the engine's bounds, each made once a program.
const QByteArray &foto6MP()
{
    static const QByteArray b = imagenes_hechas::fotoProgresiva(3000, 2000, 0);
    return b;
}

const QByteArray &png64MP()
{
    static const QByteArray b = pngNegro(QSize(8192, 8192), 3);
    return b;
}

const QByteArray &png200MP()
{
    static const QByteArray b = pngNegro(QSize(16000, 12500), 3);
    return b;
}

struct Copias
{
    const char *nombre; // the test's
    const char *caso;
    const QByteArray &(*imagen)();
    int copias;
    bool distintas;
    int quedan; // copies kept (-1: as many as the meter takes)
};

void PrintTo(const Copias &c, std::ostream *os)
{
    *os << c.caso;
}

const Copias kCopias[] = {
    { "Jpeg6MP", "a progressive JPEG of 6 MP", foto6MP, 100, false, 100 },
    { "DistinctJpeg6MP", "distinct copies of a progressive JPEG of 6 MP", foto6MP, 100, true, 100 },
    { "Png64MP", "a PNG of 64 MP of zeros", png64MP, 100, false, 100 },
    { "DistinctPng64MP", "distinct copies of a PNG of 64 MP of zeros", png64MP, 3, true, -1 },
    { "Png200MP", "a PNG of 200 MP of zeros", png200MP, 100, false, 0 },
    { "DistinctPng200MP", "distinct copies of a PNG of 200 MP of zeros", png200MP, 100, true, 0 },
};

class EachPictureOfManyCopies : public testing::TestWithParam<Copias>
{
};

} // namespace

// A picture at the engine's bounds saved many times over, each copy an entry of its own: the same
// bytes again and again, or copies made distinct by a comment or a text chunk each, between two
// small PNGs. Each saved report opens and exports to PDF under an address limit; every entry
// refers to its picture, or to none when it passes 64 megapixels or the report's meter. A picture
// is walked and judged once: entries of the same bytes share one place in the file, whose room
// the copies gave back (the next picture lies right after the first copy), distinct copies each
// keep their own bytes, one after the other, and those left out leave no bytes behind. Cells of a
// table come out the same: one number a picture, none for those left out. A test a picture and
// kind of copies.
TEST_P(EachPictureOfManyCopies, IsJudgedOnce)
{
    using imagenes_hechas::copiaDistinta;
    if (testsupport::kConAsan)
        GTEST_SKIP() << testsupport::kSinSombra;
    const Copias &c = GetParam();
    const QByteArray &imagen = c.imagen();
    const QByteArray antes
        = imagenes_segmentos::guardada(imagenes_segmentos::degradado(16, 16), "PNG");
    const QByteArray despues = imagenes_hechas::png(8);
    testsupport::ProgramFolder carpeta;
    QList<QByteArray> imagenes { antes };
    for (int k = 0; k < c.copias; ++k)
        imagenes << (c.distintas ? copiaDistinta(imagen, k) : imagen);
    imagenes << despues;
    const QString guardado = carpeta.filePath(S("copias.rpt"));
    testsupport::writeFile(guardado, imagenesEnGrupos(imagenes, int(imagenes.size())));
    // The copies kept, from the saved report and from cells.
    const auto quedan = [&](std::optional<qint64> archivo) {
        if (c.quedan >= 0)
            return c.quedan;
        const int n = int(segunMedidor(imagenes, archivo).count(true)) - 2;
        EXPECT_GT(n, 0);
        return n;
    };
    const int guardadas = quedan(QFileInfo(guardado).size());
    Documento d;
    {
        const testsupport::LimiteDirecciones limite(quint64(300) << 20);
        d = abrirDocumento(guardado);
    }
    ASSERT_EQ(d.imagenes.size(), imagenes.size());
    ASSERT_NE(d.imagenes.imagen(0), nullptr);
    // Each entry's place in the file, from the first picture's (-1: none).
    const char *base = d.imagenes.imagen(0)->datos.constData();
    QList<qint64> lugares, esperados;
    qint64 siguiente = 0; // where the next picture kept lies
    const qsizetype ultima = imagenes.size() - 1;
    for (qsizetype k = 0; k <= ultima; ++k) {
        const ImagenReporte *i = d.imagenes.imagen(int(k));
        lugares << (i ? i->datos.constData() - base : -1);
        if (i) {
            EXPECT_TRUE(i->datos == imagenes[k]) << k;
        }
        const bool queda = k <= guardadas || k == ultima;
        const bool repetida = k > 1 && k < ultima && !c.distintas;
        esperados << (!queda ? -1 : repetida ? esperados[1] : siguiente);
        if (queda && !repetida)
            siguiente += imagenes[k].size();
    }
    EXPECT_EQ(lugares, esperados);
    if (guardadas > 0) {
        const testsupport::LimiteDirecciones limite(quint64(300) << 20);
        EXPECT_FALSE(d.imagenes.imagen(1)->decodificar(QSize(300, 200)).isNull());
    }

    // The PDF holds each distinct picture kept once, the copies of one JPEG as its bytes.
    const QByteArray pdf = testsupport::readFile(exportarEn300MB(guardado, TipoPdf, "pdf"));
    const int distintas = guardadas == 0 ? 0 : c.distintas ? guardadas : 1;
    EXPECT_EQ(pdf.count("/Subtype /Image"), 2 + distintas);
    if (guardadas > 0 && !c.distintas && imagen.startsWith("\xFF\xD8")) {
        EXPECT_EQ(pdf.count(imagen + "\nendstream"), 1);
    }

    TablaImagenes t;
    QList<int> numeros, cuales { 0 };
    for (const QByteArray &b : imagenes)
        numeros << t.agregar(b);
    const int celdas = quedan(std::nullopt);
    for (int k = 1; k <= c.copias; ++k)
        cuales << (k > celdas ? -1 : c.distintas ? k : 1);
    cuales << 1 + (celdas == 0 ? 0 : c.distintas ? celdas : 1);
    EXPECT_EQ(numeros, cuales);
}

INSTANTIATE_TEST_SUITE_P(ImagenPropia, EachPictureOfManyCopies, testing::ValuesIn(kCopias),
    [](const testing::TestParamInfo<Copias> &i) { return std::string(i.param.nombre); });

// A report's distinct pictures take their walks through one meter: of many distinct copies of
// a PNG of 16 megapixels of zeros (a few kilobytes each), those past what is left are refused
// off their header, from a saved report (its file's bytes paying) as from a table's cells (each
// picture's own bytes paying, which buy far more); copies of one picture cost it once.
TEST(ImagenPropia, AReportsPicturesTakeTheirDecodersThroughOneBudget)
{
    using imagenes_hechas::copiaDistinta;
    const QByteArray png = pngNegro(QSize(4096, 4096), 3);
    const struct
    {
        const char *caso;
        bool distintas;
    } casos[] = { { "distinct copies", true }, { "copies of one picture", false } };
    testsupport::ProgramFolder carpeta;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        QList<QByteArray> imagenes;
        for (int k = 0; k < 60; ++k)
            imagenes << (c.distintas ? copiaDistinta(png, k) : png);
        const QString guardado = carpeta.filePath(S("presupuesto.rpt"));
        testsupport::writeFile(guardado, imagenesEnGrupos(imagenes, int(imagenes.size())));
        const QList<bool> guardadas = segunMedidor(imagenes, QFileInfo(guardado).size());
        // Some are kept, and the rest of the distinct copies in a file of a few kilobytes are
        // not.
        EXPECT_EQ(guardadas.contains(false), c.distintas);
        EXPECT_GT(guardadas.count(true), 10);
        const Documento d = abrirDocumento(guardado);
        for (qsizetype k = 0; k < imagenes.size(); ++k)
            EXPECT_EQ(d.imagenes.imagen(int(k)) != nullptr, guardadas[k]) << k;
        // In cells, each copy's own bytes pay for its walk: more are kept than the file's bytes
        // keep.
        const QList<QByteArray> primeras
            = imagenes.first(std::min(imagenes.size(), guardadas.count(true) + 5));
        TablaImagenes t;
        for (qsizetype k = 0; k < primeras.size(); ++k)
            EXPECT_GE(t.agregar(primeras[k]), 0) << k;
    }
}

// Cells holding the same picture in other bytes (bytes of no use after its end, a fill byte its
// decoder skips), before or after the picture's own: one number, and the picture's bytes once in
// the file, the next picture right after them.
TEST(ImagenTabla, TheSamePictureInOtherBytesIsKeptOnce)
{
    const QByteArray jpeg = guardar("JPEG");
    const struct
    {
        const char *caso;
        QByteArray propia, otra;
    } casos[] = {
        { "a PNG followed by bytes of no use", guardar("PNG"), guardar("PNG") + basura() },
        { "a JPEG followed by bytes of no use", jpeg, jpeg + basura() },
        { "a JPEG with a fill byte", jpeg, imagenes_hechas::conRelleno(jpeg) },
    };
    const QByteArray siguiente = imagenes_hechas::png(8);
    for (const auto &c : casos) {
        for (const bool primeroLaOtra : { false, true }) {
            SCOPED_TRACE(std::string(c.caso) + (primeroLaOtra ? ", the other bytes first" : ""));
            TablaImagenes t;
            EXPECT_EQ(t.agregar(primeroLaOtra ? c.otra : c.propia), 0);
            EXPECT_EQ(t.agregar(primeroLaOtra ? c.propia : c.otra), 0);
            ASSERT_EQ(t.agregar(siguiente), 1);
            EXPECT_TRUE(t.imagen(0)->datos == c.propia);
            const char *lugar = t.imagen(0)->datos.constData();
            EXPECT_EQ(t.imagen(1)->datos.constData(), lugar + c.propia.size());
        }
    }
}
