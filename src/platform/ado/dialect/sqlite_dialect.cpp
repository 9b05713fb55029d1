// The SQL Server dialect translator: tokenizer, statement boundaries, statements and
// the translation cache.
#include "platform/ado/dialect/sqlite_dialect.h"
#include "platform/ado/dialect/sqlite_dialect_p.h"
#include "platform/runtime/errorvb.h"

#include <QHash>

namespace ado::dialect {
namespace detail {

namespace {

// The single error code that every refusal in this translator throws. It is the same code
// translate() is declared to throw.
constexpr long kSyntaxError = -2147217900;

// Because '@' and '#' can start a word, names such as @x, @@IDENTITY and #t each become one Word
// token instead of punctuation followed by a word.
bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'@' || c == u'#';
}

// A '$' may continue a word but cannot start one, since isWordStart leaves it out.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

} // namespace

// This function never returns normally. It throws with the text near the fault, and each caller
// has already cut that text to a short excerpt or a single keyword.
void syntaxError(const QString &near)
{
    throw ErrorVB(kSyntaxError, QStringLiteral("Incorrect syntax near '%1'.").arg(near));
}

// Cuts the text into consecutive tokens with no gaps, one kind per token, and records each token's
// source position and length. It throws on an unclosed literal, quoted name or block comment.
// Joining the token texts in order gives back the source, except where a bracket name or an N''
// prefix was rewritten.
Tokens tokenize(QStringView s)
{
    Tokens out;
    // Reserves about one token per three characters of text. This only sizes the vector and has no
    // effect on the result.
    out.reserve(size_t(s.size() / 3 + 4));
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto push = [&](Tok kind, QString text) {
        Token t;
        t.kind = kind;
        t.text = std::move(text);
        out.push_back(std::move(t));
    };
    // Steps i past a literal that opens at i and closes with the same quote; a doubled quote
    // stands for itself. An unclosed one is a syntax error quoting the text from `from`.
    auto skipQuoted = [&](qsizetype from) {
        const QChar quote = s[i];
        ++i;
        for (;;) {
            if (i >= n)
                syntaxError(s.mid(from, 20).toString());
            if (s[i] == quote) {
                // A doubled quote is content, not the close. For 'a''b' the scan steps over both
                // middle quotes together and stops after the final lone quote.
                if (i + 1 < n && s[i + 1] == quote) {
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            ++i;
        }
    };
    while (i < n) {
        const QChar c = s[i];
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            push(Tok::Space, s.mid(start, i - start).toString());
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n' && s[i] != u'\r')
                ++i;
            push(Tok::Comment, s.mid(start, i - start).toString());
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(u"*/", i + 2);
            if (end < 0)
                syntaxError(s.mid(start, 10).toString());
            i = end + 2;
            push(Tok::Comment, s.mid(start, i - start).toString());
        } else if (c == u'\'' || ((c == u'N' || c == u'n') && i + 1 < n && s[i + 1] == u'\'')) {
            if (c != u'\'')
                ++i; // N'...' is an ordinary text literal here
            // The token text starts at the quote, so the N is dropped. The position and length set
            // after the branch still count it, because they are measured from `start`.
            const qsizetype open = i;
            skipQuoted(open);
            push(Tok::String, s.mid(open, i - open).toString());
        } else if (c == u'[') {
            QString name;
            ++i;
            for (;;) {
                if (i >= n)
                    syntaxError(s.mid(start, 20).toString());
                if (s[i] == u']') {
                    if (i + 1 < n && s[i + 1] == u']') {
                        name += u']';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += s[i++];
            }
            push(Tok::Quoted, quoteName(name));
        } else if (c == u'"') {
            skipQuoted(start);
            push(Tok::Quoted, s.mid(start, i - start).toString());
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            // After "0x", every following word character is taken, so 0x1F becomes one Number
            // token without any check of its digits.
            if (c == u'0' && i + 1 < n && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
                i += 2;
                while (i < n && isWordChar(s[i]))
                    ++i;
            } else {
                while (i < n && s[i].isDigit())
                    ++i;
                if (i < n && s[i] == u'.') {
                    ++i;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
                // An exponent is taken only when a digit, or a sign and then a digit, follows the
                // e. So 1.5e-3 is one Number, while 2e yields Number 2 and then a Word e.
                if (i + 1 < n && (s[i] == u'e' || s[i] == u'E')
                    && (s[i + 1].isDigit()
                        || ((s[i + 1] == u'+' || s[i + 1] == u'-') && i + 2 < n
                            && s[i + 2].isDigit()))) {
                    i += 2;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            push(Tok::Number, s.mid(start, i - start).toString());
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s[i]))
                ++i;
            push(Tok::Word, s.mid(start, i - start).toString());
        } else {
            // Only these pairs become one operator token; any other character is a one-character
            // Punct. For example, "<>" is one token, but "=<" gives "=" and then "<".
            static const char16_t *const twoChar[]
                = { u"<>", u"!=", u"<=", u">=", u"||", u"!<", u"!>", u"*=", u"=*" };
            qsizetype len = 1;
            if (i + 1 < n) {
                const QStringView pair = s.mid(i, 2);
                for (const char16_t *op : twoChar)
                    if (pair == QStringView(op)) {
                        len = 2;
                        break;
                    }
            }
            i += len;
            push(Tok::Punct, s.mid(start, len).toString());
        }
        // Every branch pushes exactly one token, so back() is the token just made. Its length
        // counts source characters, which means a bracket name keeps its source length even after
        // its text changed.
        out.back().position = start;
        out.back().length = i - start;
    }
    return out;
}

// Builds the text of tokens [begin, end). Each token is written as its pre text, then its
// replacement when replaced is set (otherwise its text), then the COLLATE suffix when flagged,
// then its post text. The extra 4 per token only estimates the room needed for reserve.
QString join(const Tokens &t, qsizetype begin, qsizetype end)
{
    QString out;
    qsizetype size = 0;
    for (qsizetype i = begin; i < end; ++i)
        size += t[size_t(i)].text.size() + 4;
    out.reserve(size);
    for (qsizetype i = begin; i < end; ++i) {
        const Token &k = t[size_t(i)];
        out += k.pre;
        out += k.replaced ? k.repl : k.text;
        if (k.collate)
            out += QLatin1String(" COLLATE SQLSERVER");
        out += k.post;
    }
    return out;
}

// Returns the index of the first token after i whose significant() is true, or -1 if there is
// none. The token at i itself is never returned.
qsizetype nextSig(const Tokens &t, qsizetype i)
{
    for (++i; i < qsizetype(t.size()); ++i)
        if (t[size_t(i)].significant())
            return i;
    return -1;
}

// The mirror of nextSig: it returns the nearest significant token before i, or -1.
qsizetype prevSig(const Tokens &t, qsizetype i)
{
    for (--i; i >= 0; --i)
        if (t[size_t(i)].significant())
            return i;
    return -1;
}

// Returns the ")" that closes the "(" at `open`, or -1 when the brackets are unbalanced. Only
// Punct tokens are counted, so brackets inside literals, comments or quoted names are ignored.
qsizetype matchClose(const Tokens &t, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < qsizetype(t.size()); ++i) {
        const Token &k = t[size_t(i)];
        if (k.kind != Tok::Punct)
            continue;
        if (k.text == u"(")
            ++depth;
        else if (k.text == u")" && --depth == 0)
            return i;
    }
    return -1;
}

// Scans backward from the ")" at `close` for its matching "(", using the same depth count as
// matchClose, and returns -1 when there is none.
qsizetype matchOpen(const Tokens &t, qsizetype close)
{
    int depth = 0;
    for (qsizetype i = close; i >= 0; --i) {
        const Token &k = t[size_t(i)];
        if (k.kind != Tok::Punct)
            continue;
        if (k.text == u")")
            ++depth;
        else if (k.text == u"(" && --depth == 0)
            return i;
    }
    return -1;
}

// Undoes quoteName for a double-quoted token: it strips the outer quotes and undoubles inner
// quotes, so "a""b" gives a"b. Any other token is returned as its text.
QString nameOf(const Token &t)
{
    if (t.kind == Tok::Quoted && t.text.size() >= 2) {
        QString inner = t.text.mid(1, t.text.size() - 2);
        inner.replace(QLatin1String("\"\""), QLatin1String("\""));
        return inner;
    }
    return t.text;
}

// Doubles each embedded '"' and wraps the result in quotes. For example, a"b becomes "a""b".
QString quoteName(const QString &name)
{
    QString q = name;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

// ---- statements ---------------------------------------------------------------------------------

namespace {

// Holds the token range of one statement. For IF [NOT] EXISTS (...), condBegin and condEnd cover
// the tokens inside the brackets, with the brackets themselves excluded.
struct RawStatement
{
    qsizetype begin = 0, end = 0; // body tokens [begin, end)
    bool conditional = false;
    bool negate = false;
    qsizetype condBegin = 0, condEnd = 0;
};

// GO counts only when it stands alone on its line. The token on each side must be whitespace
// containing a line break, or must lie past the end of the text. So "GO -- x" is not a separator,
// because the Space after GO has no break.
bool isGoLine(const Tokens &t, qsizetype i)
{
    if (!t[size_t(i)].isWord(u"GO"))
        return false;
    auto lineBreakAround = [&](qsizetype j) {
        if (j < 0 || j >= qsizetype(t.size()))
            return true;
        const Token &k = t[size_t(j)];
        return k.kind == Tok::Space && (k.text.contains(u'\n') || k.text.contains(u'\r'));
    };
    return lineBreakAround(i - 1) && lineBreakAround(i + 1);
}

// Splits a token list into statements in one forward pass. A statement ends at a top-level ";" or
// at a top-level word that cannot continue it. Per-statement flags, reset by start(), decide
// whether keywords such as SELECT, SET or ELSE continue the statement in progress.
class Splitter
{
public:
    explicit Splitter(const Tokens &t)
        : m_t(t)
    {
    }

    // The ";" test runs before the starter test, and both come before the bracket counting. A ")"
    // with no opener throws as soon as it is seen, and a "(" still open at the end throws after
    // the loop.
    std::vector<RawStatement> run()
    {
        const qsizetype n = qsizetype(m_t.size());
        int depth = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const Token &k = m_t[size_t(i)];
            if (!k.significant())
                continue;
            if (depth == 0 && k.isPunct(u";")) {
                finish(i);
                m_prev = -1;
                continue;
            }
            // A top-level word opens a statement when none is open, or when startsStatement
            // refuses it as a continuation. start() may consume IF [NOT] EXISTS (...) and returns
            // the index of the body keyword, so the loop resumes after it.
            if (depth == 0 && k.kind == Tok::Word && (m_open < 0 || startsStatement(i))) {
                finish(i);
                i = start(i);
                continue;
            }
            // A statement opened by a non-word, such as a "(", gets an empty kind. startsStatement
            // then applies only its generic rules to it.
            if (m_open < 0) {
                m_open = i;
                m_kind.clear();
            }
            if (k.isPunct(u"(")) {
                ++depth;
            } else if (k.isPunct(u")")) {
                if (--depth < 0)
                    syntaxError(QStringLiteral(")"));
            } else if (depth == 0) {
                // Only top-level keywords are passed to note(). A SELECT inside a sub-query
                // therefore does not count as the SELECT of an INSERT.
                note(i);
            }
            m_prev = i;
        }
        if (depth > 0)
            syntaxError(QStringLiteral("("));
        // Closes the last statement at the end of the tokens. Any trailing blanks are trimmed
        // later by slice.
        finish(n);
        return std::move(m_out);
    }

private:
    const Tokens &m_t;
    std::vector<RawStatement> m_out;
    RawStatement m_cur;
    qsizetype m_open = -1; // first token of the statement in progress
    QString m_kind; // its first keyword
    qsizetype m_prev = -1;
    bool m_sawValues = false, m_sawSelect = false, m_sawSet = false;
    // While this counter is above zero, an ELSE belongs to a CASE and does not start a new
    // statement.
    int m_caseDepth = 0; // open CASE expressions at the statement's own level

    const Token &at(qsizetype i) const { return m_t[size_t(i)]; }

    void note(qsizetype i)
    {
        const Token &k = at(i);
        if (k.isWord(u"VALUES"))
            m_sawValues = true;
        else if (k.isWord(u"SELECT"))
            m_sawSelect = true;
        else if (k.isWord(u"SET"))
            m_sawSet = true;
        else if (k.isWord(u"CASE"))
            ++m_caseDepth;
        else if (k.isWord(u"END") && m_caseDepth > 0)
            --m_caseDepth;
    }

    // Decides whether the top-level keyword at i ends the open statement and starts a new one. In
    // INSERT INTO t SELECT ..., the first SELECT continues the INSERT, and only a later top-level
    // SELECT starts anew. In UPDATE t SET a = 1, the first SET continues and a second SET starts a
    // new statement. In CREATE VIEW v AS SELECT, the SELECT continues.
    bool startsStatement(qsizetype i) const
    {
        const Token &k = at(i);
        const Token *prev = m_prev >= 0 ? &at(m_prev) : nullptr;
        auto prevIs = [&](QStringView w) { return prev && prev->isWord(w); };
        if (k.isWord(u"SELECT")) {
            if (prevIs(u"UNION") || prevIs(u"ALL") || prevIs(u"EXCEPT") || prevIs(u"INTERSECT"))
                return false;
            if (m_kind == u"INSERT")
                return m_sawValues || m_sawSelect;
            if (m_kind == u"CREATE" || m_kind == u"ALTER")
                return !prevIs(u"AS");
            return true;
        }
        if (k.isWord(u"SET"))
            return !(m_kind == u"UPDATE" && !m_sawSet);
        if (k.isWord(u"INSERT") || k.isWord(u"UPDATE") || k.isWord(u"DELETE")) {
            // ON DELETE / ON UPDATE of a foreign key in a definition
            const bool definition = m_kind == u"CREATE" || m_kind == u"ALTER";
            return !(definition && (prevIs(u"ON") || prevIs(u"FOR") || prevIs(u"OF")));
        }
        if (k.isWord(u"GO"))
            return isGoLine(m_t, i);
        // An ELSE outside a CASE opens a statement, but start() then refuses it with a syntax
        // error.
        if (k.isWord(u"ELSE"))
            return m_caseDepth == 0;
        static constexpr QStringView starters[] = {
            u"CREATE",
            u"DROP",
            u"ALTER",
            u"IF",
            u"BEGIN",
            u"COMMIT",
            u"ROLLBACK",
            u"TRUNCATE",
        };
        return isOneOf(k, starters);
    }

    // Closes the open statement, excluding `end`, so a ";" is left out. It does nothing when no
    // statement is open, so repeated ";" produce no empty statements.
    void finish(qsizetype end)
    {
        if (m_open < 0)
            return;
        m_cur.begin = m_open;
        m_cur.end = end;
        m_out.push_back(m_cur);
        m_cur = RawStatement {};
        m_open = -1;
        m_kind.clear();
    }

    // Starts a statement at the keyword `i`; returns the index of the last token consumed.
    qsizetype start(qsizetype i)
    {
        // Resets the per-statement flags. Without this, a VALUES seen in one INSERT would split
        // the next INSERT at its first SELECT.
        m_sawValues = m_sawSelect = m_sawSet = false;
        m_caseDepth = 0;
        m_cur = RawStatement {};
        if (at(i).isWord(u"ELSE"))
            syntaxError(QStringLiteral("ELSE"));
        // IF must be followed by [NOT] EXISTS (...) and then by a body word other than BEGIN or
        // IF. For example, in IF NOT EXISTS (SELECT 1 FROM t) INSERT ..., negate is set, the
        // condition is the bracket contents, and the statement opens at INSERT.
        if (at(i).isWord(u"IF")) {
            qsizetype k = nextSig(m_t, i);
            if (k >= 0 && at(k).isWord(u"NOT")) {
                m_cur.negate = true;
                k = nextSig(m_t, k);
            }
            if (k < 0 || !at(k).isWord(u"EXISTS"))
                syntaxError(QStringLiteral("IF"));
            const qsizetype open = nextSig(m_t, k);
            if (open < 0 || !at(open).isPunct(u"("))
                syntaxError(QStringLiteral("EXISTS"));
            const qsizetype close = matchClose(m_t, open);
            if (close < 0)
                syntaxError(QStringLiteral("("));
            m_cur.conditional = true;
            m_cur.condBegin = open + 1;
            m_cur.condEnd = close;
            const qsizetype body = nextSig(m_t, close);
            if (body < 0 || at(body).kind != Tok::Word || at(body).isWord(u"BEGIN")
                || at(body).isWord(u"IF"))
                syntaxError(body < 0 ? QStringLiteral(")") : at(body).text);
            i = body;
        }
        m_open = i;
        // The kind is stored in upper case, so comparisons with "INSERT", "CREATE" and similar
        // keywords ignore the case of the source.
        m_kind = at(i).text.toUpper();
        m_prev = i;
        // Also notes the opening keyword itself. A statement begun by SELECT or SET therefore
        // already counts that word as seen.
        note(i);
        return i;
    }
};

// Copies tokens [begin, end) with non-significant tokens trimmed from both ends. Index 0 of a
// non-empty result is therefore the statement's first word.
Tokens slice(const Tokens &t, qsizetype begin, qsizetype end)
{
    // trim blanks at both ends
    while (begin < end && !t[size_t(begin)].significant())
        ++begin;
    while (end > begin && !t[size_t(end - 1)].significant())
        --end;
    return Tokens(t.begin() + begin, t.begin() + end);
}

// Returns the upper-case text of a Word token at i. For an index out of range, including -1, or
// for any other kind of token, it returns an empty QString.
QString wordAt(const Tokens &t, qsizetype i)
{
    return i >= 0 && i < qsizetype(t.size()) && t[size_t(i)].kind == Tok::Word
        ? t[size_t(i)].text.toUpper()
        : QString();
}

// Checks that nothing follows the keyword, or that only TRAN or TRANSACTION follows (or WORK when
// allowWork), optionally with a name. For example, ROLLBACK TRAN t1 passes, ROLLBACK TRAN t1 x
// fails, and BEGIN WORK fails.
bool transactionTail(const Tokens &t, qsizetype afterKeyword, bool allowWork)
{
    qsizetype k = nextSig(t, afterKeyword);
    if (k < 0)
        return true;
    const QString w = wordAt(t, k);
    if (w == u"TRAN" || w == u"TRANSACTION" || (allowWork && w == u"WORK")) {
        k = nextSig(t, k);
        if (k >= 0 && (t[size_t(k)].kind == Tok::Word || t[size_t(k)].kind == Tok::Quoted))
            k = nextSig(t, k); // transaction name
        return k < 0;
    }
    return false;
}

// SET options without effect on this engine.
bool isSetOption(const Tokens &t)
{
    // Accepts exactly SET <listed option> ON|OFF with nothing after it. Any other SET, such as SET
    // @x = 1, is translated as a query.
    static const QSet<QString> options = {
        QStringLiteral("NOCOUNT"),
        QStringLiteral("ANSI_NULLS"),
        QStringLiteral("QUOTED_IDENTIFIER"),
        QStringLiteral("ANSI_PADDING"),
        QStringLiteral("ANSI_WARNINGS"),
        QStringLiteral("ARITHABORT"),
        QStringLiteral("XACT_ABORT"),
        QStringLiteral("CONCAT_NULL_YIELDS_NULL"),
        QStringLiteral("NUMERIC_ROUNDABORT"),
        QStringLiteral("IMPLICIT_TRANSACTIONS"),
    };
    const qsizetype opt = nextSig(t, 0);
    if (!options.contains(wordAt(t, opt)))
        return false;
    const qsizetype value = nextSig(t, opt);
    const QString v = wordAt(t, value);
    return (v == u"ON" || v == u"OFF") && nextSig(t, value) < 0;
}

// Dispatches on the first one or two words. t is taken by value so the branches can edit it. GO
// alone gives no step. Each branch shown here appends one step, while CREATE TABLE and ALTER TABLE
// are handed to their own translators together with the output list.
void translateStatement(Tokens t, QList<Step> &out)
{
    const QString first = wordAt(t, 0);
    Step step;
    if (first == u"GO" && t.size() == 1) {
        return;
    }
    if (first == u"SET" && t.size() > 1 && isSetOption(t)) {
        step.kind = Step::Kind::NoOp;
        const qsizetype opt = nextSig(t, 0);
        if (wordAt(t, opt) == u"NOCOUNT")
            step.noCount = wordAt(t, nextSig(t, opt)) == u"ON" ? 1 : 0;
        out.append(step);
        return;
    }
    if (first == u"BEGIN") {
        // A bare BEGIN passes transactionTail because nothing follows it, so the nextSig test is
        // what refuses it.
        if (!transactionTail(t, 0, false) || nextSig(t, 0) < 0)
            syntaxError(QStringLiteral("BEGIN"));
        step.kind = Step::Kind::BeginTransaction;
        out.append(step);
        return;
    }
    if (first == u"COMMIT" || first == u"ROLLBACK") {
        if (!transactionTail(t, 0, true))
            syntaxError(first);
        step.kind = first == u"COMMIT" ? Step::Kind::Commit : Step::Kind::Rollback;
        out.append(step);
        return;
    }
    const QString second = wordAt(t, nextSig(t, 0));
    if (first == u"CREATE" && second == u"TABLE") {
        translateCreateTable(std::move(t), out);
        return;
    }
    if (first == u"ALTER" && second == u"TABLE") {
        translateAlterTable(std::move(t), out);
        return;
    }
    if (first == u"CREATE") {
        // views and indexes: definitions kept in the database
        for (auto it = t.begin(); it != t.end();) {
            if (it->isWord(u"CLUSTERED") || it->isWord(u"NONCLUSTERED"))
                it = t.erase(it);
            else
                ++it;
        }
        rewriteExpression(t, second == u"VIEW" ? Context::View : Context::Definition);
        step.sql = join(t);
        out.append(step);
        return;
    }
    // Every statement not matched above is rewritten in the Query context.
    rewriteExpression(t, Context::Query);
    step.sql = join(t);
    out.append(step);
}

// Brackets nested deeper than the engine's own expression depth limit are refused before the
// rewriters, whose work grows with the depth, see the statement.
constexpr int kMaxNesting = 1000;

// Tracks bracket depth across the whole text and throws once more than 1000 brackets are open at
// the same time. An excess ")" is not checked here; Splitter refuses it.
void checkNesting(const Tokens &t)
{
    int depth = 0;
    for (const Token &k : t) {
        if (k.isPunct(u"(") && ++depth > kMaxNesting)
            throw ErrorVB(kSyntaxError,
                QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the "
                               "query or break it up into smaller queries."));
        if (k.isPunct(u")"))
            --depth;
    }
}

// Tokenizes the text, checks nesting, splits it into statements and translates each one. A
// conditional body must give exactly one Sql step, so IF EXISTS (...) SET NOCOUNT ON is refused
// because its body gives a NoOp. The condition is rewritten as a query and attached to that step.
Batch translateUncached(const QString &text)
{
    const Tokens tokens = tokenize(text);
    checkNesting(tokens);
    Batch batch;
    for (const RawStatement &raw : Splitter(tokens).run()) {
        QList<Step> steps;
        translateStatement(slice(tokens, raw.begin, raw.end), steps);
        if (raw.conditional) {
            if (steps.size() != 1 || steps[0].kind != Step::Kind::Sql)
                syntaxError(QStringLiteral("IF"));
            Tokens cond = slice(tokens, raw.condBegin, raw.condEnd);
            // An empty condition, as in IF EXISTS (), is refused.
            if (cond.empty())
                syntaxError(QStringLiteral("EXISTS"));
            rewriteExpression(cond, Context::Query);
            steps[0].conditionSql = join(cond);
            steps[0].negateCondition = raw.negate;
        }
        batch.steps.append(steps);
    }
    return batch;
}

} // namespace
} // namespace detail

// On a miss, the text is translated and stored. When 2048 entries are already held, the whole
// cache is cleared before the insert. A text whose translation throws is never stored, so it is
// translated again on every call.
Batch translate(const QString &sqlServerText)
{
    // One UI thread uses the translator; the cache is bounded by dropping it when full.
    static QHash<QString, Batch> cache;
    constexpr qsizetype kCacheLimit = 2048;
    const auto it = cache.constFind(sqlServerText);
    if (it != cache.constEnd())
        return it.value();
    Batch batch = detail::translateUncached(sqlServerText);
    if (cache.size() >= kCacheLimit)
        cache.clear();
    cache.insert(sqlServerText, batch);
    return batch;
}

} // namespace ado::dialect
