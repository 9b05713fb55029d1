// Column types and stored values shared by the engines that keep SQL Server declared types
// (the embedded engine, and SQLite behind ODBC), and the server-like error records made from
// that engine's failures.
#pragma once

#include "platform/ado/provider.h"

#include <QByteArray>
#include <QString>

namespace ado::detail {

// How a column's stored values are read.
enum class ReadKind : unsigned char {
    Text,
    PaddedText,
    Int16,
    Int32,
    Byte,
    Int64,
    Bool,
    Currency,
    Decimal,
    Double,
    Single,
    DateTime,
    Binary,
    Untyped, // an expression: typed from its stored value
};

// Field type, sizes and read kind of a declared type such as "CHAR(10)", "money",
// "decimal(18, 4)". An empty or unknown declared type gives ReadKind::Untyped.
ColumnInfo columnFromDeclared(const QString &name, const QString &declared, ReadKind *kind);

// Field type of an expression column from the storage class of its first value.
enum class Storage { Integer, Real, Text, Blob, Null };
void typeUntyped(ColumnInfo &info, Storage storage, const char *text, int textLength);

// "yyyy-mm-dd[ hh:mm[:ss[.fff]]]" (also with "T") as a date serial; false when not such a text.
bool parseStoredDate(const char *text, int length, double *serial);
// The stored form of a date serial: "yyyy-mm-dd hh:mm:ss".
QString formatStoredDate(double serial);

// Text of a stored number with `scale` decimals, as an exact decimal.
rt::Variant decimalFromDouble(double value, int scale);

// A stored money amount: the nearest ten-thousandth (halves to even).
rt::Variant currencyFromDouble(double value);

// Pads a text to `width` blanks (CHAR(n) on read).
inline void padText(QString &s, int width)
{
    if (s.size() < width)
        s.resize(width, QLatin1Char(' '));
}

// The error records the server would give for an embedded-engine failure, from the
// engine's result code and message. `statement` is the statement that failed.
ProviderError sqliteFailure(
    int resultCode, const QString &message, const QString &statement, const QString &source);
// The lost-connection failure.
ProviderError networkFailure(const QString &source);
// The failure of a statement stopped by its time-out.
ProviderError timeoutFailure(const QString &source);

} // namespace ado::detail
