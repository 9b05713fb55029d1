// Rewriting of the SQL Server dialect into Oracle's, and the script runner of Oracle
// connections. Textual, but on code only: the one SQL scanner tells code from text literals,
// comments and quoted names, and every search for a dialect word (case-insensitive, fixed texts)
// and every replacement of one looks at code alone. Only date literals are rewritten as literals,
// each where it stands; a bracketed name becomes a double-quoted one.
#include "db/db_dll.h"

#include "outside/koruval2/funciones.h"
#include "platform/ado/connection.h"
#include "platform/ado/dialect/sql_scanner.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/text.h"

#include <array>

namespace {

using ado::dialect::SqlSpan;

constexpr auto CI = Qt::CaseInsensitive;

// Stands in a mask for every character outside code; no searched text holds it.
constexpr QChar kHidden = QChar(u'\0');

// Whether the text is one whole literal ('...' or N'...'): the scanner gives a text it cannot
// cut the same single span.
bool isOneLiteral(QStringView s)
{
    qsizetype i = !s.isEmpty() && (s[0] == u'N' || s[0] == u'n') ? 1 : 0;
    if (i >= s.size() || s[i] != u'\'')
        return false;
    for (++i; i < s.size(); ++i) {
        if (s[i] != u'\'')
            continue;
        if (i + 1 < s.size() && s[i + 1] == u'\'')
            ++i;
        else
            return i == s.size() - 1;
    }
    return false;
}

// A text cut by the scanner. Its mask is the text with every character of a literal, comment or
// quoted name hidden, so that searching the mask finds code only. A text the scanner cannot cut
// (a literal, comment or name left open) is refused: nothing in it is code.
struct CodeView
{
    explicit CodeView(const QString &text)
        : spans(ado::dialect::scanSql(text))
        , mask(text)
    {
        refused
            = spans.size() == 1 && spans[0].kind == SqlSpan::Kind::String && !isOneLiteral(text);
        if (refused) {
            spans.clear();
            mask.fill(kHidden);
        }
        for (const SqlSpan &s : spans)
            if (s.kind != SqlSpan::Kind::Code)
                mask.replace(s.begin, s.length, QString(s.length, kHidden));
    }

    bool isCode(qsizetype from, qsizetype length) const
    {
        for (qsizetype i = from; i < from + length; ++i)
            if (i >= mask.size() || mask[i] == kHidden)
                return false;
        return true;
    }

    // The literal, comment or quoted name that begins at `begin`, if any.
    const SqlSpan *spanAt(qsizetype begin) const
    {
        for (const SqlSpan &s : spans)
            if (s.begin == begin && s.kind != SqlSpan::Kind::Code)
                return &s;
        return nullptr;
    }

    QList<SqlSpan> spans;
    QString mask;
    bool refused = false;
};

// Whether `pattern` stands at `at` in `text` as it stands alone: its code on code, each of its
// literals, comments and names a whole one of the text.
bool standsAt(const CodeView &text, const CodeView &pattern, qsizetype at)
{
    for (const SqlSpan &p : pattern.spans) {
        if (p.kind == SqlSpan::Kind::Code) {
            if (!text.isCode(at + p.begin, p.length))
                return false;
        } else {
            const SqlSpan *t = text.spanAt(at + p.begin);
            if (!t || t->kind != p.kind || t->length != p.length)
                return false;
        }
    }
    return true;
}

// Every occurrence of `from` (any case) that stands in code becomes `to`, left to right.
QString replaceInCode(const QString &w, const QString &from, const QString &to)
{
    const CodeView text(w);
    const CodeView pattern(from);
    if (pattern.refused)
        return w;
    QString out;
    qsizetype copied = 0;
    for (qsizetype at = w.indexOf(from, 0, CI); at >= 0;) {
        if (!standsAt(text, pattern, at)) {
            at = w.indexOf(from, at + 1, CI);
            continue;
        }
        out += QStringView(w).mid(copied, at - copied);
        out += to;
        copied = at + from.size();
        at = w.indexOf(from, copied, CI);
    }
    if (copied == 0)
        return w;
    out += QStringView(w).mid(copied);
    return out;
}

bool isLineComment(QStringView comment)
{
    return comment.startsWith(u"--");
}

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

// Smallest position (0-based) from `from` on at which a keyword occurs in the script's code
// (searched in its mask), -1 when none.
qsizetype firstKeyword(const QString &mask, qsizetype from)
{
    qsizetype best = -1;
    for (const QString &k : scriptKeywords()) {
        const qsizetype p = mask.indexOf(k, from, CI);
        if (p >= 0 && (best < 0 || p < best))
            best = p;
    }
    return best;
}

// TOP n becomes a ROWNUM limit placed in front of the grouping or ordering tail.
QString topToRownum(const QString &valor, const CodeView &code)
{
    const QString &mask = code.mask;
    const qsizetype p = mask.indexOf(QLatin1String("top"), 0, CI);
    qsizetype begin = p + 3; // the rest after "top", without its outer blanks
    qsizetype end = valor.size();
    while (begin < end && valor[begin] == u' ')
        ++begin;
    while (end > begin && valor[end - 1] == u' ')
        --end;
    const qsizetype blank = mask.indexOf(QLatin1Char(' '), begin);
    if (blank < 0 || blank >= end) // the statement ends right after the limit
        throw ErrorVB(rt::err::InvalidCall);
    const QString head = valor.left(p);
    const QString limit = valor.mid(begin, blank - begin);
    QString columns = valor.mid(blank + 1, end - blank - 1);

    QString grouping;
    QString ordering;
    const qsizetype g = mask.indexOf(QLatin1String(" GROUP BY "), 0, CI);
    if (g >= 0) {
        grouping = valor.mid(g);
    } else {
        const qsizetype o = mask.indexOf(QLatin1String("ORDER BY "), 0, CI);
        if (o >= 0)
            ordering = valor.mid(o);
    }

    const QString clause = mask.contains(QLatin1String(" WHERE "), CI)
        ? QStringLiteral(" AND ROWNUM <= ") + limit
        : QStringLiteral(" WHERE ROWNUM <= ") + limit;

    for (const QString &tail : { grouping, ordering }) {
        const QString t = rt::Trim(tail);
        if (!t.isEmpty())
            columns = replaceInCode(columns, t, QStringLiteral(" "));
    }
    const QString sp = QStringLiteral(" ");
    return head + sp + columns + sp + clause + sp + grouping + sp + ordering;
}

// Brackets that delimit a quoted name become double quotes around the same name.
QString bracketsToQuotes(const QString &w)
{
    const CodeView code(w);
    QString out = w;
    for (auto s = code.spans.crbegin(); s != code.spans.crend(); ++s) {
        if (s->kind != SqlSpan::Kind::QuotedName || w[s->begin] != u'[')
            continue;
        QString name = w.mid(s->begin + 1, s->length - 2);
        name.replace(QLatin1String("]]"), QLatin1String("]"));
        name.replace(QLatin1String("\""), QLatin1String("\"\""));
        out.replace(s->begin, s->length, QLatin1Char('"') + name + QLatin1Char('"'));
    }
    return out;
}

// Text literals that hold a date become TO_DATE calls with the day/month/year format.
QString datesToToDate(const QString &w)
{
    const CodeView code(w);
    QString copy;
    qsizetype copied = 0;
    for (const SqlSpan &s : code.spans) {
        if (s.kind != SqlSpan::Kind::String)
            continue;
        const qsizetype open = w.indexOf(QLatin1Char('\''), s.begin);
        const QString literal = w.mid(open + 1, s.begin + s.length - open - 2)
                                    .replace(QLatin1String("''"), QLatin1String("'"));
        const std::optional<rt::OleDate> date = rt::parseDate(literal);
        // A time without a date is not a date literal.
        if (!date || static_cast<long long>(date->serial()) == 0)
            continue;
        copy += QStringView(w).mid(copied, s.begin - copied);
        copy += QStringLiteral("TO_DATE('") + date->date().toString(QStringLiteral("dd/MM/yyyy"))
            + QStringLiteral("','DD/MM/YYYY')");
        copied = s.begin + s.length;
    }
    copy += QStringView(w).mid(copied);
    // A literal that already stood in a TO_DATE is not wrapped twice.
    while (CodeView(copy).mask.contains(QLatin1String("TO_DATE(TO_DATE("), CI)) {
        copy = replaceInCode(copy, QStringLiteral("TO_DATE(TO_DATE("), QStringLiteral("TO_DATE("));
        copy = replaceInCode(
            copy, QStringLiteral("'DD/MM/YYYY'),'DD/MM/YYYY')"), QStringLiteral("'DD/MM/YYYY')"));
    }
    return copy;
}

// Comparisons with the empty text after the first WHERE become IS NULL tests: a code "=",
// perhaps one blank, then the literal ''.
QString emptyAsNull(const QString &w)
{
    const CodeView code(w);
    const qsizetype where = code.mask.indexOf(QLatin1String("WHERE "), 0, CI);
    if (where < 0)
        return w;
    QString out;
    qsizetype copied = 0;
    for (const SqlSpan &s : code.spans) {
        if (s.kind != SqlSpan::Kind::String || s.begin <= where
            || QStringView(w).mid(s.begin, s.length) != u"''")
            continue;
        qsizetype from = s.begin - 1;
        if (code.mask[from] == u' ' && from > where)
            --from;
        if (code.mask[from] != u'=' || from < copied)
            continue;
        out += QStringView(w).mid(copied, from - copied);
        out += QLatin1String(" IS NULL ");
        copied = s.begin + s.length;
    }
    if (copied == 0)
        return w;
    out += QStringView(w).mid(copied);
    return out;
}

// The style 103 of a converted CONVERT call becomes the Oracle date format.
QString style103(const QString &w)
{
    const CodeView code(w);
    const QString &mask = code.mask;
    QList<qsizetype> styles;
    for (qsizetype p = mask.indexOf(QLatin1String("103")); p >= 0;
         p = mask.indexOf(QLatin1String("103"), p + 3)) {
        const qsizetype paren = p > 0 ? mask.lastIndexOf(QLatin1Char('('), p - 1) : -1;
        if (paren >= 7 && mask.mid(paren - 7, 8).compare(QLatin1String("TO_CHAR("), CI) == 0)
            styles.append(p);
    }
    QString out = w;
    for (auto p = styles.crbegin(); p != styles.crend(); ++p)
        out.replace(*p, 3, QStringLiteral("'DD/MM/YYYY'"));
    return out;
}

// The script's code normalised (SET NOCOUNT, GO, line breaks, transaction words); literals and
// comments stay as written. `mask` receives the normalised script's mask, cut where the script
// was cut before. Line breaks become blanks, except after a line comment: one stays there, so
// that the code after the comment is still code to the database.
QString normaliseScript(const QString &script, QString &mask)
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
    const CodeView code(script);
    if (code.refused)
        throw ErrorVB(rt::err::InvalidCall);
    QString out;
    mask.clear();
    for (const SqlSpan &s : code.spans) {
        QString piece = script.mid(s.begin, s.length);
        if (s.kind == SqlSpan::Kind::Code) {
            for (const auto &[from, to] : normalise)
                piece.replace(QLatin1String(from), QLatin1String(to), CI);
            mask += piece;
        } else {
            mask += QString(piece.size(), kHidden);
            if (isLineComment(piece) && s.begin + s.length < script.size()) {
                piece += u'\n';
                mask += u'\n';
            }
        }
        out += piece;
    }
    return out;
}

// Where a line comment that ends the text begins (blanks and line breaks may follow it), or the
// text's length when none does.
qsizetype trailingLineComment(const QString &text, const CodeView &code)
{
    for (auto s = code.spans.crbegin(); s != code.spans.crend(); ++s) {
        const QStringView piece = QStringView(text).mid(s->begin, s->length);
        if (s->kind == SqlSpan::Kind::Code && piece.trimmed().isEmpty())
            continue;
        return s->kind == SqlSpan::Kind::Comment && isLineComment(piece) ? s->begin : text.size();
    }
    return text.size();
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

    const CodeView whole(Valor);
    if (whole.refused) // a literal, comment or quoted name left open
        throw ErrorVB(rt::err::InvalidCall);
    // A line comment that ends the statement is set aside while the code is rewritten, so that
    // a clause added at the end (the ROWNUM limit) stands in front of it, not inside it.
    const qsizetype cut = trailingLineComment(Valor, whole);
    const QString body = Valor.left(cut);
    w = body;
    const CodeView code(body);
    if (code.mask.contains(QLatin1String("top "), CI))
        w = topToRownum(body, code);

    for (const char *len : { " LEN(", " LEN (", " LEN  (", " LEN   (", " LEN    (" })
        w = replaceInCode(w, QString::fromLatin1(len), QStringLiteral(" LENGTH("));

    w = bracketsToQuotes(w);
    w = datesToToDate(w);

    w = replaceInCode(w, QStringLiteral("Charindex"), QStringLiteral("InStr"));

    w = replaceInCode(w, QStringLiteral("CONVERT(NVARCHAR,"), QStringLiteral("TO_CHAR("));
    w = replaceInCode(w, QStringLiteral("CONVERT(INT,"), QStringLiteral("TO_NUMBER("));

    w = emptyAsNull(w);
    w = style103(w);

    w = replaceInCode(w, QStringLiteral("SUBSTRING("), QStringLiteral("SUBSTR("));
    w = replaceInCode(w, QStringLiteral("ISNULL("), QStringLiteral("NVL("));
    return w + Valor.mid(cut);
}

QString DB_Dll::FiltraSentenciaOracle(QString &SQL)
{
    const CodeView code(SQL);
    if (code.mask.contains(QLatin1String("SET NOCOUNT"), CI)
        || code.mask.contains(QLatin1String("IF NOT EXIST"), CI))
        SQL.clear();
    return SQL;
}

void DB_Dll::EjecutaScriptOracle(QString &SentenciaSQL, std::int32_t &RecordsAffected)
{
    QString mask;
    SentenciaSQL = normaliseScript(SentenciaSQL, mask);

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
        const qsizetype start = firstKeyword(mask, 0);
        if (start < 0)
            break;
        const qsizetype end = firstKeyword(mask, start + 1);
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
        mask = end < 0 ? QString() : mask.mid(end);
    }

    ado::Errors &errors = gCnn->Errors();
    if (errors.Count() == 1 && errors.Item(0).Number() == 265929)
        errors.Clear();
}

void DB_Dll::setOracleScriptDouble(std::optional<OracleScriptDouble> target)
{
    m_oracleDouble = std::move(target);
}
