/*
 * Builds the private folder tree for one mail dispatch under the program's temporary folder, and
 * turns configured texts into attachment print settings and file-name parts. The
 * anonymous-namespace helpers check each folder level with lstat, so a level is accepted only when
 * it is a real directory owned by the current user, narrowed to mode 0700. CrearCarpetaEnvio calls
 * them level by level and then makes a fresh time-named leaf. Every failure to make or accept a
 * folder is raised as ErrorVB with the path-access code.
 */
#include "messaging/carpeta_envio.h"

#include "core/routines.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/regional.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Marked noreturn so that CrearCarpetaEnvio may end with a call to it and no return statement.
[[noreturn]] void sinCarpeta(const QString &ruta)
{
    throw ErrorVB(
        rt::err::PathFileAccess, QStringLiteral("No se pudo crear la carpeta de envío ") + ruta);
}

// True when the path is a folder of the user's own (not a link); it is made private and
// writable.
bool carpetaPropia(const QByteArray &ruta)
{
    struct stat st
    {
    };
    // lstat rather than stat, so a symbolic link planted at the path is seen as a link and refused
    // instead of being followed.
    if (::lstat(ruta.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // An existing folder with wider permission bits is narrowed to 0700, and it is refused if
    // chmod fails. Example: mode 0755 masked with 0777 is 0755, not 0700, so chmod runs.
    return (st.st_mode & 0777) == 0700 || ::chmod(ruta.constData(), 0700) == 0;
}

// An existing folder of the tree is reused; a missing one is made.
void asegurar(const QString &ruta)
{
    const QByteArray r = QFile::encodeName(ruta);
    // EEXIST is tolerated because a level may exist from an earlier dispatch; the ownership check
    // then decides whether it may be reused.
    if ((::mkdir(r.constData(), 0700) != 0 && errno != EEXIST) || !carpetaPropia(r))
        sinCarpeta(ruta);
}

} // namespace

namespace mensajeria {

QString CrearCarpetaEnvio()
{
    const QDateTime ahora = rt::now();
    QString fecha = rt::formatShortDate(ahora.date());
    // Both '/' and the regional date separator become '-', so the date forms a single folder name
    // rather than nested folders.
    fecha.replace(QLatin1Char('/'), QLatin1Char('-'))
        .replace(rt::regional().dateSeparator, QLatin1Char('-'));
    const QString hora = ahora.time().toString(QStringLiteral("HH.mm.ss"));

    QString carpeta = ModGlobal::CarpetaTemporal() + QStringLiteral("E-MAILS");
    asegurar(carpeta);
    carpeta += QStringLiteral("/ENVIOS");
    asegurar(carpeta);
    carpeta += QLatin1Char('/') + fecha;
    asegurar(carpeta);
    // At most 1000 attempts: the bare time first, then the time with _1, _2 and so on. mkdir
    // without EEXIST tolerance means the returned leaf was made by this call. Any error other than
    // an existing name stops at once.
    for (int n = 0; n < 1000; ++n) {
        const QString ruta = carpeta + QLatin1Char('/') + hora
            + (n == 0 ? QString() : QStringLiteral("_%1").arg(n));
        const QByteArray r = QFile::encodeName(ruta);
        if (::mkdir(r.constData(), 0700) == 0)
            return ruta;
        if (errno != EEXIST)
            sinCarpeta(ruta);
    }
    sinCarpeta(carpeta);
}

FormatoAdjunto formatoAdjunto(const QString &configurado)
{
    FormatoAdjunto f;
    f.texto = configurado.trimmed();
    if (f.texto.isEmpty())
        f.texto = QStringLiteral("PDF");
    // Matching uses the upper-cased trimmed text, while f.texto keeps the configured case. An
    // unknown format keeps its text, with tipoArchivo 0 and pdf false.
    const QString t = f.texto.toUpper();
    if (t == QLatin1String("PDF")) {
        f.pdf = true;
        f.tipoArchivo = 7;
    } else if (t == QLatin1String("HTML") || t == QLatin1String("HTM"))
        f.tipoArchivo = 22;
    else if (t == QLatin1String("RTF"))
        f.tipoArchivo = 15;
    else if (t == QLatin1String("XLS"))
        f.tipoArchivo = 25;
    else if (t == QLatin1String("RPT"))
        f.tipoArchivo = 7;
    return f;
}

QString parteNombreArchivo(const QString &Cuenta)
{
    QString parte = Cuenta;
    // Example: 'A/..\B' becomes 'A_.._B' after the slash replacements, and then 'A___B' once '..'
    // is replaced.
    parte.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    parte.replace(QChar(0), QLatin1Char('_'));
    while (parte.contains(QLatin1String("..")))
        parte.replace(QLatin1String(".."), QLatin1String("_"));
    return parte;
}

QString textoFormula(const QString &texto)
{
    // Doubling each apostrophe keeps a quoted text inside the formula whole; for example, a'b
    // becomes a''b.
    return QString(texto).replace(QLatin1Char('\''), QStringLiteral("''"));
}

} // namespace mensajeria
