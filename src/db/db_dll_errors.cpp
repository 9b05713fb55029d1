// The error dialog and log of the database access class.
#include "db/db_dll.h"

#include "core/errors.h"
#include "outside/koruval2/koruval2.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/step_runner.h"
#include "platform/ui/dialogs.h"

// The log path is kept in gLogErr: the getter wraps it as a text variant, and the setter stores
// the variant's text.
rt::Variant DB_Dll::ArchivoErrores() const
{
    return rt::Variant(gLogErr);
}

void DB_Dll::setArchivoErrores(const rt::Variant &vNewValue)
{
    gLogErr = vNewValue.text();
}

std::int16_t DB_Dll::TratamientoErrores(
    const ErrorVB &CodErr, std::optional<rt::Variant> Botones, std::optional<rt::Variant> Rutina)
{
    // No failure in here reaches the caller: every step that fails is skipped.
    long number = 0;
    QString description, source, logPath, text, title;
    int buttons = 18;
    std::int16_t answer = 0;

    auto run = rt::StepRunner::ignoring();
    run([&] {
        number = CodErr.number;
        description = CodErr.description;
        source = CodErr.source;
    });
    // An empty gLogErr logs to VXERR.LOG in the program's folder, adding a slash when the path
    // lacks one.
    run([&] {
        if (!gLogErr.isEmpty()) {
            logPath = gLogErr;
        } else {
            QString folder = rt::appPath();
            if (!folder.endsWith(QLatin1Char('/')))
                folder += QLatin1Char('/');
            logPath = folder + QStringLiteral("VXERR.LOG");
        }
    });
    run([&] { text = ErrorLog::prompt(number, description); });
    run([&] {
        title = ErrorLog::title(source, Rutina, QStringLiteral(" Aviso al operador!!! - 5 "));
    });
    run([&] {
        if (Botones)
            buttons = Botones->toInteger();
    });
    // An error number of 0, also when copying CodErr failed, shows and logs nothing and answers 0.
    if (number == 0)
        return 0;
    run([&] { answer = std::int16_t(ui::MsgBox(text, buttons, title)); });
    // The log line records the operator's answer, so it is written after the dialog. A failed
    // dialog logs answer 0.
    run([&] { ErrorLog::append(logPath, ErrorLog::line(Rutina, text, answer)); });
    return answer;
}
