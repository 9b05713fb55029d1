/*
 * Opens files through POSIX calls so that a path that stat reports as anything but a regular file
 * is never opened, then hands the descriptor to a QFile or reads it whole. RegularFile owns the
 * descriptor until release() gives it away. A failure leaves an errno in m_error, or 0 when the
 * path is not a regular file.
 */
#include "platform/runtime/regular_file.h"

#include "platform/runtime/errorvb.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace rt {

RegularFile::RegularFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // An empty encoded name is reported as ENOENT without calling stat.
    if (name.isEmpty()) {
        m_error = ENOENT;
        return;
    }
    struct stat st
    {
    };
    // Anything but a regular file is not even opened: opening a device may act on it.
    if (::stat(name.constData(), &st) != 0) {
        m_error = errno;
        return;
    }
    // Here m_error stays 0, which errorString() turns into the path/file access error.
    if (!S_ISREG(st.st_mode))
        return;
    int fd;
    do {
        // O_NONBLOCK keeps a FIFO swapped in after stat from blocking the open. O_NOCTTY stops a
        // terminal from becoming the controlling terminal.
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    m_fd = fd;
    if (::fstat(fd, &st) != 0) {
        m_error = errno;
        close();
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        close();
        return;
    }
    // Reads of a regular file never wait anyway; readers get the usual blocking descriptor.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        m_error = errno;
        close();
    }
}

RegularFile::~RegularFile()
{
    close();
}

RegularFile::RegularFile(RegularFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_error(other.m_error)
{
}

RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
    }
    return *this;
}

QString RegularFile::errorString() const
{
    if (isOpen())
        return {};
    // Another kind of file counts as a path that cannot be used as a file, as a folder does.
    return m_error != 0 ? qt_error_string(m_error)
                        : ErrorVB::standardDescription(err::PathFileAccess);
}

int RegularFile::release()
{
    return std::exchange(m_fd, -1);
}

void RegularFile::close()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

bool openRegularFile(QFile &file, const QString &path, QIODevice::OpenMode extra, QString *error)
{
    RegularFile regular(path);
    if (regular.isOpen()
        && file.open(regular.handle(), QIODevice::ReadOnly | extra, QFileDevice::AutoCloseHandle)) {
        // The QFile now closes the descriptor (AutoCloseHandle), so the RegularFile must not close
        // it too.
        regular.release();
        return true;
    }
    if (error)
        *error = regular.isOpen() ? file.errorString() : regular.errorString();
    return false;
}

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const RegularFile file(path);
    if (!file.isOpen())
        return fail(file.errorString());
    struct stat st
    {
    };
    if (::fstat(file.handle(), &st) != 0)
        return fail(qt_error_string(errno));
    // A negative maxBytes means no limit. One less than the maximum keeps limit + 1 from
    // overflowing.
    const qint64 limit = maxBytes < 0 ? std::numeric_limits<qint64>::max() - 1 : maxBytes;
    if (qint64(st.st_size) > limit)
        return fail(qt_error_string(EFBIG));
    // The size given first, then whatever the file grew to meanwhile, up to the end it has.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done > limit)
                return fail(qt_error_string(EFBIG));
            // Grows by at most 64 KiB and never past limit + 1, so a file that grew beyond the
            // limit fails at the next full buffer or after the loop.
            bytes.resize(qsizetype(qMin(limit + 1, qint64(done) + 65536)));
        }
        const ssize_t n = ::read(file.handle(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(qt_error_string(errno));
        if (n == 0)
            break;
        done += n;
    }
    if (done > limit)
        return fail(qt_error_string(EFBIG));
    bytes.truncate(done);
    return bytes;
}

} // namespace rt
