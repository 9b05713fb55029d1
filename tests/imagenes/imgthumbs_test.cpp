// Pictures kept with thumbnails: the path resolver, the fitting rule and the copy with its
// BMP thumbnail, in a program folder of the test's own.
#include "imagenes/rt_imgthumbs.h"
#include "tests/support/imagenes_segmentos.h"
#include "tests/support/limite_direcciones.h"
#include "tests/support/media_de_area.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace Rt_ImgThumbs;

QByteArray imagen(int ancho, int alto, const char *formato)
{
    QImage img(ancho, alto, QImage::Format_RGB32);
    img.fill(QColor(30, 120, 200));
    QByteArray datos;
    QBuffer buffer(&datos);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, formato);
    return datos;
}

// Qt writes no GIF: a 1 x 1 GIF by hand.
QByteArray gif()
{
    static const unsigned char bytes[] = { 0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01,
        0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B };
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

// A phone's 48-megapixel photo: 8000 x 6000 in colour, past the reader's allocation limit
// when decoded whole. Made once.
const QByteArray &fotoGrande()
{
    static const QByteArray datos = [] {
        QImage img(8000, 6000, QImage::Format_RGB888);
        img.fill(QColor(200, 120, 30));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "JPG", 80);
        return bytes;
    }();
    return datos;
}

// A small JPEG whose frame header claims ancho x alto.
QByteArray jpegQueDice(int ancho, int alto)
{
    QByteArray datos = imagen(16, 16, "JPG");
    const int sof = datos.indexOf(QByteArray("\xFF\xC0", 2));
    datos[sof + 5] = char(alto >> 8);
    datos[sof + 6] = char(alto & 0xFF);
    datos[sof + 7] = char(ancho >> 8);
    datos[sof + 8] = char(ancho & 0xFF);
    return datos;
}

QSize tamanoDe(const QString &ruta)
{
    QImageReader lector(ruta);
    return lector.size();
}

TEST(RutaCompleta, TablaDeRutas)
{
    testsupport::ProgramFolder programa;
    const QString p = programa.path() + QLatin1Char('/');
    const struct
    {
        const char *ruta;
        QString esperado;
    } casos[] = {
        { "", QString() },
        { "ab", QString() },
        { "C:", QString() },
        { "logo.jpg", p + QStringLiteral("logo.jpg") },
        { "/fotos/logo.jpg", QStringLiteral("/fotos/logo.jpg") },
        { "//servidor/recurso/logo.jpg", QStringLiteral("//servidor/recurso/logo.jpg") },
        { "IMAGENES", p + QStringLiteral("IMAGENES/") },
        { "IMAGENES/thumbs5/", p + QStringLiteral("IMAGENES/thumbs5/") },
        { "/tmp/datos", QStringLiteral("/tmp/datos/") },
        { "/tmp/datos/", QStringLiteral("/tmp/datos/") },
        { "./Fotos", p + QStringLiteral("./Fotos/") },
        { "../logo.jpg", p + QStringLiteral("../logo.jpg/") },
        { "LOGOEMPRESA", p + QStringLiteral("LOGOEMPRESA/") },
        { "Logos/empresa.bmp", p + QStringLiteral("Logos/empresa.bmp") },
    };
    for (const auto &c : casos)
        EXPECT_EQ(RutaCompleta(QString::fromUtf8(c.ruta)), c.esperado) << c.ruta;
}

TEST(AjustarTamano, TablaDeAjustes)
{
    const struct
    {
        int w, h;
        float ew, eh; // before rounding
        int rw, rh; // rounded
    } casos[] = {
        { 2000, 1000, 1100, 550, 1100, 550 },
        { 1000, 2000, 475, 950, 475, 950 },
        { 1200, 900, 1100, 825, 1100, 825 },
        { 500, 400, 500, 400, 500, 400 },
        { 3000, 3000, 950, 950, 950, 950 },
        { 1200, 1150, 991.30f, 950, 991, 950 },
        { 4000, 100, 1100, 27.5f, 1100, 28 },
        { 4400, 90, 1100, 22.5f, 1100, 22 }, // a half rounds to even
        { 1100, 950, 1100, 950, 1100, 950 },
    };
    for (const auto &c : casos) {
        float w = 0, h = 0;
        AjustarTamano(float(c.w), float(c.h), 1100, 950, w, h);
        EXPECT_NEAR(w, c.ew, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(h, c.eh, 0.01) << c.w << "x" << c.h;
        EXPECT_EQ(TamanoAjustado(QSize(c.w, c.h), QSize(1100, 950)), QSize(c.rw, c.rh))
            << c.w << "x" << c.h;
    }
    // A box without room and a side of zero end at once.
    float w = 1, h = 1;
    AjustarTamano(800, 600, 0, 0, w, h);
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(h, 0.0f);
    AjustarTamano(0, 600, 1100, 950, w, h);
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(h, 600.0f);
}

TEST(ReducirProporcional, MedidaNulaDejaLaOtraEnCero)
{
    float m = 0, o = 300, e = -10;
    ReducirProporcional(m, o, e);
    EXPECT_EQ(m, 10.0f);
    EXPECT_EQ(o, 0.0f);
}

TEST(LeerImagen, GrandesSeLeenReducidasYBombasSeRechazan)
{
    testsupport::ProgramFolder programa;
    const struct
    {
        const char *nombre;
        QByteArray datos;
        QSize maximo;
        QSize esperado; // empty: refused
    } casos[] = {
        { "foto48.jpg", fotoGrande(), {}, { 4096, 3072 } },
        { "foto48_thumb.jpg", fotoGrande(), { 1100, 950 }, { 1100, 825 } },
        { "chica.jpg", imagen(640, 480, "JPG"), {}, { 640, 480 } },
        { "chica_thumb.png", imagen(640, 480, "PNG"), { 320, 320 }, { 320, 240 } },
        { "bomba.jpg", jpegQueDice(60000, 60000), {}, {} },
        { "bomba_thumb.jpg", jpegQueDice(15000, 15000), { 1100, 950 }, {} },
    };
    for (const auto &c : casos) {
        const QString ruta = programa.write(QLatin1String(c.nombre), c.datos);
        QImageReader::ImageReaderError error = QImageReader::UnknownError;
        const QImage leida = LeerImagen(ruta, c.maximo, &error);
        EXPECT_EQ(leida.size(), c.esperado.isEmpty() ? QSize(0, 0) : c.esperado) << c.nombre;
        if (c.esperado.isEmpty()) {
            EXPECT_EQ(error, QImageReader::InvalidDataError) << c.nombre;
        }
    }
}

// A picture asked for a box comes back within it, also when reading it at the fitted size would
// hold more than the door allows: a 16-bit PNG of 4000 x 4000 (128 MB decoded whole) for the
// thumbnail's box, and the thumbnail written from it.
TEST(LeerImagen, ConCajaNuncaMayorQueLaCaja)
{
    testsupport::ProgramFolder programa;
    const QString ruta = [&] {
        QImage img(4000, 4000, QImage::Format_RGBA64);
        img.fill(QColor(200, 120, 30));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        return programa.write(QStringLiteral("png16.png"), bytes);
    }();
    QImageReader lector(ruta);
    ASSERT_EQ(lector.imageFormat(), QImage::Format_RGBA64); // 16 bits a sample
    const QSize caja(1100, 950);
    const QImage leida = LeerImagen(ruta, caja);
    ASSERT_FALSE(leida.isNull());
    EXPECT_EQ(leida.size().boundedTo(caja), leida.size()) << leida.width() << "x" << leida.height();
    EXPECT_EQ(leida.width(), leida.height());
    EXPECT_EQ(leida.pixelColor(leida.width() / 2, leida.height() / 2).red() / 10, 20);
    const QString thumb = programa.filePath(QStringLiteral("thumb.bmp"));
    ASSERT_TRUE(EscribirThumb(ruta, thumb, caja));
    EXPECT_EQ(QImage(thumb).size(), QSize(950, 950));
}

// The thumbnail of a picture of 16 bits a sample with an alpha ramp is the picture over white:
// each pixel within a level of the mean of the area it covers.
TEST(EscribirThumb, DeDieciseisBitsConAlfaEsLaMediaSobreBlanco)
{
    testsupport::ProgramFolder programa;
    const media_de_area::Forma forma { 240, 150, 16, 6 };
    const QString ruta = programa.write(QStringLiteral("rgba16.png"), media_de_area::png(forma));
    for (const QSize caja : { QSize(120, 120), QSize(80, 80), QSize(89, 89), QSize(240, 150) }) {
        SCOPED_TRACE(testing::Message() << caja.width() << " x " << caja.height());
        const QString thumb = programa.filePath(QStringLiteral("thumb.bmp"));
        ASSERT_TRUE(EscribirThumb(ruta, thumb, caja));
        const QImage escrito(thumb);
        const media_de_area::Distancia d
            = media_de_area::distancia(escrito, media_de_area::sobreBlanco(forma, escrito.size()));
        EXPECT_LE(d.mayor, media_de_area::kUnNivel) << "mean " << d.media;
    }
}

// What Qt's readers would keep of a picture's text chunks and comments (hundreds of megabytes
// from a file of 320 KB, or of an icon's PNG) is never handed to them, nor what a decoder would
// read on where the walk cannot (a comment of length 0 before 96 MB of comments, a chunk
// claiming 2 GB), nor a format the suite's pictures never come in: the pictures read, or are
// refused, under an address limit far below it.
TEST(LeerImagen, LosTextosYComentariosDeUnaImagenNoOcupanMemoria)
{
    using namespace imagenes_segmentos;
    if (testsupport::kConAsan)
        GTEST_SKIP() << testsupport::kSinSombra;
    testsupport::ProgramFolder programa;
    const QImage base = degradado(16, 16);
    const QByteArray png = guardada(base, "PNG");
    const QByteArray textos = conTrozos(png, ztxt(7900000).repeated(40));
    const QByteArray comentarios = segmentosJpeg(0xFE, "c", qint64(96) << 20);
    QByteArray declara("\x7F\xFF\xFF\xFFtEXtabc", 11);
    QByteArray xpm = guardada(base, "XPM");
    xpm.insert(xpm.indexOf('"') + 1, QByteArray(qint64(64) << 20, ' '));
    const struct
    {
        const char *archivo;
        QByteArray bytes;
        QSize leida; // 0 x 0: refused, a null image
    } casos[] = {
        { "textos.png", textos, { 16, 16 } },
        { "textos.ico", icono(textos), { 16, 16 } },
        { "comentarios.jpg", conSegmentos(guardada(base, "JPEG"), comentarios), { 16, 16 } },
        { "largo0.jpg",
            conSegmentos(guardada(base, "JPEG"), QByteArray("\xFF\xFE\0\0", 4) + comentarios),
            { 0, 0 } },
        { "declara.png", conTrozos(png, declara), { 0, 0 } },
        { "grande.xpm", xpm, { 0, 0 } },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.archivo);
        const QString ruta = programa.write(QLatin1String(c.archivo), c.bytes);
        const testsupport::LimiteDirecciones limite(quint64(128) << 20);
        ASSERT_TRUE(limite.puesto());
        EXPECT_EQ(LeerImagen(ruta, { 1100, 950 }).size(), c.leida);
    }
}

// Only a regular file is read: a FIFO (whose open would wait for a writer), a device, a folder
// and a missing file read as a file that is not found, and no thumbnail is written.
TEST(LeerImagen, SoloUnArchivoComunSeLee)
{
    testsupport::ProgramFolder programa;
    const QString tubo = testsupport::makeFifo(programa.filePath(QStringLiteral("tubo.png")));
    const struct
    {
        QString ruta;
        bool lee;
    } casos[] = {
        { programa.write(QStringLiteral("chica.png"), imagen(64, 48, "PNG")), true },
        { tubo, false },
        { QStringLiteral("/dev/zero"), false },
        { QStringLiteral("/dev/urandom"), false },
        { programa.path(), false },
        { programa.filePath(QStringLiteral("falta.png")), false },
    };
    const QString thumb = programa.filePath(QStringLiteral("thumb.bmp"));
    for (const auto &c : casos) {
        SCOPED_TRACE(c.ruta.toStdString());
        QFile::remove(thumb);
        {
            const testsupport::FifoWatchdog guardia(tubo);
            QImageReader::ImageReaderError error = QImageReader::UnknownError;
            const QImage leida = LeerImagen(c.ruta, {}, &error);
            EXPECT_EQ(leida.size(), c.lee ? QSize(64, 48) : QSize(0, 0));
            if (!c.lee) {
                EXPECT_EQ(error, QImageReader::FileNotFoundError);
            }
            EXPECT_EQ(EscribirThumb(c.ruta, thumb, { 32, 32 }), c.lee);
        }
        EXPECT_EQ(QFileInfo::exists(thumb), c.lee);
    }
}

// What another program offers on the clipboard: its formats in its order, each with its bytes.
std::unique_ptr<QMimeData> oferta(const QList<std::pair<const char *, QByteArray>> &formatos)
{
    auto datos = std::make_unique<QMimeData>();
    for (const auto &[formato, bytes] : formatos)
        datos->setData(QLatin1String(formato), bytes);
    return datos;
}

// Only the bytes of the "image/..." formats, read through the door, which tells the format from
// the bytes: a format Qt alone would decode (an XPM, whatever name it is offered under) is
// never decoded; the first offer that decodes is the picture.
TEST(LeerImagenPegada, LosBytesOfrecidosPasanPorLaPuerta)
{
    using namespace imagenes_segmentos;
    const QImage base = degradado(40, 30);
    const QByteArray png = guardada(base, "PNG");
    const QByteArray xpm = guardada(base, "XPM");
    ASSERT_EQ(QImage::fromData(xpm).size(), base.size()); // Qt's own readers take it
    const struct
    {
        const char *caso;
        QList<std::pair<const char *, QByteArray>> formatos;
        QSize leida; // 0 x 0: none
    } casos[] = {
        { "png", { { "image/png", png } }, { 40, 30 } },
        { "jpeg", { { "image/jpeg", guardada(base, "JPEG") } }, { 40, 30 } },
        { "bmp", { { "image/bmp", guardada(degradado(20, 10), "BMP") } }, { 20, 10 } },
        { "gif", { { "image/gif", gif() } }, { 1, 1 } },
        { "png offered as jpeg", { { "image/jpeg", png } }, { 40, 30 } },
        { "xpm offered as png", { { "image/png", xpm } }, { 0, 0 } },
        { "xpm first, png second", { { "image/x-xpixmap", xpm }, { "image/png", png } },
            { 40, 30 } },
        { "png before bmp, whatever the order",
            { { "image/bmp", guardada(degradado(20, 10), "BMP") }, { "image/png", png } },
            { 40, 30 } },
        { "the offerer's order past png and bmp",
            { { "image/gif", gif() }, { "image/jpeg", guardada(base, "JPEG") } }, { 1, 1 } },
        { "png as text", { { "text/plain", png }, { "application/x-qt-image", png } }, { 0, 0 } },
        { "text, then png", { { "text/plain", "hola" }, { "image/png", png } }, { 40, 30 } },
        { "nothing", {}, { 0, 0 } },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QImage leida = LeerImagenPegada(*oferta(c.formatos));
        EXPECT_EQ(leida.size(), c.leida);
    }
    EXPECT_EQ(
        LeerImagenPegada(*oferta({ { "image/png", png } })).pixel(31, 17), base.pixel(31, 17));
}

// A program offers a picture in a dozen formats, an icon rendition of it among them. When the
// PNG transfer comes back empty (the clipboard's time limit), the full BMP, or the next full
// picture, is taken, never the icon or a cursor, whatever the order; with only such stand-ins
// left nothing is pasted. The icon's bytes themselves go through the door (offered as a BMP).
TEST(LeerImagenPegada, NuncaUnIconoEnLugarDeLaImagen)
{
    using namespace imagenes_segmentos;
    const QImage foto = degradado(600, 450);
    const QByteArray bmp = guardada(foto, "BMP");
    const QByteArray ico = guardada(degradado(64, 48), "ICO");
    ASSERT_EQ(QImage::fromData(ico).size(), QSize(64, 48));
    const QSize entera(600, 450);
    const struct
    {
        const char *caso;
        QList<std::pair<const char *, QByteArray>> formatos;
        QSize leida; // 0 x 0: none
    } casos[] = {
        { "png empty, icon, bmp",
            { { "image/png", {} }, { "image/x-icon", ico }, { "image/bmp", bmp } }, entera },
        { "icons first",
            { { "image/vnd.microsoft.icon", ico }, { "image/ico", ico }, { "image/png", {} },
                { "image/x-ms-bmp", bmp } },
            entera },
        { "bmp by other names",
            { { "image/x-ico", ico }, { "image/x-bmp", {} }, { "image/x-win-bitmap", bmp } },
            entera },
        { "no bmp: the next full picture",
            { { "image/png", {} }, { "image/icon", ico },
                { "image/jpeg", guardada(foto, "JPEG") } },
            entera },
        { "only an icon", { { "image/x-icon", ico } }, { 0, 0 } },
        { "png empty and stand-ins",
            { { "image/png", {} }, { "image/x-icon", ico }, { "image/vnd.microsoft.icon", ico },
                { "image/ico", ico }, { "image/x-ico", ico }, { "image/icon", ico },
                { "image/x-win-icon", ico }, { "image/x-icns", ico }, { "image/x-cursor", ico },
                { "image/x-win-cursor", ico }, { "image/vnd.microsoft.cursor", ico },
                { "image/x-xcursor", ico }, { "IMAGE/X-ICON; name=a", ico } },
            { 0, 0 } },
        { "the icon's bytes offered as a bmp", { { "image/bmp", ico } }, { 64, 48 } },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const auto datos = oferta(c.formatos);
        ASSERT_EQ(datos->formats().size(), c.formatos.size()); // empty offers too
        const QImage leida = LeerImagenPegada(*datos);
        EXPECT_EQ(leida.size(), c.leida);
        if (leida.size() == entera) {
            EXPECT_EQ(leida.pixelColor(411, 222).red() / 8, foto.pixelColor(411, 222).red() / 8);
        }
    }
}

// An XPM of 64 MB offered as a PNG (which the clipboard's own image would decode whole) is
// refused unread, under an address limit below its size.
TEST(LeerImagenPegada, UnXpmGrandeNoOcupaMemoria)
{
    using namespace imagenes_segmentos;
    if (testsupport::kConAsan)
        GTEST_SKIP() << testsupport::kSinSombra;
    QByteArray xpm = guardada(degradado(16, 16), "XPM");
    xpm.insert(xpm.indexOf('"') + 1, QByteArray(qint64(64) << 20, ' '));
    const auto datos = oferta({ { "image/png", xpm } });
    const testsupport::LimiteDirecciones limite(quint64(32) << 20);
    ASSERT_TRUE(limite.puesto());
    EXPECT_TRUE(LeerImagenPegada(*datos).isNull());
}

TEST(GuardarImagenConThumb, FotoDe48MegapixelesTieneThumb)
{
    testsupport::ProgramFolder programa;
    const QString origen = programa.write(QStringLiteral("fuente/foto.jpg"), fotoGrande());
    QString copia;
    ASSERT_TRUE(GuardarImagenConThumb(
        QStringLiteral("IMAGENES/"), origen, QStringLiteral("foto"), 0, copia, 1100, 950));
    EXPECT_EQ(testsupport::readFile(programa.filePath(copia)), fotoGrande());
    const QImage thumb(programa.filePath(QStringLiteral("IMAGENES/thumbs5/foto.bmp")));
    EXPECT_EQ(thumb.size(), QSize(1100, 825));
    EXPECT_EQ(thumb.pixelColor(550, 400).red() / 10, 20);
}

TEST(GuardarImagenConThumb, CopiaConIndiceYThumbSinIndice)
{
    testsupport::ProgramFolder programa;
    QTemporaryDir otra;
    const QString origen
        = testsupport::writeFile(otra.filePath("a.JPG"), imagen(2000, 1000, "JPG"));
    QString copia;
    ASSERT_TRUE(GuardarImagenConThumb(
        QStringLiteral("IMAGENES/"), origen, QStringLiteral("foto"), 2, copia, 1100, 950));
    EXPECT_EQ(copia, QStringLiteral("IMAGENES/foto_2.JPG"));
    EXPECT_EQ(testsupport::readFile(programa.filePath(copia)), testsupport::readFile(origen));
    const QString thumb = programa.filePath(QStringLiteral("IMAGENES/thumbs5/foto.bmp"));
    EXPECT_EQ(QImageReader(thumb).format(), QByteArray("bmp"));
    EXPECT_EQ(tamanoDe(thumb), QSize(1100, 550));

    // Index 0: the copy without index, the same thumbnail file (rewritten).
    QFile::remove(thumb);
    ASSERT_TRUE(GuardarImagenConThumb(
        QStringLiteral("IMAGENES/"), origen, QStringLiteral(" foto "), 0, copia, 1100, 950));
    EXPECT_EQ(copia, QStringLiteral("IMAGENES/foto.JPG"));
    EXPECT_TRUE(QFile::exists(programa.filePath(QStringLiteral("IMAGENES/thumbs5/ foto .bmp"))));
}

TEST(GuardarImagenConThumb, FormatosLeidosYThumbDeTamanoAjustado)
{
    testsupport::ProgramFolder programa;
    const struct
    {
        const char *nombre;
        const char *formato;
        QSize tamano;
        QSize esperado;
    } casos[] = {
        { "b.bmp", "BMP", { 1200, 1150 }, { 991, 950 } },
        { "g.gif", "GIF", { 1, 1 }, { 1, 1 } },
        { "i.ico", "ICO", { 64, 64 }, { 64, 64 } },
        { "j.jpeg", "JPEG", { 1000, 2000 }, { 475, 950 } },
    };
    for (const auto &c : casos) {
        const QString origen = programa.write(QStringLiteral("fuente/") + QLatin1String(c.nombre),
            qstrcmp(c.formato, "GIF") == 0
                ? gif()
                : imagen(c.tamano.width(), c.tamano.height(), c.formato));
        QString copia;
        ASSERT_TRUE(GuardarImagenConThumb(QStringLiteral("IMAGENES/"), origen,
            QStringLiteral("t_") + QLatin1String(c.formato), 0, copia, 1100, 950));
        EXPECT_EQ(tamanoDe(programa.filePath(QStringLiteral("IMAGENES/thumbs5/t_")
                      + QLatin1String(c.formato) + QStringLiteral(".bmp"))),
            c.esperado)
            << c.nombre;
    }
}

TEST(GuardarImagenConThumb, OrigenYaEnSuLugarNoSeCopiaSobreSiMismo)
{
    testsupport::ProgramFolder programa;
    const QByteArray datos = imagen(640, 480, "JPG");
    const QString enLugar = programa.write(QStringLiteral("IMAGENES/foto.jpg"), datos);
    QString copia;
    ASSERT_TRUE(GuardarImagenConThumb(
        QStringLiteral("IMAGENES/"), enLugar, QStringLiteral("foto"), 0, copia, 1100, 950));
    EXPECT_EQ(testsupport::readFile(enLugar), datos);
    EXPECT_EQ(
        tamanoDe(programa.filePath(QStringLiteral("IMAGENES/thumbs5/foto.bmp"))), QSize(640, 480));
}

TEST(GuardarImagenConThumb, NoImagenSeCopiaSinThumb)
{
    testsupport::ProgramFolder programa;
    const QString origen = programa.write(QStringLiteral("texto.txt"), "no soy una imagen");
    QString copia;
    EXPECT_TRUE(GuardarImagenConThumb(
        QStringLiteral("IMAGENES/"), origen, QStringLiteral("x"), 0, copia, 1100, 950));
    EXPECT_TRUE(QFile::exists(programa.filePath(QStringLiteral("IMAGENES/x.txt"))));
    EXPECT_FALSE(QFile::exists(programa.filePath(QStringLiteral("IMAGENES/thumbs5/x.bmp"))));
}

TEST(GuardarImagenConThumb, CopiaFallidaAvisaYDevuelveFalso)
{
    testsupport::ProgramFolder programa;
    const QString falta = programa.filePath(QStringLiteral("no/existe.jpg"));
    testsupport::dialogs().expectMsgBox(QStringLiteral("No se pudo cargar la imagen ") + falta
            + QStringLiteral("\r\nen IMAGENES/y.jpg"),
        QString(), ui::OK);
    QString copia;
    EXPECT_FALSE(GuardarImagenConThumb(
        QStringLiteral("IMAGENES/"), falta, QStringLiteral("y"), 0, copia, 1100, 950));
    EXPECT_EQ(copia, QStringLiteral("IMAGENES/y.jpg"));
    EXPECT_FALSE(QFile::exists(programa.filePath(QStringLiteral("IMAGENES/thumbs5/y.bmp"))));
    EXPECT_TRUE(ExisteCarpeta(programa.filePath(QStringLiteral("IMAGENES/thumbs5"))));
}

TEST(CrearCarpeta, SoloElUltimoNivel)
{
    testsupport::ProgramFolder programa;
    EXPECT_FALSE(CrearCarpeta(programa.filePath(QStringLiteral("a/b"))));
    EXPECT_TRUE(CrearCarpeta(programa.filePath(QStringLiteral("a/"))));
    EXPECT_TRUE(ExisteCarpeta(programa.filePath(QStringLiteral("a"))));
}

} // namespace
