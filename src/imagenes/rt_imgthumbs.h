// Rt_ImgThumbs: pictures kept inside the program folder (a copy under a new name and its BMP
// thumbnail in the copy folder's "thumbs5"), pictures read through the one door (a file, the
// clipboard's offer), the fitting rule that shrinks a size into a box, and paths resolved
// against the program folder.
#pragma once

#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

class QMimeData;
namespace image {
class ImageReader;
}

namespace Rt_ImgThumbs {

// The path resolved against the program folder. A text shorter than 3 characters gives "".
// A text whose first "." stands at its second character or later names a file, any other a
// folder. A path starting with "/" is absolute: a file comes back unchanged, a folder with a
// trailing "/". A relative path gets the program folder and "/" in front; a folder also a
// trailing "/".
QString RutaCompleta(const QString &Ruta);

// True when the folder exists.
bool ExisteCarpeta(const QString &Ruta);
// Creates the last level of the path (fails when the parent folder is missing).
bool CrearCarpeta(const QString &Ruta);

// The reduction step of the fitting rule: `Medida` loses `Exceso`, `Otra` keeps the proportion
// (a percentage kept as a 32-bit float); with `Medida` <= 0 the other side becomes 0.
void ReducirProporcional(float &Medida, float &Otra, float &Exceso);

// The fitting rule: shrinks Ancho x Alto into AnchoMax x AltoMax keeping the proportions and
// never enlarging (32-bit floats throughout).
void AjustarTamano(
    float Ancho, float Alto, float AnchoMax, float AltoMax, float &AnchoFinal, float &AltoFinal);

// The fitting rule on whole pixels: each fitted side rounded to the nearest, halves to even.
QSize TamanoAjustado(QSize original, QSize maximo);

// Copies `Origen` to the program folder + `Carpeta` + trimmed `Nombre` ["_" Indice] "." + the
// source's extension (that relative path comes back in `RutaCopia`) and writes the thumbnail
// `Carpeta` + "thumbs5/" + `Nombre` + ".bmp", fitted into AnchoMax x AltoMax. Steps that fail
// are skipped; the result is false only when the copy failed (after a message), and true
// even when no thumbnail could be made (a source that is not a picture).
bool GuardarImagenConThumb(const QString &Carpeta, const QString &Origen, const QString &Nombre,
    int Indice, QString &RutaCopia, int AnchoMax, int AltoMax);

// Pictures whose decoders go through more pixels than this (their frame's, not only their
// screen's) are refused unread (the largest phone photos are 200 megapixels; a few bytes can
// claim far more).
inline constexpr qint64 kPixelesMaximos = 200'000'000;
// A picture whose decode at the size asked would hold more than the door allows
// (image::kMemory) is read fitted into this (and into the box asked, when there is one).
inline constexpr QSize kTamanoLectura { 4096, 4096 };

// Reads the picture file `ruta` through the one door (image::ImageReader), scaled down as it is
// decoded: fitted into `maximo` when given, else at its own size; when decoding that would hold
// more than image::kMemory, fitted into kTamanoLectura and `maximo` both (or smaller, within
// them), so an image read for a box is never larger than the box. Only a regular file is opened
// (FileNotFoundError for anything else, as for a missing or unreadable file). A null image when
// it cannot be read or claims more than kPixelesMaximos; `error` (when given) then says why.
QImage LeerImagen(
    const QString &ruta, QSize maximo = {}, QImageReader::ImageReaderError *error = nullptr);

// A picture walked by the door (its file or bytes), read as LeerImagen reads a file.
QImage LeerImagen(image::ImageReader &lectura, QSize maximo = {},
    QImageReader::ImageReaderError *error = nullptr);

// The picture another program offers on the clipboard, from the bytes it offers: its "image/..."
// formats, the full lossless ones first (image/png, then a BMP: image/bmp, image/x-bmp,
// image/x-ms-bmp, image/x-win-bitmap, ...), then the others in the offerer's order, each handed
// to the one door (which tells the format from the bytes, whatever the offer names) and read as
// LeerImagen reads a file; the first that decodes. An icon or cursor rendition (image/x-icon,
// image/vnd.microsoft.icon, image/ico, image/x-win-icon, any cursor type, ...) is never taken:
// it is a smaller stand-in that the offerer makes of the picture, offered beside it (a
// transfer of the picture itself may come back empty when the clipboard's time runs out). A
// null image when no offer decodes.
QImage LeerImagenPegada(const QMimeData &datos);

// Writes the thumbnail of the picture file `origen` into `destino` as BMP, fitted into
// `maximo`, scaled with an averaging filter. False when the file is not a readable picture or
// the thumbnail could not be written.
bool EscribirThumb(const QString &origen, const QString &destino, QSize maximo);

} // namespace Rt_ImgThumbs
