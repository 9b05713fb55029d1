// The tree lookup: the tree without widgets (prefix parents, keys, ticks, search, F5
// statements), and the dialog under QTest reached through gConsulta over the demo families,
// cost centres and accounts.
#include "db/db_dll.h"
#include "lookup/arbol.h"
#include "lookup/lib_clscons3.h"
#include "lookup/lib_frmcons3tree.h"
#include "tests/lookup/consulta_fixture.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

// Texts in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using consultas::ArbolConsulta;

namespace {

// "code>parent" for every node but the root, in load order.
QStringList forma(const ArbolConsulta &a)
{
    QStringList r;
    for (QStandardItem *n : a.nodos()) {
        // The root is the only node without a parent, so it is left out; nodes hanging straight
        // from the root print as "1>" because, as the tests expect, the root's code comes out
        // empty.
        if (!n->parent())
            continue;
        r.append(
            ArbolConsulta::codigoDe(n) + QLatin1Char('>') + ArbolConsulta::codigoDe(n->parent()));
    }
    return r;
}

// Rebuilds the tree from bare codes the way the automatic build does: each key is 'A' plus the
// code, its parent is looked up among the nodes added so far, so parents must come before their
// children in `codigos`; "11" becomes key "A11" under "A1" with text "11 - D11".
void automatico(ArbolConsulta &a, const QStringList &codigos)
{
    a.reiniciar();
    for (const QString &c : codigos) {
        const QString clave = QLatin1Char('A') + c;
        a.agregar(a.padrePorPrefijo(clave), clave, c + QStringLiteral(" - D") + c);
    }
}

} // namespace

TEST(ArbolConsultaTest, ParentIsTheLongestExistingPrefixIgnoringCase)
{
    ArbolConsulta a;
    // "AB1" hangs under "ab" because prefixes are compared ignoring case, and "3x" finds no "A3"
    // so it falls back to the root.
    automatico(a, { "1", "11", "111", "2", "ab", "AB1", "ab12", "3x" });
    EXPECT_EQ(forma(a),
        QStringList({ "1>", "11>1", "111>11", "2>", "ab>", "AB1>ab", "ab12>AB1", "3x>" }));
    // The root is the first node in load order, with the text "Consulta..." and the bare key "A".
    EXPECT_EQ(a.nodos().front()->text(), QStringLiteral("Consulta..."));
    EXPECT_EQ(ArbolConsulta::claveDe(a.nodos().front()), QStringLiteral("A"));
}

TEST(ArbolConsultaTest, RepeatedKeysAndMissingParentsRaiseTheTreeErrors)
{
    ArbolConsulta a;
    automatico(a, { "1", "11" });
    // A repeated code (in any letter case) and an empty code, which repeats the root's key.
    for (const QString &c : { QStringLiteral("11"), QStringLiteral(""), QStringLiteral("A") }) {
        const QString clave = QLatin1Char('A') + c;
        // "11" repeats an existing key and "" builds "A", the root's own key, so both give 35602;
        // "A" builds the new key "AA" under the root and succeeds.
        EXPECT_EQ(testsupport::errorOf([&] { a.agregar(a.padrePorPrefijo(clave), clave, c); }),
            c == QLatin1String("A") ? 0 : 35602)
            << c.toStdString();
    }
    // The explicit parent "A9" was never added, which gives the missing-parent error 35601.
    EXPECT_EQ(testsupport::errorOf([&] { a.agregar("A9", "A91", "91"); }), 35601);
    // Root, 1, 11 and AA: the three failed calls left no node behind.
    EXPECT_EQ(a.cantidad(), 4);
}

TEST(ArbolConsultaTest, TickingReachesSixLevelsDownBothWays)
{
    ArbolConsulta a;
    a.setCasillas(true);
    automatico(
        a, { "1", "12", "123", "1234", "12345", "123456", "1234567", "12345678", "13", "2" });
    // Levels below 1: 12 and 13 are one, 1234567 six, 12345678 seven.
    QStandardItem *uno = a.nodo("A1");
    uno->setCheckState(Qt::Checked);
    for (QStandardItem *n : a.nodos()) {
        const QString codigo = ArbolConsulta::codigoDe(n);
        // Expected ticks: every code starting with "1" up to seven characters (1 itself down to
        // 1234567, plus 12 and 13); 12345678 is seven levels below and "2" is outside the branch.
        const bool marcado = codigo.startsWith(QLatin1Char('1')) && codigo.size() <= 7;
        EXPECT_EQ(n->checkState() == Qt::Checked, marcado) << n->text().toStdString();
    }
    // Unticking the same top clears all nodes again, since nothing outside the ticked range was
    // ticked.
    uno->setCheckState(Qt::Unchecked);
    for (QStandardItem *n : a.nodos())
        EXPECT_EQ(n->checkState(), Qt::Unchecked) << n->text().toStdString();
    // Nothing goes upwards; from 123 the deepest node is five levels down.
    a.nodo("A123")->setCheckState(Qt::Checked);
    EXPECT_EQ(a.nodo("A12")->checkState(), Qt::Unchecked);
    // From 123 the tick runs through 1234, 12345, 123456, 1234567 and 12345678, five levels, all
    // within the six-level reach.
    EXPECT_EQ(a.nodo("A12345678")->checkState(), Qt::Checked);
    // A node seven levels down keeps a tick of its own when the top is unticked.
    a.nodo("A12345678")->setCheckState(Qt::Checked);
    uno->setCheckState(Qt::Checked);
    uno->setCheckState(Qt::Unchecked);
    // The untick from 1 reaches 1234567 six levels down but stops before 12345678.
    EXPECT_EQ(a.nodo("A1234567")->checkState(), Qt::Unchecked);
    EXPECT_EQ(a.nodo("A12345678")->checkState(), Qt::Checked);
}

TEST(ArbolConsultaTest, SearchMatchesTheCodeOrTheDescriptionInLoadOrder)
{
    ArbolConsulta a;
    a.reiniciar();
    a.agregar("A", "A01", "01 - FERRETERIA");
    a.agregar("A01", "A0101", "0101 - TORNILLOS");
    a.agregar("A", "A02", "02 - ELECTRICIDAD-HOGAR");
    // Each case pairs a search text with the key of the first node that matches it, or an empty
    // key when none does.
    const struct
    {
        const char *texto;
        const char *clave;
    } casos[] = { { "", "A" }, { "cons", "A" }, { "01", "A01" }, { "010", "A0101" },
        { "torn", "A0101" }, { "electricidad-h", "A02" }, { "zzz", "" } };
    for (const auto &c : casos)
        EXPECT_EQ(ArbolConsulta::claveDe(a.buscar(QLatin1String(c.texto))), QLatin1String(c.clave))
            << c.texto;
}

TEST(ArbolConsultaTest, F5PutsTheQuotedTextBeforeTheOrderByTail)
{
    const QString base
        = QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TA_CCOSTO ORDER BY CODIGO");
    // The condition goes in front of " ORDER BY CODIGO", leaving two spaces before "where" as the
    // expected text shows.
    const QString uno = consultas::sentenciaF5Arbol(base, QStringLiteral("zona"));
    EXPECT_EQ(uno,
        QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TA_CCOSTO  where Descripcion like "
                       "'%zona%' ORDER BY CODIGO"));
    // A statement that already has the condition gets " and ..." added, and the quote in "d'a" is
    // doubled inside the literal.
    EXPECT_EQ(consultas::sentenciaF5Arbol(uno, QStringLiteral("d'a")),
        QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TA_CCOSTO  where Descripcion like "
                       "'%zona%'  and Descripcion like '%d''a%' ORDER BY CODIGO"));
    // Typed "order by" and "where" stay inside their literal on the next F5.
    const QString tecleado
        = consultas::sentenciaF5Arbol(base, QStringLiteral("x' order by where y"));
    EXPECT_EQ(consultas::sentenciaF5Arbol(tecleado, QStringLiteral("z")),
        QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TA_CCOSTO  where Descripcion like "
                       "'%x'' order by where y%'  and Descripcion like '%z%' ORDER BY CODIGO"));
    // Without an ORDER BY tail the condition is appended at the end, followed by a trailing space.
    EXPECT_EQ(consultas::sentenciaF5Arbol(QStringLiteral("SELECT A, B FROM T"), "q"),
        QStringLiteral("SELECT A, B FROM T where Descripcion like '%q%' "));
}

namespace {

// The demo families statement; the dialog replaces it with `sentenciaFamilias()`, as the first
// dialog test checks.
const QString SentenciaFamilias
    = QStringLiteral("SELECT IDFAMILIA, DESCRIPCION FROM V_TA_FAMILIAS ORDER BY IDFAMILIA");
const QString SentenciaCostos
    = QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TA_CCOSTO ORDER BY CODIGO");

// Fixture over the demo database that runs one lookup per call and lets each test act on the open
// dialog through a script.
class ArbolDialogoTest : public ConsultaDemoTest
{
protected:
    // One tree lookup through gConsulta with `script` driving the shown dialog.
    void consultar(const QString &sql, const QString &campo, bool checks,
        const std::function<void(Lib_FrmCons3Tree &)> &script,
        const std::function<void()> &luego = {})
    {
        // The form handler is registered before the lookup starts, so it is ready when the dialog
        // is shown; it waits for the window to be active so that key clicks reach it.
        testsupport::dialogs().expectForm(QStringLiteral("Lib_FrmCons3Tree"), [&](QWidget *w) {
            w->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
            script(*static_cast<Lib_FrmCons3Tree *>(w));
        });
        // Lets a test register further expected dialogs, such as a message box, before the lookup
        // runs.
        if (luego)
            luego();
        // The return field and the tick mode must be set on gConsulta before ConsultaSearch reads
        // them.
        gConsulta().CampoDevuelto = campo;
        gConsulta().Checks = checks;
        gConsulta().ConsultaSearch(sql, nullptr, {}, nullptr, nullptr, {}, true);
    }
    static void elegir(Lib_FrmCons3Tree &d, const QString &clave)
    {
        // Selects the node found by its full key, for example "A2202".
        d.seleccionar(d.arbol().nodo(clave));
    }
    static void teclear(Lib_FrmCons3Tree &d, const QString &texto)
    {
        // Types into the search box's line edit, where the dialog takes its search and F5 keys.
        QTest::keyClicks(d.CmbSearch->lineEdit(), texto);
    }
};

} // namespace

TEST_F(ArbolDialogoTest, FamilyTreeHangsFamiliesUnderTheirComputedParent)
{
    demo().execute(QStringLiteral("DELETE FROM TA_FAMILIAS"));
    demo().execute(QStringLiteral("INSERT INTO TA_FAMILIAS VALUES ('1', 'UNO'), ('11', 'ONCE'), "
                                  "('111', 'CIENTO ONCE'), ('2', 'DOS'), ('', 'SIN FAMILIA')"));
    QStringList arbol;
    QString sql;
    consultar(SentenciaFamilias, QStringLiteral("IDFamilia"), false, [&](Lib_FrmCons3Tree &d) {
        arbol = forma(d.arbol());
        sql = d.SQL;
        teclear(d, QStringLiteral("cien"));
        // Enter in the box after "cien" picks the family whose description holds "CIENTO ONCE",
        // code 111.
        QTest::keyClick(d.CmbSearch->lineEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(arbol, QStringList({ "1>", "11>1", "111>11", "2>" }));
    EXPECT_EQ(sql, consultas::sentenciaFamilias());
    EXPECT_EQ(gConsulta().ValorDevuelto.text(), QStringLiteral("111"));
    // After the lookup the return field and tick mode are found cleared again.
    EXPECT_TRUE(gConsulta().CampoDevuelto.isEmpty());
    EXPECT_FALSE(gConsulta().Checks);
}

TEST_F(ArbolDialogoTest, AFamilyWithoutItsMiddleLevelGoesUnderItsPrefix)
{
    QString padre;
    int nodos = 0;
    int trasF5 = 0;
    QString caja;
    consultar(SentenciaFamilias, QStringLiteral("IDFamilia"), false, [&](Lib_FrmCons3Tree &d) {
        // A070301 hangs straight under A07 because no A0703 node exists, so the longest existing
        // prefix wins.
        padre = ArbolConsulta::claveDe(d.arbol().nodo("A070301")->parent());
        nodos = d.arbol().cantidad();
        // F5 on a family lookup rebuilds the whole tree and empties the box.
        teclear(d, QStringLiteral("riego"));
        QTest::keyClick(d.CmbSearch->lineEdit(), Qt::Key_F5);
        trasF5 = d.arbol().cantidad();
        caja = d.CmbSearch->currentText();
        d.CmdCancelar->click();
    });
    EXPECT_EQ(padre, QStringLiteral("A07"));
    // One node per family row plus the root.
    EXPECT_EQ(
        nodos, demo().scalar(QStringLiteral("SELECT COUNT(*) FROM TA_FAMILIAS")).toInteger() + 1);
    // F5 on the family lookup ignores the typed "riego" filter and rebuilds the same full tree.
    EXPECT_EQ(trasF5, nodos);
    EXPECT_TRUE(caja.isEmpty());
    EXPECT_TRUE(gConsulta().ValorDevuelto.text().isEmpty());
    // Cancel leaves neither a single value nor a list of ticked values.
    EXPECT_FALSE(gConsulta().Valores);
}

TEST_F(ArbolDialogoTest, TickedFamiliesComeBackTrimmedInLoadOrder)
{
    consultar(SentenciaFamilias, QStringLiteral("IDFAMILIA"), true, [&](Lib_FrmCons3Tree &d) {
        d.arbol().nodo("A0301")->setCheckState(Qt::Checked);
        d.arbol().nodo("A02")->setCheckState(Qt::Checked);
        // Unticking 020101 after ticking A02 leaves it out of the list, while the rest of the A02
        // branch stays ticked.
        d.arbol().nodo("A020101")->setCheckState(Qt::Unchecked);
        // Accepting twice gives each code once.
        d.CmdAceptar_Click();
        d.CmdAceptar->click();
    });
    ASSERT_TRUE(gConsulta().Valores);
    // Codes come back in load order, each one once, with both whole ticked branches listed.
    EXPECT_EQ(*gConsulta().Valores,
        QStringList({ "02", "0201", "020102", "0202", "0203", "020301", "020302", "0204", "0205",
            "0301", "030101", "030102" }));
    EXPECT_TRUE(gConsulta().ValorDevuelto.text().isEmpty());
}

TEST_F(ArbolDialogoTest, ATickedRootGivesEveryRowAndNoEmptyCode)
{
    consultar(SentenciaCostos, QStringLiteral("CODIGO"), true, [&](Lib_FrmCons3Tree &d) {
        // Ticking the root ticks every row below it; the root itself must not add an empty code to
        // the list.
        d.arbol().nodos().front()->setCheckState(Qt::Checked);
        d.CmdAceptar->click();
    });
    ASSERT_TRUE(gConsulta().Valores);
    EXPECT_EQ(gConsulta().Valores->size(),
        demo().scalar(QStringLiteral("SELECT COUNT(*) FROM TA_CCOSTO")).toInteger());
    EXPECT_FALSE(gConsulta().Valores->contains(QString()));
}

TEST_F(ArbolDialogoTest, AutomaticTreeOverCostCentresWithF5AndNewSearch)
{
    QStringList arbol;
    QStringList filtrado;
    QStringList nueva;
    consultar(SentenciaCostos, QStringLiteral("CODIGO"), false, [&](Lib_FrmCons3Tree &d) {
        arbol = forma(d.arbol());
        teclear(d, QStringLiteral("zona"));
        // F5 with "zona" rebuilds from the filtered statement, so 2201 and 2202 lose their parent
        // 22 and hang from the root.
        QTest::keyClick(d.CmbSearch->lineEdit(), Qt::Key_F5);
        filtrado = forma(d.arbol());
        d.CmdNueva->click();
        nueva = forma(d.arbol());
        elegir(d, QStringLiteral("A2202"));
        // The click goes to the centre of the selected row so that the double click lands on A2202
        // and accepts it.
        const QPoint punto = d.TreeV->visualRect(d.TreeV->currentIndex()).center();
        QTest::mouseClick(d.TreeV->viewport(), Qt::LeftButton, {}, punto);
        QTest::mouseDClick(d.TreeV->viewport(), Qt::LeftButton, {}, punto);
    });
    // Only the first five nodes are compared; 3202 under 32 shows the same prefix rule deeper in
    // the data.
    EXPECT_EQ(arbol.mid(0, 5), QStringList({ "1>", "11>1", "1101>11", "1102>11", "12>1" }));
    EXPECT_TRUE(arbol.contains(QStringLiteral("3202>32")));
    EXPECT_EQ(filtrado, QStringList({ "2201>", "2202>" }));
    // The new search rebuilds the tree from the statement with its F5 condition.
    EXPECT_EQ(nueva, filtrado);
    EXPECT_EQ(gConsulta().ValorDevuelto.text(), QStringLiteral("2202"));
}

TEST_F(ArbolDialogoTest, CodesAreLookedUpInCostCentresFirstThenAccounts)
{
    // The same code is inserted into both tables with different letter case, to tell which table
    // the returned code comes from.
    demo().execute(QStringLiteral("INSERT INTO TA_CCOSTO VALUES ('x1', 'CENTRO X')"));
    demo().execute(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, TipoCuenta) "
                                  "VALUES ('X1', 'CUENTA X', 'G')"));
    const QString cuentas = QStringLiteral(
        "SELECT Codigo, Descripcion FROM MA_CUENTAS WHERE TipoCuenta = 'G' ORDER BY Codigo");
    for (const auto &caso : { std::pair { "A5301", "5301" }, std::pair { "AX1", "x1" } }) {
        const char *clave = caso.first, *esperado = caso.second;
        consultar(cuentas, QStringLiteral("CODIGO"), false, [&](Lib_FrmCons3Tree &d) {
            elegir(d, QLatin1String(clave));
            d.CmdAceptar->click();
        });
        // The tree is built from the accounts statement, yet "AX1" returns the cost centre's
        // lower-case "x1".
        EXPECT_EQ(gConsulta().ValorDevuelto.text(), QLatin1String(esperado));
    }
}

// Keys go where the focus is: the dialog opens in its search box, Down goes to the tree, which
// stands on its root after every build, and Enter accepts (the root gives no code).
TEST_F(ArbolDialogoTest, TheKeyboardStartsOnTheRootAfterEveryBuild)
{
    struct Caso
    {
        const char *nombre;
        QString sql;
        QString campo;
        std::function<void(Lib_FrmCons3Tree &)> antes;
        QList<Qt::Key> teclas;
        // When false, the expected value is the code of the root's first child.
        bool raiz; // the root comes back, else its first child
    };
    auto f5 = [](Lib_FrmCons3Tree &d) {
        teclear(d, QStringLiteral("zona"));
        QTest::keyClick(d.CmbSearch->lineEdit(), Qt::Key_F5);
    };
    const QList<Qt::Key> abajo = { Qt::Key_Down, Qt::Key_Return };
    const QList<Qt::Key> abajoAbajo = { Qt::Key_Down, Qt::Key_Down, Qt::Key_Return };
    const QString familia = QStringLiteral("IDFamilia"), codigo = QStringLiteral("CODIGO");
    const QList<Caso> casos = {
        { "families, Down, Enter", SentenciaFamilias, familia, {}, abajo, true },
        { "families, Down, Down, Enter", SentenciaFamilias, familia, {}, abajoAbajo, false },
        { "families after F5", SentenciaFamilias, familia,
            [](Lib_FrmCons3Tree &d) {
                teclear(d, QStringLiteral("riego"));
                QTest::keyClick(d.CmbSearch->lineEdit(), Qt::Key_F5);
            },
            abajoAbajo, false },
        { "cost centres after F5", SentenciaCostos, codigo, f5, abajoAbajo, false },
        { "cost centres after Nueva Busqueda", SentenciaCostos, codigo,
            [&](Lib_FrmCons3Tree &d) {
                f5(d);
                d.CmdNueva->click();
            },
            abajoAbajo, false },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        QString esperado;
        bool enLaCaja = false, enLaRaiz = false;
        consultar(c.sql, c.campo, false, [&](Lib_FrmCons3Tree &d) {
            if (c.antes)
                c.antes(d);
            QStandardItem *raiz = d.arbol().nodo(consultas::ClaveRaiz);
            // Checked after the optional F5 or new search, so each rebuild must leave the root
            // selected.
            enLaRaiz = d.nodoSeleccionado() == raiz;
            if (!c.raiz && raiz->rowCount() > 0)
                esperado = ArbolConsulta::codigoDe(raiz->child(0));
            // The dialog must open with the focus in its search box.
            enLaCaja = QApplication::focusWidget() == d.CmbSearch;
            for (Qt::Key k : c.teclas)
                QTest::keyClick(QApplication::focusWidget(), k);
        });
        EXPECT_TRUE(enLaCaja);
        EXPECT_TRUE(enLaRaiz);
        // Accepting on the root returns an empty code.
        EXPECT_EQ(c.raiz, esperado.isEmpty());
        EXPECT_EQ(gConsulta().ValorDevuelto.text(), esperado);
    }
}

TEST_F(ArbolDialogoTest, AcceptWithNothingSelectedReturnsNothing)
{
    consultar(SentenciaCostos, QStringLiteral("CODIGO"), false, [&](Lib_FrmCons3Tree &d) {
        // With no selection, Accept has no node to return a code from.
        d.TreeV->clearSelection();
        d.CmdAceptar->click();
    });
    EXPECT_TRUE(gConsulta().ValorDevuelto.text().isEmpty());
}

TEST_F(ArbolDialogoTest, ARepeatedCodeIsReportedAndTheRestIsBuilt)
{
    const QString titulo
        = QStringLiteral("Lib_FrmCons3Tree - ArmarTreeVAutomatico Aviso al operador!!! - 2 ");
    int nodos = 0;
    consultar(
        QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TA_CCOSTO UNION ALL SELECT '11', "
                       "'REPETIDO' ORDER BY 1"),
        QStringLiteral("CODIGO"), false,
        [&](Lib_FrmCons3Tree &d) {
            nodos = d.arbol().cantidad();
            d.CmdCancelar->click();
        },
        [&] {
            // The repeated code is reported in a message box carrying error 35602 under the titled
            // caption.
            testsupport::dialogs().expectMsgBoxContaining(
                QStringLiteral("Ha ocurrido el Siguiente Error (35602)"), titulo, 5);
        });
    // The duplicate row is skipped and every table row still gets a node, plus the root.
    EXPECT_EQ(
        nodos, demo().scalar(QStringLiteral("SELECT COUNT(*) FROM TA_CCOSTO")).toInteger() + 1);
}

TEST_F(ArbolDialogoTest, AStatementWithoutRowsGivesTheRootAlone)
{
    int nodos = 0;
    consultar(QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TA_CCOSTO WHERE 1 = 0"),
        QStringLiteral("CODIGO"), false, [&](Lib_FrmCons3Tree &d) {
            nodos = d.arbol().cantidad();
            // Escape in the search box closes the dialog without a value.
            QTest::keyClick(d.CmbSearch->lineEdit(), Qt::Key_Escape);
        });
    // Only the root is built when the statement returns no rows.
    EXPECT_EQ(nodos, 1);
    EXPECT_TRUE(gConsulta().ValorDevuelto.text().isEmpty());
}

// With TERLAMO_CAPTURAS naming a folder, saves the family tree as a user sees it.
TEST_F(ArbolDialogoTest, Captura)
{
    const QString carpeta = qEnvironmentVariable("TERLAMO_CAPTURAS");
    // Without the variable the capture test is skipped, so normal runs write no files.
    if (carpeta.isEmpty())
        GTEST_SKIP() << "TERLAMO_CAPTURAS not set";
    consultar(SentenciaFamilias, QStringLiteral("IDFAMILIA"), true, [&](Lib_FrmCons3Tree &d) {
        d.TreeV->expandAll();
        d.arbol().nodo("A0101")->setCheckState(Qt::Checked);
        teclear(d, QStringLiteral("bulones c"));
        // A short wait lets the typed search text show before the window is grabbed.
        QTest::qWait(200);
        d.grab().save(QDir(carpeta).filePath(QStringLiteral("lib_frmcons3tree.png")));
        d.CmdCancelar->click();
    });
}
