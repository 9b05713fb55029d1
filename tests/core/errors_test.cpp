// The shared error handler: box, answers and the VXERR.LOG line in the temporary folder.
#include "core/errors.h"
#include "core/routines.h"

#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/ado.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/environment.h"
#include "tests/db/db_fixture.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using testsupport::ScopedEnv;

namespace {

// This is the fixed moment the clock shows in these tests, so every log line starts with the same
// known timestamp. The expected lines show it written month first, then day, four-digit year, and
// the time with seconds.
const QDateTime kNow(QDate(2021, 3, 25), QTime(9, 7, 3));

// Each test gets its own temporary directory, TMP pointing at it with blanks around it, a
// non-empty TEMP and the fixed clock. Members are built in declaration order, so tmp must stay
// declared before tmpVar, which reads tmp.path().
class ManejoErrorTest : public ::testing::Test
{
protected:
    // Everything the handler writes resolves into tmp, so a directory that could not be created
    // ends the test at once.
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    // This asks the handler's own folder function instead of building the path from tmp, so the
    // tests read the file where it is really written. The first test then checks that this folder
    // lies inside tmp.
    QString logPath() const { return ModGlobal::CarpetaTemporal() + QStringLiteral("VXERR.LOG"); }

    QTemporaryDir tmp;
    // TMP is only taken when TEMP is non-empty as well (see WhichTemporaryFolder), so TEMP gets an
    // arbitrary non-empty value.
    ScopedEnv temp { "TEMP", QStringLiteral("x") };
    // Outer blanks of TMP do not count.
    ScopedEnv tmpVar { "TMP", QStringLiteral("  ") + tmp.path() + QStringLiteral("  ") };
    rt::ScopedClock clock { kNow };
};

// One full call: the error number, description and source go into the box text and title. The
// routine "Cfg" follows the source after " - " in the title. The answer queued for the box, 4, is
// both returned and written to the log as its word.
TEST_F(ManejoErrorTest, BoxTitleAnswerAndLogLine)
{
    testsupport::dialogs().expectMsgBox(
        QStringLiteral("Ha ocurrido el Siguiente Error (13) No coinciden los tipos"),
        QStringLiteral("Terlamo - Cfg Aviso al operador!!! - 2 "), 4);
    // The description's outer blanks are dropped, and the box text adds its own single blank after
    // the number.
    const ErrorVB e(13, QStringLiteral(" No coinciden los tipos "), QStringLiteral("Terlamo"));
    // The buttons argument is left empty here, and the box then uses style 18. That is the same
    // value the next test passes explicitly for its abort and ignore cases.
    EXPECT_EQ(ModGlobal::ManejoError(e, {}, rt::Variant(QStringLiteral("Cfg"))), 4);
    EXPECT_EQ(testsupport::dialogs().shown().at(0).style, 18);
    EXPECT_TRUE(logPath().startsWith(tmp.path() + QLatin1Char('/')));
    // The log holds one CRLF-terminated line: the timestamp, "Rutina:" with " - " and the routine,
    // "Mensaje" with the box text, and the answer word. The accented letter is a single Latin-1
    // byte, not UTF-8.
    EXPECT_EQ(testsupport::readFile(logPath()),
        QByteArray("03-25-2021 09:07:03 Rutina: - Cfg Mensaje Ha ocurrido el Siguiente Error "
                   "(13) No coinciden los tipos Respondi\xF3 : Reintentar\r\n"));
}

// The same error is raised six times with different button sets and answers. Each call appends a
// line to the same log, so the expected content grows case by case. Without a routine the title
// has no " - " part, and the log shows two blanks after "Rutina:".
TEST_F(ManejoErrorTest, AnswersWordsAndMissingRoutine)
{
    struct Case
    {
        int buttons;
        int answer;
        QByteArray word;
    };
    // These are the answer numbers and the words logged for them: 3 Abortar, 5 Ignorar, 6 Sí, 7
    // No, 2 Cancelar, and 1 with an empty word. 4 Reintentar comes from the first test.
    const Case cases[] = { { 18, 3, "Abortar" }, { 18, 5, "Ignorar" }, { 4, 6, "S\xED" },
        { 4, 7, "No" }, { 1, 2, "Cancelar" }, { 1, 1, "" } };
    QByteArray expected;
    for (const Case &c : cases) {
        testsupport::dialogs().expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (-5) d"),
            QStringLiteral("src Aviso al operador!!! - 2 "), c.answer);
        EXPECT_EQ(ModGlobal::ManejoError(ErrorVB(-5, QStringLiteral("d"), QStringLiteral("src")),
                      rt::Variant(c.buttons)),
            c.answer);
        expected += "03-25-2021 09:07:03 Rutina:  Mensaje Ha ocurrido el Siguiente Error (-5) d "
                    "Respondi\xF3 : "
            + c.word + "\r\n";
    }
    EXPECT_EQ(testsupport::readFile(logPath()), expected);
}

// Error number 0 shows no box and returns 0, yet the log file is still created, and it stays
// empty.
TEST_F(ManejoErrorTest, NumberZeroOnlyCreatesTheLog)
{
    // The fixture's fresh folder guarantees the file did not exist, so the checks below prove that
    // this call created it.
    ASSERT_FALSE(QFile::exists(logPath()));
    EXPECT_EQ(ModGlobal::ManejoError(
                  ErrorVB(0, QStringLiteral("x")), {}, rt::Variant(QStringLiteral("R"))),
        0);
    EXPECT_TRUE(testsupport::dialogs().shown().isEmpty());
    EXPECT_TRUE(QFile::exists(logPath()));
    EXPECT_EQ(QFile(logPath()).size(), 0);
}

// This test runs without the fixture, so it sets TEMP and TMP itself. A folder inside TMP is used
// only when both TEMP and TMP are non-empty. Any other combination falls back to the environment
// library's folder, which is captured once before the loop.
TEST(ManejoErrorFolder, WhichTemporaryFolder)
{
    QTemporaryDir a;
    rt::ScopedClock clock(kNow);
    const QString library = gEntorno().CarpetaTemporal();
    struct Case
    {
        const char *what;
        QString temp;
        QString tmp;
        QString expectedParent;
    };
    const Case cases[] = {
        { "TEMP and TMP set", QStringLiteral("t"), a.path(), a.path() + QLatin1Char('/') },
        { "TEMP set, TMP empty", QStringLiteral("t"), QString(""), library },
        { "TEMP unset", QString(), a.path(), library },
        { "TEMP empty", QString(""), a.path(), library },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv temp("TEMP", c.temp);
        ScopedEnv tmp("TMP", c.tmp);
        const QString folder = ModGlobal::CarpetaTemporal();
        EXPECT_TRUE(folder.startsWith(c.expectedParent)) << folder.toStdString();
        const QString log = folder + QStringLiteral("VXERR.LOG");
        // Removing the log first leaves only this call's line to read. The three fallback cases
        // share one file, so it is removed again afterwards as well.
        QFile::remove(log);
        testsupport::dialogs().expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (1) e"),
            QStringLiteral(" Aviso al operador!!! - 2 "), 5);
        // The error has no source, so the box title starts with a blank.
        ModGlobal::ManejoError(ErrorVB(1, QStringLiteral("e")));
        EXPECT_TRUE(testsupport::readFile(log).endsWith("Respondi\xF3 : Ignorar\r\n"));
        QFile::remove(log);
    }
}

// TMP points to a shared directory, so a private subfolder named after the user id is wanted
// there. That name is already taken by a link to another directory, and a link to an unrelated
// file sits at the log's place in TMP itself. Neither link is written through, nor is the shared
// directory written into; the log ends up in a subfolder of XDG_DATA_HOME instead.
TEST(ManejoErrorFolder, NeverWritesIntoAFolderThatIsNotOursNorThroughALink)
{
    QTemporaryDir shared;
    QTemporaryDir data;
    rt::ScopedClock clock(kNow);
    ScopedEnv temp("TEMP", QStringLiteral("t"));
    ScopedEnv tmp("TMP", shared.path());
    ScopedEnv xdg("XDG_DATA_HOME", data.path());
    // Someone else took the private folder's name, and planted a link where the log would go.
    const QString privada
        = shared.path() + QStringLiteral("/terlamo-") + QString::number(::getuid());
    ASSERT_TRUE(QFile::link(data.path(), privada));
    const QString victima = shared.path() + QStringLiteral("/victima.txt");
    testsupport::writeFile(victima, "intacto");
    ASSERT_TRUE(QFile::link(victima, shared.path() + QStringLiteral("/VXERR.LOG")));

    // Each call needs its own queued answer for the box, so queuing the answer and raising the
    // error are kept together.
    const auto fallar = [] {
        testsupport::dialogs().expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (1) e"),
            QStringLiteral(" Aviso al operador!!! - 2 "), 5);
        ModGlobal::ManejoError(ErrorVB(1, QStringLiteral("e")));
    };
    fallar();
    EXPECT_EQ(testsupport::readFile(victima), QByteArray("intacto"));
    const QString log = data.path() + QStringLiteral("/Terlamo/VXERR.LOG");
    EXPECT_TRUE(testsupport::readFile(log).endsWith("Respondi\xF3 : Ignorar\r\n"));
    // The log is readable and writable by its owner only, with no group or other bits set.
    EXPECT_EQ(QFile::permissions(log)
            & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
        QFile::Permissions());
    // The folder holding the log grants nothing to others.
    EXPECT_EQ(QFileInfo(data.path() + QStringLiteral("/Terlamo")).permissions()
            & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
        QFile::Permissions());

    // A link planted at the log's own place is not followed either.
    QFile::remove(log);
    ASSERT_TRUE(QFile::link(victima, log));
    // This second call checks only that the linked file keeps its content, not where its line
    // went.
    fallar();
    EXPECT_EQ(testsupport::readFile(victima), QByteArray("intacto"));
}

// An error raised before the main window exists goes through showStartupError. Its box title
// carries the source alone, while the log line names "Inicio" as the routine.
TEST_F(ManejoErrorTest, AnErrorBeforeTheMainWindowIsShownInABoxAndLogged)
{
    testsupport::dialogs().expectMsgBox(
        QStringLiteral("Ha ocurrido el Siguiente Error (6) Desbordamiento"),
        QStringLiteral("Terlamo Aviso al operador!!! - 2 "), 1);
    ErrorLog::showStartupError(
        ErrorVB(6, QStringLiteral("Desbordamiento"), QStringLiteral("Terlamo")));
    EXPECT_TRUE(testsupport::readFile(logPath()).contains(
        "Rutina: - Inicio Mensaje Ha ocurrido el Siguiente Error (6) Desbordamiento"));
}

// The value is protected while the program folder has no key file. Only then is the key file
// replaced by unreadable bytes, so Desencriptar meets a key it cannot use.
TEST_F(ManejoErrorTest, UnusableInstallationKeyIsWrittenToTheLog)
{
    QTemporaryDir programa;
    const QString anterior = rt::appPath();
    rt::setAppPath(programa.path());
    const QString protegido = gFunciones().Encriptar(QStringLiteral("secreto"));
    testsupport::writeFile(programa.path() + QStringLiteral("/Instalacion.key"), "dañada");
    // Decrypting with the unusable key gives an empty text.
    EXPECT_EQ(gFunciones().Desencriptar(protegido), QString());
    const QByteArray log = testsupport::readFile(logPath());
    // Exactly one line is logged. It names the routine and the key file but not the plain text
    // that was protected.
    EXPECT_EQ(log.count('\n'), 1) << log.constData();
    EXPECT_TRUE(log.contains("Rutina: - Desencriptar Mensaje Los valores protegidos"))
        << log.constData();
    EXPECT_TRUE(log.contains("Instalacion.key"));
    EXPECT_FALSE(log.contains("secreto"));
    // None of the checks above stops the test, so the application path is always put back here.
    rt::setAppPath(anterior);
}

// ---- the transactional script runner and the error table -----------------------------------

class ScriptTest : public testdb::DemoTest
{
protected:
    // The fixed program name and machine make the Proceso and PC columns of an error row
    // predictable. T_SCRIPT has a primary key and a CHECK on Cantidad, so a duplicate key or a
    // negative quantity makes a statement fail. AUX_ERR is emptied so that row counts start from
    // zero.
    void SetUp() override
    {
        testdb::DemoTest::SetUp();
        rt::setExeName(QStringLiteral("terlamo_prueba"));
        testsupport::shell().machine = QStringLiteral("PC-PRUEBA");
        demo().execute(
            QStringLiteral("CREATE TABLE T_SCRIPT (Codigo varchar(10) NOT NULL PRIMARY KEY, "
                           "Cantidad int NULL CHECK (Cantidad >= 0))"));
        demo().execute(QStringLiteral("DELETE FROM AUX_ERR"));
    }

    // The argument is appended after FROM, so callers may add a WHERE clause, as the last test
    // does.
    long count(const QString &table)
    {
        return demo().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLong();
    }

    // The defaults are values the runner does not produce in these tests. A test can therefore
    // tell which out-arguments were written and which were left alone.
    struct Run
    {
        bool hayError = true;
        std::int32_t errorNativo = -1;
        QString script = QStringLiteral("sin tocar");
        QString mensaje = QStringLiteral("sin tocar");
    };

    // dup and ref are the flags that silence duplicate-key and constraint errors. mostrar decides
    // whether a failure is shown in a box.
    Run run(const QStringList &sentencias, bool dup = false, bool ref = false, bool mostrar = true)
    {
        Run r;
        ModGlobal::GActualizarDatoScript(
            sentencias, r.hayError, r.errorNativo, dup, ref, r.script, r.mensaje, mostrar);
        return r;
    }

    // The error row's fecha keeps the day, month, two-digit year, hours and minutes of this
    // moment; the seconds are lost.
    rt::ScopedClock clock { QDateTime(QDate(2024, 2, 9), QTime(17, 45, 12)) };
};

// Empty and blank entries add no statement text. The others go in unchanged, outer blanks
// included, each followed by a carriage return after the BEGIN TRANSACTION header. On success
// mensaje is left alone, errorNativo is 0, and no box or error row appears.
TEST_F(ScriptTest, CommitsTheNonBlankStatementsAsOneScript)
{
    const QString a = QStringLiteral("INSERT INTO T_SCRIPT VALUES ('A', 1)");
    const QString b = QStringLiteral(" INSERT INTO T_SCRIPT VALUES ('B', 2) ");
    const Run r = run({ QString(), a, QStringLiteral("   "), b, QString() });
    EXPECT_FALSE(r.hayError);
    EXPECT_EQ(r.errorNativo, 0);
    const QChar cr(13);
    EXPECT_EQ(r.script, QStringLiteral("BEGIN TRANSACTION ") + cr + cr + cr + a + cr + b + cr);
    EXPECT_EQ(r.mensaje, QStringLiteral("sin tocar"));
    EXPECT_EQ(count(QStringLiteral("T_SCRIPT")), 2);
    EXPECT_EQ(count(QStringLiteral("AUX_ERR")), 0);
    EXPECT_TRUE(testsupport::dialogs().shown().isEmpty());
}

TEST_F(ScriptTest, BlankListRunsNothing)
{
    // When no entry has text, only hayError is written. errorNativo stays -1 and both texts keep
    // their defaults, so no script was built.
    const Run r = run({ QString(), QStringLiteral("  ") });
    EXPECT_FALSE(r.hayError);
    EXPECT_EQ(r.errorNativo, -1);
    EXPECT_EQ(r.script, QStringLiteral("sin tocar"));
    EXPECT_EQ(r.mensaje, QStringLiteral("sin tocar"));
}

// An empty list differs from a list of blanks: it raises error 9, which reaches the shared handler
// with GActualizarDatoScript as the routine. The runner then returns with no error flagged and the
// script untouched.
TEST_F(ScriptTest, ListWithoutElementsGoesToTheErrorHandler)
{
    testsupport::dialogs().expectMsgBoxContaining(
        QStringLiteral("Ha ocurrido el Siguiente Error (9) "),
        QStringLiteral(" - GActualizarDatoScript Aviso al operador!!! - 2 "), 3);
    const Run r = run({});
    EXPECT_FALSE(r.hayError);
    EXPECT_EQ(r.script, QStringLiteral("sin tocar"));
}

TEST_F(ScriptTest, FailureRollsBackShowsAndWritesTheErrorRow)
{
    // The password is also placed in a SQL comment on the failing statement, so the test can check
    // that the stored SQL leaves it out.
    gDB().gUserPassWord = QStringLiteral("ClaveDelUsuario");
    demo().execute(QStringLiteral("INSERT INTO T_SCRIPT VALUES ('A', 1)"));
    const QString nuevo = QStringLiteral("INSERT INTO T_SCRIPT VALUES ('B', 2)");
    const QString repetido
        = QStringLiteral("INSERT INTO T_SCRIPT VALUES ('A', 3) -- ClaveDelUsuario");
    // The first error's text, as the provider gives it.
    QString descripcion;
    {
        // The provider's text for the duplicate key is read by running the same failing insert on
        // a separate checker connection. The expected message therefore does not depend on how the
        // provider words it.
        auto c = demo().checker();
        try {
            c->Execute(QStringLiteral("INSERT INTO T_SCRIPT VALUES ('A', 3)"));
        } catch (const ErrorVB &) {
        }
        ASSERT_GT(c->Errors().Count(), 0);
        descripcion = c->Errors().Item(0).Description();
    }
    // The message is the native number, " : ", the description and a CRLF. It is shown under the
    // title "Aviso al Operador!" and answered with 1.
    const QString texto = QStringLiteral("2627 : ") + descripcion + QStringLiteral("\r\n");
    testsupport::dialogs().expectMsgBox(texto, QStringLiteral("Aviso al Operador!"), 1);

    const Run r = run({ nuevo, repetido });
    EXPECT_TRUE(r.hayError);
    EXPECT_EQ(r.errorNativo, 2627);
    EXPECT_EQ(r.mensaje, texto);
    // This box differs from the shared handler's, with another title and style 16.
    EXPECT_EQ(testsupport::dialogs().shown().at(0).style, 16);
    // Nothing of the script is left.
    EXPECT_EQ(count(QStringLiteral("T_SCRIPT")), 1);
    // After the rollback, the main connection's error list is empty.
    EXPECT_EQ(gDB().gCnn->Errors().Count(), 0);

    ASSERT_EQ(count(QStringLiteral("AUX_ERR")), 1);
    auto rs = ado::Recordset::create();
    rs->Open(QStringLiteral("SELECT * FROM AUX_ERR"), demo().checker());
    EXPECT_EQ(rs->value(QStringLiteral("Proceso")).text(), QStringLiteral("terlamo_prueba"));
    EXPECT_EQ(rs->value(QStringLiteral("fecha")).text(), QStringLiteral("09/02/24 17:45"));
    EXPECT_EQ(rs->value(QStringLiteral("Error")).toLong(), 2627);
    const QString desc = rs->value(QStringLiteral("Descripcion")).text();
    // Descripcion is padded to 250 characters, and its trimmed content is the message that was
    // shown.
    EXPECT_EQ(desc.size(), 250);
    EXPECT_EQ(desc.trimmed(), texto.trimmed());
    const QString sql = rs->value(QStringLiteral("SQL")).text();
    EXPECT_TRUE(sql.startsWith(QStringLiteral("BEGIN TRANSACTION ")));
    EXPECT_TRUE(sql.contains(nuevo));
    EXPECT_FALSE(sql.contains(QStringLiteral("ClaveDelUsuario"))); // no password is stored
    EXPECT_EQ(rs->value(QStringLiteral("PC")).text(), QStringLiteral("PC-PRUEBA"));
    EXPECT_EQ(rs->value(QStringLiteral("Usuario")).text(), QStringLiteral("demo"));
    rs->Close();

    // The transaction was ended: the next script commits normally.
    const Run next = run({ nuevo });
    // Running the rolled-back statement again succeeds, which shows the failed run ended its
    // transaction.
    EXPECT_FALSE(next.hayError);
    EXPECT_EQ(count(QStringLiteral("T_SCRIPT")), 2);
}

// With dup or ref set, the matching error is still reported and rolled back, but no box appears
// and the error row gets a blank description. Each case first inserts Z, which the rollback
// removes, so T_SCRIPT keeps only A.
TEST_F(ScriptTest, SilencedDuplicatesAndConstraintConflicts)
{
    demo().execute(QStringLiteral("INSERT INTO T_SCRIPT VALUES ('A', 1)"));
    struct Case
    {
        const char *what;
        QString statement;
        bool dup;
        bool ref;
        std::int32_t native;
    };
    const Case cases[] = {
        { "duplicate key", QStringLiteral("INSERT INTO T_SCRIPT VALUES ('A', 2)"), true, false,
            2627 },
        { "constraint", QStringLiteral("INSERT INTO T_SCRIPT VALUES ('C', -1)"), false, true, 547 },
    };
    long rows = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Run r = run(
            { QStringLiteral("INSERT INTO T_SCRIPT VALUES ('Z', 5)"), c.statement }, c.dup, c.ref);
        EXPECT_TRUE(r.hayError);
        EXPECT_EQ(r.errorNativo, c.native);
        EXPECT_FALSE(r.mensaje.isEmpty());
        EXPECT_FALSE(r.mensaje.endsWith(QStringLiteral("\r\n"))); // the first description alone
        EXPECT_EQ(count(QStringLiteral("T_SCRIPT")), 1);
        ++rows;
        // Each case adds one more error row.
        ASSERT_EQ(count(QStringLiteral("AUX_ERR")), rows);
        const QString desc
            = demo()
                  .scalar(QStringLiteral("SELECT Descripcion FROM AUX_ERR WHERE Error = ")
                      + QString::number(c.native))
                  .text();
        EXPECT_EQ(desc, QString(250, QLatin1Char(' ')));
    }
    EXPECT_TRUE(testsupport::dialogs().shown().isEmpty());

    // Not silenced, but not shown either.
    const Run quiet = run({ cases[1].statement }, false, false, false);
    // With mostrar false and no silencing flag, the constraint error is still flagged; only the
    // box is skipped.
    EXPECT_TRUE(quiet.hayError);
    EXPECT_EQ(quiet.errorNativo, 547);
    EXPECT_TRUE(testsupport::dialogs().shown().isEmpty());
}

// A failed statement on the main connection leaves entries in its error list. The runner counts
// only what its own script raised, so the next script still succeeds.
TEST_F(ScriptTest, ErrorsLeftByAnEarlierStatementAreNotTakenForTheScripts)
{
    QString malo = QStringLiteral("INSERT INTO T_NO_EXISTE VALUES (1)");
    gDB().EjecutaConsultaSQL(malo);
    ASSERT_GT(gDB().gCnn->Errors().Count(), 0);
    const Run r = run({ QStringLiteral("INSERT INTO T_SCRIPT VALUES ('A', 1)") });
    EXPECT_FALSE(r.hayError);
    EXPECT_EQ(count(QStringLiteral("T_SCRIPT")), 1);
}

// proceso is an in-out argument: when empty it is filled with the program name, and when given it
// is kept. The description is stored in exactly 250 characters, so 300 x's are cut to 250 and the
// five letters of "corta" get 245 blanks.
TEST_F(ScriptTest, ErrorRowWithAGivenOrMissingProcess)
{
    QString proceso;
    ModGlobal::GrabarErrorAux(
        QStringLiteral("SELECT 1"), proceso, 5, QString(300, QLatin1Char('x')));
    EXPECT_EQ(proceso, QStringLiteral("terlamo_prueba"));
    proceso = QStringLiteral("Otro");
    ModGlobal::GrabarErrorAux(QStringLiteral("SELECT 2"), proceso, 6, QStringLiteral("corta"));
    EXPECT_EQ(count(QStringLiteral("AUX_ERR WHERE Proceso = 'terlamo_prueba' AND Error = 5")), 1);
    EXPECT_EQ(
        demo().scalar(QStringLiteral("SELECT Descripcion FROM AUX_ERR WHERE Error = 5")).text(),
        QString(250, QLatin1Char('x')));
    EXPECT_EQ(demo()
                  .scalar(QStringLiteral("SELECT Descripcion FROM AUX_ERR WHERE Proceso = 'Otro'"))
                  .text(),
        QStringLiteral("corta") + QString(245, QLatin1Char(' ')));
}

} // namespace
