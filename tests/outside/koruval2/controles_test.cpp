// Enter navigation, key filtering, control arrays, combo search and the environment.
#include "outside/koruval2/koruval2.h"

#include "tests/support/test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using KoruVal2::Controles;

namespace {

// A small data-entry form: four boxes, the second disabled, the fourth hidden.
struct Formulario
{
    // Five boxes are created. Index 1 is disabled and index 3 is hidden, so Enter moves from box 0
    // to box 2 and from box 2 to box 4.
    QWidget ventana;
    QLineEdit *cajas[5] {};

    Formulario()
    {
        auto *capa = new QVBoxLayout(&ventana);
        for (int i = 0; i < 5; ++i) {
            cajas[i] = new QLineEdit(&ventana);
            cajas[i]->setObjectName(QStringLiteral("caja%1").arg(i));
            capa->addWidget(cajas[i]);
        }
        cajas[1]->setEnabled(false);
        cajas[3]->setVisible(false);
        ventana.show();
        ventana.activateWindow();
        (void)QTest::qWaitForWindowActive(&ventana);
    }

    // Returns whether the focus actually landed on the box, because the window platform may refuse
    // it. Tests assert this before relying on focus.
    bool enfocar(int i)
    {
        cajas[i]->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        return QApplication::focusWidget() == cajas[i];
    }
};

} // namespace

TEST(TeclaAbajo, EnterMovesToTheNextUsableControlAndIsConsumed)
{
    Formulario form;
    ASSERT_TRUE(form.enfocar(0)) << "the offscreen window did not take the focus";
    Controles c;

    // Key code 13 is Enter. TeclaAbajo takes the code by reference and sets it to 0 when it
    // consumes the key.
    int tecla = 13;
    c.TeclaAbajo(tecla);
    EXPECT_EQ(tecla, 0);
    EXPECT_EQ(QApplication::focusWidget(), form.cajas[2]); // the disabled box is skipped

    tecla = 13;
    c.TeclaAbajo(tecla);
    EXPECT_EQ(QApplication::focusWidget(), form.cajas[4]); // the hidden box is skipped

    tecla = 13;
    c.TeclaAbajo(tecla);
    // From the last usable box the move wraps round to the first.
    EXPECT_EQ(QApplication::focusWidget(), form.cajas[0]); // round to the first

    // Any other code is left untouched, and the focus stays on the first box.
    for (int otra : { 0, 9, 27, 65, 112 }) {
        tecla = otra;
        c.TeclaAbajo(tecla);
        EXPECT_EQ(tecla, otra);
        EXPECT_EQ(QApplication::focusWidget(), form.cajas[0]);
    }
}

TEST(TeclaAbajo, FromItsControlWhileTheWindowIsNotActive)
{
    Formulario form;
    // Another window is active, as right after a modal dialog has closed: the application's
    // focus widget is not in the form.
    QWidget otra;
    otra.show();
    // Activating another window takes the application's focus away from the form, while the form
    // keeps its own focus widget.
    QApplication::setActiveWindow(&otra);
    ASSERT_NE(QApplication::focusWidget(), form.cajas[0]);
    int tecla = 13;
    // When the control is given explicitly, the move happens inside that control's window: the
    // form's focus widget becomes box 2, and the application focus follows once the form is active
    // again.
    Controles().TeclaAbajo(tecla, form.cajas[0]);
    EXPECT_EQ(tecla, 0);
    EXPECT_EQ(form.ventana.focusWidget(), form.cajas[2]);
    QApplication::setActiveWindow(&form.ventana);
    EXPECT_EQ(QApplication::focusWidget(), form.cajas[2]);
}

TEST(TeclaAbajo, WithoutAFocusedControlOnlyTheKeyIsConsumed)
{
    // Clears any focus left over from earlier tests so that no widget holds it. Enter must still
    // be consumed, with nothing to move.
    QWidget *antes = QApplication::focusWidget();
    if (antes)
        antes->clearFocus();
    int tecla = 13;
    Controles().TeclaAbajo(tecla);
    EXPECT_EQ(tecla, 0);
}

TEST(TeclaPresionada, DateBoxesTakeOnlyDigitsAndSlashes)
{
    QLineEdit fecha;
    // The Tag is compared without regard to case or surrounding blanks, so both of these boxes are
    // date boxes.
    fecha.setProperty("Tag", QStringLiteral("FECHA"));
    QLineEdit fechaMinusculas;
    fechaMinusculas.setProperty("Tag", QStringLiteral(" fecha "));
    QLineEdit otra;
    otra.setProperty("Tag", QStringLiteral("V_MA_ARTICULOS"));
    QLineEdit sinTag;

    struct Caso
    {
        int tecla, enFecha, enOtra;
    };
    // Each row gives a key and what it becomes in a date box and in any other box. In a date box,
    // digits, slash, backspace, Enter and Escape pass, dash and period become a slash, and
    // everything else becomes 0. In other boxes only Enter is turned into 0.
    const Caso casos[] = {
        { '0', '0', '0' },
        { '9', '9', '9' },
        { '/', '/', '/' },
        { '-', '/', '-' },
        { '.', '/', '.' },
        { 'a', 0, 'a' },
        { ' ', 0, ' ' },
        { ',', 0, ',' },
        { 8, 8, 8 },
        { 13, 13, 0 },
        { 27, 27, 27 },
        { 0xF1, 0, 0xF1 },
    };
    Controles c;
    for (const Caso &k : casos) {
        for (QWidget *w :
            { static_cast<QWidget *>(&fecha), static_cast<QWidget *>(&fechaMinusculas) }) {
            int t = k.tecla;
            c.TeclaPresionada(w, t);
            EXPECT_EQ(t, k.enFecha) << "date box, key " << k.tecla;
        }
        // A box with another Tag, a box without a Tag and a null control all get the non-date
        // treatment.
        for (QWidget *w : { static_cast<QWidget *>(&otra), static_cast<QWidget *>(&sinTag),
                 static_cast<QWidget *>(nullptr) }) {
            int t = k.tecla;
            c.TeclaPresionada(w, t);
            EXPECT_EQ(t, k.enOtra) << "other box, key " << k.tecla;
        }
    }
}

TEST(IndiceCampo, FindsTheMemberByDataFieldWithoutRegardToCase)
{
    QLineEdit de, para, asunto, mensaje, sinCampo;
    de.setProperty("DataField", QStringLiteral("De"));
    para.setProperty("DataField", QStringLiteral("Para"));
    asunto.setProperty("DataField", QStringLiteral("Asunto"));
    mensaje.setProperty("DataField", QStringLiteral("Mensaje"));
    // The control at index 0 has no DataField. The search matches DataField without regard to case
    // and returns the position in the list, or -1 when nothing matches.
    const QList<QWidget *> txtfields = { &sinCampo, &de, &para, &asunto, &mensaje };
    Controles c;
    EXPECT_EQ(c.IndiceCampo(QStringLiteral("Asunto"), txtfields), 3);
    EXPECT_EQ(c.IndiceCampo(QStringLiteral("ASUNTO"), txtfields), 3);
    EXPECT_EQ(c.IndiceCampo(QStringLiteral("para"), txtfields), 2);
    EXPECT_EQ(c.IndiceCampo(QStringLiteral("Adjunto"), txtfields), -1);
    EXPECT_EQ(c.IndiceCampo(QString(), txtfields), -1); // a control without DataField is no match
    EXPECT_EQ(c.IndiceCampo(QStringLiteral("De"), QList<QWidget *>()), -1);
    // Arrays of a derived type work the same way.
    const QList<QLineEdit *> cajas = { &mensaje, &de };
    EXPECT_EQ(c.IndiceCampo(QStringLiteral("de"), cajas), 1);
    // A null entry is passed over but still counts as a position, so PARA is found at index 2.
    const std::vector<QLineEdit *> vector = { &asunto, nullptr, &para };
    EXPECT_EQ(c.IndiceCampo(QStringLiteral("PARA"), vector), 2);
}

TEST(Entorno, BuscarEnComboComparesWholeTextsWithoutCase)
{
    // BuscarEnCombo compares each item's whole text ignoring case, so "Su" matches nothing and
    // "Sur Este" finds "SUR ESTE". A null combo gives -1.
    QComboBox combo;
    combo.addItems({ QStringLiteral("Norte"), QStringLiteral("Sur"), QStringLiteral("SUR ESTE") });
    KoruVal2::Entorno e;
    EXPECT_EQ(e.BuscarEnCombo(&combo, QStringLiteral("sur")), 1);
    EXPECT_EQ(e.BuscarEnCombo(&combo, QStringLiteral("Sur Este")), 2);
    EXPECT_EQ(e.BuscarEnCombo(&combo, QStringLiteral("Su")), -1);
    EXPECT_EQ(e.BuscarEnCombo(&combo, QStringLiteral("Oeste")), -1);
    EXPECT_EQ(e.BuscarEnCombo(nullptr, QStringLiteral("Sur")), -1);
}

TEST(Entorno, NamesTemporaryFolderAndOpeningGoThroughTheShell)
{
    // Machine and user names come from the test shell rather than the real system.
    testsupport::shell().machine = QStringLiteral("Caja-01");
    testsupport::shell().user = QStringLiteral("juan");
    KoruVal2::Entorno e;
    EXPECT_EQ(e.NombreMaquina(), QStringLiteral("Caja-01"));
    EXPECT_EQ(e.NombreUsuario(), QStringLiteral("juan"));
    EXPECT_EQ(
        e.NombreMaquina() + QLatin1Char('|') + e.NombreUsuario(), QStringLiteral("Caja-01|juan"));

    const QString tmp = e.CarpetaTemporal();
    // The temporary folder ends in exactly one slash, so callers can append a file name directly.
    EXPECT_TRUE(tmp.endsWith(QLatin1Char('/')));
    EXPECT_FALSE(tmp.endsWith(QStringLiteral("//")));
    EXPECT_TRUE(QFileInfo(tmp).isDir());
    EXPECT_TRUE(QFileInfo(tmp).isWritable());

    // A path with blanks arrives wrapped in double quotes.
    EXPECT_TRUE(e.AbrirArchivo(
        0, QString(), QStringLiteral("\"/tmp/mi reporte.pdf\""), QString(), QString(), 6));
    EXPECT_TRUE(
        e.AbrirArchivo(0, QString(), QStringLiteral("/tmp/b.pdf"), QString(), QString(), 0));
    ASSERT_EQ(testsupport::shell().opened.size(), 2);
    EXPECT_EQ(
        testsupport::shell().opened[0], QUrl::fromLocalFile(QStringLiteral("/tmp/mi reporte.pdf")));
    EXPECT_EQ(testsupport::shell().opened[1], QUrl::fromLocalFile(QStringLiteral("/tmp/b.pdf")));

    // AbrirArchivo returns false for an empty path and when the shell fails to open the file.
    EXPECT_FALSE(e.AbrirArchivo(0, QString(), QString(), QString(), QString(), 6));
    testsupport::shell().openResult = false;
    EXPECT_FALSE(
        e.AbrirArchivo(0, QString(), QStringLiteral("/tmp/c.pdf"), QString(), QString(), 6));
}
