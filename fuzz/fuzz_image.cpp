// A picture's walk and the one door to its decoder: the segments cover the bytes in order; the
// device a decoder reads holds the stream the walk writes, byte for byte, read straight through
// and after seeking back; that stream walks again to itself, with nothing left out and no byte
// of metadata; the bytes a report keeps hand its decoder the same stream; and what decodes is
// of the size the walk read, within the fuzzer's memory limit (scripts/fuzz runs this target
// with -malloc_limit_mb and -rss_limit_mb well below what a picture's claims could make a
// decoder take).
#include "platform/image/image_reader.h"

#include <QBuffer>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

QByteArray stream(QByteArrayView bytes)
{
    image::MemoryBytes b(bytes);
    QByteArray r;
    image::writeStream(b, [&](QByteArrayView v) { r += v; });
    return r;
}

void checkSegments(QByteArrayView bytes, const image::Walk &w)
{
    image::MemoryBytes b(bytes);
    image::Segments segments(b);
    qint64 to = 0, structure = 0, handed = 0, metadata = 0;
    while (const std::optional<image::Segment> s = segments.next()) {
        check(s->from == to && (s->to > s->from || !s->written.isEmpty()));
        to = s->to;
        const qint64 n = s->written.isEmpty() ? s->to - s->from : s->written.size();
        structure += s->role == image::Role::Structure ? n : 0;
        handed += s->handedOn() ? n : 0;
        metadata += s->role == image::Role::Metadata ? s->to - s->from : 0;
    }
    check(to == bytes.size());
    check(structure == w.structure && handed == w.stream && metadata == w.metadata);
    check(w.end <= bytes.size() && segments.damaged() == w.damaged);
}

// The device reads what writeStream writes, whole and after seeks either way.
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

QImage decode(image::ImageReader &reader)
{
    const QSize s = reader.size();
    // What a decoder allocates for the pixels is bounded by Qt's limit, not by the walk.
    if (!reader.taken() || qint64(s.width()) * s.height() > 512 * 512)
        return {};
    return reader.read();
}

} // namespace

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
    checkSegments(bytes, w);
    const QByteArray written = stream(bytes);
    check(written.size() == w.stream);
    checkDevice(bytes, w, written);

    if (w.taken()) {
        // The stream is a picture of the walk's own: it walks to itself.
        const image::Walk again = image::walk(written);
        check(again.taken() && again.asIs && again.metadata == 0 && again.size == w.size);
        check(again.structure == w.structure && again.end == written.size());
        check(stream(written) == written);
        // A report keeps the bytes up to their end when they are what the walk hands on with
        // their metadata: its decoder is handed the same stream.
        if (w.asIs)
            check(stream(bytes.first(w.end)) == written);
    }

    image::ImageReader reader(bytes);
    const QImage img = decode(reader);
    check(img.isNull() || img.size() == reader.size());
    return 0;
}
