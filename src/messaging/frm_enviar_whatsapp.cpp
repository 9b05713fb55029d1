// The sender form's WhatsApp side: switching the sending method, the contact lookup, the
// send button, pictures from a file or the clipboard, and document links.
#include "imagenes/rt_imgthumbs.h"
#include "messaging/documentos_web.h"
#include "messaging/enlaces.h"
#include "messaging/frm_enviar.h"
#include "messaging/frm_img_new.h"
#include "messaging/visor_imagen.h"
#include "messaging/whatsapp.h"

#include "core/routines.h"
#include "outside/koruval2/dialogo_archivo.h"
#include "outside/koruval2/koruval2.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/step_runner.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs.h"

#include <QClipboard>
#include <QDate>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>

namespace {

// Title shared by this form's message boxes.
const QString kAviso = QStringLiteral("Aviso");
const QString kImagenNoValida = QStringLiteral("Imagen no válida");

QString carpetaPrograma()
{
    // AgregarBarra ensures a trailing separator, so appending "IMAGENES/" gives a subfolder path.
    return gFunciones().AgregarBarra(rt::appPath());
}

QString carpetaImagenes()
{
    return carpetaPrograma() + QStringLiteral("IMAGENES/");
}

QString lineaEnlace(const QString &enlace)
{
    // The leading CRLF puts the link on its own line, in the same line-end form that
    // mensajeWhatsapp returns.
    return QStringLiteral("\r\nLink del documento : ") + enlace;
}

} // namespace

QString FrmEnviar::mensajeWhatsapp() const
{
    // The edit holds LF line ends, while messages are built and compared with CRLF; for example
    // "a\nb" reads as "a\r\nb", and setMensajeWhatsapp converts it back.
    return txtMensajeWhatsapp->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void FrmEnviar::setMensajeWhatsapp(const QString &texto)
{
    txtMensajeWhatsapp->setPlainText(
        QString(texto).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void FrmEnviar::optMetodoEnvio_Click(int Index)
{
    // Index 1 selects WhatsApp; any other index restores the three email frames.
    if (Index != 1) {
        setWindowTitle(QStringLiteral("Formulario Envio de eMail"));
        frameWhatsapp->hide();
        for (QGroupBox *f : { Frame5, Frame3, Frame4 })
            f->show();
        return;
    }
    frameWhatsapp->show();
    for (QGroupBox *f : { Frame5, Frame3, Frame4 })
        f->hide();
    setWindowTitle(QStringLiteral("Formulario Envio de Whatsapp"));
    frmEspera->show();
    frmEspera->raise();
    // Lets the waiting panel paint before the upload blocks.
    ui::DoEvents();
    // May fill sLinkWeb, which the text below reads.
    publicarAdjunto();
    frmEspera->hide();
    // The box is rewritten only while it holds what the form wrote there.
    if (mensajeWhatsapp() == m_mensajeEscrito) {
        // With subject "Factura 12 " and link L, the box becomes "Factura 12\r\nLink del documento
        // : L"; m_mensajeEscrito stores the text as read back, so the next comparison matches.
        QString texto = campo(QStringLiteral("Asunto")).trimmed();
        if (!sLinkWeb.isEmpty())
            texto += lineaEnlace(sLinkWeb);
        setMensajeWhatsapp(texto);
        m_mensajeEscrito = mensajeWhatsapp();
    }
}

void FrmEnviar::publicarAdjunto()
{
    // Uploads at most once per form: the flag is set before the call, so a failed upload is not
    // retried.
    if (archAdjunto.trimmed().isEmpty() || m_adjuntoPublicado)
        return;
    QString nombre;
    QString ext;
    if (!TC.isEmpty()) {
        nombre = TC + IdComprobante;
        ext = QStringLiteral("PDF");
    } else {
        // Without TC, the name is today's date in yyyyMMdd form.
        nombre = rt::today().toString(QStringLiteral("yyyyMMdd"));
        if (archAdjunto.trimmed().contains(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
            ext = QStringLiteral("PDF");
        } else {
            ext = QStringLiteral("HTML");
            // Only the part before the first ';' is uploaded, and archAdjunto itself is shortened;
            // for example "a.html;b.png" becomes "a.html".
            const qsizetype corte = archAdjunto.indexOf(QLatin1Char(';'));
            if (corte >= 0)
                archAdjunto = archAdjunto.left(corte);
        }
    }
    m_adjuntoPublicado = true;
    uploadAdjuntoWeb(archAdjunto, nombre, ext, false);
}

void FrmEnviar::cmdConsultarContacto_Click()
{
    // Single quotes in Cuenta are doubled so the value stays inside the SQL literal; for example
    // O'Neil becomes O''Neil.
    const QString sql = QStringLiteral("select nombre_y_apellido,telefono From ma_contactos where "
                                       "cuentarel='")
        + QString(Cuenta).replace(QLatin1Char('\''), QStringLiteral("''"))
        + QStringLiteral("' order by nombre_y_apellido ");
    txtParaWhatsapp->setText(mensajeria::enlaces().consultarUno(sql, QStringLiteral("telefono")));
}

void FrmEnviar::cmdEnviarWhatsapp_Click()
{
    const QString numero = txtParaWhatsapp->text();
    const QString mensaje = mensajeWhatsapp();
    // The checks run in order: number, message, configured base. Each failure shows a message and
    // returns without registering a send.
    if (numero.trimmed().isEmpty()) {
        ui::MsgBox(QStringLiteral("Debe informar el número de contacto"), ui::Information, kAviso);
        return;
    }
    if (mensaje.trimmed().isEmpty()) {
        ui::MsgBox(QStringLiteral("Debe informar el mensaje a enviar"), ui::Information, kAviso);
        return;
    }
    const QString base = mensajeria::DireccionBaseWhatsapp();
    if (base.isEmpty()) {
        ui::MsgBox(QStringLiteral("No está configurada la dirección segura (https) de WhatsApp "
                                  "Web. Comuníquelo a su proveedor de sistemas."),
            ui::Information, kAviso);
        return;
    }
    const QString direccion
        = mensajeria::DireccionEnvio(base, mensajeria::NumeroWhatsapp(numero), mensaje);
    // The address is opened with the system's handler.
    if (!shell::openDocument(direccion)) {
        ui::MsgBox(QStringLiteral("No se pudo abrir el navegador para enviar el mensaje."),
            ui::Critical, kAviso);
        return;
    }
    // Recorded only after the browser opened; pSalir marks the form to close.
    RegistrarEnvio(false, QString(), QString(), true);
    pSalir = true;
}

bool FrmEnviar::guardarTemporal(const QString &ID, QString &Tmp)
{
    // Tmp is set before any step can fail, so a caller can name the path in its error.
    Tmp = carpetaImagenes() + QStringLiteral("TMP_") + ID + QStringLiteral(".jpg");
    if (!Rt_ImgThumbs::ExisteCarpeta(carpetaImagenes()))
        Rt_ImgThumbs::CrearCarpeta(carpetaImagenes());
    // Saved as JPEG at quality 95 and read back, so imglogo and the preview show exactly what was
    // written.
    if (!imglogo.save(Tmp, "JPG", 95))
        return false;
    const QImage leida = Rt_ImgThumbs::LeerImagen(Tmp);
    if (leida.isNull())
        return false;
    imglogo = leida;
    PicLogo->Escalar_Imagen(imglogo);
    return true;
}

void FrmEnviar::CmdBuscar_Click()
{
    KoruVal2::DialogoArchivo dialogo;
    dialogo.Filtro = QStringLiteral("Archivos de Imagenes|*.Bmp;*.Wmf;*.Jpg;*.Gif;*.ico");
    dialogo.Titulo = QStringLiteral("Buscar Archivos");
    dialogo.AjusteNumerico = 1;
    dialogo.AjusteLogico = true;
    dialogo.MostrarAbrir();
    const QString elegido = dialogo.NombreArchivo;
    if (elegido.isEmpty())
        return;
    // The chosen path is recorded before it is checked to be a picture.
    setCampo(QStringLiteral("RutaImagen"), elegido.trimmed());
    // A file that is not a picture ends the handler here: no copy, no upload, no link.
    if (!AsignarFoto(elegido.trimmed()))
        return;
    const QString id
        = mensajeria::IdentificadorImagen(ModGlobal::FechaServidor(), carpetaImagenes());
    QString tmp;
    if (!guardarTemporal(id, tmp))
        return;
    GeneraThumb(tmp, id);
    agregarLineaEnlace();
    // Reloads the chosen file, so the preview and tooltip show the original rather than the JPEG
    // copy; RutaImagen keeps the thumbnail path set by GeneraThumb.
    AsignarFoto(elegido.trimmed());
}

void FrmEnviar::cmdPegar_Click()
{
    frmEspera->show();
    frmEspera->raise();
    rt::StepRunner run([this](const ErrorVB &e) {
        // Hides the waiting panel before the error is shown.
        frmEspera->hide();
        return gFunciones().MostrarError(e);
    });
    QString id;
    run([&] {
        id = mensajeria::IdentificadorImagen(ModGlobal::FechaServidor(), carpetaImagenes());
    });
    // The bytes offered, through the door: the clipboard's own image would be decoded from
    // whatever the offerer gives, in any format and at any size.
    const QMimeData *ofrecido = QGuiApplication::clipboard()->mimeData();
    // No mime data gives a null image, which takes the same "not valid" path as undecodable data.
    const QImage delPortapapeles = ofrecido ? Rt_ImgThumbs::LeerImagenPegada(*ofrecido) : QImage();
    // A failure computing the id ends the handler before the clipboard image is used.
    if (run.left())
        return;
    if (delPortapapeles.isNull()) {
        frmEspera->hide();
        ui::MsgBox(kImagenNoValida, ui::Critical, kAviso);
        return;
    }
    imglogo = delPortapapeles;
    QString tmp;
    run([&] {
        if (!guardarTemporal(id, tmp))
            throw ErrorVB(75, QStringLiteral("Error de acceso a la ruta o el archivo: ") + tmp,
                QStringLiteral("FrmEnviar"));
    });
    run([&] { GeneraThumb(tmp, id); });
    run([&] { agregarLineaEnlace(); });
    frmEspera->hide();
}

void FrmEnviar::agregarLineaEnlace()
{
    if (sLinkWeb.isEmpty())
        return;
    setMensajeWhatsapp(mensajeWhatsapp() + lineaEnlace(sLinkWeb));
}

void FrmEnviar::GeneraThumb(QString &Tmp, const QString &ID)
{
    frmEspera->show();
    frmEspera->raise();
    ui::DoEvents();
    QString copia;
    const bool copiada = Rt_ImgThumbs::GuardarImagenConThumb(
        QStringLiteral("IMAGENES/"), Tmp, ID, 0, copia, 1100, 950);
    if (copiada) {
        // Cleared so that only the link this upload writes into sLinkWeb remains.
        sLinkWeb.clear();
        // Tmp is a reference, so the caller's variable now holds the thumbnail path.
        Tmp = carpetaImagenes() + QStringLiteral("thumbs5/") + ID + QStringLiteral(".bmp");
        if (ModGlobal::ExisteArchivo(Tmp)) {
            QString nombre = QStringLiteral("DOCUMENTO_IMAGEN");
            QString ext = QStringLiteral("bmp");
            uploadAdjuntoWeb(Tmp, nombre, ext, false);
            setCampo(QStringLiteral("RutaImagen"), Tmp);
            // The temporary JPEG is removed only on success; on every failure path it stays.
            QFile::remove(carpetaImagenes() + QStringLiteral("TMP_") + ID + QStringLiteral(".jpg"));
            frmEspera->hide();
            return;
        }
    }
    frmEspera->hide();
    ui::MsgBox(
        QStringLiteral("Error al subir la imagen. Intente nuevamente."), ui::Information, kAviso);
}

bool FrmEnviar::AsignarFoto(const QString &Imagen)
{
    // An unopenable file only changes the tooltip, while an undecodable one shows a message and
    // clears imglogo.
    if (!ModGlobal::PuedeAbrirArchivo(Imagen)) {
        imglogoToolTip = QStringLiteral("No existe el archivo...");
        return false;
    }
    const QImage imagen = Rt_ImgThumbs::LeerImagen(Imagen);
    if (imagen.isNull()) {
        ui::MsgBox(kImagenNoValida, ui::Critical, QStringLiteral("Aviso al operador!!!"));
        imglogo = QImage();
        return false;
    }
    imglogo = imagen;
    imglogoToolTip = Imagen;
    PicLogo->Escalar_Imagen(imglogo);
    return true;
}

void FrmEnviar::imglogo_DblClick()
{
    const QString ruta = campo(QStringLiteral("RutaImagen"));
    if (ruta.isEmpty())
        return;
    // Set before instance() because the viewer reads pImagen only when it is created; the Unload
    // afterwards makes the next call read the new path.
    FrmImgNew::pImagen = ruta;
    FrmImgNew::instance().Mostrar();
    FrmImgNew::Unload();
}

void FrmEnviar::cmdAbrirImg_Click()
{
    imglogo_DblClick();
}

void FrmEnviar::cmdSalir_Click()
{
    pSalir = true;
    bSaliendo = true;
    EnvioManual = false;
    // The three flags are set before descargar runs.
    descargar();
}

QString FrmEnviar::uploadAdjuntoWeb(
    const QString &archivoOriginal, QString &NombreArchivo, QString &ext, bool MantenerNombre)
{
    // The link is written into sLinkWeb; the returned string is always empty.
    mensajeria::SubirDocumentoWeb(archivoOriginal, NombreArchivo, ext, MantenerNombre, sLinkWeb);
    return {};
}

void FrmEnviar::crearArchivo(const QString &Ruta, const QString &dato, bool NoAgrega)
{
    mensajeria::crearArchivo(Ruta, dato, NoAgrega);
}
