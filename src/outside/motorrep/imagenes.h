// The pictures of a report: each distinct picture kept once (by the hash of its bytes) as PNG
// or JPEG bytes, checked from its header before anything is decoded, kept only when its decoder
// reads it, and only its own bytes (none after its format's end; as its decoder is handed them,
// with or without their metadata, when they hold more than it reads or too much metadata).
// Decoders see only that stream (image::ImageReader). The cells of binary columns hold a
// reference to their picture ("\x02" and its number), so many rows showing the same logo share
// one copy, and a saved report keeps the bytes.
//
// What the pictures cost. Each distinct picture is walked and judged once a report, however many
// cells or saved entries hold its bytes: its header checked against kPixelesMaximos before the walk
// inflates or counts its pixel data, a PNG or JPEG kept on the walk's verdict without being decoded
// (kept as its decoder's stream, it is walked once more to write that stream), a picture of another
// format decoded once to be kept as PNG. Its bytes lie in a temporary file (AlmacenFilas), not in
// memory, whatever the number of pictures. Each decode holds at most what image::memory says for
// the size asked, one picture at a time: the page and the printer decode at the device pixels of a
// picture's box, keeping the last one for the next place that shows it as large (LienzoQt); the PDF
// writer decodes, whole, only a picture it cannot pass as it is, once a file, holding its samples
// besides; the spreadsheet, only a picture libxlsxwriter cannot size, once, to write it as PNG;
// HTML and RTF decode none.
//
// What the pictures' work costs (image_work.h). Examining them is one action: each distinct
// picture's walk, and the decode of one kept as PNG, are charged to the report's meter, its base
// and what the pictures' own bytes pay (a saved report's, its file's bytes); a picture past what
// is left is not kept, refused off its header where it can be. Each page, print and export is an
// action of the same allowance (TablaImagenes::medidor), each decode charged to it: a picture
// past what is left is not drawn.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QDataStream;

#include "platform/image/image_structure.h"
#include "platform/image/image_work.h"

namespace MotorRep {

class Presupuesto;

// Pictures larger than this (width x height, and a GIF's screen) are refused from their header,
// their pixel data neither inflated nor counted (the walk's own limit), and never decoded.
constexpr qint64 kPixelesMaximos = qint64(64) << 20;

// A picture keeps at most this many bytes besides its compressed pixels (headers, tables,
// colour profiles, and metadata: text, comments, camera and editor data; a camera's EXIF block
// takes 64 KB at most): past it, it is kept as its decoder is handed it, without the metadata,
// its pixels and colours as they were. Below it, its own bytes are kept as they are when they
// are what the walk hands on with the metadata in their places, and else as that, the bytes no
// decoder reads left out (image::Kept).
constexpr qint64 kMetadatosMaximos = image::kBound;

class AlmacenFilas;

struct ImagenReporte
{
    // PNG or JPEG bytes; in a TablaImagenes they are read from its file, valid until a picture
    // is added to it.
    QByteArray datos;
    QByteArray formato; // "PNG" or "JPEG"
    QSize pixeles;
    int componentes = 3; // JPEG: 1 (grey) or 3 (colour)
    QByteArray clave; // hash of `datos`

    // The picture decoded, as decodificarImagen does.
    QImage decodificar(QSize caja = {}, image::Meter *medidor = nullptr) const;
};

// Picture bytes decoded through image::ImageReader, walked within kPixelesMaximos; a null image
// when they are not taken or do not decode. With a `caja` (pixels) smaller than the picture, it
// is decoded scaled down to fit in it; whole, or smaller where the image or a copy a read makes
// of it would pass image::kMemory (every export carries what the page shows). The decode holds
// what image::memory says for that size. With a `medidor`, its walk and read are charged to it:
// none past what it has left, the walk held to it from the header.
QImage decodificarImagen(QByteArrayView datos, QSize caja = {}, image::Meter *medidor = nullptr);

class TablaImagenes
{
public:
    // The number of the picture of `bytes`, added when new (the same picture with other bytes
    // after it is not; as its decoder is handed it where kMetadatosMaximos says); -1 when they
    // are empty, not a picture or too large. GIF, BMP and icon pictures are kept as PNG. Bytes
    // seen before, kept or refused, give the same answer without being walked again.
    // Raises ErrorVB when the bytes cannot be kept (disk full, more than 4 GB of pictures).
    int agregar(const QByteArray &bytes);
    int size() const { return int(m_imagenes.size()); }
    // Picture `i`, nullptr when there is none or it did not read; valid until a picture is added.
    // Its bytes' pages come from the file as they are read, and those read before go back to it.
    const ImagenReporte *imagen(int i) const;
    // What its entries are charged against the budget.
    quint64 memoria() const;
    // A saved report's `bytes`, as its file stores them, pay for its pictures' work (its
    // pictures' own bytes do not: they may be the inflated bytes of far fewer).
    void pagar(qint64 bytes);
    // The meter of an action that reads the pictures (a page, a print, an export): its base and
    // what the bytes that paid for the pictures' examination pay.
    image::Meter medidor() const;

    // File pictures of the template's constant sources, by the path as written (-1: none).
    QMap<QString, int> archivos;

    // The pictures as a saved report holds them: one byte array of their number, each one's
    // bytes and `archivos`, written and read a picture at a time (read straight into the file,
    // counting for nothing against a Descompresor's bound).
    void escribir(QDataStream &s) const;
    // False when the data are damaged; their number and `archivos`' are checked against the
    // byte array's length and charged to `p` before any is read. Each picture keeps its number
    // and, of the bytes saved, its own (left where they were read, what follows them given
    // back; as its decoder is handed them, written after them, where kMetadatosMaximos says). An
    // entry of the same bytes as an earlier one is its picture, or none as it is: not walked
    // again, it takes that entry's verdict and bytes' place, its own bytes given back, as are
    // those of a picture left out.
    bool leer(QDataStream &s, Presupuesto &p);

private:
    // `r` added, its bytes moved into the file when `desde` is not given (where they are).
    void agregarImagen(ImagenReporte r, std::optional<quint64> desde = std::nullopt);
    // Writes at the end of the file the stream its decoder is handed of `propios` (the
    // picture's own bytes), with their metadata for Kept::WithMetadata, as `r`'s bytes, its key
    // made on the way; where it starts.
    quint64 escribirReescrita(ImagenReporte &r, image::Bytes &propios, image::Kept forma);
    // The bytes of picture `i` where the file lies now.
    QByteArray bytes(size_t i) const;
    // Tells the file that the bytes of picture `i` are being read.
    void leyendo(size_t i) const;
    // The next picture of a saved report, its bytes read into the file a block at a time and
    // counted in `leido` (false past `largo` or when damaged).
    bool leerImagen(QDataStream &s, quint32 largo, quint64 &leido);
    // The picture of the `n` bytes saved at `desde`, the last in the file, whose hash is `clave`,
    // added: examined, the bytes no picture refers to given back to the file.
    void agregarGuardada(quint64 desde, quint32 n, const QByteArray &clave);
    // examinarImagen charged to the pictures' meter; with `pagan`, the picture's own bytes pay.
    bool examinar(const QByteArray &bytes, ImagenReporte *r, image::Bytes *lectura,
        image::Kept *forma, bool pagan);

    // Shared by copies; appended to, and of the bytes just read only those no picture refers to
    // given back.
    std::shared_ptr<AlmacenFilas> m_almacen;
    // The pictures, their bytes pointing into the file as it lay when they were last handed out.
    mutable std::vector<ImagenReporte> m_imagenes;
    std::vector<quint64> m_desde; // where each picture's bytes start in the file
    QHash<QByteArray, int> m_porClave;
    // What examining the pictures spent: each distinct picture's walk and a whole read.
    image::Meter m_medidor;
};

// The size of a picture of `pixeles` fitted into `caja` keeping its aspect ratio.
QSizeF ajustarImagen(QSize pixeles, QSizeF caja);

// The text a cell holds for picture `i`, and the picture a cell refers to (-1: none).
QString referenciaImagen(int i);
int indiceImagen(QByteArrayView celda);
// Bytes of the longest cell that refers to a picture: what of a cell indiceImagen needs.
constexpr qsizetype kLargoReferencia = 11;

// Reads picture bytes into `r` (bytes, format, size); false when they are no picture the walk
// takes (image::Walk, within kPixelesMaximos, which is its decoder's verdict), or, of another
// format than PNG and JPEG, one its decoder does not read: one verdict for the page, the printer
// and every export. `r->datos` are a PNG's bytes up to its IEND chunk and a JPEG's up to its EOI,
// kept undecoded: `bytes` themselves or their start, sharing their memory (valid while they
// are); a picture of another format decoded whole (within image::kMemory) and kept as PNG.
// `lectura`, when given, reads the same bytes (from a file, handing its pages back as they are gone
// through). `forma`, when given, says in what form a PNG or JPEG kept so is to be kept
// (image::kept). With a `medidor`, the walk is held from the header to what it has left and
// charged to it, and so is the decode of a picture kept as PNG, none past what it has left;
// with `pagan`, the picture's own bytes pay first.
bool examinarImagen(const QByteArray &bytes, ImagenReporte *r, image::Bytes *lectura = nullptr,
    image::Kept *forma = nullptr, image::Meter *medidor = nullptr, bool pagan = false);

// The bytes of the picture file `ruta`. Only a regular file of at most kPixelesMaximos bytes is
// read, and it is opened without waiting: a folder, a device, a FIFO, a socket, a larger or a
// missing file give no bytes.
QByteArray leerArchivoImagen(const QString &ruta);

} // namespace MotorRep
