#include "platform/image/image_walker.h"

#include <algorithm>

namespace image {

namespace {

constexpr int kExtension = 0x21, kImage = 0x2C, kTrailer = 0x3B;
constexpr int kGraphicControl = 0xF9, kApplication = 0xFF;

// A GIF as Qt's reader reads its first frame: the header, the logical screen and its colour
// table; the blocks before the first image (graphic control extensions, which give its
// transparency; the other extensions, comments, application data and plain text, are metadata);
// the image's descriptor, local colour table and LZW data; the trailer, written anew when the
// image is not followed by one. The frames after the first are left: the reader is handed one.
class GifWalker final : public Walker
{
public:
    using Walker::Walker;

protected:
    std::optional<Segment> step() override;

private:
    enum class Stage { Header, Screen, Table, Blocks, Data, Trailer, Done };

    std::optional<Segment> screen();
    // Where the sub-blocks from `p` end, past their terminator; -1 when they run past the bytes.
    qint64 subBlocksEnd(qint64 p);
    // Where the extension at `p` ends; -1 when it runs past the bytes.
    qint64 extensionEnd(qint64 p);

    Stage m_stage = Stage::Header;
    qint64 m_table = 0; // where the global colour table ends
    qint64 m_image = 0; // the first image's descriptor
    qint64 m_imageEnd = 0; // where its descriptor and local colour table end
};

// 3 bytes for each of the 2^(n+1) colours a table's flags claim.
qint64 tableBytes(int flags)
{
    return flags & 0x80 ? 3 * (qint64(2) << (flags & 7)) : 0;
}

qint64 GifWalker::subBlocksEnd(qint64 p)
{
    for (;;) {
        const int n = byte(p);
        if (n < 0)
            return -1;
        ++p;
        if (n == 0)
            return p;
        p += n;
        if (p > size())
            return -1;
    }
}

qint64 GifWalker::extensionEnd(qint64 p)
{
    const int label = byte(p + 1);
    if (label < 0)
        return -1;
    p += 2;
    // Qt's reader takes the first block of a graphic control or an application extension as
    // a block of its length, even an empty one; their other blocks, as any extension's, end at
    // an empty one.
    if (label == kGraphicControl || label == kApplication) {
        const int n = byte(p);
        if (n < 0)
            return -1;
        p += 1 + n;
        if (p > size())
            return -1;
    }
    return subBlocksEnd(p);
}

// The screen, once the first image is found; its size is that of the image Qt's reader makes.
std::optional<Segment> GifWalker::screen()
{
    const QByteArray lsd = at(6, 7).toByteArray();
    if (lsd.size() < 7)
        return fail();
    m_table = 13 + tableBytes(quint8(lsd[4]));
    if (m_table > size())
        return fail();
    qint64 p = m_table;
    for (int c = byte(p); c != kImage; c = byte(p)) {
        if (c != kExtension || (p = extensionEnd(p)) < 0)
            return fail();
    }
    const QByteArray d = at(p, 10).toByteArray();
    if (d.size() < 10)
        return fail();
    const auto le = [&](int i) { return int(quint8(d[i])) | int(quint8(d[i + 1])) << 8; };
    const int left = le(1), top = le(3), width = le(5), height = le(7);
    if (width == 0 || height == 0)
        return fail();
    m_image = p;
    m_imageEnd = p + 10 + tableBytes(quint8(d[9]));
    if (m_imageEnd > size())
        return fail();
    // Qt's reader makes its image as large as the screen (an image larger than the screen is
    // cut to it), or as far as the image reaches when the screen is 0; the size it gives,
    // though, disbelieves a screen more than ten times the image and 200 pixels, and is how far
    // the image reaches: such a screen is written as that.
    const int screenWidth = int(quint8(lsd[0])) | int(quint8(lsd[1])) << 8;
    const int screenHeight = int(quint8(lsd[2])) | int(quint8(lsd[3])) << 8;
    const auto side = [](int screen, int from, int extent) {
        return screen == 0 || screen / 10 > std::max(extent, 200) ? from + extent : screen;
    };
    const int w = side(screenWidth, left, width), h = side(screenHeight, top, height);
    Segment s = upTo(13, 0, Role::Structure);
    if ((screenWidth != 0 && w != screenWidth) || (screenHeight != 0 && h != screenHeight)) {
        if (w > 0xFFFF || h > 0xFFFF)
            return fail();
        s.written = lsd;
        qToLittleEndian<quint16>(quint16(w), s.written.data());
        qToLittleEndian<quint16>(quint16(h), s.written.data() + 2);
    }
    m_size = QSize(w, h);
    return s;
}

std::optional<Segment> GifWalker::step()
{
    switch (m_stage) {
    case Stage::Header:
        if (size() < 6)
            return fail();
        m_stage = Stage::Screen;
        return upTo(6, 0, Role::Structure);
    case Stage::Screen:
        m_stage = Stage::Table;
        return screen();
    case Stage::Table:
        m_stage = Stage::Blocks;
        if (m_table > m_pos)
            return upTo(m_table, 0, Role::Structure);
        [[fallthrough]];
    case Stage::Blocks: {
        if (m_pos == m_image) {
            m_stage = Stage::Data;
            return upTo(m_imageEnd, kImage, Role::Structure);
        }
        const qint64 end = extensionEnd(m_pos);
        const int label = byte(m_pos + 1);
        if (byte(m_pos) != kExtension || end < 0)
            return fail();
        return upTo(end, quint32(kExtension << 8 | label),
            label == kGraphicControl ? Role::Structure : Role::Metadata);
    }
    case Stage::Data: {
        // The LZW minimum code size (Qt's reader refuses one past 12 bits) and the data blocks.
        const int bits = byte(m_pos);
        const qint64 end = subBlocksEnd(m_pos + 1);
        if (bits < 0 || bits > 12 || end < 0)
            return fail();
        m_stage = Stage::Trailer;
        return upTo(end, kImage, Role::Pixels);
    }
    case Stage::Trailer:
        m_stage = Stage::Done;
        if (byte(m_pos) == kTrailer)
            return upTo(m_pos + 1, kTrailer, Role::Structure);
        return Segment { m_pos, m_pos, kTrailer, Role::Structure, QByteArray(1, char(kTrailer)) };
    case Stage::Done:
        break;
    }
    return std::nullopt;
}

} // namespace

std::unique_ptr<Walker> gifWalker(Bytes &bytes)
{
    return std::make_unique<GifWalker>(bytes);
}

} // namespace image
