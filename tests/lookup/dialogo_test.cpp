// The list dialog under QTest, reached through gConsulta as the report form reaches it: the
// article lookup's search boxes, F5, buttons, keys, check boxes, quantities, the
// missing-stock report, the maintenance program, stock colours and column widths.
#include "db/db_dll.h"
#include "lookup/anchos.h"
#include "lookup/lib_clscons3.h"
#include "lookup/lib_frmcons3.h"
#include "outside/koruval2/koruval2.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/regional.h"
#include "tests/lookup/consulta_fixture.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Articles in code order, read from a view with no row limit. Cell numbers through celda start at
// 1, so celda(…, 1) is the code and celda(…, 2) the description.
const QString SentenciaArticulos = QStringLiteral(
    "SELECT IdArticulo,DESCRIPCION,CUENTAPROVEEDOR AS PROVEEDOR FROM V_MA_ARTICULOS ORDER BY "
    "IdArticulo");

// Runs each lookup through the global gConsulta and reads the results back from it. The helpers
// read the shown list in the dialog's own numbering: celda counts columns from 1, while model
// indexes and header sections count from 0.
class DialogoTest : public ConsultaDemoTest
{
protected:
    // One lookup through gConsulta with `script` driving the shown dialog.
    // `luego` queues the prompts the script meets.
    void consultar(const QString &sql, const QString &campo,
        const std::function<void(Lib_FrmCons3 &)> &script, const QString &valoresDefault = {},
        const std::function<void()> &luego = {})
    {
        // The form handler is queued before the search so it is waiting when the modal form
        // appears. Every script here ends the dialog itself, by a key, a button or close, and that
        // is what lets ConsultaSearch return.
        testsupport::dialogs().expectForm(QStringLiteral("Lib_FrmCons3"), [&](QWidget *w) {
            // Keys later sent to QApplication::focusWidget() reach the form only once it is the
            // active window. The wait makes sure of that before the script types.
            w->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
            script(*static_cast<Lib_FrmCons3 *>(w));
        });
        // Prompts are queued after the form, so they line up behind it in the order the dialog
        // raises them while the script runs.
        if (luego)
            luego();
        // Set before every call, because a finished search leaves CampoDevuelto empty (checked in
        // the first test).
        gConsulta().CampoDevuelto = campo;
        // Returns when the dialog closes. The outcome is read from gConsulta's ValorDevuelto,
        // Valores and Cantidades.
        gConsulta().ConsultaSearch(sql, nullptr, {}, nullptr, nullptr, {}, false, valoresDefault);
    }
    static QString celda(Lib_FrmCons3 &d, int r, int c) { return d.lista().celda(r, c); }
    static int filas(Lib_FrmCons3 &d) { return d.lista().cantidadFilas(); }
    // Search box j filters the list column celda numbers j + 1: box 0 the code and box 1 the
    // description.
    static QLineEdit *caja(Lib_FrmCons3 &d, int j) { return d.CmbSearch.at(j)->lineEdit(); }
    int articulos()
    {
        // Counts the base table, so a lookup on the view can be checked to show every article.
        return demo().scalar(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS")).toInteger();
    }
};

} // namespace

TEST_F(DialogoTest, PrefixSearchSelectsAndEnterAccepts)
{
    QString elegido;
    int mostradas = 0;
    consultar(SentenciaArticulos, QStringLiteral("IdArticulo"), [&](Lib_FrmCons3 &d) {
        mostradas = filas(d);
        EXPECT_TRUE(d.CmdTodos->isVisible()); // "&Marcar" is there without check boxes too
        // Typing in the description box moves the selection to the first row whose description
        // starts with the text. No F5 is needed.
        QTest::keyClicks(caja(d, 1), QStringLiteral("dest"));
        const int r = d.filaSeleccionada();
        // elegido stays empty unless the selection really landed on a "DEST…" row, and then the
        // ASSERT below fails.
        if (r >= 0 && celda(d, r, 2).startsWith(QStringLiteral("DEST")))
            elegido = celda(d, r, 1);
        // Return in a search box accepts the selected row.
        QTest::keyClick(caja(d, 1), Qt::Key_Return);
    });
    EXPECT_EQ(mostradas, articulos()); // the whole view, no TOP
    ASSERT_FALSE(elegido.isEmpty());
    EXPECT_EQ(gConsulta().ValorDevuelto.toString(), elegido);
    // The search leaves CampoDevuelto empty and Checks off, so each caller sets them again for the
    // next lookup.
    EXPECT_TRUE(gConsulta().CampoDevuelto.isEmpty());
    EXPECT_FALSE(gConsulta().Checks);
}

// Keys go where the focus is, as a user types them: the dialog opens in the first search box,
// Down goes to the list, which stands on its first row after every load, and Enter accepts.
TEST_F(DialogoTest, TheKeyboardPicksFromTheFirstRowAfterEveryLoad)
{
    struct Caso
    {
        const char *nombre;
        // Runs before the keys, with the dialog already open, to reach the list state the case
        // tests.
        std::function<void(Lib_FrmCons3 &)> antes;
        QList<Qt::Key> teclas;
        int fila; // the row whose code comes back
    };
    // Loads only the codes starting with "10". F5 also empties the box, so the next case starts
    // clean.
    auto f5 = [](Lib_FrmCons3 &d) {
        QTest::keyClicks(caja(d, 0), QStringLiteral("10"));
        QTest::keyClick(caja(d, 0), Qt::Key_F5);
    };
    const QList<Caso> casos = {
        { "Down, Enter", {}, { Qt::Key_Down, Qt::Key_Return }, 0 },
        { "Down, Down, Enter", {}, { Qt::Key_Down, Qt::Key_Down, Qt::Key_Return }, 1 },
        { "Enter in the search box", {}, { Qt::Key_Return }, 0 },
        { "after F5", f5, { Qt::Key_Down, Qt::Key_Return }, 0 },
        { "after F5, Down, Down", f5, { Qt::Key_Down, Qt::Key_Down, Qt::Key_Return }, 1 },
        { "after Nueva Busqueda",
            [&](Lib_FrmCons3 &d) {
                // Nueva Busqueda after F5 brings the full list back, and the keys must still start
                // from its first row.
                f5(d);
                d.CmdNueva->click();
            },
            { Qt::Key_Down, Qt::Key_Down, Qt::Key_Return }, 1 },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        QString esperado;
        bool enLaCaja = false;
        consultar(SentenciaArticulos, QStringLiteral("IdArticulo"), [&](Lib_FrmCons3 &d) {
            if (c.antes)
                c.antes(d);
            // Read after antes, so the expected code comes from the list as it stands after any
            // reload.
            esperado = celda(d, c.fila, 1);
            // Focus must be in the first search box even after F5 or Nueva Busqueda has reloaded
            // the list.
            enLaCaja = QApplication::focusWidget() == d.CmbSearch.at(0);
            // Each key goes to whatever holds the focus. The first Down moves from the box to the
            // list on row 0, and each further Down moves one row. For example, "Down, Down, Enter"
            // returns row 1.
            for (Qt::Key k : c.teclas)
                QTest::keyClick(QApplication::focusWidget(), k);
        });
        EXPECT_TRUE(enLaCaja);
        EXPECT_FALSE(esperado.isEmpty());
        EXPECT_EQ(gConsulta().ValorDevuelto.toString(), esperado);
    }
}

TEST_F(DialogoTest, TwoF5SearchesThenNuevaBusquedaThenEsc)
{
    int primera = 0, segunda = 0, otra = 0, todas = 0;
    QString sqlSegunda, descripcion;
    bool prefijo = true;
    consultar(SentenciaArticulos, QStringLiteral("IdArticulo"), [&](Lib_FrmCons3 &d) {
        todas = filas(d);
        // The code box with F5 narrows the list to codes beginning "10". The loop below checks
        // every shown row for that prefix.
        QTest::keyClicks(caja(d, 0), QStringLiteral("10"));
        QTest::keyClick(caja(d, 0), Qt::Key_F5);
        primera = filas(d);
        for (int r = 0; r < primera; ++r)
            prefijo = prefijo && celda(d, r, 1).startsWith(QStringLiteral("10"));
        EXPECT_TRUE(caja(d, 0)->text().isEmpty());
        // The apostrophe must reach the SQL doubled. The typed lower-case text is used as written,
        // in a LIKE prefix on the trimmed description, joined with " and" ahead of the ORDER BY.
        QTest::keyClicks(caja(d, 1), QStringLiteral("destornillador d'angelo"));
        QTest::keyClick(caja(d, 1), Qt::Key_F5);
        segunda = filas(d);
        sqlSegunda = d.SQL;
        if (segunda > 0)
            descripcion = celda(d, 0, 2);
        // Nueva Busqueda must show as many rows as the first, unfiltered load.
        d.CmdNueva->click();
        otra = filas(d);
        // Esc cancels: no value comes back and Valores stays null.
        QTest::keyClick(d.ListView1, Qt::Key_Escape);
    });
    EXPECT_GT(primera, 0);
    EXPECT_LT(primera, todas);
    EXPECT_TRUE(prefijo);
    EXPECT_EQ(segunda, 1);
    EXPECT_EQ(descripcion, QStringLiteral("DESTORNILLADOR D'ANGELO PHILLIPS 2"));
    EXPECT_TRUE(sqlSegunda.contains(QStringLiteral(
        " and LTRIM(DESCRIPCION) like 'destornillador d''angelo%' ORDER BY IdArticulo")))
        << qPrintable(sqlSegunda);
    EXPECT_EQ(otra, todas);
    EXPECT_EQ(gConsulta().ValorDevuelto.toString(), QString());
    EXPECT_EQ(gConsulta().Valores, nullptr);
}

TEST_F(DialogoTest, DoubleClickAcceptsAndClosingCancels)
{
    QString tercero;
    consultar(SentenciaArticulos, QStringLiteral("IdArticulo"), [&](Lib_FrmCons3 &d) {
        tercero = celda(d, 2, 1);
        // visualRect takes a model index, counted from 0, so column 1 is the description cell of
        // the third row.
        const QRect r = d.ListView1->visualRect(d.lista().index(2, 1));
        // The single click selects the row first; the double click then accepts it.
        QTest::mouseClick(d.ListView1->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(d.ListView1->viewport(), Qt::LeftButton, {}, r.center());
    });
    EXPECT_EQ(gConsulta().ValorDevuelto.toString(), tercero);

    consultar(SentenciaArticulos, QStringLiteral("IdArticulo"), [&](Lib_FrmCons3 &d) {
        // Closing the window with a row selected still cancels: ValorDevuelto comes back empty.
        d.seleccionarFila(1);
        d.close();
        EXPECT_TRUE(d.isHidden());
    });
    EXPECT_EQ(gConsulta().ValorDevuelto.toString(), QString());
}

TEST_F(DialogoTest, CheckBoxesReturnTheCheckedRowsInListOrder)
{
    QString a, b, porDefecto;
    bool marcadaAlCargar = false, otraMarcada = true;
    const QString primero
        = demo()
              .scalar(QStringLiteral(
                  "SELECT LTRIM(IdArticulo) FROM MA_ARTICULOS ORDER BY IdArticulo LIMIT 1"))
              .toString();
    // Named rows come up unchecked all the same: multiple choice starts with none checked.
    const QString valores = primero + QStringLiteral(",") + primero;
    // Turns on check boxes for this one lookup only; the search switches Checks off again.
    gConsulta().Checks = true;
    consultar(
        SentenciaArticulos, QStringLiteral("IdArticulo"),
        [&](Lib_FrmCons3 &d) {
            // Read before the script touches anything, to show the state right after loading.
            marcadaAlCargar = d.lista().fila(0).marcada;
            otraMarcada = d.lista().fila(1).marcada;
            d.lista().setMarcada(0, false);
            // Space toggles the mark on the selected row. Rows 3 and then 1 are checked in that
            // order, but Valores must come back in list order, row 1 then row 3.
            d.seleccionarFila(3);
            QTest::keyClick(d.ListView1, Qt::Key_Space);
            d.seleccionarFila(1);
            QTest::keyClick(d.ListView1, Qt::Key_Space);
            a = celda(d, 1, 1);
            b = celda(d, 3, 1);
            EXPECT_TRUE(caja(d, 0)->text().isEmpty()); // Space checks, it types nothing
            d.CmdAceptar->click();
        },
        valores);
    EXPECT_FALSE(marcadaAlCargar);
    EXPECT_FALSE(otraMarcada);
    ASSERT_NE(gConsulta().Valores, nullptr);
    EXPECT_EQ(*gConsulta().Valores, (QStringList { a, b }));
    EXPECT_FALSE(gConsulta().Checks);
}

TEST_F(DialogoTest, ValoresDefaultChecksTheRowsWhoseValueOccursInIt)
{
    const struct
    {
        const char *valoresDefault;
        // A row is checked when its trimmed code occurs in ValoresDefault, ignoring case. With
        // "10,20", both "1" and "10" occur, giving "1100". "xAB" contains "ab", giving "0001".
        // Empty text checks nothing.
        const char *marcadas; // one 0/1 per row: 1, 10, 3, "ab"
    } casos[] = { { "10,20", "1100" }, { "3", "0010" }, { "xAB", "0001" }, { "", "0000" } };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.valoresDefault);
        // Built directly, without gConsulta or a modal show; the rows are read straight from its
        // model.
        Lib_FrmCons3 d;
        // ORDER BY D DESC puts the rows in another order than the codes. The loop below therefore
        // looks each code up by value.
        d.SQL = QStringLiteral("SELECT D, CODIGO FROM (SELECT 'uno' AS D, '1' AS CODIGO UNION ALL "
                               "SELECT 'diez', '10' UNION ALL SELECT 'tres', '   3' UNION ALL "
                               "SELECT 'a', 'ab') X ORDER BY D DESC");
        d.CampoDevuelto = QStringLiteral("CODIGO");
        d.CheckBoxes = true;
        d.ValoresDefault = QLatin1String(c.valoresDefault);
        QString marcadas;
        // Builds the mark string in the fixed order 1, 10, 3, ab, whatever the list order is.
        for (const char *codigo : { "1", "10", "3", "ab" }) {
            for (int r = 0; r < d.lista().cantidadFilas(); ++r) {
                if (d.lista().celda(r, 2).trimmed() == QLatin1String(codigo))
                    marcadas += d.lista().marcada(r) ? QLatin1Char('1') : QLatin1Char('0');
            }
        }
        EXPECT_EQ(marcadas, QLatin1String(c.marcadas));
        // Form_Unload is called by hand because this dialog is never shown.
        d.Form_Unload();
    }
}

TEST_F(DialogoTest, QuantitiesAreEditedAndReadBackAsWritten)
{
    // Regional settings with a decimal comma, so the quantities read and shown below use ",".
    const rt::ScopedRegional argentina(rt::RegionalSettings::argentina());
    QStringList vistos;
    bool marcada = false, desmarcada = true;
    gConsulta().UsaCantidades = true;
    // The first Shift+Insert box answers "2,50". The second is answered with the cancel flag set.
    auto prompts = [] {
        testsupport::dialogs().expectInputBox(QStringLiteral("Ingrese la Cantidad del Articulo..."),
            QStringLiteral("Carga de Datos"), QStringLiteral("2,50"));
        testsupport::dialogs().expectInputBox(QStringLiteral("Ingrese la Cantidad del Articulo..."),
            QStringLiteral("Carga de Datos"), QString(), true);
    };
    // The empty column [**Cantidad**] is the one the keys edit; celda reads it as column 3.
    consultar(
        QStringLiteral("SELECT IdArticulo, DESCRIPCION, '' AS [**Cantidad**] FROM "
                       "V_MA_ARTICULOS ORDER BY IdArticulo"),
        QStringLiteral("IdArticulo"),
        [&](Lib_FrmCons3 &d) {
            d.seleccionarFila(0);
            // Insert adds one and Delete takes one away. Three Inserts and a Delete give "2,0",
            // and a quantity above zero marks the row.
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(d.ListView1, Qt::Key_Insert);
            QTest::keyClick(d.ListView1, Qt::Key_Delete);
            vistos << celda(d, 0, 3);
            marcada = d.lista().fila(0).marcada;
            // Shift+Insert asks for the quantity; the answer "2,50" is shown as typed.
            QTest::keyClick(d.ListView1, Qt::Key_Insert, Qt::ShiftModifier);
            vistos << celda(d, 0, 3);
            // 2,50 plus one is shown as "3,5".
            QTest::keyClick(d.ListView1, Qt::Key_Insert);
            vistos << celda(d, 0, 3);
            // The cancelled box leaves the cell at "3,5".
            QTest::keyClick(d.ListView1, Qt::Key_Insert, Qt::ShiftModifier); // cancelled
            vistos << celda(d, 0, 3);
            // Four steps down from 3,5 would reach −0,5. The cell shows "0,00" instead, and the
            // row loses its mark.
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(d.ListView1, Qt::Key_Delete);
            vistos << celda(d, 0, 3);
            desmarcada = !d.lista().fila(0).marcada;
            // One Insert from zero gives "1,0", the only quantity handed back in Cantidades.
            QTest::keyClick(d.ListView1, Qt::Key_Insert);
            QTest::keyClick(d.ListView1, Qt::Key_Return);
        },
        {}, prompts);
    EXPECT_EQ(vistos,
        (QStringList { QStringLiteral("2,0"), QStringLiteral("2,50"), QStringLiteral("3,5"),
            QStringLiteral("3,5"), QStringLiteral("0,00") }));
    EXPECT_TRUE(marcada);
    EXPECT_TRUE(desmarcada);
    ASSERT_NE(gConsulta().Cantidades, nullptr);
    EXPECT_EQ(*gConsulta().Cantidades, QStringList { QStringLiteral("1,0") });
}

TEST_F(DialogoTest, F12ReportsTheArticleWithTheRightDate)
{
    // A fixed clock, so the stored FechaHora can be compared to the second.
    const rt::ScopedClock reloj(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 41)));
    QString codigo, descripcion;
    auto pregunta = [] {
        // The confirmation is answered Yes, so the report row is written.
        testsupport::dialogs().expectMsgBoxContaining(
            QStringLiteral("Desea informar el articulo "), QStringLiteral("Atención!"), ui::Yes);
    };
    consultar(
        SentenciaArticulos, QStringLiteral("IdArticulo"),
        [&](Lib_FrmCons3 &d) {
            d.seleccionarFila(4);
            codigo = celda(d, 4, 1);
            descripcion = celda(d, 4, 2);
            // F12 asks whether to report the selected row as missing stock. The key types nothing
            // into the search box.
            QTest::keyClick(d.ListView1, Qt::Key_F12);
            EXPECT_TRUE(caja(d, 0)->text().isEmpty());
            QTest::keyClick(d.ListView1, Qt::Key_Escape);
        },
        {}, pregunta);
    // The question is the second entry in shown(), after the lookup form itself. It carries the
    // code, a space, the description and the second line.
    EXPECT_EQ(testsupport::dialogs().shown().at(1).text,
        QStringLiteral("Desea informar el articulo ") + codigo + QLatin1Char(' ') + descripcion
            + QStringLiteral("\ncomo un faltante de stock?"));
    EXPECT_EQ(demo().scalar(QStringLiteral("SELECT COUNT(*) FROM V_MV_FALTANTES")).toInteger(), 1);
    EXPECT_EQ(demo().scalar(QStringLiteral("SELECT IdArticulo FROM V_MV_FALTANTES")).toString(),
        gFunciones().FormatearCodigo(codigo, 25));
    EXPECT_EQ(demo().scalar(QStringLiteral("SELECT Descripcion FROM V_MV_FALTANTES")).toString(),
        descripcion);
    EXPECT_EQ(demo().scalar(QStringLiteral("SELECT Usuario FROM V_MV_FALTANTES")).toString(),
        QStringLiteral("demo"));
    // The time goes in the form SQL Server reads the same under any date order, and is stored
    // as that date.
    const rt::Variant momento
        = demo().scalar(QStringLiteral("SELECT FechaHora FROM V_MV_FALTANTES"));
    // The time must come back as a date equal to the fixed clock.
    ASSERT_TRUE(momento.isDate());
    EXPECT_EQ(momento.toDate().toDateTime(), QDateTime(QDate(2026, 3, 5), QTime(9, 7, 41)));
}

TEST_F(DialogoTest, TypeAheadGoesToTheActiveSearchBox)
{
    QStringList textos;
    consultar(QStringLiteral("SELECT IDRUBRO, DESCRIPCION FROM V_TA_RUBROS ORDER BY IDRUBRO"),
        QStringLiteral("IDRUBRO"), [&](Lib_FrmCons3 &d) {
            // A letter typed on the list goes, lower case, to the active search box, which starts
            // as box 0.
            QTest::keyClick(d.ListView1, Qt::Key_H);
            textos << caja(d, 0)->text();
            // Focusing box 1 makes it the active box. After Down moves focus to the list, typed
            // letters go to box 1.
            d.CmbSearch.at(1)->setFocus();
            QTest::keyClick(caja(d, 1), Qt::Key_Down); // to the list
            QTest::keyClicks(d.ListView1, QStringLiteral("fe"));
            // F2, F12 on a list without articles, and keypad 7 must all leave the box text at
            // "fe".
            QTest::keyClick(d.ListView1, Qt::Key_F2);
            QTest::keyClick(d.ListView1, Qt::Key_F12); // no articles: no report
            QTest::keyClick(d.ListView1, Qt::Key_7, Qt::KeypadModifier);
            textos << caja(d, 1)->text();
            // Backspace on the list removes the last letter from the active box.
            QTest::keyClick(d.ListView1, Qt::Key_Backspace);
            textos << caja(d, 1)->text();
            // The shortened prefix search leaves the selection on a description starting with "F".
            textos << celda(d, d.filaSeleccionada(), 2).left(1);
            QTest::keyClick(d.ListView1, Qt::Key_Escape);
        });
    EXPECT_EQ(textos,
        (QStringList {
            QStringLiteral("h"), QStringLiteral("fe"), QStringLiteral("f"), QStringLiteral("F") }));
}

TEST_F(DialogoTest, ColumnClickSortsAsTextFlippingTheOrder)
{
    QStringList bajando, subiendo;
    consultar(QStringLiteral("SELECT IDRUBRO, DESCRIPCION FROM V_TA_RUBROS ORDER BY IDRUBRO"),
        QStringLiteral("IDRUBRO"), [&](Lib_FrmCons3 &d) {
            // ColumnClick counts from 1, so 2 is the description. It is also header section 1,
            // counted from 0, which the mouse clicks next.
            d.ListView1_ColumnClick(2);
            for (int r = 0; r < filas(d); ++r)
                bajando << celda(d, r, 2);
            // A second click on the same column flips the order to ascending.
            QTest::mouseClick(d.ListView1->horizontalHeader()->viewport(), Qt::LeftButton, {},
                QPoint(d.ListView1->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
            for (int r = 0; r < filas(d); ++r)
                subiendo << celda(d, r, 2);
            d.CmdCancelar->click();
        });
    // The expected order is a case-insensitive text sort of the shown values. Its reverse must
    // match the first, descending click.
    QStringList esperado = subiendo;
    std::sort(esperado.begin(), esperado.end(),
        [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(subiendo, esperado);
    std::reverse(esperado.begin(), esperado.end());
    EXPECT_EQ(bajando, esperado);
}

TEST_F(DialogoTest, StockColoursByLevel)
{
    struct Caso
    {
        const char *condicion;
        QColor color;
    };
    const Caso casos[] = {
        { "PuntoPedido = 0 AND Stock > 0", QColor(0, 128, 0) },
        { "PuntoPedido > 0 AND Stock > PuntoPedido", QColor(0, 0, 128) },
        { "PuntoPedido > 0 AND Stock < PuntoPedido", QColor(255, 0, 0) },
        { "PuntoPedido > 0 AND Stock = PuntoPedido", QColor(128, 128, 128) },
        { "PuntoPedido = 0 AND Stock <= 0", QColor(128, 128, 128) },
        { "PuntoPedido IS NULL AND Stock > 0", QColor(0, 128, 0) },
    };
    for (const Caso &c : casos) {
        // Picks the first article that meets the case's stock condition. The view then shows just
        // that one row.
        const QString codigo = demo()
                                   .scalar(QStringLiteral("SELECT IdArticulo FROM MA_ARTICULOS "
                                                          "WHERE %1 ORDER BY IdArticulo LIMIT 1")
                                               .arg(QLatin1String(c.condicion)))
                                   .toString();
        // The demo data must hold an article for every condition, or the case cannot run.
        ASSERT_FALSE(codigo.isEmpty()) << c.condicion;
        QVariant color, negrita;
        consultar(QStringLiteral("SELECT IdArticulo, DESCRIPCION, Stock, PUNTOPEDIDO FROM "
                                 "VT_MA_ARTICULOS WHERE IdArticulo = '%1'")
                      .arg(codigo),
            QStringLiteral("IdArticulo"), [&](Lib_FrmCons3 &d) {
                // Colour and bold are read from model column 1, the description cell.
                color = d.lista().data(d.lista().index(0, 1), Qt::ForegroundRole);
                negrita = d.lista().data(d.lista().index(0, 1), Qt::FontRole);
                d.CmdCancelar->click();
            });
        EXPECT_EQ(color.value<QColor>(), c.color) << c.condicion;
        EXPECT_TRUE(negrita.value<QFont>().bold());
    }
    // A list without the stock columns, and stock colours switched off, colour nothing.
    QVariant sinColumnas, apagado;
    consultar(SentenciaArticulos, QStringLiteral("IdArticulo"), [&](Lib_FrmCons3 &d) {
        sinColumnas = d.lista().data(d.lista().index(0, 0), Qt::ForegroundRole);
        d.CmdCancelar->click();
    });
    // Stays "NO" for the rest of this test; the stock columns are present, yet no colour may
    // appear.
    gConsulta().MuestraStock = QStringLiteral("NO");
    consultar(QStringLiteral("SELECT IdArticulo, Stock, PUNTOPEDIDO FROM VT_MA_ARTICULOS"),
        QStringLiteral("IdArticulo"), [&](Lib_FrmCons3 &d) {
            apagado = d.lista().data(d.lista().index(0, 0), Qt::ForegroundRole);
            d.CmdCancelar->click();
        });
    EXPECT_FALSE(sinColumnas.isValid());
    EXPECT_FALSE(apagado.isValid());
}

TEST_F(DialogoTest, WidthsAreAppliedAndSaved)
{
    const rt::ScopedRegional argentina(rt::RegionalSettings::argentina());
    // The width file lives in the demo folder. Each line holds a table name and its widths, joined
    // by "|".
    const QString archivo = QDir(demo().folder()).filePath(QStringLiteral("consultaslen.vlx"));
    // The articles line is in lower case while the query names the table in upper case, so the
    // lookup matches without case. The clients line must survive the save untouched.
    testsupport::writeFile(
        archivo, "\"VT_CLIENTES\",\"1|2|3|\"\r\n\"vt_ma_articulos\",\"2000|\"\r\n");
    Lib_FrmCons3 d;
    // The trailing table hint and spaces must not stop TablaConsulta from finding the table name.
    d.SQL = QStringLiteral(
        "SELECT IdArticulo, DESCRIPCION, UNIDAD FROM VT_MA_ARTICULOS  with(nolock) ");
    // Turns on saving the widths when the form unloads.
    d.GrabarCfg = true;
    // A column with no saved width gets the width of sixty 'X's in the form's font.
    const int calculada = d.fontMetrics().horizontalAdvance(QString(60, QLatin1Char('X')));
    testsupport::dialogs().expectForm(QStringLiteral("Lib_FrmCons3"), [&](QWidget *) {
        // Set while the form is shown, so the change is among the widths saved at unload.
        d.setAnchoTwips(3, 1500.5);
        d.CmdAceptar->click();
    });
    ui::dialogs().showModal(&d, QStringLiteral("Lib_FrmCons3"));
    EXPECT_EQ(d.TablaConsulta(), QStringLiteral("VT_MA_ARTICULOS"));
    // Twips become pixels as twips × dpi / 1440. For example, 2000 twips at 96 dpi is 133.3, which
    // rounds to 133.
    EXPECT_EQ(d.ListView1->columnWidth(0), qRound(2000.0 * d.logicalDpiX() / 1440));
    EXPECT_EQ(d.ListView1->columnWidth(1), calculada);
    // The search boxes follow their columns.
    EXPECT_EQ(d.CmbSearch.at(1)->x() - d.CmbSearch.at(0)->x(), d.ListView1->columnWidth(0));
    // Taken before Form_Unload writes the file, to compare with what it wrote.
    const QList<double> anchos = d.anchosTwips();
    d.Form_Unload();
    const QStringList lineas = consultas::leerAnchos(archivo, QStringLiteral("VT_MA_ARTICULOS"));
    ASSERT_EQ(lineas.size(), 1);
    EXPECT_EQ(lineas.first(), consultas::textoDeAnchos(anchos));
    // 1500.5 twips rounds to whole pixels on the way, so the saved value may move by up to a pixel
    // (15 twips at 96 dpi).
    EXPECT_NEAR(consultas::anchosDeTexto(lineas.first()).value(2), 1500, 15);
    EXPECT_EQ(consultas::leerAnchos(archivo, QStringLiteral("VT_CLIENTES")),
        QStringList { QStringLiteral("1|2|3|") });
}

TEST_F(DialogoTest, NuevoStartsTheTablesMaintenanceProgram)
{
    const QDir carpeta(demo().folder());
    const QString salida = carpeta.filePath(QStringLiteral("args.txt"));
    const QString programa = carpeta.filePath(QStringLiteral("abmproveedores"));
    // A shell program that writes its first argument into args.txt, so the test can read how it
    // was called.
    testsupport::writeFile(
        programa, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > \"%1\"\n").arg(salida).toUtf8());
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile ini(carpeta.filePath(QStringLiteral("Instalacion.ini")));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    // Maps the suppliers table's maintenance entry to that program name.
    ini.write("\n[Mantenimiento]\nClientesProveedores=abmproveedores\n");
    ini.close();
    consultar(QStringLiteral("SELECT CODIGO, RAZON_SOCIAL FROM VT_PROVEEDORES ORDER BY CODIGO"),
        QStringLiteral("CODIGO"), [&](Lib_FrmCons3 &d) {
            // Nuevo starts the program without closing the lookup.
            d.CmdNuevo->click();
            EXPECT_TRUE(d.isVisible()); // the dialog stays open
            d.CmdCancelar->click();
        });
    QElapsedTimer reloj;
    reloj.start();
    // The program runs on its own, so the test polls for its output for up to five seconds.
    while (!QFile::exists(salida) && reloj.elapsed() < 5000)
        QTest::qWait(20);
    // The redirect creates the file before printf fills it; a short wait lets the write finish.
    QTest::qWait(50);
    const QString linea = QString::fromUtf8(testsupport::readFile(salida));
    // The argument must name the server and end with the extra parameter 0.
    EXPECT_TRUE(linea.contains(QStringLiteral("@server=DEMO"))) << qPrintable(linea);
    EXPECT_TRUE(linea.contains(QStringLiteral("@ParametroAdicional=0;"))) << qPrintable(linea);
}

// With TERLAMO_CAPTURAS naming a folder, saves the article lookup as a user sees it.
TEST_F(DialogoTest, Captura)
{
    // Skipped unless the variable is set, so normal runs save no image.
    const QString carpeta = qEnvironmentVariable("TERLAMO_CAPTURAS");
    if (carpeta.isEmpty())
        GTEST_SKIP() << "TERLAMO_CAPTURAS not set";
    gConsulta().Checks = true;
    consultar(QStringLiteral("SELECT IdArticulo, DESCRIPCION, CUENTAPROVEEDOR AS PROVEEDOR, Stock, "
                             "PUNTOPEDIDO FROM VT_MA_ARTICULOS ORDER BY IdArticulo"),
        QStringLiteral("IdArticulo"), [&](Lib_FrmCons3 &d) {
            // Selects the first description starting with "tor". Two rows above it are then
            // checked, so the image shows marks.
            QTest::keyClicks(caja(d, 1), QStringLiteral("tor"));
            const int r = d.filaSeleccionada();
            d.lista().setMarcada(r - 2, true);
            d.lista().setMarcada(r - 5, true);
            // Gives the form time to paint before it is grabbed.
            QTest::qWait(200);
            d.grab().save(QDir(carpeta).filePath(QStringLiteral("lib_frmcons3.png")));
            d.CmdCancelar->click();
        });
}
