/*
 * Forwards each shell function to the backend that backend() picks: the one installed through
 * setBackend or a ScopedBackend, else a function-local SystemBackend. SystemBackend works through
 * QProcess, kill() with /proc, QDesktopServices, the environment and the password database.
 * startProgram turns a failed start into an ErrorVB, and waitForExit polls isRunning with naps
 * bounded by the time left. The installed pointer is one static shared by every call.
 */
#include "platform/shell/shell.h"

#include "platform/runtime/errorvb.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace shell {

namespace {

Backend *&installed()
{
    static Backend *b = nullptr;
    return b;
}

} // namespace

qint64 SystemBackend::startDetached(
    const QString &program, const QStringList &arguments, WindowStyle)
{
    // An empty program name counts as a failed start, which startProgram turns into an error.
    if (program.isEmpty())
        return 0;
    qint64 pid = 0;
    if (!QProcess::startDetached(program, arguments, QString(), &pid))
        return 0;
    return pid;
}

bool SystemBackend::isRunning(qint64 pid)
{
    // Zero and negative ids address process groups for kill(), so they are never reported as
    // running.
    if (pid <= 0)
        return false;
    // Signal 0 only probes: ESRCH means no such process, while EPERM (it exists under another
    // user) falls through as alive.
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    // A process that ended but was not reaped yet (no reaping init in some containers) still
    // answers kill(); its state letter in /proc tells.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true; // exists (kill succeeded or EPERM) but unreadable: assume alive
    const QByteArray line = stat.readAll();
    // "pid (comm) S ...": the state follows the last ')' (comm may hold blanks and ')').
    const qsizetype close = line.lastIndexOf(')');
    // There is no state letter after the ')', so the process is taken as still running.
    if (close < 0 || close + 2 >= line.size())
        return true;
    // For "123 (a b) S 1 ..." the last ')' is at index 8, so index 10 holds 'S'.
    const char state = line.at(close + 2);
    return state != 'Z' && state != 'X';
}

bool SystemBackend::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

QString SystemBackend::machineName()
{
    return QSysInfo::machineHostName();
}

QString SystemBackend::userName()
{
    for (const char *var : { "USER", "LOGNAME" }) {
        const QString v = qEnvironmentVariable(var).trimmed();
        if (!v.isEmpty())
            return v;
    }
    // sysconf gives -1 when there is no fixed limit, and a 16384-byte buffer is used then.
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buf(size > 0 ? int(size) : 16384, '\0');
    struct passwd pw;
    struct passwd *result = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), size_t(buf.size()), &result) == 0 && result
        && result->pw_name)
        return QString::fromLocal8Bit(result->pw_name);
    return {};
}

QString SystemBackend::tempFolder()
{
    // QDir::tempPath() is empty for a TMPDIR that does not exist yet.
    const QString env = qEnvironmentVariable("TMPDIR");
    // TMPDIR is created first so QDir::tempPath() is not empty for it; if mkpath fails, /tmp is
    // still the fallback.
    if (!env.isEmpty() && !QFileInfo::exists(env))
        QDir().mkpath(env);
    const QString t = QDir::tempPath();
    return t.isEmpty() ? QStringLiteral("/tmp") : t;
}

Backend &backend()
{
    if (installed())
        return *installed();
    static SystemBackend system;
    return system;
}

void setBackend(Backend *b)
{
    installed() = b;
}

// The previous pointer is saved even when it is nullptr, so nested guards unwind back to it in
// reverse order.
ScopedBackend::ScopedBackend(Backend *b)
    : m_saved(installed())
{
    installed() = b;
}

ScopedBackend::~ScopedBackend()
{
    installed() = m_saved;
}

qint64 startProgram(const QString &program, const QStringList &arguments, WindowStyle style)
{
    const qint64 pid = backend().startDetached(program, arguments, style);
    // Any non-positive id counts as a failure, so a fake backend that returns 0 or -1 makes this
    // raise.
    if (pid <= 0)
        throw ErrorVB(
            rt::err::FileNotFound, ErrorVB::standardDescription(rt::err::FileNotFound), program);
    return pid;
}

bool waitForExit(qint64 pid, int timeoutMs, const std::function<void()> &whileWaiting, int pollMs)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 step = qMax(1, pollMs);
    while (backend().isRunning(pid)) {
        if (whileWaiting)
            whileWaiting();
        // The timeout is checked after whileWaiting, and one last isRunning decides the result, so
        // a process that ends right at the limit still counts as ended.
        if (timeoutMs >= 0 && clock.elapsed() >= timeoutMs)
            return !backend().isRunning(pid);
        qint64 nap = step;
        if (timeoutMs >= 0)
            nap = qBound(qint64(1), qint64(timeoutMs) - clock.elapsed(), step);
        QThread::msleep(ulong(nap));
    }
    return true;
}

QUrl documentUrl(const QString &pathOrUrl)
{
    QString s = pathOrUrl.trimmed();
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2).trimmed();
    if (s.isEmpty())
        return {};
    // A scheme needs two or more characters before ':', so "x:name" is taken as a local path.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+:"));
    if (scheme.match(s).hasMatch()) {
        // If the address still does not parse, it falls through to a local path.
        const QUrl url(s, QUrl::TolerantMode);
        if (url.isValid())
            return url;
    }
    return QUrl::fromLocalFile(QFileInfo(s).absoluteFilePath());
}

bool openDocument(const QString &pathOrUrl)
{
    const QUrl url = documentUrl(pathOrUrl);
    if (url.isEmpty() || !url.isValid())
        return false;
    return backend().openUrl(url);
}

QString machineName()
{
    return backend().machineName();
}

QString userName()
{
    return backend().userName();
}

QString tempFolder()
{
    return backend().tempFolder();
}

} // namespace shell
