// Shared test helpers: the scripted dialogs and recording shell of the running test, a driver
// for modal windows, a temporary program folder, files and paths of the source tree.
#pragma once

#include "platform/shell/shell.h"
#include "platform/ui/scripted_dialogs.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace testsupport {

// The scripted dialog double installed for the running test: every prompt a test does not
// script through it fails the test; expectations left unconsumed fail it at its end.
ui::ScriptedDialogs &dialogs();

// The project's source folder (for sample/ and tests/fixtures).
QString sourceDir();
QString fixturePath(const QString &relative);

// A text from UTF-8 source bytes.
QString S(const char *utf8);

// Runs f and returns the number of the ErrorVB it raised (0 when none).
long errorOf(const std::function<void()> &f);
// Runs f and returns the number and description of the ErrorVB it raised ("" when none).
QString errorText(const std::function<void()> &f);

// Sets an environment variable for the scope (a null QString unsets it); started programs
// inherit it. The earlier value, or its absence, comes back at the end.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ScopedEnv(const char *name, const QString &value);
    ScopedEnv(const char *name, const char *value)
        : ScopedEnv(name, QByteArray(value))
    {
    }
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// A temporary program folder for one test: an empty folder in the run's own temporary folder,
// set as the program folder while it lives (the program folder is reset after every test
// anyway), removed with everything in it at the end.
class ProgramFolder
{
public:
    ProgramFolder();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder &) = delete;
    ProgramFolder &operator=(const ProgramFolder &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // The path of a file or folder inside it.
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }
    // Writes bytes to a file inside it, creating folders; returns the path.
    QString write(const QString &relative, const QByteArray &bytes) const;

private:
    QTemporaryDir m_dir;
};

// Writes bytes to a file, creating folders; returns the path.
QString writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
// Makes a FIFO at `path`; returns the path.
QString makeFifo(const QString &path);
// Guards the calls made while it lives against one that waits in open() on the FIFO at
// `fifo`: when it still lives after `timeoutMs`, the test fails and the FIFO is opened and
// closed again every 50 ms, so that a blocked open returns and its reads end; 5 s later the
// run is aborted (a call that neither returns nor waits on the FIFO).
class FifoWatchdog
{
public:
    explicit FifoWatchdog(const QString &fifo, int timeoutMs = 5000);
    ~FifoWatchdog();
    FifoWatchdog(const FifoWatchdog &) = delete;
    FifoWatchdog &operator=(const FifoWatchdog &) = delete;

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
// The text of a PDF file as pdftotext lays it out ("" when it cannot read it).
QString pdfText(const QString &pdf);

// The shell backend installed for every test: it records what would be opened with an
// associated program instead of opening it, and may stand in for the machine and user names;
// starting and waiting for programs go to the real system.
class RecordingShell : public shell::SystemBackend
{
public:
    bool openUrl(const QUrl &url) override;
    QString machineName() override;
    QString userName() override;

    QList<QUrl> opened; // every URL handed to openUrl, in order
    bool openResult = true; // what openUrl answers
    std::optional<QString> machine;
    std::optional<QString> user;
};
RecordingShell &shell();

// Drives the next modal window of a blocking call (message box, dialog exec(), a form shown
// modally): create it right before the call; once QApplication::activeModalWidget() is set,
// `action` runs on it inside the modal loop. Do not ASSERT inside the action (record, then
// check after the call). A watchdog closes any modal window still open after `watchdogMs`
// (QDialog::reject, else hide) and fails the test.
class ModalDriver : public QObject
{
public:
    using Action = std::function<void(QWidget *)>;
    explicit ModalDriver(Action action, int watchdogMs = 10000);
    ~ModalDriver() override;

    bool acted() const { return m_acted; }
    bool timedOut() const { return m_timedOut; }

private:
    void poll();

    Action m_action;
    int m_watchdogMs;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_acted = false;
    bool m_timedOut = false;
};

// Registers the listener that installs a fresh double for every test and resets the
// runtime's replaceable state (regional settings, clock, program folder, executable name),
// the shell backend and the settings folder after it.
void installListeners();

} // namespace testsupport
