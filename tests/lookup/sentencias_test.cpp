// The lookup class's statements, blanks exact, each run on the demo database; the F5 search
// statements and the reading of SELECT statements.
#include "db/db_dll.h"
#include "lookup/lib_clscons3.h"
#include "lookup/mascaras.h"
#include "lookup/sentencias.h"
#include "lookup/sql_texto.h"
#include "platform/ado/recordset.h"
#include "tests/lookup/consulta_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>

using consultas::armarSentencia;

namespace {

// Runs each built statement on the demo database and checks the exact text, spaces included, that
// armarSentencia produces.
class SentenciasTest : public ConsultaDemoTest
{
protected:
    void SetUp() override
    {
        ConsultaDemoTest::SetUp();
        // The mask file sits in the demo folder. The same path goes to gConsulta(), so tests that
        // call ConsultaSearch read the masks that mascara() writes.
        m_mascaras = QDir(demo().folder()).filePath(QStringLiteral("consultas.vlx"));
        gConsulta().gRutaMascaraConsultas = m_mascaras;
    }

    // Builds the statement as ConsultaSearch does and checks that the database runs it.
    QString armar(const QString &sql, QString campo = {}, QString where = {},
        const QString &opcional = {}, bool mascaras = false)
    {
        // armarSentencia takes `campo` and `where` by reference and may rewrite them. Copies are
        // kept in m_campo and m_where so tests can check what the build turned them into.
        const consultas::Armado a
            = armarSentencia(sql, campo, where, opcional, mascaras, m_mascaras);
        m_campo = campo;
        m_where = where;
        // When the build decides no dialog is shown, nothing is run, and this marker string is
        // returned instead.
        if (!a.mostrar)
            return QStringLiteral("<sin dialogo>");
        QString s = a.sentencia;
        RecordsetPtr rs;
        // Opening the recordset proves the database accepts the statement. A failure shows the
        // statement text in the message.
        gDB().AbrirRecordset(s, rs);
        EXPECT_TRUE(rs && rs->State() == ado::adStateOpen) << qPrintable(a.sentencia);
        gDB().CierraRecordset(rs);
        return a.sentencia;
    }
    void mascara(const QString &tabla, const QString &campos, const QString &extra = {})
    {
        // Appends one mask record of type "T": the table, the '|'-separated field list, and an
        // optional extra condition.
        consultas::agregarMascaras(m_mascaras, { { QStringLiteral("T"), tabla, campos, extra } });
    }
    void topConsArt(const char *valor)
    {
        // A null `valor` deletes the TopConsArt key, so the missing-key case can be tested; any
        // other value is written as given.
        if (valor)
            demo().execute(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '%1' WHERE "
                                          "CLAVE = 'TopConsArt'")
                               .arg(QLatin1String(valor)));
        else
            demo().execute(
                QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'TopConsArt'"));
    }

    QString m_mascaras;
    QString m_campo;
    QString m_where;
};

} // namespace

TEST_F(SentenciasTest, BuiltFromTheTablesColumnsWithoutMasks)
{
    // TA_PRUEBA has four columns, but only DESCRIPCION and CODIGO are selected. The requested
    // field OTRA is not a column, so `campo` becomes DESCRIPCION.
    demo().execute(QStringLiteral("CREATE TABLE TA_PRUEBA (ID int, CODIGO char(4), "
                                  "DESCRIPCION varchar(30), FECHAHORA_GRABACION datetime)"));
    EXPECT_EQ(armar(QStringLiteral("TA_PRUEBA"), QStringLiteral("OTRA")),
        QStringLiteral("SELECT TOP 1000 DESCRIPCION,CODIGO FROM TA_PRUEBA  ORDER BY DESCRIPCION"));
    EXPECT_EQ(m_campo, QStringLiteral("DESCRIPCION"));
    EXPECT_EQ(armar(QStringLiteral("V_TA_RUBROS")),
        QStringLiteral(
            "SELECT TOP 1000 DESCRIPCION,IDRUBRO FROM V_TA_RUBROS  ORDER BY DESCRIPCION"));
    // Here the selected names keep their case (Descripcion, IdDeposito), while ORDER BY and
    // `campo` use IDDEPOSITO in upper case.
    EXPECT_EQ(armar(QStringLiteral("V_TA_DEPOSITO")),
        QStringLiteral("SELECT TOP 1000 Descripcion,IdDeposito,UnidadNegocio FROM V_TA_DEPOSITO  "
                       "ORDER BY IDDEPOSITO"));
    EXPECT_EQ(m_campo, QStringLiteral("IDDEPOSITO"));
    // A condition goes after WHERE, wrapped; an optional statement is used unchanged.
    EXPECT_EQ(armar(QStringLiteral("V_TA_RUBROS"), {}, QStringLiteral("IDRUBRO <> '   9'")),
        QStringLiteral("SELECT TOP 1000 DESCRIPCION,IDRUBRO FROM V_TA_RUBROS WHERE   (IDRUBRO <> "
                       "'   9')  ORDER BY DESCRIPCION"));
    EXPECT_EQ(m_where, QStringLiteral(" (IDRUBRO <> '   9') "));
    EXPECT_EQ(
        armar(QStringLiteral("V_TA_RUBROS"), {}, {}, QStringLiteral("SELECT * FROM TA_RUBROS")),
        QStringLiteral("SELECT * FROM TA_RUBROS"));
}

TEST_F(SentenciasTest, BuiltFromAMask)
{
    // Each mask lists its fields between '|' separators; the first field becomes the ORDER BY.
    mascara(QStringLiteral("VT_PROVEEDORES"), QStringLiteral("|CODIGO|RAZON_SOCIAL|"));
    mascara(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("|DESCRIPCION|IDARTICULO|"));
    mascara(QStringLiteral("VT_CLIENTES"), QStringLiteral("|RAZON_SOCIAL|CODIGO|"),
        QStringLiteral("CONTACTO IS NOT NULL"));
    mascara(QStringLiteral("MA_CUENTAS"), QStringLiteral("|DESCRIPCION|"));
    // With masks on, the statement gains with(nolock), and VT_PROVEEDORES gets the condition
    // Dada_De_Baja = 0 when the caller gives none.
    EXPECT_EQ(armar(QStringLiteral("VT_PROVEEDORES"), {}, {}, {}, true),
        QStringLiteral("SELECT TOP 1000 CODIGO,RAZON_SOCIAL FROM VT_PROVEEDORES  with(nolock)  "
                       "WHERE Dada_De_Baja = 0 ORDER BY CODIGO"));
    EXPECT_EQ(m_campo, QStringLiteral("CODIGO"));
    EXPECT_EQ(
        armar(QStringLiteral("V_MA_ARTICULOS"), {}, QStringLiteral("IDRUBRO = '   1'"), {}, true),
        QStringLiteral("SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  "
                       "WHERE  (IDRUBRO = '   1')  ORDER BY DESCRIPCION"));
    EXPECT_EQ(armar(QStringLiteral("V_MA_ARTICULOS"), {}, {}, {}, true),
        QStringLiteral("SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  "
                       "WHERE SUSPENDIDO = 0 ORDER BY DESCRIPCION"));
    // The mask's own condition wins over Where and the default.
    EXPECT_EQ(armar(QStringLiteral("vt_clientes"), {}, QStringLiteral("X = 1"), {}, true),
        QStringLiteral("SELECT TOP 1000 RAZON_SOCIAL,CODIGO FROM vt_clientes  with(nolock)  "
                       "WHERE CONTACTO IS NOT NULL ORDER BY RAZON_SOCIAL"));
    // A one-column mask needs a search column: without one, the message and no dialog.
    testsupport::dialogs().expectMsgBox(
        QStringLiteral("Debe configurar la consulta para esta tabla"),
        QStringLiteral("Aviso al operador"), ui::OK);
    EXPECT_EQ(
        armar(QStringLiteral("MA_CUENTAS"), {}, {}, {}, true), QStringLiteral("<sin dialogo>"));
    EXPECT_EQ(testsupport::dialogs().shown().last().style, int(ui::Information));
    // Given a search column, the one-column mask builds and orders by CODIGO, even though CODIGO
    // is not in the select list.
    EXPECT_EQ(armar(QStringLiteral("MA_CUENTAS"), QStringLiteral("CODIGO"), {}, {}, true),
        QStringLiteral(
            "SELECT TOP 1000 DESCRIPCION FROM MA_CUENTAS  with(nolock)  ORDER BY CODIGO"));
    // A table without a mask record is built from its columns.
    EXPECT_EQ(armar(QStringLiteral("V_TA_RUBROS"), {}, {}, {}, true),
        QStringLiteral(
            "SELECT TOP 1000 DESCRIPCION,IDRUBRO FROM V_TA_RUBROS  ORDER BY DESCRIPCION"));
}

TEST_F(SentenciasTest, MasksOnWithoutTheFileBuildFromTheColumns)
{
    // No mask is written in this test, so with masks on the statement is built from the view's
    // columns, as it is without masks.
    EXPECT_EQ(armar(QStringLiteral("V_TA_RUBROS"), {}, {}, {}, true),
        QStringLiteral(
            "SELECT TOP 1000 DESCRIPCION,IDRUBRO FROM V_TA_RUBROS  ORDER BY DESCRIPCION"));
}

TEST_F(SentenciasTest, RowLimitFromTheConfiguration)
{
    const struct
    {
        const char *valor;
        const char *top;
    } casos[] = { { "0", "1000" }, { "", "1000" }, { "50", "50" }, { "49.6", "50" },
        { "3000000000", "2147483647" }, { "1e30", "2147483647" }, { nullptr, "1000" } };
    for (const auto &c : casos) {
        topConsArt(c.valor);
        EXPECT_EQ(armar(QStringLiteral("V_TA_RUBROS")),
            QStringLiteral(
                "SELECT TOP %1 DESCRIPCION,IDRUBRO FROM V_TA_RUBROS  ORDER BY DESCRIPCION")
                .arg(QLatin1String(c.top)))
            << (c.valor ? c.valor : "(missing)");
    }
    // A given SELECT gets no TOP.
    EXPECT_EQ(armar(QStringLiteral("SELECT IDRUBRO FROM V_TA_RUBROS")),
        QStringLiteral("SELECT IDRUBRO FROM V_TA_RUBROS"));
}

TEST_F(SentenciasTest, GivenStatements)
{
    // In a given statement, V_MA_ARTICULOS becomes VT_MA_ARTICULOS. Lower-case names are matched
    // too, and a suffix such as _1 is kept.
    EXPECT_EQ(
        armar(QStringLiteral("SELECT IdArticulo,DESCRIPCION,CUENTAPROVEEDOR AS PROVEEDOR FROM "
                             "V_MA_ARTICULOS ORDER BY IdArticulo")),
        QStringLiteral("SELECT IdArticulo,DESCRIPCION,CUENTAPROVEEDOR AS PROVEEDOR FROM "
                       "VT_MA_ARTICULOS ORDER BY IdArticulo"));
    EXPECT_EQ(armar(QStringLiteral("select * from v_ma_articulos_1")),
        QStringLiteral("select * from VT_MA_ARTICULOS_1"));
    EXPECT_EQ(
        armar(QStringLiteral("SELECT * FROM VT_CLIENTES"), {}, QStringLiteral("Dada_De_Baja=0")),
        QStringLiteral("SELECT * FROM VT_CLIENTES WHERE  (Dada_De_Baja=0) "));
    EXPECT_EQ(m_where, QStringLiteral(" WHERE  (Dada_De_Baja=0) "));
    EXPECT_EQ(
        armar(QStringLiteral("SELECT * FROM VT_CLIENTES"), {}, QStringLiteral("(Dada_De_Baja=0)")),
        QStringLiteral("SELECT * FROM VT_CLIENTES WHERE (Dada_De_Baja=0)"));
    EXPECT_EQ(m_where, QStringLiteral(" WHERE (Dada_De_Baja=0)"));
    // A condition that already holds WHERE, or a blank one, comes back as wrapped.
    for (const char *w : { "where X=1", "  " }) {
        QString campo, where = QLatin1String(w);
        armarSentencia(QStringLiteral("SELECT * FROM T"), campo, where, {}, false, m_mascaras);
        // Such a condition comes back through `where` as " (where X=1) ", and a blank one comes
        // back unchanged.
        EXPECT_EQ(where, QLatin1String(*w == 'w' ? " (where X=1) " : "  "));
    }
    // When the statement already has its own WHERE, the condition "1" is appended after " AND " as
    // it stands, without parentheses.
    EXPECT_EQ(armar(QStringLiteral("SELECT * FROM VT_CLIENTES WHERE CODIGO > '1'"), {},
                  QStringLiteral("1")),
        QStringLiteral("SELECT * FROM VT_CLIENTES WHERE CODIGO > '1' AND 1"));
    // The condition goes before the ORDER BY, joined with AND to the statement's own WHERE; a
    // WHERE inside a literal or a sub-query does not count.
    EXPECT_EQ(armar(QStringLiteral("SELECT CODIGO FROM VT_CLIENTES WHERE RAZON_SOCIAL <> 'where' "
                                   "ORDER BY CODIGO"),
                  {}, QStringLiteral("Dada_De_Baja=0")),
        QStringLiteral("SELECT CODIGO FROM VT_CLIENTES WHERE RAZON_SOCIAL <> 'where'  AND  "
                       "(Dada_De_Baja=0) ORDER BY CODIGO"));
    EXPECT_EQ(armar(QStringLiteral("SELECT CODIGO FROM VT_CLIENTES c WHERE EXISTS (SELECT 1 FROM "
                                   "MA_CONTACTOS WHERE CuentaRel = c.CODIGO) ORDER BY 1"),
                  {}, QStringLiteral("Dada_De_Baja=0")),
        QStringLiteral("SELECT CODIGO FROM VT_CLIENTES c WHERE EXISTS (SELECT 1 FROM MA_CONTACTOS "
                       "WHERE CuentaRel = c.CODIGO)  AND  (Dada_De_Baja=0) ORDER BY 1"));
    // With no WHERE, the condition goes in before ORDER BY.
    EXPECT_EQ(armar(QStringLiteral("SELECT CODIGO FROM VT_PROVEEDORES ORDER BY CODIGO"), {},
                  QStringLiteral("Dada_De_Baja=0")),
        QStringLiteral(
            "SELECT CODIGO FROM VT_PROVEEDORES  WHERE  (Dada_De_Baja=0) ORDER BY CODIGO"));
    // A table name holding the letters SELECT is taken for a statement.
    const consultas::Armado a = [&] {
        QString c, w;
        return armarSentencia(QStringLiteral("V_SELECTOS"), c, w, {}, true, m_mascaras);
    }();
    EXPECT_EQ(a.sentencia, QStringLiteral("V_SELECTOS"));
}

TEST_F(SentenciasTest, TheCallersConditionComesBackAsTheStatementUsedIt)
{
    QString where = QStringLiteral("Dada_De_Baja=0");
    // The picker is hidden at once; only the rewritten condition matters here.
    testsupport::dialogs().expectForm(
        QStringLiteral("Lib_FrmCons3"), [](QWidget *w) { w->hide(); });
    gConsulta().ConsultaSearch(
        QStringLiteral("SELECT CODIGO FROM VT_CLIENTES"), nullptr, {}, nullptr, &where);
    // The caller's condition comes back as the statement used it, WHERE included.
    EXPECT_EQ(where, QStringLiteral(" WHERE  (Dada_De_Baja=0) "));
}

TEST_F(SentenciasTest, AMaskRunsOnlyAsOneSelect)
{
    const struct
    {
        const char *campos;
        const char *extra;
        bool corre;
    } casos[] = {
        { "|DESCRIPCION|IDARTICULO|", "1=1; DELETE FROM MA_ARTICULOS; --", false },
        { "|DESCRIPCION|IDARTICULO|", "1=1 DELETE FROM MA_ARTICULOS", false },
        { "|DESCRIPCION|IDARTICULO|", "1=1; SELECT 1", false },
        { "|DESCRIPCION|IDARTICULO INTO COPIA|", "", false },
        { "|DESCRIPCION|IDARTICULO|", "1=1 /* ; DELETE FROM MA_ARTICULOS */", true },
        { "|DESCRIPCION|IDARTICULO|", "DESCRIPCION <> 'a; DELETE FROM MA_ARTICULOS'", true },
        { "|DESCRIPCION|IDARTICULO|", "SUSPENDIDO = 0", true },
    };
    // The article count is taken before any mask runs. Each case then checks it is unchanged, so
    // no case deleted rows.
    const QString articulos
        = demo().scalar(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS")).text();
    gConsulta().gUsarMascarasConsultas = true;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.extra);
        // The mask file is removed, so each case's mask is the only record for the table.
        QFile::remove(m_mascaras);
        mascara(QStringLiteral("V_MA_ARTICULOS"), QLatin1String(c.campos), QLatin1String(c.extra));
        // A valid mask opens the picker, which is hidden. An invalid one must show only the
        // message box, and no picker is expected.
        if (c.corre) {
            testsupport::dialogs().expectForm(
                QStringLiteral("Lib_FrmCons3"), [](QWidget *w) { w->hide(); });
        } else {
            // The message names the table and the mask file, and says the lookup will not open.
            testsupport::dialogs().expectMsgBox(
                QStringLiteral("La máscara de consulta de V_MA_ARTICULOS en consultas.vlx no "
                               "forma una sola consulta de lectura (SELECT). Corrija sus campos "
                               "o su condición; la consulta no se abre."),
                QStringLiteral("Aviso al Operador"), ui::OK);
        }
        gConsulta().ConsultaSearch(QStringLiteral("V_MA_ARTICULOS"));
        EXPECT_EQ(
            demo().scalar(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS")).text(), articulos);
    }
}

TEST(SentenciaLectura, OneSelectOutsideLiteralsAndComments)
{
    const struct
    {
        const char *sql;
        bool lectura;
    } casos[] = {
        { "SELECT * FROM T", true },
        { "  select top 5 A, [Update] FROM T WITH(NOLOCK) WHERE B = 'x; drop table t'", true },
        { "SELECT A FROM T; ", true },
        { "SELECT A FROM T -- ; DELETE FROM T", true },
        { "SELECT t.Open FROM T t", true },
        { "SELECT A FROM T WHERE EXISTS (SELECT 1 FROM U)", true },
        { "SELECT A FROM T; DELETE FROM T", false },
        { "SELECT A FROM T; SELECT B FROM U", false },
        { "SELECT A FROM T WHERE 1=1 DELETE FROM T", false },
        { "SELECT A FROM T WHERE 1=1 exec('x')", false },
        { "SELECT A INTO U FROM T", false },
        { "SELECT A FROM T WHERE 1=1; --", true },
        { "DELETE FROM T", false },
        { "WITH X AS (SELECT 1 A) SELECT A FROM X", false },
        { "'SELECT' A", false },
        { "SELECT A FROM T WHERE B = 'unclosed", false },
        { "", false },
        { "  -- nothing", false },
    };
    // A case passes only if there is a single SELECT. Semicolons, comments and quotes are judged
    // outside literals. A trailing semicolon, or one followed only by a comment, is allowed. INTO,
    // WITH, an unclosed quote, and empty or comment-only text are rejected.
    for (const auto &c : casos)
        EXPECT_EQ(consultas::esUnaLectura(QString::fromUtf8(c.sql)), c.lectura) << c.sql;
}

TEST(SentenciaF5, ConditionAndTail)
{
    using consultas::sentenciaF5;
    // Given false, the search is a prefix match, LTRIM(col) like 'abc%'. It is joined with " and "
    // to an existing WHERE, before the ORDER BY.
    EXPECT_EQ(sentenciaF5({ QStringLiteral("SELECT CODIGO,RAZON_SOCIAL FROM VT_PROVEEDORES  "
                                           "with(nolock)  WHERE Dada_De_Baja = 0 ORDER BY CODIGO "),
                  QStringLiteral("CODIGO"), QStringLiteral("abc"), false }),
        QStringLiteral("SELECT CODIGO,RAZON_SOCIAL FROM VT_PROVEEDORES  with(nolock)  WHERE "
                       "Dada_De_Baja = 0  and LTRIM(CODIGO) like 'abc%' ORDER BY CODIGO "));
    // Given true, the search is a contains match: each space becomes %, so "tubo cobre" gives
    // '%tubo%cobre%'. Without a WHERE, it is introduced with " where ".
    EXPECT_EQ(sentenciaF5({ QStringLiteral("SELECT * FROM T ORDER BY CODIGO "),
                  QStringLiteral("DESCRIPCION"), QStringLiteral("tubo cobre"), true }),
        QStringLiteral("SELECT * FROM T  where DESCRIPCION like '%tubo%cobre%' ORDER BY CODIGO "));
    // A quote in the typed text is doubled: d'angelo becomes 'd''angelo%'.
    EXPECT_EQ(sentenciaF5({ QStringLiteral("SELECT * FROM T"), QStringLiteral("NOMBRE"),
                  QStringLiteral("d'angelo"), false }),
        QStringLiteral("SELECT * FROM T where LTRIM(NOMBRE) like 'd''angelo%' "));
    // Both clauses stay together in the tail.
    EXPECT_EQ(sentenciaF5({ QStringLiteral("SELECT A, COUNT(*) FROM T GROUP BY A ORDER BY A"),
                  QStringLiteral("A"), QStringLiteral("x"), false }),
        QStringLiteral(
            "SELECT A, COUNT(*) FROM T  where LTRIM(A) like 'x%' GROUP BY A ORDER BY A"));
    // Text typed earlier that reads like a clause stays inside its quotes.
    const QString primera = sentenciaF5({ QStringLiteral("SELECT * FROM T ORDER BY A"),
        QStringLiteral("B"), QStringLiteral("x order by y"), false });
    // The earlier condition's quoted "order by" is not taken for the tail, so the new condition
    // goes before the real ORDER BY A.
    EXPECT_EQ(sentenciaF5({ primera, QStringLiteral("C"), QStringLiteral("z"), false }),
        QStringLiteral("SELECT * FROM T  where LTRIM(B) like 'x order by y%'  and LTRIM(C) like "
                       "'z%' ORDER BY A"));
    // An alias column searches its expression; article lists keep their qualifier.
    EXPECT_EQ(sentenciaF5({ QStringLiteral("SELECT IdArticulo,CUENTAPROVEEDOR AS PROVEEDOR FROM "
                                           "VT_MA_ARTICULOS ORDER BY IdArticulo "),
                  QStringLiteral("PROVEEDOR"), QStringLiteral("2"), false }),
        QStringLiteral("SELECT IdArticulo,CUENTAPROVEEDOR AS PROVEEDOR FROM VT_MA_ARTICULOS  where "
                       "LTRIM(CUENTAPROVEEDOR) like '2%' ORDER BY IdArticulo "));
    // The qualified column is found in the select list, and its table prefix comes back in lower
    // case.
    EXPECT_EQ(consultas::columnaF5(QStringLiteral("SELECT TOP 10 V_MA_ARTICULOS.DESCRIPCION FROM "
                                                  "V_MA_ARTICULOS, STK_MA_ARTICULOS"),
                  QStringLiteral("DESCRIPCION")),
        QStringLiteral("v_ma_articulos.DESCRIPCION"));
    EXPECT_EQ(
        consultas::columnaF5(QStringLiteral("SELECT stk_ma_articulos.Stock FROM stk_ma_articulos"),
            QStringLiteral("Stock")),
        QStringLiteral("stk_ma_articulos.Stock"));
}
