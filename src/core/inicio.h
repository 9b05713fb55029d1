// Start-up and login: the suite's command line, the start-up settings file QD731zt.INI, the
// workstation key, the main and statistics connections and the access log row.
//
// The command line (as ModGlobal::MenuExes writes it for a child program):
//   " ; @server=S; @dbname=D; @usuario=U; @Password=P; @ParametroAdicional=X; koru@ ;
//    @UsuarioLogeado = L; @Caja=C;"
// Each name is found without regard to case at its first occurrence; its value is the text up
// to the next ";", every "=" removed and outer blanks trimmed.
#pragma once

#include "platform/runtime/variant.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace ModGlobal {

// Program-wide values of the start-up (gColorFondo, gColorLetra and gUsuarioLogeado are
// declared with the configuration, core/config.h).
extern QString gSeccionPC; // workstation key, upper case, at most 50 characters
extern rt::Variant gFlatToolbars; // tool-bar style (a number)
extern QString gParametroAdicional; // "@ParametroAdicional"
extern QString gMenu; // "@Menu"
extern QString gCaja; // "@Caja"
extern std::int16_t gCommandTimeout; // seconds
extern QString gStrConexionReportes; // "DSN=<database>; UID=<user>; PWD=<password>"
extern std::int32_t gIdAcceso; // ID of the access row written by this start
extern QString gArchivoAyuda; // the application's help file

// The start-up settings file, named without a folder (the reader takes it from the program
// folder). The program never writes it.
inline const QString ArchivoInicio = QStringLiteral("QD731zt.INI");

// Starts the program: command line (TextoParametros when not empty, else the process's
// arguments; with PideParametrosIni and no parameters, the settings file's connection section),
// workstation key, main connection (the connection dialog asks when the server or the user is
// missing; the program ends when it does not open), statistics connection, report connection
// text, configuration and access row. ConnString and CursorLocation go to
// DB_Dll::OpenServerADODB. An invalid-argument error skips its step; any other error ends the
// start-up silently (and the program, when the main connection is not open by then).
void InicioSistema(bool PideParametrosIni, const QString &TextoParametros,
    const QString &ConnString, std::int32_t CursorLocation);

// Opens gDBEstadisticas on the main connection's server with the installation's statistics
// database, user and password, and sets gCommandTimeout from its key "TimeOut" (360 when the
// key is missing or 0; a missing key is written with 0).
void ConectarEstadisticas();

// Writes the access row of this start to Control_Acceso (Programa empty: the executable's name).
void RegistrarAcceso(const QString &Programa);

// The text after the first "/" (all of it when there is none), cut before its first ":".
QString NormalizarServidor(const QString &TextoServidor);

} // namespace ModGlobal

namespace inicio {

// The values the command line gives. Fields that a malformed line leaves alone keep what they
// held before (the caller fills them with the program-wide values first).
struct ParametrosSesion
{
    QString parametroAdicional;
    QString menu;
    QString servidor;
    QString baseDatos;
    QString usuario;
    QString password;
    QString usuarioLogeado;
    QString caja;
};

// Reads the eight names from the command-line text into `p` (see the top of this file). A name
// without a ";" after it leaves its field as it was, except "@ParametroAdicional", which takes
// the 19 characters after the name.
void leerParametrosSesion(const QString &texto, ParametrosSesion &p);

// The command-line text read from the settings file's connection section, as the start-up
// builds it when asked to (PideParametrosIni).
QString parametrosDesdeIni();

// The settings file's connection section of this workstation (upper-case machine name, "|",
// upper-case user name, "BaseDeDatos").
QString seccionConexion();

// The process's command-line arguments joined by blanks. A test may fix the text; nullopt
// restores the process's own.
QString argumentosProceso();
void setArgumentosProceso(std::optional<QString> texto);

// The lookup library's part of the start-up, which sits above the core: called with the
// program folder (ending in "/") once the main connection is open and a database name is
// known. Not set: nothing is handed over. An error it raises ends the start-up.
using EntregaConsultas = void (*)(const QString &carpetaPrograma);
void setEntregaConsultas(EntregaConsultas entrega);

} // namespace inicio
