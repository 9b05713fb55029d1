// The one scanner of SQL Server statement text: where its text literals, comments and quoted
// names stand, so that no reader of a statement looks for names inside a literal or a comment.
#pragma once

#include <QList>
#include <QStringView>

namespace ado::dialect {

struct SqlSpan
{
    enum class Kind {
        Code, // anything else: words, numbers, operators, blanks
        String, // '...' or N'...'
        Comment, // -- ... or /* ... */
        QuotedName, // [...] or "..."
    };
    Kind kind = Kind::Code;
    qsizetype begin = 0;
    qsizetype length = 0;
};

// Consecutive spans covering the whole text, cut by the translator's tokenizer. A text the
// translator refuses (an unclosed literal, name or comment) is one String span: nothing in it
// counts as code.
QList<SqlSpan> scanSql(QStringView sql);

} // namespace ado::dialect
