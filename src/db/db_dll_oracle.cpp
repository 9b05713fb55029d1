// Rewriting of the SQL Server dialect into Oracle's, and the script runner of Oracle
// connections. Purely textual: every search is a case-insensitive search for a fixed text and
// every replacement replaces all occurrences.
#include "db/db_dll.h"

#include "outside/koruval2/funciones.h"
#include "platform/ado/connection.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/text.h"

#include <array>

namespace {

constexpr auto CI = Qt::CaseInsensitive;

// The statement keywords at which a script is cut, in the order they are tried.
const std::array<QString, 12> &scriptKeywords()
{
    static const std::array<QString, 12> k = {
        QStringLiteral("INSERT "),
        QStringLiteral("DELETE "),
        QStringLiteral("UPDATE "),
        QStringLiteral("CREATE "),
        QStringLiteral("DROP "),
        QStringLiteral("ALTER "),
        QStringLiteral("SET TRANSACTION"),
        QStringLiteral("COMMIT"),
        QStringLiteral("ROLLBACK"),
        QStringLiteral("IF NOT EXIST"),
        QStringLiteral("IF EXIST"),
        QStringLiteral("GRANT "),
    };
    return k;
}

// Smallest position (0-based) from `from` on at which a keyword occurs, -1 when none.
qsizetype firstKeyword(const QString &script, qsizetype from)
{
    qsizetype best = -1;
    for (const QString &k : scriptKeywords()) {
        const qsizetype p = script.indexOf(k, from, CI);
        if (p >= 0 && (best < 0 || p < best))
            best = p;
    }
    return best;
}

// TOP n becomes a ROWNUM limit placed in front of the grouping or ordering tail.
QString topToRownum(const QString &valor)
{
    const qsizetype p = valor.indexOf(QLatin1String("top"), 0, CI);
    const QString head = valor.left(p);
    const QString rest = rt::Trim(valor.mid(p + 3));
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    if (blank < 0) // the statement ends right after the limit
        throw ErrorVB(rt::err::InvalidCall);
    const QString limit = rest.left(blank);
    QString columns = rest.mid(blank + 1);

    QString grouping;
    QString ordering;
    const qsizetype g = valor.indexOf(QLatin1String(" GROUP BY "), 0, CI);
    if (g >= 0) {
        grouping = valor.mid(g);
    } else {
        const qsizetype o = valor.indexOf(QLatin1String("ORDER BY "), 0, CI);
        if (o >= 0)
            ordering = valor.mid(o);
    }

    const QString clause = valor.contains(QLatin1String(" WHERE "), CI)
        ? QStringLiteral(" AND ROWNUM <= ") + limit
        : QStringLiteral(" WHERE ROWNUM <= ") + limit;

    for (const QString &tail : { grouping, ordering }) {
        const QString t = rt::Trim(tail);
        if (!t.isEmpty())
            columns.replace(t, QStringLiteral(" "), CI);
    }
    const QString sp = QStringLiteral(" ");
    return head + sp + columns + sp + clause + sp + grouping + sp + ordering;
}

// Text literals that hold a date become TO_DATE calls with the day/month/year format.
QString datesToToDate(const QString &w)
{
    QString copy = w;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = w.indexOf(QLatin1Char('\''), pos);
        if (open < 0)
            break;
        const qsizetype close = w.indexOf(QLatin1Char('\''), open + 1);
        if (close < 0) // a literal without its closing apostrophe
            throw ErrorVB(rt::err::InvalidCall);
        const QString literal = w.mid(open + 1, close - open - 1);
        pos = close + 1;
        const std::optional<rt::OleDate> date = rt::parseDate(literal);
        // A time without a date is not a date literal.
        if (!date || static_cast<long long>(date->serial()) == 0)
            continue;
        const QString oracle = QStringLiteral("TO_DATE('")
            + date->date().toString(QStringLiteral("dd/MM/yyyy"))
            + QStringLiteral("','DD/MM/YYYY')");
        copy.replace(QLatin1Char('\'') + literal + QLatin1Char('\''), oracle, CI);
    }
    while (copy.contains(QLatin1String("TO_DATE(TO_DATE("), CI)) {
        copy.replace(QLatin1String("TO_DATE(TO_DATE("), QLatin1String("TO_DATE("), CI);
        copy.replace(
            QLatin1String("'DD/MM/YYYY'),'DD/MM/YYYY')"), QLatin1String("'DD/MM/YYYY')"), CI);
    }
    return copy;
}

// Comparisons with the empty text after the first WHERE become IS NULL tests.
QString emptyAsNull(const QString &w)
{
    const qsizetype p = w.indexOf(QLatin1String("WHERE "), 0, CI);
    if (p < 0)
        return w;
    QString tail = w.mid(p);
    tail.replace(QLatin1String("= ''"), QLatin1String(" IS NULL "), CI);
    tail.replace(QLatin1String("=''"), QLatin1String(" IS NULL "), CI);
    return w.left(p) + tail;
}

// The style 103 of a converted CONVERT call becomes the Oracle date format.
QString style103(QString w)
{
    static const QString format = QStringLiteral("'DD/MM/YYYY'");
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = w.indexOf(QLatin1String("103"), from);
        if (p < 0)
            break;
        from = p + 3;
        const qsizetype paren = p > 0 ? w.lastIndexOf(QLatin1Char('('), p - 1) : -1;
        if (paren >= 7 && w.mid(paren - 7, 8).compare(QLatin1String("TO_CHAR("), CI) == 0)
            w.replace(p, 3, format);
    }
    return w;
}

} // namespace

QString DB_Dll::ORACLE_Dicc(const QString &Valor)
{
    QString w = Valor;
    if (!gConnString.contains(QLatin1String("ORACLE"), CI))
        return w;

    if (funciones().ContarPalabras(Valor) <= 1) {
        if (Valor.compare(QLatin1String("LEN"), CI) == 0)
            w = QStringLiteral("LENGTH");
        return w;
    }

    if (Valor.contains(QLatin1String("top "), CI))
        w = topToRownum(Valor);

    for (const char *len : { " LEN(", " LEN (", " LEN  (", " LEN   (", " LEN    (" })
        w.replace(QLatin1String(len), QLatin1String(" LENGTH("), CI);

    w.replace(QLatin1Char('['), QLatin1Char('"'));
    w.replace(QLatin1Char(']'), QLatin1Char('"'));

    w = datesToToDate(w);

    w.replace(QLatin1String("Charindex"), QLatin1String("InStr"), CI);

    w.replace(QLatin1String("CONVERT(NVARCHAR,"), QLatin1String("TO_CHAR("), CI);
    w.replace(QLatin1String("CONVERT(INT,"), QLatin1String("TO_NUMBER("), CI);

    w = emptyAsNull(w);
    w = style103(w);

    w.replace(QLatin1String("SUBSTRING("), QLatin1String("SUBSTR("), CI);
    w.replace(QLatin1String("ISNULL("), QLatin1String("NVL("), CI);
    return w;
}

QString DB_Dll::FiltraSentenciaOracle(QString &SQL)
{
    if (SQL.contains(QLatin1String("SET NOCOUNT"), CI)
        || SQL.contains(QLatin1String("IF NOT EXIST"), CI))
        SQL.clear();
    return SQL;
}

void DB_Dll::EjecutaScriptOracle(QString &SentenciaSQL, std::int32_t &RecordsAffected)
{
    static const std::array<std::pair<const char *, const char *>, 13> normalise = { {
        { "SET NOCOUNT ON", "" },
        { "SET NOCOUNT OFF", "" },
        { " GO ", " " },
        { "\r\nGO ", " " },
        { "\r\nGO\r\n", " " },
        { "\r\n", " " },
        { "\r", " " },
        { "BEGIN TRANSACTION", "SET TRANSACTION" },
        { "BEGIN TRANS", "SET TRANSACTION" },
        { "COMMIT TRANSACTION", "COMMIT" },
        { "COMMIT TRANS", "COMMIT" },
        { "ROLLBACK TRANSACTION", "ROLLBACK" },
        { "ROLLBACK TRANS", "ROLLBACK" },
    } };
    for (const auto &[from, to] : normalise)
        SentenciaSQL.replace(QLatin1String(from), QLatin1String(to), CI);

    const auto transaction = [this](const QString &call) {
        if (m_oracleDouble && m_oracleDouble->transaction) {
            m_oracleDouble->transaction(call);
        } else if (call == QLatin1String("BeginTrans")) {
            gCnn->BeginTrans();
        } else if (call == QLatin1String("CommitTrans")) {
            gCnn->CommitTrans();
        } else {
            gCnn->RollbackTrans();
        }
    };
    const auto execute = [this](const QString &statement) -> std::int32_t {
        if (m_oracleDouble && m_oracleDouble->execute)
            return m_oracleDouble->execute(statement);
        long affected = 0;
        gCnn->Execute(statement, affected, -1); // the returned recordset is released here
        return std::int32_t(affected);
    };

    for (;;) {
        const qsizetype start = firstKeyword(SentenciaSQL, 0);
        if (start < 0)
            break;
        const qsizetype end = firstKeyword(SentenciaSQL, start + 1);
        const QString statement
            = rt::Trim(end < 0 ? SentenciaSQL.mid(start) : SentenciaSQL.mid(start, end - start));

        if (statement.compare(QLatin1String("SET TRANSACTION"), CI) == 0) {
            transaction(QStringLiteral("BeginTrans"));
        } else if (statement.compare(QLatin1String("COMMIT"), CI) == 0) {
            transaction(QStringLiteral("CommitTrans"));
        } else if (statement.compare(QLatin1String("ROLLBACK"), CI) == 0) {
            transaction(QStringLiteral("RollbackTrans"));
        } else {
            QString oracle = ORACLE_Dicc(statement);
            FiltraSentenciaOracle(oracle);
            if (!rt::Trim(oracle).isEmpty()) {
                // A statement that changes no rows (DDL) reports -1: it adds nothing.
                const std::int32_t affected = execute(oracle);
                if (affected > 0)
                    RecordsAffected += affected;
            }
        }
        SentenciaSQL = end < 0 ? QString() : SentenciaSQL.mid(end);
    }

    ado::Errors &errors = gCnn->Errors();
    if (errors.Count() == 1 && errors.Item(0).Number() == 265929)
        errors.Clear();
}

void DB_Dll::setOracleScriptDouble(std::optional<OracleScriptDouble> target)
{
    m_oracleDouble = std::move(target);
}
