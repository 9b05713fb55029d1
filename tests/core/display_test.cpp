// The wait window "Procesando Datos" driven through Dll_Display.
#include "core/display.h"
#include "tests/support/test_support.h"
#include "tests/support/texto_ajeno.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each test gets its own Dll_Display. TearDown closes it so no window is left for the next test.
class DisplayTest : public ::testing::Test
{
protected:
    void TearDown() override { d.CartelCerrar(); }

    QString linea(int i) const { return d.ventana()->LblCtrol[i]->text(); }
    // Frames are compared by pixmap cacheKey. The helper below numbers frames from 1, while
    // ImageList1 indexes them from 0.
    qint64 cuadroMostrado() const { return d.ventana()->Image1->pixmap().cacheKey(); }
    qint64 cuadro(int numero) const { return d.ventana()->ImageList1.at(numero - 1).cacheKey(); }

    Dll_Display d;
};

} // namespace

TEST_F(DisplayTest, ShownUpdatedAndClosed)
{
    // Passing true shows the Cancel button. The window is frameless, without a parent and about
    // 200/255 opaque.
    d.CartelInicio(QStringLiteral("Procesando Datos"), true);
    Lbf_CtrlDisplay *w = d.ventana();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Procesando Datos"));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_NEAR(w->windowOpacity(), 200.0 / 255.0, 0.01);
    EXPECT_EQ(w->parentWidget(), nullptr);
    EXPECT_TRUE(w->CmdDisplayCancelar->isVisible());
    EXPECT_EQ(w->CmdDisplayCancelar->text(), QStringLiteral("&Cancelar"));

    bool cancelado = true;
    // Each call writes false to cancelado while Cancel has not been pressed. The number 42 is
    // shown as its text.
    d.CartelMostrar(cancelado, rt::Variant(QStringLiteral("Leyendo artículos")), rt::Variant(42),
        rt::Variant(QStringLiteral("línea 3")));
    EXPECT_FALSE(cancelado);
    EXPECT_EQ(linea(0), QStringLiteral("Leyendo artículos"));
    EXPECT_EQ(linea(1), QStringLiteral("42"));
    EXPECT_EQ(linea(2), QStringLiteral("línea 3"));

    // Lines not passed keep their text; Null empties its line.
    d.CartelMostrar(cancelado, std::nullopt, rt::Variant::null());
    EXPECT_EQ(linea(0), QStringLiteral("Leyendo artículos"));
    EXPECT_EQ(linea(1), QString());
    EXPECT_EQ(linea(2), QStringLiteral("línea 3"));
    // A call with no lines leaves all three lines as they were.
    d.CartelMostrar(cancelado);
    EXPECT_EQ(linea(0), QStringLiteral("Leyendo artículos"));

    d.CartelCerrar();
    EXPECT_EQ(d.ventana(), nullptr);
    // After closing, no top-level widget with the window's objectName remains, so the window was
    // destroyed rather than hidden.
    const QWidgetList ventanas = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(ventanas.begin(), ventanas.end(),
        [](QWidget *t) { return t->objectName() == QLatin1String("Lbf_CtrlDisplay"); }));
}

// Its lines are the caller's values, shown as the characters they hold: never as rich text,
// which would decode the picture an <img> in them names.
TEST_F(DisplayTest, LinesAreShownAsPlainText)
{
    d.CartelInicio(QStringLiteral("Procesando Datos"), false);
    bool cancelado = false;
    const rt::Variant texto(testsupport::kTextoAjeno);
    d.CartelMostrar(cancelado, texto, texto, texto);
    // All three lines are checked, because each label must show the text as plain characters.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(
            testsupport::muestraTextoPlano(d.ventana()->LblCtrol[i], testsupport::kTextoAjeno))
            << i;
}

TEST_F(DisplayTest, CancelStaysPressedUntilClosed)
{
    d.CartelInicio(QStringLiteral("Exportando"), true);
    bool cancelado = false;
    d.CartelMostrar(cancelado, rt::Variant(QStringLiteral("uno")));
    EXPECT_FALSE(cancelado);

    // A click changes the button text to Abortado, and from then on every call reports true, even
    // after the caller resets the flag.
    QTest::mouseClick(d.ventana()->CmdDisplayCancelar, Qt::LeftButton);
    EXPECT_EQ(d.ventana()->CmdDisplayCancelar->text(), QStringLiteral("Abortado"));
    d.CartelMostrar(cancelado);
    EXPECT_TRUE(cancelado);
    cancelado = false;
    d.CartelMostrar(cancelado, rt::Variant(QStringLiteral("dos")));
    EXPECT_TRUE(cancelado);

    // Showing again without closing keeps the flag; a new window after closing clears it.
    d.CartelInicio(QStringLiteral("Exportando"), true);
    d.CartelMostrar(cancelado);
    EXPECT_TRUE(cancelado);
    d.CartelCerrar();
    // Only closing and starting again creates a new window, which clears both the flag and the
    // lines.
    d.CartelInicio(QStringLiteral("Exportando"), true);
    d.CartelMostrar(cancelado);
    EXPECT_FALSE(cancelado);
    EXPECT_EQ(linea(0), QString());
}

TEST_F(DisplayTest, WithoutCancelTheButtonIsHidden)
{
    d.CartelInicio(QStringLiteral("Procesando Datos"), false);
    EXPECT_FALSE(d.ventana()->CmdDisplayCancelar->isVisible());
    bool cancelado = true;
    // Even with the button hidden, the call still writes false to cancelado.
    d.CartelMostrar(cancelado);
    EXPECT_FALSE(cancelado);
}

TEST_F(DisplayTest, UpdateBeforeStartLoadsWithoutShowingAndCloseWithoutWindowDoesNothing)
{
    // Closing with no window open does nothing.
    d.CartelCerrar();
    EXPECT_EQ(d.ventana(), nullptr);

    bool cancelado = true;
    // Updating before any start creates the window hidden and stores the line, and the start that
    // follows shows it with that line kept.
    d.CartelMostrar(cancelado, rt::Variant(7.5));
    ASSERT_NE(d.ventana(), nullptr);
    EXPECT_FALSE(d.ventana()->isVisible());
    EXPECT_FALSE(cancelado);
    EXPECT_EQ(linea(0), rt::Variant(7.5).text());
    d.CartelInicio(QStringLiteral("Procesando Datos"), true);
    EXPECT_TRUE(d.ventana()->isVisible());
    EXPECT_EQ(linea(0), rt::Variant(7.5).text());
}

TEST_F(DisplayTest, AnimationRunsTwelveFramesInACircle)
{
    d.CartelInicio(QStringLiteral("Procesando Datos"), true);
    Lbf_CtrlDisplay *w = d.ventana();
    ASSERT_EQ(w->ImageList1.size(), 12);
    // Before any tick, cuadro() is 0 and the window already shows frame 1.
    EXPECT_EQ(w->cuadro(), 0);
    EXPECT_EQ(cuadroMostrado(), cuadro(1));
    EXPECT_EQ(w->Timer1->interval(), 100);
    EXPECT_TRUE(w->Timer1->isActive());

    // The timer is stopped and ticks are called directly so each step is certain. The first tick
    // shows frame 1 again, the thirteenth wraps back to 1, and after fourteen ticks cuadro() is 2.
    w->Timer1->stop();
    const int esperado[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2 };
    for (int numero : esperado) {
        w->Timer1_Timer();
        EXPECT_EQ(cuadroMostrado(), cuadro(numero)) << numero;
    }
    EXPECT_EQ(w->cuadro(), 2);

    // The real timer moves it while events run.
    w->Timer1->start();
    // With the timer running again, the frame must move within five seconds while events are
    // processed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->cuadro() != 2; }, 5000));
}

TEST_F(DisplayTest, AlwaysOnTopKeepsPlaceAndSize)
{
    d.CartelInicio(QStringLiteral("Procesando Datos"), true);
    const QRect antes = d.ventana()->geometry();
    // Qt hides a widget whose window flags change, so these checks show the window is shown again
    // with the same geometry each way.
    d.setSiempre_Visible(true);
    EXPECT_TRUE(d.ventana()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(d.ventana()->isVisible());
    EXPECT_EQ(d.ventana()->geometry(), antes);
    d.setSiempre_Visible(false);
    EXPECT_FALSE(d.ventana()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(d.ventana()->isVisible());
}

TEST(DisplayGlobal, OneProgramWideInstance)
{
    // gDisplay returns the same object on every call, so any code that shows or closes through it
    // acts on one window.
    EXPECT_EQ(&gDisplay(), &gDisplay());
    gDisplay().CartelInicio(QStringLiteral("Procesando Datos"), true);
    bool cancelado = false;
    gDisplay().CartelMostrar(cancelado, rt::Variant(QStringLiteral("Enviando correo")),
        rt::Variant(QStringLiteral("3 de 10")), rt::Variant(QString()));
    // Screenshot for a person to look at: TERLAMO_SCREENSHOT_DIR=<folder>.
    const QString destino = qEnvironmentVariable("TERLAMO_SCREENSHOT_DIR");
    // A screenshot is saved only when the variable names a folder. The 350 ms wait lets pending
    // events run before the grab.
    if (!destino.isEmpty()) {
        QDir().mkpath(destino);
        QTest::qWait(350);
        EXPECT_TRUE(gDisplay().ventana()->grab().save(destino + QStringLiteral("/espera.png")));
    }
    gDisplay().CartelCerrar();
    EXPECT_EQ(gDisplay().ventana(), nullptr);
}
