// The picture viewer: opens the file resolved against the program folder, fits it into the
// window and fits it again on resize; an unreadable file goes to the library's error dialog.
#include "mensajeria_fixture.h"

#include "messaging/frm_img_new.h"
#include "messaging/visor_imagen.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class Visor : public mensajeriatest::MensajeriaTest
{
protected:
    void TearDown() override
    {
        if (FrmImgNew::isLoaded())
            FrmImgNew::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FrmImgNew::pImagen.clear();
        MensajeriaTest::TearDown();
    }

    void imagen(const QString &relativa, int ancho, int alto)
    {
        QImage img(ancho, alto, QImage::Format_RGB32);
        img.fill(Qt::blue);
        const QString ruta = demo().folder() + QLatin1Char('/') + relativa;
        testsupport::writeFile(ruta, QByteArray());
        ASSERT_TRUE(img.save(ruta, "BMP"));
    }
};

TEST_F(Visor, AbreAjustaYReajusta)
{
    imagen(QStringLiteral("IMAGENES/thumbs5/foto.bmp"), 1000, 500);
    FrmImgNew::pImagen = QStringLiteral("IMAGENES/thumbs5/foto.bmp");
    FrmImgNew &v = FrmImgNew::instance();
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    EXPECT_EQ(v.windowTitle(), QStringLiteral("IMAGENES/thumbs5/foto.bmp"));
    EXPECT_EQ(v.Image1.size(), QSize(1000, 500));
    const QSize ventana = v.size();
    QRect area = v.Picture1->areaImagen();
    EXPECT_EQ(area.width(), ventana.width());
    EXPECT_EQ(area.height(), ventana.width() / 2);
    EXPECT_EQ(area.top(), (ventana.height() - area.height()) / 2);

    v.resize(300, 600);
    QTest::qWait(20);
    area = v.Picture1->areaImagen();
    EXPECT_EQ(v.Picture1->size(), QSize(300, 600));
    EXPECT_EQ(area, QRect(0, 225, 300, 150));

    // Larger than the picture: drawn at its own size, centred.
    v.resize(1400, 900);
    QTest::qWait(20);
    EXPECT_EQ(v.Picture1->areaImagen(), QRect(200, 200, 1000, 500));
}

// Past the reader's allocation limit whole (48 megapixels): shown read reduced, not refused.
TEST_F(Visor, FotoDe48MegapixelesSeMuestraReducida)
{
    QImage img(8000, 6000, QImage::Format_RGB888);
    img.fill(Qt::darkCyan);
    const QString ruta = demo().folder() + QStringLiteral("/IMAGENES/foto48.jpg");
    testsupport::writeFile(ruta, QByteArray());
    ASSERT_TRUE(img.save(ruta, "JPG"));
    FrmImgNew::pImagen = QStringLiteral("IMAGENES/foto48.jpg");
    FrmImgNew &v = FrmImgNew::instance();
    EXPECT_EQ(v.Image1.size(), QSize(4096, 3072));
    EXPECT_FALSE(v.Picture1->areaImagen().isEmpty());
}

TEST_F(Visor, RutaCortaAbreVacioSinMensaje)
{
    FrmImgNew::pImagen = QStringLiteral("ab");
    FrmImgNew &v = FrmImgNew::instance();
    EXPECT_TRUE(v.Image1.isNull());
    EXPECT_TRUE(v.Picture1->areaImagen().isEmpty());
}

TEST_F(Visor, ArchivoFaltanteVaAlDialogoDeErrores)
{
    FrmImgNew::pImagen = QStringLiteral("IMAGENES/falta.jpg");
    testsupport::dialogs().expectMsgBoxContaining(
        QStringLiteral("Error 53: "), QStringLiteral("FrmImgNew"), ui::Abort);
    FrmImgNew &v = FrmImgNew::instance();
    EXPECT_TRUE(v.Image1.isNull());
    EXPECT_TRUE(FrmImgNew::isLoaded());
}

// A FIFO under the picture's name (whose open would wait for a writer) or a device reads as a
// file that is not there.
TEST_F(Visor, UnArchivoQueNoEsComunEsUnArchivoFaltante)
{
    const QString tubo = testsupport::makeFifo(demo().folder() + QStringLiteral("/tubo.jpg"));
    for (const QString &ruta : { tubo, QStringLiteral("/dev/zero") }) {
        SCOPED_TRACE(ruta.toStdString());
        FrmImgNew::pImagen = ruta;
        testsupport::dialogs().expectMsgBoxContaining(
            QStringLiteral("Error 53: No se encontró el archivo"), QStringLiteral("FrmImgNew"),
            ui::Abort);
        {
            const testsupport::FifoWatchdog guardia(tubo);
            EXPECT_TRUE(FrmImgNew::instance().Image1.isNull());
        }
        FrmImgNew::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
