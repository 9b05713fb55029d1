/*
 * Builds a frameless white wait window and the Dll_Display object that drives it. The window shows
 * three centred text lines, a twelve-frame dot animation advanced by a 100 ms timer and an
 * optional cancel button. Pressing the button only changes its caption to "Abortado"; cancelado()
 * compares that caption, and CartelMostrar copies the result to the caller's flag. Dll_Display
 * creates the window on first use and destroys it in CartelCerrar, so the next window starts
 * uncancelled.
 */
#include "core/display.h"

#include "platform/runtime/errorvb.h"
#include "platform/runtime/step_runner.h"
#include "platform/ui/dialogs.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace {

// Sizes and places of the window's elements, in pixels (15 twips each).
constexpr int Ancho = 523;
constexpr int Alto = 198;
constexpr int NumeroCuadros = 12;
constexpr int IntervaloMs = 100;
// Opacity as a fraction: 200 / 255 is about 0.78.
constexpr double Opacidad = 200.0 / 255.0;
const QString CaptionBoton = QStringLiteral("&Cancelar");
// The cancel state lives only in the button's caption, so cancelado() tests for exactly this text.
const QString CaptionAbortado = QStringLiteral("Abortado");

// The animation: twelve dots on a circle, one bright with a fading tail, moving one place per
// frame.
QList<QPixmap> cuadrosAnimacion(const QSize &tamano)
{
    QList<QPixmap> cuadros;
    const QPointF centro(tamano.width() / 2.0, tamano.height() / 2.0);
    // For the 73 × 65 image label the radius is 65 / 2 - 8 = 24.5, which keeps the largest dot
    // (radius 5.5) inside the pixmap.
    const double radio = std::min(tamano.width(), tamano.height()) / 2.0 - 8;
    for (int f = 0; f < NumeroCuadros; ++f) {
        QPixmap p(tamano);
        p.fill(Qt::white);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        for (int i = 0; i < NumeroCuadros; ++i) {
            // Dot 0 sits at the top (angle -π/2), and the indices run clockwise on screen, 30°
            // apart.
            const double angulo = 2 * M_PI * i / NumeroCuadros - M_PI / 2;
            // How many places dot i trails the bright dot of frame f; adding NumeroCuadros keeps
            // the remainder non-negative. Example: f = 0 and i = 11 give 1, so dot 11 starts the
            // tail.
            const int distancia = (f - i + NumeroCuadros) % NumeroCuadros;
            QColor c(30, 90, 170);
            // Distances 0 to 5 fade from 1.0 to 0.25 in steps of 0.15; the other six dots stay at
            // 0.15.
            c.setAlphaF(distancia < 6 ? 1.0 - distancia * 0.15 : 0.15);
            g.setBrush(c);
            const double r = distancia == 0 ? 5.5 : 4.0;
            g.drawEllipse(
                centro + QPointF(std::cos(angulo) * radio, std::sin(angulo) * radio), r, r);
        }
        cuadros.append(p);
    }
    return cuadros;
}

} // namespace

// ---- the window ------------------------------------------------------------------------------

Lbf_CtrlDisplay::Lbf_CtrlDisplay()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("Lbf_CtrlDisplay"));
    setWindowTitle(QStringLiteral("Procesando Datos"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFixedSize(Ancho, Alto);

    QFont letra(QStringLiteral("MS Sans Serif"));
    letra.setPointSize(12);
    letra.setBold(true);
    const int filas[3] = { 16, 40, 64 };
    for (int i = 0; i < 3; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("LblCtrol%1").arg(i));
        l->setGeometry(0, filas[i], 521, 17);
        l->setAlignment(Qt::AlignCenter);
        l->setTextFormat(Qt::PlainText); // the caller's values
        l->setFont(letra);
        l->setAutoFillBackground(true);
        l->setPalette(pal);
        LblCtrol[i] = l;
    }

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(232, 88, 73, 65);
    // Frames are drawn at the label's own size, so Image1 needs its geometry before this call.
    ImageList1 = cuadrosAnimacion(Image1->size());

    // The first caption has a trailing space; Form_Load replaces it with CaptionBoton.
    CmdDisplayCancelar = new QPushButton(QStringLiteral("&Cancelar "), this);
    CmdDisplayCancelar->setObjectName(QStringLiteral("CmdDisplayCancelar"));
    CmdDisplayCancelar->setGeometry(208, 160, 113, 25);
    CmdDisplayCancelar->setAutoFillBackground(true);
    CmdDisplayCancelar->setPalette(pal);
    connect(
        CmdDisplayCancelar, &QPushButton::clicked, this, [this] { CmdDisplayCancelar_Click(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(IntervaloMs);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });

    // Form_Load runs last because it uses the button, the image label and the timer created above.
    Form_Load();
}

void Lbf_CtrlDisplay::Form_Load()
{
    // Every failing step is skipped.
    rt::StepRunner paso = rt::StepRunner::ignoring();
    paso([&] {
        if (QScreen *pantalla = QGuiApplication::primaryScreen()) {
            const QRect r = pantalla->geometry();
            // Centres the window on the primary screen; without a screen the window stays where
            // the window system put it.
            move(r.left() + (r.width() - width()) / 2, r.top() + (r.height() - height()) / 2);
        }
    });
    paso([&] { CmdDisplayCancelar->setText(CaptionBoton); });
    // Shows the first frame at once so the picture is not empty before the first tick; m_cuadro
    // stays 0.
    paso([&] { mostrarCuadro(1); });
    // Translucent where the window system can do it; opaque otherwise.
    paso([&] { setWindowOpacity(Opacidad); });
    // Started outside the step runner, so the animation runs even when an earlier step failed.
    Timer1->start();
}

void Lbf_CtrlDisplay::mostrarCuadro(int numero)
{
    // A missing frame leaves the picture as it was.
    if (numero >= 1 && numero <= ImageList1.size())
        Image1->setPixmap(ImageList1.at(numero - 1));
}

void Lbf_CtrlDisplay::Timer1_Timer()
{
    // m_cuadro counts 1 to 12; after frame 12 it goes back to 0, so the next tick shows frame 1.
    ++m_cuadro;
    mostrarCuadro(m_cuadro);
    if (m_cuadro == NumeroCuadros)
        m_cuadro = 0;
}

void Lbf_CtrlDisplay::CmdDisplayCancelar_Click()
{
    CmdDisplayCancelar->setText(CaptionAbortado);
}

bool Lbf_CtrlDisplay::cancelado() const
{
    return CmdDisplayCancelar->text() == CaptionAbortado;
}

// ---- the object that drives it --------------------------------------------------------------

Dll_Display::Dll_Display() = default;
Dll_Display::~Dll_Display() = default;

Lbf_CtrlDisplay &Dll_Display::form()
{
    // Created on first use, so calling CartelMostrar or setSiempre_Visible before CartelInicio
    // builds a window that is not shown.
    if (!m_form)
        m_form = std::make_unique<Lbf_CtrlDisplay>();
    return *m_form;
}

void Dll_Display::CartelInicio(const QString &Titulo, bool PermiteCancelar)
{
    Lbf_CtrlDisplay &f = form();
    f.setWindowTitle(Titulo);
    f.CmdDisplayCancelar->setVisible(PermiteCancelar);
    f.show();
}

void Dll_Display::CartelMostrar(bool &Cancelado, std::optional<rt::Variant> Linea1,
    std::optional<rt::Variant> Linea2, std::optional<rt::Variant> Linea3)
{
    Lbf_CtrlDisplay &f = form();
    const std::optional<rt::Variant> *lineas[3] = { &Linea1, &Linea2, &Linea3 };
    for (int i = 0; i < 3; ++i) {
        // An absent optional leaves that label's text unchanged.
        if (*lineas[i])
            f.LblCtrol[i]->setText(TextoSinNulo(**lineas[i]));
    }
    // Paints at once, so the new text appears even while the caller keeps the event loop busy.
    f.repaint();
    // Read before DoEvents, so a click that DoEvents processes is reported on the next call.
    Cancelado = f.cancelado();
    ui::DoEvents();
}

void Dll_Display::CartelCerrar()
{
    if (!m_form)
        return;
    m_form->hide();
    // Destroying the window also discards the cancelled caption and the animation position.
    m_form.reset();
}

void Dll_Display::setSiempre_Visible(bool valor)
{
    Lbf_CtrlDisplay &f = form();
    // Saved before the flag change and restored after it, so the window keeps its place and size.
    const QRect lugar = f.geometry();
    const bool visible = f.isVisible();
    f.setWindowFlag(Qt::WindowStaysOnTopHint, valor);
    f.setGeometry(lugar);
    // Changing the flags hides a shown window.
    if (visible)
        f.show();
}

QString Dll_Display::TextoSinNulo(const rt::Variant &valor)
{
    QString texto;
    // A value whose text conversion fails yields an empty string.
    rt::ignoreErrors([&] { texto = valor.text(); });
    return texto;
}

Dll_Display &gDisplay()
{
    // Never destroyed: its window must not outlive the application object at exit.
    static Dll_Display *display = new Dll_Display;
    return *display;
}
