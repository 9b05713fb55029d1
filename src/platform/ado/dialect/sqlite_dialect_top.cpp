// TOP n [PERCENT] [WITH TIES] of the SQL Server dialect as a LIMIT at the end of its SELECT
// (also in sub-queries and members of UNION, EXCEPT and INTERSECT).
#include "platform/ado/dialect/sqlite_dialect_p.h"
#include "platform/runtime/errorvb.h"

namespace ado::dialect::detail {

namespace {

class TopClauses : Pass
{
public:
    explicit TopClauses(Tokens &t)
        : Pass(t)
    {
    }

    void run()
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

private:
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
};

} // namespace

void rewriteTop(Tokens &t)
{
    TopClauses(t).run();
}

} // namespace ado::dialect::detail
