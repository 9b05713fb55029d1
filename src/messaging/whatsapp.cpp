/*
 * Builds WhatsApp send addresses and finds free names for images. Numbers lose their separators,
 * and NumeroWhatsapp adds "549" and "+". The message is percent-encoded, and DireccionEnvio joins
 * it to the base address from DireccionBaseWhatsapp.
 */
#include "messaging/whatsapp.h"

#include "core/instalacion.h"
#include "outside/koruval2/koruval2.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace mensajeria {

namespace {

QString sinSeparadores(QString numero, bool tambienMas)
{
    for (const char *quitar : { " ", "-", "/" })
        numero.remove(QLatin1String(quitar));
    if (tambienMas)
        numero.remove(QLatin1Char('+'));
    return gFunciones().LimpiarTexto(numero);
}

bool existeConNombre(const QString &carpeta, const QString &patron)
{
    return !QDir(carpeta).entryList({ patron }, QDir::Files).isEmpty();
}

} // namespace

QString NumeroWhatsapp(const QString &numero)
{
    QString limpio = sinSeparadores(numero, true);
    // The prefix is added only when missing: a cleaned 1144445555 becomes +5491144445555, and
    // 5491144445555 is not prefixed twice.
    if (!limpio.startsWith(QLatin1String("549")))
        limpio.prepend(QLatin1String("549"));
    return QLatin1Char('+') + limpio;
}

QString NumeroRegistro(const QString &numero)
{
    return sinSeparadores(numero, false);
}

QString CodificarMensaje(const QString &mensaje)
{
    QString texto = mensaje;
    // CRLF is replaced first so it becomes one newline, not two. Each newline is then encoded as
    // %0A.
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return QString::fromLatin1(QUrl::toPercentEncoding(texto));
}

QString DireccionEnvio(const QString &base, const QString &numero, const QString &mensaje)
{
    return base + QStringLiteral("/send?phone=")
        + QString::fromLatin1(QUrl::toPercentEncoding(numero)) + QStringLiteral("&text=")
        + CodificarMensaje(mensaje);
}

QString DireccionBaseWhatsapp()
{
    QString base
        = Instalacion::valor(QStringLiteral("Whatsapp"), QStringLiteral("DireccionWeb")).trimmed();
    // Trailing slashes are dropped, so the "/send" appended later does not double the slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base, QUrl::StrictMode);
    // An address that is not https, has no host, or carries a query or fragment gives an empty
    // base.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()
        || url.hasQuery() || url.hasFragment())
        return {};
    return base;
}

QString IdentificadorImagen(const QDateTime &momento, const QString &carpetaImagenes)
{
    const QString base = momento.toString(QStringLiteral("yyyyMMddHHmmss"));
    QString id = base;
    // The loop tries the base, then base_2, base_3 and so on, until no id.*, TMP_id.* or
    // thumbs5/id.bmp exists. The folder is joined without a separator, so it must end with one.
    for (int n = 2;; ++n) {
        if (!existeConNombre(carpetaImagenes, id + QStringLiteral(".*"))
            && !existeConNombre(carpetaImagenes, QStringLiteral("TMP_") + id + QStringLiteral(".*"))
            && !QFile::exists(
                carpetaImagenes + QStringLiteral("thumbs5/") + id + QStringLiteral(".bmp")))
            return id;
        id = base + QLatin1Char('_') + QString::number(n);
    }
}

} // namespace mensajeria
