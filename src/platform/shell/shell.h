// The operating-system shell: starting programs, waiting for them, opening a file or web
// address with its associated program, and the machine, user and temporary-folder names.
//
// Every call to the outside world goes through a Backend. The program uses the system
// backend; a test installs its own (usually derived from SystemBackend, overriding only what
// it must keep from happening for real):
//
//     class NoOpen : public shell::SystemBackend {
//         bool openUrl(const QUrl &url) override { opened << url; return true; }
//     public:
//         QList<QUrl> opened;
//     } fake;
//     shell::ScopedBackend guard(&fake);
//
// The test main installs a recording backend for every test (tests/support/test_support.h),
// so no test opens anything with a desktop program by accident.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace shell {

// Window state asked for a started program (the values of the original's window styles).
// Linux gives a starting program no portable way to be told its first window state, so the
// style reaches the backend (and tests) but the system backend cannot enforce it.
enum class WindowStyle : int {
    Hide = 0,
    NormalFocus = 1,
    MinimizedFocus = 2,
    MaximizedFocus = 3,
    NormalNoFocus = 4,
    MinimizedNoFocus = 6,
};

// What the shell asks of the outside world. SystemBackend does it for real.
class Backend
{
public:
    virtual ~Backend() = default;

    // Starts `program` with `arguments` as a new detached process, never through a command
    // interpreter. Returns its process id, or 0 when it could not be started.
    virtual qint64 startDetached(
        const QString &program, const QStringList &arguments, WindowStyle style)
        = 0;
    // True while the process `pid` exists and has not ended.
    virtual bool isRunning(qint64 pid) = 0;
    // Hands a file (file: URL) or web address to its associated desktop program.
    virtual bool openUrl(const QUrl &url) = 0;
    virtual QString machineName() = 0;
    virtual QString userName() = 0;
    // A per-user temporary folder that exists (no trailing separator).
    virtual QString tempFolder() = 0;
};

class SystemBackend : public Backend
{
public:
    // QProcess::startDetached (double fork, no shell).
    qint64 startDetached(
        const QString &program, const QStringList &arguments, WindowStyle style) override;
    // The process exists and is not a zombie (/proc/<pid>/stat).
    bool isRunning(qint64 pid) override;
    // QDesktopServices::openUrl (xdg-open on Linux).
    bool openUrl(const QUrl &url) override;
    // QSysInfo::machineHostName().
    QString machineName() override;
    // USER, then LOGNAME, then the password database entry of the effective user.
    QString userName() override;
    // QDir::tempPath() (TMPDIR, created when missing; else /tmp).
    QString tempFolder() override;
};

// The backend in use (the system one unless another was installed).
Backend &backend();
// Installs a backend (not owned); nullptr restores the system backend.
void setBackend(Backend *b);

// Installs a backend for the lifetime of the guard, then restores the previous one.
class ScopedBackend
{
public:
    explicit ScopedBackend(Backend *b);
    ~ScopedBackend();
    ScopedBackend(const ScopedBackend &) = delete;
    ScopedBackend &operator=(const ScopedBackend &) = delete;

private:
    Backend *m_saved;
};

// Starts a program without waiting for it and returns its process id. A program that cannot
// be started (missing, not executable) raises ErrorVB 53 "File not found" with the program's
// name as source.
qint64 startProgram(const QString &program, const QStringList &arguments = {},
    WindowStyle style = WindowStyle::NormalFocus);

// Waits until process `pid` ends. `whileWaiting` runs after every poll (pass ui::DoEvents to
// keep the windows alive); `timeoutMs` < 0 waits without limit. Returns true when the process
// has ended (or never existed), false when the time ran out.
bool waitForExit(qint64 pid, int timeoutMs = -1, const std::function<void()> &whileWaiting = {},
    int pollMs = 50);

// Opens a file or web address with its associated program, without waiting. A text with a
// URL scheme of two or more letters ("https:", "mailto:", "file:") is taken as an address;
// anything else is a local path (relative to the current folder), which may be enclosed in
// double quotes. Returns false when nothing could be opened (empty text, no handler).
bool openDocument(const QString &pathOrUrl);

// The URL that openDocument hands to the backend ("" URL for an empty text).
QUrl documentUrl(const QString &pathOrUrl);

QString machineName();
QString userName();
QString tempFolder();

} // namespace shell
