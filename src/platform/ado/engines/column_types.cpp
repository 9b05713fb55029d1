/*
 * Maps SQLite column declarations, stored values and result codes onto ADO-style column metadata,
 * variants and provider errors. columnFromDeclared parses a declared type such as "nvarchar(50)"
 * through parseDeclared, fills type, size, precision and scale in a ColumnInfo, and reports a
 * ReadKind telling the caller how to decode cells. Unrecognised declarations become Untyped, so
 * typeUntyped can retype them later from one value's storage class. Dates are serial day counts
 * from 1899-12-30; parseStoredDate and formatStoredDate convert them through the shared
 * civil-calendar helpers and kEpochDays. sqliteFailure rewrites SQLite failures into error records
 * with SQLSTATEs and native numbers.
 */
#include "platform/ado/engines/column_types.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ado::detail {

namespace {

// Result of parseDeclared: the type word plus up to two numeric arguments, where -1 means the
// argument was absent.
struct Declared
{
    QString base; // lower case, without arguments
    int arg1 = -1;
    int arg2 = -1;
    // Set only when the first argument is the word "max", in which case arg1 stays -1.
    bool max = false;
};

// Lower-cases the declaration and splits it at the first parenthesis, e.g. "DECIMAL(10, 2)" gives
// base "decimal", arg1 10 and arg2 2, while "VARCHAR(MAX)" gives base "varchar" with max set. A
// non-numeric argument becomes 0 through toInt, and a missing ')' takes the rest of the string as
// arguments.
Declared parseDeclared(const QString &declared)
{
    Declared d;
    const QString t = declared.trimmed().toLower();
    const qsizetype open = t.indexOf(QLatin1Char('('));
    // simplified() collapses inner whitespace, so "double   precision" still matches the two-word
    // names in columnFromDeclared.
    d.base = (open < 0 ? t : t.left(open)).simplified();
    if (open >= 0) {
        const qsizetype close = t.indexOf(QLatin1Char(')'), open);
        const QStringList args
            = t.mid(open + 1, close < 0 ? -1 : close - open - 1).split(QLatin1Char(','));
        if (!args.isEmpty()) {
            const QString a = args[0].trimmed();
            if (a == QLatin1String("max"))
                d.max = true;
            else
                d.arg1 = a.toInt();
        }
        if (args.size() > 1)
            d.arg2 = args[1].trimmed().toInt();
    }
    return d;
}

// Writes the four metadata fields every branch of columnFromDeclared and typeUntyped must set
// together.
void set(ColumnInfo &c, DataTypeEnum type, long size, int precision, int scale)
{
    c.type = type;
    c.definedSize = size;
    c.precision = precision;
    c.numericScale = scale;
}

// Sizes reported for unbounded text and binary columns; the wide-text limit is half the byte-text
// limit.
constexpr long kLongText = 2147483647;
constexpr long kLongWText = 1073741823;

// Days from 0000-03-01 style civil calendar (proleptic Gregorian) to 1970-01-01.
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // Counts January and February as months of the previous year, so the leap day falls at the end
    // of the shifted year.
    y -= m <= 2;
    // Floor division into 400-year eras of 146097 days, including for negative years.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long long)doe - 719468;
}

// Serial day 0: every serial produced or read here counts days relative to this date.
const long long kEpochDays = daysFromCivil(1899, 12, 30);

// Inverse of daysFromCivil: z is days relative to 1970-01-01, and y, m, d receive the Gregorian
// date.
void civilFromDays(long long z, int &y, int &m, int &d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = (long long)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yy + (m <= 2));
}

// Parses exactly n ASCII digits with no sign; out is written only on success, so callers must not
// read it after a false return.
bool digits(const char *p, int n, int &out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        v = v * 10 + (p[i] - '0');
    }
    out = v;
    return true;
}

// Returns INSERT, UPDATE or DELETE from the statement's leading letters, and INSERT for anything
// else, including SELECT or empty text, so error messages always name one of these three verbs.
QString statementVerb(const QString &statement)
{
    const QString t = statement.trimmed();
    qsizetype i = 0;
    while (i < t.size() && t[i].isLetter())
        ++i;
    const QString verb = t.left(i).toUpper();
    if (verb == QLatin1String("INSERT") || verb == QLatin1String("UPDATE")
        || verb == QLatin1String("DELETE"))
        return verb;
    return QStringLiteral("INSERT");
}

// "T.a, T.b" -> table "T", columns "a, b".
void splitTargets(const QString &list, QString &table, QString &columns)
{
    QStringList cols;
    for (const QString &part : list.split(QLatin1Char(','))) {
        const QString p = part.trimmed();
        const qsizetype dot = p.indexOf(QLatin1Char('.'));
        if (dot >= 0) {
            table = p.left(dot);
            cols << p.mid(dot + 1);
        } else {
            cols << p;
        }
    }
    columns = cols.join(QLatin1String(", "));
}

// Returns the trimmed text after the first occurrence of prefix in message.
QString after(const QString &message, const QString &prefix)
{
    return message.mid(message.indexOf(prefix) + prefix.size()).trimmed();
}

} // namespace

// Every branch writes all four metadata fields; kind may be null when only the ColumnInfo is
// needed. Types without a ReadKind assignment, such as varchar, text and uniqueidentifier, are
// read as Text.
ColumnInfo columnFromDeclared(const QString &name, const QString &declared, ReadKind *kind)
{
    ColumnInfo c;
    c.name = name;
    const Declared d = parseDeclared(declared);
    const QString &b = d.base;
    ReadKind k = ReadKind::Text;
    // Default length for fixed-size types declared without one, so "char" behaves as char(1).
    const int n = d.arg1 > 0 ? d.arg1 : 1;
    if (b == QLatin1String("char") || b == QLatin1String("character")) {
        set(c, adChar, n, 255, 255);
        // padTo makes PaddedText readers pad values to the declared width.
        c.padTo = n;
        k = ReadKind::PaddedText;
    } else if (b == QLatin1String("nchar")) {
        set(c, adWChar, n, 255, 255);
        c.padTo = n;
        k = ReadKind::PaddedText;
    } else if (b == QLatin1String("varchar") || b == QLatin1String("character varying")) {
        // A varchar without a positive length, or with max, is reported as long text rather than
        // as a zero-length varchar.
        if (d.max || d.arg1 <= 0)
            set(c, adLongVarChar, kLongText, 255, 255);
        else
            set(c, adVarChar, d.arg1, 255, 255);
    } else if (b == QLatin1String("nvarchar")) {
        if (d.max || d.arg1 <= 0)
            set(c, adLongVarWChar, kLongWText, 255, 255);
        else
            set(c, adVarWChar, d.arg1, 255, 255);
    } else if (b == QLatin1String("text") || b == QLatin1String("clob")) {
        set(c, adLongVarChar, kLongText, 255, 255);
    } else if (b == QLatin1String("ntext")) {
        set(c, adLongVarWChar, kLongWText, 255, 255);
    } else if (b == QLatin1String("int") || b == QLatin1String("integer")) {
        set(c, adInteger, 4, 10, 255);
        k = ReadKind::Int32;
    } else if (b == QLatin1String("smallint")) {
        set(c, adSmallInt, 2, 5, 255);
        k = ReadKind::Int16;
    } else if (b == QLatin1String("tinyint")) {
        set(c, adUnsignedTinyInt, 1, 3, 255);
        k = ReadKind::Byte;
    } else if (b == QLatin1String("bigint")) {
        set(c, adBigInt, 8, 19, 255);
        k = ReadKind::Int64;
    } else if (b == QLatin1String("bit") || b == QLatin1String("boolean")) {
        set(c, adBoolean, 2, 255, 255);
        k = ReadKind::Bool;
    } else if (b == QLatin1String("money")) {
        set(c, adCurrency, 8, 19, 4);
        k = ReadKind::Currency;
    } else if (b == QLatin1String("smallmoney")) {
        set(c, adCurrency, 4, 10, 4);
        k = ReadKind::Currency;
    } else if (b == QLatin1String("decimal") || b == QLatin1String("numeric")) {
        set(c, adNumeric, 19, d.arg1 > 0 ? d.arg1 : 18, d.arg2 >= 0 ? d.arg2 : 0);
        k = ReadKind::Decimal;
    } else if (b == QLatin1String("float") || b == QLatin1String("double")
        || b == QLatin1String("double precision")) {
        set(c, adDouble, 8, 15, 255);
        k = ReadKind::Double;
    } else if (b == QLatin1String("real")) {
        set(c, adSingle, 4, 7, 255);
        k = ReadKind::Single;
    } else if (b == QLatin1String("datetime") || b == QLatin1String("timestamp")
        || b == QLatin1String("datetime2")) {
        set(c, adDBTimeStamp, 16, 23, 3);
        k = ReadKind::DateTime;
    } else if (b == QLatin1String("smalldatetime")) {
        set(c, adDBTimeStamp, 16, 16, 0);
        k = ReadKind::DateTime;
    } else if (b == QLatin1String("date")) {
        set(c, adDBDate, 6, 10, 0);
        k = ReadKind::DateTime;
    } else if (b == QLatin1String("image") || b == QLatin1String("blob")) {
        set(c, adLongVarBinary, kLongText, 255, 255);
        k = ReadKind::Binary;
    } else if (b == QLatin1String("varbinary")) {
        if (d.max || d.arg1 <= 0)
            set(c, adLongVarBinary, kLongText, 255, 255);
        else
            set(c, adVarBinary, d.arg1, 255, 255);
        k = ReadKind::Binary;
    } else if (b == QLatin1String("binary")) {
        set(c, adBinary, n, 255, 255);
        k = ReadKind::Binary;
    } else if (b == QLatin1String("uniqueidentifier")) {
        set(c, adGUID, 16, 255, 255);
    } else {
        set(c, adVarWChar, 4000, 255, 255);
        k = ReadKind::Untyped;
    }
    if (kind)
        *kind = k;
    return c;
}

// Retypes an Untyped column from the storage class of one sample value. Text is treated as a
// timestamp only when it matches parseStoredDate's exact formats; a NULL sample keeps the
// wide-text default.
void typeUntyped(ColumnInfo &info, Storage storage, const char *text, int textLength)
{
    switch (storage) {
    case Storage::Integer:
        set(info, adInteger, 4, 10, 255);
        break;
    case Storage::Real:
        set(info, adDouble, 8, 15, 255);
        break;
    case Storage::Text: {
        double serial = 0;
        // The parsed serial is discarded; only whether the text is a valid stored date matters
        // here.
        if (parseStoredDate(text, textLength, &serial))
            set(info, adDBTimeStamp, 16, 23, 3);
        else
            set(info, adVarWChar, 4000, 255, 255);
        break;
    }
    case Storage::Blob:
        set(info, adLongVarBinary, kLongText, 255, 255);
        break;
    case Storage::Null:
        set(info, adVarWChar, 4000, 255, 255);
        break;
    }
}

// Accepts "YYYY-MM-DD", then optionally " HH:MM" or "THH:MM", ":SS", and "." followed by 1–3
// fraction digits. Length 20, a point with no digits, is rejected. The result is days since
// 1899-12-30 plus the day fraction.
bool parseStoredDate(const char *p, int len, double *serial)
{
    if (len != 10 && len != 16 && len != 19 && !(len > 20 && len <= 23))
        return false;
    int y, mo, d, h = 0, mi = 0, s = 0, ms = 0;
    if (!digits(p, 4, y) || p[4] != '-' || !digits(p + 5, 2, mo) || p[7] != '-'
        || !digits(p + 8, 2, d))
        return false;
    if (len > 10) {
        if ((p[10] != ' ' && p[10] != 'T') || !digits(p + 11, 2, h) || p[13] != ':'
            || !digits(p + 14, 2, mi))
            return false;
        if (len > 16) {
            if (p[16] != ':' || !digits(p + 17, 2, s))
                return false;
            if (len > 19) {
                if (p[19] != '.')
                    return false;
                int frac = 0;
                const int n = len - 20;
                if (!digits(p + 20, n, frac))
                    return false;
                // Scales the fraction to milliseconds by its digit count: ".5" gives 500 ms and
                // ".25" gives 250 ms.
                ms = n == 1 ? frac * 100 : n == 2 ? frac * 10 : frac;
            }
        }
    }
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59)
        return false;
    const double days = double(daysFromCivil(y, unsigned(mo), unsigned(d)) - kEpochDays);
    const double frac = (h * 3600000.0 + mi * 60000.0 + s * 1000.0 + ms) / 86400000.0;
    *serial = days < 0 ? days - frac : days + frac;
    return true;
}

// Inverse of parseStoredDate at whole-second precision, always giving "YYYY-MM-DD HH:MM:SS".
QString formatStoredDate(double serial)
{
    const double whole = std::trunc(serial);
    long long secs = std::llround(std::fabs(serial - whole) * 86400.0);
    long long days = (long long)whole;
    // Rounding can reach a full day: 0.99999999 rounds to 86400 seconds, which carries to
    // 1899-12-31 00:00:00, moving one day away from zero for negative serials.
    if (secs >= 86400) {
        secs -= 86400;
        days += serial < 0 ? -1 : 1;
    }
    int y, m, d;
    civilFromDays(days + kEpochDays, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, int(secs / 3600),
        int(secs / 60 % 60), int(secs % 60));
    return QString::fromLatin1(buf);
}

// Builds a decimal variant in canonical text; non-finite values and magnitudes of 1e28 or more
// fall back to a plain double variant. Scale is clamped to 0..28 digits.
rt::Variant decimalFromDouble(double value, int scale)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e28)
        return rt::Variant(value);
    char buf[64];
    const auto res = std::to_chars(
        buf, buf + sizeof buf, value, std::chars_format::fixed, qBound(0, scale, 28));
    if (res.ec != std::errc())
        return rt::Variant(value);
    // Canonical form: no trailing zeros or point, no negative zero.
    char *end = res.ptr;
    // Zeros are stripped only when there is a decimal point; without this check, scale-0 output
    // such as "100" would become "1".
    if (std::find(buf, end, '.') != end) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    const char *begin = buf;
    // Clears negative zero: -0.0001 at scale 2 prints "-0.00", is stripped to "-0", and is
    // returned as "0".
    if (end - begin == 2 && begin[0] == '-' && begin[1] == '0')
        ++begin;
    return rt::Variant(rt::Variant::DecimalTag {}, QString::fromLatin1(begin, end - begin));
}

// Rounds the scaled amount with nearbyint, so the current rounding mode decides ties. Results that
// are non-finite or reach roughly ±9.22e18 fall back to a double variant so the int64 cast stays
// within range.
rt::Variant currencyFromDouble(double value)
{
    const double scaled = std::nearbyint(value * double(rt::Currency::Scale));
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547e18)
        return rt::Variant(value);
    return rt::Variant(rt::Currency::fromRaw(std::int64_t(scaled)));
}

ProviderError sqliteFailure(
    int code, const QString &message, const QString &statement, const QString &source)
{
    // Keeps only the primary result code from an extended code, so the extended code is still
    // checked separately through code for UNIQUE.
    const int primary = code & 0xff;
    long number = err::ProviderFailure;
    long nativeNo = primary;
    QString state = QStringLiteral("HY000");
    QString text = message;
    bool terminated = false;

    if (primary == 19 /* SQLITE_CONSTRAINT */) {
        const QString verb = statementVerb(statement);
        number = err::IntegrityViolation;
        state = QStringLiteral("23000");
        terminated = true;
        if (message.contains(QLatin1String("UNIQUE constraint failed"))
            || message.contains(QLatin1String("PRIMARY KEY"))) {
            QString table, cols;
            splitTargets(after(message, QStringLiteral("failed:")), table, cols);
            // Only the extended UNIQUE code gives UNIQUE KEY with a UQ_ name; other codes whose
            // message matched, including primary-key failures, give PRIMARY KEY with a PK_ name.
            const bool unique = code == 2067 /* SQLITE_CONSTRAINT_UNIQUE */;
            nativeNo = native::DuplicateKey;
            text = QStringLiteral("Violation of %1 constraint '%2'. Cannot insert duplicate key "
                                  "in object 'dbo.%3'. The duplicate key is in (%4).")
                       .arg(unique ? QStringLiteral("UNIQUE KEY") : QStringLiteral("PRIMARY KEY"),
                           (unique ? QStringLiteral("UQ_") : QStringLiteral("PK_")) + table, table,
                           cols);
        } else if (message.contains(QLatin1String("CHECK constraint failed"))) {
            const QString name = after(message, QStringLiteral("failed:"));
            // CHECK constraints whose names start with "len_" are reported as string truncation
            // with SQLSTATE 22001 instead of a constraint conflict.
            if (name.startsWith(QLatin1String("len_"), Qt::CaseInsensitive)) {
                number = err::Truncation;
                nativeNo = native::Truncation;
                state = QStringLiteral("22001");
                text = QStringLiteral("String or binary data would be truncated.");
            } else {
                nativeNo = native::ConstraintConflict;
                text = QStringLiteral("The %1 statement conflicted with the CHECK constraint "
                                      "\"%2\".")
                           .arg(verb, name);
            }
        } else if (message.contains(QLatin1String("FOREIGN KEY constraint failed"))) {
            nativeNo = native::ConstraintConflict;
            text = verb == QLatin1String("DELETE")
                ? QStringLiteral("The DELETE statement conflicted with the REFERENCE "
                                 "constraint.")
                : QStringLiteral("The %1 statement conflicted with the FOREIGN KEY "
                                 "constraint.")
                      .arg(verb);
        } else if (message.contains(QLatin1String("NOT NULL constraint failed"))) {
            QString table, cols;
            splitTargets(after(message, QStringLiteral("failed:")), table, cols);
            nativeNo = native::NullNotAllowed;
            text = QStringLiteral("Cannot insert the value NULL into column '%1', table "
                                  "'dbo.%2'; column does not allow nulls. %3 fails.")
                       .arg(cols, table, verb);
        } else {
            nativeNo = native::ConstraintConflict;
            text = QStringLiteral("The %1 statement conflicted with a constraint.").arg(verb);
        }
    } else if (primary == 1 /* SQLITE_ERROR */) {
        number = err::CommandTextError;
        state = QStringLiteral("42000");
        if (message.startsWith(QLatin1String("no such table:"))
            || message.startsWith(QLatin1String("no such view:"))) {
            // For "no such table: main.T" the schema prefix is removed, giving "Invalid object
            // name 'T'.".
            QString name = after(message, QStringLiteral(":"));
            if (name.startsWith(QLatin1String("main.")))
                name = name.mid(5);
            number = err::ObjectNotFound;
            nativeNo = native::InvalidObject;
            state = QStringLiteral("42S02");
            text = QStringLiteral("Invalid object name '%1'.").arg(name);
        } else if (message.startsWith(QLatin1String("no such column:"))) {
            nativeNo = native::InvalidColumn;
            state = QStringLiteral("42S22");
            text = QStringLiteral("Invalid column name '%1'.")
                       .arg(after(message, QStringLiteral(":")));
        } else if (message.endsWith(QLatin1String("already exists"))) {
            // Takes the second space-separated word and drops its quotes, e.g. `table "T" already
            // exists` gives T.
            QString name = message.section(QLatin1Char(' '), 1, 1);
            name.remove(QLatin1Char('"'));
            nativeNo = native::ObjectExists;
            state = QStringLiteral("42S01");
            text = QStringLiteral("There is already an object named '%1' in the database.")
                       .arg(name);
        } else if (message.contains(QLatin1String("syntax error"))) {
            nativeNo = native::SyntaxError;
            // Takes the text between the first two double quotes, e.g. `near "FROM": syntax error`
            // gives FROM; without a quoted pair the name is empty.
            const qsizetype q1 = message.indexOf(QLatin1Char('"'));
            const qsizetype q2 = message.indexOf(QLatin1Char('"'), q1 + 1);
            const QString near = q1 >= 0 && q2 > q1 ? message.mid(q1 + 1, q2 - q1 - 1) : QString();
            text = QStringLiteral("Incorrect syntax near '%1'.").arg(near);
        } else if (message.startsWith(QLatin1String("incomplete input"))) {
            nativeNo = native::SyntaxError;
            text = QStringLiteral("Incorrect syntax near the end of the statement.");
        } else if (message.startsWith(QLatin1String("no such function:"))) {
            nativeNo = 195;
            text = QStringLiteral("'%1' is not a recognized built-in function name.")
                       .arg(after(message, QStringLiteral(":")));
        }
    } else if (primary == 9 /* SQLITE_INTERRUPT */) {
        // An interrupted statement is reported exactly like a query timeout, without the
        // constraint or SQLITE_ERROR records.
        return timeoutFailure(source);
    } else if (primary == 5 || primary == 6 /* BUSY, LOCKED */) {
        nativeNo = 1222;
        text = QStringLiteral("Lock request time out period exceeded.");
    } else if (primary == 14 /* SQLITE_CANTOPEN */) {
        nativeNo = native::CannotOpenDatabase;
        state = QStringLiteral("42000");
        // The statement argument is used as the database name in this message.
        text = QStringLiteral("Cannot open database \"%1\" requested by the login. The login "
                              "failed.")
                   .arg(statement);
    }

    // Codes matched by no branch keep the provider-failure number, SQLSTATE HY000, the raw SQLite
    // message and the primary code as native number.
    QList<Error> records { Error(number, text, source, state, nativeNo) };
    if (terminated)
        records << Error(number, QStringLiteral("The statement has been terminated."), source,
            QStringLiteral("01000"), native::StatementTerminated);
    return ProviderError(number, text, source, records);
}

// Builds a single-record error with SQLSTATE 08S01 and fixed text, independent of any SQLite code.
ProviderError networkFailure(const QString &source)
{
    const QString text = QStringLiteral("General network error. Check your network documentation.");
    return ProviderError(err::ProviderFailure, text, source,
        { Error(err::ProviderFailure, text, source, QStringLiteral("08S01"),
            native::GeneralNetworkError) });
}

// Single-record timeout error with SQLSTATE HYT00 and native number 0, also used by sqliteFailure
// for interrupted statements.
ProviderError timeoutFailure(const QString &source)
{
    const QString text = QStringLiteral("Query timeout expired");
    return ProviderError(err::Timeout, text, source,
        { Error(err::Timeout, text, source, QStringLiteral("HYT00"), 0) });
}

} // namespace ado::detail
