// SQL statement builders: the field/value list, INSERT and UPDATE texts, Oracle adaptation.
#include "db/sql_builders.h"

#include "core/errors.h"
#include "db/db_dll.h"
#include "tests/db/db_fixture.h"

#include <gtest/gtest.h>

using ModGlobal::gCamposValores;

namespace {

// Runs f and expects an ErrorVB whose number is rt::err::SubscriptOutOfRange. If f returns
// normally, a failure labelled with que is recorded. An exception of any other type is not caught
// and leaves the test.
void esperarError9(const std::function<void()> &f, const char *que)
{
    try {
        f();
        ADD_FAILURE() << "no error: " << que;
    } catch (const ErrorVB &e) {
        EXPECT_EQ(e.number, rt::err::SubscriptOutOfRange) << que;
    }
}

// The builders read and write the shared global gCamposValores, so each test empties it on
// teardown to keep its pairs out of the next test.
class Constructores : public ::testing::Test
{
protected:
    void TearDown() override { gCamposValores.clear(); }

    // Adds a pair and returns the literal it got.
    QString agregar(
        const QString &campo, QString valor, const QString &tipo, bool reiniciar = false)
    {
        ModGlobal::AgregarCampoValor(campo, valor, tipo, reiniciar);
        // The pair just added is the last entry, so its Valor is the literal that
        // AgregarCampoValor produced, e.g. "O'Brien" with type "'" comes back as "'OBrien'".
        return gCamposValores.last().Valor;
    }
};

TEST_F(Constructores, LiteralsOfTheFieldValueList)
{
    // Each case gives a value, a type marker and the literal expected. NULL in any casing becomes
    // Null under every type, but only as the whole value. Type "'" drops apostrophes and then
    // quotes the text. Type "@" reads a comma decimal and drops thousands dots ("1.234,5" gives
    // 1234.5), and turns text or an empty value into 0. An empty type only drops apostrophes, so
    // "'" becomes empty.
    struct
    {
        const char *valor;
        const char *tipo;
        const char *literal;
    } casos[] = {
        { "NULL", "'", "Null" },
        { "null", "@", "Null" },
        { "NuLl", "", "Null" },
        { "NULLA", "'", "'NULLA'" },
        { "Anull", "", "Anull" },
        { "O'Brien", "'", "'OBrien'" },
        { "'", "'", "''" },
        { "'", "", "" },
        { "12,5", "@", "12.5" },
        { "1.234,5", "@", "1234.5" },
        { "abc", "@", "0" },
        { "", "@", "0" },
        { "  7 ", "", "  7 " },
    };
    // reiniciar true starts a new list, and every case then appends with reiniciar false. The
    // final size is therefore one per case plus this first pair.
    agregar(QStringLiteral("Primero"), QStringLiteral("1"), QString(), true);
    for (const auto &c : casos)
        EXPECT_EQ(
            agregar(QStringLiteral("C"), QString::fromUtf8(c.valor), QString::fromUtf8(c.tipo)),
            QString::fromUtf8(c.literal))
            << c.valor << " / " << c.tipo;
    EXPECT_EQ(gCamposValores.size(), qsizetype(std::size(casos)) + 1);

    // The caller's value loses its apostrophes.
    QString valor = QStringLiteral("D'Angelo's");
    // The value is passed by reference and rewritten in place. Because reiniciar is true, the list
    // is restarted and only this pair remains.
    ModGlobal::AgregarCampoValor(QStringLiteral("Nombre"), valor, QStringLiteral("'"), true);
    EXPECT_EQ(valor, QStringLiteral("DAngelos"));
    ASSERT_EQ(gCamposValores.size(), 1);
    EXPECT_EQ(gCamposValores[0].Campo, QStringLiteral("Nombre"));
}

TEST_F(Constructores, TwoStatementsIntoOneList)
{
    // ArmarInsertUpdate appends the statement and then an empty entry to this list, so the list
    // must already hold at least one entry (see the subscript test below).
    QStringList sentencias = { QString() }; // dimensioned with one empty entry
    QString where;
    agregar(QStringLiteral("Maquina"), QStringLiteral("PC1"), QStringLiteral("'"), true);
    agregar(QStringLiteral("Tarea"), QStringLiteral("null"), QStringLiteral("'"));
    agregar(QStringLiteral("Importe"), QStringLiteral("3,5"), QStringLiteral("@"));
    // The last argument false resets the pair list to a single empty entry once the statement is
    // built, as the next two checks show.
    ModGlobal::ArmarInsertUpdate(
        gCamposValores, sentencias, QStringLiteral("Control_Acceso"), false, where, false);
    ASSERT_EQ(gCamposValores.size(), 1); // one empty entry left
    EXPECT_TRUE(gCamposValores[0].Campo.isEmpty() && gCamposValores[0].Valor.isEmpty());

    where = QStringLiteral("ID = 4");
    agregar(QStringLiteral("Tarea"), QStringLiteral("Ventas"), QStringLiteral("'"), true);
    // A where without the word gets " WHERE " put in front, in place. The UPDATE text ends its SET
    // part with a blank, which is why two blanks precede WHERE below.
    ModGlobal::ArmarInsertUpdate(
        gCamposValores, sentencias, QStringLiteral("Control_Acceso"), true, where, false);
    EXPECT_EQ(where, QStringLiteral(" WHERE ID = 4"));
    // The trace is: the initial "", then INSERT followed by "", then UPDATE followed by "".
    EXPECT_EQ(sentencias,
        (QStringList { QString(),
            QStringLiteral(
                "INSERT INTO Control_Acceso (Maquina,Tarea,Importe) VALUES ('PC1',Null,3.5)"),
            QString(), QStringLiteral("UPDATE Control_Acceso SET Tarea = 'Ventas'  WHERE ID = 4"),
            QString() }));
}

TEST_F(Constructores, OnePairUpdateConditionsAndKeptLists)
{
    // Starting from one non-empty entry shows the statement goes after the existing entries, at
    // index 1, and does not overwrite them.
    QStringList sentencias = { QStringLiteral("previa") };
    agregar(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("'"), true);
    QString nada;
    ModGlobal::ArmarInsertUpdate(
        gCamposValores, sentencias, QStringLiteral("T"), false, nada, true);
    EXPECT_EQ(sentencias.at(1), QStringLiteral("INSERT INTO T (A) VALUES ('x')"));
    ASSERT_EQ(gCamposValores.size(), 1); // kept
    EXPECT_EQ(gCamposValores[0].Valor, QStringLiteral("'x'"));

    // Any where that contains "where" in any casing is left as it stands, even inside a quoted
    // value. Any other where, including an empty one, gets " WHERE " prepended. The UPDATE is
    // always "UPDATE T SET A = 'x' " followed by the resulting where.
    struct
    {
        const char *where;
        const char *despues;
    } condiciones[] = {
        { "WHERE ID = 1", "WHERE ID = 1" },
        { " where id = 1", " where id = 1" },
        { "Nombre = 'somewhere'", "Nombre = 'somewhere'" }, // the word anywhere counts
        { "ID = 1", " WHERE ID = 1" },
        { "", " WHERE " },
    };
    for (const auto &c : condiciones) {
        QString where = QString::fromUtf8(c.where);
        ModGlobal::ArmarInsertUpdate(
            gCamposValores, sentencias, QStringLiteral("T"), true, where, true);
        EXPECT_EQ(where, QString::fromUtf8(c.despues));
        // Each call appends the statement and then an empty entry, so the UPDATE just built sits
        // second from the end.
        EXPECT_EQ(sentencias.at(sentencias.size() - 2),
            QStringLiteral("UPDATE T SET A = 'x' ") + QString::fromUtf8(c.despues));
    }
}

// ArmarValoresInsert appends "(fields) VALUES (literals)" to the head it is given. With false the
// pairs stay as they are. With true the list is left fully empty, unlike ArmarInsertUpdate, which
// leaves one empty entry.
TEST_F(Constructores, ValuesAppendedToAnInsertHead)
{
    agregar(QStringLiteral("Codigo"), QStringLiteral("A1"), QStringLiteral("'"), true);
    agregar(QStringLiteral("Cantidad"), QStringLiteral("2"), QString());
    QString texto = QStringLiteral("INSERT INTO AUX_MV_CPTE ");
    ModGlobal::ArmarValoresInsert(texto, gCamposValores, false);
    EXPECT_EQ(texto, QStringLiteral("INSERT INTO AUX_MV_CPTE (Codigo,Cantidad) VALUES ('A1',2)"));
    EXPECT_EQ(gCamposValores.size(), 2);
    QString otro;
    ModGlobal::ArmarValoresInsert(otro, gCamposValores, true);
    EXPECT_TRUE(gCamposValores.isEmpty());
}

TEST_F(Constructores, ListsWithoutEntriesAreSubscriptErrors)
{
    // This starts from a list with no entries at all, the state that AgregarCampoValor without
    // reiniciar, and both builders, reject with error 9.
    gCamposValores.clear();
    QString v = QStringLiteral("x");
    esperarError9(
        [&] { ModGlobal::AgregarCampoValor(QStringLiteral("A"), v, QStringLiteral("'"), false); },
        "adding to an empty list");
    QStringList sentencias = { QString() };
    QString where, texto;
    esperarError9(
        [&] {
            ModGlobal::ArmarInsertUpdate(
                gCamposValores, sentencias, QStringLiteral("T"), false, where, false);
        },
        "no pairs");
    esperarError9([&] { ModGlobal::ArmarValoresInsert(texto, gCamposValores, true); }, "no pairs");
    agregar(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("'"), true);
    // Here there is a valid pair, but the statement list has zero entries. That alone raises error
    // 9, because the builder appends after an existing entry.
    QStringList sinDimensionar;
    esperarError9(
        [&] {
            ModGlobal::ArmarInsertUpdate(
                gCamposValores, sinDimensionar, QStringLiteral("T"), false, where, false);
        },
        "statement list never dimensioned");
}

TEST_F(Constructores, AdaptarSQLMotorOnOracleAndSqlServer)
{
    // AdaptarSQLMotor decides the engine from gDB().gConnString, so the test swaps that text in
    // and out and restores it at the end.
    const QString guardado = gDB().gConnString;
    const QString acceso = QStringLiteral("Select TOP 1 * from Control_Acceso  with(nolock) ");

    gDB().gConnString
        = QStringLiteral("PROVIDER=SQLOLEDB;Server=DEMO;Database =GESTION;UId=u;Pwd=p;");
    for (const QString &sql : { acceso, QStringLiteral("LEN"), QStringLiteral("len") })
        EXPECT_EQ(ModGlobal::AdaptarSQLMotor(sql), sql);

    // With the Oracle text, "TOP n *" is rewritten: TOP and its count are removed, and " WHERE
    // ROWNUM <= " plus the count is appended. LEN in any casing becomes LENGTH. Other text passes
    // through unchanged. A TOP not followed by * raises InvalidCall.
    gDB().gConnString
        = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=X;User Id=u;Password=p;");
    EXPECT_EQ(ModGlobal::AdaptarSQLMotor(acceso),
        QStringLiteral("Select ") + QStringLiteral(" * ")
            + QStringLiteral(" from Control_Acceso  with(nolock) ")
            + QStringLiteral(" WHERE ROWNUM <= ") + QStringLiteral(" 1 "));
    for (const char *len : { "LEN", "len", "Len" })
        EXPECT_EQ(ModGlobal::AdaptarSQLMotor(QString::fromUtf8(len)), QStringLiteral("LENGTH"));
    EXPECT_EQ(ModGlobal::AdaptarSQLMotor(QStringLiteral("Codigo")), QStringLiteral("Codigo"));
    EXPECT_EQ(ModGlobal::AdaptarSQLMotor(QStringLiteral("SELECT * FROM T")),
        QStringLiteral("SELECT * FROM T"));
    try {
        ModGlobal::AdaptarSQLMotor(QStringLiteral("SELECT TOP 5 Codigo FROM T"));
        ADD_FAILURE() << "a TOP without * was accepted";
    } catch (const ErrorVB &e) {
        EXPECT_EQ(e.number, rt::err::InvalidCall);
    }
    gDB().gConnString = guardado;
}

// ---- the statements on the demo database ----------------------------------------------------

class ConstructoresEnBase : public testdb::DemoTest
{
protected:
    // The global pair list is cleared before the base fixture tears the demo database down.
    void TearDown() override
    {
        gCamposValores.clear();
        testdb::DemoTest::TearDown();
    }
};

TEST_F(ConstructoresEnBase, BuiltStatementsRunAsOneScript)
{
    // The row count is taken first, so the check after the script can expect exactly two new rows.
    const auto antes
        = demo().scalar(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")).toLong();
    QStringList sentencias = { QString() };
    QString where;
    // Each call restarts the pair list with Maquina, appends three pairs, and builds one INSERT.
    // The next builder call then finds the reset single-entry list.
    const auto fila = [&](const QString &maquina, const QString &tarea) {
        QString m = maquina, t = tarea, u = QStringLiteral("VENTAS"),
                i = QStringLiteral("05/03/26 14:15");
        ModGlobal::AgregarCampoValor(QStringLiteral("Maquina"), m, QStringLiteral("'"), true);
        ModGlobal::AgregarCampoValor(QStringLiteral("Usuario"), u, QStringLiteral("'"), false);
        ModGlobal::AgregarCampoValor(QStringLiteral("Tarea"), t, QStringLiteral("'"), false);
        ModGlobal::AgregarCampoValor(QStringLiteral("Ingreso"), i, QStringLiteral("'"), false);
        ModGlobal::ArmarInsertUpdate(
            gCamposValores, sentencias, QStringLiteral("Control_Acceso"), false, where, false);
    };
    // "PC-O'NEIL" is stored without its apostrophe and "NULL" becomes Null, so the later lookup
    // uses 'PC-ONEIL' and expects a null Tarea.
    fila(QStringLiteral("PC-O'NEIL"), QStringLiteral("NULL"));
    // A lone apostrophe with type "'" becomes '' , an empty string literal, which the database
    // accepts.
    fila(QStringLiteral("CAJA2"), QStringLiteral("'"));

    QString nuevo = QStringLiteral("Cobranzas");
    ModGlobal::AgregarCampoValor(QStringLiteral("Tarea"), nuevo, QStringLiteral("'"), true);
    where = QStringLiteral("Maquina = 'CAJA2'");
    // The UPDATE targets the CAJA2 row inserted earlier in the same list. It only finds that row
    // because the script runs the statements in list order.
    ModGlobal::ArmarInsertUpdate(
        gCamposValores, sentencias, QStringLiteral("Control_Acceso"), true, where, false);

    // hayError starts true so that the check proves GActualizarDatoScript cleared it. mensaje
    // holds the text shown on failure.
    bool hayError = true;
    std::int32_t nativo = -1;
    QString script, mensaje;
    ModGlobal::GActualizarDatoScript(
        sentencias, hayError, nativo, false, false, script, mensaje, false);
    EXPECT_FALSE(hayError) << mensaje.toStdString();

    EXPECT_EQ(
        demo().scalar(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")).toLong(), antes + 2);
    EXPECT_TRUE(
        demo()
            .scalar(QStringLiteral("SELECT Tarea FROM Control_Acceso WHERE Maquina = 'PC-ONEIL'"))
            .isNull());
    EXPECT_EQ(
        demo()
            .scalar(QStringLiteral("SELECT Tarea FROM Control_Acceso WHERE Maquina = 'CAJA2'"))
            .text(),
        QStringLiteral("Cobranzas"));

    // The values appended to an INSERT head run too.
    QString m = QStringLiteral("PC3"), u = QStringLiteral("null");
    ModGlobal::AgregarCampoValor(QStringLiteral("Maquina"), m, QStringLiteral("'"), true);
    // "null" becomes the Null literal, so the inserted Usuario is a database null.
    ModGlobal::AgregarCampoValor(QStringLiteral("Usuario"), u, QStringLiteral("'"), false);
    QString texto = QStringLiteral("INSERT INTO Control_Acceso ");
    // true empties the pair list once the values are appended to the INSERT head.
    ModGlobal::ArmarValoresInsert(texto, gCamposValores, true);
    demo().execute(texto);
    EXPECT_TRUE(
        demo()
            .scalar(QStringLiteral("SELECT Usuario FROM Control_Acceso WHERE Maquina = 'PC3'"))
            .isNull());
}

} // namespace
