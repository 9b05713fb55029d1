// A picture's walk and the one door to its decoder: the segments cover the bytes in order; the
// device a decoder reads holds what the walk writes for its decoder (writeDecoded: the stream
// less what the door applies itself), byte for byte, read straight through and after seeking
// back; the stream walks again to itself, with nothing left out and no byte
// of metadata; the bytes a report keeps (its own, or the stream with its metadata) hand its
// decoder the same stream; and every taken picture decodes through the door whole, at a
// thumbnail's size and at a preview's, at the size the door gives, each read twice over memory
// left holding different bytes, to the same pixels. scripts/fuzz runs this target with
// -malloc_limit_mb just past the door's budget (image::kMemory), the most a decoder may take at
// once (an image, or a JPEG's coefficients held uncarried), so no claim of a picture's bytes can
// make a decoder take more; and with AddressSanitizer reusing freed memory at once, unfilled, so
// that a pixel left undrawn shows what that memory held.
#include "platform/image/image_reader.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <zlib.h>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

QByteArray stream(QByteArrayView bytes, bool metadata = false)
{
    image::MemoryBytes b(bytes);
    QByteArray r;
    image::writeStream(
        b, [&](QByteArrayView v) { r += v; }, metadata);
    return r;
}

QByteArray decoded(QByteArrayView bytes)
{
    image::MemoryBytes b(bytes);
    QByteArray r;
    image::writeDecoded(b, [&](QByteArrayView v) { r += v; });
    return r;
}

// The segments hand on `written`, and of it their decoder reads the walk's stream.
void checkSegments(QByteArrayView bytes, const image::Walk &w, const QByteArray &written)
{
    image::MemoryBytes b(bytes);
    image::Segments segments(b);
    qint64 to = 0, structure = 0, handed = 0, read = 0, metadata = 0;
    while (const std::optional<image::Segment> s = segments.next()) {
        check(s->from == to && (s->to > s->from || !s->written.isEmpty()));
        check(!s->byDoor || s->handedOn());
        to = s->to;
        const qint64 n = s->written.isEmpty() ? s->to - s->from : s->written.size();
        structure += s->role == image::Role::Structure ? n : 0;
        handed += s->handedOn() ? n : 0;
        read += s->decoded() ? n : 0;
        metadata += s->role == image::Role::Metadata ? s->to - s->from : 0;
    }
    check(to == bytes.size());
    check(structure == w.structure && handed == written.size() && read == w.stream);
    check(metadata == w.metadata && w.end <= bytes.size() && segments.damaged() == w.damaged);
}

// The device reads what writeDecoded writes, whole and after seeks either way.
void checkDevice(QByteArrayView bytes, const image::Walk &w, const QByteArray &written)
{
    image::StreamDevice device(std::make_unique<image::MemoryBytes>(bytes), w.stream);
    check(device.readAll() == written);
    if (written.size() > 2) {
        const qsizetype half = written.size() / 2;
        check(device.seek(half) && device.read(1) == written.mid(half, 1));
        check(device.seek(1) && device.readAll() == written.mid(1));
    }
}

// What a report keeps of a taken picture walks to a picture handing its decoder the same stream.
void checkKept(QByteArrayView bytes, const image::Walk &w, const QByteArray &written)
{
    const image::Walk again = image::walk(written);
    check(again.taken() && again.asIs && again.metadata == 0 && again.size == w.size);
    check(again.structure == w.structure && again.end == written.size());
    check(stream(written) == written);
    switch (image::kept(w)) {
    case image::Kept::AsIs:
        check(stream(bytes.first(w.end)) == written);
        break;
    case image::Kept::WithMetadata: {
        const QByteArray kept = stream(bytes, true);
        const image::Walk k = image::walk(kept);
        check(k.taken() && k.asIs && k.metadata == w.metadata && stream(kept) == written);
        break;
    }
    case image::Kept::Stream:
        break;
    }
}

// Takes and lets go of blocks of the sizes an image of `s` pixels takes, filled with `fill`:
// the decoder's next allocations of those sizes find those bytes there.
void leave(QSize s, char fill)
{
    std::vector<std::unique_ptr<char[]>> blocks;
    for (const int bits : { 1, 8, 16, 32, 64 }) {
        const qint64 n = (qint64(s.width()) * bits + 31) / 32 * 4 * s.height();
        if (n <= 0 || n > (qint64(4) << 20))
            continue;
        blocks.push_back(std::make_unique<char[]>(size_t(n)));
        std::memset(blocks.back().get(), fill, size_t(n));
    }
}

// The same pixels (QImage's own comparison reads past the colour table for an index past it).
bool same(const QImage &a, const QImage &b)
{
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return a.isNull() == b.isNull() && a.size() == b.size();
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int line = 0; line < x.height(); ++line)
        if (std::memcmp(x.constScanLine(line), y.constScanLine(line), size_t(x.width()) * 4) != 0)
            return false;
    return true;
}

// `s` fitted into `box` as the thumbnails and the preview read a picture: never larger.
QSize fitted(QSize s, QSize box)
{
    if (s.width() <= box.width() && s.height() <= box.height())
        return s;
    return s.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// The picture read at `size` twice, over memory left holding other bytes each time: the same
// pixels, of the size the door reads at.
void checkRead(QByteArrayView bytes, const image::Walk &w, QSize size)
{
    const QSize at = image::readSize(w, size);
    check(at.isEmpty() || image::fits(w, at));
    QImage read[2];
    for (int i = 0; i < 2; ++i) {
        leave(w.size, char(0x5A + i * 0x50));
        leave(at, char(0x5A + i * 0x50));
        read[i] = image::ImageReader(bytes).read(size);
    }
    check(same(read[0], read[1]));
    check(read[0].isNull() || read[0].size() == at);
    check(!at.isEmpty() || read[0].isNull());
}

// The checksums of a PNG's chunks set right, up to the first that runs past the bytes.
void setChecksums(std::uint8_t *data, std::size_t size)
{
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0)
        return;
    for (std::size_t at = 8; at + 12 <= size;) {
        const std::size_t length = qFromBigEndian<quint32>(data + at);
        if (length > size - at - 12)
            return;
        qToBigEndian<quint32>(
            quint32(crc32(0, data + at + 4, uInt(length + 4))), data + at + 8 + length);
        at += 12 + length;
    }
}

} // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t *data, std::size_t size, std::size_t most);

// libFuzzer's mutations, a PNG's checksums then set right seven times in eight: libpng refuses a
// critical chunk whose checksum does not hold, so mutations of its chunks would hardly ever
// reach further.
extern "C" std::size_t LLVMFuzzerCustomMutator(
    std::uint8_t *data, std::size_t size, std::size_t most, unsigned int seed)
{
    size = LLVMFuzzerMutate(data, size, most);
    if (seed % 8 != 0)
        setChecksums(data, size);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_image";
    static char *argv[] = { name, nullptr };
    static QGuiApplication *app = (qputenv("QT_QPA_PLATFORM", "offscreen"),
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {}),
        new QGuiApplication(argc, argv));
    (void)app;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const image::Walk w = image::walk(bytes);
    const QByteArray written = stream(bytes);
    checkSegments(bytes, w, written);
    const QByteArray read = decoded(bytes);
    check(read.size() == w.stream);
    checkDevice(bytes, w, read);
    if (w.taken())
        checkKept(bytes, w, written);

    // The door's walk (of an icon's PNG, the PNG's): nothing decodes of what it does not take;
    // what it takes decodes whole (as the door allows), and as the thumbnails and the preview
    // read it.
    image::ImageReader door(bytes);
    const image::Walk &d = door.walk();
    if (!door.taken()) {
        check(door.read().isNull());
        return 0;
    }
    checkRead(bytes, d, {});
    // A PNG or JPEG is kept on its walk's verdict alone: what the door takes, its decoder reads.
    if (d.format == image::Format::Png || d.format == image::Format::Jpeg)
        check(!image::ImageReader(bytes).read(QSize(1, 1)).isNull());
    checkRead(bytes, d, fitted(d.size, QSize(64, 48)));
    checkRead(bytes, d, fitted(d.size, QSize(300, 200)));
    return 0;
}
