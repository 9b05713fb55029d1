// The option pickers, the file lookup and the simple lookup (ClsCons/FrmCons) under QTest.
#include "lookup/frmcons.h"
#include "lookup/lib_clscons3.h"
#include "lookup/lib_frmcons3.h"
#include "platform/ui/dialogs.h"
#include "tests/db/db_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/texto_ajeno.h"

#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

// Texts in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Holds what the option picker showed when it opened: the text of column 1 of each row in row
// order, each row's tick state, the window title, its width in pixels, and the width that width is
// checked against.
struct Filas
{
    QStringList textos;
    QList<bool> marcadas;
    QString titulo;
    int ancho = 0;
    int anchoEsperado = 0;
};

// Reads the picker's rows, then runs `accion` on it.
void esperarPicker(Filas &f, const std::function<void(Lib_FrmCons3 &)> &accion)
{
    // Registers a handler for the next Lib_FrmCons3 form rather than opening one. It must be
    // called before the call that opens the picker. The handler captures `f` by reference, so `f`
    // has to live until that call returns, as the test's locals do.
    testsupport::dialogs().expectForm(QStringLiteral("Lib_FrmCons3"), [&f, accion](QWidget *w) {
        auto &d = *static_cast<Lib_FrmCons3 *>(w);
        f.titulo = d.windowTitle();
        f.ancho = d.width();
        // Rows are read before `accion` runs, so `f` holds the loaded state and not what the
        // action changed.
        for (int r = 0; r < d.lista().cantidadFilas(); ++r) {
            f.textos.append(d.lista().celda(r, 1));
            f.marcadas.append(d.lista().fila(r).marcada);
        }
        // The expected width scales with the dialog's logical horizontal DPI. For example, at 96
        // dpi this is qRound(60 * 120 * 96 / 1440.0) = qRound(480.0) = 480 pixels.
        f.anchoEsperado = qRound(60 * 120 * d.logicalDpiX() / 1440.0);
        accion(d);
    });
}

class OpcionesTest : public ::testing::Test
{
protected:
    // gConsulta() is shared by every test, and its Valores outlive a call, so it is reset both
    // before and after each test.
    void SetUp() override { resetConsulta(); }
    void TearDown() override { resetConsulta(); }
};

} // namespace

TEST_F(OpcionesTest, CheckOptionsInBothCallingFormsTickAndReturnTheTickedTexts)
{
    // Form 0 passes the options as separate strings and form 1 as a QStringList. In both, the
    // leading '1' or '0' sets the tick and is stripped from the shown text: "1Enero" becomes a
    // ticked "Enero".
    for (int forma = 0; forma < 2; ++forma) {
        Filas f;
        // Accepting twice gives the ticked texts once.
        esperarPicker(f, [](Lib_FrmCons3 &d) {
            // The second click checks that accepting again adds no duplicates: Valores must hold
            // two texts, not four.
            d.CmdAceptar_Click();
            d.CmdAceptar_Click();
        });
        const QString r = forma == 0 ? gConsulta().CheckOpciones(QStringLiteral("Meses"), nullptr,
                              QStringLiteral("1Enero"), "0Febrero", "1Marzo")
                                     : gConsulta().CheckOpciones(QStringLiteral("Meses"), nullptr,
                                         QStringList { "1Enero", "0Febrero", "1Marzo" });
        // The ticked texts come back through Valores, not through the return value, which stays
        // empty.
        EXPECT_TRUE(r.isEmpty());
        EXPECT_EQ(f.titulo, QStringLiteral("Meses"));
        EXPECT_EQ(f.textos, QStringList({ "Enero", "Febrero", "Marzo" }));
        EXPECT_EQ(f.marcadas, QList<bool>({ true, false, true }));
        // ASSERT rather than EXPECT, because a null Valores would make the next line dereference
        // null.
        ASSERT_TRUE(gConsulta().Valores);
        EXPECT_EQ(*gConsulta().Valores, QStringList({ "Enero", "Marzo" }));
    }
    // A single option is listed.
    Filas f;
    esperarPicker(f, [](Lib_FrmCons3 &d) { d.CmdAceptar->click(); });
    // With a single ticked option, the picker still lists it and returns it.
    gConsulta().CheckOpciones(QStringLiteral("Uno"), nullptr, QStringLiteral("1Solo"));
    EXPECT_EQ(f.textos, QStringList({ "Solo" }));
    EXPECT_EQ(*gConsulta().Valores, QStringList({ "Solo" }));
}

TEST_F(OpcionesTest, MenuOptionsReturnsThePickedTextAndIsSizedToTheLongest)
{
    // A 60-character option gives the longest text, so it decides the dialog's width.
    const QString larga(60, QLatin1Char('L'));
    Filas f;
    esperarPicker(f, [](Lib_FrmCons3 &d) {
        // Rows follow the argument order ("Alta", then `larga`), so row 1 is the long text, and
        // Return on the list picks it.
        d.seleccionarFila(1);
        QTest::keyClick(d.ListView1, Qt::Key_Return);
    });
    EXPECT_EQ(
        gConsulta().MenuOpciones(QStringLiteral("Articulo"), QStringLiteral("Alta"), larga), larga);
    EXPECT_EQ(f.ancho, f.anchoEsperado);

    Filas cancelada;
    // Cancelling the picker returns an empty string.
    esperarPicker(cancelada, [](Lib_FrmCons3 &d) { d.CmdCancelar->click(); });
    EXPECT_EQ(
        gConsulta().MenuOpciones(QStringLiteral("Menu"), QStringList { "A", "B" }), QString());
}

TEST_F(OpcionesTest, FileLookupListsTheLinesOfAWindows1252File)
{
    testsupport::ProgramFolder carpeta;
    // Lines are CRLF-terminated and written as single-byte text, not UTF-8. The second line must
    // read back as S("Año"), both in the list and as the returned choice.
    const QString ruta = carpeta.write(QStringLiteral("lineas.txt"), "Uno\r\nA\xF1o\r\nTres\r\n");
    Filas f;
    esperarPicker(f, [](Lib_FrmCons3 &d) {
        d.seleccionarFila(1);
        d.CmdAceptar->click();
    });
    EXPECT_EQ(
        gConsulta().ConsultaDesdeArchivo(QStringLiteral("Lineas"), ruta), testsupport::S("Año"));
    EXPECT_EQ(f.textos, QStringList({ "Uno", testsupport::S("Año"), "Tres" }));

    // An empty file still opens the picker, with no rows. Accepting it returns an empty string.
    const QString vacio = carpeta.write(QStringLiteral("vacio.txt"), "");
    Filas g;
    esperarPicker(g, [](Lib_FrmCons3 &d) { d.CmdAceptar->click(); });
    EXPECT_EQ(gConsulta().ConsultaDesdeArchivo(QStringLiteral("Vacio"), vacio), QString());
    EXPECT_TRUE(g.textos.isEmpty());

    const QString falta = carpeta.filePath(QStringLiteral("falta.txt"));
    // For a missing file, only this message box is expected and no picker is registered; answering
    // OK returns an empty string.
    testsupport::dialogs().expectMsgBox(QStringLiteral("No existe el archivo ") + falta
            + QStringLiteral(" que desea consultar consulta "),
        ui::applicationTitle(), ui::OK);
    EXPECT_EQ(gConsulta().ConsultaDesdeArchivo(QStringLiteral("Falta"), falta), QString());
}

namespace {

class SimpleTest : public testdb::DemoTest
{
protected:
    // TA_CCOSTO is read as CODIGO then DESCRIPCION, so search box 1 is the description column.
    const QString sql = QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TA_CCOSTO ORDER BY CODIGO");
    void esperar(const std::function<void(FrmCons &)> &script)
    {
        testsupport::dialogs().expectForm(QStringLiteral("FrmCons"), [script](QWidget *w) {
            // The window is activated, and the test waits until it is active, so the simulated key
            // presses reach its widgets.
            w->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
            script(*static_cast<FrmCons *>(w));
        });
    }
};

} // namespace

TEST_F(SimpleTest, SearchBoxesListDistinctValuesAndEnterReturnsTheColumns)
{
    ClsCons c;
    // CampoDevuelto is lower case here while the column is CODIGO, and the code is still returned.
    c.CampoDevuelto = QStringLiteral("codigo");
    Coleccion columnas = nuevaColeccion();
    *columnas = QStringList { "DESCRIPCION", "CODIGO" };
    int valoresCaja = 0;
    QString primero;
    esperar([&](FrmCons &d) {
        // Box 1 must list 15 distinct descriptions, sorted so that ADMINISTRACIÓN comes first.
        valoresCaja = d.CmbSearch.at(1)->count();
        primero = d.CmbSearch.at(1)->itemText(0);
        // Typing "zona s" and pressing Return picks the ZONA SUR row, whose code is 2202.
        QTest::keyClicks(d.CmbSearch.at(1)->lineEdit(), QStringLiteral("zona s"));
        QTest::keyClick(d.CmbSearch.at(1)->lineEdit(), Qt::Key_Return);
    });
    c.ConsultaSearch(sql, &columnas);
    EXPECT_EQ(valoresCaja, 15);
    EXPECT_EQ(primero, testsupport::S("ADMINISTRACIÓN"));
    EXPECT_EQ(c.ValorDevuelto.text(), QStringLiteral("2202"));
    ASSERT_TRUE(c.Valores);
    // Valores follows the order of `columnas` (DESCRIPCION, then CODIGO), not the order of the
    // SELECT.
    EXPECT_EQ(*c.Valores, QStringList({ "ZONA SUR", "2202" }));
    // The call consumes its per-call settings: the column collection comes back null and
    // CampoDevuelto comes back empty.
    EXPECT_FALSE(columnas);
    EXPECT_TRUE(c.CampoDevuelto.isEmpty());
}

// The columns' names come from the database: each search box's tooltip shows its column's name
// as the characters it holds, never as rich text that would decode the picture an <img> in it
// names.
TEST_F(SimpleTest, ColumnNamesAreTooltipsOfPlainText)
{
    QStringList tooltips;
    esperar([&](FrmCons &d) {
        for (QComboBox *caja : d.CmbSearch)
            tooltips << caja->toolTip();
        d.CmdCancelar->click();
    });
    ClsCons c;
    // Column aliases carry markup and the characters <, & and >. Each tooltip must show its name
    // literally.
    c.ConsultaSearch(QStringLiteral("SELECT CODIGO AS [<img src=\"x.xpm\"><b>a</b>], DESCRIPCION, "
                                    "DESCRIPCION AS [x < y & z] FROM TA_CCOSTO"));
    const QStringList nombres { testsupport::kTextoAjeno, QStringLiteral("DESCRIPCION"),
        QStringLiteral("x < y & z") };
    // There is one tooltip per selected column: three here.
    ASSERT_EQ(tooltips.size(), nombres.size());
    for (qsizetype i = 0; i < nombres.size(); ++i)
        EXPECT_TRUE(testsupport::tooltipTextoPlano(tooltips[i], nombres[i]));
}

TEST_F(SimpleTest, CheckedRowsSortingCancelAndNothingSelected)
{
    ClsCons c;
    c.CampoDevuelto = QStringLiteral("CODIGO");
    c.Checks = true;
    QString primeroDescendente;
    esperar([&](FrmCons &d) {
        // The click on column 1 re-sorts the list so that 3202 comes first; the rows ticked below
        // are counted in that new order.
        d.ListView1_ColumnClick(1);
        primeroDescendente = d.lista().celda(0, 1);
        d.lista().setMarcada(0, true);
        d.lista().setMarcada(2, true);
        d.CmdAceptar->click();
    });
    c.ConsultaSearch(sql);
    EXPECT_EQ(primeroDescendente, QStringLiteral("3202"));
    ASSERT_TRUE(c.Valores);
    // Rows 0 and 2 of the sorted list give their CampoDevuelto values in display order.
    EXPECT_EQ(*c.Valores, QStringList({ "3202", "32" }));
    EXPECT_FALSE(c.Checks);

    // Without a column to return, the last named column's value.
    Coleccion columnas = nuevaColeccion();
    *columnas = QStringList { "CODIGO", "DESCRIPCION" };
    // CampoDevuelto was emptied by the previous call, so the value returned is from the last
    // column in `columnas` (DESCRIPCION) for row 0, which is ADMINISTRACIÓN.
    esperar([](FrmCons &d) {
        d.seleccionarFila(0);
        d.CmdAceptar->click();
    });
    c.ConsultaSearch(sql, &columnas);
    EXPECT_EQ(c.ValorDevuelto.text(), testsupport::S("ADMINISTRACIÓN"));

    esperar([](FrmCons &d) { d.CmdAceptar->click(); });
    // WHERE 1 = 0 yields no rows. Accepting then gives a non-null, empty Valores.
    c.ConsultaSearch(QStringLiteral("SELECT CODIGO FROM TA_CCOSTO WHERE 1 = 0"));
    EXPECT_TRUE(c.ValorDevuelto.text().isEmpty());
    ASSERT_TRUE(c.Valores);
    EXPECT_TRUE(c.Valores->isEmpty());

    // Escape cancels, and then Valores is null. That is how a cancel is told apart from an accept
    // with nothing selected.
    esperar([](FrmCons &d) { QTest::keyClick(d.ListView1, Qt::Key_Escape); });
    c.ConsultaSearch(sql);
    EXPECT_TRUE(c.ValorDevuelto.text().isEmpty());
    EXPECT_FALSE(c.Valores);
}

TEST_F(SimpleTest, ColumnsWithoutValuesTakeTheirDefinedSize)
{
    ClsCons c;
    QList<int> anchos, esperados;
    esperar([&](FrmCons &d) {
        const QFontMetrics medida(d.font());
        // Evento varchar(50) first (six X's more), Destinatarios varchar(200), mensaje text:
        // a long value is shown 60 wide.
        for (const int x : { 50 + 6, 200 + 2, 60 + 2 })
            esperados.append(medida.horizontalAdvance(QString(x, QLatin1Char('X'))));
        // Reads the widths of the three columns once the empty result has loaded.
        for (int i = 0; i < 3; ++i)
            anchos.append(d.ListView1->columnWidth(i));
        d.CmdCancelar->click();
    });
    // No rows come back, so the widths cannot come from values and must come from the column
    // definitions.
    c.ConsultaSearch(
        QStringLiteral("SELECT Evento, Destinatarios, mensaje FROM MA_EMAIL WHERE 1 = 0"));
    EXPECT_EQ(anchos, esperados);
}

TEST_F(SimpleTest, AFailedLoadGoesToTheErrorBoxAndTheDialogShowsWhatItBuilt)
{
    ClsCons c;
    int filas = -1;
    // The dialog loads as it is shown: the boxes come up inside it.
    esperar([&](FrmCons &d) {
        filas = d.lista().cantidadFilas();
        d.CmdCancelar->click();
    });
    // Both boxes are expected in this order, each answered with Abort. The open error comes first,
    // and then the load error when the form reads the closed recordset.
    testsupport::dialogs()
        .expectMsgBoxContaining(QStringLiteral("NO_EXISTE"),
            QStringLiteral("SQLite - AbrirRecordset Aviso al operador!!! - 5 "), ui::Abort)
        .expectMsgBox(QStringLiteral("Error 3704: La operación no está permitida si el objeto "
                                     "está cerrado."),
            QStringLiteral("ADODB.Recordset - FORM_LOAD"), ui::Abort);
    c.ConsultaSearch(QStringLiteral("SELECT CODIGO FROM NO_EXISTE"));
    // The dialog still opens, with zero rows.
    EXPECT_EQ(filas, 0);
    EXPECT_EQ(
        testsupport::dialogs().shown().last().style, int(ui::AbortRetryIgnore + ui::Critical));
    EXPECT_TRUE(c.ValorDevuelto.text().isEmpty());
}

// With TERLAMO_CAPTURAS naming a folder, saves the simple lookup as a user sees it.
TEST_F(SimpleTest, Captura)
{
    const QString carpeta = qEnvironmentVariable("TERLAMO_CAPTURAS");
    // The capture runs only when TERLAMO_CAPTURAS is set; otherwise the test is skipped.
    if (carpeta.isEmpty())
        GTEST_SKIP() << "TERLAMO_CAPTURAS not set";
    ClsCons c;
    esperar([&](FrmCons &d) {
        QTest::keyClicks(d.CmbSearch.at(1)->lineEdit(), QStringLiteral("ven"));
        // Waiting runs pending events, so the text typed into box 1 has been handled and drawn
        // before grab() takes the picture.
        QTest::qWait(200);
        d.grab().save(QDir(carpeta).filePath(QStringLiteral("frmcons.png")));
        d.CmdCancelar->click();
    });
    c.ConsultaSearch(sql);
}
