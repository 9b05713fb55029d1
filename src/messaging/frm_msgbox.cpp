#include "messaging/frm_msgbox.h"

#include "platform/ui/dialogs.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QPointer<FrmMsgBox> &porDefecto()
{
    static QPointer<FrmMsgBox> instancia;
    return instancia;
}

} // namespace

FrmMsgBox &FrmMsgBox::instance()
{
    if (!porDefecto())
        porDefecto() = new FrmMsgBox;
    return *porDefecto();
}

bool FrmMsgBox::isLoaded()
{
    return !porDefecto().isNull();
}

void FrmMsgBox::Unload()
{
    delete porDefecto().data();
    porDefecto() = nullptr;
}

FrmMsgBox::FrmMsgBox()
{
    setObjectName(QStringLiteral("FrmMsgBox"));
    setWindowTitle(QStringLiteral("Aviso al operador"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
        | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setFixedSize(404, 124); // 6060 x 1860 twips
    LblMensaje = new QLabel(QStringLiteral("Atencion!"), this);
    LblMensaje->setTextFormat(Qt::PlainText); // the caller's text, as a message box shows it
    LblMensaje->setAlignment(Qt::AlignCenter);
    LblMensaje->setWordWrap(true);
    CmdAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    CmdAceptar->setDefault(true);
    CmdAceptar->setFixedSize(225, 33);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LblMensaje, 1);
    layout->addWidget(CmdAceptar, 0, Qt::AlignHCenter);
    connect(CmdAceptar, &QPushButton::clicked, this, [this] { CmdAceptar_Click(); });
    m_espera.setSingleShot(true);
    m_espera.setTimerType(Qt::PreciseTimer);
    connect(&m_espera, &QTimer::timeout, this, [this] {
        m_transcurrido = m_reloj.elapsed();
        hide();
    });
    Form_Load();
}

void FrmMsgBox::Form_Load()
{
    if (const QScreen *pantalla = QGuiApplication::primaryScreen()) {
        const QRect r = pantalla->availableGeometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
    setWindowTitle(Titulo);
    LblMensaje->setText(mensaje);
}

void FrmMsgBox::ActualizarLeyenda()
{
    setWindowTitle(Titulo);
    LblMensaje->setText(mensaje);
    LblMensaje->repaint();
}

void FrmMsgBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The texts may have been set after the load.
    setWindowTitle(Titulo);
    LblMensaje->setText(mensaje);
    Form_Activate();
}

void FrmMsgBox::hideEvent(QHideEvent *event)
{
    m_espera.stop();
    QDialog::hideEvent(event);
}

void FrmMsgBox::Form_Activate()
{
    // A timer on the monotonic clock: the message loop keeps running and no processor time is
    // spent while waiting; a change of the wall clock (midnight, a time adjustment) changes
    // nothing.
    if (Espera <= 0)
        return;
    m_reloj.start();
    m_espera.start(int(Espera) * 1000);
}

void FrmMsgBox::CmdAceptar_Click()
{
    setWindowTitle(QStringLiteral("ATENCION"));
    LblMensaje->clear();
    m_transcurrido = m_reloj.isValid() ? m_reloj.elapsed() : 0;
    // Hidden, not destroyed: the caller's modal wait ends and the caller unloads the window.
    hide();
}

namespace mensajeria {

void MostrarMensajeTemporal(const QString &mensaje, const QString &titulo, std::int16_t espera)
{
    FrmMsgBox &caja = FrmMsgBox::instance();
    caja.mensaje = mensaje;
    caja.Titulo = titulo;
    caja.Espera = espera;
    ui::dialogs().showModal(&caja, QStringLiteral("FrmMsgBox"));
    FrmMsgBox::Unload();
}

} // namespace mensajeria
