/*
 * Wraps a POSIX tty file descriptor for writing. LineSettings::parse checks the control's settings
 * text against the speeds speedOf knows. Port::open opens the device non-blocking, takes an
 * exclusive flock, checks that it is a terminal and applies raw termios settings; any failing step
 * records an OpenError and the strerror text through fail. Once the port is open, writeSome,
 * waitWritable, queuedOutput and discardOutput give the caller a non-blocking write loop. close
 * flushes unsent output before releasing the descriptor and its lock.
 */
#include "platform/serial/serial_port.h"

#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace serial {

namespace {

// Only these rates are accepted; any other maps to B0, and parse rejects a settings text whose
// speed maps to it.
speed_t speedOf(int baud)
{
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B0;
    }
}

QString systemText(int errnum)
{
    return QString::fromLocal8Bit(std::strerror(errnum));
}

// Starts from the device's current attributes and rewrites framing, flow control, timing and
// speed. It returns false at the first termios call that fails, leaving errno for fail to read.
bool applySettings(int fd, const LineSettings &s)
{
    termios t;
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t); // no output processing: LF stays LF
    // The size, parity, stop and hardware-flow bits are cleared first, so the bits set below are
    // the only ones that count.
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CLOCAL makes the line ignore modem-control signals; CREAD enables the receiver.
    t.c_cflag |= CLOCAL | CREAD;
    // dataBits is 5 to 8 after parse; any other value falls through to CS8.
    t.c_cflag |= s.dataBits == 5 ? CS5 : s.dataBits == 6 ? CS6 : s.dataBits == 7 ? CS7 : CS8;
    if (s.parity == 'e' || s.parity == 'o')
        t.c_cflag |= PARENB | (s.parity == 'o' ? PARODD : 0);
    if (s.stopBits == 2)
        t.c_cflag |= CSTOPB;
    // Software flow control stays off unless the handshake asks for it.
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    if (s.handshake == Handshake::RtsCts || s.handshake == Handshake::RtsCtsXonXoff)
        t.c_cflag |= CRTSCTS;
    if (s.handshake == Handshake::XonXoff || s.handshake == Handshake::RtsCtsXonXoff)
        t.c_iflag |= IXON | IXOFF;
    // With VMIN and VTIME at 0, reads return at once with whatever is there.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    const speed_t speed = speedOf(s.baud);
    if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0)
        return false;
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

} // namespace

bool LineSettings::parse(const QString &text, LineSettings &out)
{
    // The text needs exactly four comma-separated fields: "9600,n,8,1" passes, while "9600,n,8"
    // and "9600,n,8,1,x" fail.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    bool okBaud = false, okData = false, okStop = false;
    // Starting from `out` keeps its handshake, which the text does not carry; `out` changes only
    // on success.
    LineSettings s = out;
    s.baud = parts.at(0).trimmed().toInt(&okBaud);
    const QString parity = parts.at(1).trimmed().toLower();
    s.dataBits = parts.at(2).trimmed().toInt(&okData);
    s.stopBits = parts.at(3).trimmed().toInt(&okStop);
    // Parity must be a single letter among n, e and o after lower-casing, so "E" passes and "none"
    // fails.
    if (!okBaud || speedOf(s.baud) == B0 || !okData || s.dataBits < 5 || s.dataBits > 8 || !okStop
        || (s.stopBits != 1 && s.stopBits != 2) || parity.size() != 1
        || !QStringLiteral("neo").contains(parity))
        return false;
    s.parity = parity.at(0).toLatin1();
    out = s;
    return true;
}

Port::~Port()
{
    close();
}

bool Port::fail(OpenError error, int errnum)
{
    m_openError = error;
    m_errorText = systemText(errnum);
    // Closing the descriptor from this attempt leaves a failed open with the port closed.
    if (m_fd >= 0)
        ::close(m_fd); // nothing was written: nothing to wait for
    m_fd = -1;
    return false;
}

bool Port::open(const QString &device, const LineSettings &settings)
{
    // Reopening closes any previous descriptor first and clears the last error.
    close();
    m_openError = OpenError::None;
    m_errorText.clear();
    const QByteArray path = device.toLocal8Bit();
    // O_NONBLOCK keeps open from waiting on modem lines and makes every later write non-blocking.
    // O_NOCTTY keeps the device from becoming the controlling terminal.
    m_fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return fail(errno == ENOENT || errno == ENXIO || errno == ENODEV ? OpenError::Missing
                                                                         : OpenError::Other,
            errno);
    // Another program holding the device: flock, which also stops root (TIOCEXCL does not).
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? OpenError::Busy : OpenError::Other, errno);
    // A regular file or any other path that is not a tty is refused with ENOTTY's message.
    if (!::isatty(m_fd))
        return fail(OpenError::NotSerial, ENOTTY);
    // After the settings apply, both queues are flushed, so leftovers from before the open are
    // neither sent nor read.
    if (!applySettings(m_fd, settings))
        return fail(OpenError::Other, errno);
    ::tcflush(m_fd, TCIOFLUSH);
    return true;
}

qint64 Port::writeSome(const char *data, qint64 size)
{
    if (m_fd < 0) {
        m_errorText = systemText(EBADF);
        return -1;
    }
    for (;;) {
        // A partial write returns the smaller count; the caller removes that many bytes and
        // retries the rest.
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n >= 0)
            return n;
        // An interrupted write is retried; a full buffer reports 0 taken rather than an error.
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        m_errorText = systemText(errno);
        return -1;
    }
}

bool Port::waitWritable(int ms) const
{
    if (m_fd < 0)
        return false;
    pollfd p { m_fd, POLLOUT, 0 };
    const int r = ::poll(&p, 1, ms);
    // Both a time-out and a poll error give false; the callers simply loop again.
    return r > 0 && (p.revents & POLLOUT);
}

int Port::queuedOutput() const
{
    int count = 0;
    // TIOCOUTQ asks the driver how many bytes are written but not yet transmitted; a failed ioctl
    // counts as 0.
    if (m_fd < 0 || ::ioctl(m_fd, TIOCOUTQ, &count) != 0)
        return 0;
    return count;
}

void Port::discardOutput()
{
    if (m_fd >= 0)
        ::tcflush(m_fd, TCOFLUSH);
}

void Port::close()
{
    if (m_fd < 0)
        return;
    if (queuedOutput() > 0)
        ::tcflush(m_fd, TCOFLUSH); // a stuck line must not hold the close
    ::close(m_fd); // releases the flock
    m_fd = -1;
}

} // namespace serial
