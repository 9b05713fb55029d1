/*
 * Keeps at most one viewer window at a time behind a guarded pointer that becomes null once the
 * window is unloaded or deleted. instance() creates the window and runs Form_Load, which reads the
 * file named by pImagen into Image1 and fits it into Picture1. Each load step runs through a
 * StepRunner whose handler shows the error. pImagen is read only when the window is created, so a
 * caller sets it before instance() and unloads the window afterwards. A resize refits the same
 * Image1 without reading the file again.
 */
#include "messaging/frm_img_new.h"

#include "core/apariencia.h"
#include "imagenes/rt_imgthumbs.h"
#include "messaging/visor_imagen.h"
#include "outside/koruval2/koruval2.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/step_runner.h"
#include "platform/ui/dialogs.h"

#include <QCloseEvent>
#include <QImageReader>
#include <QPointer>

namespace {

// A function-local static, created on first use; being a QPointer, it turns null by itself when
// the form is deleted.
QPointer<FrmImgNew> &porDefecto()
{
    static QPointer<FrmImgNew> instancia;
    return instancia;
}

// The picture of a file; an empty path is an empty picture. A missing or unreadable file
// raises the runtime's error.
QImage cargarImagen(const QString &ruta)
{
    if (ruta.isEmpty())
        return {};
    // Any outcome other than FileNotFoundError, including an error left unset, ends as error 481.
    QImageReader::ImageReaderError error = QImageReader::UnknownError;
    QImage imagen = Rt_ImgThumbs::LeerImagen(ruta, {}, &error);
    if (!imagen.isNull())
        return imagen;
    if (error == QImageReader::FileNotFoundError)
        throw ErrorVB(53, QStringLiteral("No se encontró el archivo"), QStringLiteral("FrmImgNew"));
    throw ErrorVB(481, QStringLiteral("Imagen no válida"), QStringLiteral("FrmImgNew"));
}

} // namespace

FrmImgNew &FrmImgNew::instance()
{
    if (!porDefecto()) {
        porDefecto() = new FrmImgNew;
        porDefecto()->Form_Load();
    }
    return *porDefecto();
}

bool FrmImgNew::isLoaded()
{
    return !porDefecto().isNull();
}

void FrmImgNew::Unload()
{
    FrmImgNew *f = porDefecto().data();
    // Cleared before hiding, so closeEvent's check against this pointer fails and Unload is not
    // entered twice.
    porDefecto() = nullptr;
    if (!f)
        return;
    f->hide();
    // deleteLater rather than delete, because Unload can run from inside the window's own
    // closeEvent.
    f->deleteLater();
}

FrmImgNew::FrmImgNew()
{
    setObjectName(QStringLiteral("FrmImgNew"));
    setWindowTitle(QStringLiteral("Ver imagen"));
    // 7590 x 7215 twips at design.
    resize(506, 481);
    setPalette(QPalette(Qt::white));
    setAutoFillBackground(true);
    Picture1 = new VisorImagen(this);
    Picture1->setPalette(QPalette(Qt::white));
    // The viewer covers the whole client area, here and again on every resize.
    Picture1->setGeometry(0, 0, width(), height());
}

void FrmImgNew::Form_Load()
{
    rt::StepRunner run([](const ErrorVB &e) { return gFunciones().MostrarError(e); });
    run([&] { ModGlobal::AplicarIconoYBarras(this); });
    run([&] { setWindowTitle(pImagen); });
    run([&] { Image1 = cargarImagen(Rt_ImgThumbs::RutaCompleta(pImagen)); });
    run([&] { Picture1->Escalar_Imagen(Image1); });
}

void FrmImgNew::Mostrar()
{
    ui::dialogs().showModal(this, QStringLiteral("FrmImgNew"));
}

void FrmImgNew::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    Picture1->setGeometry(0, 0, width(), height());
    Picture1->Escalar_Imagen(Image1);
}

void FrmImgNew::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Only the default instance unloads itself; the caller's own Unload after Mostrar then finds a
    // null pointer and returns.
    if (porDefecto() == this)
        Unload();
}
