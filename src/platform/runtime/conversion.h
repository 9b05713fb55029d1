// Conversions between text and numbers or dates under the regional settings, as the
// runtime's implicit conversions do them.
#pragma once

#include "platform/runtime/currency.h"
#include "platform/runtime/oledate.h"

#include <QString>
#include <optional>

namespace rt {

// A number written the regional way: outer blanks, a sign before or after, the currency
// symbol, group signs in the whole part, the regional decimal sign, an exponent.
std::optional<double> parseNumber(const QString &text);
// The same, read exactly into four decimals (halves to even).
std::optional<Currency> parseCurrency(const QString &text);
// A date and/or time: day, month and year in the regional order separated by "/", "-",
// "." or the regional separator (two-digit years: 00-29 -> 20xx, 30-99 -> 19xx), ISO
// "yyyy-mm-dd", an optional time "h:mm[:ss]"; a time alone gives day 0.
std::optional<OleDate> parseDate(const QString &text);

// Default text of a number: up to 15 significant digits, regional decimal sign, no
// grouping, scientific form ("1,5E+20") outside 1e-5 .. 1e15.
QString formatNumber(double value);
// Default text of a date: the short date ("dd/mm/yyyy" in the regional order), a blank and
// "hh:mm:ss" when there is a time; the time alone when the date part is day 0.
QString formatDate(const OleDate &value);
// Short date text only.
QString formatShortDate(const QDate &date);

} // namespace rt
