// Pictures read through Qt's readers, which are handed only what changes a picture's pixels and
// colours: what those readers keep of a picture's other segments (a PNG's text chunks, inflated;
// a JPEG's comments and APPn segments) would take memory without bound from a few bytes.
#pragma once

#include "platform/image/image_bytes.h"
#include "platform/image/image_structure.h"

#include <QIODevice>
#include <QImageReader>
#include <memory>
#include <optional>

class QFile;

namespace image {

// A picture's bytes without its metadata segments (Segments), as a read-only random-access
// device. Bytes of another format are handed on as they are.
class PixelDevice : public QIODevice
{
public:
    explicit PixelDevice(std::unique_ptr<Bytes> bytes);
    ~PixelDevice() override;

    bool isSequential() const override { return false; }
    // Found by going over the segments once, the first time it is asked.
    qint64 size() const override;
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Moves to the next stretch the pixels need; false at the end.
    bool nextRun();
    // Puts the reading at `pos` of what the device holds.
    bool moveTo(qint64 pos);

    std::unique_ptr<Bytes> m_bytes;
    std::optional<Segments> m_segments;
    qint64 m_runFrom = 0, m_runTo = 0; // what is left of the current stretch
    qint64 m_runStart = 0; // where the current stretch started, in the device
    qint64 m_position = 0; // in the device
    mutable qint64 m_size = -1;
};

// A QImageReader over a picture's bytes as a PixelDevice holds them. An icon whose first image
// is a PNG (the one Qt's icon reader reads, as a PNG) is read as that PNG.
class ImageReader
{
public:
    // `bytes` must outlive the reader; `format` as QImageReader takes it (none: from the bytes).
    explicit ImageReader(QByteArrayView bytes, const QByteArray &format = {});
    // An open regular file's bytes, read without moving its position; it must stay open.
    explicit ImageReader(const QFile &file);
    explicit ImageReader(std::unique_ptr<Bytes> bytes, const QByteArray &format = {});
    ImageReader(const ImageReader &) = delete;
    ImageReader &operator=(const ImageReader &) = delete;

    QImageReader &qt() { return m_reader; }

private:
    void open(std::unique_ptr<Bytes> bytes, QByteArray format);

    std::unique_ptr<PixelDevice> m_device;
    QImageReader m_reader;
};

} // namespace image
