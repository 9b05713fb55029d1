// Formatting a value with a pattern, as the runtime's Format function does.
#pragma once

#include "platform/runtime/variant.h"

#include <QString>

namespace rt {

// Number patterns: "0" digit or zero, "#" digit or nothing, "." the regional decimal sign,
// "," between digit placeholders groups thousands with the regional group sign (before the
// decimal sign or the pattern's end it divides by 1000 instead), "%" multiplies by 100,
// "\x" and "text" are literal, other characters stand as they are. Up to four sections
// separated by ";": positive (and all values when alone); negative (no sign added; an empty
// one uses the first with "-"); zero; Null. Halves round away from zero, doubles to 15
// significant digits; a value that rounds to zero shows no sign.
//
// Date patterns: d dd ddd dddd ddddd(short date) dddddd(long date), w ww, m mm mmm mmmm
// (m/mm after h/hh are minutes), q, y (day of the year) yy yyyy, h hh, n nn, s ss, AM/PM am/pm
// A/P a/p AMPM (12-hour clock), c (the default date text); "/" and ":" print as the regional
// date and time separators. Letters are read without regard to case ("DD/MM/YY", "HH:MM").
//
// A pattern with a "0" or "#" placeholder is a number pattern, else one with date letters is a
// date pattern. Texts are converted under the regional settings; a text that does not
// convert comes back unchanged. Null gives "" (or the fourth number section), Empty gives "".
// An empty pattern gives the value's default text.
QString Format(const Variant &value, const QString &pattern = QString());

} // namespace rt
