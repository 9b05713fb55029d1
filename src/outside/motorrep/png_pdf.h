// A PNG's compressed samples as a PDF image stream, without decoding them nor copying them.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <optional>

namespace MotorRep {

struct PngParaPdf
{
    qint64 largo = 0; // of the IDAT chunks' data together: a zlib stream with PNG row filters
    QByteArray diccionario; // the image dictionary's entries after /Length
};

// The PNG as it can go into a PDF as it is (FlateDecode with the PNG predictor): grey, RGB and
// palette pictures of 8 bits or fewer, not interlaced, without transparency, whose chunks are
// whole and end in IEND. Anything else gives nothing, and the caller decodes the picture. The
// PNG is one a report keeps, its pixel data judged then: only its chunks are walked here.
std::optional<PngParaPdf> pngParaPdf(QByteArrayView png);

// Calls `parte` with each IDAT chunk's data of a PNG pngParaPdf takes, in order.
void datosPng(QByteArrayView png, const std::function<void(QByteArrayView)> &parte);

} // namespace MotorRep
