// A picture's walk for the tests: what a decoder is handed of its bytes (image::writeStream),
// whole; its segments, which cover the bytes in order; and what Qt's own reader decodes of the
// bytes themselves.
#pragma once

#include "platform/image/image_structure.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>
#include <vector>

namespace imagenes_segmentos {

inline QByteArray flujo(image::Bytes &b)
{
    QByteArray r;
    image::writeStream(b, [&](QByteArrayView v) { r += v; });
    return r;
}

inline QByteArray flujo(QByteArrayView bytes)
{
    image::MemoryBytes b(bytes);
    return flujo(b);
}

inline std::vector<image::Segment> segmentos(const QByteArray &bytes)
{
    image::MemoryBytes b(bytes);
    image::Segments s(b);
    std::vector<image::Segment> r;
    while (const std::optional<image::Segment> x = s.next())
        r.push_back(*x);
    return r;
}

// The segments cover the bytes in order, each of bytes or written anew.
inline void cubren(const QByteArray &bytes)
{
    qint64 hasta = 0;
    for (const image::Segment &s : segmentos(bytes)) {
        EXPECT_EQ(s.from, hasta);
        EXPECT_TRUE(s.to > s.from || !s.written.isEmpty());
        hasta = s.to;
    }
    EXPECT_EQ(hasta, bytes.size());
}

// What Qt's own reader decodes of the bytes themselves: of `formato` (the format their first
// bytes say when none), scaled to `escala` when it is valid.
inline QImage deQt(const QByteArray &bytes, const char *formato = nullptr, QSize escala = {})
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader r(&buf, formato ? QByteArray(formato) : QByteArray());
    if (formato)
        r.setAutoDetectImageFormat(false);
    if (escala.isValid())
        r.setScaledSize(escala);
    return r.read();
}

} // namespace imagenes_segmentos
