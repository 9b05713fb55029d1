// Rewrites of a DML statement or query: owner prefixes, table hints, SQL Server functions,
// CONVERT and CAST, DELETE without FROM; and the order of the passes.
#include "platform/ado/dialect/sqlite_dialect_p.h"
#include "platform/runtime/errorvb.h"

namespace ado::dialect::detail {

// Words that end an operand of "+" (clause and operator keywords).
bool isKeyword(const Token &t)
{
    // The list is matched by isOneOf, so case does not matter and nothing is allocated. LEFT,
    // RIGHT, KEY and DEFAULT are listed as well, so isPlainName rejects them: "LEFT (NOLOCK)" is
    // not read as a table hint, and "DELETE DEFAULT ..." gets no FROM.
    static constexpr QStringView words[] = {
        u"SELECT",
        u"FROM",
        u"WHERE",
        u"AND",
        u"OR",
        u"NOT",
        u"AS",
        u"ON",
        u"JOIN",
        u"INNER",
        u"LEFT",
        u"RIGHT",
        u"OUTER",
        u"CROSS",
        u"FULL",
        u"GROUP",
        u"ORDER",
        u"BY",
        u"HAVING",
        u"UNION",
        u"ALL",
        u"DISTINCT",
        u"TOP",
        u"PERCENT",
        u"IS",
        u"IN",
        u"LIKE",
        u"BETWEEN",
        u"EXISTS",
        u"WHEN",
        u"THEN",
        u"ELSE",
        u"END",
        u"CASE",
        u"SET",
        u"VALUES",
        u"INTO",
        u"INSERT",
        u"UPDATE",
        u"DELETE",
        u"ASC",
        u"DESC",
        u"LIMIT",
        u"COLLATE",
        u"ESCAPE",
        u"WITH",
        u"EXCEPT",
        u"INTERSECT",
        u"DEFAULT",
        u"CHECK",
        u"CONSTRAINT",
        u"PRIMARY",
        u"KEY",
        u"REFERENCES",
        u"UNIQUE",
        u"CREATE",
        u"TABLE",
        u"VIEW",
    };
    return isOneOf(t, words);
}

bool isPlainName(const Token &t)
{
    // A Quoted token is a name whatever its text, so "[Order]" or "\"key\"" counts as a plain name
    // even though ORDER and KEY are keywords.
    return (t.kind == Tok::Word && !isKeyword(t)) || t.kind == Tok::Quoted;
}

// A Raw token has no pre or post text. Inserting it moves every later token up by one, so a caller
// that holds indices past `at` must adjust them.
void Pass::insertRaw(qsizetype at, const QString &text)
{
    Token k;
    k.kind = Tok::Raw;
    k.text = text;
    m_t.insert(m_t.begin() + at, std::move(k));
}

bool Pass::followedByParen(qsizetype i) const
{
    const qsizetype n = nextSig(m_t, i);
    return n >= 0 && at(n).isPunct(u"(");
}

namespace {

class NamesAndFunctions : Pass
{
public:
    NamesAndFunctions(Tokens &t, Context c)
        : Pass(t)
        , m_context(c)
    {
    }

    void run()
    {
        // size() is read again on each turn because erase shrinks the list. After an erase the
        // index is stepped back, so the token that slid into place i is examined next.
        for (qsizetype i = 0; i < size(); ++i) {
            Token &k = at(i);
            if (k.kind == Tok::String) {
                const qsizetype p = prevSig(m_t, i);
                // A literal after AS is a column alias, and one after ESCAPE is the escape
                // character. Neither is marked for the collation, nor is any literal in a
                // Definition. In "SELECT 'x' AS 'y'" only 'x' gets collate.
                const bool alias = p >= 0 && (at(p).isWord(u"AS") || at(p).isWord(u"ESCAPE"));
                k.collate = m_context != Context::Definition && !alias;
                continue;
            }
            if (k.kind == Tok::Punct && k.text == u"(") {
                // "(NOLOCK)" after a table name, without WITH.
                const qsizetype close = matchClose(m_t, i);
                const qsizetype p = prevSig(m_t, i);
                // matchClose gives -1 on unbalanced brackets, so `close > 0` also rejects that
                // case. For "Clientes (NOLOCK, ROWLOCK)" the name comes first and the group holds
                // only hints, so "(" through ")" is erased.
                if (close > 0 && p >= 0 && isPlainName(at(p)) && isHintGroup(i, close)) {
                    erase(i, close);
                    // The ++i of the loop then lands on the token that now stands at i.
                    --i;
                }
                continue;
            }
            if (k.kind != Tok::Word && k.kind != Tok::Quoted)
                continue;
            // dbo. owner prefix
            if (nameOf(k).compare(u"dbo", Qt::CaseInsensitive) == 0) {
                // nameOf unquotes, so "[dbo]." and "\"dbo\"." are dropped too. A "dbo" with no "."
                // after it stays, as an ordinary name.
                const qsizetype dot = nextSig(m_t, i);
                if (dot >= 0 && at(dot).isPunct(u".")) {
                    erase(i, dot);
                    --i;
                    continue;
                }
            }
            // Only bare words can become functions or hints below; a quoted name is never
            // rewritten.
            if (k.kind != Tok::Word)
                continue;
            // A WITH that is not followed by a bracketed group made only of hints, such as "WITH x
            // AS (...)", is left untouched.
            if (k.isWord(u"WITH")) {
                const qsizetype open = nextSig(m_t, i);
                if (open >= 0 && at(open).isPunct(u"(")) {
                    const qsizetype close = matchClose(m_t, open);
                    if (close > 0 && isHintGroup(open, close)) {
                        // Remove "WITH (...)" and the blanks in front of it.
                        qsizetype from = i;
                        // The blanks before WITH go as well, so "t WITH (NOLOCK) WHERE" becomes "t
                        // WHERE" and does not leave a double blank.
                        while (from > 0 && at(from - 1).kind == Tok::Space)
                            --from;
                        erase(from, close);
                        // Setting i to from - 1 lets the loop's ++i resume at the token that
                        // followed the removed ")".
                        i = from - 1;
                        continue;
                    }
                }
            } else if (k.isWord(u"ISNULL") && followedByParen(i)) {
                // The check for a following "(" keeps a column that happens to be named isnull
                // unchanged.
                k.text = QStringLiteral("ifnull");
            } else if ((k.isWord(u"LEFT") || k.isWord(u"RIGHT")) && followedByParen(i)) {
                // Without a following "(", LEFT and RIGHT stay join keywords, so "LEFT JOIN" is
                // not touched. The test on "LEFT" runs before the text is replaced.
                k.text = k.isWord(u"LEFT") ? QStringLiteral("sqlsrv_left")
                                           : QStringLiteral("sqlsrv_right");
            } else if (k.isWord(u"@@IDENTITY")) {
                // @@IDENTITY has no brackets of its own, so the replacement text carries the empty
                // call "()".
                k.text = QStringLiteral("last_insert_rowid()");
            } else if (k.isWord(u"SCOPE_IDENTITY") && followedByParen(i)) {
                // SCOPE_IDENTITY keeps its own "(" and ")" tokens, so only the name changes.
                k.text = QStringLiteral("last_insert_rowid");
            } else if (k.isWord(u"GETDATE") && followedByParen(i)) {
                const qsizetype open = nextSig(m_t, i);
                const qsizetype close = nextSig(m_t, open);
                // GETDATE must be called with nothing between its brackets; otherwise this is a
                // syntax error.
                if (close < 0 || !at(close).isPunct(u")"))
                    syntaxError(k.text);
                if (m_context != Context::Query) {
                    // Stored definitions must not depend on functions of this program.
                    k.text = QStringLiteral("strftime");
                    // The arguments are attached to the "(" token, so the output reads
                    // "strftime('%Y-%m-%d %H:%M:%f','now','localtime')". It needs no function
                    // registered by the program.
                    at(open).post = QStringLiteral("'%Y-%m-%d %H:%M:%f','now','localtime'");
                } else {
                    // In a Query the call goes to the registered getdate function, which reads the
                    // program's clock.
                    k.text = QStringLiteral("getdate");
                }
            } else if (k.isWord(u"CONVERT") && followedByParen(i)) {
                rewriteConvert(i);
            } else if (k.isWord(u"CAST") && followedByParen(i)) {
                rewriteCast(i);
            }
        }
    }

private:
    // This decides how literals are marked and which form GETDATE takes.
    Context m_context;

    // True for a table hint group "(NOLOCK)" / "(NOLOCK, ROWLOCK)" starting at `open`.
    bool isHintGroup(qsizetype open, qsizetype close) const
    {
        static constexpr QStringView hints[] = {
            u"NOLOCK",
            u"ROWLOCK",
            u"UPDLOCK",
            u"READUNCOMMITTED",
            u"HOLDLOCK",
            u"READPAST",
            u"PAGLOCK",
            u"TABLOCK",
            u"TABLOCKX",
            u"XLOCK",
            u"NOWAIT",
            u"READCOMMITTED",
        };
        // Blanks, comments and commas are skipped, and any other token ends the check with false.
        // `any` makes an empty "()" fail, so "f()" after a name is not taken for a hint.
        bool any = false;
        for (qsizetype i = open + 1; i < close; ++i) {
            const Token &k = at(i);
            if (!k.significant() || k.isPunct(u","))
                continue;
            if (!isOneOf(k, hints))
                return false;
            any = true;
        }
        return any;
    }

    // Only significant tokens are joined. A blank is kept only between two parts that were
    // separated by blanks and where the second is a word. Quoted parts are unquoted, and the
    // result is upper-cased. "nvarchar ( 50 )" gives "NVARCHAR(50)", "[varchar](10)" gives
    // "VARCHAR(10)" and "double precision" gives "DOUBLE PRECISION".
    static QString typeText(const Tokens &t, qsizetype from, qsizetype to)
    {
        QString s;
        for (qsizetype i = from; i <= to; ++i) {
            const Token &k = t[size_t(i)];
            if (!k.significant())
                continue;
            if (!s.isEmpty() && k.kind == Tok::Word && t[size_t(i - 1)].kind == Tok::Space)
                s += u' ';
            s += k.kind == Tok::Quoted ? nameOf(k) : k.text;
        }
        return s.toUpper();
    }

    Token typeLiteral(const QString &type)
    {
        Token k;
        k.kind = Tok::Raw;
        // The token is Raw, so the passes that run later leave this quoted type name alone.
        // parseTargetType reads it at run time as the first argument.
        k.text = u'\'' + type + u'\'';
        return k;
    }

    // The first (with `last`, the final) token between the brackets at `open` and `close`,
    // outside any nested brackets, that `is` accepts; -1 when there is none.
    template<typename Pred>
    qsizetype topLevel(qsizetype open, qsizetype close, Pred is, bool last) const
    {
        // Brackets are counted, so commas and words inside a nested group are ignored. In
        // "CONVERT(decimal(10,2), x)" the first top-level comma is the one after ")". In
        // "CAST(CAST(a AS int) AS varchar(5))" the last top-level AS is the outer one.
        qsizetype found = -1;
        int depth = 0;
        for (qsizetype i = open + 1; i < close; ++i) {
            const Token &k = at(i);
            if (k.isPunct(u"("))
                ++depth;
            else if (k.isPunct(u")"))
                --depth;
            else if (depth == 0 && is(k)) {
                found = i;
                if (!last)
                    break;
            }
        }
        return found;
    }

    // CONVERT(type, expr [, style]) -> sqlsrv_convert('type', expr [, style])
    void rewriteConvert(qsizetype word)
    {
        const qsizetype open = nextSig(m_t, word);
        const qsizetype close = matchClose(m_t, open);
        if (close < 0)
            syntaxError(at(word).text);
        const qsizetype comma = topLevel(
            open, close, [](const Token &k) { return k.isPunct(u","); }, false);
        // A comma right after "(" means there is no type to convert to.
        if (comma < 0 || comma == open + 1)
            syntaxError(at(word).text);
        const QString type = typeText(m_t, open + 1, comma - 1);
        at(word).text = QStringLiteral("sqlsrv_convert");
        // The type tokens are replaced by a single literal, so the comma follows it directly. For
        // example, "CONVERT(varchar(10), d, 103)" becomes "sqlsrv_convert('VARCHAR(10)', d, 103)".
        erase(open + 1, comma - 1);
        m_t.insert(m_t.begin() + open + 1, typeLiteral(type));
    }

    // CAST(expr AS type) -> sqlsrv_convert('type', expr)
    void rewriteCast(qsizetype word)
    {
        const qsizetype open = nextSig(m_t, word);
        const qsizetype close = matchClose(m_t, open);
        if (close < 0)
            syntaxError(at(word).text);
        // The last AS at the top level is taken, because the expression before it may itself
        // contain AS inside brackets.
        const qsizetype as = topLevel(
            open, close, [](const Token &k) { return k.isWord(u"AS"); }, true);
        if (as < 0)
            syntaxError(at(word).text);
        const QString type = typeText(m_t, as + 1, close - 1);
        at(word).text = QStringLiteral("sqlsrv_convert");
        // Drop " AS type", keeping the closing parenthesis.
        qsizetype from = as;
        // The blanks in front of AS are erased too, but never the "(" itself or the first token
        // after it.
        while (from > open + 1 && at(from - 1).kind == Tok::Space)
            --from;
        erase(from, close - 1);
        Token comma;
        comma.kind = Tok::Punct;
        comma.text = QStringLiteral(",");
        Token blank;
        blank.kind = Tok::Space;
        blank.text = QStringLiteral(" ");
        // The literal, a comma and a blank go right after "(", so "CAST(x AS int)" becomes
        // "sqlsrv_convert('INT', x)".
        m_t.insert(m_t.begin() + open + 1, { typeLiteral(type), comma, blank });
    }
};

// DELETE t WHERE ... -> DELETE FROM t WHERE ...
void deleteWithoutFrom(Tokens &t)
{
    // nextSig from -1 finds the first significant token. Only a statement that starts with DELETE
    // is considered.
    const qsizetype first = nextSig(t, -1);
    if (first < 0 || !t[size_t(first)].isWord(u"DELETE"))
        return;
    const qsizetype n = nextSig(t, first);
    // "FROM " is added to the name's pre text, so the token keeps its text and its index. "DELETE
    // FROM t" is left as it is, because FROM is not a plain name.
    if (n >= 0 && !t[size_t(n)].isWord(u"FROM") && isPlainName(t[size_t(n)]))
        t[size_t(n)].pre.prepend(QLatin1String("FROM "));
}

} // namespace

void rewriteNamesAndFunctions(Tokens &t, Context context)
{
    NamesAndFunctions(t, context).run();
}

void rewriteExpression(Tokens &t, Context context)
{
    // Running this pass first removes "dbo." prefixes and hints, and turns CONVERT and CAST into
    // sqlsrv_convert calls, before the later passes see the tokens.
    rewriteNamesAndFunctions(t, context);
    rewriteConcatenation(t);
    // Date texts are rewritten only for statements that run now; views and definitions keep
    // literals as written.
    if (context == Context::Query)
        rewriteDateTexts(t);
    rewriteTop(t);
    // This runs last, after "dbo." was erased, so in "DELETE dbo.t" the next significant token
    // after DELETE is t itself.
    deleteWithoutFrom(t);
}

} // namespace ado::dialect::detail
