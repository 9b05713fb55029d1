// The configuration store and the start-up loader on the demo database.
#include "core/config.h"

#include "core/errors.h"

#include "db/db_dll.h"
#include "platform/ado/ado.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/text.h"
#include "platform/runtime/textfile.h"
#include "sample/demo_builder.h"
#include "tests/db/db_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using namespace ModGlobal;

// Every test here runs against the demo database through the DemoTest base, and the helpers below
// edit TA_CONFIGURACION directly so that the code under test has only its own reads and writes to
// show.
class Configuracion : public testdb::DemoTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first because the helpers below need the demo database it prepares.
        testdb::DemoTest::SetUp();
        // The table name is cleared so a test can see which name the code under test sets on its
        // own: Cfg sets it to TA_CONFIGURACION and the loader sets it to ta_configuracion.
        gTablaConfiguracion.clear();
    }

    // Replaces the rows of a key; a null valor writes a row with VALOR Null, `borrar` none at all.
    void fila(const QString &clave, const QString &valor, const QString &aux = QString(),
        bool borrar = false)
    {
        // Turns a QString into an SQL literal. A null string becomes NULL, and any other text is
        // quoted with its apostrophes doubled, so O'NEIL becomes 'O''NEIL'. An empty but non-null
        // string such as QStringLiteral("") becomes '' rather than NULL.
        const auto lit = [](const QString &t) {
            return t.isNull() ? QStringLiteral("NULL")
                              : QStringLiteral("'%1'").arg(
                                  QString(t).replace(QLatin1Char('\''), QLatin1String("''")));
        };
        // Deleting first leaves at most one row per key, so the insert below replaces the row
        // rather than adding a second one.
        demo().execute(
            QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = %1").arg(lit(clave)));
        if (borrar)
            return;
        // Every row written here goes to group DATOS; only CLAVE, VALOR, ValorAux and Grupo are
        // given.
        demo().execute(
            QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, ValorAux, Grupo) "
                           "VALUES (%1, %2, %3, 'DATOS')")
                .arg(lit(clave), lit(valor), lit(aux)));
    }
    // Leaves the key with no row, which Cfg reads as a single space.
    void sinFila(const QString &clave) { fila(clave, QString(), QString(), true); }

    // The key is pasted into the query unquoted, so a key with an apostrophe must be passed with
    // it already doubled, as the tests below do.
    int filas(const QString &clave)
    {
        return demo()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE = '%1'")
                        .arg(clave))
            .toLong();
    }
    // The column name goes into the query as given, so it must be a real column of
    // TA_CONFIGURACION; the key follows the same quoting rule as in filas.
    rt::Variant columna(const QString &col, const QString &clave)
    {
        return demo().scalar(
            QStringLiteral("SELECT %1 FROM TA_CONFIGURACION WHERE CLAVE = '%2'").arg(col, clave));
    }
};

TEST_F(Configuracion, ReadsMissingPresentAndNullKeys)
{
    // Four cases are set up: a row with an aux value, a row whose VALOR is NULL, a row holding
    // empty strings, and no row at all.
    fila(QStringLiteral("PRUEBA_AUX"), QStringLiteral("valor"), QStringLiteral("auxiliar"));
    fila(QStringLiteral("PRUEBA_NULA"), QString(), QString());
    fila(QStringLiteral("PRUEBA_VACIA"), QStringLiteral(""), QStringLiteral(""));
    sinFila(QStringLiteral("PRUEBA_FALTA"));

    QString aux = QStringLiteral("antes");
    // A missing key reads as a single space, not as an empty string, and the aux output is cleared
    // even though it held text before the call.
    EXPECT_EQ(Cfg(QStringLiteral("PRUEBA_FALTA"), aux), QStringLiteral(" "));
    EXPECT_EQ(aux, QString());
    // A key padded with blanks and written in lower case still finds the PRUEBA_AUX row.
    EXPECT_EQ(Cfg(QStringLiteral("  prueba_aux "), aux), QStringLiteral("valor"));
    EXPECT_EQ(aux, QStringLiteral("auxiliar"));
    aux = QStringLiteral("antes");
    // A NULL VALOR reads as empty, unlike the single space of a missing row, and the aux output is
    // cleared here too.
    EXPECT_EQ(Cfg(QStringLiteral("PRUEBA_NULA"), aux), QString());
    EXPECT_EQ(aux, QString());
    EXPECT_EQ(Cfg(QStringLiteral("PRUEBA_VACIA")), QString());
    // Reading with the table name cleared makes Cfg fill in the upper-case name.
    EXPECT_EQ(gTablaConfiguracion, QStringLiteral("TA_CONFIGURACION"));

    // No cache: a changed row is seen by the next read.
    demo().execute(
        QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'otro' WHERE CLAVE = 'PRUEBA_AUX'"));
    EXPECT_EQ(Cfg(QStringLiteral("PRUEBA_AUX")), QStringLiteral("otro"));
}

TEST_F(Configuracion, ThemeReadsAsOneWhenMissingOrBlank)
{
    // A null valor with nulo false means the key has no row, and nulo true means a row whose VALOR
    // is NULL. The other two cases store an empty string and three blanks.
    struct
    {
        const char *valor; // nullptr: no row
        bool nulo;
    } casos[] = { { nullptr, false }, { nullptr, true }, { "", false }, { "   ", false } };
    for (const auto &c : casos) {
        if (!c.valor && !c.nulo)
            sinFila(QStringLiteral("THEME"));
        else
            fila(QStringLiteral("THEME"), c.nulo ? QString() : QString::fromUtf8(c.valor));
        // The case is streamed into the failure message so a failing case can be told apart;
        // nullptr is printed as (none).
        EXPECT_EQ(Cfg(QStringLiteral("THEME")), QStringLiteral("1"))
            << (c.valor ? c.valor : "(none)");
        // The default of 1 also applies when the key is asked for in lower case.
        EXPECT_EQ(Cfg(QStringLiteral("theme")), QStringLiteral("1"));
    }
    sinFila(QStringLiteral("THEME"));
    EXPECT_EQ(Cfg(QStringLiteral(" THEME")), QStringLiteral(" ")); // looked up trimmed, no "1"
    // Once a real value is stored, it is returned instead of the default.
    fila(QStringLiteral("THEME"), QStringLiteral("3"));
    EXPECT_EQ(Cfg(QStringLiteral("THEME")), QStringLiteral("3"));
}

TEST(ConfiguracionSinConexion, ReadsEmptyAndLeavesValorAux)
{
    // This test has no fixture. With gOpenFlag false, Cfg returns an empty string rather than the
    // single space of a missing key, and it leaves the aux output as it was.
    gDB().gOpenFlag = false;
    QString aux = QStringLiteral("intacto");
    EXPECT_EQ(Cfg(QStringLiteral("NOMBRE"), aux), QString());
    EXPECT_EQ(aux, QStringLiteral("intacto"));
}

TEST_F(Configuracion, WritesKeysTrimmedInUpperCase)
{
    // A key written in lower case updates the row stored in upper case.
    fila(QStringLiteral("EMAIL_DE"), QStringLiteral("viejo@x.com"), QStringLiteral("aux previo"));
    // The arguments are key, value, aux, a flag, group and TrimValor. Because TrimValor is true
    // here, the blanks around the value are dropped.
    GrabaDfg(QStringLiteral("email_de"), rt::Variant(QStringLiteral("  nuevo@x.com  ")), QString(),
        false, QStringLiteral("DATOS"), true);
    // A single row is left: the lower-case key updated the stored upper-case row instead of
    // inserting a second one.
    EXPECT_EQ(filas(QStringLiteral("EMAIL_DE")), 1);
    EXPECT_EQ(columna(QStringLiteral("CLAVE"), QStringLiteral("EMAIL_DE")).text(),
        QStringLiteral("EMAIL_DE"));
    EXPECT_EQ(columna(QStringLiteral("VALOR"), QStringLiteral("EMAIL_DE")).text(),
        QStringLiteral("nuevo@x.com"));
    EXPECT_EQ(columna(QStringLiteral("ValorAux"), QStringLiteral("EMAIL_DE")).text(),
        QStringLiteral("aux previo")); // an empty ValorAux leaves it

    // Without TrimValor the blanks stay; a ValorAux is stored trimmed.
    GrabaDfg(QStringLiteral("EMAIL_DE"), rt::Variant(QStringLiteral("  b@x.com ")),
        QStringLiteral(" otro "), false, QStringLiteral("DATOS"), false);
    EXPECT_EQ(columna(QStringLiteral("VALOR"), QStringLiteral("EMAIL_DE")).text(),
        QStringLiteral("  b@x.com "));
    EXPECT_EQ(columna(QStringLiteral("ValorAux"), QStringLiteral("EMAIL_DE")).text(),
        QStringLiteral("otro"));

    // A new key, with an apostrophe, read back as that exact text.
    sinFila(QStringLiteral("UM_O'NEIL_TERLAMO"));
    // A new padded lower-case key with an apostrophe is stored trimmed and in upper case.
    GrabaDfg(QStringLiteral(" um_o'neil_terlamo "), rt::Variant(QStringLiteral("Hola 'mundo'")),
        QString(), false, QStringLiteral("DATOS"), true);
    // Cfg takes the apostrophe as plain text, unlike the filas and columna helpers, which need it
    // doubled.
    EXPECT_EQ(Cfg(QStringLiteral("UM_O'NEIL_TERLAMO")), QStringLiteral("Hola 'mundo'"));
    EXPECT_EQ(columna(QStringLiteral("Grupo"), QStringLiteral("UM_O''NEIL_TERLAMO")).text(),
        QStringLiteral("DATOS"));
    // A newly inserted row gets PoliticaNegocio 0 and the group that was passed.
    EXPECT_EQ(
        columna(QStringLiteral("PoliticaNegocio"), QStringLiteral("UM_O''NEIL_TERLAMO")).toLong(),
        0);
    // On insert, an empty aux stores NULL, while on update it leaves the old ValorAux in place.
    EXPECT_TRUE(columna(QStringLiteral("ValorAux"), QStringLiteral("UM_O''NEIL_TERLAMO")).isNull());

    // Null writes an empty value.
    GrabaDfg(QStringLiteral("EMAIL_DE"), rt::Variant::null(), QString(), false,
        QStringLiteral("DATOS"), true);
    // A null value is stored so that it reads back empty, not as the single space of a missing
    // key.
    EXPECT_EQ(Cfg(QStringLiteral("EMAIL_DE")), QString());
}

TEST_F(Configuracion, WriterFailuresGoToTheErrorLog)
{
    QTemporaryDir temporal;
    // Both variables are saved, along with whether they were set at all, so they can be restored
    // exactly, including being unset again.
    const QByteArray temp = qgetenv("TEMP"), tmp = qgetenv("TMP");
    const bool hayTemp = qEnvironmentVariableIsSet("TEMP"),
               hayTmp = qEnvironmentVariableIsSet("TMP");
    // TEMP is set to a bare name and TMP to the temporary folder; the next check shows that the
    // log folder then resolves inside that temporary folder.
    qputenv("TEMP", "x");
    qputenv("TMP", QFile::encodeName(temporal.path()));
    const QString log = ErrorLog::folder() + QStringLiteral("VXERR.LOG");
    EXPECT_TRUE(log.startsWith(temporal.path()));
    fila(QStringLiteral("EMAIL_DE"), QStringLiteral("antes"));
    // A value of 300 characters makes the write fail with a truncation error, which goes to the
    // log instead of the table.
    GrabaDfg(QStringLiteral("EMAIL_DE"), rt::Variant(QString(300, QLatin1Char('x'))), QString(),
        false, QStringLiteral("DATOS"), true);
    // The environment is restored before any ASSERT can end the test early, so a failure does not
    // leave TEMP and TMP changed for later tests.
    hayTemp ? qputenv("TEMP", temp) : qunsetenv("TEMP");
    hayTmp ? qputenv("TMP", tmp) : qunsetenv("TMP");

    EXPECT_EQ(Cfg(QStringLiteral("EMAIL_DE")), QStringLiteral("antes")); // table unchanged
    ASSERT_TRUE(QFileInfo::exists(log));
    const QStringList lineas = rt::readLines(log);
    // The log folder is fresh, so exactly one line proves that the single failed write logged
    // once.
    ASSERT_EQ(lineas.size(), 1);
    EXPECT_TRUE(lineas.last().contains(
        QStringLiteral(" Rutina: - GrabaDfg Mensaje Ha ocurrido el Siguiente Error (")))
        << lineas.last().toStdString();
    EXPECT_TRUE(lineas.last().contains(QStringLiteral("truncated"))) << lineas.last().toStdString();
}

TEST_F(Configuracion, StatisticsStoreOnItsOwnConnection)
{
    // The statistics connection copies the server and credentials of the main one but opens the
    // statistics database, so values written through it do not appear in the main
    // TA_CONFIGURACION.
    DB_Dll &vx = gDBEstadisticas();
    vx.gServidor = gDB().gServidor;
    vx.gDBName = QString::fromUtf8(sample::kStatisticsDatabase);
    vx.gUsuario = gDB().gUsuario;
    vx.gUserPassWord = gDB().gUserPassWord;
    vx.OpenServerADODB(false, 3, QString(), true, false);
    ASSERT_TRUE(vx.gOpenFlag);

    // The table name is set in lower case before writing; the key TimeOut is written in mixed
    // case.
    gTablaConfiguracion = QStringLiteral("ta_configuracion");
    GrabaCfgVX(QStringLiteral("TimeOut"), rt::Variant(0), QString(), false,
        QStringLiteral("BaseDeDatos"), true);
    QString aux = QStringLiteral("x");
    // CfgVX finds the row by the upper-case key, returns the number as the text 0 and clears the
    // aux output.
    EXPECT_EQ(CfgVX(QStringLiteral("TIMEOUT"), aux), QStringLiteral("0"));
    EXPECT_EQ(aux, QString());
    EXPECT_EQ(Cfg(QStringLiteral("TIMEOUT")), QStringLiteral(" ")); // not in the main database
}

// ---- the loader ------------------------------------------------------------------------------

class Cargador : public Configuracion
{
protected:
    void SetUp() override
    {
        // The business unit is cleared so each load must set it. The logged-in user is the
        // database user, whose TA_USUARIOS row the loader reads, and the program name terlamo is
        // the one that ignores CantidadDecimalesVentas.
        Configuracion::SetUp();
        gUnidadNegocio.clear();
        gUsuarioLogeado = gDB().gUsuario;
        rt::setExeName(QStringLiteral("terlamo"));
    }
    // The loader is given the demo folder with a trailing slash; the task file path it builds is
    // checked in the next test.
    void cargar() { LeerConfiguracion(demo().folder() + QLatin1Char('/')); }
};

TEST_F(Cargador, EveryKeyOfTheDemoIsRead)
{
    // The flag is reset first so that the check below shows this very load set it.
    gConfiguracionLeida = false;
    cargar();
    EXPECT_EQ(gTablaConfiguracion, QStringLiteral("ta_configuracion"));
    EXPECT_TRUE(gConfiguracionLeida);
    EXPECT_EQ(gArchivoTareas, demo().folder() + QStringLiteral("/VXDOCTareas.vlx"));
    // Loaded titles are the stored values trimmed, while the decimal count and Top_Default are
    // kept exactly as Cfg returns them.
    EXPECT_EQ(gTituloClientes, rt::Trim(Cfg(QStringLiteral("TituloClientes"))));
    EXPECT_EQ(gCantidadDecimales, Cfg(QStringLiteral("CantidadDecimales")));
    EXPECT_EQ(gTopDefault, Cfg(QStringLiteral("Top_Default")));
    EXPECT_NE(gCondIvaEmpresa, 0);
    EXPECT_NE(gColorFondo, 0);
    EXPECT_FALSE(gUnidadNegocio.isEmpty());

    // Every key of the loader has a row in the demo data.
    for (const char *k :
        { "MostrarStockenConsultas", "TituloClientes", "TituloProveedores",
            "EXIGECLAVECONSULTALIKEARTICULOS", "UsaConsultaLike", "CantidadDecimales",
            "SS_CONFIDENCIALIDAD", "CantidadDecimalesVentas", "UsaMultilesMonedas",
            "UsaFacturaProforma", "USACCOSTO", "USA_STK_STOCK_UDKG", "UNIDADDEMEDIDA_M3",
            "UNIDADDEMEDIDA_BL", "UNIDADDEMEDIDA_KG", "PERIODO", "RazonSocialPorUneg",
            "VALIDACODIGOBARRA", "CFondo", "CLetra", "ModuloOrdenDeTrabajo", "V_ModificaCPrecio",
            "C_ModificaCPrecio", "MADERERA", "MAD_TIRAS", "MAD_P2", "MAD_ML", "MAD_M2", "MAD_HOJAS",
            "MAD_ML_P2", "MAD_M2_P2", "MAD_ML_M2", "CuentaCtroDist", "MaxDto", "MaxDtoProforma",
            "PideClave_StockNeg", "PideClave_MarkUpBase", "PideClave_LimiteCredito",
            "SS_BloqueoActivo", "UTILIZARFECHADIA", "AsignacionAutomaticaDeLoteING",
            "AsignacionAutomaticaDeLoteINGOP", "CONDIVAEMPRESA", "CONDIVA", "Top_Default" }) {
        // A single space is how Cfg reports a key with no row.
        EXPECT_NE(Cfg(QLatin1String(k)), QStringLiteral(" ")) << k << " is missing";
    }
}

TEST_F(Cargador, StopsAtALostConnectionInsteadOfAskingPerKey)
{
    // No prompt is expected: the scripted dialogs fail on any.
    gConfiguracionLeida = false;
    // Closing the connection makes the loader give up before it sets the read flag or the business
    // unit.
    gDB().gCnn->Close();
    cargar();
    EXPECT_FALSE(gConfiguracionLeida);
    EXPECT_TRUE(gUnidadNegocio.isEmpty());
}

TEST_F(Cargador, RulesOfTheValues)
{
    // For this key, SI is compared without trimming, so SI with a trailing blank counts as false.
    // For VALIDACODIGOBARRA, the next key, the value is trimmed first.
    fila(QStringLiteral("SS_CONFIDENCIALIDAD"), QStringLiteral("SI ")); // SI: False
    fila(QStringLiteral("VALIDACODIGOBARRA"), QStringLiteral(" si ")); // SI trimmed: True
    fila(QStringLiteral("MostrarStockenConsultas"), QStringLiteral("Si")); // SI: True
    fila(QStringLiteral("MADERERA"), QStringLiteral(" NO")); // flag: True
    fila(QStringLiteral("V_ModificaCPrecio"), QStringLiteral("no")); // flag: False
    fila(QStringLiteral("C_ModificaCPrecio"), QStringLiteral("   ")); // flag: False
    sinFila(QStringLiteral("ModuloOrdenDeTrabajo")); // not NO: True
    sinFila(QStringLiteral("PideClave_StockNeg")); // flag of " ": False
    // The leading number is taken and rounded half to even: 2.5 meses gives 2, and 3.5 later gives
    // 4.
    fila(QStringLiteral("PERIODO"), QStringLiteral("2.5 meses")); // integer: 2
    // A stored 0 is not used as the colour; the loader puts the value 16776960 in its place.
    fila(QStringLiteral("CFondo"), QStringLiteral("0")); // cyan
    sinFila(QStringLiteral("CLetra")); // black
    // The comma is read as the decimal separator after trimming, and the Currency raw value counts
    // ten-thousandths: 12.5 is 125000.
    fila(QStringLiteral("MaxDto"), QStringLiteral(" 12,5 "));
    // With no row, Top_Default becomes 1000.
    sinFila(QStringLiteral("Top_Default"));
    // A CONDIVAEMPRESA of 0 falls back to CONDIVA, rounded: 3.6 gives 4. When CONDIVA is 0 as
    // well, the second load gives 1.
    fila(QStringLiteral("CONDIVAEMPRESA"), QStringLiteral("0"));
    fila(QStringLiteral("CONDIVA"), QStringLiteral("3.6"));
    fila(QStringLiteral("TituloClientes"), QStringLiteral("  Clientes  "));
    cargar();
    EXPECT_FALSE(gConfidencialidad);
    EXPECT_TRUE(gValidaCodigoBarra);
    EXPECT_TRUE(gMostrarStockenConsultas);
    EXPECT_TRUE(gMaderera);
    EXPECT_FALSE(gVentasModificaCPrecio);
    EXPECT_FALSE(gComprasModificaCPrecio);
    EXPECT_TRUE(gModuloOrdenTrabajo);
    EXPECT_FALSE(gPideClaveStockNeg);
    EXPECT_EQ(gPeriodo, 2);
    EXPECT_EQ(gColorFondo, 16776960);
    EXPECT_EQ(gColorLetra, 0);
    EXPECT_EQ(gMaxDto, rt::Currency::fromRaw(125000));
    EXPECT_EQ(gTopDefault, QStringLiteral("1000"));
    EXPECT_EQ(gCondIvaEmpresa, 4);
    EXPECT_EQ(gTituloClientes, QStringLiteral("Clientes"));

    fila(QStringLiteral("CONDIVA"), QStringLiteral("0"));
    fila(QStringLiteral("PERIODO"), QStringLiteral("3.5"));
    cargar();
    EXPECT_EQ(gCondIvaEmpresa, 1);
    EXPECT_EQ(gPeriodo, 4);
}

TEST_F(Cargador, SalesProgramsReadTheirOwnNumberOfDecimals)
{
    // The general count is 2, and each case says whether the sales count replaces it.
    fila(QStringLiteral("CantidadDecimales"), QStringLiteral("2"));
    // Each case gives the program name, the CantidadDecimalesVentas value and the count expected.
    // ventasmostrador takes the sales value 4, terlamo keeps 2, and VENTAS with 0 or non-numeric
    // text falls back to 2.
    struct
    {
        const char *programa;
        const char *ventas;
        const char *resultado;
    } casos[] = {
        { "terlamo", "4", "2" },
        { "ventasmostrador", "4", "4" },
        { "VENTAS", "0", "2" },
        { "VENTAS", "abc", "2" },
    };
    for (const auto &c : casos) {
        // The program name is set before each load because the loader chooses the decimal key by
        // it.
        rt::setExeName(QString::fromUtf8(c.programa));
        fila(QStringLiteral("CantidadDecimalesVentas"), QString::fromUtf8(c.ventas));
        cargar();
        EXPECT_EQ(gCantidadDecimales, QString::fromUtf8(c.resultado))
            << c.programa << " " << c.ventas;
    }
}

TEST_F(Cargador, TheUserRowGivesTheBusinessUnitAndProForma)
{
    // The key says SI, so the user row alone decides when proforma is turned off.
    fila(QStringLiteral("UsaFacturaProforma"), QStringLiteral("SI"));
    const QString usuario = gUsuarioLogeado;
    demo().execute(QStringLiteral(
        "UPDATE TA_USUARIOS SET unegocio = '   2', verproforma = 0 WHERE Nombre = '%1'")
                       .arg(usuario));
    // The unit is taken exactly as stored, blanks included, and a verproforma of 0 overrides the
    // key's SI.
    cargar();
    EXPECT_EQ(gUnidadNegocio, QStringLiteral("   2"));
    EXPECT_FALSE(gUsaFacturaProforma);

    demo().execute(QStringLiteral(
        "UPDATE TA_USUARIOS SET unegocio = NULL, verproforma = NULL WHERE Nombre = '%1'")
                       .arg(usuario));
    // The unit is cleared so the value checked comes from this load.
    gUnidadNegocio.clear();
    cargar();
    // NULL columns give unit 1 padded to four characters, and proforma follows the key.
    EXPECT_EQ(gUnidadNegocio, QStringLiteral("   1"));
    EXPECT_TRUE(gUsaFacturaProforma);

    // A user without a row keeps unit 1 and the key's value.
    gUsuarioLogeado = QStringLiteral("nadie'mas");
    gUnidadNegocio.clear();
    cargar();
    EXPECT_EQ(gUnidadNegocio, QStringLiteral("   1"));
    EXPECT_TRUE(gUsaFacturaProforma);
}

} // namespace
