// Single-row lookups of the database access class.
#include "db/db_dll.h"
#include "db/db_dll_internal.h"

#include "core/errors.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/ado.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/text.h"
#include "platform/ui/dialogs.h"

namespace {

// The key test of a lookup statement; `recortar` trims both sides of a text key.
QString pruebaClave(const QString &Campo, const QString &Valor, const rt::Variant &Tipodato,
    bool recortar, const QString &delimitadorFecha)
{
    // Null and absent codes become -1 here, so they fall through to the last branch, which pastes
    // the value unquoted.
    const std::optional<double> tipo = dbdll::typeCode(Tipodato);
    const double t = tipo.value_or(-1);
    // Code 8 is text: the value is quoted by textLiteral, so a value such as d'or becomes 'd''or'.
    if (t == 8) {
        // With trimming, both the column and the value lose their outer blanks, so a stored "AB  "
        // still matches a sought " AB".
        if (recortar)
            return QStringLiteral("LTRIM(RTRIM(") + Campo + QStringLiteral(")) = ")
                + dbdll::textLiteral(rt::Trim(Valor));
        return Campo + QStringLiteral(" = ") + dbdll::textLiteral(Valor);
    }
    // Code 7 is a date: the trimmed value goes between the delimiters, and with no delimiter a
    // blank follows instead, so from sentenciaExiste the test reads "Campo = value ".
    if (t == 7)
        return Campo + QStringLiteral(" = ") + delimitadorFecha + rt::Trim(Valor) + delimitadorFecha
            + (delimitadorFecha.isEmpty() ? QStringLiteral(" ") : QString());
    // Codes 3, 4 and 5 are numbers, written through numberLiteral so the decimal sign is "."
    // whatever the regional settings; a value of "7" gives "Campo = 7".
    if (t == 3 || t == 4 || t == 5)
        return Campo + QStringLiteral(" = ") + dbdll::numberLiteral(rt::Val(Valor));
    // Any other code, and Null, pastes Valor raw, so the caller must give it already in SQL form.
    return Campo + QStringLiteral(" = ") + Valor;
}

// The statement of ExisteEnTabla / ExisteEnTablaST.
QString sentenciaExiste(const QString &Tabla, const QString &ValorBuscado, const QString &Campo,
    const rt::Variant &Tipodato, const QString &Condicion, bool primera)
{
    // primera chooses TOP 1 and, through pruebaClave, the trimming of text keys; ExisteEnTablaST
    // passes false for both.
    const QString cabeza
        = (primera ? QStringLiteral("SELECT TOP 1 * FROM ") : QStringLiteral("SELECT * FROM "))
        + Tabla + QStringLiteral(" WITH (NOLOCK) ");
    if (Condicion.isEmpty())
        return cabeza + QStringLiteral("WHERE ")
            + pruebaClave(Campo, ValorBuscado, Tipodato, primera, QString());
    // A condition holding " WHERE " (any case, with blanks around it) is taken as the whole tail
    // of the statement, and the key and value are not used; the next branch does not use them
    // either.
    if (Condicion.contains(QLatin1String(" WHERE "), Qt::CaseInsensitive))
        return cabeza + Condicion;
    return cabeza + QStringLiteral("WHERE ") + Condicion;
}

// Error handler of the step runners here: it shows the scrubbed description in an
// Abort/Retry/Ignore box and gives the answer back to the runner.
int avisoOperador(const ErrorVB &e)
{
    return ui::MsgBox(ErrorLog::scrub(e.description), ui::AbortRetryIgnore + ui::Critical,
        QStringLiteral("Aviso al Operador"));
}

// Opens the lookup `sql` into `rs` (created when missing, closed first when open) on the
// connection `conexion` gives, and tells whether it found a row.
bool abreEnLrcs(rt::StepRunner &run, RecordsetPtr &rs, const QString &sql,
    const std::function<ConnectionPtr()> &conexion, bool SoloLectura)
{
    bool result = false;
    // A null recordset from the caller is replaced by a new one, which the caller receives through
    // the reference.
    if (!rs)
        rs = ado::Recordset::create();
    run([&] {
        if (rs->State() != 0)
            rs->Close();
    });
    // Read-only opens forward-only; otherwise the cursor and lock types already set on the
    // recordset are kept.
    run([&] {
        if (SoloLectura)
            rs->Open(sql, conexion(), ado::adOpenForwardOnly, ado::adLockReadOnly);
        else
            rs->Open(sql, conexion(), rs->CursorType(), rs->LockType());
    });
    // result stays false unless this last step runs; a found row leaves the recordset open on it
    // for the caller.
    run([&] { result = !rs->Bof(); });
    return result;
}

} // namespace

bool DB_Dll::ExisteEnTabla(const QString &Tabla, const QString &ValorBuscado, const QString &Campo,
    RecordsetPtr *Lrcs, const rt::Variant &Tipodato, const QString &Condicion, bool SoloLectura)
{
    bool result = false;
    QString sql;
    rt::StepRunner run(avisoOperador);
    run([&] { sql = sentenciaExiste(Tabla, ValorBuscado, Campo, Tipodato, Condicion, true); });
    // Here the statement only passes through SS_TSinonimos; the Oracle rewriting below is applied
    // on the temporary-recordset path alone, not when Lrcs is given.
    run([&] { sql = SS_TSinonimos(sql); });
    if (Lrcs)
        return abreEnLrcs(
            run, *Lrcs, sql, [&] { return gCnn.ptr(); }, SoloLectura);
    // Without Lrcs, a private forward-only, read-only recordset is opened, tested and closed, so
    // nothing stays open.
    RecordsetPtr rs = ado::Recordset::create();
    run([&] {
        rs->Open(ORACLE_Dicc(sql), gCnn.ptr(), ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
    });
    run([&] { result = !rs->Bof(); });
    run([&] {
        if (rs->State() != 0)
            rs->Close();
    });
    return result;
}

bool DB_Dll::ExisteEnTablaST(const QString &Tabla, const QString &ValorBuscado,
    const QString &Campo, RecordsetPtr *Lrcs, const rt::Variant &Tipodato, const QString &Condicion,
    bool SoloLectura)
{
    bool result = false;
    QString sql;
    ConnectionPtr conexion;
    rt::StepRunner run(avisoOperador);
    // Unlike ExisteEnTabla, there is no TOP 1, no trimming, no synonyms and no Oracle rewriting,
    // and the connection is read once from gDB().
    run([&] { sql = sentenciaExiste(Tabla, ValorBuscado, Campo, Tipodato, Condicion, false); });
    run([&] { conexion = gDB().gCnn.ptr(); });
    if (Lrcs)
        return abreEnLrcs(
            run, *Lrcs, sql, [&] { return conexion; }, SoloLectura);
    RecordsetPtr rs = ado::Recordset::create();
    run([&] { rs->Open(sql, conexion, ado::adOpenForwardOnly, ado::adLockReadOnly, -1); });
    run([&] { result = !rs->Bof(); });
    run([&] {
        if (rs->State() != 0)
            rs->Close();
    });
    return result;
}

rt::Variant DB_Dll::DatosTabla(const QString &Tabla, const QString &ValorBuscado,
    const QString &CampoDevuelto, const QString &Campo, const rt::Variant &Tipodato,
    const QString &Condicion, bool UsaTrim, bool IgnoraError)
{
    rt::Variant result;
    bool silenciado = false;
    // With IgnoraError, every failing step is answered with 0 and remembered, and the answer
    // becomes empty text at the end; otherwise the operator box decides.
    rt::StepRunner run([&](const ErrorVB &e) -> int {
        if (IgnoraError) {
            silenciado = true;
            return 0;
        }
        return avisoOperador(e);
    });
    QString sql;
    RecordsetPtr rs = ado::Recordset::create();
    run([&] {
        // Dates go between "#" here; a condition that is not blank is joined with AND, so key test
        // Codigo = 5 and condition Activo = 1 give "... WHERE Codigo = 5 AND Activo = 1".
        sql = QStringLiteral("SELECT TOP 1 * FROM ") + Tabla
            + QStringLiteral(" WITH (NOLOCK) WHERE ")
            + pruebaClave(Campo, ValorBuscado, Tipodato, UsaTrim, QStringLiteral("#"));
        if (!rt::Trim(Condicion).isEmpty())
            sql += QStringLiteral(" AND ") + Condicion;
    });
    // AbrirRecordset closes rs first and applies the Oracle conversion, since the last argument is
    // true.
    run([&] { AbrirRecordset(sql, rs, gCnn.ptr(), 0, 1, -1, true); });
    // When the connection flag is down and the runner's left() is false, this ends with an empty
    // Variant, unlike the empty text that a missing row gives.
    if (!run.left() && !gOpenFlag)
        return rt::Variant();
    run([&] {
        // The field named CampoDevuelto is returned as text through ValorATexto, whatever its
        // type.
        if (!rs->Bof())
            result
                = rt::Variant(funciones().ValorATexto(rs->Fields()->Item(CampoDevuelto)->Value()));
        else
            result = rt::Variant(QString());
    });
    run([&] { rs->Close(); });
    // An error silenced at any step takes precedence over a value already read.
    if (silenciado)
        return rt::Variant(QString());
    return result;
}

namespace {

// Runs an aggregate statement on the connection and gives the text of its single column.
// False when it returned no row.
bool agregado(const ConnectionPtr &cnn, const QString &sql, const QString &columna,
    KoruVal2::Funciones &f, QString &texto)
{
    // Nothing here catches a failure of the statement; it goes on to the caller.
    RecordsetPtr rs = ado::Recordset::create();
    rs->Open(sql, cnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
    // No row gives false and leaves texto untouched.
    if (rs->Bof()) {
        rs->Close();
        return false;
    }
    rs->MoveFirst();
    texto = f.ValorATexto(rs->Fields()->Item(columna)->Value());
    rs->Close();
    return true;
}

bool condicionDada(const rt::Variant *Condicion)
{
    // A missing variant and one whose text is blank both count as no condition.
    return Condicion && !rt::Trim(Condicion->text()).isEmpty();
}

} // namespace

rt::Variant DB_Dll::BuscaMaximo(const QString &QueTabla, const QString &QueCampo,
    std::optional<rt::Variant> Tipo, rt::Variant *Condicion)
{
    bool reglaAplicada = false;
    rt::Variant sinVariable;
    // There are at most two passes; the second runs only after the article rule has extended the
    // condition.
    for (;;) {
        QString sql = QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ")
            + QueTabla;
        if (condicionDada(Condicion))
            sql += QStringLiteral(" WHERE ") + rt::Trim(Condicion->text());
        QString texto;
        if (!agregado(gCnn.ptr(), sql, QStringLiteral("MAYOR"), funciones(), texto))
            return rt::Variant();
        // Article codes beginning with "0" do not count. The rule is applied once: it always
        // restricts idarticulo, so applying it again could never end for another column.
        if (!reglaAplicada && rt::textEquals(QueTabla, QStringLiteral("V_MA_ARTICULOS"))
            && rt::Trim(texto).startsWith(QLatin1Char('0'))) {
            reglaAplicada = true;
            const QString regla = QStringLiteral("substring(ltrim(idarticulo),1,1)<>'0'");
            // For example, condition "Tipo=1" becomes "Tipo=1 and substring(...)<>'0'", while no
            // condition gives " substring(...)<>'0'", which the next pass puts after WHERE; the
            // extended text is written into the caller's variant.
            rt::Variant extendida = condicionDada(Condicion)
                ? rt::Variant(Condicion->text() + QStringLiteral(" and ") + regla)
                : rt::Variant(QStringLiteral(" ") + regla);
            if (!Condicion)
                Condicion = &sinVariable; // left out: nothing to write back to
            *Condicion = extendida;
            continue;
        }
        bool fecha = false;
        // An absent Tipo, a Null code or any code but 7 gives a number through Val; code 7 keeps
        // the text as read.
        if (Tipo)
            fecha = dbdll::typeCode(*Tipo).value_or(-1) == 7;
        if (fecha)
            return rt::Variant(texto);
        return rt::Variant(rt::Val(texto));
    }
}

rt::Variant DB_Dll::BuscaMinimo(const QString &QueTabla, const QString &QueCampo,
    std::optional<rt::Variant> Tipo, std::optional<rt::Variant> Condicion)
{
    // Tipo is not read, so the minimum always comes back through Val; unlike BuscaMaximo, the
    // table is read with nolock.
    QString sql = QStringLiteral("SELECT MIN(") + QueCampo + QStringLiteral(") AS MENOR FROM ")
        + QueTabla + QStringLiteral("  with(nolock) ");
    if (Condicion && !rt::Trim(Condicion->text()).isEmpty())
        sql += QStringLiteral(" WHERE ") + rt::Trim(Condicion->text());
    QString texto;
    if (!agregado(gCnn.ptr(), sql, QStringLiteral("MENOR"), funciones(), texto))
        return rt::Variant();
    return rt::Variant(rt::Val(texto));
}

rt::Variant DB_Dll::BuscaUltimoCodigo(const QString &QueTabla, const QString &QueCampo,
    const rt::Variant &Tipo, const QString &Condicion)
{
    QString sql
        = QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ") + QueTabla;
    // The condition is tested trimmed but appended as given; Tipo is not read and the result is
    // always numeric.
    if (!rt::Trim(Condicion).isEmpty())
        sql += QStringLiteral(" WHERE ") + Condicion;
    QString texto;
    if (!agregado(gCnn.ptr(), sql, QStringLiteral("MAYOR"), funciones(), texto))
        return rt::Variant();
    return rt::Variant(rt::Val(texto));
}

void DB_Dll::QConsulta(const QString &, const rt::Variant &, const QString &, const QString &,
    const QString &, std::optional<rt::Variant>)
{
}

void DB_Dll::QGridConsulta(const QString &, const QString &, const QString &,
    std::optional<rt::Variant>, std::optional<rt::Variant>)
{
}
