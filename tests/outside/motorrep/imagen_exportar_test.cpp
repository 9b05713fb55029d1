// Pictures in the flat exports: a file picture in the title and a binary column in the group
// headers (PNG declaring 300 dpi, JPEG, damaged bytes, NULL, a picture whose alignment column
// says "NO"). HTML carries the exact bytes inline; LibreOffice reads the RTF and the spreadsheet
// into PDFs whose pictures pdfimages lists at the size of their box, the sheet's at their
// alignment.
#include "tests/outside/motorrep/motorrep_fixture.h"

#include "outside/motorrep/exportar.h"
#include "outside/motorrep/reporte.h"
#include "platform/ado/ado.h"
#include "platform/runtime/errorvb.h"
#include "tests/outside/motorrep/hojas_xlsx.h"
#include "tests/outside/motorrep/imagenes_hechas.h"
#include "tests/outside/motorrep/libreoffice.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

using namespace MotorRep;
using motorrep_test::MotorRepTest;

namespace {

const char *const kPlantilla = R"([reporte]
titulo = Fotos
vista = PruebaFotosPlanas
fuente = DejaVu Sans 8

[titulo]
texto = 'Con imagenes'
imagen = 'logo_plano.png' | 30x15 | centro

[grupo]
campo = {PruebaFotosPlanas.G}
encabezado = 'Grupo ' {PruebaFotosPlanas.G}
encabezado_imagen = {PruebaFotosPlanas.Foto} | 20x20 | {PruebaFotosPlanas.Lado}

[detalle]
columna = {PruebaFotosPlanas.G} | Grupo | 150
)";

QByteArray imagen(int ancho, int alto, const char *formato, int puntosPorMetro, QColor color)
{
    QImage im(ancho, alto, QImage::Format_RGB32);
    im.fill(color);
    QPainter(&im).fillRect(0, 0, ancho / 2, alto / 2, Qt::black);
    im.setDotsPerMeterX(puntosPorMetro);
    im.setDotsPerMeterY(puntosPorMetro);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    im.save(&buf, formato);
    return b;
}

struct Imagenes
{
    QByteArray logo = imagen(60, 30, "PNG", 3780, Qt::blue); // 96 dpi
    QByteArray png = imagen(40, 40, "PNG", 11811, Qt::red); // 300 dpi
    QByteArray jpeg = imagen(64, 32, "JPEG", 3780, Qt::green);
};

// A table whose binary column holds a centred PNG, a JPEG on the left, damaged bytes, a
// picture whose alignment says "NO" and a NULL; a picture file for the title.
class ImagenPlanaTest : public MotorRepTest
{
protected:
    void SetUp() override
    {
        MotorRepTest::SetUp();
        borrarTabla();
        conexion()->Execute(
            QStringLiteral("CREATE TABLE PruebaFotosPlanas "
                           "(G varchar(5), Foto varbinary(max) NULL, Lado varchar(2))"));
        const QList<std::tuple<QString, rt::Variant, QString>> filas {
            { QStringLiteral("a"), rt::Variant(im.png), QStringLiteral("CE") },
            { QStringLiteral("b"), rt::Variant(im.jpeg), QStringLiteral("IZ") },
            { QStringLiteral("c"), rt::Variant(im.png.left(60)), QStringLiteral("CE") },
            { QStringLiteral("d"), rt::Variant(im.png), QStringLiteral("NO") },
            { QStringLiteral("e"), rt::Variant(rt::Variant::NullTag {}), QStringLiteral("CE") },
        };
        for (const auto &[g, foto, lado] : filas)
            conexion()->ExecuteBound(
                QStringLiteral("INSERT INTO PruebaFotosPlanas (G, Foto, Lado) VALUES (?, ?, ?)"),
                { rt::Variant(g), foto, rt::Variant(lado) });
        testsupport::writeFile(QDir(carpeta()).filePath(QStringLiteral("logo_plano.png")), im.logo);
        testsupport::writeFile(ruta(QStringLiteral("FOTOSPLANAS.RPT")), kPlantilla);
    }

    void TearDown() override
    {
        borrarTabla();
        MotorRepTest::TearDown();
    }

    void borrarTabla()
    {
        try {
            conexion()->Execute(QStringLiteral("DROP TABLE PruebaFotosPlanas"));
        } catch (const ErrorVB &) {
            // not there yet
        }
    }

    // Prints the template to `archivo` in export type `tipo`.
    void exportar(const QString &archivo, int tipo)
    {
        Reporte &r = gReporte();
        r.Destino(r.DestinoArchivo());
        r.AsignarPropiedad(QStringLiteral("PrintFileName"), archivo);
        r.AsignarPropiedad(QStringLiteral("PrintFileType"), tipo);
        r.Imprimir(
            ruta(QStringLiteral("FOTOSPLANAS.RPT")), {}, QString(), QString::fromLatin1(kConexion));
        r.FinImpresion(20);
    }

    const Imagenes im {};
};

struct ImagenPdf
{
    int ancho = 0, alto = 0;
    double ppi = 0;
};

// The pictures pdfimages lists in a PDF (soft masks left out).
QList<ImagenPdf> imagenesPdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfimages"), { QStringLiteral("-list"), pdf });
    EXPECT_TRUE(p.waitForFinished(60000));
    QList<ImagenPdf> r;
    const QStringList lineas = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    for (const QString &l : lineas.mid(2)) {
        const QStringList c = l.simplified().split(u' ');
        if (c.size() < 14 || c[2] != u"image")
            continue;
        r << ImagenPdf { c[3].toInt(), c[4].toInt(), c[12].toDouble() };
    }
    return r;
}

// The pixels per inch of a picture `ancho` pixels wide drawn `mm` wide.
double ppi(int ancho, double mm)
{
    return ancho / (mm / 25.4);
}

// Each picture shown once, fitted into its box: the logo 30 mm wide, the PNG 20 mm whatever
// its resolution, the JPEG 20 x 10 mm; the damaged one and the one with "NO" nowhere.
void comprobarPdf(const QString &pdf, const char *que)
{
    const QList<ImagenPdf> l = imagenesPdf(pdf);
    ASSERT_EQ(l.size(), 3) << que;
    QMap<int, double> porAncho;
    for (const ImagenPdf &i : l)
        porAncho.insert(i.ancho, i.ppi);
    ASSERT_TRUE(porAncho.contains(60) && porAncho.contains(40) && porAncho.contains(64)) << que;
    EXPECT_NEAR(porAncho[60], ppi(60, 30), 4) << que;
    EXPECT_NEAR(porAncho[40], ppi(40, 20), 4) << que;
    EXPECT_NEAR(porAncho[64], ppi(64, 20), 4) << que;
}

// Page 1 of a PDF rendered at 50 dpi.
QImage primeraPagina(const QString &pdf)
{
    const QString base = pdf + QStringLiteral(".p1");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
            QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"),
            QStringLiteral("-l"), QStringLiteral("1"), pdf, base });
    EXPECT_TRUE(p.waitForFinished(60000));
    return QImage(base + QStringLiteral(".png"));
}

// The leftmost column of the page holding a pixel of the colour; -1 when none does.
template<typename Color> int izquierda(const QImage &im, Color esColor)
{
    for (int x = 0; x < im.width(); ++x)
        for (int y = 0; y < im.height(); ++y)
            if (esColor(im.pixel(x, y)))
                return x;
    return -1;
}

TEST_F(ImagenPlanaTest, HtmlCarriesEachShownPictureInline)
{
    const QString html = ruta(QStringLiteral("fotos.html"));
    exportar(html, TipoHtml);
    const QByteArray h = testsupport::readFile(html);
    const QByteArray png = "data:image/png;base64," + im.png.toBase64() + "\"";
    const QByteArray jpeg = "data:image/jpeg;base64," + im.jpeg.toBase64() + "\"";
    const QByteArray logo = "data:image/png;base64," + im.logo.toBase64() + "\"";
    EXPECT_EQ(h.count(png), 1); // row "d" says "NO"
    EXPECT_EQ(h.count(jpeg), 1);
    EXPECT_EQ(h.count(logo), 1);
    EXPECT_EQ(h.count("<img "), 3);
    EXPECT_TRUE(h.contains("<p class=\"t\" style=\"text-align:center\"><img alt=\"\" "
                           "style=\"width:30.00mm;height:15.00mm\" src=\""
        + logo.chopped(1)));
    EXPECT_TRUE(
        h.contains("text-align:center\"><img alt=\"\" style=\"width:20.00mm;height:20.00mm\""
                   " src=\""
            + png.chopped(1)));
    EXPECT_TRUE(h.contains("text-align:left\"><img alt=\"\" style=\"width:20.00mm;height:10.00mm\""
                           " src=\""
        + jpeg.chopped(1)));
    EXPECT_TRUE(h.contains("Grupo c"));
    EXPECT_TRUE(h.contains("Grupo e"));
}

TEST_F(ImagenPlanaTest, RtfPicturesAreReadBackAtTheirBox)
{
    const QString carpetaRtf = ruta(QStringLiteral("rtf"));
    ASSERT_TRUE(QDir().mkpath(carpetaRtf));
    const QString rtf = QDir(carpetaRtf).filePath(QStringLiteral("fotos.rtf"));
    exportar(rtf, TipoRtf);
    const QByteArray r = testsupport::readFile(rtf);
    EXPECT_EQ(r.count("\\pngblip"), 2);
    EXPECT_EQ(r.count("\\jpegblip"), 1);
    EXPECT_TRUE(r.contains("\\jpegblip\\picw64\\pich32\\picwgoal1134\\pichgoal567"));
    EXPECT_TRUE(r.contains("\\pard\\plain\\qc {\\pict\\pngblip\\picw60\\pich30\\picwgoal1701"));
    EXPECT_TRUE(QByteArray(r).replace('\n', "").contains(im.jpeg.toHex()));
    const QString pdf = motorrep_test::convertirConLibreOffice(
        rtf, QStringLiteral("pdf"), QStringLiteral("pdf"), carpetaRtf);
    ASSERT_FALSE(pdf.isEmpty());
    comprobarPdf(pdf, "rtf");
}

TEST_F(ImagenPlanaTest, XlsxPicturesAreReadBackAtTheirBox)
{
    const QString carpetaXlsx = ruta(QStringLiteral("xlsx"));
    ASSERT_TRUE(QDir().mkpath(carpetaXlsx));
    const QString xlsx = QDir(carpetaXlsx).filePath(QStringLiteral("fotos.xlsx"));
    exportar(xlsx, TipoXlsx);
    const QString pdf = motorrep_test::convertirConLibreOffice(
        xlsx, QStringLiteral("pdf"), QStringLiteral("pdf"), carpetaXlsx);
    ASSERT_FALSE(pdf.isEmpty());
    comprobarPdf(pdf, "xlsx");
    // Centred pictures stand about 60 mm right of the one on the left (a sheet 154 mm wide).
    const QImage pagina = primeraPagina(pdf);
    ASSERT_FALSE(pagina.isNull());
    const double mm = pagina.width() / 210.0;
    const int azul = izquierda(pagina,
        [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 80 && qGreen(c) < 80; }); // the logo
    const int rojo = izquierda(pagina,
        [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }); // the PNG, "CE"
    const int verde = izquierda(pagina,
        [](QRgb c) { return qGreen(c) > 200 && qRed(c) < 80 && qBlue(c) < 80; }); // the JPEG, "IZ"
    ASSERT_GE(azul, 0);
    ASSERT_GE(rojo, 0);
    ASSERT_GE(verde, 0);
    EXPECT_NEAR((azul - verde) / mm, 62, 6);
    EXPECT_NEAR((rojo - verde) / mm, 67, 6);
    // The rows under a picture start below it: every group's text is on the sheet.
    const QString t = testsupport::pdfText(pdf);
    for (const char *g : { "Grupo a", "Grupo b", "Grupo c", "Grupo d", "Grupo e" })
        EXPECT_TRUE(t.contains(QLatin1String(g))) << g << t.toStdString();
}

// A sheet full (its last row lowered here), a group header with its picture goes on in the next
// sheet, which holds the picture: every picture is on the sheet of its header line, right under
// it, and within the sheet's rows.
TEST_F(ImagenPlanaTest, XlsxPicturesAtASheetsEndGoOnInTheNextSheet)
{
    const QString xlsx = ruta(QStringLiteral("fotos.xlsx"));
    exportar(xlsx, TipoXlsx);
    const QList<motorrep_test::HojaXlsx> una = motorrep_test::hojasXlsx(xlsx);
    ASSERT_EQ(una.size(), 1);
    ASSERT_EQ(una[0].imagenes.size(), 3); // the logo, the PNG and the JPEG
    const QStringList encabezados { QStringLiteral("A:Grupo") };
    const QList<QStringList> todas = motorrep_test::filasSeguidas(una, encabezados);

    const auto restaurar = qScopeGuard([] { setFilasHojaXlsx(1048576); });
    for (const unsigned filas : { 6u, 7u, 8u, 10u }) {
        SCOPED_TRACE(filas);
        setFilasHojaXlsx(filas);
        exportar(xlsx, TipoXlsx);
        const QList<motorrep_test::HojaXlsx> hojas = motorrep_test::hojasXlsx(xlsx);
        ASSERT_GT(hojas.size(), 1);
        EXPECT_EQ(motorrep_test::filasSeguidas(hojas, encabezados), todas);
        qsizetype imagenes = 0;
        for (const motorrep_test::HojaXlsx &h : hojas) {
            imagenes += h.imagenes.size();
            for (const auto &[desde, hasta] : h.imagenes) {
                EXPECT_LT(hasta, int(filas));
                // The row above it (numbered from 1 as the picture's first row is from 0).
                const auto arriba = std::find_if(h.filas.begin(), h.filas.end(),
                    [&](const auto &f) { return f.first == desde; });
                ASSERT_NE(arriba, h.filas.end()) << desde;
                EXPECT_TRUE(arriba->second.value(0).startsWith(QLatin1String("A:Grupo "))
                    || arriba->second.value(0) == QLatin1String("A:Con imagenes"))
                    << arriba->second.join(u' ').toStdString();
            }
        }
        EXPECT_EQ(imagenes, 3);
    }
}

// A JPEG with a fill byte before a marker, which libxlsxwriter cannot size, is kept as its
// decoder is handed it, without the fill byte, where the JPEG as it is goes: the same rows, and
// LibreOffice reads it back at its box. The HTML carries the same bytes.
TEST_F(ImagenPlanaTest, XlsxJpegTheLibraryCannotSizeGoesInWithItsHeaderMended)
{
    const QString carpetaXlsx = ruta(QStringLiteral("relleno"));
    ASSERT_TRUE(QDir().mkpath(carpetaXlsx));
    const QString xlsx = QDir(carpetaXlsx).filePath(QStringLiteral("fotos.xlsx"));
    exportar(xlsx, TipoXlsx);
    const QList<motorrep_test::HojaXlsx> tal = motorrep_test::hojasXlsx(xlsx);
    ASSERT_EQ(tal.size(), 1);
    ASSERT_EQ(tal[0].imagenes.size(), 3);

    const QByteArray relleno = imagenes_hechas::conRelleno(im.jpeg);
    ASSERT_EQ(QImage::fromData(relleno).size(), QSize(64, 32));
    conexion()->ExecuteBound(QStringLiteral("UPDATE PruebaFotosPlanas SET Foto = ? WHERE G = 'b'"),
        { rt::Variant(relleno) });
    const QString html = ruta(QStringLiteral("relleno.html"));
    exportar(html, TipoHtml);
    EXPECT_TRUE(testsupport::readFile(html).contains(im.jpeg.toBase64()));

    exportar(xlsx, TipoXlsx);
    const QList<motorrep_test::HojaXlsx> hojas = motorrep_test::hojasXlsx(xlsx);
    ASSERT_EQ(hojas.size(), 1);
    EXPECT_EQ(hojas[0].imagenes, tal[0].imagenes);
    EXPECT_EQ(hojas[0].filas, tal[0].filas);
    EXPECT_TRUE(motorrep_test::mediosXlsx(xlsx).values().contains(im.jpeg));
    const QString pdf = motorrep_test::convertirConLibreOffice(
        xlsx, QStringLiteral("pdf"), QStringLiteral("pdf"), carpetaXlsx);
    ASSERT_FALSE(pdf.isEmpty());
    comprobarPdf(pdf, "xlsx");
}

// A JPEG whose pixels do not decode (a Huffman table of three codes one bit long, which only
// decoding reads) is left out as the page leaves it out: not in the spreadsheet, nor in the HTML,
// and no work file is left beside the spreadsheet.
TEST_F(ImagenPlanaTest, JpegWhosePixelsDoNotDecodeIsLeftOutOfEveryExport)
{
    QByteArray roto = im.jpeg;
    const qsizetype cuentas = roto.indexOf("\xFF\xC4") + 5; // codes of each length, from 1 bit
    ASSERT_GE(cuentas, 5);
    qsizetype largo = cuentas + 1;
    while (largo < cuentas + 16 && quint8(roto[largo]) < 3)
        ++largo;
    ASSERT_LT(largo, cuentas + 16);
    roto[cuentas] = char(quint8(roto[cuentas]) + 3);
    roto[largo] = char(quint8(roto[largo]) - 3);
    const QByteArray relleno = imagenes_hechas::conRelleno(roto);
    ASSERT_TRUE(QImage::fromData(relleno).isNull());
    conexion()->ExecuteBound(QStringLiteral("UPDATE PruebaFotosPlanas SET Foto = ? WHERE G = 'b'"),
        { rt::Variant(relleno) });

    const QString carpetaXlsx = ruta(QStringLiteral("rota"));
    ASSERT_TRUE(QDir().mkpath(carpetaXlsx));
    const QString xlsx = QDir(carpetaXlsx).filePath(QStringLiteral("fotos.xlsx"));
    exportar(xlsx, TipoXlsx);
    EXPECT_EQ(QDir(carpetaXlsx).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("fotos.xlsx") });
    EXPECT_FALSE(motorrep_test::mediosXlsx(xlsx).values().contains(roto));
    const QString html = ruta(QStringLiteral("roto.html"));
    exportar(html, TipoHtml);
    EXPECT_FALSE(testsupport::readFile(html).contains(roto.toBase64()));
}

} // namespace
