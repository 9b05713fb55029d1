// The sending engine of the sender form against the local SMTP test servers.
#include "mensajeria_fixture.h"
#include "smtp_fixture.h"

#include "core/config.h"
#include "core/errors.h"
#include "messaging/cuenta_correo.h"
#include "messaging/frm_enviar.h"
#include "messaging/frm_msgbox.h"
#include "outside/koruval2/koruval2.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUuid>

using testsupport::S;

namespace mensajeriatest {
namespace {

// Sends against the local SMTP fixtures; each test starts on the plain server with the demo user's
// settings.
class Envio : public MensajeriaTest
{
protected:
    void SetUp() override
    {
        MensajeriaTest::SetUp();
        // Every address carries this 12-character mark, so recibidos(marca) returns only mail sent
        // by the current test.
        marca = QUuid::createUuid().toString(QUuid::Id128).left(12);
        // The demo user's server type is outside the table: its host and the configured port.
        cfg(QStringLiteral("eMail_OtroServer"), QStringLiteral("127.0.0.1"));
        cfg(QStringLiteral("email_puerto"), QString::number(smtptest::puerto("plano")));
    }
    // dir("a") gives a.<marca>@prueba.example.
    QString dir(const char *quien) const
    {
        return QLatin1String(quien) + QLatin1Char('.') + marca + QStringLiteral("@prueba.example");
    }
    // The success box, confirmed at once.
    void esperarCajaAceptada()
    {
        // Each call queues one expected box; tests that expect two successes queue it twice.
        testsupport::dialogs().expectForm(QStringLiteral("FrmMsgBox"),
            [](QWidget *w) { static_cast<FrmMsgBox *>(w)->CmdAceptar->click(); });
    }
    // A login account on the given test server.
    void cuentaConLogin(const char *servidor, const QString &clave)
    {
        // The port is the named fixture server's, and the fixture's CA file is registered so the
        // TLS server's certificate can be checked.
        usuario(QStringLiteral(
            "email_usuario = '%1', email_Password = '%2', email_ServerOtro = '127.0.0.1'")
                    .arg(smtptest::usuario(), gFunciones().Encriptar(clave)));
        cfg(QStringLiteral("email_puerto"), QString::number(smtptest::puerto(servidor)));
        instalacion(QStringLiteral("Correo"), QStringLiteral("ArchivoCA"), smtptest::archivoCA());
    }
    // After any exit, success or refusal, the send button must be enabled again and no override
    // cursor may be left.
    void sinCorteVisible(FrmEnviar &f)
    {
        EXPECT_TRUE(f.cmdSend->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    QString marca;
};

TEST_F(Envio, MensajeDelInformeDeUnaPunta_A_La_Otra)
{
    QByteArray pdf("%PDF-1.4\n");
    for (int i = 0; i < 30000; ++i)
        pdf.append(char(i % 251));
    const QString rpt = testsupport::writeFile(carpeta + QStringLiteral("T1.RPT"), pdf);
    const QString recordado = S("Adjunto el informe pedido.\r\nSaludos, María");
    // The stored text becomes the body of the message, and the test checks it is still stored
    // afterwards.
    ModGlobal::GrabaDfg(mensajeria::claveMemoria(), rt::Variant(QString()), recordado, false,
        QStringLiteral("DATOS"), true);
    const QString asunto = S("Informe de Insumos por Rango — Año 2026");
    // No sender key yet: the first sending stores the sender box's address.
    demo().execute(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'EMAIL_DE'"));

    // The report's protocol: attachment, subject (loads the form), MostrarAntes, modal show.
    FrmEnviar::archAdjunto = rpt;
    FrmEnviar::instance().setCampo(QStringLiteral("Asunto"), asunto);
    FrmEnviar::MostrarAntes = true;
    bool cerradaSola = false;
    // The form is shown modally, so the recipient is filled and F2 pressed from inside the
    // handler.
    testsupport::dialogs().expectForm(QStringLiteral("FrmEnviar"), [&](QWidget *w) {
        static_cast<FrmEnviar *>(w)->setCampo(QStringLiteral("Para"), dir("dest"));
        QTest::keyClick(w, Qt::Key_F2);
    });
    // The success box is counted as closing by itself only if it was gone within 10 s and no
    // sooner than 2.5 s after it was seen.
    testsupport::dialogs().expectForm(QStringLiteral("FrmMsgBox"), [&](QWidget *w) {
        QElapsedTimer t;
        t.start();
        while (w->isVisible() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        cerradaSola = !w->isVisible() && t.elapsed() >= 2500;
    });
    FrmEnviar::instance().Mostrar(true);
    // Flushing deferred deletes lets the closed form actually go away before isLoaded is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(cerradaSola);
    EXPECT_FALSE(FrmEnviar::isLoaded());
    EXPECT_TRUE(FrmEnviar::pSalir);
    const auto llegados = smtptest::recibidos(marca);
    ASSERT_EQ(llegados.size(), 1);
    const auto cab = smtptest::encabezadosDe(llegados[0].crudo);
    EXPECT_EQ(cab.encabezado("from"), "demo@ferreteria.example");
    EXPECT_EQ(cab.encabezado("reply-to"), "demo@ferreteria.example");
    EXPECT_EQ(cab.encabezado("to"), dir("dest").toLatin1());
    EXPECT_EQ(smtptest::decodificar(cab.encabezado("subject")), asunto);
    const auto partes = smtptest::partes(llegados[0].crudo);
    // The message has a plain part, an HTML part in which CRLF became <BR> plus CRLF, and the
    // attachment with the report's bytes unchanged but named 120000.PDF.
    ASSERT_EQ(partes.size(), 3);
    EXPECT_EQ(QString::fromUtf8(partes[0].cuerpo), recordado);
    EXPECT_EQ(QString::fromUtf8(partes[1].cuerpo),
        S("<HTML><BODY>Adjunto el informe pedido.<BR>\r\nSaludos, María</BODY></HTML>"));
    EXPECT_EQ(partes[2].cuerpo, pdf);
    EXPECT_TRUE(partes[2].encabezado("content-disposition").contains("120000.PDF"));

    const auto filas = registro();
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas[0]["Status"], QStringLiteral("OK"));
    EXPECT_EQ(filas[0]["Para"], dir("dest"));
    EXPECT_EQ(filas[0]["Asunto"], asunto);
    EXPECT_EQ(filas[0]["adjunto"], carpeta + QStringLiteral("120000.PDF"));
    QString aux;
    ModGlobal::Cfg(mensajeria::claveMemoria(), aux);
    EXPECT_EQ(aux, recordado);
    EXPECT_EQ(
        ModGlobal::Cfg(QStringLiteral("email_de")), QStringLiteral("demo@ferreteria.example"));
}

// One message is sent per address in the ';'-separated list, and the trailing ';' yields no extra
// recipient. The same client port on both shows a single SMTP session. The Para box ends on the
// last address, and the form stays loaded.
TEST_F(Envio, DosDireccionesConPuntoYComaPorUnaSesion)
{
    FrmEnviar &f = FrmEnviar::instance();
    f.setCampo(QStringLiteral("Para"), dir("a") + QLatin1Char(';') + dir("b") + QLatin1Char(';'));
    f.setCampo(QStringLiteral("Asunto"), QStringLiteral("Lista"));
    esperarCajaAceptada();
    esperarCajaAceptada();
    QTest::keyClick(&f, Qt::Key_F2);
    const auto llegados = smtptest::recibidos(marca);
    ASSERT_EQ(llegados.size(), 2);
    EXPECT_EQ(llegados[0].para, QStringList { dir("a") });
    EXPECT_EQ(llegados[1].para, QStringList { dir("b") });
    EXPECT_EQ(llegados[0].puertoCliente, llegados[1].puertoCliente);
    EXPECT_EQ(f.campo(QStringLiteral("Para")), dir("b"));
    EXPECT_EQ(registro().size(), 2);
    EXPECT_TRUE(FrmEnviar::isLoaded());
    sinCorteVisible(f);
}

// Three addresses are picked together. The server refuses the middle one, so two messages arrive
// and three log rows are written, only the middle one with the failure text. Para ends on the last
// address.
TEST_F(Envio, SeleccionMultipleConUnDestinatarioRechazado)
{
    FrmEnviar &f = FrmEnviar::instance();
    valoresConsulta = { dir("a"), dir("rechazado"), dir("c") };
    f.CmdConsultar_Click();
    ASSERT_EQ(f.campo(QStringLiteral("Para")), QStringLiteral("Seleccion Multiple"));
    f.cmdSend->click(); // no success box: three were picked together
    const auto llegados = smtptest::recibidos(marca);
    ASSERT_EQ(llegados.size(), 2);
    EXPECT_EQ(llegados[1].para, QStringList { dir("c") });
    const auto filas = registro();
    ASSERT_EQ(filas.size(), 3);
    EXPECT_EQ(filas[0]["Status"], QStringLiteral("OK"));
    EXPECT_EQ(filas[1]["Para"], dir("rechazado"));
    EXPECT_EQ(filas[1]["Status"],
        QStringLiteral("No se pudo enviar el correo, verifique la configuracion de la cuenta"));
    EXPECT_EQ(filas[2]["Status"], QStringLiteral("OK"));
    EXPECT_EQ(f.campo(QStringLiteral("Para")), dir("c"));
    sinCorteVisible(f);
}

// The server goes silent after the message: the send fails after the configured wait, the
// window keeps painting meanwhile, and the log row says it failed.
TEST_F(Envio, ServidorMudoTrasElPuntoQuedaRegistradoComoFallido)
{
    // With a one-second wait on the silent server, the 300 ms timer firing shows the event loop
    // kept running during the send.
    instalacion(QStringLiteral("Correo"), QStringLiteral("SegundosEspera"), QStringLiteral("1"));
    cfg(QStringLiteral("email_puerto"), QString::number(smtptest::puerto("mudo")));
    FrmEnviar &f = FrmEnviar::instance();
    f.setCampo(QStringLiteral("Para"), dir("dest"));
    f.show();
    bool pinto = false;
    QTimer::singleShot(300, [&] { pinto = true; });
    f.cmdSend->click();
    EXPECT_TRUE(pinto); // timers ran while the server was waited for
    EXPECT_TRUE(smtptest::recibidos(marca).isEmpty());
    const auto filas = registro();
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas[0]["Status"],
        QStringLiteral("No se pudo enviar el correo, verifique la configuracion de la cuenta"));
    sinCorteVisible(f);
}

// Between cases the form is unloaded, so the next instance reads the changed port or host.
TEST_F(Envio, CortesTempranosDevuelvenBotonYCursor)
{
    FrmEnviar &f = FrmEnviar::instance();
    // A blank recipient box: the mail object refuses it and the run ends.
    testsupport::dialogs().expectMsgBoxContaining(
        QStringLiteral("No se ha podido agregar los destinatarios"),
        QStringLiteral("Aviso al operador"), ui::OK);
    f.cmdSend_Click();
    sinCorteVisible(f);
    // An attachment that is missing or empty (an export that failed) stops the message before
    // anything is sent.
    const QString bueno = testsupport::writeFile(carpeta + QStringLiteral("a.txt"), "a");
    const QString vacio = testsupport::writeFile(carpeta + QStringLiteral("120000.PDF"), "");
    f.setCampo(QStringLiteral("Para"), dir("a"));
    // Both a missing file and a zero-length file after a good one stop the whole message. The box
    // names the bad entry, and nothing is sent or logged.
    for (const QString &malo : { carpeta + QStringLiteral("falta.txt"), vacio }) {
        f.txtAttach->setText(bueno + QStringLiteral(";") + malo + QStringLiteral(";"));
        testsupport::dialogs().expectMsgBox(S("El archivo adjunto no existe o está vacío:\r\n")
                + malo + QStringLiteral("\r\nNo se envió el correo."),
            QStringLiteral("Aviso al operador"), ui::OK);
        f.cmdSend_Click();
        EXPECT_TRUE(smtptest::recibidos(marca).isEmpty());
        EXPECT_TRUE(registro().isEmpty());
        sinCorteVisible(f);
    }
    // Nothing listening.
    cfg(QStringLiteral("email_puerto"), QString::number(smtptest::puerto("cerrado")));
    FrmEnviar::Unload();
    FrmEnviar &g = FrmEnviar::instance();
    g.setCampo(QStringLiteral("Para"), dir("a"));
    testsupport::dialogs().expectMsgBox(
        QStringLiteral(" No hay conexión a internet. Proceso cancelado."),
        QStringLiteral("Error al enviar correo"), ui::OK);
    g.cmdSend_Click();
    sinCorteVisible(g);
    // No host at all.
    cfg(QStringLiteral("eMail_OtroServer"), QString());
    FrmEnviar::Unload();
    FrmEnviar &h = FrmEnviar::instance();
    testsupport::dialogs().expectMsgBox(QStringLiteral("Faltan Datos. Verifique su Configuracion"),
        QStringLiteral("Error al enviar correo"), ui::OK);
    h.cmdSend_Click();
    sinCorteVisible(h);
}

// A STARTTLS login first delivers one message. A wrong password then gets the authentication box.
// A server with an untrusted certificate and one without TLS are refused before any AUTH command,
// so at the end only the first message has arrived.
TEST_F(Envio, StarttlsYLoginLuegoNingunaClaveQuedaALaVista)
{
    cuentaConLogin("tls", smtptest::clave());
    {
        FrmEnviar &f = FrmEnviar::instance();
        f.setCampo(QStringLiteral("Para"), dir("a"));
        esperarCajaAceptada();
        f.cmdSend_Click();
        ASSERT_EQ(smtptest::recibidos(marca).size(), 1);
        EXPECT_EQ(smtptest::recibidos(marca)[0].servidor, QStringLiteral("tls"));
    }
    // Wrong password: the login box.
    cuentaConLogin("tls", QStringLiteral("no-es-la-clave"));
    FrmEnviar::Unload();
    {
        FrmEnviar &f = FrmEnviar::instance();
        f.setCampo(QStringLiteral("Para"), dir("b"));
        testsupport::dialogs().expectMsgBoxContaining(
            QStringLiteral("No se ha podido autenticar en el server SMTP"),
            QStringLiteral("Aviso al operador"), ui::OK);
        f.cmdSend_Click();
        sinCorteVisible(f);
    }
    // Untrusted certificate, and no TLS offered: refused before the password leaves.
    for (const char *servidor : { "nocert", "sintls" }) {
        cuentaConLogin(servidor, smtptest::clave());
        FrmEnviar::Unload();
        FrmEnviar &f = FrmEnviar::instance();
        f.setCampo(QStringLiteral("Para"), dir("c"));
        testsupport::dialogs().expectMsgBoxContaining(
            QStringLiteral("conexión segura"), QStringLiteral(" No se envió el correo. "), ui::OK);
        f.cmdSend_Click();
        EXPECT_TRUE(smtptest::comandos(servidor).filter(QStringLiteral("AUTH")).isEmpty())
            << servidor;
        sinCorteVisible(f);
    }
    EXPECT_EQ(smtptest::recibidos(marca).size(), 1);

    // The password is nowhere in the clear.
    const QByteArray clave = smtptest::clave().toUtf8();
    // The password must not appear in any box shown, any log row, the error table, the
    // configuration table, the users table, Instalacion.ini or VXERR.LOG.
    for (const auto &s : testsupport::dialogs().shown())
        EXPECT_FALSE(s.text.contains(smtptest::clave()) || s.title.contains(smtptest::clave()));
    for (const auto &fila : registro()) {
        for (const QString &valor : fila)
            EXPECT_FALSE(valor.contains(smtptest::clave()));
    }
    // arg fills %1 inside the LIKE pattern, so '%%1%' becomes '%' + password + '%', a match
    // anywhere in the column.
    EXPECT_EQ(
        demo()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM AUX_ERR WHERE Descripcion LIKE '%%1%' "
                                   "OR SQL LIKE '%%1%'")
                        .arg(smtptest::clave()))
            .toLong(),
        0);
    EXPECT_EQ(demo()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE VALOR LIKE "
                                         "'%%1%' OR ValorAux LIKE '%%1%'")
                              .arg(smtptest::clave()))
                  .toLong(),
        0);
    EXPECT_EQ(
        demo()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM TA_USUARIOS WHERE email_Password LIKE "
                                   "'%%1%'")
                        .arg(smtptest::clave()))
            .toLong(),
        0);
    EXPECT_FALSE(testsupport::readFile(demo().folder() + QStringLiteral("/Instalacion.ini"))
                     .contains(clave));
    EXPECT_FALSE(
        testsupport::readFile(ErrorLog::folder() + QStringLiteral("VXERR.LOG")).contains(clave));
}

} // namespace
} // namespace mensajeriatest
