/*
 * Reads the installation settings from Instalacion.ini in the program folder. Every lookup goes
 * through valor, which rebuilds the path and reads the file through gIni on each call, so nothing
 * is cached. The password keys pass through protegido for decryption, and the list, port and
 * rename readers parse the text that valor returns.
 */
#include "core/instalacion.h"

#include "outside/koruval2/koruval2.h"
#include "platform/runtime/environment.h"

namespace Instalacion {

namespace {

const QString Seccion = QStringLiteral("Instalacion");
const QString Programas = QStringLiteral("Programas");

// An empty value is returned as it is, without calling Desencriptar. Any other text goes through
// the KoruVal2 decryption.
QString protegido(const QString &clave)
{
    const QString texto = valor(Seccion, clave);
    return texto.isEmpty() ? QString() : gFunciones().Desencriptar(texto);
}

} // namespace

QString archivo()
{
    return gFunciones().AgregarBarra(rt::appPath()) + QStringLiteral("Instalacion.ini");
}

QString valor(const QString &seccion, const QString &clave)
{
    return gIni().LeerIni(archivo(), seccion, clave, QString());
}

QString BaseEstadisticas()
{
    return valor(Seccion, QStringLiteral("BaseEstadisticas"));
}
QString UsuarioEstadisticas()
{
    return valor(Seccion, QStringLiteral("UsuarioEstadisticas"));
}
QString ClaveEstadisticas()
{
    return protegido(QStringLiteral("ClaveEstadisticas"));
}
QString UsuarioSupervisor()
{
    return valor(Seccion, QStringLiteral("UsuarioSupervisor"));
}
QString UsuarioPorDefecto()
{
    return valor(Seccion, QStringLiteral("UsuarioPorDefecto"));
}
QString ClavePorDefecto()
{
    return protegido(QStringLiteral("ClavePorDefecto"));
}

QStringList lista(const QString &clave)
{
    QStringList nombres;
    // The text is split on every comma, and blank entries are dropped after trimming, so " a, ,b"
    // gives the two names "a" and "b".
    for (const QString &parte : valor(Programas, clave).split(QLatin1Char(','))) {
        const QString nombre = parte.trimmed();
        if (!nombre.isEmpty())
            nombres << nombre;
    }
    return nombres;
}

bool enLista(const QString &clave, const QString &programa)
{
    // The program name is trimmed as well, so " ventas " matches an entry Ventas.
    return lista(clave).contains(programa.trimmed(), Qt::CaseInsensitive);
}

PuertoSerie puertoSerie(int numero)
{
    const QString seccion = QStringLiteral("PuertosSerie");
    const QString com = QStringLiteral("COM%1").arg(numero);
    PuertoSerie puerto;
    puerto.dispositivo = valor(seccion, com).trimmed();
    puerto.handshake = valor(seccion, com + QStringLiteral(".Handshake")).trimmed();
    puerto.codigoPagina = valor(seccion, com + QStringLiteral(".CodigoPagina")).trimmed();
    bool ok = false;
    // The default time-out of 5 is replaced only when the text parses as a whole number above
    // zero. For example, "10" gives 10, while "0", "-3" or "abc" keep 5.
    const int segundos = valor(seccion, com + QStringLiteral(".TimeOut")).trimmed().toInt(&ok);
    if (ok && segundos > 0)
        puerto.timeOut = segundos;
    return puerto;
}

QList<QPair<QString, QString>> renombres()
{
    QList<QPair<QString, QString>> pares;
    for (const QString &par : lista(QStringLiteral("Renombres"))) {
        const qsizetype p = par.indexOf(QLatin1Char('>'));
        // An entry with no ">" (p = -1) or one starting with it (p = 0) is skipped here. "X>" gets
        // past this check but is dropped below, because its program part is empty.
        if (p <= 0)
            continue;
        const QString variante = par.left(p).trimmed();
        const QString programa = par.mid(p + 1).trimmed();
        if (!variante.isEmpty() && !programa.isEmpty())
            pares.append({ variante, programa });
    }
    return pares;
}

} // namespace Instalacion
