// The report's range check against the demo database: a range is refused exactly when the
// database reads it as empty, for codes, rubros, types, families and suppliers alike.
#include "outside/motorrep/formula.h"
#include "platform/ado/ado.h"
#include "report/terlamo_reporte.h"
#include "tests/db/db_fixture.h"
#include "tests/report/report_test_util.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace {

// One range case: the DataFields of the two boxes, the view column the resulting filter row
// compares, and the text typed into each box.
struct Caso
{
    const char *desde; // DataField of the lower box
    // DataField of the upper box.
    const char *hasta;
    // Column of V_MA_ARTICULOS; the filter row checked is the one whose Campo ends in
    // ".<column>}".
    const char *columna;
    const char *valorDesde; // as typed
    const char *valorHasta;
};

// Opens a demo installation and a connection to it, used to count rows both by plain bounds and by
// the compiled formula.
class RangosDemo : public ::testing::Test
{
protected:
    void SetUp() override { cnn = demo.checker(); }

    // Rows of the article view whose column lies between two literals, as the report's
    // statement compares them (the literals bound as written).
    int filasEntre(const QString &columna, const QString &d, const QString &h)
    {
        // The bounds are bound as written, so the database applies its own typing and ordering to
        // them; for a code column, "999" against "1100" is ordered as the database orders them,
        // not as numbers.
        auto rs = cnn->ExecuteBound(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE ")
                + columna + QStringLiteral(" >= ? AND ") + columna + QStringLiteral(" <= ?"),
            { rt::Variant(d), rt::Variant(h) });
        return int(rs->Fields()->Item(0)->Value().toLong());
    }
    // Compiles a report formula to SQL plus bound values; the lambda maps each field to its bare
    // column name so the condition runs directly on V_MA_ARTICULOS.
    int filasDeFormula(const QString &formula)
    {
        const MotorRep::CondicionSql c = MotorRep::compilarFormula(
            formula, [](const QString &, const QString &columna) { return columna; });
        auto rs = cnn->ExecuteBound(
            QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE ") + c.sql, c.valores);
        return int(rs->Fields()->Item(0)->Value().toLong());
    }

    testdb::DemoInstallation demo;
    std::shared_ptr<ado::Connection> cnn;
};

// For each case the filters are built from the typed values, and ArmarFormulaFiltros must give a
// message exactly when the database finds no rows between the filter row's bounds.
TEST_F(RangosDemo, ARangeIsRefusedExactlyWhenTheDatabaseReadsItEmpty)
{
    const QList<Caso> casos = {
        { "codigo_desde", "codigo_Hasta", "IdArticulo", "999", "1100" },
        { "codigo_desde", "codigo_Hasta", "IdArticulo", "1100", "999" },
        { "codigo_desde", "codigo_Hasta", "IdArticulo", " 1003 ", "1003" },
        { "codigo_desde", "codigo_Hasta", "IdArticulo", "9999", "900001" },
        { "rubros_desde", "rubros_Hasta", "idrubro", "8", "12" },
        { "rubros_desde", "rubros_Hasta", "idrubro", "12", "8" },
        { "rubros_desde", "rubros_Hasta", "idrubro", "9", "10" },
        { "rubros_desde", "rubros_Hasta", "idrubro", "08", "12" },
        { "TIPO_desde", "TIPO_hasta", "idTipo", "9", "25" },
        { "TIPO_desde", "TIPO_hasta", "idTipo", "25", "9" },
        { "Familia_desde", "Familia_hasta", "IdFamilia", "01", "0102" },
        { "Familia_desde", "Familia_hasta", "IdFamilia", "0103", "01" },
        { "Familia_desde", "Familia_hasta", "IdFamilia", "0101", "0103" },
        { "prov_desde", "prov_Hasta", "cuentaproveedor", "200010", "200020" },
        { "prov_desde", "prov_Hasta", "cuentaproveedor", "200020", "200010" },
        { "prov_desde", "prov_Hasta", "cuentaproveedor", "999", "1000" },
    };
    const QString vista = terlamo::variante(false).vista;
    for (const Caso &c : casos) {
        const QString nombre = QStringLiteral("%1 %2..%3")
                                   .arg(QLatin1String(c.columna), QLatin1String(c.valorDesde),
                                       QLatin1String(c.valorHasta));
        // Answers only the case's two boxes; every other box reads as empty.
        const QList<FiltroRango> filtros = terlamo::armarFiltros(vista, [&](const QString &campo) {
            if (campo == QLatin1String(c.desde))
                return QString::fromLatin1(c.valorDesde);
            if (campo == QLatin1String(c.hasta))
                return QString::fromLatin1(c.valorHasta);
            return QString();
        });
        const FiltroRango *fila = nullptr;
        // Picks the filter row for the case's column, for example one ending in ".idrubro}"; the
        // comparison is case-sensitive.
        for (const FiltroRango &f : filtros)
            if (f.Campo.endsWith(QLatin1Char('.') + QLatin1String(c.columna) + QLatin1Char('}')))
                fila = &f;
        ASSERT_TRUE(fila) << nombre.toStdString();
        // Uses Desde and Hasta as armarFiltros left them, so any fitting or trimming it did is
        // part of what is counted.
        const int enLaBase = filasEntre(QLatin1String(c.columna), fila->Desde, fila->Hasta);

        QString formula, mensaje;
        ModGlobal::ArmarFormulaFiltros(filtros, formula, &mensaje);
        EXPECT_EQ(mensaje.isEmpty(), enLaBase > 0) << nombre.toStdString() << " " << enLaBase;
        // When accepted, the formula must select exactly the rows the bounds select.
        if (mensaje.isEmpty())
            EXPECT_EQ(filasDeFormula(formula), enLaBase) << nombre.toStdString();
        else
            EXPECT_EQ(mensaje, QStringLiteral("Desde Mayor que Hasta, Campo : ") + fila->Campo);
    }
}

TEST_F(RangosDemo, CodesAcrossADigitCountSelectTheirNumbers)
{
    QSet<QString> esperados;
    // The expected set is computed independently of the report: every code whose trimmed text
    // reads as an integer from 999 to 1100.
    auto rs = cnn->Execute(QStringLiteral("SELECT IdArticulo FROM V_MA_ARTICULOS"));
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString codigo = rs->Fields()->Item(0)->Value().text().trimmed();
        bool ok = false;
        const int n = codigo.toInt(&ok);
        if (ok && n >= 999 && n <= 1100)
            esperados.insert(codigo);
    }
    // Guards against the test passing vacuously on a demo with no codes in that range.
    ASSERT_FALSE(esperados.isEmpty());
    const QList<FiltroRango> filtros
        = terlamo::armarFiltros(terlamo::variante(false).vista, [](const QString &campo) {
              if (campo == QLatin1String("codigo_desde"))
                  return QStringLiteral("999");
              if (campo == QLatin1String("codigo_Hasta"))
                  return QStringLiteral("1100");
              return QString();
          });
    QString formula, mensaje;
    ModGlobal::ArmarFormulaFiltros(filtros, formula, &mensaje);
    ASSERT_TRUE(mensaje.isEmpty()) << mensaje.toStdString();
    // Only the count is compared, so a formula selecting other rows of the same number would also
    // pass.
    EXPECT_EQ(filasDeFormula(formula), esperados.size());
}

// Number rows take LIKE patterns: the report selects the articles whose number, written as
// the database writes it, starts as the pattern says; a plain end keeps its numeric order.
TEST_F(RangosDemo, NumberRangesWithPatternsSelectTheNumbersThatStartSo)
{
    // Hand-built number filters with no boxes involved; this Caso shadows the one above.
    struct Caso
    {
        const char *columna;
        // Passed unchanged to FiltroRango::Tipo.
        std::int16_t tipo;
        const char *desde;
        const char *hasta;
        // Decides whether a row belongs in the expected result, given its value and the text that
        // value is written as.
        std::function<bool(double, const QString &)> entra; // the number and its text
    };
    // Builds a predicate that checks only the text's start and ignores the number.
    auto empieza = [](const char *p) {
        return [p](double, const QString &t) { return t.startsWith(QLatin1String(p)); };
    };
    // For example "100".."2*" keeps values of at least 100 whose text starts with '2', and an
    // empty bound leaves that side open.
    const QList<Caso> casos = {
        { "Stock", 20, "12*", "", empieza("12") },
        { "Stock", 2, "5*", "7*",
            [](double, const QString &t) { return t.startsWith(u'5') || t.startsWith(u'7'); } },
        { "Stock", 20, "100", "2*",
            [](double v, const QString &t) { return v >= 100 && t.startsWith(u'2'); } },
        { "Precio", 6, "3*", "1000",
            [](double v, const QString &t) { return t.startsWith(u'3') && v <= 1000; } },
        { "Precio", 4, "", "*.5*",
            [](double, const QString &t) { return t.contains(QLatin1String(".5")); } },
    };
    for (const Caso &c : casos) {
        const QString nombre
            = QStringLiteral("%1 %2..%3")
                  .arg(QLatin1String(c.columna), QLatin1String(c.desde), QLatin1String(c.hasta));
        int esperadas = 0;
        auto rs = cnn->Execute(
            QStringLiteral("SELECT %1 FROM V_MA_ARTICULOS").arg(QLatin1String(c.columna)));
        for (; !rs->Eof(); rs->MoveNext()) {
            const rt::Variant v = rs->Fields()->Item(0)->Value();
            // NULL values never count; each value is written with up to 15 significant digits, so
            // 1200 gives "1200" and 12.5 gives "12.5".
            if (!v.isNull() && c.entra(v.toDouble(), QString::number(v.toDouble(), 'g', 15)))
                ++esperadas;
        }
        FiltroRango f;
        f.Campo = QStringLiteral("{V_MA_ARTICULOS.%1}").arg(QLatin1String(c.columna));
        f.Tipo = c.tipo;
        f.Desde = QLatin1String(c.desde);
        f.Hasta = QLatin1String(c.hasta);
        QString formula, mensaje;
        ModGlobal::ArmarFormulaFiltros({ f }, formula, &mensaje);
        ASSERT_TRUE(mensaje.isEmpty()) << nombre.toStdString() << " " << mensaje.toStdString();
        // Each pattern must match some row; otherwise a formula that selects nothing would also
        // pass.
        EXPECT_GT(esperadas, 0) << nombre.toStdString();
        EXPECT_EQ(filasDeFormula(formula), esperadas) << nombre.toStdString();
    }
}

} // namespace
