#include "platform/image/image_structure.h"

#include "platform/image/image_scale.h"
#include "platform/image/image_walker.h"

#include <algorithm>
#include <cmath>

namespace image {

namespace {

const QByteArrayView kPngSignature("\x89PNG\r\n\x1a\n", 8);

} // namespace

Format formatOf(QByteArrayView start)
{
    const auto at = [&](qsizetype i) { return i < start.size() ? int(quint8(start[i])) : -1; };
    if (start.startsWith(kPngSignature))
        return Format::Png;
    if (at(0) == 0xFF && at(1) == 0xD8)
        return Format::Jpeg;
    if (start.startsWith("GIF87a") || start.startsWith("GIF89a"))
        return Format::Gif;
    if (start.startsWith("BM"))
        return Format::Bmp;
    // An icon's (1) or a cursor's (2) directory of at least one image.
    if (at(0) == 0 && at(1) == 0 && (at(2) == 1 || at(2) == 2) && at(3) == 0
        && (at(4) > 0 || at(5) > 0))
        return Format::Ico;
    return Format::Other;
}

int Walker::byte(qint64 i)
{
    const QByteArrayView b = m_bytes.at(i, 1);
    return b.isEmpty() ? -1 : int(quint8(b[0]));
}

std::optional<Segment> Walker::next()
{
    if (!m_ended) {
        std::optional<Segment> s = step();
        // A walker moves on, or adds bytes of its own.
        if (s
            && (s->from != m_pos || s->to < s->from || s->to > size()
                || (s->to == s->from && s->written.isEmpty())))
            s = fail();
        if (s) {
            m_pos = s->to;
            return s;
        }
        m_ended = true;
    }
    if (m_pos >= size())
        return std::nullopt;
    const Segment rest { m_pos, size(), 0, Role::Left, {} };
    m_pos = size();
    return rest;
}

namespace {

// Bytes of no format taken: one segment the walk leaves.
class Refused final : public Walker
{
public:
    using Walker::Walker;

protected:
    std::optional<Segment> step() override { return fail(); }
};

} // namespace

Segments::Segments(Bytes &bytes, qint64 mostPixels)
    : m_format(formatOf(bytes.at(0, kPngSignature.size())))
{
    switch (m_format) {
    case Format::Png:
        m_walker = pngWalker(bytes);
        break;
    case Format::Jpeg:
        m_walker = jpegWalker(bytes);
        break;
    case Format::Gif:
        m_walker = gifWalker(bytes);
        break;
    case Format::Bmp:
        m_walker = bmpWalker(bytes);
        break;
    case Format::Ico:
        m_walker = icoWalker(bytes);
        break;
    case Format::Other:
        m_walker = std::make_unique<Refused>(bytes);
        break;
    }
    m_walker->setMostPixels(mostPixels);
}

Segments::~Segments() = default;

std::optional<Segment> Segments::next()
{
    return m_walker->next();
}

bool Segments::damaged() const
{
    return m_format == Format::Other || m_walker->damaged();
}

QSize Segments::size() const
{
    return m_walker->pixelSize();
}

const Decoding &Segments::decoding() const
{
    return m_walker->decoding();
}

namespace {

qint64 area(QSize s)
{
    return qint64(s.width()) * qint64(s.height());
}

} // namespace

QSize madeSize(const Walk &w, QSize read)
{
    switch (w.decoding.scaling) {
    case Scaling::None:
        break;
    case Scaling::Jpeg: {
        // Qt's reader asks libjpeg for m/8 of the size, m the least eighth not below `read`.
        const double f = std::min(double(w.size.width()) / std::max(read.width(), 1),
            double(w.size.height()) / std::max(read.height(), 1));
        const qint64 m = std::clamp(qint64(std::ceil(8 / f)), qint64(1), qint64(8));
        return QSize(int((w.size.width() * m + 7) / 8), int((w.size.height() * m + 7) / 8));
    }
    case Scaling::Rows:
        if (!read.isEmpty() && read.width() <= w.size.width() && read.height() <= w.size.height())
            return read;
        break;
    }
    return w.size;
}

namespace {

// What a read of `w` at `read` holds, a part at a time: the image its decoder makes, Qt's
// converted copy of it where it makes one, and the scaled image.
struct Parts
{
    qint64 image = 0, converted = 0, scaled = 0, rows = 0;
};

Parts parts(const Walk &w, QSize read)
{
    const QSize m = madeSize(w, read);
    Parts p;
    p.image = imageBytes(m, w.decoding.format);
    if (read == m)
        return p;
    // Qt's smooth scaling makes a JPEG's image RGB32, converting one of grey first; the door
    // scales other images in their format or turned into premultiplied in place, or converts a
    // source row at a time (image_scale.h).
    p.scaled = imageBytes(read,
        w.decoding.scaling == Scaling::None ? scaledFormat(w.decoding.format)
                                            : QImage::Format_RGB32);
    if (w.decoding.scaling == Scaling::Jpeg && w.decoding.format != QImage::Format_RGB32)
        p.converted = imageBytes(m, QImage::Format_RGB32);
    // The scalers' tables and sums, and a band of 64 K rows' pixels converted.
    p.rows = 64 * (qint64(read.width()) + read.height()) + 256 * 1024;
    return p;
}

} // namespace

qint64 imageBytes(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return 0;
    // Qt's readers count a pixel as 4 bytes at least, whatever the format they make.
    const qint64 bits = std::max(32, int(QImage::toPixelFormat(format).bitsPerPixel()));
    return qint64(size.width()) * bits / 8 * size.height();
}

bool withinLimits(QSize size, const Decoding &d, qint64 mostPixels)
{
    if (size.isEmpty() || d.pixels > std::min(mostPixels, kPixels) || d.blocks > kBlocks
        || d.held > kHeld)
        return false;
    Walk w;
    w.size = size;
    w.decoding = d;
    // The smallest image its decoder makes: a JPEG's eighth, a row scaler's pixel, else whole.
    return imageBytes(madeSize(w, QSize(1, 1)), d.format) <= kMemory;
}

bool Walk::taken() const
{
    return !damaged && structure <= kBound && withinLimits(size, decoding, mostPixels);
}

qint64 memory(const Walk &w, QSize read)
{
    const Parts p = parts(w, read);
    return w.decoding.held + p.image + p.converted + p.scaled + p.rows;
}

bool fits(const Walk &w, QSize read)
{
    const Parts p = parts(w, read);
    return p.image <= kMemory && p.converted <= kMemory && p.scaled <= kMemory;
}

QSize readSize(const Walk &w, QSize box, bool within)
{
    if (box.isEmpty() || box == w.size) {
        if (fits(w, w.size) || !within)
            return fits(w, w.size) ? w.size : QSize();
        box = w.size;
    }
    QSize s = box;
    // A tenth smaller at a time: the eighths a JPEG decodes at change in steps.
    while (!fits(w, s) && (s.width() > 1 || s.height() > 1))
        s = QSize(std::max(1, s.width() - std::max(1, s.width() / 10)),
            std::max(1, s.height() - std::max(1, s.height() / 10)));
    return fits(w, s) ? s : QSize();
}

Kept kept(const Walk &w)
{
    if (w.structure + w.metadata > kBound)
        return Kept::Stream;
    return w.asIs ? Kept::AsIs : Kept::WithMetadata;
}

Walk walk(Bytes &picture, qint64 mostPixels)
{
    Walk w;
    w.mostPixels = std::min(mostPixels, kPixels);
    Segments segments(picture, w.mostPixels);
    w.format = segments.format();
    bool leftBefore = false; // bytes of no role since the last segment handed on
    bool written = false;
    qint64 byDoor = 0;
    while (const std::optional<Segment> s = segments.next()) {
        const qint64 n = s->written.isEmpty() ? s->to - s->from : s->written.size();
        byDoor += s->byDoor ? n : 0;
        switch (s->role) {
        case Role::Pixels:
        case Role::Structure:
            (s->role == Role::Structure ? w.structure : w.stream) += n;
            written = written || !s->written.isEmpty() || leftBefore;
            w.end = s->to;
            break;
        case Role::Metadata:
            w.metadata += s->to - s->from;
            break;
        case Role::Left:
            leftBefore = true;
            break;
        }
    }
    w.stream += w.structure - byDoor;
    w.damaged = segments.damaged();
    w.size = segments.size();
    w.asIs = !w.damaged && !written;
    w.decoding = segments.decoding();
    w.decoding.pixels = std::max(w.decoding.pixels, area(w.size));
    return w;
}

Walk walk(QByteArrayView picture, qint64 mostPixels)
{
    MemoryBytes b(picture);
    return walk(b, mostPixels);
}

namespace {

// Writes the segments `written` takes.
void writeSegments(Bytes &picture, const std::function<void(QByteArrayView)> &write,
    const std::function<bool(const Segment &)> &written)
{
    Segments segments(picture);
    while (const std::optional<Segment> s = segments.next()) {
        if (!written(*s))
            continue;
        if (!s->written.isEmpty()) {
            write(s->written);
            continue;
        }
        for (qint64 p = s->from; p < s->to;) {
            const QByteArrayView v = picture.at(p, s->to - p);
            if (v.isEmpty())
                return;
            write(v);
            p += v.size();
        }
    }
}

} // namespace

void writeStream(Bytes &picture, const std::function<void(QByteArrayView)> &write, bool metadata)
{
    writeSegments(picture, write,
        [&](const Segment &s) { return s.handedOn() || (metadata && s.role == Role::Metadata); });
}

void writeDecoded(Bytes &picture, const std::function<void(QByteArrayView)> &write)
{
    writeSegments(picture, write, [](const Segment &s) { return s.decoded(); });
}

qint64 pictureEnd(Bytes &picture)
{
    const Walk w = walk(picture);
    return w.damaged ? picture.size() : w.end;
}

qsizetype pictureEnd(QByteArrayView picture)
{
    MemoryBytes b(picture);
    return qsizetype(pictureEnd(b));
}

} // namespace image
