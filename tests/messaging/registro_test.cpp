// The sending log on the demo database.
#include "mensajeria_fixture.h"

#include "messaging/frm_enviar.h"
#include "messaging/registro_envio.h"
#include "tests/support/test_support.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using testsupport::S;

namespace mensajeriatest {
namespace {

// Adds nothing to MensajeriaTest beyond giving these cases their own suite name.
class Registro : public MensajeriaTest
{
};

TEST_F(Registro, FilaDeUnCorreoYDeUnWhatsapp)
{
    // These static fields are expected back in the first row's TC, IdComprobante and Cuenta
    // columns.
    FrmEnviar::TC = QStringLiteral("FC");
    FrmEnviar::IdComprobante = QStringLiteral("0001000001234A");
    FrmEnviar::Cuenta = QStringLiteral("C0001");
    FrmEnviar &f = FrmEnviar::instance();
    f.setCampo(QStringLiteral("De"), QStringLiteral("demo@ferreteria.example"));
    f.setCampo(QStringLiteral("Para"), QStringLiteral("cliente@x.example"));
    f.setCampo(QStringLiteral("Asunto"), S("Factura Nº 1234"));
    f.setCampo(QStringLiteral("Mensaje"), S("Línea 1\r\nLínea 2"));
    f.txtAttach->setText(QStringLiteral("/tmp/a.pdf;"));
    // Three sends are logged in order: a successful email, a failed email whose error text becomes
    // Status, and a WhatsApp send (last argument true). The rows are checked as filas[0..2] in
    // that order.
    f.RegistrarEnvio(false, QString(), QString(), false);
    f.RegistrarEnvio(true,
        QStringLiteral("No se pudo enviar el correo, verifique la configuracion de la cuenta"),
        QString(), false);
    // Expected back as "+541144445555": spaces, dashes and the slash are dropped, while the plus
    // sign stays.
    f.txtParaWhatsapp->setText(QStringLiteral("+54 11-4444/5555"));
    f.txtMensajeWhatsapp->setPlainText(QStringLiteral("Hola"));
    f.RegistrarEnvio(false, QString(), QString(), true);

    const auto filas = registro();
    ASSERT_EQ(filas.size(), 3);
    const auto &ok = filas[0];
    EXPECT_EQ(ok["De"], QStringLiteral("demo@ferreteria.example"));
    EXPECT_EQ(ok["Para"], QStringLiteral("cliente@x.example"));
    EXPECT_EQ(ok["Asunto"], S("Factura Nº 1234"));
    EXPECT_EQ(ok["mensaje"], S("Línea 1\r\nLínea 2"));
    EXPECT_EQ(ok["adjunto"], QStringLiteral("/tmp/a.pdf;"));
    EXPECT_EQ(ok["Usuario"], QStringLiteral("demo"));
    // TC is compared after trimming, so the stored column may come back padded.
    EXPECT_EQ(ok["TC"].trimmed(), QStringLiteral("FC"));
    EXPECT_EQ(ok["IdComprobante"], QStringLiteral("0001000001234A"));
    EXPECT_EQ(ok["Status"], QStringLiteral("OK"));
    EXPECT_EQ(ok["Cuenta"], QStringLiteral("C0001"));
    // Email rows store the configured account's user here, whereas the WhatsApp row stores the
    // literal "Whatsapp".
    EXPECT_EQ(ok["CuentaEmail"], FrmEnviar::cuentaCorreo().sUsuarioCorreo);
    EXPECT_EQ(ok["Tipo"], QStringLiteral("E"));
    EXPECT_FALSE(ok["FechaHora"].isEmpty());
    EXPECT_EQ(filas[1]["Status"],
        QStringLiteral("No se pudo enviar el correo, verifique la configuracion de la cuenta"));
    const auto &wa = filas[2];
    // The WhatsApp row takes the user as sender and a fixed subject, and the attachment is not
    // carried over even though txtAttach still holds "/tmp/a.pdf;".
    EXPECT_EQ(wa["De"], QStringLiteral("demo"));
    EXPECT_EQ(wa["Para"], QStringLiteral("+541144445555"));
    EXPECT_EQ(wa["Asunto"], QStringLiteral("Enviado Via Whatsapp"));
    EXPECT_EQ(wa["mensaje"], QStringLiteral("Hola"));
    EXPECT_EQ(wa["adjunto"], QString());
    EXPECT_EQ(wa["CuentaEmail"], QStringLiteral("Whatsapp"));
}

TEST_F(Registro, UnRegistroQueNoAbreYSeAbandonaNoGuardaNada)
{
    // Without the view the log cannot be opened. Both scripted dialogs, the SQLite open warning
    // and the ADODB 3704 warning, are answered Abort, and then no row may be written.
    demo().execute(QStringLiteral("DROP VIEW v_ma_emailmov"));
    testsupport::dialogs()
        .expectMsgBoxContaining(QStringLiteral("v_ma_emailmov"),
            QStringLiteral("SQLite - AbrirRecordset Aviso al operador!!! - 5 "), ui::Abort)
        .expectMsgBoxContaining(QStringLiteral("(3704)"),
            QStringLiteral("ADODB.Recordset Aviso al operador!!! - 2 "), ui::Abort);
    mensajeria::RegistroEnvio r;
    r.Status = QStringLiteral("OK");
    mensajeria::RegistrarEnvio(r);
    EXPECT_TRUE(registro().isEmpty());
}

TEST_F(Registro, ContestadoPorUidl)
{
    demo().execute(QStringLiteral(
        "INSERT INTO MA_EMAILMOV (Status, uidl) VALUES ('OK', 'u-1'), ('OK', 'u-2')"));
    // The name's trailing space is trimmed and the apostrophe kept, and the matching row's Status
    // becomes HTML.
    mensajeria::ActualizaContestado(QStringLiteral("O'Brien "), QStringLiteral("u-1"), QString());
    // A blank uidl must match no row, so the 'u-2' row keeps Status OK and an empty contestadopor.
    mensajeria::ActualizaContestado(QStringLiteral("x"), QStringLiteral("  "), QString());
    const auto filas = registro();
    ASSERT_EQ(filas.size(), 2);
    EXPECT_EQ(filas[0]["Status"], QStringLiteral("HTML"));
    EXPECT_EQ(filas[0]["contestadopor"], QStringLiteral("O'Brien"));
    EXPECT_EQ(filas[1]["Status"], QStringLiteral("OK"));
    EXPECT_EQ(filas[1]["contestadopor"], QString());
}

} // namespace
} // namespace mensajeriatest
