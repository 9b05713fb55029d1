// The structure of picture bytes, read without decoding them: their segments in order, what
// each is to a decoder (compressed pixels, the rest of what it reads, metadata, or bytes it never
// reads), the size the header claims, what decoding them costs, and the stream a decoder is
// handed: the segments the walk read, written as it read them, so no decoder ever reads a byte
// the walk did not count, nor pixel data past what the picture's frame can need.
#pragma once

#include "platform/image/image_bytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QRect>
#include <QRgba64>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>

namespace image {

// The formats the suite's pictures come in; any other is refused.
enum class Format { Other, Png, Jpeg, Gif, Bmp, Ico };

// By the first bytes (up to 8): the PNG signature, a JPEG's start of image, "GIF87a" or "GIF89a",
// "BM", an icon's or cursor's directory header.
Format formatOf(QByteArrayView start);

// What a decoder reads of a picture besides its compressed pixels (headers, tables, palettes,
// colour profiles) may take this much; metadata past it is left out of a picture that is kept
// (bytes below it together with the metadata are kept as they are).
constexpr qint64 kBound = qint64(16) << 20;

// What a segment is to the decoder of its format.
enum class Role {
    Pixels, // compressed pixel data: PNG IDAT, a JPEG scan's data, a GIF image's data, BMP pixels
    Structure, // anything else the decoder reads: headers, tables, palettes, colour, transparency
    Metadata, // changes no pixel or colour (text, comments, camera and editor data): not handed on
    Left, // read by no decoder: fill bytes, bytes of no segment, what follows the picture's end
};

// What decoding a picture costs, in memory and in work: limits the walk checks before any
// decoder runs. The image a decoder makes may take kMemory, counted as Qt's allocation limit
// counts it (imageBytes); each copy a read makes of it (a converted or scaled image) is held to
// kMemory too. What the decoder holds besides its image that grows with the frame (a JPEG's
// coefficients, a PNG reader's rows, a GIF's restore copy) has a bound of its own, kHeld. It
// may go through kPixels pixels (a frame of 16384 x 16384, the most Qt's BMP and GIF readers
// take) and a JPEG's scans kBlocks blocks of 8 x 8.
constexpr qint64 kMemory = qint64(128) << 20;
constexpr qint64 kHeld = qint64(1) << 30;
constexpr qint64 kPixels = qint64(1) << 28;
constexpr qint64 kBlocks = qint64(1) << 25;
// What a JPEG scan costs its decoder besides its blocks, in blocks: setting up its tables and
// passes.
constexpr qint64 kScanBlocks = 256;

// The bytes of an image of `size` in `format` as Qt's allocation limit counts them: 4 bytes a
// pixel, or 8 of a 64-bit format (a palette, grey or 1-bit image counts as 4 bytes a pixel).
qint64 imageBytes(QSize size, QImage::Format format);

// How a decoder makes a picture smaller than its own size.
enum class Scaling {
    None, // it decodes the whole, which the door then scales without a converted copy
    Jpeg, // it decodes at 1/8 to 8/8 of the size, the rest then scaled by Qt's smooth scaling
    // it scales the rows as it reads them (Qt's PNG reader, 8-bit colour not interlaced, without
    // an alpha channel or of a whole past kMemory)
    Rows,
};

// What its walk reads of a picture's decoding.
struct Decoding
{
    // The pixels the decoder goes through whatever size it is read at: its frame's, and for a
    // GIF its screen's when larger.
    qint64 pixels = 0;
    // JPEG: the blocks of 8 x 8 its scans decode, all scans together, each at least
    // kScanBlocks (what a scan costs besides its blocks).
    qint64 blocks = 0;
    // Bytes it holds besides its image whatever size it is read at: a JPEG's coefficients when
    // it has several scans, a PNG reader's rows, the copy of a GIF's frame it keeps to restore.
    qint64 held = 0;
    // The format of the image it makes.
    QImage::Format format = QImage::Format_ARGB32;
    Scaling scaling = Scaling::None;
    // JPEG: its frame's components, and whether its scans are arithmetic-coded.
    int components = 0;
    bool arithmetic = false;
    // Its decoder may leave pixels of the image undrawn (a BMP's runs that skip them): the image
    // is made, cleared to 0 (index 0 of a palette), before the decoder draws into it.
    bool undrawn = false;
    // GIF: where its first image lies on a screen it does not cover, when Qt's reader fills the
    // screen about it from the wrong table: what lies outside it is drawn anew as `margin`.
    QRect frame;
    QRgb margin = 0;
    // The colour (16-bit R, G and B) that makes 16-bit RGB transparent (a PNG's tRNS chunk),
    // which the door applies itself: Qt's reader would lay such pixels out wrong, so its decoder
    // is handed the stream without it (Segment::byDoor), and the door makes the pixels of that
    // colour transparent in the image it makes (64-bit RGB made RGBA64 in place).
    std::optional<QRgba64> transparent;
};

// Whether a picture of `size` whose decoding is `d` reads within the limits: no more pixels
// than `mostPixels` (at most kPixels), blocks than kBlocks, bytes held than kHeld, and its
// image at the smallest its decoder makes within kMemory. A walk checks it before it inflates or
// counts a picture's pixel data.
bool withinLimits(QSize size, const Decoding &d, qint64 mostPixels = kPixels);

struct Segment
{
    qint64 from = 0, to = 0;
    // A JPEG marker's code, a PNG chunk's type (its four letters as a big-endian number), a GIF
    // block's introducer (its extension's label as 0x21nn); 0 for bytes of no segment.
    quint32 code = 0;
    Role role = Role::Left;
    // When not empty, what a decoder is handed in the place of these bytes (a header written
    // anew; a segment of no bytes, from == to, adds them).
    QByteArray written;
    // Handed on, but what the door applies itself rather than its decoder (Decoding::
    // transparent): kept with the picture, left out of what its decoder reads.
    bool byDoor = false;

    bool handedOn() const { return role == Role::Pixels || role == Role::Structure; }
    // What its decoder reads.
    bool decoded() const { return handedOn() && !byDoor; }
};

class Walker;

// The segments of a picture's bytes, in order and together covering them all.
class Segments
{
public:
    // `mostPixels`: past it, what a picture's pixel data costs is not counted (see Walk).
    explicit Segments(Bytes &bytes, qint64 mostPixels = kPixels);
    ~Segments();
    Segments(const Segments &) = delete;
    Segments &operator=(const Segments &) = delete;

    Format format() const { return m_format; }
    // The next segment; none after the last. Once the walk meets what a decoder of the format
    // would read otherwise than the walk (a segment or chunk past the bytes, a length the format
    // forbids, a header whose claims do not hold), the bytes are damaged and the rest is one
    // segment of no role.
    std::optional<Segment> next();
    // The bytes are no picture of a taken format, or were found damaged so far.
    bool damaged() const;
    // The size in pixels the picture's header gives, as its decoder reads it; invalid until the
    // header was read.
    QSize size() const;
    // What decoding it costs, as far as the walk has read.
    const Decoding &decoding() const;

private:
    Format m_format = Format::Other;
    std::unique_ptr<Walker> m_walker;
};

// A whole walk of a picture's bytes.
struct Walk
{
    Format format = Format::Other;
    bool damaged = true;
    QSize size;
    qint64 structure = 0, metadata = 0; // bytes of each role
    // Bytes its decoder reads (StreamDevice's length): those handed on but what the door
    // applies itself.
    qint64 stream = 0;
    qint64 end = 0; // where the picture's own bytes end: the end of its last segment handed on
    // Its bytes up to `end` are what a decoder is handed with the metadata in their places: no
    // byte of no role among them, none written anew.
    bool asIs = false;
    Decoding decoding;
    // The most pixels the walk was made to take (at most kPixels): a caller's own limit, checked
    // from the header before the pixel data are inflated or counted.
    qint64 mostPixels = kPixels;

    // Readable by its decoder within the bound and withinLimits().
    bool taken() const;
};
Walk walk(Bytes &picture, qint64 mostPixels = kPixels);
Walk walk(QByteArrayView picture, qint64 mostPixels = kPixels);

// The size of the image the decoder of `w` makes when `read` pixels are asked for: a JPEG's
// eighths, a row scaler's `read`, else the picture's own.
QSize madeSize(const Walk &w, QSize read);

// What a read of `w` at `read` pixels holds at its peak: the image its decoder makes (for a
// JPEG, at the eighths it decodes at), each copy made of it (Qt's converted copy of a grey
// JPEG it scales; the scaled image and the scaler's rows), and what the decoder holds whatever
// the size.
qint64 memory(const Walk &w, QSize read);
// Whether reading `w` at `read` keeps its image and each copy within kMemory.
bool fits(const Walk &w, QSize read);
// The size `w` is read at: its own when `box` is empty or its own, if that fits (else none, or
// with `within` the largest size of its proportions that fits: a picture is read smaller only
// where a box is asked, or a caller takes it smaller); else `box`, or, where reading at it would
// not fit, the largest size of its proportions that does.
QSize readSize(const Walk &w, QSize box, bool within = false);

// What is kept of a taken picture's bytes.
enum class Kept {
    AsIs, // its bytes up to its end (Walk::asIs), metadata included within kBound
    WithMetadata, // the stream with its metadata in place: only the bytes no decoder reads gone
    Stream, // what its decoder is handed: its metadata past kBound
};
Kept kept(const Walk &w);

// Writes what a decoder is handed of the picture, a piece at a time (each valid until the next
// call), in order: its segments handed on, as written anew where they are, and with `metadata`
// its metadata in place.
void writeStream(
    Bytes &picture, const std::function<void(QByteArrayView)> &write, bool metadata = false);
// Writes, the same way, what its decoder reads: the stream without what the door applies itself
// (Segment::byDoor), as StreamDevice gives it.
void writeDecoded(Bytes &picture, const std::function<void(QByteArrayView)> &write);

// The length of a picture's own bytes (Walk::end); the whole length when they are damaged.
qint64 pictureEnd(Bytes &picture);
qsizetype pictureEnd(QByteArrayView picture);

// A JPEG's frame header (SOF); marker 0 when there is none before the first scan.
struct JpegFrame
{
    int marker = 0, precision = 0, height = 0, width = 0, components = 0;
};
JpegFrame jpegFrame(Bytes &jpeg);
JpegFrame jpegFrame(QByteArrayView jpeg);

// The bytes of an icon's first image when it is a PNG (Qt's icon reader hands such an image to a
// PNG reader of its own); none otherwise.
std::unique_ptr<Bytes> pngOfIcon(Bytes &icon);

} // namespace image
