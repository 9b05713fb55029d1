// JPEG: its start of image, then marker segments (a length of at least 2 and the data it counts)
// and markers of none, each scan's entropy-coded data after its SOS, up to EOI; each found as
// libjpeg finds it. The frame and the scans say what decoding costs: the coefficients of the
// whole frame that libjpeg keeps for a picture of several scans, and the blocks each scan
// decodes; and how many bytes each restart interval of a scan can need at the most: what a scan
// holds past that is no decoder's. A frame whose coefficients are held must be carried by its
// scans once they pass kCarried: their entropy-coded data (what the walk hands on, all scans
// together) hold at least a bit a block of the frame, as the first DC scan of a Huffman-coded
// progressive picture takes at least a bit a block (arithmetic coding has no such floor, but a
// genuine picture's data are far more). Else a few hundred bytes would claim a gigabyte of
// coefficients: such a picture is damaged at its end.
#include "platform/image/image_walker.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

qint64 roundUp(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

// The most a block's entropy-coded data takes, its 0xFF bytes stuffed: with Huffman codes 64
// symbols of at most 16 bits each and 15 bits of value (248 bytes); with arithmetic coding at
// most 16 bits a decision and some 2,300 decisions.
constexpr qint64 kHuffmanBlock = 512;
constexpr qint64 kArithmeticBlock = 16 * 1024;
// What a decoder reads ahead of the bits it uses.
constexpr qint64 kReadAhead = 64;
// Held coefficients past this must be carried by the scans' data: a bit a block.
constexpr qint64 kCarried = qint64(16) << 20;

// The limits of libjpeg (libjpeg-turbo, 8-bit samples): beyond them it refuses the picture.
constexpr int kMaxComponents = 10, kMaxInScan = 4, kMaxBlocksInMcu = 10, kMaxSampling = 4;
constexpr qint64 kMaxDimension = 65500;

struct Component
{
    int id = 0, h = 1, v = 1;
    qint64 widthInBlocks = 0, heightInBlocks = 0;
};

class JpegWalker final : public Walker
{
public:
    using Walker::Walker;

protected:
    std::optional<Segment> step() override;

private:
    // Where the next marker from `from` on starts, as libjpeg finds it: past bytes of no marker
    // and a stuffed 0xFF (0xFF 0x00); the end when none.
    qint64 nextMarker(qint64 from);
    // A scan's data from m_pos to the marker at `k`: what its restart interval can need, the
    // rest left.
    Segment scanData(qint64 k);
    // A restart marker in a scan: it starts the next interval, or the scan has all it needs.
    Segment restart(qint64 k);
    Role role(int code, qint64 data, qint64 length);
    // The frame header (SOF), the restart interval (DRI), a scan header (SOS), from the
    // segment at `k` of `length`; false when libjpeg would refuse them.
    bool frame(int code, qint64 k, qint64 length);
    bool restartInterval(qint64 k, qint64 length);
    bool scan(qint64 k, qint64 length);
    // The walk ends (after EOI, or cut after a scan): damaged when the scans do not carry the
    // frame's held coefficients.
    std::optional<Segment> ended();

    bool m_ended = false; // past EOI
    bool m_inScan = false; // after an SOS, up to the next marker but a restart
    bool m_frame = false;
    int m_scans = 0;
    int m_icc = 0; // ICC chunks handed on

    bool m_progressive = false, m_arithmetic = false;
    std::vector<Component> m_components;
    int m_hMax = 1, m_vMax = 1;
    qint64 m_restartInterval = 0; // in MCUs; 0: none
    qint64 m_frameBlocks = 0; // of every component
    qint64 m_data = 0; // bytes of entropy-coded data handed on, of all scans
    // Of the scan being read: its intervals, the one being read, the bytes each may take and
    // those it took.
    qint64 m_intervals = 0, m_interval = 0, m_intervalBound = 0, m_intervalBytes = 0;
};

std::optional<Segment> JpegWalker::step()
{
    if (m_pos == 0)
        return upTo(2, 0xD8, Role::Structure);
    if (m_ended)
        return ended();
    const qint64 k = nextMarker(m_pos);
    if (k > m_pos) // a scan's data, or bytes its decoder passes over
        return m_inScan ? scanData(k) : upTo(k, 0, Role::Left);
    if (k >= size()) // cut in a scan, its decoder ends it; before any, there is no picture
        return m_scans > 0 ? ended() : fail();
    qint64 i = k; // the last 0xFF before the code: those before it are fill bytes
    while (byte(i + 1) == 0xFF)
        ++i;
    if (i > k)
        return upTo(i, 0, Role::Left);
    const int code = byte(k + 1);
    if (m_inScan && isRestart(code))
        return restart(k);
    m_inScan = false;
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
    const bool read = isSof(code) ? frame(code, k, length)
        : code == 0xDD            ? restartInterval(k, length)
        : code == 0xDA            ? scan(k, length)
                                  : true;
    if (!read)
        return fail();
    return upTo(k + 2 + length, quint32(code), r);
}

qint64 JpegWalker::nextMarker(qint64 from)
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
        if (c != 0x00)
            return k;
        i = j + 1;
    }
    return size();
}

Segment JpegWalker::scanData(qint64 k)
{
    const qint64 room
        = m_interval < m_intervals ? std::max<qint64>(0, m_intervalBound - m_intervalBytes) : 0;
    const qint64 n = std::min(k - m_pos, room);
    if (n == 0)
        return upTo(k, 0, Role::Left);
    m_intervalBytes += n;
    m_data += n;
    return upTo(m_pos + n, 0, Role::Pixels);
}

Segment JpegWalker::restart(qint64 k)
{
    const quint32 code = quint32(byte(k + 1));
    // After its last interval a scan is done: libjpeg passes over more restart markers, and
    // over the bytes after them.
    if (m_interval + 1 >= m_intervals) {
        m_interval = m_intervals;
        return upTo(k + 2, code, Role::Left);
    }
    ++m_interval;
    m_intervalBytes = 0;
    return upTo(k + 2, code, Role::Pixels);
}

// Comments and APPn segments are metadata but JFIF (APP0), Adobe (APP14) and an ICC profile's
// chunks (APP2, as many as a profile may have: 255).
Role JpegWalker::role(int code, qint64 data, qint64 length)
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

// The frame as libjpeg takes it: one, of a coding it decodes (baseline, extended or
// progressive; Huffman or arithmetic), 8-bit samples, a size of 1 to 65,500 a side, 1 to 10
// components sampled 1 to 4 times each way.
bool JpegWalker::frame(int code, qint64 k, qint64 length)
{
    if (m_frame || m_scans > 0)
        return false;
    m_frame = true;
    if (code != 0xC0 && code != 0xC1 && code != 0xC2 && code != 0xC9 && code != 0xCA)
        return false;
    const QByteArray f = at(k + 4, length - 2).toByteArray();
    if (f.size() < 6)
        return false;
    const auto u = [&](int i) { return int(quint8(f[i])); };
    const qint64 height = u(1) << 8 | u(2), width = u(3) << 8 | u(4);
    const int n = u(5);
    if (u(0) != 8 || width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension
        || n < 1 || n > kMaxComponents || f.size() != 6 + 3 * n)
        return false;
    for (int c = 0; c < n; ++c) {
        const int h = u(7 + 3 * c) >> 4, v = u(7 + 3 * c) & 15;
        if (h < 1 || h > kMaxSampling || v < 1 || v > kMaxSampling)
            return false;
        m_components.push_back(Component { u(6 + 3 * c), h, v });
        m_hMax = std::max(m_hMax, h);
        m_vMax = std::max(m_vMax, v);
    }
    for (Component &c : m_components) {
        c.widthInBlocks = roundUp(width * c.h, 8 * m_hMax);
        c.heightInBlocks = roundUp(height * c.v, 8 * m_vMax);
        m_frameBlocks += c.widthInBlocks * c.heightInBlocks;
    }
    m_progressive = code == 0xC2 || code == 0xCA;
    m_arithmetic = code == 0xC9 || code == 0xCA;
    m_size = QSize(int(width), int(height));
    m_decoding.scaling = Scaling::Jpeg;
    // Qt's reader makes grey of one component, RGB of three or four (CMYK converted).
    m_decoding.format = n == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
    return true;
}

bool JpegWalker::restartInterval(qint64 k, qint64 length)
{
    const QByteArrayView d = at(k + 4, 2);
    if (length != 4 || d.size() < 2)
        return false;
    m_restartInterval = qint64(quint8(d[0])) << 8 | quint8(d[1]);
    return true;
}

// A scan as libjpeg takes it: after the frame, of 1 to 4 distinct components among the frame's
// first four, of no more than 10 blocks an MCU. What it costs: its blocks; for the first scan
// of a picture of several (progressive, or not of every component), the coefficients of the
// whole frame libjpeg keeps, 2 bytes each.
bool JpegWalker::scan(qint64 k, qint64 length)
{
    const QByteArray s = at(k + 4, length - 2).toByteArray();
    if (!m_frame || s.isEmpty())
        return false;
    const int n = quint8(s[0]);
    if (n < 1 || n > kMaxInScan || s.size() != 4 + 2 * n)
        return false;
    std::vector<const Component *> in;
    for (int i = 0; i < n; ++i) {
        const int id = quint8(s[1 + 2 * i]);
        const auto c = std::find_if(m_components.begin(),
            m_components.begin() + std::min<qsizetype>(m_components.size(), kMaxInScan),
            [&](const Component &x) { return x.id == id; });
        if (c == m_components.begin() + std::min<qsizetype>(m_components.size(), kMaxInScan)
            || std::find(in.begin(), in.end(), &*c) != in.end())
            return false;
        in.push_back(&*c);
    }
    // An MCU: one block of a lone component, else the sampling of each component interleaved.
    qint64 mcus = 0, blocksInMcu = 0;
    if (n == 1) {
        mcus = in[0]->widthInBlocks * in[0]->heightInBlocks;
        blocksInMcu = 1;
    } else {
        mcus = roundUp(m_size.width(), 8 * m_hMax) * roundUp(m_size.height(), 8 * m_vMax);
        for (const Component *c : in)
            blocksInMcu += c->h * c->v;
        if (blocksInMcu > kMaxBlocksInMcu)
            return false;
    }
    if (m_scans == 0) {
        qint64 coefficients = 0;
        for (const Component &c : m_components)
            coefficients += roundUp(c.widthInBlocks, c.h) * c.h * roundUp(c.heightInBlocks, c.v)
                * c.v * 64 * 2;
        m_decoding.blocks += m_frameBlocks; // the output pass goes through the whole frame
        if (m_progressive || qsizetype(n) < qsizetype(m_components.size()))
            m_decoding.held = coefficients;
    }
    ++m_scans;
    m_decoding.blocks += std::max(mcus * blocksInMcu, kScanBlocks);
    const qint64 perInterval = m_restartInterval > 0 ? std::min(m_restartInterval, mcus) : mcus;
    m_intervals = m_restartInterval > 0 ? roundUp(mcus, m_restartInterval) : 1;
    m_intervalBound = perInterval * blocksInMcu * (m_arithmetic ? kArithmeticBlock : kHuffmanBlock)
        + kReadAhead;
    m_interval = m_intervalBytes = 0;
    m_inScan = true;
    return true;
}

std::optional<Segment> JpegWalker::ended()
{
    if (m_decoding.held > kCarried && m_data * 8 < m_frameBlocks)
        return fail();
    return std::nullopt;
}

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
