/*
 * A fixed-size dialog for sending a document by e-mail or WhatsApp, kept as one shared instance
 * tracked by a guarded pointer. instance() creates the dialog and runs Form_Load, which exports a
 * report attachment to PDF, fills the message and sender from the resolved account, and lays out
 * the preview. Unload clears the pointer before scheduling deletion. Text boxes are reached by
 * index through txtfields, or by their DataField property through campo and setCampo. Text uses CR
 * LF at the form's boundary and LF inside plain-text editors. The radio buttons decide which set
 * of F2, F5 and Escape handlers the keyboard reaches.
 */
#include "messaging/frm_enviar.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/routines.h"
#include "db/db_dll.h"
#include "messaging/enlaces.h"
#include "messaging/navegador_mensaje.h"
#include "messaging/visor_imagen.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/textfile.h"
#include "platform/ui/dialogs.h"
#include "report/email_aux.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <algorithm>

namespace {

QPointer<FrmEnviar> &porDefecto()
{
    // QPointer becomes null by itself when the form is destroyed, so isLoaded and instance notice
    // a deleted form.
    static QPointer<FrmEnviar> instancia;
    return instancia;
}

// Twips to pixels (15 twips a pixel).
constexpr int px(int twips)
{
    // Geometry is written in twips and divided with integer truncation; for example, 11955 twips
    // gives 797 pixels.
    return twips / 15;
}

QLineEdit *caja(QWidget *padre, const char *dataField, int maximo)
{
    auto *c = new QLineEdit(padre);
    // The DataField property is what campo and setCampo look a box up by.
    c->setProperty("DataField", QLatin1String(dataField));
    c->setMaxLength(maximo);
    return c;
}

QLabel *etiqueta(QWidget *padre, const QString &texto, int x, int y)
{
    auto *l = new QLabel(texto, padre);
    l->move(px(x), px(y));
    return l;
}

QPushButton *boton(QWidget *padre, const QString &texto, int x, int y, int ancho, int alto)
{
    auto *b = new QPushButton(texto, padre);
    b->setGeometry(px(x), px(y), px(ancho), px(alto));
    return b;
}

} // namespace

FrmEnviar &FrmEnviar::instance()
{
    if (!porDefecto()) {
        // Form_Load runs only when the form is created; later calls return the existing form
        // without loading it again.
        porDefecto() = new FrmEnviar;
        porDefecto()->Form_Load();
    }
    return *porDefecto();
}

bool FrmEnviar::isLoaded()
{
    return !porDefecto().isNull();
}

void FrmEnviar::Unload()
{
    FrmEnviar *f = porDefecto().data();
    // The pointer is cleared before hiding, so code that runs during hide already sees the form as
    // unloaded. deleteLater defers destruction to the event loop, which lets the form be unloaded
    // from inside one of its own handlers.
    porDefecto() = nullptr;
    if (!f)
        return;
    f->hide();
    f->deleteLater();
}

void FrmEnviar::reiniciarVariables()
{
    IdEvento.clear();
    MostrarAntes = false;
    ArchivoWeb.clear();
    TC.clear();
    IdComprobante.clear();
    Cuenta.clear();
    EnvioManual = false;
    archAdjunto.clear();
    pSalir = false;
    // Index 0 is an empty placeholder; chosen addresses start at index 1.
    aDestinatarios = QStringList { QString() };
    sCarpetaTemp.clear();
    sArchivoEstilo.clear();
    bSaliendo = false;
    sLinkWeb.clear();
    s_cuenta = {};
    sCuerpoHTML.clear();
}

FrmEnviar::FrmEnviar()
{
    setObjectName(QStringLiteral("FrmEnviar"));
    setWindowTitle(QStringLiteral("Formulario Envio de eMail"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
        | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setFixedSize(px(11955), px(10185));
    crearControles();
}

void FrmEnviar::crearControles()
{
    // Makes 75 slots, all null. Only slots 0 to 3 and 74 are filled below, and texto and setTexto
    // raise subscript out of range for a null slot.
    txtfields = QList<QWidget *>(75, nullptr);

    Frame1 = new QGroupBox(QStringLiteral("Método de envío"), this);
    Frame1->setGeometry(px(120), px(120), px(11775), px(735));
    optMetodoEnvio[0] = new QRadioButton(QStringLiteral("Email"), Frame1);
    optMetodoEnvio[0]->setGeometry(px(240), px(300), px(1500), px(300));
    optMetodoEnvio[0]->setChecked(true);
    optMetodoEnvio[1] = new QRadioButton(QStringLiteral("Whatsapp"), Frame1);
    optMetodoEnvio[1]->setGeometry(px(1900), px(300), px(1500), px(300));
    // toggled fires for both buttons on each change; only the button being turned on calls the
    // handler, so a switch runs it once.
    for (int i = 0; i < 2; ++i)
        connect(optMetodoEnvio[i], &QRadioButton::toggled, this, [this, i](bool elegido) {
            if (elegido)
                optMetodoEnvio_Click(i);
        });
    LblMailWSapp = new QLabel(QStringLiteral("..."), Frame1);
    LblMailWSapp->setTextFormat(Qt::PlainText); // a number from the database
    LblMailWSapp->setGeometry(px(6000), px(240), px(5600), px(400));
    QFont negrita = LblMailWSapp->font();
    negrita.setBold(true);
    negrita.setPointSize(12);
    LblMailWSapp->setFont(negrita);

    Frame5 = new QGroupBox(QStringLiteral("Datos de email"), this);
    Frame5->setGeometry(px(120), px(960), px(11775), px(1095));
    etiqueta(Frame5, QStringLiteral(" De:"), 120, 330);
    auto *de = caja(Frame5, "De", 150);
    de->setGeometry(px(840), px(300), px(5400), px(315));
    txtfields[0] = de;
    etiqueta(Frame5, QStringLiteral("Para:"), 120, 690);
    auto *para = caja(Frame5, "Para", 150);
    para->setGeometry(px(840), px(660), px(5400), px(315));
    txtfields[1] = para;
    cmdSend = boton(Frame5, QStringLiteral("[F2] Enviar Email"), 6480, 300, 1800, 675);
    CmdConsultar = boton(Frame5, QStringLiteral("[F5] Consultar"), 8400, 300, 1560, 675);
    cmdExit = boton(Frame5, QStringLiteral("[ESC] Salir"), 10080, 300, 1560, 675);

    Frame3 = new QGroupBox(QStringLiteral("Mensaje"), this);
    Frame3->setGeometry(px(120), px(2160), px(11775), px(6735));
    etiqueta(Frame3, QStringLiteral("Asunto:"), 120, 330);
    auto *asunto = caja(Frame3, "Asunto", 150);
    asunto->setGeometry(px(1080), px(300), px(10560), px(315));
    txtfields[2] = asunto;
    etiqueta(Frame3, QStringLiteral("Adjuntos "), 120, 750);
    txtAttach = new QLineEdit(Frame3);
    txtAttach->setProperty("DataField", QStringLiteral("Adjunto"));
    txtAttach->setGeometry(px(1080), px(720), px(8400), px(315));
    txtAttach->setStyleSheet(QStringLiteral("QLineEdit { background: #C0FFC0; }"));
    cmdBrowse = boton(Frame3, QStringLiteral("Agregar"), 9600, 690, 960, 375);
    cmdBrowse->setToolTip(QStringLiteral("Buscar"));
    CmdAbrir = boton(Frame3, QStringLiteral("Abrir"), 10680, 690, 960, 375);
    CmdAbrir->setToolTip(QStringLiteral("Abrir"));
    etiqueta(Frame3, QStringLiteral("Mensaje"), 120, 1080);
    auto *mensaje = new QPlainTextEdit(Frame3);
    mensaje->setProperty("DataField", QStringLiteral("Mensaje"));
    mensaje->setGeometry(px(60), px(1320), px(11640), px(1620));
    mensaje->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mensaje->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtfields[3] = mensaje;
    // An HTML preview that runs no script, fetches nothing from the network and decodes its
    // pictures only through the door.
    WebBrowser1 = new NavegadorMensaje(Frame3);
    WebBrowser1->setGeometry(px(60), px(3000), px(11655), px(3480));
    // A clicked link is neither followed inside the preview nor handed to the system browser.
    WebBrowser1->setOpenLinks(false);
    WebBrowser1->setOpenExternalLinks(false);

    Frame4 = new QGroupBox(QStringLiteral("Estado"), this);
    Frame4->setGeometry(px(120), px(9000), px(11775), px(1095));
    lblProgress = new QLabel(QStringLiteral("%"), Frame4);
    lblProgress->setGeometry(px(120), px(300), px(1200), px(675));
    lblProgress->setAlignment(Qt::AlignCenter);
    lblProgress->setFrameStyle(QFrame::Box | QFrame::Plain);
    lstStatus = new QListWidget(Frame4);
    lstStatus->setGeometry(px(1440), px(300), px(10200), px(675));
    lstStatus->setStyleSheet(QStringLiteral("QListWidget { background: #808080; color: white; }"));

    crearControlesWhatsapp();

    // The waiting panel is created after the other panels, so it is drawn above them when shown;
    // it starts hidden.
    frmEspera = new QGroupBox(this);
    frmEspera->setObjectName(QStringLiteral("frmEspera"));
    frmEspera->setGeometry(0, 0, px(11775), px(2175));
    frmEspera->setStyleSheet(
        QStringLiteral("QGroupBox#frmEspera { background: #FFFFC0; border: 1px solid #C8B400; }"));
    auto *subiendo = etiqueta(frmEspera, QStringLiteral("SUBIENDO ARCHIVO"), 0, 300);
    QFont grande = subiendo->font();
    grande.setBold(true);
    grande.setPointSize(16);
    subiendo->setFont(grande);
    auto *aguarde = etiqueta(frmEspera, QStringLiteral("Aguarde por favor"), 0, 960);
    QFont mediana = aguarde->font();
    mediana.setPointSize(11);
    aguarde->setFont(mediana);
    auto *aviso = etiqueta(frmEspera,
        QStringLiteral("Al enviar mensaje, el sistema pedirá que tenga abierto WhatsApp Web"), 0,
        1560);
    // Each label spans the panel's full width, so centring is relative to the panel; its height is
    // the label's own preferred height.
    for (QLabel *l : { subiendo, aguarde, aviso }) {
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(0, l->y(), px(11775), l->sizeHint().height());
    }
    frmEspera->hide();

    connect(cmdSend, &QPushButton::clicked, this, [this] { cmdSend_Click(); });
    connect(CmdConsultar, &QPushButton::clicked, this, [this] { CmdConsultar_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });
    connect(CmdAbrir, &QPushButton::clicked, this, [this] { CmdAbrir_Click(); });
    // With autoDefault off, Return in a text box does not press a button; F2, F5 and Escape are
    // handled in keyPressEvent instead.
    for (QPushButton *b : { cmdSend, CmdConsultar, cmdExit, cmdBrowse, CmdAbrir })
        b->setAutoDefault(false);
}

void FrmEnviar::crearControlesWhatsapp()
{
    frameWhatsapp = new QGroupBox(QStringLiteral("Datos de Whatsapp"), this);
    // The panel has the same width as the others; Form_Load moves it into place.
    frameWhatsapp->setGeometry(0, 0, px(11775), px(9135));
    etiqueta(frameWhatsapp, QStringLiteral("Para:"), 120, 405);
    txtParaWhatsapp = new QLineEdit(frameWhatsapp);
    txtParaWhatsapp->setGeometry(px(840), px(360), px(5160), px(315));
    txtParaWhatsapp->setMaxLength(150);
    cmdEnviarWhatsapp
        = boton(frameWhatsapp, QStringLiteral("[F2] Enviar Mensaje"), 6120, 300, 2160, 675);
    cmdConsultarContacto
        = boton(frameWhatsapp, QStringLiteral("[F5] Consultar"), 8400, 300, 1560, 675);
    cmdSalir = boton(frameWhatsapp, QStringLiteral("[ESC] Salir"), 10080, 300, 1560, 675);

    etiqueta(frameWhatsapp, QStringLiteral("Mensaje :"), 120, 1080);
    txtMensajeWhatsapp = new QPlainTextEdit(frameWhatsapp);
    txtMensajeWhatsapp->setGeometry(px(120), px(1320), px(11520), px(1560));
    connect(txtMensajeWhatsapp, &QPlainTextEdit::textChanged, this, [this] {
        // At most 10000 characters.
        const QString t = txtMensajeWhatsapp->toPlainText();
        // Cutting the text inside textChanged fires textChanged once more, but the second time the
        // length is within the limit, so the recursion stops.
        if (t.size() > 10000)
            txtMensajeWhatsapp->setPlainText(t.left(10000));
    });

    etiqueta(frameWhatsapp, QStringLiteral("Si lo desea, puede pegar una imagen."), 120, 3000);
    etiqueta(frameWhatsapp,
        QStringLiteral("Al pegar o buscar una imagen, se adjuntara automáticamente al mensaje."),
        120, 3240);
    cmdPegar = boton(frameWhatsapp, QStringLiteral("Pegar imagen"), 7440, 2985, 1560, 420);
    CmdBuscar = boton(frameWhatsapp, QStringLiteral("Buscar"), 9120, 2985, 1200, 420);
    cmdAbrirImg = boton(frameWhatsapp, QStringLiteral("Abrir"), 10440, 2985, 1200, 420);
    cmdAbrirImg->setToolTip(QStringLiteral("Abrir URL"));
    PicLogo = new VisorImagen(frameWhatsapp);
    PicLogo->setObjectName(QStringLiteral("PicLogo"));
    PicLogo->setGeometry(px(240), px(3520), px(11295), px(5535));
    PicLogo->setPalette(QPalette(QColor(0xF4, 0xF4, 0xF4)));
    auto *rutaImagen = caja(frameWhatsapp, "RutaImagen", 255);
    rutaImagen->setGeometry(px(240), px(4440), px(8000), px(315));
    rutaImagen->hide();
    // The hidden image-path box sits in slot 74, so it can be reached by the DataField RutaImagen
    // like the visible boxes.
    txtfields[74] = rutaImagen;
    frameWhatsapp->hide();

    connect(cmdEnviarWhatsapp, &QPushButton::clicked, this, [this] { cmdEnviarWhatsapp_Click(); });
    connect(cmdConsultarContacto, &QPushButton::clicked, this,
        [this] { cmdConsultarContacto_Click(); });
    connect(cmdSalir, &QPushButton::clicked, this, [this] { cmdSalir_Click(); });
    connect(cmdPegar, &QPushButton::clicked, this, [this] { cmdPegar_Click(); });
    connect(CmdBuscar, &QPushButton::clicked, this, [this] { CmdBuscar_Click(); });
    connect(cmdAbrirImg, &QPushButton::clicked, this, [this] { cmdAbrirImg_Click(); });
    for (QPushButton *b :
        { cmdEnviarWhatsapp, cmdConsultarContacto, cmdSalir, cmdPegar, CmdBuscar, cmdAbrirImg })
        b->setAutoDefault(false);
}

QString FrmEnviar::texto(int i) const
{
    // An index outside the list counts as a null slot.
    QWidget *w = i >= 0 && i < txtfields.size() ? txtfields[i] : nullptr;
    if (auto *l = qobject_cast<QLineEdit *>(w))
        return l->text();
    if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        return p->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // A slot holding some other widget type gives empty text; only a missing widget raises
    // subscript out of range.
    if (!w)
        throw ErrorVB(rt::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"),
            QStringLiteral("FrmEnviar"));
    return {};
}

void FrmEnviar::setTexto(int i, const QString &t)
{
    QWidget *w = i >= 0 && i < txtfields.size() ? txtfields[i] : nullptr;
    if (auto *l = qobject_cast<QLineEdit *>(w)) {
        l->setText(t);
        // Setting the cursor to 0 scrolls a long value back to its start.
        l->setCursorPosition(0); // a filled box shows its beginning
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        p->setPlainText(QString(t).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    else
        throw ErrorVB(rt::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"),
            QStringLiteral("FrmEnviar"));
}

QString FrmEnviar::campo(const QString &dataField) const
{
    return texto(gControles().IndiceCampo(dataField, txtfields));
}

void FrmEnviar::setCampo(const QString &dataField, const QString &t)
{
    setTexto(gControles().IndiceCampo(dataField, txtfields), t);
}

void FrmEnviar::Mostrar(bool modal)
{
    if (modal)
        ui::dialogs().showModal(this, QStringLiteral("FrmEnviar"));
    else
        show();
}

void FrmEnviar::Form_Load()
{
    // Each step runs separately under the ignoring runner, so a failed export does not stop the
    // message, account and layout from loading.
    auto run = rt::StepRunner::ignoring();
    // Any attachment path that contains .RPT, in any letter case, is exported to a temporary PDF,
    // and the PDF replaces it as the attachment.
    if (archAdjunto.contains(QLatin1String(".RPT"), Qt::CaseInsensitive)) {
        QString pdf;
        run([&] {
            QString extension = QStringLiteral("PDF");
            pdf = mensajeria::enlaces().archivoTemporal(QString(), extension);
            m_pdfDelInforme.reset(pdf);
        });
        run([&] { mensajeria::enlaces().exportarReporte(archAdjunto, pdf, 31); });
        run([&] {
            archAdjunto = pdf;
            txtAttach->setText(pdf);
        });
    }
    // The message is loaded before the account; CargaMensaje keeps any text already in the box.
    run([&] { CargaMensaje(); });
    run([&] {
        frameWhatsapp->move(px(120), px(960));
        frmEspera->move(px(120), px(1920));
    });
    run([&] {
        // The account is loaded here because the next step reads s_cuenta.sCorreoDe.
        CargarCuentaCorreo();
        gFunciones().PrepararFormulario(this, false);
        aDestinatarios = QStringList { QString() };
        disponerNavegador();
    });
    run([&] {
        // The account's sender fills the De box only when that box is blank.
        if (campo(QStringLiteral("De")).trimmed().isEmpty())
            setCampo(QStringLiteral("De"), s_cuenta.sCorreoDe);
    });
    run([&] { txtfields[3]->setVisible(true); });
}

void FrmEnviar::CargarCuentaCorreo()
{
    mensajeria::CargarCuentaCorreo(s_cuenta, ModGlobal::gUsuarioLogeado);
}

void FrmEnviar::CargaMensaje()
{
    const QString actual = campo(QStringLiteral("Mensaje"));
    const QString nuevo = mensajeria::mensajeInicial(actual);
    if (nuevo != actual)
        setCampo(QStringLiteral("Mensaje"), nuevo);
}

void FrmEnviar::disponerNavegador()
{
    QWidget *mensaje = txtfields[3];
    // The preview appears only when there is a web file and MostrarAntes is set; a manual send
    // hides it even then.
    if (!ArchivoWeb.isEmpty() && MostrarAntes) {
        WebBrowser1->setVisible(true);
        WebBrowser1->setGeometry(
            px(10), WebBrowser1->y(), width() - px(260), WebBrowser1->height());
        WebBrowser1->setSource(QUrl::fromLocalFile(ArchivoWeb));
    }
    if (ArchivoWeb.isEmpty() || EnvioManual)
        WebBrowser1->setVisible(false);
    mensaje->setVisible(true);
    // For other programs, the message box shrinks to 1260 twips while the preview shows, and
    // otherwise grows to 5460. isVisibleTo is used because the form may not be shown yet, when
    // isVisible would be false. For the program named in the comparison, the preview is instead
    // moved to the message's top with 5460 twips of height.
    if (rt::exeName().compare(QLatin1String("OrvexTareas"), Qt::CaseInsensitive) != 0) {
        altoMensaje(WebBrowser1->isVisibleTo(this) ? 1260 : 5460);
    } else {
        WebBrowser1->setGeometry(WebBrowser1->x(), mensaje->y(), WebBrowser1->width(), px(5460));
    }
}

void FrmEnviar::altoMensaje(int twips)
{
    QWidget *mensaje = txtfields[3];
    // The height is capped so the box ends at least 60 twips above Frame3's bottom edge. Example:
    // 5460 twips is 364 px, but Frame3 is 449 px tall and the box starts at 88 px, so the cap is
    // 449 - 88 - 4 = 357 px.
    mensaje->resize(
        mensaje->width(), std::min(px(twips), Frame3->height() - mensaje->y() - px(60)));
}

bool FrmEnviar::whatsappElegido() const
{
    return optMetodoEnvio[1]->isChecked();
}

void FrmEnviar::keyPressEvent(QKeyEvent *event)
{
    // The shortcut target follows the radio buttons: the mail handlers while Email is checked, the
    // WhatsApp handlers otherwise.
    const bool correo = !whatsappElegido();
    switch (event->key()) {
    case Qt::Key_F2:
        correo ? cmdSend_Click() : cmdEnviarWhatsapp_Click();
        return;
    case Qt::Key_F5:
        correo ? CmdConsultar_Click() : cmdConsultarContacto_Click();
        return;
    case Qt::Key_Escape:
        correo ? cmdExit_Click() : cmdSalir_Click();
        return;
    default:
        // Only other keys reach QDialog. Escape returns earlier, so QDialog's own Escape handling
        // never runs.
        QDialog::keyPressEvent(event);
    }
}

// The body is empty, so a call to reject does not hide the dialog the way QDialog::reject would.
void FrmEnviar::reject()
{
    // Escape arrives through keyPressEvent; a close request from the window system through
    // closeEvent.
}

void FrmEnviar::closeEvent(QCloseEvent *event)
{
    // The close is accepted first, and Form_Unload then marks the exit. Only the shared instance
    // is unloaded; any other instance just closes.
    event->accept();
    Form_Unload();
    if (porDefecto() == this)
        Unload();
}

void FrmEnviar::Form_Unload()
{
    rt::ignoreErrors([&] {
        pSalir = true;
        if (!bSaliendo)
            EnvioManual = false;
    });
}

void FrmEnviar::cmdExit_Click()
{
    pSalir = true;
    // Unlike a window close, the exit button clears EnvioManual whatever bSaliendo holds.
    EnvioManual = false;
    descargar();
}

void FrmEnviar::descargar()
{
    Form_Unload();
    // A form that is not the shared instance is only hidden, not deleted.
    if (porDefecto() == this)
        Unload();
    else
        hide();
}

void FrmEnviar::cmdBrowse_Click()
{
    ui::FileDialogOptions o;
    o.title = QStringLiteral("Select File Attachment(s)");
    o.filter = QStringLiteral(
        "All Files (*.*)|*.*|HTML Files (*.htm;*.html;*.shtml)|*.htm;*.html;*.shtml|Images "
        "(*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif");
    const QStringList elegidos = ui::dialogs().openFiles(o);
    // An empty selection is reported in an error box, and the attachment list is left unchanged.
    if (elegidos.isEmpty()) {
        ui::MsgBox(QStringLiteral("Cancel was selected."), ui::Critical, QStringLiteral("Error"));
        return;
    }
    QString lista = txtAttach->text();
    // New paths are joined to the existing list with ';'. Example: 'a.pdf' plus the chosen b.txt
    // and c.jpg gives 'a.pdf;b.txt;c.jpg'.
    for (const QString &ruta : elegidos)
        lista = lista.isEmpty() ? ruta : lista + QLatin1Char(';') + ruta;
    txtAttach->setText(lista);
}

void FrmEnviar::CmdAbrir_Click()
{
    // Each attachment of the list opens on its own.
    for (const QString &archivo : txtAttach->text().split(QLatin1Char(';'))) {
        if (!archivo.trimmed().isEmpty())
            AbrirAdjunto(archivo.trimmed(), true);
    }
}

void FrmEnviar::AbrirAdjunto(const QString &QueArchivo, bool MostrarVentana)
{
    QString archivo = QueArchivo;
    // A path with a space is wrapped in double quotes unless it already holds a quote; for
    // example, 'My File.pdf' becomes '"My File.pdf"'.
    if (!archivo.contains(QLatin1Char('"')) && archivo.contains(QLatin1Char(' ')))
        archivo = QLatin1Char('"') + archivo + QLatin1Char('"');
    gEntorno().AbrirArchivo(0, QString(), archivo, QString(), QString(), MostrarVentana ? 6 : 0);
}

void FrmEnviar::CmdConsultar_Click()
{
    const QStringList valores = mensajeria::enlaces().consultarVarios(
        QStringLiteral("Select * from vt_e_mail order by razonsocial"));
    // Cancelling or ticking nothing clears Para but leaves aDestinatarios as it was.
    if (valores.isEmpty()) {
        setTexto(1, QString());
        return;
    }
    aDestinatarios = QStringList { QString() } + valores;
    // A single address is shown as it is; several show a summary text, while the list keeps every
    // address after the placeholder.
    setTexto(1, valores.size() == 1 ? valores.first() : QStringLiteral("Seleccion Multiple"));
}

void FrmEnviar::EnviarMail_Especial(const QString &CuentaMail, const QString &Arch)
{
    try {
        // The program's own folder: the style sheet has a fixed name.
        sCarpetaTemp = ModGlobal::CarpetaTemporal();
        MostrarAntes = true;
        ArchivoWeb = Arch;
        QString direccion;
        RecordsetPtr rs;
        // A missing account row leaves the address empty, and Para is then set to an empty text.
        if (gDB().ExisteEnTabla(QStringLiteral("MA_CUENTASADIC"), CuentaMail,
                QStringLiteral("CODIGO"), &rs, rt::Variant(8), {}, true))
            direccion = gFunciones().ValorATexto(rs->Fields()->Item(QStringLiteral("Mail")));
        RecordsetPtr usuario;
        // The logged user's e-mail fills slot 0 (De) of the shared instance; instance() may create
        // and load the form at this point.
        if (gDB().ExisteEnTabla(QStringLiteral("ta_usuarios"), gDB().gUsuario,
                QStringLiteral("nombre"), &usuario, rt::Variant(8), {}, true))
            instance().setTexto(0,
                gFunciones().ValorATexto(usuario->Fields()->Item(QStringLiteral("email_usuario"))));
        // Without a web file, the call stops after setting the sender, and the form is not shown.
        if (Arch.isEmpty())
            return;
        const QString cuerpo = rt::readLines(Arch).join(QString());
        // The style sheet is written into the temporary folder and attached after the web file,
        // separated by ';'.
        mensajeria::enlaces().generarEstilosCSS(sCarpetaTemp);
        sArchivoEstilo = sCarpetaTemp + mensajeria::kArchivoEstilos;
        FrmEnviar &f = instance();
        f.txtAttach->setText(Arch + QLatin1Char(';') + sArchivoEstilo);
        f.setCampo(QStringLiteral("Mensaje"), cuerpo);
        f.setCampo(QStringLiteral("Para"), direccion);
        f.Mostrar(false);
    } catch (const ErrorVB &e) {
        // An ErrorVB from the lookups, the file read or the form is passed to the common handler
        // with the routine's name, instead of leaving the method.
        ModGlobal::ManejoError(
            e, rt::Variant(0), rt::Variant(QStringLiteral("EnviarMail_Especial")));
    }
}

QString FrmEnviar::ColorARGB(const QString &Color)
{
    return eMailAux::ColorHtml(Color);
}

QString FrmEnviar::GetStringFile(QString &Value, bool Force)
{
    QString t = Value;
    // With Force, '+' is read as a space, as in form-encoded text.
    if (Force)
        t.replace(QLatin1Char('+'), QLatin1Char(' '));
    // Escaped percent signs are parked as NUL, so decoding cannot take them for the start of
    // another escape; they are restored as '%' at the end.
    t.replace(QStringLiteral("%25"), QString(QChar(0)), Qt::CaseInsensitive);
    qsizetype pos;
    // Each pass replaces every occurrence of the first escape found, in either letter case; for
    // example, 'A%41%41' becomes 'AAA' in one pass.
    while ((pos = t.indexOf(QLatin1Char('%'))) >= 0) {
        const QString digitos = t.mid(pos + 1, 2);
        bool ok = false;
        const uint codigo = digitos.toUInt(&ok, 16);
        // A '%' followed by characters that are not hexadecimal, or a '%' at the very end, raises
        // Type mismatch; for example, '%G1'.
        if (!ok || digitos.isEmpty())
            throw ErrorVB(rt::err::TypeMismatch, QStringLiteral("Type mismatch"),
                QStringLiteral("FrmEnviar"));
        t.replace(QLatin1Char('%') + digitos, QString(QChar(codigo)), Qt::CaseInsensitive);
    }
    t.replace(QChar(0), QLatin1Char('%'));
    // Value receives the decoded path with backslashes, and the return value also turns spaces
    // into '_'. Example: 'a%20b/c' leaves Value as 'a b\c' and returns 'a_b\c'.
    t.replace(QLatin1Char('/'), QLatin1Char('\\'));
    Value = t;
    return QString(t).replace(QLatin1Char(' '), QLatin1Char('_'));
}
