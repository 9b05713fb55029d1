// The transfer notification: the window FrmNotificacionRecepcioon (frameless, topmost, never
// taking the focus, translucent) and its placement and animation beside the desktop's panel.
#pragma once

#include <QRect>
#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

class FrmNotificacionRecepcioon : public QWidget
{
public:
    // The default instance: the first touch creates the window.
    static FrmNotificacionRecepcioon &instance();
    static bool isLoaded();
    // Destroys the default instance.
    static void Unload();

    QLabel *LblTitulo = nullptr;
    QLabel *LblInfo = nullptr;
    QProgressBar *pb = nullptr;

    // Twips to pixels (15 twips a pixel).
    static int px(double twips) { return int(twips / 15.0 + 0.5); }

private:
    FrmNotificacionRecepcioon();
    ~FrmNotificacionRecepcioon() override;
    friend class Animacion;
};

namespace ModNotificacion {

enum class Lado { Abajo, Derecha, Izquierda, Arriba };

// The side of the screen where the desktop keeps a panel (the available geometry is inset
// there), and the panel's thickness in pixels; bottom and 0 when there is none.
struct Ubicacion
{
    Lado lado = Lado::Abajo;
    int desplazamiento = 0;
};
Ubicacion ubicar(const QRect &pantalla, const QRect &disponible);

// Top-left corner of a window of `tamano` in the corner of the available area beside the
// panel (bottom right; bottom left for a panel on the left; top right for one at the top).
QPoint esquina(Lado lado, const QRect &disponible, const QSize &tamano);

// Shows (`ocultar` 0) or hides and unloads (any other value) the notification window `form`,
// `opacidad` 0..255, moving `paso` twips a timer tick, at `ancho` x `alto` twips. Showing
// places the window at once in its corner and, when it is lower than 1,515 twips, grows it
// until it is taller; hiding shrinks it towards the panel until it is lower than 520 twips,
// then unloads it. Neither waits for the animation.
void AnimarNotificacion(QWidget &form, int ocultar, int opacidad, int paso, int ancho, int alto);

// True while a hiding animation runs (tests wait on it).
bool animando();

// The notification's bar, while the processor runs: maximum and value (64-bit sizes are
// scaled to the bar's range).
void ProgresoBarra(qint64 maximo, qint64 valor);

} // namespace ModNotificacion
