/*
 * Reads and writes numbers and dates by the regional settings. normaliseNumber() turns regional
 * number text into invariant text, which parseNumber() and parseCurrency() hand to Qt or Currency.
 * parseDate() splits the text into a date part and a time part and reads each by the regional
 * order and separators. The format functions go the other way. A missing date part means the OLE
 * epoch, and formatDate() leaves out the date when it is that epoch and the time when it is
 * midnight.
 */
#include "platform/runtime/conversion.h"
#include "platform/runtime/oledate.h"
#include "platform/runtime/regional.h"

#include <QDate>
#include <QTime>
#include <cmath>

namespace rt {

namespace {

// Normalises a regional number to invariant text ("-1234.5e3"), or returns "" when the
// text is not a number.
QString normaliseNumber(const QString &input)
{
    const RegionalSettings &r = regional();
    QString t = input.trimmed();
    if (t.isEmpty())
        return {};
    bool neg = false;
    bool paren = false;
    // Parentheses flip the sign after the sign handling below, so "(5)" gives -5 but "(-5)" gives
    // 5.
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        paren = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    // Strips one sign from the given end. The later calls run only while no minus has been seen,
    // so a minus, once found, is never replaced by a plus.
    auto takeSign = [&](bool front) {
        if (t.isEmpty())
            return;
        const QChar c = front ? t.front() : t.back();
        if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
            neg = (c == QLatin1Char('-'));
            t = front ? t.mid(1).trimmed() : t.left(t.size() - 1).trimmed();
        }
    };
    takeSign(true);
    // The currency symbol may come before or after a leading sign: with "$" as the symbol, "-$5"
    // and "$-5" both give -5.
    if (!r.currencySymbol.isEmpty() && t.startsWith(r.currencySymbol)) {
        t = t.mid(r.currencySymbol.size()).trimmed();
        if (!neg)
            takeSign(true);
    }
    if (!neg)
        takeSign(false);
    // A trailing sign is removed before a trailing symbol, so with "€" as the symbol "5€-" is read
    // as -5 but "5-€" fails.
    if (!r.currencySymbol.isEmpty() && t.endsWith(r.currencySymbol))
        t = t.left(t.size() - r.currencySymbol.size()).trimmed();
    if (paren)
        neg = !neg;

    QString out;
    int i = 0;
    // Counts digits of both the whole and the fraction part, so ".5" is accepted but "." alone is
    // not.
    int digits = 0;
    // whole part with group signs
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        // Only ASCII digits count; any other digit ends the whole part.
        if (c.isDigit() && c.unicode() < 128) {
            out += c;
            ++digits;
        } else if (c == r.groupSign && r.groupSign != r.decimalSign && digits > 0) {
            // Group signs are skipped only after a first digit and only when they differ from the
            // decimal sign. Their positions are not checked, so with ',' as the group sign
            // "1,2,34" gives "1234".
            continue;
        } else {
            break;
        }
    }
    if (i < t.size() && t[i] == r.decimalSign) {
        out += QLatin1Char('.');
        ++i;
        for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
            out += t[i];
            ++digits;
        }
    }
    if (digits == 0)
        return {};
    // 'd' and 'D' are accepted as exponent letters, so "1.5D3" becomes "1.5e3". An exponent needs
    // at least one digit, so "1e" fails.
    if (i < t.size()
        && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E') || t[i] == QLatin1Char('d')
            || t[i] == QLatin1Char('D'))) {
        QString e = QStringLiteral("e");
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
            e += t[i++];
        int ed = 0;
        for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++ed)
            e += t[i];
        if (ed == 0)
            return {};
        out += e;
    }
    // Any character left over rejects the whole text.
    if (i != t.size())
        return {};
    // For example, with ',' as the decimal sign and '.' as the group sign, "(1.234,5)" gives
    // "-1234.5".
    return neg ? QLatin1Char('-') + out : out;
}

int expandYear(int y, int digits)
{
    // Fields of one or two digits pivot at 30: "29" gives 2029, "30" gives 1930 and "5" gives
    // 2005. A longer field is used as written, so "099" stays 99 and parseDate() then rejects it.
    if (digits <= 2)
        return y < 30 ? 2000 + y : 1900 + y;
    return y;
}

} // namespace

std::optional<double> parseNumber(const QString &text)
{
    const QString n = normaliseNumber(text);
    if (n.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double d = n.toDouble(&ok);
    // Rejects an infinite or non-numeric result, so a huge exponent yields no value rather than
    // infinity.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<Currency> parseCurrency(const QString &text)
{
    const QString n = normaliseNumber(text);
    if (n.isEmpty())
        return std::nullopt;
    // Exponent forms go through a double and must lie within the range bound below. Plain forms go
    // to Currency::parseInvariant() as text, with no trip through a double.
    if (n.contains(QLatin1Char('e'))) {
        bool ok = false;
        const double d = n.toDouble(&ok);
        if (!ok || !std::isfinite(d) || std::fabs(d) >= 922337203685477.5808)
            return std::nullopt;
        return Currency::fromDouble(d);
    }
    return Currency::parseInvariant(n);
}

std::optional<OleDate> parseDate(const QString &input)
{
    const RegionalSettings &r = regional();
    QString t = input.trimmed();
    if (t.isEmpty())
        return std::nullopt;

    // A morning/afternoon marker ends the text; it belongs to the time part.
    bool pm = false, am = false;
    {
        // Markers are matched as plain suffixes of the lowered text, so "3pm", "3 PM" and "3 p.
        // m." all mark the afternoon.
        const QString lower = t.toLower();
        for (const char *m : { "p. m.", "p.m.", "pm", "a. m.", "a.m.", "am" }) {
            if (lower.endsWith(QLatin1String(m))) {
                (m[0] == 'p' ? pm : am) = true;
                t = t.left(t.size() - qsizetype(qstrlen(m))).trimmed();
                break;
            }
        }
        if ((am || pm) && t.isEmpty())
            return std::nullopt;
    }

    // Split into a date part and a time part.
    QString datePart, timePart;
    // Only the first space splits the text; anything after it, spaces included, goes to the time
    // part.
    const int sp = int(t.indexOf(QLatin1Char(' ')));
    if (sp >= 0) {
        datePart = t.left(sp).trimmed();
        timePart = t.mid(sp + 1).trimmed();
    } else if (t.contains(r.timeSeparator) || t.contains(QLatin1Char(':')) || am || pm) {
        // Text without a space is a time when it has a time separator, a ':' or a marker. For
        // example, "14:30" alone is a time on the epoch day.
        timePart = t;
    } else {
        datePart = t;
    }
    if (datePart.isEmpty() && timePart.isEmpty())
        return std::nullopt;
    if ((am || pm) && timePart.isEmpty())
        return std::nullopt;

    QDate date = oleEpoch();
    if (!datePart.isEmpty()) {
        QString d = datePart;
        for (QChar sep : { QChar(u'-'), QChar(u'.'), r.dateSeparator })
            d.replace(sep, QLatin1Char('/'));
        // '-', '.' and the regional separator all separate fields, so each is accepted whatever
        // the setting is.
        const QStringList parts = d.split(QLatin1Char('/'));
        if (parts.size() != 3)
            return std::nullopt;
        int v[3];
        int len[3];
        for (int k = 0; k < 3; ++k) {
            const QString &p = parts[k];
            // Each field is one to four ASCII digits.
            if (p.isEmpty() || p.size() > 4)
                return std::nullopt;
            for (QChar c : p)
                if (!c.isDigit() || c.unicode() > 127)
                    return std::nullopt;
            v[k] = p.toInt();
            len[k] = int(p.size());
        }
        int y, m, day;
        // A four-digit first field forces year-month-day whatever the regional order is.
        if (len[0] == 4) { // ISO order
            y = v[0];
            m = v[1];
            day = v[2];
        } else if (r.dateOrder == QLatin1String("mdy")) {
            m = v[0];
            day = v[1];
            y = expandYear(v[2], len[2]);
        } else if (r.dateOrder == QLatin1String("ymd")) {
            y = expandYear(v[0], len[0]);
            m = v[1];
            day = v[2];
        } else {
            // Any order setting other than "mdy" or "ymd" is read as day-month-year.
            day = v[0];
            m = v[1];
            y = expandYear(v[2], len[2]);
        }
        // A four-digit field written with leading zeros, such as "0099", still fails here.
        if (y < 100 || y > 9999)
            return std::nullopt;
        // QDate rejects impossible dates such as month 13, or day 31 in a 30-day month.
        date = QDate(y, m, day);
        if (!date.isValid())
            return std::nullopt;
    }
    QTime time(0, 0);
    if (!timePart.isEmpty()) {
        QString tp = timePart;
        tp.replace(r.timeSeparator, QLatin1Char(':'));
        const QStringList parts = tp.split(QLatin1Char(':'));
        // "h:mm[:ss]", or an hour alone before a morning/afternoon marker.
        if (parts.size() > 3 || (parts.size() < 2 && !(am || pm)))
            return std::nullopt;
        // Seconds, and the minutes before a marker, default to 0, so "3 pm" gives 15:00.
        int v[3] = { 0, 0, 0 };
        for (int k = 0; k < parts.size(); ++k) {
            bool ok = false;
            v[k] = parts[k].trimmed().toInt(&ok);
            if (!ok || parts[k].trimmed().isEmpty())
                return std::nullopt;
        }
        // With a marker the hour must be 1 to 12. PM adds 12 except at 12, and AM turns 12 into 0,
        // so "12 am" is 00:00 and "12 pm" is 12:00.
        if ((am || pm) && (v[0] < 1 || v[0] > 12))
            return std::nullopt;
        if (pm && v[0] < 12)
            v[0] += 12;
        if (am && v[0] == 12)
            v[0] = 0;
        // Without a marker QTime rejects hour 24 or minute 60.
        time = QTime(v[0], v[1], v[2]);
        if (!time.isValid())
            return std::nullopt;
    }
    return OleDate::fromDateTime(QDateTime(date, time));
}

QString formatNumber(double value)
{
    // Zero is handled first because it would otherwise fall in the scientific range below 1e-5.
    if (value == 0.0)
        return QStringLiteral("0");
    const double a = std::fabs(value);
    QString s;
    // Scientific form holds 15 significant digits. For example, 1.5e20 comes out of Qt as
    // "1.50000000000000E+20" and is trimmed to "1.5E+20".
    if (a >= 1e15 || a < 1e-5) {
        s = QString::number(value, 'E', 14);
        // mantissa without trailing zeros, exponent as E+NN / E-NN
        const int e = s.indexOf(QLatin1Char('E'));
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        if (mant.contains(QLatin1Char('.'))) {
            while (mant.endsWith(QLatin1Char('0')))
                mant.chop(1);
            if (mant.endsWith(QLatin1Char('.')))
                mant.chop(1);
        }
        const QChar sign = exp.startsWith(QLatin1Char('-')) ? QLatin1Char('-') : QLatin1Char('+');
        if (exp.startsWith(QLatin1Char('-')) || exp.startsWith(QLatin1Char('+')))
            exp.remove(0, 1);
        // Leading zeros are stripped only down to two exponent digits, so 1e-7 gives "1E-07" and
        // 1e100 keeps "E+100".
        while (exp.size() > 2 && exp.startsWith(QLatin1Char('0')))
            exp.remove(0, 1);
        s = mant + QLatin1Char('E') + sign + exp;
    } else {
        s = QString::number(value, 'g', 15);
        if (s.contains(QLatin1Char('e'))) // 'g' chose exponent form inside the fixed range
            s = QString::number(value, 'f', 15 - 1 - int(std::floor(std::log10(a))));
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
    }
    // Only the decimal sign is localised; no group signs are inserted.
    s.replace(QLatin1Char('.'), regional().decimalSign);
    return s;
}

QString formatShortDate(const QDate &date)
{
    const RegionalSettings &r = regional();
    // Day and month are padded to two digits and the year to four, in the same orders that
    // parseDate() reads.
    const QString d = QString::number(date.day()).rightJustified(2, QLatin1Char('0'));
    const QString m = QString::number(date.month()).rightJustified(2, QLatin1Char('0'));
    const QString y = QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
    const QChar s = r.dateSeparator;
    if (r.dateOrder == QLatin1String("mdy"))
        return m + s + d + s + y;
    if (r.dateOrder == QLatin1String("ymd"))
        return y + s + m + s + d;
    return d + s + m + s + y;
}

QString formatDate(const OleDate &value)
{
    const RegionalSettings &r = regional();
    const QDate d = value.date();
    const QTime t = value.time();
    const QString time = QString::number(t.hour()).rightJustified(2, QLatin1Char('0'))
        + r.timeSeparator + QString::number(t.minute()).rightJustified(2, QLatin1Char('0'))
        + r.timeSeparator + QString::number(t.second()).rightJustified(2, QLatin1Char('0'));
    // The epoch day marks a time-only value and midnight a date-only one. A value at midnight on
    // the epoch therefore prints the time "00:00:00" with the regional separator. The time is
    // always 24-hour with seconds.
    if (d == oleEpoch())
        return time;
    if (t == QTime(0, 0))
        return formatShortDate(d);
    return formatShortDate(d) + QLatin1Char(' ') + time;
}

} // namespace rt
