// Text, number-reading and date functions of the language runtime. Positions are 1-based;
// invalid arguments raise ErrorVB 5, Null where a value is needed raises 94.
#pragma once

#include "platform/runtime/oledate.h"
#include "platform/runtime/variant.h"

#include <QString>
#include <QStringList>

namespace rt {

// Binary compares UTF-16 code units; Text compares without regard to case.
enum class Compare { Binary = 0, Text = 1 };

// ---- text -------------------------------------------------------------------------------

int Len(const QString &s);
QString Left(const QString &s, int length); // length < 0: error 5
QString Right(const QString &s, int length); // length < 0: error 5
// From `start` to the end / `length` characters from `start`. A start past the end gives "";
// start < 1 or length < 0: error 5.
QString Mid(const QString &s, int start);
QString Mid(const QString &s, int start, int length);

// Position of `find` in `s` from `start` (1 when omitted), 0 when absent. An empty `s` gives 0;
// an empty `find` gives `start` while start <= Len(s) + 1; start < 1: error 5.
int InStr(const QString &s, const QString &find, Compare compare = Compare::Binary);
int InStr(int start, const QString &s, const QString &find, Compare compare = Compare::Binary);
// Last position of `find` ending at or before `start` (-1: the end of `s`), 0 when absent.
// start == 0 or start < -1: error 5; start > Len(s) gives 0.
int InStrRev(
    const QString &s, const QString &find, int start = -1, Compare compare = Compare::Binary);

// Replaces occurrences of `find` in `s` from `start` on; the result begins at `start` (the
// text before it is dropped). count -1 replaces all. start < 1 or count < -1: error 5.
QString Replace(const QString &s, const QString &find, const QString &replacement, int start = 1,
    int count = -1, Compare compare = Compare::Binary);

QString UCase(const QString &s);
QString LCase(const QString &s);
// Remove blanks (U+0020 only; tabs and other white space stay).
QString Trim(const QString &s);
QString LTrim(const QString &s);
QString RTrim(const QString &s);

QString Space(int count); // count < 0: error 5
QString StringOf(int count, QChar c); // count < 0: error 5
QString StringOf(int count, const QString &s); // first character of s; empty s: error 5

// -1, 0 or 1.
int StrComp(const QString &a, const QString &b, Compare compare = Compare::Binary);
// Equal without regard to case.
bool textEquals(const QString &a, const QString &b);

// Pieces of `s` between `delimiter`s. An empty `s` gives no pieces; an empty delimiter gives
// `s` whole; `limit` caps the number of pieces (the last keeps the rest; 0 gives none;
// -1 no cap; below -1: error 5).
QStringList Split(const QString &s, const QString &delimiter = QStringLiteral(" "), int limit = -1,
    Compare compare = Compare::Binary);
QString Join(const QStringList &parts, const QString &delimiter = QStringLiteral(" "));

// Character of a Windows-1252 code (0..255, else error 5) and the code of the first character
// of a text (63 "?" for characters Windows-1252 cannot hold; empty text: error 5).
QString Chr(int code);
int Asc(const QString &s);

// The pattern operator: * any run, ? any one character, # one digit, [a-z] one character of a
// list or range, [!a-z] one character outside it. A malformed list raises error 93.
bool Like(const QString &s, const QString &pattern, Compare compare = Compare::Binary);

// ---- numbers ----------------------------------------------------------------------------

// Numeric value of a text: blanks, tabs and line feeds are ignored; an optional sign, digits,
// an optional "." with decimals and an optional exponent (E or D) are read up to the first
// other character; no number gives 0. The decimal sign is always ".". Error 6 when the
// number does not fit a double.
double Val(const QString &s);

// True when the value converts to a number under the regional settings (Empty is numeric,
// Null and dates are not).
bool IsNumeric(const Variant &v);
// True for a date, or a text that reads as a date under the regional settings.
bool IsDate(const Variant &v);

// ---- dates ------------------------------------------------------------------------------

// The value as a date (text read regionally); Null: 94, not a date: 13, out of range: 6.
OleDate CDate(const Variant &v);

// Date from year, month and day; months and days outside their range carry into the
// neighbouring months and years; years 0..29 are 2000..2029 and 30..99 are 1930..1999.
// A result outside the years 100..9999 raises error 5.
OleDate DateSerial(int year, int month, int day);

// Intervals: "yyyy" years, "q" quarters, "m" months, "y"/"d"/"w" days, "ww" weeks, "h" hours,
// "n" minutes, "s" seconds (without regard to case; others: error 5). Month arithmetic keeps
// the day, or the month's last day when the month is shorter. The fraction of `number` is
// dropped. A result outside the years 100..9999 raises error 5.
OleDate DateAdd(const QString &interval, double number, const Variant &date);
// Number of interval boundaries crossed from `date1` to `date2` (negative when date2 is
// earlier): "d" counts midnights, "h" hour marks, "m" month changes, "yyyy" year changes,
// "ww" Sundays (first day of the week), "w" whole weeks of seven days.
long long DateDiff(const QString &interval, const Variant &date1, const Variant &date2);

// Day of the week, 1 for `firstDayOfWeek` (1 = Sunday .. 7 = Saturday; 0 means Sunday).
int Weekday(const Variant &date, int firstDayOfWeek = 1);
int Day(const Variant &date);
int Month(const Variant &date);
int Year(const Variant &date);
int Hour(const Variant &date);
int Minute(const Variant &date);
int Second(const Variant &date);

} // namespace rt
