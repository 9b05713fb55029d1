#include "platform/image/image_structure.h"

#include <QtEndian>
#include <cstring>

namespace image {

namespace {

const QByteArrayView kPngSignature("\x89PNG\r\n\x1a\n", 8);

constexpr quint32 chunkType(const char (&t)[5])
{
    return quint32(quint8(t[0])) << 24 | quint32(quint8(t[1])) << 16 | quint32(quint8(t[2])) << 8
        | quint32(quint8(t[3]));
}

bool isLetters(quint32 type)
{
    for (int i = 0; i < 4; ++i) {
        const int c = int(type >> (8 * i) & 0xFF);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

// Critical chunks, and the ancillary ones a decoder reads for transparency and colour, and the
// pixels' physical size.
bool pngPixels(quint32 type)
{
    const bool critical = (type & 0x20000000) == 0;
    return critical || !isLetters(type) || type == chunkType("tRNS") || type == chunkType("gAMA")
        || type == chunkType("cHRM") || type == chunkType("sRGB") || type == chunkType("iCCP")
        || type == chunkType("sBIT") || type == chunkType("pHYs");
}

bool isSof(quint32 m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool isRestart(int c)
{
    return c >= 0xD0 && c <= 0xD7;
}

} // namespace

Format formatOf(QByteArrayView start)
{
    if (start.startsWith(kPngSignature))
        return Format::Png;
    if (start.size() >= 2 && quint8(start[0]) == 0xFF && quint8(start[1]) == 0xD8)
        return Format::Jpeg;
    return Format::Other;
}

Segments::Segments(Bytes &bytes)
    : m_bytes(bytes)
    , m_format(formatOf(bytes.at(0, kPngSignature.size())))
{
}

int Segments::byte(qint64 i) const
{
    const QByteArrayView b = m_bytes.at(i, 1);
    return b.isEmpty() ? -1 : int(quint8(b[0]));
}

std::optional<Segment> Segments::rest()
{
    if (m_pos >= m_bytes.size())
        return std::nullopt;
    const Segment s { m_pos, m_bytes.size(), 0, true };
    m_pos = m_bytes.size();
    return s;
}

std::optional<Segment> Segments::next()
{
    switch (m_format) {
    case Format::Png:
        return nextPng();
    case Format::Jpeg:
        return nextJpeg();
    case Format::Other:
        break;
    }
    return rest();
}

std::optional<Segment> Segments::nextPng()
{
    if (m_pos == 0) {
        m_pos = kPngSignature.size();
        return Segment { 0, m_pos, 0, true };
    }
    // Each chunk: its data's length, its type, its data and a checksum.
    const QByteArrayView h = m_bytes.at(m_pos, 8);
    if (m_ended || h.size() < 8)
        return rest();
    const quint32 length = qFromBigEndian<quint32>(h.data());
    const quint32 type = qFromBigEndian<quint32>(h.data() + 4);
    if (length > 0x7FFFFFFFu || qint64(length) > m_bytes.size() - m_pos - 12)
        return rest();
    const Segment s { m_pos, m_pos + 12 + qint64(length), type, pngPixels(type) };
    m_pos = s.to;
    m_ended = type == chunkType("IEND");
    return s;
}

qint64 Segments::nextMarker(qint64 from)
{
    for (qint64 i = from; i < m_bytes.size();) {
        const QByteArrayView piece = m_bytes.at(i, Bytes::kPiece);
        if (piece.isEmpty())
            break;
        const void *ff = std::memchr(piece.data(), 0xFF, size_t(piece.size()));
        if (!ff) {
            i += piece.size();
            continue;
        }
        const qint64 k = i + (static_cast<const char *>(ff) - piece.data());
        qint64 j = k + 1;
        while (byte(j) == 0xFF)
            ++j;
        const int c = byte(j);
        if (c < 0)
            break;
        if (c != 0x00 && !isRestart(c))
            return k;
        i = j + 1;
    }
    return m_bytes.size();
}

bool Segments::jpegPixels(quint32 code, qint64 data, qint64 length)
{
    if (code == 0xFE)
        return false;
    if (code < 0xE0 || code > 0xEF)
        return true;
    const QByteArrayView id = m_bytes.at(data, std::min<qint64>(length, 12));
    if (code == 0xE0)
        return id.startsWith(QByteArrayView("JFIF\0", 5));
    if (code == 0xEE)
        return id.startsWith("Adobe");
    if (code == 0xE2 && id == QByteArrayView("ICC_PROFILE\0", 12) && m_icc < 255) {
        ++m_icc;
        return true;
    }
    return false;
}

std::optional<Segment> Segments::nextJpeg()
{
    if (m_pos == 0) {
        m_pos = 2;
        return Segment { 0, 2, 0xD8, true };
    }
    if (m_ended)
        return rest();
    const qint64 k = nextMarker(m_pos);
    if (k > m_pos) { // a scan's data, or bytes of no use
        const Segment s { m_pos, k, 0, true };
        m_pos = k;
        return s;
    }
    if (k >= m_bytes.size())
        return std::nullopt;
    qint64 i = k; // the last 0xFF before the code: those before it are fill bytes
    while (byte(i + 1) == 0xFF)
        ++i;
    if (i > k) {
        m_pos = i;
        return Segment { k, i, 0, true };
    }
    const int code = byte(k + 1);
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD9)) { // a marker of no segment
        m_pos = k + 2;
        m_ended = code == 0xD9;
        return Segment { k, m_pos, quint32(code), true };
    }
    const int high = byte(k + 2), low = byte(k + 3);
    const qint64 length = qint64(high) << 8 | low;
    if (high < 0 || low < 0 || length < 2 || k + 2 + length > m_bytes.size())
        return rest();
    const Segment s { k, k + 2 + length, quint32(code),
        jpegPixels(quint32(code), k + 4, length - 2) };
    m_pos = s.to;
    return s;
}

qint64 metadataBytes(Bytes &picture)
{
    qint64 n = 0;
    Segments segments(picture);
    while (const std::optional<Segment> s = segments.next())
        if (!s->pixels)
            n += s->to - s->from;
    return n;
}

qint64 metadataBytes(QByteArrayView picture)
{
    MemoryBytes b(picture);
    return metadataBytes(b);
}

void forEachPixelRun(Bytes &picture, const std::function<void(qint64 from, qint64 to)> &run)
{
    qint64 from = 0, to = 0;
    Segments segments(picture);
    while (const std::optional<Segment> s = segments.next()) {
        if (!s->pixels)
            continue;
        if (s->from != to) {
            if (to > from)
                run(from, to);
            from = s->from;
        }
        to = s->to;
    }
    if (to > from)
        run(from, to);
}

qint64 pictureEnd(Bytes &picture)
{
    Segments segments(picture);
    const quint32 end = segments.format() == Format::Png ? chunkType("IEND") : 0xD9;
    if (segments.format() != Format::Other)
        while (const std::optional<Segment> s = segments.next())
            if (s->code == end)
                return s->to;
    return picture.size();
}

qsizetype pictureEnd(QByteArrayView picture)
{
    MemoryBytes b(picture);
    return qsizetype(pictureEnd(b));
}

JpegFrame jpegFrame(Bytes &jpeg)
{
    Segments segments(jpeg);
    if (segments.format() != Format::Jpeg)
        return {};
    while (const std::optional<Segment> s = segments.next()) {
        if (s->code == 0xDA || s->code == 0xD9)
            return {};
        const QByteArrayView f = jpeg.at(s->from, 10);
        if (isSof(s->code) && s->to - s->from >= 10 && f.size() == 10) {
            const auto at = [&](qsizetype i) { return int(quint8(f[i])); };
            return JpegFrame { int(s->code), at(4), at(5) << 8 | at(6), at(7) << 8 | at(8), at(9) };
        }
    }
    return {};
}

JpegFrame jpegFrame(QByteArrayView jpeg)
{
    MemoryBytes b(jpeg);
    return jpegFrame(b);
}

bool writeJpegWithoutFill(QByteArrayView jpeg, const std::function<void(QByteArrayView)> &write)
{
    // A segment of the header that goes: bytes of no segment, a marker of none (but SOI).
    const auto goes
        = [](const Segment &s) { return s.code == 0 || (s.to - s.from == 2 && s.from > 0); };
    MemoryBytes b(jpeg);
    bool out = false;
    {
        Segments segments(b);
        if (segments.format() != Format::Jpeg)
            return false;
        std::optional<Segment> s;
        while ((s = segments.next()) && s->code != 0xDA && s->code != 0xD9)
            out = out || goes(*s);
        if (!s || s->code != 0xDA || !out)
            return false;
    }
    Segments segments(b);
    while (const std::optional<Segment> s = segments.next()) {
        if (!goes(*s))
            write(jpeg.sliced(s->from, s->to - s->from));
        if (s->code == 0xDA) {
            write(jpeg.sliced(s->to));
            break;
        }
    }
    return true;
}

} // namespace image
