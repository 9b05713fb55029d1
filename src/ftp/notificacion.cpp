/*
 * Creates, places and animates the transfer notification window. instance() builds the default
 * window on first use; Unload clears the pointer before deferring deletion. AnimarNotificacion
 * finds the desktop panel's side from the screen and available geometry, puts the window in the
 * corner beside it, and hands any grow or shrink to an Animacion. Each Animacion is a child of its
 * window and is driven by its own timer. Sizes stay in twips and are converted with px. A counter
 * of running hide animations backs animando, and ProgresoBarra fits 64-bit sizes into the bar's
 * int range.
 */
#include "ftp/notificacion.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>

namespace {

FrmNotificacionRecepcioon *s_instance = nullptr;
// Number of live hiding animations. A hiding Animacion raises it in its constructor and lowers it
// in its destructor, so it also drops when the animation is deleted early.
int s_ocultando = 0;

constexpr int kTickMs = 4;
// Caps the ticks so an animation ends even if the height never reaches its bound: 1001 ticks at 4
// ms is about 4 seconds at most.
constexpr int kMaxPasos = 1001;

} // namespace

// The animation of one window, driven by a timer: grows a shown window, shrinks a hidden one
// towards the panel and unloads it at the end.
class Animacion : public QObject
{
public:
    // Height and top are kept in twips as doubles, so steps smaller than a pixel add up: a paso of
    // 5 twips is a third of a pixel per tick.
    Animacion(QWidget &form, ModNotificacion::Lado lado, bool ocultar, int paso)
        : QObject(&form)
        , m_form(&form)
        , m_lado(lado)
        , m_ocultar(ocultar)
        , m_paso(paso)
        , m_alto(form.height() * 15.0)
        , m_top(form.y() * 15.0)
    {
        if (m_ocultar)
            ++s_ocultando;
        connect(&m_timer, &QTimer::timeout, this, [this] { avanzar(); });
        m_timer.start(kTickMs);
    }
    ~Animacion() override
    {
        if (m_ocultar)
            --s_ocultando;
    }

private:
    void avanzar()
    {
        // Hiding ends below 520 twips (about 35 px); showing ends above 1515 twips (about 101 px).
        const bool fin = m_ocultar ? m_alto < 520 : m_alto > 1515;
        // A paso of zero or less would never change the size, so the animation ends at once.
        if (fin || ++m_pasos > kMaxPasos || m_paso <= 0) {
            m_timer.stop();
            if (m_ocultar)
                terminarOcultar();
            else
                deleteLater();
            return;
        }
        const double d = m_ocultar ? -m_paso : m_paso;
        m_alto += d;
        // With a panel at the top the top edge stays fixed and the window grows downward. On every
        // other side the top moves against the height, which keeps the bottom edge in place.
        if (m_lado != ModNotificacion::Lado::Arriba)
            m_top -= d;
        // The height is held to at least one pixel so the window never gets an empty geometry.
        m_form->setGeometry(m_form->x(), FrmNotificacionRecepcioon::px(m_top), m_form->width(),
            qMax(1, FrmNotificacionRecepcioon::px(m_alto)));
    }

    void terminarOcultar()
    {
        // The default window goes through Unload so s_instance is cleared; any other window is
        // only closed.
        if (m_form == s_instance)
            FrmNotificacionRecepcioon::Unload();
        else
            m_form->close();
    }

    QPointer<QWidget> m_form;
    ModNotificacion::Lado m_lado;
    bool m_ocultar;
    int m_paso;
    double m_alto;
    double m_top;
    int m_pasos = 0;
    QTimer m_timer;
};

FrmNotificacionRecepcioon &FrmNotificacionRecepcioon::instance()
{
    if (!s_instance)
        s_instance = new FrmNotificacionRecepcioon;
    return *s_instance;
}

bool FrmNotificacionRecepcioon::isLoaded()
{
    return s_instance != nullptr;
}

void FrmNotificacionRecepcioon::Unload()
{
    if (!s_instance)
        return;
    FrmNotificacionRecepcioon *f = s_instance;
    // The pointer is cleared before the deferred deletion, so a later instance() builds a fresh
    // window while the old one still waits to be deleted.
    s_instance = nullptr;
    f->hide();
    f->deleteLater();
}

FrmNotificacionRecepcioon::FrmNotificacionRecepcioon()
    : QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("FrmNotificacionRecepcioon"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Recepcionando..."));
    setFixedWidth(px(6285));
    resize(px(6285), px(1830));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral(
        "FrmNotificacionRecepcioon { background: #f7f9fc; border: 1px solid #7a8ca5; }"
        "QLabel#LblTitulo { font-weight: bold; color: #1f3550; }"
        "QLabel#LblInfo { color: #2b2b2b; }"));
    setAttribute(Qt::WA_StyledBackground);
    LblTitulo = new QLabel(QStringLiteral("Recepcionando información de Puntos de Venta"), this);
    LblTitulo->setObjectName(QStringLiteral("LblTitulo"));
    LblTitulo->setAlignment(Qt::AlignCenter);
    LblInfo = new QLabel(QStringLiteral("..."), this);
    LblInfo->setObjectName(QStringLiteral("LblInfo"));
    // It shows names from outside (a file's, an upload list's lines): as the characters they
    // are, never as rich text (which would decode any picture an <img> in them names).
    LblInfo->setTextFormat(Qt::PlainText);
    LblInfo->setAlignment(Qt::AlignCenter);
    LblInfo->setMinimumHeight(px(735) / 2);
    LblInfo->setWordWrap(true);
    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setFixedHeight(px(615) / 2);
    pb->setTextVisible(false);
    // A range of 0..1 with value 0 shows an empty bar until ProgresoBarra sets the real range.
    pb->setRange(0, 1);
    pb->setValue(0);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(12, 10, 12, 12);
    l->setSpacing(6);
    l->addWidget(LblTitulo);
    l->addWidget(LblInfo, 1);
    l->addWidget(pb);
}

FrmNotificacionRecepcioon::~FrmNotificacionRecepcioon()
{
    // The pointer is cleared only if it still names this window, because Unload may already have
    // moved on.
    if (s_instance == this)
        s_instance = nullptr;
}

namespace ModNotificacion {

Ubicacion ubicar(const QRect &pantalla, const QRect &disponible)
{
    // The sides are tested in order (bottom, right, left, top) and the first inset one wins.
    // Example: a 1920x1080 screen whose available area ends at y 1039 gives Abajo with 40.
    if (disponible.bottom() < pantalla.bottom())
        return { Lado::Abajo, pantalla.bottom() - disponible.bottom() };
    if (disponible.right() < pantalla.right())
        return { Lado::Derecha, pantalla.right() - disponible.right() };
    if (disponible.left() > pantalla.left())
        return { Lado::Izquierda, disponible.left() - pantalla.left() };
    if (disponible.top() > pantalla.top())
        return { Lado::Arriba, disponible.top() - pantalla.top() };
    return { Lado::Abajo, 0 };
}

QPoint esquina(Lado lado, const QRect &d, const QSize &t)
{
    // QRect::right() is left + width - 1, hence the +1. Example: available 1920x1040 at 0,0 and a
    // 425x146 window give x 1495, y 894.
    const int derecha = d.right() + 1 - t.width();
    const int abajo = d.bottom() + 1 - t.height();
    switch (lado) {
    case Lado::Izquierda:
        return { d.left(), abajo };
    case Lado::Arriba:
        return { derecha, d.top() };
    case Lado::Abajo:
    case Lado::Derecha:
        break;
    }
    return { derecha, abajo };
}

void AnimarNotificacion(QWidget &form, int ocultar, int opacidad, int paso, int ancho, int alto)
{
    // Any running animation of this window is deleted first, so a show and a hide never drive it
    // at the same time. The children are copied because the deletions change the list.
    const QObjectList hijos = form.children();
    for (QObject *hijo : hijos)
        if (auto *a = dynamic_cast<Animacion *>(hijo))
            delete a;
    QScreen *screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
    const QRect pantalla = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QRect disponible = screen ? screen->availableGeometry() : pantalla;
    const Ubicacion u = ubicar(pantalla, disponible);
    // The opacity is clamped to 0..255 and mapped to 0..1; 220 gives about 0.86.
    form.setWindowOpacity(qBound(0, opacidad, 255) / 255.0);
    if (ocultar != 0) {
        new Animacion(form, u.lado, true, paso);
        return;
    }
    const QSize tamano(FrmNotificacionRecepcioon::px(ancho), FrmNotificacionRecepcioon::px(alto));
    form.setFixedWidth(tamano.width());
    form.setGeometry(QRect(esquina(u.lado, disponible, tamano), tamano));
    form.show();
    form.raise();
    // A window already taller than 1515 twips is shown at its full size, with no growing.
    if (alto <= 1515)
        new Animacion(form, u.lado, false, paso);
}

bool animando()
{
    return s_ocultando > 0;
}

void ProgresoBarra(qint64 maximo, qint64 valor)
{
    if (!s_instance)
        return;
    QProgressBar *pb = s_instance->pb;
    // Large maxima are divided down into int range. Example: a maximum of 5,000,000,000 gives
    // escala 3 and a bar maximum of 1,666,666,666; a value of 3,000,000,000 shows as
    // 1,000,000,000.
    const qint64 escala = maximo > INT_MAX ? maximo / INT_MAX + 1 : 1;
    const int max = int(qMax<qint64>(1, maximo / escala));
    pb->setRange(0, max);
    // A maximum of 0 shows a full bar; other values are clamped to the bar's range.
    pb->setValue(int(qBound<qint64>(0, maximo == 0 ? qint64(max) : valor / escala, qint64(max))));
}

} // namespace ModNotificacion
