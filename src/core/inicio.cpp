/*
 * Starts a session. The parameter text comes from a fixed text, the process arguments or the
 * settings file, and is split into session values. The main database connection is opened, then
 * the statistics connection, and the report engine, the lookup class and the configuration are
 * wired to the open connection before the access is recorded in Control_Acceso. InicioSistema runs
 * its steps through a StepRunner whose handler skips a step that fails with an invalid call and
 * stops at any other error; paso.left() then reports the stop. ConectarEstadisticas and
 * RegistrarAcceso use runners that skip failing steps instead. Without an open main connection the
 * program ends.
 */
#include "core/inicio.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/instalacion.h"
#include "core/routines.h"
#include "db/connection_text.h"
#include "db/db_dll.h"
#include "db/sql_builders.h"
#include "outside/koruval2/koruval2.h"
#include "outside/motorrep/reporte.h"
#include "platform/ado/ado.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/format.h"
#include "platform/runtime/oledate.h"
#include "platform/runtime/program_end.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/text.h"
#include "platform/ui/dialogs.h"

#include <QCoreApplication>

namespace ModGlobal {

// Station key set by InicioSistema, cut to LargoSeccionPC characters; it is also the section for
// per-station settings such as FlatToolbars.
QString gSeccionPC;
rt::Variant gFlatToolbars;
QString gParametroAdicional;
QString gMenu;
QString gCaja;
// Command timeout for the main connection; ConectarEstadisticas sets it, and InicioSistema applies
// it after that call.
std::int16_t gCommandTimeout = 0;
QString gStrConexionReportes;
// ID of the Control_Acceso row written by RegistrarAcceso; it is left unchanged when that row
// cannot be read back.
std::int32_t gIdAcceso = 0;
QString gArchivoAyuda;

} // namespace ModGlobal

namespace {

// The report engine's "DSN=<database>": the open main or statistics connection to it ("" the
// main one).
std::shared_ptr<ado::Connection> conexionAbierta(const QString &base)
{
    // Only these two connections are searched. An empty name matches only the main one; any other
    // name matches a connection whose trimmed database name equals it, ignoring case. A match
    // counts only while it is open, and nullptr comes back when none does.
    for (DB_Dll *d : { &gDB(), &gDBEstadisticas() }) {
        const bool es = base.isEmpty()
            ? d == &gDB()
            : base.compare(d->gDBName.trimmed(), Qt::CaseInsensitive) == 0;
        if (es && d->gOpenFlag)
            return d->gCnn.ptr();
    }
    return nullptr;
}

constexpr std::int32_t ColorBlanco = 0xFFFFFF;
constexpr std::int32_t ColorNegro = 0;
constexpr long IsolationReadUncommitted = 256;
constexpr std::int16_t TimeOutPredeterminado = 360;
constexpr int LargoSeccionPC = 50;
// Characters taken after "@ParametroAdicional" when no ";" follows it (the name's length).
constexpr int LargoParametroAdicional = 19;

// Null until setEntregaConsultas is called; while it is null, InicioSistema skips the hand-over.
inicio::EntregaConsultas entregaConsultas = nullptr;

std::optional<QString> &argumentosFijados()
{
    // Holds no value until a text is fixed; until then argumentosProceso reads the real arguments.
    static std::optional<QString> texto;
    return texto;
}

// Value of `nombre` in the command-line text. Absent: nullopt. No ";" after the name: ErrorVB 5,
// except with `sinFin` characters given, which are taken instead.
std::optional<QString> valorParametro(const QString &texto, const QString &nombre, int sinFin = -1)
{
    // Example: in "@Menu= Ventas; @Caja=2" the name "@Menu" is found at p = 1 and the ";" at q =
    // 14, so the count is 14 - 1 - 5 = 8. Mid takes "= Ventas" from position 6, which becomes
    // "Ventas" after the "=" is dropped and the text trimmed. The name is found regardless of
    // case.
    const int p = rt::InStr(1, texto, nombre, rt::Compare::Text);
    if (p == 0)
        return std::nullopt;
    // The search starts at the name, so the first ";" after it ends the value.
    const int q = rt::InStr(p, texto, QStringLiteral(";"));
    int cuenta = q - p - rt::Len(nombre);
    // Example: "@ParametroAdicional=X" at the end of the text has no ";", so q = 0 and the count
    // would be negative; with sinFin = 19, nineteen characters after the name are taken instead.
    if (q == 0 && sinFin >= 0)
        cuenta = sinFin;
    // A negative count raises ErrorVB 5 here.
    const QString valor = rt::Mid(texto, p + rt::Len(nombre), cuenta);
    return rt::Trim(gFunciones().QuitarCaracteres(valor, QStringLiteral("=")));
}

// The workstation key as the settings file's sections use it: machine "|" user, upper case.
QString claveEstacion()
{
    // Example: machine "pc1" and user "op" give "PC1|OP".
    return rt::UCase(gEntorno().NombreMaquina()) + QStringLiteral("|")
        + rt::UCase(gEntorno().NombreUsuario());
}

// A step's error handler of the start-up: an invalid argument skips the step, anything else
// ends the start-up.
int manejadorInicio(const ErrorVB &e)
{
    return e.number == rt::err::InvalidCall ? rt::AnswerIgnore : 0;
}

// The error that ended the start-up, shown once and logged.
void avisarFinInicio(const rt::StepRunner &paso)
{
    // Called after the connection block and again at the end; the return after the first call
    // means a stopping error is shown only once.
    if (paso.left() && paso.lastError())
        ModGlobal::ManejoError(*paso.lastError(), rt::Variant(ui::OKOnly + ui::Critical),
            rt::Variant(QStringLiteral("InicioSistema")));
}

} // namespace

namespace inicio {

void leerParametrosSesion(const QString &texto, ParametrosSesion &p)
{
    // One row per parameter: its name, the field it fills, the value used when the name is absent,
    // and the character count used when no ";" follows it.
    struct Nombre
    {
        const char *nombre;
        QString *destino;
        QString ausente;
        int sinFin;
    };
    // Only @Caja has a value when absent, and only @ParametroAdicional may end the text without a
    // ";".
    const Nombre nombres[] = {
        { "@ParametroAdicional", &p.parametroAdicional, QString(), LargoParametroAdicional },
        { "@Menu", &p.menu, QString(), -1 },
        { "@Server", &p.servidor, QString(), -1 },
        { "@DbName", &p.baseDatos, QString(), -1 },
        { "@Usuario", &p.usuario, QString(), -1 },
        { "@Password", &p.password, QString(), -1 },
        { "@UsuarioLogeado", &p.usuarioLogeado, QString(), -1 },
        { "@Caja", &p.caja, QStringLiteral("1"), -1 },
    };
    // Every name is tried even after an earlier one failed with an invalid call; any other error
    // goes on to the caller's step.
    for (const Nombre &n : nombres) {
        try {
            const std::optional<QString> valor
                = valorParametro(texto, QString::fromLatin1(n.nombre), n.sinFin);
            *n.destino = valor ? *valor : n.ausente;
        } catch (const ErrorVB &e) {
            // A name without a ";" after it: the value stays as it was.
            if (e.number != rt::err::InvalidCall)
                throw;
        }
    }
}

QString seccionConexion()
{
    // Example: "PC1|OP" gives "PC1|OPBaseDeDatos".
    return claveEstacion() + QStringLiteral("BaseDeDatos");
}

QString parametrosDesdeIni()
{
    const QString seccion = seccionConexion();
    // Each key is read from ArchivoInicio in this station's section, with the default given.
    const auto leer = [&](const char *clave, const QString &predeterminado) {
        return gIni().LeerIni(
            ModGlobal::ArchivoInicio, seccion, QString::fromLatin1(clave), predeterminado);
    };
    const auto limpio
        = [](const QString &s) { return gFunciones().QuitarCaracteres(s, QStringLiteral("|")); };
    const QString servidor = leer("Servidor", QString());
    const QString base = leer("DbName", QString());
    // Usuario and UserPassWord are stored encrypted; the built-in default is encrypted first, so
    // Desencriptar treats a stored value and the default alike.
    const QString usuario = gFunciones().Desencriptar(
        leer("Usuario", gFunciones().Encriptar(Instalacion::UsuarioPorDefecto())));
    const QString clave = gFunciones().Desencriptar(
        leer("UserPassWord", gFunciones().Encriptar(Instalacion::ClavePorDefecto())));
    // Uses the same "@name=value;" form as the command line, so leerParametrosSesion parses both.
    // Each value is first passed through QuitarCaracteres with "|". @Menu and @UsuarioLogeado are
    // absent and come out empty; @Caja is 1 and @ParametroAdicional is empty.
    return QStringLiteral("@server=") + limpio(servidor) + QStringLiteral("; @dbname= ")
        + limpio(base) + QStringLiteral("; @usuario= ") + limpio(usuario)
        + QStringLiteral("; @Password= ") + limpio(clave)
        + QStringLiteral("; @ParametroAdicional=; @Caja=1;koru@");
}

QString argumentosProceso()
{
    if (argumentosFijados())
        return *argumentosFijados();
    // Without an application object there are no arguments to read.
    if (!QCoreApplication::instance())
        return QString();
    // Joins the arguments after the program name with single spaces. For example, "a;" and "b"
    // become "a; b" again.
    return QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
}

void setArgumentosProceso(std::optional<QString> texto)
{
    // Passing nullopt goes back to the process arguments.
    argumentosFijados() = std::move(texto);
}

void setEntregaConsultas(EntregaConsultas entrega)
{
    entregaConsultas = entrega;
}

} // namespace inicio

namespace ModGlobal {

QString NormalizarServidor(const QString &TextoServidor)
{
    QString s = TextoServidor;
    // Example: "a/srv1:5" becomes "srv1:5" after the "/", then Left keeps the 4 characters before
    // ":" to give "srv1".
    const int barra = rt::InStr(s, QStringLiteral("/"));
    if (barra > 0)
        s = rt::Mid(s, barra + 1);
    const int dosPuntos = rt::InStr(s, QStringLiteral(":"));
    if (dosPuntos > 0)
        s = rt::Left(s, dosPuntos - 1);
    return s;
}

void InicioSistema(bool PideParametrosIni, const QString &TextoParametros,
    const QString &ConnString, std::int32_t CursorLocation)
{
    rt::StepRunner paso(manejadorInicio);
    DB_Dll &db = gDB();
    QString carpeta;
    QString texto;

    paso([&] { carpeta = gFunciones().AgregarBarra(rt::appPath()); });
    paso([&] { gArchivoAyuda = carpeta + QStringLiteral("htmlhelp/koruvalplus.chm"); });
    paso([&] { gColorLetra = ColorNegro; });
    paso([&] { gColorFondo = ColorBlanco; });
    // An explicit text wins over the process arguments; the settings file is used only when the
    // text is blank and PideParametrosIni is set.
    paso(
        [&] { texto = TextoParametros.isEmpty() ? inicio::argumentosProceso() : TextoParametros; });
    paso([&] {
        if (rt::Trim(texto).isEmpty() && PideParametrosIni)
            texto = inicio::parametrosDesdeIni();
    });
    paso([&] {
        gSeccionPC = claveEstacion();
        // The length test uses the trimmed key, but the cut is made on the key as it is.
        if (rt::Len(rt::Trim(gSeccionPC)) > LargoSeccionPC)
            gSeccionPC = rt::Left(gSeccionPC, LargoSeccionPC);
    });
    paso([&] {
        gFlatToolbars = rt::Variant(rt::Val(gIni().LeerIni(
            ArchivoInicio, gSeccionPC, QStringLiteral("FlatToolbars"), QStringLiteral("1"))));
    });

    // Parsing and connecting are skipped when the main connection is already open or an earlier
    // step stopped the start-up.
    if (!paso.left() && !db.gOpenFlag) {
        // Pre-filled with the current globals, so a name present without a ";" keeps its earlier
        // value.
        inicio::ParametrosSesion p;
        p.parametroAdicional = gParametroAdicional;
        p.menu = gMenu;
        p.usuarioLogeado = gUsuarioLogeado;
        p.caja = gCaja;
        paso([&] { inicio::leerParametrosSesion(texto, p); });
        paso([&] {
            gParametroAdicional = p.parametroAdicional;
            gMenu = p.menu;
            gUsuarioLogeado = p.usuarioLogeado;
            gCaja = p.caja;
        });

        paso([&] { db.gUsuario = p.usuario; });
        paso([&] { db.gDBName = p.baseDatos; });
        paso([&] { db.gUserPassWord = p.password; });
        paso([&] { db.gServidor = NormalizarServidor(p.servidor); });
        // The login prompt is requested when the user or the server is blank.
        paso([&] {
            const bool pide = rt::Trim(p.usuario).isEmpty() || rt::Trim(p.servidor).isEmpty();
            db.OpenServerADODB(pide, CursorLocation, ConnString, true, true);
        });
        // Without the main connection there is nothing to run: the program ends here.
        if (!db.gOpenFlag)
            rt::endProgram(1);

        // Must come before the next two steps: ConectarEstadisticas sets gCommandTimeout, which
        // the main connection then takes.
        paso([&] { ConectarEstadisticas(); });
        paso([&] { gUsuarioLogeado = db.gUsuario; });
        paso([&] { db.gCnn->setCommandTimeout(gCommandTimeout); });
        paso([&] { db.gCnn->setIsolationLevel(IsolationReadUncommitted); });
    }
    // Nor does it run when an error stopped the start-up before the connection was made.
    avisarFinInicio(paso);
    if (!db.gOpenFlag)
        rt::endProgram(1);
    if (paso.left())
        return;

    // The report text, the engine hooks, the lookup hand-over and the configuration need a
    // database name; the access row below is written either way.
    if (!db.gDBName.isEmpty()) {
        paso([&] {
            gStrConexionReportes = QStringLiteral("DSN=") + dbdll::connectionValue(db.gDBName)
                + QStringLiteral("; UID=") + dbdll::connectionValue(db.gUsuario)
                + QStringLiteral("; PWD=") + dbdll::connectionValue(db.gUserPassWord);
        });
        // Gives the report engine conexionAbierta, which maps the database in its DSN to an open
        // main or statistics connection.
        MotorRep::setBuscadorConexion(conexionAbierta);
        MotorRep::setCarpetaTemporal([] { return ModGlobal::CarpetaTemporal(); });
        paso([&] { gReporte().RutaAplicacion(carpeta); });
        paso([&] { db.gCnn->setDefaultDatabase(db.gDBName); });
        // The connection and the query-mask file go to the lookup class (registered by it).
        paso([&] {
            if (entregaConsultas)
                entregaConsultas(carpeta);
        });
        paso([&] { LeerConfiguracion(carpeta); });
    }
    // An empty name makes RegistrarAcceso use the executable's name.
    paso([&] { RegistrarAcceso(QString()); });
    avisarFinInicio(paso);
}

void ConectarEstadisticas()
{
    rt::StepRunner paso = rt::StepRunner::ignoring();
    DB_Dll &est = gDBEstadisticas();
    DB_Dll &db = gDB();

    // The default is set first, so the timeout has a value even when the statistics connection
    // cannot be opened.
    paso([&] { gCommandTimeout = TimeOutPredeterminado; });
    paso([&] {
        // An open statistics connection is closed before it is reopened with the installation's
        // values.
        if (est.gOpenFlag)
            est.gCnn->Close();
    });
    // Provider and server follow the main connection, which must already be set up.
    paso([&] { est.gProveedor = db.pSQLOLEDB(); });
    paso([&] { est.gServidor = db.gServidor; });
    paso([&] { est.gDBName = Instalacion::BaseEstadisticas(); });
    paso([&] { est.gUsuario = Instalacion::UsuarioEstadisticas(); });
    paso([&] { est.gUserPassWord = Instalacion::ClaveEstadisticas(); });
    paso([&] { est.OpenServerADODB(false, 3, QString(), true, false); });
    if (est.gOpenFlag) {
        paso([&] { est.gCnn->setDefaultDatabase(Instalacion::BaseEstadisticas()); });
        paso([&] {
            gCommandTimeout = rt::Variant(rt::Val(CfgVX(QStringLiteral("TimeOut")))).toInteger();
        });
        // A TimeOut of zero is written to the configuration as 0 and then replaced by
        // TimeOutPredeterminado below.
        paso([&] {
            if (gCommandTimeout == 0)
                GrabaCfgVX(QStringLiteral("TimeOut"), rt::Variant(0), QString(), false,
                    QStringLiteral("BaseDeDatos"), true);
        });
    }
    paso([&] {
        if (gCommandTimeout == 0)
            gCommandTimeout = TimeOutPredeterminado;
    });
}

void RegistrarAcceso(const QString &Programa)
{
    rt::StepRunner paso = rt::StepRunner::ignoring();
    DB_Dll &db = gDB();
    QString programa;
    QString tarea;
    bool renombrado = false;
    // A renamed program skips both list checks, and a program on the no-task list is never tested
    // against the no-row list.
    bool buscarTarea = true;
    bool registrar = true;

    paso([&] { programa = Programa.isEmpty() ? rt::exeName() : Programa; });
    paso([&] { gUsuarioLogeado = db.gUsuario; });

    // The installation's program lists: a variant takes its program's name (one pass); some
    // programs have no task, one writes no row at all.
    paso([&] {
        for (const auto &[variante, nombre] : Instalacion::renombres()) {
            if (rt::textEquals(variante, programa)) {
                programa = nombre;
                renombrado = true;
                break;
            }
        }
    });
    if (!renombrado) {
        paso([&] {
            if (Instalacion::enLista(Instalacion::SinTarea, programa))
                buscarTarea = false;
        });
        if (buscarTarea) {
            paso([&] {
                if (Instalacion::enLista(Instalacion::SinRegistro, programa))
                    registrar = false;
            });
        }
    }
    // A program on the no-row list writes nothing.
    if (!registrar)
        return;

    if (buscarTarea) {
        RecordsetPtr rs;
        bool conFilas = false;
        paso([&] {
            // Doubles single quotes inside a text literal: a'b becomes 'a''b'.
            const auto literal = [](const QString &s) {
                return QStringLiteral("'")
                    + QString(s).replace(QLatin1Char('\''), QStringLiteral("''"))
                    + QStringLiteral("'");
            };
            // The program name is matched anywhere inside TA_MENU.Proceso, for the logged user
            // only.
            QString sql
                = QStringLiteral(
                      "SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave, TA_MENU.Nombre "
                      "FROM TA_TAREAS with(nolock) INNER JOIN TA_MENU with(nolock) "
                      "ON TA_TAREAS.TAREA = TA_MENU.Clave "
                      "WHERE TA_TAREAS.USUARIO = ")
                + literal(gUsuarioLogeado) + QStringLiteral(" AND TA_MENU.Proceso LIKE ")
                + literal(QStringLiteral("%") + programa + QStringLiteral("%"));
            db.AbrirRecordset(sql, rs);
        });
        // A failed open leaves rs empty or closed, which counts as no rows.
        paso([&] { conFilas = rs && rs->State() == ado::adStateOpen && !rs->Eof(); });
        paso([&] {
            if (conFilas) {
                tarea = gFunciones().ValorATexto(
                    rs->Fields()->Item(QStringLiteral("Nombre"))->Value());
                return;
            }
            // Without a row, the executable named QD731ZT gets a fixed task. A user equal to the
            // database name, or to a non-blank supervisor, gets the executable's name, and anyone
            // else gets an empty task.
            const QString exe = rt::exeName();
            const QString supervisor = Instalacion::UsuarioSupervisor();
            if (rt::textEquals(exe, QStringLiteral("QD731ZT")))
                tarea = QStringLiteral("Menu Principal");
            else if (rt::textEquals(db.gUsuario, db.gDBName)
                || (!rt::Trim(supervisor).isEmpty() && rt::textEquals(db.gUsuario, supervisor)))
                tarea = exe;
            else
                tarea.clear();
        });
        paso([&] {
            if (rs)
                db.CierraRecordset(rs);
        });
    }

    QString maquina, usuario, formulario, tareaTexto, ingreso, nombreUsuario;
    paso([&] { maquina = rt::UCase(rt::Trim(gEntorno().NombreMaquina())); });
    paso([&] { usuario = rt::UCase(rt::Trim(gUsuarioLogeado)); });
    paso([&] { formulario = rt::UCase(rt::Trim(programa)); });
    paso([&] { tareaTexto = rt::UCase(rt::Trim(tarea)); });
    paso([&] {
        ingreso = rt::Format(rt::Variant(rt::OleDate::fromDateTime(rt::now())),
            FormatoFecha() + QStringLiteral(" ") + FormatoHora());
    });
    paso([&] { nombreUsuario = gUsuarioLogeado; });

    // The quote mark passed with every value; only the first AgregarCampoValor call passes true.
    const QString texto = QStringLiteral("'");
    paso([&] { AgregarCampoValor(QStringLiteral("Maquina"), maquina, texto, true); });
    paso([&] { AgregarCampoValor(QStringLiteral("Usuario"), usuario, texto, false); });
    paso([&] { AgregarCampoValor(QStringLiteral("Formulario"), formulario, texto, false); });
    paso([&] { AgregarCampoValor(QStringLiteral("Tarea"), tareaTexto, texto, false); });
    paso([&] { AgregarCampoValor(QStringLiteral("Ingreso"), ingreso, texto, false); });
    paso([&] { AgregarCampoValor(QStringLiteral("NombreUsuario"), nombreUsuario, texto, false); });

    // Starts with one blank entry for ArmarInsertUpdate to fill; an empty list would make
    // GActualizarDatoScript raise a subscript error.
    QStringList sentencias { QString() };
    // Stays true when the script step fails before GActualizarDatoScript clears it, and in that
    // case the ID lookup is skipped.
    bool hayError = true;
    paso([&] {
        QString where;
        ArmarInsertUpdate(
            gCamposValores, sentencias, QStringLiteral("Control_Acceso"), false, where, false);
    });
    paso([&] {
        std::int32_t nativo = 0;
        QString script, mensaje;
        GActualizarDatoScript(sentencias, hayError, nativo, false, false, script, mensaje, true);
    });

    // The ID of the row just written.
    paso([&] {
        if (hayError)
            return;
        const auto literal = [&](const QString &s) { return db.SQLValue(rt::Variant(s)).text(); };
        // Finds the row by the values just written; when several rows are equal, ORDER BY ID DESC
        // takes the newest.
        QString sql = AdaptarSQLMotor(
            QStringLiteral("SELECT TOP 1 * FROM Control_Acceso with(nolock) WHERE Maquina = ")
            + literal(maquina) + QStringLiteral(" AND Usuario = ") + literal(usuario)
            + QStringLiteral(" AND Formulario = ") + literal(formulario)
            + QStringLiteral(" AND Ingreso = ") + literal(ingreso)
            + QStringLiteral(" ORDER BY ID DESC"));
        RecordsetPtr rs;
        db.AbrirRecordset(sql, rs);
        if (rs && rs->State() == ado::adStateOpen && !rs->Eof())
            gIdAcceso = rs->Fields()->Item(QStringLiteral("ID"))->Value().toLong();
        db.CierraRecordset(rs);
    });
}

} // namespace ModGlobal
