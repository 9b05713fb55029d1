#include "platform/image/image_walker.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace image {

namespace {

constexpr int kFileHeader = 14;
constexpr quint32 kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

quint32 le32(const QByteArray &b, int i)
{
    return qFromLittleEndian<quint32>(b.constData() + i);
}

quint16 le16(const QByteArray &b, int i)
{
    return qFromLittleEndian<quint16>(b.constData() + i);
}

// A BMP as Qt's reader reads it: the file and information headers; the bit masks after a
// header of 40 or 64 bytes of bit fields, and the colour table; the bytes up to the pixel data,
// which the reader seeks over (they stay so the offset holds; an offset inside the headers or
// the table it does not seek back to, reading the pixels after the table), and the pixel data:
// as many rows as the header gives, the last without its padding when the bytes end there (the
// padding written anew), or to the end of the bytes when they are run-length coded. Runs may
// skip pixels: the image they are drawn into is cleared first (Decoding::undrawn).
class BmpWalker final : public Walker
{
public:
    using Walker::Walker;

protected:
    std::optional<Segment> step() override;

private:
    enum class Stage { Headers, Table, Gap, Pixels, Padding, Done };

    // Reads the headers; false when Qt's reader refuses them or their claims do not hold.
    bool readHeaders();

    Stage m_stage = Stage::Headers;
    qint64 m_headers = 0, m_table = 0, m_offset = 0, m_end = 0; // where each part ends
    qint64 m_padding = 0; // bytes of the last row's padding the bytes lack
};

bool BmpWalker::readHeaders()
{
    const QByteArray f = at(0, kFileHeader + 4).toByteArray();
    if (f.size() < kFileHeader + 4)
        return false;
    const qint64 offset = le32(f, 10);
    // The sizes of the headers Qt's reader knows: OS/2 1.x, Windows 3, OS/2 2.x, Windows 4 and
    // 5. It misreads any other (those of 52 and 56 bytes among them) as one of 12 bytes.
    const quint32 infoSize = le32(f, kFileHeader);
    if (infoSize != 12 && infoSize != 40 && infoSize != 64 && infoSize != 108 && infoSize != 124)
        return false;
    const QByteArray h = at(kFileHeader, infoSize).toByteArray();
    if (h.size() < qsizetype(infoSize))
        return false;
    qint64 width = 0, height = 0;
    int planes = 0, bits = 0;
    quint32 compression = kRgb, colours = 0;
    if (infoSize == 12) {
        width = qint16(le16(h, 4));
        height = qint16(le16(h, 6));
        planes = le16(h, 8);
        bits = le16(h, 10);
    } else {
        width = qint32(le32(h, 4));
        height = qint32(le32(h, 8));
        planes = le16(h, 12);
        bits = le16(h, 14);
        compression = le32(h, 16);
        colours = le32(h, 32);
    }
    const bool bitsKnown
        = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const bool compressionKnown = compression == kRgb || (bits == 4 && compression == kRle4)
        || (bits == 8 && compression == kRle8)
        || ((bits == 16 || bits == 32) && compression == kBitFields);
    if (!bitsKnown || planes != 1 || !compressionKnown)
        return false;
    // Qt's reader refuses a picture of no pixels or of more than 16384 x 16384.
    if (width <= 0 || height == 0 || height == INT_MIN
        || quint64(width) * quint64(std::abs(height)) > quint64(16384) * 16384)
        return false;
    m_headers = kFileHeader + infoSize;
    m_table = m_headers + (compression == kBitFields && infoSize < 108 ? 12 : 0);
    if (bits <= 8) {
        // As many colours as the header says, or all those of the bit count; 256 at the most.
        const qint64 n = colours ? qint64(colours) : qint64(1) << bits;
        if (n > 256)
            return false;
        m_table += n * (infoSize == 12 ? 3 : 4);
    }
    m_offset = std::max(offset, m_table);
    if (m_offset >= size())
        return false;
    m_end = size();
    if (compression == kRgb) {
        // Every row's pixels; the last row's padding may be missing.
        const qint64 row = (width * bits + 31) / 32 * 4, pixels = (width * bits + 7) / 8;
        m_end = m_offset + row * std::abs(height);
        m_padding = std::max<qint64>(0, m_end - size());
        if (m_padding > row - pixels)
            return false;
        m_end -= m_padding;
    }
    m_size = QSize(int(width), int(std::abs(height)));
    m_decoding.undrawn = compression != kRgb;
    // Qt's reader makes a 1-bit picture Mono, one of 4 or 8 bits Indexed8, any other 32-bit.
    m_decoding.format = bits == 1 ? QImage::Format_Mono
        : bits <= 8               ? QImage::Format_Indexed8
                                  : QImage::Format_ARGB32;
    return true;
}

std::optional<Segment> BmpWalker::step()
{
    switch (m_stage) {
    case Stage::Headers:
        if (!readHeaders())
            return fail();
        m_stage = Stage::Table;
        return upTo(m_headers, 0, Role::Structure);
    case Stage::Table:
        m_stage = Stage::Gap;
        if (m_table > m_pos)
            return upTo(m_table, 0, Role::Structure);
        [[fallthrough]];
    case Stage::Gap:
        m_stage = Stage::Pixels;
        if (m_offset > m_pos)
            return upTo(m_offset, 0, Role::Pixels);
        [[fallthrough]];
    case Stage::Pixels:
        m_stage = Stage::Padding;
        return upTo(m_end, 0, Role::Pixels);
    case Stage::Padding:
        m_stage = Stage::Done;
        if (m_padding > 0)
            return Segment { m_pos, m_pos, 0, Role::Pixels, QByteArray(m_padding, '\0') };
        break;
    case Stage::Done:
        break;
    }
    return std::nullopt;
}

} // namespace

std::unique_ptr<Walker> bmpWalker(Bytes &bytes)
{
    return std::make_unique<BmpWalker>(bytes);
}

} // namespace image
