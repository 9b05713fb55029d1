// The lookups' reading of SELECT statements: keywords and commas found only outside quoted
// literals, bracketed names and parentheses, so text typed into a condition never counts.
#pragma once

#include <QString>
#include <QStringList>

namespace consultas {

// Position of the first top-level occurrence of `palabras` (words separated by single blanks
// in the argument, by any white space in the statement; letter case ignored); -1 when none.
qsizetype buscarClausula(const QString &sql, const QString &palabras, qsizetype desde = 0);

// A statement split before its first top-level GROUP BY or ORDER BY: the base and the tail
// (the tail empty when it has neither clause).
struct PartesSentencia
{
    QString base;
    QString cola;
};
PartesSentencia partirSentencia(const QString &sql);

// True when the statement has a top-level WHERE.
bool tieneWhere(const QString &sql);

// The expression behind a column heading of the statement's select list: "expr" for an item
// "expr AS name" or "expr name" whose name equals `columna` (ignoring case); "" when the
// heading is a plain column of the list or is not in it.
QString expresionDeAlias(const QString &sql, const QString &columna);

// True when the text is one SELECT statement and nothing more: it starts with SELECT and, outside
// literals, comments and quoted names, holds no ";" followed by more text and no word that
// starts another statement of a batch or writes (INSERT, DELETE, EXEC, INTO, ...).
bool esUnaLectura(const QString &sql);

// The text between apostrophes with every apostrophe inside it doubled.
QString literal(const QString &texto);

} // namespace consultas
