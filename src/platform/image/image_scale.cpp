#include "platform/image/image_scale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace image {

namespace {

// Where new pixel `i` of a side of `to` lies over the `from` old ones: the old pixels it
// covers, from `first` to before `last`, and the part of each it covers, in new pixels: `head`
// of the first, `tail` of the last (when more than one), `inner` of each between.
struct Span
{
    int first = 0, last = 0;
    float head = 0, tail = 0, inner = 0;

    Span() = default;
    Span(int from, int to, int i)
    {
        const double step = double(from) / to;
        const double a = i * step, b = std::min(double(from), (i + 1) * step);
        first = std::min(from - 1, int(std::floor(a)));
        last = std::max(first + 1, std::min(from, int(std::ceil(b))));
        const auto part = [&](int k) {
            return float((std::min(b, double(k + 1)) - std::max(a, double(k))) / step);
        };
        head = part(first);
        tail = part(last - 1);
        inner = float(1 / step);
    }
    float weight(int k) const { return k == first ? head : k == last - 1 ? tail : inner; }
};

// A row of premultiplied pixels reduced across to the new width: each new pixel the weighted
// sum of the old ones it covers, four channels (A, R, G, B). The old pixels between the first
// and the last are summed exactly, as integers, and weighed once.
void reduceRow(const QRgb *px, const std::vector<Span> &across, float *out)
{
    for (const Span &h : across) {
        const QRgb f = px[h.first];
        float a = h.head * float(qAlpha(f)), r = h.head * float(qRed(f));
        float g = h.head * float(qGreen(f)), b = h.head * float(qBlue(f));
        if (h.last - h.first > 1) {
            qint64 ia = 0, ir = 0, ig = 0, ib = 0;
            for (int j = h.first + 1; j < h.last - 1; ++j) {
                const QRgb p = px[j];
                ia += qAlpha(p);
                ir += qRed(p);
                ig += qGreen(p);
                ib += qBlue(p);
            }
            const QRgb t = px[h.last - 1];
            a += h.inner * float(ia) + h.tail * float(qAlpha(t));
            r += h.inner * float(ir) + h.tail * float(qRed(t));
            g += h.inner * float(ig) + h.tail * float(qGreen(t));
            b += h.inner * float(ib) + h.tail * float(qBlue(t));
        }
        out[0] = a;
        out[1] = r;
        out[2] = g;
        out[3] = b;
        out += 4;
    }
}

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

// `source` averaged down to `size`: each new pixel the mean of the area it covers.
QImage averaged(const QImage &source, QSize size)
{
    const bool alpha = source.hasAlphaChannel();
    QImage out(size, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return {};
    std::vector<Span> across(size_t(size.width()));
    for (int x = 0; x < size.width(); ++x)
        across[size_t(x)] = Span(source.width(), size.width(), x);
    ConvertedRows rows(source, QImage::Format_ARGB32_Premultiplied);
    // The new row being summed, and old row `reduced` reduced across (the last of a new row
    // is often the first of the next): four channels a pixel.
    std::vector<float> sum(size_t(size.width()) * 4), line(sum.size());
    int reduced = -1;
    for (int y = 0; y < size.height(); ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const Span down(source.height(), size.height(), y);
        for (int k = down.first; k < down.last; ++k) {
            if (k != reduced) {
                const auto *px = reinterpret_cast<const QRgb *>(rows.row(k));
                if (!px)
                    return {};
                reduceRow(px, across, line.data());
                reduced = k;
            }
            const float wy = down.weight(k);
            for (size_t i = 0; i < sum.size(); ++i)
                sum[i] += wy * line[i];
        }
        auto *to = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const float *s = &sum[size_t(x) * 4];
            const auto c = [](float f) { return std::clamp(int(std::lround(f)), 0, 255); };
            const int a = alpha ? c(s[0]) : 255;
            to[x] = qRgba(std::min(c(s[1]), a), std::min(c(s[2]), a), std::min(c(s[3]), a), a);
        }
    }
    return out;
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
    QImage out = averaged(source, size);
    out.setDotsPerMeterX(source.dotsPerMeterX());
    out.setDotsPerMeterY(source.dotsPerMeterY());
    return out;
}

} // namespace image
