// Single-row lookups and schema routines of DB_Dll on the demo database.
#include "db/db_dll.h"

#include "platform/ado/ado.h"
#include "platform/runtime/regional.h"
#include "tests/db/db_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

// Each test starts from the demo database plus T_CLAVES with three rows: A1 (Uno, 12, 10.5, a
// date), O'BRIEN (Irlandés, 0, no amount, no date) and N1 (no name, -3, 2.25, no date). These rows
// cover trimming, apostrophes, zero and negative numbers.
class LookupsTest : public testdb::DemoTest
{
protected:
    void SetUp() override
    {
        testdb::DemoTest::SetUp();
        gDB().gEsAdmin = true;
        demo().execute(QStringLiteral(
            "CREATE TABLE T_CLAVES (Codigo char(10) NOT NULL, Nombre varchar(30) NULL, "
            "Numero int NULL, Importe money NULL, Fecha datetime NULL)"));
        demo().execute(
            QStringLiteral("INSERT INTO T_CLAVES VALUES ('A1', 'Uno', 12, 10.5, '2021-03-01')"));
        // The doubled apostrophe is SQL escaping, so the stored key is O'BRIEN. Finding it by key
        // later shows the lookups double apostrophes when they build their own statement.
        demo().execute(
            QStringLiteral("INSERT INTO T_CLAVES VALUES ('O''BRIEN', 'Irlandés', 0, NULL, NULL)"));
        demo().execute(QStringLiteral("INSERT INTO T_CLAVES VALUES ('N1', NULL, -3, 2.25, NULL)"));
    }
};

// The type argument chooses how the key is written into the statement: 8 as trimmed, quoted text,
// which may also be given as the text "8"; 3, 4 and 5 as a number read from the leading sign and
// digits; 20 as given. For example, "0012x" reads as 12 and finds A1, "abc" reads as 0 and finds
// O'BRIEN, and " -3" finds N1.
TEST_F(LookupsTest, ExisteEnTablaKeyTests)
{
    struct Case
    {
        const char *what;
        QString value;
        QString column;
        rt::Variant type;
        bool found;
    };
    const Case cases[] = {
        { "text trimmed on both sides", QStringLiteral("  A1  "), QStringLiteral("Codigo"),
            rt::Variant(8), true },
        { "text with an apostrophe", QStringLiteral("O'BRIEN"), QStringLiteral("Codigo"),
            rt::Variant(8), true },
        { "type given as text", QStringLiteral("A1"), QStringLiteral("Codigo"),
            rt::Variant(QStringLiteral("8")), true },
        { "missing", QStringLiteral("ZZ"), QStringLiteral("Codigo"), rt::Variant(8), false },
        { "number read from 0012x", QStringLiteral("0012x"), QStringLiteral("Numero"),
            rt::Variant(3), true },
        { "number without digits is 0", QStringLiteral("abc"), QStringLiteral("Numero"),
            rt::Variant(5), true },
        { "negative number", QStringLiteral(" -3"), QStringLiteral("Numero"), rt::Variant(4),
            true },
        { "other type verbatim", QStringLiteral("12"), QStringLiteral("Numero"), rt::Variant(20),
            true },
    };
    // Both regional profiles must give the same answers, so reading the key does not depend on the
    // regional separators.
    for (const auto &profile :
        { rt::RegionalSettings::argentina(), rt::RegionalSettings::unitedStates() }) {
        rt::ScopedRegional regional(profile);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(
                gDB().ExisteEnTabla(QStringLiteral("T_CLAVES"), c.value, c.column, nullptr, c.type),
                c.found);
        }
    }
    // Decimals keep their point whatever the regional decimal sign.
    rt::ScopedRegional regional(rt::RegionalSettings::argentina());
    EXPECT_TRUE(gDB().ExisteEnTabla(QStringLiteral("T_CLAVES"), QStringLiteral("2.25"),
        QStringLiteral("Importe"), nullptr, rt::Variant(5)));
}

// The third call would match on A1 alone, so its false result shows the key is dropped once a
// condition is given. " where" shows the WHERE check ignores case and leading blanks.
TEST_F(LookupsTest, ExisteEnTablaConditionAndRecordset)
{
    // With a condition the key is not used; WHERE is put in front unless it is there.
    EXPECT_TRUE(gDB().ExisteEnTabla(QStringLiteral("T_CLAVES"), QStringLiteral("no importa"),
        QStringLiteral("Codigo"), nullptr, rt::Variant(8), QStringLiteral("Numero = 12")));
    EXPECT_TRUE(gDB().ExisteEnTabla(QStringLiteral("T_CLAVES"), QStringLiteral("no importa"),
        QStringLiteral("Codigo"), nullptr, rt::Variant(8), QStringLiteral(" where Numero = -3")));
    EXPECT_FALSE(gDB().ExisteEnTabla(QStringLiteral("T_CLAVES"), QStringLiteral("A1"),
        QStringLiteral("Codigo"), nullptr, rt::Variant(8), QStringLiteral("Numero = 99")));

    // A recordset passed by address is left open on the found row, so the caller reads fields from
    // it and must close it.
    RecordsetPtr rs = ado::Recordset::create();
    ASSERT_TRUE(gDB().ExisteEnTabla(
        QStringLiteral("T_CLAVES"), QStringLiteral("A1"), QStringLiteral("Codigo"), &rs));
    ASSERT_EQ(rs->State(), ado::adStateOpen);
    EXPECT_EQ(rs->value(QStringLiteral("Nombre")).text(), QStringLiteral("Uno"));
    rs->Close();
}

TEST_F(LookupsTest, ExisteEnTablaSTComparesUntrimmedOnTheMainConnection)
{
    DB_Dll otra; // never opened: the variant always uses gDB's connection
    EXPECT_TRUE(otra.ExisteEnTablaST(QStringLiteral("T_CLAVES"), QStringLiteral("O'BRIEN")));
    // Trailing blanks do not count in the server's comparison; leading ones do.
    EXPECT_FALSE(otra.ExisteEnTablaST(QStringLiteral("T_CLAVES"), QStringLiteral("  A1")));
    // ExisteEnTabla trims "  A1" to A1 before comparing, so the key that ExisteEnTablaST misses is
    // found here.
    EXPECT_TRUE(gDB().ExisteEnTabla(QStringLiteral("T_CLAVES"), QStringLiteral("  A1")));
}

// A failed lookup shows its own box in style 18, titled "Aviso al Operador" with a capital O,
// unlike the database error box. Answering 3 ends the call with false. Two Ignore answers are
// queued for the ST call, which still returns false.
TEST_F(LookupsTest, ExisteEnTablaErrorsAskAbortRetryIgnore)
{
    testsupport::dialogs().expectMsgBoxContaining(
        QString(), QStringLiteral("Aviso al Operador"), 3);
    EXPECT_FALSE(gDB().ExisteEnTabla(QStringLiteral("T_NO_EXISTE"), QStringLiteral("A1")));
    EXPECT_EQ(testsupport::dialogs().shown().at(0).style, 18);
    testsupport::dialogs().expectMsgBoxContaining(
        QString(), QStringLiteral("Aviso al Operador"), 5);
    testsupport::dialogs().expectMsgBoxContaining(
        QString(), QStringLiteral("Aviso al Operador"), 5);
    EXPECT_FALSE(gDB().ExisteEnTablaST(QStringLiteral("T_NO_EXISTE"), QStringLiteral("A1")));
}

// DatosTabla returns the named column of the matching row as text, and returns an empty text both
// when no row matches and when the column is NULL. The key follows the same type rules as
// ExisteEnTabla ("12abc" with type 3 finds A1). It is trimmed only when the trim flag is set, and
// a non-blank condition is added with AND.
TEST_F(LookupsTest, DatosTablaReadsOneColumn)
{
    struct Case
    {
        const char *what;
        QString value;
        QString column;
        rt::Variant type;
        QString condition;
        bool trim;
        QString result;
    };
    const Case cases[] = {
        { "trimmed key", QStringLiteral(" A1 "), QStringLiteral("Codigo"), rt::Variant(8), {}, true,
            QStringLiteral("Uno") },
        { "apostrophe", QStringLiteral("O'BRIEN"), QStringLiteral("Codigo"), rt::Variant(8), {},
            true, QStringLiteral("Irlandés") },
        { "missing key", QStringLiteral("ZZ"), QStringLiteral("Codigo"), rt::Variant(8), {}, true,
            QString() },
        { "null column", QStringLiteral("N1"), QStringLiteral("Codigo"), rt::Variant(8), {}, true,
            QString() },
        { "untrimmed key", QStringLiteral(" A1"), QStringLiteral("Codigo"), rt::Variant(8), {},
            false, QString() },
        { "number", QStringLiteral("12abc"), QStringLiteral("Numero"), rt::Variant(3), {}, true,
            QStringLiteral("Uno") },
        { "condition added with AND", QStringLiteral("A1"), QStringLiteral("Codigo"),
            rt::Variant(8), QStringLiteral(" Numero = 12 AND Nombre='Uno'"), true,
            QStringLiteral("Uno") },
        { "condition that excludes", QStringLiteral("A1"), QStringLiteral("Codigo"), rt::Variant(8),
            QStringLiteral("Numero = 13"), true, QString() },
        { "blank condition adds nothing", QStringLiteral("A1"), QStringLiteral("Codigo"),
            rt::Variant(8), QStringLiteral("   "), true, QStringLiteral("Uno") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const rt::Variant v = gDB().DatosTabla(QStringLiteral("T_CLAVES"), c.value,
            QStringLiteral("Nombre"), c.column, c.type, c.condition, c.trim);
        EXPECT_TRUE(v.isString());
        EXPECT_EQ(v.text(), c.result);
    }
    // None of these cases raises a box, missing rows and NULL columns included.
    EXPECT_TRUE(testsupport::dialogs().shown().isEmpty());
}

// The database box title is rebuilt from the source the provider reports for the same failed open,
// so the expectation follows whatever the provider names itself. Aborting the lookup box leaves an
// Empty variant rather than a text.
TEST_F(LookupsTest, DatosTablaErrors)
{
    // The open's own error is answered in the database error box; the closed recordset then
    // fails in the lookup's box.
    const QString title = testdb::errorSourceOf([] {
        auto rs = ado::Recordset::create();
        rs->Open(QStringLiteral("SELECT * FROM T_NO_EXISTE"), gDB().gCnn.ptr());
    }) + QStringLiteral(" - AbrirRecordset Aviso al operador!!! - 5 ");
    testsupport::dialogs().expectMsgBoxContaining(QStringLiteral("(-2147217865)"), title, 5);
    testsupport::dialogs().expectMsgBoxContaining(
        QString(), QStringLiteral("Aviso al Operador"), 3);
    const rt::Variant v = gDB().DatosTabla(
        QStringLiteral("T_NO_EXISTE"), QStringLiteral("A1"), QStringLiteral("Nombre"));
    EXPECT_TRUE(v.isEmpty());

    // IgnoraError: the second failure returns an empty text silently.
    testsupport::dialogs().expectMsgBoxContaining(QStringLiteral("(-2147217865)"), title, 5);
    const rt::Variant w = gDB().DatosTabla(QStringLiteral("T_NO_EXISTE"), QStringLiteral("A1"),
        QStringLiteral("Nombre"), QStringLiteral("Codigo"), rt::Variant(8), QString(), true, true);
    EXPECT_TRUE(w.isString());
    EXPECT_EQ(w.text(), QString());

    // An unknown column.
    testsupport::dialogs().expectMsgBoxContaining(
        QString(), QStringLiteral("Aviso al Operador"), 5);
    // An unknown column fails in the lookup box alone, and answering 5 still yields an empty text.
    EXPECT_EQ(
        gDB()
            .DatosTabla(QStringLiteral("T_CLAVES"), QStringLiteral("A1"), QStringLiteral("NoHay"))
            .text(),
        QString());
}

TEST_F(LookupsTest, DatosTablaOnAnInstanceNeverOpenedByTheConnectionRoutine)
{
    // gOpenFlag False after the query: nothing is returned, not even an empty text.
    DB_Dll otra;
    otra.gCnn->Open(testdb::DemoInstallation::connectionText());
    // Unlike the failure cases above, the result here is Empty, not an empty text.
    EXPECT_TRUE(
        otra.DatosTabla(QStringLiteral("T_CLAVES"), QStringLiteral("A1"), QStringLiteral("Nombre"))
            .isEmpty());
}

// The three aggregates read the same column: the maximum and the last code are both 12 here, and
// the minimum is -3. A condition may come by pointer or by value; it is trimmed, and ignored when
// blank or empty. "Numero < 10" leaves only O'BRIEN's 0, and "Numero > 0" leaves only A1's 12.
// Unlike the lookups above, these throw ErrorVB instead of showing a box.
TEST_F(LookupsTest, MaximumMinimumAndLastCode)
{
    EXPECT_EQ(
        gDB().BuscaMaximo(QStringLiteral("T_CLAVES"), QStringLiteral("Numero")).toDouble(), 12);
    EXPECT_EQ(
        gDB().BuscaMinimo(QStringLiteral("T_CLAVES"), QStringLiteral("Numero")).toDouble(), -3);
    EXPECT_EQ(
        gDB().BuscaUltimoCodigo(QStringLiteral("T_CLAVES"), QStringLiteral("Numero")).toDouble(),
        12);

    rt::Variant cond(QStringLiteral("  Numero < 10 "));
    EXPECT_EQ(gDB()
                  .BuscaMaximo(QStringLiteral("T_CLAVES"), QStringLiteral("Numero"), {}, &cond)
                  .toDouble(),
        0);
    EXPECT_EQ(gDB()
                  .BuscaMinimo(QStringLiteral("T_CLAVES"), QStringLiteral("Numero"), {},
                      rt::Variant(QStringLiteral("Numero > 0")))
                  .toDouble(),
        12);
    EXPECT_EQ(gDB()
                  .BuscaUltimoCodigo(QStringLiteral("T_CLAVES"), QStringLiteral("Numero"),
                      rt::Variant(8), QStringLiteral("   "))
                  .toDouble(),
        12);
    EXPECT_EQ(gDB()
                  .BuscaMinimo(QStringLiteral("T_CLAVES"), QStringLiteral("Numero"), {},
                      rt::Variant(QString()))
                  .toDouble(),
        -3);

    // No matching row: the aggregate's Null reads as 0, or as an empty text with type 7.
    rt::Variant none(QStringLiteral("Numero > 100"));
    EXPECT_EQ(gDB()
                  .BuscaMaximo(QStringLiteral("T_CLAVES"), QStringLiteral("Numero"), {}, &none)
                  .toDouble(),
        0);
    const rt::Variant asDate = gDB().BuscaMaximo(
        QStringLiteral("T_CLAVES"), QStringLiteral("Fecha"), rt::Variant(7), &none);
    EXPECT_TRUE(asDate.isString());
    EXPECT_EQ(asDate.text(), QString());

    // Errors reach the caller.
    EXPECT_THROW(gDB().BuscaMinimo(QStringLiteral("T_NO_EXISTE"), QStringLiteral("x")), ErrorVB);
}

// For the articles view, whose name is matched without regard to case, BuscaMaximo adds a
// condition that skips codes whose first non-blank character is '0' and writes the combined
// condition back through the pointer. An empty condition becomes the clause with a leading blank,
// and "1=1" gets " and " before the clause.
TEST_F(LookupsTest, MaximumArticleCodeSkipsCodesStartingWithZero)
{
    const double top
        = gDB()
              .BuscaMaximo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IdArticulo"))
              .toDouble();
    // Prefixing each code with '0' leaves no row the added condition accepts, so the maximum is
    // Null: 0 as a number, or an empty text with type 7.
    demo().execute(QStringLiteral("UPDATE MA_ARTICULOS SET IdArticulo = '0' + LTRIM(IdArticulo)"));
    rt::Variant cond { QString() };
    EXPECT_EQ(
        gDB()
            .BuscaMaximo(QStringLiteral("v_ma_articulos"), QStringLiteral("IdArticulo"), {}, &cond)
            .toDouble(),
        0);
    EXPECT_EQ(cond.text(), QStringLiteral(" substring(ltrim(idarticulo),1,1)<>'0'"));
    rt::Variant cond2(QStringLiteral("1=1"));
    EXPECT_EQ(gDB()
                  .BuscaMaximo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("IdArticulo"),
                      rt::Variant(7), &cond2)
                  .text(),
        QString());
    EXPECT_EQ(cond2.text(), QStringLiteral("1=1 and substring(ltrim(idarticulo),1,1)<>'0'"));
    // top was read before the update, confirming the view held codes the added condition accepts.
    EXPECT_GT(top, 0);
}

// Both entry points return without a box or an exception for these arguments.
TEST_F(LookupsTest, EntryPointsWithoutBehaviour)
{
    gDB().QConsulta(QStringLiteral("T"), rt::Variant(), QStringLiteral("a"), QStringLiteral("b"));
    gDB().QGridConsulta(QStringLiteral("SELECT 1"), QStringLiteral("a"), QStringLiteral("cnn"));
    EXPECT_TRUE(testsupport::dialogs().shown().isEmpty());
}

class SchemaTest : public testdb::DemoTest
{
};

// Table and column names are trimmed and compared without regard to case, and views count as
// tables. A missing table makes a column check false, except that with an Oracle provider text in
// gProveedor the column check answers true even for a missing table.
TEST_F(SchemaTest, TablesAndColumns)
{
    EXPECT_TRUE(gDB().ExisteTablaDB(QStringLiteral(" ma_articulos ")));
    EXPECT_TRUE(gDB().ExisteTablaDB(QStringLiteral("V_MA_ARTICULOS")));
    EXPECT_FALSE(gDB().ExisteTablaDB(QStringLiteral("MA_NADA")));
    EXPECT_TRUE(
        gDB().ExisteCampoDB(QStringLiteral("TA_USUARIOS"), QStringLiteral(" administrador ")));
    EXPECT_FALSE(gDB().ExisteCampoDB(QStringLiteral("TA_USUARIOS"), QStringLiteral("NoHay")));
    EXPECT_FALSE(gDB().ExisteCampoDB(QStringLiteral("MA_NADA"), QStringLiteral("Nombre")));

    gDB().gProveedor = QStringLiteral("OraOLEDB.Oracle.1");
    EXPECT_TRUE(gDB().ExisteCampoDB(QStringLiteral("MA_NADA"), QStringLiteral("NoHay")));
}

// VerCampoDB adds the column only when Agregar is true and the column is missing. With NOT NULL
// and default 0, the existing row is filled with 0.
TEST_F(SchemaTest, AddFieldAndVerCampoDB)
{
    demo().execute(QStringLiteral("CREATE TABLE MA_X (Codigo int NOT NULL)"));
    demo().execute(QStringLiteral("INSERT INTO MA_X VALUES (1)"));
    EXPECT_TRUE(gDB().VerCampoDB(QStringLiteral("MA_X"), QStringLiteral("Activo"), true,
        QStringLiteral("bit"), false, rt::Variant(0)));
    EXPECT_TRUE(gDB().ExisteCampoDB(QStringLiteral("MA_X"), QStringLiteral("Activo")));
    EXPECT_EQ(demo().scalar(QStringLiteral("SELECT Activo FROM MA_X")).toLong(), 0);

    // Nullable, with a decimal default written with a point under a regional comma.
    rt::ScopedRegional regional(rt::RegionalSettings::argentina());
    // Reading 2.5 back from the existing row shows the default reaches rows already present even
    // though the column is nullable.
    gDB().AddField(QStringLiteral("MA_X"), QStringLiteral("Tasa"), QStringLiteral("money"), true,
        rt::Variant(2.5));
    EXPECT_EQ(demo().scalar(QStringLiteral("SELECT Tasa FROM MA_X")).toDouble(), 2.5);

    // Agregar False, an existing column, a missing table: nothing changes, True every time.
    EXPECT_TRUE(gDB().VerCampoDB(
        QStringLiteral("MA_X"), QStringLiteral("Otro"), false, QStringLiteral("int")));
    EXPECT_FALSE(gDB().ExisteCampoDB(QStringLiteral("MA_X"), QStringLiteral("Otro")));
    EXPECT_TRUE(gDB().VerCampoDB(
        QStringLiteral("MA_NADA"), QStringLiteral("Otro"), true, QStringLiteral("int")));
    EXPECT_FALSE(gDB().ExisteTablaDB(QStringLiteral("MA_NADA")));
    // No type: the statement fails without a message.
    EXPECT_TRUE(gDB().VerCampoDB(QStringLiteral("MA_X"), QStringLiteral("SinTipo")));
    EXPECT_FALSE(gDB().ExisteCampoDB(QStringLiteral("MA_X"), QStringLiteral("SinTipo")));
    EXPECT_TRUE(testsupport::dialogs().shown().isEmpty());
}

// On a DB_Dll that was never opened the schema calls fail. Each failure goes through the database
// error box with routine VerificaCampos, answering 3 makes the check false, and each writes one
// line to VXERR.LOG in the demo folder.
TEST_F(SchemaTest, SchemaErrorsGoToTheDatabaseErrorBox)
{
    DB_Dll cerrada;
    const QString title = testdb::errorSourceOf([&] {
        cerrada.gCnn->OpenSchema(ado::adSchemaTables);
    }) + QStringLiteral(" - VerificaCampos Aviso al operador!!! - 5 ");
    testsupport::dialogs().expectMsgBoxContaining(QString(), title, 3);
    EXPECT_FALSE(cerrada.ExisteTablaDB(QStringLiteral("TA_USUARIOS")));
    testsupport::dialogs().expectMsgBoxContaining(QString(), title, 3);
    EXPECT_FALSE(cerrada.ExisteCampoDB(QStringLiteral("TA_USUARIOS"), QStringLiteral("Nombre")));
    const QByteArray log = testsupport::readFile(demo().folder() + QStringLiteral("/VXERR.LOG"));
    EXPECT_EQ(log.count("Rutina: - VerificaCampos Mensaje"), 2);
}

} // namespace
