/*
 * Resolves the sending mail account and the related mail settings. CargarCuentaCorreo fills an
 * account from the user's row in ta_usuarios, then fills each blank field from configuration keys.
 * If the user name is still blank, it replaces user, type, password, host and port with the
 * installation's default account. destinoSmtp turns the resolved account into a host and port,
 * reading the Hotmail and Gmail hosts from the installation file. The other functions read
 * optional mail settings and keep one remembered message per user and program, under the key that
 * claveMemoria builds.
 */
#include "messaging/cuenta_correo.h"

#include "core/config.h"
#include "core/instalacion.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/text.h"

#include <QDir>
#include <cmath>
#include <limits>

namespace mensajeria {

namespace {

// A stored password that starts with this marker after trimming is treated as encrypted; any other
// stored value is used as it is.
const QString kPrefijoProtegido = QStringLiteral("KV1:");

QString cfgRecortado(const QString &clave)
{
    return ModGlobal::Cfg(clave).trimmed();
}

void siVacio(QString &campo, const QString &clave)
{
    // Only blank or whitespace-only fields are overwritten, so a value from the user's row wins
    // over the configuration.
    if (campo.trimmed().isEmpty())
        campo = cfgRecortado(clave);
}

} // namespace

QString claveLegible(const QString &almacenada)
{
    // The trimmed value is what gets decrypted; a plain value is returned untrimmed.
    if (almacenada.trimmed().startsWith(kPrefijoProtegido))
        return gFunciones().Desencriptar(almacenada.trimmed());
    return almacenada;
}

CuentaPredeterminada cuentaPredeterminada()
{
    const QString seccion = QStringLiteral("CuentaEnvioPredeterminada");
    return { Instalacion::valor(seccion, QStringLiteral("Direccion")).trimmed(),
        Instalacion::valor(seccion, QStringLiteral("Servidor")).trimmed(),
        gFunciones().Desencriptar(Instalacion::valor(seccion, QStringLiteral("Clave")).trimmed()) };
}

void CargarCuentaCorreo(CuentaCorreo &c, const QString &usuarioLogeado)
{
    // The account is reset first, so fields from an earlier call do not survive when the user has
    // no row.
    c = {};
    RecordsetPtr rs;
    if (gDB().ExisteEnTabla(QStringLiteral("ta_usuarios"), usuarioLogeado, QStringLiteral("nombre"),
            &rs, rt::Variant(8), {}, true)) {
        auto campo = [&](const char *nombre) {
            return gFunciones().ValorATexto(rs->Fields()->Item(QLatin1String(nombre)));
        };
        c.sTipoServidor = campo("eMail_Server");
        c.sUsuarioCorreo = campo("email_usuario");
        c.sClaveCorreo = claveLegible(campo("email_Password"));
        c.vServidorOtro = campo("email_ServerOtro");
        c.sCorreoDe = campo("email_De");
        // A port is set only for these three types; any other type leaves it blank, to be filled
        // from configuration below. Only the Hotmail comparison trims the type first.
        if (c.sTipoServidor.compare(QLatin1String("OTRO"), Qt::CaseInsensitive) == 0)
            c.vPuerto = QStringLiteral("25");
        else if (c.sTipoServidor.compare(QLatin1String("Gmail"), Qt::CaseInsensitive) == 0)
            c.vPuerto = QStringLiteral("465");
        else if (c.sTipoServidor.trimmed().compare(QLatin1String("Hotmail"), Qt::CaseInsensitive)
            == 0)
            c.vPuerto = QStringLiteral("25");
    }
    siVacio(c.sTipoServidor, QStringLiteral("email_server"));
    siVacio(c.sUsuarioCorreo, QStringLiteral("email_usuario"));
    // Works like siVacio, except that the configured password goes through claveLegible, so an
    // encrypted value is decrypted.
    if (c.sClaveCorreo.trimmed().isEmpty())
        c.sClaveCorreo = claveLegible(cfgRecortado(QStringLiteral("email_password")));
    siVacio(c.vServidorOtro, QStringLiteral("eMail_OtroServer"));
    siVacio(c.vPuerto, QStringLiteral("email_puerto"));
    // A user still blank after both sources means no account was configured. The default account
    // then also replaces type, password, host and port, even values that came from configuration,
    // and the port is fixed at 25.
    if (c.sUsuarioCorreo.trimmed().isEmpty()) {
        const CuentaPredeterminada p = cuentaPredeterminada();
        c.sUsuarioCorreo = p.direccion;
        c.sTipoServidor = QStringLiteral("Otro");
        c.sClaveCorreo = p.clave;
        c.vServidorOtro = p.servidor;
        c.vPuerto = QStringLiteral("25");
    }
    // The sender is filled last, so it comes from configuration even when the default account was
    // used.
    siVacio(c.sCorreoDe, QStringLiteral("eMail_De"));
}

long puertoDeCuenta(const QString &vPuerto)
{
    const double v = rt::Val(vPuerto);
    // Non-finite values and values beyond the 32-bit range give 0, so the cast to long cannot
    // overflow. Example: '25.6' rounds to 26.
    if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<std::int32_t>::max()))
        return 0;
    return long(std::nearbyint(v));
}

DestinoSmtp destinoSmtp(const CuentaCorreo &c)
{
    const QString tipo = c.sTipoServidor.trimmed();
    const long puerto = puertoDeCuenta(c.vPuerto);
    const QString correo = QStringLiteral("Correo");
    // Hotmail ignores the account's port and uses 587. Gmail uses the account's port, or 465 when
    // that port parses to 0.
    if (tipo.compare(QLatin1String("Hotmail"), Qt::CaseInsensitive) == 0)
        return { Instalacion::valor(correo, QStringLiteral("ServidorHotmail")).trimmed(), 587 };
    if (tipo.compare(QLatin1String("Gmail"), Qt::CaseInsensitive) == 0)
        return { Instalacion::valor(correo, QStringLiteral("ServidorGmail")).trimmed(),
            puerto == 0 ? 465 : puerto };
    // "Otro" and any other type: the account's own host, on its port (25 when it gives none).
    return { c.vServidorOtro.trimmed(), puerto == 0 ? 25 : puerto };
}

QString archivoCA()
{
    const QString ruta
        = Instalacion::valor(QStringLiteral("Correo"), QStringLiteral("ArchivoCA")).trimmed();
    if (ruta.isEmpty())
        return {};
    // A relative path is resolved against the program folder, not the current directory; a blank
    // setting means there is no extra file.
    return QDir::isAbsolutePath(ruta) ? ruta : QDir(rt::appPath()).absoluteFilePath(ruta);
}

long segundosEspera()
{
    bool ok = false;
    const long n = Instalacion::valor(QStringLiteral("Correo"), QStringLiteral("SegundosEspera"))
                       .trimmed()
                       .toLong(&ok);
    // Text that is not a number, zero or a negative value falls back to 30.
    return ok && n > 0 ? n : 30;
}

QString claveMemoria()
{
    // A different user or program name gives a different key, so each pair keeps its own message.
    return QStringLiteral("UM_") + gDB().gUsuario.trimmed() + rt::exeName().trimmed();
}

QString mensajeInicial(const QString &actual)
{
    QString texto = actual;
    if (texto.trimmed().isEmpty()) {
        QString aux;
        // The stored message is read only when the box is blank, so a message already typed is
        // never replaced.
        ModGlobal::Cfg(claveMemoria(), aux);
        texto = aux;
    }
    if (texto.trimmed().isEmpty())
        texto = QStringLiteral("\r\n\r\n") + cfgRecortado(QStringLiteral("Nombre"));
    return texto;
}

void recordarMensaje(const QString &texto)
{
    ModGlobal::GrabaDfg(
        claveMemoria(), rt::Variant(QString()), texto, false, QStringLiteral("DATOS"), true);
}

} // namespace mensajeria
