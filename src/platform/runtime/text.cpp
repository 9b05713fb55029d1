/*
 * Implements the runtime's text, Like pattern, Val and date functions on QString and OleDate. Bad
 * arguments throw ErrorVB InvalidCall, and a malformed Like pattern throws InvalidPattern. Date
 * arithmetic runs through split(), which turns a serial into whole epoch days and seconds of the
 * day (Overflow for an invalid serial). Integer math works on those, and join() range-checks the
 * year and rebuilds the serial.
 */
#include "platform/runtime/text.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/oledate.h"
#include "platform/runtime/textfile.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <limits>
#include <vector>

namespace rt {

namespace {

[[noreturn]] void invalidCall()
{
    throw ErrorVB(err::InvalidCall);
}

Qt::CaseSensitivity cs(Compare c)
{
    return c == Compare::Text ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

constexpr QChar kBlank = QLatin1Char(' ');

const QDate kEpoch = oleEpoch();

// A date as whole days from the epoch and seconds into the day (always 0..86399).
struct DayTime
{
    qint64 days = 0;
    int secs = 0;
    qint64 linear() const { return days * 86400 + secs; }
};

// secs comes from time(), which wraps a rounded midnight to 0 while date() moves on a day, so
// 0.9999999 splits into day 1, second 0.
DayTime split(const OleDate &d)
{
    const QDate date = d.date();
    if (!date.isValid())
        throw ErrorVB(err::Overflow);
    return { kEpoch.daysTo(date), d.time().msecsSinceStartOfDay() / 1000 };
}

// Whole-day serial with the time added as a fraction on the epoch's far side rules.
OleDate join(qint64 days, int secs)
{
    // For negative days the fraction is subtracted, so day -1 at 06:00 becomes -1.25, which
    // OleDate reads back as day -1, 06:00.
    const QDate date = kEpoch.addDays(days);
    if (!date.isValid() || date.year() < 100 || date.year() > 9999)
        invalidCall();
    const double frac = secs / 86400.0;
    return OleDate(days < 0 ? double(days) - frac : double(days) + frac);
}

// Rounds toward negative infinity, unlike C++ division: floorDiv(-1, 86400) is -1, where -1 /
// 86400 is 0.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

DayTime dayTimeOf(const Variant &v)
{
    return split(CDate(v));
}

} // namespace

// ---- text -------------------------------------------------------------------------------

int Len(const QString &s)
{
    return int(s.size());
}

QString Left(const QString &s, int length)
{
    if (length < 0)
        invalidCall();
    return s.left(length);
}

QString Right(const QString &s, int length)
{
    if (length < 0)
        invalidCall();
    return s.right(length);
}

// start is 1-based. A start past the end gives an empty string rather than an error.
QString Mid(const QString &s, int start)
{
    if (start < 1)
        invalidCall();
    if (start > s.size())
        return QString();
    return s.mid(start - 1);
}

QString Mid(const QString &s, int start, int length)
{
    if (start < 1 || length < 0)
        invalidCall();
    if (start > s.size())
        return QString();
    return s.mid(start - 1, length);
}

int InStr(const QString &s, const QString &find, Compare compare)
{
    return InStr(1, s, find, compare);
}

// Empty s gives 0 even for an empty find, and an empty find returns start only up to one past the
// end: InStr(4, "abc", "") is 4, InStr(5, "abc", "") is 0.
int InStr(int start, const QString &s, const QString &find, Compare compare)
{
    if (start < 1)
        invalidCall();
    if (s.isEmpty())
        return 0;
    if (start > s.size() + 1)
        return 0;
    if (find.isEmpty())
        return start;
    const qsizetype at = s.indexOf(find, start - 1, cs(compare));
    return at < 0 ? 0 : int(at + 1);
}

int InStrRev(const QString &s, const QString &find, int start, Compare compare)
{
    if (start == 0 || start < -1)
        invalidCall();
    if (s.isEmpty())
        return 0;
    if (start == -1)
        start = int(s.size());
    if (start > s.size())
        return 0;
    if (find.isEmpty())
        return start;
    // The match must end at or before position `start`.
    const qsizetype from = qsizetype(start) - find.size();
    // A negative from means find is longer than the first start characters. With "abcabc", "bc"
    // and start 4, from is 2 and the result is 2.
    if (from < 0)
        return 0;
    const qsizetype at = s.lastIndexOf(find, from, cs(compare));
    return at < 0 ? 0 : int(at + 1);
}

// The characters before start are dropped from the result: Replace("aXbX", "X", "-", 2, -1,
// Binary) gives "-b-", and count -1 replaces every match.
QString Replace(const QString &s, const QString &find, const QString &replacement, int start,
    int count, Compare compare)
{
    if (start < 1 || count < -1)
        invalidCall();
    if (start > s.size())
        return QString();
    const QString tail = s.mid(start - 1);
    if (find.isEmpty() || count == 0)
        return tail;
    QString out;
    out.reserve(tail.size());
    qsizetype pos = 0;
    int done = 0;
    while (count == -1 || done < count) {
        const qsizetype at = tail.indexOf(find, pos, cs(compare));
        if (at < 0)
            break;
        out += QStringView(tail).mid(pos, at - pos);
        out += replacement;
        // Searching resumes after the replaced match, so matches never overlap and the inserted
        // text is not searched again.
        pos = at + find.size();
        ++done;
    }
    out += QStringView(tail).mid(pos);
    return out;
}

QString UCase(const QString &s)
{
    return s.toUpper();
}

QString LCase(const QString &s)
{
    return s.toLower();
}

// Only the space character is removed, not tabs or other whitespace.
QString LTrim(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == kBlank)
        ++i;
    return s.mid(i);
}

QString RTrim(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == kBlank)
        --n;
    return s.left(n);
}

QString Trim(const QString &s)
{
    return LTrim(RTrim(s));
}

QString Space(int count)
{
    return StringOf(count, kBlank);
}

QString StringOf(int count, QChar c)
{
    if (count < 0)
        invalidCall();
    return QString(count, c);
}

// Only the first UTF-16 unit of s is repeated.
QString StringOf(int count, const QString &s)
{
    if (s.isEmpty())
        invalidCall();
    return StringOf(count, s.front());
}

int StrComp(const QString &a, const QString &b, Compare compare)
{
    // QString::compare may return any magnitude, so it is narrowed to -1, 0 or 1.
    const int r = QString::compare(a, b, cs(compare));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool textEquals(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// With limit n, at most n pieces are made, and the last keeps the rest unsplit: Split("a,b,c",
// ",", 2) gives "a" and "b,c". An empty s gives no pieces at all.
QStringList Split(const QString &s, const QString &delimiter, int limit, Compare compare)
{
    if (limit < -1)
        invalidCall();
    QStringList out;
    if (s.isEmpty() || limit == 0)
        return out;
    if (delimiter.isEmpty() || limit == 1) {
        out << s;
        return out;
    }
    qsizetype pos = 0;
    while (limit == -1 || out.size() < limit - 1) {
        const qsizetype at = s.indexOf(delimiter, pos, cs(compare));
        if (at < 0)
            break;
        out << s.mid(pos, at - pos);
        pos = at + delimiter.size();
    }
    out << s.mid(pos);
    return out;
}

QString Join(const QStringList &parts, const QString &delimiter)
{
    return parts.join(delimiter);
}

QString Chr(int code)
{
    if (code < 0 || code > 255)
        invalidCall();
    return fromCp1252(QByteArray(1, char(code)));
}

// The first character, or a whole surrogate pair, is encoded by toCp1252, and its first byte is
// returned as 0..255.
int Asc(const QString &s)
{
    if (s.isEmpty())
        invalidCall();
    // A surrogate pair is one character.
    const qsizetype n = (s.size() > 1 && s[0].isHighSurrogate() && s[1].isLowSurrogate()) ? 2 : 1;
    return int(static_cast<unsigned char>(toCp1252(s.left(n)).at(0)));
}

// ---- pattern operator -------------------------------------------------------------------

namespace {

// c holds the case-folded literal in text mode. ranges holds inclusive (lo, hi) pairs of a Set, a
// single character as (c, c).
struct LikeToken
{
    enum Kind { Literal, Any, Digit, Star, Set } kind = Literal;
    QChar c;
    std::vector<std::pair<QChar, QChar>> ranges;
    bool negated = false;
};

QChar fold(QChar c, bool text)
{
    return text ? c.toCaseFolded() : c;
}

std::vector<LikeToken> tokenizeLike(const QString &pattern, bool text)
{
    std::vector<LikeToken> out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        LikeToken t;
        if (c == QLatin1Char('*')) {
            t.kind = LikeToken::Star;
            if (!out.empty() && out.back().kind == LikeToken::Star)
                continue;
        } else if (c == QLatin1Char('?')) {
            t.kind = LikeToken::Any;
        } else if (c == QLatin1Char('#')) {
            t.kind = LikeToken::Digit;
        } else if (c == QLatin1Char('[')) {
            // The set ends at the first "]", so "]" cannot be a member.
            const qsizetype close = pattern.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                throw ErrorVB(err::InvalidPattern);
            QStringView body = QStringView(pattern).mid(i + 1, close - i - 1);
            i = close;
            if (body.isEmpty())
                continue; // "[]" matches no character at all
            t.kind = LikeToken::Set;
            if (body.front() == QLatin1Char('!')) {
                t.negated = true;
                body = body.mid(1);
            }
            // A "-" between two characters makes a range: "[a-c9]" gives (a, c) and (9, 9). A "-"
            // at either end stands for itself, and a reversed range is InvalidPattern.
            for (qsizetype k = 0; k < body.size(); ++k) {
                const QChar lo = body[k];
                if (k + 2 < body.size() && body[k + 1] == QLatin1Char('-')) {
                    const QChar hi = body[k + 2];
                    if (hi < lo)
                        throw ErrorVB(err::InvalidPattern);
                    t.ranges.emplace_back(lo, hi);
                    k += 2;
                } else {
                    t.ranges.emplace_back(lo, lo);
                }
            }
        } else {
            t.kind = LikeToken::Literal;
            t.c = fold(c, text);
        }
        out.push_back(std::move(t));
    }
    return out;
}

// Set ranges are not case-folded, so in text mode both cases of c are tried: "[A-C]" accepts "b".
bool inRanges(const LikeToken &t, QChar c, bool text)
{
    for (const auto &[lo, hi] : t.ranges) {
        if (c >= lo && c <= hi)
            return true;
        if (text) {
            // Without regard to case: try the character in both cases against the range.
            const QChar u = c.toUpper(), l = c.toLower();
            if ((u >= lo && u <= hi) || (l >= lo && l <= hi))
                return true;
        }
    }
    return false;
}

bool matchOne(const LikeToken &t, QChar c, bool text)
{
    switch (t.kind) {
    case LikeToken::Literal:
        return fold(c, text) == t.c;
    case LikeToken::Any:
        return true;
    case LikeToken::Digit:
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    case LikeToken::Set:
        return inRanges(t, c, text) != t.negated;
    case LikeToken::Star:
        return false;
    }
    return false;
}

} // namespace

// starP and starI remember the last star and where its match ends in s. starP == m means no star
// has been met yet.
bool Like(const QString &s, const QString &pattern, Compare compare)
{
    const bool text = compare == Compare::Text;
    const std::vector<LikeToken> toks = tokenizeLike(pattern, text);
    // Greedy match with back-tracking to the last star: linear in practice, never exponential.
    const std::size_t m = toks.size();
    const qsizetype n = s.size();
    std::size_t p = 0;
    qsizetype i = 0;
    std::size_t starP = m;
    qsizetype starI = 0;
    while (i < n) {
        if (p < m && toks[p].kind == LikeToken::Star) {
            starP = p++;
            starI = i;
        } else if (p < m && matchOne(toks[p], s[i], text)) {
            ++p;
            ++i;
        } else if (starP != m) {
            p = starP + 1;
            i = ++starI;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "abc*" matches "abc".
    while (p < m && toks[p].kind == LikeToken::Star)
        ++p;
    return p == m;
}

// ---- numbers ----------------------------------------------------------------------------

double Val(const QString &s)
{
    QString text; // invariant text handed to the double reader
    qsizetype i = 0;
    const qsizetype n = s.size();
    // Blanks, tabs and line feeds are skipped even between digits, so " 1 2 3" reads as 123.
    auto skip = [&] {
        while (i < n && (s[i] == kBlank || s[i] == QLatin1Char('\t') || s[i] == QLatin1Char('\n')))
            ++i;
    };
    auto isDigit = [&](qsizetype k) {
        return k < n && s[k] >= QLatin1Char('0') && s[k] <= QLatin1Char('9');
    };
    skip();
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        if (s[i] == QLatin1Char('-'))
            text += QLatin1Char('-');
        ++i;
    }
    int count = 0;
    bool nonZero = false;
    auto readDigits = [&] {
        for (skip(); isDigit(i); ++i, skip()) {
            text += s[i];
            nonZero = nonZero || s[i] != QLatin1Char('0');
            ++count;
        }
    };
    readDigits();
    // Only "." is a decimal point, whatever the regional settings, so "1,5" reads as 1.
    if (i < n && s[i] == QLatin1Char('.')) {
        text += QLatin1Char('.');
        ++i;
        readDigits();
    }
    // No digits or only zeros give 0 before any exponent is read, so "0e999" is 0, not an
    // overflow.
    if (count == 0 || !nonZero)
        return 0.0;
    bool negativeExponent = false;
    // d and D mark an exponent like e. An exponent without digits is dropped, so "2e" reads as 2
    // and "2d3" as 2000.
    if (i < n
        && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E') || s[i] == QLatin1Char('d')
            || s[i] == QLatin1Char('D'))) {
        QString exp = QStringLiteral("e");
        ++i;
        skip();
        if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
            negativeExponent = s[i] == QLatin1Char('-');
            exp += s[i];
            ++i;
        }
        int expDigits = 0;
        for (skip(); isDigit(i); ++i, skip()) {
            exp += s[i];
            ++expDigits;
        }
        if (expDigits > 0)
            text += exp;
        else
            negativeExponent = false;
    }
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (ok && std::isfinite(d))
        return d;
    // A rejected or non-finite reading throws Overflow unless the exponent was negative: "1e999"
    // throws.
    if (negativeExponent)
        return 0.0; // too small for a double
    throw ErrorVB(err::Overflow);
}

// Empty counts as numeric, while Null, dates and byte arrays never do.
bool IsNumeric(const Variant &v)
{
    switch (v.type()) {
    case VarType::Empty:
        return true;
    case VarType::Null:
    case VarType::Date:
    case VarType::Bytes:
        return false;
    case VarType::String:
        return parseNumber(v.toString()).has_value();
    default:
        return v.isNumber();
    }
}

bool IsDate(const Variant &v)
{
    if (v.isDate())
        return true;
    if (v.type() != VarType::String)
        return false;
    return parseDate(v.toString()).has_value();
}

// ---- dates ------------------------------------------------------------------------------

OleDate CDate(const Variant &v)
{
    return v.toDate();
}

// Years 0..29 become 2000s and 30..99 become 1900s. Months carry into years and day counts from
// the first, so (2024, 13, 0) is 31 December 2024.
OleDate DateSerial(int year, int month, int day)
{
    if (year >= 0 && year < 30)
        year += 2000;
    else if (year >= 30 && year < 100)
        year += 1900;
    // Carry months into years, then days from the first of the month.
    const qint64 m0 = qint64(year) * 12 + (month - 1);
    const qint64 y = floorDiv(m0, 12);
    const int m = int(m0 - y * 12) + 1;
    // Checked after carrying: (100, 0, 1) falls in year 99 and is InvalidCall.
    if (y < 100 || y > 9999)
        invalidCall();
    const QDate first(int(y), m, 1);
    return join(kEpoch.daysTo(first) + qint64(day) - 1, 0);
}

// number is truncated toward zero, so "d" with 1.9 adds one day. Month intervals keep the time and
// let QDate::addMonths clamp the day, so 31 January plus a month is the end of February.
OleDate DateAdd(const QString &interval, double number, const Variant &date)
{
    const QString iv = interval.toLower();
    if (!std::isfinite(number) || std::fabs(number) > 1e12)
        invalidCall();
    const qint64 n = qint64(std::trunc(number));
    const DayTime dt = dayTimeOf(date);
    auto addMonths = [&](qint64 months) {
        // Month counts beyond 120000 are rejected before the int conversion; join checks the
        // resulting year.
        if (std::llabs(months) > 12 * 10000)
            invalidCall();
        const QDate d = kEpoch.addDays(dt.days).addMonths(int(months));
        return join(kEpoch.daysTo(d), dt.secs);
    };
    auto addSeconds = [&](qint64 secs) {
        const qint64 lin = dt.linear() + secs;
        // Floor division keeps secs in 0..86399 before the epoch: lin = -3600 gives day -1, second
        // 82800.
        return join(floorDiv(lin, 86400), int(lin - floorDiv(lin, 86400) * 86400));
    };
    if (iv == QLatin1String("yyyy"))
        return addMonths(n * 12);
    if (iv == QLatin1String("q"))
        return addMonths(n * 3);
    if (iv == QLatin1String("m"))
        return addMonths(n);
    if (iv == QLatin1String("d") || iv == QLatin1String("y") || iv == QLatin1String("w"))
        return addSeconds(n * 86400);
    if (iv == QLatin1String("ww"))
        return addSeconds(n * 7 * 86400);
    if (iv == QLatin1String("h"))
        return addSeconds(n * 3600);
    if (iv == QLatin1String("n"))
        return addSeconds(n * 60);
    if (iv == QLatin1String("s"))
        return addSeconds(n);
    invalidCall();
}

// Calendar intervals count boundaries crossed: "yyyy" from 31 December 2023 to 1 January 2024 is
// 1. "d" ignores the time of day.
long long DateDiff(const QString &interval, const Variant &date1, const Variant &date2)
{
    const QString iv = interval.toLower();
    const DayTime a = dayTimeOf(date1);
    const DayTime b = dayTimeOf(date2);
    const QDate da = kEpoch.addDays(a.days);
    const QDate db = kEpoch.addDays(b.days);
    if (iv == QLatin1String("yyyy"))
        return db.year() - da.year();
    if (iv == QLatin1String("q"))
        return (db.year() * 4LL + (db.month() - 1) / 3) - (da.year() * 4LL + (da.month() - 1) / 3);
    if (iv == QLatin1String("m"))
        return (db.year() * 12LL + db.month()) - (da.year() * 12LL + da.month());
    if (iv == QLatin1String("d") || iv == QLatin1String("y"))
        return b.days - a.days;
    if (iv == QLatin1String("w"))
        return (b.days - a.days) / 7;
    if (iv == QLatin1String("ww")) {
        // Sundays: the start of each date's week, counted in weeks.
        const qint64 sa = a.days - (da.dayOfWeek() % 7);
        // dayOfWeek() is 7 for Sunday, so % 7 moves each date back to its Sunday, and the
        // difference divides by 7 exactly.
        const qint64 sb = b.days - (db.dayOfWeek() % 7);
        return (sb - sa) / 7;
    }
    // Counts hour and minute boundaries crossed, so 10:59 to 11:00 is 1 hour.
    if (iv == QLatin1String("h"))
        return floorDiv(b.linear(), 3600) - floorDiv(a.linear(), 3600);
    if (iv == QLatin1String("n"))
        return floorDiv(b.linear(), 60) - floorDiv(a.linear(), 60);
    if (iv == QLatin1String("s"))
        return b.linear() - a.linear();
    invalidCall();
}

// 0 means Sunday, like 1. A Monday with firstDayOfWeek 2 gives (2 - 2 + 7) % 7 + 1 = 1.
int Weekday(const Variant &date, int firstDayOfWeek)
{
    if (firstDayOfWeek < 0 || firstDayOfWeek > 7)
        invalidCall();
    if (firstDayOfWeek == 0)
        firstDayOfWeek = 1;
    const int sunday1 = CDate(date).date().dayOfWeek() % 7 + 1; // Sunday 1 .. Saturday 7
    return (sunday1 - firstDayOfWeek + 7) % 7 + 1;
}

int Day(const Variant &date)
{
    return CDate(date).date().day();
}

int Month(const Variant &date)
{
    return CDate(date).date().month();
}

int Year(const Variant &date)
{
    return CDate(date).date().year();
}

// time() rounds to the second, so 23:59:59.6 gives hour 0, while Day already gives the next day.
int Hour(const Variant &date)
{
    return CDate(date).time().hour();
}

int Minute(const Variant &date)
{
    return CDate(date).time().minute();
}

int Second(const Variant &date)
{
    return CDate(date).time().second();
}

} // namespace rt
