// Confidential synonym views of users who are not administrators.
#include "db/db_dll.h"

#include "core/config.h"
#include "platform/ado/ado.h"
#include "platform/runtime/environment.h"
#include "tests/db/db_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

struct Caso
{
    const char *entrada;
    const char *salida;
};

// Each test gets its own program folder holding an Instalacion.ini with the exemption lists, and
// an executable name that appears in neither list, so no program is exempt unless a test changes
// it.
class Sinonimos : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the folder cannot be made, the test stops here, before any settings file is written.
        ASSERT_TRUE(carpeta.isValid());
        // ExentosDeposito names two programs and ExentosFamilias is empty;
        // ProgramsInTheExemptionListsKeepTheirTable depends on exactly these lists.
        escribirInstalacion("[Programas]\r\nExentosDeposito = FichaStock, InfStock\r\n"
                            "ExentosFamilias=\r\n");
        // gConfidencialidad is reached through ModGlobal rather than the fixture, so it is set
        // back both before and after each test to keep one test's value from reaching the next.
        ModGlobal::gConfidencialidad = false;
        rt::setExeName(QStringLiteral("terlamo"));
    }
    void TearDown() override { ModGlobal::gConfidencialidad = false; }

    // Each call writes the settings file again, replacing the lists that SetUp wrote.
    void escribirInstalacion(const QByteArray &texto)
    {
        testsupport::writeFile(carpeta.filePath(QStringLiteral("Instalacion.ini")), texto);
    }

    // Checks each case with SS_TSinonimos on the fixture's db and streams the input, so a mismatch
    // names its statement.
    void comprobar(const Caso *casos, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            const QString entrada = QString::fromUtf8(casos[i].entrada);
            EXPECT_EQ(db.SS_TSinonimos(entrada), QString::fromUtf8(casos[i].salida))
                << casos[i].entrada;
        }
    }

    testsupport::ProgramFolder carpeta;
    DB_Dll db;
};

// A user who is not an administrator, with confidentiality off: the accounts, families, deposit,
// cash and daily-accounts names go to their SS_ views, while statements that name the accounting
// entries keep their tables.
TEST_F(Sinonimos, SendUsersWhoAreNotAdministratorsToTheViews)
{
    db.gEsAdmin = false;
    const Caso casos[] = {
        { "SELECT * FROM ma_cuentas WHERE codigo = '1'",
            "SELECT * FROM SS_MA_CUENTAS WHERE codigo = '1'" },
        { "SELECT * FROM T WHERE x IN (SELECT y FROM V_TA_FAMILIAS WHERE z = 1)",
            "SELECT * FROM T WHERE x IN (SELECT y FROM SS_V_TA_FAMILIAS WHERE z = 1)" },
        { "SELECT V_TA_DEPOSITO.Codigo FROM V_TA_DEPOSITO ",
            "SELECT SS_V_TA_DEPOSITO.Codigo FROM SS_V_TA_DEPOSITO " },
        { "SELECT (V_TA_CAJAS.Saldo) FROM T,AC_CUENTASDIARIO.x",
            "SELECT (SS_V_TA_CAJAS.Saldo) FROM T,SS_AC_CUENTASDIARIO.x" },
        { "SELECT * FROM (AC_CUENTASDIARIO_CCOSTO.",
            "SELECT * FROM (SS_AC_CUENTAS_DIARIO_CCOSTO." },
        { "SELECT * FROM (AC_CUENTASDIARIO.", "SELECT * FROM (SS_AC_CUENTASDIARIO." },
        // Selection-formula fields: only the accounts table.
        { "{MA_CUENTAS.Codigo} = '1' AND {V_TA_CAJAS.Codigo} = '2'",
            "{SS_MA_CUENTAS.Codigo} = '1' AND {V_TA_CAJAS.Codigo} = '2'" },
        // The marker keeps the base table and never reaches the database.
        { "SELECT * FROM @ADMIN_MA_CUENTAS M", "SELECT * FROM MA_CUENTAS M" },
        { "SELECT * FROM @Admin_v_ta_familias f, V_TA_FAMILIAS g",
            "SELECT * FROM v_ta_familias f, SS_V_TA_FAMILIAS g" },
        // A table name wherever it stands as a whole name, also at the end or before a line end.
        { "SELECT * FROM MA_CUENTAS", "SELECT * FROM SS_MA_CUENTAS" },
        { "SELECT * FROM MA_CUENTAS\r\nWHERE Codigo = '1'",
            "SELECT * FROM SS_MA_CUENTAS\r\nWHERE Codigo = '1'" },
        { "SELECT * FROM\tMA_CUENTAS\tm", "SELECT * FROM\tSS_MA_CUENTAS\tm" },
        { "SELECT * FROM T,MA_CUENTAS WHERE 1 = 1", "SELECT * FROM T,SS_MA_CUENTAS WHERE 1 = 1" },
        { "SELECT * FROM dbo.MA_CUENTAS m", "SELECT * FROM dbo.SS_MA_CUENTAS m" },
        { "SELECT * FROM [MA_CUENTAS]", "SELECT * FROM [SS_MA_CUENTAS]" },
        // Other names and text literals stay.
        { "SELECT * FROM MA_CUENTAS_AUX, XMA_CUENTAS, SS_MA_CUENTAS",
            "SELECT * FROM MA_CUENTAS_AUX, XMA_CUENTAS, SS_MA_CUENTAS" },
        { "SELECT * FROM T WHERE Tabla = 'MA_CUENTAS'",
            "SELECT * FROM T WHERE Tabla = 'MA_CUENTAS'" },
        // Nothing inside a text literal or a comment is rewritten, the marker neither.
        { "UPDATE X SET Obs = 'ver MA_CUENTAS' WHERE c IN (SELECT Codigo FROM MA_CUENTAS)",
            "UPDATE X SET Obs = 'ver MA_CUENTAS' WHERE c IN (SELECT Codigo FROM SS_MA_CUENTAS)" },
        { "SELECT 'it''s MA_CUENTAS', N'V_TA_CAJAS ' + Nombre FROM MA_CUENTAS",
            "SELECT 'it''s MA_CUENTAS', N'V_TA_CAJAS ' + Nombre FROM SS_MA_CUENTAS" },
        { "SELECT * FROM MA_CUENTAS -- MA_CUENTAS\r\n/* V_TA_CAJAS @Admin_ */ WHERE 1 = 1",
            "SELECT * FROM SS_MA_CUENTAS -- MA_CUENTAS\r\n/* V_TA_CAJAS @Admin_ */ WHERE 1 = 1" },
        { "INSERT INTO T (Obs) VALUES ('@Admin_MA_CUENTAS')",
            "INSERT INTO T (Obs) VALUES ('@Admin_MA_CUENTAS')" },
        // A text the scanner cannot close stays as it is: the server refuses it.
        { "SELECT * FROM MA_CUENTAS WHERE Obs = 'sin cerrar",
            "SELECT * FROM MA_CUENTAS WHERE Obs = 'sin cerrar" },
        // A statement that names the accounting entries keeps every base table.
        { "SELECT c.codigo FROM MV_ASIENTOS a JOIN MA_CUENTAS c ON a.cuenta = c.codigo",
            "SELECT c.codigo FROM MV_ASIENTOS a JOIN MA_CUENTAS c ON a.cuenta = c.codigo" },
        { "SELECT * FROM @ADMIN_MV_ASIENTOS a, MA_CUENTAS c",
            "SELECT * FROM MV_ASIENTOS a, MA_CUENTAS c" },
    };
    // std::size gives the element count of the local array.
    comprobar(casos, std::size(casos));

    // Applying the rewriting again changes nothing (callers reuse rewritten statements).
    const QString una
        = db.SS_TSinonimos(QStringLiteral("SELECT * FROM MA_CUENTAS m, V_TA_CAJAS c"));
    // Feeding the rewritten statement in again must change nothing: names already starting with
    // SS_ are not prefixed a second time.
    EXPECT_EQ(db.SS_TSinonimos(una), una);
}

// With confidentiality on, a statement that names the accounting entries is rewritten like any
// other, entries table included; the marker still keeps its table.
TEST_F(Sinonimos, ConfidentialityAlsoRewritesStatementsOfTheAccountingEntries)
{
    db.gEsAdmin = false;
    ModGlobal::gConfidencialidad = true;
    const Caso casos[] = {
        { "SELECT c.codigo FROM MV_ASIENTOS a JOIN MA_CUENTAS c ON a.cuenta = c.codigo",
            "SELECT c.codigo FROM SS_MV_ASIENTOS a JOIN SS_MA_CUENTAS c ON a.cuenta = c.codigo" },
        { "SELECT * FROM @ADMIN_MV_ASIENTOS a, MA_CUENTAS c",
            "SELECT * FROM MV_ASIENTOS a, SS_MA_CUENTAS c" },
    };
    comprobar(casos, std::size(casos));
}

// For administrators only the marker is removed, in whatever letter case it is written, and no
// table is sent to its view, even with confidentiality on.
TEST_F(Sinonimos, AdministratorsOnlyLoseTheMarker)
{
    db.gEsAdmin = true;
    ModGlobal::gConfidencialidad = true;
    const Caso casos[] = {
        { "SELECT * FROM ma_cuentas m JOIN @admin_V_TA_FAMILIAS f ON 1 = 1",
            "SELECT * FROM ma_cuentas m JOIN V_TA_FAMILIAS f ON 1 = 1" },
        { "SELECT * FROM MV_ASIENTOS ", "SELECT * FROM MV_ASIENTOS " },
    };
    comprobar(casos, std::size(casos));
}

// The program name is matched against the lists without regard to case, and each list exempts only
// its own table: FICHASTOCK keeps the deposit table but not the families table.
TEST_F(Sinonimos, ProgramsInTheExemptionListsKeepTheirTable)
{
    db.gEsAdmin = false;
    const QString sql
        = QStringLiteral("SELECT * FROM V_TA_DEPOSITO d, V_TA_FAMILIAS f, MA_CUENTAS c");

    rt::setExeName(QStringLiteral("FICHASTOCK")); // listed as "FichaStock"
    EXPECT_EQ(db.SS_TSinonimos(sql),
        QStringLiteral("SELECT * FROM V_TA_DEPOSITO d, SS_V_TA_FAMILIAS f, SS_MA_CUENTAS c"));

    // The family list is empty: it exempts nobody; a missing settings file exempts nobody.
    rt::setExeName(QStringLiteral("terlamo"));
    EXPECT_EQ(db.SS_TSinonimos(sql),
        QStringLiteral("SELECT * FROM SS_V_TA_DEPOSITO d, SS_V_TA_FAMILIAS f, SS_MA_CUENTAS c"));
    // The deposit list is gone from this file, so the deposit table is rewritten again, while the
    // program now listed for families keeps that table.
    escribirInstalacion("[Programas]\r\nExentosFamilias=terlamo\r\n");
    EXPECT_EQ(db.SS_TSinonimos(sql),
        QStringLiteral("SELECT * FROM SS_V_TA_DEPOSITO d, V_TA_FAMILIAS f, SS_MA_CUENTAS c"));
    // With no settings file, no program is exempt.
    QFile::remove(carpeta.filePath(QStringLiteral("Instalacion.ini")));
    EXPECT_EQ(db.SS_TSinonimos(sql),
        QStringLiteral("SELECT * FROM SS_V_TA_DEPOSITO d, SS_V_TA_FAMILIAS f, SS_MA_CUENTAS c"));
}

} // namespace

// ---- on the demo database ------------------------------------------------------------------

namespace {

// Runs on the demo database through the shared gDB() instance, so the counts come from real rows
// behind the base tables and the SS_ views.
class SinonimosEnBase : public testdb::DemoTest
{
protected:
    // Takes the statement by reference because AbrirRecordset rewrites the caller's text; the test
    // checks that text after each call.
    long contar(QString &sql)
    {
        RecordsetPtr rs = ado::Recordset::create();
        gDB().AbrirRecordset(sql, rs);
        // Reads the column aliased n, which every statement in these tests selects.
        const long n = rs->value(QStringLiteral("n")).toLong();
        gDB().CierraRecordset(rs);
        return n;
    }
};

TEST_F(SinonimosEnBase, QueriesOfUsersWhoAreNotAdministratorsReadTheViews)
{
    // Both reference counts are read through demo() directly, so they bypass the rewriting under
    // test.
    const long todas = demo().scalar(QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS")).toLong();
    const long visibles = demo()
                              .scalar(QStringLiteral(
                                  "SELECT COUNT(*) FROM MA_CUENTAS WHERE TipoCuenta IN ('C', 'P')"))
                              .toLong();
    ASSERT_LT(visibles, todas); // the demo has ledger accounts to hide

    gDB().gEsAdmin = false;
    QString sql = QStringLiteral("SELECT COUNT(*) AS n FROM MA_CUENTAS WHERE 1 = 1");
    EXPECT_EQ(contar(sql), visibles);
    // The caller's statement now holds the view name, so the rewriting happened in place.
    EXPECT_EQ(sql, QStringLiteral("SELECT COUNT(*) AS n FROM SS_MA_CUENTAS WHERE 1 = 1"));
    sql = QStringLiteral("SELECT COUNT(*) AS n FROM MA_CUENTAS");
    EXPECT_EQ(contar(sql), visibles);
    // The marker keeps the base table, so every account is counted and the marker is stripped from
    // the caller's text.
    sql = QStringLiteral("SELECT COUNT(*) AS n FROM @ADMIN_MA_CUENTAS");
    EXPECT_EQ(contar(sql), todas);
    EXPECT_EQ(sql, QStringLiteral("SELECT COUNT(*) AS n FROM MA_CUENTAS"));
    // The families view is compared with its own count rather than with visibles, since it hides
    // rows by its own rule.
    sql = QStringLiteral("SELECT COUNT(*) AS n FROM V_TA_FAMILIAS f");
    EXPECT_EQ(contar(sql),
        demo().scalar(QStringLiteral("SELECT COUNT(*) FROM SS_V_TA_FAMILIAS")).toLong());

    // Set as an administrator again, the same statement reads the base table and counts every
    // account.
    gDB().gEsAdmin = true;
    sql = QStringLiteral("SELECT COUNT(*) AS n FROM MA_CUENTAS WHERE 1 = 1");
    EXPECT_EQ(contar(sql), todas);
}

} // namespace
