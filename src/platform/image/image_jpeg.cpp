// JPEG: its start of image, then marker segments (a length of at least 2 and the data it counts)
// and markers of none, each scan's entropy-coded data after its SOS, up to EOI; each found as
// libjpeg finds it, and read as libjpeg-turbo reads it: whatever it refuses with an error is
// damage, so that every picture taken is one Qt's reader decodes. That is a marker it does not
// know; a frame, table or scan header it does not read; a frame of other than the 1, 3 or 4
// components Qt's reader makes an image of, or sampled otherwise than in whole fractions; a
// scan, as it starts, of a quantisation or Huffman table not defined, of a Huffman table
// libjpeg does not build, or of progression parameters it refuses; a second scan in a picture of
// one; no scan; and the one error it meets in decoding, a progressive Huffman-coded DC scan
// adding a component's differences up past an int, which the walk decodes as libjpeg does
// where an interval holds enough blocks for it. The frame and the scans say what decoding costs:
// the coefficients of the whole frame that libjpeg keeps for a picture of several scans, and the
// blocks each scan decodes; and how many bytes each restart interval of a scan can need at the
// most: what a scan holds past that is no decoder's. A frame whose coefficients are held must be
// carried by its scans once they pass kCarried: their entropy-coded data (what the walk hands on,
// all scans together) hold at least a bit a block of the frame, as the first DC scan of a
// Huffman-coded progressive picture takes at least a bit a block. Arithmetic coding has no such
// floor (libjpeg writes a blank page in a few hundred bytes): its frames need be carried only
// once their coefficients pass kMemory, the most Qt's reader makes an image of. Else a few hundred
// bytes would claim a gigabyte of coefficients: such a picture is damaged at its end.
#include "platform/image/image_walker.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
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
// Held coefficients of a Huffman-coded frame past this must be carried by the scans' data: a bit
// a block; of an arithmetic-coded frame, past kMemory.
constexpr qint64 kCarried = qint64(16) << 20;

// The limits of libjpeg (libjpeg-turbo, 8-bit samples): beyond them it refuses the picture.
constexpr int kMaxComponents = 10, kMaxInScan = 4, kMaxBlocksInMcu = 10, kMaxSampling = 4;
constexpr qint64 kMaxDimension = 65500;
// The Huffman tables of each kind (DC, AC) and the quantisation tables it keeps.
constexpr int kTables = 4;
// A progressive DC scan adds each component's differences (at most 2^15 - 1 each) up in an int,
// and refuses a sum past it: an interval of more blocks than this can.
constexpr qint64 kDcBlocks = 65536;

// A Huffman table as a DHT defines it.
struct Huffman
{
    bool defined = false;
    // libjpeg builds its decoding table of it: no code of all ones (nor more codes of a length
    // than its bits hold), and a DC table's values at most 15 bits of difference.
    bool usable = false;
    std::array<quint8, 17> bits {}; // the codes of each length, from 1
    std::array<quint8, 256> values {};
};

bool usable(const Huffman &t, bool dc)
{
    qint32 code = 0;
    int count = 0;
    for (int l = 1; l <= 16; ++l) {
        code += t.bits[size_t(l)];
        count += t.bits[size_t(l)];
        if (code >= qint32(1) << l)
            return false;
        code <<= 1;
    }
    return !dc
        || std::all_of(t.values.begin(), t.values.begin() + count, [](int v) { return v <= 15; });
}

// A Huffman table as libjpeg decodes with it: the largest code of each length (-1: none; the
// 17th ends a code it does not know, read as 0), and what added to a code of that length gives
// its value's place.
struct Codes
{
    std::array<qint32, 18> largest {}, offset {};
    std::array<quint8, 256> values {};
};

Codes codes(const Huffman &t)
{
    Codes c;
    c.values = t.values;
    qint32 code = 0, place = 0;
    for (size_t l = 1; l <= 16; ++l) {
        c.offset[l] = place - code;
        c.largest[l] = t.bits[l] > 0 ? code + t.bits[l] - 1 : -1;
        code = (code + t.bits[l]) << 1;
        place += t.bits[l];
    }
    c.largest[17] = 0xFFFFF;
    return c;
}

// The bits of a scan's entropy-coded data from `from` to `to` as libjpeg reads them, stuffed
// bytes undone; past them, zeros.
class Bits
{
public:
    Bits(Bytes &bytes, qint64 from, qint64 to)
        : m_bytes(bytes)
        , m_pos(from)
        , m_to(to)
    {
    }
    int bit()
    {
        if (m_left == 0) {
            const int b = dataByte();
            m_past = m_past || b < 0;
            m_byte = std::max(b, 0);
            m_left = 8;
        }
        return m_byte >> --m_left & 1;
    }
    int bits(int n)
    {
        int r = 0;
        while (n-- > 0)
            r = r << 1 | bit();
        return r;
    }
    // A bit past the data was read.
    bool past() const { return m_past; }
    // The value of the next code of `c`.
    int symbol(const Codes &c)
    {
        qint32 code = bit();
        size_t l = 1;
        for (; code > c.largest[l]; ++l)
            code = code << 1 | bit();
        return l > 16 ? 0 : c.values[size_t(code + c.offset[l])];
    }

private:
    int next()
    {
        if (m_pos >= m_to)
            return -1;
        if (m_pos >= m_pieceFrom + m_piece.size()) {
            m_piece = m_bytes.at(m_pos, std::min(m_to - m_pos, Bytes::kPiece));
            m_pieceFrom = m_pos;
            if (m_piece.isEmpty()) {
                m_pos = m_to;
                return -1;
            }
        }
        return quint8(m_piece[m_pos++ - m_pieceFrom]);
    }
    // A 0xFF is followed by a stuffed 0 (after any fill bytes); the data end before a marker.
    int dataByte()
    {
        int b = next();
        if (b != 0xFF)
            return b;
        do
            b = next();
        while (b == 0xFF);
        return b == 0 ? 0xFF : -1;
    }

    Bytes &m_bytes;
    qint64 m_pos = 0, m_to = 0;
    QByteArrayView m_piece;
    qint64 m_pieceFrom = 0;
    int m_byte = 0, m_left = 0;
    bool m_past = false;
};

struct Component
{
    int id = 0, h = 1, v = 1;
    int table = 0; // its quantisation table
    qint64 widthInBlocks = 0, heightInBlocks = 0;
    bool latched = false; // its quantisation table was taken, when its first scan started
};

// A scan's header as libjpeg reads it.
struct ScanHeader
{
    int n = 0;
    // Of each component in the scan: its place in the frame, its DC and AC tables.
    std::array<int, kMaxInScan> component {}, dc {}, ac {};
    int ss = 0, se = 0, ah = 0, al = 0; // spectral selection, successive approximation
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
    std::optional<Segment> scanData(qint64 k);
    // Whether the first DC scan of a progressive Huffman-coded picture adds a component's
    // differences up past an int, libjpeg decoding an interval of the data from `from` to `to`.
    bool dcOverflows(qint64 from, qint64 to);
    // A restart marker in a scan: it starts the next interval, or the scan has all it needs.
    Segment restart(qint64 k);
    Role role(int code, qint64 data, qint64 length);
    // The segment of marker `code` at `k`, of `length`, read as libjpeg reads it: false when
    // it refuses it, or any marker it does not know.
    bool segment(int code, qint64 k, qint64 length);
    // The frame header (SOF), the tables (DHT, DQT, DAC), the restart interval (DRI), a scan
    // header (SOS), from the data `d` of their segment.
    bool frame(int code, const QByteArray &d);
    bool huffmanTables(const QByteArray &d);
    bool quantisationTables(const QByteArray &d);
    bool conditioning(const QByteArray &d);
    bool restartInterval(const QByteArray &d);
    bool scan(const QByteArray &d);
    // A scan's components as libjpeg finds them, and its parameters.
    bool scanHeader(const QByteArray &d, ScanHeader &h) const;
    // The blocks of an MCU of the scan: one of a lone component, else the sampling of each
    // component interleaved.
    qint64 blocksInMcu(const ScanHeader &h) const;
    // What libjpeg checks as a scan starts: the quantisation tables of components first in a
    // scan, its progression parameters, the Huffman tables it decodes with.
    bool scanStarts(const ScanHeader &h);
    // What a scan costs, and the bytes its restart intervals may take.
    void costs(const ScanHeader &h, qint64 blocksInMcu);
    // The walk ends (after EOI, or cut after a scan): damaged when the scans do not carry the
    // frame's held coefficients.
    std::optional<Segment> ended();

    bool m_ended = false; // past EOI
    bool m_inScan = false; // after an SOS, up to the next marker but a restart
    bool m_frame = false;
    int m_scans = 0;
    bool m_several = false; // of several scans: libjpeg reads another after the first
    int m_icc = 0; // ICC chunks handed on

    bool m_progressive = false, m_arithmetic = false;
    std::vector<Component> m_components;
    int m_hMax = 1, m_vMax = 1;
    std::array<Huffman, kTables> m_dcTables, m_acTables;
    std::array<bool, kTables> m_quantisation {};
    qint64 m_restartInterval = 0; // in MCUs; 0: none
    qint64 m_frameBlocks = 0; // of every component
    qint64 m_data = 0; // bytes of entropy-coded data handed on, of all scans
    // Of the scan being read: its intervals, the one being read, the bytes each may take and
    // those it took.
    qint64 m_intervals = 0, m_interval = 0, m_intervalBound = 0, m_intervalBytes = 0;
    // Of a progressive Huffman-coded first DC scan whose intervals hold more than kDcBlocks
    // blocks: the table of each component, the component of each block of an MCU (none of
    // another scan), the MCUs of an interval.
    std::array<Codes, kMaxInScan> m_dcCodes;
    std::vector<int> m_dcBlocks;
    qint64 m_dcMcus = 0;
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
    if (code == 0xD8 || (code == 0xD9 && m_scans == 0)) // a second SOI; EOI before any scan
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
    if (high < 0 || low < 0 || length < 2 || k + 2 + length > size() || !segment(code, k, length))
        return fail();
    return upTo(k + 2 + length, quint32(code), role(code, k + 4, length - 2));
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

std::optional<Segment> JpegWalker::scanData(qint64 k)
{
    const qint64 room
        = m_interval < m_intervals ? std::max<qint64>(0, m_intervalBound - m_intervalBytes) : 0;
    const qint64 n = std::min(k - m_pos, room);
    if (n == 0)
        return upTo(k, 0, Role::Left);
    // Each interval libjpeg decodes is the data after a restart marker (the scan's first, after
    // its header), or none: each is decoded from its start, as its interval.
    if (m_intervalBytes == 0 && !m_dcBlocks.empty() && dcOverflows(m_pos, m_pos + n))
        return fail();
    m_intervalBytes += n;
    m_data += n;
    return upTo(m_pos + n, 0, Role::Pixels);
}

bool JpegWalker::dcOverflows(qint64 from, qint64 to)
{
    Bits in(m_bytes, from, to);
    std::array<qint64, kMaxInScan> sums {};
    // The MCU the data end in is decoded with zeros; libjpeg leaves the rest of the interval.
    for (qint64 m = 0; m < m_dcMcus && !in.past(); ++m)
        for (const int c : m_dcBlocks) {
            const int s = in.symbol(m_dcCodes[size_t(c)]);
            if (s == 0)
                continue;
            const int r = in.bits(s);
            qint64 &sum = sums[size_t(c)];
            sum += r < 1 << (s - 1) ? r - (1 << s) + 1 : r;
            if (sum > std::numeric_limits<qint32>::max()
                || sum < std::numeric_limits<qint32>::min())
                return true;
        }
    return false;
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

bool JpegWalker::segment(int code, qint64 k, qint64 length)
{
    const auto data = [&] { return at(k + 4, length - 2).toByteArray(); };
    if (isSof(code))
        return frame(code, data());
    switch (code) {
    case 0xC4:
        return huffmanTables(data());
    case 0xCC:
        return conditioning(data());
    case 0xDA:
        return scan(data());
    case 0xDB:
        return quantisationTables(data());
    case 0xDD:
        return restartInterval(data());
    case 0xDC: // DNL, which libjpeg passes over
    case 0xFE: // COM
        return true;
    }
    // APPn; libjpeg refuses JPG (0xC8), DHP, EXP, JPGn and the reserved markers.
    return code >= 0xE0 && code <= 0xEF;
}

// The frame as libjpeg takes it: one, of a coding it decodes (baseline, extended or
// progressive; Huffman or arithmetic), 8-bit samples, a size of 1 to 65,500 a side, 1 to 10
// components sampled 1 to 4 times each way, each a whole fraction of the most (its upsampling
// refuses any other); and of 1, 3 or 4 components: the images Qt's reader makes.
bool JpegWalker::frame(int code, const QByteArray &f)
{
    if (m_frame || m_scans > 0)
        return false;
    m_frame = true;
    if (code != 0xC0 && code != 0xC1 && code != 0xC2 && code != 0xC9 && code != 0xCA)
        return false;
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
        m_components.push_back(Component { u(6 + 3 * c), h, v, u(8 + 3 * c) });
        m_hMax = std::max(m_hMax, h);
        m_vMax = std::max(m_vMax, v);
    }
    if (n == 2 || n > 4)
        return false;
    for (Component &c : m_components) {
        if (m_hMax % c.h != 0 || m_vMax % c.v != 0)
            return false;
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
    m_decoding.components = n;
    m_decoding.arithmetic = m_arithmetic;
    return true;
}

// Huffman tables as libjpeg reads them: each a class and number of 0 to 3, 16 counts of codes
// and as many values as they count, at most 256, the tables filling the segment.
bool JpegWalker::huffmanTables(const QByteArray &d)
{
    qsizetype i = 0;
    while (d.size() - i > 16) {
        const int index = quint8(d[i]);
        Huffman t;
        t.defined = true;
        int count = 0;
        for (int l = 1; l <= 16; ++l)
            count += t.bits[size_t(l)] = quint8(d[i + l]);
        i += 17;
        if (count > 256 || count > d.size() - i || (index & ~0x13) != 0)
            return false;
        std::copy(d.begin() + i, d.begin() + i + count, t.values.begin());
        i += count;
        const bool dc = (index & 0x10) == 0;
        t.usable = usable(t, dc);
        (dc ? m_dcTables : m_acTables)[size_t(index & 3)] = t;
    }
    return i == d.size();
}

// Quantisation tables: each a number of 0 to 3 and 64 values of 8 bits, or of 16 when its
// precision is not 0, the tables filling the segment.
bool JpegWalker::quantisationTables(const QByteArray &d)
{
    for (qsizetype i = 0; i < d.size();) {
        const int n = quint8(d[i]);
        if ((n & 15) >= kTables)
            return false;
        i += 1 + (n >> 4 ? 128 : 64);
        if (i > d.size())
            return false;
        m_quantisation[size_t(n & 15)] = true;
    }
    return true;
}

// Arithmetic coding's conditioning: pairs of a table (DC 0 to 15, AC 16 to 31) and its value,
// a DC table's lower bound not past its upper one.
bool JpegWalker::conditioning(const QByteArray &d)
{
    if (d.size() % 2 != 0)
        return false;
    for (qsizetype i = 0; i < d.size(); i += 2) {
        const int index = quint8(d[i]), value = quint8(d[i + 1]);
        if (index >= 32 || (index < 16 && (value & 15) > value >> 4))
            return false;
    }
    return true;
}

bool JpegWalker::restartInterval(const QByteArray &d)
{
    if (d.size() != 2)
        return false;
    m_restartInterval = qint64(quint8(d[0])) << 8 | quint8(d[1]);
    return true;
}

// A scan as libjpeg takes it: after the frame, and after the first only in a picture of
// several scans (progressive, or whose first scan is not of every component); of 1 to 4
// components as scanHeader() finds them, of no more than 10 blocks an MCU; its tables and
// parameters as scanStarts() checks them.
bool JpegWalker::scan(const QByteArray &d)
{
    ScanHeader h;
    if (!m_frame || (m_scans > 0 && !m_several) || !scanHeader(d, h))
        return false;
    const qint64 blocks = blocksInMcu(h);
    if (blocks > kMaxBlocksInMcu)
        return false;
    if (m_scans == 0)
        m_several = m_progressive || qsizetype(h.n) < qsizetype(m_components.size());
    if (!scanStarts(h))
        return false;
    costs(h, blocks);
    return true;
}

// Each of the scan's components is, as libjpeg looks for it, the first of the frame's first
// four from its place in the scan on that has its id (the places before are taken), and none
// twice.
bool JpegWalker::scanHeader(const QByteArray &s, ScanHeader &h) const
{
    if (s.isEmpty())
        return false;
    const auto u = [&](int i) { return int(quint8(s[i])); };
    h.n = u(0);
    if (h.n < 1 || h.n > kMaxInScan || s.size() != 4 + 2 * h.n)
        return false;
    const int first = std::min(int(m_components.size()), kMaxInScan);
    for (int i = 0; i < h.n; ++i) {
        int c = i;
        while (c < first && m_components[size_t(c)].id != u(1 + 2 * i))
            ++c;
        const auto before = h.component.begin() + i;
        if (c >= first || std::find(h.component.begin(), before, c) != before)
            return false;
        h.component[size_t(i)] = c;
        h.dc[size_t(i)] = u(2 + 2 * i) >> 4;
        h.ac[size_t(i)] = u(2 + 2 * i) & 15;
    }
    h.ss = u(1 + 2 * h.n);
    h.se = u(2 + 2 * h.n);
    h.ah = u(3 + 2 * h.n) >> 4;
    h.al = u(3 + 2 * h.n) & 15;
    return true;
}

// A component's quantisation table, defined when its first scan starts; a progressive scan of
// the DC coefficients alone or of one component's AC ones in order, refining by a bit, to a
// point of at most 13 bits; Huffman tables defined and usable, the first two of each class
// standing for libjpeg's own when a sequential picture defines none before its first scan (a
// progressive picture's DC refinements use none).
bool JpegWalker::scanStarts(const ScanHeader &h)
{
    for (int i = 0; i < h.n; ++i) {
        Component &c = m_components[size_t(h.component[size_t(i)])];
        if (!c.latched && (c.table >= kTables || !m_quantisation[size_t(c.table)]))
            return false;
        c.latched = true;
    }
    if (m_progressive
        && ((h.ss == 0 ? h.se != 0 : (h.ss > h.se || h.se > 63 || h.n != 1))
            || (h.ah != 0 && h.al != h.ah - 1) || h.al > 13))
        return false;
    if (m_arithmetic)
        return true;
    if (m_scans == 0 && !m_progressive)
        for (std::array<Huffman, kTables> *tables : { &m_dcTables, &m_acTables })
            for (size_t t = 0; t < 2; ++t)
                if (!(*tables)[t].defined)
                    (*tables)[t].defined = (*tables)[t].usable = true;
    const bool dc = !m_progressive || (h.ss == 0 && h.ah == 0), ac = !m_progressive || h.ss > 0;
    for (int i = 0; i < h.n; ++i) {
        const int d = h.dc[size_t(i)], a = h.ac[size_t(i)];
        if ((dc && (d >= kTables || !m_dcTables[size_t(d)].usable))
            || (ac && (a >= kTables || !m_acTables[size_t(a)].usable)))
            return false;
    }
    return true;
}

qint64 JpegWalker::blocksInMcu(const ScanHeader &h) const
{
    if (h.n == 1)
        return 1;
    qint64 blocks = 0;
    for (int i = 0; i < h.n; ++i) {
        const Component &c = m_components[size_t(h.component[size_t(i)])];
        blocks += c.h * c.v;
    }
    return blocks;
}

// A scan costs its blocks; the first of a picture of several, the coefficients of the whole
// frame libjpeg keeps, 2 bytes each, and the output pass through the whole frame.
void JpegWalker::costs(const ScanHeader &h, qint64 blocksInMcu)
{
    const Component &first = m_components[size_t(h.component[0])];
    const qint64 mcus = h.n == 1
        ? first.widthInBlocks * first.heightInBlocks
        : roundUp(m_size.width(), 8 * m_hMax) * roundUp(m_size.height(), 8 * m_vMax);
    if (m_scans == 0) {
        qint64 coefficients = 0;
        for (const Component &c : m_components)
            coefficients += roundUp(c.widthInBlocks, c.h) * c.h * roundUp(c.heightInBlocks, c.v)
                * c.v * 64 * 2;
        m_decoding.blocks += m_frameBlocks;
        if (m_several)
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
    m_dcBlocks.clear();
    if (!m_progressive || m_arithmetic || h.ss != 0 || h.ah != 0
        || perInterval * blocksInMcu <= kDcBlocks)
        return;
    for (int i = 0; i < h.n; ++i) {
        const Component &c = m_components[size_t(h.component[size_t(i)])];
        m_dcCodes[size_t(i)] = codes(m_dcTables[size_t(h.dc[size_t(i)])]);
        m_dcBlocks.insert(m_dcBlocks.end(), size_t(h.n == 1 ? 1 : c.h * c.v), i);
    }
    m_dcMcus = perInterval;
}

std::optional<Segment> JpegWalker::ended()
{
    if (m_decoding.held > (m_arithmetic ? kMemory : kCarried) && m_data * 8 < m_frameBlocks)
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
