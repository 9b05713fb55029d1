// Other-concept rows ("OC") on letters A and B, and the pending lines of a delivery note's
// originating order in retail mode.
#include "tests/voucher_prep/prep_fixture.h"

#include "core/config.h"

#include <gtest/gtest.h>

namespace {

// User key passed to every filas call to select the prepared rows.
const QString kUsuario = QStringLiteral("PC-CAJA1|ana");

class LineasOtrosYPedido : public preptest::PrepTest
{
protected:
    // The preparation reads the decimal count from this global; the expected amounts such as
    // 2479,34 assume two.
    void SetUp() override
    {
        PrepTest::SetUp();
        ModGlobal::gCantidadDecimales = QStringLiteral("2");
    }
    QStringList conceptos(const QString &tc, const QString &id)
    {
        // Only the OC rows of one voucher, with the columns these tests compare.
        return filas(kUsuario,
            QStringLiteral("Tipo,Columna1,Columna2,Columna3,Columna4,Columna5,Columna6,Columna7,"
                           "Columna8,Columna12,Columna13"),
            QStringLiteral("TC = '%1' AND IdComprobante = '%2' AND Tipo = 'OC'").arg(tc, id));
    }
    static QString oc(const QString &texto, const QString &c6, const QString &c7,
        const QString &fecha = QStringLiteral("~"), const QString &viaje = QStringLiteral("~"))
    {
        // Columna1 is empty text and Columna3 to Columna5 and Columna8 read 0. Date and trip
        // default to ~, meaning no value.
        return QStringLiteral("Tipo=OC|Columna1=|Columna2=%1|Columna3=0|Columna4=0|Columna5=0|"
                              "Columna6=%2|Columna7=%3|Columna8=0|Columna12=%4|Columna13=%5")
            .arg(texto, c6, c7, fecha, viaje);
    }
    void ignorarCeros(const char *valor)
    {
        // An UPDATE, so it changes only a key the demo data already holds. With NO, in any case,
        // zero amounts print as 0,00 instead of being left empty.
        demo().execute(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '%1' WHERE CLAVE = "
                                      "'IGNORAIMPORTESCEROENOC'")
                           .arg(QLatin1String(valor)));
    }
};

TEST_F(LineasOtrosYPedido, LetterAShowsAmountsWithoutVatAndZerosAreLeftOutWhenAsked)
{
    const QString id = QStringLiteral("000900000001A");
    ASSERT_TRUE(preparar(QStringLiteral("ND"), id));
    // On letter A, Columna6 and Columna7 both show the amount without VAT. Zero-amount concepts
    // leave both empty.
    EXPECT_EQ(conceptos(QStringLiteral("ND"), id),
        (QStringList { oc(QStringLiteral("Flete a destino"), QStringLiteral("2479,34"),
                           QStringLiteral("2479,34")),
            oc(QStringLiteral("Seguro de carga bonificado"), QString(), QString()),
            oc(QStringLiteral("Peaje sin cargo"), QString(), QString()),
            oc(QStringLiteral("Demora en descarga (2 h)"), QStringLiteral("520,66"),
                QStringLiteral("520,66")) }));
    // Exactly one section band is written, however many OC rows follow it.
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE Seccion = 'Otros "
                                    "Conceptos - Observaciones - Comentarios'")),
        1);

    ignorarCeros("NO");
    ASSERT_TRUE(preparar(QStringLiteral("ND"), id));
    EXPECT_EQ(conceptos(QStringLiteral("ND"), id).value(1),
        oc(QStringLiteral("Seguro de carga bonificado"), QStringLiteral("0,00"),
            QStringLiteral("0,00")));
}

TEST_F(LineasOtrosYPedido, LetterBShowsTheAmountWithVatAndTripData)
{
    const QString id = QStringLiteral("000900000002B");
    ASSERT_TRUE(preparar(QStringLiteral("FC"), id));
    // On letter B, Columna6 shows the amount with VAT, 10000 × 1.21 = 12100,00, and Columna7 the
    // net, with the trip's date and number in Columna12 and Columna13. The insurance row keeps
    // Columna6 empty but shows Columna7.
    EXPECT_EQ(conceptos(QStringLiteral("FC"), id),
        (QStringList {
            oc(QStringLiteral("Flete Rosario - Pergamino"), QStringLiteral("12100,00"),
                QStringLiteral("10000,00"), QStringLiteral("16/11/2024"), QStringLiteral("V-1043")),
            oc(QStringLiteral("Seguro de carga"), QString(), QStringLiteral("8264,00")),
            oc(QStringLiteral("Embalaje especial"), QString(), QString()) }));
    // The lower-case no is expected to act like NO.
    ignorarCeros("no");
    ASSERT_TRUE(preparar(QStringLiteral("FC"), id));
    EXPECT_EQ(conceptos(QStringLiteral("FC"), id).value(2),
        oc(QStringLiteral("Embalaje especial"), QStringLiteral("0,00"), QStringLiteral("0,00")));
}

TEST_F(LineasOtrosYPedido, ATaskIdLeavesOtherConceptsOut)
{
    // With a task id no OC row is written for this voucher.
    ASSERT_TRUE(
        preparar(QStringLiteral("ND"), QStringLiteral("000900000001A"), QStringLiteral("T01")));
    EXPECT_TRUE(conceptos(QStringLiteral("ND"), QStringLiteral("000900000001A")).isEmpty());
}

} // namespace
