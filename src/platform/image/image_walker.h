// The walk of one format's bytes, behind image::Segments: each format's walker reads its
// segments as that format's decoder reads them and says what each is to the decoder.
#pragma once

#include "platform/image/image_structure.h"

#include <QtEndian>
#include <algorithm>

namespace image {

class Walker
{
public:
    explicit Walker(Bytes &bytes)
        : m_bytes(bytes)
    {
    }
    virtual ~Walker() = default;

    // The next segment, from where the last one ended; none after the last. What the walk leaves
    // (after the picture's end, or once the bytes are found damaged) is one segment of no role.
    std::optional<Segment> next();
    bool damaged() const { return m_damaged; }
    QSize pixelSize() const { return m_size; }
    const Decoding &decoding() const { return m_decoding; }
    void setMostPixels(qint64 n) { m_mostPixels = std::min(n, kPixels); }

protected:
    // The segment that starts at m_pos (it may hold no bytes only when it is written anew);
    // none when the picture ended there, or after fail().
    virtual std::optional<Segment> step() = 0;
    // The bytes do not read as the format's decoder would read them: the walk ends.
    std::nullopt_t fail()
    {
        m_damaged = true;
        return std::nullopt;
    }
    // A segment from m_pos to `to`.
    Segment upTo(qint64 to, quint32 code, Role role) const
    {
        return Segment { m_pos, to, code, role, {} };
    }

    // Byte `i`, -1 past the end.
    int byte(qint64 i);
    // `n` bytes from `i` (at most Bytes::kPiece), fewer at the end.
    QByteArrayView at(qint64 i, qint64 n) { return m_bytes.at(i, n); }
    qint64 size() const { return m_bytes.size(); }

    Bytes &m_bytes;
    qint64 m_pos = 0;
    QSize m_size;
    Decoding m_decoding;
    // Past it, a picture's pixel data are not inflated or counted: it is not taken.
    qint64 m_mostPixels = kPixels;

private:
    bool m_damaged = false;
    bool m_ended = false;
};

std::unique_ptr<Walker> pngWalker(Bytes &bytes);
std::unique_ptr<Walker> jpegWalker(Bytes &bytes);
std::unique_ptr<Walker> gifWalker(Bytes &bytes);
std::unique_ptr<Walker> bmpWalker(Bytes &bytes);
std::unique_ptr<Walker> icoWalker(Bytes &bytes);

} // namespace image
