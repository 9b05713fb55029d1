// Scaled reads through the door: pictures of 16 bits a sample come out as those of 8 do, and
// those with an alpha channel with their colours weighed by it, each pixel, drawn over white,
// within a level of the mean of the area it covers, at whole and other ratios and with the sides
// scaled differently.
#include "platform/image/image_reader.h"
#include "tests/support/media_de_area.h"

#include <gtest/gtest.h>

using media_de_area::Forma;

TEST(ImageScale, ScaledReadsAreTheAreaMeanOverWhite)
{
    const struct
    {
        const char *caso;
        Forma forma;
        QImage::Format hecha; // the image its decoder makes
        double hasta = media_de_area::kUnNivel; // the farthest a pixel may lie, in levels
    } casos[] = {
        { "16-bit RGBA", { 240, 150, 16, 6 }, QImage::Format_RGBA64 },
        { "16-bit grey and alpha", { 240, 150, 16, 4 }, QImage::Format_RGBA64 },
        { "16-bit RGB", { 240, 150, 16, 2 }, QImage::Format_RGBX64 },
        { "16-bit grey", { 240, 150, 16, 0 }, QImage::Format_Grayscale16 },
        { "palette with transparent entries", { 240, 150, 8, 3 }, QImage::Format_Indexed8 },
        { "8-bit RGBA", { 240, 150, 8, 6 }, QImage::Format_ARGB32 },
        { "8-bit grey and alpha", { 240, 150, 8, 4 }, QImage::Format_ARGB32 },
        // Scaled by Qt's PNG reader as it reads the rows.
        { "8-bit RGB", { 240, 150, 8, 2 }, QImage::Format_RGB32, 2 },
    };
    const QSize tamanos[]
        = { { 120, 75 }, { 80, 50 }, { 48, 30 }, { 89, 56 }, { 100, 140 }, { 200, 40 }, { 1, 1 } };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QByteArray png = media_de_area::png(c.forma);
        image::ImageReader lector(png);
        ASSERT_TRUE(lector.taken());
        ASSERT_EQ(lector.read().format(), c.hecha);
        for (const QSize s : tamanos) {
            SCOPED_TRACE(testing::Message() << s.width() << " x " << s.height());
            const QImage leida = lector.read(s);
            ASSERT_EQ(leida.size(), s);
            const media_de_area::Distancia d
                = media_de_area::distancia(leida, media_de_area::sobreBlanco(c.forma, s));
            EXPECT_LE(d.mayor, c.hasta) << "mean " << d.media;
        }
    }
}
