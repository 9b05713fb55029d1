// SQL Server functions and the SQLSERVER collation as SQLite user functions.
//
// This file is included by two translation units: the project's static library (SQLite API
// called directly) and the loadable extension (SQLite API through the routine table that
// sqlite3ext.h sets up). It therefore uses the sqlite3_* names only after the including file has
// chosen the API header, keeps everything at internal linkage, and needs nothing but QtCore
// (no application object).
//
// The including file defines `static QDateTime sqlsrvNow();` before including this one.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
namespace sqlsrv {

// ---- text helpers -------------------------------------------------------------------------------

inline int trimmedTrailingBlanks(const char *s, int n)
{
    // Only the space character is trimmed, not tabs, and the count is in bytes. "ab  " with n = 4
    // gives 2.
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return n;
}

// A byte with its high bit set belongs to a multi-byte UTF-8 sequence. Such a byte rules out the
// byte-wise fast paths below.
inline bool isAscii(const unsigned char *s, int n)
{
    for (int i = 0; i < n; ++i)
        if (s[i] & 0x80)
            return false;
    return true;
}

// Only A to Z are changed; every other byte passes through as it is.
inline unsigned char asciiLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// Case-insensitive comparison ignoring trailing blanks (the SQLSERVER collation).
inline int compareText(const char *a, int na, const char *b, int nb)
{
    // Trailing blanks are dropped first, so "ABC  " equals "abc".
    na = trimmedTrailingBlanks(a, na);
    nb = trimmedTrailingBlanks(b, nb);
    const auto *ua = reinterpret_cast<const unsigned char *>(a);
    const auto *ub = reinterpret_cast<const unsigned char *>(b);
    // With pure ASCII, bytes are compared after lowering, and a prefix sorts first: "ab" against
    // "ABC" gives -1. Any other text is decoded and compared case-insensitively by Qt.
    if (isAscii(ua, na) && isAscii(ub, nb)) {
        const int n = std::min(na, nb);
        for (int i = 0; i < n; ++i) {
            const unsigned char ca = asciiLower(ua[i]);
            const unsigned char cb = asciiLower(ub[i]);
            if (ca != cb)
                return ca < cb ? -1 : 1;
        }
        return na == nb ? 0 : (na < nb ? -1 : 1);
    }
    const int c
        = QString::compare(QString::fromUtf8(a, na), QString::fromUtf8(b, nb), Qt::CaseInsensitive);
    // The result is folded to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The signature matches the comparison callback of sqlite3_create_collation. The user data pointer
// is not used, and the lengths are byte counts of UTF-8 text.
inline int collationCompare(void *, int na, const void *a, int nb, const void *b)
{
    return compareText(static_cast<const char *>(a), na, static_cast<const char *>(b), nb);
}

inline QString argText(sqlite3_value *v)
{
    // sqlite3_value_text is called before sqlite3_value_bytes, so the byte count is that of the
    // UTF-8 form. A number arrives as its text form.
    const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return QString::fromUtf8(t, sqlite3_value_bytes(v));
}

inline void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because `u` is destroyed when the function
    // returns.
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Every argument is checked; one NULL is enough to make the callers return NULL.
inline bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// ---- date and time ------------------------------------------------------------------------------

struct DateTime
{
    // The defaults form 1900-01-01 00:00:00.000, the base date that parseDateTime returns for an
    // empty text.
    int y = 1900, mo = 1, d = 1, h = 0, mi = 0, s = 0, ms = 0;
};

inline bool validDateTime(const DateTime &t)
{
    // QDate::isValid checks the day against the month and leap years, so 2023-02-29 is rejected.
    // Hours must be 0 to 23 here, so 24:00 is not accepted.
    return QDate::isValid(t.y, t.mo, t.d) && t.h >= 0 && t.h < 24 && t.mi >= 0 && t.mi < 60
        && t.s >= 0 && t.s < 60 && t.ms >= 0 && t.ms < 1000;
}

// Reads up to `maxDigits` digits (at least one) at `i`.
inline bool readInt(QStringView s, qsizetype &i, int maxDigits, int &out)
{
    // Reading stops after maxDigits. "20240" read with a limit of 4 gives 2024 and leaves i at the
    // final "0". With no digit at all, it returns false, out is 0 and i is unchanged.
    int v = 0, n = 0;
    while (i < s.size() && n < maxDigits && s[i].isDigit()) {
        v = v * 10 + s[i].digitValue();
        ++i;
        ++n;
    }
    out = v;
    return n > 0;
}

inline bool readChar(QStringView s, qsizetype &i, QChar c)
{
    if (i < s.size() && s[i] == c) {
        ++i;
        return true;
    }
    return false;
}

// Optional time part: [T| ]hh:mm[:ss[.fff]] [AM|PM].
inline bool readTime(QStringView s, qsizetype &i, DateTime &t)
{
    // When the text ends after the blanks or the "T", there is no time part and the hours,
    // minutes, seconds and milliseconds keep the values already in t. Text left over after the
    // time is not checked here; the caller requires i to reach the end.
    while (i < s.size() && s[i] == u' ')
        ++i;
    if (i < s.size() && (s[i] == u'T' || s[i] == u't'))
        ++i;
    if (i >= s.size())
        return true;
    if (!readInt(s, i, 2, t.h) || !readChar(s, i, u':') || !readInt(s, i, 2, t.mi))
        return false;
    if (readChar(s, i, u':')) {
        if (!readInt(s, i, 2, t.s))
            return false;
        if (readChar(s, i, u'.')) {
            qsizetype start = i;
            int frac = 0;
            if (!readInt(s, i, 9, frac))
                return false;
            int digits = int(i - start);
            // Up to nine fraction digits are scaled to milliseconds. ".5" gives 500 and ".1234"
            // gives 123. ".9996" rounds to 1000 and is held at 999, so the seconds never carry
            // over.
            double f = frac / std::pow(10.0, digits);
            t.ms = int(std::lround(f * 1000.0));
            if (t.ms >= 1000)
                t.ms = 999;
        }
    }
    while (i < s.size() && s[i] == u' ')
        ++i;
    if (i + 2 <= s.size()) {
        const QStringView ampm = s.mid(i, 2);
        if (ampm.compare(u"AM", Qt::CaseInsensitive) == 0
            || ampm.compare(u"PM", Qt::CaseInsensitive) == 0) {
            const bool pm = ampm.compare(u"PM", Qt::CaseInsensitive) == 0;
            // With AM or PM the hour must be 1 to 12. 12AM becomes 0, 12PM stays 12 and 3PM
            // becomes 15.
            if (t.h < 1 || t.h > 12)
                return false;
            t.h = (t.h % 12) + (pm ? 12 : 0);
            i += 2;
        }
    }
    return true;
}

// 49 becomes 2049 and 50 becomes 1950.
inline int twoDigitYear(int y)
{
    // SQL Server's two-digit year cutoff is 2049.
    return y < 50 ? 2000 + y : 1900 + y;
}

enum class DateOrder { Ymd, Dmy, Mdy };

// Parses a date (and optional time) text. `style` selects the day/month order of styles
// 1/101 (mdy), 3/103, 4/104, 5/105 (dmy); ISO and yyyymmdd forms are always accepted.
inline bool parseDateTime(const QString &text, int style, DateTime &t)
{
    // The text is trimmed and t is reset first, so fields that the text does not give keep the
    // base values.
    const QString trimmed = text.trimmed();
    QStringView s(trimmed);
    t = DateTime {};
    if (s.isEmpty()) // an empty text is the base date
        return true;
    qsizetype i = 0;
    // yyyymmdd [time]
    if (s.size() >= 8) {
        bool allDigits = true;
        for (int k = 0; k < 8; ++k)
            allDigits = allDigits && s[k].isDigit();
        // Eight leading digits that are not followed by a ninth digit are read as yyyymmdd,
        // whatever the style. For example, "20240315 10:30" gives 2024-03-15 10:30.
        if (allDigits && (s.size() == 8 || !s[8].isDigit())) {
            readInt(s, i, 4, t.y);
            readInt(s, i, 2, t.mo);
            readInt(s, i, 2, t.d);
            return readTime(s, i, t) && i == s.size() && validDateTime(t);
        }
    }
    int a = 0, b = 0, c = 0;
    qsizetype startA = i;
    // The first number takes up to four digits, so "12345-01-01" reads 1234 and then fails on "5"
    // as the separator.
    if (!readInt(s, i, 4, a))
        return false;
    const int lenA = int(i - startA);
    if (i >= s.size())
        return false;
    const QChar sep = s[i];
    if (sep != u'-' && sep != u'/' && sep != u'.')
        return false;
    ++i;
    // The second separator must be the same character as the first, so "2024-03/05" is rejected.
    if (!readInt(s, i, 2, b) || !readChar(s, i, sep))
        return false;
    qsizetype startC = i;
    if (!readInt(s, i, 4, c))
        return false;
    const int lenC = int(i - startC);
    // A four-digit first number always means year-month-day, for any style.
    if (lenA == 4) {
        t.y = a, t.mo = b, t.d = c;
    } else {
        DateOrder order = DateOrder::Dmy;
        // Only styles 1, 101, 10 and 110 put the month first; every other style, and -1, puts the
        // day first. "03/04/2024" gives 3 April with style -1 and 4 March with style 101.
        if (style == 1 || style == 101 || style == 10 || style == 110)
            order = DateOrder::Mdy;
        // A year written with one or two digits goes through twoDigitYear, so "05/03/24" is in
        // 2024.
        const int year = lenC <= 2 ? twoDigitYear(c) : c;
        if (order == DateOrder::Mdy)
            t.y = year, t.mo = a, t.d = b;
        else
            t.y = year, t.mo = b, t.d = a;
    }
    // The whole text must be used up and the result must be a real date and time.
    return readTime(s, i, t) && i == s.size() && validDateTime(t);
}

inline QString two(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

// This gives the stored form "yyyy-mm-dd hh:mm:ss", with ".fff" only when the milliseconds are not
// zero. 50 ms gives ".050". looksLikeStoredDate recognises texts in this form.
inline QString formatStorage(const DateTime &t, bool dateOnly = false)
{
    QString out = QString::number(t.y).rightJustified(4, u'0') + u'-' + two(t.mo) + u'-' + two(t.d);
    if (dateOnly)
        return out;
    out += u' ' + two(t.h) + u':' + two(t.mi) + u':' + two(t.s);
    if (t.ms)
        out += u'.' + QString::number(t.ms).rightJustified(3, u'0');
    return out;
}

inline QString formatStyle(const DateTime &t, int style)
{
    static const char *const months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const QString yyyy = QString::number(t.y).rightJustified(4, u'0');
    const QString yy = two(t.y % 100);
    // Below 100 a style writes a two-digit year, except 20, 21 and 23. For 2024-03-05, style 103
    // gives "05/03/2024" and style 3 gives "05/03/24".
    const bool century = style >= 100 || style == 20 || style == 21 || style == 23;
    const QString year = century ? yyyy : yy;
    const QString hms = two(t.h) + u':' + two(t.mi) + u':' + two(t.s);
    const QString fff = QString::number(t.ms).rightJustified(3, u'0');
    switch (style) {
    case 1:
    case 101:
        return two(t.mo) + u'/' + two(t.d) + u'/' + year;
    case 2:
    case 102:
        return year + u'.' + two(t.mo) + u'.' + two(t.d);
    case 3:
    case 103:
        return two(t.d) + u'/' + two(t.mo) + u'/' + year;
    case 4:
    case 104:
        return two(t.d) + u'.' + two(t.mo) + u'.' + year;
    case 5:
    case 105:
        return two(t.d) + u'-' + two(t.mo) + u'-' + year;
    case 8:
    case 108:
        return hms;
    case 10:
    case 110:
        return two(t.mo) + u'-' + two(t.d) + u'-' + year;
    case 11:
    case 111:
        return year + u'/' + two(t.mo) + u'/' + two(t.d);
    case 12:
    case 112:
        return year + two(t.mo) + two(t.d);
    case 20:
    case 120:
        return yyyy + u'-' + two(t.mo) + u'-' + two(t.d) + u' ' + hms;
    case 21:
    case 121:
        return yyyy + u'-' + two(t.mo) + u'-' + two(t.d) + u' ' + hms + u'.' + fff;
    case 23:
        return yyyy + u'-' + two(t.mo) + u'-' + two(t.d);
    case 126:
        return yyyy + u'-' + two(t.mo) + u'-' + two(t.d) + u'T' + hms
            + (t.ms ? u'.' + fff : QString());
    // Styles 0, 100 and any style not listed use the default form.
    default: { // 0 / 100: "Mon dd yyyy hh:miAM"
        const int h12 = t.h % 12 == 0 ? 12 : t.h % 12;
        // The day and the 12-hour clock are padded with blanks, not zeros. 2024-03-05 15:07 gives
        // "Mar  5 2024  3:07PM". The month must be 1 to 12 to index the table.
        return QString::fromLatin1(months[t.mo - 1]) + u' '
            + QString::number(t.d).rightJustified(2, u' ') + u' ' + yyyy + u' '
            + QString::number(h12).rightJustified(2, u' ') + u':' + two(t.mi)
            + QLatin1String(t.h < 12 ? "AM" : "PM");
    }
    }
}

inline DateTime fromQDateTime(const QDateTime &q)
{
    const QDate d = q.date();
    const QTime t = q.time();
    return DateTime { d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec() };
}

// Days since 1900-01-01 (SQL Server's numeric form of a datetime).
inline DateTime fromDays(double days)
{
    // floor, rather than truncation, keeps the time of day positive for negative values. -0.25
    // gives 1899-12-31 18:00, and 1.5 gives 1900-01-02 12:00.
    const double whole = std::floor(days);
    const QDate d = QDate(1900, 1, 1).addDays(qint64(whole));
    qint64 ms = std::llround((days - whole) * 86400000.0);
    // A fraction that rounds up to a whole day is held at 23:59:59.999, so the date does not
    // change.
    if (ms >= 86400000)
        ms = 86399999;
    return DateTime { d.year(), d.month(), d.day(), int(ms / 3600000), int(ms / 60000 % 60),
        int(ms / 1000 % 60), int(ms % 1000) };
}

// Only the shape of the first ten bytes is checked. Values are not validated, and what follows is
// not examined, so "2024-13-99" passes and parsing must still confirm the date.
inline bool looksLikeStoredDate(const char *s, int n)
{
    // "yyyy-mm-dd" at the start.
    return n >= 10 && std::isdigit(uchar(s[0])) && std::isdigit(uchar(s[1]))
        && std::isdigit(uchar(s[2])) && std::isdigit(uchar(s[3])) && s[4] == '-'
        && std::isdigit(uchar(s[5])) && std::isdigit(uchar(s[6])) && s[7] == '-'
        && std::isdigit(uchar(s[8])) && std::isdigit(uchar(s[9]));
}

// ---- numbers ------------------------------------------------------------------------------------

// A number as SQL Server reads it from text: blanks around, optional sign, digits, optional
// fraction and exponent.
inline bool parseNumber(const QString &text, double &out, bool &integral)
{
    // Digits are counted on both sides of the point, so ".5" and "5." are accepted but "." is not.
    // An exponent needs at least one digit. `integral` becomes false as soon as a point or
    // exponent appears: " -12 " gives -12 as an integer, "1e3" gives 1000 as not integral, and
    // "1,5" is rejected.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    qsizetype i = 0;
    if (t[i] == u'+' || t[i] == u'-')
        ++i;
    qsizetype digits = 0;
    integral = true;
    while (i < t.size() && t[i].isDigit())
        ++i, ++digits;
    if (i < t.size() && t[i] == u'.') {
        integral = false;
        ++i;
        while (i < t.size() && t[i].isDigit())
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        integral = false;
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        qsizetype ed = 0;
        while (i < t.size() && t[i].isDigit())
            ++i, ++ed;
        if (ed == 0)
            return false;
    }
    if (i != t.size())
        return false;
    bool ok = false;
    out = t.toDouble(&ok);
    return ok;
}

inline QString numberText(double v)
{
    // Whole values below 1e15 are printed as integers, so 42.0 becomes "42". Other values use 15
    // significant digits, so 0.1 becomes "0.1".
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

inline double roundTo(double v, int scale)
{
    // std::round takes halves away from zero at the given scale. 1.23456 with scale 4 gives
    // 1.2346.
    const double f = std::pow(10.0, scale);
    return std::round(v * f) / f;
}

// ---- CONVERT / CAST -----------------------------------------------------------------------------

enum class Target {
    // Text is variable length; FixedText is padded with blanks to its length by fitText.
    Text,
    FixedText,
    Integer,
    Bit,
    Decimal,
    Money,
    Float,
    DateTime,
    SmallDateTime,
    Date,
    Time,
    // Other is any type name not recognised; convertWith hands such values back unchanged.
    Other
};

struct TargetType
{
    Target kind = Target::Other;
    // This is -1 for MAX, TEXT and NTEXT. Without a length, VARCHAR and CHAR default to 30.
    int length = -1; // text length; -1 when not given
    // This is the number of decimals that a Decimal or Money value is rounded to.
    int scale = 0;
    // These bounds are set only for Integer kinds and are checked after conversion.
    qint64 min = 0, max = 0; // integer range
    // The upper-case base name without its arguments is used in error messages.
    QString name;
};

inline TargetType parseTargetType(const QString &typeText)
{
    TargetType t;
    QString s = typeText.trimmed().toUpper();
    QString args;
    // The arguments are the text between the first "(" and the last ")". Square brackets are then
    // removed from the base name, so "[int]" is read as INT.
    const qsizetype p = s.indexOf(u'(');
    if (p >= 0) {
        args = s.mid(p + 1, s.lastIndexOf(u')') - p - 1);
        s = s.left(p).trimmed();
    }
    s.remove(u'[').remove(u']');
    t.name = s;
    const QStringList parts = args.split(u',', Qt::SkipEmptyParts);
    // argAt returns the default when an argument is missing or is not an integer.
    auto argAt = [&](int k, int def) {
        if (k >= parts.size())
            return def;
        bool ok = false;
        const int v = parts[k].trimmed().toInt(&ok);
        return ok ? v : def;
    };
    if (s == u"VARCHAR" || s == u"NVARCHAR" || s == u"TEXT" || s == u"NTEXT"
        || s == u"CHARACTER VARYING") {
        t.kind = Target::Text;
        // || binds tighter than ?:, so MAX, or any name ending in TEXT, gives -1. "NVARCHAR(MAX)"
        // is unlimited, and "VARCHAR(20)" gets 20.
        t.length = args.trimmed() == u"MAX" || s.endsWith(u"TEXT") ? -1 : argAt(0, 30);
    } else if (s == u"CHAR" || s == u"NCHAR" || s == u"CHARACTER") {
        t.kind = Target::FixedText;
        t.length = argAt(0, 30);
    } else if (s == u"INT" || s == u"INTEGER") {
        t.kind = Target::Integer, t.min = std::numeric_limits<qint32>::min(),
        t.max = std::numeric_limits<qint32>::max();
    } else if (s == u"SMALLINT") {
        t.kind = Target::Integer, t.min = -32768, t.max = 32767;
    } else if (s == u"TINYINT") {
        t.kind = Target::Integer, t.min = 0, t.max = 255;
    } else if (s == u"BIGINT") {
        t.kind = Target::Integer, t.min = std::numeric_limits<qint64>::min(),
        t.max = std::numeric_limits<qint64>::max();
    } else if (s == u"BIT") {
        t.kind = Target::Bit;
    } else if (s == u"DECIMAL" || s == u"NUMERIC" || s == u"DEC") {
        t.kind = Target::Decimal;
        // The scale is the second argument: "DECIMAL(10,2)" gives 2 and "DECIMAL(10)" gives 0.
        t.scale = argAt(1, 0);
    } else if (s == u"MONEY" || s == u"SMALLMONEY") {
        t.kind = Target::Money;
        // Money always rounds to four decimals, whatever arguments follow.
        t.scale = 4;
    } else if (s == u"FLOAT" || s == u"REAL" || s == u"DOUBLE PRECISION") {
        t.kind = Target::Float;
    } else if (s == u"DATETIME" || s == u"DATETIME2") {
        t.kind = Target::DateTime;
    } else if (s == u"SMALLDATETIME") {
        t.kind = Target::SmallDateTime;
    } else if (s == u"DATE") {
        t.kind = Target::Date;
    } else if (s == u"TIME") {
        t.kind = Target::Time;
    }
    return t;
}

// Messages name the type in lower case, for example "int".
inline QString sqlTypeName(const TargetType &t)
{
    return t.name.toLower();
}

inline void conversionFailed(sqlite3_context *ctx, const QString &value, const TargetType &t)
{
    const QString msg = QStringLiteral("Conversion failed when converting the varchar value '%1' "
                                       "to data type %2.")
                            .arg(value, sqlTypeName(t));
    const QByteArray u = msg.toUtf8();
    sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

inline void overflow(sqlite3_context *ctx, const TargetType &t)
{
    const QByteArray u = QStringLiteral("Arithmetic overflow error converting expression to data "
                                        "type %1.")
                             .arg(sqlTypeName(t))
                             .toUtf8();
    sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

inline void fitText(sqlite3_context *ctx, QString s, const TargetType &t, bool fromNumber)
{
    // A number that does not fit the length becomes "*" instead of being cut. A text is cut to the
    // length. CONVERT(varchar(2), 123) gives "*", and CONVERT(varchar(2), 'abc') gives "ab".
    if (t.length >= 0 && s.size() > t.length) {
        if (fromNumber) {
            resultText(ctx, QStringLiteral("*"));
            return;
        }
        s.truncate(t.length);
    }
    // Fixed-length text is padded on the right, so CONVERT(char(5), 'ab') gives "ab   ".
    if (t.kind == Target::FixedText && t.length > 0 && s.size() < t.length)
        s = s.leftJustified(t.length, u' ');
    resultText(ctx, s);
}

// SQLite calls this to free the TargetType kept as auxiliary data.
inline void deleteTargetType(void *p)
{
    delete static_cast<TargetType *>(p);
}

// This is declared ahead because convertFunc calls it before its definition.
inline void convertWith(sqlite3_context *ctx, const TargetType &t, int argc, sqlite3_value **argv);

// sqlsrv_convert(type, value [, style]); the parsed type is kept as the call's auxiliary data.
inline void convertFunc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The auxiliary data is tied to argument 0, the type literal, so the type is parsed once and
    // not on every row.
    if (const auto *cached = static_cast<const TargetType *>(sqlite3_get_auxdata(ctx, 0))) {
        convertWith(ctx, *cached, argc, argv);
        return;
    }
    // The conversion runs before sqlite3_set_auxdata, because after that call SQLite owns `parsed`
    // and may free it.
    auto *parsed = new TargetType(parseTargetType(argText(argv[0])));
    convertWith(ctx, *parsed, argc, argv);
    // SQLite may free it at once; it is not used after this call.
    sqlite3_set_auxdata(ctx, 0, parsed, deleteTargetType);
}

inline void convertWith(sqlite3_context *ctx, const TargetType &t, int argc, sqlite3_value **argv)
{
    // The value to convert is always argv[1]; dateStoreFunc passes argv + 1 so that its text lands
    // here.
    sqlite3_value *v = argv[1];
    const int vt = sqlite3_value_type(v);
    if (vt == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // A style applies only when a third argument is given and is not NULL; otherwise it is -1,
    // which means day-first dates.
    const int style
        = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL ? sqlite3_value_int(argv[2]) : -1;

    switch (t.kind) {
    case Target::Text:
    case Target::FixedText: {
        if (vt == SQLITE_INTEGER) {
            fitText(ctx, QString::number(sqlite3_value_int64(v)), t, true);
        } else if (vt == SQLITE_FLOAT) {
            fitText(ctx, numberText(sqlite3_value_double(v)), t, true);
        } else {
            QString s = argText(v);
            // Only a text in the stored date form is reformatted with the style. Its four-digit
            // year makes the 120 parse read year-month-day. '2024-03-05 00:00:00' with style 103
            // gives "05/03/2024"; any other text is kept as it is.
            if (style >= 0) {
                const auto *raw = reinterpret_cast<const char *>(sqlite3_value_text(v));
                DateTime dt;
                if (looksLikeStoredDate(raw, sqlite3_value_bytes(v)) && parseDateTime(s, 120, dt))
                    s = formatStyle(dt, style);
            }
            fitText(ctx, s, t, false);
        }
        return;
    }
    case Target::Integer: {
        qint64 r = 0;
        if (vt == SQLITE_INTEGER) {
            r = sqlite3_value_int64(v);
        } else if (vt == SQLITE_FLOAT) {
            // A float is truncated toward zero, so 2.9 gives 2 and -2.9 gives -2. The range is
            // checked on the double before the cast to an integer.
            const double d = std::trunc(sqlite3_value_double(v));
            if (d < double(t.min) || d > double(t.max)) {
                overflow(ctx, t);
                return;
            }
            r = qint64(d);
        } else {
            const QString s = argText(v).trimmed();
            // An empty or blank text converts to 0. toLongLong does not accept a fraction, so
            // "1.5" is a conversion error.
            if (s.isEmpty()) {
                r = 0;
            } else {
                bool ok = false;
                r = s.toLongLong(&ok);
                if (!ok) {
                    conversionFailed(ctx, argText(v), t);
                    return;
                }
            }
        }
        // The range depends on the type: 256 into TINYINT, or 40000 into SMALLINT, is an overflow
        // error.
        if (r < t.min || r > t.max) {
            overflow(ctx, t);
            return;
        }
        sqlite3_result_int64(ctx, r);
        return;
    }
    case Target::Bit: {
        // 'true' and 'false' are accepted in any case, and an empty text gives 0. Any other text
        // must be a number, and a non-zero number gives 1.
        if (vt == SQLITE_TEXT) {
            const QString s = argText(v).trimmed();
            if (s.compare(u"true", Qt::CaseInsensitive) == 0) {
                sqlite3_result_int(ctx, 1);
                return;
            }
            if (s.compare(u"false", Qt::CaseInsensitive) == 0 || s.isEmpty()) {
                sqlite3_result_int(ctx, 0);
                return;
            }
            double d = 0;
            bool integral = false;
            if (!parseNumber(s, d, integral)) {
                conversionFailed(ctx, argText(v), t);
                return;
            }
            sqlite3_result_int(ctx, d != 0 ? 1 : 0);
            return;
        }
        // An integer or float gives 1 when it is not zero.
        sqlite3_result_int(ctx, sqlite3_value_double(v) != 0 ? 1 : 0);
        return;
    }
    case Target::Decimal:
    case Target::Money:
    case Target::Float: {
        double d = 0;
        if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT) {
            d = sqlite3_value_double(v);
        } else {
            const QString s = argText(v);
            bool integral = false;
            // An empty text gives 0 for Money and Float. For Decimal it goes on to parseNumber,
            // which rejects it as a conversion error.
            if (s.trimmed().isEmpty() && t.kind != Target::Decimal) {
                d = 0;
            } else if (!parseNumber(s, d, integral)) {
                conversionFailed(ctx, s, t);
                return;
            }
        }
        if (t.kind == Target::Float) {
            sqlite3_result_double(ctx, d);
            return;
        }
        d = roundTo(d, t.scale);
        // Decimal with scale 0 returns an integer when the rounded value fits the int64 range: 2.5
        // becomes 3. Other scales, and Money, return a double.
        if (t.kind == Target::Decimal && t.scale == 0 && std::fabs(d) < 9.2e18)
            sqlite3_result_int64(ctx, qint64(d));
        else
            sqlite3_result_double(ctx, d);
        return;
    }
    case Target::DateTime:
    case Target::SmallDateTime:
    case Target::Date:
    case Target::Time: {
        DateTime dt;
        // A number is read as days since 1900-01-01; a text is parsed with the style.
        if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT) {
            dt = fromDays(sqlite3_value_double(v));
        } else {
            const QString s = argText(v);
            if (!parseDateTime(s, style, dt)) {
                const QByteArray u = QByteArrayLiteral(
                    "Conversion failed when converting date and/or time from character string.");
                sqlite3_result_error(ctx, u.constData(), int(u.size()));
                return;
            }
        }
        // SMALLDATETIME rounds to the minute: 30 seconds or more round up. Going through QDateTime
        // lets the carry roll the hour and the date, so 23:59:45 becomes 00:00 the next day.
        if (t.kind == Target::SmallDateTime) {
            const bool up = dt.s >= 30;
            dt.s = 0, dt.ms = 0;
            if (up) {
                QDateTime q(QDate(dt.y, dt.mo, dt.d), QTime(dt.h, dt.mi));
                dt = fromQDateTime(q.addSecs(60));
            }
        }
        // DATE gives "yyyy-mm-dd", TIME gives "hh:mm:ss" through style 108, and DATETIME gives the
        // full stored form.
        if (t.kind == Target::Date)
            resultText(ctx, formatStorage(dt, true));
        else if (t.kind == Target::Time)
            resultText(ctx, formatStyle(dt, 108));
        else
            resultText(ctx, formatStorage(dt));
        return;
    }
    case Target::Other:
        // Types that are not recognised pass the value through unchanged.
        sqlite3_result_value(ctx, v);
        return;
    }
}

// ---- string functions ---------------------------------------------------------------------------

// len(x): characters without the trailing blanks.
inline void lenFunc(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // NULL stays NULL; any other value is measured by its text form.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *s = reinterpret_cast<const unsigned char *>(sqlite3_value_text(argv[0]));
    const int n
        = trimmedTrailingBlanks(reinterpret_cast<const char *>(s), sqlite3_value_bytes(argv[0]));
    // In ASCII text each byte is one character, so the trimmed byte count is the length. "ab  "
    // gives 2. Other text is decoded and counted in UTF-16 units.
    if (isAscii(s, n)) {
        sqlite3_result_int(ctx, n);
        return;
    }
    sqlite3_result_int64(ctx, QString::fromUtf8(reinterpret_cast<const char *>(s), n).size());
}

// charindex(find, text [, start]): 1-based position, 0 when absent; compares as the collation.
inline void charindexFunc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString find = argText(argv[0]);
    const QString text = argText(argv[1]);
    // A start below 1 counts as 1. Without a third argument, the search starts at 1.
    qint64 start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    if (start < 1)
        start = 1;
    // An empty search text, or a start past the end, gives 0.
    if (find.isEmpty() || start > text.size()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    // The search ignores case, and indexOf's -1 for "not found" becomes 0. charindex('B', 'abc')
    // gives 2.
    sqlite3_result_int64(ctx, text.indexOf(find, start - 1, Qt::CaseInsensitive) + 1);
}

inline void lengthError(sqlite3_context *ctx, const char *function)
{
    const QByteArray u
        = QByteArray("Invalid length parameter passed to the ") + function + " function.";
    sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

// substring(text, start, length): start may lie before the first character.
inline void substringFunc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // Only a negative length is an error; a start of zero or below is allowed.
    const qint64 start = sqlite3_value_int64(argv[1]);
    const qint64 length = sqlite3_value_int64(argv[2]);
    if (length < 0) {
        lengthError(ctx, "substring");
        return;
    }
    const QString text = argText(argv[0]);
    const qint64 first = std::max<qint64>(start, 1);
    // Characters before position 1 use up part of the length. substring('abcdef', 0, 3) gives
    // first 1 and last 2, so the result is "ab".
    const qint64 last = std::min<qint64>(start + length - 1, text.size()); // inclusive
    if (last < first) {
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
        return;
    }
    resultText(ctx, text.mid(first - 1, last - first + 1));
}

inline void leftFunc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    // A negative count is an error. A count larger than the text gives the whole text, and the cap
    // of 2^30 keeps the value in range for qsizetype.
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        lengthError(ctx, "left");
        return;
    }
    resultText(ctx, argText(argv[0]).left(qsizetype(std::min<qint64>(n, 1LL << 30))));
}

inline void rightFunc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        lengthError(ctx, "right");
        return;
    }
    // This mirrors leftFunc but takes characters from the end.
    resultText(ctx, argText(argv[0]).right(qsizetype(std::min<qint64>(n, 1LL << 30))));
}

inline void getdateFunc(sqlite3_context *ctx, int, sqlite3_value **)
{
    // sqlsrvNow comes from the including file: the runtime clock in the library, or the system
    // clock in the extension. getdate is registered without SQLITE_DETERMINISTIC because its
    // result changes between calls.
    resultText(ctx, formatStorage(fromQDateTime(sqlsrvNow())));
}

// sqlsrv_add(a, b): "+" whose operand types are known only when the statement runs. Two texts
// are joined; a text and a number add as numbers (the text converted, as SQL Server does); a
// stored date plus a number adds days.
inline void addFunc(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int ta = sqlite3_value_type(argv[0]);
    const int tb = sqlite3_value_type(argv[1]);
    // NULL on either side gives NULL, before any type is looked at.
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const bool textA = ta == SQLITE_TEXT || ta == SQLITE_BLOB;
    const bool textB = tb == SQLITE_TEXT || tb == SQLITE_BLOB;
    // Two texts, or blobs, are joined byte by byte, so 'ab' + 'cd' gives 'abcd'.
    if (textA && textB) {
        const int na = sqlite3_value_bytes(argv[0]);
        const int nb = sqlite3_value_bytes(argv[1]);
        QByteArray joined;
        joined.reserve(na + nb);
        joined.append(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])), na);
        joined.append(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])), nb);
        sqlite3_result_text(ctx, joined.constData(), int(joined.size()), SQLITE_TRANSIENT);
        return;
    }
    if (!textA && !textB) {
        if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
            qint64 r = 0;
            // Two integers add as int64. On overflow the sum is computed as a double instead.
            if (!__builtin_add_overflow(
                    sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &r)) {
                sqlite3_result_int64(ctx, r);
                return;
            }
        }
        sqlite3_result_double(ctx, sqlite3_value_double(argv[0]) + sqlite3_value_double(argv[1]));
        return;
    }
    // One text, one number.
    sqlite3_value *text = textA ? argv[0] : argv[1];
    sqlite3_value *num = textA ? argv[1] : argv[0];
    const auto *raw = reinterpret_cast<const char *>(sqlite3_value_text(text));
    const int rawLen = sqlite3_value_bytes(text);
    const QString s = QString::fromUtf8(raw, rawLen);
    // A text in the stored date form, plus a number, adds that many days (fractions are parts of a
    // day). '2024-03-05 00:00:00' + 1.5 gives '2024-03-06 12:00:00'. If the text starts like a
    // date but does not parse, it is tried as a number next.
    if (looksLikeStoredDate(raw, rawLen)) {
        DateTime dt;
        if (parseDateTime(s, 120, dt)) {
            // The date is turned into days since 1900-01-01 plus the fraction of the day, the same
            // scale that fromDays reads back.
            const double base = double(QDate(1900, 1, 1).daysTo(QDate(dt.y, dt.mo, dt.d)))
                + (dt.h * 3600000.0 + dt.mi * 60000.0 + dt.s * 1000.0 + dt.ms) / 86400000.0;
            resultText(ctx, formatStorage(fromDays(base + sqlite3_value_double(num))));
            return;
        }
    }
    double d = 0;
    bool integral = false;
    // A text that is no number is an error, naming INT or FLOAT after the type of the numeric
    // operand.
    if (!parseNumber(s, d, integral)) {
        TargetType t;
        t.name = sqlite3_value_type(num) == SQLITE_INTEGER ? QStringLiteral("INT")
                                                           : QStringLiteral("FLOAT");
        conversionFailed(ctx, s, t);
        return;
    }
    // A whole-number text and an integer add as int64: '5' + 3 gives 8. '2.5' + 1, or an
    // overflowing sum, falls back to a double, which gives 3.5.
    if (integral && sqlite3_value_type(num) == SQLITE_INTEGER && std::fabs(d) < 9e18) {
        qint64 r = 0;
        if (!__builtin_add_overflow(qint64(d), sqlite3_value_int64(num), &r)) {
            sqlite3_result_int64(ctx, r);
            return;
        }
    }
    sqlite3_result_double(ctx, d + sqlite3_value_double(num));
}

// ---- LIKE ---------------------------------------------------------------------------------------

// SQL Server LIKE: % any run, _ one character, [set], [^set], [a-z]; case-insensitive for the
// whole of Unicode, as the collation.
inline QChar fold(QChar c)
{
    // Each character is folded on its own; both pattern and text go through this before comparing.
    return c.toCaseFolded();
}

// Matches a [set] at p (pointing at '['); returns the index after ']' or -1 when the bracket
// is not closed (then it is an ordinary character).
inline qsizetype matchSet(QStringView pat, qsizetype p, QChar c, bool &matched)
{
    qsizetype i = p + 1;
    bool negate = false;
    // "^" right after "[" negates the set.
    if (i < pat.size() && pat[i] == u'^') {
        negate = true;
        ++i;
    }
    const qsizetype first = i;
    bool in = false;
    // A "]" right after "[" or "[^" is a member, not the end of the set. Every member is folded
    // before comparing.
    while (i < pat.size() && (pat[i] != u']' || i == first)) {
        QChar lo = fold(pat[i]);
        // "a-c" is a range of folded code units. A "-" just before "]" is an ordinary member. With
        // c folded by the caller, "[a-c]" matches "B".
        if (i + 2 < pat.size() && pat[i + 1] == u'-' && pat[i + 2] != u']') {
            QChar hi = fold(pat[i + 2]);
            if (c >= lo && c <= hi)
                in = true;
            i += 3;
        } else {
            if (c == lo)
                in = true;
            ++i;
        }
    }
    // With no closing "]", -1 tells likeMatch to treat the "[" as an ordinary character.
    if (i >= pat.size())
        return -1;
    matched = in != negate;
    return i + 1;
}

inline bool likeMatch(QStringView pat, QStringView str, QChar esc, bool hasEsc)
{
    // starP and starS remember the pattern position after the last "%" and the text position it
    // stood at. Only the last "%" is retried, which is enough for these patterns.
    qsizetype p = 0, s = 0;
    qsizetype starP = -1, starS = 0;
    while (s < str.size()) {
        bool advanced = false;
        if (p < pat.size()) {
            const QChar pc = pat[p];
            // The escape character makes the next pattern character match literally. An escape as
            // the last pattern character falls through and is treated as an ordinary character.
            if (hasEsc && pc == esc && p + 1 < pat.size()) {
                if (fold(pat[p + 1]) == fold(str[s])) {
                    p += 2, ++s;
                    advanced = true;
                }
            } else if (pc == u'%') {
                // The text position does not move, so "%" can first match an empty run.
                starP = ++p;
                starS = s;
                continue;
            } else if (pc == u'_') {
                ++p, ++s;
                advanced = true;
            } else if (pc == u'[') {
                bool m = false;
                const qsizetype next = matchSet(pat, p, fold(str[s]), m);
                if (next < 0) {
                    if (str[s] == u'[') {
                        ++p, ++s;
                        advanced = true;
                    }
                } else if (m) {
                    p = next, ++s;
                    advanced = true;
                }
            } else if (fold(pc) == fold(str[s])) {
                ++p, ++s;
                advanced = true;
            }
        }
        // On a mismatch after a "%", that "%" takes one more character and matching resumes just
        // after it. 'a%c' against 'abbc' retries until the "c" lines up. Without an earlier "%",
        // the match fails.
        if (!advanced) {
            if (starP < 0)
                return false;
            p = starP;
            s = ++starS;
        }
    }
    // Once the text is used up, only "%" may remain in the pattern, so '' matches '%' but not '_'.
    while (p < pat.size() && pat[p] == u'%')
        ++p;
    return p == pat.size();
}

// like(pattern, text [, escape]) as SQLite calls it for "text LIKE pattern".
inline void likeFunc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // SQLite passes the pattern first and the text second. Registering "like" replaces SQLite's
    // built-in LIKE on this connection.
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    QChar esc;
    bool hasEsc = false;
    if (argc > 2) {
        const QString e = argText(argv[2]);
        // An escape must be exactly one character, so an empty or longer escape is an error.
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        esc = e[0];
        hasEsc = true;
    }
    const QString pat = argText(argv[0]);
    const QString str = argText(argv[1]);
    sqlite3_result_int(ctx, likeMatch(pat, str, esc, hasEsc) ? 1 : 0);
}

#include "platform/ado/dialect/sqlite_functions_dates.h"

// ---- registration -------------------------------------------------------------------------------

inline int registerAll(sqlite3 *db)
{
    // SQLITE_DETERMINISTIC lets SQLite evaluate a call once when its arguments are constant.
    // getdate and sqlsrv_datestore lack it, since one reads the clock and the other reads the
    // schema.
    constexpr int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    struct Fn
    {
        const char *name;
        int args;
        int flags;
        void (*fn)(sqlite3_context *, int, sqlite3_value **);
    };
    // charindex, sqlsrv_convert and like appear twice, once for each number of arguments they
    // accept.
    static const Fn fns[] = {
        { "len", 1, det, lenFunc },
        { "charindex", 2, det, charindexFunc },
        { "charindex", 3, det, charindexFunc },
        { "substring", 3, det, substringFunc },
        { "sqlsrv_left", 2, det, leftFunc },
        { "sqlsrv_right", 2, det, rightFunc },
        { "sqlsrv_convert", 2, det, convertFunc },
        { "sqlsrv_convert", 3, det, convertFunc },
        { "sqlsrv_add", 2, det, addFunc },
        { "getdate", 0, SQLITE_UTF8, getdateFunc },
        { "fn_solo_fecha", 1, det, soloFechaFunc },
        { "sqlsrv_datearg", 2, det, dateArgFunc },
        { "sqlsrv_datestore", 3, SQLITE_UTF8, dateStoreFunc },
        { "like", 2, det, likeFunc },
        { "like", 3, det, likeFunc },
    };
    // The collation is registered first, under the name SQLSERVER.
    int rc = sqlite3_create_collation(db, "SQLSERVER", SQLITE_UTF8, nullptr, collationCompare);
    // Registration stops at the first failure and returns its code; it returns SQLITE_OK when all
    // succeed.
    for (const Fn &f : fns) {
        if (rc != SQLITE_OK)
            break;
        rc = sqlite3_create_function(db, f.name, f.args, f.flags, nullptr, f.fn, nullptr, nullptr);
    }
    return rc;
}

} // namespace sqlsrv
} // namespace
