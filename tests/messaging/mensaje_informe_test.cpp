// The report form's "MENSAJE" end to end: the supplies report exports the range to a PDF with
// the real report engine, the sender form sends it to the local SMTP server, the sending log
// gets its row and the timed box closes itself.
#include "mensajeria_fixture.h"
#include "smtp_fixture.h"

#include "core/inicio.h"
#include "messaging/frm_enviar.h"
#include "messaging/frm_msgbox.h"
#include "outside/koruval2/koruval2.h"
#include "outside/motorrep/reporte.h"
#include "platform/ado/ado.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/program_end.h"
#include "report/frm_terlamo.h"
#include "report/servicios_vecinos.h"
#include "report/terlamo_reporte.h"
#include "sample/demo_builder.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QUuid>

namespace mensajeriatest {
namespace {

// Runs the MENSAJE action end to end against the real report, a local SMTP server and the sending
// log.
class MensajeDelInforme : public MensajeriaTest
{
protected:
    void SetUp() override
    {
        // The links are saved before the base SetUp and restored after it, so the real export and
        // text routines are used instead of the ones that SetUp installs.
        const mensajeria::Enlaces reales = mensajeria::enlaces();
        MensajeriaTest::SetUp();
        mensajeria::enlaces() = reales; // the real export and text routines
        // Twelve characters of a fresh UUID go into the recipient address, so recibidos(marca)
        // only picks up this run's mail.
        marca = QUuid::createUuid().toString(QUuid::Id128).left(12);
        cfg(QStringLiteral("eMail_OtroServer"), QStringLiteral("127.0.0.1"));
        cfg(QStringLiteral("email_puerto"), QString::number(smtptest::puerto("plano")));
        // A program end raised inside the flow throws ProgramEnded and unwinds the test instead of
        // ending the process.
        rt::setEndProgramHook([](int code) { throw rt::ProgramEnded { code }; });
        inicio::setArgumentosProceso(sample::demoCommandLine());
        resetReporte();
        // The report definition is copied into appPath for FrmTerlamo to load.
        QFile::copy(
            testsupport::sourceDir() + QStringLiteral("/sample/programa/InsumosPorRango.rpt"),
            rt::appPath() + QStringLiteral("/InsumosPorRango.rpt"));
        // The sending service is installed before the form is created and loaded. TearDown clears
        // it again with setServicioEnvio(nullptr).
        mensajeria::instalarServicioEnvio();
        form = std::make_unique<FrmTerlamo>();
        form->Form_Load();
    }
    void TearDown() override
    {
        // The form is destroyed before the service and hooks it may use are cleared.
        form.reset();
        terlamo::setServicioEnvio(nullptr);
        rt::setEndProgramHook(nullptr);
        inicio::setArgumentosProceso(std::nullopt);
        resetReporte();
        MensajeriaTest::TearDown();
    }
    // Article codes that a PDF shows.
    static QSet<QString> codigosDelPdf(const QByteArray &pdf, const QSet<QString> &todos)
    {
        QProcess p;
        // The two "-" arguments make pdftotext read the PDF on stdin and write text on stdout. The
        // wait is limited to 60 seconds.
        p.start(QStringLiteral("pdftotext"),
            { QStringLiteral("-layout"), QStringLiteral("-"), QStringLiteral("-") });
        p.write(pdf);
        p.closeWriteChannel();
        p.waitForFinished(60000);
        QSet<QString> r;
        for (const QString &linea : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
            // Only the first word of each trimmed line counts, and only when it is one of the
            // known article codes.
            const QString primero = linea.trimmed().section(u' ', 0, 0);
            if (todos.contains(primero))
                r.insert(primero);
        }
        return r;
    }
    QSet<QString> codigos(const QString &condicion)
    {
        QSet<QString> r;
        auto rs = demo().checker()->Execute(
            QStringLiteral("SELECT IdArticulo FROM V_MA_ARTICULOS_1 WHERE ") + condicion);
        while (!rs->Eof()) {
            r.insert(rs->Fields()->Item(0)->Value().text().trimmed());
            rs->MoveNext();
        }
        return r;
    }
    static void captura(QWidget *w, const char *nombre)
    {
        // Screenshots for a person to look at: TERLAMO_SCREENSHOT_DIR=<folder>.
        const QString carpeta = qEnvironmentVariable("TERLAMO_SCREENSHOT_DIR");
        if (!carpeta.isEmpty())
            w->grab().save(carpeta + u'/' + QLatin1String(nombre) + QStringLiteral(".png"));
    }

    std::unique_ptr<FrmTerlamo> form;
    QString marca;
};

TEST_F(MensajeDelInforme, ElRangoLlegaEnPdfAlServidorYQuedaRegistrado)
{
    QTest::keyClicks(form->campo(QStringLiteral("rubros_desde")), QStringLiteral("2"));
    QTest::keyClicks(form->campo(QStringLiteral("rubros_Hasta")), QStringLiteral("3"));
    // Both bounds are padded by FormatearCodigo to width 4, so the string comparison on IdRubro
    // matches the typed range.
    const QSet<QString> esperados = codigos(QStringLiteral("IdRubro >= '")
        + gFunciones().FormatearCodigo(QStringLiteral("2"), 4)
        + QStringLiteral("' AND IdRubro <= '")
        + gFunciones().FormatearCodigo(QStringLiteral("3"), 4) + QStringLiteral("'"));
    ASSERT_FALSE(esperados.isEmpty());
    const QString para = QStringLiteral("dest.") + marca + QStringLiteral("@prueba.example");

    QString adjunto;
    QByteArray pdf;
    // This callback runs when the sender form appears. It records the attachment and its bytes,
    // checks the subject and sender, fills Para and sends with F2.
    testsupport::dialogs().expectForm(QStringLiteral("FrmEnviar"), [&](QWidget *w) {
        auto *f = static_cast<FrmEnviar *>(w);
        adjunto = f->txtAttach->text();
        pdf = testsupport::readFile(adjunto);
        EXPECT_TRUE(adjunto.endsWith(QLatin1String(".PDF"))) << adjunto.toStdString();
        EXPECT_EQ(f->campo(QStringLiteral("Asunto")), form->windowTitle());
        EXPECT_EQ(f->campo(QStringLiteral("De")), QStringLiteral("demo@ferreteria.example"));
        f->setCampo(QStringLiteral("Para"), para);
        captura(w, "frm_enviar");
        QTest::keyClick(w, Qt::Key_F2);
    });
    bool cerradaSola = false;
    testsupport::dialogs().expectForm(QStringLiteral("FrmMsgBox"), [&](QWidget *w) {
        captura(w, "frm_msgbox");
        QElapsedTimer t;
        t.start();
        // Events are pumped for up to 10 seconds while the box is visible, to tell whether it hid
        // itself.
        while (w->isVisible() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        cerradaSola = !w->isVisible();
    });
    form->TBarRep1_Accion(QStringLiteral("MENSAJE"));
    // The flush lets the sender's destruction complete before isLoaded is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(cerradaSola);
    EXPECT_FALSE(FrmEnviar::isLoaded());
    const auto llegados = smtptest::recibidos(marca);
    ASSERT_EQ(llegados.size(), 1);
    const auto cab = smtptest::encabezadosDe(llegados[0].crudo);
    EXPECT_EQ(smtptest::decodificar(cab.encabezado("subject")), form->windowTitle());
    const auto partes = smtptest::partes(llegados[0].crudo);
    // Three MIME parts are expected. The third must be the PDF, byte for byte as read when the
    // sender appeared.
    ASSERT_EQ(partes.size(), 3);
    EXPECT_TRUE(partes[2].cuerpo.startsWith("%PDF"));
    EXPECT_EQ(partes[2].cuerpo, pdf);
    // The temporary report and its PDF are gone once the sender has closed.
    EXPECT_FALSE(QFileInfo::exists(adjunto));
    EXPECT_FALSE(QFileInfo::exists(ModGlobal::gArchivoMensaje));
    QSet<QString> todos;
    for (const QString &c : codigos(QStringLiteral("1=1")))
        todos.insert(c);
    // The PDF's text must list exactly the codes of the selected range, out of all article codes.
    EXPECT_EQ(codigosDelPdf(partes[2].cuerpo, todos), esperados);

    // One log row is expected, marked OK with the recipient and the attachment path.
    const auto filas = registro();
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas[0]["Status"], QStringLiteral("OK"));
    EXPECT_EQ(filas[0]["Para"], para);
    EXPECT_EQ(filas[0]["adjunto"], adjunto);
}

} // namespace
} // namespace mensajeriatest
