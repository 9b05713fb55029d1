/*
 * Builds the runtime error exception and supplies the standard description for known error numbers
 * whenever the thrower passes none.
 */
#include "platform/runtime/errorvb.h"

// An empty description is replaced by the standard one for the number, which is itself empty for
// numbers the table does not know.
ErrorVB::ErrorVB(long n, QString desc, QString src)
    : number(n)
    , description(desc.isEmpty() ? standardDescription(n) : std::move(desc))
    , source(std::move(src))
{
    // The "number: description" text is built once in UTF-8 and held in m_what, so the pointer
    // from what() lives as long as the exception.
    m_what = (QString::number(number) + QLatin1String(": ") + description).toUtf8();
}

QString ErrorVB::standardDescription(long n)
{
    // The table also covers 3 and 54, which have no constant in rt::err.
    switch (n) {
    case 3:
        return QStringLiteral("Return sin GoSub");
    case 5:
        return QStringLiteral("Argumento o llamada a procedimiento no válida");
    case 6:
        return QStringLiteral("Desbordamiento");
    case 7:
        return QStringLiteral("Memoria insuficiente");
    case 9:
        return QStringLiteral("Subíndice fuera del intervalo");
    case 11:
        return QStringLiteral("División por cero");
    case 13:
        return QStringLiteral("No coinciden los tipos");
    case 52:
        return QStringLiteral("Nombre o número de archivo incorrecto");
    case 53:
        return QStringLiteral("No se ha encontrado el archivo");
    case 54:
        return QStringLiteral("Modo de archivo incorrecto");
    case 55:
        return QStringLiteral("El archivo ya está abierto");
    case 57:
        return QStringLiteral("Error de E/S en dispositivo");
    case 58:
        return QStringLiteral("El archivo ya existe");
    case 59:
        return QStringLiteral("Longitud de registro incorrecta");
    case 61:
        return QStringLiteral("Disco lleno");
    case 62:
        return QStringLiteral("La entrada pasa del final del archivo");
    case 63:
        return QStringLiteral("Número de registro incorrecto");
    case 70:
        return QStringLiteral("Permiso denegado");
    case 75:
        return QStringLiteral("Error de acceso a la ruta o el archivo");
    case 76:
        return QStringLiteral("No se ha encontrado la ruta de acceso");
    case 91:
        return QStringLiteral(
            "Variable de tipo Object o la variable de bloque With no está establecida");
    case 93:
        return QStringLiteral("Cadena de modelo no válida");
    case 94:
        return QStringLiteral("Uso no válido de Null");
    // An unknown number gives "", so ErrorVB keeps an empty description unless the thrower gave
    // one.
    default:
        return {};
    }
}
