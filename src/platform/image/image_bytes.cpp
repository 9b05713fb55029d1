/*
 * Both byte sources hand out at most kPiece bytes per at() call. MemoryBytes slices the viewed
 * memory directly. FileBytes reads through pread into one buffer and keeps it, so later requests
 * that fall inside it need no further read. window() builds a new object over a sub-range: the
 * same view, or the same descriptor with a shifted start.
 */
#include "platform/image/image_bytes.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace image {

QByteArrayView MemoryBytes::at(qint64 pos, qint64 n)
{
    if (pos < 0 || pos >= m_bytes.size() || n <= 0)
        return {};
    // For example, with 100 bytes, pos 90 and n 50, this returns 10 bytes.
    return m_bytes.sliced(pos, std::min({ n, kPiece, m_bytes.size() - pos }));
}

std::unique_ptr<Bytes> MemoryBytes::window(qint64 from, qint64 n) const
{
    from = std::clamp<qint64>(from, 0, m_bytes.size());
    n = std::clamp<qint64>(n, 0, m_bytes.size() - from);
    return std::make_unique<MemoryBytes>(m_bytes.sliced(from, n));
}

FileBytes::FileBytes(int fd, qint64 from, qint64 n)
    : m_fd(fd)
{
    struct stat st
    {
    };
    // A bad descriptor or a failed fstat gives size 0, so every at() returns nothing.
    const qint64 total = fd >= 0 && fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
    m_from = std::clamp<qint64>(from, 0, total);
    m_size = n < 0 ? total - m_from : std::min(n, total - m_from);
}

QByteArrayView FileBytes::at(qint64 pos, qint64 n)
{
    if (pos < 0 || pos >= m_size || n <= 0)
        return {};
    n = std::min({ n, kPiece, m_size - pos });
    // The buffer is refilled only when the requested range is not wholly inside it.
    if (m_bufferPos < 0 || pos < m_bufferPos || pos + n > m_bufferPos + m_buffer.size()) {
        // A whole piece from `pos` on: the next small reads come from it.
        m_buffer.resize(std::min(kPiece, m_size - pos));
        qint64 leidos = 0;
        while (leidos < m_buffer.size()) {
            const ssize_t r = pread(m_fd, m_buffer.data() + leidos,
                size_t(m_buffer.size() - leidos), off_t(m_from + pos + leidos));
            if (r < 0 && errno == EINTR)
                continue;
            // End of file (the file shrank) or an error stops the read; the buffer keeps only what
            // was read, so the view returned can be short.
            if (r <= 0)
                break;
            leidos += r;
        }
        m_buffer.resize(leidos);
        m_bufferPos = pos;
    }
    const qint64 desde = pos - m_bufferPos;
    return QByteArrayView(m_buffer).sliced(desde, std::min(n, m_buffer.size() - desde));
}

std::unique_ptr<Bytes> FileBytes::window(qint64 from, qint64 n) const
{
    from = std::clamp<qint64>(from, 0, m_size);
    // The window's start is relative to this object's, hence the added m_from; the constructor
    // stats the file again and clamps to its current size.
    return std::make_unique<FileBytes>(
        m_fd, m_from + from, std::clamp<qint64>(n, 0, m_size - from));
}

} // namespace image
