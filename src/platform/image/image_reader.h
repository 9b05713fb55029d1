// The one door through which outside picture bytes reach a decoder: Qt's reader of the picture's
// format is handed only the stream the walk wrote (image::writeStream), never the bytes
// themselves, and only when the walk took the picture (a format the suite's pictures come in,
// not damaged, what its decoder reads besides its pixels within image::kBound, what decoding it
// costs within image::kMemory, kPixels and kBlocks), at a size whose decoding holds no more
// than kMemory; an image its pixel data may leave undrawn in places is cleared before it is
// drawn into, and a transparent colour its decoder is not handed is applied to the image it
// makes.
#pragma once

#include "platform/image/image_bytes.h"
#include "platform/image/image_structure.h"

#include <QIODevice>
#include <QImageReader>
#include <memory>

class QFile;

namespace image {

// What a decoder is handed of a picture's bytes, as a read-only random-access device, written
// from the walk a piece at a time as it is read (a seek back walks again from the start).
class StreamDevice : public QIODevice
{
public:
    // `length`: the stream's length (Walk::stream).
    StreamDevice(std::unique_ptr<Bytes> bytes, qint64 length);
    ~StreamDevice() override;

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_length; }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Moves to the next segment handed on; false at the end.
    bool nextPiece();
    // Puts the reading at `pos` of the stream.
    void moveTo(qint64 pos);

    std::unique_ptr<Bytes> m_bytes;
    std::unique_ptr<Segments> m_segments;
    Segment m_piece; // the segment being read
    qint64 m_read = 0; // of it
    qint64 m_start = 0; // where it starts in the stream
    qint64 m_position = 0; // in the stream
    qint64 m_length = 0;
};

// A picture's bytes, walked, and decoded by Qt's reader of its format over the stream the walk
// writes of them. An icon whose first image is a PNG (which Qt's icon reader reads as a PNG,
// outside any door) is read as that PNG.
class ImageReader
{
public:
    // `bytes` must outlive the reader.
    explicit ImageReader(QByteArrayView bytes);
    // An open regular file's bytes, read without moving its position; it must stay open.
    explicit ImageReader(const QFile &file);
    // `mostPixels`: a caller's own limit, checked before the pixel data are walked (Walk).
    explicit ImageReader(std::unique_ptr<Bytes> bytes, qint64 mostPixels = kPixels);
    ImageReader(const ImageReader &) = delete;
    ImageReader &operator=(const ImageReader &) = delete;
    ~ImageReader();

    const Walk &walk() const { return m_walk; }
    // Handed to its decoder; when not, read() decodes nothing.
    bool taken() const { return m_walk.taken(); }
    // The picture's size as its header gives it and its decoder reads it.
    QSize size() const { return m_walk.size; }

    // The picture decoded at its own size (`scaled` empty or its own), or fitted to `scaled`:
    // at that size, or at the largest of its proportions whose image and copies stay within
    // kMemory (image::readSize); each call decodes anew. Its own size past kMemory as Qt counts
    // it gives a null image, as Qt's reader does, or with `within` the largest that fits. Pixels
    // its data leaves undrawn are index 0 of its palette, an index past its palette is its
    // palette's first colour; the pixels of its transparent colour (Decoding::transparent) are
    // transparent before it is scaled. A null image when it is not taken or does not decode.
    QImage read(QSize scaled = {}, bool within = false);
    // Why the last read() gave no image.
    QImageReader::ImageReaderError error() const { return m_error; }

private:
    void open(std::unique_ptr<Bytes> bytes, qint64 mostPixels = kPixels);
    // Reads into an image made and cleared here at the picture's size: one its decoder made
    // would keep where the pixel data draws nothing what that memory held before.
    QImage readCleared(QImageReader &reader);
    // The pixels of `colour` in an image of 16-bit RGB (RGBX64) made transparent: the image as
    // RGBA64, in place.
    static void makeTransparent(QImage &image, QRgba64 colour);
    // A palette as long as the image's largest index: Qt paints an index past it with what
    // lies past the palette in memory. The colours added are the palette's first, as Qt's PNG
    // reader makes such an index.
    static void completePalette(QImage &image);
    // What lies about a GIF's first image its reader filled from the wrong table, drawn as the
    // walk says (Decoding::frame).
    void drawMargin(QImage &image) const;

    Walk m_walk;
    std::unique_ptr<Bytes> m_bytes;
    QImageReader::ImageReaderError m_error = QImageReader::UnknownError;
};

} // namespace image
