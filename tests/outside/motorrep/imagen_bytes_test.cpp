// A picture's own bytes, held once an export: pictures followed by bytes of no use (a PNG after
// its IEND, a baseline and a progressive JPEG after their EOI) keep only their own in every
// export and in a saved report opened and saved again, each its number as saved; a picture in
// many group headers is one file of the spreadsheet's package (over several sheets) and the
// same text in every place of HTML and RTF; a JPEG of more than 33 megapixels with a fill byte
// goes into the spreadsheet and decodes; and the spreadsheet's pictures are held to the budget.
#include "outside/motorrep/exportar.h"
#include "outside/motorrep/formato_imagen.h"
#include "outside/motorrep/lienzo.h"
#include "outside/motorrep/reporte.h"
#include "tests/outside/motorrep/hojas_xlsx.h"
#include "tests/outside/motorrep/imagenes_hechas.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace MotorRep;
using imagenes_hechas::imagenesEnGrupos;
using testsupport::errorText;
using testsupport::S;

namespace {

QByteArray guardar(const char *formato, bool progresiva = false)
{
    QImage im(48, 32, QImage::Format_RGB32);
    im.fill(Qt::darkRed);
    QPainter(&im).fillRect(0, 0, 24, 16, Qt::yellow);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, formato);
    w.setProgressiveScanWrite(progresiva);
    w.write(im);
    return b;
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

// The lengths of some pictures' bytes, for a failure's message.
std::string largos(const QList<QByteArray> &l)
{
    std::string r;
    for (const QByteArray &b : l)
        r += std::to_string(b.size()) + ' ';
    return r;
}

} // namespace

TEST(FormatoImagen, WhereAPicturesBytesEnd)
{
    const QByteArray jpeg = guardar("JPEG"), png = guardar("PNG");
    const QByteArray progresiva = guardar("JPEG", true);
    ASSERT_EQ(leerSof(progresiva).marcador, 0xC2);
    // A comment segment holding an EOI, fill bytes before the EOI, a restart marker and a
    // stuffed 0xFF in the scan: none is the end.
    QByteArray rodeos = jpeg;
    rodeos.insert(2, QByteArray("\xFF\xFE\x00\x06\xFF\xD9\xFF\xD9", 8));
    rodeos.insert(rodeos.size() - 2, QByteArray("\xFF\x00\xFF\xD0\xFF\xFF", 6));
    const struct
    {
        const char *caso;
        QByteArray bytes;
        qsizetype jpeg, png; // finJpeg, finPng
    } casos[] = {
        { "JPEG and more", jpeg + basura(), jpeg.size(), jpeg.size() + basura().size() },
        { "progressive", progresiva + basura(), progresiva.size(), -1 },
        { "segments and scan", rodeos + basura(), rodeos.size(), -1 },
        { "JPEG cut short", jpeg.chopped(2), jpeg.size() - 2, -1 },
        { "PNG and more", png + basura(), -1, png.size() },
        { "PNG cut short", png.chopped(1), -1, png.size() - 1 },
        { "neither", QByteArray("GIF89a") + basura(), -1, -1 },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(finJpeg(c.bytes), c.jpeg < 0 ? c.bytes.size() : c.jpeg);
        EXPECT_EQ(finPng(c.bytes), c.png < 0 ? c.bytes.size() : c.png);
    }
    // The same header without the fill byte; nothing to take out of one without.
    const QByteArray relleno = imagenes_hechas::conRelleno(jpeg);
    const CabeceraJpeg c = cabeceraSinRelleno(relleno);
    EXPECT_EQ(c.cabecera + relleno.mid(c.resto), jpeg);
    EXPECT_TRUE(cabeceraSinRelleno(jpeg).cabecera.isNull());
}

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
        LienzoQt l(p);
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
