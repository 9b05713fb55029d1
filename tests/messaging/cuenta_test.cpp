// The sending account, the SMTP endpoint it leads to, and the message memory, on the demo
// database.
#include "mensajeria_fixture.h"

#include "core/config.h"
#include "db/db_dll.h"
#include "messaging/cuenta_correo.h"
#include "outside/koruval2/koruval2.h"
#include "platform/runtime/environment.h"
#include "tests/support/test_support.h"

using mensajeria::CuentaCorreo;
using testsupport::S;

namespace mensajeriatest {
namespace {

class Cuenta : public MensajeriaTest
{
protected:
    CuentaCorreo cargar()
    {
        CuentaCorreo c;
        // Loads the account of the logged-in user, which the tests change through
        // ModGlobal::gUsuarioLogeado or the user row.
        mensajeria::CargarCuentaCorreo(c, ModGlobal::gUsuarioLogeado);
        return c;
    }
};

TEST_F(Cuenta, PuertoSegunElTipoDeServidorDeLaFila)
{
    struct Caso
    {
        const char *tipo;
        const char *puertoConfigurado; // "" = key missing
        const char *puerto;
    };
    // gmail gives 465 even with 587 configured. OTRO ignores the configured 2525 and gives 25.
    // Only SMTP takes the configured port, and it gives "" when the key is missing.
    const Caso casos[] = {
        { "gmail", "587", "465" },
        { "Hotmail", "", "25" },
        { "OTRO", "2525", "25" },
        { "SMTP", "2525", "2525" },
        { "SMTP", "", "" },
    };
    for (const Caso &c : casos) {
        usuario(QStringLiteral("eMail_Server = '%1'").arg(QLatin1String(c.tipo)));
        // The key is deleted on each pass, so one case's port cannot carry into the next.
        demo().execute(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'email_puerto'"));
        if (*c.puertoConfigurado)
            cfg(QStringLiteral("email_puerto"), QLatin1String(c.puertoConfigurado));
        EXPECT_EQ(cargar().vPuerto, QLatin1String(c.puerto))
            << c.tipo << " " << c.puertoConfigurado;
    }
}

TEST_F(Cuenta, UsuarioDeConfiguracionConLaClaveDeLaFila)
{
    // The row's password is stored encrypted and must come back decrypted. The row's user is
    // empty, so the user comes from the configuration.
    const QString protegida = gFunciones().Encriptar(QStringLiteral("clave-fila"));
    usuario(QStringLiteral("email_usuario = '', email_Password = '%1'").arg(protegida));
    cfg(QStringLiteral("email_usuario"), QStringLiteral("config@x.example"));
    cfg(QStringLiteral("email_password"), QStringLiteral("clave-config"));
    const CuentaCorreo c = cargar();
    EXPECT_EQ(c.sUsuarioCorreo, QStringLiteral("config@x.example"));
    EXPECT_EQ(c.sClaveCorreo, QStringLiteral("clave-fila"));
    // A clear value written by another program is used as stored.
    usuario(QStringLiteral("email_Password = NULL"));
    EXPECT_EQ(cargar().sClaveCorreo, QStringLiteral("clave-config"));
}

TEST_F(Cuenta, SinUsuarioLaCuentaPredeterminadaEntera)
{
    // No row exists for "nadie", so the whole account comes from the CuentaEnvioPredeterminada
    // section. The type is Otro and the port 25, even though the configuration says Gmail and 587.
    ModGlobal::gUsuarioLogeado = QStringLiteral("nadie");
    cfg(QStringLiteral("email_server"), QStringLiteral("Gmail"));
    cfg(QStringLiteral("email_puerto"), QStringLiteral("587"));
    cfg(QStringLiteral("eMail_De"), QStringLiteral("avisos@ferreteria.example"));
    const QString seccion = QStringLiteral("CuentaEnvioPredeterminada");
    instalacion(seccion, QStringLiteral("Direccion"), QStringLiteral("envios@ferreteria.example"));
    instalacion(seccion, QStringLiteral("Servidor"), QStringLiteral("smtp.ferreteria.example"));
    instalacion(
        seccion, QStringLiteral("Clave"), gFunciones().Encriptar(QStringLiteral("predeterminada")));
    const CuentaCorreo c = cargar();
    EXPECT_EQ(c.sUsuarioCorreo, QStringLiteral("envios@ferreteria.example"));
    EXPECT_EQ(c.sTipoServidor, QStringLiteral("Otro"));
    EXPECT_EQ(c.sClaveCorreo, QStringLiteral("predeterminada"));
    EXPECT_EQ(c.vServidorOtro, QStringLiteral("smtp.ferreteria.example"));
    EXPECT_EQ(c.vPuerto, QStringLiteral("25"));
    // The sender still comes from the configuration's eMail_De.
    EXPECT_EQ(c.sCorreoDe, QStringLiteral("avisos@ferreteria.example"));
}

TEST_F(Cuenta, RemitenteDeLaConfiguracionCuandoLaFilaNoTiene)
{
    usuario(QStringLiteral("email_De = NULL"));
    cfg(QStringLiteral("eMail_De"), QStringLiteral("ventas@ferreteria.example"));
    EXPECT_EQ(cargar().sCorreoDe, QStringLiteral("ventas@ferreteria.example"));
}

TEST_F(Cuenta, DestinoSmtpPorTipo)
{
    // The hosts of the demo's Instalacion.ini.
    struct Caso
    {
        const char *tipo;
        const char *puerto;
        const char *servidor;
        long esperado;
    };
    // The type is trimmed and matched without regard to case. Hotmail always gives 587 and Gmail
    // gives 465 unless 587 is given. For other types, the leading number of the port is used ("
    // 2525.4abc" gives 2525), and 25 is used when no number is found.
    const Caso casos[] = {
        { "Hotmail", "25", "smtp-mail.outlook.com", 587 },
        { " hotmail ", "", "smtp-mail.outlook.com", 587 },
        { "Gmail", "", "smtp.gmail.com", 465 },
        { "GMAIL", "587", "smtp.gmail.com", 587 },
        { "OTRO", "587", "mail.x.example", 587 },
        { "Otro", "", "mail.x.example", 25 },
        { "SMTP", " 2525.4abc", "mail.x.example", 2525 },
        { "", "x", "mail.x.example", 25 },
    };
    for (const Caso &c : casos) {
        CuentaCorreo cuenta;
        cuenta.sTipoServidor = QLatin1String(c.tipo);
        cuenta.vPuerto = QLatin1String(c.puerto);
        cuenta.vServidorOtro = QStringLiteral("mail.x.example");
        const auto d = mensajeria::destinoSmtp(cuenta);
        EXPECT_EQ(d.servidor, QLatin1String(c.servidor)) << c.tipo;
        EXPECT_EQ(d.puerto, c.esperado) << c.tipo << " " << c.puerto;
    }
}

TEST_F(Cuenta, MemoriaDelMensajeYFirma)
{
    // The memory key is "UM_" followed by the trimmed database user and the trimmed program name.
    const QString clave
        = QStringLiteral("UM_") + gDB().gUsuario.trimmed() + rt::exeName().trimmed();
    EXPECT_EQ(mensajeria::claveMemoria(), clave);
    cfg(QStringLiteral("Nombre"), S("FERRETERÍA DEL PLATA"));
    // With nothing remembered and no text given, the message is two CRLFs followed by the
    // configured Nombre.
    EXPECT_EQ(mensajeria::mensajeInicial(QString()), S("\r\n\r\nFERRETERÍA DEL PLATA"));
    mensajeria::recordarMensaje(S("Adjunto el informe.\r\nSaludos"));
    // Blank text is replaced by the remembered message, while non-blank text is returned as given.
    EXPECT_EQ(
        mensajeria::mensajeInicial(QStringLiteral("  ")), S("Adjunto el informe.\r\nSaludos"));
    EXPECT_EQ(
        mensajeria::mensajeInicial(QStringLiteral("Ya escrito")), QStringLiteral("Ya escrito"));
    // An empty message keeps the one remembered.
    mensajeria::recordarMensaje(QString());
    QString aux;
    ModGlobal::Cfg(clave, aux);
    EXPECT_EQ(aux, S("Adjunto el informe.\r\nSaludos"));
    // The message is stored in TA_CONFIGURACION under the upper-cased key, in group DATOS.
    EXPECT_EQ(demo()
                  .scalar(QStringLiteral("SELECT Grupo FROM TA_CONFIGURACION WHERE CLAVE = '%1'")
                              .arg(clave.toUpper()))
                  .toString(),
        QStringLiteral("DATOS"));
}

} // namespace
} // namespace mensajeriatest
