// The date-range control: periods on fixed days, Enter checks and the public dates.
#include "report/fh_ocx.h"

#include "platform/runtime/clock.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/report/report_test_util.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::dialogs;
using testsupport::S;

TEST(FhOcx, PeriodsOnFixedDays)
{
    struct Caso
    {
        const char *periodo;
        QDate hoy;
        const char *desde;
        const char *hasta;
    };
    // 15 May 2024 is a Wednesday and 12 May a Sunday. Both give the week 12–18, so weeks run
    // Sunday to Saturday.
    const QDate miercoles(2024, 5, 15), domingo(2024, 5, 12);
    const QList<Caso> casos = {
        { "Fecha", miercoles, "15/05/2024", "15/05/2024" },
        { "Semana Actual", miercoles, "12/05/2024", "18/05/2024" },
        { "Semana Actual", domingo, "12/05/2024", "18/05/2024" },
        { "Semana Proxima", miercoles, "19/05/2024", "25/05/2024" },
        { "semana pasada", domingo, "05/05/2024", "11/05/2024" },
        { "Semana Pasada", miercoles, "05/05/2024", "11/05/2024" },
        { "Mes Actual", QDate(2024, 2, 10), "01/02/2024", "29/02/2024" },
        { "Mes Pasado", QDate(2024, 1, 10), "01/12/2023", "31/12/2023" },
        { "Mes Pasado", QDate(2023, 3, 31), "01/02/2023", "28/02/2023" },
        { "Año Actual", miercoles, "01/01/2024", "31/12/2024" },
        { "Año pasado", miercoles, "01/01/2023", "31/12/2023" },
        { "Todo", miercoles, "01/01/1980", "31/12/2220" },
    };
    for (const Caso &c : casos) {
        QString d, h;
        EXPECT_TRUE(periodoFechas(S(c.periodo), c.hoy, d, h)) << c.periodo;
        EXPECT_EQ(d, QString::fromLatin1(c.desde)) << c.periodo << c.hoy.toString().toStdString();
        EXPECT_EQ(h, QString::fromLatin1(c.hasta)) << c.periodo << c.hoy.toString().toStdString();
    }
    // An unknown period returns false and leaves both outputs untouched, hence "xy".
    QString d = QStringLiteral("x"), h = QStringLiteral("y");
    EXPECT_FALSE(periodoFechas(QStringLiteral("Quincena"), miercoles, d, h));
    EXPECT_EQ(d + h, QStringLiteral("xy"));
    EXPECT_EQ(FhOcx::fUltimoDiaDelMes(QStringLiteral("2"), QStringLiteral("2023")), 28);
    // Wednesday 15/05/2024 gives "4", counting Sunday as 1. Text that is not a date gives an empty
    // string.
    EXPECT_EQ(FhOcx::fDiaSem(rt::Variant(QStringLiteral("15/05/2024"))), QStringLiteral("4"));
    EXPECT_EQ(FhOcx::fDiaSem(rt::Variant(QStringLiteral("nada"))), QString());
}

class FhOcxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clock at 15 May 2024. The host holds the control and a second box below it, so focus has
        // somewhere to go. The host is shown and activated so key clicks and focus changes reach
        // the widgets.
        rt::setClock([] { return QDateTime(QDate(2024, 5, 15), QTime(10, 0)); });
        host.resize(400, 80);
        fh = new FhOcx(&host);
        siguiente = new QLineEdit(&host);
        siguiente->move(0, 40);
        host.show();
        QApplication::setActiveWindow(&host);
    }
    QWidget host;
    FhOcx *fh = nullptr;
    QLineEdit *siguiente = nullptr;
};

TEST_F(FhOcxTest, StartsEmptyAndFollowsTheChosenPeriod)
{
    EXPECT_EQ(fh->CmbComboFH->currentText(), QStringLiteral("Fecha"));
    EXPECT_EQ(fh->CmbComboFH->count(), 9);
    EXPECT_TRUE(fh->txtFechas[0]->text().isEmpty());
    EXPECT_TRUE(fh->Fh_Desde.isEmpty() && fh->Fh_Hasta.isEmpty());

    // Lowercase input is matched and stored as "Mes Actual". An unknown period keeps the previous
    // selection.
    fh->ComboText(QStringLiteral("mes actual"));
    EXPECT_EQ(fh->Fh_Desde, QStringLiteral("01/05/2024"));
    EXPECT_EQ(fh->txtFechas[1]->text(), QStringLiteral("31/05/2024"));
    EXPECT_EQ(fh->PeriodoSeleccionado, QStringLiteral("Mes Actual"));
    fh->ComboText(QStringLiteral("Quincena"));
    EXPECT_EQ(fh->PeriodoSeleccionado, QStringLiteral("Mes Actual"));

    // The boxes show the given start and the period's end, while Fh_Desde keeps the period's own
    // start, 01/01/1980.
    fh->CargarPeriodo(QStringLiteral("Todo"), QStringLiteral("02/05/2024"), QStringLiteral("no"));
    EXPECT_EQ(fh->txtFechas[0]->text(), QStringLiteral("02/05/2024"));
    EXPECT_EQ(fh->txtFechas[1]->text(), QStringLiteral("31/12/2220"));
    EXPECT_EQ(fh->Fh_Desde, QStringLiteral("01/01/1980"));

    std::int32_t color = 0;
    fh->DefineColorFondo(color);
    // Compared as unsigned because the value has its high bit set.
    EXPECT_EQ(std::uint32_t(color), 0x8000000Fu);
}

TEST_F(FhOcxTest, EnterChecksTheDatesBeforeMovingOn)
{
    const QString aviso = QStringLiteral("Aviso al Operador");
    QLineEdit *desde = fh->txtFechas[0], *hasta = fh->txtFechas[1];

    hasta->setFocus();
    // Enter on an empty end box shows the message with style 16 and keeps the focus there.
    dialogs().expectMsgBox(QStringLiteral("Debe ingresar una fecha!!!"), aviso, 1);
    QTest::keyClick(hasta, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), hasta);
    EXPECT_EQ(dialogs().shown().last().style, 16);

    // Typing goes through the date filter: "-" becomes "/", letters are dropped.
    desde->setFocus();
    QTest::keyClicks(desde, QStringLiteral("20-05x-2024"));
    EXPECT_EQ(desde->text(), QStringLiteral("20/05/2024"));
    hasta->setText(QStringLiteral("10/05/2024"));
    QTest::keyClick(desde, Qt::Key_Return); // a later start is accepted in the start box
    EXPECT_EQ(QApplication::focusWidget(), hasta);
    EXPECT_EQ(fh->Fh_Desde, QStringLiteral("20/05/2024"));

    // An end date earlier than the start is refused when Enter is pressed in the end box.
    dialogs().expectMsgBox(
        QStringLiteral("La fecha hasta no puede ser menor a la fecha desde"), aviso, 1);
    QTest::keyClick(hasta, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), hasta);

    // Day 32 fails the format check.
    hasta->setText(QStringLiteral("32/05/2024"));
    dialogs().expectMsgBox(S("Debe ingresar un formato de fecha válido!!!"), aviso, 1);
    QTest::keyClick(hasta, Qt::Key_Return);

    hasta->setText(QStringLiteral("20/05/2024"));
    QTest::keyClick(hasta, Qt::Key_Return);
    EXPECT_EQ(fh->Fh_Hasta, QStringLiteral("20/05/2024"));

    // Leaving a box updates the public dates without any check.
    desde->setFocus();
    desde->setText(QStringLiteral("99"));
    siguiente->setFocus();
    EXPECT_EQ(fh->Fh_Desde, QStringLiteral("99"));
}

TEST_F(FhOcxTest, TheFocusTakenByACheckMessageCopiesNothing)
{
    fh->ComboText(QStringLiteral("Mes Actual"));
    QLineEdit *hasta = fh->txtFechas[1];
    hasta->setFocus();
    hasta->setText(QStringLiteral("32/05/2024"));

    // The real message box, which takes the focus from the box while it is up.
    ui::QtDialogs qt;
    ui::ScopedDialogService servicio(&qt);
    // A window manager takes the focus from the box while the message is up; a loaded offscreen
    // platform may not have done so yet when the driver acts, so the box is then told itself.
    testsupport::ModalDriver driver([&](QWidget *caja) {
        if (hasta->hasFocus()) {
            QFocusEvent salida(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(hasta, &salida);
        }
        static_cast<QMessageBox *>(caja)->buttons().first()->click();
    });
    QTest::keyClick(hasta, Qt::Key_Return);
    ASSERT_TRUE(driver.acted());
    // The public dates keep the month's values: focus lost to a check message copies nothing,
    // unlike leaving a box, which copied even "99".
    EXPECT_EQ(fh->Fh_Desde, QStringLiteral("01/05/2024"));
    EXPECT_EQ(fh->Fh_Hasta, QStringLiteral("31/05/2024"));
}

} // namespace
