// CREATE TABLE and ALTER TABLE ... ADD in the SQL Server dialect, as SQLite definitions that
// keep the declared types and add the text collation and the declared-length checks.
#include "platform/ado/dialect/sqlite_dialect_p.h"
#include "platform/runtime/errorvb.h"

namespace ado::dialect::detail {

namespace {

QString upperWord(const Token &t)
{
    // Non-name tokens give an empty string, so comparisons with keywords fail for them.
    return t.kind == Tok::Word || t.kind == Tok::Quoted ? nameOf(t).toUpper() : QString();
}

bool isColumnConstraintWord(const Token &t)
{
    // The stop words for a DEFAULT or REFERENCES body in parseColumn. None of them may serve as a
    // column's type.
    static const QSet<QString> words = {
        QStringLiteral("CONSTRAINT"),
        QStringLiteral("NOT"),
        QStringLiteral("NULL"),
        QStringLiteral("DEFAULT"),
        QStringLiteral("PRIMARY"),
        QStringLiteral("UNIQUE"),
        QStringLiteral("CHECK"),
        QStringLiteral("REFERENCES"),
        QStringLiteral("IDENTITY"),
        QStringLiteral("COLLATE"),
        QStringLiteral("FOREIGN"),
        QStringLiteral("ROWGUIDCOL"),
        QStringLiteral("SPARSE"),
    };
    return t.kind == Tok::Word && words.contains(t.text.toUpper());
}

bool isTableConstraintStart(const Token &t)
{
    const QString w = upperWord(t);
    // An item that starts with one of these words is treated as a table constraint, not as a
    // column. INDEX is included, though it is not a column constraint word.
    return t.kind == Tok::Word
        && (w == u"CONSTRAINT" || w == u"PRIMARY" || w == u"UNIQUE" || w == u"FOREIGN"
            || w == u"CHECK" || w == u"INDEX");
}

// Items of a parenthesised list [begin, end) split at its own commas.
std::vector<Tokens> splitItems(const Tokens &t, qsizetype begin, qsizetype end)
{
    std::vector<Tokens> items;
    int depth = 0;
    qsizetype start = begin;
    // Drops non-significant tokens at both ends of an item and drops items left empty, so a
    // trailing comma adds nothing.
    auto push = [&](qsizetype to) {
        qsizetype a = start, b = to;
        while (a < b && !t[size_t(a)].significant())
            ++a;
        while (b > a && !t[size_t(b - 1)].significant())
            --b;
        if (a < b)
            items.emplace_back(t.begin() + a, t.begin() + b);
    };
    // Depth keeps inner commas, such as those in DECIMAL(18,2) or CHECK (a IN (1,2)), from
    // splitting the list.
    for (qsizetype i = begin; i < end; ++i) {
        const Token &k = t[size_t(i)];
        if (k.isPunct(u"("))
            ++depth;
        else if (k.isPunct(u")"))
            --depth;
        else if (depth == 0 && k.isPunct(u",")) {
            push(i);
            start = i + 1;
        }
    }
    push(end);
    return items;
}

QString translated(Tokens t)
{
    // The tokens go through the shared expression rewrite in definition context before they are
    // joined and trimmed.
    rewriteExpression(t, Context::Definition);
    return join(t).trimmed();
}

QString rangeText(const Tokens &t, qsizetype from, qsizetype to) // [from, to)
{
    return translated(Tokens(t.begin() + from, t.begin() + to));
}

struct Column
{
    QString name; // unquoted
    QString baseType; // upper case
    QString args; // "(50)", "(18,2)", "" ; "(MAX)" resolved below
    bool identity = false;
    // IDENTITY without arguments keeps this default of 1. The increment is never read.
    qint64 seed = 1;
    bool primaryKey = false;
    QStringList constraints; // translated, in order; nullability kept apart
    QString nullability; // "NOT NULL", "NULL" or empty
};

Column parseColumn(const Tokens &t)
{
    Column c;
    qsizetype i = nextSig(t, -1);
    if (i < 0 || !(t[size_t(i)].kind == Tok::Word || t[size_t(i)].kind == Tok::Quoted))
        syntaxError(i < 0 ? QString() : t[size_t(i)].text);
    c.name = nameOf(t[size_t(i)]);
    i = nextSig(t, i);
    // The second token must be a type. So "Id NOT NULL", or a column name alone, is a syntax
    // error.
    if (i < 0 || isColumnConstraintWord(t[size_t(i)])
        || !(t[size_t(i)].kind == Tok::Word || t[size_t(i)].kind == Tok::Quoted))
        syntaxError(i < 0 ? c.name : t[size_t(i)].text); // a column needs a type
    c.baseType = upperWord(t[size_t(i)]);
    qsizetype n = nextSig(t, i);
    if (c.baseType == u"DOUBLE" && n >= 0 && t[size_t(n)].isWord(u"PRECISION")) {
        c.baseType = QStringLiteral("DOUBLE PRECISION");
        i = n;
        n = nextSig(t, i);
    }
    if (n >= 0 && t[size_t(n)].isPunct(u"(")) {
        const qsizetype close = matchClose(t, n);
        if (close < 0)
            syntaxError(c.baseType);
        // The arguments are built from the significant tokens only, upper-cased, so "( max )"
        // becomes "(MAX)" and "( 18 , 2 )" becomes "(18,2)".
        for (qsizetype k = n; k <= close; ++k)
            if (t[size_t(k)].significant())
                c.args += t[size_t(k)].text.toUpper();
        i = close;
    }
    // A CONSTRAINT name waits here until the next clause that goes into `constraints`. NOT NULL,
    // NULL and IDENTITY clear it instead, so their names are lost.
    QString pendingName;
    auto named = [&](const QString &clause) {
        const QString out = pendingName.isEmpty()
            ? clause
            : QStringLiteral("CONSTRAINT ") + pendingName + u' ' + clause;
        pendingName.clear();
        return out;
    };
    i = nextSig(t, i);
    while (i >= 0) {
        const Token &k = t[size_t(i)];
        const QString w = upperWord(k);
        if (k.kind != Tok::Word)
            syntaxError(k.text);
        if (w == u"CONSTRAINT") {
            const qsizetype nm = nextSig(t, i);
            if (nm < 0)
                syntaxError(k.text);
            pendingName = quoteName(nameOf(t[size_t(nm)]));
            i = nextSig(t, nm);
        } else if (w == u"NOT") {
            const qsizetype nx = nextSig(t, i);
            if (nx >= 0 && t[size_t(nx)].isWord(u"NULL")) {
                c.nullability = QStringLiteral("NOT NULL");
                pendingName.clear();
                i = nextSig(t, nx);
            } else if (nx >= 0 && t[size_t(nx)].isWord(u"FOR")) { // NOT FOR REPLICATION
                i = nextSig(t, nextSig(t, nx));
                i = i >= 0 ? nextSig(t, i) : -1;
            } else {
                syntaxError(k.text);
            }
        } else if (w == u"NULL") {
            c.nullability = QStringLiteral("NULL");
            pendingName.clear();
            i = nextSig(t, i);
        } else if (w == u"IDENTITY") {
            c.identity = true;
            pendingName.clear();
            const qsizetype open = nextSig(t, i);
            if (open >= 0 && t[size_t(open)].isPunct(u"(")) {
                const qsizetype close = matchClose(t, open);
                const qsizetype seed = nextSig(t, open);
                if (close < 0 || seed < 0)
                    syntaxError(k.text);
                bool ok = false;
                // Only the first token inside the parentheses is read. If it does not parse as an
                // integer, the seed falls back to 1.
                c.seed = t[size_t(seed)].text.toLongLong(&ok);
                if (!ok)
                    c.seed = 1;
                i = nextSig(t, close);
            } else {
                i = open;
            }
        } else if (w == u"PRIMARY" || w == u"UNIQUE") {
            qsizetype nx = nextSig(t, i);
            if (w == u"PRIMARY") {
                if (nx < 0 || !t[size_t(nx)].isWord(u"KEY"))
                    syntaxError(k.text);
                nx = nextSig(t, nx);
            }
            // Index storage and order words after PRIMARY KEY or UNIQUE are dropped.
            while (nx >= 0
                && (t[size_t(nx)].isWord(u"CLUSTERED") || t[size_t(nx)].isWord(u"NONCLUSTERED")
                    || t[size_t(nx)].isWord(u"ASC") || t[size_t(nx)].isWord(u"DESC")))
                nx = nextSig(t, nx);
            if (w == u"PRIMARY") {
                c.primaryKey = true;
                c.constraints.append(named(QStringLiteral("PRIMARY KEY")));
            } else {
                c.constraints.append(named(QStringLiteral("UNIQUE")));
            }
            i = nx;
        } else if (w == u"DEFAULT" || w == u"REFERENCES" || w == u"FOREIGN") {
            qsizetype from = nextSig(t, i);
            if (w == u"FOREIGN") { // FOREIGN KEY REFERENCES ...
                if (from < 0 || !t[size_t(from)].isWord(u"KEY"))
                    syntaxError(k.text);
                from = nextSig(t, from);
                if (from < 0 || !t[size_t(from)].isWord(u"REFERENCES"))
                    syntaxError(k.text);
                from = nextSig(t, from);
            }
            if (from < 0)
                syntaxError(k.text);
            // up to the next constraint at this level
            qsizetype end = from;
            qsizetype stop = -1;
            // The body runs up to the next column constraint word. A parenthesised group is
            // skipped whole, so the words inside it do not stop the body. In DEFAULT (getdate())
            // NOT NULL the body is (getdate()) and the scan stops at NOT. In DEFAULT NULL, NULL is
            // the body because it sits at `from`. `stop` stays -1 when the body reaches the end,
            // which also ends the outer loop.
            for (qsizetype j = from; j >= 0; j = nextSig(t, j)) {
                const Token &x = t[size_t(j)];
                if (j != from && isColumnConstraintWord(x)) {
                    stop = j;
                    break;
                }
                if (x.isPunct(u"(")) {
                    j = matchClose(t, j);
                    if (j < 0)
                        syntaxError(k.text);
                }
                end = j;
            }
            const QString body = rangeText(t, from, end + 1);
            if (w == u"DEFAULT")
                c.constraints.append(named(QStringLiteral("DEFAULT (") + body + u')'));
            else
                c.constraints.append(named(QStringLiteral("REFERENCES ") + body));
            i = stop;
        } else if (w == u"CHECK") {
            const qsizetype open = nextSig(t, i);
            const qsizetype close = open >= 0 ? matchClose(t, open) : -1;
            if (close < 0)
                syntaxError(k.text);
            c.constraints.append(named(QStringLiteral("CHECK ") + rangeText(t, open, close + 1)));
            i = nextSig(t, close);
        } else if (w == u"COLLATE") {
            // The declared collation name is skipped; text columns get COLLATE SQLSERVER in
            // columnDefinition instead.
            const qsizetype nm = nextSig(t, i); // replaced by the program's collation
            i = nm >= 0 ? nextSig(t, nm) : -1;
        } else if (w == u"ROWGUIDCOL" || w == u"SPARSE") {
            i = nextSig(t, i);
        } else {
            syntaxError(k.text);
        }
    }
    return c;
}

bool isTextType(const QString &type)
{
    return type == u"CHAR" || type == u"VARCHAR" || type == u"NCHAR" || type == u"NVARCHAR"
        || type == u"TEXT" || type == u"NTEXT";
}

// The definition of a column for SQLite. `autoincrementKey`: an IDENTITY column that is the
// table's primary key.
QString columnDefinition(const QString &table, const Column &c, bool autoincrementKey)
{
    QString type = c.baseType;
    QString args = c.args;
    // MAX maps character and binary types to unbounded ones, so NVARCHAR(MAX) becomes NTEXT with
    // no length check. For any other type, "(MAX)" is simply dropped.
    if (args == u"(MAX)") {
        args.clear();
        if (type == u"VARCHAR" || type == u"CHAR")
            type = QStringLiteral("TEXT");
        else if (type == u"NVARCHAR" || type == u"NCHAR")
            type = QStringLiteral("NTEXT");
        else if (type == u"VARBINARY" || type == u"BINARY")
            type = QStringLiteral("IMAGE");
    }
    QString out = quoteName(c.name) + u' ';
    if (autoincrementKey) {
        // The declared type is replaced with SQLite's auto-incrementing key form. Nullability is
        // not written, and any PRIMARY KEY clause, named or not, is skipped so the key is not
        // declared twice.
        out += QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT");
        for (const QString &k : c.constraints)
            if (!k.endsWith(QLatin1String("PRIMARY KEY")))
                out += u' ' + k;
        return out;
    }
    out += type + args;
    // An IDENTITY column that is not the key is filled after the insert: it may arrive empty.
    if (!c.nullability.isEmpty() && !c.identity)
        out += u' ' + c.nullability;
    for (const QString &k : c.constraints)
        out += u' ' + k;
    if (isTextType(type)) {
        out += QLatin1String(" COLLATE SQLSERVER");
        if (type != u"TEXT" && type != u"NTEXT") {
            int length = 1; // CHAR and VARCHAR without a length hold one character
            if (!args.isEmpty()) {
                bool ok = false;
                // The parentheses are stripped and the rest is read as one integer. "(18,2)" on a
                // text type, or a zero length, raises a syntax error. VARCHAR(50) on Name in
                // Orders gives a CHECK (length(Name) <= 50) constraint named len_Orders_Name.
                length = args.mid(1, args.size() - 2).toInt(&ok);
                if (!ok || length <= 0)
                    syntaxError(type + args);
            }
            out += QStringLiteral(" CONSTRAINT %1 CHECK (length(%2) <= %3)")
                       .arg(quoteName(QStringLiteral("len_") + table + u'_' + c.name),
                           quoteName(c.name))
                       .arg(length);
        }
    }
    return out;
}

// The steps that emulate IDENTITY for a column that is not the primary key: its value is the
// row's rowid (plus the seed offset), written right after the insert.
Step identityTrigger(const QString &table, const Column &c)
{
    Step s;
    // The trigger fires only when the row arrives with the column NULL, so explicit values are
    // kept. With seed 100, the offset is 99, and the row with rowid 1 gets 100.
    s.sql = QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 FOR EACH ROW WHEN NEW.%3 IS NULL "
                           "BEGIN UPDATE %2 SET %3 = NEW.rowid + (%4) WHERE rowid = NEW.rowid; END")
                .arg(quoteName(table + QStringLiteral("_identity_") + c.name), quoteName(table),
                    quoteName(c.name))
                .arg(c.seed - 1);
    return s;
}

Step sequenceSeed(const QString &table, qint64 seed)
{
    Step s;
    QString literal = table;
    literal.replace(u'\'', QLatin1String("''"));
    // With AUTOINCREMENT the next key is seq + 1, so seed 1000 stores 999 and the first row gets
    // 1000. NOT EXISTS keeps this from adding a second row for a table already listed.
    s.sql
        = QStringLiteral("INSERT INTO sqlite_sequence(name, seq) SELECT '%1', %2 WHERE NOT EXISTS "
                         "(SELECT 1 FROM sqlite_sequence WHERE name = '%1')")
              .arg(literal)
              .arg(seed - 1);
    return s;
}

// Table name after "CREATE TABLE" / "ALTER TABLE": returns its index and the index after it.
qsizetype tableName(const Tokens &t, qsizetype keyword, QString &name)
{
    qsizetype i = nextSig(t, keyword);
    qsizetype last = -1;
    // Follows dotted parts and keeps the last one, so dbo.Orders gives the name Orders and the
    // index of that token.
    while (i >= 0 && (t[size_t(i)].kind == Tok::Word || t[size_t(i)].kind == Tok::Quoted)) {
        last = i;
        const qsizetype dot = nextSig(t, i);
        if (dot < 0 || !t[size_t(dot)].isPunct(u"."))
            break;
        i = nextSig(t, dot);
    }
    if (last < 0)
        syntaxError(QStringLiteral("TABLE"));
    name = nameOf(t[size_t(last)]);
    return last;
}

// A table constraint without the SQL Server storage options.
QString tableConstraint(const Tokens &item)
{
    Tokens kept;
    for (qsizetype i = 0; i < qsizetype(item.size()); ++i) {
        const Token &k = item[size_t(i)];
        // Drops index storage words, WITH (...) option lists and ON <filegroup>. ON DELETE and ON
        // UPDATE actions of a foreign key are kept.
        if (k.isWord(u"CLUSTERED") || k.isWord(u"NONCLUSTERED"))
            continue;
        if (k.isWord(u"WITH")) {
            const qsizetype open = nextSig(item, i);
            if (open >= 0 && item[size_t(open)].isPunct(u"(")) {
                const qsizetype close = matchClose(item, open);
                if (close < 0)
                    syntaxError(k.text);
                i = close;
                continue;
            }
        }
        if (k.isWord(u"ON")) {
            const qsizetype nx = nextSig(item, i);
            if (nx >= 0 && !item[size_t(nx)].isWord(u"DELETE")
                && !item[size_t(nx)].isWord(u"UPDATE")) {
                i = nx; // ON [PRIMARY]
                continue;
            }
        }
        kept.push_back(k);
    }
    return translated(std::move(kept));
}

// Columns of a table-level PRIMARY KEY item, upper-cased; empty when the item is another kind.
QStringList primaryKeyColumns(const Tokens &item)
{
    qsizetype i = nextSig(item, -1);
    // Skips CONSTRAINT and the constraint's name.
    if (i >= 0 && item[size_t(i)].isWord(u"CONSTRAINT"))
        i = nextSig(item, nextSig(item, i));
    if (i < 0 || !item[size_t(i)].isWord(u"PRIMARY"))
        return {};
    qsizetype open = i;
    while (open >= 0 && !item[size_t(open)].isPunct(u"("))
        open = nextSig(item, open);
    const qsizetype close = open >= 0 ? matchClose(item, open) : -1;
    if (close < 0)
        syntaxError(QStringLiteral("PRIMARY KEY"));
    QStringList cols;
    // Each key column is taken from the first token of its item, so a following ASC or DESC is
    // ignored.
    for (const Tokens &c : splitItems(item, open + 1, close))
        cols.append(nameOf(c.front()).toUpper());
    return cols;
}

} // namespace

void translateCreateTable(Tokens t, QList<Step> &out)
{
    QString table;
    // The table keyword is looked for after token 0.
    const qsizetype nameIndex = tableName(t, nextSig(t, 0), table);
    const qsizetype open = nextSig(t, nameIndex);
    if (open < 0 || !t[size_t(open)].isPunct(u"("))
        syntaxError(table);
    const qsizetype close = matchClose(t, open);
    if (close < 0)
        syntaxError(table);
    const std::vector<Tokens> items = splitItems(t, open + 1, close);

    QStringList keyColumns;
    // If several table-level PRIMARY KEY items are given, the last one wins.
    for (const Tokens &item : items)
        if (isTableConstraintStart(item.front())) {
            const QStringList k = primaryKeyColumns(item);
            if (!k.isEmpty())
                keyColumns = k;
        }

    QStringList defs;
    QList<Step> extra;
    bool keyTakenByIdentity = false;
    for (const Tokens &item : items) {
        if (isTableConstraintStart(item.front()))
            continue;
        const Column c = parseColumn(item);
        // A table key counts for a column only when it has exactly one column and names this one,
        // ignoring case.
        const bool tableKey = keyColumns.size() == 1 && keyColumns.front() == c.name.toUpper();
        const bool autoKey = c.identity && (c.primaryKey || tableKey);
        // The column then declares the key itself, so the table-level PRIMARY KEY item is skipped
        // further down.
        if (autoKey && tableKey)
            keyTakenByIdentity = true;
        defs.append(columnDefinition(table, c, autoKey));
        // A seed of 1 needs no sequence row, since AUTOINCREMENT starts at 1 by itself.
        if (autoKey && c.seed != 1)
            extra.append(sequenceSeed(table, c.seed));
        else if (c.identity && !autoKey)
            extra.append(identityTrigger(table, c));
    }
    // Table constraints are written after all the columns.
    for (const Tokens &item : items) {
        if (!isTableConstraintStart(item.front()))
            continue;
        if (keyTakenByIdentity && !primaryKeyColumns(item).isEmpty())
            continue;
        defs.append(tableConstraint(item));
    }
    Step create;
    create.sql = QStringLiteral("CREATE TABLE ") + quoteName(table) + QStringLiteral(" (")
        + defs.join(QLatin1String(", ")) + u')';
    out.append(create);
    // The extra steps come after CREATE TABLE because the triggers and sequence rows refer to the
    // new table.
    out.append(extra);
}

void translateAlterTable(Tokens t, QList<Step> &out)
{
    QString table;
    const qsizetype nameIndex = tableName(t, nextSig(t, 0), table);
    const qsizetype add = nextSig(t, nameIndex);
    if (add < 0 || !t[size_t(add)].isWord(u"ADD")) {
        // other forms (DROP COLUMN, RENAME) are the same on both engines
        rewriteExpression(t, Context::Definition);
        Step s;
        s.sql = join(t);
        out.append(s);
        return;
    }
    // Each comma-separated item after ADD becomes its own ALTER TABLE ... ADD COLUMN step, so ADD
    // a INT, b VARCHAR(10) yields two statements.
    for (const Tokens &item : splitItems(t, add + 1, qsizetype(t.size()))) {
        if (isTableConstraintStart(item.front()))
            throw ErrorVB(-2147217900,
                QStringLiteral("ALTER TABLE ADD CONSTRAINT is not supported by the "
                               "embedded database."));
        const Column c = parseColumn(item);
        if (c.identity || c.primaryKey)
            throw ErrorVB(-2147217900,
                QStringLiteral("Cannot add an IDENTITY or PRIMARY KEY "
                               "column to an existing table."));
        Step s;
        s.sql = QStringLiteral("ALTER TABLE ") + quoteName(table) + QStringLiteral(" ADD COLUMN ")
            + columnDefinition(table, c, false);
        out.append(s);
    }
}

} // namespace ado::dialect::detail
