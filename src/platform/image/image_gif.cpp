// GIF: its header, logical screen and colour table, the blocks before its first image, and that
// image, as Qt's reader reads them; the image's LZW codes read as that reader decodes them, to
// the frame's last pixel: data past it is no decoder's.
#include "platform/image/image_walker.h"

#include <QRect>
#include <algorithm>
#include <array>

namespace image {

namespace {

constexpr int kExtension = 0x21, kImage = 0x2C, kTrailer = 0x3B;
constexpr int kGraphicControl = 0xF9, kApplication = 0xFF;

// Qt's reader's LZW decoding of an image's data (QGIFFormat::decode), drawing nothing: the codes
// each data byte completes, the pixels each code gives, until the frame's last pixel is given,
// the end code comes, or a code it takes as an error. What Qt's reader draws past the frame's
// last pixel lands on the rows below the frame, or nowhere: only the end code, and the clear
// codes before it, are read past it.
class LzwCount
{
public:
    // `bits`: the minimum code size (at most 12); `pixels`: the frame's.
    LzwCount(int bits, qint64 pixels);

    // Takes the next data byte.
    void take(quint8 byte);
    // Qt's reader stopped decoding, or the codes read go past the frame's last pixel.
    bool stopped() const { return m_stopped; }
    // The last byte taken holds bits of a code the frame needs.
    bool needed() const { return m_needed; }

private:
    static constexpr int kCodes = 1 << 12;
    // Qt's reader's stack of a code's pixels: a code reaching its size is an error.
    static constexpr int kStack = 2 * kCodes;

    void decode(int code);
    // The pixels `code` gives and the table entry it adds; -1 when it is an error.
    int pixels(int code);
    // The table entries from `code` down to its root, `pushed` pixels before them; -1 when
    // Qt's reader takes them as an error: an entry past the table, an entry of itself, a
    // string longer than its stack. Entries gone through to their root once are gone through
    // the same way whenever they come, until the next clear code: their counts are kept.
    int chain(int code, int pushed);
    // The count of a new entry of `prefix`, when it is known already.
    quint16 depth(int prefix) const;
    void clear();

    const int m_minimum; // the minimum code size
    const int m_clear;
    qint64 m_left; // pixels of the frame not yet given
    int m_bits = 0, m_max = 0, m_maxSize = 0; // code size, next code, next code size's start
    int m_old = 0; // the last code
    bool m_needFirst = true;
    quint32 m_accum = 0;
    int m_count = 0; // bits in m_accum
    bool m_stopped = false, m_needed = false;
    std::array<quint16, kCodes> m_prefix {}; // each entry's prefix
    // Each entry's count of entries down to its root; 0 while it is not known.
    std::array<quint16, kCodes> m_depth {};
};

LzwCount::LzwCount(int bits, qint64 pixels)
    : m_minimum(bits)
    , m_clear(1 << bits)
    , m_left(pixels)
{
    clear();
}

void LzwCount::clear()
{
    m_bits = m_minimum + 1;
    m_maxSize = 2 * m_clear;
    m_max = m_clear + 2;
}

void LzwCount::take(quint8 byte)
{
    // Up to the frame's last pixel every byte is needed; past it, one that ends the end code.
    m_needed = m_left > 0;
    m_accum |= quint32(byte) << m_count;
    m_count += 8;
    while (!m_stopped && m_count >= m_bits) {
        const int code = int(m_accum & ((1u << m_bits) - 1));
        m_accum >>= m_bits;
        m_count -= m_bits;
        decode(code);
    }
}

void LzwCount::decode(int code)
{
    if (code == m_clear) {
        if (!m_needFirst)
            clear();
        m_needFirst = true;
    } else if (code == m_clear + 1) {
        m_stopped = m_needed = true;
    } else if (m_left <= 0) {
        m_stopped = true;
    } else {
        const int n = pixels(code);
        if (n < 0)
            m_stopped = true;
        else
            m_left -= n;
    }
}

int LzwCount::pixels(int code)
{
    if (m_needFirst) {
        m_needFirst = false;
        m_old = code;
        return 1;
    }
    const int in = code;
    int n = 1; // the root's
    if (code >= m_max) {
        ++n;
        code = m_old;
    }
    const int entries = chain(code, n - 1);
    if (entries < 0)
        return -1;
    if (m_max < kCodes) {
        m_prefix[size_t(m_max)] = quint16(m_old);
        m_depth[size_t(m_max)] = depth(m_old);
        if (++m_max >= m_maxSize && m_maxSize < kCodes) {
            m_maxSize *= 2;
            ++m_bits;
        }
    }
    m_old = in;
    return n + entries;
}

quint16 LzwCount::depth(int prefix) const
{
    if (prefix < m_clear + 2)
        return 1;
    if (prefix < m_max && m_depth[size_t(prefix)] != 0)
        return m_depth[size_t(prefix)] + 1;
    return 0;
}

int LzwCount::chain(int code, int pushed)
{
    int n = 0;
    for (int c = code; c >= m_clear + 2;) {
        if (c >= m_max)
            return -1;
        if (m_depth[size_t(c)] != 0) {
            n += m_depth[size_t(c)];
            break;
        }
        ++n;
        const int prefix = m_prefix[size_t(c)];
        if (prefix == c || pushed + n >= kStack)
            return -1;
        c = prefix;
    }
    for (int d = n; code >= m_clear + 2 && m_depth[size_t(code)] == 0; --d) {
        m_depth[size_t(code)] = quint16(d);
        code = m_prefix[size_t(code)];
    }
    return n;
}

// A GIF as Qt's reader reads its first frame: the header, the logical screen and its colour
// table; the blocks before the first image (graphic control extensions, which give its
// transparency and disposal; the other extensions, comments, application data and plain text,
// are metadata); the image's descriptor, local colour table and LZW data; the trailer, written
// anew when the image is not followed by one. The frames after the first are left: the reader
// is handed one. The LZW data past the last byte the frame needs is left, a terminator written
// in its place; the sub-block holding that byte is written anew as long as the bytes needed.
class GifWalker final : public Walker
{
public:
    using Walker::Walker;

protected:
    std::optional<Segment> step() override;

private:
    enum class Stage { Header, Screen, Table, Blocks, Data, Trailer, Done };

    // Where the LZW data needed ends: the sub-block holding its last byte (its length byte), and
    // where that byte ends; -1 when the data holds no byte or the frame needs it whole.
    struct Needed
    {
        qint64 block = -1, end = -1;
    };

    std::optional<Segment> screen();
    // The screen's background colour: the global table's entry at its index (transparent when
    // the table has none).
    QRgb background(const QByteArray &lsd);
    // Whether the first image's local colour table is handed on as the global one: Qt's reader
    // fills the screen about an image smaller than it before it reads that image's table, with
    // a colour of the table it has made for it and not yet filled.
    bool tableFirst(
        const QByteArray &lsd, const QByteArray &descriptor, QRect frame, bool transparent) const;
    // What decoding the first image costs: `frame`, where it lies on the screen; `restores`,
    // whether its graphic control asks to restore what it covers once it is shown.
    void cost(QRect frame, bool restores);
    std::optional<Segment> data();
    // Where the sub-blocks from `p` end, past their terminator; -1 when they run past the bytes.
    qint64 subBlocksEnd(qint64 p);
    // The same, for the LZW data of minimum code size `bits`, reading `needed` of it.
    qint64 dataEnd(qint64 p, int bits, Needed &needed);
    // Where the extension at `p` ends; -1 when it runs past the bytes.
    qint64 extensionEnd(qint64 p);

    Stage m_stage = Stage::Header;
    qint64 m_table = 0; // where the global colour table ends
    qint64 m_image = 0; // the first image's descriptor
    qint64 m_imageEnd = 0; // where its descriptor and local colour table end
    qint64 m_frame = 0; // its pixels
    QByteArray m_localTable; // when handed on as the global one (tableFirst)
    QByteArray m_descriptor; // the image's descriptor, as handed on
    // The segments of its data still to be given, in order.
    std::array<Segment, 8> m_queue;
    int m_queued = 0, m_given = 0;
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

qint64 GifWalker::dataEnd(qint64 p, int bits, Needed &needed)
{
    // A frame past the pixels taken is refused whatever its data: its pixels are not counted.
    LzwCount lzw(bits, m_frame);
    bool counting = m_frame <= m_mostPixels;
    for (;;) {
        const int n = byte(p);
        if (n <= 0)
            return n < 0 ? -1 : p + 1;
        if (p + 1 + n > size())
            return -1;
        const QByteArrayView d = counting ? at(p + 1, n) : QByteArrayView();
        for (qsizetype i = 0; i < d.size() && !lzw.stopped(); ++i) {
            lzw.take(quint8(d[i]));
            if (lzw.needed())
                needed = { p, p + 2 + i };
        }
        counting = counting && !lzw.stopped();
        p += 1 + n;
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
    // The last graphic control's disposal and transparency: Qt's reader keeps that one's.
    bool restores = false, transparent = false;
    for (int c = byte(p); c != kImage; c = byte(p)) {
        const qint64 start = p;
        if (c != kExtension || (p = extensionEnd(p)) < 0)
            return fail();
        // Of an empty first block Qt's reader takes the fields from bytes it held before: the
        // disposal may be 3, the image transparent.
        if (byte(start + 1) == kGraphicControl) {
            const int n = byte(start + 2);
            restores = n == 0 || (byte(start + 3) >> 2 & 7) == 3;
            transparent = n == 0 || (byte(start + 3) & 1);
        }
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
    QByteArray written = lsd;
    if ((screenWidth != 0 && w != screenWidth) || (screenHeight != 0 && h != screenHeight)) {
        if (w > 0xFFFF || h > 0xFFFF)
            return fail();
        qToLittleEndian<quint16>(quint16(w), written.data());
        qToLittleEndian<quint16>(quint16(h), written.data() + 2);
    }
    m_size = QSize(w, h);
    m_descriptor = d;
    if (tableFirst(lsd, d, QRect(left, top, width, height), transparent)) {
        m_localTable = at(p + 10, m_imageEnd - p - 10).toByteArray();
        if (m_localTable.size() != m_imageEnd - p - 10)
            return fail();
        written[4] = char((quint8(lsd[4]) & 0x70) | 0x80 | (quint8(d[9]) & 7));
        m_descriptor[9] = char(quint8(d[9]) & 0x7F);
        // The screen about it is the background colour of the global table, or transparent
        // where the image is.
        m_decoding.frame = QRect(left, top, width, height) & QRect(QPoint(0, 0), m_size);
        m_decoding.margin = transparent ? 0 : background(lsd);
    }
    if (written != lsd)
        s.written = written;
    cost(QRect(left, top, width, height), restores);
    return s;
}

QRgb GifWalker::background(const QByteArray &lsd)
{
    const qint64 entry = 13 + 3 * qint64(quint8(lsd[5]));
    const QByteArrayView c = at(entry, 3);
    if (!(quint8(lsd[4]) & 0x80) || entry + 3 > m_table || c.size() < 3)
        return 0;
    return qRgb(quint8(c[0]), quint8(c[1]), quint8(c[2]));
}

bool GifWalker::tableFirst(
    const QByteArray &lsd, const QByteArray &descriptor, QRect frame, bool transparent) const
{
    // It fills only about an image that does not cover the screen, with its transparent colour
    // or, of a screen with a global table, its background.
    const bool covers = frame.x() == 0 && frame.y() == 0 && frame.width() >= m_size.width()
        && frame.height() >= m_size.height();
    return (quint8(descriptor[9]) & 0x80) && !covers && (transparent || (quint8(lsd[4]) & 0x80));
}

void GifWalker::cost(QRect frame, bool restores)
{
    m_frame = qint64(frame.width()) * frame.height();
    // Qt's reader fills the screen and goes through every pixel of the frame.
    m_decoding.pixels = std::max(m_frame, qint64(m_size.width()) * m_size.height());
    m_decoding.format = QImage::Format_ARGB32; // or RGB32, of as many bytes
    // Before drawing a frame to be restored, it copies what the frame covers of the screen (at
    // least a pixel), 4 bytes a pixel.
    const auto covered = [](int screen, int from, int extent) {
        const int last = std::max(0, std::min(from + extent, screen) - 1);
        return std::min(screen - 1, last) - std::min(screen - 1, from) + 1;
    };
    if (restores)
        m_decoding.held = 4 * qint64(covered(m_size.width(), frame.x(), frame.width()))
            * covered(m_size.height(), frame.y(), frame.height());
}

// The LZW minimum code size (Qt's reader refuses one past 12 bits) and the data's sub-blocks.
std::optional<Segment> GifWalker::data()
{
    const int bits = byte(m_pos);
    Needed needed;
    const qint64 end = bits < 0 || bits > 12 ? -1 : dataEnd(m_pos + 1, bits, needed);
    if (end < 0)
        return fail();
    m_stage = Stage::Trailer;
    if (needed.end < 0 || needed.end == end - 1)
        return upTo(end, kImage, Role::Pixels);
    const qint64 block = needed.block, blockEnd = block + 1 + byte(block);
    Segment first = upTo(needed.end, kImage, Role::Pixels);
    const auto queue = [&](qint64 from, qint64 to, Role role, QByteArray written = {}) {
        m_queue[size_t(m_queued++)] = Segment { from, to, kImage, role, std::move(written) };
    };
    if (needed.end < blockEnd) {
        first.to = block;
        queue(block, block, Role::Pixels, QByteArray(1, char(needed.end - block - 1)));
        queue(block, block + 1, Role::Left);
        queue(block + 1, needed.end, Role::Pixels);
    }
    queue(needed.end, end, Role::Left);
    queue(end, end, Role::Pixels, QByteArray(1, '\0'));
    return first;
}

std::optional<Segment> GifWalker::step()
{
    if (m_given < m_queued)
        return m_queue[size_t(m_given++)];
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
        if (!m_localTable.isEmpty()) { // the image's table in the global one's place
            if (m_table > m_pos)
                m_queue[size_t(m_queued++)] = upTo(m_table, 0, Role::Left);
            return Segment { m_pos, m_pos, 0, Role::Structure, m_localTable };
        }
        if (m_table > m_pos)
            return upTo(m_table, 0, Role::Structure);
        [[fallthrough]];
    case Stage::Blocks: {
        if (m_pos == m_image) {
            m_stage = Stage::Data;
            if (m_localTable.isEmpty())
                return upTo(m_imageEnd, kImage, Role::Structure);
            m_queue[size_t(m_queued++)]
                = Segment { m_image + 10, m_imageEnd, kImage, Role::Left, {} };
            return Segment { m_pos, m_image + 10, kImage, Role::Structure, m_descriptor };
        }
        const qint64 end = extensionEnd(m_pos);
        const int label = byte(m_pos + 1);
        if (byte(m_pos) != kExtension || end < 0)
            return fail();
        return upTo(end, quint32(kExtension << 8 | label),
            label == kGraphicControl ? Role::Structure : Role::Metadata);
    }
    case Stage::Data:
        return data();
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
