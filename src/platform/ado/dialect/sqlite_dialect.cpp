// The SQL Server dialect translator: tokenizer, statement boundaries, expression rewrites and
// the translation cache.
#include "platform/ado/dialect/sqlite_dialect.h"
#include "platform/ado/dialect/sqlite_dialect_p.h"
#include "platform/runtime/errorvb.h"

#include <QHash>

namespace ado::dialect {
namespace detail {

namespace {

constexpr long kSyntaxError = -2147217900;

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'@' || c == u'#';
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

} // namespace

void syntaxError(const QString &near)
{
    throw ErrorVB(kSyntaxError, QStringLiteral("Incorrect syntax near '%1'.").arg(near));
}

Tokens tokenize(QStringView s)
{
    Tokens out;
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
    }
    return out;
}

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

qsizetype nextSig(const Tokens &t, qsizetype i)
{
    for (++i; i < qsizetype(t.size()); ++i)
        if (t[size_t(i)].significant())
            return i;
    return -1;
}

qsizetype prevSig(const Tokens &t, qsizetype i)
{
    for (--i; i >= 0; --i)
        if (t[size_t(i)].significant())
            return i;
    return -1;
}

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

QString nameOf(const Token &t)
{
    if (t.kind == Tok::Quoted && t.text.size() >= 2) {
        QString inner = t.text.mid(1, t.text.size() - 2);
        inner.replace(QLatin1String("\"\""), QLatin1String("\""));
        return inner;
    }
    return t.text;
}

QString quoteName(const QString &name)
{
    QString q = name;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

// ---- expression rewrites ------------------------------------------------------------------------

namespace {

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

// Words that end an operand of "+" (clause and operator keywords).
bool isKeyword(const Token &t)
{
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

bool isTermOperator(const Token &t)
{
    if (t.kind != Tok::Punct)
        return false;
    return t.text == u"*" || t.text == u"/" || t.text == u"%" || t.text == u"-" || t.text == u"&"
        || t.text == u"|" || t.text == u"^";
}

bool isUnary(const Token &t)
{
    return t.kind == Tok::Punct && (t.text == u"-" || t.text == u"+" || t.text == u"~");
}

bool isPlainName(const Token &t)
{
    return (t.kind == Tok::Word && !isKeyword(t)) || t.kind == Tok::Quoted;
}

class Rewriter
{
public:
    Rewriter(Tokens &t, Context c)
        : m_t(t)
        , m_context(c)
    {
    }

    void run()
    {
        simpleRewrites();
        concatenation();
        topClauses();
        deleteWithoutFrom();
    }

private:
    Tokens &m_t;
    Context m_context;

    Token &at(qsizetype i) { return m_t[size_t(i)]; }
    const Token &at(qsizetype i) const { return m_t[size_t(i)]; }
    qsizetype size() const { return qsizetype(m_t.size()); }

    void erase(qsizetype from, qsizetype to) // [from, to]
    {
        m_t.erase(m_t.begin() + from, m_t.begin() + to + 1);
    }

    void insertRaw(qsizetype at, const QString &text)
    {
        Token k;
        k.kind = Tok::Raw;
        k.text = text;
        m_t.insert(m_t.begin() + at, std::move(k));
    }

    bool followedByParen(qsizetype i) const
    {
        const qsizetype n = nextSig(m_t, i);
        return n >= 0 && at(n).isPunct(u"(");
    }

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

    void simpleRewrites()
    {
        for (qsizetype i = 0; i < size(); ++i) {
            Token &k = at(i);
            if (k.kind == Tok::String) {
                const qsizetype p = prevSig(m_t, i);
                const bool alias = p >= 0 && (at(p).isWord(u"AS") || at(p).isWord(u"ESCAPE"));
                k.collate = m_context != Context::Definition && !alias;
                continue;
            }
            if (k.kind == Tok::Punct && k.text == u"(") {
                // "(NOLOCK)" after a table name, without WITH.
                const qsizetype close = matchClose(m_t, i);
                const qsizetype p = prevSig(m_t, i);
                if (close > 0 && p >= 0 && isPlainName(at(p)) && isHintGroup(i, close)) {
                    erase(i, close);
                    --i;
                }
                continue;
            }
            if (k.kind != Tok::Word && k.kind != Tok::Quoted)
                continue;
            // dbo. owner prefix
            if (nameOf(k).compare(u"dbo", Qt::CaseInsensitive) == 0) {
                const qsizetype dot = nextSig(m_t, i);
                if (dot >= 0 && at(dot).isPunct(u".")) {
                    erase(i, dot);
                    --i;
                    continue;
                }
            }
            if (k.kind != Tok::Word)
                continue;
            if (k.isWord(u"WITH")) {
                const qsizetype open = nextSig(m_t, i);
                if (open >= 0 && at(open).isPunct(u"(")) {
                    const qsizetype close = matchClose(m_t, open);
                    if (close > 0 && isHintGroup(open, close)) {
                        // Remove "WITH (...)" and the blanks in front of it.
                        qsizetype from = i;
                        while (from > 0 && at(from - 1).kind == Tok::Space)
                            --from;
                        erase(from, close);
                        i = from - 1;
                        continue;
                    }
                }
            } else if (k.isWord(u"ISNULL") && followedByParen(i)) {
                k.text = QStringLiteral("ifnull");
            } else if ((k.isWord(u"LEFT") || k.isWord(u"RIGHT")) && followedByParen(i)) {
                k.text = k.isWord(u"LEFT") ? QStringLiteral("sqlsrv_left")
                                           : QStringLiteral("sqlsrv_right");
            } else if (k.isWord(u"@@IDENTITY")) {
                k.text = QStringLiteral("last_insert_rowid()");
            } else if (k.isWord(u"SCOPE_IDENTITY") && followedByParen(i)) {
                k.text = QStringLiteral("last_insert_rowid");
            } else if (k.isWord(u"GETDATE") && followedByParen(i)) {
                const qsizetype open = nextSig(m_t, i);
                const qsizetype close = nextSig(m_t, open);
                if (close < 0 || !at(close).isPunct(u")"))
                    syntaxError(k.text);
                if (m_context != Context::Query) {
                    // Stored definitions must not depend on functions of this program.
                    k.text = QStringLiteral("strftime");
                    at(open).post = QStringLiteral("'%Y-%m-%d %H:%M:%f','now','localtime'");
                } else {
                    k.text = QStringLiteral("getdate");
                }
            } else if (k.isWord(u"CONVERT") && followedByParen(i)) {
                rewriteConvert(i);
            } else if (k.isWord(u"CAST") && followedByParen(i)) {
                rewriteCast(i);
            }
        }
    }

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
        k.text = u'\'' + type + u'\'';
        return k;
    }

    // The first (with `last`, the final) token between the brackets at `open` and `close`,
    // outside any nested brackets, that `is` accepts; -1 when there is none.
    template<typename Pred>
    qsizetype topLevel(qsizetype open, qsizetype close, Pred is, bool last) const
    {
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
        if (comma < 0 || comma == open + 1)
            syntaxError(at(word).text);
        const QString type = typeText(m_t, open + 1, comma - 1);
        at(word).text = QStringLiteral("sqlsrv_convert");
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
        const qsizetype as = topLevel(
            open, close, [](const Token &k) { return k.isWord(u"AS"); }, true);
        if (as < 0)
            syntaxError(at(word).text);
        const QString type = typeText(m_t, as + 1, close - 1);
        at(word).text = QStringLiteral("sqlsrv_convert");
        // Drop " AS type", keeping the closing parenthesis.
        qsizetype from = as;
        while (from > open + 1 && at(from - 1).kind == Tok::Space)
            --from;
        erase(from, close - 1);
        Token comma;
        comma.kind = Tok::Punct;
        comma.text = QStringLiteral(",");
        Token blank;
        blank.kind = Tok::Space;
        blank.text = QStringLiteral(" ");
        m_t.insert(m_t.begin() + open + 1, { typeLiteral(type), comma, blank });
    }

    // ---- "+" ------------------------------------------------------------------------------

    // Extent of the primary ending at `k` (a bracket group with its function name, a CASE
    // expression, a dotted name or a single operand), or -1.
    qsizetype primaryStartBackward(qsizetype k) const
    {
        const Token &t = at(k);
        qsizetype start = -1;
        if (t.isPunct(u")")) {
            const qsizetype open = matchOpen(m_t, k);
            if (open < 0)
                return -1;
            start = open;
            const qsizetype fn = prevSig(m_t, open);
            if (fn >= 0 && at(fn).kind == Tok::Word && !isKeyword(at(fn)))
                start = fn;
        } else if (t.isWord(u"END")) {
            int depth = 0;
            for (qsizetype i = k; i >= 0; --i) {
                if (at(i).isWord(u"END"))
                    ++depth;
                else if (at(i).isWord(u"CASE") && --depth == 0) {
                    start = i;
                    break;
                }
            }
        } else if (isPlainName(t) || t.kind == Tok::String || t.kind == Tok::Number
            || t.isWord(u"NULL")) {
            start = k;
        } else {
            return -1;
        }
        // a.b.c
        for (;;) {
            const qsizetype dot = prevSig(m_t, start);
            if (dot < 0 || !at(dot).isPunct(u"."))
                break;
            const qsizetype owner = prevSig(m_t, dot);
            if (owner < 0 || !isPlainName(at(owner)))
                break;
            start = owner;
        }
        return start;
    }

    bool isOperandEnd(const Token &t) const
    {
        return isPlainName(t) || t.kind == Tok::String || t.kind == Tok::Number || t.isWord(u"NULL")
            || t.isWord(u"END") || t.isPunct(u")");
    }

    // First token of the "+" operand that ends at `k`, or -1.
    qsizetype termStartBackward(qsizetype k) const
    {
        for (;;) {
            qsizetype start = primaryStartBackward(k);
            if (start < 0)
                return -1;
            // unary signs
            for (;;) {
                const qsizetype p = prevSig(m_t, start);
                if (p < 0 || !isUnary(at(p)))
                    break;
                const qsizetype pp = prevSig(m_t, p);
                if (pp >= 0 && isOperandEnd(at(pp)))
                    break; // a binary operator
                start = p;
            }
            const qsizetype op = prevSig(m_t, start);
            if (op >= 0 && isTermOperator(at(op))) {
                const qsizetype before = prevSig(m_t, op);
                if (before >= 0 && isOperandEnd(at(before))) {
                    k = before;
                    continue;
                }
            }
            return start;
        }
    }

    qsizetype primaryEndForward(qsizetype f) const
    {
        while (f >= 0 && isUnary(at(f)))
            f = nextSig(m_t, f);
        if (f < 0)
            return -1;
        const Token &t = at(f);
        qsizetype end = -1;
        if (t.isPunct(u"(")) {
            end = matchClose(m_t, f);
        } else if (t.isWord(u"CASE")) {
            int depth = 0;
            for (qsizetype i = f; i < size(); ++i) {
                if (at(i).isWord(u"CASE"))
                    ++depth;
                else if (at(i).isWord(u"END") && --depth == 0) {
                    end = i;
                    break;
                }
            }
        } else if (t.kind == Tok::Word && !isKeyword(t) && followedByParen(f)) {
            end = matchClose(m_t, nextSig(m_t, f));
        } else if (isPlainName(t)) {
            end = f;
            for (;;) {
                const qsizetype dot = nextSig(m_t, end);
                if (dot < 0 || !at(dot).isPunct(u"."))
                    break;
                const qsizetype part = nextSig(m_t, dot);
                if (part < 0 || !(isPlainName(at(part)) || at(part).isPunct(u"*")))
                    break;
                end = part;
            }
        } else if (t.kind == Tok::String || t.kind == Tok::Number || t.isWord(u"NULL")) {
            end = f;
        }
        return end;
    }

    // Last token of the operand that starts at `f`, or -1.
    qsizetype termEndForward(qsizetype f) const
    {
        for (;;) {
            const qsizetype end = primaryEndForward(f);
            if (end < 0)
                return -1;
            const qsizetype op = nextSig(m_t, end);
            if (op >= 0 && isTermOperator(at(op))) {
                const qsizetype next = nextSig(m_t, op);
                if (next >= 0 && primaryEndForward(next) >= 0) {
                    f = next;
                    continue;
                }
            }
            return end;
        }
    }

    // An operand made of number literals only (such as 2 * 3).
    bool isNumberTerm(qsizetype s, qsizetype e) const
    {
        for (qsizetype i = s; i >= 0 && i <= e; i = nextSig(m_t, i)) {
            const Token &k = at(i);
            if (!(k.kind == Tok::Number || isTermOperator(k) || isUnary(k) || k.isPunct(u"(")
                    || k.isPunct(u")")))
                return false;
        }
        return true;
    }

    static bool literalIsNumeric(const QString &literal)
    {
        bool ok = false;
        literal.mid(1, literal.size() - 2).trimmed().toDouble(&ok);
        return ok;
    }

    // Whether the operand [s, e] is known to be text: a text literal that is not a number, a
    // call of a text function, or a bracketed expression that is text.
    bool isTextTerm(qsizetype s, qsizetype e) const
    {
        if (s == e)
            return at(s).kind == Tok::String && !literalIsNumeric(at(s).text);
        const Token &first = at(s);
        if (first.isPunct(u"(") && matchClose(m_t, s) == e)
            return isTextRange(nextSig(m_t, s), prevSig(m_t, e));
        if (first.kind == Tok::Word && followedByParen(s)
            && matchClose(m_t, nextSig(m_t, s)) == e) {
            static const QSet<QString> textFunctions = {
                QStringLiteral("ltrim"),
                QStringLiteral("rtrim"),
                QStringLiteral("trim"),
                QStringLiteral("upper"),
                QStringLiteral("lower"),
                QStringLiteral("substring"),
                QStringLiteral("substr"),
                QStringLiteral("sqlsrv_left"),
                QStringLiteral("sqlsrv_right"),
                QStringLiteral("replace"),
                QStringLiteral("replicate"),
                QStringLiteral("space"),
                QStringLiteral("char"),
                QStringLiteral("nchar"),
                QStringLiteral("str"),
                QStringLiteral("stuff"),
                QStringLiteral("reverse"),
                QStringLiteral("quotename"),
            };
            const QString name = first.text.toLower();
            if (textFunctions.contains(name))
                return true;
            const qsizetype open = nextSig(m_t, s);
            if (name == u"sqlsrv_convert") {
                const qsizetype type = nextSig(m_t, open);
                const QString t = at(type).text.toUpper();
                return t.startsWith(u"'VARCHAR") || t.startsWith(u"'NVARCHAR")
                    || t.startsWith(u"'CHAR") || t.startsWith(u"'NCHAR") || t.startsWith(u"'TEXT")
                    || t.startsWith(u"'NTEXT");
            }
            if (name == u"ifnull" || name == u"coalesce") {
                // text when an argument is text
                qsizetype argStart = nextSig(m_t, open);
                int depth = 0;
                for (qsizetype i = argStart; i >= 0 && i <= e; i = nextSig(m_t, i)) {
                    const Token &k = at(i);
                    if (k.isPunct(u"("))
                        ++depth;
                    else if (k.isPunct(u")"))
                        --depth;
                    if ((depth == 0 && k.isPunct(u",")) || (depth < 0)) {
                        const qsizetype argEnd = prevSig(m_t, i);
                        if (argStart >= 0 && argEnd >= argStart && isTextTerm(argStart, argEnd))
                            return true;
                        argStart = nextSig(m_t, i);
                        if (depth < 0)
                            break;
                    }
                }
            }
        }
        return false;
    }

    // Whether an expression [s, e] is text: one of its "+" operands at its own level is text.
    bool isTextRange(qsizetype s, qsizetype e) const
    {
        if (s < 0 || e < s)
            return false;
        int depth = 0;
        qsizetype partStart = s;
        bool anyPlus = false;
        for (qsizetype i = s; i <= e; ++i) {
            const Token &k = at(i);
            if (k.isPunct(u"("))
                ++depth;
            else if (k.isPunct(u")"))
                --depth;
            else if (depth == 0 && k.isPunct(u"+") && i > s) {
                anyPlus = true;
                const qsizetype pe = prevSig(m_t, i);
                if (pe >= partStart && isTextTerm(partStart, pe))
                    return true;
                partStart = nextSig(m_t, i);
            }
        }
        if (!anyPlus)
            return isTextTerm(s, e);
        return partStart >= 0 && partStart <= e && isTextTerm(partStart, e);
    }

    bool isCompound(qsizetype s, qsizetype e) const
    {
        const qsizetype end = primaryEndForward(s);
        return end != e || isUnary(at(s));
    }

    // "+" becomes "||" next to a text operand, stays "+" between number literals, and is
    // otherwise decided when the statement runs (sqlsrv_add).
    void concatenation()
    {
        std::vector<bool> done(size_t(size()), false);
        for (qsizetype i = 0; i < size(); ++i) {
            if (!at(i).isPunct(u"+") || done[size_t(i)])
                continue;
            const qsizetype leftEnd = prevSig(m_t, i);
            if (leftEnd < 0 || !isOperandEnd(at(leftEnd)))
                continue; // unary
            const qsizetype leftStart = termStartBackward(leftEnd);
            if (leftStart < 0)
                continue;
            struct Term
            {
                qsizetype s, e;
            };
            std::vector<Term> terms { { leftStart, leftEnd } };
            std::vector<qsizetype> pluses;
            qsizetype plus = i;
            for (;;) {
                const qsizetype f = nextSig(m_t, plus);
                const qsizetype e = f >= 0 ? termEndForward(f) : -1;
                if (e < 0)
                    break;
                pluses.push_back(plus);
                done[size_t(plus)] = true;
                terms.push_back({ f, e });
                const qsizetype n = nextSig(m_t, e);
                if (n < 0 || !at(n).isPunct(u"+"))
                    break;
                plus = n;
            }
            if (pluses.empty())
                continue;
            bool allNumbers = true;
            for (const Term &t : terms)
                allNumbers = allNumbers && isNumberTerm(t.s, t.e);
            if (allNumbers)
                continue;
            bool accText = isTextTerm(terms[0].s, terms[0].e);
            for (size_t k = 0; k < pluses.size(); ++k) {
                const Term &right = terms[k + 1];
                Token &p = at(pluses[k]);
                p.replaced = true;
                if (accText || isTextTerm(right.s, right.e)) {
                    p.repl = QStringLiteral("||");
                    if (k == 0 && isCompound(terms[0].s, terms[0].e)) {
                        at(terms[0].s).pre.prepend(u'(');
                        at(terms[0].e).post.append(u')');
                    }
                    if (isCompound(right.s, right.e)) {
                        at(right.s).pre.prepend(u'(');
                        at(right.e).post.append(u')');
                    }
                    accText = true;
                } else {
                    p.repl = QStringLiteral(",");
                    at(terms[0].s).pre.prepend(QLatin1String("sqlsrv_add("));
                    at(right.e).post.append(u')');
                }
            }
        }
    }

    // ---- TOP ----------------------------------------------------------------------------------

    // Index just past the SELECT starting at `select`, and whether a compound operator
    // (UNION, EXCEPT, INTERSECT) follows it at its level.
    qsizetype selectEnd(qsizetype select, bool &compound) const
    {
        int depth = 0;
        compound = false;
        for (qsizetype i = select + 1; i < size(); ++i) {
            const Token &k = at(i);
            if (k.isPunct(u"("))
                ++depth;
            else if (k.isPunct(u")")) {
                if (--depth < 0)
                    return i;
            } else if (depth == 0
                && (k.isWord(u"UNION") || k.isWord(u"EXCEPT") || k.isWord(u"INTERSECT"))) {
                compound = true;
                return i;
            } else if (depth == 0 && k.isPunct(u";")) {
                return i;
            }
        }
        return size();
    }

    void topClauses()
    {
        for (qsizetype i = size() - 1; i >= 0; --i) {
            if (!at(i).isWord(u"SELECT"))
                continue;
            qsizetype top = nextSig(m_t, i);
            if (top >= 0 && (at(top).isWord(u"DISTINCT") || at(top).isWord(u"ALL")))
                top = nextSig(m_t, top);
            if (top < 0 || !at(top).isWord(u"TOP"))
                continue;
            qsizetype countFrom = nextSig(m_t, top);
            if (countFrom < 0)
                syntaxError(QStringLiteral("TOP"));
            qsizetype countTo = countFrom;
            if (at(countFrom).isPunct(u"(")) {
                countTo = matchClose(m_t, countFrom);
                if (countTo < 0)
                    syntaxError(QStringLiteral("TOP"));
            } else if (at(countFrom).kind != Tok::Number && at(countFrom).kind != Tok::Word) {
                syntaxError(QStringLiteral("TOP"));
            }
            const QString count = join(m_t, countFrom, countTo + 1);
            qsizetype last = countTo;
            bool percent = false;
            qsizetype n = nextSig(m_t, last);
            if (n >= 0 && at(n).isWord(u"PERCENT")) {
                percent = true;
                last = n;
                n = nextSig(m_t, last);
            }
            if (n >= 0 && at(n).isWord(u"WITH")) {
                const qsizetype ties = nextSig(m_t, n);
                if (ties >= 0 && at(ties).isWord(u"TIES"))
                    last = ties; // ties are not kept apart here
            }
            // Remove "TOP n [PERCENT]" with the blanks that follow it.
            qsizetype to = last;
            while (to + 1 < size() && at(to + 1).kind == Tok::Space)
                ++to;
            erase(top, to);

            bool compound = false;
            const qsizetype end = selectEnd(i, compound);
            {
                // a later member of UNION / EXCEPT / INTERSECT
                qsizetype p = prevSig(m_t, i);
                if (p >= 0 && at(p).isWord(u"ALL"))
                    p = prevSig(m_t, p);
                if (p >= 0
                    && (at(p).isWord(u"UNION") || at(p).isWord(u"EXCEPT")
                        || at(p).isWord(u"INTERSECT")))
                    compound = true;
            }
            // The limit goes before trailing blanks and comments (a "--" comment would hide it).
            qsizetype insertAt = end;
            while (insertAt > i + 1 && !at(insertAt - 1).significant())
                --insertAt;
            QString limit;
            if (!percent) {
                limit = QStringLiteral(" LIMIT ") + count;
            } else {
                bool ok = false;
                const double p = count.toDouble(&ok);
                if (ok && p >= 100)
                    limit.clear();
                else {
                    // ceiling(rows * p / 100), as SQL Server rounds a percentage up
                    const QString body = join(m_t, i, insertAt);
                    limit = QStringLiteral(" LIMIT (SELECT CAST(c AS INTEGER) + (c > CAST(c AS "
                                           "INTEGER)) FROM (SELECT COUNT(*) * (%1) / 100.0 AS c "
                                           "FROM (%2)))")
                                .arg(count, body);
                }
            }
            if (limit.isEmpty())
                continue;
            if (compound) {
                insertRaw(insertAt, limit + u')');
                insertRaw(i, QStringLiteral("SELECT * FROM ("));
            } else {
                insertRaw(insertAt, limit);
            }
        }
    }

    // DELETE t WHERE ... -> DELETE FROM t WHERE ...
    void deleteWithoutFrom()
    {
        const qsizetype first = nextSig(m_t, -1);
        if (first < 0 || !at(first).isWord(u"DELETE"))
            return;
        const qsizetype n = nextSig(m_t, first);
        if (n >= 0 && !at(n).isWord(u"FROM") && isPlainName(at(n)))
            at(n).pre.prepend(QLatin1String("FROM "));
    }
};

} // namespace

void rewriteExpression(Tokens &t, Context context)
{
    Rewriter(t, context).run();
}

// ---- statements ---------------------------------------------------------------------------------

namespace {

struct RawStatement
{
    qsizetype begin = 0, end = 0; // body tokens [begin, end)
    bool conditional = false;
    bool negate = false;
    qsizetype condBegin = 0, condEnd = 0;
};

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

class Splitter
{
public:
    explicit Splitter(const Tokens &t)
        : m_t(t)
    {
    }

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
            if (depth == 0 && k.kind == Tok::Word && (m_open < 0 || startsStatement(i))) {
                finish(i);
                i = start(i);
                continue;
            }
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
                note(i);
            }
            m_prev = i;
        }
        if (depth > 0)
            syntaxError(QStringLiteral("("));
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
        m_sawValues = m_sawSelect = m_sawSet = false;
        m_caseDepth = 0;
        m_cur = RawStatement {};
        if (at(i).isWord(u"ELSE"))
            syntaxError(QStringLiteral("ELSE"));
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
        m_kind = at(i).text.toUpper();
        m_prev = i;
        note(i);
        return i;
    }
};

Tokens slice(const Tokens &t, qsizetype begin, qsizetype end)
{
    // trim blanks at both ends
    while (begin < end && !t[size_t(begin)].significant())
        ++begin;
    while (end > begin && !t[size_t(end - 1)].significant())
        --end;
    return Tokens(t.begin() + begin, t.begin() + end);
}

QString wordAt(const Tokens &t, qsizetype i)
{
    return i >= 0 && i < qsizetype(t.size()) && t[size_t(i)].kind == Tok::Word
        ? t[size_t(i)].text.toUpper()
        : QString();
}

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

void translateStatement(Tokens t, QList<Step> &out)
{
    const QString first = wordAt(t, 0);
    Step step;
    if (first == u"GO" && t.size() == 1) {
        return;
    }
    if (first == u"SET" && t.size() > 1 && isSetOption(t)) {
        step.kind = Step::Kind::NoOp;
        out.append(step);
        return;
    }
    if (first == u"BEGIN") {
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
    rewriteExpression(t, Context::Query);
    step.sql = join(t);
    out.append(step);
}

Batch translateUncached(const QString &text)
{
    const Tokens tokens = tokenize(text);
    Batch batch;
    for (const RawStatement &raw : Splitter(tokens).run()) {
        QList<Step> steps;
        translateStatement(slice(tokens, raw.begin, raw.end), steps);
        if (raw.conditional) {
            if (steps.size() != 1 || steps[0].kind != Step::Kind::Sql)
                syntaxError(QStringLiteral("IF"));
            Tokens cond = slice(tokens, raw.condBegin, raw.condEnd);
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
