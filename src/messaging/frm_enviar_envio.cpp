// The sender form's e-mail sending engine and its sending-log rows.
#include "messaging/frm_enviar.h"

#include "core/config.h"
#include "core/display.h"
#include "core/errors.h"
#include "messaging/enlaces.h"
#include "messaging/frm_msgbox.h"
#include "messaging/registro_envio.h"
#include "messaging/whatsapp.h"
#include "outside/koruval2/koruval2.h"
#include "outside/qmemail/qmemail.h"
#include "platform/runtime/step_runner.h"
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString kAviso = QStringLiteral("Aviso al operador");

void aviso(const QString &texto)
{
    ui::MsgBox(texto, ui::Critical, kAviso);
}

// The failure table of the engine: message and title by error number.
void avisoDeError(const ErrorVB &e)
{
    switch (e.number) {
    case 3749:
        ui::MsgBox(QStringLiteral("Los datos de cuenta no son correctos. Por favor verifique la "
                                  "configuración de su Cuenta"),
            ui::Critical, QStringLiteral("Aviso al Operador"));
        break;
    case QmEmail::ErrSinConexion:
        ui::MsgBox(QStringLiteral(" No hay conexión a internet. Proceso cancelado."), ui::Critical,
            QStringLiteral("Error al enviar correo"));
        break;
    case QmEmail::ErrFaltanDatos:
        ui::MsgBox(QStringLiteral("Faltan Datos. Verifique su Configuracion"), ui::Critical,
            QStringLiteral("Error al enviar correo"));
        break;
    case QmEmail::ErrCredenciales:
        ui::MsgBox(QStringLiteral("La dirección de correo y/o la contraseña\r\nno son correctas."),
            ui::Critical, QStringLiteral(" No se envió el correo "));
        break;
    default:
        ui::MsgBox(e.description, ui::Critical, QStringLiteral(" No se envió el correo. "));
    }
}

// The pieces of a ";" list as the engine walks them: split at every ";" when the trimmed text
// holds one, else the untrimmed text alone.
QStringList piezas(const QString &texto)
{
    // Example: "a.pdf;b.pdf" gives "a.pdf" and "b.pdf", while " x.pdf " with no ";" comes back as
    // " x.pdf " untrimmed. A trailing ";" leaves an empty last piece, so callers trim each piece
    // and skip the blank ones.
    const QString recortado = texto.trimmed();
    if (recortado.contains(QLatin1Char(';')))
        return recortado.split(QLatin1Char(';'));
    return { texto };
}

} // namespace

// An exception while building or setting up the mail object makes this return null, and
// EnviarQmMail reports a null result as the library not being found.
std::unique_ptr<QmEmail> FrmEnviar::getQmMail()
{
    try {
        auto mail = std::make_unique<QmEmail>();
        mail->ArchivoCA = mensajeria::archivoCA();
        mail->SegundosEspera = mensajeria::segundosEspera();
        // The window keeps painting while the server is waited for; input waits until then.
        mail->AlEsperar
            = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
        return mail;
    } catch (...) {
        return nullptr;
    }
}

// m_cursorOcupado records whether this form has pushed the wait cursor, so repeated calls with the
// same value neither stack it nor pop one it never pushed. enviarUno calls ocupado(true) once per
// recipient, but only the first call pushes.
void FrmEnviar::ocupado(bool si)
{
    if (si && !m_cursorOcupado)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!si && m_cursorOcupado)
        QApplication::restoreOverrideCursor();
    m_cursorOcupado = si;
}

void FrmEnviar::restaurarTrasCorte()
{
    cmdSend->setEnabled(true);
    ocupado(false);
}

// Every return here gives false, so callers learn the outcome from the message boxes and the
// sending log. The attachments are checked first, then one SMTP connection serves the whole run,
// and enviarUno builds and sends one message per recipient.
bool FrmEnviar::EnviarQmMail()
{
    // An attachment that is missing or empty (an export that failed) stops the message before
    // anything is sent.
    for (const QString &ruta : piezas(txtAttach->text())) {
        const QFileInfo adjunto(ruta.trimmed());
        // A blank piece is skipped. A non-blank piece that is not a regular file, or that has size
        // 0, stops the run.
        if (!ruta.trimmed().isEmpty() && (!adjunto.isFile() || adjunto.size() == 0)) {
            aviso(QStringLiteral("El archivo adjunto no existe o está vacío:\r\n") + ruta.trimmed()
                + QStringLiteral("\r\nNo se envió el correo."));
            return false;
        }
    }
    try {
        // This call comes before the connection is tried, so it happens even when connecting
        // fails.
        mensajeria::recordarMensaje(campo(QStringLiteral("Mensaje")));
        const mensajeria::DestinoSmtp destino = mensajeria::destinoSmtp(s_cuenta);
        std::unique_ptr<QmEmail> mail = getQmMail();
        // The send button has not been disabled yet at this point, so there is nothing to restore.
        if (!mail) {
            aviso(QStringLiteral("No se encuentra la biblioteca QmEmail.DLL o la misma no esta "
                                 "registrada correctamente, verifiquelo y vuelva a intentarlo"));
            return false;
        }
        // A failed connection ends the run; restaurarTrasCorte re-enables the send button and
        // drops the wait cursor.
        if (!mail->Conectar(
                destino.servidor, s_cuenta.sUsuarioCorreo, s_cuenta.sClaveCorreo, destino.puerto)) {
            aviso(QStringLiteral("No se ha podido autenticar en el server SMTP con los parametros "
                                 "indicados, verifiquelo y vuelva a intentarlo"));
            restaurarTrasCorte();
            return false;
        }
        const QString para = texto(1).trimmed();
        QStringList corrida;
        bool siempre = false;
        // "Seleccion Multiple" (any case) walks the lookup's list, whose empty element 0 is
        // skipped. A ";" list walks its pieces: "a@x;b@y" gives two sends and leaves "b@y" in the
        // box. Any other text is sent once as it stands.
        if (para.compare(QLatin1String("Seleccion Multiple"), Qt::CaseInsensitive) == 0)
            corrida = aDestinatarios;
        else if (para.contains(QLatin1Char(';')))
            corrida = para.split(QLatin1Char(';'));
        else
            siempre = true;
        if (siempre) {
            // On this path corrida stays empty, so the loop below does nothing.
            if (enviarUno(*mail) == Resultado::Terminar)
                return false;
        }
        // Blank pieces are skipped without touching the box, which ends holding the last
        // recipient served.
        for (const QString &destinatario : std::as_const(corrida)) {
            if (destinatario.trimmed().isEmpty())
                continue;
            // The recipient is written into the box because enviarUno and RegistrarEnvio both read
            // the address from there.
            setTexto(1, destinatario);
            // Terminar comes only when a single recipient cannot be added; the run then stops
            // without finDeCorrida, so pSalir stays unset.
            if (enviarUno(*mail) == Resultado::Terminar)
                return false;
        }
        // This is reached even when some messages failed to be created, attached or sent, because
        // those cases return Siguiente.
        finDeCorrida();
    } catch (const ErrorVB &e) {
        // An ErrorVB thrown during the run is reported and the controls restored here, so it never
        // reaches the retry loop in cmdSend_Click.
        avisoDeError(e);
        restaurarTrasCorte();
    }
    return false;
}

FrmEnviar::Resultado FrmEnviar::enviarUno(QmEmail &mail)
{
    // Each message disables sending and clears the status list; EnvioFallido, finDeCorrida or
    // restaurarTrasCorte turn sending back on.
    cmdSend->setEnabled(false);
    lstStatus->clear();
    ocupado(true);
    if (!mail.Crear()) {
        aviso(QStringLiteral("No se ha podido crear el correo con los parametros indicados, "
                             "verifiquelo y vuelva a intentarlo"));
        // The run moves on to the next recipient.
        return Resultado::Siguiente;
    }
    const QString de = campo(QStringLiteral("De"));
    mail.setRemitente(de);
    // The sender's address also becomes the reply-to address.
    mail.setResponderA(de);
    const QString para = texto(1);
    // A box holding several addresses adds each one to a single message and ignores whether each
    // add succeeded. Only a lone address that fails to add ends the run.
    if (para.trimmed().contains(QLatin1Char(';'))) {
        for (const QString &p : piezas(para))
            mail.AgregarDestinatario(p);
    } else if (!mail.AgregarDestinatario(para)) {
        aviso(QStringLiteral("No se ha podido agregar los destinatarios el correo con los "
                             "parametros indicados, verifiquelo y vuelva a intentarlo"));
        restaurarTrasCorte();
        return Resultado::Terminar;
    }
    mail.setMotivo(campo(QStringLiteral("Asunto")));
    const QString mensaje = campo(QStringLiteral("Mensaje"));
    // textoAHtml takes a non-const reference, so it gets a copy and mensaje stays unchanged for
    // the plain-text body. The HTML is kept in sCuerpoHTML for cuerpoHTML().
    QString copia = mensaje;
    sCuerpoHTML = mensajeria::enlaces().textoAHtml(copia);
    mail.setMensajeTexto(gFunciones().LimpiarTexto(mensaje));
    mail.setMensajeHTML(gFunciones().LimpiarTexto(sCuerpoHTML));
    // Every named attachment must go with the message.
    if (!txtAttach->text().trimmed().isEmpty()) {
        for (const QString &ruta : piezas(txtAttach->text())) {
            // A failed attachment drops this recipient's message only, and the run goes on.
            if (!ruta.trimmed().isEmpty() && !mail.Adjuntar(ruta)) {
                aviso(QStringLiteral("No se ha podido Adjuntar al correo con los parametros "
                                     "indicados, verifiquelo y vuelva a intentarlo"));
                return Resultado::Siguiente;
            }
        }
    }
    // The result of the send decides which row goes into the sending log: OK or failed.
    if (mail.Enviar())
        EnvioCorrecto();
    else
        EnvioSinExito();
    return Resultado::Siguiente;
}

void FrmEnviar::EnvioCorrecto()
{
    // Each step goes through the runner, one call per step.
    auto run = rt::StepRunner::ignoring();
    run([&] { RegistrarEnvio(false, QString(), QString(), false); });
    // A sending tied to an event hides the window once the log row is written.
    if (!IdEvento.isEmpty()) {
        run([&] { lblProgress->clear(); });
        run([&] { hide(); });
        return;
    }
    // Element 0 of aDestinatarios is always empty. For {"", a, b}, 3 - 1 = 2, so a multi-recipient
    // run skips the per-message popup.
    if (aDestinatarios.size() - 1 >= 2) {
        run([&] { lblProgress->clear(); });
        return;
    }
    run([&] {
        mensajeria::MostrarMensajeTemporal(
            QStringLiteral("Mensaje Enviado correctamente"), QStringLiteral("Aviso del mail"), 3);
    });
    run([&] { lblProgress->clear(); });
}

void FrmEnviar::EnvioSinExito()
{
    EnvioFallido(
        QStringLiteral("No se pudo enviar el correo, verifique la configuracion de la cuenta"));
}

// The box appears only when MostrarAntes is set; the log row always stores TextoError as its
// status.
void FrmEnviar::EnvioFallido(const QString &TextoError)
{
    if (MostrarAntes)
        ui::MsgBox(QStringLiteral("El envío del Email falló por las posibles razones:: \r\n")
            + TextoError);
    lblProgress->clear();
    ocupado(false);
    cmdSend->setEnabled(true);
    RegistrarEnvio(true, TextoError, QString(), false);
}

// This resets EnvioManual and sets pSalir for the caller. With MostrarAntes set, the sender is
// saved as email_de only if none is stored yet, and then the window unloads.
void FrmEnviar::finDeCorrida()
{
    EnvioManual = false;
    cmdSend->setEnabled(true);
    pSalir = true;
    if (MostrarAntes) {
        const QString de = campo(QStringLiteral("De"));
        if (!de.trimmed().isEmpty()
            && ModGlobal::Cfg(QStringLiteral("email_de")).trimmed().isEmpty())
            ModGlobal::GrabaDfg(QStringLiteral("email_de"), rt::Variant(de), QString(), false,
                QStringLiteral("DATOS"), true);
        ocupado(false);
        Unload();
        return;
    }
    ocupado(false);
}

void FrmEnviar::cmdSend_Click()
{
    // The send is repeated for as long as ManejoError answers retry after an error; any open
    // notice is closed first.
    for (;;) {
        try {
            EnviarQmMail();
            return;
        } catch (const ErrorVB &e) {
            rt::ignoreErrors([] { gDisplay().CartelCerrar(); });
            avisoDeError(e);
            restaurarTrasCorte();
            if (ModGlobal::ManejoError(e) != rt::AnswerRetry)
                return;
        }
    }
}

void FrmEnviar::RegistrarEnvio(
    bool HayError, const QString &TextoError, const QString &CodigoActivador, bool esWhatsapp)
{
    // A WhatsApp row takes the logged-in user as De and the number from NumeroRegistro. An e-mail
    // row reads the boxes, so Para is the recipient currently shown there. Status is "OK" or the
    // error text.
    mensajeria::RegistroEnvio r;
    if (esWhatsapp) {
        r.De = ModGlobal::gUsuarioLogeado;
        r.Para = mensajeria::NumeroRegistro(txtParaWhatsapp->text());
        r.Asunto = QStringLiteral("Enviado Via Whatsapp");
        r.mensaje = mensajeWhatsapp();
        r.CuentaEmail = QStringLiteral("Whatsapp");
    } else {
        r.De = campo(QStringLiteral("De"));
        r.Para = campo(QStringLiteral("Para"));
        r.Asunto = campo(QStringLiteral("Asunto"));
        r.mensaje = campo(QStringLiteral("Mensaje"));
        r.adjunto = txtAttach->text();
        r.CuentaEmail = s_cuenta.sUsuarioCorreo;
    }
    r.CodigoActivador = CodigoActivador;
    r.Usuario = ModGlobal::gUsuarioLogeado;
    r.TC = TC;
    r.IdComprobante = IdComprobante;
    r.Status = HayError ? TextoError : QStringLiteral("OK");
    r.Cuenta = Cuenta;
    mensajeria::RegistrarEnvio(r);
}

void FrmEnviar::ActualizaContestado(
    const QString &Usuario, const QString &UIDL, const QString &CuentaEmail)
{
    mensajeria::ActualizaContestado(Usuario, UIDL, CuentaEmail);
}
