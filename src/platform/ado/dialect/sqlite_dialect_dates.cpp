// Date texts in statements: a text that reads as a date (other than the stored form) put into a
// column (INSERT ... VALUES, UPDATE ... SET) or compared with an operand (=, <>, <, >, <=, >=,
// BETWEEN) is handed to a function that decides when the statement runs, on the column's type or
// the operand's value, whether SQL Server would read it as a date.
#include "platform/ado/dialect/sqlite_dialect_p.h"

#include <QRegularExpression>
#include <QSet>

namespace ado::dialect::detail {

namespace {

// d/m/y, y/m/d or yyyymmdd with an optional time; "yyyy-mm-dd..." is already the stored form.
bool isDateText(const Token &k)
{
    // The quotes are part of the token text and are matched here. Both forms take an optional time
    // part with an optional AM/PM in any case. For example '3/14/2024 10:30 pm' and '20240314'
    // match. '2024-03-14' does not: its first part has four digits, and the year-first form
    // accepts only '/' or '.' between parts.
    static const QRegularExpression re(
        QStringLiteral(
            R"(^'\s*(\d{1,2}[-/.]\d{1,2}[-/.]\d{1,4}|\d{4}[/.]\d{1,2}[/.]\d{1,2}|\d{8})([ T]\d[\d:. ]*(AM|PM)?)?\s*'$)"),
        QRegularExpression::CaseInsensitiveOption);
    // The token kind is tested first, so the pattern runs only on string tokens.
    return k.kind == Tok::String && re.match(k.text).hasMatch();
}

bool isComparison(const Token &k)
{
    // Both spellings of "not equal" count as a comparison.
    static constexpr QStringView ops[] = { u"=", u"<>", u"!=", u"<", u">", u"<=", u">=" };
    if (k.kind != Tok::Punct)
        return false;
    for (const QStringView op : ops)
        if (k.text == op)
            return true;
    return false;
}

QString sqlText(const QString &s)
{
    // Builds a single-quoted SQL literal and doubles any embedded apostrophe, so O'Brien becomes
    // 'O''Brien'. The string is copied first because replace works in place.
    return u'\'' + QString(s).replace(u'\'', QLatin1String("''")) + u'\'';
}

// Rewrites one statement's tokens in place. First, date texts that are INSERT values or UPDATE
// assignments are wrapped in sqlsrv_datestore with their table and column. Then any other date
// text that stands next to a comparison is wrapped in sqlsrv_datearg together with its operand.
// m_done ties the two phases together.
class DateTexts : Pass
{
public:
    explicit DateTexts(Tokens &t)
        : Pass(t)
    {
    }

    void run()
    {
        // Searching from -1 gives the first significant token. A negative result means the
        // statement has none, and nothing is rewritten.
        const qsizetype first = nextSig(m_t, -1);
        if (first < 0)
            return;
        if (at(first).isWord(u"INSERT"))
            insertValues(first);
        else if (at(first).isWord(u"UPDATE"))
            updateSet(first);
        // This scan runs after the INSERT/UPDATE handling, so that literals already passed to
        // store() are found in m_done and are not wrapped a second time.
        for (qsizetype i = 0; i < size(); ++i)
            if (isDateText(at(i)) && !m_done.contains(i))
                comparison(i);
    }

private:
    // Indices of literal tokens already wrapped by store() or comparison().
    QSet<qsizetype> m_done;

    void store(qsizetype literal, const QString &table, const QString &column)
    {
        Token &k = at(literal);
        // The call opens before any existing prefix text, so that text ends up inside the call.
        // For example, table Orders, column 'Shipped' and '1/2/2024' become
        // sqlsrv_datestore('Orders', 'Shipped', '1/2/2024'). `column` arrives already as SQL text:
        // a quoted name or a position number.
        k.pre = QStringLiteral("sqlsrv_datestore(") + sqlText(table) + QStringLiteral(", ") + column
            + QStringLiteral(", ") + k.pre;
        k.post += u')';
        k.collate = false;
        m_done.insert(literal);
    }

    // A single date text between `from` and `to` (exclusive), or -1.
    qsizetype loneDateText(qsizetype from, qsizetype to) const
    {
        const qsizetype a = nextSig(m_t, from);
        // `from` is the separator before the item, so the first significant token after it is the
        // item's first token.
        if (a < 0 || a >= to || !isDateText(at(a)))
            return -1;
        const qsizetype b = nextSig(m_t, a);
        // The item must hold the date text alone. If '1/2/2024' + 1 is the item, b lands on '+'
        // rather than on `to`, and the result is -1.
        return b == to ? a : -1;
    }

    // INSERT [INTO] t [(c1, ...)] VALUES (v1, ...)[, (...)]
    void insertValues(qsizetype insert)
    {
        qsizetype k = nextSig(m_t, insert);
        if (k >= 0 && at(k).isWord(u"INTO"))
            k = nextSig(m_t, k);
        // A table that is not a plain name stops the rewrite for the whole statement.
        if (k < 0 || !isPlainName(at(k)))
            return;
        const QString table = nameOf(at(k));
        QStringList columns;
        k = nextSig(m_t, k);
        if (k >= 0 && at(k).isPunct(u"(")) {
            const qsizetype close = matchClose(m_t, k);
            if (close < 0)
                return;
            // Every plain-name token inside the column list is collected in order; the commas are
            // skipped because they are not names.
            for (qsizetype c = k + 1; c < close; ++c)
                if (isPlainName(at(c)))
                    columns << nameOf(at(c));
            k = nextSig(m_t, close);
        }
        if (k < 0 || !at(k).isWord(u"VALUES"))
            return;
        // Each pass handles one parenthesised row. A multi-row VALUES moves on through the comma
        // after each row's close; anything else ends the loop.
        for (qsizetype open = nextSig(m_t, k); open >= 0 && at(open).isPunct(u"(");) {
            const qsizetype close = matchClose(m_t, open);
            if (close < 0)
                return;
            // `position` counts the values of the row from 0. `start` is the separator before the
            // current value, which is the opening parenthesis at first.
            int position = 0;
            qsizetype start = open;
            int depth = 0;
            // The loop runs up to and including `close`, so the last value ends there. The `c <
            // close` test keeps the row's own closing parenthesis from lowering the depth, so it
            // reaches the separator branch instead.
            for (qsizetype c = open + 1; c <= close; ++c) {
                if (at(c).isPunct(u"("))
                    ++depth;
                else if (at(c).isPunct(u")") && c < close)
                    --depth;
                else if (depth == 0 && (c == close || at(c).isPunct(u","))) {
                    const qsizetype lit = loneDateText(start, c);
                    if (lit >= 0)
                        store(lit, table,
                            position < columns.size() ? sqlText(columns[position])
                                                      : QString::number(position + 1));
                    ++position;
                    start = c;
                }
            }
            const qsizetype comma = nextSig(m_t, close);
            if (comma < 0 || !at(comma).isPunct(u","))
                return;
            open = nextSig(m_t, comma);
        }
    }

    // UPDATE t SET c = v [, ...] [FROM ...] [WHERE ...]
    void updateSet(qsizetype update)
    {
        const qsizetype name = nextSig(m_t, update);
        if (name < 0 || !isPlainName(at(name)))
            return;
        const QString table = nameOf(at(name));
        const qsizetype set = nextSig(m_t, name);
        if (set < 0 || !at(set).isWord(u"SET"))
            return;
        int depth = 0;
        qsizetype start = set;
        // `c` may reach size(), so that an assignment running to the end of the tokens is still
        // closed. When c == size(), short-circuiting keeps at() from being called.
        for (qsizetype c = nextSig(m_t, set); c >= 0 && c <= size(); ++c) {
            const bool end = c == size()
                || (depth == 0
                    && (at(c).isWord(u"FROM") || at(c).isWord(u"WHERE") || at(c).isPunct(u",")));
            if (end) {
                assignment(start, c, table);
                // FROM, WHERE or the end of the tokens ends the SET list. Only a comma at depth 0
                // leads to another assignment.
                if (c == size() || !at(c).isPunct(u","))
                    return;
                start = c;
            } else if (at(c).isPunct(u"(")) {
                ++depth;
            } else if (at(c).isPunct(u")")) {
                --depth;
            }
        }
    }

    // [alias.]column = 'date text' between `from` and `to` (exclusive).
    void assignment(qsizetype from, qsizetype to, const QString &table)
    {
        const qsizetype eq = [&] {
            // Finds the first '=' after the SET keyword or after the comma that opens this
            // assignment.
            for (qsizetype c = from + 1; c < to; ++c)
                if (at(c).isPunct(u"="))
                    return c;
            return qsizetype(-1);
        }();
        if (eq < 0)
            return;
        // For alias.column, the token before '=' is the column part after the dot.
        const qsizetype column = prevSig(m_t, eq);
        const qsizetype lit = loneDateText(eq, to);
        // `column > from` keeps the name inside this assignment, so a bare "= 'date'" right after
        // SET or a comma is skipped.
        if (column > from && isPlainName(at(column)) && lit >= 0)
            store(lit, table, sqlText(nameOf(at(column))));
    }

    // The operand next to the date text at `literal` through a comparison or BETWEEN.
    void comparison(qsizetype literal)
    {
        const qsizetype p = prevSig(m_t, literal);
        const qsizetype n = nextSig(m_t, literal);
        qsizetype s = -1, e = -1;
        // A date on the right of an operator takes the operand before the operator. After BETWEEN
        // it is the low bound. After AND, the branch checks that a string and BETWEEN come before
        // it, so in d BETWEEN '1/1/2024' AND '12/31/2024' the high bound also pairs with d. A date
        // on the left takes the operand after the operator.
        if (p >= 0 && isComparison(at(p))) {
            e = prevSig(m_t, p);
            s = e >= 0 ? operandStart(e) : -1;
        } else if (p >= 0 && at(p).isWord(u"BETWEEN")) {
            e = prevSig(m_t, p);
            s = e >= 0 ? operandStart(e) : -1;
        } else if (p >= 0 && at(p).isWord(u"AND")) {
            const qsizetype low = prevSig(m_t, p);
            const qsizetype between = low >= 0 ? prevSig(m_t, low) : -1;
            if (between >= 0 && at(low).kind == Tok::String && at(between).isWord(u"BETWEEN")) {
                e = prevSig(m_t, between);
                s = e >= 0 ? operandStart(e) : -1;
            }
        } else if (n >= 0 && isComparison(at(n))) {
            s = nextSig(m_t, n);
            e = s >= 0 ? operandEnd(s) : -1;
        }
        // Nothing is rewritten unless both ends of a qualifying operand were found and neither end
        // token already carries attached text.
        if (s < 0 || e < 0 || !at(s).pre.isEmpty() || !at(e).post.isEmpty())
            return;
        Token &k = at(literal);
        // The operand's text is copied into the call, so x.d > '1/2/2024' becomes x.d >
        // sqlsrv_datearg(x.d, '1/2/2024') COLLATE SQLSERVER. The closing text goes before any
        // existing suffix.
        k.pre = QStringLiteral("sqlsrv_datearg(") + join(m_t, s, e + 1) + QStringLiteral(", ");
        k.collate = false;
        k.post = QStringLiteral(") COLLATE SQLSERVER") + k.post;
        m_done.insert(literal);
    }

    // Start of a [a.]name or a function call ending at `e`, or -1.
    qsizetype operandStart(qsizetype e) const
    {
        // A call is traced back from its closing parenthesis to the name before the opening one.
        // That name must be a non-keyword word, so a bare parenthesised expression yields -1.
        if (at(e).isPunct(u")")) {
            const qsizetype open = matchOpen(m_t, e);
            const qsizetype fn = open > 0 ? prevSig(m_t, open) : -1;
            if (fn < 0 || at(fn).kind != Tok::Word || isKeyword(at(fn)))
                return -1;
            e = fn;
        } else if (!isPlainName(at(e))) {
            return -1;
        }
        qsizetype s = e;
        // Walks back over dotted qualifiers while each one is a plain name, so s.t.col returns the
        // index of s.
        for (;;) {
            const qsizetype dot = prevSig(m_t, s);
            const qsizetype owner = dot >= 0 ? prevSig(m_t, dot) : -1;
            if (owner < 0 || !at(dot).isPunct(u".") || !isPlainName(at(owner)))
                return s;
            s = owner;
        }
    }

    // End of a [a.]name or a function call starting at `s`, or -1.
    qsizetype operandEnd(qsizetype s) const
    {
        // Moves forward over .name parts. A call returns its closing parenthesis, and a dot not
        // followed by a plain name returns -1.
        if (!isPlainName(at(s)))
            return -1;
        qsizetype e = s;
        for (;;) {
            const qsizetype n = nextSig(m_t, e);
            if (n >= 0 && at(n).isPunct(u".")) {
                const qsizetype name = nextSig(m_t, n);
                if (name < 0 || !isPlainName(at(name)))
                    return -1;
                e = name;
            } else if (n >= 0 && at(n).isPunct(u"(")) {
                return matchClose(m_t, n);
            } else {
                return e;
            }
        }
    }
};

} // namespace

void rewriteDateTexts(Tokens &t)
{
    DateTexts(t).run();
}

} // namespace ado::dialect::detail
