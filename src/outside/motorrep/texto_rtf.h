// The plain text of a cell that holds RTF (a task text as the voucher print rows keep it:
// "{\rtf1\ansi\deff0 ...", often without its closing brace): a small reader that keeps the
// characters and the line breaks and drops everything else.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace MotorRep {

// Characters of RTF read from a cell; the rest of a longer cell is left out.
constexpr qsizetype kRtfLeidoMaximo = 64 * 1024;
// Bytes of UTF-8 that hold the characters textoRtf reads (4 a character): of a longer cell, as
// many bytes give the same text.
constexpr qsizetype kRtfBytesLeidos = 4 * kRtfLeidoMaximo;
// Characters of plain text an RTF cell gives at the most.
constexpr qsizetype kRtfTextoMaximo = 16 * 1024;

// Whether a cell's text is RTF: "{\rtf" after any blanks.
bool esRtf(QStringView texto);
bool esRtf(QByteArrayView utf8);

// The text of RTF: \par, \line, \sect and \page end a line ("\n"), \tab is a blank, \'hh is a
// Windows-1252 character and \uN a Unicode one (its fallback characters skipped), \{ \} \\ are
// those characters; destinations (\fonttbl, \colortbl, \stylesheet, \info, \pict, {\*...} and
// the like), \binN data and every other control word are left out. A line break in the RTF
// source reads as a blank, and blanks in a row as one. Each line loses its outer blanks, and
// empty lines at the start and the end are dropped. Unbalanced braces, a cut escape or stray
// characters never fail: what can be read is given.
QString textoRtf(QStringView rtf);

} // namespace MotorRep
