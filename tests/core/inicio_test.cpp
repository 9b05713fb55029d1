// Start-up and login: the command line, the settings file, the connections, the statistics
// time-out and the access row, on the demo installation.
#include "core/config.h"
#include "core/inicio.h"
#include "db/db_dll.h"
#include "db/frm_acceso.h"
#include "outside/koruval2/koruval2.h"
#include "outside/motorrep/reporte.h"
#include "platform/ado/ado.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/program_end.h"
#include "platform/shell/shell.h"
#include "sample/demo_builder.h"
#include "sample/sqlite_writer.h"
#include "tests/db/db_fixture.h"
#include "tests/support/test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace ModGlobal;

namespace {

// The program-wide values of the start-up as a fresh program has them.
void borrarGlobalesInicio()
{
    // These values are cleared both before and after each fixture test, so nothing set by one
    // start-up is seen by the next.
    gSeccionPC.clear();
    gFlatToolbars = rt::Variant();
    gParametroAdicional.clear();
    gMenu.clear();
    gCaja.clear();
    gCommandTimeout = 0;
    gStrConexionReportes.clear();
    gIdAcceso = 0;
    gArchivoAyuda.clear();
    gUsuarioLogeado.clear();
    gColorFondo = 0;
    gColorLetra = 0;
    gConfiguracionLeida = false;
    // The report engine's state, including its application path, is reset along with the rest.
    resetReporte();
}

// Connection text of the demo's statistics database.
QString textoEstadisticas()
{
    // The text is built from the sample installation's constants with an empty password.
    // estadisticas() opens it so tests can read the statistics database apart from the program's
    // own connection.
    return QStringLiteral("PROVIDER=SQLOLEDB;Server=") + QString::fromLatin1(sample::kServer)
        + QStringLiteral(";Database =") + QString::fromLatin1(sample::kStatisticsDatabase)
        + QStringLiteral(";UId=") + QString::fromLatin1(sample::kDemoUser)
        + QStringLiteral(";Pwd=;");
}

class InicioTest : public ::testing::Test
{
protected:
    // Globals are cleared before a fresh demo installation is made. Machine and user are given in
    // lower case, and the start-up upper-cases them for the PC key. The process's command line is
    // set to an empty text, and ending the program throws ProgramEnded so tests can catch it with
    // EXPECT_THROW.
    void SetUp() override
    {
        borrarGlobalesInicio();
        m_demo = std::make_unique<testdb::DemoInstallation>();
        testsupport::shell().machine = QStringLiteral("pc-caja01");
        testsupport::shell().user = QStringLiteral("operador");
        rt::setExeName(QStringLiteral("TERLAMO"));
        inicio::setArgumentosProceso(QString());
        rt::setEndProgramHook([](int code) { throw rt::ProgramEnded { code }; });
    }
    // Set-up is undone in reverse order, and the statistics connection is released before the
    // installation it was opened on.
    void TearDown() override
    {
        rt::setEndProgramHook(nullptr);
        inicio::setArgumentosProceso(std::nullopt);
        frmAcceso::Unload();
        m_estadisticas.reset();
        m_demo.reset();
        borrarGlobalesInicio();
    }

    testdb::DemoInstallation &demo() { return *m_demo; }

    // The connection is opened on first use and then reused by every query in the same test.
    std::shared_ptr<ado::Connection> estadisticas()
    {
        if (!m_estadisticas) {
            m_estadisticas = ado::Connection::create();
            m_estadisticas->Open(textoEstadisticas());
        }
        return m_estadisticas;
    }
    // This returns the first column of the first row, or an empty Variant when the query returns
    // no row.
    rt::Variant escalarEstadisticas(const QString &sql)
    {
        auto rs = ado::Recordset::create();
        rs->Open(sql, estadisticas(), ado::adOpenForwardOnly, ado::adLockReadOnly);
        rt::Variant v;
        if (!rs->Eof())
            v = rs->Fields()->Item(0)->Value();
        rs->Close();
        return v;
    }

    std::unique_ptr<testdb::DemoInstallation> m_demo;
    std::shared_ptr<ado::Connection> m_estadisticas;
};

} // namespace

// ---- the command line --------------------------------------------------------------------------

TEST(ParametrosSesion, TableOfNamesValuesAndEnds)
{
    struct Caso
    {
        const char *linea;
        inicio::ParametrosSesion antes; // the values held before (program-wide ones)
        inicio::ParametrosSesion esperado;
    };
    using P = inicio::ParametrosSesion;
    const QString vacio;
    // The brace order of P is parametroAdicional, menu, servidor, baseDatos, usuario, password,
    // usuarioLogeado and caja, matching the checks below.
    const Caso casos[] = {
        // The line the launcher writes.
        { " ; @server=SRV01; @dbname=GESTION; @usuario=jperez; @Password=clave; "
          "@ParametroAdicional=CLIENTES; koru@ ; @UsuarioLogeado = jperez; @Caja=3;",
            P {}, P { "CLIENTES", "", "SRV01", "GESTION", "jperez", "clave", "jperez", "3" } },
        // Absent names: empty values, "@Caja" 1.
        { "koru@", P {}, P { "", "", "", "", "", "", "", "1" } },
        // "=" and ";" at once: empty till.
        { "@Caja=;", P {}, P { "", "", "", "", "", "", "", "" } },
        // A value at the very end without ";": the till stays as it was (empty at a first
        // start, not "1"), and so do the menu and the logged user; absent names are empty.
        { "@Caja=7", P {}, P { "", "", "", "", "", "", "", "" } },
        { "@Caja=7", P { "", "M1", "", "", "", "", "ana", "4" },
            P { "", "", "", "", "", "", "", "4" } },
        { "@Menu=M2", P { "", "M1", "", "", "", "", "", "4" },
            P { "", "M1", "", "", "", "", "", "1" } },
        { "@UsuarioLogeado=pepe", P { "", "", "", "", "", "", "ana", "" },
            P { "", "", "", "", "", "", "ana", "1" } },
        // Server, database, user and password at the end without ";" are empty.
        { "@Server=SRV01", P {}, P { "", "", "", "", "", "", "", "1" } },
        { "@Password=x", P {}, P { "", "", "", "", "", "", "", "1" } },
        // "@ParametroAdicional" at the end: a short value is taken whole...
        { "@Caja=2; @ParametroAdicional=ABC", P {}, P { "ABC", "", "", "", "", "", "", "2" } },
        // ... a longer text gives the 19 characters after the name, each "=" removed.
        { "@ParametroAdicional=ABCDEFGHIJ=KLMNOPQRSTUVWXYZ", P {},
            P { "ABCDEFGHIJKLMNOPQ", "", "", "", "", "", "", "1" } },
        // Names in any case; "=" removed from values, which end at the first ";".
        { "@SERVER=srv02;@DBNAME = ventas ;@PASSWORD=a=b=c;@usuario=u1", P {},
            P { "", "", "srv02", "ventas", "", "abc", "", "1" } },
        { "@Password=pa;ss;", P {}, P { "", "", "", "", "", "pa", "", "1" } },
        // "@Usuario" is found inside "@UsuarioLogeado" when that comes first (or alone).
        { "@UsuarioLogeado = juan; @Usuario=pepe;", P {},
            P { "", "", "", "", "Logeado  juan", "", "juan", "1" } },
        { "@UsuarioLogeado=juan;", P {}, P { "", "", "", "", "Logeadojuan", "", "juan", "1" } },
        // A value without "=" is taken the same way.
        { "@dbname GESTION;", P {}, P { "", "", "", "GESTION", "", "", "", "1" } },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.linea);
        // Parsing starts from the earlier values because a name at the end of the line without ";"
        // may leave its field as it was.
        P p = c.antes;
        inicio::leerParametrosSesion(QString::fromUtf8(c.linea), p);
        EXPECT_EQ(p.parametroAdicional, c.esperado.parametroAdicional);
        EXPECT_EQ(p.menu, c.esperado.menu);
        EXPECT_EQ(p.servidor, c.esperado.servidor);
        EXPECT_EQ(p.baseDatos, c.esperado.baseDatos);
        EXPECT_EQ(p.usuario, c.esperado.usuario);
        EXPECT_EQ(p.password, c.esperado.password);
        EXPECT_EQ(p.usuarioLogeado, c.esperado.usuarioLogeado);
        EXPECT_EQ(p.caja, c.esperado.caja);
    }
}

TEST(NormalizarServidor, PrefixAndPortAreDropped)
{
    // Everything up to the first "/" and from the first ":" is dropped. So "a/b:1/c" becomes "b",
    // while "a/b/c" keeps "b/c" because only one prefix goes. Backslashes and "#" pass unchanged.
    const std::pair<const char *, const char *> casos[] = {
        { "SRVDATOS", "SRVDATOS" },
        { "srvdatos:1500", "srvdatos" },
        { "PREFIJO/SRVDATOS", "SRVDATOS" },
        { "a/b:1/c", "b" },
        { "a/b/c", "b/c" },
        { "#ORACLE1", "#ORACLE1" },
        { "SRV\\INSTANCIA", "SRV\\INSTANCIA" },
        { "", "" },
    };
    for (const auto &[texto, esperado] : casos)
        EXPECT_EQ(NormalizarServidor(QString::fromUtf8(texto)), QString::fromUtf8(esperado))
            << texto;
}

// ---- the start-up on the demo database ------------------------------------------------------

TEST_F(InicioTest, StartsFromTheCommandLineAndLogsOneAccessRow)
{
    // The access row's Ingreso keeps the day, month, two-digit year, hours and minutes of this
    // time.
    const rt::ScopedClock reloj(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 41)));
    const QString linea = sample::demoCommandLine() + QStringLiteral(" @Menu=M07;");
    inicio::setArgumentosProceso(linea);

    // false asks for no settings file, and the empty text leaves the process's command line in
    // charge.
    InicioSistema(false, QString(), QString(), 3);

    DB_Dll &db = gDB();
    ASSERT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gServidor, QStringLiteral("DEMO"));
    EXPECT_EQ(db.gDBName, QStringLiteral("GESTION"));
    EXPECT_EQ(db.gUsuario, QStringLiteral("demo"));
    EXPECT_TRUE(gDBEstadisticas().gOpenFlag);
    EXPECT_EQ(gDBEstadisticas().gDBName, QStringLiteral("ESTADISTICAS"));

    // Machine and user are upper-cased and joined by "|".
    EXPECT_EQ(gSeccionPC, QStringLiteral("PC-CAJA01|OPERADOR"));
    EXPECT_EQ(gFlatToolbars.toDouble(), 1.0);
    EXPECT_EQ(gCaja, QStringLiteral("1"));
    EXPECT_EQ(gMenu, QStringLiteral("M07"));
    EXPECT_EQ(gParametroAdicional, QString());
    EXPECT_EQ(gUsuarioLogeado, QStringLiteral("demo"));
    // 360 is also what a missing, zero or unreadable TimeOut key yields (see
    // StatisticsTimeOutKey), and the main connection gets the same value.
    EXPECT_EQ(gCommandTimeout, 360);
    EXPECT_EQ(db.gCnn->CommandTimeout(), 360);
    EXPECT_EQ(long(db.gCnn->IsolationLevel()), 256);
    // The report connection text names the database and user, followed by the connection's
    // password, which is empty here.
    EXPECT_EQ(gStrConexionReportes, QStringLiteral("DSN=GESTION; UID=demo; PWD="));
    const QString carpeta = demo().folder() + QStringLiteral("/");
    EXPECT_EQ(gReporte().rutaAplicacion(), carpeta);
    EXPECT_EQ(gArchivoAyuda, carpeta + QStringLiteral("htmlhelp/koruvalplus.chm"));
    EXPECT_TRUE(gConfiguracionLeida);
    EXPECT_EQ(gTablaConfiguracion, QStringLiteral("ta_configuracion"));

    // One start-up writes exactly one access row.
    ASSERT_EQ(demo().scalar(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")).toLong(), 1);
    const auto fila = [&](const char *columna) {
        return demo()
            .scalar(QStringLiteral("SELECT %1 FROM Control_Acceso").arg(QLatin1String(columna)))
            .text();
    };
    // Machine and Usuario are upper-cased, Formulario is the program name, and NombreUsuario is
    // the user as connected.
    EXPECT_EQ(fila("Maquina"), QStringLiteral("PC-CAJA01"));
    EXPECT_EQ(fila("Usuario"), QStringLiteral("DEMO"));
    EXPECT_EQ(fila("Formulario"), QStringLiteral("TERLAMO"));
    EXPECT_EQ(fila("Tarea"), QStringLiteral("INFORME DE INSUMOS POR RANGO"));
    EXPECT_EQ(fila("Ingreso"), QStringLiteral("05/03/26 09:07"));
    EXPECT_EQ(fila("NombreUsuario"), QStringLiteral("demo"));
    // The id of that row is kept in gIdAcceso.
    EXPECT_EQ(gIdAcceso, demo().scalar(QStringLiteral("SELECT ID FROM Control_Acceso")).toLong());
}

// The line names server, database and till but no user, so the connection dialog opens with server
// and database filled in. Typing the user and accepting connects, and the till from the line is
// kept.
TEST_F(InicioTest, MissingUserShowsTheConnectionDialogAndAcceptedDataConnect)
{
    inicio::setArgumentosProceso(QStringLiteral(" ; @server=DEMO; @dbname=GESTION; @Caja=2;"));
    QString servidorMostrado, baseMostrada;
    testsupport::dialogs().expectForm(QStringLiteral("frmAcceso"), [&](QWidget *w) {
        auto *f = static_cast<frmAcceso *>(w);
        servidorMostrado = f->TxtServidor->text();
        baseMostrada = f->TxtDbName->text();
        f->TxtUserId->setText(QStringLiteral("demo"));
        f->bcAceptar->click();
    });

    InicioSistema(false, QString(), QString(), 3);

    EXPECT_EQ(servidorMostrado, QStringLiteral("DEMO"));
    EXPECT_EQ(baseMostrada, QStringLiteral("GESTION"));
    EXPECT_TRUE(gDB().gOpenFlag);
    EXPECT_EQ(gUsuarioLogeado, QStringLiteral("demo"));
    EXPECT_EQ(gCaja, QStringLiteral("2"));
    EXPECT_EQ(demo().scalar(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")).toLong(), 1);
}

// Cancelling the dialog ends the program through the hook, before any connection is made or access
// row written.
TEST_F(InicioTest, CancelledConnectionDialogEndsTheProgram)
{
    struct Caso
    {
        const char *nombre;
        QString linea;
    };
    // No command line at all, and a line with a user but no server.
    const Caso casos[] = { { "sin linea", QString() },
        { "sin servidor", QStringLiteral("@dbname=GESTION; @usuario=demo;") } };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        inicio::setArgumentosProceso(c.linea);
        testsupport::dialogs().expectForm(QStringLiteral("frmAcceso"),
            [](QWidget *w) { static_cast<frmAcceso *>(w)->bcCancelar->click(); });
        EXPECT_THROW(InicioSistema(false, QString(), QString(), 3), rt::ProgramEnded);
        EXPECT_FALSE(gDB().gOpenFlag);
        EXPECT_EQ(demo().scalar(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")).toLong(), 0);
        // Each case starts with new database objects, so one case's state does not reach the next.
        resetDBInstances();
    }
}

TEST_F(InicioTest, StartUpStoppedByAnErrorBeforeConnectingEndsTheProgram)
{
    // An error other than an invalid argument stops the start-up; without a connection the
    // program does not go on.
    class SinNombre : public shell::SystemBackend
    {
        // This fails while the machine name is read, before anything connects. Error 70 is not an
        // invalid-argument error, so the start-up stops.
        QString machineName() override { throw ErrorVB(70); }
    } sinNombre;
    shell::ScopedBackend guarda(&sinNombre);
    inicio::setArgumentosProceso(sample::demoCommandLine());

    // The error is shown before the program ends.
    testsupport::dialogs().expectMsgBoxContaining(
        QStringLiteral("Ha ocurrido el Siguiente Error (70)"),
        QStringLiteral(" - InicioSistema Aviso al operador!!! - 2 "), ui::OK);
    EXPECT_THROW(InicioSistema(false, QString(), QString(), 3), rt::ProgramEnded);
    EXPECT_FALSE(gDB().gOpenFlag);
    EXPECT_EQ(demo().scalar(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")).toLong(), 0);
}

// There are three damaged copies: the first half, the first 100 bytes, and one repeated byte at
// full size. Each brings a single message containing "damaged" under the connection-error title,
// answered with 7, and the program ends.
TEST_F(InicioTest, DamagedMainDatabaseIsOneConnectionErrorAndTheFileStaysUnchanged)
{
    const QString ruta = demo().mainDatabasePath();
    const QByteArray entera = testsupport::readFile(ruta);
    const struct
    {
        const char *que;
        QByteArray bytes;
    } casos[] = {
        { "truncated", entera.left(entera.size() / 2) },
        { "header only", entera.left(100) },
        { "random", QByteArray(entera.size(), '\x5a') },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.que);
        testsupport::writeFile(ruta, c.bytes);
        inicio::setArgumentosProceso(sample::demoCommandLine());
        testsupport::dialogs().expectMsgBoxContaining(
            QStringLiteral("damaged"), QStringLiteral(" Error de Conexion a Base de Datos"), 7);
        EXPECT_THROW(InicioSistema(false, QString(), QString(), 3), rt::ProgramEnded);
        EXPECT_FALSE(gDB().gOpenFlag);
        EXPECT_FALSE(gConfiguracionLeida);
        // The file still holds the damaged bytes, so the failed open neither repaired nor rewrote
        // it.
        EXPECT_EQ(testsupport::readFile(ruta), c.bytes);
        resetDBInstances();
    }
}

// A main database without the program's tables (a file cut to nothing, another program's
// database) is one connection error; Yes brings the connection dialog, whose cancel (or No at
// once) ends the program before any configuration is read.
TEST_F(InicioTest, MainDatabaseWithoutTheProgramsTablesIsOneConnectionError)
{
    const QString ruta = demo().mainDatabasePath();
    const struct
    {
        const char *que;
        bool otraTabla;
        bool reintenta;
    } casos[] = {
        { "empty, No", false, false },
        { "empty, Yes then cancel", false, true },
        { "another program's", true, false },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.que);
        testsupport::writeFile(ruta, QByteArray());
        if (c.otraTabla)
            sample::SqliteFile(ruta).exec(QStringLiteral("CREATE TABLE OTRA (A int)"));
        // The file is read after the extra table is created, so the comparison covers the prepared
        // file.
        const QByteArray antes = testsupport::readFile(ruta);
        inicio::setArgumentosProceso(sample::demoCommandLine());
        testsupport::dialogs().expectMsgBoxContaining(
            QStringLiteral("no tiene las tablas del sistema"),
            QStringLiteral(" Error de Conexion a Base de Datos"), c.reintenta ? ui::Yes : ui::No);
        // Yes brings the connection dialog, which is then cancelled.
        if (c.reintenta)
            testsupport::dialogs().expectForm(QStringLiteral("frmAcceso"),
                [](QWidget *w) { static_cast<frmAcceso *>(w)->bcCancelar->click(); });
        EXPECT_THROW(InicioSistema(false, QString(), QString(), 3), rt::ProgramEnded);
        EXPECT_FALSE(gDB().gOpenFlag);
        EXPECT_FALSE(gConfiguracionLeida);
        EXPECT_EQ(testsupport::readFile(ruta), antes);
        resetDBInstances();
    }
}

TEST_F(InicioTest, StatisticsTimeOutKey)
{
    struct Caso
    {
        const char *valor; // nullptr: no key
        std::int16_t timeout;
        const char *guardado; // value of the key afterwards (nullptr: no key)
    };
    const Caso casos[] = {
        { nullptr, 360, "0" }, // missing: written with 0, the time-out is 360 s
        { "45", 45, "45" }, { "0", 360, "0" }, { "abc", 360, "0" }, // no number reads as 0
        { "99999", 360, "99999" }, // beyond 16 bits: stays 360, nothing written
    };
    // The key is deleted at the start of every case, so only this case's value is present.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.valor ? c.valor : "(sin clave)");
        estadisticas()->Execute(
            QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'TimeOut'"));
        if (c.valor)
            estadisticas()->Execute(
                QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, Grupo) VALUES "
                               "('TimeOut', '%1', 'BaseDeDatos')")
                    .arg(QLatin1String(c.valor)));
        // The text given replaces the process's command line.
        inicio::setArgumentosProceso(QStringLiteral("@server=OTRO; @usuario=nadie;"));

        // The demo line given here wins over the process's line, which names another server and
        // user.
        InicioSistema(false, sample::demoCommandLine(), QString(), 3);

        EXPECT_EQ(gDB().gServidor, QStringLiteral("DEMO"));
        EXPECT_EQ(gCommandTimeout, c.timeout);
        EXPECT_EQ(gDB().gCnn->CommandTimeout(), c.timeout);
        EXPECT_EQ(escalarEstadisticas(
                      QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'TimeOut'"))
                      .text()
                      .trimmed(),
            QString::fromLatin1(c.guardado));
        // A key written because it was missing goes into the BaseDeDatos group.
        if (!c.valor) {
            EXPECT_EQ(
                escalarEstadisticas(
                    QStringLiteral("SELECT Grupo FROM TA_CONFIGURACION WHERE CLAVE = 'TimeOut'"))
                    .text()
                    .trimmed(),
                QStringLiteral("BaseDeDatos"));
        }
        // This is needed before the next start-up. Called again while connected, InicioSistema
        // ignores the line given (see the test below).
        resetDBInstances();
    }
}

TEST_F(InicioTest, StatisticsConnectionFailsSilently)
{
    // The statistics database cannot be opened: no message, the time-out stays 360 and the
    // start-up goes on.
    QFile::remove(demo().statisticsDatabasePath());
    // A directory at the file's path makes the statistics open fail.
    QDir(demo().folder()).mkpath(demo().statisticsDatabasePath()); // a folder in its place
    inicio::setArgumentosProceso(sample::demoCommandLine());

    InicioSistema(false, QString(), QString(), 3);

    // The main connection is still made, and the access row is still written.
    EXPECT_TRUE(gDB().gOpenFlag);
    EXPECT_FALSE(gDBEstadisticas().gOpenFlag);
    EXPECT_EQ(gCommandTimeout, 360);
    EXPECT_EQ(demo().scalar(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")).toLong(), 1);
}

// The main connection is already open and its database name is empty. A second start-up then
// ignores the line given, keeping till and user, and skips the configuration, leaving the reports
// text and path unchanged. It still sets the PC key and writes an access row.
TEST_F(InicioTest, CalledAgainWhileOpenSkipsTheLineAndAnEmptyDatabaseSkipsTheConfiguration)
{
    demo().openMain();
    gDB().gDBName.clear();
    gStrConexionReportes = QStringLiteral("sin cambios");
    gCaja = QStringLiteral("9");
    gColorFondo = 5;
    gColorLetra = 5;

    InicioSistema(false, QStringLiteral("@Caja=5; @usuario=otro; @server=OTRO;"), QString(), 3);

    // White background, black letters (the configuration, which may change them, is not read).
    EXPECT_EQ(gColorFondo, 0xFFFFFF);
    EXPECT_EQ(gColorLetra, 0);
    EXPECT_EQ(gCaja, QStringLiteral("9"));
    EXPECT_EQ(gDB().gUsuario, QStringLiteral("demo"));
    EXPECT_EQ(gStrConexionReportes, QStringLiteral("sin cambios"));
    EXPECT_EQ(gReporte().rutaAplicacion(), QString());
    EXPECT_FALSE(gConfiguracionLeida);
    EXPECT_EQ(gSeccionPC, QStringLiteral("PC-CAJA01|OPERADOR"));
    EXPECT_EQ(demo().scalar(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")).toLong(), 1);
}

// ---- the settings file ----------------------------------------------------------------------

TEST_F(InicioTest, ParametersFromTheSettingsFileConnectionSection)
{
    // The connection section is the PC key followed by "BaseDeDatos".
    const QString seccion = QStringLiteral("PC-CAJA01|OPERADORBaseDeDatos");
    EXPECT_EQ(inicio::seccionConexion(), seccion);
    // The server is written plain, while user and password are encrypted. Each value holds a "|",
    // which is dropped from the parameters built below.
    testsupport::writeFile(demo().folder() + QStringLiteral("/QD731zt.INI"),
        (QStringLiteral("[") + seccion + QStringLiteral("]\r\nServidor=DE|MO\r\n")
            + QStringLiteral("DbName=GESTION\r\nUsuario=")
            + gFunciones().Encriptar(QStringLiteral("de|mo")) + QStringLiteral("\r\nUserPassWord=")
            + gFunciones().Encriptar(QStringLiteral("s3cr|eto")) + QStringLiteral("\r\n"))
            .toLatin1());
    // The settings cache is cleared so the file just written is the one read.
    KoruVal2::Ini::vaciarCache();
    // Missing names get defaults, an empty additional parameter and till 1, and the text ends with
    // "koru@" like the launcher's line. The dbname, usuario and Password values begin with a
    // blank.
    EXPECT_EQ(inicio::parametrosDesdeIni(),
        QStringLiteral("@server=DEMO; @dbname= GESTION; @usuario= demo; @Password= s3creto; "
                       "@ParametroAdicional=; @Caja=1;koru@"));

    // Only with PideParametrosIni and no parameters; the demo ignores the password.
    InicioSistema(true, QString(), QString(), 3);
    // The password from the file reaches both the connection and the report text.
    EXPECT_TRUE(gDB().gOpenFlag);
    EXPECT_EQ(gDB().gUsuario, QStringLiteral("demo"));
    EXPECT_EQ(gDB().gUserPassWord, QStringLiteral("s3creto"));
    EXPECT_EQ(gStrConexionReportes, QStringLiteral("DSN=GESTION; UID=demo; PWD=s3creto"));
}

// With no section, server and database are empty and the user comes from the installation. Without
// a server the dialog opens, and cancelling it ends the program.
TEST_F(InicioTest, SettingsFileDefaultsComeFromTheInstallation)
{
    // No section: the installation's default user; no server, so the dialog asks.
    EXPECT_EQ(inicio::parametrosDesdeIni(),
        QStringLiteral("@server=; @dbname= ; @usuario= demo; @Password= ; "
                       "@ParametroAdicional=; @Caja=1;koru@"));
    testsupport::dialogs().expectForm(QStringLiteral("frmAcceso"),
        [](QWidget *w) { static_cast<frmAcceso *>(w)->bcCancelar->click(); });
    EXPECT_THROW(InicioSistema(true, QString(), QString(), 3), rt::ProgramEnded);
}

// The full key is 65 characters. The toolbar section and gSeccionPC use its first 50, while the
// connection section uses all 65.
TEST_F(InicioTest, LongWorkstationKeyIsCutForTheToolbarSectionOnly)
{
    testsupport::shell().machine = QStringLiteral("estacion-de-trabajo-del-deposito-central-01");
    testsupport::shell().user = QStringLiteral("encargado.turno.noche");
    const QString entera
        = QStringLiteral("ESTACION-DE-TRABAJO-DEL-DEPOSITO-CENTRAL-01|ENCARGADO.TURNO.NOCHE");
    const QString cortada = entera.left(50);
    testsupport::writeFile(demo().folder() + QStringLiteral("/QD731zt.INI"),
        (QStringLiteral("[") + cortada + QStringLiteral("]\r\nFlatToolbars=0\r\n")).toLatin1());
    KoruVal2::Ini::vaciarCache();
    inicio::setArgumentosProceso(sample::demoCommandLine());

    InicioSistema(false, QString(), QString(), 3);

    EXPECT_EQ(gSeccionPC, cortada);
    // FlatToolbars=0 was read from the cut section, in place of the 1 a start-up gets without it.
    EXPECT_EQ(gFlatToolbars.toDouble(), 0.0);
    EXPECT_EQ(inicio::seccionConexion(), entera + QStringLiteral("BaseDeDatos"));
}

// ---- the access row ------------------------------------------------------------------------

class RegistrarAccesoTest : public testdb::DemoTest
{
protected:
    // gIdAcceso starts at 0 so the failing-insert test can see that it was not set.
    void SetUp() override
    {
        testdb::DemoTest::SetUp();
        testsupport::shell().machine = QStringLiteral("pc-caja01");
        rt::setExeName(QStringLiteral("TERLAMO"));
        gIdAcceso = 0;
    }

    // Tarea and Formulario of the row written, or nullopt when none was.
    std::optional<std::pair<QString, QString>> registrar(const QString &programa)
    {
        // The table is emptied first, so the row read back is this call's own.
        demo().execute(QStringLiteral("DELETE FROM Control_Acceso"));
        RegistrarAcceso(programa);
        if (demo().scalar(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")).toLong() == 0)
            return std::nullopt;
        return std::make_pair(
            demo().scalar(QStringLiteral("SELECT Tarea FROM Control_Acceso")).text(),
            demo().scalar(QStringLiteral("SELECT Formulario FROM Control_Acceso")).text());
    }
};

TEST_F(RegistrarAccesoTest, ProgramListsAndTaskLabels)
{
    struct Caso
    {
        const char *programa;
        const char *usuario;
        const char *exe;
        bool escribe;
        const char *tarea;
        const char *formulario;
    };
    const Caso casos[] = {
        // A task of the user for the program.
        { "TERLAMO", "demo", "TERLAMO", true, "INFORME DE INSUMOS POR RANGO", "TERLAMO" },
        { "", "demo", "TERLAMO", true, "INFORME DE INSUMOS POR RANGO", "TERLAMO" },
        // A variant name is renamed once and looked up as its program.
        { "ventas2", "demo", "TERLAMO", true, "FACTURACIÓN", "VENTAS" },
        // Programs without task lookup, and the one that writes no row.
        { "QD731ZT", "demo", "TERLAMO", true, "", "QD731ZT" },
        { "respaldo", "demo", "TERLAMO", false, "", "" },
        // No task: empty, unless the main menu or the owner or supervisor.
        { "OTRO", "demo", "TERLAMO", true, "", "OTRO" },
        { "OTRO", "demo", "qd731zt", true, "MENU PRINCIPAL", "OTRO" },
        { "OTRO", "Supervisor", "TERLAMO", true, "TERLAMO", "OTRO" },
        { "OTRO", "gestion", "TERLAMO", true, "TERLAMO", "OTRO" },
        // Apostrophes reach the query doubled and the row without them.
        { "OT'RO", "o'brien", "TERLAMO", true, "", "OTRO" },
    };
    // gDB's user decides the owner and supervisor labels, and the exe name decides the main-menu
    // label, so both vary per case.
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.programa) + " / " + c.usuario + " / " + c.exe);
        gDB().gUsuario = QString::fromUtf8(c.usuario);
        rt::setExeName(QString::fromUtf8(c.exe));
        const auto fila = registrar(QString::fromUtf8(c.programa));
        ASSERT_EQ(fila.has_value(), c.escribe);
        if (!fila)
            continue;
        EXPECT_EQ(fila->first, QString::fromUtf8(c.tarea));
        EXPECT_EQ(fila->second, QString::fromUtf8(c.formulario));
        // The logged user becomes the connection's user.
        EXPECT_EQ(gUsuarioLogeado, QString::fromUtf8(c.usuario));
        // NombreUsuario keeps the user with its apostrophes removed.
        EXPECT_EQ(demo().scalar(QStringLiteral("SELECT NombreUsuario FROM Control_Acceso")).text(),
            QString::fromUtf8(c.usuario).remove(QLatin1Char('\'')));
    }
}

// After two calls there are two rows, and gIdAcceso holds the newer one, the highest ID.
TEST_F(RegistrarAccesoTest, IdOfTheRowJustWritten)
{
    RegistrarAcceso(QString());
    RegistrarAcceso(QString());
    const auto ultimo
        = demo().scalar(QStringLiteral("SELECT MAX(ID) FROM Control_Acceso")).toLong();
    EXPECT_EQ(demo().scalar(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")).toLong(), 2);
    EXPECT_EQ(gIdAcceso, ultimo);
}

TEST_F(RegistrarAccesoTest, FailedInsertIsShownAndTheProgramGoesOn)
{
    // With the table gone the insert fails and a box naming the table is shown and answered.
    // RegistrarAcceso then returns normally, and gIdAcceso keeps its 0.
    demo().execute(QStringLiteral("DROP TABLE Control_Acceso"));
    testsupport::dialogs().expectMsgBoxContaining(
        QStringLiteral("Control_Acceso"), QStringLiteral("Aviso al Operador!"), 1);
    RegistrarAcceso(QString());
    EXPECT_EQ(gIdAcceso, 0);
}
