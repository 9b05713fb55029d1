/*
 * Implements Format. The pattern is split into ";" sections and classified by its unquoted
 * characters: "0" or "#" placeholders, or no date letters at all, select number formatting, and
 * anything else selects date formatting. A number is first turned into a Decimal, a digit string
 * with a decimal exponent. formatNumberPattern then picks the positive, negative or zero section,
 * and formatNumberSection rounds the value and lays out its digits by that section's tokens. A
 * date is written by walking the first section character by character, where a run of one letter
 * chooses the field. Both paths read the regional settings for separators, signs and locale names.
 */
#include "platform/runtime/format.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/regional.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <cmath>
#include <vector>

namespace rt {

namespace {

// ---- pattern sections -------------------------------------------------------------------

// Splits on ";" outside quotes and escapes.
QStringList splitSections(const QString &pattern)
{
    // Quotes and escapes stay in each section's text so the tokenizers can still see them. Only a
    // ";" outside quotes splits: `0;"a;b"` gives `0` and `"a;b"`.
    QStringList out;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char('\\') && !quoted && i + 1 < pattern.size()) {
            cur += c;
            cur += pattern[++i];
            continue;
        } else if (c == QLatin1Char(';') && !quoted) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last piece is always added, so a pattern without ";" is one section and a trailing ";"
    // leaves an empty last section.
    out << cur;
    return out;
}

// What the pattern's characters outside literals say about its kind.
struct PatternKind
{
    bool digits = false;
    bool dateLetters = false;
};

// The whole pattern is scanned, not one section, so a placeholder in any section makes the entire
// pattern numeric.
PatternKind kindOf(const QString &pattern)
{
    PatternKind k;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        // An escaped character is skipped, so `\d` is not taken as a date letter.
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#'))
            k.digits = true;
        else if (QStringLiteral("dmyhnswqcDMYHNSWQC").contains(c))
            k.dateLetters = true;
    }
    return k;
}

// ---- decimal digits of a number ---------------------------------------------------------

// |value| = 0.d1d2d3... x 10^intLen; digits has no leading or trailing zeros ("" is zero).
struct Decimal
{
    QString digits;
    int intLen = 0;
    bool negative = false;

    bool isZero() const { return digits.isEmpty(); }

    // Leading zeros are removed and intLen is lowered to match; trailing zeros are removed without
    // changing it. Digits "00120" with intLen 3 (1.2) become "12" with intLen 1.
    void normalise()
    {
        int lead = 0;
        while (lead < digits.size() && digits[lead] == QLatin1Char('0'))
            ++lead;
        digits.remove(0, lead);
        intLen -= lead;
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        if (digits.isEmpty())
            intLen = 0;
    }

    // Half away from zero at `decimals` places.
    void roundTo(int decimals)
    {
        // keep is the count of digits that survive. For 0.125 (digits "125", intLen 0) at 2
        // places, keep is 2 and the '5' rounds up to "13", which is 0.13. For 9.95 at 1 place,
        // "99" carries all the way, a "1" is prepended and intLen becomes 2, giving 10.
        const int keep = intLen + decimals;
        if (keep >= digits.size())
            return;
        // A negative keep means the first digit lies more than one place past the last kept place,
        // so the value rounds to zero.
        if (keep < 0) {
            digits.clear();
            intLen = 0;
            return;
        }
        const bool up = digits[keep] >= QLatin1Char('5');
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
                --i;
            }
            if (i < 0) {
                digits.prepend(QLatin1Char('1'));
                ++intLen;
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
            }
        }
        normalise();
    }

    // Pads with zeros when intLen exceeds the stored digits: "12" with intLen 4 gives "1200". The
    // result is empty for values under 1.
    QString integerDigits() const
    {
        if (intLen <= 0)
            return QString();
        QString s = digits.left(intLen);
        if (s.size() < intLen)
            s += QString(intLen - s.size(), QLatin1Char('0'));
        return s;
    }

    // Gives the j-th digit after the point, or '0' outside the stored digits.
    QChar fractionDigit(int j) const
    {
        const int idx = intLen + j;
        return (idx >= 0 && idx < digits.size()) ? digits[idx] : QLatin1Char('0');
    }
};

// Plain digit text ("123.45", "-7") to a Decimal.
Decimal fromPlainText(QString t)
{
    // Expects '.' as the decimal point and no exponent.
    Decimal d;
    if (t.startsWith(QLatin1Char('-'))) {
        d.negative = true;
        t.remove(0, 1);
    }
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    d.intLen = int(point < 0 ? t.size() : point);
    if (point >= 0)
        t.remove(point, 1);
    d.digits = t;
    d.normalise();
    return d;
}

Decimal fromDouble(double v, int significant)
{
    if (!std::isfinite(v))
        throw ErrorVB(err::Overflow);
    Decimal d;
    d.negative = v < 0;
    if (v == 0.0)
        return d;
    // "d.ddddde[+-]xx" with the requested significant digits.
    const QString e = QString::number(std::fabs(v), 'e', significant - 1);
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    QString mant = e.left(ePos);
    mant.remove(QLatin1Char('.'));
    d.digits = mant;
    // The mantissa has one digit before its point, so the exponent is one less than intLen. 1234.5
    // gives e+03 and intLen 4.
    d.intLen = e.mid(ePos + 1).toInt() + 1;
    d.normalise();
    return d;
}

Decimal fromCurrency(Currency c)
{
    Decimal d;
    const std::int64_t raw = c.raw();
    d.negative = raw < 0;
    const unsigned long long a = raw < 0 ? 0ULL - static_cast<unsigned long long>(raw)
                                         : static_cast<unsigned long long>(raw);
    d.digits = QString::number(a);
    // The raw count is in ten-thousandths, so the point sits four digits from the right: raw 5
    // gives "5" with intLen -3, which is 0.0005.
    d.intLen = int(d.digits.size()) - 4;
    d.normalise();
    return d;
}

// The number a value stands for, or nullopt for a text that is not a number.
std::optional<Decimal> numberOf(const Variant &v)
{
    switch (v.type()) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
    case VarType::LongLong:
        return fromPlainText(QString::number(v.toLongLong()));
    case VarType::Boolean:
        // True stands for -1.
        return fromPlainText(v.toBool() ? QStringLiteral("-1") : QStringLiteral("0"));
    case VarType::Currency:
        return fromCurrency(v.toCurrency());
    case VarType::Decimal: {
        QString t = v.toString();
        // The value's text carries the regional decimal sign, which is turned back into '.' for
        // fromPlainText.
        t.replace(regional().decimalSign, QLatin1Char('.'));
        return fromPlainText(t);
    }
    case VarType::Single:
        // Single values keep 7 significant digits, and doubles and dates keep 15, so binary noise
        // beyond those digits does not show.
        return fromDouble(v.toDouble(), 7);
    case VarType::Double:
    case VarType::Date:
        return fromDouble(v.toDouble(), 15);
    case VarType::String: {
        // Text is read by the regional rules. Text that is not a number gives nullopt, and Format
        // then returns the value's own text.
        const auto d = parseNumber(v.toString());
        if (!d)
            return std::nullopt;
        return fromDouble(*d, 15);
    }
    default:
        return std::nullopt;
    }
}

// ---- number sections --------------------------------------------------------------------

struct NumToken
{
    enum Kind { Literal, Zero, Hash, Point, Comma, Percent } kind;
    QString text; // literal text
};

std::vector<NumToken> tokenizeNumber(const QString &section)
{
    std::vector<NumToken> out;
    bool point = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == QLatin1Char('"')) {
            // A quoted literal runs to the closing quote, or to the end of the section when the
            // quote is unclosed.
            const qsizetype close = section.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype end = close < 0 ? section.size() : close;
            out.push_back({ NumToken::Literal, section.mid(i + 1, end - i - 1) });
            i = end;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < section.size())
                out.push_back({ NumToken::Literal, QString(section[++i]) });
        } else if (c == QLatin1Char('0')) {
            out.push_back({ NumToken::Zero, {} });
        } else if (c == QLatin1Char('#')) {
            out.push_back({ NumToken::Hash, {} });
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            out.push_back({ NumToken::Point, {} });
        } else if (c == QLatin1Char(',')) {
            out.push_back({ NumToken::Comma, {} });
        } else if (c == QLatin1Char('%')) {
            out.push_back({ NumToken::Percent, QStringLiteral("%") });
        } else {
            out.push_back({ NumToken::Literal, QString(c) });
        }
    }
    return out;
}

bool isDigitToken(const NumToken &t)
{
    return t.kind == NumToken::Zero || t.kind == NumToken::Hash;
}

// A separator goes before each group of three digits counted from the right: "1234567" becomes
// "1,234,567".
QString group(const QString &digits, QChar sign)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += sign;
        out += digits[i];
    }
    return out;
}

// Formats |value| with one section; `minus` puts a "-" in front when the shown value is not 0.
QString formatNumberSection(Decimal value, const QString &section, bool minus)
{
    const RegionalSettings &r = regional();
    const std::vector<NumToken> toks = tokenizeNumber(section);
    const int n = int(toks.size());

    // When there is no point, pointAt is n, so every placeholder counts as an integer placeholder.
    int pointAt = n;
    for (int i = 0; i < n; ++i)
        if (toks[i].kind == NumToken::Point) {
            pointAt = i;
            break;
        }
    // firstInt and lastInt bound the integer placeholders. Every placeholder from firstZero up to
    // lastInt is a compulsory digit.
    int firstInt = -1, lastInt = -1, firstZero = -1;
    for (int i = 0; i < pointAt; ++i) {
        if (!isDigitToken(toks[i]))
            continue;
        if (firstInt < 0)
            firstInt = i;
        lastInt = i;
        if (firstZero < 0 && toks[i].kind == NumToken::Zero)
            firstZero = i;
    }
    // Commas: between integer placeholders they group, after the last one they scale.
    bool grouping = false;
    int scale = 0;
    // A comma inside the integer placeholders turns grouping on, as in "#,##0". Each comma after
    // the last placeholder divides by 1000, so "0,," divides by 1,000,000. Commas before the first
    // placeholder do nothing.
    for (int i = 0; i < pointAt; ++i) {
        if (toks[i].kind != NumToken::Comma || firstInt < 0)
            continue;
        if (i > firstInt && i < lastInt)
            grouping = true;
        else if (i > lastInt)
            ++scale;
    }
    // "#00" has firstZero 1 and lastInt 2, which gives 2 compulsory digits, so 5 shows as "05".
    int minIntDigits = 0;
    if (firstZero >= 0)
        for (int i = firstZero; i <= lastInt; ++i)
            if (isDigitToken(toks[i]))
                ++minIntDigits;
    std::vector<NumToken::Kind> decimals;
    for (int i = pointAt + 1; i < n; ++i)
        if (isDigitToken(toks[i]))
            decimals.push_back(toks[i].kind);
    int percents = 0;
    for (const NumToken &t : toks)
        if (t.kind == NumToken::Percent)
            ++percents;

    // Percent signs and scaling commas shift the decimal exponent. 1234567 with "0," gets intLen
    // 7-3=4 (1234.567), which rounds to 0 places as 1235. Each "%" adds 2, multiplying by 100.
    if (!value.isZero())
        value.intLen += 2 * percents - 3 * scale;
    // Rounding here is half away from zero, unlike Currency.
    value.roundTo(int(decimals.size()));

    QString intText = value.integerDigits();
    if (intText.size() < minIntDigits)
        intText.prepend(QString(minIntDigits - intText.size(), QLatin1Char('0')));
    if (grouping)
        intText = group(intText, r.groupSign);

    // Decimal placeholders shown: up to the last "0" or the last non-zero digit.
    int lastShown = -1;
    // Decimals show through the last "0" placeholder or the last non-zero digit. 1.5 with "0.0#"
    // gives "1.5", and 1.05 with "0.##" gives "1.05", because an inner zero before a later digit
    // is kept.
    for (int j = 0; j < int(decimals.size()); ++j)
        if (decimals[j] == NumToken::Zero || value.fractionDigit(j) != QLatin1Char('0'))
            lastShown = j;

    QString out;
    if (minus && !value.isZero())
        out += QLatin1Char('-');
    const int intStart = firstInt >= 0 ? firstInt : pointAt;
    QString inner; // literals standing among the integer placeholders
    bool intWritten = false;
    int j = 0;
    for (int i = 0; i < n; ++i) {
        const NumToken &t = toks[i];
        // Literals and percent signs before the first integer placeholder are written ahead of the
        // number.
        if (i < intStart) {
            if (t.kind == NumToken::Literal || t.kind == NumToken::Percent)
                out += t.text;
            continue;
        }
        // The whole integer text is written once, at the first integer placeholder, so digits
        // beyond the number of placeholders still show.
        if (!intWritten) {
            out += intText;
            intWritten = true;
        }
        // Literals standing among the integer placeholders are gathered and written after the
        // integer text, not at their own position.
        if (i <= lastInt) {
            if (t.kind == NumToken::Literal || t.kind == NumToken::Percent)
                inner += t.text;
            if (i == lastInt) {
                out += inner;
                inner.clear();
            }
            continue;
        }
        switch (t.kind) {
        case NumToken::Point:
            out += r.decimalSign;
            break;
        case NumToken::Zero:
        case NumToken::Hash:
            if (i > pointAt) {
                if (j <= lastShown)
                    out += value.fractionDigit(j);
                ++j;
            }
            break;
        case NumToken::Comma:
            break;
        case NumToken::Literal:
        case NumToken::Percent:
            out += t.text;
            break;
        }
    }
    // A section with neither placeholders nor a point puts the integer text after all of its
    // literals.
    if (!intWritten)
        out += intText;
    return out;
}

QString formatNumberPattern(const Decimal &value, const QStringList &sections)
{
    auto section = [&](int k) { return k < sections.size() ? sections[k] : QString(); };
    // Zero is judged before rounding. -0.001 still takes the negative section, and the first
    // section then drops its "-" because the rounded value is zero.
    if (value.negative && !value.isZero()) {
        if (sections.size() >= 2 && !section(1).isEmpty())
            return formatNumberSection(value, section(1), false);
        return formatNumberSection(value, section(0), true);
    }
    if (value.isZero() && sections.size() >= 3 && !section(2).isEmpty())
        return formatNumberSection(value, section(2), false);
    return formatNumberSection(value, section(0), false);
}

// ---- date patterns ----------------------------------------------------------------------

QString pad2(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

QString formatDatePattern(const OleDate &value, const QString &section)
{
    const RegionalSettings &r = regional();
    const QLocale locale(r.localeName);
    const QDate date = value.date();
    const QTime time = value.time();
    // A date outside QDate's range is reported as Overflow.
    if (!date.isValid())
        throw ErrorVB(err::Overflow);

    // A 12-hour clock when the section asks for a morning/afternoon marker.
    const QString lower = section.toLower();
    // The 12-hour choice is made once for the whole section, wherever the marker stands.
    const bool twelve = lower.contains(QLatin1String("am/pm"))
        || lower.contains(QLatin1String("a/p")) || lower.contains(QLatin1String("ampm"));

    QString out;
    bool afterHour = false;
    const qsizetype n = section.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = section[i];
        const QChar lc = c.toLower();
        // run counts the following characters equal to this one, ignoring case. take consumes them
        // for the letter fields.
        qsizetype run = 1;
        while (i + run < n && section[i + run].toLower() == lc)
            ++run;
        auto take = [&](qsizetype k) { i += k - 1; };
        if (c == QLatin1Char('"')) {
            const qsizetype close = section.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype end = close < 0 ? n : close;
            out += section.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < n)
                out += section[++i];
        } else if (c == QLatin1Char('/')) {
            out += r.dateSeparator;
        } else if (c == QLatin1Char(':')) {
            out += r.timeSeparator;
        } else if (lc == QLatin1Char('d')) {
            take(run);
            afterHour = false;
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += pad2(date.day());
            else if (run == 3)
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (run == 4)
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (run == 5)
                out += formatShortDate(date);
            else
                out += locale.toString(date, QLocale::LongFormat);
        } else if (lc == QLatin1Char('m')) {
            take(run);
            // afterHour is cleared only by other date fields. Separators and literals keep it, so
            // in "hh:mm" the "mm" gives minutes.
            if (afterHour && run <= 2) {
                out += run == 1 ? QString::number(time.minute()) : pad2(time.minute());
            } else if (run == 1) {
                out += QString::number(date.month());
            } else if (run == 2) {
                out += pad2(date.month());
            } else if (run == 3) {
                out += locale.monthName(date.month(), QLocale::ShortFormat);
            } else {
                out += locale.monthName(date.month(), QLocale::LongFormat);
            }
            afterHour = false;
        } else if (lc == QLatin1Char('y')) {
            take(run);
            afterHour = false;
            if (run == 1)
                out += QString::number(date.dayOfYear());
            else if (run == 2)
                out += pad2(date.year() % 100);
            else
                out += QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
        } else if (lc == QLatin1Char('h')) {
            take(run);
            int h = time.hour();
            if (twelve) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += run == 1 ? QString::number(h) : pad2(h);
            afterHour = true;
        } else if (lc == QLatin1Char('n')) {
            take(run);
            out += run == 1 ? QString::number(time.minute()) : pad2(time.minute());
            afterHour = false;
        } else if (lc == QLatin1Char('s')) {
            take(run);
            out += run == 1 ? QString::number(time.second()) : pad2(time.second());
            afterHour = false;
        } else if (lc == QLatin1Char('w')) {
            take(run);
            // Qt's dayOfWeek runs from 1 on Monday to 7 on Sunday. % 7 + 1 turns that into Sunday
            // 1, Monday 2, up to Saturday 7.
            const int weekday = date.dayOfWeek() % 7 + 1; // Sunday 1
            if (run == 1) {
                out += QString::number(weekday);
            } else {
                // Weeks start on Sunday, and the week holding January 1 is week 1. When January 1
                // is a Saturday (jan1 6), January 2 gives (1+6)/7+1 = 2.
                const int jan1 = QDate(date.year(), 1, 1).dayOfWeek() % 7; // Sunday 0
                out += QString::number((date.dayOfYear() - 1 + jan1) / 7 + 1);
            }
            afterHour = false;
        } else if (lc == QLatin1Char('q')) {
            out += QString::number((date.month() - 1) / 3 + 1);
            afterHour = false;
        } else if (lc == QLatin1Char('c')) {
            out += formatDate(value);
            afterHour = false;
        } else if (lc == QLatin1Char('a')
            && section.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            const bool pm = time.hour() >= 12;
            // The marker keeps the pattern's own case: the first two or the last two letters of
            // "am/pm" as written.
            out += section.mid(i + (pm ? 3 : 0), 2);
            i += 4;
        } else if (lc == QLatin1Char('a')
            && section.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            const bool pm = time.hour() >= 12;
            out += section[i + (pm ? 2 : 0)];
            i += 2;
        } else if (lc == QLatin1Char('a')
            && section.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
            // "ampm" takes the locale's texts instead of the pattern's letters.
            out += time.hour() >= 12 ? locale.pmText() : locale.amText();
            i += 3;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<OleDate> dateOf(const Variant &v)
{
    // Text is tried as a date first, then as a number, which is taken as a date serial.
    switch (v.type()) {
    case VarType::Date:
        return v.toDate();
    case VarType::String: {
        if (const auto d = parseDate(v.toString()))
            return d;
        if (const auto n = parseNumber(v.toString()))
            return OleDate(*n);
        return std::nullopt;
    }
    default:
        if (v.isNumber())
            return OleDate(v.toDouble());
        return std::nullopt;
    }
}

} // namespace

QString Format(const Variant &value, const QString &pattern)
{
    // An empty pattern gives the value's default text.
    if (pattern.isEmpty())
        return value.text();
    const QStringList sections = splitSections(pattern);
    const PatternKind kind = kindOf(pattern);
    // Null gives "" unless a numeric pattern has a fourth section, which is formatted with a zero
    // Decimal.
    if (value.isNull()) {
        if (kind.digits && sections.size() >= 4)
            return formatNumberSection(Decimal {}, sections[3], false);
        return QString();
    }
    if (value.isEmpty())
        return QString();
    // A pattern with no placeholders and no date letters, such as only literals, takes the number
    // path.
    if (kind.digits || !kind.dateLetters) {
        const auto number = numberOf(value);
        if (!number)
            return value.text();
        return formatNumberPattern(*number, sections);
    }
    const auto date = dateOf(value);
    if (!date)
        return value.text();
    // Dates use only the first section; any further sections are ignored.
    return formatDatePattern(*date, sections[0]);
}

} // namespace rt
