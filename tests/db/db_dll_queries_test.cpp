// Recordsets and statements of DB_Dll on the demo database: the rewritten statement, the error
// answers, the lost connection, truncation warnings and the execute routines' silence.
#include "db/db_dll.h"

#include "platform/ado/ado.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/program_end.h"
#include "tests/db/db_fixture.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using testdb::ActingDialogs;

// Suffix shared by both error-box titles. Each title is the error source caught from a probe
// followed by this text, so the tests follow whatever source text the ADO layer raises instead of
// fixing it here.
const QString kAbrirTitulo = QStringLiteral(" - AbrirRecordset Aviso al operador!!! - 5 ");

// Title of the database error box for an open of `sql` on gDB's connection.
QString abrirTitulo(const QString &sql)
{
    // The probe opens the same statement straight through ADO on gDB's own connection, bypassing
    // DB_Dll, so the ErrorVB it raises carries the source that AbrirRecordset's error box puts
    // first in its title.
    const QString source = testdb::errorSourceOf([&] {
        auto rs = ado::Recordset::create();
        rs->Open(sql, gDB().gCnn.ptr());
    });
    return source + kAbrirTitulo;
}

// Title of the database error box for a lost connection.
QString perdidaTitulo()
{
    // A connection of its own is opened and then dropped, so the probe meets the lost-connection
    // error without disturbing gDB's connection, which each test drops itself.
    auto c = ado::Connection::create();
    c->Open(testdb::DemoInstallation::connectionText());
    c->dropConnectionForTesting();
    const QString source = testdb::errorSourceOf([&] {
        auto rs = ado::Recordset::create();
        rs->Open(QStringLiteral("SELECT 1"), c);
    });
    return source + kAbrirTitulo;
}

// Every test starts on a fresh copy of the demo installation with T_PRUEBA holding two rows, A1
// with Numero 1 and B2 with Numero 2; the counts and sums checked below rest on those rows.
class QueriesTest : public testdb::DemoTest
{
protected:
    void SetUp() override
    {
        testdb::DemoTest::SetUp();
        // Set-up statements go through the fixture's checker connection, not gDB, so the rows
        // exist before the code under test runs anything.
        demo().execute(
            QStringLiteral("CREATE TABLE T_PRUEBA (Codigo char(10) NOT NULL PRIMARY KEY, "
                           "Nombre varchar(12) NULL, Numero int NULL)"));
        demo().execute(QStringLiteral("INSERT INTO T_PRUEBA VALUES ('A1', 'Uno', 1)"));
        demo().execute(QStringLiteral("INSERT INTO T_PRUEBA VALUES ('B2', 'Dos', 2)"));
    }

    // Reads the error log that the code under test writes into the program folder. The file exists
    // only once an error has been logged, which the program-end test relies on.
    QString log()
    {
        return QString::fromLatin1(
            testsupport::readFile(demo().folder() + QStringLiteral("/VXERR.LOG")));
    }

    // The clock is pinned for the fixture's lifetime, so the time stamp at the start of each log
    // line is known in advance.
    rt::ScopedClock clock { QDateTime(QDate(2024, 7, 1), QTime(8, 30, 0)) };
};

TEST_F(QueriesTest, OpensAndGivesTheRewrittenStatementBack)
{
    // With gEsAdmin set, the marker is removed from the statement, and the rewritten text is
    // written back into `sql`, which is passed by reference.
    gDB().gEsAdmin = true;
    QString sql = QStringLiteral("SELECT Nombre FROM @Admin_T_PRUEBA WHERE Codigo = 'B2'");
    RecordsetPtr rs;
    gDB().AbrirRecordset(sql, rs);
    ASSERT_TRUE(rs);
    EXPECT_EQ(sql, QStringLiteral("SELECT Nombre FROM T_PRUEBA WHERE Codigo = 'B2'"));
    ASSERT_EQ(rs->State(), ado::adStateOpen);
    EXPECT_EQ(rs->value(QStringLiteral("Nombre")).text(), QStringLiteral("Dos"));

    // An open recordset handed in again is closed first; other cursor and lock types are used.
    QString again = QStringLiteral("SELECT * FROM T_PRUEBA");
    // The lock-type check shows that the last argument 3 gives adLockOptimistic. That lets AddNew
    // and Update add row C3, so the count below is the two set-up rows plus one, which is 3.
    gDB().AbrirRecordset(again, rs, nullptr, 2, 3);
    EXPECT_EQ(rs->LockType(), ado::adLockOptimistic);
    rs->AddNew();
    rs->Fields()->Item("Codigo")->setValue(rt::Variant(QStringLiteral("C3")));
    rs->Update();
    gDB().CierraRecordset(rs);
    EXPECT_EQ(rs->State(), ado::adStateClosed);
    EXPECT_EQ(demo().scalar(QStringLiteral("SELECT COUNT(*) FROM T_PRUEBA")).toLong(), 3);
}

TEST_F(QueriesTest, ErrorAnswersIgnoreAbortAndRetry)
{
    // Answer 5 is logged as "Ignorar" and 3 as "Abortar", in that order, which the log checks
    // below depend on. With either answer the open is not repeated, and the recordset comes back
    // created but closed.
    for (int answer : { 5, 3 }) {
        SCOPED_TRACE(answer);
        testsupport::dialogs().expectMsgBoxContaining(
            QStringLiteral("Ha ocurrido el Siguiente Error (-2147217865)"),
            abrirTitulo(QStringLiteral("SELECT * FROM T_NO_EXISTE")), answer);
        QString sql = QStringLiteral("SELECT * FROM T_NO_EXISTE");
        RecordsetPtr rs;
        gDB().AbrirRecordset(sql, rs);
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->State(), ado::adStateClosed);
        EXPECT_EQ(testsupport::dialogs().shown().last().style, 18);
    }
    // With the pinned clock, the first logged error (the Ignore pass) must be the log's first
    // line, written month-day-year with the time.
    const QString expectedLine
        = QStringLiteral("07-01-2024 08:30:00 Rutina: - AbrirRecordset Mensaje Ha "
                         "ocurrido el Siguiente Error (-2147217865) ");
    EXPECT_TRUE(log().startsWith(expectedLine)) << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral(" : Ignorar\r\n")));
    EXPECT_TRUE(log().endsWith(QStringLiteral(" : Abortar\r\n")));

    // Retry runs the open again: the table exists by then.
    ActingDialogs d;
    // ActingDialogs replaces the test's dialog double while it lives. Answer 4 is logged as
    // "Reintentar". The action registered for box 0 runs after that answer and before the open is
    // retried, so the table exists on the second attempt and no second box appears.
    d.expectMsgBoxContaining(
        QStringLiteral("(-2147217865)"), abrirTitulo(QStringLiteral("SELECT * FROM T_NUEVA")), 4);
    d.afterMsgBox(0, [&] { demo().execute(QStringLiteral("CREATE TABLE T_NUEVA (A int)")); });
    QString sql = QStringLiteral("SELECT * FROM T_NUEVA");
    RecordsetPtr rs;
    gDB().AbrirRecordset(sql, rs);
    EXPECT_EQ(rs->State(), ado::adStateOpen);
    EXPECT_TRUE(log().endsWith(QStringLiteral(" : Reintentar\r\n")));
}

TEST_F(QueriesTest, LostConnectionReconnectsAndReportsTheError)
{
    // The title is computed before gDB's connection is dropped, because perdidaTitulo probes on a
    // connection of its own.
    const QString title = perdidaTitulo();
    gDB().gCnn->dropConnectionForTesting();
    // Answer 4 (retry, as logged in the previous test) after the automatic reconnection repeats
    // the open, so the recordset is open on row A1. The reconnected connection's command timeout
    // is 5.
    testsupport::dialogs().expectMsgBoxContaining(
        QStringLiteral("Ha ocurrido el Siguiente Error (-2147467259)"), title, 4);
    QString sql = QStringLiteral("SELECT Nombre FROM T_PRUEBA WHERE Codigo = 'A1'");
    RecordsetPtr rs;
    gDB().AbrirRecordset(sql, rs);
    EXPECT_TRUE(gDB().gOpenFlag);
    ASSERT_EQ(rs->State(), ado::adStateOpen);
    EXPECT_EQ(rs->value(QStringLiteral("Nombre")).text(), QStringLiteral("Uno"));
    EXPECT_EQ(gDB().gCnn->CommandTimeout(), 5);
}

// Exact prompt of the lost-connection question, blank CRLF lines included. It must match in full
// because the tests use expectMsgBox, not the "containing" form. It names database GESTION and
// server DEMO.
QString lostConnectionText()
{
    const QString crlf = QStringLiteral("\r\n");
    return crlf + crlf + crlf + QStringLiteral("Se perdio la conexion con la base de datos GESTION")
        + crlf + QStringLiteral(" Servidor DEMO") + crlf + crlf
        + QStringLiteral("Elija SI para reintentar conectarse") + crlf
        + QStringLiteral("Elija NO para cerrar la aplicacion") + crlf + crlf + crlf;
}

TEST_F(QueriesTest, LostConnectionAsksWhileReconnectingFails)
{
    // Renaming the main database file away makes every reconnection attempt fail, so the question
    // is asked again after each Yes.
    const QString path = demo().mainDatabasePath();
    const QString away = path + QStringLiteral(".lejos");
    const QString title = perdidaTitulo();
    gDB().gCnn->dropConnectionForTesting();
    ASSERT_TRUE(QFile::rename(path, away));

    ActingDialogs d;
    // Two Yes answers (6, "Elija SI" to retry). After box 1, the second question, the file is put
    // back, so the next reconnection succeeds. The database error box that follows is answered 5,
    // Ignore.
    d.expectMsgBox(lostConnectionText(), QStringLiteral("AVISO AL OPERADOR"), 6);
    d.expectMsgBox(lostConnectionText(), QStringLiteral("AVISO AL OPERADOR"), 6);
    d.afterMsgBox(1, [&] { QFile::rename(away, path); });
    d.expectMsgBoxContaining(
        QStringLiteral("Ha ocurrido el Siguiente Error (-2147467259)"), title, 5);
    QString sql = QStringLiteral("SELECT * FROM T_PRUEBA");
    RecordsetPtr rs;
    gDB().AbrirRecordset(sql, rs);
    EXPECT_TRUE(gDB().gOpenFlag);
    // Ignore after the reconnection: the open is not repeated by itself.
    EXPECT_EQ(rs->State(), ado::adStateClosed);
    // Style of the first question box, the lost-connection prompt.
    EXPECT_EQ(d.shown().at(0).style, 4 + 16);
}

TEST_F(QueriesTest, LostConnectionAnsweredNoEndsTheProgram)
{
    int endedWith = -1;
    // The hook turns the program end into an exception so the test survives and can read the exit
    // code. It is reset afterwards so later tests get the default end.
    rt::setEndProgramHook([](int code) { throw rt::ProgramEnded { code }; });
    const QString path = demo().mainDatabasePath();
    gDB().gCnn->dropConnectionForTesting();
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".lejos")));
    // Answer 7 is No ("Elija NO para cerrar"). It ends the program with code 0 before any error is
    // logged, so only this one box is shown and no log file appears.
    testsupport::dialogs().expectMsgBox(
        lostConnectionText(), QStringLiteral("AVISO AL OPERADOR"), 7);
    QString sql = QStringLiteral("SELECT * FROM T_PRUEBA");
    RecordsetPtr rs;
    try {
        gDB().AbrirRecordset(sql, rs);
    } catch (const rt::ProgramEnded &e) {
        endedWith = e.code;
    }
    rt::setEndProgramHook(nullptr);
    EXPECT_EQ(endedWith, 0);
    EXPECT_EQ(testsupport::dialogs().shown().size(), 1);
    EXPECT_FALSE(QFile::exists(demo().folder() + QStringLiteral("/VXERR.LOG")));
}

TEST_F(QueriesTest, ClosingClosedAndPendingRecordsets)
{
    // A recordset that was never opened counts as closed, and CierraRecordset returns without a
    // box.
    RecordsetPtr rs = ado::Recordset::create();
    gDB().CierraRecordset(rs); // closed: nothing happens
    QString sql = QStringLiteral("SELECT * FROM T_PRUEBA");
    // Lock type 3 makes AddNew possible. The row Z9 is left pending, and closing cancels it, so it
    // never reaches the table.
    gDB().AbrirRecordset(sql, rs, nullptr, 1, 3);
    rs->AddNew();
    rs->Fields()->Item("Codigo")->setValue(rt::Variant(QStringLiteral("Z9")));
    gDB().CierraRecordset(rs); // the pending row is cancelled, the recordset closed
    EXPECT_EQ(rs->State(), ado::adStateClosed);
    EXPECT_EQ(
        demo().scalar(QStringLiteral("SELECT COUNT(*) FROM T_PRUEBA WHERE Codigo = 'Z9'")).toLong(),
        0);
    EXPECT_TRUE(testsupport::dialogs().shown().isEmpty());
}

TEST_F(QueriesTest, ExecuteRemovesTheMarkerCountsAndGivesTheRecordset)
{
    // The upper-case spelling "@ADMIN_" is removed too, while the first test used "@Admin_".
    // afectados starts at -7 so the test proves it is overwritten with 2 rows, and the sum becomes
    // (1+10)+(2+10) = 23.
    QString sql = QStringLiteral("UPDATE @ADMIN_T_PRUEBA SET Numero = Numero + 10");
    std::int32_t afectados = -7;
    gDB().EjecutaConsultaSQL(sql, &afectados);
    EXPECT_EQ(sql, QStringLiteral("UPDATE T_PRUEBA SET Numero = Numero + 10"));
    EXPECT_EQ(afectados, 2);
    EXPECT_EQ(demo().scalar(QStringLiteral("SELECT SUM(Numero) FROM T_PRUEBA")).toLong(), 23);

    QString select = QStringLiteral("SELECT Nombre FROM T_PRUEBA ORDER BY Codigo");
    RecordsetPtr rs = ado::Recordset::create();
    // With a recordset pointer, the select's rows are handed back in it. With a null RecordsetPtr
    // the pointer stays null, so rows come back only into a recordset that already exists.
    gDB().EjecutaConsultaSQL(select, nullptr, &rs);
    ASSERT_EQ(rs->State(), ado::adStateOpen);
    EXPECT_EQ(rs->value(QStringLiteral("Nombre")).text(), QStringLiteral("Uno"));
    RecordsetPtr none;
    gDB().EjecutaConsultaSQL(select, nullptr, &none);
    EXPECT_FALSE(none);
}

// The markers go from the statement's code only: a text literal or a comment keeps what the
// user wrote, in both execute routines.
TEST_F(QueriesTest, ExecuteKeepsMarkersInsideLiteralsAndComments)
{
    // Three shapes: a plain literal, an N-literal with a doubled quote followed by a line comment,
    // and a bracketed name. Only code outside quotes and comments loses the marker, while the
    // inside of brackets counts as code. The stored name shows the doubled quote read back as one.
    const struct
    {
        const char *sql, *reescrita, *nombre;
    } casos[] = {
        { "INSERT INTO @Admin_T_PRUEBA VALUES ('C3', 'v@admin_n', 3)",
            "INSERT INTO T_PRUEBA VALUES ('C3', 'v@admin_n', 3)", "v@admin_n" },
        { "INSERT INTO T_PRUEBA VALUES ('C3', N'@ADMIN_x''y', 3) -- @Admin_",
            "INSERT INTO T_PRUEBA VALUES ('C3', N'@ADMIN_x''y', 3) -- @Admin_", "@ADMIN_x'y" },
        { "INSERT INTO [@Admin_T_PRUEBA] VALUES ('C3', 'n', 3)",
            "INSERT INTO [T_PRUEBA] VALUES ('C3', 'n', 3)", "n" },
    };
    // conAviso false uses EjecutaConsultaSQL and checks its bool result. True uses
    // EjecutaConsultaRSQL, which returns nothing, so only the rewrite and the stored row are
    // checked.
    for (const bool conAviso : { false, true }) {
        for (const auto &c : casos) {
            SCOPED_TRACE(c.sql);
            // C3 is deleted first so each insert in the loop starts without that key and no insert
            // fails on the primary key.
            demo().execute(QStringLiteral("DELETE FROM T_PRUEBA WHERE Codigo = 'C3'"));
            QString sql = QString::fromUtf8(c.sql);
            if (conAviso)
                gDB().EjecutaConsultaRSQL(sql);
            else
                EXPECT_TRUE(gDB().EjecutaConsultaSQL(sql));
            EXPECT_EQ(sql, QString::fromUtf8(c.reescrita));
            EXPECT_EQ(demo()
                          .scalar(QStringLiteral("SELECT Nombre FROM T_PRUEBA WHERE Codigo = 'C3'"))
                          .text(),
                QString::fromUtf8(c.nombre));
        }
    }
}

TEST_F(QueriesTest, ExecuteStaysSilentAndLeavesErrorsForTheCaller)
{
    // A1 already exists, so the insert breaks T_PRUEBA's primary key. EjecutaConsultaSQL returns
    // false, shows no box, and leaves the error in gCnn->Errors() for the caller.
    QString sql = QStringLiteral("INSERT INTO T_PRUEBA VALUES ('A1', 'Repetido', 9)");
    EXPECT_FALSE(gDB().EjecutaConsultaSQL(sql));
    ASSERT_GT(gDB().gCnn->Errors().Count(), 0);
    EXPECT_EQ(gDB().gCnn->Errors().Item(0).NativeError(), 2627);
    EXPECT_TRUE(testsupport::dialogs().shown().isEmpty());
}

TEST_F(QueriesTest, TruncationWarningsAreClearedOutsideTransactionScripts)
{
    // 'Nombre demasiado largo' has 22 characters against Nombre's varchar(12). As a single
    // statement, no error is left in the connection's collection afterwards.
    QString largo
        = QStringLiteral("INSERT INTO T_PRUEBA VALUES ('C3', 'Nombre demasiado largo', 3)");
    gDB().EjecutaConsultaSQL(largo);
    EXPECT_EQ(gDB().gCnn->Errors().Count(), 0);
    EXPECT_TRUE(testsupport::dialogs().shown().isEmpty());

    // The statement parts are separated by a bare \r. Inside a BEGIN TRANSACTION script, the error
    // stays in the collection for the caller.
    QString transaccion = QStringLiteral("BEGIN TRANSACTION \rINSERT INTO T_PRUEBA VALUES ('C3', "
                                         "'Nombre demasiado largo', 3)\rCOMMIT TRANSACTION");
    gDB().EjecutaConsultaSQL(transaccion);
    ASSERT_GT(gDB().gCnn->Errors().Count(), 0);
    EXPECT_EQ(gDB().gCnn->Errors().Item(0).NativeError(), 8152);
    // Clearing the errors and rolling back ends whatever the failed script left pending on gDB's
    // connection before the fixture tears down.
    gDB().gCnn->Errors().Clear();
    QString rollback = QStringLiteral("ROLLBACK TRANSACTION");
    gDB().EjecutaConsultaSQL(rollback);
}

TEST_F(QueriesTest, ExecuteShowingUnexpectedErrorsOnly)
{
    // Expected failures stay silent: a missing table, a duplicate key, a syntax error.
    for (const QString &s : { QStringLiteral("DELETE FROM T_NO_EXISTE"),
             QStringLiteral("INSERT INTO T_PRUEBA VALUES ('A1', 'x', 1)"),
             QStringLiteral("UPDATE T_PRUEBA SET WHERE") }) {
        // A copy is needed because EjecutaConsultaRSQL takes the statement by non-const reference
        // and may rewrite it.
        QString sql = s;
        gDB().EjecutaConsultaRSQL(sql);
    }
    EXPECT_TRUE(testsupport::dialogs().shown().isEmpty());

    // A connection that is not open is not one of them.
    DB_Dll cerrada;
    testsupport::dialogs().expectMsgBoxContaining(
        QString(), QStringLiteral("Aviso al operador!!!"), 1);
    QString sql = QStringLiteral("UPDATE T_PRUEBA SET Numero = 0");
    cerrada.EjecutaConsultaRSQL(sql);
    ASSERT_EQ(testsupport::dialogs().shown().size(), 1);
    EXPECT_EQ(testsupport::dialogs().shown().at(0).style, 16);

    // ... unless the statement belongs to a transaction script.
    QString trans = QStringLiteral("COMMIT TRANSACTION");
    // The transaction-script statement adds no box, so the count stays at the single earlier box.
    cerrada.EjecutaConsultaRSQL(trans);
    EXPECT_EQ(testsupport::dialogs().shown().size(), 1);
}

} // namespace
