/*
 * Splits SQL text into spans of code, strings, comments and quoted names by reusing the dialect
 * tokenizer, merging neighbouring code tokens.
 */
#include "platform/ado/dialect/sql_scanner.h"

#include "platform/ado/dialect/sqlite_dialect_p.h"
#include "platform/runtime/errorvb.h"

namespace ado::dialect {

QList<SqlSpan> scanSql(QStringView sql)
{
    using detail::Tok;
    QList<SqlSpan> spans;
    detail::Tokens tokens;
    try {
        tokens = detail::tokenize(sql);
    } catch (const ErrorVB &) {
        // When the tokenizer rejects the text, the whole text becomes one String span; empty text
        // gives no spans.
        if (!sql.isEmpty())
            spans.append({ SqlSpan::Kind::String, 0, sql.size() });
        return spans;
    }
    for (const detail::Token &t : tokens) {
        SqlSpan::Kind kind = SqlSpan::Kind::Code;
        if (t.kind == Tok::String)
            kind = SqlSpan::Kind::String;
        else if (t.kind == Tok::Comment)
            kind = SqlSpan::Kind::Comment;
        else if (t.kind == Tok::Quoted)
            kind = SqlSpan::Kind::QuotedName;
        // A code token that follows a code span extends that span's length instead of adding a new
        // span.
        if (!spans.isEmpty() && kind == SqlSpan::Kind::Code
            && spans.last().kind == SqlSpan::Kind::Code)
            spans.last().length += t.length;
        else
            spans.append({ kind, t.position, t.length });
    }
    return spans;
}

} // namespace ado::dialect
