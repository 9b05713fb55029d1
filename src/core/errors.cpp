#include "core/errors.h"

#include "core/routines.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/ado.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/format.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/text.h"
#include "platform/runtime/textfile.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace ErrorLog {

namespace {

const QString kLogName = QStringLiteral("VXERR.LOG");

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Whether the folder is one of ours: a folder itself (not a link to one) owned by the user.
bool isOwnFolder(const QString &folder)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::geteuid();
}

// The per-user data folder of the program, made owner-only when it is new ("" when there is
// none, or when it is not ours).
QString dataFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    const QString folder = data + QStringLiteral("/Terlamo");
    QDir().mkpath(data);
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return isOwnFolder(folder) ? withSlash(folder) : QString();
}

// Folders tried, in order, when the log file named by the caller cannot be written: only
// folders of our own (the private temporary folder, then the per-user data folder), never a
// shared one.
QStringList fallbackFolders()
{
    QStringList folders;
    QString own;
    if (rt::ignoreErrors([&] { own = ModGlobal::CarpetaTemporal(); }) && !own.isEmpty()
        && isOwnFolder(own))
        folders << withSlash(own);
    if (const QString data = dataFolder(); !data.isEmpty())
        folders << data;
    return folders;
}

// Runs `write` on the path, then on VXERR.LOG in each fallback folder until one works.
template<class Write> QString withFallback(const QString &path, Write write)
{
    if (!path.isEmpty() && rt::ignoreErrors([&] { write(path); }))
        return path;
    const QString absolute
        = path.isEmpty() ? QString() : QDir::cleanPath(QDir(path).absolutePath());
    for (const QString &folder : fallbackFolders()) {
        const QString candidate = folder + kLogName;
        if (QDir::cleanPath(candidate) == absolute)
            continue;
        if (rt::ignoreErrors([&] { write(candidate); }))
            return candidate;
    }
    return {};
}

// The class library's notice of protected values it could not open goes to the error log.
[[maybe_unused]] const bool avisoClaveInstalado = [] {
    KoruVal2::Funciones::setAvisoClave([](const QString &texto) {
        rt::ignoreErrors([&] {
            append(
                folder() + kLogName, line(rt::Variant(QStringLiteral("Desencriptar")), texto, 0));
        });
    });
    return true;
}();

} // namespace

QString prompt(long number, const QString &description)
{
    return QStringLiteral("Ha ocurrido el Siguiente Error (") + QString::number(number)
        + QStringLiteral(") ") + rt::Trim(scrub(description));
}

QString title(
    const QString &source, const std::optional<rt::Variant> &rutina, const QString &suffix)
{
    QString t = source;
    if (rutina)
        t += QStringLiteral(" - ") + rutina->text();
    return t + suffix;
}

QString answerWord(int answer)
{
    switch (answer) {
    case 2:
        return QStringLiteral("Cancelar");
    case 3:
        return QStringLiteral("Abortar");
    case 4:
        return QStringLiteral("Reintentar");
    case 5:
        return QStringLiteral("Ignorar");
    case 6:
        return QStringLiteral("Sí");
    case 7:
        return QStringLiteral("No");
    default:
        return {};
    }
}

QString line(const std::optional<rt::Variant> &rutina, const QString &promptText, int answer)
{
    const QDateTime now = rt::now();
    QString l = now.toString(QStringLiteral("MM-dd-yyyy")) + QLatin1Char(' ')
        + now.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" Rutina: ");
    if (rutina)
        l += QStringLiteral("- ") + rt::Trim(rutina->text());
    l += QStringLiteral(" Mensaje ") + rt::Trim(promptText) + QStringLiteral(" Respondió : ")
        + answerWord(answer);
    return l;
}

QString append(const QString &path, const QString &logLine)
{
    return withFallback(path, [&](const QString &p) { rt::appendLogLine(p, logLine); });
}

QString touch(const QString &path)
{
    return withFallback(path, [](const QString &p) { rt::appendLogLine(p, QString()); });
}

QString folder()
{
    // The program's own temporary folder (a private folder under the temporary folder); the
    // per-user data folder when that folder cannot be had: never the shared parent.
    QString own;
    if (rt::ignoreErrors([&] { own = ModGlobal::CarpetaTemporal(); }) && !own.isEmpty())
        return withSlash(own);
    return dataFolder();
}

void showStartupError(const ErrorVB &error)
{
    const QString text = prompt(error.number, error.description);
    rt::ignoreErrors(
        [&] { append(folder() + kLogName, line(rt::Variant(QStringLiteral("Inicio")), text, 1)); });
    rt::ignoreErrors([&] {
        ui::MsgBox(text, ui::OKOnly + ui::Critical,
            title(error.source, {}, QStringLiteral(" Aviso al operador!!! - 2 ")));
    });
}

QString scrub(const QString &text)
{
    static const QRegularExpression keyed(
        QStringLiteral("((?:jet\\s+oledb\\s*:\\s*database\\s+password|password|pwd)\\s*=\\s*)"
                       "(\"[^\"]*\"|'[^']*'|\\{[^}]*\\}|[^;]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(keyed, QStringLiteral("\\1****"));
    // Passwords of the program-wide connections, wherever they appear verbatim. Very short
    // ones are left: replacing every occurrence of two letters would garble the text.
    for (DB_Dll *db : { &gDB(), &gDBEstadisticas(), &gDBConsulta(), &gDBErrores() }) {
        const QString pw = db->gUserPassWord;
        if (pw.trimmed().size() >= 4)
            out.replace(pw, QStringLiteral("****"));
    }
    return out;
}

} // namespace ErrorLog

namespace ModGlobal {

std::int16_t ManejoError(
    const ErrorVB &ErrObj, std::optional<rt::Variant> Botones, std::optional<rt::Variant> Rutina)
{
    const long number = ErrObj.number;
    const QString description = ErrObj.description;
    const QString source = ErrObj.source;

    QString logPath;
    rt::ignoreErrors([&] { logPath = ErrorLog::folder() + QStringLiteral("VXERR.LOG"); });
    // The file is opened (created) on every call, a line or not.
    logPath = ErrorLog::touch(logPath);

    const QString text = ErrorLog::prompt(number, description);
    const QString boxTitle
        = ErrorLog::title(source, Rutina, QStringLiteral(" Aviso al operador!!! - 2 "));
    int buttons = 18;
    rt::ignoreErrors([&] {
        if (Botones)
            buttons = Botones->toInteger();
    });

    std::int16_t answer = 0;
    if (number != 0) {
        rt::ignoreErrors([&] { answer = std::int16_t(ui::MsgBox(text, buttons, boxTitle)); });
        rt::ignoreErrors([&] { ErrorLog::append(logPath, ErrorLog::line(Rutina, text, answer)); });
    }
    return answer;
}

void GrabarErrorAux(const QString &SentenciaSQL, QString &Proceso, std::int32_t NumeroError,
    const QString &Descripcion)
{
    if (Proceso.isEmpty())
        Proceso = rt::exeName();
    RecordsetPtr rs = ado::Recordset::create();
    QString sql = QStringLiteral("select  top 1 * from AUX_ERR  with(nolock) ");
    const QString proceso = Proceso;
    auto run = rt::StepRunner::ignoring();
    run([&] { gDB().AbrirRecordset(sql, rs, nullptr, 2, 3, -1, true); });
    run([&] { rs->AddNew(); });
    run([&] { rs->Fields()->Item(QStringLiteral("Proceso"))->setValue(proceso); });
    run([&] {
        rs->Fields()
            ->Item(QStringLiteral("fecha"))
            ->setValue(
                rt::Format(rt::Variant(rt::OleDate::fromDateTime(rt::now())), FormatoFechaHora()));
    });
    run([&] { rs->Fields()->Item(QStringLiteral("Error"))->setValue(rt::Variant(NumeroError)); });
    run([&] {
        rs->Fields()
            ->Item(QStringLiteral("Descripcion"))
            ->setValue(gFunciones().AlinearIzquierda(ErrorLog::scrub(Descripcion), 250));
    });
    run([&] {
        rs->Fields()->Item(QStringLiteral("SQL"))->setValue(ErrorLog::scrub(SentenciaSQL));
    });
    run([&] { rs->Fields()->Item(QStringLiteral("PC"))->setValue(gEntorno().NombreMaquina()); });
    run([&] { rs->Fields()->Item(QStringLiteral("Usuario"))->setValue(gDB().gUsuario); });
    run([&] { rs->Update(); });
    run([&] { gDB().CierraRecordset(rs); });
}

void GActualizarDatoScript(const QStringList &Sentencias, bool &HayError, std::int32_t &ErrorNativo,
    bool IgnorarDuplicados, bool IgnorarReferencias, QString &Script, QString &MensajeError,
    bool MostrarMensaje)
{
    const QChar cr(13);
    const QString crlf = QStringLiteral("\r\n");
    rt::StepRunner run([](const ErrorVB &e) {
        return ManejoError(e, {}, rt::Variant(QStringLiteral("GActualizarDatoScript")));
    });

    bool begun = false; // the script (and its BEGIN TRANSACTION) was sent
    bool ended = false; // its COMMIT or ROLLBACK was sent
    bool done = false; // nothing to run: leave at once
    std::int32_t resultado = 0;
    QString textoError;

    run([&] { HayError = false; });
    QString parte;
    run([&] {
        if (Sentencias.isEmpty())
            throw ErrorVB(rt::err::SubscriptOutOfRange);
        parte.clear();
        for (const QString &s : Sentencias) {
            if (!rt::Trim(s).isEmpty())
                parte += cr + s;
        }
        if (parte.isEmpty())
            done = true;
    });
    if (done)
        return;
    run([&] { Script = QStringLiteral("BEGIN TRANSACTION ") + cr + cr + parte + cr; });
    run([&] {
        // Errors an earlier statement left in the list must not be taken for this script's.
        gDB().gCnn->Errors().Clear();
        begun = true;
        std::int32_t afectados = 0;
        rt::ignoreErrors([&] { gDB().EjecutaConsultaSQL(Script, &afectados); });
    });
    run([&] {
        ado::Errors &errs = gDB().gCnn->Errors();
        const long count = errs.Count();
        if (count < 1)
            return;
        resultado = std::int32_t(errs.Item(0).NativeError());
        HayError = true;
        textoError.clear();
        auto describeLine = [&](long i) {
            return QString::number(errs.Item(i).NativeError()) + QStringLiteral(" : ")
                + ErrorLog::scrub(errs.Item(i).Description()) + crlf;
        };
        if (count == 1) {
            textoError = describeLine(0);
        } else {
            for (long i = 0; i < count - 1; ++i)
                textoError += describeLine(i);
        }
        MensajeError = textoError;
        if ((IgnorarDuplicados && resultado == 2627) || (IgnorarReferencias && resultado == 547)) {
            MensajeError = ErrorLog::scrub(errs.Item(0).Description());
            textoError.clear();
        }
        errs.Clear();
    });

    auto endTransaction = [&](const QString &how) {
        QString sql = how;
        std::int32_t afectados = 0;
        rt::ignoreErrors([&] { gDB().EjecutaConsultaSQL(sql, &afectados); });
        ended = true;
    };
    if (!run.left()) {
        if (HayError) {
            endTransaction(QStringLiteral("ROLLBACK TRANSACTION"));
            run([&] {
                QString proceso = rt::exeName();
                GrabarErrorAux(Script, proceso, resultado, textoError);
            });
            run([&] {
                if (!rt::Trim(textoError).isEmpty() && MostrarMensaje)
                    ui::MsgBox(textoError, 16, QStringLiteral("Aviso al Operador!"));
            });
        } else {
            endTransaction(QStringLiteral("COMMIT TRANSACTION"));
        }
    }
    // Leaving between the script and its end must not leave the transaction open.
    if (begun && !ended)
        endTransaction(QStringLiteral("ROLLBACK TRANSACTION"));
    if (run.left())
        return;
    ErrorNativo = resultado;
}

} // namespace ModGlobal
