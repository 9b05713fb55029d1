// Supply lines ("IN") with their lots, series and customs dispatches ("XX"), the lots summary
// ("ZZ"), the VAT rule of pro-formas, credit notes' lots, the timber switch, and the lines of a
// delivery note's originating order.
#include "tests/voucher_prep/prep_fixture.h"

#include "core/config.h"
#include "platform/runtime/regional.h"

#include <gtest/gtest.h>

namespace {

// User key passed to every filas call; it selects whose prepared rows are read.
const QString kUsuario = QStringLiteral("PC-CAJA1|ana");
// Every column of a prepared row, in the order the expected texts spell them.
const QString kColumnas = QStringLiteral(
    "Tipo,Seccion,Columna1,Columna2,Columna3,Columna4,Columna5,Columna6,Columna7,Columna8,"
    "Columna9,Columna10,Columna11,Columna12,Columna13,Columna14,Columna15,Columna16,Columna17,"
    "CANTIDAD_ORIGEN,PieDePagina");
// Every column after Seccion shown as ~, which the expected texts use for a column with no value.
// Empty text is written as Columna8= with nothing after the sign.
const QString kVacias = QStringLiteral("|Columna1=~|Columna2=~|Columna3=~|Columna4=~|Columna5=~|"
                                       "Columna6=~|Columna7=~|Columna8=~|Columna9=~|Columna10=~|"
                                       "Columna11=~|Columna12=~|Columna13=~|Columna14=~|"
                                       "Columna15=~|Columna16=~|Columna17=~|CANTIDAD_ORIGEN=~|"
                                       "PieDePagina=~");

// A row that sets only Tipo and Seccion, as the XX, ZZ and band rows are expected.
QString sinFila(const QString &tipo, const QString &seccion = QStringLiteral("~"))
{
    return QStringLiteral("Tipo=") + tipo + QStringLiteral("|Seccion=") + seccion + kVacias;
}

// A section heading: an M row carrying the title, between two rows of type 3.
QString banda(const QString &titulo)
{
    return sinFila(QStringLiteral("3")) + QLatin1Char('\n') + sinFila(QStringLiteral("M"), titulo)
        + QLatin1Char('\n') + sinFila(QStringLiteral("3"));
}

class LineasInsumos : public preptest::PrepTest
{
protected:
    // The preparation reads the decimal count from this global, and the expected amounts such as
    // 12500,00 assume two. The timber switch starts off.
    void SetUp() override
    {
        PrepTest::SetUp();
        ModGlobal::gCantidadDecimales = QStringLiteral("2");
        ModGlobal::gMaderera = false;
    }
    // The timber switch is reset so a test that turns it on does not leak into the next.
    void TearDown() override
    {
        ModGlobal::gMaderera = false;
        PrepTest::TearDown();
    }
    // The rows of a voucher but its observation rows, joined by line breaks.
    QString lineas(const QString &tc, const QString &id)
    {
        // Filtering on Tipo <> '' keeps observation rows out of the comparison.
        return filas(kUsuario, kColumnas,
            QStringLiteral("TC = '%1' AND IdComprobante = '%2' AND Tipo <> ''").arg(tc, id))
            .join(QLatin1Char('\n'));
    }
    // The demo line's article (n-th of the catalogue with a supplier code) and that code.
    QString articulo(int n, QString *proveedor = nullptr)
    {
        // OFFSET n picks the n-th article, counted from zero in IdArticulo order, that has a
        // supplier code. The same query is run once for each column wanted.
        const QString sql = QStringLiteral("SELECT %1 FROM MA_ARTICULOS WHERE CodigoArtProveedor "
                                           "IS NOT NULL ORDER BY IdArticulo LIMIT 1 OFFSET %2");
        // The supplier code is looked up only when the caller asks for it.
        if (proveedor)
            *proveedor = demo()
                             .scalar(sql.arg(QStringLiteral("CodigoArtProveedor")).arg(n))
                             .text()
                             .trimmed();
        return demo().scalar(sql.arg(QStringLiteral("IdArticulo")).arg(n)).text().trimmed();
    }
    // An "IN" row of a demo line: the columns that vary, the fixed ones of the demo data.
    QString in(int n, const QString &descripcion, const QString &unidad, const QString &cantidad,
        const QString &c5, const QString &c6, const QString &c7, const QString &lote,
        const QString &serie)
    {
        QString proveedor;
        // A negative n stands for a line outside the catalogue: code SIN-CATALOGO, and the
        // supplier stays empty, so PieDePagina is empty text.
        const QString codigo = n < 0 ? QStringLiteral("SIN-CATALOGO") : articulo(n, &proveedor);
        // Columna12 uses the current decimal sign, so it already reads 1.5 under a point-decimal
        // setting without any replacement.
        const QChar d = rt::regional().decimalSign;
        // The lot is padded to 50 characters, as is the description repeated in Columna16.
        // Columna13 and CANTIDAD_ORIGEN repeat the quantity.
        return QStringLiteral("Tipo=IN|Seccion=~|Columna1=%1|Columna2=%2|Columna3=%3|Columna4=%4|"
                              "Columna5=%5|Columna6=%6|Columna7=%7|Columna8=%8|Columna9=%9|")
                   .arg(codigo, descripcion, unidad, cantidad, c5, c6, c7,
                       lote.leftJustified(50, QLatin1Char(' ')), serie)
            + QStringLiteral("Columna10=5|Columna11=0|Columna12=1") + d
            + QStringLiteral("5|Columna13=") + cantidad + QStringLiteral("|Columna14=") + unidad
            + QStringLiteral("|Columna15=1|Columna16=")
            + descripcion.leftJustified(50, QLatin1Char(' '))
            + QStringLiteral("|Columna17=21|CANTIDAD_ORIGEN=") + cantidad
            + QStringLiteral("|PieDePagina=") + proveedor;
    }
    // The expected invoice. The first L9 line is followed by an XX row naming its customs
    // dispatch, and the second L9 line gets none. The grease line keeps | as its lot. The ZZ
    // summary lists L1 L3 and DX7 but not L9.
    QString facturaA()
    {
        return QStringList {
            banda(QStringLiteral("Insumos - Materiales Utilizados - Productos")),
            in(0, QStringLiteral("Rodamiento 6204 ZZ"), QStringLiteral("UN"), QStringLiteral("8"),
                QStringLiteral("12500,00"), QStringLiteral("100000,00"), QStringLiteral("10330,58"),
                QStringLiteral("L1 L3"), QStringLiteral("502")),
            in(1, QString::fromUtf8("Retén de aceite 35x52"), QStringLiteral("UN"),
                QStringLiteral("2"), QStringLiteral("4500,00"), QStringLiteral("9000,00"),
                QStringLiteral("3719,01"), QStringLiteral("L9"), QString()),
            sinFila(QStringLiteral("XX"), QStringLiteral("L9 - Aduana Buenos Aires Orig.China")),
            in(2, QString::fromUtf8("Junta tórica 40 mm"), QStringLiteral("UN"),
                QStringLiteral("10"), QStringLiteral("350,00"), QStringLiteral("3500,00"),
                QStringLiteral("289,26"), QStringLiteral("L9"), QString()),
            in(3, QStringLiteral("Grasa de litio 1 kg"), QStringLiteral("KG"),
                QStringLiteral("1,5"), QStringLiteral("9800,00"), QStringLiteral("14700,00"),
                QStringLiteral("8099,17"), QStringLiteral("|"), QString()),
            in(4, QStringLiteral("Tornillo 1/4\" DElia"), QStringLiteral("UN"),
                QStringLiteral("50"), QStringLiteral("150,00"), QStringLiteral("7500,00"),
                QStringLiteral("123,97"), QString(), QString()),
            in(5, QString::fromUtf8("Válvula esférica 1\""), QStringLiteral("UN"),
                QStringLiteral("1"), QStringLiteral("35000,00"), QStringLiteral("35000,00"),
                QStringLiteral("28925,62"), QStringLiteral("DX7 /DGA Rosario/Orig.Brasil"),
                QStringLiteral("1")),
            in(-1, QString::fromUtf8("Artículo fuera de catálogo"), QStringLiteral("UN"),
                QStringLiteral("1"), QStringLiteral("1000,00"), QStringLiteral("1000,00"),
                QStringLiteral("826,45"), QString(), QString()),
            sinFila(QStringLiteral("ZZ"), QStringLiteral("L1 L3     DX7")),
        }
            .join(QLatin1Char('\n'));
    }
};

TEST_F(LineasInsumos, InvoiceRowsWithLotsDispatchesAndSummary)
{
    // The prepared invoice must match facturaA row for row and column for column.
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000001A")));
    EXPECT_EQ(lineas(QStringLiteral("FC"), QStringLiteral("000900000001A")).toStdString(),
        facturaA().toStdString());
}

TEST_F(LineasInsumos, ADispatchStoredWithLeadingBlanksIsStillFound)
{
    // Leading blanks stored in the dispatch's lot number must not stop the XX row from being
    // found.
    demo().execute(
        QStringLiteral("UPDATE stk_despachos SET NroLote = '  L9' WHERE NroLote = 'L9'"));
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000001A")));
    // Exactly one XX row is written, with the same dispatch text as when the lot is stored without
    // blanks.
    EXPECT_EQ(filas(kUsuario, QStringLiteral("Seccion"), QStringLiteral("Tipo = 'XX'")),
        QStringList { QStringLiteral("Seccion=L9 - Aduana Buenos Aires Orig.China") });
}

TEST_F(LineasInsumos, UnderTheDecimalPointOnlyTheRegionalTextsChange)
{
    // Under a point-decimal setting the same invoice is prepared, and only amount texts are
    // expected to change.
    const rt::ScopedRegional regional(rt::RegionalSettings::unitedStates());
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000001A")));
    QString esperado = facturaA();
    // The comma-decimal amounts of facturaA are swapped for their point forms. The quantity 1,5 is
    // matched as =1,5| so that only whole column values change.
    for (const char *importe : { "12500,00", "100000,00", "10330,58", "4500,00", "9000,00",
             "3719,01", "350,00", "3500,00", "289,26", "9800,00", "14700,00", "8099,17", "150,00",
             "7500,00", "123,97", "35000,00", "28925,62", "1000,00", "826,45", "=1,5|" }) {
        const QString coma = QLatin1String(importe);
        esperado.replace(coma, QString(coma).replace(QLatin1Char(','), QLatin1Char('.')));
    }
    EXPECT_EQ(lineas(QStringLiteral("FC"), QStringLiteral("000900000001A")).toStdString(),
        esperado.toStdString());
}

// The case runs once for each row of casos, all on one line with quantity two, so Columna6 is
// twice Columna5's basis. In the first two cases the rule adds VAT: 100 × 1.21 = 121,00 and
// 242,00. Each later case breaks one condition and keeps 100,00 and 200,00, or Importe as stored:
// zero rate, Importe already above the net, type PR, condition 2, key missing, or key with a
// trailing blank. The key's case does not matter.
TEST_F(LineasInsumos, VatRuleOfProFormas)
{
    struct Caso
    {
        const char *clave; // RobaIvaProforma, nullptr: missing
        const char *tc; // the voucher's and so its line's
        int condicionIva;
        const char *importe, *sinIva, *alicuota;
        const char *c5, *c6;
    };
    const Caso casos[] = {
        { "SI", "FP", 1, "100", "100", "21", "121,00", "242,00" },
        { "si", "NCFP", 1, "100", "100", "21", "121,00", "242,00" },
        { "SI", "FP", 1, "100", "100", "0", "100,00", "200,00" },
        { "SI", "FP", 1, "121", "100", "21", "121,00", "200,00" },
        { "SI", "PR", 1, "100", "100", "21", "100,00", "200,00" },
        { "SI", "FP", 2, "100", "100", "21", "100,00", "200,00" },
        { nullptr, "FP", 1, "100", "100", "21", "100,00", "200,00" },
        { "SI ", "FP", 1, "100", "100", "21", "100,00", "200,00" },
    };
    // The pro-forma and its first line, moved to each case's voucher type (an FC of the same
    // number has no lines of its own there).
    const int fp = idComprobante(QStringLiteral("FP  "), QStringLiteral("000900000001A"));
    // The line whose values each case overwrites.
    const int linea = demo()
                          .scalar(QStringLiteral("SELECT ID FROM MV_CPTEINSUMOS WHERE Descripcion "
                                                 "= 'Fertilizante granulado'"))
                          .toString()
                          .toInt();
    // The pro-forma's other lines are removed, so each case sees this single line.
    demo().execute(
        QStringLiteral("DELETE FROM MV_CPTEINSUMOS WHERE TC = 'FP' AND ID <> %1").arg(linea));
    for (const Caso &c : casos) {
        // The key is deleted on every pass so one case's value cannot carry into the next.
        demo().execute(
            QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'ROBAIVAPROFORMA'"));
        if (c.clave)
            demo().execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, Grupo, "
                                          "PoliticaNegocio) VALUES ('ROBAIVAPROFORMA', '%1', "
                                          "'DATOS', 0)")
                               .arg(QLatin1String(c.clave)));
        const QString tc = QLatin1String(c.tc);
        demo().execute(QStringLiteral("UPDATE MV_CPTE SET CondicionIva = %1 WHERE ID = %2")
                           .arg(c.condicionIva)
                           .arg(fp));
        // Both the voucher and its line are moved to the case's type, so preparation finds the
        // line under the new type.
        demo().execute(
            QStringLiteral("UPDATE MV_CPTE SET TC = '%1' WHERE ID = %2").arg(tc).arg(fp));
        demo().execute(QStringLiteral("UPDATE MV_CPTEINSUMOS SET TC = '%1', Importe = %2, "
                                      "Importe_S_Iva = %3, AlicIVA = %4 WHERE ID = %5")
                           .arg(tc, QLatin1String(c.importe), QLatin1String(c.sinIva),
                               QLatin1String(c.alicuota))
                           .arg(linea));
        ASSERT_TRUE(preparar(tc, QStringLiteral("000900000001A")));
        const QStringList fila = filas(kUsuario, QStringLiteral("Columna5,Columna6,Columna7"),
            QStringLiteral("Tipo = 'IN' AND Columna2 = 'Fertilizante granulado'"));
        // Columna7 always shows the net amount with two decimals, whether or not VAT is added.
        EXPECT_EQ(fila.join(QLatin1Char(';')).toStdString(),
            QStringLiteral("Columna5=%1|Columna6=%2|Columna7=%3")
                .arg(QLatin1String(c.c5), QLatin1String(c.c6),
                    QStringLiteral("%1,00").arg(QLatin1String(c.sinIva)))
                .toStdString())
            << (c.clave ? c.clave : "(missing)") << " " << c.tc << " " << c.condicionIva << " "
            << c.importe << "/" << c.alicuota;
    }
}

TEST_F(LineasInsumos, HalfCentsRoundToEvenAndVatIsHeldAtFourDecimals)
{
    // The fertiliser line shows the pro-forma rule as the demo data sets it up: 121,00 and 242,00
    // over a net of 100,00. The other lines check the rounding of cents.
    ASSERT_TRUE(preparar(QStringLiteral("FP"), QStringLiteral("000900000001A")));
    EXPECT_EQ(filas(kUsuario, QStringLiteral("Columna2,Columna5,Columna6,Columna7"),
                  QStringLiteral("Tipo = 'IN' AND TC = 'FP'")),
        (QStringList {
            QStringLiteral("Columna2=Fertilizante granulado|Columna5=121,00|Columna6=242,00|"
                           "Columna7=100,00"),
            QStringLiteral("Columna2=Etiqueta adhesiva|Columna5=0,60|Columna6=0,60|Columna7=0,50"),
            QStringLiteral("Columna2=Precinto|Columna5=2,36|Columna6=2,36|Columna7=1,95"),
            QStringLiteral("Columna2=Arandela|Columna5=2,34|Columna6=2,34|Columna7=1,94") }));
}

TEST_F(LineasInsumos, CreditNoteSummaryTakesTheRawLots)
{
    ASSERT_TRUE(preparar(QStringLiteral("NC"), QStringLiteral("000900000001A")));
    // The single IN row shows only L1, padded to 50 characters, while the ZZ summary reads L1L2:
    // lots joined with no blank.
    EXPECT_EQ(filas(kUsuario, QStringLiteral("Tipo,Columna8,Seccion"),
                  QStringLiteral("TC = 'NC' AND Tipo IN ('IN', 'ZZ')")),
        (QStringList { QStringLiteral("Tipo=IN|Columna8=") + QStringLiteral("L1").leftJustified(50)
                + QStringLiteral("|Seccion=~"),
            QStringLiteral("Tipo=ZZ|Columna8=~|Seccion=L1L2") }));
}

TEST_F(LineasInsumos, TimberSwitchPrintsTheUnitPriceInsteadOfTheSupplierCode)
{
    // With the switch on, the bearing's Columna16 reads M2 and Columna17 reads 6250, instead of
    // the description and 21. PieDePagina loses the supplier code and shows ~.
    ModGlobal::gMaderera = true;
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000001A")));
    EXPECT_EQ(filas(kUsuario, QStringLiteral("Columna16,Columna17,PieDePagina"),
                  QStringLiteral("Tipo = 'IN' AND Columna2 = 'Rodamiento 6204 ZZ'")),
        QStringList { QStringLiteral("Columna16=M2|Columna17=6250|PieDePagina=~") });
}

TEST_F(LineasInsumos, ATaskIdOrAVoucherWithoutLinesWritesNothing)
{
    ASSERT_TRUE(
        preparar(QStringLiteral("FC"), QStringLiteral("000900000001A"), QStringLiteral("T01")));
    // The count also matches Seccion LIKE 'Insumos%', so even a lone heading band would be caught.
    const QString insumos = QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE WHERE Tipo IN ('IN', "
                                           "'XX', 'ZZ') OR Seccion LIKE 'Insumos%'");
    // With a task id nothing is written for supply lines, not even the band.
    EXPECT_EQ(cuenta(insumos), 0);
    // This voucher has no lines, and it too writes nothing.
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000900000005B")));
    EXPECT_EQ(cuenta(insumos), 0);
}

TEST_F(LineasInsumos, DeliveryNotePrintsThePendingLinesOfItsOrderInRetailMode)
{
    // The pending lines of the NP order: Columna4 reads 0, Columna13 and CANTIDAD_ORIGEN read the
    // quantity still to deliver, and Columna16, Columna17 and PieDePagina show ~. Columna12 is
    // written as 1,5 because this test runs under the comma-decimal setting.
    const QString pendientes = QStringList {
        banda(QString::fromUtf8("Insumos - Materiales Utilizados - Productos (Sin Preparación)")),
        QStringLiteral("Tipo=IN|Seccion=~|Columna1=%1|Columna2=Varilla de OBrien 1,2 m|"
                       "Columna3=UN|Columna4=0|Columna5=1200,00|Columna6=60000,00|"
                       "Columna7=991,74|Columna8=A12B7|Columna9=34|Columna10=5|Columna11=0|"
                       "Columna12=1,5|Columna13=50|Columna14=UN|Columna15=1|Columna16=~|"
                       "Columna17=~|CANTIDAD_ORIGEN=50|PieDePagina=~")
            .arg(articulo(11)),
        QStringLiteral("Tipo=IN|Seccion=~|Columna1=%1|Columna2=Tranquera de hierro 4 m|"
                       "Columna3=UN|Columna4=0|Columna5=95000,00|Columna6=95000,00|"
                       "Columna7=78512,40|Columna8=|Columna9=|Columna10=5|Columna11=0|"
                       "Columna12=1,5|Columna13=1|Columna14=UN|Columna15=1|Columna16=~|"
                       "Columna17=~|CANTIDAD_ORIGEN=1|PieDePagina=~")
            .arg(articulo(12)),
    }.join(QLatin1Char('\n'));
    ASSERT_TRUE(preparar(QStringLiteral("RM"), QStringLiteral("000900000001R")));
    EXPECT_EQ(lineas(QStringLiteral("RM"), QStringLiteral("000900000001R")).toStdString(),
        pendientes.toStdString());

    // Everything delivered: the band alone.
    demo().execute(QStringLiteral("UPDATE MV_CPTEINSUMOS SET CantidadEntregada = Cantidad WHERE "
                                  "TC = 'NP'"));
    ASSERT_TRUE(preparar(QStringLiteral("RM"), QStringLiteral("000900000001R")));
    EXPECT_EQ(lineas(QStringLiteral("RM"), QStringLiteral("000900000001R")).toStdString(),
        banda(QString::fromUtf8("Insumos - Materiales Utilizados - Productos (Sin Preparación)"))
            .toStdString());

    // Not in retail mode: nothing.
    demo().execute(
        QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'SI ' WHERE CLAVE = 'RETAIL'"));
    ASSERT_TRUE(preparar(QStringLiteral("RM"), QStringLiteral("000900000001R")));
    EXPECT_EQ(lineas(QStringLiteral("RM"), QStringLiteral("000900000001R")), QString());
}

} // namespace
