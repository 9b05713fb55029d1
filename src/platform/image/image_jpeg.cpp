// JPEG: its start of image, then marker segments (a length of at least 2 and the data it counts)
// and markers of none, each scan's entropy-coded data after its SOS, up to EOI; each found as
// libjpeg finds it.
#include "platform/image/image_walker.h"

#include <cstring>

namespace image {

namespace {

bool isRestart(int c)
{
    return c >= 0xD0 && c <= 0xD7;
}

bool isSof(int m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

class JpegWalker final : public Walker
{
public:
    using Walker::Walker;

protected:
    std::optional<Segment> step() override
    {
        if (m_pos == 0)
            return upTo(2, 0xD8, Role::Structure);
        if (m_ended)
            return std::nullopt;
        const qint64 k = nextMarker(m_pos);
        if (k > m_pos) // a scan's data, or bytes its decoder passes over
            return upTo(k, 0, m_inScan ? Role::Pixels : Role::Left);
        if (k >= size()) // cut in a scan, its decoder ends it; before any, there is no picture
            return m_scans > 0 ? std::nullopt : fail();
        qint64 i = k; // the last 0xFF before the code: those before it are fill bytes
        while (byte(i + 1) == 0xFF)
            ++i;
        if (i > k)
            return upTo(i, 0, Role::Left);
        const int code = byte(k + 1);
        if (code == 0xD8)
            return fail();
        if (code == 0xD9) {
            m_ended = true;
            return upTo(k + 2, quint32(code), Role::Structure);
        }
        if (code == 0x01 || isRestart(code)) // outside a scan: markers its decoder passes over
            return upTo(k + 2, quint32(code), Role::Left);
        // A length below 2 or past the bytes is damage: libjpeg reads on where the walk cannot.
        const int high = byte(k + 2), low = byte(k + 3);
        const qint64 length = qint64(high) << 8 | low;
        if (high < 0 || low < 0 || length < 2 || k + 2 + length > size())
            return fail();
        const Role r = role(code, k + 4, length - 2);
        if (isSof(code) && !m_frame && !frame(k, length))
            return fail();
        m_inScan = code == 0xDA;
        m_scans += m_inScan ? 1 : 0;
        return upTo(k + 2 + length, quint32(code), r);
    }

private:
    // Where the next marker from `from` on starts, as libjpeg finds it: past bytes of no marker,
    // a stuffed 0xFF (0xFF 0x00) and, in a scan, restart markers; the end when none.
    qint64 nextMarker(qint64 from)
    {
        for (qint64 i = from; i < size();) {
            const QByteArrayView piece = at(i, Bytes::kPiece);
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
            if (c != 0x00 && !(m_inScan && isRestart(c)))
                return k;
            i = j + 1;
        }
        return size();
    }

    // Comments and APPn segments are metadata but JFIF (APP0), Adobe (APP14) and an ICC
    // profile's chunks (APP2, as many as a profile may have: 255).
    Role role(int code, qint64 data, qint64 length)
    {
        if (code == 0xFE)
            return Role::Metadata;
        if (code < 0xE0 || code > 0xEF)
            return Role::Structure;
        const QByteArrayView id = at(data, std::min<qint64>(length, 12));
        if (code == 0xE0 && id.startsWith(QByteArrayView("JFIF\0", 5)))
            return Role::Structure;
        if (code == 0xEE && id.startsWith("Adobe"))
            return Role::Structure;
        if (code == 0xE2 && id == QByteArrayView("ICC_PROFILE\0", 12) && m_icc < 255) {
            ++m_icc;
            return Role::Structure;
        }
        return Role::Metadata;
    }

    // The first frame header: its height and width.
    bool frame(qint64 k, qint64 length)
    {
        const QByteArrayView f = at(k + 5, 4);
        if (length < 8 || f.size() < 4)
            return false;
        m_frame = true;
        const auto at = [&](int i) { return int(quint8(f[i])) << 8 | int(quint8(f[i + 1])); };
        m_size = QSize(at(2), at(0));
        m_decoding.scaling = Scaling::Jpeg;
        return true;
    }

    bool m_ended = false; // past EOI
    bool m_inScan = false; // after an SOS, up to the next marker
    bool m_frame = false;
    int m_scans = 0;
    int m_icc = 0; // ICC chunks handed on
};

} // namespace

std::unique_ptr<Walker> jpegWalker(Bytes &bytes)
{
    return std::make_unique<JpegWalker>(bytes);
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

} // namespace image
