#include "platform/image/image_scale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace image {

namespace {

// Where new pixel `i` of a side of `to` lies over the `from` old ones: the old pixels it
// covers, from `first` to before `last`, and the part of old pixel `k` it covers.
struct Span
{
    double a = 0, b = 0, step = 1;
    int first = 0, last = 0;

    Span(int from, int to, int i)
        : a(i * double(from) / to)
        , b(std::min(double(from), (i + 1) * double(from) / to))
        , step(double(from) / to)
        , first(std::min(from - 1, int(std::floor(a))))
        , last(std::max(first + 1, std::min(from, int(std::ceil(b)))))
    {
    }
    float weight(int k) const
    {
        return float((std::min(b, double(k + 1)) - std::max(a, double(k))) / step);
    }
};

} // namespace

ConvertedRows::ConvertedRows(const QImage &source, QImage::Format format)
    : m_source(source)
    , m_format(format)
    , m_band(std::max(1, kPixels / std::max(1, source.width())))
{
}

const uchar *ConvertedRows::row(int y)
{
    if (y < m_from || y >= m_from + m_converted.height()) {
        m_converted = QImage();
        m_from = y;
        const int n = std::min(m_band, m_source.height() - y);
        QImage band(m_source.constScanLine(y), m_source.width(), n, m_source.bytesPerLine(),
            m_source.format());
        if (m_source.colorCount() > 0)
            band.setColorTable(m_source.colorTable());
        m_converted = band.convertToFormat(m_format);
        if (m_converted.isNull())
            return nullptr;
    }
    return m_converted.constScanLine(y - m_from);
}

namespace {

// The premultiplied twin of a format Qt's smooth scaling reads as it is, turned into in place.
QImage::Format premultiplied(QImage::Format f)
{
    switch (f) {
    case QImage::Format_ARGB32:
        return QImage::Format_ARGB32_Premultiplied;
    case QImage::Format_RGBA64:
        return QImage::Format_RGBA64_Premultiplied;
    default:
        return f;
    }
}

} // namespace

bool scaledByQt(QImage::Format f)
{
    switch (premultiplied(f)) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64_Premultiplied:
        return true;
    default:
        return false;
    }
}

QImage::Format scaledFormat(QImage::Format f)
{
    if (scaledByQt(f))
        return premultiplied(f);
    return QImage::Format_ARGB32_Premultiplied; // or RGB32, of as many bytes
}

namespace {

// `image` in the premultiplied twin of its format, in its place. Of 16-bit RGBA, premultiplied
// here: Qt 6.4's conversion squares the alpha.
void makePremultiplied(QImage &image)
{
    if (image.format() != QImage::Format_RGBA64) {
        image.convertTo(premultiplied(image.format()));
        return;
    }
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgba64 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = line[x].premultiplied();
    }
    image.reinterpretAsFormat(QImage::Format_RGBA64_Premultiplied);
}

} // namespace

QImage scaledDown(QImage source, QSize size)
{
    if (source.isNull() || size.isEmpty())
        return {};
    if (scaledByQt(source.format()))
        makePremultiplied(source);
    if (size.width() > source.width() || size.height() > source.height()
        || scaledByQt(source.format()))
        return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const bool alpha = source.hasAlphaChannel();
    QImage out(size, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return {};
    std::vector<Span> across;
    across.reserve(size_t(size.width()));
    for (int x = 0; x < size.width(); ++x)
        across.emplace_back(source.width(), size.width(), x);
    ConvertedRows rows(source, QImage::Format_ARGB32_Premultiplied);
    // The new row being summed, four channels a pixel.
    std::vector<float> sum(size_t(size.width()) * 4);
    for (int y = 0; y < size.height(); ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const Span down(source.height(), size.height(), y);
        for (int k = down.first; k < down.last; ++k) {
            const auto *px = reinterpret_cast<const QRgb *>(rows.row(k));
            if (!px)
                return {};
            const float wy = down.weight(k);
            for (int x = 0; x < size.width(); ++x) {
                const Span &h = across[size_t(x)];
                float a = 0, r = 0, g = 0, b = 0;
                for (int j = h.first; j < h.last; ++j) {
                    const float w = h.weight(j);
                    const QRgb p = px[j];
                    a += w * float(qAlpha(p));
                    r += w * float(qRed(p));
                    g += w * float(qGreen(p));
                    b += w * float(qBlue(p));
                }
                float *s = &sum[size_t(x) * 4];
                s[0] += wy * a;
                s[1] += wy * r;
                s[2] += wy * g;
                s[3] += wy * b;
            }
        }
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const float *s = &sum[size_t(x) * 4];
            const auto c = [](float f) { return std::clamp(int(std::lround(f)), 0, 255); };
            const int a = alpha ? c(s[0]) : 255;
            line[x] = qRgba(std::min(c(s[1]), a), std::min(c(s[2]), a), std::min(c(s[3]), a), a);
        }
    }
    out.setDotsPerMeterX(source.dotsPerMeterX());
    out.setDotsPerMeterY(source.dotsPerMeterY());
    return out;
}

} // namespace image
