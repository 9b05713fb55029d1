// PNG: its signature, then chunks (a data length, a type, the data and a checksum) up to IEND,
// each as libpng reads it as Qt's reader sets it up, and damaged where libpng would refuse it
// with an error: the header and the palette checked as libpng checks them, every critical
// chunk's checksum, and the deflate stream of the IDAT chunks inflated to find where the pixel
// data must end and to read each row's filter type. What libpng only warns of (an ancillary
// chunk out of place, of a wrong length or checksum) it ignores, and so does the walk.
#include "platform/image/image_walker.h"

#include <QList>
#include <array>
#include <libdeflate.h>
#include <zlib.h>

namespace image {

namespace {

constexpr qint64 kSignature = 8;
// libpng's default limits of a width and a height, which Qt's reader leaves as they are.
constexpr quint32 kMostSide = 1000000;
// What libpng and Qt's row scaler hold for each pixel of a row whatever the size read: two
// libpng row buffers of up to 8 bytes a pixel, Qt's accumulating rows of 24.
constexpr qint64 kHeldPerPixel = 40;
// What a writer's deflate stream may take for each row besides its bytes: a stored block's
// header (5 bytes), or a flush (an empty stored block after the bits of the row's block).
constexpr qint64 kPerRow = 16;

constexpr quint32 chunkType(const char (&t)[5])
{
    return quint32(quint8(t[0])) << 24 | quint32(quint8(t[1])) << 16 | quint32(quint8(t[2])) << 8
        | quint32(quint8(t[3]));
}

constexpr quint32 kIdat = chunkType("IDAT");
constexpr quint32 kPlte = chunkType("PLTE");
constexpr quint32 kTrns = chunkType("tRNS");
constexpr quint32 kIend = chunkType("IEND");

bool isCritical(quint32 type)
{
    return (type & 0x20000000) == 0;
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

// Whether libpng reads a chunk of `type`: its name of letters, and when critical one of the four
// it knows (it refuses any other).
bool isRead(quint32 type)
{
    return isLetters(type)
        && (!isCritical(type) || type == chunkType("IHDR") || type == kPlte || type == kIdat
            || type == kIend);
}

// IDAT holds the compressed pixels. Critical chunks and the ancillary ones a decoder reads for
// transparency and colour, and the pixels' physical size, are the rest it reads. Any other
// ancillary chunk is metadata: text, palette suggestions, EXIF, animation, private chunks.
Role role(quint32 type)
{
    if (type == kIdat)
        return Role::Pixels;
    if (isCritical(type) || type == kTrns || type == chunkType("gAMA") || type == chunkType("cHRM")
        || type == chunkType("sRGB") || type == chunkType("iCCP") || type == chunkType("sBIT")
        || type == chunkType("pHYs"))
        return Role::Structure;
    return Role::Metadata;
}

// Rows of the same length inflated one after the other: an image's, or an interlace pass's.
struct Pass
{
    qint64 rows = 0, bytes = 0; // each row's bytes with its filter byte
};

// What IHDR says of the image.
struct Header
{
    qint64 width = 0, height = 0;
    int depth = 0, colour = 0;
    bool interlaced = false;

    int channels() const
    {
        static constexpr int kChannels[7] = { 1, 0, 3, 1, 2, 0, 4 };
        return kChannels[colour];
    }
    // The bytes of a row of `pixels`, without its filter byte.
    qint64 rowBytes(qint64 pixels) const { return (pixels * channels() * depth + 7) / 8; }
    // The passes its rows are inflated in: the image's rows; interlaced, Adam7's passes that
    // have pixels.
    QList<Pass> passes() const
    {
        if (!interlaced)
            return { { height, 1 + rowBytes(width) } };
        static constexpr int kXStart[7] = { 0, 4, 0, 2, 0, 1, 0 };
        static constexpr int kXStep[7] = { 8, 8, 4, 4, 2, 2, 1 };
        static constexpr int kYStart[7] = { 0, 0, 4, 0, 2, 0, 1 };
        static constexpr int kYStep[7] = { 8, 8, 8, 4, 4, 2, 2 };
        QList<Pass> r;
        for (int p = 0; p < 7; ++p) {
            const qint64 w = (width - kXStart[p] + kXStep[p] - 1) / kXStep[p];
            const qint64 h = (height - kYStart[p] + kYStep[p] - 1) / kYStep[p];
            if (w > 0 && h > 0)
                r.append({ h, 1 + rowBytes(w) });
        }
        return r;
    }
};

// The inflated bytes the rows of `passes` take, and how many rows they are.
qint64 rowsBytes(const QList<Pass> &passes)
{
    qint64 n = 0;
    for (const Pass &p : passes)
        n += p.rows * p.bytes;
    return n;
}

qint64 rowCount(const QList<Pass> &passes)
{
    qint64 n = 0;
    for (const Pass &p : passes)
        n += p.rows;
    return n;
}

// IHDR's 13 bytes as png_check_IHDR takes them; none when libpng refuses them.
std::optional<Header> readHeader(QByteArrayView d)
{
    const quint32 w = qFromBigEndian<quint32>(d.data());
    const quint32 h = qFromBigEndian<quint32>(d.data() + 4);
    if (w == 0 || h == 0 || w > kMostSide || h > kMostSide)
        return std::nullopt;
    const Header r { w, h, quint8(d[8]), quint8(d[9]), d[12] == 1 };
    // The depths of each colour type: grey, RGB, palette, grey and alpha, RGBA.
    static constexpr int kDepths[7]
        = { 1 | 2 | 4 | 8 | 16, 0, 8 | 16, 1 | 2 | 4 | 8, 8 | 16, 0, 8 | 16 };
    const bool depth = r.depth <= 16 && (r.depth & (r.depth - 1)) == 0;
    if (r.colour > 6 || !depth || (kDepths[r.colour] & r.depth) == 0 || d[10] != 0 || d[11] != 0
        || quint8(d[12]) > 1)
        return std::nullopt;
    return r;
}

// The deflate stream of the IDAT chunks, inflated a piece at a time into a scratch buffer whose
// output is thrown away but for each row's filter type: whether it ends having given the rows'
// bytes exactly, no more, each row of a filter type libpng knows (0 to 4).
class Inflater
{
public:
    enum class State { More, Ended, Damaged };

    explicit Inflater(const QList<Pass> &passes)
        : m_passes(passes)
        , m_need(rowsBytes(passes))
    {
        // The deflate data raw: the zlib header and the Adler-32 of the rows are checked here,
        // as zlib checks them, with a faster checksum.
        if (inflateInit2(&m_z, -15) != Z_OK)
            m_state = State::Damaged;
    }
    ~Inflater() { inflateEnd(&m_z); }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    State state() const { return m_state; }
    // The compressed bytes taken so far.
    qint64 taken() const { return m_taken; }

    // Takes `in` up to the stream's end; how many of its bytes it took. Output past the rows'
    // bytes is not inflated.
    qint64 feed(QByteArrayView in)
    {
        qsizetype i = 0;
        while (m_state == State::More && i < in.size()) {
            if (m_wrapper.size() < 2) { // the zlib header
                m_wrapper += in[i++];
                if (m_wrapper.size() == 2 && !headerHolds())
                    m_state = State::Damaged;
            } else if (!m_deflated) {
                i += inflateFrom(in.sliced(i));
            } else { // the Adler-32 of the rows, after the deflate data
                m_wrapper += in[i++];
                if (m_wrapper.size() == 6)
                    m_state = qFromBigEndian<quint32>(m_wrapper.constData() + 2) == m_adler
                        ? State::Ended
                        : State::Damaged;
            }
        }
        m_taken += i;
        return i;
    }

private:
    // CMF and FLG as zlib takes them: deflate, a window of at most 32 KB, no preset dictionary,
    // their check.
    bool headerHolds() const
    {
        const int cmf = quint8(m_wrapper[0]), flg = quint8(m_wrapper[1]);
        return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0 && !(flg & 0x20);
    }

    // Inflates from `in` to the end of the deflate data; how many of its bytes it took.
    qint64 inflateFrom(QByteArrayView in)
    {
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
        m_z.avail_in = uInt(in.size());
        while (m_state == State::More && !m_deflated && m_z.avail_in > 0) {
            const qint64 room = std::min<qint64>(m_scratch.size(), m_need - m_out + 1);
            m_z.next_out = m_scratch.data();
            m_z.avail_out = uInt(room);
            const int r = inflate(&m_z, Z_NO_FLUSH);
            const qint64 from = m_out, made = room - m_z.avail_out;
            m_out += made;
            m_adler = quint32(libdeflate_adler32(m_adler, m_scratch.data(), size_t(made)));
            if (m_out > m_need || (r != Z_OK && r != Z_STREAM_END) || !filtersHold(from))
                m_state = State::Damaged;
            else if (r == Z_STREAM_END && m_out != m_need)
                m_state = State::Damaged;
            else
                m_deflated = r == Z_STREAM_END;
        }
        return in.size() - qint64(m_z.avail_in);
    }

    // Whether the rows that start in the output from `from` (in the scratch buffer from its
    // start) are of a filter type libpng knows: past 4, it refuses the row.
    bool filtersHold(qint64 from)
    {
        while (m_row < m_out && m_pass < m_passes.size()) {
            if (m_scratch[size_t(m_row - from)] > 4)
                return false;
            m_row += m_passes[m_pass].bytes;
            if (++m_rowOfPass == m_passes[m_pass].rows) {
                ++m_pass;
                m_rowOfPass = 0;
            }
        }
        return true;
    }

    z_stream m_z {};
    std::array<Bytef, 32 * 1024> m_scratch;
    QByteArray m_wrapper; // the zlib header's bytes, then those of the Adler-32 after the data
    bool m_deflated = false; // past the deflate data
    quint32 m_adler = 1; // of the rows inflated
    QList<Pass> m_passes;
    qint64 m_need = 0, m_out = 0, m_taken = 0;
    qsizetype m_pass = 0; // of the next row
    qint64 m_row = 0, m_rowOfPass = 0; // where the next row starts, which row of its pass it is
    State m_state = State::More;
};

class PngWalker final : public Walker
{
public:
    using Walker::Walker;

protected:
    std::optional<Segment> step() override
    {
        if (!m_queue.isEmpty())
            return m_queue.takeFirst();
        if (m_pos == 0)
            return upTo(kSignature, 0, Role::Structure);
        if (m_ended)
            return std::nullopt;
        // A chunk that runs past the bytes, or of a length PNG forbids, is damage: libpng would
        // take its length at its word.
        const QByteArrayView h = at(m_pos, 8);
        if (h.size() < 8)
            return fail();
        const quint32 length = qFromBigEndian<quint32>(h.data());
        const quint32 type = qFromBigEndian<quint32>(h.data() + 4);
        if (length > 0x7FFFFFFFu || qint64(length) > size() - m_pos - 12)
            return fail();
        const bool first = m_pos == kSignature;
        if (first != (type == chunkType("IHDR")) || !isRead(type))
            return fail();
        // libpng refuses a critical chunk whose checksum does not hold (the IDAT chunks' are
        // read as they are inflated).
        if (isCritical(type) && type != kIdat && !checksumHolds(length))
            return fail();
        if (first && !header(length))
            return fail();
        if (type == kIdat)
            return pixels(length);
        // libpng reads the rows from consecutive IDAT chunks: another chunk before the stream's
        // end leaves them short, and IEND before any has no image.
        if (m_data == Data::Inflating || (m_data == Data::Before && type == kIend))
            return fail();
        if (type == kPlte && !palette(length))
            return fail();
        Segment s = upTo(m_pos + 12 + qint64(length), type, role(type));
        if (type == kTrns)
            transparency(length, s);
        m_ended = type == kIend;
        return s;
    }

private:
    // Whether the checksum of the chunk at m_pos, of `length` bytes of data, holds. Past kBound
    // it is not read: such a chunk is more than a picture taken may hold.
    bool checksumHolds(quint32 length)
    {
        if (length > kBound)
            return true;
        quint32 crc = 0;
        for (qint64 p = m_pos + 4, end = m_pos + 8 + length; p < end;) {
            const QByteArrayView in = at(p, std::min(Bytes::kPiece, end - p));
            if (in.isEmpty())
                return false;
            crc = quint32(libdeflate_crc32(crc, in.data(), size_t(in.size())));
            p += in.size();
        }
        const QByteArrayView check = at(m_pos + 8 + length, 4);
        return check.size() == 4 && qFromBigEndian<quint32>(check.data()) == quint32(crc);
    }

    // PLTE, as libpng reads it: false where it refuses it. A second is refused wherever it is;
    // one after the image data ignored; one of grey ignored; one of an image of colour holds
    // whole entries, no more than 256 (else an image of a palette is refused, one of RGB ignores
    // it), and at least one. Entries past what the bit depth indexes are dropped.
    bool palette(quint32 length)
    {
        if (m_palette)
            return false;
        if (m_data != Data::Before)
            return true;
        m_palette = true;
        const Header &h = m_header;
        if (h.colour != 2 && h.colour != 3 && h.colour != 6)
            return true;
        if (length > 3 * 256 || length % 3 != 0)
            return h.colour != 3;
        m_entries = std::min<qint64>(length / 3, h.colour == 3 ? 1 << h.depth : 256);
        // Of RGB, libpng cancels a tRNS chunk before it, yet Qt's reader, seeing it, lays the
        // pixels out as if they had alpha.
        return m_entries > 0 && !(h.colour == 2 && m_transparent);
    }

    // tRNS, as libpng takes it: before the image data, the first it takes, of 2 bytes for grey,
    // of 6 for RGB, of one byte an entry (at most as many as it has) after a palette, its
    // checksum right; any other it ignores. Of 16-bit RGB, Qt's reader would lay the pixels out
    // wrong: the door applies the colour itself, and the decoder is not handed the chunk `s`,
    // nor any tRNS after it before the image data (not handed the first, libpng would take it).
    void transparency(quint32 length, Segment &s)
    {
        const Header &h = m_header;
        if (m_data != Data::Before || m_transparent) {
            s.byDoor = m_decoding.transparent && m_data == Data::Before;
            return;
        }
        const bool fits = h.colour == 0 ? length == 2
            : h.colour == 2             ? length == 6
            : h.colour == 3             ? m_palette && length > 0 && length <= m_entries
                                        : false;
        m_transparent = fits && checksumHolds(length);
        if (m_transparent && h.colour == 2 && h.depth == 16) {
            const QByteArrayView c = at(m_pos + 8, 6);
            s.byDoor = true;
            m_decoding.transparent = QRgba64::fromRgba64(qFromBigEndian<quint16>(c.data()),
                qFromBigEndian<quint16>(c.data() + 2), qFromBigEndian<quint16>(c.data() + 4),
                0xFFFF);
        }
    }

    // IHDR, as libpng checks it.
    bool header(quint32 length)
    {
        const QByteArrayView d = at(m_pos + 8, 13);
        if (length != 13 || d.size() < 13)
            return false;
        const std::optional<Header> h = readHeader(d);
        if (!h)
            return false;
        m_header = *h;
        m_size = QSize(int(h->width), int(h->height));
        m_decoding.pixels = h->width * h->height;
        m_decoding.held = kHeldPerPixel * h->width;
        return true;
    }

    // What Qt's reader (and the door, for 16-bit RGB made transparent) makes of the image, set
    // up as IHDR and the tRNS chunk libpng takes have it: 64-bit pixels of 16-bit colour, or of
    // 16-bit grey made transparent; rows scaled as they are read for 8-bit colour not
    // interlaced. Qt's reader averages such rows without weighing the colours by their alpha, so
    // a picture with an alpha channel is decoded whole and scaled by the door where its whole
    // fits in kMemory.
    void setUpDecoding()
    {
        const Header &h = m_header;
        const bool colour = h.colour == 2 || h.colour == 4 || h.colour == 6;
        m_decoding.format = imageFormat();
        const bool alpha
            = QImage::toPixelFormat(m_decoding.format).alphaUsage() == QPixelFormat::UsesAlpha;
        const bool rows = colour && h.depth == 8 && !h.interlaced
            && (!alpha || imageBytes(m_size, m_decoding.format) > kMemory);
        m_decoding.scaling = rows ? Scaling::Rows : Scaling::None;
    }

    // The format of the image Qt's reader makes: grey of 1, 8 or 16 bits as such, palettes
    // and other grey indexed; colour of 8 bits as 32-bit RGB, of 16 as 64-bit; transparency as
    // an alpha channel.
    QImage::Format imageFormat() const
    {
        const Header &h = m_header;
        switch (h.colour) {
        case 0:
            if (m_transparent)
                return h.depth == 16 ? QImage::Format_RGBA64 : QImage::Format_Indexed8;
            return h.depth == 16 ? QImage::Format_Grayscale16
                : h.depth == 8   ? QImage::Format_Grayscale8
                : h.depth == 1   ? QImage::Format_Mono
                                 : QImage::Format_Indexed8;
        case 3:
            return h.depth == 1 ? QImage::Format_Mono : QImage::Format_Indexed8;
        case 2:
            if (h.depth == 16)
                return m_transparent ? QImage::Format_RGBA64 : QImage::Format_RGBX64;
            return m_transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        default:
            return h.depth == 16 ? QImage::Format_RGBA64 : QImage::Format_ARGB32;
        }
    }

    // Whether what the header says decoding costs is within the limits: a picture past them
    // is not taken whatever its stream, which is then not inflated.
    bool readable() const { return withinLimits(m_size, m_decoding, m_mostPixels); }

    // At the first IDAT chunk; false when libpng refuses it there: an image of a palette needs
    // one before.
    bool startData()
    {
        if (m_header.colour == 3 && !m_palette)
            return false;
        setUpDecoding();
        if (!readable()) {
            m_data = Data::Unread;
            return true;
        }
        m_data = Data::Inflating;
        const QList<Pass> passes = m_header.passes();
        const qint64 need = rowsBytes(passes);
        m_inflater = std::make_unique<Inflater>(passes);
        // Literals of 9 bits at the most, a stored block's header or a flush each row (writers
        // may flush each row of every pass), and headers, generously: empty blocks cost
        // nothing to emit, and would take a decoder through any amount of them.
        m_mostTaken = need + need / 8 + kPerRow * rowCount(passes) + 64 * 1024;
        return true;
    }

    std::optional<Segment> pixels(quint32 length);

    // Where the walk is in the image data.
    enum class Data {
        Before, // no IDAT chunk yet
        Inflating, // in the IDAT chunks, before the stream's end
        Ended, // past the stream's end
        Unread, // the IDAT chunks of a picture past the limits, not inflated
    };

    Header m_header;
    bool m_palette = false; // a PLTE chunk before the first IDAT
    qint64 m_entries = 0; // its entries as libpng keeps them
    bool m_transparent = false; // a tRNS chunk libpng takes
    Data m_data = Data::Before;
    std::unique_ptr<Inflater> m_inflater; // while Inflating and after
    qint64 m_mostTaken = 0; // the compressed bytes the stream may take
    QList<Segment> m_queue; // segments read ahead
    bool m_ended = false;
};

// An IDAT chunk. Its data is inflated up to the stream's end, its checksum checked when it is
// handed on whole; what follows that end (the rest of the chunk, IDAT chunks after it,
// consecutive or not) is pixel data no decoder reads, and is left: the chunk holding the end is
// written anew as a chunk of its data up to there.
std::optional<Segment> PngWalker::pixels(quint32 length)
{
    const qint64 data = m_pos + 8, end = data + length;
    if (m_data == Data::Before && !startData())
        return fail();
    if (m_data != Data::Inflating)
        return upTo(end + 4, kIdat, m_data == Data::Ended ? Role::Left : Role::Pixels);
    quint32 crc = quint32(libdeflate_crc32(0, "IDAT", 4));
    qint64 p = data;
    while (p < end && m_inflater->state() == Inflater::State::More) {
        const QByteArrayView in = at(p, std::min(Bytes::kPiece, end - p));
        if (in.isEmpty())
            return fail();
        const qint64 n = m_inflater->feed(in);
        crc = quint32(libdeflate_crc32(crc, in.data(), size_t(n)));
        p += n;
        if (m_inflater->state() == Inflater::State::Damaged || m_inflater->taken() > m_mostTaken)
            return fail();
    }
    if (m_inflater->state() == Inflater::State::Ended)
        m_data = Data::Ended;
    if (p == end) {
        const QByteArrayView check = at(end, 4);
        if (check.size() < 4 || qFromBigEndian<quint32>(check.data()) != quint32(crc))
            return fail();
        return upTo(end + 4, kIdat, Role::Pixels);
    }
    QByteArray header(8, '\0'), check(4, '\0');
    qToBigEndian<quint32>(quint32(p - data), header.data());
    qToBigEndian<quint32>(kIdat, header.data() + 4);
    qToBigEndian<quint32>(quint32(crc), check.data());
    m_queue = {
        { m_pos, data, kIdat, Role::Left, {} },
        { data, p, kIdat, Role::Pixels, {} },
        { p, p, kIdat, Role::Pixels, check },
        { p, end + 4, kIdat, Role::Left, {} },
    };
    return Segment { m_pos, m_pos, kIdat, Role::Pixels, header };
}

} // namespace

std::unique_ptr<Walker> pngWalker(Bytes &bytes)
{
    return std::make_unique<PngWalker>(bytes);
}

} // namespace image
