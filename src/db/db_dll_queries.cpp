// Recordsets and statements of the database access class, with the reaction to a lost
// connection.
#include "db/db_dll.h"
#include "db/db_dll_internal.h"

#include "core/errors.h"
#include "platform/ado/ado.h"
#include "platform/runtime/program_end.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/text.h"
#include "platform/ui/dialogs.h"

namespace {

// The AbrirRecordset handler treats the first two as a lost connection; CierraRecordset handles
// 3219, and the truncation clearing checks the native code 8152.
constexpr long ErrProviderFailure = -2147467259;
constexpr long ErrConnectionUnusable = 3709;
constexpr long ErrNotAllowedInContext = 3219;
constexpr long NativeTruncation = 8152;

bool contiene(const QString &text, const QString &what)
{
    return text.contains(what, Qt::CaseInsensitive);
}

// Clears a truncation warning that is the only (or one of two) entries of the list, unless the
// statement belongs to a transaction script.
void limpiaTruncamiento(ado::Errors &errores, const QString &sentencia, bool soloUnaODos)
{
    // With soloUnaODos the list must hold one or two entries, otherwise any count will do; only
    // the first entry's native code is checked, and a statement containing TRANS anywhere keeps
    // its warnings.
    const long n = errores.Count();
    const bool cuenta = soloUnaODos ? (n == 1 || n == 2) : n > 0;
    if (cuenta && !contiene(sentencia, QStringLiteral("TRANS"))
        && errores.Item(0).NativeError() == NativeTruncation)
        errores.Clear();
}

} // namespace

void DB_Dll::AbrirRecordset(QString &SentenciaSQL, RecordsetPtr &Lrcs, ConnectionPtr Conexionactiva,
    std::int32_t CursorType, std::int32_t LockType, std::int32_t Options, bool ConvOracle)
{
    if (!Lrcs)
        Lrcs = ado::Recordset::create();

    rt::StepRunner run([this](const ErrorVB &e) -> int {
        // Only these two errors, and only with entries in gCnn's error list, start reconnection:
        // one attempt, then a loop that repeats while gOpenFlag is down and asks the operator
        // after each failed attempt; answering No ends the program.
        if ((e.number == ErrProviderFailure || e.number == ErrConnectionUnusable)
            && gCnn->Errors().Count() > 0) {
            ReintentaConectar();
            while (!gOpenFlag) {
                ReintentaConectar();
                if (gOpenFlag)
                    break;
                const QString crlf = QStringLiteral("\r\n");
                const QString texto = crlf + crlf + crlf
                    + QStringLiteral("Se perdio la conexion con la base de datos ") + gDB().gDBName
                    + crlf + QStringLiteral(" Servidor ") + gDB().gServidor + crlf + crlf
                    + QStringLiteral("Elija SI para reintentar conectarse") + crlf
                    + QStringLiteral("Elija NO para cerrar la aplicacion") + crlf + crlf + crlf;
                const int respuesta = ui::MsgBox(
                    texto, ui::YesNo + ui::Critical, QStringLiteral("AVISO AL OPERADOR"));
                if (respuesta == ui::No)
                    rt::endProgram();
            }
        }
        // Every error, whether reconnected or not, then goes to TratamientoErrores with this
        // routine's name.
        return TratamientoErrores(e, {}, rt::Variant(QStringLiteral("AbrirRecordset")));
    });

    QString sentencia;
    run([&] { CierraRecordset(Lrcs); });
    // The synonym rewriting is written back into the caller's SentenciaSQL, while the Oracle
    // rewriting below stays in the local copy.
    run([&] { SentenciaSQL = SS_TSinonimos(SentenciaSQL); });
    run([&] {
        // The search starts at index 1, so a connection string that begins with ORACLE is not seen
        // as one.
        if (ConvOracle
            && gCnn->ConnectionString().indexOf(QLatin1String("ORACLE"), 1, Qt::CaseInsensitive)
                >= 0)
            sentencia = ORACLE_Dicc(SentenciaSQL);
        else
            sentencia = SentenciaSQL;
    });
    run([&] {
        // A null Conexionactiva falls back to gCnn.
        Lrcs->Open(
            sentencia, Conexionactiva ? Conexionactiva : gCnn.ptr(), CursorType, LockType, Options);
    });
}

void DB_Dll::CierraRecordset(RecordsetPtr &LrcsTemp)
{
    if (!LrcsTemp)
        return;
    rt::StepRunner run([&](const ErrorVB &e) -> int {
        // An operation not allowed in this context is met by cancelling any pending edit and then
        // closing, each step ignoring its own error, and is answered with Ignore.
        if (e.number == ErrNotAllowedInContext) {
            rt::ignoreErrors([&] { LrcsTemp->CancelUpdate(); });
            rt::ignoreErrors([&] {
                if (LrcsTemp->State() != 0)
                    LrcsTemp->Close();
            });
            return rt::AnswerIgnore;
        }
        return TratamientoErrores(e, {}, rt::Variant(QStringLiteral("CierraRecordset")));
    });
    run([&] {
        if (LrcsTemp->State() != 0)
            LrcsTemp->Close();
    });
}

namespace {

// Step 1 of the execute routines: the synonym views for DROP/CREATE scripts, otherwise only the
// "@Admin_" markers go.
template<class Sinonimos> void marcadores(QString &sentencia, Sinonimos sinonimos)
{
    // A DROP and CREATE script with neither DELETE nor markers goes through the synonym views;
    // anything else only loses its markers.
    if (contiene(sentencia, QStringLiteral("DROP")) && contiene(sentencia, QStringLiteral("CREATE"))
        && !contiene(sentencia, QStringLiteral("DELETE"))
        && !contiene(sentencia, QStringLiteral("@ADMIN_")))
        sentencia = sinonimos(sentencia);
    else
        sentencia = dbdll::quitarMarcadores(sentencia);
}

} // namespace

void DB_Dll::ejecutaSentencia(
    QString &SentenciaSQL, std::int32_t *RecordsAffected, RecordsetPtr *Lrcs)
{
    marcadores(SentenciaSQL, [this](const QString &s) { return SS_TSinonimos(s); });
    if (contiene(gCnn->ConnectionString(), QStringLiteral("ORACLE"))) {
        // The Oracle runner adds to the count it is given, so the caller's starting value is kept
        // and increased; this path never sets Lrcs.
        std::int32_t afectados = RecordsAffected ? *RecordsAffected : 0;
        EjecutaScriptOracle(SentenciaSQL, afectados);
        if (RecordsAffected)
            *RecordsAffected = afectados;
    } else {
        long afectados = 0;
        RecordsetPtr rs = gCnn->Execute(SentenciaSQL, &afectados, -1);
        if (RecordsAffected)
            *RecordsAffected = std::int32_t(afectados);
        // The recordset is handed back only when the caller's pointer already holds one; a null
        // one stays null.
        if (Lrcs && *Lrcs)
            *Lrcs = rs;
    }
}

bool DB_Dll::EjecutaConsultaSQL(
    QString &SentenciaSQL, std::int32_t *RecordsAffected, RecordsetPtr *Lrcs)
{
    try {
        ejecutaSentencia(SentenciaSQL, RecordsAffected, Lrcs);
        limpiaTruncamiento(gDB().gCnn->Errors(), SentenciaSQL, true);
    } catch (const ErrorVB &) {
        // On failure, the truncation clearing accepts any entry count and its own errors are
        // swallowed; the answer is false either way.
        rt::ignoreErrors([&] { limpiaTruncamiento(gDB().gCnn->Errors(), SentenciaSQL, false); });
        return false;
    }
    return true;
}

void DB_Dll::EjecutaConsultaRSQL(
    QString &SentenciaSQL, std::int32_t *RecordsAffected, RecordsetPtr *Lrcs)
{
    try {
        ejecutaSentencia(SentenciaSQL, RecordsAffected, Lrcs);
        // This routine reads and clears the error list of the gDBErrores() connection, not the one
        // of gDB().
        limpiaTruncamiento(gDBErrores().gCnn->Errors(), SentenciaSQL, true);
    } catch (const ErrorVB &e) {
        bool truncado = false;
        rt::ignoreErrors([&] {
            ado::Errors &errores = gDBErrores().gCnn->Errors();
            if (errores.Count() > 0 && !contiene(SentenciaSQL, QStringLiteral("TRANS"))
                && errores.Item(0).NativeError() == NativeTruncation) {
                errores.Clear();
                truncado = true;
            }
        });
        // A truncation, one of the listed error numbers or a TRANS statement ends quietly; only
        // other errors reach the operator, and none reach the caller.
        if (truncado)
            return;
        const bool esperado = e.number == -2147467259 || e.number == -2147217873
            || e.number == -2147217865 || e.number == -2147217900;
        if (esperado || contiene(SentenciaSQL, QStringLiteral("TRANS")))
            return;
        rt::ignoreErrors([&] {
            ui::MsgBox(ErrorLog::scrub(e.description), ui::OKOnly + ui::Critical,
                QStringLiteral("Aviso al operador!!!"));
        });
    }
}
