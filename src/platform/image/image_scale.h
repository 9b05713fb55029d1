// A decoded picture made smaller without a converted copy of the whole: by Qt's smooth scaling
// where its format is one that scaling reads, or is turned into in place; else by averaging the
// pixels each new pixel covers, its rows converted a band at a time (ConvertedRows).
#pragma once

#include <QImage>
#include <QSize>

namespace image {

// `source` scaled to `size` (aspect ratio as given). Of 32-bit RGB, (premultiplied) ARGB32 and
// 64-bit RGB(A), as Qt's smooth scaling makes it, the source converted to premultiplied in its
// place (16-bit RGBA premultiplied here: Qt 6.4's conversion squares the alpha); of other
// formats (palettes, grey, 1-bit), premultiplied ARGB32 when it has an alpha channel and RGB32
// otherwise, each pixel the mean of the area it covers. A side that grows is scaled by Qt's
// smooth scaling (which converts a copy of those other formats first). A null image when `size`
// is empty or the result cannot be made.
QImage scaledDown(QImage source, QSize size);

// The rows of an image in another format, converted a band of them (64 K pixels) at a time: no
// converted copy of the whole.
class ConvertedRows
{
public:
    // `source` must outlive the object.
    ConvertedRows(const QImage &source, QImage::Format format);
    // Row `y`, valid until a row of another band is asked for; none when it cannot be made.
    const uchar *row(int y);

private:
    static constexpr int kPixels = 64 * 1024; // a band's
    const QImage &m_source;
    const QImage::Format m_format;
    const int m_band;
    QImage m_converted;
    int m_from = 0;
};

// Whether scaledDown scales an image of `format` by Qt's smooth scaling, and the format of what
// it makes of it.
bool scaledByQt(QImage::Format format);
QImage::Format scaledFormat(QImage::Format format);

} // namespace image
