#include "platform/image/image_scale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace image {

namespace {

// Where each new pixel of a side lies over the old ones: the old pixels it covers, from
// `first`, with the part of each it covers.
struct Span
{
    int first = 0;
    int count = 0;
    qsizetype weights = 0; // into Spans::weights
};

struct Spans
{
    std::vector<Span> spans;
    std::vector<float> weights;
};

// The spans of `to` new pixels over `from` old ones (to <= from).
Spans spansOf(int from, int to)
{
    Spans r;
    r.spans.reserve(size_t(to));
    r.weights.reserve(size_t(from) + size_t(to));
    const double step = double(from) / to;
    for (int i = 0; i < to; ++i) {
        const double a = i * step, b = std::min(double(from), (i + 1) * step);
        Span s;
        s.first = std::min(from - 1, int(std::floor(a)));
        s.weights = qsizetype(r.weights.size());
        for (int k = s.first; k < from && k < b; ++k) {
            const double cover = std::min(b, double(k + 1)) - std::max(a, double(k));
            r.weights.push_back(float(cover / step));
            ++s.count;
        }
        r.spans.push_back(s);
    }
    return r;
}

// Row `y` of `source` as premultiplied ARGB32, converted alone.
QImage rowOf(const QImage &source, int y)
{
    QImage row(source.constScanLine(y), source.width(), 1, source.bytesPerLine(), source.format());
    if (source.colorCount() > 0)
        row.setColorTable(source.colorTable());
    return row.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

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

QImage scaledDown(QImage source, QSize size)
{
    if (source.isNull() || size.isEmpty())
        return {};
    if (size.width() > source.width() || size.height() > source.height())
        return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaledByQt(source.format())) {
        source.convertTo(premultiplied(source.format()));
        return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const bool alpha = source.hasAlphaChannel();
    QImage out(size, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return {};
    const Spans across = spansOf(source.width(), size.width());
    const Spans down = spansOf(source.height(), size.height());
    // The new row being summed, four channels a pixel.
    std::vector<float> sum(size_t(size.width()) * 4);
    for (int y = 0; y < size.height(); ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const Span &v = down.spans[size_t(y)];
        for (int k = 0; k < v.count; ++k) {
            const QImage row = rowOf(source, v.first + k);
            if (row.isNull())
                return {};
            const auto *px = reinterpret_cast<const QRgb *>(row.constScanLine(0));
            const float wy = down.weights[size_t(v.weights + k)];
            for (int x = 0; x < size.width(); ++x) {
                const Span &h = across.spans[size_t(x)];
                float a = 0, r = 0, g = 0, b = 0;
                for (int j = 0; j < h.count; ++j) {
                    const float w = across.weights[size_t(h.weights + j)];
                    const QRgb p = px[h.first + j];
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
