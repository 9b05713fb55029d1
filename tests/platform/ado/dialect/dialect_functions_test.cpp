// The SQL Server functions and the SQLSERVER collation on a real SQLite connection.
#include "tests/platform/ado/dialect/dialect_test_util.h"

using dialect_test::Db;

TEST(DialectCollation, ComparesWithoutCaseAndTrailingBlanks)
{
    Db db;
    struct Case
    {
        const char *a, *b;
        bool equal;
    } cases[] = {
        { "abc", "ABC", true },
        { "abc  ", "ABC", true },
        { "  abc", "abc", false },
        { "Ñandú", "ñANDÚ", true },
        { "straße ", "STRASSE", false },
        { "ÉCOLE", "école", true },
        { "", "   ", true },
        { "a", "á", false },
    };
    // Leading blanks count and trailing ones do not. 'straße' is not expanded to 'STRASSE', and
    // 'a' differs from 'á', so only case is folded, not accents.
    for (const Case &c : cases) {
        // The texts are pasted into the SQL, which works because no case contains a quote.
        const QString r = db.value(QStringLiteral("SELECT '%1' = '%2' COLLATE SQLSERVER")
                                       .arg(QString::fromUtf8(c.a), QString::fromUtf8(c.b)));
        EXPECT_EQ(r, c.equal ? "1" : "0") << c.a << " vs " << c.b;
    }
    // Ordering is case-insensitive and consistent between ASCII and other text.
    db.exec("CREATE TABLE t (v TEXT COLLATE SQLSERVER)");
    db.exec("INSERT INTO t VALUES ('b'),('Á'),('A'),('a '),('C'),('ñ'),('N')");
    // rowid breaks ties, so 'A' and 'a ', which are equal under the collation, keep their insert
    // order.
    const QStringList ordered = db.rows("SELECT v FROM t ORDER BY v, rowid");
    // Accented letters sort after all plain letters here: 'Á' comes after 'N', then 'ñ'.
    EXPECT_EQ(ordered, (QStringList { "A", "a ", "b", "C", "N", "Á", "ñ" }));
}

TEST(DialectFunctions, StringFunctionsFollowSqlServer)
{
    Db db;
    struct Case
    {
        const char *expr, *expected;
    } cases[] = {
        { "len('abc   ')", "3" },
        { "len('   ')", "0" },
        { "len('  a')", "3" },
        { "len('año')", "3" },
        { "len(NULL)", "NULL" },
        { "len(12.5)", "4" },
        { "charindex('-', 'AB-CD')", "3" },
        { "charindex('b', 'ABCB')", "2" },
        { "charindex('b', 'ABCB', 3)", "4" },
        { "charindex('b', 'ABCB', 0)", "2" },
        { "charindex('x', 'ABC')", "0" },
        { "charindex('', 'ABC')", "0" },
        { "charindex('Ñ', 'españa')", "5" },
        { "charindex(NULL, 'ABC')", "NULL" },
        { "substring('ABCDEF', 2, 3)", "BCD" },
        { "substring('ABCDEF', 0, 3)", "AB" },
        { "substring('ABCDEF', -2, 5)", "AB" },
        { "substring('ABCDEF', 5, 10)", "EF" },
        { "substring('ABCDEF', 7, 2)", "" },
        { "substring('ABCDEF', 1, 0)", "" },
        { "substring('añoño', 2, 2)", "ño" },
        { "sqlsrv_left('ABCDEF', 2)", "AB" },
        { "sqlsrv_left('AB', 5)", "AB" },
        { "sqlsrv_right('ABCDEF', 2)", "EF" },
        { "sqlsrv_right('ABC', 0)", "" },
        { "sqlsrv_right(NULL, 1)", "NULL" },
        { "'Peña' LIKE '%PEÑ%'", "1" },
        { "'abc' LIKE 'a_c'", "1" },
        { "'abc' LIKE 'a[a-c]c'", "1" },
        { "'adc' LIKE 'a[^a-c]c'", "1" },
        { "'abc' LIKE 'a[^a-c]c'", "0" },
        { "'50%' LIKE '50!%' ESCAPE '!'", "1" },
        { "'500' LIKE '50!%' ESCAPE '!'", "0" },
        { "'a[b' LIKE 'a[b'", "1" },
        { "'' LIKE '%'", "1" },
        { "'abc' LIKE 'ab'", "0" },
    };
    // charindex with start 0 searches from 1, and an empty needle gives 0. 'españa' finds 'Ñ' at
    // character 5, so positions count characters, not bytes, and ignore case. substring with start
    // -2 and length 5 covers positions -2 to 2, leaving 'AB'. An unclosed '[' is matched
    // literally.
    for (const Case &c : cases)
        EXPECT_EQ(db.value(QStringLiteral("SELECT ") + QString::fromUtf8(c.expr)),
            QString::fromUtf8(c.expected))
            << c.expr;
}

TEST(DialectFunctions, LengthErrorsAreReported)
{
    Db db;
    for (const char *expr :
        { "substring('abc', 1, -1)", "sqlsrv_left('abc', -1)", "sqlsrv_right('abc', -2)" }) {
        QString err;
        db.rows(QStringLiteral("SELECT ") + QLatin1String(expr), &err);
        // A negative length raises SQL Server's message instead of returning text.
        EXPECT_TRUE(err.contains("Invalid length parameter")) << expr << ": " << err.toStdString();
    }
}

TEST(DialectFunctions, ConvertCoversTheTargetTypes)
{
    Db db;
    struct Case
    {
        const char *expr, *expected;
    } cases[] = {
        { "sqlsrv_convert('NVARCHAR', '2021-03-05 10:20:30', 103)", "05/03/2021" },
        { "sqlsrv_convert('VARCHAR(10)', '2021-03-05 10:20:30', 103)", "05/03/2021" },
        { "sqlsrv_convert('VARCHAR', '2021-03-05 10:20:30', 112)", "20210305" },
        { "sqlsrv_convert('VARCHAR', '2021-03-05 10:20:30', 108)", "10:20:30" },
        { "sqlsrv_convert('VARCHAR', '2021-03-05 10:20:30', 120)", "2021-03-05 10:20:30" },
        { "sqlsrv_convert('VARCHAR', '2021-03-05 14:05:00', 100)", "Mar  5 2021  2:05PM" },
        { "sqlsrv_convert('VARCHAR', '12/08/2021', 103)", "12/08/2021" },
        { "sqlsrv_convert('VARCHAR(3)', 'abcdef')", "abc" },
        { "sqlsrv_convert('CHAR(5)', 'ab')", "ab   " },
        { "sqlsrv_convert('VARCHAR', 42)", "42" },
        { "sqlsrv_convert('VARCHAR', 12.5)", "12.5" },
        { "sqlsrv_convert('VARCHAR(1)', 42)", "*" },
        { "sqlsrv_convert('INT', ' 42 ')", "42" },
        { "sqlsrv_convert('INT', '')", "0" },
        { "sqlsrv_convert('INT', 12.9)", "12" },
        { "sqlsrv_convert('INT', -12.9)", "-12" },
        { "sqlsrv_convert('SMALLINT', 300)", "300" },
        { "sqlsrv_convert('BIT', 5)", "1" },
        { "sqlsrv_convert('BIT', 'false')", "0" },
        { "sqlsrv_convert('NUMERIC(10,2)', '12.345')", "12.35" },
        { "sqlsrv_convert('DECIMAL', 12.5)", "13" },
        { "sqlsrv_convert('MONEY', '1.23456')", "1.2346" },
        { "sqlsrv_convert('FLOAT', '1e3')", "1000.0" },
        { "sqlsrv_convert('DATETIME', '05/03/2021', 103)", "2021-03-05 00:00:00" },
        { "sqlsrv_convert('DATETIME', '05/03/2021 10:20', 103)", "2021-03-05 10:20:00" },
        { "sqlsrv_convert('DATETIME', '03/05/2021', 101)", "2021-03-05 00:00:00" },
        { "sqlsrv_convert('DATETIME', '20210305')", "2021-03-05 00:00:00" },
        { "sqlsrv_convert('DATETIME', '2021-03-05T10:20:30.5')", "2021-03-05 10:20:30.500" },
        { "sqlsrv_convert('DATETIME', '05/03/21', 3)", "2021-03-05 00:00:00" },
        { "sqlsrv_convert('DATETIME', '')", "1900-01-01 00:00:00" },
        { "sqlsrv_convert('DATETIME', 1.5)", "1900-01-02 12:00:00" },
        { "sqlsrv_convert('SMALLDATETIME', '2021-03-05 10:20:31')", "2021-03-05 10:21:00" },
        { "sqlsrv_convert('DATE', '2021-03-05 10:20:31')", "2021-03-05" },
        { "sqlsrv_convert('INT', NULL)", "NULL" },
    };
    // Style 100 pads the day and the hour with blanks. CHAR(5) pads and VARCHAR(3) cuts, while 42
    // does not fit VARCHAR(1) and gives '*'. INT truncates 12.9 and -12.9 toward zero. DECIMAL
    // without scale rounds 12.5 to 13, and MONEY keeps four decimals. A number as DATETIME counts
    // days from 1900-01-01, so 1.5 is noon on 2 January. SMALLDATETIME rounds 10:20:31 up to
    // 10:21.
    for (const Case &c : cases)
        EXPECT_EQ(db.value(QStringLiteral("SELECT ") + QString::fromUtf8(c.expr)),
            QString::fromUtf8(c.expected))
            << c.expr;
}

TEST(DialectFunctions, ConvertFailuresAreErrors)
{
    Db db;
    struct Case
    {
        const char *expr, *message;
    } cases[] = {
        { "sqlsrv_convert('INT', 'abc')", "Conversion failed" },
        { "sqlsrv_convert('INT', '12.5')", "Conversion failed" },
        { "sqlsrv_convert('TINYINT', 256)", "Arithmetic overflow" },
        { "sqlsrv_convert('INT', 3000000000)", "Arithmetic overflow" },
        { "sqlsrv_convert('DATETIME', '31/02/2021', 103)", "date and/or time" },
        { "sqlsrv_convert('DATETIME', 'yesterday')", "date and/or time" },
        { "sqlsrv_convert('DECIMAL(10,2)', '')", "Conversion failed" },
    };
    for (const Case &c : cases) {
        QString err;
        db.rows(QStringLiteral("SELECT ") + QString::fromUtf8(c.expr), &err);
        // The text '12.5' fails as INT although the number 12.9 converts. 256 is past TINYINT and
        // 3000000000 past INT. An empty text fails as DECIMAL although it gives 0 as INT.
        EXPECT_TRUE(err.contains(QLatin1String(c.message))) << c.expr << ": " << err.toStdString();
    }
}

TEST(DialectFunctions, AddDecidesBetweenTextAndNumbers)
{
    Db db;
    struct Case
    {
        const char *expr, *expected;
    } cases[] = {
        { "sqlsrv_add('ab', 'cd')", "abcd" },
        { "sqlsrv_add(1, 2)", "3" },
        { "sqlsrv_add(1.5, 2)", "3.5" },
        { "sqlsrv_add('1', 2)", "3" },
        { "sqlsrv_add(' 1.5 ', 2)", "3.5" },
        { "sqlsrv_add('a', NULL)", "NULL" },
        { "sqlsrv_add('2021-03-05 10:00:00', 1)", "2021-03-06 10:00:00" },
        { "sqlsrv_add('2021-03-05 00:00:00', 0.5)", "2021-03-05 12:00:00" },
        { "sqlsrv_add(9223372036854775807, 1)", "9.22337203685478e+18" },
    };
    // Two texts are joined. A number makes the other side numeric, read with its blanks trimmed. A
    // date text plus a number adds days, so 0.5 is twelve hours. The largest 64-bit integer plus 1
    // gives a floating result.
    for (const Case &c : cases)
        EXPECT_EQ(db.value(QStringLiteral("SELECT ") + QString::fromUtf8(c.expr)),
            QString::fromUtf8(c.expected))
            << c.expr;
    QString err;
    db.rows("SELECT sqlsrv_add('x', 1)", &err);
    // 'x' cannot be read as a number, so adding 1 to it fails.
    EXPECT_TRUE(err.contains("Conversion failed")) << err.toStdString();
}
