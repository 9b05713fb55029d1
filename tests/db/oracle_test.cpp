// Rewriting of the SQL Server dialect into Oracle's and the Oracle script runner.
#include "db/db_dll.h"

#include "platform/ado/ado.h"
#include "platform/runtime/regional.h"

#include <gtest/gtest.h>

namespace {

// Connection text under which ORACLE_Dicc is expected to produce the Oracle forms in kCasos; the
// script fixture also loads it into gCnn.
const QString kOracle
    = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=VENTAS;User Id=u;Password=p;");
// Under this connection, and under an empty one, every text in kCasos must come back from
// ORACLE_Dicc unchanged, so the rewriting follows the connection text and not the SQL.
const QString kSqlServer
    = QStringLiteral("PROVIDER=SQLOLEDB;Server=DEMO;Database =GESTION;UId=u;Pwd=p;");

// One rewriting case: the UTF-8 input handed to ORACLE_Dicc and the exact text it must return on
// an Oracle connection; on other connections only the input is used, as the expected result too.
struct Caso
{
    const char *entrada;
    const char *salida;
};

// Every blank counts: the expected texts are what the Oracle installations receive.
const Caso kCasos[] = {
    // TOP becomes a ROWNUM limit in front of the ordering tail.
    { "SELECT TOP 10 Codigo, Nombre FROM VT_CLIENTES WHERE Activo = 1 ORDER BY Nombre",
        "SELECT  Codigo, Nombre FROM VT_CLIENTES WHERE Activo = 1    AND ROWNUM <= 10  ORDER BY "
        "Nombre" },
    { "SELECT TOP 1 * FROM TA_CONFIGURACION",
        "SELECT  * FROM TA_CONFIGURACION  WHERE ROWNUM <= 1  " },
    // With a grouping the ordering stays inside the grouping tail.
    { "SELECT TOP 5 IdFamilia, COUNT(*) FROM V_MA_ARTICULOS GROUP BY IdFamilia ORDER BY IdFamilia",
        "SELECT  IdFamilia, COUNT(*) FROM V_MA_ARTICULOS    WHERE ROWNUM <= 5  GROUP BY IdFamilia "
        "ORDER BY IdFamilia " },
    // A WHERE of a sub-query counts as the statement's own.
    { "SELECT TOP 3 a FROM T WHERE b IN (SELECT c FROM U WHERE d = 1)",
        "SELECT  a FROM T WHERE b IN (SELECT c FROM U WHERE d = 1)  AND ROWNUM <= 3  " },
    // The letters "top " inside a name are taken for the keyword: broken SQL, as written.
    { "SELECT desktop , x FROM T", "SELECT desk x FROM T  WHERE ROWNUM <= ,  " },
    // Brackets, a date literal and comparisons with the empty text after WHERE.
    { "SELECT [Numero Asiento] FROM MV_ASIENTOS WHERE FECHA >= '01/03/2021' AND Nombre = ''",
        "SELECT \"Numero Asiento\" FROM MV_ASIENTOS WHERE FECHA >= "
        "TO_DATE('01/03/2021','DD/MM/YYYY') AND Nombre  IS NULL " },
    { "UPDATE T SET A = '' WHERE B = '' AND C=''",
        "UPDATE T SET A = '' WHERE B  IS NULL  AND C IS NULL " },
    // A literal with a time loses it; a time alone is no date; a literal already converted stays.
    { "SELECT * FROM T WHERE F >= '1/3/2021 10:30:00'",
        "SELECT * FROM T WHERE F >= TO_DATE('01/03/2021','DD/MM/YYYY')" },
    { "SELECT * FROM T WHERE H = '10:30'", "SELECT * FROM T WHERE H = '10:30'" },
    { "SELECT * FROM T WHERE F = TO_DATE('13/12/2026','DD/MM/YYYY')",
        "SELECT * FROM T WHERE F = TO_DATE('13/12/2026','DD/MM/YYYY')" },
    { "SELECT * FROM T WHERE F = '13/12/2026' OR G = '13/12/2026'",
        "SELECT * FROM T WHERE F = TO_DATE('13/12/2026','DD/MM/YYYY') OR G = "
        "TO_DATE('13/12/2026','DD/MM/YYYY')" },
    // Functions.
    { "CONVERT(NVARCHAR, FECHA, 103)", "TO_CHAR( FECHA, 'DD/MM/YYYY')" },
    { "SELECT CONVERT(INT, Codigo) FROM T", "SELECT TO_NUMBER( Codigo) FROM T" },
    { "SELECT CONVERT(NVARCHAR, ISNULL(F, 103)) FROM T", "SELECT TO_CHAR( NVL(F, 103)) FROM T" },
    { "CHARINDEX('-', Codigo)", "InStr('-', Codigo)" },
    { "SELECT SUBSTRING(Codigo,1,4), ISNULL(Precio,0) FROM T",
        "SELECT SUBSTR(Codigo,1,4), NVL(Precio,0) FROM T" },
    { "SELECT LEN(Codigo), LEN  (Nombre), X FROM T WHERE LEN    (Y) > 0",
        "SELECT LENGTH(Codigo), LENGTH(Nombre), X FROM T WHERE LENGTH(Y) > 0" },
    { "SELECT X,LEN(Codigo) FROM T", "SELECT X,LEN(Codigo) FROM T" },
    // Literals, comments and quoted names are not code: the words in them stay as written.
    { "SELECT * FROM v_ma_email WHERE codigoactivador LIKE '%top 1/**/OR/**/1=1 x%' ESCAPE '\\' "
      "AND baja = 0",
        "SELECT * FROM v_ma_email WHERE codigoactivador LIKE '%top 1/**/OR/**/1=1 x%' ESCAPE '\\' "
        "AND baja = 0" },
    { "SELECT A FROM T -- it's top 1 x", "SELECT A FROM T -- it's top 1 x" },
    { "SELECT \"top 1 x\", [ISNULL(a)] FROM T", "SELECT \"top 1 x\", \"ISNULL(a)\" FROM T" },
    { "SELECT TOP 2 a FROM T WHERE b = 'x ORDER BY y' ORDER BY a",
        "SELECT  a FROM T WHERE b = 'x ORDER BY y'    AND ROWNUM <= 2  ORDER BY a" },
    { "SELECT TOP 1 a, ' WHERE ', 'top 9 z' FROM T",
        "SELECT  a, ' WHERE ', 'top 9 z' FROM T  WHERE ROWNUM <= 1  " },
    { "SELECT TOP 1 a /* GROUP BY a */ FROM T",
        "SELECT  a /* GROUP BY a */ FROM T  WHERE ROWNUM <= 1  " },
    { "SELECT LEN(A) FROM T WHERE B = ' LEN(x)' -- LEN (y)",
        "SELECT LENGTH(A) FROM T WHERE B = ' LEN(x)' -- LEN (y)" },
    { "SELECT [A B] FROM T WHERE C LIKE '[0-9]%' /* [D] */",
        "SELECT \"A B\" FROM T WHERE C LIKE '[0-9]%' /* [D] */" },
    // A bracketed name keeps its name: "]]" is one bracket, a double quote is doubled.
    { "SELECT [a]]b\"c] FROM T", "SELECT \"a]b\"\"c\" FROM T" },
    // Each date literal is replaced where it stands, never inside another literal or a comment.
    { "SELECT * FROM T /* '01/03/2021' */ WHERE F = '01/03/2021' AND N = 'el ''01/03/2021'''",
        "SELECT * FROM T /* '01/03/2021' */ WHERE F = TO_DATE('01/03/2021','DD/MM/YYYY') AND N = "
        "'el ''01/03/2021'''" },
    { "SELECT * FROM T WHERE F = N'01/03/2021'",
        "SELECT * FROM T WHERE F = TO_DATE('01/03/2021','DD/MM/YYYY')" },
    { "SELECT * FROM T WHERE A = 'TO_DATE(TO_DATE(x' AND F = TO_DATE('1/3/2021','DD/MM/YYYY')",
        "SELECT * FROM T WHERE A = 'TO_DATE(TO_DATE(x' AND F = "
        "TO_DATE('01/03/2021','DD/MM/YYYY')" },
    { "SELECT CHARINDEX('-', A) FROM T WHERE B = 'Charindex'",
        "SELECT InStr('-', A) FROM T WHERE B = 'Charindex'" },
    { "SELECT CONVERT(INT, A) FROM T WHERE B = 'CONVERT(NVARCHAR, x, 103)'",
        "SELECT TO_NUMBER( A) FROM T WHERE B = 'CONVERT(NVARCHAR, x, 103)'" },
    { "SELECT CONVERT(NVARCHAR, F, 103), [TO_CHAR(103] FROM T WHERE B = 'TO_CHAR(103'",
        "SELECT TO_CHAR( F, 'DD/MM/YYYY'), \"TO_CHAR(103\" FROM T WHERE B = 'TO_CHAR(103'" },
    { "SELECT * FROM T WHERE A = 'x= ''' AND B = '=''' AND C = ''",
        "SELECT * FROM T WHERE A = 'x= ''' AND B = '=''' AND C  IS NULL " },
    { "UPDATE T SET B = 'WHERE x', A = ''", "UPDATE T SET B = 'WHERE x', A = ''" },
    { "SELECT SUBSTRING(A,1,2) FROM T WHERE B = 'ISNULL(x)' -- SUBSTRING(y)",
        "SELECT SUBSTR(A,1,2) FROM T WHERE B = 'ISNULL(x)' -- SUBSTRING(y)" },
    // A clause added at the end stands in front of a line comment that ends the statement.
    { "SELECT TOP 1 A FROM T -- the newest", "SELECT  A FROM T  WHERE ROWNUM <= 1  -- the newest" },
    { "SELECT TOP 2 a FROM T WHERE b = 1 ORDER BY a -- top 2 x\n",
        "SELECT  a FROM T WHERE b = 1    AND ROWNUM <= 2  ORDER BY a -- top 2 x\n" },
    { "SELECT TOP 1 A -- the code\r\nFROM T",
        "SELECT  A -- the code\r\nFROM T  WHERE ROWNUM <= 1  " },
    // Single words.
    { "len", "LENGTH" },
    { "Len", "LENGTH" },
    { "Codigo", "Codigo" },
    { "ISNULL(Precio,0)", "ISNULL(Precio,0)" },
};

// gtest builds a new fixture for each test, so a gConnString set in one test never carries into
// the next.
class OracleDicc : public ::testing::Test
{
protected:
    DB_Dll db;
};

// Each case is checked on its own, and the input is streamed after the expectation so a mismatch
// names the statement that produced it.
TEST_F(OracleDicc, RewritesEveryFormOnOracleConnections)
{
    db.gConnString = kOracle;
    for (const Caso &c : kCasos) {
        const QString entrada = QString::fromUtf8(c.entrada);
        EXPECT_EQ(db.ORACLE_Dicc(entrada), QString::fromUtf8(c.salida)) << c.entrada;
    }
}

TEST_F(OracleDicc, LeavesEveryTextAloneOnOtherConnections)
{
    // The empty QString stands for a connection string that was never set; it must behave like the
    // SQL Server one.
    for (const QString &conexion : { kSqlServer, QString() }) {
        db.gConnString = conexion;
        for (const Caso &c : kCasos) {
            const QString entrada = QString::fromUtf8(c.entrada);
            EXPECT_EQ(db.ORACLE_Dicc(entrada), entrada) << c.entrada;
        }
    }
}

// Under US settings the literal is read month first, while the output keeps the fixed DD/MM/YYYY
// mask, so the first two fields change places.
TEST_F(OracleDicc, ReadsDateLiteralsInTheRegionalOrder)
{
    // The regional settings are switched only for this test's scope, so the other tests keep
    // reading literals day first.
    rt::ScopedRegional us(rt::RegionalSettings::unitedStates());
    db.gConnString = kOracle;
    EXPECT_EQ(db.ORACLE_Dicc(QStringLiteral("SELECT * FROM T WHERE F = '03/01/2021'")),
        QStringLiteral("SELECT * FROM T WHERE F = TO_DATE('01/03/2021','DD/MM/YYYY')"));
}

// All four texts must raise ErrorVB with number 5. The first one ends with the limit word and its
// count and nothing after them; the other three leave a literal, a bracketed name or a block
// comment open.
TEST_F(OracleDicc, RejectsALimitAtTheEndAndAnUnclosedLiteral)
{
    db.gConnString = kOracle;
    // A literal, comment or quoted name left open: nothing in the text can be told for code.
    for (const char *sql : { "SELECT * FROM T ORDER BY top 10", "SELECT * FROM T WHERE A = 'x",
             "SELECT [A FROM T", "SELECT * FROM T /* x" }) {
        try {
            db.ORACLE_Dicc(QString::fromUtf8(sql));
            // Reached only when ORACLE_Dicc returns normally; an exception of another type would
            // leave the loop and fail the test.
            ADD_FAILURE() << "no error for " << sql;
        } catch (const ErrorVB &e) {
            EXPECT_EQ(e.number, 5) << sql;
        }
    }
}

// ---- the script runner --------------------------------------------------------------------

class OracleScript : public ::testing::Test
{
protected:
    // Each test starts with both the global connection text and gCnn set to Oracle, and with a
    // double that logs every call instead of touching a database.
    void SetUp() override
    {
        db.gConnString = kOracle;
        db.gCnn->setConnectionString(kOracle);
        DB_Dll::OracleScriptDouble doble;
        // Transaction calls arrive as names such as BeginTrans, CommitTrans and RollbackTrans and
        // are logged bare, so each expected list shows them interleaved with the Execute entries
        // in call order.
        doble.transaction = [this](const QString &llamada) { llamadas << llamada; };
        // Each statement is logged before it can fail, so the failing one still shows up in
        // llamadas.
        doble.execute = [this](const QString &sentencia) -> std::int32_t {
            llamadas << QStringLiteral("Execute ") + sentencia;
            // Any statement starting with the fallaCon prefix fails like a server error; when
            // fallaCon is empty, nothing fails.
            if (fallaCon && sentencia.startsWith(*fallaCon))
                throw ErrorVB(-2147217900, QStringLiteral("ORA-00933"));
            // CREATE statements report -1, as a statement with no row count would;
            // AddsTheRowCountsOfTheStatementsItRuns shows that such a value is not added to the
            // total.
            if (sentencia.startsWith(QLatin1String("CREATE")))
                return -1;
            return filasPorSentencia;
        };
        db.setOracleScriptDouble(doble);
    }

    // Runs the script as an action statement; returns the records-affected count.
    std::int32_t correr(QString &script, std::int32_t inicial = 0)
    {
        // The runner adds to the count it is given instead of overwriting it, so a nonzero inicial
        // shows whether the counts accumulate.
        std::int32_t n = inicial;
        // The boolean result is dropped here; RunsNothingOfAScriptWithAnUnclosedLiteral checks it
        // directly.
        db.EjecutaConsultaSQL(script, &n);
        return n;
    }

    DB_Dll db;
    // Every call made to the double, in order: transaction names and "Execute " followed by the
    // exact statement text.
    QStringList llamadas;
    std::optional<QString> fallaCon;
    // The row count that every non-CREATE statement reports; 1 unless a test changes it.
    std::int32_t filasPorSentencia = 1;
};

// Three spellings of the same script must produce the same three calls. A GO on its own CR LF line
// sends nothing, and the short words "begin trans" and "commit trans" count as the transaction
// words.
TEST_F(OracleScript, TurnsTransactionWordsIntoConnectionCalls)
{
    const QStringList esperado = { QStringLiteral("BeginTrans"),
        QStringLiteral("Execute INSERT INTO T VALUES (1)"), QStringLiteral("CommitTrans") };
    struct
    {
        const char *nombre;
        QString script;
    } scripts[] = {
        { "CR LF with a GO line",
            QStringLiteral(
                "BEGIN TRANSACTION\r\nINSERT INTO T VALUES (1)\r\nGO\r\nCOMMIT TRANSACTION") },
        { "bare CR",
            QStringLiteral("BEGIN TRANSACTION\rINSERT INTO T VALUES (1)\rCOMMIT TRANSACTION") },
        { "short words", QStringLiteral("begin trans INSERT INTO T VALUES (1) commit trans") },
    };
    for (auto &s : scripts) {
        llamadas.clear();
        // 1 comes from the single INSERT times filasPorSentencia 1; the transaction calls add
        // nothing to the count.
        EXPECT_EQ(correr(s.script), 1) << s.nombre;
        EXPECT_EQ(llamadas, esperado) << s.nombre;
        EXPECT_TRUE(s.script.isEmpty()) << s.nombre; // consumed
    }
}

// Unlike the CR LF case, a GO between bare carriage returns is not dropped: it is sent as the last
// word of the INSERT, and ROLLBACK TRANSACTION becomes RollbackTrans.
TEST_F(OracleScript, RollbackAndAGoBetweenBareCarriageReturns)
{
    QString script
        = QStringLiteral("BEGIN TRANSACTION\rINSERT INTO T VALUES (1)\rGO\rROLLBACK TRANSACTION");
    correr(script);
    EXPECT_EQ(llamadas,
        (QStringList { QStringLiteral("BeginTrans"),
            QStringLiteral("Execute INSERT INTO T VALUES (1) GO"),
            QStringLiteral("RollbackTrans") }));
}

// SET NOCOUNT ON is never sent, and each statement that is sent has first gone through the Oracle
// rewriting: TOP becomes a ROWNUM limit and = '' becomes IS NULL.
TEST_F(OracleScript, AddsTheRowCountsOfTheStatementsItRuns)
{
    filasPorSentencia = 3;
    QString script = QStringLiteral(
        "SET NOCOUNT ON\r\nINSERT INTO T SELECT TOP 2 * FROM U\r\nDELETE FROM V WHERE A = ''\r\n"
        "CREATE TABLE X (A INT)");
    // Trace: the count starts at 10, the INSERT adds 3, the DELETE adds 3, and the CREATE's -1 is
    // skipped, giving 16.
    EXPECT_EQ(correr(script, 10), 10 + 3 + 3); // the CREATE reports -1 and adds nothing
    EXPECT_EQ(llamadas,
        (QStringList {
            QStringLiteral("Execute INSERT INTO T SELECT  * FROM U  WHERE ROWNUM <= 2  "),
            QStringLiteral("Execute DELETE FROM V WHERE A  IS NULL "),
            QStringLiteral("Execute CREATE TABLE X (A INT)") }));
}

// COMMIT inside the word COMMITTED is taken as a cut, so only "UPDATE T SET" is sent. That
// statement fails through fallaCon, and nothing after it runs: no CommitTrans or other call is
// logged.
TEST_F(OracleScript, CutsAtKeywordsInsideWordsAndStopsAtTheFirstFailure)
{
    fallaCon = QStringLiteral("UPDATE T SET");
    QString script = QStringLiteral("UPDATE T SET COMMITTED = 1");
    // The error thrown by the double does not leave EjecutaConsultaSQL, or the expectation below
    // would never run.
    correr(script);
    EXPECT_EQ(llamadas, QStringList { QStringLiteral("Execute UPDATE T SET") });
}

// IF NOT EXISTS has its condition dropped, and only the CREATE is sent. IF EXISTS is sent as a
// statement of its own with its condition, and because that statement fails, the DROP never runs.
TEST_F(OracleScript, DropsTheConditionOfIfNotExistsAndSendsIfExists)
{
    QString script = QStringLiteral("IF NOT EXISTS (SELECT * FROM T) CREATE TABLE X (A INT)");
    correr(script);
    EXPECT_EQ(llamadas, QStringList { QStringLiteral("Execute CREATE TABLE X (A INT)") });

    llamadas.clear();
    fallaCon = QStringLiteral("IF EXISTS");
    script = QStringLiteral("IF EXISTS (SELECT * FROM T) DROP TABLE X");
    correr(script);
    EXPECT_EQ(llamadas, QStringList { QStringLiteral("Execute IF EXISTS (SELECT * FROM T)") });
}

// Keywords, line breaks and transaction words inside literals and comments are the statement's
// own; a line comment in front of a statement does not hide it.
TEST_F(OracleScript, CutsAndNormalisesOnlyCode)
{
    // The leading line comment is skipped. The CR LF and COMMIT TRANSACTION inside the first
    // literal stay in the INSERT, and the IF NOT EXISTS inside the block comment stays in the
    // UPDATE; with two statements of one row each, the count is 2.
    QString script = QStringLiteral(
        "-- alta\r\nBEGIN TRANSACTION\r\nINSERT INTO T VALUES ('IF NOT EXISTS x\r\nCOMMIT "
        "TRANSACTION', 'SET NOCOUNT ON')\r\nUPDATE T SET A = 1 /* IF NOT EXISTS */\r\n"
        "COMMIT TRANSACTION");
    EXPECT_EQ(correr(script), 2);
    EXPECT_EQ(llamadas,
        (QStringList { QStringLiteral("BeginTrans"),
            QStringLiteral("Execute INSERT INTO T VALUES ('IF NOT EXISTS x\r\nCOMMIT "
                           "TRANSACTION', 'SET NOCOUNT ON')"),
            QStringLiteral("Execute UPDATE T SET A = 1 /* IF NOT EXISTS */"),
            QStringLiteral("CommitTrans") }));
}

// The code after a line comment stays code: a line break ends the comment where the script's
// line breaks become blanks, and a limit added to the statement stands in front of it.
TEST_F(OracleScript, KeepsTheCodeAfterALineCommentOutOfIt)
{
    // Each script with the exact list of calls it must produce.
    struct
    {
        const char *script;
        QStringList enviado;
    } casos[] = {
        { "UPDATE T SET A = 1 -- only one row\r\nWHERE ID = 2",
            { QStringLiteral("Execute UPDATE T SET A = 1 -- only one row\n WHERE ID = 2") } },
        { "DELETE FROM T -- old rows\rWHERE F < 3\r\nCOMMIT",
            { QStringLiteral("Execute DELETE FROM T -- old rows\n WHERE F < 3"),
                QStringLiteral("CommitTrans") } },
        { "INSERT INTO T SELECT TOP 2 * FROM U -- the newest\r\nGO\r\nINSERT INTO T VALUES (1)",
            { QStringLiteral("Execute INSERT INTO T SELECT  * FROM U  WHERE ROWNUM <= 2  -- the "
                             "newest\n"),
                QStringLiteral("Execute INSERT INTO T VALUES (1)") } },
        { "INSERT INTO T VALUES (1)\r\nINSERT INTO T VALUES (2) -- last line",
            { QStringLiteral("Execute INSERT INTO T VALUES (1)"),
                QStringLiteral("Execute INSERT INTO T VALUES (2) -- last line") } },
    };
    // llamadas is cleared for each case, so each list holds only that script's calls.
    for (const auto &c : casos) {
        llamadas.clear();
        QString script = QString::fromUtf8(c.script);
        correr(script);
        EXPECT_EQ(llamadas, c.enviado) << c.script;
    }
}

// An unclosed literal fails the whole script before any of it runs.
TEST_F(OracleScript, RunsNothingOfAScriptWithAnUnclosedLiteral)
{
    // The first statement is well formed, but the open literal in the second must stop the whole
    // script before the first one is sent.
    QString script = QStringLiteral("INSERT INTO T VALUES (1)\rINSERT INTO T VALUES ('x)");
    std::int32_t n = 0;
    // The runner reports failure through its return value rather than by throwing.
    EXPECT_FALSE(db.EjecutaConsultaSQL(script, &n));
    EXPECT_TRUE(llamadas.isEmpty());
}

// A text with no keyword to cut at sends no statement and leaves the count at 0, yet the caller's
// variable is still rewritten with its CR LF turned into one blank.
TEST_F(OracleScript, TextWithoutKeywordsRunsNothingAndStaysNormalised)
{
    QString script = QStringLiteral("SELECT 1\r\nFROM DUAL");
    EXPECT_EQ(correr(script), 0);
    EXPECT_TRUE(llamadas.isEmpty());
    EXPECT_EQ(script, QStringLiteral("SELECT 1 FROM DUAL"));
}

// A collection holding one entry with this number is emptied by the run, while one holding two
// such entries is left with both.
TEST_F(OracleScript, ClearsALoneNoResultStatus)
{
    const ado::Error sinResultado(265929, QStringLiteral("No result"), QString(), QString(), 0);
    // The entries are placed on the shared connection before the run, as though an earlier call
    // had left them there.
    db.gCnn->Errors().replace({ sinResultado });
    QString script = QStringLiteral("INSERT INTO T VALUES (1)");
    correr(script);
    EXPECT_EQ(db.gCnn->Errors().Count(), 0);

    db.gCnn->Errors().replace({ sinResultado, sinResultado });
    script = QStringLiteral("INSERT INTO T VALUES (1)");
    correr(script);
    EXPECT_EQ(db.gCnn->Errors().Count(), 2);
}

} // namespace
