/*
 * Checks three parts of the voucher preparation against the demo database. LeerConfiguracion reads
 * the work-order amount switch and the logo keys for a voucher type. PoliticaPaso decides which
 * errors end a step. The preparation also writes the amount in words of an invoice. Configuracion
 * is only a name for the PrepTest fixture, so every case runs on the workstation "PC-CAJA1|ana".
 */
#include "tests/voucher_prep/prep_fixture.h"

#include "voucher_prep/preparacion.h"

namespace preptest {
namespace {

using Configuracion = PrepTest;

TEST_F(Configuracion, AmountSwitchAndLogoPosition)
{
    struct Caso
    {
        const char *noMostrar;
        const char *tc;
        const char *logoFc;
        const char *logoProforma;
        const char *logoOtros;
        const char *izquierda;
        bool apagaImportes;
        const char *logo;
    };
    const Caso casos[] = {
        { "SI        ", "FC", "SI", "NO", "NO", "NO", true, "CE" },
        { "si", " nc ", "SI", "NO", "NO", "SI", true, "IZ" },
        { "NO", "ND", "NO", "SI", "SI", "SI", false, "NO" },
        { " ", "FP", "NO", " si ", "NO", "NO", false, "CE" },
        { "S", "NCFP", "SI", "NO", "SI", "SI", false, "NO" },
        { "SI", "RM", "SI", "SI", "SI", "si", true, "IZ" },
        { "SI", "Todo", "NO", "NO", "SI", "NO", true, "CE" },
    };
    for (const Caso &c : casos) {
        auto poner = [&](const char *clave, const char *valor) {
            demo().execute(
                QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '%1' WHERE CLAVE = '%2'")
                    .arg(QString::fromLatin1(valor), QString::fromLatin1(clave).toUpper()));
        };
        poner("NoMostrarImportesEnOT", c.noMostrar);
        poner("PrintLogo_FC_NC_ND", c.logoFc);
        poner("PrintLogo_Proforma", c.logoProforma);
        poner("PrintLogo_Otros", c.logoOtros);
        poner("FORMULARIOS_LOGO_IZQUIERDA", c.izquierda);
        // A fresh Preparacion for each case, so no value read for one case carries into the next.
        voucher_prep::Preparacion p;
        voucher_prep::LeerConfiguracion(p, QString::fromLatin1(c.tc));
        EXPECT_EQ(p.NoMostrarImportesEnOT, c.apagaImportes) << c.noMostrar;
        EXPECT_EQ(p.muestra_logo, QString::fromLatin1(c.logo)) << c.tc;
    }
}

TEST(PoliticaPaso, EFailEndsTheStepAnyOtherErrorIsPassedOver)
{
    QStringList hecho;
    auto paso = voucher_prep::PoliticaPaso();
    // After an overflow (6) and an integrity error, the next steps still run ("a" and "b").
    paso([&] { throw ErrorVB(6, QStringLiteral("Overflow")); });
    paso([&] { hecho << QStringLiteral("a"); });
    paso([&] { throw ErrorVB(-2147217873, QStringLiteral("Integrity")); });
    paso([&] { hecho << QStringLiteral("b"); });
    // E_FAIL ends the step: the later step never runs ("c" is missing), and left() reports it.
    paso([&] { throw ErrorVB(-2147467259, QStringLiteral("E_FAIL")); });
    paso([&] { hecho << QStringLiteral("c"); });
    EXPECT_EQ(hecho, (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_TRUE(paso.left());
}

TEST_F(Configuracion, WordsFollowTheAmountRoundedToCents)
{
    struct Caso
    {
        const char *importe;
        const char *letras;
    };
    // Cents are rounded from the stored amount: .5678 gives 57 and .5649 gives 56. 0.999 rounds to
    // 1.00, which reads "un" with 00/100. A negative amount starts with "menos". Each text starts
    // with a blank.
    const Caso casos[] = {
        { "1234.5678", " un mil doscientos treinta y cuatro Pesos con 57/100" },
        { "1234.5649", " un mil doscientos treinta y cuatro Pesos con 56/100" },
        { "0.999", " un Pesos con 00/100" },
        { "-5.5", " menos cinco Pesos con 50/100" },
    };
    for (const Caso &c : casos) {
        // Moneda is padded to two characters as stored.
        demo().execute(QStringLiteral("UPDATE MV_CPTE SET Importe = %1, Moneda = ' 1' WHERE TC = "
                                      "'FC' AND IdComprobante = '000900000005B'")
                           .arg(QString::fromLatin1(c.importe)));
        ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000005B")));
        EXPECT_EQ(filas(QStringLiteral("PC-CAJA1|ana"), QStringLiteral("IMPORTEENLETRAS")),
            QStringList { QStringLiteral("IMPORTEENLETRAS=") + QString::fromUtf8(c.letras) })
            << c.importe;
    }
}

} // namespace
} // namespace preptest
