// A picture's bytes read a piece at a time, from memory or from a regular file's descriptor,
// without holding them whole: what the segment walker and the device Qt's readers see read from.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <memory>

namespace image {

class Bytes
{
public:
    // The most at() hands out at once.
    static constexpr qint64 kPiece = 64 * 1024;

    virtual ~Bytes() = default;
    virtual qint64 size() const = 0;
    // Up to `n` (at most kPiece) bytes from `pos`: fewer at the end, none past it or when they
    // cannot be read. Valid until the next call.
    virtual QByteArrayView at(qint64 pos, qint64 n) = 0;
    // The bytes from `from` on, `n` of them at the most, as bytes of their own.
    virtual std::unique_ptr<Bytes> window(qint64 from, qint64 n) const = 0;
};

// Bytes in memory; they must outlive the object.
class MemoryBytes final : public Bytes
{
public:
    explicit MemoryBytes(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }
    qint64 size() const override { return m_bytes.size(); }
    QByteArrayView at(qint64 pos, qint64 n) override;
    std::unique_ptr<Bytes> window(qint64 from, qint64 n) const override;

private:
    QByteArrayView m_bytes;
};

// The bytes of an open regular file, read with pread (the descriptor's position is left alone);
// the descriptor must stay open while the object lives. A file that shrinks meanwhile ends
// where it does.
class FileBytes final : public Bytes
{
public:
    // The file's bytes from `from` on, `n` of them at the most (-1: all).
    explicit FileBytes(int fd, qint64 from = 0, qint64 n = -1);
    qint64 size() const override { return m_size; }
    QByteArrayView at(qint64 pos, qint64 n) override;
    std::unique_ptr<Bytes> window(qint64 from, qint64 n) const override;

private:
    int m_fd = -1;
    qint64 m_from = 0, m_size = 0;
    QByteArray m_buffer; // what was read last, from m_bufferPos
    qint64 m_bufferPos = -1;
};

} // namespace image
