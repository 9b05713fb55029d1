// Reading files whose names come from outside the program (the operator, settings, the
// database): only a regular file is opened, and opening never waits on a FIFO nor acts on a
// device.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <optional>

class QFile;

namespace rt {

// A read-only descriptor of a regular file, closed when the object goes.
class RegularFile
{
public:
    // Opens `path` (symbolic links followed) when it names a regular file. Anything else (a
    // folder, a FIFO, a device, a socket) is not even opened; the open itself cannot wait (the
    // path may have been replaced since it was looked at), and what it opened is checked again.
    explicit RegularFile(const QString &path);
    ~RegularFile();
    RegularFile(RegularFile &&other) noexcept;
    RegularFile &operator=(RegularFile &&other) noexcept;
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int handle() const { return m_fd; }
    // When it did not open: the errno of the call that failed (ENOENT for an empty path), or 0
    // when the path names something other than a regular file.
    int error() const { return m_error; }
    QString errorString() const;
    // Gives the descriptor away: the caller closes it. -1 when not open.
    int release();

private:
    void close();

    int m_fd = -1;
    int m_error = 0;
};

// Opens `file` read-only (plus `extra`, e.g. Unbuffered) on `path` as RegularFile does; the
// file owns the descriptor. On failure `file` stays closed and `error`, when given, receives
// why. The file has no name afterwards (fileName() is empty): take it from `path`.
bool openRegularFile(
    QFile &file, const QString &path, QIODevice::OpenMode extra = {}, QString *error = nullptr);

// Every byte of the regular file at `path`. Nothing when it cannot be opened or read, or when
// `maxBytes` is not negative and the file holds more.
std::optional<QByteArray> readRegularFile(
    const QString &path, qint64 maxBytes = -1, QString *error = nullptr);

} // namespace rt
