// Series and lots lists of a supply line: "|"-separated list texts split into entries, and the
// lots whose series entry at the same position is above zero.
#pragma once

#include <QString>
#include <QStringList>

namespace ModGlobal {

// Splits the list text into its trimmed entries followed by one empty text (an empty list gives
// one empty text). One leading bar is ignored; a trailing bar adds no entry. A bar beyond
// character 32,767, or a last entry of 32,767 characters or more, is an overflow, reported
// through gDB's error dialog as "Cuenta_Series_Y_Lotes%": retry runs the failing step again,
// any other answer ends the split with the entries found so far.
void Cuenta_Series_Y_Lotes(const QString &Texto, QStringList &Lista);

// The lots whose series entry at the same position reads as an amount above zero, each followed
// by one blank. Every character 255 is removed from Lotes first (in place). More than 32,767
// lots is an overflow, reported as "Cuenta_Series_Lotes": ignore returns the lots found so far,
// any other answer but retry the empty text.
QString Cuenta_Series_Lotes(QString &Lotes, const QString &Series);

} // namespace ModGlobal
