// The selection-formula builder: conditions, joining, literals and the range checks.
#include "report/filtros.h"

#include "tests/report/report_test_util.h"

#include <gtest/gtest.h>

namespace {

const QString kDesc = QStringLiteral("{V_MA_ARTICULOS.Descripcion}");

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

struct Caso
{
    const char *nombre;
    QList<FiltroRango> filas;
    QString formula;
};

TEST(ArmarFormulaFiltros, BuildsTheConditionsOfEveryRowKind)
{
    const QString trim = QStringLiteral("TrimLeft(TrimRight({V_MA_ARTICULOS.Descripcion}))");
    const QString num = QStringLiteral("{V.Precio}");
    const QString fecha = QStringLiteral("{V.Fecha}");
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
        { "double never LIKE", { fila("1*", "", 5, 0, num) }, "tonumber(" + num + ") >= 1* " },
        { "date lower only, not checked", { fila("ayer", "", 7, 0, fecha) }, fecha + " >= ayer " },
        { "date range", { fila("01/02/2024", "15/02/2024", 7, 0, fecha) },
            fecha + " >= Date(2024,02,01)  AND " + fecha + " <= Date(2024,02,15) " },
        { "two rows with AND", { fila("A", ""), fila("", "9", 20, 0, num) },
            kDesc + " >= 'A'  AND " + num + " <= 9 " },
        { "or in lower case", { fila("A", ""), fila("", "9", 20, 0, num, " or ") },
            kDesc + " >= 'A'  or " + num + " <= 9 " },
        { "first row open, second joins first",
            { fila("", ""), fila("B", "", 129, 1, kDesc, "OR") }, kDesc + " >= 'B' " },
    };
    for (const Caso &c : casos) {
        QString formula = QStringLiteral("previa");
        QString mensaje = QStringLiteral("sin tocar");
        ModGlobal::ArmarFormulaFiltros(c.filas, formula, &mensaje);
        EXPECT_EQ(formula, c.formula) << c.nombre;
        EXPECT_EQ(mensaje, QStringLiteral("sin tocar")) << c.nombre;
    }
}

TEST(ArmarFormulaFiltros, StopsAtTheFirstFailingRowLeavingTheFormula)
{
    const QString fecha = QStringLiteral("{V.Fecha}");
    const QString num = QStringLiteral("{V.Precio}");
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
        EXPECT_EQ(formula, QStringLiteral("previa")) << c.nombre;
    }
}

TEST(ArmarFormulaFiltros, EqualEndsPassAndNoMessageArgumentIsSafe)
{
    QString formula;
    ModGlobal::ArmarFormulaFiltros(
        { fila("a", "A"), fila("5", "5", 20, 0, QStringLiteral("{V.N}")),
            fila("01/02/2024", "1/2/2024", 7, 0, QStringLiteral("{V.F}")) },
        formula);
    EXPECT_TRUE(formula.startsWith(kDesc + QStringLiteral(" >= 'a'")));
    QString sinCambio = QStringLiteral("x");
    ModGlobal::ArmarFormulaFiltros({ fila("b", "A") }, sinCambio);
    EXPECT_EQ(sinCambio, QStringLiteral("x"));
}

} // namespace
