/*
 * Decodes a picture's bytes with Qt's reader for the walked format, feeding it a StreamDevice that
 * produces the walk's stream a segment at a time instead of the raw bytes. ImageReader::open walks
 * the bytes once, swapping an icon for its PNG when one is found. read() checks that the walk took
 * the picture and picks a size. It then either decodes whole and patches the result (palette, GIF
 * margin, transparency, downscale) or lets the decoder scale. StreamDevice tracks the offset
 * within the current segment and where that segment starts in the stream, and a backward seek past
 * that start rebuilds the segments from the beginning.
 */
#include "platform/image/image_reader.h"

#include "platform/image/image_scale.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace image {

// m_segments is built from *m_bytes, so m_bytes must come first in the header's member order.
// Unbuffered, so QIODevice reads no further ahead than the decoder asks.
StreamDevice::StreamDevice(std::unique_ptr<Bytes> bytes, qint64 length)
    : m_bytes(std::move(bytes))
    , m_segments(std::make_unique<Segments>(*m_bytes))
    , m_length(length)
{
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

StreamDevice::~StreamDevice() = default;

namespace {

qint64 lengthOf(const Segment &s)
{
    // A segment carries either bytes written by the walk or the range [from, to) of the source;
    // from 10 to 30 gives 20.
    return s.written.isEmpty() ? s.to - s.from : s.written.size();
}

} // namespace

bool StreamDevice::nextPiece()
{
    // Segments that are not decoded() are skipped, and the new piece starts at the current stream
    // position.
    while (std::optional<Segment> s = m_segments->next()) {
        if (s->decoded()) {
            m_start = m_position;
            m_piece = *std::move(s);
            m_read = 0;
            return true;
        }
    }
    return false;
}

qint64 StreamDevice::readData(char *data, qint64 maxSize)
{
    qint64 n = 0;
    // When the piece is used up, the next one is taken. Otherwise it copies at most the rest of
    // the piece: with maxSize 100, a piece of 30 and m_read 10, want is 20.
    while (n < maxSize && m_position < m_length) {
        if (m_read == lengthOf(m_piece) && !nextPiece())
            break;
        const qint64 want = std::min(maxSize - n, lengthOf(m_piece) - m_read);
        const QByteArrayView b = m_piece.written.isEmpty()
            ? m_bytes->at(m_piece.from + m_read, want)
            : QByteArrayView(m_piece.written).sliced(m_read, want);
        // Fewer source bytes than the segment names ends the read early with a partial count.
        if (b.isEmpty()) // a file that shrank
            break;
        std::memcpy(data + n, b.data(), size_t(b.size()));
        n += b.size();
        m_read += b.size();
        m_position += b.size();
    }
    return n;
}

bool StreamDevice::seek(qint64 pos)
{
    // QIODevice::seek checks the position and updates pos(); moveTo then moves the segment walk to
    // match.
    if (!QIODevice::seek(pos))
        return false;
    moveTo(pos);
    return true;
}

void StreamDevice::moveTo(qint64 pos)
{
    if (pos < m_start) { // from the start again
        m_segments = std::make_unique<Segments>(*m_bytes);
        m_piece = Segment();
        m_read = m_start = m_position = 0;
    }
    // A piece of 20 with m_read 15, moved forward 12, gives m_read 27. The loop backs off the 7
    // past its end, takes the next piece, and sets m_read to 7.
    m_read += pos - m_position; // within the current piece, either way
    m_position = pos;
    while (m_read > lengthOf(m_piece)) {
        const qint64 past = m_read - lengthOf(m_piece);
        m_position -= past;
        m_read -= past;
        if (!nextPiece()) // past the end: reads give nothing
            return;
        m_read = past;
        m_position += past;
    }
}

ImageReader::ImageReader(QByteArrayView bytes)
{
    open(std::make_unique<MemoryBytes>(bytes));
}

ImageReader::ImageReader(const QFile &file)
{
    open(std::make_unique<FileBytes>(file.handle()));
}

ImageReader::ImageReader(std::unique_ptr<Bytes> bytes, qint64 mostPixels)
{
    open(std::move(bytes), mostPixels);
}

ImageReader::~ImageReader() = default;

namespace {

const char *qtFormat(Format f)
{
    switch (f) {
    case Format::Png:
        return "png";
    case Format::Jpeg:
        return "jpeg";
    case Format::Gif:
        return "gif";
    case Format::Bmp:
        return "bmp";
    case Format::Ico:
        return "ico";
    case Format::Other:
        break;
    }
    return "";
}

} // namespace

void ImageReader::open(std::unique_ptr<Bytes> bytes, qint64 mostPixels)
{
    // Only the first 8 bytes decide the format; an icon is replaced by its PNG only when pngOfIcon
    // finds one.
    if (formatOf(bytes->at(0, 8)) == Format::Ico)
        if (std::unique_ptr<Bytes> png = pngOfIcon(*bytes))
            bytes = std::move(png);
    m_walk = image::walk(*bytes, mostPixels);
    m_bytes = std::move(bytes);
}

QImage ImageReader::read(QSize scaled, bool within)
{
    // Every early return reports invalid data; a decoded image leaves UnknownError.
    m_error = QImageReader::InvalidDataError;
    if (!taken())
        return {};
    const QSize size = readSize(m_walk, scaled, within);
    if (size.isEmpty())
        return {};
    StreamDevice device(m_bytes->window(0, m_bytes->size()), m_walk.stream);
    QImageReader reader;
    // The format is fixed from the walk rather than sniffed from the stream.
    reader.setAutoDetectImageFormat(false);
    reader.setFormat(qtFormat(m_walk.format));
    reader.setDevice(&device);
    QImage image;
    // The palette is completed before anything else reads pixels, and scaling comes last so
    // transparency is applied at full size.
    if (m_walk.decoding.scaling == Scaling::None) {
        // Decoded whole, its palette made whole, then scaled without a converted copy.
        image = m_walk.decoding.undrawn ? readCleared(reader) : reader.read();
        completePalette(image);
        drawMargin(image);
        if (m_walk.decoding.transparent)
            makeTransparent(image, *m_walk.decoding.transparent);
        if (!image.isNull() && size != image.size())
            image = scaledDown(std::move(image), size);
    } else {
        if (size != m_walk.size)
            reader.setScaledSize(size);
        image = reader.read();
    }
    m_error = image.isNull() ? reader.error() : QImageReader::UnknownError;
    return image;
}

void ImageReader::drawMargin(QImage &image) const
{
    const QRect frame = m_walk.decoding.frame;
    if (frame.isEmpty() || image.isNull() || image.depth() != 32)
        return;
    // In an image without alpha, the margin colour is forced opaque.
    const QRgb margin
        = image.hasAlphaChannel() ? m_walk.decoding.margin : (m_walk.decoding.margin | 0xFF000000u);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const bool in = y >= frame.top() && y <= frame.bottom();
        for (int x = 0; x < image.width(); ++x)
            if (!in || x < frame.left() || x > frame.right())
                line[x] = margin;
    }
}

void ImageReader::completePalette(QImage &image)
{
    const QImage::Format f = image.format();
    if (f != QImage::Format_Indexed8 && f != QImage::Format_Mono && f != QImage::Format_MonoLSB)
        return;
    // Mono formats hold indices 0 and 1, so they need two entries. Indexed8 scans for its largest
    // index: index 5 with a 4-colour table resizes it to 6, padded with the first colour.
    int top = 1;
    if (f == QImage::Format_Indexed8) {
        top = 0;
        for (int y = 0; y < image.height(); ++y) {
            const uchar *line = image.constScanLine(y);
            top = std::max<int>(top, *std::max_element(line, line + image.width()));
        }
    }
    QList<QRgb> table = image.colorTable();
    if (top < table.size())
        return;
    if (table.isEmpty()) { // as Qt converts an image of no palette: grey
        for (int i = 0; i <= top; ++i)
            table << qRgb(i, i, i);
    } else {
        table.resize(top + 1, table.first());
    }
    image.setColorTable(table);
}

void ImageReader::makeTransparent(QImage &image, QRgba64 colour)
{
    // Only RGBX64 is handled, and pixels match on red, green and blue alone.
    if (image.format() != QImage::Format_RGBX64)
        return;
    // Its pixels are opaque: RGBA64 is the same bytes.
    image.reinterpretAsFormat(QImage::Format_RGBA64);
    for (int y = 0; y < image.height(); ++y) {
        QRgba64 *line = reinterpret_cast<QRgba64 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x].red() == colour.red() && line[x].green() == colour.green()
                && line[x].blue() == colour.blue())
                line[x].setAlpha(0);
    }
}

QImage ImageReader::readCleared(QImageReader &reader)
{
    // Made here, the image escapes Qt's allocation limit: it is held to it here.
    const QImage::Format format = reader.imageFormat();
    // The limit is checked before the image is allocated.
    if (imageBytes(m_walk.size, format) > kMemory)
        return {};
    QImage image(m_walk.size, format);
    if (image.isNull())
        return {};
    // Zero bytes make undrawn pixels index 0, or fully transparent black.
    image.fill(0);
    // Qt's readers draw into an image of their size and format that they are handed.
    const uchar *bits = image.constBits();
    // If the reader replaced the buffer, the result is not the cleared image, so it is rejected.
    if (!reader.read(&image) || image.constBits() != bits)
        return {};
    return image;
}

} // namespace image
