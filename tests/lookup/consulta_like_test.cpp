// The LIKE lookup and the lookup by table name on the demo database: every statement exact as
// the list dialog receives it, run, and the chosen row's value returned; the messages; the
// column map and the routes of the lookup by table name.
#include "core/config.h"
#include "db/db_dll.h"
#include "lookup/consulta_like.h"
#include "lookup/consulta_por_tabla.h"
#include "lookup/lib_clscons3.h"
#include "lookup/lib_frmcons3.h"
#include "lookup/mascaras.h"
#include "platform/runtime/environment.h"
#include "tests/lookup/consulta_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// Texts in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Title that every message box in these tests must carry.
const QString Aviso = QStringLiteral("Aviso al Operador");

// Fixture that runs lookups on the demo database with masks in use, the mask file under the
// application path, and a clients title set; TearDown clears the key switch and the title before
// the base fixture resets the lookup object.
class ConsultaLikeTest : public ConsultaDemoTest
{
protected:
    void SetUp() override
    {
        ConsultaDemoTest::SetUp();
        gConsulta().gRutaMascaraConsultas = rutaMascaras();
        gConsulta().gUsarMascarasConsultas = true;
        // A search text equal to this title, whatever its case, is treated as no text, as the case
        // with "CLIENTES" shows.
        ModGlobal::gTituloClientes = QStringLiteral("Clientes");
    }
    void TearDown() override
    {
        ModGlobal::gExigeClaveConsultaLike = false;
        ModGlobal::gTituloClientes.clear();
        ConsultaDemoTest::TearDown();
    }

    // Same folder as the application path, so the file name is resolved where the lookup reads it.
    QString rutaMascaras() const
    {
        return QDir(rt::appPath()).filePath(QStringLiteral("consultas.vlx"));
    }
    // Appends records to the mask file; each call adds to what earlier calls wrote.
    void mascaras(const QList<RegMascaraConsulta> &r)
    {
        consultas::agregarMascaras(rutaMascaras(), r);
    }
    // Six records. The MA_CUENTAS record carries TipoCuenta = 'G', which must appear ahead of the
    // caller's condition in its statement.
    void mascarasDePrueba()
    {
        mascaras({ { "PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|", {} },
            { "CLIENTES", "VT_CLIENTES", "|RAZON_SOCIAL|CODIGO|CONTACTO|", {} },
            { "STOCK", "STK_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|PRECIO|", {} },
            { "ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|", {} },
            { "CUENTAS", "MA_CUENTAS", "|DESCRIPCION|CODIGO|", "TipoCuenta = 'G'" },
            { "TECNICOS", "V_TA_TECNICOS", "|NOMBRE|IDTECNICO|", {} } });
    }

    // One lookup: the statement the list dialog received (without the blank its load adds)
    // and the returned column's cell in the first row, which is accepted (or cancelled).
    struct Visto
    {
        // The statement handed to the list dialog, with its last character removed.
        QString sql;
        // The returned column's cell in row 0, trimmed, as the lookup is expected to return it.
        QString valor; // trimmed
        // The same cell untrimmed; ConsultaPorTabla returns the cell as the list holds it.
        QString celda; // as the list holds it
        // Row count of the list when the form opened; it stays 0 if the form never opens.
        int filas = 0;
    };
    // Registers a handler for the next Lib_FrmCons3 form. It records the rows and the statement,
    // then cancels when asked or when the list is empty. Otherwise it selects row 0, reads the
    // returned column, and accepts. It must be called before the lookup that opens the form.
    void esperarLista(Visto &v, bool cancelar = false)
    {
        testsupport::dialogs().expectForm(
            QStringLiteral("Lib_FrmCons3"), [&v, cancelar](QWidget *w) {
                auto &d = *static_cast<Lib_FrmCons3 *>(w);
                v.filas = d.lista().cantidadFilas();
                // chopped(1) drops the blank the list load appends, so the expected statements can
                // be compared without it.
                v.sql = d.SQL.chopped(1);
                // An empty list has no row 0 to select, so it is cancelled instead of accepted.
                if (cancelar || v.filas == 0) {
                    d.CmdCancelar->click();
                    return;
                }
                d.seleccionarFila(0);
                // The column is looked up by CampoDevuelto's name, because the returned column
                // need not be the first one shown.
                v.celda = d.lista().celda(0, d.IndiceColumna(d.CampoDevuelto));
                v.valor = v.celda.trimmed();
                d.CmdAceptar->click();
            });
    }
    // Writes one configuration value in the DATOS section; the switches test uses it to change the
    // statement's form.
    static void cfg(const char *clave, const char *valor)
    {
        ModGlobal::GrabaDfg(QLatin1String(clave), rt::Variant(QLatin1String(valor)), {}, false,
            QStringLiteral("DATOS"), true);
    }
};

// One LIKE case: the table, the search text, the active-only flag, the caller's condition and the
// exact statement expected; a null textoDespues means the text must come back unchanged.
struct CasoLike
{
    const char *nombre;
    const char *tabla;
    const char *texto;
    bool soloActivos;
    const char *condicion;
    const char *sql; // as the dialog receives it
    const char *textoDespues = nullptr; // Texto on return, when it changes
};

} // namespace

TEST_F(ConsultaLikeTest, StatementsRunAndTheChosenValueComesBack)
{
    mascarasDePrueba();
    // Digit codes are stored right-aligned; a code with letters is matched from its start.
    demo().execute(QStringLiteral(
        "UPDATE MA_ARTICULOS SET IdArticulo = 'ABC-1', Suspendido = 0 WHERE rowid = 7"));
    const QString prefijo = QStringLiteral("ABC");
    const QByteArray prefijo8 = prefijo.toUtf8();
    // A code containing letters is matched from its start, so ABC becomes LIKE 'ABC%' on
    // IdArticulo instead of a search of the description.
    const std::string activos = "SELECT top 1000 VT_MA_ARTICULOS.DESCRIPCION,"
                                "VT_MA_ARTICULOS.IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  "
                                "WHERE IdArticulo LIKE '"
        + prefijo.toStdString() + "%' ";
    // Active-only adds SUSPENDIDO = 0, and the caller's condition follows it with a lower-case
    // and.
    const std::string activosSolo = activos + " AND SUSPENDIDO = 0";
    const std::string activosCon = activos + " AND SUSPENDIDO = 0 and CUENTAPROVEEDOR <> ''";
    // Apostrophes in the text are doubled, so d'al becomes 'd''al'. For suppliers the caller's
    // condition replaces Dada_De_Baja = 0, while for clients it is added in front. Tables with no
    // mask use fixed column lists. Spacing is compared exactly.
    const CasoLike casos[] = {
        { "suppliers with text", "VT_PROVEEDORES", "a", false, "",
            "SELECT top 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock) WHERE "
            "RAZON_SOCIAL LIKE '%a%' AND Dada_De_Baja = 0" },
        { "suppliers without text", "VT_PROVEEDORES", "", false, "",
            "SELECT top 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock)  WHERE "
            "Dada_De_Baja = 0" },
        { "suppliers keep the caller's condition", "VT_PROVEEDORES", "a", false, "CondicionIva = 1",
            "SELECT top 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock) WHERE "
            "RAZON_SOCIAL LIKE '%a%' AND CondicionIva = 1" },
        { "clients with text", "VT_CLIENTES", "a", false, "",
            "SELECT top 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES with(nolock)  WHERE "
            "(RAZON_SOCIAL LIKE '%a%' OR NUMERO_DOCUMENTO LIKE '%a%')  AND Dada_De_Baja = 0" },
        { "clients add to the caller's condition", "VT_CLIENTES", "", false, "Localidad <> ''",
            "SELECT top 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES with(nolock)   WHERE "
            "Localidad <> '' and Dada_De_Baja = 0" },
        { "the clients' title is no text", "VT_CLIENTES", "CLIENTES", false, "",
            "SELECT top 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES with(nolock)   WHERE "
            "Dada_De_Baja = 0",
            "" },
        { "the mask's condition before the caller's", "MA_CUENTAS", "caja", false,
            "Dada_De_Baja = 0",
            "SELECT top 1000 DESCRIPCION,CODIGO FROM MA_CUENTAS  with(nolock)   WHERE DESCRIPCION "
            "LIKE '%caja%' AND TipoCuenta = 'G' and Dada_De_Baja = 0" },
        { "articles at the start of the column", "V_MA_ARTICULOS", "dest", false, "",
            "SELECT top 1000 VT_MA_ARTICULOS.DESCRIPCION,VT_MA_ARTICULOS.IDARTICULO FROM "
            "VT_MA_ARTICULOS  with(nolock)  WHERE VT_MA_ARTICULOS.DESCRIPCION LIKE 'dest%' " },
        { "articles without text", "V_MA_ARTICULOS", "", false, "SUSPENDIDO = 1",
            "SELECT top 1000 VT_MA_ARTICULOS.DESCRIPCION,VT_MA_ARTICULOS.IDARTICULO FROM "
            "VT_MA_ARTICULOS  with(nolock)  where SUSPENDIDO = 1" },
        { "active articles by code", "V_MA_ARTICULOS", prefijo8.constData(), true, "",
            activosSolo.c_str() },
        { "active articles keep the caller's condition", "V_MA_ARTICULOS", prefijo8.constData(),
            true, "CUENTAPROVEEDOR <> ''", activosCon.c_str() },
        { "price list join", "STK_MA_ARTICULOS", "", false, "V_MA_Precios.IdLista = 2",
            "SELECT top 1000 STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,"
            "V_MA_PRECIOS.PRECIO FROM STK_MA_ARTICULOS  with(nolock)  LEFT OUTER JOIN "
            "V_MA_Precios ON STK_MA_ARTICULOS.IdArticulo = V_MA_Precios.IdArticulo  where "
            "V_MA_Precios.IdLista = 2" },
        { "recipients", "MA_DESTINATARIOS", "d'al", false, "",
            "SELECT  Nombre, Domicilio, Cliente + Codigo + Sucursal AS Id From ma_destinatarios "
            "WHERE Nombre LIKE '%d''al%'  " },
        { "streets without a mask", "VT_MAPINFO_CALLES", "o'h", false, "",
            "SELECT top 1000  STREET  FROM VT_MAPINFO_CALLES  with(nolock)   WHERE  STREET  "
            "LIKE '%o''h%'" },
        { "localities without a mask", "MAPINFO_LOCALIDADES", "", false, "",
            "SELECT top 1000  LOCALIDAD,PARTIDO,Cod_postal FROM MAPINFO_LOCALIDADES  "
            "with(nolock) " },
        { "e-mail rules without a mask", "V_MA_EMAIL", "fac", false, "",
            "SELECT top 1000 Evento FROM V_MA_EMAIL  with(nolock) WHERE Evento LIKE '%fac%'" },
        { "cattle lots with the mask added on the way", "V_MV_TROPA", "0001", false, "",
            "SELECT top 1000 FechaDte,Dte,IdTropa,Patente,Chofer,NroGuia,CuitVendedor FROM "
            "V_MV_TROPA  with(nolock) WHERE DTe LIKE '%0001%'" },
        { "any other table", "V_TA_TECNICOS", "ro", false, "",
            "SELECT top 1000 NOMBRE,IDTECNICO FROM V_TA_TECNICOS with(nolock)    WHERE NOMBRE "
            "LIKE '%ro%'" },
    };
    for (const CasoLike &c : casos) {
        SCOPED_TRACE(c.nombre);
        Visto v;
        esperarLista(v);
        QString texto = QString::fromUtf8(c.texto);
        QString resultado = QStringLiteral("antes");
        // e2 starts as "x" so the recipients case can show that it is cleared.
        QString e1, e2 = QStringLiteral("x"), e3;
        ModGlobal::SubConsultaLike(QLatin1String(c.tabla), texto, resultado, 0, c.soloActivos,
            QString::fromUtf8(c.condicion), e1, e2, e3);
        EXPECT_EQ(v.sql.toStdString(), std::string(c.sql));
        EXPECT_GT(v.filas, 0);
        // A recipient returns its Id in parts: the code as the result, the branch in e1 and the
        // client in e3, with e2 emptied.
        if (QLatin1String(c.tabla) == QLatin1String("MA_DESTINATARIOS")) {
            EXPECT_EQ(resultado, QStringLiteral("D'ALESSANDRO"));
            EXPECT_EQ(e1, QStringLiteral("CASA"));
            EXPECT_EQ(e2, QString());
            EXPECT_EQ(e3, QStringLiteral("C003"));
        } else {
            // Every other table returns the trimmed cell of the returned column in the accepted
            // row.
            EXPECT_EQ(resultado, v.valor);
            EXPECT_FALSE(resultado.isEmpty());
        }
        // Only the clients'-title case changes the text, which it clears to "".
        EXPECT_EQ(
            texto, c.textoDespues ? QString::fromUtf8(c.textoDespues) : QString::fromUtf8(c.texto));
    }
}

TEST_F(ConsultaLikeTest, RecipientsSplitTheIdByPositionWhateverTheClientsAlignment)
{
    struct Caso
    {
        const char *cliente; // as stored in char(4)
        const char *codigo;
        const char *sucursal;
        const char *extra3;
    };
    // The Id concatenates Cliente char(4), Codigo (16 wide) and Sucursal (6 wide), and it is split
    // at those positions. For example, "   7", " COD" and "    S9" give e3 "7", a result of "COD"
    // and e1 "S9", whatever blanks the parts carry.
    const Caso casos[] = {
        { "  12", "D-X", "S1", "12" }, // right-aligned client code
        { "12  ", "D-X", "S1", "12" }, // left-aligned
        { "1234", "CODIGO-DE-16-CAR", "SUC-06", "1234" }, // every part at full width
        { "   7", " COD", "    S9", "7" }, // blanks at both ends of every part
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.cliente);
        demo().execute(QStringLiteral("DELETE FROM MA_DESTINATARIOS"));
        // Code and branch are padded to their column widths so that each part of the Id starts at
        // a fixed position.
        demo().execute(
            QStringLiteral("INSERT INTO MA_DESTINATARIOS VALUES ('%1', '%2', '%3', "
                           "'UNICO', 'Calle 1')")
                .arg(QLatin1String(c.cliente), QString::fromLatin1(c.codigo).leftJustified(16),
                    QString::fromLatin1(c.sucursal).leftJustified(6)));
        Visto v;
        esperarLista(v);
        QString texto = QStringLiteral("unico");
        QString resultado, e1, e2 = QStringLiteral("x"), e3;
        ModGlobal::SubConsultaLike(
            QStringLiteral("MA_DESTINATARIOS"), texto, resultado, 0, false, {}, e1, e2, e3);
        ASSERT_EQ(v.filas, 1);
        EXPECT_EQ(resultado, QLatin1String(c.codigo).trimmed());
        EXPECT_EQ(e1, QLatin1String(c.sucursal).trimmed());
        EXPECT_EQ(e2, QString());
        EXPECT_EQ(e3, QLatin1String(c.extra3));
    }
}

TEST_F(ConsultaLikeTest, AMaskConditionThatIsNotOneSelectIsRefused)
{
    // The condition adds a second statement after the SELECT, so the mask no longer forms a single
    // read.
    mascaras({ { "ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|",
        "1=1; DELETE FROM MA_ARTICULOS; --" } });
    const QString articulos
        = demo().scalar(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS")).text();
    // The check is needed on both routes, with and without active-only. The lookup asks for
    // STK_MA_ARTICULOS, yet the message names the V_MA_ARTICULOS record it read.
    for (const bool soloActivos : { false, true }) {
        testsupport::dialogs().expectMsgBox(
            QStringLiteral("La máscara de consulta de V_MA_ARTICULOS en consultas.vlx no forma "
                           "una sola consulta de lectura (SELECT). Corrija sus campos o su "
                           "condición; la consulta no se abre."),
            Aviso, ui::OK);
        QString texto = QStringLiteral("a");
        QString resultado = QStringLiteral("previo"), e1, e2, e3;
        ModGlobal::SubConsultaLike(
            QStringLiteral("STK_MA_ARTICULOS"), texto, resultado, 0, soloActivos, {}, e1, e2, e3);
        // A refused lookup leaves the result untouched.
        EXPECT_EQ(resultado, QStringLiteral("previo"));
    }
    // The article count is unchanged, so the DELETE never ran.
    EXPECT_EQ(demo().scalar(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS")).text(), articulos);
}

TEST_F(ConsultaLikeTest, SwitchesOfTheConfiguration)
{
    mascarasDePrueba();
    // UsaConsultaLIKE turns the blanks in the text into %, and TopConsArt replaces the 1000 in
    // "top 1000" with 50.
    cfg("UsaConsultaLIKE", "si");
    cfg("TopConsArt", "50");
    Visto v;
    esperarLista(v);
    QString texto = QStringLiteral("destornillador phillips");
    QString resultado, e1, e2, e3;
    ModGlobal::SubConsultaLike(
        QStringLiteral("V_MA_ARTICULOS"), texto, resultado, 0, false, {}, e1, e2, e3);
    EXPECT_EQ(v.sql,
        QStringLiteral("SELECT top 50 VT_MA_ARTICULOS.DESCRIPCION,VT_MA_ARTICULOS.IDARTICULO FROM "
                       "VT_MA_ARTICULOS with(nolock)   WHERE VT_MA_ARTICULOS.DESCRIPCION LIKE "
                       "'%destornillador%phillips%' "));
    // The text comes back with the % the statement used in place of the blank.
    EXPECT_EQ(texto, QStringLiteral("destornillador%phillips"));
    EXPECT_FALSE(resultado.isEmpty());

    // The image column, and an apostrophe matched anywhere.
    cfg("ConsultaArticuloConImagen", "SI");
    esperarLista(v);
    texto = QStringLiteral("d'angelo");
    ModGlobal::SubConsultaLike(
        QStringLiteral("STK_MA_ARTICULOS"), texto, resultado, 0, false, {}, e1, e2, e3);
    EXPECT_EQ(v.sql,
        QStringLiteral("SELECT top 50 STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,"
                       "STK_MA_ARTICULOS.PRECIO,STK_MA_ARTICULOS.RutaImagen  FROM "
                       "STK_MA_ARTICULOS with(nolock)   WHERE STK_MA_ARTICULOS.DESCRIPCION LIKE "
                       "'%d''angelo%' "));
    EXPECT_GT(v.filas, 0);
}

TEST_F(ConsultaLikeTest, MessagesEndTheLookupOrFallBack)
{
    mascaras({ { "ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|", {} } });
    QString e1, e2, e3;
    // Articles without text when a key is required.
    ModGlobal::gExigeClaveConsultaLike = true;
    testsupport::dialogs().expectMsgBox(
        testsupport::S("Atención, por la gran cantidad de Artículos existentes al consultar se "
                       "debe ingresar al menos parte de la clave..."),
        Aviso, ui::OK);
    // Two blanks count as no text.
    QString texto = QStringLiteral("  ");
    QString resultado = QStringLiteral("previo");
    ModGlobal::SubConsultaLike(
        QStringLiteral("V_MA_ARTICULOS"), texto, resultado, 0, false, {}, e1, e2, e3);
    // The lookup ended at the message, so the earlier result is kept.
    EXPECT_EQ(resultado, QStringLiteral("previo"));

    // Suppliers without a mask: the message alone.
    testsupport::dialogs().expectMsgBox(
        QStringLiteral(
            "No hay seleccionados campos personalizados para la consulta de Proveedores"),
        Aviso, ui::OK);
    // Suppliers without a mask get the message and no list, and the result stays as it was.
    texto = QStringLiteral("a");
    ModGlobal::SubConsultaLike(
        QStringLiteral("VT_PROVEEDORES"), texto, resultado, 0, false, {}, e1, e2, e3);
    EXPECT_EQ(resultado, QStringLiteral("previo"));

    // Clients without a mask: the message, then every client column, and the choice returns.
    testsupport::dialogs().expectMsgBox(
        QStringLiteral("No hay seleccionados campos personalizados para la consulta de Clientes"),
        Aviso, ui::OK);
    // Clients without a mask get the message, and then a list of every column.
    Visto v;
    esperarLista(v);
    ModGlobal::SubConsultaLike(
        QStringLiteral("VT_CLIENTES"), texto, resultado, 0, false, {}, e1, e2, e3);
    EXPECT_EQ(v.sql, QStringLiteral("SELECT top 1000 * FROM VT_CLIENTES  with(nolock) "));
    EXPECT_EQ(resultado, v.valor);
    EXPECT_FALSE(resultado.isEmpty());

    // A cancelled lookup returns "".
    esperarLista(v, true);
    // A cancelled list clears the result left by the clients lookup.
    ModGlobal::SubConsultaLike(
        QStringLiteral("V_MA_ARTICULOS"), texto, resultado, 0, false, {}, e1, e2, e3);
    EXPECT_EQ(resultado, QString());
}

// columnasPorTabla chooses the columns by table name. Names with an entry override the caller's d,
// k and a, and some names are matched by prefix: TA_, MA_ and others. V_TA_Rubros and V_TA_RUBROS
// give different cases of the key, so some entries depend on case. The comprobantes tables are
// renamed to VT_TA_Cpte, while the other tables keep their name.
TEST(ConsultaPorTablaMapa, ColumnsByTableName)
{
    struct Caso
    {
        const char *tabla;
        const char *descripcion;
        const char *devuelto;
        const char *adicional;
        const char *tablaDespues;
    };
    const Caso casos[] = {
        { "TA_COMPROBANTES", "Descripcion", "Codigo", "", "VT_TA_Cpte" },
        { "v_ta_cpte", "Descripcion", "Codigo", "", "VT_TA_Cpte" },
        { "V_TA_PERCEPCION", "DESCRIPCION", "IDPERCEPCION", "", nullptr },
        { "V_TA_Rubros", "DESCRIPCION", "IDRubro", "", nullptr },
        { "V_TA_RUBROS", "DESCRIPCION", "IDRUBRO", "", nullptr },
        { "V_TA_TIPOARTICULO", "DESCRIPCION", "IDTIPO", "", nullptr },
        { "V_TA_Tecnicos", "NOMBRE", "IDTecnico", "", nullptr },
        { "V_TA_CPRA_VTA", "DESCRIPCION", "IDCOND_CPRA_VTA", "", nullptr },
        { "V_TA_Cajas", "DESCRIPCION", "IDCajas", "", nullptr },
        { "V_TA_Deposito", "DESCRIPCION", "IDDeposito", "", nullptr },
        { "P_TA_Grupos", "Descripcion", "IDGrupo", "", nullptr },
        { "P_MA_Empresas", "NombreEmpresa", "IDEmpresa", "", nullptr },
        { "P_TA_Areas", "Descripcion", "IDAreas", "", nullptr },
        { "P_TA_TITULOs", "Descripcion", "IDTITULO", "", nullptr },
        { "P_TA_FormasDePago", "Descripcion", "IDFormasDePago", "", nullptr },
        { "P_TA_Funciones", "DESCRIPCION", "IDFunciones", "", nullptr },
        { "P_SINDICATOS", "Descripcion", "IdSindicato", "", nullptr },
        { "TA_Categoria", "DESCRIPCION", "IDCategoria", "", nullptr },
        { "TA_TipoArticulo", "DESCRIPCION", "IDTIPO", "", nullptr },
        { "TA_Cpte", "DESCRIPCION", "CODIGO", "DESCRIPCION", nullptr },
        { "V_MA_ARTICULOS", "DESCRIPCION", "IDARTICULO", "DESCRIPCION", nullptr },
        { "MA_ARTICULOS", "DESCRIPCION", "IDARTICULO", "DESCRIPCION", nullptr },
        { "MA_VEHICULOS", "PATENTE,TIPO_VEHICULO,MARCA,MODELO,TIPO", "PATENTE", "MODELO", nullptr },
        { "TA_OTRA", "DESCRIPCION", "CODIGO", "DESCRIPCION", nullptr },
        { "ma_proveedores", "Razon_Social", "Codigo", "Razon_Social", nullptr },
        { "MA_CLIENTES_X", "Razon_Social", "Codigo", "Codigo_sucursal", nullptr },
        { "MA_OTRA", "Descripcion", "Codigo", "Descripcion", nullptr },
        { "[MA_CAMPOS]", "nombre", "Codigo", "nombre", nullptr },
        { "MV_PROYECTOS", "ASUNTO", "ID", "ASUNTO", nullptr },
        { "[MA_X]", "d", "k", "a", nullptr },
        { "MV_OTRO", "d", "k", "a", nullptr },
        { "VT_CLIENTES", "d", "k", "a", nullptr },
    };
    for (const Caso &c : casos) {
        // The caller's columns d, k and a come back unchanged for names with no entry, such as
        // [MA_X], MV_OTRO and VT_CLIENTES.
        const consultas::ColumnasTabla r
            = consultas::columnasPorTabla({ QLatin1String(c.tabla), "d", "k", "a" });
        EXPECT_EQ(r.descripcion, QLatin1String(c.descripcion)) << c.tabla;
        EXPECT_EQ(r.devuelto, QLatin1String(c.devuelto)) << c.tabla;
        EXPECT_EQ(r.adicional, QLatin1String(c.adicional)) << c.tabla;
        EXPECT_EQ(r.tabla, QLatin1String(c.tablaDespues ? c.tablaDespues : c.tabla)) << c.tabla;
    }
}

TEST_F(ConsultaLikeTest, ByTableNameTakesTheMaskRouteWhenTheFileIsThere)
{
    // The mask file now exists but holds no record for V_TA_RUBROS, so ConsultaPorTabla uses the
    // plain select from its column map.
    mascaras({ { "ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|", {} } });
    // No record for the view: the plain statement.
    Visto v;
    esperarLista(v);
    QString tabla = QStringLiteral("V_TA_RUBROS");
    QString descripcion, devuelto, adicional, donde;
    ModGlobal::ConsultaPorTabla(tabla, descripcion, devuelto, adicional, true, donde);
    // The plain statement is lower-case select with only the description and key columns, and
    // nothing after the table name but a blank.
    EXPECT_EQ(v.sql, QStringLiteral("select DESCRIPCION,IDRUBRO from V_TA_RUBROS "));
    EXPECT_EQ(devuelto, v.celda);
    EXPECT_FALSE(devuelto.isEmpty());

    // A record for it: the mask's statement, still returning IDRUBRO.
    mascaras({ { "RUBROS", "V_TA_RUBROS", "|DESCRIPCION|IDRUBRO|", {} } });
    esperarLista(v);
    devuelto.clear();
    ModGlobal::ConsultaPorTabla(tabla, descripcion, devuelto, adicional, true, donde);
    EXPECT_EQ(v.sql,
        QStringLiteral(
            "SELECT TOP 1000 DESCRIPCION,IDRUBRO FROM V_TA_RUBROS  with(nolock)  ORDER BY "
            "DESCRIPCION"));
    EXPECT_EQ(devuelto, v.celda);
    EXPECT_FALSE(devuelto.isEmpty());

    // A cancel gives "".
    esperarLista(v, true);
    // A cancel clears the returned value.
    ModGlobal::ConsultaPorTabla(tabla, descripcion, devuelto, adicional, true, donde);
    EXPECT_EQ(devuelto, QString());
}

TEST_F(ConsultaLikeTest, ByTableNameWithoutTheMaskFile)
{
    // Forzar: the plain statement, used unchanged.
    Visto v;
    // The fixture reset leaves no mask file, so a forced lookup uses the plain statement
    // unchanged.
    esperarLista(v);
    QString tabla = QStringLiteral("V_TA_TIPOARTICULO");
    QString descripcion, devuelto, adicional, donde;
    ModGlobal::ConsultaPorTabla(tabla, descripcion, devuelto, adicional, true, donde);
    EXPECT_EQ(v.sql, QStringLiteral("select DESCRIPCION,IDTIPO from V_TA_TIPOARTICULO "));
    EXPECT_EQ(devuelto, v.celda);

    // Not forced: no lookup, the key column comes back.
    tabla = QStringLiteral("V_TA_PERCEPCION");
    devuelto.clear();
    // When not forced and there is no mask file, no list opens and the key column's name comes
    // back as the value.
    ModGlobal::ConsultaPorTabla(tabla, descripcion, devuelto, adicional, false, donde);
    EXPECT_EQ(devuelto, QStringLiteral("IDPERCEPCION"));

    // A listed executable skips the mask route even with the file there.
    mascaras({ { "RUBROS", "V_TA_RUBROS", "|DESCRIPCION|IDRUBRO|", {} } });
    // The executable name is listed in SinMascarasPorTabla, in another case and after a comma and
    // blank. ConsultaPorTabla therefore skips the mask route and, not being forced, returns the
    // key column's name.
    rt::setExeName(QStringLiteral("OtroPrograma"));
    const QString ini = QDir(rt::appPath()).filePath(QStringLiteral("Instalacion.ini"));
    QByteArray texto = testsupport::readFile(ini);
    // The key goes right after the [Programas] header line of the demo Instalacion.ini.
    texto.replace("[Programas]\n", "[Programas]\nSinMascarasPorTabla=Uno, otroprograma\n");
    testsupport::writeFile(ini, texto);
    tabla = QStringLiteral("V_TA_RUBROS");
    devuelto.clear();
    ModGlobal::ConsultaPorTabla(tabla, descripcion, devuelto, adicional, false, donde);
    EXPECT_EQ(devuelto, QStringLiteral("IDRUBRO"));
}
