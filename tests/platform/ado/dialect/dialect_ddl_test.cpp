// CREATE TABLE / CREATE VIEW / ALTER TABLE translation, run on a real SQLite database.
#include "platform/runtime/errorvb.h"
#include "tests/platform/ado/dialect/dialect_test_util.h"

using dialect_test::Db;
using dialect_test::sqlOf;

namespace {

// A table script with bracketed names, a COLLATE clause, a named default, a clustered key with
// WITH options, and ON [PRIMARY] and TEXTIMAGE_ON storage clauses; the translator must accept all
// of it.
const char *const kArticles
    = "CREATE TABLE [dbo].[MA_ARTICULOS] (\n"
      "  [ID] [int] IDENTITY(1,1) NOT NULL,\n"
      "  [IdArticulo] [char](25) NOT NULL,\n"
      "  [Descripcion] [nvarchar](60) COLLATE Modern_Spanish_CI_AS NULL,\n"
      "  [Precio] [money] NULL CONSTRAINT DF_MA_ARTICULOS_Precio DEFAULT ((0)),\n"
      "  [Activo] bit NOT NULL DEFAULT (1),\n"
      "  [Notas] varchar(max) NULL,\n"
      "  [FechaAlta] datetime NULL DEFAULT (GETDATE()),\n"
      "  CONSTRAINT [PK_MA_ARTICULOS] PRIMARY KEY CLUSTERED ([ID] ASC)\n"
      "    WITH (PAD_INDEX = OFF) ON [PRIMARY]\n"
      ") ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]";

} // namespace

TEST(DialectDdl, CreateTableKeepsTypesAndAddsCollationAndLengthChecks)
{
    Db db;
    ASSERT_EQ(db.run(kArticles), "");
    // Declared types stay as written; the identity key is the rowid.
    const QStringList cols
        = db.rows("SELECT name, type, \"notnull\", pk FROM pragma_table_info('MA_ARTICULOS')");
    // Types come back upper-cased and varchar(max) becomes TEXT. The identity column becomes
    // INTEGER with pk 1, which SQLite makes an alias of the rowid.
    EXPECT_EQ(cols,
        (QStringList { "ID|INTEGER|0|1", "IdArticulo|CHAR(25)|1|0", "Descripcion|NVARCHAR(60)|0|0",
            "Precio|MONEY|0|0", "Activo|BIT|1|0", "Notas|TEXT|0|0", "FechaAlta|DATETIME|0|0" }));

    // Neither insert names Precio, Activo or FechaAlta, so their defaults must fill them.
    ASSERT_EQ(
        db.run("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion) VALUES ('A1', 'Tornillo')"), "");
    ASSERT_EQ(
        db.run("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion) VALUES ('a2', 'tuerca')"), "");
    // 'A2' finds the row stored as 'a2' through the collation. ID is 2 from the identity, and
    // Precio 0 and Activo 1 come from the defaults. The GETDATE default gives at least the 19
    // characters of yyyy-mm-dd hh:mm:ss.
    EXPECT_EQ(db.value("SELECT ID, Precio, Activo, length(FechaAlta) >= 19 FROM MA_ARTICULOS WHERE "
                       "IdArticulo = 'A2'"),
        "2|0|1|1");
    // Text columns compare as SQL Server does.
    EXPECT_EQ(db.value("SELECT count(*) FROM MA_ARTICULOS WHERE Descripcion = 'TORNILLO  '"), "1");
    // The sub-query's ORDER BY fixes the order in which group_concat sees the values.
    EXPECT_EQ(db.value("SELECT group_concat(IdArticulo) FROM (SELECT IdArticulo FROM MA_ARTICULOS "
                       "ORDER BY IdArticulo)"),
        "A1,a2");
    // The declared length is enforced by a named check.
    const QString err
        = db.run("INSERT INTO MA_ARTICULOS (IdArticulo) VALUES ('12345678901234567890123456')");
    // 26 characters exceed char(25), and the failing check is named len_<table>_<column>.
    EXPECT_TRUE(err.contains("len_MA_ARTICULOS_IdArticulo")) << err.toStdString();
    // Exactly 25 characters are still accepted, so the limit is inclusive.
    EXPECT_EQ(
        db.run("INSERT INTO MA_ARTICULOS (IdArticulo) VALUES ('1234567890123456789012345')"), "");
    // @@IDENTITY reads the key just given.
    EXPECT_EQ(db.query("SELECT @@IDENTITY AS ID"), QStringList { "3" });
}

// ID is an identity but only the third part of a composite key, so it cannot be the rowid; even
// so, it must number the rows 1 and 2.
TEST(DialectDdl, IdentityOutsideTheKeyIsFilledAfterTheInsert)
{
    Db db;
    ASSERT_EQ(db.run("CREATE TABLE AUX_MV_CPTE (Usuario varchar(50) NOT NULL, TC char(4) NOT NULL, "
                     "ID int IDENTITY(1,1) NOT NULL, Encabezado text NULL, "
                     "CONSTRAINT PK_AUX PRIMARY KEY (Usuario, TC, ID))"),
        "");
    ASSERT_EQ(db.run("INSERT INTO AUX_MV_CPTE (Usuario, TC) VALUES ('pc|ana', 'FC')"), "");
    ASSERT_EQ(
        db.run("INSERT INTO AUX_MV_CPTE (Usuario, TC, Encabezado) VALUES ('pc|ana', 'FC', 'x')"),
        "");
    EXPECT_EQ(db.rows("SELECT ID, Encabezado FROM AUX_MV_CPTE ORDER BY ID"),
        (QStringList { "1|NULL", "2|x" }));
    // With a FROM clause, @@IDENTITY is produced once per table row, each time giving the last
    // key, 2.
    EXPECT_EQ(db.query("SELECT @@IDENTITY AS ID FROM AUX_MV_CPTE"), (QStringList { "2", "2" }));
    // A second primary key on the same pair is refused.
    EXPECT_NE(db.run("INSERT INTO AUX_MV_CPTE (Usuario, TC, ID) VALUES ('pc|ana', 'FC', 2)"), "");
}

TEST(DialectDdl, IdentitySeedIsHonoured)
{
    Db db;
    // Seeds 100 and 500 must hold both when the identity is the primary key and when it is a plain
    // column. The two statements run in one call, separated by a newline.
    ASSERT_EQ(db.run("CREATE TABLE T1 (Id int IDENTITY(100,1) PRIMARY KEY, v int)\n"
                     "CREATE TABLE T2 (v int, Nro int IDENTITY(500,1))"),
        "");
    // These inserts are not asserted themselves; the reads below show their effect.
    db.run("INSERT INTO T1 (v) VALUES (1)");
    db.run("INSERT INTO T2 (v) VALUES (1)");
    db.run("INSERT INTO T2 (v) VALUES (2)");
    EXPECT_EQ(db.value("SELECT Id FROM T1"), "100");
    // The step is 1, so the second row in T2 gets 501.
    EXPECT_EQ(db.rows("SELECT Nro FROM T2 ORDER BY v"), (QStringList { "500", "501" }));
}

TEST(DialectDdl, ViewsAndAlterTable)
{
    Db db;
    ASSERT_EQ(db.run("CREATE TABLE dbo.TA_FAMILIAS (IdFamilia char(10) NOT NULL PRIMARY KEY, "
                     "Descripcion varchar(40) NULL)"),
        "");
    ASSERT_EQ(db.run("INSERT INTO TA_FAMILIAS VALUES ('01', 'Ferretería')\n"
                     "INSERT INTO TA_FAMILIAS VALUES ('0101', 'Tornillos')"),
        "");
    // The view uses TOP 100 PERCENT, GETDATE, a WITH (NOLOCK) hint and an ORDER BY, and it must
    // still be created and read like a table.
    ASSERT_EQ(
        db.run(
            "CREATE VIEW dbo.V_TA_FAMILIAS AS SELECT TOP 100 PERCENT IdFamilia, "
            "Descripcion, GETDATE() AS Hoy FROM dbo.TA_FAMILIAS WITH (NOLOCK) ORDER BY IdFamilia"),
        "");
    // The view is stored without the program's own functions.
    EXPECT_FALSE(
        db.value("SELECT sql FROM sqlite_master WHERE name = 'V_TA_FAMILIAS'").contains("getdate"));
    EXPECT_EQ(db.rows("SELECT IdFamilia FROM V_TA_FAMILIAS"), (QStringList { "01", "0101" }));
    // The view's columns keep the collation.
    EXPECT_EQ(db.value("SELECT count(*) FROM V_TA_FAMILIAS WHERE Descripcion = 'FERRETERÍA'"), "1");
    // Literals in a view compare as in queries, also against a function result.
    ASSERT_EQ(db.run("CREATE VIEW V_FERR AS SELECT IdFamilia FROM TA_FAMILIAS WHERE "
                     "LTRIM(RTRIM(Descripcion)) = 'FERRETERÍA '"),
        "");
    // The trimmed 'Ferretería' equals 'FERRETERÍA ' only if case, including that of the accented
    // Í, and the trailing blank are both ignored.
    EXPECT_EQ(db.rows("SELECT IdFamilia FROM V_FERR"), QStringList { "01" });

    // The statement a column check writes.
    ASSERT_EQ(db.run("ALTER TABLE dbo.TA_FAMILIAS ADD Activo bit Not Null  CONSTRAINT "
                     "DF_TA_FAMILIAS_Activo DEFAULT (0)"),
        "");
    ASSERT_EQ(db.run("ALTER TABLE TA_FAMILIAS ADD Nota varchar(5) NULL"), "");
    // Existing rows take the new default 0 for Activo and NULL for Nota.
    EXPECT_EQ(db.rows("SELECT Activo, Nota FROM TA_FAMILIAS ORDER BY IdFamilia"),
        (QStringList { "0|NULL", "0|NULL" }));
    // '123456' is six characters, one over varchar(5), so the added column gets a length check as
    // well.
    EXPECT_NE(db.run("UPDATE TA_FAMILIAS SET Nota = '123456'"), "");
    // Without a type the statement fails, as on SQL Server.
    EXPECT_THROW(ado::dialect::translate("ALTER TABLE dbo.TA_FAMILIAS ADD Campo  Null "), ErrorVB);
}

TEST(DialectDdl, DefinitionTexts)
{
    struct Case
    {
        const char *in, *out;
    } cases[] = {
        { "CREATE TABLE T (a varchar NULL)",
            R"(CREATE TABLE "T" ("a" VARCHAR NULL COLLATE SQLSERVER CONSTRAINT "len_T_a" CHECK (length("a") <= 1)))" },
        { "CREATE TABLE T (a nvarchar(max), b varbinary(max), c image)",
            R"(CREATE TABLE "T" ("a" NTEXT COLLATE SQLSERVER, "b" IMAGE, "c" IMAGE))" },
        { "CREATE TABLE T (a int NOT NULL CONSTRAINT PK_T PRIMARY KEY NONCLUSTERED, b decimal(18, "
          "2) NULL)",
            R"(CREATE TABLE "T" ("a" INT NOT NULL CONSTRAINT "PK_T" PRIMARY KEY, "b" DECIMAL(18,2) NULL))" },
        { "CREATE TABLE T (f datetime DEFAULT getdate())",
            R"(CREATE TABLE "T" ("f" DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f','now','localtime'))))" },
        { "CREATE TABLE [Mis Datos] ([Numero Asiento] int, [DEBE-HABER] char(1))",
            R"(CREATE TABLE "Mis Datos" ("Numero Asiento" INT, "DEBE-HABER" CHAR(1) COLLATE SQLSERVER CONSTRAINT "len_Mis Datos_DEBE-HABER" CHECK (length("DEBE-HABER") <= 1)))" },
    };
    // Each expected text spells out the translation. A varchar with no length is checked for
    // length 1. Text types get COLLATE SQLSERVER and a check, while INT, DECIMAL and IMAGE columns
    // get neither. NONCLUSTERED is dropped, and 'decimal(18, 2)' loses its blank. getdate()
    // becomes a local strftime with milliseconds. Bracketed names become double-quoted ones,
    // keeping spaces and hyphens, also inside the check name.
    for (const Case &c : cases)
        EXPECT_EQ(sqlOf(c.in), QString::fromUtf8(c.out)) << c.in;
}
