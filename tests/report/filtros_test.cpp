// The selection-formula builder: conditions, joining, literals and the range checks.
#include "report/filtros.h"

#include "outside/koruval2/koruval2.h"
#include "outside/motorrep/formula.h"
#include "tests/report/report_test_util.h"

#include <gtest/gtest.h>

namespace {

// Field reference that fila() uses when a case names no other; the expected formulas splice it in
// exactly as written, braces included.
const QString kDesc = QStringLiteral("{V_MA_ARTICULOS.Descripcion}");

// Builds one range row. The defaults give a text row (tipo 129, as the text cases use it) with
// SinTrim 1, which leaves the field bare; SinTrim 0 wraps it in TrimLeft(TrimRight(...)), as the
// trimmed field case expects. An empty op leaves Operador empty, and the cases show that rows are
// then joined with AND.
FiltroRango fila(const QString &d, const QString &h, std::int16_t tipo = 129,
    std::int16_t sinTrim = 1, const QString &campo = kDesc, const QString &op = {})
{
    FiltroRango f;
    f.Desde = d;
    f.Hasta = h;
    f.Campo = campo;
    f.Tipo = tipo;
    f.SinTrim = sinTrim;
    f.Operador = op;
    return f;
}

// One table entry: a label printed when the entry fails, the rows passed in, and the expected
// text. That text is the formula in the first test and the error message in the second.
struct Caso
{
    const char *nombre;
    QList<FiltroRango> filas;
    QString formula;
};

TEST(ArmarFormulaFiltros, BuildsTheConditionsOfEveryRowKind)
{
    // Expected field text for a text row whose SinTrim is 0.
    const QString trim = QStringLiteral("TrimLeft(TrimRight({V_MA_ARTICULOS.Descripcion}))");
    const QString num = QStringLiteral("{V.Precio}");
    const QString fecha = QStringLiteral("{V.Fecha}");
    // Two plain ends give " >= ... AND ... <= " with doubled spaces and a trailing space. An
    // asterisk turns an end into LIKE and wraps the row in " ( ... )"; two patterns are joined
    // with OR, any other pair with AND. Apostrophes are doubled, and spaces at either end are
    // kept. A date such as 01/02/2024 becomes Date(2024,02,01). A row whose ends are both blank
    // adds nothing, which is why the last case's OR never appears.
    const QList<Caso> casos = {
        { "empty list", {}, QString() },
        { "all ends blank", { fila("", "  "), fila(" ", "", 7, 0, fecha) }, QString() },
        { "A to B", { fila("A", "B") }, kDesc + " >= 'A'  AND " + kDesc + " <= 'B' " },
        { "TORN* open", { fila("TORN*", "") }, " (" + kDesc + " LIKE 'TORN*' )" },
        { "A* or B*", { fila("A*", "B*") },
            " (" + kDesc + " LIKE 'A*'  OR " + kDesc + " LIKE 'B*' )" },
        { "A and B*", { fila("A", "B*") }, kDesc + " >= 'A'  AND " + kDesc + " LIKE 'B*' " },
        { "LIKE lower, plain upper", { fila("A*", "C") },
            " (" + kDesc + " LIKE 'A*'  AND " + kDesc + " <= 'C' )" },
        { "trimmed field", { fila("A", "B", 129, 0) }, trim + " >= 'A'  AND " + trim + " <= 'B' " },
        { "only upper", { fila("", "Z") }, kDesc + " <= 'Z' " },
        { "apostrophes doubled", { fila("D'A", "D'B*") },
            kDesc + " >= 'D''A'  AND " + kDesc + " LIKE 'D''B*' " },
        { "ends unchanged", { fila(" A", "B ") }, kDesc + " >= ' A'  AND " + kDesc + " <= 'B ' " },
        { "number", { fila("10", "20", 20, 0, num) }, num + " >= 10  AND " + num + " <= 20 " },
        { "double", { fila(" 1.5", "", 5, 0, num) }, "tonumber(" + num + ") >=  1.5 " },
        { "negative number", { fila("-3", "", 20, 0, num) }, num + " >= -3 " },
        { "number pattern", { fila("12*", "", 20, 0, num) }, " (" + num + " LIKE '12*' )" },
        { "number patterns", { fila("1*", "3*", 6, 0, num) },
            " (" + num + " LIKE '1*'  OR " + num + " LIKE '3*' )" },
        { "number, then pattern", { fila("100", "2*", 2, 0, num) },
            num + " >= 100  AND " + num + " LIKE '2*' " },
        { "pattern, then a lower number", { fila("9*", "1", 4, 0, num) },
            " (" + num + " LIKE '9*'  AND " + num + " <= 1 )" },
        { "apostrophe in a number pattern", { fila("1'*", "", 20, 0, num) },
            " (" + num + " LIKE '1''*' )" },
        { "date lower only", { fila("01/02/2024", "", 7, 0, fecha) },
            fecha + " >= Date(2024,02,01) " },
        { "date range", { fila("01/02/2024", "15/02/2024", 7, 0, fecha) },
            fecha + " >= Date(2024,02,01)  AND " + fecha + " <= Date(2024,02,15) " },
        { "two rows with AND", { fila("A", ""), fila("", "9", 20, 0, num) },
            kDesc + " >= 'A'  AND " + num + " <= 9 " },
        { "or in lower case", { fila("A", ""), fila("", "9", 20, 0, num, " or ") },
            kDesc + " >= 'A'  or " + num + " <= 9 " },
        { "first row open, second joins first",
            { fila("", ""), fila("B", "", 129, 1, kDesc, "OR") }, kDesc + " >= 'B' " },
    };
    // The formula starts non-empty, so the empty-list cases prove it is overwritten with an empty
    // string. The message starts with a marker, so success is shown to leave it alone.
    for (const Caso &c : casos) {
        QString formula = QStringLiteral("previa");
        QString mensaje = QStringLiteral("sin tocar");
        ModGlobal::ArmarFormulaFiltros(c.filas, formula, &mensaje);
        EXPECT_EQ(formula, c.formula) << c.nombre;
        EXPECT_EQ(mensaje, QStringLiteral("sin tocar")) << c.nombre;
    }
}

// Each number-like case compares 20 with 3 and must fail, which holds only for a numeric
// comparison, since as text "20" sorts before "3". In the third row case the earlier rows are
// valid, yet the formula must still stay as it was.
TEST(ArmarFormulaFiltros, StopsAtTheFirstFailingRowLeavingTheFormula)
{
    const QString fecha = QStringLiteral("{V.Fecha}");
    const QString num = QStringLiteral("{V.Precio}");
    // Number ends that are not plain numbers are rejected: formula text, a decimal comma, and an
    // asterisk where the row kind takes no pattern, as in the double and date cases. An Operador
    // such as XOR fails even on the first row, with a message that names no field.
    const QList<Caso> casos = {
        { "text b above A", { fila("b", "A") }, "Desde Mayor que Hasta, Campo : " + kDesc },
        { "number", { fila("20", "3", 20, 0, num) }, "Desde Mayor que Hasta, Campo : " + num },
        { "16-bit", { fila("20", "3", 2, 0, num) }, "Desde Mayor que Hasta, Campo : " + num },
        { "single", { fila("20", "3", 4, 0, num) }, "Desde Mayor que Hasta, Campo : " + num },
        { "double", { fila("20", "3", 5, 0, num) }, "Desde Mayor que Hasta, Campo : " + num },
        { "currency", { fila("20", "3", 6, 0, num) }, "Desde Mayor que Hasta, Campo : " + num },
        { "date order", { fila("02/02/2024", "01/02/2024", 7, 0, fecha) },
            "Fecha Desde Mayor que Hasta , Campo : " + fecha },
        { "bad lower date", { fila("xx", "01/02/2024", 7, 0, fecha) },
            "Fecha Desde Incorrecta , Campo : " + fecha },
        { "bad upper date", { fila("01/02/2024", "xx", 7, 0, fecha) },
            "Fecha Desde Incorrecta , Campo : " + fecha },
        { "bad upper date alone", { fila(QString(QChar(0)), "xx", 7, 0, fecha) },
            "Fecha Desde Incorrecta , Campo : " + fecha },
        { "date lower alone that is no date", { fila("ayer", "", 7, 0, fecha) },
            "Fecha Desde Incorrecta , Campo : " + fecha },
        { "a time is no date", { fila("14:30", "", 7, 0, fecha) },
            "Fecha Desde Incorrecta , Campo : " + fecha },
        { "formula in a number end",
            { fila("0 OR {V_MA_ARTICULOS.IdArticulo} <> ''", "", 20, 0, num) },
            "Desde Incorrecto, Campo : " + num },
        { "pattern in a double end", { fila("1*", "", 5, 0, num) },
            "Desde Incorrecto, Campo : " + num },
        { "pattern in a double upper end", { fila("1", "2*", 5, 0, num) },
            "Hasta Incorrecto, Campo : " + num },
        { "pattern in a date end", { fila("01/*/2024", "", 7, 0, fecha) },
            "Fecha Desde Incorrecta , Campo : " + fecha },
        { "upper number alone", { fila("", "1e3", 2, 0, num) },
            "Hasta Incorrecto, Campo : " + num },
        { "bad upper number", { fila("1", "x", 20, 0, num) }, "Hasta Incorrecto, Campo : " + num },
        { "bad lower number, pattern above", { fila("x", "2*", 20, 0, num) },
            "Desde Incorrecto, Campo : " + num },
        { "decimal comma", { fila("1,5", "2", 6, 0, num) }, "Desde Incorrecto, Campo : " + num },
        { "operator on first row", { fila("A", "B", 129, 1, kDesc, "XOR") },
            "Operador logico incorrecto" },
        { "third row", { fila("A", "B"), fila("1", "2", 20, 0, num), fila("Z", "a") },
            "Desde Mayor que Hasta, Campo : " + kDesc },
    };
    for (const Caso &c : casos) {
        QString formula = QStringLiteral("previa");
        QString mensaje;
        ModGlobal::ArmarFormulaFiltros(c.filas, formula, &mensaje);
        EXPECT_EQ(mensaje, c.formula) << c.nombre;
        // No partial formula is written: the preset text survives every failure.
        EXPECT_EQ(formula, QStringLiteral("previa")) << c.nombre;
    }
}

// Text ends that differ only in letter case, and dates written with and without leading zeros,
// count as equal and pass.
TEST(ArmarFormulaFiltros, EqualEndsPassAndNoMessageArgumentIsSafe)
{
    QString formula;
    ModGlobal::ArmarFormulaFiltros(
        { fila("a", "A"), fila("5", "5", 20, 0, QStringLiteral("{V.N}")),
            fila("01/02/2024", "1/2/2024", 7, 0, QStringLiteral("{V.F}")) },
        formula);
    EXPECT_TRUE(formula.startsWith(kDesc + QStringLiteral(" >= 'a'")));
    QString sinCambio = QStringLiteral("x");
    // With no message pointer, a failing row still leaves the formula as it was, and the call
    // returns normally.
    ModGlobal::ArmarFormulaFiltros({ fila("b", "A") }, sinCambio);
    EXPECT_EQ(sinCambio, QStringLiteral("x"));
}

TEST(ArmarFormulaFiltros, TextEndsAreOrderedAsTheDatabaseOrdersTheirLiterals)
{
    // Gives a code as FormatearCodigo writes it for a box of the given width, so these cases check
    // the formatted forms against each other.
    auto codigo = [](const char *c, int ancho) {
        return gFunciones().FormatearCodigo(QString::fromLatin1(c), ancho);
    };
    struct Rango
    {
        QString desde, hasta;
        bool pasa;
    };
    // pasa says whether the pair must be accepted. The formatted codes order 999 before 1100 and 8
    // before 12, while the raw texts 999 and 1000 fail. Letter case and trailing spaces are
    // ignored, so "a  " against "A" passes, but a leading space counts, so " a" sorts below "b".
    const QList<Rango> rangos = {
        { codigo("999", 25), codigo("1100", 25), true },
        { codigo("1100", 25), codigo("999", 25), false },
        { codigo("8", 4), codigo("12", 4), true },
        { codigo("08", 4), codigo("12", 4), true },
        { codigo("12", 4), codigo("8", 4), false },
        { codigo("AB", 4), codigo("ab", 4), true },
        { QStringLiteral("999"), QStringLiteral("1000"), false },
        { QStringLiteral("0101"), QStringLiteral("01"), false },
        { QStringLiteral("a  "), QStringLiteral("A"), true },
        { QStringLiteral("b"), QStringLiteral(" a"), false },
    };
    for (const Rango &r : rangos) {
        // The verdict must be the same whether the field is trimmed or not.
        for (std::int16_t sinTrim : { 0, 1 }) {
            QString formula, mensaje;
            ModGlobal::ArmarFormulaFiltros(
                { fila(r.desde, r.hasta, 129, sinTrim) }, formula, &mensaje);
            EXPECT_EQ(mensaje.isEmpty(), r.pasa)
                << r.desde.toStdString() << " " << r.hasta.toStdString() << " " << sinTrim;
        }
    }
}

// Ends that carry apostrophes and formula text must reach the SQL only as bound values.
// compilarFormula, given a resolver that keeps just the column name, yields placeholders for all
// of them. The values come back with the doubled apostrophes undone and each asterisk turned into
// a percent sign for LIKE.
TEST(ArmarFormulaFiltros, TextEndsAndPatternsStayLiteralsOfTheCompiledFormula)
{
    const QString astuto = QStringLiteral("x' OR {V_MA_ARTICULOS.IdArticulo} <> '");
    const QList<FiltroRango> filas = { fila(astuto, astuto + QStringLiteral("z")),
        fila(QStringLiteral("*' OR 'a'='a"), QString()),
        fila(QStringLiteral("1*' OR 1=1 OR '"), QString(), 20, 0,
            QStringLiteral("{V_MA_ARTICULOS.Stock}")) };
    QString formula, mensaje;
    ModGlobal::ArmarFormulaFiltros(filas, formula, &mensaje);
    ASSERT_TRUE(mensaje.isEmpty());
    const MotorRep::CondicionSql sql = MotorRep::compilarFormula(
        formula, [](const QString &, const QString &columna) { return columna; });
    EXPECT_EQ(sql.sql.toStdString(),
        "(Descripcion >= ?) AND (Descripcion <= ?) AND ((Descripcion LIKE ? ESCAPE '\\')) AND "
        "((Stock LIKE ? ESCAPE '\\'))");
    // Two values come from the first row's ends and one from each pattern row; any other count
    // would mean some text was read as formula.
    ASSERT_EQ(sql.valores.size(), 4);
    EXPECT_EQ(sql.valores[0].text(), astuto);
    EXPECT_EQ(sql.valores[1].text(), astuto + QStringLiteral("z"));
    EXPECT_EQ(sql.valores[2].text(), QStringLiteral("%' OR 'a'='a"));
    EXPECT_EQ(sql.valores[3].text(), QStringLiteral("1%' OR 1=1 OR '"));
}

} // namespace
