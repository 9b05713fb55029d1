// Font programs to embed in a document, made of a font's tables: a TrueType font cut down to
// the glyphs the document uses (glyph numbers stay as they are, the outlines of unused glyphs
// are emptied), or an OpenType font with PostScript outlines whole.
#pragma once

#include <QByteArray>
#include <vector>

class QRawFont;

namespace MotorRep {

// The font of `fuente` with the outlines of the glyphs marked in `usados` (and of the glyphs
// these are composed of, and glyph 0); empty when the font has no TrueType outlines.
QByteArray subconjuntoTrueType(const QRawFont &fuente, const std::vector<bool> &usados);
// The OpenType font of `fuente` when its outlines are PostScript ("CFF "); empty otherwise.
QByteArray openTypeCff(const QRawFont &fuente);

} // namespace MotorRep
