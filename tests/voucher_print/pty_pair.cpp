/*
 * Runs socat to join two pseudo-terminals, linked as "programa" and "lector" in a temporary
 * folder, and keeps a thread that drains the reader side into m_received. The constructor first
 * waits for both links, then opens the reader side and holds the program side open, and only then
 * sets m_ready and starts the thread; any earlier failure leaves ready() false and no thread.
 * readLoop appends under m_mutex and signals m_changed, which the wait helpers block on. The
 * destructor stops and joins the thread before it closes the descriptors and ends socat.
 */
#include "tests/voucher_print/pty_pair.h"

#include "platform/runtime/textfile.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace testserial {

PtyPair::PtyPair()
{
    if (!m_dir.isValid())
        return;
    m_socat.setProgram(QStringLiteral("socat"));
    m_socat.setArguments({ QStringLiteral("pty,echo=0,link=%1/programa").arg(m_dir.path()),
        QStringLiteral("pty,raw,echo=0,link=%1/lector").arg(m_dir.path()) });
    m_socat.start();
    if (!m_socat.waitForStarted(5000))
        return;
    QElapsedTimer t;
    t.start();
    // socat creates the links some time after it starts, so this checks every 10 ms for up to 5 s.
    // If time runs out, the opens below fail and the pair stays not ready.
    while (t.elapsed() < 5000
        && !(QFileInfo::exists(m_dir.filePath(QStringLiteral("programa")))
            && QFileInfo::exists(m_dir.filePath(QStringLiteral("lector")))))
        QThread::msleep(10);
    m_fd = ::open(QFile::encodeName(m_dir.filePath(QStringLiteral("lector"))).constData(),
        O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    m_keep = ::open(
        QFile::encodeName(device()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0 || m_keep < 0)
        return;
    m_ready = true;
    // The thread starts only after m_fd is valid, because readLoop uses m_fd without checking it.
    m_thread = std::thread([this] { readLoop(); });
}

PtyPair::~PtyPair()
{
    // The thread must be joined before m_fd is closed. It notices m_stop within about one 20 ms
    // poll or 10 ms sleep.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_keep >= 0)
        ::close(m_keep);
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.terminate();
        if (!m_socat.waitForFinished(3000)) {
            m_socat.kill();
            m_socat.waitForFinished(3000);
        }
    }
}

QString PtyPair::device() const
{
    return m_dir.filePath(QStringLiteral("programa"));
}

void PtyPair::pause()
{
    m_paused = true;
}

void PtyPair::resume()
{
    m_paused = false;
}

void PtyPair::readLoop()
{
    char buffer[4096];
    while (!m_stop) {
        // While paused, nothing is read from the reader side, so the pty buffers fill up and the
        // writer on the program side stalls.
        if (m_paused) {
            QThread::msleep(10);
            continue;
        }
        pollfd p { m_fd, POLLIN, 0 };
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            std::lock_guard lock(m_mutex);
            m_received.append(buffer, n);
            m_changed.notify_all();
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            QThread::msleep(10); // the program side is closed for now
        }
    }
}

QByteArray PtyPair::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

QByteArray PtyPair::waitForTail(const QByteArray &tail, int ms, qsizetype from) const
{
    std::unique_lock lock(m_mutex);
    // The tail is matched only in the bytes after `from`. The buffer is returned even on timeout,
    // so the caller's comparison is what reports the failure.
    m_changed.wait_for(lock, std::chrono::milliseconds(ms),
        [&] { return m_received.size() > from && m_received.mid(from).endsWith(tail); });
    return m_received;
}

QByteArray PtyPair::waitForSize(qsizetype size, int ms) const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(
        lock, std::chrono::milliseconds(ms), [&] { return m_received.size() >= size; });
    return m_received;
}

QByteArray PtyPair::settle(int ms) const
{
    // The sleep holds no lock, so the reader thread keeps appending meanwhile.
    QThread::msleep(ms);
    return received();
}

QByteArray hex(const char *pairs)
{
    // Spaces are removed before decoding, so "1B 21" and "1B21" give the same bytes.
    return QByteArray::fromHex(QByteArray(pairs).replace(' ', ""));
}

QByteArray cp(const char *utf8)
{
    return rt::toCp1252(QString::fromUtf8(utf8));
}

} // namespace testserial
