// The library's error box, the date chooser, the open-file dialog and kept form layouts.
#include "outside/koruval2/koruval2.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/regional.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "tests/support/test_support.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using KoruVal2::Funciones;

// The box title is the given title, or else the error's source, or Terlamo when both are empty.
// When a routine is given, " - " and the routine follow, so "FrmCons" with "FORM_LOAD" shows
// "FrmCons - FORM_LOAD".
TEST(MostrarError, ShowsNumberAndDescriptionAndReturnsTheAnswer)
{
    struct Caso
    {
        const char *fuente, *titulo, *rutina;
        int respuesta;
        const char *tituloVisto;
    };
    const Caso casos[] = {
        { "frmAcceso", "", "", ui::Retry, "frmAcceso" },
        { "", "", "", ui::Ignore, "Terlamo" },
        { "FrmCons", "", "FORM_LOAD", ui::Abort, "FrmCons - FORM_LOAD" },
        { "FrmCons", "Consulta", "HScroll1_Change", ui::Retry, "Consulta - HScroll1_Change" },
        { "", "", "CmdAceptar_Click", ui::Ignore, "Terlamo - CmdAceptar_Click" },
    };
    Funciones f;
    for (const Caso &c : casos) {
        // Every case raises error 53, so the text is always "Error 53: File not found" and only
        // the title and the answer vary.
        const ErrorVB e(53, QStringLiteral("File not found"), QString::fromUtf8(c.fuente));
        testsupport::dialogs().expectMsgBox(QStringLiteral("Error 53: File not found"),
            QString::fromUtf8(c.tituloVisto), c.respuesta);
        EXPECT_EQ(f.MostrarError(e, QString::fromUtf8(c.titulo), QString::fromUtf8(c.rutina)),
            c.respuesta);
        ASSERT_FALSE(testsupport::dialogs().shown().isEmpty());
        // The box offers Abort, Retry and Ignore with the critical icon, and MostrarError returns
        // the button that was pressed.
        EXPECT_EQ(testsupport::dialogs().shown().last().style, ui::AbortRetryIgnore + ui::Critical);
    }
}

TEST(ElegirFecha, AcceptedDateIsWrittenAsTheRegionalShortDate)
{
    // The clock is fixed on 9 July 2024 so that an empty or unreadable date opens the calendar on
    // that day.
    rt::ScopedClock reloj(QDateTime(QDate(2024, 7, 9), QTime(10, 0)));
    struct Caso
    {
        rt::RegionalSettings region;
        const char *inicial;
        QDate vista;
        const char *escrita;
    };
    // Each row gives the region, the text before choosing, the date the calendar must show and the
    // text after choosing 29 February 2024. Under the US settings "03/05/2024" is read month first
    // as 5 March, and the chosen date is written back month first.
    const Caso casos[] = {
        { rt::RegionalSettings::argentina(), "05/03/2024", QDate(2024, 3, 5), "29/02/2024" },
        { rt::RegionalSettings::argentina(), "", QDate(2024, 7, 9), "29/02/2024" },
        { rt::RegionalSettings::argentina(), "no es fecha", QDate(2024, 7, 9), "29/02/2024" },
        { rt::RegionalSettings::unitedStates(), "03/05/2024", QDate(2024, 3, 5), "02/29/2024" },
    };
    Funciones f;
    for (const Caso &c : casos) {
        // The regional settings apply only within this pass, and the previous ones are restored
        // when it ends.
        rt::ScopedRegional r(c.region);
        QDate vista;
        // The form handler records the date the calendar opened on, selects another date and
        // accepts the dialog.
        testsupport::dialogs().expectForm(QStringLiteral("frmElegirFecha"), [&](QWidget *form) {
            auto *cal = form->findChild<QCalendarWidget *>();
            if (!cal)
                return;
            vista = cal->selectedDate();
            cal->setSelectedDate(QDate(2024, 2, 29));
            static_cast<QDialog *>(form)->accept();
        });
        QString fecha = QString::fromUtf8(c.inicial);
        f.ElegirFecha(fecha);
        EXPECT_EQ(vista, c.vista) << c.inicial;
        EXPECT_EQ(fecha, QString::fromUtf8(c.escrita)) << c.inicial;
    }
}

TEST(ElegirFecha, CancelLeavesTheTextAsItWas)
{
    Funciones f;
    // Cancelling with the button and simply closing the window must both leave the text unchanged,
    // even though a date was selected.
    for (bool porBoton : { true, false }) {
        testsupport::dialogs().expectForm(QStringLiteral("frmElegirFecha"), [&](QWidget *form) {
            if (auto *cal = form->findChild<QCalendarWidget *>())
                cal->setSelectedDate(QDate(2001, 1, 1));
            if (porBoton)
                static_cast<QDialog *>(form)->reject();
            // otherwise the window is just closed
        });
        QString fecha = QStringLiteral("15/08/2023");
        f.ElegirFecha(fecha);
        EXPECT_EQ(fecha, QStringLiteral("15/08/2023"));
    }
}

TEST(DialogoArchivo, ShowsTitleAndFilterAndReportsTheChoice)
{
    KoruVal2::DialogoArchivo dlg;
    // The filter and title go to the open-file dialog as given, with the filter written as
    // description|patterns.
    dlg.Filtro = QStringLiteral("Archivos de Imagenes|*.Bmp;*.Wmf;*.Jpg;*.Gif;*.ico");
    dlg.Titulo = QStringLiteral("Buscar Archivos");
    dlg.AjusteNumerico = 1;
    dlg.AjusteLogico = true;

    testsupport::dialogs().expectOpenFile(
        QStringLiteral("Buscar Archivos"), QStringLiteral("/tmp/a.jpg"));
    dlg.MostrarAbrir();
    EXPECT_EQ(dlg.NombreArchivo, QStringLiteral("/tmp/a.jpg"));
    EXPECT_FALSE(dlg.Cancelado);
    EXPECT_EQ(testsupport::dialogs().shown().last().fileOptions.filter, dlg.Filtro);

    // An empty choice is a cancellation: the name is cleared and Cancelado is set.
    testsupport::dialogs().expectOpenFile(QStringLiteral("Buscar Archivos"), QString());
    dlg.MostrarAbrir();
    EXPECT_EQ(dlg.NombreArchivo, QString());
    EXPECT_TRUE(dlg.Cancelado);
}

namespace {

class Disposicion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The settings are written into a temporary folder, so tests neither read nor change real
        // saved layouts.
        settings::setSettingsFolder(dir.path());
    }
    // Layouts are kept under the form's object name, so two widgets with the same name share what
    // was saved.
    static std::unique_ptr<QWidget> formulario(const char *nombre)
    {
        auto w = std::make_unique<QWidget>();
        w->setObjectName(QString::fromLatin1(nombre));
        return w;
    }

    QTemporaryDir dir;
    Funciones f;
};

} // namespace

TEST_F(Disposicion, GeometryIsKeptPerFormAndKey)
{
    auto a = formulario("FrmTerlamo");
    a->setGeometry(40, 50, 320, 210);
    f.GuardarFormulario(a.get(), QString());
    a->setGeometry(60, 70, 200, 150);
    // A non-empty key keeps a second layout for the same form beside the unkeyed one.
    f.GuardarFormulario(a.get(), QStringLiteral("B"));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/formularios.ini")));

    auto b = formulario("FrmTerlamo");
    b->setGeometry(0, 0, 100, 100);
    f.RestaurarFormulario(b.get(), QString());
    EXPECT_EQ(b->geometry(), QRect(40, 50, 320, 210));
    f.RestaurarFormulario(b.get(), QStringLiteral("B"));
    EXPECT_EQ(b->geometry(), QRect(60, 70, 200, 150));

    // Nothing kept: the form keeps its own geometry.
    auto c = formulario("frmOtro");
    c->setGeometry(10, 20, 110, 120);
    f.RestaurarFormulario(c.get(), QString());
    EXPECT_EQ(c->geometry(), QRect(10, 20, 110, 120));
    // Both calls ignore a null form.
    f.RestaurarFormulario(nullptr, QString());
    f.GuardarFormulario(nullptr, QString());
}

TEST_F(Disposicion, MaximisedStateIsKeptWithTheNormalGeometry)
{
    auto a = formulario("frmMax");
    a->setGeometry(30, 40, 300, 200);
    a->setWindowState(Qt::WindowMaximized);
    f.GuardarFormulario(a.get(), QString());
    // The maximised state is stored as "1" under the form's name in the formularios section,
    // beside the normal geometry.
    EXPECT_EQ(settings::GetSetting(QStringLiteral("formularios"), QStringLiteral("frmMax"),
                  QStringLiteral("Maximizado")),
        QStringLiteral("1"));

    auto b = formulario("frmMax");
    f.RestaurarFormulario(b.get(), QString());
    EXPECT_TRUE(b->windowState() & Qt::WindowMaximized);
}

TEST_F(Disposicion, AWindowOffEveryScreenComesBackToThePrimaryScreen)
{
    // The primary screen's available area, which excludes panels, is where a lost window must come
    // back to.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Caso
    {
        int x, y, ancho, alto;
    };
    // The saved values are written straight into the settings, as if the window had been kept on a
    // screen that is no longer present. A window of which only a sliver would show counts as off
    // the screen.
    const Caso casos[] = {
        { area.right() + 5000, area.bottom() + 5000, 300, 200 }, // far away
        { -5000, 10, 300, 200 }, // left of every screen
        { area.right() - 10, 10, 300, 200 }, // only a sliver shows
        { 10, 10, area.width() * 3, area.height() * 3 }, // off and larger than the screen
    };
    for (const Caso &c : casos) {
        settings::SaveSetting(QStringLiteral("formularios"), QStringLiteral("frmLejos"),
            QStringLiteral("X"), QString::number(c.x));
        settings::SaveSetting(QStringLiteral("formularios"), QStringLiteral("frmLejos"),
            QStringLiteral("Y"), QString::number(c.y));
        settings::SaveSetting(QStringLiteral("formularios"), QStringLiteral("frmLejos"),
            QStringLiteral("Ancho"), QString::number(c.ancho));
        settings::SaveSetting(QStringLiteral("formularios"), QStringLiteral("frmLejos"),
            QStringLiteral("Alto"), QString::number(c.alto));
        auto w = formulario("frmLejos");
        f.RestaurarFormulario(w.get(), QString());
        const QRect g = w->geometry();
        // A window that fits must end up wholly inside the available area.
        if (c.ancho <= area.width() && c.alto <= area.height()) {
            EXPECT_TRUE(area.contains(g)) << c.x << "," << c.y;
        } else {
            // A window larger than the screen still shows its top-left part.
            EXPECT_TRUE(area.contains(g.topLeft())) << c.x << "," << c.y;
        }
        EXPECT_GT(g.width(), 0);
    }
    // A window that already shows stays where it was kept.
    settings::SaveSetting(QStringLiteral("formularios"), QStringLiteral("frmLejos"),
        QStringLiteral("X"), QStringLiteral("20"));
    settings::SaveSetting(QStringLiteral("formularios"), QStringLiteral("frmLejos"),
        QStringLiteral("Y"), QStringLiteral("30"));
    settings::SaveSetting(QStringLiteral("formularios"), QStringLiteral("frmLejos"),
        QStringLiteral("Ancho"), QStringLiteral("100"));
    settings::SaveSetting(QStringLiteral("formularios"), QStringLiteral("frmLejos"),
        QStringLiteral("Alto"), QStringLiteral("90"));
    auto w = formulario("frmLejos");
    f.RestaurarFormulario(w.get(), QString());
    // A window that already shows on the screen keeps its saved geometry exactly.
    EXPECT_EQ(w->geometry(), QRect(20, 30, 100, 90));
}

TEST_F(Disposicion, DamagedValuesAreIgnored)
{
    // One unreadable coordinate and a zero width make the whole saved geometry be ignored, even
    // though the other two values are valid.
    settings::SaveSetting(QStringLiteral("formularios"), QStringLiteral("frmMal"),
        QStringLiteral("X"), QStringLiteral("diez"));
    settings::SaveSetting(QStringLiteral("formularios"), QStringLiteral("frmMal"),
        QStringLiteral("Y"), QStringLiteral("10"));
    settings::SaveSetting(QStringLiteral("formularios"), QStringLiteral("frmMal"),
        QStringLiteral("Ancho"), QStringLiteral("0"));
    settings::SaveSetting(QStringLiteral("formularios"), QStringLiteral("frmMal"),
        QStringLiteral("Alto"), QStringLiteral("10"));
    auto w = formulario("frmMal");
    w->setGeometry(1, 2, 30, 40);
    f.RestaurarFormulario(w.get(), QString());
    EXPECT_EQ(w->geometry(), QRect(1, 2, 30, 40));
}
