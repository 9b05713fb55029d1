// Fitted codes on the demo database: the bare code and the code fitted by FormatearCodigo find the
// same rows, and ranges of fitted codes select as users expect.
#include "outside/koruval2/koruval2.h"
#include "tests/db/db_fixture.h"

#include <gtest/gtest.h>

namespace {

class FittedCodes : public testdb::DemoTest
{
protected:
    qint64 count(const QString &sql) { return demo().scalar(sql).toLongLong(); }
    static QString fit(const char *code, int width)
    {
        return gFunciones().FormatearCodigo(QString::fromUtf8(code), width);
    }
};

TEST_F(FittedCodes, BareAndFittedCodesFindTheSameRows)
{
    const struct
    {
        const char *source;
        const char *column;
        const char *code;
        int width;
    } cases[] = {
        { "V_MV_CPTE", "TC", "RM", 4 },
        { "V_MV_CPTE", "TC", "FC", 4 },
        { "V_MV_CPTE", "TC", "PE", 4 },
        { "V_MV_CPTE", "TcOrigen", "PE", 4 },
        { "V_MV_CPTE_ELECTRONICOS", "TC", "FC", 4 },
        { "V_TA_CPTE", "CODIGO", "OT", 4 },
        { "V_TA_CPTE", "CODIGO", "OPG", 4 },
    };
    for (const auto &c : cases) {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = '%3'")
                                .arg(QLatin1String(c.source), QLatin1String(c.column));
        const qint64 bare = count(sql.arg(QLatin1String(c.code)));
        EXPECT_GT(bare, 0) << c.source << "." << c.column << " = " << c.code;
        EXPECT_EQ(count(sql.arg(fit(c.code, c.width))), bare)
            << c.source << "." << c.column << " = " << c.code;
    }
    // A numeric code is right-aligned: only its fitted form finds it.
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE IdRubro = '%1'")
                        .arg(fit("3", 4))),
        0);
    // A padded bare code still compares equal (trailing blanks are ignored); a code with a
    // leading blank is another code.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE WHERE TC = 'RM '")),
        count(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE WHERE TC = 'RM'")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTE WHERE TC = '  RM'")), 0);
}

TEST_F(FittedCodes, NumericRangeOfRubrosSelectsNumerically)
{
    // "2" to "12" takes 2 to 9 as well as 10 to 12.
    const qint64 inRange
        = count(QStringLiteral("SELECT COUNT(*) FROM V_TA_RUBROS WHERE IDRUBRO >= '%1' AND "
                               "IDRUBRO <= '%2'")
                    .arg(fit("2", 4), fit("12", 4)));
    EXPECT_EQ(inRange, 11);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE IdRubro BETWEEN "
                                   "'%1' AND '%2'")
                        .arg(fit("2", 4), fit("12", 4))),
        count(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE CAST(IdRubro AS int) "
                             "BETWEEN 2 AND 12")));
}

TEST_F(FittedCodes, ArticleRangeOverMixedCodes)
{
    // Text codes beside the demo's numeric ones, copied from an existing article.
    for (const char *code : { "A100", "A9", "B20", "10A" }) {
        demo().execute(QStringLiteral(
            "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, CuentaProveedor, IdRubro, IdTipo, "
            "IdFamilia, Unidad, Moneda, Costo, Precio, AlicuotaIva, Stock, PuntoPedido, Insumo, "
            "Suspendido, Pesable, FechaAlta) SELECT '%1', Descripcion, CuentaProveedor, IdRubro, "
            "IdTipo, IdFamilia, Unidad, Moneda, Costo, Precio, AlicuotaIva, Stock, PuntoPedido, "
            "Insumo, Suspendido, Pesable, FechaAlta FROM MA_ARTICULOS WHERE IdArticulo = (SELECT "
            "MIN(IdArticulo) FROM MA_ARTICULOS)")
                           .arg(fit(code, 25)));
    }
    const auto codesBetween = [&](const char *desde, const char *hasta) {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE IdArticulo "
                                           "BETWEEN '%1' AND '%2' AND IdArticulo GLOB '*[A-Z]*'")
                                .arg(fit(desde, 25), fit(hasta, 25));
        return count(sql);
    };
    const qint64 numeric = count(
        QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE IdArticulo NOT GLOB '*[A-Z]*'"));
    ASSERT_GT(numeric, 0);
    // A numeric range takes numeric codes only, in numeric order.
    EXPECT_EQ(codesBetween("1", "999999"), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE IdArticulo BETWEEN "
                                   "'%1' AND '%2'")
                        .arg(fit("1", 25), fit("999999", 25))),
        numeric);
    // A text range takes the text codes in alphabetical order.
    EXPECT_EQ(codesBetween("A", "B"), 2); // A100, A9
    EXPECT_EQ(codesBetween("A", "B9"), 3); // and B20
    EXPECT_EQ(codesBetween("1", "1Z"), 1); // 10A
    EXPECT_EQ(codesBetween("A1", "A99"), 2);
    // The bare code finds the fitted article.
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS WHERE IdArticulo = 'A9'")), 1);
}

} // namespace
