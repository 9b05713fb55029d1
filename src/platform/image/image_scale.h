// A decoded picture made smaller without a converted copy of the whole: by Qt's smooth scaling
// where its format is one that scaling reads, or is turned into in place; else by averaging the
// pixels each new pixel covers, a source row at a time.
#pragma once

#include <QImage>
#include <QSize>

namespace image {

// `source` scaled to `size` (aspect ratio as given). Of 32-bit RGB, (premultiplied) ARGB32 and
// 64-bit RGB(A), as Qt's smooth scaling makes it, the source converted to premultiplied in its
// place; of other formats (palettes, grey, 1-bit), premultiplied ARGB32 when it has an alpha
// channel and RGB32 otherwise, averaged. A side that grows is scaled by Qt's smooth scaling
// (which converts a copy first). A null image when `size` is empty or the result cannot be made.
QImage scaledDown(QImage source, QSize size);

// Whether scaledDown scales an image of `format` by Qt's smooth scaling, and the format of what
// it makes of it.
bool scaledByQt(QImage::Format format);
QImage::Format scaledFormat(QImage::Format format);

} // namespace image
