// The timed message box: its waits on the monotonic clock and the button.
#include "messaging/frm_msgbox.h"
#include "platform/runtime/clock.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs the message loop until the box hides itself or `ms` pass.
void esperarQueSeOculte(QWidget *w, int ms)
{
    // Bounded by elapsed time rather than loop count, since each processEvents call may return
    // early or wait up to 50 ms. The loop also ends as soon as the widget hides.
    QElapsedTimer t;
    t.start();
    while (w->isVisible() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

class MsgBox : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // No box may stay loaded into the next test, which fetches the same instance again.
        if (FrmMsgBox::isLoaded())
            FrmMsgBox::Unload();
    }
};

TEST_F(MsgBox, SeOcultaSolaTrasLaEspera)
{
    QElapsedTimer reloj;
    reloj.start();
    bool visto = false;
    QString titulo, texto;
    // The handler runs while the box is shown. It captures its visibility, title and label, then
    // keeps pumping events until the box hides itself. MostrarMensajeTemporal therefore returns
    // only after its wait, which the timing below checks.
    testsupport::dialogs().expectForm(QStringLiteral("FrmMsgBox"), [&](QWidget *w) {
        visto = w->isVisible();
        titulo = w->windowTitle();
        texto = static_cast<FrmMsgBox *>(w)->LblMensaje->text();
        esperarQueSeOculte(w, 10000);
    });
    mensajeria::MostrarMensajeTemporal(
        QStringLiteral("Mensaje Enviado correctamente"), QStringLiteral("Aviso del mail"), 2);
    const qint64 ms = reloj.elapsed();
    EXPECT_TRUE(visto);
    EXPECT_EQ(titulo, QStringLiteral("Aviso del mail"));
    EXPECT_EQ(texto, QStringLiteral("Mensaje Enviado correctamente"));
    // A wait of 2 must take about two seconds; 1900 ms leaves slack for timer granularity. Under
    // 8000 ms shows the box closed by itself rather than at the handler's 10 s limit.
    EXPECT_GE(ms, 1900);
    EXPECT_LT(ms, 8000);
    EXPECT_FALSE(FrmMsgBox::isLoaded());
}

TEST_F(MsgBox, AceptarTerminaLaEsperaEnseguida)
{
    FrmMsgBox &caja = FrmMsgBox::instance();
    caja.Espera = 40;
    caja.mensaje = QStringLiteral("Atencion");
    caja.show();
    ASSERT_TRUE(caja.isVisible());
    caja.CmdAceptar->click();
    EXPECT_FALSE(caja.isVisible());
    EXPECT_EQ(caja.windowTitle(), QStringLiteral("ATENCION"));
    // mensaje set directly does not reach the label, and clicking Aceptar ends the 40-second wait
    // at once: elapsed stays under 2 s.
    EXPECT_TRUE(caja.LblMensaje->text().isEmpty());
    EXPECT_LT(caja.esperaTranscurrida(), 2000);
    // The box is still there for its caller to unload.
    EXPECT_TRUE(FrmMsgBox::isLoaded());
}

TEST_F(MsgBox, SinEsperaQuedaHastaAceptar)
{
    FrmMsgBox &caja = FrmMsgBox::instance();
    // With Espera 0 the box never hides on its own: after 1.5 s of events it is still visible, and
    // only the button closes it.
    caja.Espera = 0;
    caja.show();
    esperarQueSeOculte(&caja, 1500);
    EXPECT_TRUE(caja.isVisible());
    caja.CmdAceptar->click();
    EXPECT_FALSE(caja.isVisible());
}

TEST_F(MsgBox, LaHoraDelRelojDeParedNoCuenta)
{
    // The wait uses the monotonic clock: moving the program's clock past midnight changes
    // nothing.
    rt::ScopedClock reloj(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59)));
    // The program's clock sits one second before midnight, yet a wait of 1 still ends within 5 s.
    FrmMsgBox &caja = FrmMsgBox::instance();
    caja.Espera = 1;
    caja.show();
    esperarQueSeOculte(&caja, 5000);
    EXPECT_FALSE(caja.isVisible());
    // 950 rather than 1000 allows for timer slack while still proving the full second was waited.
    EXPECT_GE(caja.esperaTranscurrida(), 950);
}

} // namespace
