// A PNG's compressed samples as a PDF image stream, without decoding them.
#pragma once

#include <QByteArray>
#include <optional>

namespace MotorRep {

struct PngParaPdf
{
    QByteArray datos; // the IDAT chunks joined: a zlib stream with PNG row filters
    QByteArray diccionario; // the image dictionary's entries after /Length
};

// The PNG as it can go into a PDF as it is (FlateDecode with the PNG predictor): grey, RGB and
// palette pictures of 8 bits or fewer, not interlaced, without transparency, whose chunks are
// whole and end in IEND. Anything else gives nothing, and the caller decodes the picture.
std::optional<PngParaPdf> pngParaPdf(const QByteArray &png);

} // namespace MotorRep
