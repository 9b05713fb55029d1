// FrmEnviar: the sender form. An e-mail with attachments through the mail object, or a WhatsApp
// message through the WhatsApp Web send page in the user's browser, with pictures and documents
// published as web links; every sending recorded in the sending log. Used through its default
// instance: its public variables are static and kept while the window is unloaded; the first
// touch of the window loads it (the load sequence runs with the variables as they are then).
#pragma once

#include "messaging/cuenta_correo.h"
#include "messaging/navegador_mensaje.h"
#include "report/email_aux.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QGroupBox;
class VisorImagen;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QmEmail;

class FrmEnviar : public QDialog
{
public:
    // --- Caller protocol (set before the window is shown; kept from one showing to the next) ---
    static inline QString IdEvento;
    static inline bool MostrarAntes = false;
    static inline QString ArchivoWeb;
    static inline QString TC;
    static inline QString IdComprobante;
    static inline QString Cuenta;
    static inline bool EnvioManual = false;
    static inline QString archAdjunto;
    static inline bool pSalir = false; // out

    // The default instance: the first touch creates the window and runs its load sequence.
    static FrmEnviar &instance();
    static bool isLoaded();
    // Unloads the default instance (hidden at once, destroyed when control returns to the
    // message loop); the next touch creates it afresh. The variables stay.
    static void Unload();
    // Restores every static variable to its start value (tests).
    static void reiniciarVariables();

    // Controls. txtfields is the control array: 0 "De", 1 "Para", 2 "Asunto", 3 "Mensaje",
    // 74 "RutaImagen"; the other indices are empty.
    QGroupBox *Frame1 = nullptr;
    QRadioButton *optMetodoEnvio[2] = {};
    QLabel *LblMailWSapp = nullptr;
    QGroupBox *Frame5 = nullptr;
    QList<QWidget *> txtfields;
    QPushButton *cmdSend = nullptr;
    QPushButton *CmdConsultar = nullptr;
    QPushButton *cmdExit = nullptr;
    QGroupBox *Frame3 = nullptr;
    QLineEdit *txtAttach = nullptr;
    QPushButton *cmdBrowse = nullptr;
    QPushButton *CmdAbrir = nullptr;
    NavegadorMensaje *WebBrowser1 = nullptr;
    QGroupBox *Frame4 = nullptr;
    QLabel *lblProgress = nullptr;
    QListWidget *lstStatus = nullptr;
    QGroupBox *frameWhatsapp = nullptr;
    QLineEdit *txtParaWhatsapp = nullptr;
    QPlainTextEdit *txtMensajeWhatsapp = nullptr;
    QPushButton *cmdEnviarWhatsapp = nullptr;
    QPushButton *cmdConsultarContacto = nullptr;
    QPushButton *cmdSalir = nullptr;
    QPushButton *cmdPegar = nullptr;
    QPushButton *CmdBuscar = nullptr;
    QPushButton *cmdAbrirImg = nullptr;
    // imglogo holds the current picture (never shown; its tool tip names the file); PicLogo
    // shows it fitted and centred.
    QImage imglogo;
    QString imglogoToolTip;
    VisorImagen *PicLogo = nullptr;
    QGroupBox *frmEspera = nullptr;

    // Text of the txtfields element with that DataField (found through IndiceCampo).
    QString campo(const QString &dataField) const;
    void setCampo(const QString &dataField, const QString &texto);
    // Text of a control-array element by index.
    QString texto(int indice) const;
    void setTexto(int indice, const QString &texto);
    // Gives the message box a height in twips, kept inside its frame (the box sits lower than
    // the original layout to clear its label).
    void altoMensaje(int twips);

    // Shows the window: modally (returns when it is hidden or unloaded) or modeless.
    void Mostrar(bool modal);

    // --- Public operations ---
    void cmdSend_Click();
    void CmdConsultar_Click();
    void cmdExit_Click();
    void cmdBrowse_Click();
    void CmdAbrir_Click();
    // Works on the default instance (writing the sender box loads it).
    // Mails one voucher to the account's contacts (verifica_email.h).
    static void VerificaeMail(QString &Cuenta, const QString &TC, const QString &IdComprobante,
        bool &PorPantalla, bool &ForzarEnvio);
    static void EnviarMail_Especial(const QString &Cuenta, const QString &Arch);
    void AbrirAdjunto(const QString &QueArchivo, bool MostrarVentana);
    static QString ColorARGB(const QString &Color);
    static QString GetStringFile(QString &Value, bool Force);
    bool EnviarQmMail();
    static std::unique_ptr<QmEmail> getQmMail();
    void RegistrarEnvio(
        bool HayError, const QString &TextoError, const QString &CodigoActivador, bool esWhatsapp);
    void ActualizaContestado(
        const QString &Usuario, const QString &UIDL, const QString &CuentaEmail);
    void CargaMensaje();

    // --- WhatsApp side ---
    void optMetodoEnvio_Click(int Index);
    void cmdConsultarContacto_Click();
    void cmdEnviarWhatsapp_Click();
    void CmdBuscar_Click();
    void cmdPegar_Click();
    void GeneraThumb(QString &Tmp, const QString &ID);
    // True when the file was shown (false: missing, or not a picture).
    bool AsignarFoto(const QString &Imagen);
    void imglogo_DblClick();
    void cmdAbrirImg_Click();
    void cmdSalir_Click();
    // Publishes a file on the document server; the link (or "") lands in sLinkWeb.
    QString uploadAdjuntoWeb(
        const QString &archivoOriginal, QString &NombreArchivo, QString &ext, bool MantenerNombre);
    static void crearArchivo(const QString &Ruta, const QString &dato, bool NoAgrega = false);
    // The WhatsApp message box with CR LF line breaks.
    QString mensajeWhatsapp() const;
    void setMensajeWhatsapp(const QString &texto);
    // The web link of the last uploaded document.
    static const QString &linkWeb() { return sLinkWeb; }

    // The recipients chosen together in the lookup (element 0 stays empty).
    static const QStringList &destinatarios() { return aDestinatarios; }
    // The resolved sending account.
    static const mensajeria::CuentaCorreo &cuentaCorreo() { return s_cuenta; }
    // The HTML body of the last message built.
    static const QString &cuerpoHTML() { return sCuerpoHTML; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    FrmEnviar();
    void crearControles();
    void Form_Load();
    void Form_Unload();
    void CargarCuentaCorreo();
    void disponerNavegador();
    bool whatsappElegido() const;
    void crearControlesWhatsapp();
    // Form_Unload, then the window unloads (or hides when it is not the default instance).
    void descargar();
    void publicarAdjunto();
    void agregarLineaEnlace();
    bool guardarTemporal(const QString &ID, QString &Tmp);

    // Sending engine.
    enum class Resultado { Siguiente, Terminar };
    Resultado enviarUno(QmEmail &mail);
    void EnvioCorrecto();
    void EnvioSinExito();
    void EnvioFallido(const QString &TextoError);
    void finDeCorrida();
    void ocupado(bool si);
    void restaurarTrasCorte();

    static inline QStringList aDestinatarios { QString() };
    static inline QString sCarpetaTemp;
    static inline QString sArchivoEstilo;
    static inline bool bSaliendo = false;
    static inline QString sLinkWeb;
    static inline mensajeria::CuentaCorreo s_cuenta;
    static inline QString sCuerpoHTML;

    bool m_cursorOcupado = false;
    // The attachment is published once per showing; the message box is rewritten only while
    // it holds what the form wrote there last.
    bool m_adjuntoPublicado = false;
    QString m_mensajeEscrito;
    // The PDF made from a report attachment at load: it goes when the window does.
    eMailAux::ArchivoPasajero m_pdfDelInforme;
};
