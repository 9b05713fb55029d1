// The loadable extension: loaded into a plain SQLite connection, and through the SQLite ODBC
// driver's LoadExt attribute, it gives the same functions and collation.
#include "tests/platform/ado/dialect/dialect_test_util.h"

#include <QTemporaryDir>

#include <sql.h>
#include <sqlext.h>

using dialect_test::Db;

namespace {

// Path of the built extension library, given to the compiler as a preprocessor definition.
const char *const kExtension = TERLAMO_SQLITE_EXT_PATH;

} // namespace

TEST(DialectExtension, LoadsIntoAPlainConnection)
{
    // The false argument leaves the connection without the dialect's functions, which the failing
    // len call below confirms.
    Db db(QStringLiteral(":memory:"), false);
    QString err;
    db.rows("SELECT len('ab  ')", &err);
    ASSERT_FALSE(err.isEmpty()); // nothing registered yet

    // SQLite refuses sqlite3_load_extension until extension loading is enabled on the connection.
    ASSERT_EQ(sqlite3_enable_load_extension(db.handle(), 1), SQLITE_OK);
    char *msg = nullptr;
    // A null entry point lets SQLite derive the name of the init function by its default rules.
    const int rc = sqlite3_load_extension(db.handle(), kExtension, nullptr, &msg);
    ASSERT_EQ(rc, SQLITE_OK) << (msg ? msg : "");
    // The error text, when set, is owned by SQLite and must be released with sqlite3_free, which
    // also accepts a null pointer.
    sqlite3_free(msg);

    // len ignores the two trailing blanks, charindex finds 'B' in 'abc' at 2, and style 103 gives
    // dd/mm/yyyy. Both LIKE and the collation ignore case for accented letters.
    EXPECT_EQ(
        db.value("SELECT len('ab  '), charindex('B', 'abc'), substring('abcdef', 2, 2), "
                 "sqlsrv_left('abc', 2), sqlsrv_right('abc', 2), "
                 "sqlsrv_convert('VARCHAR', '2021-03-05 00:00:00', 103), sqlsrv_add('a', 'b'), "
                 "'Ñu' LIKE 'ñ%', 'ÁRBOL ' = 'árbol' COLLATE SQLSERVER, length(getdate()) >= 19"),
        "2|2|bc|ab|bc|05/03/2021|ab|1|1|1");
    // Tables defined by the translator work on such a connection.
    ASSERT_EQ(db.run("CREATE TABLE t (c varchar(3) NOT NULL)\nINSERT INTO t VALUES ('Abc')"), "");
    // 'ABC  ' matches 'Abc' through the column's collation, and the next insert, 'abcd', breaks
    // the length-3 check.
    EXPECT_EQ(db.value("SELECT count(*) FROM t WHERE c = 'ABC  '"), "1");
    EXPECT_NE(db.run("INSERT INTO t VALUES ('abcd')"), "");
}

TEST(DialectExtension, LoadsThroughTheOdbcDriver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("ext.db");
    {
        // The block ends this Db before the ODBC driver opens the same file.
        Db db(file);
        ASSERT_EQ(
            db.run("CREATE TABLE t (c varchar(10) NOT NULL)\nINSERT INTO t VALUES ('Peña')"), "");
    }
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT st = SQL_NULL_HSTMT;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)));
    // ODBC requires the version attribute on the environment before a connection handle is
    // allocated from it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)));
    // LoadExt makes the driver load the extension into the connection it opens.
    const QByteArray conn = QStringLiteral("Driver=SQLite3;Database=%1;LoadExt=%2")
                                .arg(file, QString::fromUtf8(kExtension))
                                .toUtf8();
    SQLCHAR out[512];
    SQLSMALLINT outLen = 0;
    const SQLRETURN rc = SQLDriverConnect(dbc, nullptr,
        reinterpret_cast<SQLCHAR *>(const_cast<char *>(conn.constData())), SQL_NTS, out, sizeof out,
        &outLen, SQL_DRIVER_NOPROMPT);
    // Without an installed SQLite3 ODBC driver, the test frees its handles and is skipped instead
    // of failing.
    if (!SQL_SUCCEEDED(rc)) {
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        GTEST_SKIP() << "SQLite3 ODBC driver not available";
    }
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st)));
    // The translated first step runs as plain SQL, so len, the LIKE and the collation must come
    // from the loaded extension. 'Peña' plus two blanks has length 4 once trailing blanks are
    // ignored.
    const QByteArray query = ado::dialect::translate(
        "SELECT TOP 1 len(c + '  ') FROM dbo.t WITH (NOLOCK) WHERE c LIKE '%EÑ%' AND c = 'PEÑA '")
                                 .steps.front()
                                 .sql.toUtf8();
    const SQLRETURN ex = SQLExecDirect(
        st, reinterpret_cast<SQLCHAR *>(const_cast<char *>(query.constData())), SQL_NTS);
    EXPECT_TRUE(SQL_SUCCEEDED(ex)) << query.constData();
    char value[64] = {};
    SQLLEN ind = 0;
    EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(st)));
    EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(st, 1, SQL_C_CHAR, value, sizeof value, &ind)));
    EXPECT_STREQ(value, "4");
    // Handles are released in reverse order, with the disconnect before the connection handle is
    // freed.
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}
