// Statements the program writes in the SQL Server dialect, translated and run on a small
// SQLite database; the rows they return (or leave behind) are checked.
#include "platform/runtime/clock.h"
#include "platform/runtime/errorvb.h"
#include "tests/platform/ado/dialect/dialect_test_util.h"

using dialect_test::Db;

namespace {

// Schema in the SQL Server dialect, created through the translator.
const char *const kSchema = R"(
CREATE TABLE dbo.Control_Acceso (ID int IDENTITY(1,1) NOT NULL PRIMARY KEY, Usuario varchar(50) NULL)
CREATE TABLE dbo.V_TA_FAMILIAS (IdFamilia char(10) NOT NULL, Descripcion varchar(40) NULL)
CREATE TABLE dbo.ma_destinatarios (Nombre varchar(40), Domicilio varchar(40), Cliente char(6), Codigo char(3), Sucursal char(2))
CREATE TABLE dbo.stk_despachos (NroLote varchar(20) NULL, Cantidad int NULL)
CREATE TABLE dbo.TA_USUARIOS (Nombre varchar(30) NOT NULL, unegocio varchar(5) NULL)
CREATE TABLE dbo.TA_CONFIGURACION (CLAVE varchar(50) NOT NULL PRIMARY KEY, VALOR varchar(255) NULL, valoraux varchar(255) NULL)
CREATE TABLE dbo.VT_PROVEEDORES (CODIGO char(6) NOT NULL, RAZON_SOCIAL varchar(60) NULL, Dada_De_Baja bit NOT NULL DEFAULT (0))
CREATE TABLE dbo.V_MA_ARTICULOS (IdArticulo char(25) NOT NULL, Descripcion varchar(60), IdFamilia char(10), Pesable bit, talledefault varchar(5), idrubro varchar(5))
CREATE TABLE dbo.V_MV_CPTE (TC char(4), IDCOMPROBANTE char(13), IDCOMPLEMENTO int, unegocio varchar(5), FECHA datetime)
CREATE TABLE dbo.V_MV_CpteInsumos (ID int IDENTITY(1,1) PRIMARY KEY, TC char(4), IDCOMPROBANTE char(13), IDCOMPLEMENTO int, IDARTICULO char(25), DESCRIPCION varchar(60), CANTIDAD money, Cantidadpreparada money, CANTIDADAFACTURAR money, IMPORTE_S_IVA money, IMPORTE money)
CREATE TABLE dbo.Aux_MV_Cpte (ID int IDENTITY(1,1) NOT NULL, Usuario varchar(100) NOT NULL, TC char(4), IdComprobante char(13), IdComplemento int, Tipo varchar(2), Seccion varchar(60), Encabezado text, IMPORTEENLETRAS varchar(250), CONSTRAINT PK_Aux_MV_Cpte PRIMARY KEY CLUSTERED (ID))
CREATE TABLE dbo.AUX_MV_CPTEQR (TC char(4), IDCOMPROBANTE char(13), Usuario varchar(100), QR image)
CREATE TABLE dbo.mv_asientos (tc char(4), sucursal char(4), numero char(8), letra char(1), cuenta varchar(20), importe money, mediodepago varchar(10) NULL, [DEBE-HABER] char(1), [Numero Asiento] int)
CREATE TABLE dbo.ma_cuentas (codigo varchar(20) NOT NULL, DESCRIPCION varchar(60))
CREATE TABLE dbo.T (A int)
)";

// Rows for the schema above, also in the SQL Server dialect: an empty family code, a lot number
// with leading and trailing blanks, and two configuration keys that differ in one character.
const char *const kData = R"(
INSERT INTO Control_Acceso (Usuario) VALUES ('ana')
INSERT INTO Control_Acceso (Usuario) VALUES ('luis')
INSERT INTO V_TA_FAMILIAS VALUES ('01', N'Ferretería')
INSERT INTO V_TA_FAMILIAS VALUES ('0101', 'Tornillos')
INSERT INTO V_TA_FAMILIAS VALUES ('0102', 'Tuercas')
INSERT INTO V_TA_FAMILIAS VALUES ('02', 'Pinturas')
INSERT INTO V_TA_FAMILIAS VALUES ('', 'sin familia')
INSERT INTO ma_destinatarios VALUES (N'Peña Hnos', 'Mitre 10', 'C00001', '001', '01')
INSERT INTO ma_destinatarios VALUES (N'Gómez', 'Sarmiento 5', 'C00002', '002', '01')
INSERT INTO stk_despachos VALUES (' L-01  ', 5)
INSERT INTO stk_despachos VALUES ('L-02', 3)
INSERT INTO TA_USUARIOS VALUES ('Ana', 'UN1')
INSERT INTO TA_USUARIOS VALUES ('Luis', 'UN2')
INSERT INTO TA_CONFIGURACION VALUES ('USA_STK', 'SI', 'x')
INSERT INTO TA_CONFIGURACION VALUES ('NPS_IMPRESION_1', 'A', NULL)
INSERT INTO TA_CONFIGURACION VALUES ('NPSXIMPRESION_2', 'B', NULL)
INSERT INTO VT_PROVEEDORES (CODIGO, RAZON_SOCIAL) VALUES ('P00002', 'Bulonera Sur')
INSERT INTO VT_PROVEEDORES (CODIGO, RAZON_SOCIAL) VALUES ('P00001', 'Aceros SA')
INSERT INTO VT_PROVEEDORES VALUES ('P00003', 'De baja', 1)
INSERT INTO V_MA_ARTICULOS VALUES ('0001', 'Tornillo', '0101', 0, 'C', 'R1')
INSERT INTO V_MA_ARTICULOS VALUES ('1002', 'Tuerca', '0102', 1, 'B', 'R1')
INSERT INTO V_MA_ARTICULOS VALUES ('2003', 'Pintura', '02', 0, 'CB', 'R2')
INSERT INTO V_MV_CPTE VALUES ('FC', '000100001234A', 0, 'UN1', '2021-03-05 10:20:30')
INSERT INTO V_MV_CPTE VALUES ('NP', '000200000007X', 0, 'UN2', '2021-04-01 00:00:00')
INSERT INTO V_MV_CpteInsumos (TC, IDCOMPROBANTE, IDCOMPLEMENTO, IDARTICULO, DESCRIPCION, CANTIDAD, Cantidadpreparada, CANTIDADAFACTURAR, IMPORTE_S_IVA, IMPORTE) VALUES ('FC', '000100001234A', 0, '0001', 'Tornillo', 10, 4, 0, 100, 121)
INSERT INTO V_MV_CpteInsumos (TC, IDCOMPROBANTE, IDCOMPLEMENTO, IDARTICULO, DESCRIPCION, CANTIDAD, Cantidadpreparada, CANTIDADAFACTURAR, IMPORTE_S_IVA, IMPORTE) VALUES ('FC', '000100001234A', 0, '2003', 'Pintura', 1, 0, 1, 50, 60.5)
INSERT INTO mv_asientos VALUES ('RC', '0001', '00000012', 'X', '1.1.01', 150.25, 'EF', 'D', 7)
INSERT INTO mv_asientos VALUES ('RC', '0001', '00000012', 'X', '2.1.01', 150.25, NULL, 'H', 7)
INSERT INTO ma_cuentas VALUES ('1.1.01', 'Caja')
INSERT INTO ma_cuentas VALUES ('2.1.01', 'Deudores')
)";

// Each test gets a new fixture, so schema and data are created afresh each time, the data in a
// second script run after the schema.
class DialectStatements : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each script holds many statements, one per line, run by a single call.
        ASSERT_EQ(db.run(QString::fromUtf8(kSchema)), "");
        ASSERT_EQ(db.run(QString::fromUtf8(kData)), "");
    }
    // The database that SetUp fills and each test reads.
    Db db;
};

// One row of the table-driven test below.
struct Case
{
    // Label shown through SCOPED_TRACE when the case fails.
    const char *construct;
    const char *statement; // as the program writes it
    const char *check; // SQLite query read afterwards; null: the statement's own rows
    // The result rows, each with its columns joined by '|'; an empty list means no rows.
    QStringList expected;
};

} // namespace

// Each case names one dialect construct and the rows it must give.
TEST_F(DialectStatements, EveryConstructTranslatesAndRuns)
{
    // 'C00001' + '001' + '01' joins to 'C0000100101'. ltrim(rtrim(' L-01  ')) equals 'l-01 ',
    // while the returned row keeps its blanks. 'NPS_IMPRESION_%' also matches NPSXIMPRESION_2
    // because _ stands for any character. CHARINDEX('0', '000100001234A', 4) skips the first three
    // zeros and finds position 5. TOP 2 after GROUP BY drops family 02.
    const Case cases[] = {
        { "TOP n, with(nolock)", "Select TOP 1 * from Control_Acceso  with(nolock) ", nullptr,
            { "1|ana" } },
        { "TOP 100 PERCENT, TOP 1 in a sub-query, [name], dbo., Len/LTrim/RTrim",
            "SELECT     TOP 100 PERCENT IdFamilia, Descripcion, (SELECT     TOP 1 idfamilia FROM "
            "v_ta_familias a   Where a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) "
            "< Len(LTrim(RTrim(b.IdFamilia))))  ORDER BY idfamilia DESC) AS [relative] FROM "
            "dbo.V_TA_FAMILIAS b Where IdFamilia<>'' ORDER BY IdFamilia",
            nullptr,
            // the empty code is excluded as a row but, being shorter, is the parent of "01"
            { "01|Ferretería|", "0101|Tornillos|01", "0102|Tuercas|01", "02|Pinturas|" } },
        { "text + of columns, LIKE without case for all letters",
            "SELECT  Nombre, Domicilio, Cliente + Codigo + Sucursal AS Id From ma_destinatarios "
            "WHERE Nombre LIKE '%PEÑ%'  ",
            nullptr, { "Peña Hnos|Mitre 10|C0000100101" } },
        { "trailing blanks ignored in a comparison with a function result",
            " select * from stk_despachos where ltrim(rtrim(NroLote)) = 'l-01 '", nullptr,
            { " L-01  |5" } },
        { "TOP 1 with a trimmed key, case-insensitive",
            "SELECT TOP 1 * FROM TA_USUARIOS with(nolock)  WHERE LTRIM(RTRIM(Nombre)) ='ANA' ",
            nullptr, { "Ana|UN1" } },
        { "configuration read",
            "SELECT VALOR, valoraux FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = 'usa_stk'",
            nullptr, { "SI|x" } },
        { "LIKE with _ and %", "SELECT * FROM TA_CONFIGURACION WHERE CLAVE LIKE 'NPS_IMPRESION_%'",
            "SELECT CLAVE FROM TA_CONFIGURACION WHERE CLAVE LIKE 'NPS_IMPRESION_%' ORDER BY CLAVE",
            { "NPS_IMPRESION_1", "NPSXIMPRESION_2" } },
        { "lookup with TOP, ORDER BY and a bit condition",
            "SELECT TOP 1000 CODIGO,RAZON_SOCIAL FROM VT_PROVEEDORES  with(nolock)  WHERE "
            "Dada_De_Baja = 0 ORDER BY CODIGO",
            nullptr, { "P00001|Aceros SA", "P00002|Bulonera Sur" } },
        { "substring, minimum with NOLOCK",
            "SELECT MIN(IdArticulo) AS MENOR FROM V_MA_ARTICULOS  with(nolock)  WHERE "
            "substring(ltrim(idarticulo),1,1)<>'0'",
            nullptr, { "1002" } },
        { "search-as-you-type lookup",
            "SELECT top 1000 IdArticulo,Descripcion FROM V_MA_ARTICULOS  with(nolock)  WHERE "
            "IdArticulo LIKE '00%' ",
            nullptr, { "0001|Tornillo" } },
        { "TOP with GROUP BY",
            "SELECT TOP 2 IdFamilia, COUNT(*) FROM V_MA_ARTICULOS GROUP BY IdFamilia ORDER BY "
            "IdFamilia",
            nullptr, { "0101|1", "0102|1" } },
        { "TOP with a sub-query condition",
            "SELECT TOP 1 IdArticulo FROM V_MA_ARTICULOS WHERE IdFamilia IN (SELECT IdFamilia "
            "FROM V_TA_FAMILIAS WHERE Descripcion LIKE 't%') ORDER BY IdArticulo DESC",
            nullptr, { "1002" } },
        { "WITH(NOLOCK) in capitals",
            "SELECT * FROM V_MV_CPTE WITH(NOLOCK) WHERE TC = 'FC' AND IDCOMPROBANTE = "
            "'000100001234A'",
            nullptr, { "FC|000100001234A|0|UN1|2021-03-05 10:20:30" } },
        { "CONVERT(NVARCHAR, date, 103), CHARINDEX, SUBSTRING, ISNULL",
            "SELECT CONVERT(NVARCHAR, FECHA, 103), CHARINDEX('0', IDCOMPROBANTE, 4), "
            "SUBSTRING(IDCOMPROBANTE,1,4), ISNULL(NULL,0) FROM V_MV_CPTE WHERE TC = 'fc'",
            nullptr, { "05/03/2021|5|0001|0" } },
        { "dbo. in qualified column names, LEFT OUTER JOIN",
            "SELECT V_MV_CpteInsumos.IDARTICULO,V_MV_CpteInsumos.DESCRIPCION,V_MV_CpteInsumos."
            "CANTIDAD,V_MV_CpteInsumos.Cantidadpreparada,V_MV_CpteInsumos.CANTIDADAFACTURAR, "
            "V_MV_CpteInsumos.IMPORTE_S_IVA, V_MV_CpteInsumos.IMPORTE, v_ma_articulos.Pesable, "
            "v_ma_articulos.talledefault FROM V_MV_CPTEINSUMOS LEFT OUTER JOIN dbo.V_MA_ARTICULOS "
            "ON dbo.V_MV_CpteInsumos.IDARTICULO = dbo.V_MA_ARTICULOS.IDARTICULO WHERE TC = 'FC' "
            "AND IDCOMPROBANTE = '000100001234A' ORDER BY V_MV_CpteInsumos.ID",
            nullptr, { "0001|Tornillo|10|4|0|100|121|0|C", "2003|Pintura|1|0|1|50|60.5|0|CB" } },
        { "LEFT JOIN with aliases",
            "SELECT a.TC,a.IDCOMPROBANTE,a.unegocio,b.IDARTICULO,b.descripcion, c.idrubro  from "
            "V_MV_Cpte a LEFT JOIN V_MV_CpteInsumos b on a.TC=b.TC and a.IDCOMPROBANTE = "
            "b.IDCOMPROBANTE and a.IDCOMPLEMENTO = b.IDCOMPLEMENTO  LEFT JOIN V_MA_ARTICULOS c ON "
            "b.IDARTICULO=c.IDARTICULO WHERE a.TC='FC' and a.IDCOMPROBANTE='000100001234A'  and  "
            "c.idrubro = 'r2'",
            nullptr, { "FC|000100001234A|UN1|2003|Pintura|R2" } },
        { "[DEBE-HABER], IS NULL",
            "Select cuenta,importe, mediodepago, [DEBE-HABER], DESCRIPCION  from mv_asientos "
            "INNER JOIN ma_cuentas on cuenta = codigo where tc = 'RC' and sucursal = '0001' and "
            "numero = '00000012' and letra = 'X'  and not MedioDePago is null",
            nullptr, { "1.1.01|150.25|EF|D|Caja" } },
        { "INSERT with a quoted number into an int column",
            "INSERT INTO Aux_MV_Cpte (Usuario, TC , IdComprobante , IdComplemento , Tipo , "
            "Seccion) VALUES ('PC1|ana','FC','000100001234A','0','M','Insumos')",
            "SELECT ID, Usuario, IdComplemento, typeof(IdComplemento), Tipo FROM Aux_MV_Cpte",
            { "1|PC1|ana|0|integer|M" } },
        { "TOP 0 for an empty updatable recordset", "SELECT TOP 0 * FROM AUX_MV_CPTEQR", nullptr,
            {} },
        { "DELETE without FROM",
            "DELETE AUX_MV_CPTEQR WHERE TC = 'FC' AND IDCOMPROBANTE = '000100001234A'",
            "SELECT count(*) FROM AUX_MV_CPTEQR", { "0" } },
    };
    // LIKE 't%' matches 'Tornillos' and 'Tuercas', so the DESC TOP 1 picks article 1002. 'not
    // MedioDePago is null' keeps only the EF line. The quoted '0' for IdComplemento is stored as
    // an integer, as typeof shows.
    for (const Case &c : cases) {
        // SCOPED_TRACE adds the construct's label to every failure in this iteration.
        SCOPED_TRACE(c.construct);
        const QString statement = QString::fromUtf8(c.statement);
        QStringList got;
        // A statement with a check is run for its effect, and the check is then read with plain
        // rows; otherwise the statement's own result is compared.
        if (c.check) {
            // A failure here ends the whole test, not only this case.
            ASSERT_EQ(db.run(statement), "") << c.statement;
            got = db.rows(QString::fromUtf8(c.check));
        } else {
            // query takes the statement in the dialect and returns its rows in the same '|' form.
            got = db.query(statement);
        }
        // The translated SQL is printed on a mismatch.
        EXPECT_EQ(got, c.expected) << dialect_test::sqlOf(statement).toStdString();
    }
}

TEST_F(DialectStatements, VoucherRowsWithIdentityUpdatesAndConditionalInsert)
{
    // IdComplemento is given as the text '0', and Tipo and Encabezado as empty texts.
    const QString title = QStringLiteral(
        "INSERT INTO Aux_MV_Cpte (Usuario,TC,IdComprobante,IdComplemento,Tipo,Encabezado ) "
        "VALUES ('PC1|ana','FC','000100001234A','0','','')");
    ASSERT_EQ(db.run(title), "");
    // Running the same insert twice gives IDs 1 and 2.
    ASSERT_EQ(db.run(title), "");
    // @@IDENTITY with a FROM clause repeats the last key once per row.
    EXPECT_EQ(db.query("SELECT @@IDENTITY AS ID FROM AUX_MV_CPTE"), (QStringList { "2", "2" }));

    // 'pc1|ANA' matches 'PC1|ana' regardless of case, and IDCOMPLEMENTO = 0 matches the stored
    // '0', so both rows are updated.
    ASSERT_EQ(db.run("UPDATE AUX_MV_CPTE SET IMPORTEENLETRAS = ' CIEN PESOS' WHERE USUARIO = "
                     "'pc1|ANA' AND TC = 'FC' AND IDCOMPROBANTE = '000100001234A' AND "
                     "IDCOMPLEMENTO = 0"),
        "");
    // The leading blank of ' CIEN PESOS' is kept and compared.
    EXPECT_EQ(
        db.value("SELECT count(*) FROM Aux_MV_Cpte WHERE IMPORTEENLETRAS = ' CIEN PESOS'"), "2");

    // IF NOT EXISTS and the INSERT form one statement; the insert runs only while no XX row for
    // 'Despacho 7' exists.
    const QString xx = QStringLiteral(
        "if not exists(select Usuario,TC,IdComprobante,IdComplemento,Tipo,SECCION from "
        "Aux_MV_Cpte where Usuario = 'PC1|ana' and TC = 'FC' and IdComprobante = "
        "'000100001234A' and IdComplemento = '0' and Tipo = 'XX' and SECCION = 'Despacho 7') "
        " INSERT INTO Aux_MV_Cpte(Usuario,TC,IdComprobante,IdComplemento,Tipo,SECCION) VALUES "
        "('PC1|ana','FC','000100001234A','0','XX','Despacho 7')");
    ASSERT_EQ(db.run(xx), "");
    // The second run finds the row from the first and inserts nothing, so the count stays 1.
    ASSERT_EQ(db.run(xx), "");
    EXPECT_EQ(db.value("SELECT count(*) FROM Aux_MV_Cpte WHERE Tipo = 'XX'"), "1");

    // DELETE without FROM; the trailing blank of 'PC1|ana ' is ignored, so all three rows match.
    ASSERT_EQ(db.run("DELETE Aux_MV_Cpte where USUARIO = 'PC1|ana' "), "");
    // A count of 0 shows the XX row was deleted too.
    EXPECT_EQ(db.value("SELECT count(*) FROM Aux_MV_Cpte"), "0");
}

TEST_F(DialectStatements, ServerDateUsesTheClock)
{
    // While clock lives, getDate must return exactly this instant, milliseconds included.
    rt::ScopedClock clock(QDateTime(QDate(2021, 3, 5), QTime(10, 20, 30, 250)));
    EXPECT_EQ(db.query("select  getDate() as fecha"), QStringList { "2021-03-05 10:20:30.250" });
}

// Scripts framed by transaction statements, with their statements separated in three different
// ways.
TEST_F(DialectStatements, TransactionScripts)
{
    // CR LF with a GO line, and bare CR separators.
    ASSERT_EQ(
        db.run("BEGIN TRANSACTION\r\nINSERT INTO T VALUES (1)\r\nGO\r\nCOMMIT TRANSACTION"), "");
    // A bare CR also separates statements.
    ASSERT_EQ(db.run("BEGIN TRANSACTION\rINSERT INTO T VALUES (2)\rCOMMIT TRANSACTION"), "");
    // BEGIN TRAN and ROLLBACK TRAN are the short forms; the rollback discards the row with 3.
    ASSERT_EQ(db.run("BEGIN TRAN\nINSERT INTO T VALUES (3)\nROLLBACK TRAN"), "");
    // Only the committed values 1 and 2 remain.
    EXPECT_EQ(db.rows("SELECT A FROM T ORDER BY A"), (QStringList { "1", "2" }));
}
