// The main report form end to end with the real report engine on the demo database: the
// preview, the printer (a PDF file here) and the e-mail report file hold exactly the articles
// of the ranges typed into the boxes.
#include "core/inicio.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "outside/motorrep/reporte.h"
#include "outside/motorrep/vista_previa.h"
#include "platform/ado/ado.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/program_end.h"
#include "report/email_aux.h"
#include "report/frm_terlamo.h"
#include "report/servicios_vecinos.h"
#include "report/terlamo_reporte.h"
#include "sample/demo_builder.h"
#include "tests/db/db_fixture.h"
#include "tests/report/report_test_util.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The sender, open: the report file it is handed exported to a PDF.
struct EnvioAnotado : terlamo::ServicioEnvio
{
    // Points to the test's string, which receives the path of the report file the form hands over.
    QString *adjunto;
    // Path of the PDF the handed file is exported to.
    QString pdf;
    EnvioAnotado(QString *a, QString p)
        : adjunto(a)
        , pdf(std::move(p))
    {
    }
    // Reports the service as available, so the form sends through it.
    bool disponible() const override { return true; }
    // Records the path first and exports with format 31, so the content can be checked after the
    // form has deleted the file.
    void Enviar(const QString &a, const QString &, bool) override
    {
        *adjunto = a;
        eMailAux::ExportarReporte(a, pdf, 31);
    }
};

// The article codes and the record count that a report PDF shows.
struct Contenido
{
    QSet<QString> codigos;
    int total = -1;
};

// Collects each line's first word that is a known article code, together with the count from a
// "Total de ...: N" line; the last such line wins, and total stays -1 when there is none.
Contenido leerPdf(const QString &pdf, const QSet<QString> &todos)
{
    const QString texto = testsupport::pdfText(pdf);
    Contenido c;
    for (const QString &linea : texto.split(QLatin1Char('\n'))) {
        const QString primero = linea.trimmed().section(QLatin1Char(' '), 0, 0);
        if (todos.contains(primero))
            c.codigos.insert(primero);
        const auto m = QRegularExpression(QStringLiteral("Total de [^:]+: (\\d+)")).match(linea);
        if (m.hasMatch())
            c.total = m.captured(1).toInt();
    }
    return c;
}

// Each case gets a fresh demo installation, the two report templates in the program folder, and a
// loaded FrmTerlamo.
class TerlamoMotorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        demo = std::make_unique<testdb::DemoInstallation>();
        // Turns an end of program inside the form into a thrown ProgramEnded, so the test unwinds
        // instead of the process exiting.
        rt::setEndProgramHook([](int code) { throw rt::ProgramEnded { code }; });
        inicio::setArgumentosProceso(sample::demoCommandLine());
        resetReporte();
        // The demo rows Terlamo1 and Terlamo2 name these two templates; QFile::copy leaves a file
        // that already exists as it is.
        for (const char *n : { "InsumosPorRango.rpt", "ArticulosPorRango.rpt" })
            QFile::copy(testsupport::sourceDir() + QStringLiteral("/sample/programa/")
                    + QString::fromLatin1(n),
                rt::appPath() + QStringLiteral("/") + QString::fromLatin1(n));
        form = std::make_unique<FrmTerlamo>();
        // Loaded only after the arguments and templates are in place.
        form->Form_Load();
    }
    void TearDown() override
    {
        // The form goes first, before the services and the demo database it uses are torn down.
        form.reset();
        // Clears the sender and the hook, so neither carries over into another test.
        terlamo::setServicioEnvio(nullptr);
        rt::setEndProgramHook(nullptr);
        inicio::setArgumentosProceso(std::nullopt);
        resetReporte();
        demo.reset();
    }
    // The line edit bound to a DataField.
    QLineEdit *caja(const char *dataField) { return form->campo(QString::fromLatin1(dataField)); }
    // Codes of a view under a condition (trimmed, as the report prints them).
    QSet<QString> codigos(const QString &vista, const QString &condicion = QStringLiteral("1=1"))
    {
        QSet<QString> r;
        auto cnn = demo->checker();
        auto rs = cnn->Execute(QStringLiteral("SELECT IdArticulo FROM ") + vista
            + QStringLiteral(" WHERE ") + condicion);
        while (!rs->Eof()) {
            r.insert(rs->Fields()->Item(0)->Value().text().trimmed());
            rs->MoveNext();
        }
        return r;
    }

    std::unique_ptr<testdb::DemoInstallation> demo;
    std::unique_ptr<FrmTerlamo> form;
    // Holds the PDFs each case writes; it is removed with the fixture.
    QTemporaryDir dir;
};

TEST_F(TerlamoMotorTest, PantallaImpresoraAndMensajeHoldTheArticlesOfTheRanges)
{
    const QSet<QString> todos = codigos(QStringLiteral("V_MA_ARTICULOS"));
    QTest::keyClicks(caja("rubros_desde"), QStringLiteral("2"));
    QTest::keyClicks(caja("rubros_Hasta"), QStringLiteral("4"));
    QTest::keyClicks(caja("Descripcion_Hasta"), QStringLiteral("T"));
    // Expected articles computed straight from the supplies view, with the rubro bounds fitted to
    // four characters as the view stores them.
    const QSet<QString> esperados = codigos(QStringLiteral("V_MA_ARTICULOS_1"),
        QStringLiteral("IdRubro >= '") + gFunciones().FormatearCodigo(QStringLiteral("2"), 4)
            + QStringLiteral("' AND IdRubro <= '")
            + gFunciones().FormatearCodigo(QStringLiteral("4"), 4)
            + QStringLiteral("' AND Descripcion <= 'T'"));
    // An empty expectation would let an empty report pass.
    ASSERT_FALSE(esperados.isEmpty());

    // The preview: exported once its layout is done, then closed.
    const QString pantalla = dir.path() + QStringLiteral("/pantalla.pdf");
    bool vista = false;
    // The preview does not return control, so a timer polls every 50 ms for a preview whose layout
    // is done, exports it once, and closes it, which lets TBarRep1_Accion return.
    QTimer sondeo;
    QObject::connect(&sondeo, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *v = qobject_cast<MotorRep::VistaPrevia *>(w);
            if (v && v->maquetadoTerminado() && !vista) {
                vista = true;
                // Screenshots for a person to look at: TERLAMO_SCREENSHOT_DIR=<folder>.
                const QString capturas = qEnvironmentVariable("TERLAMO_SCREENSHOT_DIR");
                if (!capturas.isEmpty()) {
                    v->grab().save(capturas + QStringLiteral("/vista_previa.png"));
                    form->grab().save(capturas + QStringLiteral("/frm_terlamo.png"));
                }
                v->exportarA(pantalla, 31);
                v->close();
            }
        }
    });
    sondeo.start(50);
    // A preview still open after 60 s is closed so the test cannot hang; the vista check then
    // fails.
    QTimer::singleShot(60000, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<MotorRep::VistaPrevia *>(w))
                w->close();
    });
    form->TBarRep1_Accion(QStringLiteral("PANTALLA"));
    sondeo.stop();
    ASSERT_TRUE(vista);
    Contenido c = leerPdf(pantalla, todos);
    EXPECT_EQ(c.codigos, esperados);
    // The printed record count must agree with the codes that were read.
    EXPECT_EQ(c.total, esperados.size());

    // The printer: a PDF file here.
    const QString impreso = dir.path() + QStringLiteral("/impresora.pdf");
    // Sets the variable only for this scope, so printing writes this PDF instead of going to a
    // printer.
    testsupport::ScopedEnv pdf("TERLAMO_IMPRESORA_PDF", impreso);
    form->TBarRep1_Accion(QStringLiteral("IMPRESORA"));
    c = leerPdf(impreso, todos);
    EXPECT_EQ(c.codigos, esperados);

    // The e-mail action: a saved report in the temporary folder that exports to a PDF.
    QString adjunto;
    const QString exportado = dir.path() + QStringLiteral("/mensaje.pdf");
    // The form sends through this annotated sender from now on; TearDown removes it.
    terlamo::setServicioEnvio(std::make_unique<EnvioAnotado>(&adjunto, exportado));
    form->TBarRep1_Accion(QStringLiteral("MENSAJE"));
    ASSERT_FALSE(adjunto.isEmpty());
    // The handed file carries the .RPT extension.
    EXPECT_TRUE(adjunto.endsWith(QLatin1String(".RPT")));
    c = leerPdf(exportado, todos);
    EXPECT_EQ(c.codigos, esperados);
    // Gone once the sender has closed.
    EXPECT_FALSE(QFileInfo::exists(adjunto));
}

// With every box empty, the default variant must print all of V_MA_ARTICULOS_1 and the second
// option all of V_MA_ARTICULOS.
TEST_F(TerlamoMotorTest, EmptyBoxesPrintEveryArticleOfTheChosenView)
{
    const QSet<QString> todos = codigos(QStringLiteral("V_MA_ARTICULOS"));
    const QString impreso = dir.path() + QStringLiteral("/todo.pdf");
    testsupport::ScopedEnv pdf("TERLAMO_IMPRESORA_PDF", impreso);
    form->TBarRep1_Accion(QStringLiteral("IMPRESORA"));
    Contenido c = leerPdf(impreso, todos);
    EXPECT_EQ(c.codigos, codigos(QStringLiteral("V_MA_ARTICULOS_1")));

    form->OptTipoReporte[1]->setChecked(true);
    // Removed so that a second print which wrote nothing cannot pass on the first file.
    QFile::remove(impreso);
    form->TBarRep1_Accion(QStringLiteral("IMPRESORA"));
    c = leerPdf(impreso, todos);
    EXPECT_EQ(c.codigos, todos);
}

} // namespace
