// The column-width file "CONSULTASLEN.VLX" of the program folder: Windows-1252 lines ending
// in CR LF, each `"table","w|w|...|"` with the widths of a list's columns in twips, first
// column first. Lines the program writes use the regional decimal sign, the built-in lines a
// point; both read back.
#pragma once

#include <QList>
#include <QString>

namespace consultas {

inline const QString ArchivoAnchos = QStringLiteral("CONSULTASLEN.VLX");

// The width file of the program folder (found without regard to case).
QString rutaAnchos();

// The widths texts of the lines of `tabla` (ignoring case), in file order; none when there is
// no such line or no file. Raises ErrorVB when the file cannot be read.
QStringList leerAnchos(const QString &ruta, const QString &tabla);

// The widths of a widths text, in order; reading stops at the first piece without its "|".
QList<double> anchosDeTexto(const QString &texto);

// A widths text: each width as a single-precision number in the regional format, then "|".
QString textoDeAnchos(const QList<double> &anchos);

// Replaces the lines of `tabla` by one line holding `anchos`, last; every other line stays,
// in its order. The file is replaced whole and atomically. Raises ErrorVB on failure.
void guardarAnchos(const QString &ruta, const QString &tabla, const QString &anchos);

} // namespace consultas

namespace ModGlobal {

// guardarAnchos on the program folder's width file; failures are passed over.
void GuardarAnchosConsulta(const QString &Tabla, const QString &Anchos);

} // namespace ModGlobal
