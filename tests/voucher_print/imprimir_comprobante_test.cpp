// Voucher printing on the demo database through the report engine's recording double: the
// selection of each voucher type, destination words, copies and their files and labels, the
// screen skip, sub-reports, the named report, the extra tickets of order notes, and the
// errors as the operator sees them.
#include "tests/voucher_print/impresion_fixture.h"

#include "voucher_print/imprimir_comprobante.h"

#include "core/inicio.h"
#include "outside/motorrep/reporte_grabador.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/environment.h"
#include "platform/ui/dialogs.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Lists compared as one readable text.
std::string t(const QStringList &l)
{
    // Joins with " | " so that a failed comparison prints each whole list as one line of text
    // rather than element by element.
    return l.join(QStringLiteral(" | ")).toStdString();
}

using testimpresion::Llamada;
using testimpresion::S;

// Each test runs against a recording engine installed through setReporte. m_grabador only points
// at it, so it stays valid until the next nuevoGrabador replaces the engine.
class ImprimirTest : public testimpresion::ImpresionTest
{
protected:
    void SetUp() override
    {
        testimpresion::ImpresionTest::SetUp();
        // Installs a recorder before any test body runs, so g() and the helpers below never
        // dereference a null pointer.
        nuevoGrabador();
    }

    // Call this before each imprimir in a loop so impresiones and llamadas hold only that run. It
    // returns the new recorder so that a test can arm it, for example with errorAlImprimir, before
    // printing.
    MotorRep::ReporteGrabador &nuevoGrabador()
    {
        auto g = std::make_unique<MotorRep::ReporteGrabador>();
        // The raw pointer is taken before the move, because g is empty once ownership passes to
        // setReporte.
        m_grabador = g.get();
        setReporte(std::move(g));
        return *m_grabador;
    }

    MotorRep::ReporteGrabador &g() { return *m_grabador; }

    // Report file names of the prints, in order.
    QStringList archivos() const
    {
        QStringList l;
        // Each entry of impresiones is one recorded print. fileName drops the folder, so
        // expectations do not depend on where the program folder lives.
        for (const auto &i : m_grabador->impresiones)
            l << QFileInfo(i.reporte).fileName();
        return l;
    }

    // Formula argument n (1 to 5) of every print ("-" when missing).
    QStringList formula(int n) const
    {
        QStringList l;
        for (const auto &i : m_grabador->impresiones)
            l << (i.formulas[n - 1] ? i.formulas[n - 1]->text() : QStringLiteral("-"));
        return l;
    }

    void configurar(const QString &tc, const QString &letra, const QString &destino, int copias)
    {
        // QString::arg fills the lowest placeholder left. destino fills %1, copias fills %2, and
        // the two-argument call fills %3 with tc and %4 with letra. The row to change is chosen by
        // type and letter.
        demo().execute(QStringLiteral("UPDATE TA_CONFIG_IMP_CPTE SET DestinoDefault = '%1', "
                                      "CantCopias = %2 WHERE TC = '%3' AND LETRA = '%4'")
                           .arg(destino)
                           .arg(copias)
                           .arg(tc, letra));
    }

    // Not owned; the base fixture holds the engine after setReporte.
    MotorRep::ReporteGrabador *m_grabador = nullptr;
};

// FC voucher id used by every test that configures the FC / A row.
const QString kFactura = QStringLiteral("000700000001A");

// Each case pairs the configured destination word and the caller's incoming destino (-1 leaves it
// to the configuration) with the code written back, the engine's Destino and the print count. For
// example, "IMPRESORA" gives 2 whatever its case, and an empty or unknown word gives 0 but still
// prints once. "Selectivo" and "Controlador Fiscal:" give 0 and print nothing. A caller's 3 is
// kept as given: with "Selectivo" nothing prints, with "Pantalla" one print.
TEST_F(ImprimirTest, DestinationWordsGiveTheEngineCodeOrPrintNothing)
{
    const struct
    {
        const char *palabra;
        std::int16_t destino;
        std::int16_t resultado;
        int impresiones;
    } casos[] = {
        { "Pantalla", -1, 1, 1 },
        { "IMPRESORA", -1, 2, 1 },
        { "E-M@ail", -1, 4, 1 },
        { "Ninguno", -1, 1, 1 },
        { "", -1, 0, 1 },
        { "Otra cosa", -1, 0, 1 },
        { "Selectivo", -1, 0, 0 },
        { "Controlador Fiscal:", -1, 0, 0 },
        { "Selectivo", 3, 3, 0 },
        { "Pantalla", 3, 3, 1 },
    };
    for (const auto &c : casos) {
        configurar(QStringLiteral("FC"), QStringLiteral("A"), QString::fromUtf8(c.palabra), 1);
        nuevoGrabador();
        Llamada l { QStringLiteral("FC"), kFactura };
        l.destino = c.destino;
        imprimir(l);
        // destino is in and out: the Llamada carries the chosen engine code back to the caller.
        EXPECT_EQ(l.destino, c.resultado) << c.palabra;
        EXPECT_EQ(g().Destino(), c.resultado) << c.palabra;
        EXPECT_EQ(g().impresiones.size(), c.impresiones) << c.palabra;
        // Every run, printing or not, ends the engine job with FinImpresion(30).
        EXPECT_EQ(g().llamadas.last(), QStringLiteral("FinImpresion(30)")) << c.palabra;
    }
    // The fiscal printer's program prints the voucher as usual.
    rt::setExeName(QStringLiteral("Zarpeno"));
    // The same word that printed nothing in the table now prints one copy, so the result depends
    // on the executable name set just before.
    configurar(QStringLiteral("FC"), QStringLiteral("A"), QStringLiteral("Controlador Fiscal:"), 1);
    nuevoGrabador();
    imprimir({ QStringLiteral("FC"), kFactura });
    EXPECT_EQ(g().impresiones.size(), 1);
}

// Six copies use Archivo to Archivo4 for the first four, and every copy after that repeats the
// fourth file. The label advances ORIGINAL, DUPLICADO, TRIPLICADO and then stays at TRIPLICADO
// from the third copy on.
TEST_F(ImprimirTest, SixCopiesOnThePrinterTakeFilesOneToFourAndTheirLabels)
{
    configurar(QStringLiteral("FC"), QStringLiteral("A"), QStringLiteral("Impresora"), 6);
    // The fourth file must exist on disk; a missing report file is reported to the operator
    // instead of printed, as a later test shows.
    QFile::copy(programa(QStringLiteral("FC-A.rpt")), programa(QStringLiteral("FC-A-CUAD.rpt")));
    demo().execute(
        QStringLiteral("UPDATE TA_REPORTES SET Archivo4 = 'FC-A-CUAD' WHERE NOMBRE = 'FC-A'"));
    imprimir({ QStringLiteral("FC"), kFactura });
    EXPECT_EQ(archivos(),
        (QStringList { "FC-A.rpt", "FC-A-DUP.rpt", "FC-A-TRIP.rpt", "FC-A-CUAD.rpt",
            "FC-A-CUAD.rpt", "FC-A-CUAD.rpt" }));
    EXPECT_EQ(formula(4),
        (QStringList { "Encabezado = 'ORIGINAL'", "Encabezado = 'DUPLICADO'",
            "Encabezado = 'TRIPLICADO'", "Encabezado = 'TRIPLICADO'", "Encabezado = 'TRIPLICADO'",
            "Encabezado = 'TRIPLICADO'" }));
    // Slot 1 is never set on an ordinary printer copy.
    EXPECT_EQ(formula(1), QStringList(6, QStringLiteral("-")));
    for (const auto &i : g().impresiones) {
        EXPECT_EQ(i.estado.impresora, QStringLiteral("HP LaserJet"));
        EXPECT_EQ(i.estado.puerto, QStringLiteral("USB001"));
        // Every copy reads through the report connection string in ModGlobal.
        EXPECT_EQ(i.conexion, ModGlobal::gStrConexionReportes);
    }
    // Six prints record seven NombreImpresora calls, one more than the copies. Changing how the
    // printer is chosen per copy changes this count.
    EXPECT_EQ(g().llamadas.filter(QStringLiteral("NombreImpresora(HP LaserJet)")).size(), 7);
}

// The whole formula list goes to the engine once, as the first call, and Destino follows it.
TEST_F(ImprimirTest, TheJobHandsTheCompanyCallerAndPaymentFormulasOnceBeforeTheDestination)
{
    configurar(QStringLiteral("FC"), QStringLiteral("A"), QStringLiteral("Pantalla"), 1);
    Llamada l { QStringLiteral("FC"), kFactura };
    // The empty second entry does not appear in the expected list, so empty caller formulas are
    // dropped while non-empty ones are kept in place.
    l.formulas = QStringList { QStringLiteral("Vendedor = 'ANA'"), QString() };
    imprimir(l);
    // The order is company name, address, locality, postal code, phone, VAT condition, CUIT, the
    // caller's formulas, then the payment footer. Spacing is compared exactly: "Localidad=" has no
    // space before "=", and the address keeps its trailing spaces. CUIT is read from
    // TA_CONFIGURACION so the test does not fix its value.
    const QStringList esperadas {
        S("NombreEmpresa = 'FERRETERÍA INDUSTRIAL DEL PLATA S.A.'"),
        S("Direccion = 'AV. SAN MARTÍN 1450   '"),
        QStringLiteral("Localidad= 'ROSARIO'"),
        QStringLiteral("CodigoPostal= '2000'"),
        QStringLiteral("Telefono= 'Telefono:(0341) 421-5500'"),
        QStringLiteral("Condicion IVA= 'IVA:RESPONSABLE INSCRIPTO'"),
        QStringLiteral("CUIT= 'CUIT:")
            + demo()
                  .scalar(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'CUIT'"))
                  .text()
            + QLatin1Char('\''),
        QStringLiteral("Vendedor = 'ANA'"),
        S("PieDePagina = 'Su pago: CAJA 1000 TARJETAS DE CRÉDITO A COBRAR 512,5'"),
    };
    // At least Formulas and Destino must be recorded before their positions are read.
    ASSERT_GE(g().llamadas.size(), 3);
    EXPECT_TRUE(g().llamadas[0].startsWith(QStringLiteral("Formulas(")));
    EXPECT_EQ(g().llamadas[1], QStringLiteral("Destino(1)"));
    ASSERT_EQ(g().impresiones.size(), 1);
    // Compared through t so that a mismatch in an accented value prints readably.
    EXPECT_EQ(t(g().impresiones[0].estado.formulas), t(esperadas));
}

// With three copies the screen shows each distinct file once: with Archivo2 and Archivo3 NULL,
// only FC-A.rpt appears. The printer repeats FC-A.rpt for every copy when no other files are set.
TEST_F(ImprimirTest, ScreenShowsEachDifferentFileOnceThePrinterPrintsEveryCopy)
{
    const struct
    {
        const char *destino;
        const char *archivo2;
        const char *archivo3;
        QStringList esperados;
    } casos[] = {
        { "Pantalla", "NULL", "NULL", { "FC-A.rpt" } },
        { "Pantalla", "'FC-A-DUP'", "NULL", { "FC-A.rpt", "FC-A-DUP.rpt" } },
        { "Pantalla", "'FC-A-DUP'", "'FC-A-TRIP'",
            { "FC-A.rpt", "FC-A-DUP.rpt", "FC-A-TRIP.rpt" } },
        { "Impresora", "NULL", "NULL", { "FC-A.rpt", "FC-A.rpt", "FC-A.rpt" } },
    };
    for (const auto &c : casos) {
        configurar(QStringLiteral("FC"), QStringLiteral("A"), QLatin1String(c.destino), 3);
        // archivo2 and archivo3 are spliced in as SQL literals, which is why the table holds NULL
        // bare and names in quotes.
        demo().execute(QStringLiteral("UPDATE TA_REPORTES SET Archivo2 = %1, Archivo3 = %2 WHERE "
                                      "NOMBRE = 'FC-A'")
                           .arg(QLatin1String(c.archivo2), QLatin1String(c.archivo3)));
        nuevoGrabador();
        imprimir({ QStringLiteral("FC"), kFactura });
        EXPECT_EQ(archivos(), c.esperados) << c.destino << c.archivo2 << c.archivo3;
    }
}

TEST_F(ImprimirTest, CopyCountsBelowOneAndTheSingleCopyPrintOnlyTheOriginal)
{
    // Zero and negative copy counts each print only the original. Three copies with unaCopia set
    // also print one.
    for (int copias : { 0, -2, 3 }) {
        configurar(QStringLiteral("FC"), QStringLiteral("A"), QStringLiteral("Impresora"), copias);
        nuevoGrabador();
        Llamada l { QStringLiteral("FC"), kFactura };
        l.unaCopia = copias == 3;
        imprimir(l);
        EXPECT_EQ(formula(4), QStringList { QStringLiteral("Encabezado = 'ORIGINAL'") }) << copias;
    }
}

// Every report name a type row reaches prints "Factura" unless the demo has its own row.
class TiposTest : public ImprimirTest
{
protected:
    void SetUp() override
    {
        ImprimirTest::SetUp();
        // Points all four files of each listed report name at Factura, so a type reaching one of
        // these names prints Factura.rpt. Types reaching a row the demo already has keep that
        // row's file, such as OPG-X, Recibo, CpteCompras, STK5, RM-R or OT-X2.
        for (const char *n : { "OP-X", "ParteConsumoPE", "IR-OC", "COMANDA", "RP_MV_3ros",
                 "RP_Liq_Com", "LiqOPG", "CB-X", "AutOT", "LQCO-X", "NCCP-A", "REC-X", "STK7-X" })
            demo().execute(QStringLiteral("INSERT INTO TA_REPORTES (NOMBRE, Archivo, Archivo2, "
                                          "Archivo3, Archivo4) VALUES ('%1', 'Factura', 'Factura', "
                                          "'Factura', 'Factura')")
                               .arg(QLatin1String(n)));
        // Gives every PE row a screen default, so the PE case below prints.
        demo().execute(QStringLiteral(
            "UPDATE TA_CONFIG_IMP_CPTE SET DestinoDefault = 'Pantalla' WHERE TC = 'PE'"));
    }
};

// Each case sends type, id, tcReporte, the sinFiltroId flag and an initial formula, with the sort
// preset to "+{V_MV_CPTE.Fecha}". It then checks the selection written back, the sort, and the
// report file. For example, "FC" builds the TC padded to four characters plus id, complement 0 and
// user. With the filter off, "FC  " appends " AND " and the TC clause to the initial formula. PE
// keeps "x" and clears the sort. OPG and PG compare the user in upper case.
TEST_F(TiposTest, EachTypeRowBuildsItsSelectionSortFieldAndReport)
{
    const QString x = QStringLiteral("000700000001X");
    const QString ws = QStringLiteral("CAJA1|juan");
    const struct
    {
        const char *tc;
        const char *id;
        const char *tcReporte;
        bool sinFiltro;
        const char *formulaInicial;
        QString formula;
        const char *orden;
        const char *reporte;
    } casos[] = {
        { "FC", "000700000001A", "", false, "",
            " {V_MV_CPTE.TC} = 'FC  ' AND {V_MV_CPTE.IDCOMPROBANTE} = '000700000001A' AND "
            "{V_MV_CPTE.IDCOMPLEMENTO} = 0 AND {Aux_MV_CPte.USUARIO} = 'CAJA1|juan'",
            "+{V_MV_CPTE.Fecha}", "FC-A.rpt" },
        { "FC  ", "000700000001A", "", true, "{V_MV_CPTE.Anulado} = 0",
            "{V_MV_CPTE.Anulado} = 0 AND  {V_MV_CPTE.TC} = 'FC  '", "+{V_MV_CPTE.Fecha}",
            "FC-A.rpt" },
        { "OP", "000700000001X", "", false, "",
            " {V_MV_CPTE.TC} = 'OP  ' AND {V_MV_CPTE.IDCOMPROBANTE} = '000700000001X' ",
            "+{V_Mv_CpteInsumos.Id}", "Factura.rpt" },
        { "PE", "000700000001X", "", false, "x", "x", "", "Factura.rpt" },
        { "IR", "000700000001X", "", false, "",
            " {V_MV_STOCK.TC} = 'IR' AND {V_MV_STOCK.IDCOMPROBANTE} = '000700000001X' ", "",
            "Factura.rpt" },
        { "T3", "000700000001X", "", false, "x",
            "({v_mv_cpte.tc} = 'OT') and ({V_MV_CPTE.IDCOMPROBANTE} = '000700000001X' )",
            "+{V_MV_CPTE.Fecha}", "Factura.rpt" },
        { "T3", "000700000001X", "", true, "x", "x", "+{V_MV_CPTE.Fecha}", "Factura.rpt" },
        { "LQ", "000700000001X", "", true, "x",
            "{V_MV_CPTE.IDCOMPROBANTE} = '000700000001X' AND {V_MV_CPTE.TC} = 'OT'",
            "+{V_MV_CPTE.Fecha}", "Factura.rpt" },
        { "OPG", "000700000001X", "", false, "x",
            "{V_MV_CPTE.TC} = 'OPG ' AND  {V_MV_CPTE.IDCOMPROBANTE} = '000700000001X' and "
            "{AUX_MV_CPTE.USUARIO} = 'CAJA1|JUAN'",
            "+{V_MV_CPTE.Fecha}", "OPG-X.rpt" },
        { "PG", "000700000001X", "", false, "x",
            "{AUX_MV_CPTE.TC} = 'PG  ' AND {AUX_MV_CPTE.USUARIO} = 'CAJA1|JUAN' AND  "
            "{AUX_MV_CPTE.IDCOMPROBANTE} = '000700000001X' AND {AUX_MV_CPTE.IDCOMPLEMENTO} = 0",
            "+{V_MV_CPTE.Fecha}", "Factura.rpt" },
        { "CBCT", "000700000001X", "", true, "",
            " {AUX_MV_CPTE.TC} = 'CBCT' AND  {AUX_MV_CPTE.IDCOMPROBANTE} = '000700000001X' AND "
            "{AUX_MV_CPTE.IDCOMPLEMENTO} = 0 AND  {AUX_MV_CPTE.USUARIO} = 'CAJA1|JUAN'",
            "", "Recibo.rpt" },
        { "AutOt", "000700000001X", "", false, "",
            " {V_MV_CPTE.TC} = 'OT  ' AND {V_MV_CPTE.IDCOMPROBANTE} = '000700000001X' AND "
            "{V_MV_CPTE.IDCOMPLEMENTO} = 0 AND {Aux_MV_CPte.USUARIO} = 'CAJA1|juan'",
            "+{Aux_Mv_Cpte.ID}", "Factura.rpt" },
        { "FCC", "000700000001A", "", false, "",
            "{C_MV_CPTE.IDCOMPROBANTE} = '000700000001A' AND {C_MV_CPTE.TC} = 'FCC'",
            "+{V_MV_CPTE.Fecha}", "CpteCompras.rpt" },
        { "AJ", "000700000001X", "", false, "",
            " {V_MV_STOCK.TC} = 'AJ' AND {V_MV_STOCK.IDCOMPROBANTE} = '000700000001X' ", "",
            "STK5.rpt" },
        { "RM", "000700000001R", "", true, "",
            " {V_MV_STOCK.TC} = 'RM' AND  {V_MV_CPTE.TC} = 'RM  '", "", "RM-R.rpt" },
        { "OT", "000700000001X", "OT2", true, "", " {V_MV_CPTE.TC} = 'OT  '", "+{V_MV_CPTE.Fecha}",
            "OT-X2.rpt" },
    };
    for (const auto &c : casos) {
        nuevoGrabador();
        Llamada l { QString::fromUtf8(c.tc), QString::fromUtf8(c.id) };
        l.tcReporte = QString::fromUtf8(c.tcReporte);
        l.sinFiltroId = c.sinFiltro;
        l.formula = QString::fromUtf8(c.formulaInicial);
        // Types that set their own sort overwrite this entry, and others empty it. The expectation
        // is always a one-element list.
        l.orden = QStringList { QStringLiteral("+{V_MV_CPTE.Fecha}") };
        imprimir(l);
        // l.formula is in and out: the selection built here is written back to the caller.
        EXPECT_EQ(l.formula, c.formula) << c.tc;
        EXPECT_EQ(l.orden, QStringList { QString::fromUtf8(c.orden) }) << c.tc;
        ASSERT_FALSE(g().impresiones.isEmpty()) << c.tc;
        EXPECT_EQ(QFileInfo(g().impresiones[0].reporte).fileName(), QLatin1String(c.reporte))
            << c.tc;
        // The engine's selection formula is exactly what the caller received.
        EXPECT_EQ(g().impresiones[0].formulaSeleccion, c.formula) << c.tc;
    }
}

// Three sub-report slots are checked. RETSUSS and RETIGAN rows are added pointing at Recibo and
// Factura, and "nombrado" passes Recibo.rpt as a named form. FCC keeps its sub-reports in slots 1
// and 3 even with a named form, while NCCP loses them under one. With tcReporte RETIGAN, OPG
// prints Factura even when Recibo is named, while PG then prints Recibo.
TEST_F(TiposTest, SubReportsOfTheCopiesAndOfTheNamedReport)
{
    demo().execute(
        QStringLiteral("INSERT INTO TA_REPORTES (NOMBRE, Archivo) VALUES ('RETSUSS', 'Recibo')"));
    demo().execute(
        QStringLiteral("INSERT INTO TA_REPORTES (NOMBRE, Archivo) VALUES ('RETIGAN', 'Factura')"));
    const QString recibo = programa(QStringLiteral("Recibo.rpt"));
    const struct
    {
        const char *tc;
        const char *id;
        const char *tcReporte;
        bool nombrado;
        const char *archivo;
        QStringList subreportes;
    } casos[] = {
        { "FCC", "000700000001A", "", false, "CpteCompras.rpt",
            { "RP_CPTESER", "", "RP_CpteObs" } },
        { "NCCP", "000700000001A", "", false, "Factura.rpt", { "RP_CPTESER", "", "RP_CpteObs" } },
        { "NCCP", "000700000001A", "", true, "Recibo.rpt", { "", "", "" } },
        { "FCC", "000700000001A", "", true, "Recibo.rpt", { "RP_CPTESER", "", "RP_CpteObs" } },
        { "OPG", "000700000001X", "", false, "OPG-X.rpt", { "OPGSR", "", "" } },
        { "OP", "000700000001X", "", false, "Factura.rpt", { "opSub", "", "" } },
        { "OPG", "000700000001X", "RETSUSS", false, "Recibo.rpt", { "", "", "" } },
        { "OPG", "000700000001X", "RETSUSS", true, "Recibo.rpt", { "", "", "" } },
        // The payment order's withholding certificate wins over the named report.
        { "OPG", "000700000001X", "RETIGAN", false, "Factura.rpt", { "", "", "" } },
        { "OPG", "000700000001X", "RETIGAN", true, "Factura.rpt", { "", "", "" } },
        { "PG", "000700000001X", "RETIGAN", true, "Recibo.rpt", { "", "", "" } },
    };
    // A fresh recorder per case keeps impresiones to the single print checked below.
    for (const auto &c : casos) {
        nuevoGrabador();
        Llamada l { QString::fromUtf8(c.tc), QString::fromUtf8(c.id) };
        l.tcReporte = QString::fromUtf8(c.tcReporte);
        if (c.nombrado)
            l.formulario = recibo;
        imprimir(l);
        ASSERT_EQ(g().impresiones.size(), 1) << c.tc << c.nombrado;
        const auto &i = g().impresiones[0];
        EXPECT_EQ(QFileInfo(i.reporte).fileName(), QLatin1String(c.archivo)) << c.tc << c.nombrado;
        EXPECT_EQ(
            QStringList({ i.subReportes[0], i.subReportes[1], i.subReportes[2] }), c.subreportes)
            << c.tc << c.nombrado;
        // None of these prints receives a copy label in slot 4.
        EXPECT_EQ(formula(4), QStringList { QStringLiteral("-") }) << c.tc << c.nombrado;
    }
    // Without the key, payment orders print without their sub-report.
    demo().execute(QStringLiteral(
        "UPDATE TA_CONFIGURACION SET VALOR = 'NO' WHERE CLAVE = 'IMPRESIONPAGOSCONSUBREPORTE'"));
    // With IMPRESIONPAGOSCONSUBREPORTE set to 'NO', the OPG print that had OPGSR above has an
    // empty first slot.
    nuevoGrabador();
    imprimir({ QStringLiteral("OPG"), QStringLiteral("000700000001X") });
    ASSERT_EQ(g().impresiones.size(), 1);
    EXPECT_EQ(g().impresiones[0].subReportes[0], QString());
}

TEST_F(TiposTest, ThirdPartyAndSettlementReportsCarryTheCompanyFormulas)
{
    nuevoGrabador();
    imprimir({ QStringLiteral("LQ"), QStringLiteral("000700000001X") });
    ASSERT_EQ(g().impresiones.size(), 1);
    // Settlement prints use their own spellings, "Empresa=" without spaces, in slots 1, 2 and 5.
    EXPECT_EQ(formula(1), QStringList { S("Empresa='FERRETERÍA INDUSTRIAL DEL PLATA S.A.'") });
    EXPECT_EQ(t(formula(2)), t({ S("Direccion = 'AV. SAN MARTÍN 1450   '") }));
    EXPECT_EQ(formula(5), QStringList { QStringLiteral("Telefono= 'Telefono:(0341) 421-5500'") });
}

TEST_F(ImprimirTest, APendingOrderSetsThePrinterWhenItsWordIsImpresora)
{
    // A PEC call reads the PE / X row. The lowercase word "impresora" replaces the caller's 3 with
    // 2, and Destino(2) is the engine's first call. "Pantalla" leaves the caller's 3 in place, yet
    // the engine receives Destino(1).
    for (const char *palabra : { "impresora", "Pantalla" }) {
        configurar(QStringLiteral("PE"), QStringLiteral("X"), QLatin1String(palabra), 1);
        demo().execute(QStringLiteral(
            "INSERT INTO TA_REPORTES (NOMBRE, Archivo) VALUES ('COMANDA', 'COMANDA')"));
        nuevoGrabador();
        Llamada l { QStringLiteral("PEC"), QStringLiteral("000400000001X") };
        l.destino = 3;
        imprimir(l);
        const bool impresora = qstrcmp(palabra, "impresora") == 0;
        EXPECT_EQ(l.destino, impresora ? 2 : 3) << palabra;
        EXPECT_EQ(g().llamadas.first(),
            impresora ? QStringLiteral("Destino(2)") : QStringLiteral("Destino(1)"));
        // The selection uses TC 'PE' unpadded, not the caller's PEC, and the print is COMANDA.rpt.
        EXPECT_EQ(l.formula,
            QStringLiteral(
                "{V_MV_CPTE.IDCOMPROBANTE} = '000400000001X' AND {V_MV_CPTE.TC} = 'PE'"));
        ASSERT_EQ(archivos(), QStringList { QStringLiteral("COMANDA.rpt") }) << palabra;
    }
}

// A stock voucher drops the caller's formulas entirely: the first engine call passes an empty list
// and a count of 0.
TEST_F(ImprimirTest, AStockVoucherGetsNoFormulasButItsStockClausesAndReport)
{
    Llamada l { QStringLiteral("AJ"), QStringLiteral("000700000001X") };
    l.formulas = QStringList { QStringLiteral("Vendedor = 'ANA'") };
    imprimir(l);
    ASSERT_EQ(g().impresiones.size(), 1);
    EXPECT_EQ(g().impresiones[0].estado.formulas, QStringList());
    EXPECT_EQ(g().llamadas.first(), QStringLiteral("Formulas([], 0)"));
}

TEST_F(ImprimirTest, AnElectronicVoucherPrintsTheConfiguredCopiesWithItsFiveFormulas)
{
    // Points the e-voucher form folder at the demo folder so eFC-A.RPT is found there.
    demo().execute(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '%1' WHERE CLAVE = "
                                  "'RUTA_FORMULARIOS_EFACTURA'")
                       .arg(demo().folder()));
    // Two copies of eFC-A.RPT, each filling all five formula slots. The names do not match the
    // contents: "Localidad" carries the gross-income line, "Direccion" the start date,
    // "Encabezado" the full address, and "CodigoPostal" the copy label.
    imprimir({ QStringLiteral("FC"), QStringLiteral("000700000002A") });
    EXPECT_EQ(archivos(), (QStringList { "eFC-A.RPT", "eFC-A.RPT" }));
    EXPECT_EQ(
        formula(1), QStringList(2, S("NombreEmpresa='FERRETERÍA INDUSTRIAL DEL PLATA S.A.'")));
    EXPECT_EQ(
        formula(2), QStringList(2, QStringLiteral("Localidad='Ingresos Brutos: 021-334455-7'")));
    EXPECT_EQ(formula(3),
        QStringList(2, QStringLiteral("Direccion='Inicio de Actividades: 01/04/1998'")));
    EXPECT_EQ(t(formula(4)),
        t(QStringList(2,
            S("Encabezado='AV. SAN MARTÍN 1450 (2000) ROSARIO - SANTA FE Tel:(0341) 421-5500'"))));
    EXPECT_EQ(formula(5), (QStringList { "CodigoPostal='ORIGINAL'", "CodigoPostal='DUPLICADO'" }));

    nuevoGrabador();
    Llamada l { QStringLiteral("FC"), QStringLiteral("000700000002A") };
    // unaCopia limits the e-voucher to one print as well.
    l.unaCopia = true;
    imprimir(l);
    EXPECT_EQ(archivos().size(), 1);
}

TEST_F(ImprimirTest, ApostrophesInValuesAreDoubledInsideTheFormulas)
{
    // The SQL literal stores a single apostrophe. The formula must show it doubled, as in
    // D''ANGELO, so the engine's quoted string stays intact.
    demo().execute(QStringLiteral("UPDATE TA_UNIDADNEGOCIO SET Razon_Social = 'D''ANGELO S.A.'"));
    demo().execute(QStringLiteral(
        "UPDATE TA_CONFIGURACION SET VALOR = 'PJE. D''ALESSANDRO' WHERE CLAVE = 'CALLE'"));
    configurar(QStringLiteral("FC"), QStringLiteral("A"), QStringLiteral("Pantalla"), 1);
    imprimir({ QStringLiteral("FC"), kFactura });
    ASSERT_EQ(g().impresiones.size(), 1);
    const QStringList f = g().impresiones[0].estado.formulas;
    EXPECT_EQ(f.value(0), QStringLiteral("NombreEmpresa = 'D''ANGELO S.A.'"));
    // The address is the CALLE value followed by the number and trailing spaces, with the
    // apostrophe doubled inside it.
    EXPECT_EQ(f.value(1).toStdString(), "Direccion = 'PJE. D''ALESSANDRO 1450   '");
}

TEST_F(ImprimirTest, AComplementThatIsNoWholeNumberIsReportedAndItsClauseLeftOut)
{
    configurar(QStringLiteral("FC"), QStringLiteral("A"), QStringLiteral("Pantalla"), 1);
    // The expectation must be armed before imprimir. A complement that is not a whole number
    // raises error 13 to the operator, and the Ignore answer lets printing go on.
    testsupport::dialogs().expectMsgBoxContaining(
        QStringLiteral("Ha ocurrido el Siguiente Error (13)"),
        QStringLiteral(" - ImprimirComprobante Aviso al operador!!! - 2 "), ui::Ignore);
    Llamada l { QStringLiteral("FC"), kFactura };
    l.complemento = QStringLiteral("0 OR 1=1");
    imprimir(l);
    // Only the TC clause remains; the id, complement and user clauses are all absent from the
    // selection.
    EXPECT_EQ(l.formula, QStringLiteral(" {V_MV_CPTE.TC} = 'FC  '"));
}

TEST_F(ImprimirTest, AFailingPrintIsRetriedIgnoredOrEndsTheJob)
{
    configurar(QStringLiteral("FC"), QStringLiteral("A"), QStringLiteral("Impresora"), 3);
    // The prompt shows the engine's error number. The title is the error source, MotorRep.Reporte,
    // followed by the operator notice text.
    const QString prompt = QStringLiteral("Ha ocurrido el Siguiente Error (482)");
    const QString titulo
        = QStringLiteral("MotorRep.Reporte - ImprimirComprobante Aviso al operador!!! - 2 ");
    const struct
    {
        int respuesta;
        int impresiones;
    } casos[] = { { ui::Retry, 4 }, { ui::Ignore, 3 }, { ui::Abort, 1 } };
    for (const auto &c : casos) {
        nuevoGrabador().errorAlImprimir = ErrorVB(
            482, QStringLiteral("Error de impresora"), QStringLiteral("MotorRep.Reporte"));
        testsupport::dialogs().expectMsgBoxContaining(prompt, titulo, c.respuesta);
        imprimir({ QStringLiteral("FC"), kFactura });
        EXPECT_EQ(g().impresiones.size(), c.impresiones) << c.respuesta;
        // Whatever the answer, the engine job is still ended.
        EXPECT_EQ(g().llamadas.last(), QStringLiteral("FinImpresion(30)")) << c.respuesta;
    }
}

TEST_F(ImprimirTest, AMissingReportFileIsToldAndTheJobStillEnds)
{
    // A type in no row keeps the caller's key and has no copy files.
    testsupport::dialogs().expectMsgBox(
        QStringLiteral("No se encuentra el Formulario "), S("Atención"), ui::OK);
    // Type ZZ reaches no report row, so the message ends with an empty path. Nothing prints and
    // the job ends.
    imprimir({ QStringLiteral("ZZ"), QStringLiteral("000700000001X") });
    EXPECT_TRUE(g().impresiones.isEmpty());
    EXPECT_EQ(g().llamadas.last(), QStringLiteral("FinImpresion(30)"));

    // A named report that is not there.
    nuevoGrabador();
    const QString falta = programa(QStringLiteral("FALTA.RPT"));
    testsupport::dialogs().expectMsgBox(
        QStringLiteral("No se encuentra el Formulario ") + falta, S("Atención"), ui::OK);
    Llamada l { QStringLiteral("FC"), kFactura };
    l.formulario = falta;
    imprimir(l);
    EXPECT_TRUE(g().impresiones.isEmpty());
    EXPECT_EQ(g().llamadas.last(), QStringLiteral("FinImpresion(30)"));
}

TEST_F(ImprimirTest, AnOrderNotePrintsExtraTicketsOnThePrinterAndScreenNotInExports)
{
    // An order note prints the voucher and then a ticket on the COCINA printer at USB002.
    imprimir({ QStringLiteral("NP"), QStringLiteral("000700000001X") });
    ASSERT_EQ(g().impresiones.size(), 2);
    const auto &ticket = g().impresiones[1];
    EXPECT_EQ(ticket.estado.impresora, QStringLiteral("COCINA"));
    EXPECT_EQ(ticket.estado.puerto, QStringLiteral("USB002"));
    // The expected ticket clause is rebuilt from the note's lines, so the test follows the demo's
    // data in line order.
    const auto articulos = demo().checker()->Execute(QStringLiteral(
        "SELECT i.IdArticulo, a.IdRubro FROM MV_CPTEINSUMOS i JOIN MA_ARTICULOS a ON "
        "a.IdArticulo = i.IdArticulo WHERE i.TC = 'NP' AND i.IdComprobante = '000700000001X' ORDER "
        "BY i.ID"));
    QStringList esperados;
    int otros = 0;
    for (; !articulos->Eof(); articulos->MoveNext()) {
        const QString art = articulos->Fields()->Item(0)->Value().text().trimmed();
        const QString rubro = articulos->Fields()->Item(1)->Value().text().trimmed();
        // Articles whose rubro is 1 or 4 join the ticket, each matched on IDARTICULO or Columna1.
        // The demo holds three such lines and one other.
        if (rubro == QLatin1String("1") || rubro == QLatin1String("4"))
            esperados << QStringLiteral(" ({AUX_MV_CPTE.IDARTICULO}='") + art
                    + QStringLiteral("' OR {AUX_MV_CPTE.Columna1}='") + art + QStringLiteral("') ");
        else
            ++otros;
    }
    EXPECT_EQ(esperados.size(), 3);
    EXPECT_EQ(otros, 1);
    // The ticket's selection is the voucher's, followed by " AND (" and the article clauses joined
    // by " OR ", then ")".
    EXPECT_EQ(ticket.formulaSeleccion,
        g().impresiones[0].formulaSeleccion + QStringLiteral(" AND (")
            + esperados.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
    EXPECT_EQ(ticket.formulas[3]->text(), QStringLiteral("Encabezado = 'ORIGINAL'"));

    // The screen shows the extra ticket too; an export (file or mail) holds the voucher only.
    const QString seleccionTicket = ticket.formulaSeleccion;
    const struct
    {
        const char *palabra;
        std::int16_t destino;
        int impresiones;
    } destinos[] = {
        { "Pantalla", -1, 2 },
        { "", -1, 2 },
        { "Pantalla", 3, 1 },
        { "E-M@ail", -1, 1 },
    };
    // Pantalla or an empty word with destino -1 prints voucher and ticket. A caller's 3 or the
    // mail word prints the voucher only.
    for (const auto &d : destinos) {
        configurar(QStringLiteral("NP"), QStringLiteral("X"), QLatin1String(d.palabra), 1);
        nuevoGrabador();
        Llamada l { QStringLiteral("NP"), QStringLiteral("000700000001X") };
        l.destino = d.destino;
        imprimir(l);
        ASSERT_EQ(g().impresiones.size(), d.impresiones) << d.palabra << " " << d.destino;
        if (d.impresiones == 2) {
            EXPECT_EQ(g().impresiones[1].estado.impresora, QStringLiteral("COCINA"));
            // The ticket goes to the same engine destination as the voucher, with the same
            // selection as the first run.
            EXPECT_EQ(g().impresiones[1].estado.destino, g().impresiones[0].estado.destino);
            EXPECT_EQ(g().impresiones[1].formulaSeleccion, seleccionTicket);
        }
    }
    // A setting without "|" prints none.
    configurar(QStringLiteral("NP"), QStringLiteral("X"), QStringLiteral("Impresora"), 2);
    demo().execute(QStringLiteral("UPDATE TA_CONFIGURACION SET ValorAux = '1,4' WHERE CLAVE LIKE "
                                  "'NPS_IMPRESION_%'"));
    nuevoGrabador();
    imprimir({ QStringLiteral("NP"), QStringLiteral("000700000001X") });
    // The two prints are the two configured copies; with ValorAux lacking "|" no ticket follows
    // them.
    EXPECT_EQ(g().impresiones.size(), 2);
}

TEST_F(ImprimirTest, AccountingVouchersPrintTheirEntriesAndNothingElse)
{
    // An AS voucher prints its entries in two prints, each ending with FinImpresion(10) and never
    // FinImpresion(30). The caller's formula and destino come back unchanged, and contable comes
    // back set.
    Llamada l { QStringLiteral("AS"), QStringLiteral("000700000001X") };
    l.fecha = QStringLiteral("14/06/2024");
    l.formula = QStringLiteral("sin cambio");
    l.formulario = QStringLiteral("asientos con centro de costo");
    imprimir(l);
    EXPECT_TRUE(l.contable);
    EXPECT_EQ(l.formula, QStringLiteral("sin cambio"));
    EXPECT_EQ(l.destino, -1);
    EXPECT_EQ(g().impresiones.size(), 2);
    EXPECT_EQ(g().llamadas.filter(QStringLiteral("FinImpresion(10)")).size(), 2);
    EXPECT_TRUE(g().llamadas.filter(QStringLiteral("FinImpresion(30)")).isEmpty());

    // RN and NCPE come back with contable set and nothing printed. So does FC when the caller
    // passes contable already set.
    for (const char *tc : { "RN", "NCPE", "FC" }) {
        nuevoGrabador();
        Llamada m { QLatin1String(tc), kFactura };
        m.fecha = QStringLiteral("14/06/2024");
        m.contable = qstrcmp(tc, "FC") == 0;
        imprimir(m);
        EXPECT_TRUE(m.contable) << tc;
        EXPECT_TRUE(g().impresiones.isEmpty()) << tc;
    }
}

TEST_F(ImprimirTest, AFittedLowerCaseAccountingTypeFindsTheSameEntries)
{
    // Lowercase and padding to four characters still reach the accounting path with its two
    // prints.
    Llamada l { QStringLiteral("as  "), QStringLiteral("000700000001X") };
    l.fecha = QStringLiteral("14/06/2024");
    imprimir(l);
    EXPECT_TRUE(l.contable);
    EXPECT_EQ(g().impresiones.size(), 2);
}

TEST_F(ImprimirTest, AKitchenPrinterWordSendsTheOrderTicketInsteadOfPrinting)
{
    // Points ParteConsumoPE at COMANDA for every copy file.
    demo().execute(QStringLiteral("INSERT INTO TA_REPORTES (NOMBRE, Archivo, Archivo2, Archivo3, "
                                  "Archivo4) VALUES ('ParteConsumoPE', 'COMANDA', 'COMANDA', "
                                  "'COMANDA', 'COMANDA')"));
    // The demo's workstation file names no printer for this workstation: the ticket says so.
    testsupport::dialogs().expectMsgBox(
        QStringLiteral("No se ha configurado una comandera en este equipo, verifiquelo y vuelva "
                       "a intentarlo!!!"),
        QStringLiteral("Aviso al operador!!! - 7"), ui::OK);
    // With destino 3 the PE voucher goes to the order-ticket path. With no order printer found,
    // only the message is shown: nothing prints, destino stays 3, and the job is still ended.
    Llamada l { QStringLiteral("PE"), QStringLiteral("000400000001X") };
    l.destino = 3;
    imprimir(l);
    EXPECT_TRUE(g().impresiones.isEmpty());
    EXPECT_EQ(l.destino, 3);
    EXPECT_EQ(g().llamadas.last(), QStringLiteral("FinImpresion(30)"));
}

} // namespace
