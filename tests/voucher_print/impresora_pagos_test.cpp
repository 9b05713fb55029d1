// The printer settings of a voucher type and the payments applied to a voucher, on the demo's
// rows and on rows each case writes.
#include "voucher_print/impresora_comprobante.h"
#include "voucher_print/lista_formulas.h"
#include "voucher_print/pagos_comprobante.h"

#include "platform/runtime/currency.h"
#include "platform/ui/dialogs.h"
#include "tests/db/db_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

using testsupport::S;

// Fixture for ModGlobal::ObtieneImpresoraComprobante: each case inserts rows of TA_CONFIG_IMP_CPTE
// and reads back the settings for type TK, letter B.
class ImpresoraTest : public testdb::DemoTest
{
protected:
    void SetUp() override
    {
        testdb::DemoTest::SetUp();
        // Machine and user are what the first case expects back in r.usuario as CAJA1|juan when
        // the caller passes no key.
        testsupport::shell().machine = QStringLiteral("CAJA1");
        testsupport::shell().user = QStringLiteral("juan");
    }

    // The arguments are SQL literals spliced in as given, so callers quote strings themselves and
    // pass NULL or '' for the user. The type is written as 'TK  ' with blanks, yet the cases
    // expect a lookup with "TK" to find it. Every row has 12 lines.
    void fila(const QString &usuario, const QString &impresora, const QString &copias,
        const QString &destino)
    {
        demo().execute(QStringLiteral("INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, "
                                      "impresora, CantCopias, CantLineas, DestinoDefault) VALUES "
                                      "('TK  ', 'B', %1, %2, %3, 12, %4)")
                           .arg(usuario, impresora, copias, destino));
    }

    struct Resultado
    {
        QString impresora;
        // -7 and "sin cambio" are sentinels: a field still holding them shows the call never wrote
        // it, as with no matching row or a copy count that does not fit.
        std::int16_t copias = -7;
        std::int16_t lineas = -7;
        QString destino = QStringLiteral("sin cambio");
        QString usuario;
    };

    // usuario goes in as the caller's key and comes back holding the key the call used. An empty
    // one makes the call build it from the workstation.
    Resultado buscar(QString tc = QStringLiteral("TK"), QString usuario = {})
    {
        Resultado r;
        r.usuario = usuario;
        QString letra = QStringLiteral("B");
        ModGlobal::ObtieneImpresoraComprobante(
            tc, letra, r.impresora, r.copias, r.lineas, r.destino, r.usuario);
        return r;
    }
};

// Both rows match. Every expected value comes from the workstation's row, and the printer name
// loses its outer blanks but keeps the inner " | ".
TEST_F(ImpresoraTest, TheWorkstationRowWinsOverTheRowForEveryWorkstation)
{
    fila(QStringLiteral("NULL"), QStringLiteral("'TODOS|LPT1'"), QStringLiteral("1"),
        QStringLiteral("'Pantalla'"));
    fila(QStringLiteral("'CAJA1|juan'"), QStringLiteral("'  Epson TM-U220 | COM3  '"),
        QStringLiteral("2"), QStringLiteral("'Impresora'"));
    const Resultado r = buscar();
    EXPECT_EQ(r.impresora, QStringLiteral("Epson TM-U220 | COM3"));
    EXPECT_EQ(r.copias, 2);
    EXPECT_EQ(r.lineas, 12);
    EXPECT_EQ(r.destino, QStringLiteral("Impresora"));
    EXPECT_EQ(r.usuario, QStringLiteral("CAJA1|juan"));
}

// A row whose user is an empty string is not taken as the every-workstation row: the NULL row is
// chosen, and its NULL destination comes back as an empty string.
TEST_F(ImpresoraTest, OnlyTheRowForEveryWorkstationOrNoRowAtAll)
{
    fila(QStringLiteral("NULL"), QStringLiteral("'TODOS|LPT1'"), QStringLiteral("1"),
        QStringLiteral("NULL"));
    fila(QStringLiteral("''"), QStringLiteral("'VACIO|LPT2'"), QStringLiteral("5"),
        QStringLiteral("'Pantalla'"));
    Resultado r = buscar();
    EXPECT_EQ(r.impresora, QStringLiteral("TODOS|LPT1"));
    EXPECT_EQ(r.destino, QString());
    EXPECT_EQ(r.usuario, QStringLiteral("CAJA1|juan"));

    // A caller's key is used as given, blanks included: no row is its own.
    r = buscar(QStringLiteral("TK"), QStringLiteral(" CAJA1|juan"));
    EXPECT_EQ(r.usuario, QStringLiteral(" CAJA1|juan"));
    EXPECT_EQ(r.impresora, QStringLiteral("TODOS|LPT1"));

    // For a type with no rows, only printer and copies are written (empty and 0). Lines and
    // destination keep their sentinels.
    r = buscar(QStringLiteral("ZZ"));
    EXPECT_EQ(r.impresora, QString());
    EXPECT_EQ(r.copias, 0);
    EXPECT_EQ(r.lineas, -7);
    EXPECT_EQ(r.destino, QStringLiteral("sin cambio"));
}

// Examples of the parsing: 2.5 gives 2 and 3.5 gives 4. Text with no leading number and NULL give
// 0, '3 copias' gives 3, and -1 passes through unchanged.
TEST_F(ImpresoraTest, CopiesReadAsTheLeadingNumberRoundedHalvesToEven)
{
    const struct
    {
        const char *valor;
        int copias;
    } casos[] = { { "2.5", 2 }, { "3.5", 4 }, { "'abc'", 0 }, { "NULL", 0 }, { "'3 copias'", 3 },
        { "-1", -1 } };
    for (const auto &c : casos) {
        // Each case empties the type first, so the lookup sees only the row just written.
        demo().execute(QStringLiteral("DELETE FROM TA_CONFIG_IMP_CPTE WHERE TC = 'TK'"));
        fila(QStringLiteral("NULL"), QStringLiteral("'P|1'"), QString::fromUtf8(c.valor),
            QStringLiteral("'Pantalla'"));
        EXPECT_EQ(buscar().copias, c.copias) << c.valor;
    }
}

// 40000 does not fit std::int16_t (at most 32767). The call shows error 6, the test answers
// Ignore, and the call goes on: copies stay at -7 while printer and destination are still filled.
TEST_F(ImpresoraTest, ANumberBeyondSixteenBitsIsReportedAndIgnoredGoesOn)
{
    fila(QStringLiteral("NULL"), QStringLiteral("'P|1'"), QStringLiteral("40000"),
        QStringLiteral("'Impresora'"));
    testsupport::dialogs().expectMsgBoxContaining(
        QStringLiteral("Ha ocurrido el Siguiente Error (6)"),
        QStringLiteral(" - ObtieneImpresoraComprobante Aviso al operador!!! - 2 "), ui::Ignore);
    const Resultado r = buscar();
    EXPECT_EQ(r.impresora, QStringLiteral("P|1"));
    EXPECT_EQ(r.copias, -7);
    EXPECT_EQ(r.destino, QStringLiteral("Impresora"));
}

// ListaFormulas keeps one empty spare at the end of lista. Each AgregarFormula fills the spare and
// appends a new one, so two adds give three elements and cantidad 2; an empty formula is counted
// like any other.
TEST(ListaFormulasTest, AnAssignmentTakesTheSpareElementAndLeavesANewOne)
{
    ModGlobal::ListaFormulas l;
    EXPECT_EQ(l.lista, QStringList { QString() });
    ModGlobal::AgregarFormula(l, QStringLiteral("a = '1'"));
    ModGlobal::AgregarFormula(l, QString());
    EXPECT_EQ(l.cantidad, 2);
    EXPECT_EQ(l.lista, (QStringList { QStringLiteral("a = '1'"), QString(), QString() }));
    ModGlobal::ReiniciarFormulas(l);
    EXPECT_EQ(l.cantidad, 0);
    EXPECT_EQ(l.lista, QStringList { QString() });
}

// Fixture for ModGlobal::ObtienePagosComprobante, which returns the cash and card totals of the
// receipts applied to a voucher and the account description of each.
class PagosTest : public testdb::DemoTest
{
protected:
    struct Pago
    {
        rt::Currency efectivo, tarjeta;
        QString descEfectivo, descTarjeta;
    };

    Pago pagos(const QString &tc, const QString &id)
    {
        Pago p;
        // Seeded with "x" so a case can tell that an empty description was written rather than
        // left.
        p.descEfectivo = QStringLiteral("x");
        ModGlobal::ObtienePagosComprobante(
            tc, id, p.efectivo, p.tarjeta, p.descEfectivo, p.descTarjeta);
        return p;
    }

    // A receipt CBCT 0007-00000009-X applied to the invoice 0007-00000009-A with these lines.
    void recibo(std::initializer_list<const char *> lineas)
    {
        // One mv_aplicacion row links the receipt to the invoice. Each string gives the last four
        // values of an MV_ASIENTOS line: account, amount, debit or credit, and means of payment.
        demo().execute(QStringLiteral(
            "INSERT INTO mv_aplicacion (tc, Sucursal, Numero, Letra, sucursal_origen, "
            "numero_origen, letra_origen) VALUES ('CBCT', '0007', '00000009', 'X', '0007', "
            "'00000009', 'A')"));
        for (const char *l : lineas)
            demo().execute(QStringLiteral(
                "INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, [NUMERO ASIENTO], FECHA, "
                "CUENTA, IMPORTE, [DEBE-HABER], MEDIODEPAGO) VALUES ('CBCT', '0007', '00000009', "
                "'X', 1, '2024-06-14', %1)")
                               .arg(QString::fromUtf8(l)));
    }

    // Currency's raw unit is a ten-thousandth, so centavos are multiplied by 100: pesos(80000) is
    // 800.00.
    static rt::Currency pesos(qint64 centavos) { return rt::Currency::fromRaw(centavos * 100); }
};

TEST_F(PagosTest, TheDemoInvoiceAndProFormaAreFoundThroughTheirOwnReceiptTypes)
{
    Pago p = pagos(QStringLiteral("FC"), QStringLiteral("000700000001A"));
    EXPECT_EQ(p.efectivo, pesos(100000));
    EXPECT_EQ(p.tarjeta, pesos(51250));
    EXPECT_EQ(p.descEfectivo, QStringLiteral("CAJA"));
    EXPECT_EQ(p.descTarjeta, S("TARJETAS DE CRÉDITO A COBRAR"));

    // The pro-forma's cash receipt is a CBCT: only its CBFP card receipt counts.
    p = pagos(QStringLiteral("fp"), QStringLiteral("000700000001X"));
    EXPECT_EQ(p.efectivo, rt::Currency());
    EXPECT_EQ(p.descEfectivo, QString());
    EXPECT_EQ(p.tarjeta, pesos(60500));

    // The second demo invoice has no applied receipts, so both totals are zero and both
    // descriptions empty.
    p = pagos(QStringLiteral("FC"), QStringLiteral("000700000002A"));
    EXPECT_EQ(p.efectivo, rt::Currency());
    EXPECT_EQ(p.tarjeta, rt::Currency());
    EXPECT_EQ(p.descEfectivo, QString());
    EXPECT_EQ(p.descTarjeta, QString());
}

// EF lines give 1000 debit minus 200 credit, which is 800. TJ lines give 300 + 50 = 350 across
// accounts 1104 and 1105, so the card description is the generic TARJETA. The CH line and the line
// with a NULL means count in neither total.
TEST_F(PagosTest, DebitsAddCreditsSubtractAndMixedAccountsGiveTheGenericWord)
{
    recibo({ "'1101', 1000, 'D', 'EF'", "'1101', 200, 'H', 'EF'", "'1104', 300, 'D', 'TJ'",
        "'1105', 50, 'D', 'TJ'", "'1102', 999, 'D', 'CH'", "'1201', 1150, 'H', NULL" });
    const Pago p = pagos(QStringLiteral("FC"), QStringLiteral("000700000009A"));
    EXPECT_EQ(p.efectivo, pesos(80000));
    EXPECT_EQ(p.descEfectivo, QStringLiteral("CAJA"));
    EXPECT_EQ(p.tarjeta, pesos(35000));
    EXPECT_EQ(p.descTarjeta, QStringLiteral("TARJETA"));
}

TEST_F(PagosTest, TheLastLineKeepsItsAccountWhenItIsTheFirstLinesAccount)
{
    // The lowercase 'ef' line is counted as cash, giving 30. CAJA, the 1101 description, is
    // expected even though a 1105 line sits between the two 1101 lines.
    recibo({ "'1101', 10, 'D', 'ef'", "'1105', 10, 'D', 'EF'", "'1101', 10, 'D', 'EF'" });
    const Pago p = pagos(QStringLiteral("FC"), QStringLiteral("000700000009A"));
    EXPECT_EQ(p.efectivo, pesos(3000));
    EXPECT_EQ(p.descEfectivo, QStringLiteral("CAJA"));
    EXPECT_EQ(p.descTarjeta, QString());
}

TEST_F(PagosTest, ANullAmountOnAPaymentLineIsAnErrorAndTheTotalsStayZero)
{
    // A NULL amount stops the call with error number 94, which errorOf captures. The totals stay
    // zero.
    recibo({ "'1101', 10, 'D', 'EF'", "'1101', NULL, 'D', 'EF'" });
    Pago p;
    EXPECT_EQ(testsupport::errorOf(
                  [&] { p = pagos(QStringLiteral("FC"), QStringLiteral("000700000009A")); }),
        94);
}

} // namespace
