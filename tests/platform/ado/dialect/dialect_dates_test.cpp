// Date texts as SQL Server reads them under the dmy date order: stored into date columns,
// compared with stored dates, and the date part function.
#include "tests/platform/ado/dialect/dialect_test_util.h"

using dialect_test::Db;
using dialect_test::sqlOf;

namespace {

// gtest builds a new fixture object for each test, so every test starts with its own Db holding
// just these two tables; SetUp asserts that each CREATE returns an empty error text.
class DialectDates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // FECHA_HORA is a date column and Nota a text column, so the same text '14/12/2026' can be
        // checked both as a date and as plain text.
        ASSERT_EQ(db.run("CREATE TABLE dbo.TA_COTIZACION (ID int IDENTITY(1,1) PRIMARY KEY, "
                         "FECHA_HORA datetime NULL, MONEDA money NULL, Nota varchar(30) NULL)"),
            "");
        // FechaHora is datetime and Dia smalldatetime, while Texto is text and must keep date-like
        // values exactly as written.
        ASSERT_EQ(db.run("CREATE TABLE dbo.V_MV_FALTANTES (FechaHora datetime, IdArticulo "
                         "char(25), Dia smalldatetime NULL, Texto varchar(20) NULL)"),
            "");
    }
    // The stored text of one column, read without translation.
    QStringList stored(const char *sql) { return db.rows(QString::fromUtf8(sql)); }
    // Rows read back show their columns joined by '|' and a null as the word NULL.
    Db db;
};

} // namespace

TEST_F(DialectDates, DateTextsStoreAsDatesOnlyInDateColumns)
{
    // Three date forms go into FECHA_HORA: dmy text, ISO text, and the dotted two-digit year
    // '05.03.26', which is read as 5 March 2026 at midnight.
    ASSERT_EQ(db.run("INSERT INTO TA_COTIZACION (FECHA_HORA, MONEDA, Nota) "
                     "VALUES ('14/12/2026 10:30:00', 1050, '14/12/2026')\n"
                     "INSERT INTO dbo.TA_COTIZACION ([Fecha_Hora], Moneda) VALUES "
                     "('2026-03-05 08:00:00', 900), ('05.03.26', 901)"),
        "");
    // Dates come back in the stored form yyyy-mm-dd hh:mm:ss, while Nota keeps '14/12/2026' as
    // written.
    EXPECT_EQ(stored("SELECT FECHA_HORA, Nota FROM TA_COTIZACION ORDER BY ID"),
        (QStringList { "2026-12-14 10:30:00|14/12/2026", "2026-03-05 08:00:00|NULL",
            "2026-03-05 00:00:00|NULL" }));

    // The lookup's "yyyymmdd hh:mm:ss"; a small date rounds to the minute.
    ASSERT_EQ(db.run("INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Dia,Texto) "
                     "values('20261214 23:59:40','A','14/12/2026 23:59:40','20261214')"),
        "");
    // Dia '31/12/2026' is stored as 31 December at midnight, and '2/1/2026' in FechaHora is read
    // day first, giving 2 January; Texto keeps '1/2/2026' as text.
    ASSERT_EQ(db.run("UPDATE V_MV_FALTANTES SET Texto = '1/2/2026', Dia = '31/12/2026' "
                     "WHERE IdArticulo = 'A'\n"
                     "INSERT INTO V_MV_FALTANTES VALUES ('2/1/2026', 'B', NULL, '02/01/2026')"),
        "");
    EXPECT_EQ(stored("SELECT FechaHora, Dia, Texto FROM V_MV_FALTANTES ORDER BY IdArticulo"),
        (QStringList { "2026-12-14 23:59:40|2026-12-31 00:00:00|1/2/2026",
            "2026-01-02 00:00:00|NULL|02/01/2026" }));

    // A text that is no date is refused by a date column and nothing is written.
    for (const char *bad : { "INSERT INTO V_MV_FALTANTES (FechaHora, IdArticulo) VALUES "
                             "('31/02/2026', 'B')",
             "UPDATE V_MV_FALTANTES SET FechaHora = '12/31/2026' WHERE IdArticulo = 'A'" }) {
        // '31/02/2026' names no real day, and '12/31/2026' would need month 31 under dmy, so both
        // statements must fail.
        EXPECT_TRUE(db.run(QString::fromUtf8(bad)).contains("Conversion failed")) << bad;
    }
    // Still two rows with the same maximum shows that neither failed statement wrote anything.
    EXPECT_EQ(stored("SELECT count(*), max(FechaHora) FROM V_MV_FALTANTES"),
        QStringList { "2|2026-12-14 23:59:40" });
}

TEST_F(DialectDates, ComparisonsReadTheTextAsADate)
{
    // The identity gives these rows IDs 1 to 4; row 1 falls on the 13th, but its Nota holds the
    // text '14/12/2026'.
    ASSERT_EQ(db.run("INSERT INTO TA_COTIZACION (FECHA_HORA, MONEDA, Nota) VALUES "
                     "('2026-12-13 18:00:00', 1, '14/12/2026'), ('2026-12-14 09:00:00', 2, 'x'), "
                     "('2026-12-14 17:45:10', 3, 'y'), ('2027-01-02 00:00:00', 4, 'z')"),
        "");
    // Worked cases: '2/1/2027' is 2 January 2027 at midnight and the bound is strict, so row 4, at
    // exactly that instant, is left out. As text, '2026-12-14 09:00:00' sorts after '2026-12-14'
    // because it shares that start and is longer, so rows 2 to 4 match. FECHA_HORA = NULL matches
    // nothing, so only the <> test selects rows.
    struct Case
    {
        const char *where;
        QStringList ids;
    } cases[] = {
        { "FECHA_HORA >= '14/12/2026' AND FECHA_HORA < '2/1/2027'", { "2", "3" } },
        { "c.FECHA_HORA BETWEEN '14/12/2026 09:00' AND '14/12/2026 17:45:10'", { "2", "3" } },
        { "'02/01/2027' = FECHA_HORA", { "4" } },
        { "FECHA_HORA <= '20261213 23:59:59'", { "1" } },
        { "FECHA_HORA > '2026-12-14'", { "2", "3", "4" } }, // the stored form compares as text
        { "Nota = '14/12/2026'", { "1" } }, // a text column keeps text
        { "dbo.FN_SOLO_FECHA(FECHA_HORA) = '14/12/2026'", { "2", "3" } },
        { "FECHA_HORA = NULL OR FECHA_HORA <> '13/12/2026 18:00'", { "2", "3", "4" } },
    };
    for (const Case &c : cases) {
        // The alias c and WITH(NOLOCK) are part of the frame, so the case written as c.FECHA_HORA
        // resolves.
        const QString sql = QStringLiteral("SELECT ID FROM TA_COTIZACION c WITH(NOLOCK) WHERE ")
            + QString::fromUtf8(c.where) + QStringLiteral(" ORDER BY ID");
        // On a mismatch, the translated SQL is printed next to the condition.
        EXPECT_EQ(db.query(sql), c.ids) << c.where << "\n" << sqlOf(sql).toStdString();
    }
    QString error;
    // 30 February is no date, so the comparison itself reports a conversion error through the
    // error pointer.
    db.query("SELECT ID FROM TA_COTIZACION WHERE FECHA_HORA = '30/02/2026'", &error);
    EXPECT_TRUE(error.contains("Conversion failed")) << error.toStdString();

    // The latest quotation of a day, as the voucher preparation asks for it.
    EXPECT_EQ(
        db.query("SELECT top 1 * FROM TA_COTIZACION WITH(NOLOCK) WHERE "
                 "DBO.FN_SOLO_FECHA(FECHA_HORA) = '14/12/2026' AND ID = (SELECT MAX(ID) AS "
                 "ELID FROM TA_COTIZACION WHERE DBO.FN_SOLO_FECHA(FECHA_HORA) = '14/12/2026' )"),
        QStringList { "3|2026-12-14 17:45:10|3|y" });
}

TEST_F(DialectDates, DatePartFunction)
{
    struct Case
    {
        const char *arg, *expected;
    } cases[] = {
        { "'2026-12-14 17:45:10.250'", "2026-12-14 00:00:00" },
        { "'2026-12-14'", "2026-12-14 00:00:00" },
        { "'14/12/2026 08:00'", "2026-12-14 00:00:00" },
        { "NULL", "NULL" },
        { "46003.75", "2025-12-14 00:00:00" },
    };
    // 46003.75 is read as a day count from 1900-01-01 plus a fraction of a day, as the convert
    // tests show for 1.5. The function drops the .75 and leaves midnight. NULL stays NULL.
    for (const Case &c : cases)
        EXPECT_EQ(db.query(QStringLiteral("SELECT dbo.fn_solo_fecha(%1)").arg(c.arg)),
            QStringList { c.expected })
            << c.arg;
    QString error;
    // A word that is no date gives an error, not a NULL.
    db.query("SELECT dbo.FN_SOLO_FECHA('hoy')", &error);
    EXPECT_TRUE(error.contains("Conversion failed")) << error.toStdString();
}

TEST_F(DialectDates, StoredDefinitionsKeepTheirTexts)
{
    // Views are stored without the program's functions; a literal in a LIKE is a pattern.
    const QString view = sqlOf("CREATE VIEW v AS SELECT * FROM TA_COTIZACION WHERE FECHA_HORA > "
                               "'01/01/2026'");
    // The literal '01/01/2026' must not be wrapped in a sqlsrv_ helper inside the stored view.
    EXPECT_FALSE(view.contains("sqlsrv_")) << view.toStdString();
    // A date-like text inside a LIKE pattern stays a plain literal, since the '%' makes it a
    // pattern and not a date.
    EXPECT_FALSE(sqlOf("SELECT * FROM t WHERE Nota LIKE '14/12/2026%'").contains("sqlsrv_"));
}
