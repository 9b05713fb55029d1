/*
 * Splits the number text at the regional decimal sign, formats the whole part with a zero-filled
 * pattern through rt::Format, and pads or cuts the decimal digits. For example, "12,3" with 4 and
 * 2 gives "001230".
 */
#include "voucher_prep/fmt_nro_as400.h"

#include "core/routines.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/format.h"

namespace FmtNroAS400 {

namespace {

QString parteEntera(const QString &texto, int enteros)
{
    // Text that does not read as a currency counts as zero.
    const rt::Currency valor = rt::parseCurrency(texto).value_or(rt::Currency());
    return rt::Format(rt::Variant(valor), QString(qMax(enteros, 1), QLatin1Char('0')));
}

} // namespace

QString FormatearNumero(QString numero, std::int16_t enteros, std::int16_t decimales)
{
    const QString separador = ModGlobal::SeparadorDecimal() == QLatin1String(",")
        ? QStringLiteral(",")
        : QStringLiteral(".");
    const int p = numero.indexOf(separador);
    QString entero;
    QString fraccion;
    if (p >= 0) {
        entero = parteEntera(numero.left(p), enteros);
        fraccion = numero.mid(p + 1);
        // Trailing blanks are trimmed before counting, so they do not count as decimal digits.
        const int faltan = decimales - int(fraccion.trimmed().size());
        if (faltan > 0)
            fraccion += QString(faltan, QLatin1Char('0'));
        else
            fraccion = fraccion.left(qMax<int>(decimales, 0));
    } else {
        entero = parteEntera(numero, enteros);
        fraccion = QString(qMax<int>(decimales, 0), QLatin1Char('0'));
    }
    return entero + fraccion.trimmed();
}

} // namespace FmtNroAS400
