/*
 * Converts the runtime's Variant between its kinds and to and from QVariant. m_v holds one of nine
 * alternatives, and m_type separates kinds that share one: the integer kinds share int64_t, Single
 * and Double share double, and Decimal shares QString with String, a Decimal being kept as
 * canonical text with "." as its decimal sign. type() decodes that pair, and each conversion
 * switches on its result. Text is read through parseNumber, parseCurrency and parseDate, and
 * values out of range raise Overflow. The conversions to a value raise InvalidUseOfNull for Null,
 * while toQVariant gives a QVariant with no value.
 */
#include "platform/runtime/variant.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/regional.h"

#include <QDate>
#include <cmath>
#include <limits>

namespace rt {

namespace {

[[noreturn]] void typeMismatch()
{
    throw ErrorVB(err::TypeMismatch);
}
[[noreturn]] void invalidNull()
{
    throw ErrorVB(err::InvalidUseOfNull);
}

std::int64_t roundHalfEven(double d)
{
    // NaN, infinities and values at or beyond the bound raise Overflow before the cast, which
    // could not hold them.
    if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d < -9.2233720368547758e18)
        throw ErrorVB(err::Overflow);
    // nearbyint follows the current rounding mode; under the default mode 2.5 gives 2 and 3.5
    // gives 4.
    double r = std::nearbyint(d); // round-to-nearest-even mode
    return std::int64_t(r);
}

} // namespace

// Example: " -007.500 " is trimmed, its sign taken, "007" becomes "7" and "500" becomes "5",
// giving "-7.5". "-0.0" gives "0" with no sign, and an empty text gives "0". A second ".", an
// exponent or any other non-digit raises type mismatch, since it lands in whole or frac.
Variant Variant::decimal(const QString &text)
{
    // Canonical text: sign, whole digits, "." and decimals without trailing zeros.
    QString t = text.trimmed();
    bool neg = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        neg = t[0] == QLatin1Char('-');
        t.remove(0, 1);
    }
    QString whole = t.section(QLatin1Char('.'), 0, 0);
    QString frac = t.contains(QLatin1Char('.')) ? t.section(QLatin1Char('.'), 1) : QString();
    for (QChar c : whole + frac)
        if (!c.isDigit())
            typeMismatch();
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString c = whole;
    if (!frac.isEmpty())
        c += QLatin1Char('.') + frac;
    if (neg && c != QLatin1String("0"))
        c.prepend(QLatin1Char('-'));
    return Variant(DecimalTag {}, c);
}

// Alternatives 3 and 4 get their kind from m_type, and alternative 7 is Decimal only when m_type
// says so, String otherwise. The last return is reached only for an index outside 0..8.
VarType Variant::type() const
{
    switch (m_v.index()) {
    case 0:
        return VarType::Empty;
    case 1:
        return VarType::Null;
    case 2:
        return VarType::Boolean;
    case 3:
        return m_type; // Integer, Long, Byte, LongLong
    case 4:
        return m_type; // Single, Double
    case 5:
        return VarType::Currency;
    case 6:
        return VarType::Date;
    case 7:
        return m_type == VarType::Decimal ? VarType::Decimal : VarType::String;
    case 8:
        return VarType::Bytes;
    }
    return VarType::Empty;
}

// Boolean counts as a number here; Empty, String and Date do not.
bool Variant::isNumber() const
{
    switch (type()) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Decimal:
    case VarType::Byte:
    case VarType::LongLong:
    case VarType::Boolean:
        return true;
    default:
        return false;
    }
}

// Empty gives a null QString; Null raises instead of returning.
QString Variant::toString() const
{
    switch (type()) {
    case VarType::Empty:
        return QString();
    case VarType::Null:
        invalidNull();
    case VarType::Boolean:
        return std::get<bool>(m_v) ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
    case VarType::LongLong:
        return QString::number(std::get<std::int64_t>(m_v));
    case VarType::Single: {
        // Seven significant digits, as a single-precision value shows.
        const double d = std::get<double>(m_v);
        // Printing 7 significant digits and reading them back removes the noise the float gained
        // when held as a double: 0.1f, held as 0.100000001490116, shows as 0.1.
        QString s = formatNumber(QString::number(d, 'g', 7).toDouble());
        return s;
    }
    case VarType::Double:
        return formatNumber(std::get<double>(m_v));
    case VarType::Currency:
        return std::get<Currency>(m_v).toString(regional().decimalSign);
    case VarType::Decimal: {
        QString s = std::get<QString>(m_v);
        // Decimal is stored with "." and shown with the regional decimal sign; Bytes are read as
        // Latin-1, one character per byte.
        s.replace(QLatin1Char('.'), regional().decimalSign);
        return s;
    }
    case VarType::Date:
        return formatDate(std::get<OleDate>(m_v));
    case VarType::String:
        return std::get<QString>(m_v);
    case VarType::Bytes:
        return QString::fromLatin1(std::get<QByteArray>(m_v));
    }
    return QString();
}

double Variant::toDouble() const
{
    switch (type()) {
    case VarType::Empty:
        return 0.0;
    case VarType::Null:
        invalidNull();
    case VarType::Boolean:
        return std::get<bool>(m_v) ? -1.0 : 0.0;
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
    case VarType::LongLong:
        return double(std::get<std::int64_t>(m_v));
    case VarType::Single:
    case VarType::Double:
        return std::get<double>(m_v);
    case VarType::Currency:
        return std::get<Currency>(m_v).toDouble();
    case VarType::Decimal:
        return std::get<QString>(m_v).toDouble();
    case VarType::Date:
        return std::get<OleDate>(m_v).serial();
    case VarType::String: {
        const auto d = parseNumber(std::get<QString>(m_v));
        if (!d)
            typeMismatch();
        return *d;
    }
    case VarType::Bytes:
        typeMismatch();
    }
    return 0.0;
}

Currency Variant::toCurrency() const
{
    switch (type()) {
    case VarType::Currency:
        return std::get<Currency>(m_v);
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
    case VarType::LongLong: {
        const std::int64_t i = std::get<std::int64_t>(m_v);
        // Integers beyond max/Scale or min/Scale raise Overflow before Currency(i) is built.
        if (i > std::numeric_limits<std::int64_t>::max() / Currency::Scale
            || i < std::numeric_limits<std::int64_t>::min() / Currency::Scale)
            throw ErrorVB(err::Overflow);
        return Currency(i);
    }
    case VarType::Decimal: {
        const auto c = Currency::parseInvariant(std::get<QString>(m_v));
        // Decimal text that parseInvariant rejects raises Overflow, not type mismatch.
        if (!c)
            throw ErrorVB(err::Overflow);
        return *c;
    }
    case VarType::String: {
        const auto c = parseCurrency(std::get<QString>(m_v));
        if (!c)
            typeMismatch();
        return *c;
    }
    default:
        return Currency::fromDouble(toDouble());
    }
}

std::int64_t Variant::toLongLong() const
{
    switch (type()) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
    case VarType::LongLong:
        return std::get<std::int64_t>(m_v);
    case VarType::Currency:
        return std::get<Currency>(m_v).roundToInteger();
    case VarType::String: {
        // Text is first read as a currency, so its rounding is Currency's; only text that fails
        // that goes through parseNumber and roundHalfEven.
        const auto c = parseCurrency(std::get<QString>(m_v));
        if (c)
            return c->roundToInteger();
        return roundHalfEven(toDouble());
    }
    default:
        return roundHalfEven(toDouble());
    }
}

// Rounding happens before the range check: 2147483647.5 rounds to 2147483648 and raises Overflow.
std::int32_t Variant::toLong() const
{
    const std::int64_t v = toLongLong();
    if (v > std::numeric_limits<std::int32_t>::max()
        || v < std::numeric_limits<std::int32_t>::min())
        throw ErrorVB(err::Overflow);
    return std::int32_t(v);
}

// For example 32767.5 rounds half-even to 32768 and raises Overflow, while 32766.5 gives 32766.
std::int16_t Variant::toInteger() const
{
    const std::int64_t v = toLongLong();
    if (v > std::numeric_limits<std::int16_t>::max()
        || v < std::numeric_limits<std::int16_t>::min())
        throw ErrorVB(err::Overflow);
    return std::int16_t(v);
}

bool Variant::toBool() const
{
    switch (type()) {
    case VarType::Empty:
        return false;
    case VarType::Null:
        invalidNull();
    case VarType::Boolean:
        return std::get<bool>(m_v);
    case VarType::String: {
        const QString s = std::get<QString>(m_v).trimmed();
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
            || s.compare(QLatin1String("Verdadero"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0
            || s.compare(QLatin1String("Falso"), Qt::CaseInsensitive) == 0)
            return false;
        const auto d = parseNumber(s);
        if (!d)
            typeMismatch();
        return *d != 0.0;
    }
    case VarType::Bytes:
        typeMismatch();
    default:
        return toDouble() != 0.0;
    }
}

OleDate Variant::toDate() const
{
    switch (type()) {
    case VarType::Null:
        invalidNull();
    case VarType::Date:
        return std::get<OleDate>(m_v);
    case VarType::String: {
        const auto d = parseDate(std::get<QString>(m_v));
        if (!d)
            typeMismatch();
        return *d;
    }
    case VarType::Bytes:
        typeMismatch();
    case VarType::Boolean:
        typeMismatch();
    default: {
        const OleDate d(toDouble());
        if (!d.isValid())
            throw ErrorVB(err::Overflow);
        return d;
    }
    }
}

// Other kinds turn into their toString text in UTF-8, so regional number and date formats show in
// the bytes.
QByteArray Variant::toBytes() const
{
    switch (type()) {
    case VarType::Null:
        invalidNull();
    case VarType::Empty:
        return QByteArray();
    case VarType::Bytes:
        return std::get<QByteArray>(m_v);
    default:
        return toString().toUtf8();
    }
}

// Empty becomes an invalid QVariant and Null a QString-typed one given no value, so the two stay
// apart. Every integer kind becomes qlonglong and Currency becomes double, so their kind is not
// carried over.
QVariant Variant::toQVariant() const
{
    switch (type()) {
    case VarType::Empty:
        return QVariant();
    case VarType::Null:
        return QVariant(QMetaType(QMetaType::QString));
    case VarType::Boolean:
        return QVariant(std::get<bool>(m_v));
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
    case VarType::LongLong:
        return QVariant(qlonglong(std::get<std::int64_t>(m_v)));
    case VarType::Single:
    case VarType::Double:
        return QVariant(std::get<double>(m_v));
    case VarType::Currency:
        return QVariant(std::get<Currency>(m_v).toDouble());
    case VarType::Decimal:
        return QVariant(std::get<QString>(m_v));
    case VarType::Date:
        return QVariant(std::get<OleDate>(m_v).toDateTime());
    case VarType::String:
        return QVariant(std::get<QString>(m_v));
    case VarType::Bytes:
        return QVariant(std::get<QByteArray>(m_v));
    }
    return QVariant();
}

Variant Variant::fromQVariant(const QVariant &v)
{
    // Validity and nullness are checked before the type, so a null QDate gives Null and not a
    // date.
    if (!v.isValid())
        return Variant();
    if (v.isNull())
        return Variant::null();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return Variant(v.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Char:
        return Variant(v.toInt());
    // UInt joins the 64-bit group, where its whole range fits.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return Variant(static_cast<long long>(v.toLongLong()));
    case QMetaType::Float:
        return Variant(v.toFloat());
    case QMetaType::Double:
        return Variant(v.toDouble());
    case QMetaType::QDate:
        return Variant(OleDate::fromDate(v.toDate()));
    case QMetaType::QDateTime:
        return Variant(OleDate::fromDateTime(v.toDateTime()));
    case QMetaType::QTime:
        return Variant(OleDate::fromTime(v.toTime()));
    case QMetaType::QByteArray:
        return Variant(v.toByteArray());
    // Any other type falls back to its QVariant text.
    default:
        return Variant(v.toString());
    }
}

// Both the kind and the stored value must match: Integer 1 and Long 1 are not identical, and
// neither are a Decimal and a String holding the same text.
bool Variant::identical(const Variant &o) const
{
    return type() == o.type() && m_v == o.m_v;
}

} // namespace rt
