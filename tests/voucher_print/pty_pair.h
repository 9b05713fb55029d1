// A pseudo-terminal pair made by socat for the serial-port tests: the program side (left in
// the terminal's default mode, so the code under test must make it raw) and a raw reader side
// read by a thread that a test can pause to stall the line.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace testserial {

class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ready() const { return m_ready; }
    // The device the program opens.
    QString device() const;
    QString folder() const { return m_dir.path(); }

    // Stops or resumes reading the other side.
    void pause();
    void resume();
    // Everything read so far.
    QByteArray received() const;
    // Waits until the bytes read after the first `from` end with `tail` (or `ms` pass);
    // returns everything read.
    QByteArray waitForTail(const QByteArray &tail, int ms = 3000, qsizetype from = 0) const;
    // Waits until `size` bytes were read (or `ms` pass); returns everything read.
    QByteArray waitForSize(qsizetype size, int ms = 3000) const;
    // Waits for `ms` and returns what was read (for "nothing arrives").
    QByteArray settle(int ms = 300) const;

private:
    void readLoop();

    QTemporaryDir m_dir;
    QProcess m_socat;
    bool m_ready = false;
    int m_fd = -1;
    int m_keep = -1; // the program side held open, so socat does not end between tickets
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_paused { false };
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    QByteArray m_received;
};

// The bytes of a text written as hexadecimal pairs ("1B 21 20").
QByteArray hex(const char *pairs);
// The Windows-1252 bytes of a UTF-8 source text.
QByteArray cp(const char *utf8);

// Holds an exclusive flock on a device, as another program using the printer would.
class HeldLock
{
public:
    explicit HeldLock(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        m_locked = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool locked() const { return m_locked; }

private:
    int m_fd;
    bool m_locked = false;
};

} // namespace testserial
