// The electronic-invoice QR row: the image read back by a QR reader, currencies and quotations,
// one row per voucher, the company logo and a QR object that fails.
#include "tests/voucher_prep/prep_fixture.h"

#include "tests/outside/qmqr/decodificar_qr.h"
#include "tests/support/test_support.h"

#include "core/config.h"
#include "core/inicio.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Fixture over PrepTest: preparar fills AUX_MV_CPTEQR, and fila reads that table back for one
// voucher.
class FilaQR : public preptest::PrepTest
{
protected:
    void SetUp() override
    {
        PrepTest::SetUp();
        // This value is what the row's Usuario column is expected to hold.
        ModGlobal::gSeccionPC = QStringLiteral("PC-CAJA1|ANA");
        demo().execute(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'CUIT'"));
        // The CUIT is stored with a dash, a slash and a trailing blank, yet the expected QR data
        // holds it as 30712345679, digits only.
        demo().execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, Grupo, "
                                      "PoliticaNegocio) VALUES ('CUIT', '30-71234567/9 ', "
                                      "'DATOS', 0)"));
    }

    // filas counts the matching rows so duplicates show up, and NULL blobs come back as empty
    // arrays.
    struct Fila
    {
        int filas = 0;
        QString usuario, logo;
        QByteArray qr, imagen, logoEmpresa;
    };
    Fila fila(const QString &tc, const QString &id)
    {
        Fila f;
        const auto rs = demo().checker()->Execute(
            QStringLiteral("SELECT * FROM AUX_MV_CPTEQR WHERE TC = '%1' AND IdComprobante = '%2'")
                .arg(tc, id));
        // filas counts every match, while the other fields keep the last row's values.
        for (; !rs->Eof(); rs->MoveNext()) {
            ++f.filas;
            f.usuario = rs->value(QStringLiteral("Usuario")).text();
            f.logo = rs->value(QStringLiteral("muestra_logo")).text();
            // A NULL column is not converted, which lets tests check isEmpty on it.
            f.qr = rs->value(QStringLiteral("QR_AFIP")).isNull()
                ? QByteArray()
                : rs->value(QStringLiteral("QR_AFIP")).toBytes();
            f.imagen = rs->value(QStringLiteral("IMG_AFIP")).isNull()
                ? QByteArray()
                : rs->value(QStringLiteral("IMG_AFIP")).toBytes();
            f.logoEmpresa = rs->value(QStringLiteral("LOGO_EMPRESA")).isNull()
                ? QByteArray()
                : rs->value(QStringLiteral("LOGO_EMPRESA")).toBytes();
        }
        return f;
    }
    // Decodes the QR picture and extracts the JSON carried in the URL it holds.
    QString json(const QByteArray &imagen)
    {
        return testqr::jsonDeUrl(testqr::decodificar(imagen));
    }
    // The CAE stored for the voucher, which the QR's codAut must equal.
    QString cae(const QString &tc, const QString &id)
    {
        return demo()
            .scalar(QStringLiteral("SELECT CAE FROM MV_CPTE_ELECTRONICOS WHERE TC = '%1' AND "
                                   "IdComprobante = '%2'")
                        .arg(tc, id))
            .text();
    }
};

TEST_F(FilaQR, ImageHoldsTheVouchersValuesInLocalCurrency)
{
    // Without the logo file, the row is expected to record 'NO' for the logo.
    ASSERT_TRUE(QFile::remove(demo().folder() + QStringLiteral("/IMAGENES/empresa/logo.jpg")));
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000001A")));
    const Fila f = fila(QStringLiteral("FC"), QStringLiteral("000900000001A"));
    ASSERT_EQ(f.filas, 1);
    EXPECT_EQ(f.usuario, QStringLiteral("PC-CAJA1|ANA"));
    // ptoVta 9 comes from branch 0009, nroCmp 1 from number 00000001, and tipoCmp 1 from FC with
    // letter A, as the Stuff10 codes show. moneda PES with ctz 1 marks local currency.
    const QString esperado = QStringLiteral(
        "{\"ver\":1,\"fecha\":\"2024-10-03\",\"cuit\":30712345679,\"ptoVta\":9,\"tipoCmp\":1,"
        "\"nroCmp\":1,\"importe\":121000,\"moneda\":\"PES\",\"ctz\":1,\"tipoDocRec\":80,"
        "\"nroDocRec\":30712345679,\"tipoCodAut\":\"E\",\"codAut\":%1}")
                                 .arg(cae(QStringLiteral("FC"), QStringLiteral("000900000001A")));
    EXPECT_EQ(json(f.imagen).toStdString(), esperado.toStdString());
    // The QR column and the image column must decode to the same JSON.
    EXPECT_EQ(json(f.qr).toStdString(), esperado.toStdString());
    // The picture left in the program folder holds the same QR as the stored image.
    EXPECT_EQ(
        testqr::decodificar(testsupport::readFile(demo().folder() + QStringLiteral("/AFIP.PNG"))),
        testqr::decodificar(f.imagen));
    EXPECT_EQ(f.logo, QStringLiteral("NO")) << "no logo file";
    EXPECT_TRUE(f.logoEmpresa.isEmpty());
}

// The QR read by zbar: the day's latest quotation, else the one the voucher records, else 1.
TEST_F(FilaQR, ForeignCurrencyTakesTheDaysQuotationElseTheVouchersOwn)
{
    const struct
    {
        const char *id;
        const char *cotizacion; // the voucher's own, set before preparing; nullptr: the demo's
        const char *ctz;
    } casos[] = {
        { "000900000001B", nullptr, "1020.25" }, // the later of the day's two quotations
        { "000900000001B", "999", "1020.25" }, // the day's wins over the voucher's
        { "000900000002B", nullptr, "1020.25" }, // no quotation that day: the voucher's
        { "000900000002B", "NULL", "1" },
        { "000900000002B", "0", "1" },
    };
    for (const auto &c : casos) {
        // The value is pasted into the SQL unquoted, so "NULL" stores a NULL and "0" stores a
        // zero. Updates persist across iterations, so each case starts from what the earlier ones
        // left.
        if (c.cotizacion)
            demo().execute(QStringLiteral("UPDATE MV_CPTE SET Cotizacion = %1 WHERE TC = 'FC  ' "
                                          "AND IdComprobante = '%2'")
                               .arg(QLatin1String(c.cotizacion), QLatin1String(c.id)));
        ASSERT_TRUE(preparar(QStringLiteral("FC"), QLatin1String(c.id)));
        const QString leido = testqr::jsonDeUrl(
            testqr::decodificarConZbar(fila(QStringLiteral("FC"), QLatin1String(c.id)).imagen));
        // Matching the trailing comma keeps 1020.25 from being accepted as the prefix of a longer
        // number.
        EXPECT_TRUE(leido.contains(QStringLiteral("\"moneda\":\"DOL\",\"ctz\":")
            + QLatin1String(c.ctz) + QLatin1Char(',')))
            << c.id << " " << (c.cotizacion ? c.cotizacion : "") << ": " << leido.toStdString();
    }
}

// Every dollar voucher of the demo: its QR, read by zbar, shows the rate it was made at.
TEST_F(FilaQR, EveryDollarVoucherOfTheDemoShowsItsRate)
{
    // Moneda '2' after trimming selects the vouchers this test treats as dollar ones.
    const auto rs = demo().checker()->Execute(QStringLiteral(
        "SELECT TC, IdComprobante, Cotizacion FROM MV_CPTE WHERE LTRIM(RTRIM(Moneda)) = '2'"));
    QList<QStringList> comprobantes;
    for (; !rs->Eof(); rs->MoveNext())
        comprobantes.append({ rs->value(QStringLiteral("TC")).text().trimmed(),
            rs->value(QStringLiteral("IdComprobante")).text(),
            QString::number(rs->value(QStringLiteral("Cotizacion")).toDouble()) });
    // Requiring at least three vouchers makes the loop exercise several rates.
    ASSERT_GE(comprobantes.size(), 3);
    for (const QStringList &c : comprobantes) {
        ASSERT_TRUE(preparar(c[0], c[1])) << c[1].toStdString();
        const QString leido
            = testqr::jsonDeUrl(testqr::decodificarConZbar(fila(c[0], c[1]).imagen));
        EXPECT_TRUE(leido.contains(QStringLiteral("\"ctz\":") + c[2] + QLatin1Char(',')))
            << c[0].toStdString() << " " << c[1].toStdString() << ": " << leido.toStdString();
    }
}

TEST_F(FilaQR, TwoWorkstationsLeaveOneRowAndTheLogoIsStoredWhereShown)
{
    // An 8 by 8 blue JPEG is written as the company logo, so the stored bytes can be compared with
    // the file.
    QImage imagen(8, 8, QImage::Format_RGB32);
    imagen.fill(Qt::blue);
    QByteArray jpg;
    QBuffer buffer(&jpg);
    buffer.open(QIODevice::WriteOnly);
    imagen.save(&buffer, "JPG");
    testsupport::writeFile(demo().folder() + QStringLiteral("/IMAGENES/empresa/logo.jpg"), jpg);

    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000001A")));
    // The workstation and gSeccionPC both switch before the same voucher is prepared again.
    estacion(QStringLiteral("PC-CAJA2"), QStringLiteral("luis"));
    ModGlobal::gSeccionPC = QStringLiteral("PC-CAJA2|LUIS");
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000001A")));
    Fila f = fila(QStringLiteral("FC"), QStringLiteral("000900000001A"));
    // A single row remains: the second workstation's preparation replaced the first one's, as
    // Usuario shows.
    EXPECT_EQ(f.filas, 1);
    EXPECT_EQ(f.usuario, QStringLiteral("PC-CAJA2|LUIS"));
    // Once the file exists the flag reads 'CE' instead of 'NO', and the file's bytes are stored
    // unchanged.
    EXPECT_EQ(f.logo, QStringLiteral("CE"));
    EXPECT_EQ(f.logoEmpresa, jpg);

    // A pro-forma does not show the logo: the file is not stored.
    ASSERT_TRUE(preparar(QStringLiteral("FP"), QStringLiteral("000900000001A")));
    f = fila(QStringLiteral("FP"), QStringLiteral("000900000001A"));
    EXPECT_EQ(f.logo, QStringLiteral("NO"));
    EXPECT_TRUE(f.logoEmpresa.isEmpty());
}

TEST_F(FilaQR, AFailingQrObjectStoresNoImageOfAnotherVoucher)
{
    // Voucher 1B is prepared first, so its QR picture is what the program folder holds before the
    // next call.
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000001B")));
    // The program folder's image cannot be replaced: the QR object fails.
    QFile::remove(demo().folder() + QStringLiteral("/AFIP.PNG"));
    // A directory takes the file's name, so no picture can be written there.
    ASSERT_TRUE(QDir(demo().folder()).mkdir(QStringLiteral("AFIP.PNG")));
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000001A")));
    const Fila f = fila(QStringLiteral("FC"), QStringLiteral("000900000001A"));
    ASSERT_EQ(f.filas, 1);
    // Neither the data nor the picture is stored for 1A, so nothing of 1B's QR is carried over.
    EXPECT_TRUE(f.qr.isEmpty());
    EXPECT_TRUE(f.imagen.isEmpty());
    // 1B's own row is left in place.
    EXPECT_EQ(fila(QStringLiteral("FC"), QStringLiteral("000900000001B")).filas, 1);
}

} // namespace
