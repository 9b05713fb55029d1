/*
 * Provides the 0-based lookup of the Errors collection and the layer's own error texts. describe
 * maps each of those numbers to a fixed Spanish message, and raise throws that message as ErrorVB
 * with the given source. Numbers outside the switch, such as ProviderFailure, IntegrityViolation
 * or Timeout, get an empty description.
 */
#include "platform/ado/ado_error.h"

namespace ado {

const Error &Errors::Item(long index) const
{
    // With Count 2, only 0 and 1 are valid; -1 or 2 raises ItemNotFound with source
    // "ADODB.Errors".
    if (index < 0 || index >= long(m_items.size()))
        raise(err::ItemNotFound, QStringLiteral("ADODB.Errors"));
    // The returned reference points into the list, so a later replace or Clear leaves it dangling.
    return m_items[qsizetype(index)];
}

QString describe(long number)
{
    switch (number) {
    case err::ArgumentsWrong:
        return QStringLiteral("Los argumentos son incorrectos, están fuera del intervalo aceptable "
                              "o están en conflicto con otros.");
    case err::NotAllowedInContext:
        return QStringLiteral("No se permite la operación en este contexto.");
    case err::NotSupported:
        return QStringLiteral("El conjunto de registros actual no admite la actualización. Puede "
                              "que se trate de una limitación del proveedor o del tipo de bloqueo "
                              "seleccionado.");
    case err::ItemNotFound:
        return QStringLiteral("No se encontró el elemento en la colección correspondiente al "
                              "nombre o al ordinal solicitado.");
    case err::ObjectClosed:
        return QStringLiteral("No se permite esta operación si el objeto está cerrado.");
    case err::ObjectOpen:
        return QStringLiteral("No se permite esta operación si el objeto está abierto.");
    case err::ProviderNotFound:
        return QStringLiteral("No se puede encontrar el proveedor. Es posible que no esté "
                              "instalado correctamente.");
    case err::ConnectionUnusable:
        return QStringLiteral("No se puede usar la conexión para realizar esta operación. Está "
                              "cerrada o no es válida en este contexto.");
    case err::BofOrEof:
        return QStringLiteral("BOF o EOF es True, o el actual registro se eliminó. La operación "
                              "solicitada requiere un registro actual.");
    case err::FetchBackward:
        return QStringLiteral("El conjunto de filas no admite recuperaciones hacia atrás.");
    case err::RowNotLocated:
        return QStringLiteral("No se encuentra la fila para actualizar. Algunos valores pueden "
                              "haber cambiado desde la última lectura.");
    case err::NoTransaction:
        return QStringLiteral("No hay ninguna transacción activa.");
    case err::TransactionExists:
        return QStringLiteral("Solo puede haber una transacción activa en esta sesión.");
    default:
        return {};
    }
}

void raise(long number, const QString &source)
{
    // raise never returns. The throw carries describe's text, so a number without a fixed message
    // is raised with an empty description.
    throw ErrorVB(number, describe(number), source);
}

} // namespace ado
