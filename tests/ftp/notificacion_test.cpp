// The notification window: placement beside the panel on each side, window flags, opacity,
// the hiding animation.
#include "ftp/notificacion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <gtest/gtest.h>

using namespace ModNotificacion;

TEST(Notificacion, PlacementOnEachSide)
{
    // Each case's available area differs from this full-screen rectangle on at most one side, and
    // ubicar must name that side and the width of the gap: 984 high gives Abajo 40, 1220 wide
    // gives Derecha 60, x starting at 60 gives Izquierda 60, y starting at 30 gives Arriba 30, and
    // no gap gives Abajo 0.
    const QRect pantalla(0, 0, 1280, 1024);
    struct Caso
    {
        QRect disponible;
        Lado lado;
        int desplazamiento;
        QPoint esquina; // of a 425 x 146 window
    } casos[] = {
        { QRect(0, 0, 1280, 984), Lado::Abajo, 40, QPoint(855, 838) },
        { QRect(0, 0, 1220, 1024), Lado::Derecha, 60, QPoint(795, 878) },
        { QRect(60, 0, 1220, 1024), Lado::Izquierda, 60, QPoint(60, 878) },
        { QRect(0, 30, 1280, 994), Lado::Arriba, 30, QPoint(855, 30) },
        { QRect(0, 0, 1280, 1024), Lado::Abajo, 0, QPoint(855, 878) },
    };
    for (const Caso &c : casos) {
        const Ubicacion u = ubicar(pantalla, c.disponible);
        EXPECT_EQ(u.lado, c.lado);
        EXPECT_EQ(u.desplazamiento, c.desplazamiento);
        // esquina puts the window against the available area on the chosen side: for Abajo 40 it
        // is (1280 - 425, 984 - 146) = (855, 838), for Izquierda x is the area's left edge 60, and
        // for Arriba y is its top edge 30.
        EXPECT_EQ(esquina(u.lado, c.disponible, QSize(425, 146)), c.esquina);
    }
}

TEST(Notificacion, ShowsWithoutFocusOnTopAndHidesAway)
{
    FrmNotificacionRecepcioon &f = FrmNotificacionRecepcioon::instance();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Recepcionando..."));
    EXPECT_EQ(f.LblTitulo->text(), QStringLiteral("Recepcionando información de Puntos de Venta"));
    const Qt::WindowFlags flags = f.windowFlags();
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(f.testAttribute(Qt::WA_ShowWithoutActivating));
    // A first argument of 0 shows the window at once at opacity 220 of 255; the other three
    // numbers are passed unchanged in both calls.
    AnimarNotificacion(f, 0, 220, 5, 6375, 2190);
    EXPECT_TRUE(f.isVisible());
    EXPECT_NEAR(f.windowOpacity(), 220.0 / 255.0, 0.01);
    EXPECT_EQ(f.size(), QSize(425, 146));
    const QRect d = f.screen()->availableGeometry();
    const Ubicacion u = ubicar(f.screen()->geometry(), d);
    EXPECT_EQ(f.pos(), esquina(u.lado, d, f.size()));

    // A first argument of 1 starts the hiding animation. The loop pumps events in 20 ms slices for
    // up to 10 s until the form unloads, noting whether its height ever shrank while it was still
    // loaded.
    AnimarNotificacion(f, 1, 220, 5, 6375, 2190);
    EXPECT_TRUE(animando());
    QElapsedTimer reloj;
    reloj.start();
    int alto = f.height();
    bool bajo = false;
    while (FrmNotificacionRecepcioon::isLoaded() && reloj.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (FrmNotificacionRecepcioon::isLoaded() && f.height() < alto)
            bajo = true;
    }
    EXPECT_TRUE(bajo);
    EXPECT_FALSE(FrmNotificacionRecepcioon::isLoaded());
    // One last pass handles the events posted while the form unloaded, before the next test runs.
    QCoreApplication::processEvents();
}
