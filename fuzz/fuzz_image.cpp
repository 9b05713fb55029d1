// A picture's segments: they cover its bytes in order, the device Qt's readers see holds the
// stretches its pixels need byte for byte (read straight through and after seeking back), a
// JPEG's header without fill bytes is as long as the bytes less those taken out, and Qt reads
// what it is handed within its bounds.
#include "platform/image/image_reader.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_image";
    static char *argv[] = { name, nullptr };
    static QGuiApplication *app
        = (qputenv("QT_QPA_PLATFORM", "offscreen"), new QGuiApplication(argc, argv));
    (void)app;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    image::MemoryBytes b(bytes);
    qint64 hasta = 0, metadatos = 0;
    image::Segments segments(b);
    while (const std::optional<image::Segment> s = segments.next()) {
        check(s->from == hasta && s->to > s->from);
        hasta = s->to;
        metadatos += s->pixels ? 0 : s->to - s->from;
    }
    check(hasta == bytes.size());
    check(metadatos == image::metadataBytes(bytes));
    check(image::pictureEnd(bytes) <= bytes.size());

    QByteArray pixeles;
    image::forEachPixelRun(
        b, [&](qint64 from, qint64 to) { pixeles += bytes.sliced(from, to - from); });
    check(pixeles.size() == bytes.size() - metadatos);
    image::PixelDevice device(std::make_unique<image::MemoryBytes>(bytes));
    check(device.size() == pixeles.size() && device.readAll() == pixeles);
    if (pixeles.size() > 2) {
        check(device.seek(pixeles.size() / 2)
            && device.read(1) == pixeles.mid(pixeles.size() / 2, 1));
        check(device.seek(1) && device.readAll() == pixeles.mid(1));
    }

    QByteArray escrito;
    if (image::writeJpegWithoutFill(bytes, [&](QByteArrayView v) { escrito += v; }))
        check(escrito.size() < bytes.size());

    image::ImageReader lector(bytes);
    const QSize s = lector.qt().size();
    if (s.isValid() && qint64(s.width()) * s.height() <= 4096 * 4096) {
        lector.qt().setScaledSize(s.boundedTo(QSize(64, 64)));
        lector.qt().read();
    }
    return 0;
}
