// Selection formulas: compiled with bound values, and selecting exactly the rows that the same
// condition written by hand in SQL selects on the demo database.
#include "tests/outside/motorrep/motorrep_fixture.h"

#include "outside/motorrep/formula.h"
#include "platform/ado/ado.h"
#include "platform/runtime/errorvb.h"
#include "tests/support/test_support.h"

using namespace MotorRep;
using testsupport::S;

namespace {

// Writes a field as the compiled SQL should name it, with the view and column inside one pair of
// brackets: ("V", "D") gives "[V.D]". Every expected SQL text in these tests is spelt this way.
QString campoSql(const QString &v, const QString &c)
{
    return QStringLiteral("[%1.%2]").arg(v, c);
}

TEST(Formula, CompilesToBoundCondition)
{
    // The doubled space before AND and the trailing space in the formula leave no trace in the SQL
    // text.
    const CondicionSql c = compilarFormula(
        QStringLiteral(
            "{V_MA_ARTICULOS.Descripcion} >= 'A'  AND {V_MA_ARTICULOS.Descripcion} <= 'B' "),
        campoSql);
    // Each comparison gets its own parentheses, and each quoted literal becomes a ? placeholder
    // whose value goes into valores.
    EXPECT_EQ(c.sql,
        QStringLiteral(
            "([V_MA_ARTICULOS.Descripcion] >= ?) AND ([V_MA_ARTICULOS.Descripcion] <= ?)"));
    // There is one bound value per placeholder, in the order the literals appear in the formula.
    ASSERT_EQ(c.valores.size(), 2);
    EXPECT_EQ(c.valores[0].toString(), QStringLiteral("A"));
    EXPECT_EQ(c.valores[1].toString(), QStringLiteral("B"));
}

TEST(Formula, PatternsAndValues)
{
    const CondicionSql c = compilarFormula(
        QStringLiteral(
            " (TrimLeft(TrimRight({V.D})) LIKE 'O''B*?%_' OR NOT tonumber({V.N}) <> -2.5)"
            " AND {V.F} <= Date(2024,02,29) AND {V.I} = 12"),
        campoSql);
    // TrimLeft(TrimRight(...)) becomes LTRIM(RTRIM(...)), and tonumber becomes CAST AS FLOAT. NOT
    // wraps its operand in parentheses, and LIKE carries ESCAPE '\' so the escaped wildcards in
    // its pattern stay literal.
    EXPECT_EQ(c.sql,
        QStringLiteral(
            "((LTRIM(RTRIM([V.D])) LIKE ? ESCAPE '\\') OR NOT (CAST([V.N] AS FLOAT) <> ?))"
            " AND ([V.F] <= ?) AND ([V.I] = ?)"));
    ASSERT_EQ(c.valores.size(), 4);
    // The pattern is traced from 'O''B*?%_': the doubled apostrophe becomes one, * becomes %, and
    // ? becomes _. The literal % and _ are escaped with a backslash, which gives O'B%_\%\_.
    EXPECT_EQ(c.valores[0].toString(), QStringLiteral("O'B%_\\%\\_"));
    EXPECT_EQ(c.valores[1].toDouble(), -2.5);
    // Date(2024,02,29) is bound as a date value rather than as text, and the leap day is accepted.
    EXPECT_EQ(c.valores[2].toDate().toDateTime().date(), QDate(2024, 2, 29));
    // A bare integer literal is bound as an integer.
    EXPECT_EQ(c.valores[3].toLongLong(), 12);
}

TEST(Formula, ValuesNeverReachTheText)
{
    // Inside the quoted literal every apostrophe is doubled, so the whole text stays one string
    // value.
    const QString hostil = QStringLiteral("x'' OR ''1''=''1'' --");
    const CondicionSql c = compilarFormula(QStringLiteral("{V.C} = '%1'").arg(hostil), campoSql);
    // Whatever the literal holds, the SQL text keeps only the placeholder.
    EXPECT_EQ(c.sql, QStringLiteral("([V.C] = ?)"));
    // Only the bound value undoes the doubling.
    EXPECT_EQ(c.valores.value(0).toString(), QStringLiteral("x' OR '1'='1' --"));
}

TEST(Formula, ErrorsSayWhereAndWhat)
{
    // Each case pairs a formula that must not compile with a fragment its error description must
    // contain.
    const struct
    {
        const char *formula;
        const char *mensaje;
    } casos[] = {
        { "{V.C} = 'abc", "(posición 9): falta el apóstrofo de cierre" },
        { "{V.C} = ", "falta un valor al final" },
        { "{V.C} = 'a' OR", "falta un valor al final" },
        { "({V.C} = 'a'", "falta el paréntesis de cierre" },
        { "{V.C} = 'a' 'b'", "sobra texto" },
        { "{V.C} = 'a'; DROP TABLE X", "carácter inesperado ';'" },
        { "{V.C}", "se esperaba una comparación" },
        { "{V.C} LIKE {V.D}", "se esperaba un texto entre apóstrofos después de LIKE" },
        { "{VC} = 1", "campo incorrecto {VC}" },
        { "Foo({V.C}) = 1", "función desconocida foo" },
        { "{V.F} = Date(2024,2,30)", "fecha incorrecta" },
        { "{V.C} = 'a' AND 1", "se esperaba una comparación" },
    };
    for (const auto &c : casos) {
        try {
            // The formula must throw. If it returns instead, ADD_FAILURE reports it, so a formula
            // that wrongly compiles cannot pass quietly.
            compilarFormula(S(c.formula), campoSql);
            ADD_FAILURE() << c.formula << " compiled";
        } catch (const ErrorVB &e) {
            EXPECT_EQ(e.number, kErrorFormula);
            EXPECT_TRUE(e.description.contains(S(c.mensaje)))
                << c.formula << " -> " << e.description.toStdString();
            // Every message, whatever the fault, opens with the same prefix, followed by the
            // specific reason checked above.
            EXPECT_TRUE(e.description.startsWith(S("Fórmula de selección incorrecta")));
        }
    }
    // A formula of only blanks is no error: it compiles to an empty condition.
    EXPECT_TRUE(compilarFormula(QStringLiteral("   "), campoSql).sql.isEmpty());
}

// The parser recurses once a nesting level: deep nesting is refused like any other formula
// that does not parse, never with a stack overflow.
TEST(Formula, DeepNestingIsRefused)
{
    // Builds n copies of the opening text, then the centre, then n copies of the closing text. For
    // example, ("(", x, ")", 2) gives "((x))".
    const auto anidar = [](const QString &abre, const QString &centro, const QString &cierra,
                            int n) { return abre.repeated(n) + centro + cierra.repeated(n); };
    const QString comparacion = QStringLiteral("{V.C} = 1");
    const struct
    {
        QString formula;
        bool compila;
    } casos[] = {
        { anidar(QStringLiteral("("), comparacion, QStringLiteral(")"), 8000), false },
        { anidar(QStringLiteral("NOT "), comparacion, QString(), 8000), false },
        { anidar(QStringLiteral("Trim("), QStringLiteral("{V.C}"), QStringLiteral(")"), 8000)
                + QStringLiteral(" = 'a'"),
            false },
        { anidar(QStringLiteral("(("), comparacion, QStringLiteral(")"), 8000), false },
        { anidar(QStringLiteral("("), comparacion, QStringLiteral(")"), 100), true },
        { anidar(QStringLiteral("NOT ("), comparacion, QStringLiteral(")"), 50), true },
        { anidar(QStringLiteral("Trim("), QStringLiteral("{V.C}"), QStringLiteral(")"), 100)
                + QStringLiteral(" = 'a'"),
            true },
    };
    // Each case must either compile to a non-empty condition or fail with the nesting message
    // under kErrorFormula. It may never end any other way.
    for (const auto &c : casos) {
        try {
            const CondicionSql r = compilarFormula(c.formula, campoSql);
            EXPECT_TRUE(c.compila) << c.formula.left(40).toStdString();
            EXPECT_FALSE(r.sql.isEmpty());
        } catch (const ErrorVB &e) {
            EXPECT_FALSE(c.compila) << e.description.toStdString();
            EXPECT_EQ(e.number, kErrorFormula);
            EXPECT_TRUE(e.description.contains(S("demasiados niveles anidados")))
                << e.description.toStdString();
        }
    }
}

// How deep the parentheses of a compiled condition go.
int profundidad(const QString &sql)
{
    // d counts the parentheses open at each character: it goes up on '(' and down on ')'. maximo
    // keeps the highest value d reaches. For example, "(([V.A] = ?) OR x)" gives 2. Values never
    // reach the text, so no parenthesis inside a literal can skew the count.
    int d = 0, maximo = 0;
    for (const QChar c : sql) {
        d += c == u'(' ? 1 : c == u')' ? -1 : 0;
        maximo = std::max(maximo, d);
    }
    return maximo;
}

// A long chain of one operator compiles term by term (in linear time: bench_motorrep) into a
// condition whose terms keep their order and values, grouped in parenthesised runs so that the
// database's expression tree stays shallow; a short chain stays as it was written.
TEST(Formula, LongChainsKeepTheirTermsInShallowGroups)
{
    // Two terms joined by OR stay flat at depth 1, and so do 64 joined by AND. At 65 terms the
    // grouping begins and the depth rises to 2, but even 64,000 terms stay within depth 4.
    const struct
    {
        const char *op;
        int terminos;
        int hasta; // deepest parentheses allowed ("(" of each comparison included)
    } casos[] = {
        { "OR", 2, 1 },
        { "AND", 64, 1 },
        { "OR", 65, 2 },
        { "AND", 5000, 3 },
        { "OR", 16000, 4 },
        { "OR", 64000, 4 },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::to_string(c.terminos) + " " + c.op);
        QStringList partes;
        for (int i = 0; i < c.terminos; ++i)
            partes << QStringLiteral("{V.A} = 'x%1'").arg(i);
        const CondicionSql r = compilarFormula(
            partes.join(QStringLiteral(" %1 ").arg(QLatin1String(c.op))), campoSql);
        // The grouping must not drop, repeat or reorder terms: value i is still x followed by i.
        ASSERT_EQ(r.valores.size(), c.terminos);
        for (int i = 0; i < c.terminos; ++i) {
            ASSERT_EQ(r.valores[i].toString(), QStringLiteral("x%1").arg(i));
        }
        // One ? per term, and n−1 copies of the operator, show that grouping adds only parentheses
        // and never extra operators.
        EXPECT_EQ(r.sql.count(u'?'), c.terminos);
        EXPECT_EQ(r.sql.count(QStringLiteral(" %1 ").arg(QLatin1String(c.op))), c.terminos - 1);
        EXPECT_LE(profundidad(r.sql), c.hasta);
        // Up to 64 terms, the compiled text is exactly the terms in a flat chain, with no groups.
        if (c.terminos <= 64) {
            EXPECT_EQ(r.sql,
                QStringList(c.terminos, QStringLiteral("([V.A] = ?)"))
                    .join(QStringLiteral(" %1 ").arg(QLatin1String(c.op))));
        }
    }
    // AND binds closer than OR also inside the groups.
    QStringList mezcla;
    // Builds 3,000 pairs joined by AND and links the pairs with OR, so that grouping must split a
    // chain of mixed operators.
    for (int i = 0; i < 3000; ++i)
        mezcla << QStringLiteral("{V.A} = 'a' AND {V.B} = 'b'");
    const CondicionSql r = compilarFormula(mezcla.join(QStringLiteral(" OR ")), campoSql);
    // The expected start is the group's own parenthesis, then the first AND pair, then OR without
    // parentheses around the pair. Because AND binds closer than OR, the group still means the
    // same as the flat chain.
    EXPECT_TRUE(r.sql.startsWith(QStringLiteral("(([V.A] = ?) AND ([V.B] = ?) OR ([V.A] = ?)")))
        << r.sql.left(80).toStdString();
    EXPECT_LE(profundidad(r.sql), 3);
}

TEST(Formula, Assignments)
{
    QString n, v;
    // The name and the value are split at the equals sign. The apostrophes around the value are
    // removed.
    ASSERT_TRUE(leerAsignacion(QStringLiteral("empresa = 'ACME'"), &n, &v));
    EXPECT_EQ(n, QStringLiteral("empresa"));
    EXPECT_EQ(v, QStringLiteral("ACME"));
    // A doubled apostrophe inside the value collapses to one.
    ASSERT_TRUE(leerAsignacion(QStringLiteral("NombreEmpresa='O''Brien'"), &n, &v));
    EXPECT_EQ(v, QStringLiteral("O'Brien"));
    // A single apostrophe inside the value does not end it: the whole text up to the closing
    // apostrophe is kept.
    ASSERT_TRUE(leerAsignacion(QStringLiteral("PieDePagina = 'Su pago: O'Brien 10'"), &n, &v));
    EXPECT_EQ(v, QStringLiteral("Su pago: O'Brien 10"));
    // A line with no equals sign, or with an empty name, is not an assignment.
    EXPECT_FALSE(leerAsignacion(QStringLiteral("sin igual"), &n, &v));
    EXPECT_FALSE(leerAsignacion(QStringLiteral(" = 'x'"), &n, &v));
    // The name may hold a space. Spaces around the equals sign are dropped, and a colon in the
    // value is kept.
    ASSERT_TRUE(leerAsignacion(QStringLiteral("Condicion IVA= 'IVA:EXENTO'"), &n, &v));
    EXPECT_EQ(n, QStringLiteral("Condicion IVA"));
    EXPECT_EQ(v, QStringLiteral("IVA:EXENTO"));
}

using motorrep_test::MotorRepTest;

// The formulas that the range builder writes, against the same condition in SQL.
TEST_F(MotorRepTest, RangeFormulasSelectExactlyTheExpectedRows)
{
    const QString A = QStringLiteral("V_MA_ARTICULOS"), I = QStringLiteral("V_MA_ARTICULOS_1");
    // Each case gives a view, a formula as the range builder writes it, and the same condition in
    // plain SQL over that view.
    const struct
    {
        QString vista;
        QString formula;
        QString sql;
    } casos[] = {
        { A, S("{V_MA_ARTICULOS.Descripcion} >= 'A'  AND {V_MA_ARTICULOS.Descripcion} <= 'B' "),
            S("Descripcion >= 'A' AND Descripcion <= 'B'") },
        { A, S(" ({V_MA_ARTICULOS.Descripcion} LIKE 'TORN*' )"), S("Descripcion LIKE 'TORN%'") },
        { A,
            S(" ({V_MA_ARTICULOS.Descripcion} LIKE 'A*'  OR {V_MA_ARTICULOS.Descripcion} LIKE 'B*' "
              ")"),
            S("Descripcion LIKE 'A%' OR Descripcion LIKE 'B%'") },
        { A, S("{V_MA_ARTICULOS.Descripcion} >= 'A'  AND {V_MA_ARTICULOS.Descripcion} LIKE 'B*' "),
            S("Descripcion >= 'A' AND Descripcion LIKE 'B%'") },
        { A,
            S("TrimLeft(TrimRight({V_MA_ARTICULOS.Descripcion})) >= 'tornillo'  AND "
              "TrimLeft(TrimRight({V_MA_ARTICULOS.Descripcion})) <= 'TUERCA' "),
            S("LTRIM(RTRIM(Descripcion)) >= 'TORNILLO' AND LTRIM(RTRIM(Descripcion)) <= "
              "'TUERCA'") },
        { I,
            S("{V_MA_ARTICULOS_1.IdArticulo} >= '                     1000'  AND "
              "{V_MA_ARTICULOS_1.IdArticulo} <= '                     1300'  AND "
              "{V_MA_ARTICULOS_1.idrubro} >= '   1'  AND {V_MA_ARTICULOS_1.idrubro} <= '   5' "),
            S("IdArticulo >= '                     1000' AND "
              "IdArticulo <= '                     1300' AND IdRubro >= '   1' AND IdRubro <= '   "
              "5'") },
        { I, S("{V_MA_ARTICULOS_1.IdFamilia} >= '01'  AND {V_MA_ARTICULOS_1.IdFamilia} <= '0199' "),
            S("IdFamilia >= '01' AND IdFamilia <= '0199'") },
        { A,
            S("tonumber({V_MA_ARTICULOS.Stock}) >= 10 AND {V_MA_ARTICULOS.FechaAlta} >= "
              "Date(2020,01,01)"),
            S("Stock >= 10 AND FechaAlta >= '2020-01-01'") },
    };
    for (const auto &c : casos) {
        // esperados runs the hand-written SQL, and seleccionados runs the compiled formula. The
        // expected set must not be empty, or the equality below would prove nothing.
        const QStringList esperado = esperados(c.vista, c.sql);
        EXPECT_FALSE(esperado.isEmpty()) << c.sql.toStdString();
        EXPECT_EQ(seleccionados(c.vista, c.formula), esperado) << c.formula.toStdString();
    }
}

// Chains several times longer than the database's expression depth (SQLite: 1,000) run and
// select the rows of the same condition written in SQL.
TEST_F(MotorRepTest, LongChainsSelectExactlyTheExpectedRows)
{
    const QString vista = QStringLiteral("V_MA_ARTICULOS");
    // The condition 1 = 1 gives every row of the view. The codes listed here serve both as the
    // full result and as the source of chosen codes.
    const QStringList todos = esperados(vista, QStringLiteral("1 = 1"));
    ASSERT_GT(todos.size(), 100);
    QStringList elegidos, literales;
    // Takes every third code, both as a bare value and as a quoted SQL literal.
    for (int i = 0; i < todos.size(); i += 3) {
        elegidos << todos[i];
        literales << QStringLiteral("'%1'").arg(todos[i]);
    }
    // 3,000 terms: the codes chosen, again and again.
    QStringList o, y;
    // The chosen codes are cycled until there are 3,000 terms, so each code repeats. Repeats
    // select no extra rows.
    for (int i = 0; o.size() < 3000; ++i)
        o << QStringLiteral("TrimLeft({V_MA_ARTICULOS.IdArticulo}) = '%1'")
                 .arg(elegidos[i % elegidos.size()]);
    // Each term compares the description with a different text, and the chain is expected to keep
    // every row.
    for (int i = 0; i < 3000; ++i)
        y << QStringLiteral("{V_MA_ARTICULOS.Descripcion} <> 'no es %1'").arg(i);
    // The OR chain should match this single IN list.
    const QString enSql = QStringLiteral("LTRIM(IdArticulo) IN (%1)").arg(literales.join(u','));
    const QStringList esperado = esperados(vista, enSql);
    // Each chosen code must select exactly one row. Otherwise the counts compared below could
    // agree by chance.
    ASSERT_EQ(esperado.size(), elegidos.size());
    const struct
    {
        QString formula;
        QStringList filas;
    } casos[] = {
        { o.join(QStringLiteral(" OR ")), esperado },
        { y.join(QStringLiteral(" AND ")), todos },
        { QStringLiteral("(%1) AND (%2)")
                .arg(o.join(QStringLiteral(" OR ")), y.join(QStringLiteral(" AND "))),
            esperado },
        { QStringLiteral("NOT (%1)").arg(o.join(QStringLiteral(" OR "))),
            esperados(vista, QStringLiteral("NOT (%1)").arg(enSql)) },
    };
    // The cases cover the OR chain alone, the AND chain alone, both joined by AND, and the negated
    // OR chain. Each is checked against its SQL form.
    for (const auto &c : casos)
        EXPECT_EQ(seleccionados(vista, c.formula), c.filas) << c.formula.left(80).toStdString();
}

TEST_F(MotorRepTest, ApostropheCannotChangeTheQuery)
{
    // The apostrophes are doubled, so all of x' OR '1'='1 is one text, which no description
    // equals.
    const QString formula = S("{V_MA_ARTICULOS.Descripcion} = 'x'' OR ''1''=''1'");
    EXPECT_TRUE(seleccionados(QStringLiteral("V_MA_ARTICULOS"), formula).isEmpty());
    // Left single, the apostrophes close the literal early. The text after them must be refused as
    // a formula error, not run as a condition that selects every row.
    EXPECT_EQ(testsupport::errorOf([&] {
        seleccionados(
            QStringLiteral("V_MA_ARTICULOS"), S("{V_MA_ARTICULOS.Descripcion} = 'x' OR '1'='1"));
    }),
        kErrorFormula);
    // A field from a view the report does not read is refused under the same error.
    EXPECT_EQ(testsupport::errorOf([&] {
        seleccionados(QStringLiteral("V_MA_ARTICULOS"), S("{MA_USUARIOS.Clave} = 'x'"));
    }),
        kErrorFormula);
}

// A number column compared with a text of digits selects as the server does (it converts the
// text to the column's number); a text column keeps comparing as text.
TEST_F(MotorRepTest, NumberColumnAgainstTextOfDigits)
{
    // Builds a one-column report over MV_ASIENTOS, reads it with the formula, and returns how many
    // rows it got.
    const auto filas = [&](const QString &formula) {
        Documento doc;
        doc.plantilla = leerPlantilla(S("[reporte]\nvista = MV_ASIENTOS\n[detalle]\n"
                                        "columna = {MV_ASIENTOS.RENGLON} | Renglón | 20\n"));
        doc.campos = doc.plantilla.campos();
        leerTodo(QString::fromLatin1(kConexion), {}, formula, doc);
        return doc.filas.size();
    };
    // Counts rows with a hand-written WHERE clause, for comparison with what the formula reads.
    const auto contar = [&](const QString &sql) {
        return conexion()
            ->Execute(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE ") + sql)
            ->Fields()
            ->Item(0)
            ->Value()
            .toLongLong();
    };
    const qint64 de2024 = contar(QStringLiteral("PERIODO = 2024"));
    // The count must be positive, or the cases expecting it could pass by selecting nothing.
    ASSERT_GT(de2024, 0);
    const struct
    {
        const char *formula;
        qint64 filas;
    } casos[] = {
        { "{MV_ASIENTOS.PERIODO} = '2024'", de2024 },
        { "{MV_ASIENTOS.PERIODO} = 2024", de2024 },
        { "'2024' = {MV_ASIENTOS.PERIODO}", de2024 },
        { "{MV_ASIENTOS.PERIODO} = '02024'", de2024 },
        { "{MV_ASIENTOS.PERIODO} >= '2024' AND {MV_ASIENTOS.PERIODO} <= '2024'", de2024 },
        { "{MV_ASIENTOS.PERIODO} = '2023'", 0 },
        { "{MV_ASIENTOS.PERIODO} <> '2024'", 0 },
        { "{MV_ASIENTOS.PERIODO} = '2024' AND {MV_ASIENTOS.MES_OPERATIVO} = '10' AND "
          "{MV_ASIENTOS.NUMERO ASIENTO} = '1501' AND {MV_ASIENTOS.NUMERO} = '00000001'",
            contar(QStringLiteral("[NUMERO ASIENTO] = 1501")) },
        { "{MV_ASIENTOS.NUMERO} = '1'", 0 },
    };
    for (const auto &c : casos)
        EXPECT_EQ(filas(S(c.formula)), c.filas) << c.formula;
}

// Voucher formulas over several joined views.
TEST_F(MotorRepTest, VoucherFormulasOverJoinedViews)
{
    Documento doc;
    doc.plantilla = leerPlantilla(S("[reporte]\nvista = V_MV_CPTE\n"
                                    "enlace = V_TA_CPTE: {V_TA_CPTE.CODIGO} = {V_MV_CPTE.TC}\n"
                                    "[detalle]\ncolumna = {V_MV_CPTE.IdComprobante} | Número | 20\n"
                                    "columna = {V_TA_CPTE.DESCRIPCION} | Tipo | 20\n"));
    doc.campos = doc.plantilla.campos();
    // Takes the first voucher's type, number and complement so that the formula picks exactly that
    // voucher.
    auto c = conexion()->Execute(
        QStringLiteral("SELECT TOP 1 TC, IdComprobante, IdComplemento FROM V_MV_CPTE"));
    const QString tc = c->Fields()->Item(0)->Value().text();
    const QString id = c->Fields()->Item(1)->Value().text();
    const QString comp = c->Fields()->Item(2)->Value().text();
    // The view is also written in lower case (v_mv_cpte), and the test expects it to select as the
    // upper-case name does. The complement is compared unquoted, as a number.
    leerTodo(QString::fromLatin1(kConexion), {},
        S("{v_mv_cpte.tc} = '%1' AND {V_MV_CPTE.IDCOMPROBANTE} = '%2' AND "
          "{V_MV_CPTE.IDCOMPLEMENTO} = %3")
            .arg(tc, id, comp),
        doc);
    ASSERT_EQ(doc.filas.size(), 1);
    // The values are trimmed before comparing, since the codes read back may be padded.
    EXPECT_EQ(doc.filas.fila(0).value(0).trimmed(), id.trimmed());
    EXPECT_FALSE(doc.filas.fila(0).value(1).isEmpty());
}

// A view joined under another name: a second instance of a view (here the voucher's own header,
// one row per voucher) answers the formulas written with that name.
TEST_F(MotorRepTest, AViewJoinedUnderAnotherNameAnswersItsFormulas)
{
    Documento doc;
    doc.plantilla
        = leerPlantilla(S("[reporte]\nvista = V_MV_CPTE\n"
                          "enlace = V_MV_CPTE AS Cabecera: {Cabecera.ID} = {V_MV_CPTE.ID}\n"
                          "enlace = V_TA_CPTE as Tipo: {Tipo.CODIGO} = {V_MV_CPTE.TC}\n"
                          "[detalle]\ncolumna = {Cabecera.IdComprobante} | Número | 20\n"
                          "columna = {Tipo.DESCRIPCION} | Tipo | 20\n"));
    // The alias becomes the enlace's vista, and the real view becomes its tabla. Lower-case "as"
    // is accepted too, which gives two enlaces.
    ASSERT_EQ(doc.plantilla.enlaces.size(), 2);
    EXPECT_EQ(doc.plantilla.enlaces[0].tabla, S("V_MV_CPTE"));
    EXPECT_EQ(doc.plantilla.enlaces[0].vista, S("Cabecera"));
    doc.campos = doc.plantilla.campos();
    // Reads a header row (IdComplemento = 0) and its type description straight from the tables, to
    // check both joined columns.
    auto c = conexion()->Execute(
        QStringLiteral("SELECT TOP 1 c.TC, c.IdComprobante, t.Descripcion FROM V_MV_CPTE c JOIN "
                       "TA_COMPROBANTES t ON t.Codigo = c.TC WHERE c.IdComplemento = 0"));
    const QString tc = c->Fields()->Item(0)->Value().text();
    const QString id = c->Fields()->Item(1)->Value().text().trimmed();
    const QString tipo = c->Fields()->Item(2)->Value().text().trimmed();
    leerTodo(QString::fromLatin1(kConexion), {},
        S("{Cabecera.TC} = '%1' AND {Cabecera.IDCOMPROBANTE} = '%2' AND "
          "{V_MV_CPTE.IDCOMPLEMENTO} = 0")
            .arg(tc, id),
        doc);
    ASSERT_EQ(doc.filas.size(), 1);
    EXPECT_EQ(doc.filas.fila(0).value(0).trimmed(), id);
    EXPECT_EQ(doc.filas.fila(0).value(1).trimmed(), tipo);

    for (const char *mal : { "enlace = V_MV_CPTE AS A AS B: {A.ID} = {V_MV_CPTE.ID}",
             "enlace = V_MV_CPTE AS : {V_MV_CPTE.ID} = 1" }) {
        try {
            leerPlantilla(S("[reporte]\nvista = V_MV_CPTE\n%1\n").arg(S(mal)), S("mal.rpt"));
            ADD_FAILURE() << mal;
        } catch (const ErrorVB &e) {
            EXPECT_EQ(e.number, kErrorFormula) << mal;
            EXPECT_TRUE(e.description.startsWith(S("Plantilla mal.rpt, línea 3:")))
                << e.description.toStdString();
        }
    }
}

} // namespace
