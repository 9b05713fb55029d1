// KoruVal2.CampoBinario: file and image bytes into a binary field.
#include "outside/koruval2/campo_binario.h"
#include "platform/runtime/errorvb.h"

#include "tests/support/imagenes_segmentos.h"
#include "tests/support/limite_direcciones.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct CampoDePrueba
{
    rt::Variant valor;
    void setValue(const rt::Variant &v) { valor = v; }
};

QByteArray png()
{
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

TEST(CampoBinario, FileAndImageBytesGoIntoTheField)
{
    testsupport::ProgramFolder dir;
    const QString archivo = dir.write(QStringLiteral("datos.bin"), QByteArray("\0\1\2x", 4));
    const QString imagen = dir.write(QStringLiteral("logo.jpg"), png());
    KoruVal2::CampoBinario cb;
    CampoDePrueba campo;
    cb.ArchivoACampo(campo, archivo);
    EXPECT_EQ(campo.valor.toBytes(), QByteArray("\0\1\2x", 4));
    auto puntero = std::make_shared<CampoDePrueba>();
    cb.ImagenACampo(puntero, imagen);
    EXPECT_EQ(puntero->valor.toBytes(), png());
}

TEST(CampoBinario, MissingFileOrNoImageIsAnErrorAndLeavesTheField)
{
    testsupport::ProgramFolder dir;
    KoruVal2::CampoBinario cb;
    CampoDePrueba campo;
    EXPECT_EQ(testsupport::errorOf([&] { cb.ArchivoACampo(campo, dir.filePath("nada.bin")); }), 53);
    EXPECT_EQ(testsupport::errorOf([&] { cb.ArchivoACampo(campo, dir.path()); }), 53);
    const QString texto = dir.write(QStringLiteral("logo.jpg"), "no image");
    EXPECT_EQ(testsupport::errorOf([&] { cb.ImagenACampo(campo, texto); }), 481);
    EXPECT_TRUE(campo.valor.isEmpty());
}

// An image whose text chunks Qt's reader would inflate into hundreds of megabytes is checked
// without them, under an address limit far below that, and goes into the field as it is.
TEST(CampoBinario, AnImagesTextTakesNoMemoryToCheck)
{
    using namespace imagenes_segmentos;
    if (testsupport::kConAsan)
        GTEST_SKIP() << testsupport::kSinSombra;
    testsupport::ProgramFolder dir;
    const QByteArray textos
        = conTrozos(guardada(degradado(16, 16), "PNG"), ztxt(7900000).repeated(40));
    const QString imagen = dir.write(QStringLiteral("textos.png"), textos);
    KoruVal2::CampoBinario cb;
    CampoDePrueba campo;
    {
        const testsupport::LimiteDirecciones limite(quint64(128) << 20);
        ASSERT_TRUE(limite.puesto());
        cb.ImagenACampo(campo, imagen);
    }
    EXPECT_EQ(campo.valor.toBytes(), textos);
}

// A FIFO (whose open would wait for a writer) or a device (read without end) cannot be read:
// error 75, as for a file that cannot be opened, and the field stays as it was.
TEST(CampoBinario, AFifoOrADeviceIsAFileThatCannotBeRead)
{
    testsupport::ProgramFolder dir;
    const QString tubo = testsupport::makeFifo(dir.filePath(QStringLiteral("tubo.bin")));
    KoruVal2::CampoBinario cb;
    for (const QString &ruta :
        { tubo, QStringLiteral("/dev/zero"), QStringLiteral("/dev/urandom") }) {
        SCOPED_TRACE(ruta.toStdString());
        CampoDePrueba campo;
        {
            const testsupport::FifoWatchdog guardia(tubo);
            try {
                cb.ArchivoACampo(campo, ruta);
                ADD_FAILURE() << "no error";
            } catch (const ErrorVB &e) {
                EXPECT_EQ(e.number, 75);
                EXPECT_EQ(e.description, ErrorVB::standardDescription(75));
            }
            EXPECT_EQ(testsupport::errorOf([&] { cb.ImagenACampo(campo, ruta); }), 75);
        }
        EXPECT_TRUE(campo.valor.isEmpty());
    }
}

} // namespace
