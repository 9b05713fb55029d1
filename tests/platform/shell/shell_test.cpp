/*
 * Checks the shell module: starting programs detached, waiting for them to end, turning paths and
 * addresses into URLs for the desktop, and reading the machine name, user name and temporary
 * folder. The real process tests start the helper at RECORD_ARGS_PATH and read back the file it
 * writes with its pid and arguments. Other tests go through a Backend: the SystemBackend directly,
 * the recording backend from testsupport::shell(), or a Fake installed for one block with
 * ScopedBackend.
 */
#include "platform/runtime/errorvb.h"
#include "platform/shell/shell.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>
#include <QSysInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::ScopedEnv;

namespace {

const QString kRecorder = QStringLiteral(RECORD_ARGS_PATH);

// The helper's pid and arguments as parsed from its output file.
struct Recorded
{
    qint64 pid = 0;
    QStringList args;
};

// Waits (up to 10 s) for the helper's output file and reads it.
std::optional<Recorded> readRecord(const QString &path)
{
    // The helper renames its file into place only once it is complete, so existence means the
    // content is whole. The second check below tells a timeout from success.
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(path) && t.elapsed() < 10000)
        QThread::msleep(10);
    if (!QFile::exists(path))
        return std::nullopt;
    // Fields are NUL-separated: first the pid as decimal text, then one field per argument. An
    // empty argument is an empty field between two NULs.
    const QList<QByteArray> parts = testsupport::readFile(path).split('\0');
    Recorded r;
    r.pid = parts.value(0).toLongLong();
    for (qsizetype i = 1; i < parts.size(); ++i)
        r.args << QString::fromUtf8(parts[i]);
    return r;
}

} // namespace

TEST(ShellStart, PassesEveryArgumentVerbatimWithoutACommandInterpreter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("args"));
    // Each argument holds something a command interpreter would act on: ; and quotes, $ and
    // backticks, a glob, a pipe and a redirection to a file, an empty string, and non-ASCII text.
    const QStringList args = {
        QStringLiteral(
            " ; @server=DEMO; @dbname=Terlamo; @usuario=ana; @Password=a b'c\"d; @Caja=1;"),
        QStringLiteral("$HOME `id` $(id) *"),
        QStringLiteral("a|b && c > %1").arg(dir.filePath(QStringLiteral("injected"))),
        QString(),
        QStringLiteral("Año ñandú"),
        QStringLiteral("Server=SRV;DB=Terlamo;"),
    };
    // The helper's first argument is its output file, and the remaining ones must reach it
    // unchanged.
    const qint64 pid = shell::startProgram(
        kRecorder, QStringList { out } + args, shell::WindowStyle::MinimizedNoFocus);
    EXPECT_GT(pid, 0);
    const auto rec = readRecord(out);
    ASSERT_TRUE(rec.has_value());
    EXPECT_EQ(rec->pid, pid); // the id of the program itself, not of an intermediate process
    EXPECT_EQ(rec->args, args);
    // The redirection in the third argument created no file, so nothing parsed it as a command.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("injected"))));
    // Lets the helper end before the temporary folder is removed.
    EXPECT_TRUE(shell::waitForExit(pid, 10000));
}

TEST(ShellStart, AProgramThatCannotStartRaisesFileNotFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString notExecutable
        = testsupport::writeFile(dir.filePath(QStringLiteral("datos.txt")), "x");
    // A missing path, a plain data file, a folder and an empty name must all fail to start.
    const QString rows[]
        = { dir.filePath(QStringLiteral("no-existe")), notExecutable, dir.path(), QString() };
    for (const QString &program : rows) {
        try {
            shell::startProgram(program, { QStringLiteral("x") });
            ADD_FAILURE() << "started " << program.toStdString();
        } catch (const ErrorVB &e) {
            // The error carries 53 and names the program as its source.
            EXPECT_EQ(e.number, 53) << program.toStdString();
            EXPECT_EQ(e.source, program);
        }
    }
}

TEST(ShellWait, WaitsForTheEndKeepingTheCallerAliveAndHonoursTheTimeout)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("args"));
    qint64 pid = 0;
    {
        // The delay is in the environment the helper inherits when it starts.
        ScopedEnv sleep("TERLAMO_RECORD_SLEEP_MS", "400");
        pid = shell::startProgram(kRecorder, { out });
    }
    int polls = 0;
    QElapsedTimer t;
    t.start();
    // The 50 ms timeout gives up well before the helper's 400 ms delay ends, and the callback runs
    // at least once while waiting.
    EXPECT_FALSE(shell::waitForExit(pid, 50, [&] { ++polls; }));
    EXPECT_LT(t.elapsed(), 350);
    EXPECT_GE(polls, 1);
    // No file yet, so the helper was still in its delay when the wait returned.
    EXPECT_FALSE(QFile::exists(out));

    polls = 0;
    // A timeout of -1 waits for the end, and the callback must run at least twice over the rest of
    // the delay.
    EXPECT_TRUE(shell::waitForExit(
        pid, -1, [&] { ++polls; }, 10));
    EXPECT_TRUE(QFile::exists(out)); // written just before the program ended
    EXPECT_GE(polls, 2);
}

TEST(ShellWait, AnEndedOrUnknownProcessIsNotRunning)
{
    // A child that ended but was not reaped yet (a zombie) counts as ended.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    // The child has ended but not been reaped, and waitForExit must already count it as ended.
    EXPECT_TRUE(shell::waitForExit(child, 5000));
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);

    // Once reaped the pid is gone. Pids 0 and -1 never count as running, while this process does.
    EXPECT_FALSE(shell::backend().isRunning(child)); // reaped: gone
    EXPECT_FALSE(shell::backend().isRunning(0));
    EXPECT_FALSE(shell::backend().isRunning(-1));
    EXPECT_TRUE(shell::backend().isRunning(getpid()));
    // Pid 0 is not running, so even a zero timeout returns true.
    EXPECT_TRUE(shell::waitForExit(0, 0));
}

TEST(ShellOpen, TurnsPathsAndAddressesIntoTheUrlHandedToTheDesktop)
{
    const QString cwd = QDir::currentPath();
    // A string with a scheme stays the URL as given. An absolute path, quoted or with blanks
    // around it, becomes a file URL that keeps # and ? in the name. Relative names, including ones
    // that look like drive letters or contain a colon, are resolved against the current folder. An
    // empty or empty-quoted input gives an empty URL.
    const struct
    {
        QString in;
        QUrl url;
    } rows[] = {
        { QStringLiteral("https://api.example.com/send?phone=54911&text=Hola%20Ana"),
            QUrl(QStringLiteral("https://api.example.com/send?phone=54911&text=Hola%20Ana")) },
        { QStringLiteral("mailto:ventas@example.com"),
            QUrl(QStringLiteral("mailto:ventas@example.com")) },
        { QStringLiteral("file:///tmp/x.pdf"), QUrl(QStringLiteral("file:///tmp/x.pdf")) },
        { QStringLiteral("/tmp/Mis Reportes/r 1.pdf"),
            QUrl::fromLocalFile(QStringLiteral("/tmp/Mis Reportes/r 1.pdf")) },
        { QStringLiteral("\"/tmp/Mis Reportes/r 1.pdf\""),
            QUrl::fromLocalFile(QStringLiteral("/tmp/Mis Reportes/r 1.pdf")) },
        { QStringLiteral("  /tmp/a#b?.txt "),
            QUrl::fromLocalFile(QStringLiteral("/tmp/a#b?.txt")) },
        { QStringLiteral("informe.pdf"),
            QUrl::fromLocalFile(cwd + QStringLiteral("/informe.pdf")) },
        { QStringLiteral("C:\\x.pdf"), QUrl::fromLocalFile(cwd + QStringLiteral("/C:\\x.pdf")) },
        { QStringLiteral("a:b.txt"), QUrl::fromLocalFile(cwd + QStringLiteral("/a:b.txt")) },
        { QString(), QUrl() },
        { QStringLiteral("\"\""), QUrl() },
    };
    for (const auto &row : rows)
        EXPECT_EQ(shell::documentUrl(row.in), row.url) << row.in.toStdString();
}

TEST(ShellOpen, GoesThroughTheBackendAndReportsItsResult)
{
    // The test backend records each opened URL and answers with openResult.
    auto &rec = testsupport::shell();
    EXPECT_TRUE(shell::openDocument(QStringLiteral("/tmp/a b.pdf")));
    // The empty name never reaches the backend: opened holds only the other two URLs.
    EXPECT_FALSE(shell::openDocument(QString()));
    rec.openResult = false;
    EXPECT_FALSE(shell::openDocument(QStringLiteral("https://example.com")));
    EXPECT_EQ(rec.opened,
        (QList<QUrl> { QUrl::fromLocalFile(QStringLiteral("/tmp/a b.pdf")),
            QUrl(QStringLiteral("https://example.com")) }));
}

TEST(ShellNames, UserNameFromUserThenLognameThenThePasswordDatabase)
{
    const passwd *pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    const QString account = QString::fromLocal8Bit(pw->pw_name);
    // USER wins when set. An empty or blank USER falls back to LOGNAME, and with both empty the
    // name comes from the password database for the effective user.
    const struct
    {
        QByteArray user, logname;
        QString expected;
    } rows[] = {
        { "ana", "bruno", QStringLiteral("ana") },
        { "", "bruno", QStringLiteral("bruno") },
        { "  ", "bruno", QStringLiteral("bruno") },
        { "", "", account },
    };
    // Used directly, so the backend installed for the tests does not answer.
    shell::SystemBackend system;
    for (const auto &row : rows) {
        ScopedEnv user("USER", row.user);
        ScopedEnv logname("LOGNAME", row.logname);
        EXPECT_EQ(system.userName(), row.expected)
            << row.user.constData() << "/" << row.logname.constData();
    }
}

TEST(ShellNames, MachineNameAndTemporaryFolderComeFromTheSystem)
{
    EXPECT_EQ(shell::machineName(), QSysInfo::machineHostName());
    EXPECT_FALSE(shell::machineName().isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("tmp/nuevo"));
    // TMPDIR names a folder that does not exist yet, and tempFolder must return it and create it.
    ScopedEnv tmp("TMPDIR", QFile::encodeName(missing));
    EXPECT_EQ(shell::tempFolder(), missing);
    EXPECT_TRUE(QFileInfo(missing).isDir()); // created when missing
}

TEST(ShellBackend, EveryCallGoesToTheInstalledBackend)
{
    // Records the arguments of the start call and answers every other query with fixed values.
    struct Fake : shell::Backend
    {
        QString program;
        QStringList args;
        shell::WindowStyle style = shell::WindowStyle::Hide;
        qint64 nextPid = 4242;
        int runningPolls = 3;
        qint64 startDetached(const QString &p, const QStringList &a, shell::WindowStyle s) override
        {
            program = p;
            args = a;
            style = s;
            return nextPid;
        }
        // Counts down, so the process looks running for three polls and ended on the fourth.
        bool isRunning(qint64) override { return runningPolls-- > 0; }
        bool openUrl(const QUrl &) override { return false; }
        QString machineName() override { return QStringLiteral("PC-CAJA"); }
        QString userName() override { return QStringLiteral("operador"); }
        QString tempFolder() override { return QStringLiteral("/tmp/fake"); }
    } fake;
    {
        shell::ScopedBackend guard(&fake);
        EXPECT_EQ(shell::startProgram(QStringLiteral("/opt/x/V_TA_TABLAS"), { QStringLiteral("l") },
                      shell::WindowStyle::MinimizedFocus),
            4242);
        EXPECT_EQ(fake.program, QStringLiteral("/opt/x/V_TA_TABLAS"));
        EXPECT_EQ(fake.args, QStringList { QStringLiteral("l") });
        EXPECT_EQ(fake.style, shell::WindowStyle::MinimizedFocus);
        int polls = 0;
        // The wait ends when isRunning turns false, and the callback has run once for each of the
        // three running polls.
        EXPECT_TRUE(shell::waitForExit(
            1, 5000, [&] { ++polls; }, 1));
        EXPECT_EQ(polls, 3);
        EXPECT_FALSE(shell::openDocument(QStringLiteral("/tmp/x")));
        EXPECT_EQ(shell::machineName(), QStringLiteral("PC-CAJA"));
        EXPECT_EQ(shell::userName(), QStringLiteral("operador"));
        EXPECT_EQ(shell::tempFolder(), QStringLiteral("/tmp/fake"));
        // A pid of 0 from the backend counts as a failed start and raises ErrorVB.
        fake.nextPid = 0;
        EXPECT_THROW(shell::startProgram(QStringLiteral("x")), ErrorVB);
    }
    // Leaving the guard's block restores the backend it replaced.
    EXPECT_EQ(&shell::backend(), &testsupport::shell()); // the previous backend is back
}
