#include "platform/image/image_work.h"

#include <algorithm>
#include <limits>

namespace image {

namespace {

qint64 area(QSize s)
{
    return s.isEmpty() ? 0 : qint64(s.width()) * s.height();
}

// What a pixel of an image made in `format` costs: its decoder's work and Qt's conversions
// beyond the pixel data it inflates or decodes, and the bytes of pixel data a row decoder
// inflates it from, in eighths of a byte.
struct PixelCost
{
    qint64 work, rawEighths;
};

PixelCost pixelCost(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return { 1, 1 };
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
        return { 16, 8 };
    case QImage::Format_Grayscale16:
        return { 30, 16 };
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return { 100, 64 };
    default:
        return { 50, 32 };
    }
}

// Inflating, unfiltering and checking a byte of a PNG's rows.
constexpr qint64 kRawByte = 3;
// A GIF's pixel: its LZW codes counted by the walk, decoded and drawn on the screen by Qt's
// reader.
constexpr qint64 kGifWalk = 4, kGifPixel = 45;
// A JPEG's block through its scans (entropy decoding, dequantising, the inverse DCT), and a
// byte of its entropy-coded data, Huffman or arithmetic; a progressive DC scan's block the walk
// decodes.
constexpr qint64 kJpegBlock = 80, kHuffmanByte = 60, kArithmeticByte = 250, kJpegWalkBlock = 8;
// A JPEG pixel's colour conversion: grey, YCbCr and CMYK to RGB.
qint64 jpegPixel(int components)
{
    return components <= 1 ? 2 : components == 4 ? 40 : 32;
}
// A source pixel the door's scaler or Qt's smooth scaling goes through.
constexpr qint64 kScaledPixel = 10;
// The most work any pixel costs a format's walk.
constexpr qint64 kPngWalkPixel = 64 * kRawByte / 8, kJpegWalkPixel = 1;

qint64 saturated(double v)
{
    return v >= double(std::numeric_limits<qint64>::max() / 2)
        ? std::numeric_limits<qint64>::max() / 2
        : qint64(v);
}

} // namespace

qint64 walkWork(const Walk &w)
{
    const Decoding &d = w.decoding;
    switch (w.format) {
    case Format::Png:
    case Format::Ico:
        return saturated(double(d.pixels) * pixelCost(d.format).rawEighths * kRawByte / 8)
            + w.stream;
    case Format::Gif:
        return saturated(double(d.pixels) * kGifWalk) + w.stream;
    case Format::Jpeg:
        return w.stream + (d.held > 0 ? saturated(double(d.blocks) * kJpegWalkBlock) : 0);
    case Format::Bmp:
    case Format::Other:
        break;
    }
    return w.stream;
}

qint64 readWork(const Walk &w, QSize read)
{
    const Decoding &d = w.decoding;
    const QSize whole = w.size;
    if (read.isEmpty())
        read = whole;
    const QSize made = madeSize(w, read);
    const double scaled = made == read ? 0 : double(area(made)) * kScaledPixel;
    if (w.format == Format::Jpeg) {
        const double bytes = double(w.stream) * (d.arithmetic ? kArithmeticByte : kHuffmanByte);
        return saturated(double(d.blocks) * kJpegBlock + bytes
            + double(area(made)) * jpegPixel(d.components) + scaled);
    }
    // Other decoders go through every pixel, whatever size is asked.
    const PixelCost cost = pixelCost(d.format);
    double work = double(d.pixels) * (w.format == Format::Gif ? kGifPixel : cost.work);
    if (w.format == Format::Png || w.format == Format::Ico)
        work += double(d.pixels) * cost.rawEighths * kRawByte / 8;
    return saturated(work + double(w.stream) + scaled);
}

qint64 mostPixels(Format format, qint64 work)
{
    switch (format) {
    case Format::Png:
    case Format::Ico:
        return work / kPngWalkPixel;
    case Format::Gif:
        return work / kGifWalk;
    case Format::Jpeg:
        return work / kJpegWalkPixel;
    case Format::Bmp:
    case Format::Other:
        break;
    }
    return kPixels;
}

void Meter::pay(qint64 bytes)
{
    if (bytes <= 0)
        return;
    m_paid += bytes;
    const qint64 most = std::numeric_limits<qint64>::max() / 4;
    m_allowance
        = bytes > (most - m_allowance) / kWorkPerByte ? most : m_allowance + bytes * kWorkPerByte;
}

void Meter::spendWalk(const Walk &w)
{
    spend(w.decoding.pixels <= w.mostPixels ? walkWork(w) : w.stream);
}

bool Meter::charge(qint64 work)
{
    if (work < 0 || work > left())
        return false;
    m_spent += work;
    return true;
}

qint64 Meter::mostPixels(QByteArrayView start) const
{
    const QByteArrayView first = start.first(std::min<qsizetype>(8, start.size()));
    return std::min(kPixels, image::mostPixels(formatOf(first), left()));
}

} // namespace image
