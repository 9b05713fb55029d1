// The report's range check against the demo database: a range is refused exactly when the
// database reads it as empty, for codes, rubros, types, families and suppliers alike.
#include "outside/motorrep/formula.h"
#include "platform/ado/ado.h"
#include "report/terlamo_reporte.h"
#include "tests/db/db_fixture.h"
#include "tests/report/report_test_util.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

struct Caso
{
    const char *desde; // DataField of the lower box
    const char *hasta;
    const char *columna;
    const char *valorDesde; // as typed
    const char *valorHasta;
};

class RangosDemo : public ::testing::Test
{
protected:
    void SetUp() override { cnn = demo.checker(); }

    // Rows of the article view whose column lies between two literals, as the report's
    // statement compares them (the literals bound as written).
    int filasEntre(const QString &columna, const QString &d, const QString &h)
    {
        auto rs = cnn->ExecuteBound(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE ")
                + columna + QStringLiteral(" >= ? AND ") + columna + QStringLiteral(" <= ?"),
            { rt::Variant(d), rt::Variant(h) });
        return int(rs->Fields()->Item(0)->Value().toLong());
    }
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
        const QList<FiltroRango> filtros = terlamo::armarFiltros(vista, [&](const QString &campo) {
            if (campo == QLatin1String(c.desde))
                return QString::fromLatin1(c.valorDesde);
            if (campo == QLatin1String(c.hasta))
                return QString::fromLatin1(c.valorHasta);
            return QString();
        });
        const FiltroRango *fila = nullptr;
        for (const FiltroRango &f : filtros)
            if (f.Campo.endsWith(QLatin1Char('.') + QLatin1String(c.columna) + QLatin1Char('}')))
                fila = &f;
        ASSERT_TRUE(fila) << nombre.toStdString();
        const int enLaBase = filasEntre(QLatin1String(c.columna), fila->Desde, fila->Hasta);

        QString formula, mensaje;
        ModGlobal::ArmarFormulaFiltros(filtros, formula, &mensaje);
        EXPECT_EQ(mensaje.isEmpty(), enLaBase > 0) << nombre.toStdString() << " " << enLaBase;
        if (mensaje.isEmpty())
            EXPECT_EQ(filasDeFormula(formula), enLaBase) << nombre.toStdString();
        else
            EXPECT_EQ(mensaje, QStringLiteral("Desde Mayor que Hasta, Campo : ") + fila->Campo);
    }
}

TEST_F(RangosDemo, CodesAcrossADigitCountSelectTheirNumbers)
{
    QSet<QString> esperados;
    auto rs = cnn->Execute(QStringLiteral("SELECT IdArticulo FROM V_MA_ARTICULOS"));
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString codigo = rs->Fields()->Item(0)->Value().text().trimmed();
        bool ok = false;
        const int n = codigo.toInt(&ok);
        if (ok && n >= 999 && n <= 1100)
            esperados.insert(codigo);
    }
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
    EXPECT_EQ(filasDeFormula(formula), esperados.size());
}

} // namespace
