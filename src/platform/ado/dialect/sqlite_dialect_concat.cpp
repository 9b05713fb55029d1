// Text concatenation: "+" of the SQL Server dialect becomes "||" between text operands, stays
// "+" between numbers, and is otherwise decided when the statement runs (sqlsrv_add).
#include "platform/ado/dialect/sqlite_dialect_p.h"
#include "platform/runtime/errorvb.h"

#include <QSet>

namespace ado::dialect::detail {

namespace {

// These operators stay inside one "+" operand: a term extends across them. For example, a - b + c
// has the operands "a - b" and "c".
bool isTermOperator(const Token &t)
{
    if (t.kind != Tok::Punct)
        return false;
    return t.text == u"*" || t.text == u"/" || t.text == u"%" || t.text == u"-" || t.text == u"&"
        || t.text == u"|" || t.text == u"^";
}

// These signs may stand before an operand. Whether a given one is a sign or a binary operator is
// decided by the token before it.
bool isUnary(const Token &t)
{
    return t.kind == Tok::Punct && (t.text == u"-" || t.text == u"+" || t.text == u"~");
}

// Visits each "+" from left to right. For each one, it collects the whole chain of operands joined
// by "+" at that point and rewrites it. Only the replaced, repl, pre and post fields of existing
// tokens are changed, so the token indexes stay valid throughout the pass.
class Concatenation : Pass
{
public:
    explicit Concatenation(Tokens &t)
        : Pass(t)
    {
    }

    // "+" becomes "||" next to a text operand, stays "+" between number literals, and is
    // otherwise decided when the statement runs (sqlsrv_add).
    void run()
    {
        // Marks each "+" already handled inside an earlier chain, so it is not taken as the start
        // of a new chain.
        std::vector<bool> done(size_t(size()), false);
        for (qsizetype i = 0; i < size(); ++i) {
            if (!at(i).isPunct(u"+") || done[size_t(i)])
                continue;
            const qsizetype leftEnd = prevSig(m_t, i);
            // A "+" with no operand end before it is a sign and is left alone.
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
            // When no right operand could be parsed, the "+" is left unchanged.
            if (pluses.empty())
                continue;
            bool allNumbers = true;
            for (const Term &t : terms)
                allNumbers = allNumbers && isNumberTerm(t.s, t.e);
            // A chain made only of number literals, such as 1 + 2 * 3, keeps its "+".
            if (allNumbers)
                continue;
            // Once the running result is text, every later "+" becomes "||". For n + m + k, each
            // "+" wraps the chain so far, giving sqlsrv_add(sqlsrv_add(n , m) , k). For n + m +
            // 'a', the result is sqlsrv_add(n , m) || 'a'.
            bool accText = isTextTerm(terms[0].s, terms[0].e);
            for (size_t k = 0; k < pluses.size(); ++k) {
                const Term &right = terms[k + 1];
                Token &p = at(pluses[k]);
                p.replaced = true;
                if (accText || isTextTerm(right.s, right.e)) {
                    p.repl = QStringLiteral("||");
                    // In SQLite, "||" binds tighter than * / - and the other term operators. An
                    // operand such as a * b or -x is therefore bracketed so that it stays one
                    // operand.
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
                    // This "+" becomes the comma of a sqlsrv_add call. The call opens before the
                    // first operand of the chain and closes after this right operand.
                    p.repl = QStringLiteral(",");
                    at(terms[0].s).pre.prepend(QLatin1String("sqlsrv_add("));
                    at(right.e).post.append(u')');
                }
            }
        }
    }

private:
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
            // A non-keyword word before "(" is a function name, so LTRIM(x) forms one primary.
            // After a keyword such as IN, the bracket group stands alone.
            const qsizetype fn = prevSig(m_t, open);
            if (fn >= 0 && at(fn).kind == Tok::Word && !isKeyword(at(fn)))
                start = fn;
        } else if (t.isWord(u"END")) {
            // Walks backward counting END and CASE words to pair this END with the CASE that opens
            // it, across any nested CASE expressions.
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

    // These tokens can end an operand. This is what tells a binary "+" or "-" apart from a sign.
    bool isOperandEnd(const Token &t) const
    {
        return isPlainName(t) || t.kind == Tok::String || t.kind == Tok::Number || t.isWord(u"NULL")
            || t.isWord(u"END") || t.isPunct(u")");
    }

    // First token of the "+" operand that ends at `k`, or -1.
    qsizetype termStartBackward(qsizetype k) const
    {
        // Extends the operand to the left across term operators. For x * -y + z, at the "+" it
        // finds y, takes the "-" as a sign because "*" precedes it, then crosses "*" to x, and
        // returns x.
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

    // Skips any leading signs, then returns the last token of a bracket group, a CASE...END, a
    // function call, a dotted name (which may end in .*), or a single literal. It returns -1 for
    // anything else.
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
            // Counts as text when the first argument is a literal naming a character type, such as
            // 'VARCHAR(10)'.
            if (name == u"sqlsrv_convert") {
                const qsizetype type = nextSig(m_t, open);
                const QString t = at(type).text.toUpper();
                return t.startsWith(u"'VARCHAR") || t.startsWith(u"'NVARCHAR")
                    || t.startsWith(u"'CHAR") || t.startsWith(u"'NCHAR") || t.startsWith(u"'TEXT")
                    || t.startsWith(u"'NTEXT");
            }
            // Walks the call's arguments at its own bracket level. The closing ")" drives depth
            // below zero, which ends the last argument. For example, ifnull(x, 'none') counts as
            // text because of its second argument.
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
        // Splits the expression at its own-level "+" signs. A leading "+" at s is skipped as a
        // sign. The expression is text as soon as any part is text, so ('a' + x) counts as text
        // and (n + 1) does not.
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

    // An operand is compound when it is more than one primary or starts with a sign. So a * b and
    // -x are compound, while f(x) is not.
    bool isCompound(qsizetype s, qsizetype e) const
    {
        const qsizetype end = primaryEndForward(s);
        return end != e || isUnary(at(s));
    }
};

} // namespace

// Runs a single Concatenation pass, which edits t in place.
void rewriteConcatenation(Tokens &t)
{
    Concatenation(t).run();
}

} // namespace ado::dialect::detail
