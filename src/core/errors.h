// The shared error handler, the error table AUX_ERR and the transactional script runner, with
// the error-log helpers that the database access class shares with them.
#pragma once

#include "platform/runtime/errorvb.h"
#include "platform/runtime/variant.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace ModGlobal {

// Shows the trapped error (buttons: Botones, 18 when missing), appends its line to VXERR.LOG in
// the temporary folder and returns the operator's answer (0 when the error number is 0).
std::int16_t ManejoError(const ErrorVB &ErrObj, std::optional<rt::Variant> Botones = {},
    std::optional<rt::Variant> Rutina = {});

// Runs the non-blank statements of Sentencias as one transaction on gDB; a failure is rolled
// back, written to AUX_ERR and shown (unless silenced or MostrarMensaje is False). An empty
// list counts as a list that was never dimensioned.
void GActualizarDatoScript(const QStringList &Sentencias, bool &HayError, std::int32_t &ErrorNativo,
    bool IgnorarDuplicados, bool IgnorarReferencias, QString &Script, QString &MensajeError,
    bool MostrarMensaje);

// Appends one row to AUX_ERR (Proceso becomes the executable's name when empty). Reports nothing.
void GrabarErrorAux(const QString &SentenciaSQL, QString &Proceso, std::int32_t NumeroError,
    const QString &Descripcion);

} // namespace ModGlobal

// Helpers shared by ModGlobal::ManejoError and DB_Dll::TratamientoErrores.
namespace ErrorLog {

// "Ha ocurrido el Siguiente Error (<number>) <description trimmed>".
QString prompt(long number, const QString &description);
// Box title: source, " - " and the routine when given, then the suffix.
QString title(
    const QString &source, const std::optional<rt::Variant> &rutina, const QString &suffix);
// The word the log records for an answer ("" for answers outside 2..7).
QString answerWord(int answer);
// One log line without its CR LF, stamped with the clock's current time.
QString line(const std::optional<rt::Variant> &rutina, const QString &prompt, int answer);

// Appends `line` + CR LF in Windows-1252 to `path`, creating the file owner-only; a symbolic
// link is never followed. When that file cannot be written, the line goes to VXERR.LOG in the
// first writable fallback folder of our own (the private temporary folder, then the per-user
// data folder). Returns the file written, "" when none.
QString append(const QString &path, const QString &line);
// Opens (creates) the file for appending without writing, with the same fallback.
QString touch(const QString &path);

// The folder of the shared error log: the program's private temporary folder (see
// ModGlobal::CarpetaTemporal), or the per-user data folder when that cannot be had; always
// ending in a separator.
QString folder();

// An error that ends the program before its main window is shown: a box with the error (and
// its line in VXERR.LOG), so that it is not seen on the terminal only.
void showStartupError(const ErrorVB &error);

// Removes secrets from a text that will be shown or stored: the values of password keys of
// connection texts ("Pwd=", "Password=", "Jet OLEDB:Database Password=") and the passwords of
// the open program-wide connections are replaced by "****".
QString scrub(const QString &text);

} // namespace ErrorLog
