/*
 * Reads and writes the runtime's files through POSIX descriptors, turning text into Windows-1252
 * bytes and back at one byte per character. Every open goes through openFile: reading takes its
 * descriptor from RegularFile, writing calls open and refuses folders. Every errno goes through
 * raise, which maps it to the runtime's error numbers. The whole-file helpers open, write or read,
 * and close in one call. TextWriter and RecordFile keep a descriptor in m_fd until close() or
 * destruction, with -1 marking a closed object, while TextReader reads the whole file when it is
 * built and then hands out its lines in order.
 */
#include "platform/runtime/textfile.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/regular_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

namespace {

// Windows-1252 characters of the bytes 0x80..0x9F (0 where the code page has none).
constexpr char16_t kHigh[32] = {
    0x20AC,
    0,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0,
    0x017D,
    0,
    0,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0,
    0x017E,
    0x0178,
};

// Codes below 0x80 and 0xA0..0xFF are their own byte; any other code is looked up in kHigh, where
// a zero entry matches the control character of the same value so those bytes round-trip. Anything
// not found, every code above 0xFFFF included, becomes '?'.
char encodeOne(char32_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    for (int k = 0; k < 32; ++k) {
        if (kHigh[k] == 0 ? u == char32_t(0x80 + k) : u == kHigh[k])
            return char(0x80 + k);
    }
    return '?';
}

QByteArray pathBytes(const QString &path)
{
    return QFile::encodeName(path);
}

// The error of a failed open/read/write, as the runtime numbers it.
[[noreturn]] void raise(int error, const QString &path)
{
    long n = err::PathFileAccess;
    switch (error) {
    case ENOENT: {
        // A missing name is told apart from a missing folder by looking at the parent: with /a
        // present and /a/b.txt absent the result is FileNotFound, with /a itself absent it is
        // PathNotFound.
        const QFileInfo parent(QFileInfo(path).absolutePath());
        n = parent.isDir() ? err::FileNotFound : err::PathNotFound;
        break;
    }
    case ENOTDIR:
        n = err::PathNotFound;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        n = err::PermissionDenied;
        break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        n = err::DiskFull;
        break;
    case EIO:
        n = err::DeviceIO;
        break;
    default:
        n = err::PathFileAccess;
        break;
    }
    throw ErrorVB(n);
}

// Returns a descriptor the caller must close. An empty path fails before any system call, and the
// default mode 0666 is still reduced by the process umask, as open always does.
int openFile(const QString &path, int flags, mode_t mode = 0666)
{
    if (path.isEmpty())
        throw ErrorVB(err::PathFileAccess);
    // Reading takes a regular file only: a FIFO would wait for a writer, a device may not end.
    if ((flags & O_ACCMODE) == O_RDONLY) {
        RegularFile file(path);
        if (!file.isOpen()) {
            // A failure that left no errno has nothing for raise to map, so it becomes the general
            // access error.
            if (file.error() == 0)
                throw ErrorVB(err::PathFileAccess);
            raise(file.error(), path);
        }
        return file.release();
    }
    const QByteArray p = pathBytes(path);
    int fd;
    // The open is retried while a signal interrupts it; O_CLOEXEC keeps the descriptor out of
    // programs started by exec.
    do {
        fd = ::open(p.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        raise(errno, path);
    // A folder opens read-only on Linux; the runtime refuses it as a file.
    struct stat st;
    // A failed fstat is let through; only a confirmed folder is closed and refused.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw ErrorVB(err::PathFileAccess);
    }
    return fd;
}

// Loops because write and pwrite may take only part of the buffer. A negative offset writes at the
// descriptor's position (the end under O_APPEND); otherwise pwrite writes at that offset without
// moving the position, and the offset advances with each piece. EBADF, as from a descriptor not
// open for writing, is reported as permission denied.
void writeAll(int fd, const QByteArray &bytes, qint64 offset, const QString &path)
{
    const char *p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t w = offset < 0 ? ::write(fd, p, size_t(left))
                                     : ::pwrite(fd, p, size_t(left), off_t(offset));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            raise(errno == EBADF ? EACCES : errno, path);
        }
        p += w;
        left -= w;
        if (offset >= 0)
            offset += w;
    }
}

// Reads in 64 KiB pieces until read returns 0 and closes the descriptor on every exit. Any read
// error other than EISDIR is reported as device I/O, whatever its errno.
QByteArray readAll(const QString &path)
{
    const int fd = openFile(path, O_RDONLY);
    QByteArray out;
    char buf[65536];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            raise(e == EISDIR ? EISDIR : EIO, path);
        }
        if (r == 0)
            break;
        out.append(buf, r);
    }
    ::close(fd);
    return out;
}

void closeChecked(int fd, const QString &path)
{
    // An interrupted close is not reported; any other failure raises, so an error that shows up
    // only at close still reaches the caller.
    if (::close(fd) < 0 && errno != EINTR)
        raise(errno, path);
}

// O_CREAT makes a missing file. On a failed write the descriptor is closed before the error moves
// on; on success it is closed with a check.
void writeFile(const QString &path, const QByteArray &bytes, int flags)
{
    const int fd = openFile(path, O_WRONLY | O_CREAT | flags);
    try {
        writeAll(fd, bytes, -1, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    closeChecked(fd, path);
}

const QByteArray kCrLf("\r\n");

} // namespace

// A valid surrogate pair is joined into one code point first, so a character outside the BMP
// becomes one '?' instead of two; a lone surrogate also becomes '?'.
QByteArray toCp1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            u = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        out += encodeOne(u);
    }
    return out;
}

QString fromCp1252(const QByteArray &bytes)
{
    // Each byte gives exactly one character, so the string is sized to the byte count and filled
    // in place.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0)
            d[i] = QChar(kHigh[b - 0x80]);
        else
            d[i] = QChar(b);
    }
    return out;
}

// ---- text files -------------------------------------------------------------------------

void appendLine(const QString &path, const QString &line)
{
    writeFile(path, toCp1252(line) + kCrLf, O_APPEND);
}

void appendLogLine(const QString &path, const QString &line)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; mode 0600
    // takes effect only when the file is created.
    const int fd = openFile(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0600);
    try {
        // An empty but non-null line still writes CR LF.
        if (!line.isNull())
            writeAll(fd, toCp1252(line) + kCrLf, -1, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    closeChecked(fd, path);
}

void writeLines(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &l : lines)
        bytes += toCp1252(l) + kCrLf;
    // The content is built in memory and written under one O_TRUNC open, so an empty list leaves
    // an empty file.
    writeFile(path, bytes, O_TRUNC);
}

void writeAllText(const QString &path, const QString &text)
{
    writeFile(path, toCp1252(text), O_TRUNC);
}

QString readAllText(const QString &path)
{
    return fromCp1252(readAll(path));
}

// A line is cut at each CR or LF, and a CR followed directly by LF counts as one end. For example
// "a\r\nb\n\nc" gives "a", "b", "" and "c", while "a\n" gives only "a" because nothing follows its
// last end.
QStringList readLines(const QString &path)
{
    const QString text = readAllText(path);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

// Read errors therefore surface in the constructor, and later changes to the file are not seen.
TextReader::TextReader(const QString &path)
    : m_lines(readLines(path))
{
}

QString TextReader::readLine()
{
    if (atEnd())
        throw ErrorVB(err::InputPastEnd);
    return m_lines.at(m_next++);
}

TextWriter::TextWriter(const QString &path, Mode mode)
    : m_path(path)
{
    // New adds O_EXCL, so an existing name, a symbolic link included, fails with EEXIST, which
    // raise turns into the general access error.
    const int flags = mode == Mode::Append ? O_APPEND
        : mode == Mode::New                ? O_EXCL | O_NOFOLLOW
                                           : O_TRUNC;
    m_fd = openFile(path, O_WRONLY | O_CREAT | flags);
}

TextWriter::~TextWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void TextWriter::write(const QString &text)
{
    if (m_fd < 0)
        throw ErrorVB(err::BadFileNumber);
    writeAll(m_fd, toCp1252(text), -1, m_path);
}

void TextWriter::writeLine(const QString &line)
{
    write(line + QLatin1String("\r\n"));
}

void TextWriter::close()
{
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    // m_fd is cleared before closeChecked, so that even when the close raises, the destructor does
    // not close the same number again.
    m_fd = -1;
    closeChecked(fd, m_path);
}

// ---- random-access files ----------------------------------------------------------------

RecordFile::RecordFile(const QString &path, int recordLength, Access access)
    : m_path(path)
    , m_length(recordLength)
{
    // The length is checked before opening, so a bad length opens no descriptor.
    if (recordLength < 1)
        throw ErrorVB(err::BadRecordLength);
    // ReadOnly goes through openFile's regular-file path; ReadWrite opens or creates without
    // truncating.
    m_fd = openFile(path, access == Access::ReadWrite ? (O_RDWR | O_CREAT) : O_RDONLY);
}

RecordFile::~RecordFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void RecordFile::close()
{
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    m_fd = -1;
    closeChecked(fd, m_path);
}

qint64 RecordFile::offsetOf(qint64 number) const
{
    if (m_fd < 0)
        throw ErrorVB(err::BadFileNumber);
    // The bound keeps the record's end, offset plus m_length, within qint64. Record 3 of length
    // 100 starts at byte 200.
    if (number < 1 || number - 1 > std::numeric_limits<qint64>::max() / m_length - 1)
        throw ErrorVB(err::BadRecordNumber);
    return (number - 1) * m_length;
}

qint64 RecordFile::recordCount() const
{
    if (m_fd < 0)
        throw ErrorVB(err::BadFileNumber);
    struct stat st;
    if (::fstat(m_fd, &st) < 0)
        raise(errno, m_path);
    // A partial last record is dropped: 250 bytes at length 100 give 2.
    return qint64(st.st_size) / m_length;
}

QByteArray RecordFile::read(qint64 number) const
{
    qint64 offset = offsetOf(number);
    QByteArray out(m_length, '\0');
    qint64 got = 0;
    while (got < m_length) {
        // pread leaves the descriptor's position alone; short reads loop until the record is full
        // or read returns 0.
        const ssize_t r = ::pread(m_fd, out.data() + got, size_t(m_length - got), off_t(offset));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            raise(errno == EBADF ? EACCES : EIO, m_path);
        }
        if (r == 0)
            break; // past the end: the rest stays zero
        got += r;
        offset += r;
    }
    return out;
}

void RecordFile::write(qint64 number, const QByteArray &record)
{
    // The size is checked before offsetOf, so an oversized record raises error 59 even on a closed
    // file.
    if (record.size() > m_length)
        throw ErrorVB(err::BadRecordLength);
    const qint64 offset = offsetOf(number);
    QByteArray bytes = record;
    if (bytes.size() < m_length)
        bytes.append(QByteArray(m_length - bytes.size(), '\0'));
    writeAll(m_fd, bytes, offset, m_path);
}

qint64 RecordFile::append(const QByteArray &record)
{
    // The count comes from the current size, so a partial last record is overwritten: 250 bytes at
    // length 100 give count 2, and record 3 is written at byte 200.
    const qint64 n = recordCount() + 1;
    write(n, record);
    return n;
}

} // namespace rt
