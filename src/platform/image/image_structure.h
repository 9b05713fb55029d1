// The structure of PNG and JPEG bytes, read without decoding them: their segments in order and
// which of them a decoder needs for the pixels and colours (the rest is metadata: text,
// comments, camera and editor data), where a picture's own bytes end, a JPEG's frame header,
// and a JPEG's header written again without fill bytes.
#pragma once

#include "platform/image/image_bytes.h"

#include <QByteArrayView>
#include <functional>
#include <optional>

namespace image {

enum class Format { Other, Png, Jpeg };

// By the first bytes: the PNG signature, a JPEG's start of image.
Format formatOf(QByteArrayView start);

struct Segment
{
    qint64 from = 0, to = 0;
    // A JPEG marker's code or a PNG chunk's type (its four letters as a big-endian number); 0
    // for bytes of no segment: the PNG signature, a JPEG scan's data, fill bytes and bytes of no
    // use between segments, and whatever follows a picture's end or a segment that does not read.
    quint32 code = 0;
    // False for metadata, which changes no pixel or colour: JPEG comments and APPn segments but
    // JFIF (APP0), Adobe (APP14) and the ICC profile's chunks (APP2, as many as a profile may
    // have: 255); PNG ancillary chunks but transparency, colour and the pixels' physical size
    // (tRNS, gAMA, cHRM, sRGB, iCCP, sBIT, pHYs). Chunks and markers a decoder does not know
    // stay, for it to refuse them.
    bool pixels = true;
};

// The segments of a picture's bytes, in order and together covering them all; bytes of another
// format are one segment.
class Segments
{
public:
    explicit Segments(Bytes &bytes);
    Format format() const { return m_format; }
    // The next segment; none after the last.
    std::optional<Segment> next();

private:
    std::optional<Segment> nextPng();
    std::optional<Segment> nextJpeg();
    // Where the next marker from `from` on starts, as a decoder finds it: past a scan's data
    // (its stuffed 0xFF 0x00 and restart markers) and bytes of no segment; the end when none.
    qint64 nextMarker(qint64 from);
    bool jpegPixels(quint32 code, qint64 data, qint64 length);
    // What is left, as bytes of no segment; the last segment.
    std::optional<Segment> rest();
    int byte(qint64 i) const;

    Bytes &m_bytes;
    Format m_format = Format::Other;
    qint64 m_pos = 0;
    bool m_ended = false; // past IEND or EOI
    int m_icc = 0; // ICC chunks taken for the pixels
};

// Bytes of the picture's metadata segments.
qint64 metadataBytes(Bytes &picture);
qint64 metadataBytes(QByteArrayView picture);

// Calls `run` with each stretch [from, to) of the picture's bytes that its pixels and colours
// need, in order, neighbours joined: the picture without its metadata.
void forEachPixelRun(Bytes &picture, const std::function<void(qint64 from, qint64 to)> &run);

// The length of a PNG's bytes up to the end of its IEND chunk and of a JPEG's up to the EOI
// after its scans: what follows is no part of the picture. The whole length when the bytes end
// first, their structure does not read, or they are neither.
qint64 pictureEnd(Bytes &picture);
qsizetype pictureEnd(QByteArrayView picture);

// A JPEG's frame header (SOF); marker 0 when there is none before the first scan.
struct JpegFrame
{
    int marker = 0, precision = 0, height = 0, width = 0, components = 0;
};
JpegFrame jpegFrame(Bytes &jpeg);
JpegFrame jpegFrame(QByteArrayView jpeg);

// A JPEG whose header (up to its first scan's) holds fill bytes before its markers, bytes of no
// segment or markers of no segment (TEM, RSTn), which some readers cannot size: writes it
// through `write`, a piece at a time, with that header written again without them (the same
// picture to a decoder) and gives true. False, writing nothing, when there is nothing to take
// out or the header does not read.
bool writeJpegWithoutFill(QByteArrayView jpeg, const std::function<void(QByteArrayView)> &write);

} // namespace image
