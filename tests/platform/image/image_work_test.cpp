// What walking and reading pictures costs in work, and the meter of one action: genuine pictures
// pay for their own work with their bytes, small ones claiming large frames do not, a pixel costs
// what its decoder does with it, and the meter holds a walk to what is left from the header.
#include "platform/image/image_work.h"
#include "tests/support/gif_hecho.h"
#include "tests/support/imagenes_segmentos.h"
#include "tests/support/jpeg_hecho.h"
#include "tests/support/pagina_escaneada.h"

#include <gtest/gtest.h>

namespace {

using imagenes_segmentos::guardada;

QImage lisa(QSize s, QImage::Format f)
{
    QImage im(s, f);
    im.fill(0);
    return im;
}

qint64 trabajo(const image::Walk &w)
{
    return image::walkWork(w) + image::readWork(w);
}

} // namespace

// Genuine pictures carry their work in their bytes: walked and read whole, each costs less than
// its own bytes pay for, so a document of any number of them keeps them all. A few hundred bytes
// that claim a large frame cost a hundred times or more what they pay, a PNG of zeros a few.
TEST(ImageWork, GenuinePicturesPayForTheirWorkAndClaimsDoNot)
{
    jpeg_hecho::Hechura foto;
    foto.foto = true;
    jpeg_hecho::Hechura fotoProgresiva = foto;
    fotoProgresiva.progresiva = true;
    jpeg_hecho::Hechura cmyk;
    cmyk.componentes = 4;
    cmyk.h = cmyk.v = 1;
    cmyk.aritmetica = cmyk.blanca = true;
    const QImage escaneada = pagina_escaneada::pagina();
    const struct
    {
        const char *caso;
        QByteArray bytes;
        int veces; // at least so many times what its bytes pay; 0: less than they pay
    } casos[] = {
        { "a photo, baseline", jpeg_hecho::jpegHecho(QSize(3000, 2000), foto), 0 },
        { "a photo, progressive", jpeg_hecho::jpegHecho(QSize(3000, 2000), fotoProgresiva), 0 },
        { "a scanned page, grey PNG", guardada(escaneada, "PNG"), 0 },
        { "a scanned page, 1-bit PNG",
            guardada(escaneada.convertToFormat(QImage::Format_Mono), "PNG"), 0 },
        { "a scanned page, grey JPEG", guardada(escaneada, "JPEG"), 0 },
        // Deflate holds a PNG to about a thousandth of its rows.
        { "a PNG of zeros", guardada(lisa(QSize(4096, 4096), QImage::Format_RGB32), "PNG"), 2 },
        { "a blank CMYK JPEG, arithmetic-coded", jpeg_hecho::jpegHecho(QSize(8192, 8192), cmyk),
            100 },
        { "a GIF whose screen its reader fills about a frame in its corner",
            gif_hecho::gif(QSize(5792, 5792),
                gif_hecho::descriptor(QRect(5784, 5784, 8, 8)) + gif_hecho::lzw(QByteArray(64, 0))),
            100 },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const image::Walk w = image::walk(QByteArrayView(c.bytes));
        ASSERT_TRUE(w.taken());
        const qint64 paga = image::kWorkPerByte * w.end;
        if (c.veces == 0) {
            EXPECT_LT(trabajo(w), paga);
        } else {
            EXPECT_GT(trabajo(w), c.veces * paga);
        }
    }
}

// A pixel costs what its decoder does with it: of pictures of one size, a CMYK or arithmetic-
// coded JPEG's and a GIF's more than a grey JPEG's or a palette BMP's; 16-bit colour more than
// 8-bit; a JPEG read smaller costs less, any other format no less than its whole decoder.
TEST(ImageWork, APixelCostsWhatItsDecoderDoesWithIt)
{
    const QSize s(1024, 1024);
    const auto jpeg = [&](int componentes, bool aritmetica) {
        jpeg_hecho::Hechura h;
        h.componentes = componentes;
        h.h = h.v = 1;
        h.aritmetica = aritmetica;
        return image::walk(QByteArrayView(jpeg_hecho::jpegHecho(s, h)));
    };
    const image::Walk gris = jpeg(1, false), color = jpeg(3, false), cmyk = jpeg(4, false),
                      aritmetico = jpeg(3, true);
    const image::Walk bmp = image::walk(QByteArrayView(
        guardada(lisa(s, QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8), "BMP")));
    const image::Walk gif = image::walk(QByteArrayView(gif_hecho::gif(s,
        gif_hecho::descriptor(QRect(QPoint(0, 0), s)) + char(2)
            + gif_hecho::bloques(
                gif_hecho::comprimidos(QByteArray(s.width() * s.height(), 0), 2)))));
    const image::Walk png8
        = image::walk(QByteArrayView(guardada(lisa(s, QImage::Format_ARGB32), "PNG")));
    const image::Walk png16
        = image::walk(QByteArrayView(guardada(lisa(s, QImage::Format_RGBA64), "PNG")));
    for (const image::Walk *w : { &gris, &color, &cmyk, &aritmetico, &bmp, &gif, &png8, &png16 })
        ASSERT_TRUE(w->taken());
    EXPECT_GT(image::readWork(cmyk), image::readWork(color));
    EXPECT_GT(image::readWork(color), image::readWork(gris));
    EXPECT_GT(image::readWork(aritmetico), image::readWork(color));
    EXPECT_GT(image::readWork(gif), image::readWork(bmp));
    EXPECT_GT(image::readWork(png16), image::readWork(png8));
    EXPECT_LT(image::readWork(color, QSize(128, 128)), image::readWork(color));
    EXPECT_GE(image::readWork(png8, QSize(128, 128)), image::readWork(png8));
}

// The meter: its base and what bytes pay; a charge within what is left is taken, one past it
// takes nothing; work done is spent whatever is left. The most pixels a picture may claim keep
// its walk within what is left, whatever its format and colours.
TEST(ImageWork, TheMeterHoldsAWalkToWhatIsLeft)
{
    image::Meter m;
    EXPECT_EQ(m.allowance(), image::kWorkBase);
    m.pay(1000);
    EXPECT_EQ(m.paid(), 1000);
    EXPECT_EQ(m.allowance(), image::kWorkBase + 1000 * image::kWorkPerByte);
    EXPECT_TRUE(m.charge(m.allowance() - 10));
    EXPECT_FALSE(m.charge(11));
    EXPECT_EQ(m.left(), 10);
    m.spend(100);
    EXPECT_EQ(m.left(), 0);
    EXPECT_FALSE(m.charge(1));
    m.pay(qint64(1) << 62);
    EXPECT_GT(m.left(), 0);

    const QSize s(2048, 1024);
    const QByteArray pictures[] = {
        guardada(lisa(s, QImage::Format_RGBA64), "PNG"),
        guardada(lisa(s, QImage::Format_RGB32), "PNG"),
        guardada(lisa(s, QImage::Format_Grayscale8), "PNG"),
        gif_hecho::gif(s,
            gif_hecho::descriptor(QRect(s.width() - 8, s.height() - 8, 8, 8))
                + gif_hecho::lzw(QByteArray(64, 0))),
        guardada(lisa(s, QImage::Format_RGB32), "JPEG"),
    };
    for (const QByteArray &b : pictures) {
        const image::Walk w = image::walk(QByteArrayView(b));
        ASSERT_TRUE(w.taken());
        // Just enough left, and just too little.
        image::Meter justo;
        justo.spend(justo.left() - image::walkWork(w));
        image::Meter corto;
        corto.spend(corto.left() - w.decoding.pixels / 2);
        for (const image::Meter *medidor : { &justo, &corto }) {
            const image::Walk v = image::walk(QByteArrayView(b), medidor->mostPixels(b));
            if (v.taken()) {
                EXPECT_LE(image::walkWork(v), medidor->left()) << b.left(4).toStdString();
            }
        }
    }
}
