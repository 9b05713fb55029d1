/*
 * Tests how an accounting entry gets its company and how it is printed. The fixture rewrites the
 * demo database's configuration and two business units so that the configured company and each
 * unit have known names and tax numbers, and ObtenerEmpresaUnidadNegocio is checked against them.
 * ImprimirAsiento runs first against a recording engine installed with setReporte, whose captured
 * print request is compared field by field. It then runs against the real engine writing a PDF,
 * and finally against an engine that throws while printing. Tests that install an engine call
 * resetReporte when they finish.
 */
#include "voucher_prep/empresa_asiento.h"

#include "tests/db/db_fixture.h"

#include "core/inicio.h"
#include "db/db_dll.h"
#include "outside/motorrep/reporte_grabador.h"
#include "platform/ado/connection.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QScopeGuard>

namespace {

class EmpresaAsiento : public testdb::DemoTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, before demo() is used by the updates below.
        DemoTest::SetUp();
        // The doubled apostrophe is SQL escaping, so the stored name holds a single apostrophe, as
        // the expectations below show.
        demo().execute(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'FERRETERIA D''ANGELO "
                                      "S.A.' WHERE CLAVE = 'NOMBRE'"));
        demo().execute(QStringLiteral(
            "UPDATE TA_CONFIGURACION SET VALOR = '30-11111111-1' WHERE CLAVE = 'CUIT'"));
        // Unit '   2' gets a name but a NULL tax number. The cases expect this unit to fall back
        // to the configuration's pair, so a unit without its own number does not count as having
        // its own company.
        demo().execute(QStringLiteral("UPDATE TA_UNIDADNEGOCIO SET Razon_Social = 'NORTE S.A.', "
                                      "Cuit = NULL WHERE Codigo = '   2'"));
        // Unit '   1' is complete. Its code is stored right-aligned in four characters, and the
        // cases pass both '1' and '   1'.
        demo().execute(QStringLiteral("UPDATE TA_UNIDADNEGOCIO SET Razon_Social = 'CENTRAL S.A.', "
                                      "Cuit = '30-22222222-2' WHERE Codigo = '   1'"));
    }
};

TEST_F(EmpresaAsiento, CompanyOfTheBusinessUnitOrOfTheConfiguration)
{
    // unidad is the code passed in, razonAntes and cuitAntes are what the output strings hold
    // before the call, and razon and cuit are what they must hold after it.
    struct Caso
    {
        const char *unidad;
        const char *razonAntes;
        const char *cuitAntes;
        const char *razon;
        const char *cuit;
    };
    // Empty, unknown ('9') or incomplete ('2') units give the configuration's company. Unit 1,
    // padded or not, overwrites values already present. With no unit, a name already present is
    // kept while the empty tax number is filled from the configuration.
    const Caso casos[] = {
        { "", "", "", "FERRETERIA D'ANGELO S.A.", "30-11111111-1" },
        { "1", "", "", "CENTRAL S.A.", "30-22222222-2" },
        { "   1", "OTRA", "1", "CENTRAL S.A.", "30-22222222-2" },
        { "2", "", "", "FERRETERIA D'ANGELO S.A.", "30-11111111-1" },
        { "9", "", "", "FERRETERIA D'ANGELO S.A.", "30-11111111-1" },
        { "", "YA PUESTA", "", "YA PUESTA", "30-11111111-1" },
    };
    for (const Caso &c : casos) {
        QString razon = QString::fromUtf8(c.razonAntes);
        QString cuit = QString::fromUtf8(c.cuitAntes);
        // razon and cuit are in-out: the call reads their prior values and writes its result into
        // them.
        ModGlobal::ObtenerEmpresaUnidadNegocio(QString::fromUtf8(c.unidad), razon, cuit);
        EXPECT_EQ(razon, QString::fromUtf8(c.razon)) << c.unidad << c.razonAntes;
        EXPECT_EQ(cuit, QString::fromUtf8(c.cuit)) << c.unidad << c.razonAntes;
    }
}

TEST_F(EmpresaAsiento, EntryPrintOnTheRecordingEngine)
{
    struct Caso
    {
        rt::Variant periodo;
        bool centroCosto;
        bool pantalla;
        bool formato80;
        const char *reporte;
        const char *subReporte;
        const char *formula;
        int destino;
    };
    const QString porComprobante = QStringLiteral(
        "{MV_ASIENTOS.TC} = 'FC' AND {MV_ASIENTOS.SUCURSAL} = '0009' AND {MV_ASIENTOS.NUMERO} = "
        "'00000001' AND {MV_ASIENTOS.LETRA} = 'A'");
    // Period '0', 0 and an empty value all give a selection of only the voucher. '2024' as text
    // and 2025 as a number add a PERIODO prefix and a month and entry suffix. Cost centre takes
    // precedence over 80 mm when picking the report, and pantalla=false gives destination 2
    // instead of 1.
    const Caso casos[] = {
        { rt::Variant(QStringLiteral("0")), false, true, false, "Asientos", "", "", 1 },
        { rt::Variant(0), false, false, true, "Asientos_80mm", "", "", 2 },
        { rt::Variant(QString()), true, true, true, "AsientoCCosto", "AsientoSueldosCC", "", 1 },
        { rt::Variant(QStringLiteral("2024")), false, true, false, "Asientos", "",
            "{MV_ASIENTOS.PERIODO} = '2024' AND ", 1 },
        { rt::Variant(2025), false, true, false, "Asientos", "",
            "{MV_ASIENTOS.PERIODO} = '2025' AND ", 1 },
    };
    for (const Caso &c : casos) {
        // A new recorder for each case keeps impresiones to this call alone. g is kept to read it
        // after ownership passes to setReporte.
        auto grabador = std::make_unique<MotorRep::ReporteGrabador>();
        MotorRep::ReporteGrabador *g = grabador.get();
        setReporte(std::move(grabador));
        // The trailing blanks of 'FC  ' and 'A ' and the blanks around ' 1501 ' do not reach the
        // formula, which reads 'FC', 'A' and 1501.
        ModGlobal::ImprimirAsiento(QStringLiteral("FC  "), QStringLiteral("0009"),
            QStringLiteral("00000001"), QStringLiteral("A "), QStringLiteral("10"),
            QStringLiteral(" 1501 "), c.periodo, c.centroCosto, c.pantalla, c.formato80);
        ASSERT_EQ(g->impresiones.size(), 1);
        const auto &imp = g->impresiones.first();
        // Month and entry number join the selection only when the case expects a period prefix.
        const bool porPeriodo = *c.formula != 0;
        EXPECT_EQ(imp.reporte, QString::fromLatin1(c.reporte));
        EXPECT_EQ(imp.subReportes[0], QString::fromLatin1(c.subReporte));
        // For period '2024' the expected formula is "{MV_ASIENTOS.PERIODO} = '2024' AND ", then
        // the voucher test, then " AND {MV_ASIENTOS.MES_OPERATIVO} = 10 AND {MV_ASIENTOS.NUMERO
        // ASIENTO} = 1501".
        EXPECT_EQ(imp.formulaSeleccion,
            QString::fromLatin1(c.formula) + porComprobante
                + (porPeriodo ? QStringLiteral(" AND {MV_ASIENTOS.MES_OPERATIVO} = 10 AND "
                                               "{MV_ASIENTOS.NUMERO ASIENTO} = 1501")
                              : QString()));
        EXPECT_EQ(imp.ordenCampos, QStringList { QString() });
        EXPECT_EQ(imp.conexion, ModGlobal::gStrConexionReportes);
        // Inside the quoted formula value, the company name's apostrophe appears doubled.
        EXPECT_EQ(
            imp.formulas[0]->toString(), QStringLiteral("EMPRESA = 'FERRETERIA D''ANGELO S.A.'"));
        EXPECT_EQ(imp.formulas[1]->toString(), QStringLiteral("ENQUEMONEDA = '1'"));
        // Only two formulas are set, so the third slot stays empty.
        EXPECT_FALSE(imp.formulas[2].has_value());
        EXPECT_EQ(imp.estado.destino, c.destino);
        EXPECT_TRUE(imp.estado.indicadorA);
        // The last call made to the engine ends the job with FinImpresion(10).
        EXPECT_EQ(g->llamadas.last(), QStringLiteral("FinImpresion(10)"));
    }
    resetReporte();
}

// The real engine prints the entry selected by period, voucher, month and number from the
// demo's MV_ASIENTOS, whose PERIODO is a number column.
TEST_F(EmpresaAsiento, EntryOfAPeriodPrintedByTheEngine)
{
    // The real engine gets its connection through this callback, which hands it the application's
    // own connection so the report reads the demo database.
    MotorRep::setBuscadorConexion(
        [](const QString &) -> std::shared_ptr<ado::Connection> { return gDB().gCnn.ptr(); });
    // The guard restores the default lookup and engine even when an ASSERT below returns early.
    const auto deshacer = qScopeGuard([] {
        MotorRep::setBuscadorConexion(nullptr);
        resetReporte();
    });
    resetReporte();
    const QString rpt = QStringLiteral("/sample/programa/Asientos.rpt");
    // rpt.mid(16) drops '/sample/programa' and leaves '/Asientos.rpt', so the report is copied
    // straight into the demo folder.
    ASSERT_TRUE(QFile::copy(testsupport::sourceDir() + rpt, demo().folder() + rpt.mid(16)));
    // The engine looks for reports under this path, which needs its trailing slash.
    gReporte().RutaAplicacion(demo().folder() + QLatin1Char('/'));
    const QString pdf = demo().folder() + QStringLiteral("/asiento.pdf");
    // Output goes to this PDF while env is in scope.
    testsupport::ScopedEnv env("TERLAMO_IMPRESORA_PDF", pdf);
    ModGlobal::ImprimirAsiento(QStringLiteral("CBCT"), QStringLiteral("0007"),
        QStringLiteral("00000001"), QStringLiteral("X"), QStringLiteral("6"), QStringLiteral("1"),
        rt::Variant(QStringLiteral("2024")), false, false, false);
    const QString texto = testsupport::pdfText(pdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("CANCELA FACTURA 0007-00000001")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("COBRO CON TARJETA"))) << texto.toStdString();
    // Text of another entry in the demo must not appear, which shows that the selection narrows
    // the report to one entry.
    EXPECT_FALSE(texto.contains(QStringLiteral("A CUENTA PROFORMA"))) << texto.toStdString();

    // The second variable overrides the first while both are in scope. With period 2023 the
    // selection finds no matching entry, so its PDF holds none of that text.
    testsupport::ScopedEnv otro("TERLAMO_IMPRESORA_PDF", pdf + QStringLiteral("2"));
    ModGlobal::ImprimirAsiento(QStringLiteral("CBCT"), QStringLiteral("0007"),
        QStringLiteral("00000001"), QStringLiteral("X"), QStringLiteral("6"), QStringLiteral("1"),
        rt::Variant(QStringLiteral("2023")), false, false, false);
    EXPECT_FALSE(testsupport::pdfText(pdf + QStringLiteral("2")).contains(QStringLiteral("COBRO")));
}

TEST_F(EmpresaAsiento, EngineErrorReachesTheCallerBeforeFinImpresion)
{
    auto grabador = std::make_unique<MotorRep::ReporteGrabador>();
    MotorRep::ReporteGrabador *g = grabador.get();
    // The recorder raises this error when asked to print.
    g->errorAlImprimir = ErrorVB(20545, QStringLiteral("Request cancelled by the user"));
    setReporte(std::move(grabador));
    EXPECT_THROW(ModGlobal::ImprimirAsiento(QStringLiteral("FC"), QStringLiteral("0009"),
                     QStringLiteral("00000001"), QStringLiteral("A"), {}, {}, rt::Variant(0), false,
                     true, false),
        ErrorVB);
    // Ending the job is skipped once printing has thrown.
    EXPECT_FALSE(g->llamadas.contains(QStringLiteral("FinImpresion(10)")));
    resetReporte();
}

} // namespace
