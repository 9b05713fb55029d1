// A TrueType font cut down to the glyphs a document uses, for embedding: glyph numbers stay
// as they are, the outlines of unused glyphs are emptied.
#pragma once

#include <QByteArray>
#include <vector>

class QRawFont;

namespace MotorRep {

// The font of `fuente` with the outlines of the glyphs marked in `usados` (and of the glyphs
// these are composed of, and glyph 0); empty when the font has no TrueType outlines.
QByteArray subconjuntoTrueType(const QRawFont &fuente, const std::vector<bool> &usados);

} // namespace MotorRep
