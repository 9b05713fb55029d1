// The main report form on the demo database, started as the program starts it, with the
// report engine's recorder: ranges typed with QTest, the tool bar's actions, lookups and keys.
#include "report/frm_terlamo.h"

#include "app/servicio_consultas.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/inicio.h"
#include "db/db_dll.h"
#include "lookup/lib_frmcons3.h"
#include "lookup/lib_frmcons3tree.h"
#include "outside/koruval2/koruval2.h"
#include "outside/motorrep/reporte_grabador.h"
#include "outside/trelvonrep/tbarrep.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/program_end.h"
#include "report/servicios_vecinos.h"
#include "report/terlamo_reporte.h"
#include "sample/demo_builder.h"
#include "tests/db/db_fixture.h"
#include "tests/report/report_test_util.h"
#include "tests/support/test_support.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::dialogs;
using testsupport::S;

// Title the form gives its operator messages; every expected message box is checked against it.
const QString kAviso = QStringLiteral("Aviso al Operador");

// Sender that records each call instead of sending. adjuntoExiste is captured during the call, so
// a test can tell that the attachment existed then and was removed later. The list belongs to the
// test and must outlive the service.
struct EnvioGrabado : terlamo::ServicioEnvio
{
    struct Llamada
    {
        QString adjunto, asunto;
        bool mostrarAntes;
        bool adjuntoExiste; // while the sender is open
    };
    QList<Llamada> *llamadas;
    explicit EnvioGrabado(QList<Llamada> *l)
        : llamadas(l)
    {
    }
    // Reports itself as available, so the form sends instead of showing its unavailable message.
    bool disponible() const override { return true; }
    void Enviar(const QString &a, const QString &s, bool m) override
    {
        llamadas->append({ a, s, m, QFileInfo::exists(a) });
    }
};

// Lookup service that logs every call as one line and answers every kind of lookup with valor;
// LookupStepsByTag compares these lines.
struct ConsultasGrabadas : terlamo::ServicioConsultas
{
    QStringList *llamadas;
    QString valor; // what the dialog returns
    explicit ConsultasGrabadas(QStringList *l, QString v)
        : llamadas(l)
        , valor(std::move(v))
    {
    }
    bool disponible() const override { return true; }
    void CampoDevuelto(const QString &c) override
    {
        llamadas->append(QStringLiteral("CampoDevuelto ") + c);
    }
    void ConsultaSearch(const QString &sql, bool cmps, bool tree) override
    {
        // The two flags print as 0 or 1, and the expected lines rely on that.
        llamadas->append(QStringLiteral("ConsultaSearch %1 %2 %3").arg(sql).arg(cmps).arg(tree));
    }
    rt::Variant ValorDevuelto() const override { return rt::Variant(valor); }
    // Logs texto as received, so the expected line shows whether the caller trimmed it.
    void SubConsultaLike(const QString &t, QString &texto, QString &r) override
    {
        llamadas->append(QStringLiteral("SubConsultaLike ") + t + QStringLiteral(" ") + texto);
        r = valor;
    }
    void ConsultaPorTabla(const QString &t, QString &r) override
    {
        llamadas->append(QStringLiteral("ConsultaPorTabla ") + t);
        r = valor;
    }
};

class FrmTerlamoTest : public ::testing::Test
{
protected:
    // The order matters. The demo database comes first. The end hook turns a program end into an
    // exception a test can catch. The recorder is installed as the report engine before the form
    // loads. Both report files must exist in the program folder the form prints from. Calls made
    // while loading are cleared, so each test sees only its own.
    void SetUp() override
    {
        demo = std::make_unique<testdb::DemoInstallation>();
        rt::setEndProgramHook([](int code) { throw rt::ProgramEnded { code }; });
        inicio::setArgumentosProceso(sample::demoCommandLine());
        auto g = std::make_unique<MotorRep::ReporteGrabador>();
        grabador = g.get();
        setReporte(std::move(g));
        carpeta = rt::appPath() + QStringLiteral("/");
        testsupport::writeFile(carpeta + QStringLiteral("InsumosPorRango.rpt"), "RPT");
        testsupport::writeFile(carpeta + QStringLiteral("ArticulosPorRango.rpt"), "RPT");
        form = std::make_unique<FrmTerlamo>();
        form->Form_Load();
        grabador->llamadas.clear();
    }
    void TearDown() override
    {
        // Teardown runs in reverse order: the form goes before the services it may still reach,
        // and the database goes last.
        form.reset();
        terlamo::setServicioEnvio(nullptr);
        terlamo::setServicioConsultas(nullptr);
        rt::setEndProgramHook(nullptr);
        inicio::setArgumentosProceso(std::nullopt);
        resetReporte();
        demo.reset();
    }
    // Finds a box by its DataField; the tests spell the same field with different letter case and
    // get the same box.
    QLineEdit *caja(const char *dataField) { return form->campo(QString::fromLatin1(dataField)); }
    void escribir(const char *dataField, const QString &texto)
    {
        // Types key by key, so the box's length limit and key handling apply just as they would
        // for an operator.
        QTest::keyClicks(caja(dataField), texto);
    }
    // Expects exactly one print and returns it; value(0) gives an empty record instead of crashing
    // when there is none.
    MotorRep::ReporteGrabador::Impresion unicaImpresion()
    {
        EXPECT_EQ(grabador->impresiones.size(), 1);
        return grabador->impresiones.value(0);
    }

    std::unique_ptr<testdb::DemoInstallation> demo;
    MotorRep::ReporteGrabador *grabador = nullptr;
    std::unique_ptr<FrmTerlamo> form;
    QString carpeta;
};

// Loading opens the connection, starts with the first report kind chosen and lookups off, and
// gives the boxes their lengths: 25 for article codes, 4 for rubros and 50 for descriptions.
TEST_F(FrmTerlamoTest, LoadConnectsAndBuildsTheWindowAsDescribed)
{
    EXPECT_TRUE(gDB().gOpenFlag);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Terlamo"));
    EXPECT_FALSE(form->TBarRep1->HabilitaConsulta());
    EXPECT_TRUE(form->OptTipoReporte[0]->isChecked());
    EXPECT_EQ(form->OptTipoReporte[1]->text(), S("Por Artículos"));
    ASSERT_EQ(form->txtFields.size(), 12);
    EXPECT_EQ(caja("CODIGO_DESDE"), form->txtFields[0]);
    EXPECT_EQ(caja("familia_desde"), form->txtFields[11]);
    EXPECT_EQ(caja("codigo_desde")->maxLength(), 25);
    EXPECT_EQ(caja("rubros_Hasta")->maxLength(), 4);
    EXPECT_EQ(caja("Descripcion_desde")->maxLength(), 50);

    // Enter moves through the boxes in their frames' order.
    form->show();
    QApplication::setActiveWindow(form.get());
    QStringList orden;
    caja("codigo_desde")->setFocus();
    // Each turn logs the focused box's DataField and presses Enter; twelve turns visit every box
    // once.
    for (int i = 0; i < 12; ++i) {
        QWidget *f = QApplication::focusWidget();
        orden << f->property("DataField").toString();
        QTest::keyClick(f, Qt::Key_Return);
    }
    EXPECT_EQ(orden.join(QLatin1Char(',')),
        QStringLiteral("codigo_desde,codigo_Hasta,prov_desde,prov_Hasta,rubros_desde,"
                       "rubros_Hasta,TIPO_desde,TIPO_hasta,Familia_desde,Familia_hasta,"
                       "Descripcion_desde,Descripcion_Hasta"));
}

TEST_F(FrmTerlamoTest, TabFollowsTheReadingOrderFromTheFirstRangeBox)
{
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_EQ(QApplication::focusWidget(), caja("codigo_desde"));
    QStringList orden;
    // Fourteen Tab presses cover the twelve boxes, then the first report option, then return to
    // the first box. Widgets without a DataField are logged by object name.
    for (int i = 0; i < 14; ++i) {
        QWidget *f = QApplication::focusWidget();
        const QString campo = f->property("DataField").toString();
        orden << (campo.isEmpty() ? f->objectName() : campo);
        QTest::keyClick(f, Qt::Key_Tab);
    }
    EXPECT_EQ(orden.join(QLatin1Char(',')),
        QStringLiteral("codigo_desde,codigo_Hasta,prov_desde,prov_Hasta,rubros_desde,"
                       "rubros_Hasta,TIPO_desde,TIPO_hasta,Familia_desde,Familia_hasta,"
                       "Descripcion_desde,Descripcion_Hasta,OptTipoReporte_0,codigo_desde"));
    // Each label stands left of its box, one row after the other in the right column.
    auto y = [&](const char *c) { return caja(c)->mapTo(form.get(), QPoint()).y(); };
    EXPECT_LT(y("rubros_desde"), y("TIPO_desde"));
    EXPECT_LT(y("TIPO_desde"), y("Familia_desde"));
    EXPECT_LT(y("Familia_desde"), y("Descripcion_desde"));
}

// F5 prints to the screen and F6 to the printer whether the focus is on an option, on the form
// itself or on a box; F7 goes to the sender.
TEST_F(FrmTerlamoTest, TheToolBarKeysWorkWhereverTheFocusIs)
{
    form->show();
    QApplication::setActiveWindow(form.get());
    struct Caso
    {
        QWidget *foco;
        Qt::Key tecla;
        int destino;
    };
    const QList<Caso> casos = {
        { form->OptTipoReporte[1], Qt::Key_F5, gReporte().DestinoPantalla() },
        { form->OptTipoReporte[0], Qt::Key_F6, gReporte().DestinoImpresora() },
        { form.get(), Qt::Key_F6, gReporte().DestinoImpresora() },
        { caja("Descripcion_Hasta"), Qt::Key_F5, gReporte().DestinoPantalla() },
    };
    for (const Caso &c : casos) {
        // Cleared for each case, so the size check counts only this key's print.
        grabador->impresiones.clear();
        c.foco->setFocus();
        QTest::keyClick(QApplication::focusWidget(), c.tecla);
        ASSERT_EQ(grabador->impresiones.size(), 1) << c.foco->objectName().toStdString();
        EXPECT_EQ(grabador->impresiones[0].estado.destino, c.destino);
    }
    QList<EnvioGrabado::Llamada> envios;
    // The sender is installed only here, so F7 has a recorder to reach.
    terlamo::setServicioEnvio(std::make_unique<EnvioGrabado>(&envios));
    form->OptTipoReporte[1]->setFocus();
    QTest::keyClick(form->OptTipoReporte[1], Qt::Key_F7);
    EXPECT_EQ(envios.size(), 1);
}

// The first load sizes the form to its hint and centres it on the available screen area, allowing
// two pixels for rounding. On the next load a saved position takes precedence.
TEST_F(FrmTerlamoTest, OpensCentredFirstAndWhereItWasLeftAfterwards)
{
    const QRect pantalla = QApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(form->size(), form->sizeHint());
    EXPECT_LE((form->geometry().center() - pantalla.center()).manhattanLength(), 2);

    form->move(pantalla.topLeft() + QPoint(40, 30));
    // Saves the moved position, so the new form below can read it back.
    gFunciones().GuardarFormulario(form.get(), QString());
    form.reset();
    form = std::make_unique<FrmTerlamo>();
    form->Form_Load();
    EXPECT_EQ(form->pos(), pantalla.topLeft() + QPoint(40, 30));
}

// Spaces around typed values are dropped. Article and rubro codes go through FormatearCodigo with
// their box widths of 25 and 4, and the description pattern becomes a LIKE wrapped in parentheses.
TEST_F(FrmTerlamoTest, PantallaPrintsTheRangesOfTheChosenVariant)
{
    escribir("codigo_desde", QStringLiteral("  10 "));
    escribir("rubros_Hasta", QStringLiteral("3"));
    escribir("prov_desde", QStringLiteral(" P0001 "));
    escribir("Descripcion_desde", QStringLiteral("TORN*"));
    form->TBarRep1->accion(QStringLiteral("PANTALLA"))->trigger();

    const auto imp = unicaImpresion();
    const QString v = QStringLiteral("{V_MA_ARTICULOS_1");
    EXPECT_EQ(imp.reporte, carpeta + QStringLiteral("InsumosPorRango.rpt"));
    EXPECT_EQ(imp.formulaSeleccion,
        v + ".IdArticulo} >= '" + gFunciones().FormatearCodigo(QStringLiteral("10"), 25) + "'  AND "
            + v + ".idrubro} <= '" + gFunciones().FormatearCodigo(QStringLiteral("3"), 4)
            + "'  AND " + v + ".cuentaproveedor} >= 'P0001'  AND  (" + v
            + ".Descripcion} LIKE 'TORN*' )");
    EXPECT_EQ(imp.conexion, ModGlobal::gStrConexionReportes);
    // QStringList(1) is a list holding one empty string.
    EXPECT_EQ(imp.ordenCampos, QStringList(1));
    // The first report formula carries the company name from configuration, in quotes.
    EXPECT_EQ(imp.formulas[0]->text(),
        QStringLiteral("empresa = '") + ModGlobal::Cfg(QStringLiteral("NOMBRE"))
            + QStringLiteral("'"));
    EXPECT_EQ(imp.estado.destino, gReporte().DestinoPantalla());
    EXPECT_TRUE(imp.estado.indicadorB && imp.estado.indicadorC && imp.estado.indicadorD);
    EXPECT_EQ(grabador->llamadas.last(), QStringLiteral("FinImpresion(20)"));

    // "Por Artículos", every box empty: the other view and key, no selection at all.
    for (QLineEdit *c : form->txtFields)
        c->clear();
    form->OptTipoReporte[1]->setChecked(true);
    grabador->impresiones.clear();
    // The action word is matched without regard to case, as the lower-case impresora here and
    // Mensaje below show.
    form->TBarRep1_Accion(QStringLiteral("impresora"));
    const auto todo = unicaImpresion();
    EXPECT_EQ(todo.reporte, carpeta + QStringLiteral("ArticulosPorRango.rpt"));
    EXPECT_EQ(todo.formulaSeleccion, QString());
    EXPECT_EQ(todo.estado.destino, gReporte().DestinoImpresora());
}

// MENSAJE prints to a file of type 7 at gArchivoMensaje, a name ending in .RPT. It then hands that
// file to the sender, with the form's title as subject, and asks for the message to be shown
// before sending.
TEST_F(FrmTerlamoTest, MensajeWritesATemporaryReportAndHandsItToTheSender)
{
    QList<EnvioGrabado::Llamada> envios;
    terlamo::setServicioEnvio(std::make_unique<EnvioGrabado>(&envios));
    form->TBarRep1_Accion(QStringLiteral("MENSAJE"));
    const auto imp = unicaImpresion();
    EXPECT_EQ(imp.estado.destino, gReporte().DestinoArchivo());
    EXPECT_EQ(imp.estado.tipoArchivo, 7);
    EXPECT_EQ(imp.estado.archivoSalida, ModGlobal::gArchivoMensaje);
    EXPECT_TRUE(ModGlobal::gArchivoMensaje.endsWith(QLatin1String(".RPT")));
    ASSERT_EQ(envios.size(), 1);
    EXPECT_EQ(envios[0].adjunto, ModGlobal::gArchivoMensaje);
    EXPECT_EQ(envios[0].asunto, QStringLiteral("Terlamo"));
    EXPECT_TRUE(envios[0].mostrarAntes);
    // The temporary report lasts while the sender is open.
    EXPECT_TRUE(envios[0].adjuntoExiste);
    // Once the sender has returned, the temporary file is gone.
    EXPECT_FALSE(QFileInfo::exists(envios[0].adjunto));

    // The other outputs never open the sender.
    form->TBarRep1_Accion(QStringLiteral("PANTALLA"));
    EXPECT_EQ(envios.size(), 1);

    // Ranges that fail print nothing and leave no temporary report behind.
    escribir("rubros_desde", QStringLiteral("12"));
    escribir("rubros_Hasta", QStringLiteral("8"));
    // Exactly one message box naming the failing range is expected before the action runs.
    dialogs().expectMsgBoxContaining(QStringLiteral("Desde Mayor que Hasta"), kAviso, 1);
    form->TBarRep1_Accion(QStringLiteral("MENSAJE"));
    EXPECT_EQ(envios.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(ModGlobal::gArchivoMensaje));
    // Cleared so the rubro range passes again in the next part.
    caja("rubros_desde")->clear();

    // Without the sender the operator is told where the report is, and it stays there.
    terlamo::setServicioEnvio(nullptr);
    dialogs().expectMsgBoxContaining(
        S("El envío por e-mail todavía no está disponible"), kAviso, 1);
    form->TBarRep1_Accion(QStringLiteral("Mensaje"));
    // The last message shown includes the report's path.
    EXPECT_TRUE(dialogs().shown().last().text.contains(ModGlobal::gArchivoMensaje));
    EXPECT_TRUE(QFileInfo::exists(ModGlobal::gArchivoMensaje));
}

// An unknown word makes no engine call at all. Cerrar ends the program, which the end hook from
// SetUp turns into a ProgramEnded exception.
TEST_F(FrmTerlamoTest, UnknownWordsChangeNothingAndCerrarEndsTheProgram)
{
    form->TBarRep1_Accion(QStringLiteral("IMPRIMIR"));
    EXPECT_TRUE(grabador->llamadas.isEmpty());
    EXPECT_THROW(form->TBarRep1_Accion(QStringLiteral("cerrar")), rt::ProgramEnded);
}

// The message names the field as the form's own view writes it, V_MA_ARTICULOS_1, and no print is
// recorded.
TEST_F(FrmTerlamoTest, FailingRangesAreShownAndNothingPrints)
{
    escribir("Descripcion_desde", QStringLiteral("b"));
    escribir("Descripcion_Hasta", QStringLiteral("A"));
    dialogs().expectMsgBox(
        QStringLiteral("Desde Mayor que Hasta, Campo : {V_MA_ARTICULOS_1.Descripcion}"), kAviso, 1);
    form->TBarRep1_Accion(QStringLiteral("PANTALLA"));
    EXPECT_TRUE(grabador->impresiones.isEmpty());
}

// The recorder fails the print with error 53. The form must pass it to the error log with
// ImprimirReporte as the procedure, still finish the print, and accept a second print afterwards.
TEST_F(FrmTerlamoTest, APrintErrorGoesThroughTheErrorHandlerAndTheWindowStaysUsable)
{
    grabador->errorAlImprimir
        = ErrorVB(53, QStringLiteral("No se encuentra el archivo"), QStringLiteral("MotorRep"));
    dialogs().expectMsgBox(ErrorLog::prompt(53, QStringLiteral("No se encuentra el archivo")),
        ErrorLog::title(QStringLiteral("MotorRep"), rt::Variant(QStringLiteral("ImprimirReporte")),
            QStringLiteral(" Aviso al operador!!! - 2 ")),
        1);
    form->TBarRep1_Accion(QStringLiteral("PANTALLA"));
    EXPECT_EQ(grabador->llamadas.last(), QStringLiteral("FinImpresion(20)"));
    grabador->impresiones.clear();
    form->TBarRep1_Accion(QStringLiteral("PANTALLA"));
    EXPECT_EQ(grabador->impresiones.size(), 1);
}

// Only boxes that have a lookup enable it. The description box leaves HabilitaConsulta off, and a
// right click there calls nothing. The rubro box calls its table lookup, writes the answer trimmed
// and moves on to its upper end.
TEST_F(FrmTerlamoTest, LookupsFollowTheBoxTagAndMoveTheFocusOn)
{
    form->show();
    QApplication::setActiveWindow(form.get());
    caja("Descripcion_desde")->setFocus();
    EXPECT_FALSE(form->TBarRep1->HabilitaConsulta());
    QStringList llamadas;
    terlamo::setServicioConsultas(
        std::make_unique<ConsultasGrabadas>(&llamadas, QStringLiteral(" 7 ")));
    QTest::mouseClick(caja("Descripcion_desde"), Qt::RightButton);
    EXPECT_TRUE(llamadas.isEmpty());

    caja("rubros_desde")->setFocus();
    EXPECT_TRUE(form->TBarRep1->HabilitaConsulta());
    QTest::mouseClick(caja("rubros_desde"), Qt::RightButton);
    EXPECT_EQ(llamadas, QStringList { QStringLiteral("ConsultaPorTabla V_TA_RUBROS") });
    EXPECT_EQ(caja("rubros_desde")->text(), QStringLiteral("7"));
    EXPECT_EQ(QApplication::focusWidget(), caja("rubros_Hasta"));

    // F2 in an article box: the article list, the chosen code written back.
    llamadas.clear();
    caja("codigo_desde")->setFocus();
    // F2 on an article box first names the field to return, then runs the article search; the
    // answer is written back trimmed.
    QTest::keyClick(caja("codigo_desde"), Qt::Key_F2);
    ASSERT_EQ(llamadas.size(), 2);
    EXPECT_EQ(llamadas[0], QStringLiteral("CampoDevuelto IdArticulo"));
    EXPECT_TRUE(
        llamadas[1].startsWith(QStringLiteral("ConsultaSearch SELECT IdArticulo,DESCRIPCION")));
    EXPECT_EQ(caja("codigo_desde")->text(), QStringLiteral("7"));

    // Without the lookup subsystem the operator is told; the box keeps its text.
    terlamo::setServicioConsultas(nullptr);
    caja("prov_desde")->setText(QStringLiteral("P1"));
    caja("prov_desde")->setFocus();
    dialogs().expectMsgBox(
        S("Las consultas todavía no están disponibles en este programa."), kAviso, 1);
    form->TBarRep1_Accion(QStringLiteral("CONSULTAR"));
    // The box keeps its text when no lookup can run.
    EXPECT_EQ(caja("prov_desde")->text(), QStringLiteral("P1"));
}

// F2 and then the lookup's own keys, typed where the focus is: Down goes from the search box
// to the list (or tree), which stands on its first row (or root); Enter brings that row's code
// into the box and the focus moves on, so both ends of a range can be filled from the keyboard.
TEST_F(FrmTerlamoTest, AKeyboardPickFillsTheRangeBox)
{
    form->show();
    // Installs the real lookup service, so the dialogs below are the program's own.
    terlamo::instalarServicioConsultas();
    struct Caso
    {
        const char *caja;
        const char *siguiente;
        int bajadas; // Down presses before Enter
    };
    const QList<Caso> casos = {
        { "codigo_desde", "codigo_Hasta", 1 },
        { "codigo_Hasta", "prov_desde", 2 },
        { "rubros_desde", "rubros_Hasta", 1 },
        { "TIPO_desde", "TIPO_hasta", 2 },
        { "Familia_desde", "Familia_hasta", 2 },
    };
    QMap<QString, QString> elegidos;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.caja);
        QString esperado;
        // Runs inside the dialog once it is active: the given number of Down presses, then Enter.
        // The focus is read again for each press, because Down moves it out of the search box.
        auto teclas = [&](QWidget *dialogo) {
            dialogo->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialogo));
            for (int i = 0; i < c.bajadas; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
        // Familia boxes open the tree lookup; their expected code is that of the root's first
        // child, the node reached after two Down presses.
        if (QLatin1String(c.caja).startsWith(QLatin1String("Familia"))) {
            dialogs().expectForm(QStringLiteral("Lib_FrmCons3Tree"), [&](QWidget *w) {
                auto &d = *static_cast<Lib_FrmCons3Tree *>(w);
                esperado = consultas::ArbolConsulta::codigoDe(
                    d.arbol().nodo(consultas::ClaveRaiz)->child(0));
                teclas(w);
            });
        } else {
            dialogs().expectForm(QStringLiteral("Lib_FrmCons3"), [&](QWidget *w) {
                auto &d = *static_cast<Lib_FrmCons3 *>(w);
                // One Down leaves the list on row 0, so the expected row is one less than the
                // number of presses: 2 presses give row 1.
                esperado = d.lista().celda(c.bajadas - 1, d.IndiceColumna(d.CampoDevuelto));
                teclas(w);
            });
        }
        // The form is made active again before each F2, since the previous dialog took the
        // activation.
        QApplication::setActiveWindow(form.get());
        caja(c.caja)->setFocus();
        QTest::keyClick(caja(c.caja), Qt::Key_F2);
        // A blank pick would let the next check pass without proving anything.
        EXPECT_FALSE(esperado.trimmed().isEmpty());
        EXPECT_EQ(caja(c.caja)->text(), esperado.trimmed());
        EXPECT_EQ(form->focusWidget(), caja(c.siguiente));
        // Stored trimmed, as the box shows it, for the report check below.
        elegidos[QLatin1String(c.caja)] = esperado.trimmed();
    }

    // The report takes both ends of each range.
    form->TBarRep1_Accion(QStringLiteral("PANTALLA"));
    const QString f = unicaImpresion().formulaSeleccion;
    const QString v = QStringLiteral("{V_MA_ARTICULOS_1");
    // Builds one expected condition. Codes with a width go through FormatearCodigo; a width of 0
    // leaves the value as picked.
    auto parte = [&](const char *columna, const char *op, const char *campo, int ancho) {
        const QString valor = elegidos.value(QLatin1String(campo));
        return v + QLatin1String(columna) + QLatin1String(op) + QLatin1Char('\'')
            + (ancho > 0 ? gFunciones().FormatearCodigo(valor, ancho) : valor) + QLatin1Char('\'');
    };
    // Only the lower ends of rubros, TIPO and Familia are checked, because only those boxes were
    // picked; codigo is checked at both ends.
    for (const QString &p : { parte(".IdArticulo}", " >= ", "codigo_desde", 25),
             parte(".IdArticulo}", " <= ", "codigo_Hasta", 25),
             parte(".idrubro}", " >= ", "rubros_desde", 4),
             parte(".idTipo}", " >= ", "TIPO_desde", 4),
             parte(".IdFamilia}", " >= ", "Familia_desde", 0) })
        EXPECT_TRUE(f.contains(p)) << f.toStdString() << "\n" << p.toStdString();
}

TEST_F(FrmTerlamoTest, AfterALookupTheFocusMovesOnBeforeTheWindowIsActiveAgain)
{
    form->show();
    QApplication::setActiveWindow(form.get());
    // The lookup dialog takes the activation; the window manager gives it back only after the
    // dialog has returned.
    struct ConsultaEnVentana : ConsultasGrabadas
    {
        using ConsultasGrabadas::ConsultasGrabadas;
        // Shows and activates a temporary window during the lookup, so the form is not active when
        // the answer arrives; the window is destroyed when the call returns.
        void ConsultaPorTabla(const QString &t, QString &r) override
        {
            QWidget dialogo;
            dialogo.show();
            QApplication::setActiveWindow(&dialogo);
            ConsultasGrabadas::ConsultaPorTabla(t, r);
        }
    };
    QStringList llamadas;
    terlamo::setServicioConsultas(
        std::make_unique<ConsultaEnVentana>(&llamadas, QStringLiteral("3")));
    caja("rubros_desde")->setFocus();
    QTest::keyClick(caja("rubros_desde"), Qt::Key_F2);
    EXPECT_EQ(caja("rubros_desde")->text(), QStringLiteral("3"));
    // The test checks the form's focusWidget, not the application's, because the form is still
    // inactive here.
    EXPECT_EQ(form->focusWidget(), caja("rubros_Hasta"));

    // Once the form is active again the focus must be on rubros_Hasta, and a second lookup from
    // there fills that box alone.
    QApplication::setActiveWindow(form.get());
    ASSERT_EQ(QApplication::focusWidget(), caja("rubros_Hasta"));
    terlamo::setServicioConsultas(
        std::make_unique<ConsultaEnVentana>(&llamadas, QStringLiteral("9")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    EXPECT_EQ(caja("rubros_desde")->text(), QStringLiteral("3"));
    EXPECT_EQ(caja("rubros_Hasta")->text(), QStringLiteral("9"));
}

// Calls consultarCampo directly with " abc " under each UsaConsultaLIKE setting. The expected
// lines show that the tag is matched without regard to case, families use the tree flag, and the
// LIKE lookup receives the text trimmed. With an empty answer, the article search returns the
// trimmed typed text and the other lookups return an empty string.
TEST(TerlamoReporte, LookupStepsByTag)
{
    struct Caso
    {
        const char *tag;
        const char *valor;
        bool like;
        QStringList llamadas;
        QString resultado;
    };
    const QList<Caso> casos = {
        { "V_MA_ARTICULOS", "", false,
            { "CampoDevuelto IdArticulo",
                "ConsultaSearch SELECT IdArticulo,DESCRIPCION,CUENTAPROVEEDOR AS PROVEEDOR FROM "
                "V_MA_ARTICULOS ORDER BY IdArticulo 0 0" },
            "abc" },
        { "V_MA_ARTICULOS", "", true,
            { "CampoDevuelto IdArticulo", "SubConsultaLike V_MA_ARTICULOS abc" }, "" },
        { "vt_proveedores", "", false,
            { "CampoDevuelto CODIGO", "ConsultaSearch VT_PROVEEDORES 1 0" }, "" },
        { "V_TA_FAMILIAS", "0101", false,
            { "CampoDevuelto IDFamilia",
                "ConsultaSearch SELECT IDFAMILIA, DESCRIPCION FROM V_TA_FAMILIAS ORDER BY "
                "IDFAMILIA 0 1" },
            "0101" },
        { "V_TA_TIPOARTICULO", "", false, { "ConsultaPorTabla V_TA_TIPOARTICULO" }, "" },
    };
    // Opens the demo database directly, since no form is built here.
    testdb::DemoInstallation demo;
    demo.openMain();
    for (const Caso &c : casos) {
        // Sets the configuration flag that chooses between the search dialog and the LIKE lookup,
        // writing si or NO.
        demo.execute(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '")
            + (c.like ? "si" : "NO") + QStringLiteral("' WHERE CLAVE = 'UsaConsultaLIKE'"));
        QStringList llamadas;
        terlamo::setServicioConsultas(
            std::make_unique<ConsultasGrabadas>(&llamadas, QString::fromLatin1(c.valor)));
        const auto r = terlamo::consultarCampo(QString::fromLatin1(c.tag), QStringLiteral(" abc "));
        EXPECT_EQ(llamadas, c.llamadas) << c.tag << c.like;
        // value_or turns no result into a dash, so an unexpected nullopt shows up as a mismatch.
        EXPECT_EQ(r.value_or(QStringLiteral("-")), c.resultado) << c.tag << c.like;
    }
    terlamo::setServicioConsultas(nullptr);
    // A blank tag yields no result.
    EXPECT_FALSE(terlamo::consultarCampo(QStringLiteral("  "), QStringLiteral("x")));
}

} // namespace
