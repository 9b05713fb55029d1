/*
 * Keeps one scripted dialog double and one recording shell backend in function-local statics. A
 * gtest listener replaces both at each test's start and, at its end, uninstalls them and resets
 * the runtime's replaceable state, while dialogs() and shell() make and install one on demand when
 * there is none. The other helpers are independent of that pair and are driven by the test itself:
 * a timer-polled modal driver, ErrorVB capture, scoped environment variables, and a program
 * folder. A FIFO watchdog thread shares its state with its owner through a shared_ptr.
 */
#include "tests/support/test_support.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/regional.h"
#include "platform/settings/settings.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Function-local static, so it exists on first use whatever the order of static initialization;
// the raw pointer handed to ui::setDialogs is valid only while this holds the object.
std::unique_ptr<ui::ScriptedDialogs> &current()
{
    static std::unique_ptr<ui::ScriptedDialogs> d;
    return d;
}

std::unique_ptr<RecordingShell> &currentShell()
{
    static std::unique_ptr<RecordingShell> s;
    return s;
}

class Listener : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        currentShell() = std::make_unique<RecordingShell>();
        shell::setBackend(currentShell().get());
        current() = std::make_unique<ui::ScriptedDialogs>();
        // Unscripted prompts become non-fatal failures of the running test, so the rest of the
        // test still runs.
        current()->setFailureHandler([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
        ui::setDialogs(current().get());
    }

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        if (current()) {
            // Expectations the test scripted but never consumed are each reported as their own
            // failure before the double is destroyed.
            const QStringList left = current()->takeUnconsumed();
            for (const QString &m : left)
                ADD_FAILURE() << m.toStdString();
        }
        // Each global is uninstalled before its owner is reset, so neither points at a freed
        // object.
        ui::setDialogs(nullptr);
        current().reset();
        shell::setBackend(nullptr);
        currentShell().reset();
        // Without these resets one test's settings folder, regional settings, clock, program
        // folder or executable name would carry into the next.
        settings::setSettingsFolder(QString());
        rt::setRegional(rt::RegionalSettings::argentina());
        rt::resetClock();
        rt::setAppPath(QString());
        rt::setExeName(QString());
    }
};

} // namespace

ui::ScriptedDialogs &dialogs()
{
    // Outside a running test there is no double yet; the one made here has no failure handler set.
    if (!current()) {
        current() = std::make_unique<ui::ScriptedDialogs>();
        ui::setDialogs(current().get());
    }
    return *current();
}

bool RecordingShell::openUrl(const QUrl &url)
{
    opened << url;
    return openResult;
}

QString RecordingShell::machineName()
{
    // An unset optional falls through to the real system's name.
    return machine ? *machine : SystemBackend::machineName();
}

QString RecordingShell::userName()
{
    return user ? *user : SystemBackend::userName();
}

RecordingShell &shell()
{
    if (!currentShell()) {
        currentShell() = std::make_unique<RecordingShell>();
        shell::setBackend(currentShell().get());
    }
    return *currentShell();
}

ModalDriver::ModalDriver(Action action, int watchdogMs)
    : m_action(std::move(action))
    , m_watchdogMs(watchdogMs)
{
    m_clock.start();
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    m_timer.start();
}

ModalDriver::~ModalDriver()
{
    m_timer.stop();
}

// Runs every 5 ms. The action fires once, on the first modal widget seen, and the watchdog clock
// started at construction, not when the window appeared: with 10000 ms and a window up at 2 s, it
// is closed about 8 s later.
void ModalDriver::poll()
{
    QWidget *w = QApplication::activeModalWidget();
    if (!w)
        return;
    if (!m_acted) {
        m_acted = true;
        if (m_action)
            m_action(w);
        return;
    }
    if (m_clock.elapsed() < m_watchdogMs)
        return;
    // Only the first timeout reports a failure; later ticks keep closing whatever modal window is
    // active.
    if (!m_timedOut) {
        m_timedOut = true;
        ADD_FAILURE() << "a modal window was left open; the watchdog closed "
                      << w->metaObject()->className() << " \"" << w->windowTitle().toStdString()
                      << "\"";
    }
    if (auto *d = qobject_cast<QDialog *>(w))
        d->reject();
    else
        w->hide();
}

QString sourceDir()
{
    // A non-empty environment variable takes precedence over the compiled-in default.
    const QString env = qEnvironmentVariable("TERLAMO_SOURCE_DIR");
    if (!env.isEmpty())
        return env;
    return QStringLiteral(TERLAMO_SOURCE_DIR_DEFAULT);
}

QString fixturePath(const QString &relative)
{
    return sourceDir() + QStringLiteral("/tests/fixtures/") + relative;
}

QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

long errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ErrorVB &e) {
        return e.number;
    }
    return 0;
}

QString errorText(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ErrorVB &e) {
        return QString::number(e.number) + u' ' + e.description;
    }
    return {};
}

ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : m_name(name)
    , m_had(qEnvironmentVariableIsSet(name))
    , m_old(qgetenv(name))
{
    qputenv(name, value);
}

ScopedEnv::ScopedEnv(const char *name, const QString &value)
    : m_name(name)
    , m_had(qEnvironmentVariableIsSet(name))
    , m_old(qgetenv(name))
{
    // A null QString unsets the variable, while an empty non-null one sets it to empty.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value.toLocal8Bit());
}

ScopedEnv::~ScopedEnv()
{
    // m_had tells a variable set to empty from an absent one, so each is restored as it was.
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

ProgramFolder::ProgramFolder()
{
    if (m_dir.isValid())
        rt::setAppPath(m_dir.path());
}

ProgramFolder::~ProgramFolder()
{
    // Cleared only when still this folder's path, so a program folder set meanwhile stays.
    if (rt::appPath() == m_dir.path())
        rt::setAppPath(QString());
}

QString ProgramFolder::write(const QString &relative, const QByteArray &bytes) const
{
    return writeFile(filePath(relative), bytes);
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed open is reported, but the path is still returned and nothing is written.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(bytes);
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString makeFifo(const QString &path)
{
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        ADD_FAILURE() << "cannot make the FIFO " << path.toStdString();
    return path;
}

struct FifoWatchdog::State
{
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
};

FifoWatchdog::FifoWatchdog(const QString &fifo, int timeoutMs)
    : m_state(std::make_shared<State>())
{
    m_thread = std::thread([state = m_state, name = QFile::encodeName(fifo), timeoutMs] {
        using namespace std::chrono_literals;
        std::unique_lock lock(state->mutex);
        // True when done was set before the timeout: the thread ends without any failure.
        if (state->changed.wait_for(
                lock, std::chrono::milliseconds(timeoutMs), [&] { return state->done; }))
            return;
        ADD_FAILURE() << "a call waits on the FIFO " << name.constData();
        // Opening both ends never waits; it lets a blocked open of the read end return, and
        // with no writer left afterwards its reads find the end at once. Again for every open
        // the calls still make.
        const auto until = std::chrono::steady_clock::now() + 5s;
        // The lock is released only inside wait_for, the only point where the destructor can set
        // done and end this loop.
        do {
            const int fd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            if (std::chrono::steady_clock::now() > until) {
                std::fprintf(stderr, "a call still does not return; giving up\n");
                std::abort();
            }
        } while (!state->changed.wait_for(lock, 50ms, [&] { return state->done; }));
    });
}

FifoWatchdog::~FifoWatchdog()
{
    {
        // Setting done under the mutex keeps the thread from missing it between checking the
        // predicate and starting to wait.
        std::lock_guard lock(m_state->mutex);
        m_state->done = true;
    }
    m_state->changed.notify_all();
    // If the thread is in its retry loop, it leaves at the next 50 ms wake-up.
    m_thread.join();
}

QString pdfText(const QString &pdf)
{
    QProcess p;
    // Text goes to standard output ("-"); if pdftotext cannot be started or times out after 60 s,
    // what was read so far, possibly nothing, is returned.
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void installListeners()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new Listener);
}

} // namespace testsupport
