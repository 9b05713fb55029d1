// What a decoder is handed of a picture's bytes (image::writeStream), whole, for the tests.
#pragma once

#include "platform/image/image_structure.h"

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

} // namespace imagenes_segmentos
