// The translator itself: literals and comments left alone, the rewrites of each construct,
// statement boundaries of scripts, and the texts it refuses.
#include "platform/ado/dialect/sql_scanner.h"
#include "platform/runtime/errorvb.h"
#include "tests/platform/ado/dialect/dialect_test_util.h"

using ado::dialect::Step;
using ado::dialect::translate;
using dialect_test::Db;
using dialect_test::sqlOf;

// Each query goes through Db::query, which translates it and then runs it on SQLite. A literal
// therefore comes back unchanged only if the translator left its contents alone.
TEST(DialectTranslate, LiteralsAndCommentsAreNeverEdited)
{
    Db db;
    // Every piece of this text is something the translator rewrites or splits at when it appears
    // outside quotes: TOP, a table hint, an owner prefix, a bracketed name, ISNULL(, LEFT(,
    // @@IDENTITY, GETDATE(), "+", ";", DELETE without FROM, and GO. Any edit would show in the
    // returned value.
    const char *const literal
        = "TOP 5 with(nolock) dbo.x [a] ISNULL( LEFT( @@IDENTITY GETDATE() a+b ; DELETE t GO";
    // The value comes back exactly, also with doubled quotes and an N prefix.
    EXPECT_EQ(db.query(QStringLiteral("SELECT '%1' AS x").arg(QLatin1String(literal))),
        QStringList { QLatin1String(literal) });
    // The doubled quote reads back as one quote. The "+" between two text literals concatenates,
    // so the row is the two values joined.
    EXPECT_EQ(db.query("SELECT N'it''s' + ' ok' AS x"), QStringList { "it's ok" });
    // The comment markers here are text inside literals. If they were taken as comments, the rest
    // of the statement would be cut off and the value would change.
    EXPECT_EQ(db.query("SELECT 'a--b' + '/*c*/' AS x"), QStringList { "a--b/*c*/" });

    // sqlOf gives the translated text without running it, so the comments are checked by
    // substring. The hint, TOP and brackets inside them must survive as written.
    const QString commented = sqlOf("SELECT 1 -- TOP 5 with(nolock) dbo.t\n/* [x] ISNULL( */ AS x");
    EXPECT_TRUE(commented.contains("-- TOP 5 with(nolock) dbo.t")) << commented.toStdString();
    EXPECT_TRUE(commented.contains("/* [x] ISNULL( */")) << commented.toStdString();
    // Bracketed names become double-quoted names, and the escaped "]]" inside one becomes a plain
    // "]". A double-quoted name, with its doubled quote, passes through unchanged.
    EXPECT_EQ(sqlOf("SELECT [a]]b], [Numero Asiento], \"q\"\"x\" FROM t"),
        R"(SELECT "a]b", "Numero Asiento", "q""x" FROM t)");
}

TEST(DialectTranslate, RewritesOfEachConstruct)
{
    // Each input is paired with the exact SQLite text expected, and the comparison is plain string
    // equality, so spacing counts. For example, a bare "(nolock)" hint leaves its leading space:
    // "FROM t ".
    struct Case
    {
        // Only LEFT( and RIGHT( used as functions become sqlsrv_ calls; LEFT JOIN and RIGHT OUTER
        // JOIN stay. TOP moves to a LIMIT at the end of its own SELECT, even inside a subquery.
        // With UNION, each limited SELECT is wrapped in SELECT * FROM (...). A text literal gets
        // COLLATE SQLSERVER, but an alias or an ESCAPE argument does not.
        const char *in, *out;
    } cases[] = {
        // table hints in any case and spacing, with and without WITH
        { "SELECT * FROM t with(nolock) WHERE 1=1", "SELECT * FROM t WHERE 1=1" },
        { "SELECT * FROM t a WITH ( NOLOCK ) JOIN u b With(NoLock) ON 1=1",
            "SELECT * FROM t a JOIN u b ON 1=1" },
        { "SELECT * FROM t WITH (NOLOCK, ROWLOCK)", "SELECT * FROM t" },
        { "SELECT * FROM t (nolock)", "SELECT * FROM t " },
        // owner prefix, also bracketed and in qualified names
        { "SELECT dbo.t.a FROM [dbo].[t]", R"(SELECT t.a FROM "t")" },
        // functions that are keywords or differ on SQLite
        { "SELECT ISNULL(a, 0), isnull (b,'')",
            "SELECT ifnull(a, 0), ifnull (b,'' COLLATE SQLSERVER)" },
        { "SELECT LEFT(a, 2), Right(a,1) FROM t LEFT JOIN u ON 1=1 RIGHT OUTER JOIN v ON 1=1",
            "SELECT sqlsrv_left(a, 2), sqlsrv_right(a,1) FROM t LEFT JOIN u ON 1=1 RIGHT OUTER "
            "JOIN v ON 1=1" },
        { "SELECT @@IDENTITY, SCOPE_IDENTITY()",
            "SELECT last_insert_rowid(), last_insert_rowid()" },
        { "SELECT CONVERT(varchar(10), f, 103), CONVERT(INT, x)",
            "SELECT sqlsrv_convert('VARCHAR(10)', f, 103), sqlsrv_convert('INT', x)" },
        { "SELECT CAST(a + 1 AS numeric(10, 2))",
            "SELECT sqlsrv_convert('NUMERIC(10,2)', sqlsrv_add(a , 1))" },
        // TOP
        { "SELECT TOP 10 a FROM t ORDER BY a", "SELECT a FROM t ORDER BY a LIMIT 10" },
        { "SELECT DISTINCT TOP (3) a FROM t", "SELECT DISTINCT a FROM t LIMIT (3)" },
        { "SELECT a FROM t WHERE b IN (SELECT TOP 1 b FROM u ORDER BY c)",
            "SELECT a FROM t WHERE b IN (SELECT b FROM u ORDER BY c LIMIT 1)" },
        { "SELECT TOP 100 PERCENT a FROM t", "SELECT a FROM t" },
        { "SELECT TOP 2 a FROM t UNION ALL SELECT TOP 1 b FROM u",
            "SELECT * FROM (SELECT a FROM t LIMIT 2) UNION ALL SELECT * FROM (SELECT b FROM u "
            "LIMIT 1)" },
        // DELETE without FROM
        { "DELETE t WHERE a = 1", "DELETE FROM t WHERE a = 1" },
        { "delete from t", "delete from t" },
        // text literals compare with the collation, except aliases and escapes
        { "SELECT 1 AS 'x' FROM t WHERE a LIKE 'b!%' ESCAPE '!'",
            "SELECT 1 AS 'x' FROM t WHERE a LIKE 'b!%' COLLATE SQLSERVER ESCAPE '!'" },
    };
    // The streamed input names the failing case, and the loop goes on to check the others.
    for (const Case &c : cases)
        EXPECT_EQ(sqlOf(c.in), QString::fromUtf8(c.out)) << c.in;
}

// "+" is "||" next to a text operand (a text literal that is not a number, a text function,
// CONVERT to a text type), "+" between number literals, and otherwise sqlsrv_add, which
// decides on the values when the statement runs.
TEST(DialectTranslate, PlusFollowsTheOperands)
{
    // The default Db registers the program's functions on the connection, and the translated
    // expressions call them, for example sqlsrv_add.
    Db db;
    // run translates the batch into one step per statement (here two, split at the newline) and
    // returns "" only when both ran.
    ASSERT_EQ(db.run("CREATE TABLE t (n int, m money, c char(3), v varchar(10), f datetime)\n"
                     "INSERT INTO t VALUES (2, 1.5, 'ab', 'xyz', '2021-03-05 10:00:00')"),
        "");
    struct Case
    {
        // Each case holds the expression, its expected translation and the value of the table's
        // single row. For "n + 1 + 2", the calls nest left to right: sqlsrv_add(sqlsrv_add(2, 1),
        // 2) gives 5. A literal like '1' counts as a number, so '1' + n uses sqlsrv_add and gives
        // 3. n * 2 is parenthesised before "||", because SQLite's "||" binds tighter than "*". A
        // CASE is not treated as a text operand, even when its branches are text.
        const char *expr, *sql, *value;
    } cases[] = {
        { "'a' + 'b'", "'a' COLLATE SQLSERVER || 'b' COLLATE SQLSERVER", "ab" },
        { "c + v", "sqlsrv_add(c , v)", "abxyz" },
        { "n + m", "sqlsrv_add(n , m)", "3.5" },
        { "n + 1 + 2", "sqlsrv_add(sqlsrv_add(n , 1) , 2)", "5" },
        { "1 + 2 * 3", "1 + 2 * 3", "7" },
        { "'1' + n", "sqlsrv_add('1' COLLATE SQLSERVER , n)", "3" },
        { "v + '-' + c", "v || '-' COLLATE SQLSERVER || c", "xyz-ab" },
        { "c + v + '!'", "sqlsrv_add(c , v) || '!' COLLATE SQLSERVER", "abxyz!" },
        { "LTRIM(c) + CONVERT(varchar, n)", "LTRIM(c) || sqlsrv_convert('VARCHAR', n)", "ab2" },
        { "'n=' + CONVERT(varchar, n * 2 + 1)",
            "'n=' COLLATE SQLSERVER || sqlsrv_convert('VARCHAR', sqlsrv_add(n * 2 , 1))", "n=5" },
        { "ISNULL(v, '') + c", "ifnull(v, '' COLLATE SQLSERVER) || c", "xyzab" },
        { "('(' + c + ')') + v", "('(' COLLATE SQLSERVER || c || ')' COLLATE SQLSERVER) || v",
            "(ab)xyz" },
        { "n * 2 + 'x'", "(n * 2) || 'x' COLLATE SQLSERVER", "4x" },
        { "f + 1", "sqlsrv_add(f , 1)", "2021-03-06 10:00:00" },
        { "-n + 5", "sqlsrv_add(-n , 5)", "3" },
        { "CASE WHEN n > 1 THEN 'a' ELSE 'b' END + c",
            "sqlsrv_add(CASE WHEN n > 1 THEN 'a' COLLATE SQLSERVER ELSE 'b' COLLATE SQLSERVER END "
            ", c)",
            "aab" },
    };
    // Each expression is placed in SELECT ... FROM t. The table has one row, so db.value reads
    // exactly that row's result.
    for (const Case &c : cases) {
        const QString sql
            = sqlOf(QStringLiteral("SELECT %1 FROM t").arg(QString::fromUtf8(c.expr)));
        // This checks the text the translator wrote, so a change in operator choice or spacing
        // fails here even when the value still matches.
        EXPECT_EQ(sql, QStringLiteral("SELECT %1 FROM t").arg(QString::fromUtf8(c.sql))) << c.expr;
        // The same SQL is also run, so sqlsrv_add's runtime choice is checked. For example, 'ab' +
        // 'xyz' concatenates, 2 + 1.5 gives 3.5, and a datetime plus 1 moves to the next day.
        EXPECT_EQ(db.value(sql), QString::fromUtf8(c.value)) << c.expr;
    }
}

TEST(DialectTranslate, ScriptsSplitAtStatementKeywords)
{
    using K = Step::Kind;
    struct Case
    {
        const char *script;
        // The kinds of the expected steps, in order. The "GO" lines yield no step.
        std::vector<K> kinds;
    } cases[] = {
        { "SELECT a FROM t\nSELECT b FROM u", { K::Sql, K::Sql } },
        { "SELECT a FROM t SELECT b FROM u", { K::Sql, K::Sql } },
        { "SELECT a FROM t\nUNION\nSELECT b FROM u", { K::Sql } },
        { "SELECT a FROM t UNION ALL SELECT b FROM u EXCEPT SELECT c FROM v", { K::Sql } },
        { "INSERT INTO t (a) SELECT a FROM u\rUPDATE t SET a = 1\rDELETE t",
            { K::Sql, K::Sql, K::Sql } },
        { "INSERT INTO t VALUES (1)\r\nSELECT * FROM t", { K::Sql, K::Sql } },
        { "INSERT INTO t SELECT 1\nSELECT 2", { K::Sql, K::Sql } },
        { "CREATE VIEW v AS SELECT a FROM t\nSELECT * FROM v", { K::Sql, K::Sql } },
        { "UPDATE t SET a = 1 WHERE b IN (SELECT b FROM u)", { K::Sql } },
        { "UPDATE T SET COMMITTED = 1", { K::Sql } },
        { "UPDATE t SET a = 1 SET NOCOUNT OFF", { K::Sql, K::NoOp } },
        { "SET NOCOUNT ON\nUPDATE t SET a = 1\nSET NOCOUNT OFF", { K::NoOp, K::Sql, K::NoOp } },
        { "INSERT INTO t VALUES (1); INSERT INTO t VALUES (2);", { K::Sql, K::Sql } },
        { "BEGIN TRAN\nDELETE FROM t\nCOMMIT", { K::BeginTransaction, K::Sql, K::Commit } },
        { "BEGIN TRANSACTION x\nROLLBACK TRANSACTION x", { K::BeginTransaction, K::Rollback } },
        { "INSERT INTO t VALUES (1)\nGO\nGO\nSELECT 1", { K::Sql, K::Sql } },
        { "CREATE TABLE a (x int FOREIGN KEY REFERENCES b(y) ON DELETE CASCADE)\nDELETE a",
            { K::Sql, K::Sql } },
    };
    for (const Case &c : cases) {
        const auto batch = translate(QString::fromUtf8(c.script));
        std::vector<K> kinds;
        for (const Step &s : batch.steps)
            kinds.push_back(s.kind);
        // Only the kinds are compared. The SQL of each step is checked by the other tests.
        EXPECT_EQ(kinds, c.kinds) << c.script;
    }
}

TEST(DialectTranslate, ConditionalStatements)
{
    // The EXISTS test is taken out as conditionSql, translated like any query (hint removed,
    // collation added), and the following statement becomes the step's sql. Db::run skips that
    // statement when the condition's row count being non-zero equals negateCondition. So EXISTS
    // runs it only when rows exist, and NOT EXISTS only when none do.
    const auto batch = translate("IF EXISTS (SELECT * FROM t WITH (NOLOCK) WHERE a = 'x') "
                                 "DELETE t WHERE a = 'x'\nif not exists(select 1 from u) "
                                 "INSERT INTO u VALUES (1)\nSELECT 1");
    ASSERT_EQ(batch.steps.size(), 3);
    EXPECT_EQ(batch.steps[0].conditionSql, "SELECT * FROM t WHERE a = 'x' COLLATE SQLSERVER");
    EXPECT_FALSE(batch.steps[0].negateCondition);
    EXPECT_EQ(batch.steps[0].sql, "DELETE FROM t WHERE a = 'x' COLLATE SQLSERVER");
    EXPECT_EQ(batch.steps[1].conditionSql, "select 1 from u");
    EXPECT_TRUE(batch.steps[1].negateCondition);
    EXPECT_EQ(batch.steps[1].sql, "INSERT INTO u VALUES (1)");
    // A step with no IF has an empty condition, which run treats as always executing.
    EXPECT_TRUE(batch.steps[2].conditionSql.isEmpty());
}

TEST(DialectTranslate, UntranslatableTextsAreRefused)
{
    // These cover unterminated literals, names and comments, unbalanced brackets, an IF other than
    // IF [NOT] EXISTS followed by a single statement, BEGIN blocks, ELSE, extra words after COMMIT
    // TRAN, CONVERT and CAST without a type or value, a column without a type, and a zero length.
    for (const char *text : {
             "SELECT 'abc",
             "SELECT [abc",
             "SELECT \"abc",
             "SELECT 1 /* open",
             "SELECT (a FROM t",
             "SELECT a) FROM t",
             "IF @x = 1 SELECT 1",
             "IF EXISTS (SELECT 1) BEGIN SELECT 1 END",
             "IF EXISTS (SELECT 1 SELECT 1",
             "SELECT 1 ELSE SELECT 2",
             "BEGIN",
             "BEGIN SELECT 1 END",
             "COMMIT TRAN a b",
             "SELECT CONVERT(INT) FROM t",
             "SELECT CAST(a) FROM t",
             "CREATE TABLE t (a)",
             "CREATE TABLE t (a varchar(0))",
         }) {
        try {
            translate(QString::fromUtf8(text));
            // Reaching this line means nothing was thrown. That fails the case without stopping
            // the loop.
            ADD_FAILURE() << "translated: " << text;
        } catch (const ErrorVB &e) {
            // Every refusal must carry this same number and some description.
            EXPECT_EQ(e.number, -2147217900) << text;
            EXPECT_FALSE(e.description.isEmpty()) << text;
        }
    }
}

TEST(DialectTranslate, NestingBeyondTheEngineLimitIsRefused)
{
    const auto nested = [](int depth) {
        // For depth 2, this builds "SELECT ((1 + a)) FROM t".
        return QStringLiteral("SELECT ") + QString(depth, u'(') + QStringLiteral("1 + a")
            + QString(depth, u')') + QStringLiteral(" FROM t");
    };
    // Up to the limit the brackets are translated as written.
    const QString deep = sqlOf(nested(1000));
    // The translation keeps every written bracket and adds one per sqlsrv_add call. At depth 1000,
    // "1 + a" becomes a single sqlsrv_add(1 , a), so the text has 1001 "(".
    EXPECT_EQ(deep.count(u'('), 1000 + deep.count(QLatin1String("sqlsrv_add(")));
    // 1001 is one level past the accepted depth. 50000 checks that a far deeper text is refused
    // the same way.
    for (const int depth : { 1001, 50000 }) {
        try {
            translate(nested(depth));
            ADD_FAILURE() << "translated " << depth << " levels";
        } catch (const ErrorVB &e) {
            EXPECT_EQ(e.number, -2147217900);
            EXPECT_TRUE(e.description.contains(QLatin1String("nested too deeply")))
                << e.description.toStdString();
        }
    }
    // Brackets inside literals do not count.
    EXPECT_NO_THROW(
        translate(QStringLiteral("SELECT '") + QString(5000, u'(') + QStringLiteral("' AS x")));
}

TEST(DialectTranslate, ScannerMarksLiteralsCommentsAndQuotedNames)
{
    using Kind = ado::dialect::SqlSpan::Kind;
    const QString sql
        = QStringLiteral("SELECT N'it''s -- x', [a b] FROM t -- c 'x'\n/* 'y' */ WHERE \"q\" = 1");
    QStringList seen;
    // The spans follow one another through the text without gaps, and each span's begin and length
    // index into sql.
    for (const auto &span : ado::dialect::scanSql(sql)) {
        const char *kind = span.kind == Kind::String ? "S"
            : span.kind == Kind::Comment             ? "C"
            : span.kind == Kind::QuotedName          ? "Q"
                                                     : "-";
        seen << QLatin1String(kind) + sql.mid(span.begin, span.length);
    }
    // The N prefix belongs to its string. Quotes inside a comment and comment markers inside a
    // string start no span. A line comment ends before its newline, which is a plain span of its
    // own.
    EXPECT_EQ(seen,
        QStringList({ "-SELECT ", "SN'it''s -- x'", "-, ", "Q[a b]", "- FROM t ", "C-- c 'x'",
            "-\n", "C/* 'y' */", "- WHERE ", "Q\"q\"", "- = 1" }));
    // A text the translator refuses is one literal: nothing in it is code.
    const auto open = ado::dialect::scanSql(QStringLiteral("SELECT 'abierta"));
    // The unterminated literal reaches to the end, and the whole text, SELECT included, is one
    // String span.
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].kind, Kind::String);
}

TEST(DialectTranslate, TopLimitsRowsAlsoAsPercentage)
{
    Db db;
    ASSERT_EQ(db.run("CREATE TABLE t (n int)"), "");
    // The table holds 1 to 10, one row each.
    for (int i = 1; i <= 10; ++i)
        db.exec(QStringLiteral("INSERT INTO t VALUES (%1)").arg(i));
    struct Case
    {
        const char *query;
        QStringList rows;
    } cases[] = {
        { "SELECT TOP 25 PERCENT n FROM t ORDER BY n", { "1", "2", "3" } }, // 2.5 rounds up
        { "SELECT TOP 10 PERCENT n FROM t ORDER BY n DESC", { "10" } },
        { "SELECT TOP 0.5 PERCENT n FROM t ORDER BY n", { "1" } },
        { "SELECT TOP 20 PERCENT n FROM t WHERE n > 5 ORDER BY n", { "6" } },
        { "SELECT TOP (2) n FROM t ORDER BY n DESC", { "10", "9" } },
        { "SELECT n FROM t WHERE n IN (SELECT TOP 2 n FROM t ORDER BY n DESC) ORDER BY n",
            { "9", "10" } },
        { "SELECT TOP 1 n FROM t WHERE n > 3 UNION ALL SELECT TOP 1 n FROM t WHERE n < 3",
            { "4", "1" } },
        { "SELECT TOP 0 n FROM t", {} },
        // a line comment where the limit goes
        { "SELECT n FROM t WHERE n IN (SELECT TOP 2 n FROM t -- the two largest\n ORDER BY n "
          "DESC -- end\n) ORDER BY n",
            { "9", "10" } },
        { "SELECT TOP 10 PERCENT n FROM t ORDER BY n -- one row", { "1" } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(db.query(QString::fromUtf8(c.query)), c.rows) << c.query;
}

TEST(DialectTranslate, CacheGivesTheSameTranslationAndStaysBounded)
{
    const QString text = QStringLiteral("SELECT TOP 1 * FROM t WITH (NOLOCK)");
    const auto first = translate(text);
    const auto again = translate(text);
    ASSERT_EQ(again.steps.size(), 1);
    // A repeated text must give the same SQL.
    EXPECT_EQ(again.steps[0].sql, first.steps[0].sql);
    // Many distinct texts (more than the cache holds) still translate correctly.
    for (int i = 0; i < 5000; ++i) {
        const auto b = translate(QStringLiteral("SELECT TOP %1 a FROM t").arg(i));
        // Each distinct count must reach its own LIMIT.
        ASSERT_EQ(b.steps[0].sql, QStringLiteral("SELECT a FROM t LIMIT %1").arg(i));
    }
    // The first text, translated again after 5000 others, still gives its full translation: the
    // hint removed and TOP 1 turned into LIMIT 1.
    EXPECT_EQ(translate(text).steps[0].sql, "SELECT * FROM t LIMIT 1");
}
