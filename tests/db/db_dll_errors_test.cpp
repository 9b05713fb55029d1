// The error dialog and log of DB_Dll: texts, titles, answers and the log line byte for byte.
#include "db/db_dll.h"

#include "outside/koruval2/koruval2.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/environment.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The fixed instant every log line starts with, written month-day-year then 24-hour time: 25 March
// 2021 at 14:05:09 becomes "03-25-2021 14:05:09".
const QDateTime kNow(QDate(2021, 3, 25), QTime(14, 5, 9));

// Members are built in declaration order, so the program folder and the frozen clock exist before
// db. Each test gets a fresh DB_Dll whose log goes to that folder unless the test sets another
// file.
class TratamientoErroresTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Where the log lands when no other log file is set: VXERR.LOG directly in the program folder.
    QString defaultLog() const { return dir.path() + QStringLiteral("/VXERR.LOG"); }

    testsupport::ProgramFolder dir;
    rt::ScopedClock clock { kNow };
    DB_Dll db;
};

// The title is the source, " - ", the routine and " Aviso al operador!!! - 5 ". The description
// loses its outer blanks, and the answer is returned unchanged and its word closes the log line.
TEST_F(TratamientoErroresTest, RetryIsShownAndLoggedInTheProgramFolder)
{
    testsupport::dialogs().expectMsgBox(
        QStringLiteral("Ha ocurrido el Siguiente Error (-2147217865) El objeto no existe."),
        QStringLiteral("Proveedor - AbrirRecordset Aviso al operador!!! - 5 "), 4);
    const ErrorVB e(
        -2147217865, QStringLiteral("  El objeto no existe.  "), QStringLiteral("Proveedor"));
    EXPECT_EQ(db.TratamientoErrores(e, {}, rt::Variant(QStringLiteral("AbrirRecordset"))), 4);
    EXPECT_EQ(testsupport::dialogs().shown().at(0).style, 18);
    // The accented letter is the single byte \xF3 rather than UTF-8, and the line ends in CR LF.
    EXPECT_EQ(testsupport::readFile(defaultLog()),
        QByteArray("03-25-2021 14:05:09 Rutina: - AbrirRecordset Mensaje Ha ocurrido el "
                   "Siguiente Error (-2147217865) El objeto no existe. Respondi\xF3 : "
                   "Reintentar\r\n"));
}

// Each answer code maps to one word in the log. Answer 1 maps to no word, so its line ends with
// the colon and a blank before CR LF.
TEST_F(TratamientoErroresTest, AnswersAndTheirWords)
{
    struct Case
    {
        int buttons;
        int answer;
        QByteArray word;
    };
    const Case cases[] = {
        { 18, 3, "Abortar" },
        { 18, 4, "Reintentar" },
        { 18, 5, "Ignorar" },
        { 4, 6, "S\xED" },
        { 4, 7, "No" },
        { 1, 2, "Cancelar" },
        { 1, 1, "" },
    };
    QByteArray expected;
    for (const Case &c : cases) {
        // The title keeps the routine's blanks: "src - " plus " R " plus " Aviso" gives two spaces
        // on each side of R, while the log line trims it to "- R".
        testsupport::dialogs().expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (5) x"),
            QStringLiteral("src -  R  Aviso al operador!!! - 5 "), c.answer);
        EXPECT_EQ(db.TratamientoErrores(ErrorVB(5, QStringLiteral("x"), QStringLiteral("src")),
                      rt::Variant(c.buttons), rt::Variant(QStringLiteral(" R "))),
            c.answer);
        // The log is appended to, not rewritten, so the expected text grows by one line per call.
        expected += "03-25-2021 14:05:09 Rutina: - R Mensaje Ha ocurrido el Siguiente Error (5) x "
                    "Respondi\xF3 : "
            + c.word + "\r\n";
    }
    const auto &shown = testsupport::dialogs().shown();
    ASSERT_EQ(shown.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(shown.at(int(i)).style, cases[i].buttons);
    EXPECT_EQ(testsupport::readFile(defaultLog()), expected);
}

// With no routine the title drops the " - " separator, while the log keeps an empty slot, hence
// the two blanks in "Rutina:  Mensaje". Answer 5 is logged as Ignorar.
TEST_F(TratamientoErroresTest, WithoutRoutineName)
{
    testsupport::dialogs().expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (9) Sub"),
        QStringLiteral("Origen Aviso al operador!!! - 5 "), 5);
    EXPECT_EQ(
        db.TratamientoErrores(ErrorVB(9, QStringLiteral("Sub"), QStringLiteral("Origen"))), 5);
    EXPECT_EQ(testsupport::readFile(defaultLog()),
        QByteArray("03-25-2021 14:05:09 Rutina:  Mensaje Ha ocurrido el Siguiente Error (9) "
                   "Sub Respondi\xF3 : Ignorar\r\n"));
}

// Error number 0 short-circuits: the call returns 0 without a box and without creating the log
// file.
TEST_F(TratamientoErroresTest, NumberZeroShowsAndWritesNothing)
{
    EXPECT_EQ(db.TratamientoErrores(
                  ErrorVB(0, QStringLiteral("nada")), {}, rt::Variant(QStringLiteral("X"))),
        0);
    EXPECT_TRUE(testsupport::dialogs().shown().isEmpty());
    EXPECT_FALSE(QFile::exists(defaultLog()));
}

TEST_F(TratamientoErroresTest, LogFileProperty)
{
    const QString other = dir.path() + QStringLiteral("/otro/errores.txt");
    QDir().mkpath(dir.path() + QStringLiteral("/otro"));
    // Setting the property updates gLogErr too, and the log then goes only to the new file, so the
    // default VXERR.LOG is not created.
    db.setArchivoErrores(rt::Variant(other));
    EXPECT_EQ(db.ArchivoErrores().text(), other);
    EXPECT_EQ(db.gLogErr, other);
    testsupport::dialogs().expectMsgBox(QStringLiteral("Ha ocurrido el Siguiente Error (3) a"),
        QStringLiteral("s Aviso al operador!!! - 5 "), 3);
    db.TratamientoErrores(ErrorVB(3, QStringLiteral("a"), QStringLiteral("s")));
    EXPECT_TRUE(testsupport::readFile(other).endsWith("Respondi\xF3 : Abortar\r\n"));
    EXPECT_FALSE(QFile::exists(defaultLog()));
}

TEST_F(TratamientoErroresTest, UnwritableLogGoesToTheTemporaryFolder)
{
    // A program folder below a plain file cannot hold the log, whoever runs the test.
    const QString blocker = testsupport::writeFile(dir.path() + QStringLiteral("/archivo"), "x");
    rt::setAppPath(blocker + QStringLiteral("/programa"));
    // When the program folder cannot take the file, the line goes to VXERR.LOG in the
    // environment's temporary folder instead.
    const QString fallback = gEntorno().CarpetaTemporal() + QStringLiteral("VXERR.LOG");
    // That file may already hold lines from earlier runs, so only the bytes added by this call are
    // compared, and the earlier bytes must survive as a prefix.
    const QByteArray before = testsupport::readFile(fallback);

    testsupport::dialogs().expectMsgBox(
        QStringLiteral("Ha ocurrido el Siguiente Error (70) Permiso"),
        QStringLiteral("s - Cfg Aviso al operador!!! - 5 "), 4);
    EXPECT_EQ(db.TratamientoErrores(ErrorVB(70, QStringLiteral("Permiso"), QStringLiteral("s")), {},
                  rt::Variant(QStringLiteral("Cfg"))),
        4);
    const QByteArray after = testsupport::readFile(fallback);
    ASSERT_TRUE(after.startsWith(before));
    EXPECT_EQ(after.mid(before.size()),
        QByteArray("03-25-2021 14:05:09 Rutina: - Cfg Mensaje Ha ocurrido el Siguiente Error "
                   "(70) Permiso Respondi\xF3 : Reintentar\r\n"));
}

// Masking covers both the Pwd= value inside a connection text and each occurrence of
// gUserPassWord: "Pwd=otra;" becomes "Pwd=****;" and "Cl4veSecreta" becomes "****".
TEST_F(TratamientoErroresTest, PasswordsNeverReachTheBoxOrTheLog)
{
    gDB().gUserPassWord = QStringLiteral("Cl4veSecreta");
    const QString description = QStringLiteral(
        "No se pudo abrir PROVIDER=SQLOLEDB;Server=S;UId=sa;Pwd=otra;x; con Cl4veSecreta");
    testsupport::dialogs().expectMsgBox(
        QStringLiteral("Ha ocurrido el Siguiente Error (5) No se pudo abrir "
                       "PROVIDER=SQLOLEDB;Server=S;UId=sa;Pwd=****;x; con ****"),
        QStringLiteral("s Aviso al operador!!! - 5 "), 5);
    db.TratamientoErrores(ErrorVB(5, description, QStringLiteral("s")));
    const QByteArray log = testsupport::readFile(defaultLog());
    EXPECT_FALSE(log.contains("Cl4veSecreta"));
    EXPECT_FALSE(log.contains("otra"));
    // gDB is shared, so it is reset here to keep the password out of the tests that follow.
    resetDBInstances();
}

} // namespace
