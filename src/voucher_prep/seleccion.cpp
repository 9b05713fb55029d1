/*
 * Builds the WHERE condition that picks the vouchers to prepare, from the first selection given: a
 * list of quoted voucher codes, else a list of numeric IDs, else a range of voucher keys with
 * complement numbers. Numbers are checked and rewritten with QString::number, and texts are quoted
 * again through gDB().SQLValue or Preparacion::Literal. Malformed input yields an empty optional
 * instead of a condition.
 */
#include "voucher_prep/seleccion.h"

#include "voucher_prep/preparacion.h"

#include "db/db_dll.h"

#include <QRegularExpression>
#include <QStringList>

namespace voucher_prep {

namespace {

// Accepts optional blanks, an optional minus sign and one to eighteen digits, so the value always
// fits in qint64 and toLongLong cannot overflow; "  42 " gives 42, while "", "+1" or "1e3" give
// nothing.
std::optional<qint64> entero(const QString &texto)
{
    static const QRegularExpression numero(QStringLiteral("^\\s*-?\\d{1,18}\\s*$"));
    if (!numero.match(texto).hasMatch())
        return std::nullopt;
    return texto.trimmed().toLongLong();
}

// "1, 2,3" -> "1,2,3"; nothing when an entry is not a whole number.
std::optional<QString> listaEnteros(const QString &lista)
{
    QStringList salida;
    for (const QString &item : lista.split(QLatin1Char(','))) {
        const std::optional<qint64> n = entero(item);
        // One bad entry rejects the whole list, and that includes the empty entries of "1,,2" or
        // of a trailing comma.
        if (!n)
            return std::nullopt;
        salida.append(QString::number(*n));
    }
    return salida.join(QLatin1Char(','));
}

// "'a', 'b''c'" -> the values rebuilt as literals; nothing when an entry is not one quoted text.
std::optional<QString> listaTextos(const QString &lista)
{
    QStringList salida;
    qsizetype i = 0;
    const qsizetype n = lista.size();
    while (true) {
        while (i < n && lista.at(i).isSpace())
            ++i;
        // After optional blanks, every entry must open with a quote, so an empty list and a
        // trailing comma are both rejected here.
        if (i >= n || lista.at(i) != QLatin1Char('\''))
            return std::nullopt;
        ++i;
        QString valor;
        bool cerrado = false;
        while (i < n) {
            if (lista.at(i) == QLatin1Char('\'')) {
                // A doubled quote inside the text stands for one quote, so 'b''c' reads as b'c.
                if (i + 1 < n && lista.at(i + 1) == QLatin1Char('\'')) {
                    valor += QLatin1Char('\'');
                    i += 2;
                    continue;
                }
                ++i;
                cerrado = true;
                break;
            }
            valor += lista.at(i++);
        }
        if (!cerrado)
            return std::nullopt;
        // Only the parsed value reaches the condition, quoted again by gDB().SQLValue.
        salida.append(gDB().SQLValue(rt::Variant(valor)).toString());
        while (i < n && lista.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        if (lista.at(i) != QLatin1Char(','))
            return std::nullopt;
        ++i;
    }
    return salida.join(QLatin1Char(','));
}

} // namespace

bool EsTodo(const QString &tc)
{
    return tc.trimmed().compare(QLatin1String("Todo"), Qt::CaseInsensitive) == 0;
}

std::optional<QString> CondicionSeleccion(const ArgumentosSeleccion &a)
{
    const QString tc = Preparacion::Literal(a.TC);
    // The voucher code list wins over the ID list, which wins over the range.
    if (!a.ListaIdComprobantes.isEmpty()) {
        const std::optional<QString> lista = listaTextos(a.ListaIdComprobantes);
        if (!lista)
            return std::nullopt;
        return QStringLiteral(" WHERE TC = ") + tc + QStringLiteral(" AND IdComprobante IN ( ")
            + *lista + QLatin1Char(')');
    }
    if (!a.ListaIds.trimmed().isEmpty()) {
        const std::optional<QString> lista = listaEnteros(a.ListaIds);
        if (!lista)
            return std::nullopt;
        if (EsTodo(a.TC))
            return QStringLiteral(" WHERE ID IN(") + *lista + QLatin1Char(')');
        return QStringLiteral(" WHERE TC = ") + tc + QStringLiteral(" AND ID IN(") + *lista
            + QLatin1Char(')');
    }
    const QString desde = (a.SucursalDesde + a.NumeroDesde + a.LetraDesde).trimmed();
    const QString hasta = (a.SucursalHasta + a.NumeroHasta + a.LetraHasta).trimmed();
    // The lower complement number is required even when no voucher key is given, so an empty
    // IdComplementoDesde rejects the call.
    const std::optional<qint64> complementoDesde = entero(a.IdComplementoDesde);
    if (!complementoDesde)
        return std::nullopt;
    QString superior;
    // The upper bound comes from the Hasta key when one is given, else from the Desde key itself,
    // which narrows the range to one voucher: Sucursal "0001", Numero "00000012" and Letra "A"
    // bound IDCOMPROBANTE both ways by "000100000012A". With both keys blank, the condition has no
    // upper bound.
    if (!hasta.isEmpty()) {
        const std::optional<qint64> complementoHasta = entero(a.IdComplementoHasta);
        if (!complementoHasta)
            return std::nullopt;
        superior = QStringLiteral(" AND IDCOMPROBANTE <= ") + Preparacion::Literal(hasta)
            + QStringLiteral(" AND IDCOMPLEMENTO <= ") + QString::number(*complementoHasta);
    } else if (!desde.isEmpty()) {
        superior = QStringLiteral(" AND IDCOMPROBANTE <= ") + Preparacion::Literal(desde)
            + QStringLiteral(" AND IDCOMPLEMENTO <= ") + QString::number(*complementoDesde);
    }
    return QStringLiteral(" WHERE TC = ") + tc + QStringLiteral(" AND IDCOMPROBANTE >= ")
        + Preparacion::Literal(desde) + QStringLiteral(" AND IDCOMPLEMENTO >= ")
        + QString::number(*complementoDesde) + superior;
}

} // namespace voucher_prep
