// The QR object: the AFIP JSON and URL, the PNG read back by a QR reader, the files it writes.
#include "outside/qmqr/qmqr.h"

#include "tests/outside/qmqr/decodificar_qr.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using rt::Variant;

// Builds the JSON with fixed values for all fields except the four the tests vary: amount, rate,
// CUIT and authorization code. This way each expected text changes only where the test varies it.
QString json(Variant importe, Variant ctz, Variant cuit, Variant codAut)
{
    return QmQR::armarJson(Variant(1), Variant(QStringLiteral("2026-03-05")), cuit, Variant(3),
        Variant(6), Variant(1234), importe, Variant(QStringLiteral("DOL")), ctz, Variant(80),
        Variant(QStringLiteral("20123456786")), Variant(QStringLiteral("E")), codAut);
}

TEST(QmQRJson, ValuesInAfipsOrderAndForm)
{
    EXPECT_EQ(
        json(Variant(QStringLiteral("000000000123450")),
            Variant(QStringLiteral("0000000000065500000")), Variant(QStringLiteral("30712345679")),
            Variant(QStringLiteral("74123456789012"))),
        QStringLiteral("{\"ver\":1,\"fecha\":\"2026-03-05\",\"cuit\":30712345679,\"ptoVta\":3,"
                       "\"tipoCmp\":6,\"nroCmp\":1234,\"importe\":1234.5,\"moneda\":\"DOL\","
                       "\"ctz\":65.5,\"tipoDocRec\":80,\"nroDocRec\":20123456786,"
                       "\"tipoCodAut\":\"E\",\"codAut\":74123456789012}"));
}

// Amounts arrive as fixed-width digit strings with implied decimals. importe has two, so
// "000000000123450" is 1234.50 and is written 1234.5. ctz has six, so "0000000000065500000" is
// 65.500000 and is written 65.5. Trailing zeros and a bare point are dropped.
TEST(QmQRJson, AmountsReadBackFromFixedWidthDigits)
{
    struct Caso
    {
        Variant importe, ctz;
        const char *importeJson, *ctzJson;
    };
    // The cases cover all zeros, giving 0, and a negative amount, "-…1250" giving -12.5. They also
    // cover an 18-digit amount that keeps both decimals and a rate of 1234.123456. A plain integer
    // rate, Variant(1), stays "1".
    const Caso casos[] = {
        { Variant(QStringLiteral("000000000000000")), Variant(1), "0", "1" },
        { Variant(QStringLiteral("-000000000001250")),
            Variant(QStringLiteral("0000000000001000000")), "-12.5", "1" },
        { Variant(QStringLiteral("123456789012345678")),
            Variant(QStringLiteral("0000000001234123456")), "1234567890123456.78", "1234.123456" },
    };
    for (const Caso &c : casos) {
        // An empty authorization code must come out as the number 0, the last member of the
        // object.
        const QString j = json(c.importe, c.ctz, Variant(QStringLiteral("1")), Variant(QString()));
        EXPECT_TRUE(j.contains(QStringLiteral("\"importe\":") + QLatin1String(c.importeJson) + ','))
            << j.toStdString();
        EXPECT_TRUE(j.contains(QStringLiteral("\"ctz\":") + QLatin1String(c.ctzJson) + ','))
            << j.toStdString();
        EXPECT_TRUE(j.endsWith(QStringLiteral("\"codAut\":0}"))) << j.toStdString();
    }
}

TEST(QmQRJson, TextThatIsNoNumberStaysAQuotedString)
{
    // A value that is not all digits is kept as a JSON string, and its embedded quote is escaped.
    const QString j = json(Variant(QStringLiteral("1")), Variant(1),
        Variant(QStringLiteral("30-71\"2")), Variant(QStringLiteral("ABC")));
    EXPECT_TRUE(j.contains(QStringLiteral("\"cuit\":\"30-71\\\"2\""))) << j.toStdString();
    EXPECT_TRUE(j.contains(QStringLiteral("\"codAut\":\"ABC\""))) << j.toStdString();
}

TEST(QmQR, ImageDecodesToTheUrlOfTheValues)
{
    testsupport::ProgramFolder programa;
    testsupport::ProgramFolder temporal;
    // crearArchivo makes its files in the first folder, and the image AFIP.PNG goes to the second,
    // as the last check confirms.
    QmQR::QR qr(temporal.path(), programa.path());
    const QString archivo = qr.crearArchivo();
    EXPECT_TRUE(archivo.startsWith(temporal.path() + QLatin1Char('/')));
    // crearArchivo only reserves an empty file inside the temporary folder; GenerarImagen fills it
    // later.
    EXPECT_EQ(QFileInfo(archivo).size(), 0);

    Variant ver(1), fecha(QStringLiteral("2026-03-05")), cuit(QStringLiteral("30712345679")),
        pto(3), tipo(1), nro(42), importe(QStringLiteral("000000000012100")),
        moneda(QStringLiteral("PES")), ctz(1), tipoDoc(80), nroDoc(QStringLiteral("20123456786")),
        tipoCod(QStringLiteral("E")), cod(QStringLiteral("74123456789012"));
    const QString url = qr.GenerarImagen(
        ver, fecha, cuit, pto, tipo, nro, importe, moneda, ctz, tipoDoc, nroDoc, tipoCod, cod);

    // The amount "000000000012100" is 121.00 with two implied decimals and is written 121.
    EXPECT_TRUE(url.startsWith(QStringLiteral("https://www.afip.gob.ar/fe/qr/?p=")));
    const QString esperado = QStringLiteral(
        "{\"ver\":1,\"fecha\":\"2026-03-05\",\"cuit\":30712345679,\"ptoVta\":3,\"tipoCmp\":1,"
        "\"nroCmp\":42,\"importe\":121,\"moneda\":\"PES\",\"ctz\":1,\"tipoDocRec\":80,"
        "\"nroDocRec\":20123456786,\"tipoCodAut\":\"E\",\"codAut\":74123456789012}");
    EXPECT_EQ(testqr::jsonDeUrl(url), esperado);
    // The reserved file and the AFIP.PNG copy must both decode to exactly the returned URL.
    EXPECT_EQ(testqr::decodificar(testsupport::readFile(archivo)), url);
    EXPECT_EQ(testqr::decodificar(testsupport::readFile(qr.rutaImagen())), url);
    EXPECT_EQ(qr.rutaImagen(), programa.filePath(QStringLiteral("AFIP.PNG")));
}

TEST(QmQR, EveryFileIsFreshAndAnEarlierImageIsReplaced)
{
    testsupport::ProgramFolder programa;
    testsupport::ProgramFolder temporal;
    // A stale AFIP.PNG from before must be overwritten by the new image.
    programa.write(QStringLiteral("AFIP.PNG"), "left by an earlier voucher");
    QmQR::QR qr(temporal.path(), programa.path());
    const QString a = qr.crearArchivo();
    const QString b = qr.crearArchivo();
    EXPECT_NE(a, b);
    Variant v(1), f(QStringLiteral("2026-01-02")), t(QStringLiteral("X")), n(0);
    // Values that are not numbers still produce an image; here only its readability and placement
    // are checked.
    qr.GenerarImagen(v, f, t, v, v, v, t, t, v, v, t, t, n);
    // Only the file from the most recent crearArchivo receives the image; the earlier one stays
    // empty.
    EXPECT_EQ(QFileInfo(a).size(), 0) << "only the last file gets the image";
    EXPECT_FALSE(testqr::decodificar(testsupport::readFile(b)).isEmpty());
    EXPECT_EQ(testqr::decodificar(testsupport::readFile(qr.rutaImagen())),
        testqr::decodificar(testsupport::readFile(b)));
    // The image is written without leaving any temporary sibling file in the program folder.
    EXPECT_EQ(
        QDir(programa.path()).entryList(QDir::Files), QStringList { QStringLiteral("AFIP.PNG") })
        << "no temporary file is left beside the image";
}

TEST(QmQR, MissingProgramFolderIsAnError)
{
    testsupport::ProgramFolder temporal;
    // A program folder that does not exist makes GenerarImagen raise error 75.
    QmQR::QR qr(temporal.path(), temporal.filePath(QStringLiteral("no/such")));
    Variant v(1), t(QStringLiteral("X"));
    EXPECT_EQ(
        testsupport::errorOf([&] { qr.GenerarImagen(v, t, t, v, v, v, t, t, v, v, t, t, t); }), 75);
}

} // namespace
