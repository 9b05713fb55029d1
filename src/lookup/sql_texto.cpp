/*
 * Reads SQL text as a flat walk of characters: recorrer skips quoted literals and bracketed or
 * double-quoted names and tracks the depth of parentheses, calling its test only at depth 0, while
 * coincide tests a sequence of keywords at one position with word boundaries on both sides.
 * buscarClausula, partirSentencia, tieneWhere and expresionDeAlias are built on those two.
 * esUnaLectura instead walks the spans returned by scanSql.
 */
#include "lookup/sql_texto.h"

#include "platform/ado/dialect/sql_scanner.h"

#include <QRegularExpression>
#include <QSet>

namespace consultas {

namespace {

// Characters counted as part of a name or variable; a keyword touching one of them is not a
// keyword.
bool esDeNombre(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@')
        || c == QLatin1Char('#') || c == QLatin1Char('$');
}

// Calls `en(i)` for every position at depth 0 outside literals and brackets; stops when it
// returns true and gives that position (-1 when it never does).
template<typename F> qsizetype recorrer(const QString &sql, qsizetype desde, F en)
{
    int nivel = 0;
    for (qsizetype i = desde; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        // A quote or '[' skips ahead to its closer, and a doubled closer such as 'it''s' stays
        // inside; an unclosed one runs to the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar cierre = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            qsizetype j = i + 1;
            for (; j < sql.size(); ++j) {
                if (sql.at(j) == cierre) {
                    if (j + 1 < sql.size() && sql.at(j + 1) == cierre) {
                        ++j; // doubled quote inside
                        continue;
                    }
                    break;
                }
            }
            i = j;
            continue;
        }
        // An unbalanced ')' never takes the depth below zero.
        if (c == QLatin1Char('('))
            ++nivel;
        else if (c == QLatin1Char(')'))
            nivel = qMax(0, nivel - 1);
        else if (nivel == 0 && en(i))
            return i;
    }
    return -1;
}

// Length of `palabras` matched at `i` (white space between words), 0 when it does not match.
qsizetype coincide(const QString &sql, qsizetype i, const QStringList &palabras)
{
    // Word boundaries on both sides: neither "whereas" nor "x_where" matches "where".
    if (i > 0 && esDeNombre(sql.at(i - 1)))
        return 0;
    qsizetype p = i;
    for (int k = 0; k < palabras.size(); ++k) {
        // Every word after the first needs at least one white-space character before it, so "order
        // by" and "order\nby" match "order by" but "orderby" does not.
        if (k > 0) {
            const qsizetype inicio = p;
            while (p < sql.size() && sql.at(p).isSpace())
                ++p;
            if (p == inicio)
                return 0;
        }
        const QString &w = palabras.at(k);
        if (QStringView(sql).mid(p, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return 0;
        p += w.size();
    }
    if (p < sql.size() && esDeNombre(sql.at(p)))
        return 0;
    return p - i;
}

} // namespace

qsizetype buscarClausula(const QString &sql, const QString &palabras, qsizetype desde)
{
    // Example: in "select a from t where (x where) and b='where'" only the top-level WHERE counts,
    // giving position 16.
    const QStringList w = palabras.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return recorrer(sql, desde, [&](qsizetype i) { return coincide(sql, i, w) > 0; });
}

PartesSentencia partirSentencia(const QString &sql)
{
    const qsizetype orden = buscarClausula(sql, QStringLiteral("order by"));
    const qsizetype grupo = buscarClausula(sql, QStringLiteral("group by"));
    // The earlier clause cuts, so "... group by a order by a" splits before GROUP BY.
    qsizetype corte = orden;
    if (grupo >= 0 && (corte < 0 || grupo < corte))
        corte = grupo;
    if (corte < 0)
        return { sql, QString() };
    return { sql.left(corte), sql.mid(corte) };
}

bool tieneWhere(const QString &sql)
{
    return buscarClausula(sql, QStringLiteral("where")) >= 0;
}

QString expresionDeAlias(const QString &sql, const QString &columna)
{
    const qsizetype select = buscarClausula(sql, QStringLiteral("select"));
    if (select < 0)
        return {};
    // 6 is the length of "select"; the list runs to the first top-level FROM after it, or to the
    // end.
    qsizetype desde = select + 6;
    const qsizetype from = buscarClausula(sql, QStringLiteral("from"), desde);
    const QString lista = sql.mid(desde, from < 0 ? -1 : from - desde);
    // Items of the list, split at top-level commas.
    QStringList items;
    qsizetype inicio = 0;
    // The callback always returns false, so the walk covers the whole list and only commas at
    // depth 0 outside literals split items.
    recorrer(lista, 0, [&](qsizetype i) {
        if (lista.at(i) == QLatin1Char(',')) {
            items.append(lista.mid(inicio, i - inicio));
            inicio = i + 1;
        }
        return false;
    });
    items.append(lista.mid(inicio));
    // A leading TOP n (with optional DISTINCT and PERCENT) on the first item is stripped so it is
    // not read as part of an expression.
    static const QRegularExpression top(
        QStringLiteral("^\\s*(distinct\\s+)?top\\s+\\d+(\\s+percent)?\\s+"),
        QRegularExpression::CaseInsensitiveOption);
    if (!items.isEmpty())
        items.first().remove(top);
    // An item needs an expression, blanks, an optional AS and a plain or bracketed name. Example:
    // "isnull(p.Precio,0) AS Precio" gives "isnull(p.Precio,0)" for Precio, while a bare
    // "p.Codigo" does not match and gives "".
    static const QRegularExpression alias(
        QStringLiteral("^\\s*(.*?\\S)\\s+(?:as\\s+)?\\[?([A-Za-z_][A-Za-z0-9_]*)\\]?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    for (const QString &item : items) {
        const QRegularExpressionMatch m = alias.match(item);
        if (m.hasMatch() && m.captured(2).compare(columna, Qt::CaseInsensitive) == 0)
            return m.captured(1).trimmed();
    }
    return {};
}

bool esUnaLectura(const QString &sql)
{
    using ado::dialect::SqlSpan;
    // Reserved words that begin a statement (a batch needs no ";" between them) or write.
    static const QSet<QString> otraSentencia = { QStringLiteral("ALTER"), QStringLiteral("BACKUP"),
        QStringLiteral("BEGIN"), QStringLiteral("BREAK"), QStringLiteral("BULK"),
        QStringLiteral("CHECKPOINT"), QStringLiteral("CLOSE"), QStringLiteral("COMMIT"),
        QStringLiteral("CONTINUE"), QStringLiteral("CREATE"), QStringLiteral("DBCC"),
        QStringLiteral("DEALLOCATE"), QStringLiteral("DECLARE"), QStringLiteral("DELETE"),
        QStringLiteral("DENY"), QStringLiteral("DROP"), QStringLiteral("DUMP"),
        QStringLiteral("EXEC"), QStringLiteral("EXECUTE"), QStringLiteral("FETCH"),
        QStringLiteral("GOTO"), QStringLiteral("GRANT"), QStringLiteral("IF"),
        QStringLiteral("INSERT"), QStringLiteral("INTO"), QStringLiteral("KILL"),
        QStringLiteral("LOAD"), QStringLiteral("MERGE"), QStringLiteral("OPEN"),
        QStringLiteral("PRINT"), QStringLiteral("RAISERROR"), QStringLiteral("READTEXT"),
        QStringLiteral("RECONFIGURE"), QStringLiteral("RESTORE"), QStringLiteral("RETURN"),
        QStringLiteral("REVERT"), QStringLiteral("REVOKE"), QStringLiteral("ROLLBACK"),
        QStringLiteral("SAVE"), QStringLiteral("SET"), QStringLiteral("SETUSER"),
        QStringLiteral("SHUTDOWN"), QStringLiteral("TRUNCATE"), QStringLiteral("UPDATE"),
        QStringLiteral("UPDATETEXT"), QStringLiteral("USE"), QStringLiteral("WAITFOR"),
        QStringLiteral("WHILE"), QStringLiteral("WRITETEXT") };
    // primera stays true until a word is read, so the first word must be SELECT and text without
    // any word returns false.
    bool primera = true;
    bool terminada = false; // a ";" was met: nothing but blanks and comments may follow
    for (const SqlSpan &s : ado::dialect::scanSql(sql)) {
        const QStringView texto = QStringView(sql).mid(s.begin, s.length);
        if (s.kind == SqlSpan::Kind::Comment)
            continue;
        // A span that is neither code nor comment may neither open the text nor follow a ';'.
        if (s.kind != SqlSpan::Kind::Code) {
            if (primera || terminada)
                return false;
            continue;
        }
        for (qsizetype i = 0; i < texto.size(); ++i) {
            const QChar c = texto.at(i);
            if (c.isSpace())
                continue;
            // After a ';' nothing but blanks may follow, and the first non-blank character must be
            // a letter.
            if (terminada || (primera && !c.isLetter()))
                return false;
            if (c == QLatin1Char(';')) {
                terminada = true;
                continue;
            }
            if (!esDeNombre(c))
                continue;
            qsizetype fin = i;
            while (fin < texto.size() && esDeNombre(texto.at(fin)))
                ++fin;
            const QString w = texto.mid(i, fin - i).toString().toUpper();
            // A word right after a '.' belongs to a dotted name, so t.Update is not taken for a
            // statement.
            const bool parteDeNombre = i > 0 && texto.at(i - 1) == QLatin1Char('.');
            // Examples: "select * into x from t" fails on INTO, and "select 1; drop table t" fails
            // at the 'd' after the ';'.
            if (primera ? w != QLatin1String("SELECT")
                        : (!parteDeNombre && otraSentencia.contains(w)))
                return false;
            primera = false;
            // Jumps past the word; the loop's ++i then moves to the character after it.
            i = fin - 1;
        }
    }
    return !primera;
}

QString literal(const QString &texto)
{
    QString t = texto;
    // Example: O'Brien becomes 'O''Brien'.
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

} // namespace consultas
