// Internals of the dialect translator: tokens and the statement rewriters.
#pragma once

#include "platform/ado/dialect/sqlite_dialect.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace ado::dialect::detail {

enum class Tok {
    Space, // blanks, tabs, line breaks
    Comment, // -- ... or /* ... */
    String, // '...' (an N prefix is dropped)
    Quoted, // "..." ([...] is rewritten to this form)
    Word, // identifiers and keywords, @variables, @@functions
    Number,
    Punct, // operators and punctuation
    Raw, // text produced by the translator, opaque to the rewriters
};

struct Token
{
    Tok kind = Tok::Space;
    QString text; // the token as written (normalised for Quoted and String)
    QString pre; // emitted before the token
    QString post; // emitted after the token
    QString repl; // replaces `text` on output when `replaced`
    bool replaced = false;
    bool collate = false; // a text literal that compares with the SQLSERVER collation
    qsizetype position = 0; // where the token stands in the scanned text, and its length there
    qsizetype length = 0;

    bool is(Tok k) const { return kind == k; }
    bool isPunct(QStringView p) const { return kind == Tok::Punct && text == p; }
    bool isWord(QStringView w) const
    {
        return kind == Tok::Word && text.compare(w, Qt::CaseInsensitive) == 0;
    }
    bool significant() const { return kind != Tok::Space && kind != Tok::Comment; }
};

using Tokens = std::vector<Token>;

// Splits text into tokens. Throws ErrorVB on an unterminated literal, name or comment.
Tokens tokenize(QStringView sql);

// Output text of tokens [begin, end).
QString join(const Tokens &t, qsizetype begin, qsizetype end);
inline QString join(const Tokens &t)
{
    return join(t, 0, qsizetype(t.size()));
}

// Index of the next / previous significant token, or -1.
qsizetype nextSig(const Tokens &t, qsizetype i);
qsizetype prevSig(const Tokens &t, qsizetype i);
// Index of the bracket that closes / opens the one at i, or -1.
qsizetype matchClose(const Tokens &t, qsizetype open);
qsizetype matchOpen(const Tokens &t, qsizetype close);

// The unquoted name of a Word or Quoted token.
QString nameOf(const Token &t);
// A name as a double-quoted identifier.
QString quoteName(const QString &name);

[[noreturn]] void syntaxError(const QString &near);

// Whether a word is one of `words` (compared without regard to case, without allocating).
template<size_t N> bool isOneOf(const Token &t, const QStringView (&words)[N])
{
    if (t.kind != Tok::Word)
        return false;
    for (const QStringView w : words)
        if (w.size() == t.text.size() && t.text.compare(w, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Clause and operator keywords (they end an operand).
bool isKeyword(const Token &t);
// A name that is not a keyword, or a quoted name.
bool isPlainName(const Token &t);

// Base of the rewriting passes: access to the token list that a pass edits in place.
class Pass
{
protected:
    explicit Pass(Tokens &t)
        : m_t(t)
    {
    }

    Token &at(qsizetype i) { return m_t[size_t(i)]; }
    const Token &at(qsizetype i) const { return m_t[size_t(i)]; }
    qsizetype size() const { return qsizetype(m_t.size()); }
    void erase(qsizetype from, qsizetype to) // [from, to]
    {
        m_t.erase(m_t.begin() + from, m_t.begin() + to + 1);
    }
    void insertRaw(qsizetype at, const QString &text);
    bool followedByParen(qsizetype i) const;

    Tokens &m_t;
};

// Where a statement is being translated: a statement that runs now (text literals compare
// with the collation), a stored view (the same, and GETDATE() in a form that needs none of the
// program's functions), or a column or constraint definition (stored form, literals as written).
enum class Context { Query, View, Definition };

// Rewrites a DML statement or query (in place): names, hints and functions, then "+", then
// date texts, then TOP, then DELETE without FROM.
void rewriteExpression(Tokens &t, Context context);
// The passes of rewriteExpression.
void rewriteNamesAndFunctions(Tokens &t, Context context);
void rewriteConcatenation(Tokens &t);
void rewriteTop(Tokens &t);
// Date texts put into a column or compared with an operand (Query context only).
void rewriteDateTexts(Tokens &t);

// Translates CREATE TABLE / ALTER TABLE ... ADD into steps.
void translateCreateTable(Tokens t, QList<Step> &out);
void translateAlterTable(Tokens t, QList<Step> &out);

} // namespace ado::dialect::detail
