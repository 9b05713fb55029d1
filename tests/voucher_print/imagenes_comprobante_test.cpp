// The pictures of a printed voucher: the electronic-invoice QR code read back from the printed
// page by zbar, the company logo where the configuration places it (found by its colour on the
// rendered page), and vouchers whose stored pictures are missing, damaged or oversized.
#include "tests/outside/qmqr/decodificar_qr.h"
#include "tests/voucher_print/entorno_impresion.h"
#include "tests/voucher_print/impresion_fixture.h"
#include "tests/voucher_print/reporte_pdf.h"

#include "outside/motorrep/documento.h"
#include "outside/motorrep/reporte.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "voucher_prep/genera_auxiliar.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using testimpresion::Llamada;
using testimpresion::ReportePdf;
using testimpresion::S;

// One line of `pdfimages -list`.
struct ImagenPdf
{
    // Page number as pdfimages prints it, counted from 1.
    int pagina = 0;
    int ancho = 0;
    int alto = 0;
    QString codificacion;
    // Horizontal pixels per inch at which the image is drawn.
    double ppiX = 0;
};

QByteArray correr(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    // Waits up to 60 s. On failure it records the failure and returns nothing, so callers parse no
    // lines and their own checks fail.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << programa.toStdString() << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

// The images of a PDF as poppler's pdfimages lists them.
QList<ImagenPdf> imagenesPdf(const QString &pdf)
{
    QList<ImagenPdf> l;
    const QList<QByteArray> lineas
        = correr(QStringLiteral("pdfimages"), { S("-list"), pdf }).split('\n');
    // Starts at 2 to skip the two header lines. Fields 0, 3, 4, 8 and 12 are page, width, height,
    // encoding and x-ppi. Rows whose type is not "image" (such as masks) are skipped.
    for (qsizetype i = 2; i < lineas.size(); ++i) {
        const QStringList c
            = QString::fromLatin1(lineas[i]).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (c.size() < 14 || c[2] != QLatin1String("image"))
            continue;
        l.append({ c[0].toInt(), c[3].toInt(), c[4].toInt(), c[8], c[12].toDouble() });
    }
    return l;
}

// Page 1 of a PDF rendered by pdftoppm, as PNG bytes.
QByteArray pagina(const QString &pdf, int dpi)
{
    // -singlefile writes pagina.png with no page suffix, so each render replaces the last one in
    // the PDF's folder.
    const QString base = QFileInfo(pdf).absolutePath() + QStringLiteral("/pagina");
    correr(QStringLiteral("pdftoppm"),
        { S("-r"), QString::number(dpi), S("-f"), S("1"), S("-l"), S("1"), S("-png"),
            S("-singlefile"), pdf, base });
    return testsupport::readFile(base + QStringLiteral(".png"));
}

// The box of the pixels of the demo logo's orange bar (no other ink of a voucher has it).
QRect cajaDelLogo(const QImage &pagina)
{
    QRect caja;
    for (int y = 0; y < pagina.height(); ++y)
        for (int x = 0; x < pagina.width(); ++x) {
            const QColor c = pagina.pixelColor(x, y);
            // Orange: red above 190, green between 100 and 180, blue under 90. Each pixel found
            // widens the box; with none it stays a null QRect.
            if (c.red() > 190 && c.green() > 100 && c.green() < 180 && c.blue() < 90)
                caja |= QRect(x, y, 1, 1);
        }
    return caja;
}

QByteArray jpeg(const QImage &imagen)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    imagen.save(&buffer, "JPG");
    return bytes;
}

// A real JPEG whose frame header claims 50000 x 50000 pixels.
QByteArray jpegGigante()
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(QColor(128, 128, 128));
    QByteArray b = jpeg(img);
    // The baseline frame header (SOF0), which Qt writes for plain JPEGs.
    const qsizetype sof = b.indexOf(QByteArray("\xFF\xC0", 2));
    EXPECT_GT(sof, 0);
    // Marker, length (2), precision (1), height (2), width (2).
    for (int i : { 5, 7 }) {
        // 50000 is written big-endian, high byte first, over both height and width.
        b[sof + i] = char(50000 >> 8);
        b[sof + i + 1] = char(50000 & 0xFF);
    }
    return b;
}

quint32 crc32(const QByteArray &datos)
{
    // The CRC-32 that PNG chunks use. 0u - (crc & 1) is all ones when the low bit is set, so the
    // polynomial is XORed in only then.
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : datos) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray trozoPng(const char *tipo, const QByteArray &datos)
{
    QByteArray t;
    const quint32 n = quint32(datos.size());
    // The length is big-endian and counts only the data, while the CRC covers type and data, as
    // PNG lays chunks out.
    t.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    const QByteArray cuerpo = QByteArray(tipo, 4) + datos;
    const quint32 c = crc32(cuerpo);
    t.append(cuerpo);
    t.append(char(c >> 24)).append(char(c >> 16)).append(char(c >> 8)).append(char(c));
    return t;
}

// A well-formed PNG header of 50000 x 50000 RGB pixels followed by a few compressed rows.
QByteArray pngGigante()
{
    QByteArray ihdr;
    // Width and height are 4 bytes each, big-endian; 50000 fits in the low two.
    for (int i = 0; i < 2; ++i)
        ihdr.append(char(0)).append(char(0)).append(char(50000 >> 8)).append(char(50000 & 0xFF));
    // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace 0.
    ihdr.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    // Four rows, each a filter byte plus 3 × 50000 colour bytes. qCompress puts a 4-byte size
    // before the zlib stream, and mid(4) leaves the bare stream IDAT holds.
    const QByteArray filas = qCompress(QByteArray(4 * (1 + 3 * 50000), '\0')).mid(4);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + trozoPng("IHDR", ihdr) + trozoPng("IDAT", filas)
        + trozoPng("IEND", {});
}

QString hex(const QByteArray &b)
{
    // An SQL binary literal of the bytes.
    return QStringLiteral("X'%1'").arg(QString::fromLatin1(b.toHex()));
}

class ImagenesComprobanteTest : public testimpresion::ImpresionPdfTest
{
protected:
    void SetUp() override
    {
        testimpresion::ImpresionPdfTest::SetUp();
        // The electronic-form templates are looked up in the demo folder.
        clave(QStringLiteral("RUTA_FORMULARIOS_EFACTURA"), demo().folder());
    }

    void clave(const QString &nombre, const QString &valor)
    {
        // The value goes into the SQL unescaped.
        demo().execute(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '%1' WHERE CLAVE = '%2'")
                           .arg(valor, nombre));
    }

    // Prepares the voucher as the voucher e-mail dispatch does.
    void preparar(const QString &tc, const QString &id)
    {
        QString tipo = tc;
        // The same call as PrepTest::preparar, with no task id and Agregar false.
        EXPECT_TRUE(ModGlobal::GeneraAuxiliarComprobantes(tipo, id.left(4), id.mid(4, 8),
            id.mid(12, 1), QStringLiteral("0"), 3, {}, {}, {}, {}, {}, {}, {}, rt::Variant(false)))
            << tc.toStdString() << " " << id.toStdString();
    }

    // Prints the prepared voucher's first copy; the PDF ("" when nothing was printed).
    QString imprimirPreparado(const QString &tc, const QString &id)
    {
        Llamada l { tc, id };
        l.destino = gReporte().DestinoImpresora();
        l.unaCopia = true;
        // pdfs grows by one per printed PDF, so its old size is the index of the new one.
        const qsizetype antes = m_reporte->pdfs.size();
        imprimir(l);
        // No new entry, or a file that is not there, means nothing was printed.
        if (m_reporte->pdfs.size() == antes || !QFileInfo::exists(m_reporte->pdfs[antes]))
            return {};
        // Each print renders into a folder of its own.
        const QString carpeta = QStringLiteral("%1/impreso%2").arg(demo().folder()).arg(antes);
        QDir().mkpath(carpeta);
        const QString pdf = carpeta + QStringLiteral("/comprobante.pdf");
        // Copied out so the next print cannot overwrite the file this test reads.
        QFile::copy(m_reporte->pdfs[antes], pdf);
        return pdf;
    }

    QString prepararEImprimir(const QString &tc, const QString &id)
    {
        preparar(tc, id);
        return imprimirPreparado(tc, id);
    }

    // A binary column of the voucher's QR row.
    QByteArray guardado(const QString &tc, const QString &id, const QString &columna)
    {
        const rt::Variant v = demo().scalar(
            QStringLiteral("SELECT %1 FROM AUX_MV_CPTEQR WHERE TC = '%2' AND IdComprobante = '%3'")
                .arg(columna, tc, id));
        // Null and empty both give empty bytes, so callers check one thing.
        return v.isNull() || v.isEmpty() ? QByteArray() : v.toBytes();
    }
};

// The QR of every electronic form the demo reaches, read by zbar from the printed page, holds
// what the preparation stored; it is an image of at least 25 mm in the PDF.
TEST_F(ImagenesComprobanteTest, ThePrintedQrCodeReadsBackAsTheStoredOne)
{
    const struct
    {
        const char *tc;
        const char *id;
        const char *plantilla;
    } casos[] = {
        { "FC", "000900000001A", "eFC-A.RPT" },
        { "FC", "000900000002B", "eFC-B.RPT" },
        { "NC", "000900000001A", "eNC-A.RPT" },
        { "ND", "000900000001A", "eND-A.RPT" },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.plantilla);
        const QString tc = QLatin1String(c.tc), id = QLatin1String(c.id);
        const QString pdf = prepararEImprimir(tc, id);
        ASSERT_FALSE(pdf.isEmpty());
        EXPECT_EQ(QFileInfo(m_reporte->reportes.last()).fileName(), QLatin1String(c.plantilla));
        const QByteArray qr = guardado(tc, id, S("IMG_AFIP"));
        const QImage imagenQr = QImage::fromData(qr);
        ASSERT_FALSE(imagenQr.isNull());
        bool hallado = false;
        for (const ImagenPdf &i : imagenesPdf(pdf))
            if (i.pagina == 1 && i.ancho == imagenQr.width() && i.alto == imagenQr.height()) {
                hallado = true;
                // Width in mm = pixels / ppi × 25.4; for example, 300 px at 300 ppi is 25.4 mm.
                EXPECT_GE(i.ancho / i.ppiX * 25.4, 25.0) << "mm wide";
            }
        EXPECT_TRUE(hallado) << "no " << imagenQr.width() << "x" << imagenQr.height() << " image";
        // Rendered at 200 dpi for zbar to read.
        const QString url = testqr::decodificarConZbar(pagina(pdf, 200));
        const QString json = testqr::jsonDeUrl(url);
        EXPECT_FALSE(json.isEmpty()) << url.toStdString();
        EXPECT_EQ(
            json.toStdString(), testqr::jsonDeUrl(testqr::decodificarConZbar(qr)).toStdString());
        const QString cae = demo()
                                .scalar(QStringLiteral("SELECT CAE FROM MV_CPTE_ELECTRONICOS "
                                                       "WHERE TC = '%1' AND IdComprobante = '%2'")
                                            .arg(tc, id))
                                .text();
        EXPECT_TRUE(json.contains(QStringLiteral("\"codAut\":") + cae)) << json.toStdString();
    }
}

// Electronic vouchers without supply lines or other concepts (one of them with tasks only) print
// their whole form: number, date, client, CAE with its QR code, logo, total and the tasks.
TEST_F(ImagenesComprobanteTest, AVoucherWithoutSupplyLinesPrintsItsWholeForm)
{
    const struct
    {
        const char *tc;
        const char *id;
        const char *plantilla;
        QStringList lineas;
    } casos[] = {
        { "FC", "000900000001B", "eFC-B.RPT", {} },
        { "FC", "000100000013B", "eFC-B.RPT", {} },
        { "NC", "000100000001A", "eNC-A.RPT", {} },
        { "FC", "000900000007A", "eFC-A.RPT",
            { S("S01 Service de compresor a tornillo 04:00 18.150,00 72.600,00"),
                S("S02 Cambio de filtros y aceite 01:00 12.100,00 12.100,00") } },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2").arg(QLatin1String(c.tc), QLatin1String(c.id)).toStdString());
        const QString tc = QLatin1String(c.tc), id = QLatin1String(c.id);
        QString nombre, fecha, total, cae;
        {
            const auto cpte = demo().checker()->Execute(
                S("SELECT c.Nombre, c.Fecha, c.Importe, e.CAE FROM V_MV_CPTE c JOIN "
                  "V_MV_CPTE_ELECTRONICOS e ON e.TC = c.TC AND e.IDCOMPROBANTE = c.IdComprobante "
                  "WHERE c.TC = '%1' AND c.IdComprobante = '%2' AND c.IdComplemento = 0")
                    .arg(tc, id));
            ASSERT_FALSE(cpte->Eof());
            nombre = cpte->Fields()->Item(0)->Value().text().trimmed();
            // The date as the form prints it, for example "05/03/2024".
            fecha = cpte->Fields()->Item(1)->Value().toDate().date().toString(S("dd/MM/yyyy"));
            // Argentine format: 121000 becomes "121.000,00".
            total = QLocale(QLocale::Spanish, QLocale::Argentina)
                        .toString(cpte->Fields()->Item(2)->Value().toDouble(), 'f', 2);
            cae = cpte->Fields()->Item(3)->Value().text().trimmed();
        }
        // The cases must have no supply lines, or they would not test a form without them.
        ASSERT_TRUE(demo()
                        .scalar(S("SELECT COUNT(*) FROM V_MV_CPTEINSUMOS WHERE TC = '%1' AND "
                                  "IdComprobante = '%2'")
                                    .arg(tc, id))
                        .toLong()
            == 0);

        const QString pdf = prepararEImprimir(tc, id);
        ASSERT_FALSE(pdf.isEmpty());
        EXPECT_EQ(QFileInfo(m_reporte->reportes.last()).fileName(), QLatin1String(c.plantilla));
        const QString texto = testsupport::pdfText(pdf).simplified();
        for (const QString &visto :
            QStringList { S(" N° ") + id, S("Fecha: ") + fecha, S("Señor/es: ") + nombre,
                S("CAE N° ") + cae, S("Total: $ ") + total }
                + c.lineas)
            EXPECT_TRUE(texto.contains(visto)) << visto.toStdString() << "\n"
                                               << texto.toStdString();
        const QByteArray png = pagina(pdf, 200);
        const QString json = testqr::jsonDeUrl(testqr::decodificarConZbar(png));
        EXPECT_TRUE(json.contains(QStringLiteral("\"codAut\":") + cae)) << json.toStdString();
        // 50 dpi is enough to find the orange bar and leaves fewer pixels to scan.
        EXPECT_FALSE(cajaDelLogo(QImage::fromData(pagina(pdf, 50))).isNull());
    }
}

// The demo logs every voucher type but proformas, centred: each voucher template shows it.
TEST_F(ImagenesComprobanteTest, EveryVoucherTemplateShowsTheLogoCentred)
{
    const struct
    {
        const char *tc;
        const char *id;
        const char *plantilla;
    } casos[] = {
        { "OT", "000900000001X", "OT-X.rpt" },
        { "FC", "000900000001A", "eFC-A.RPT" },
        { "FC", "000900000002B", "eFC-B.RPT" },
        { "NC", "000900000001A", "eNC-A.RPT" },
        { "ND", "000900000001A", "eND-A.RPT" },
        { "NP", "000900000001X", "Factura.rpt" },
        { "RM", "000900000001R", "RM-R.rpt" },
        { "CBCT", "000700000001X", "Recibo.rpt" },
        { "AJ", "000700000001X", "STK5.rpt" },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.plantilla);
        const QString pdf = prepararEImprimir(QLatin1String(c.tc), QLatin1String(c.id));
        ASSERT_FALSE(pdf.isEmpty());
        EXPECT_EQ(QFileInfo(m_reporte->reportes.last()).fileName(), QLatin1String(c.plantilla));
        const QImage pag = QImage::fromData(pagina(pdf, 50));
        const QRect logo = cajaDelLogo(pag);
        ASSERT_FALSE(logo.isNull()) << "no logo";
        // Centred means the box centre lies within a twentieth of the page width of the page
        // centre; the logo also lies in the top quarter.
        EXPECT_LT(std::abs(logo.center().x() - pag.width() / 2), pag.width() / 20) << logo.x();
        EXPECT_LT(logo.bottom(), pag.height() / 4);
    }
}

// Left, centred or none, as the logo keys of the voucher's type say; the logo picture is in
// the PDF only when it shows.
TEST_F(ImagenesComprobanteTest, TheLogoFollowsItsKeys)
{
    const struct
    {
        const char *tc;
        const char *id;
        const char *clave;
        const char *imprime;
        const char *izquierda;
        char lugar; // 'I' left, 'C' centred, 'N' none
    } casos[] = {
        { "FC", "000900000001A", "PrintLogo_FC_NC_ND", "SI", "SI", 'I' },
        { "FC", "000900000001A", "PrintLogo_FC_NC_ND", "SI", "NO", 'C' },
        { "FC", "000900000001A", "PrintLogo_FC_NC_ND", "NO", "SI", 'N' },
        { "NP", "000900000001X", "PrintLogo_Otros", "SI", "SI", 'I' },
        { "NP", "000900000001X", "PrintLogo_Otros", "NO", "NO", 'N' },
        { "OT", "000900000001X", "PrintLogo_Otros", "SI", "SI", 'I' },
    };
    const QImage logoDemo(demo().folder() + QStringLiteral("/IMAGENES/empresa/logo.jpg"));
    ASSERT_FALSE(logoDemo.isNull());
    for (const auto &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2=%3 izquierda=%4")
                         .arg(QLatin1String(c.tc), QLatin1String(c.clave), QLatin1String(c.imprime),
                             QLatin1String(c.izquierda))
                         .toStdString());
        clave(QLatin1String(c.clave), QLatin1String(c.imprime));
        clave(QStringLiteral("FORMULARIOS_LOGO_IZQUIERDA"), QLatin1String(c.izquierda));
        const QString pdf = prepararEImprimir(QLatin1String(c.tc), QLatin1String(c.id));
        ASSERT_FALSE(pdf.isEmpty());
        const QImage pag = QImage::fromData(pagina(pdf, 50));
        const QRect logo = cajaDelLogo(pag);
        int imagenesLogo = 0;
        for (const ImagenPdf &i : imagenesPdf(pdf))
            imagenesLogo += i.ancho == logoDemo.width() && i.alto == logoDemo.height();
        if (c.lugar == 'N') {
            EXPECT_TRUE(logo.isNull()) << logo.x();
            EXPECT_EQ(imagenesLogo, 0);
            continue;
        }
        ASSERT_FALSE(logo.isNull());
        EXPECT_EQ(imagenesLogo, 1);
        if (c.lugar == 'I') {
            // Left means the logo ends within the left third of the page.
            EXPECT_LT(logo.right(), pag.width() / 3) << logo.x();
        } else {
            EXPECT_LT(std::abs(logo.center().x() - pag.width() / 2), pag.width() / 20) << logo.x();
        }
    }
}

// A voucher whose QR row holds no logo, or a picture that is no image, damaged or claims a
// huge size, still prints with its lines and total; the other picture still shows.
TEST_F(ImagenesComprobanteTest, AMissingDamagedOrHugePicturePrintsTheVoucherWithoutIt)
{
    const QString tc = S("FC"), id = S("000900000001A");
    preparar(tc, id);
    const QByteArray qr = guardado(tc, id, S("IMG_AFIP"));
    const QByteArray logo = guardado(tc, id, S("LOGO_EMPRESA"));
    ASSERT_FALSE(qr.isEmpty());
    ASSERT_FALSE(logo.isEmpty());
    const struct
    {
        const char *caso;
        const char *columna;
        QString valor;
        bool sinLogo; // else the logo shows, or (half a JPEG) as much of it as can be read
    } casos[] = {
        { "no logo", "LOGO_EMPRESA", S("NULL"), true },
        { "empty logo", "LOGO_EMPRESA", S("X''"), true },
        { "logo is text", "LOGO_EMPRESA", hex(QByteArray("no es una imagen")), true },
        { "half a logo", "LOGO_EMPRESA", hex(logo.left(logo.size() / 2)), false },
        { "huge JPEG logo", "LOGO_EMPRESA", hex(jpegGigante()), true },
        { "huge PNG logo", "LOGO_EMPRESA", hex(pngGigante()), true },
        { "half a QR", "IMG_AFIP", hex(qr.left(qr.size() / 2)), false },
        { "huge PNG QR", "IMG_AFIP", hex(pngGigante()), false },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // Both pictures are restored first, so a damaged value of one case does not carry into the
        // next.
        demo().execute(QStringLiteral("UPDATE AUX_MV_CPTEQR SET IMG_AFIP = %1, LOGO_EMPRESA = %2")
                           .arg(hex(qr), hex(logo)));
        demo().execute(QStringLiteral("UPDATE AUX_MV_CPTEQR SET %1 = %2")
                           .arg(QLatin1String(c.columna), c.valor));
        const QString pdf = imprimirPreparado(tc, id);
        ASSERT_FALSE(pdf.isEmpty());
        const QString texto = testsupport::pdfText(pdf);
        EXPECT_TRUE(texto.contains(S("Rodamiento 6204 ZZ"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(S("Total: $ 121.000,00"))) << texto.toStdString();
        const QByteArray png = pagina(pdf, 200);
        const bool logoRoto = QLatin1String(c.columna) == QLatin1String("LOGO_EMPRESA");
        // With half a logo, as much of it as can be read may show, so its box is not checked.
        if (c.sinLogo || !logoRoto) {
            EXPECT_EQ(cajaDelLogo(QImage::fromData(png)).isNull(), c.sinLogo);
        }
        // The QR reads back exactly when the damaged picture is the logo.
        EXPECT_EQ(!testqr::decodificarConZbar(png).isEmpty(), logoRoto);
    }
}

// Saved as the e-mail dispatch saves it (type 7), the voucher turns into a PDF later without the
// database and its QR row: the pictures travel in the saved file.
TEST_F(ImagenesComprobanteTest, ASavedVoucherExportsLaterWithItsQrCode)
{
    const QString tc = S("FC"), id = S("000900000001A");
    preparar(tc, id);
    const QByteArray qr = guardado(tc, id, S("IMG_AFIP"));
    const QString archivo = demo().folder() + S("/guardado/comprobante.RPT");
    QDir().mkpath(QFileInfo(archivo).absolutePath());
    MotorRep::Reporte &r = gReporte();
    r.AsignarPropiedad(S("PrintFileName"), rt::Variant(archivo));
    // Type 7 is the saved-file type the e-mail dispatch uses.
    r.AsignarPropiedad(S("PrintFileType"), rt::Variant(std::int32_t(7)));
    Llamada l { tc, id };
    l.destino = r.DestinoArchivo();
    l.unaCopia = true;
    imprimir(l);
    ASSERT_TRUE(MotorRep::esDocumentoGuardado(archivo));

    // The QR rows are gone and the engine has no connection, so the export can only use what the
    // saved file holds.
    demo().execute(S("DELETE FROM AUX_MV_CPTEQR"));
    MotorRep::setBuscadorConexion(nullptr);
    const QString pdf = demo().folder() + S("/guardado/comprobante.pdf");
    MotorRep::exportarArchivo(archivo, pdf, 31);
    const QImage imagenQr = QImage::fromData(qr);
    int imagenes = 0;
    for (const ImagenPdf &i : imagenesPdf(pdf))
        imagenes += i.ancho == imagenQr.width() && i.alto == imagenQr.height();
    // The QR picture appears in the exported PDF once.
    EXPECT_EQ(imagenes, 1);
    const QString json = testqr::jsonDeUrl(testqr::decodificarConZbar(pagina(pdf, 200)));
    EXPECT_FALSE(json.isEmpty());
    EXPECT_EQ(json.toStdString(), testqr::jsonDeUrl(testqr::decodificarConZbar(qr)).toStdString());
}

} // namespace
