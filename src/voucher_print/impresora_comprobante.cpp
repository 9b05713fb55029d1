/*
 * Looks up the printer settings of a voucher type and letter in TA_CONFIG_IMP_CPTE. It first asks
 * for the row of the given Usuario key and falls back to the row whose USUARIO is NULL. It then
 * copies the printer, copies, lines and default destination out of the first row found. Each query
 * and read runs as its own StepRunner step, so an error in one step is handled by ManejoError
 * without redoing the earlier ones.
 */
#include "voucher_print/impresora_comprobante.h"

#include "voucher_print/texto_sql.h"

#include "core/errors.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variant.h"

namespace ModGlobal {

namespace {

// A numeric column's value, or the leading number of a text column ("." decimal sign),
// rounded halves to even into 16 bits (error 6 beyond). NULL reads as 0.
std::int16_t entero(const RecordsetPtr &rs, const char *columna)
{
    const rt::Variant v = rs->value(QLatin1String(columna));
    // A text column goes through Val, so only its leading number counts: "12abc" reads as 12, and
    // text with no leading number reads as 0.
    const double n = v.isNumber() ? v.toDouble() : rt::Val(gFunciones().ValorATexto(v));
    return rt::Variant(n).toInteger();
}

} // namespace

void ObtieneImpresoraComprobante(QString &TC, QString &Letra, QString &Impresora,
    std::int16_t &CantCopias, std::int16_t &CantLineas, QString &DestinoDefault, QString &Usuario)
{
    using ImpresionCpte::comillas;
    rt::StepRunner paso([](const ErrorVB &e) {
        return ManejoError(
            e, std::nullopt, rt::Variant(QStringLiteral("ObtieneImpresoraComprobante")));
    });
    RecordsetPtr rs;
    paso([&] {
        if (rt::Trim(Usuario).isEmpty())
            Usuario = gEntorno().NombreMaquina() + QLatin1Char('|') + gEntorno().NombreUsuario();
    });
    // The LETRA literal is left open on purpose, so each of the two queries closes it with its own
    // USUARIO clause. comillas escapes the quotes in TC and Letra before they enter the SQL.
    const QString base
        = QStringLiteral("SELECT * FROM TA_CONFIG_IMP_CPTE  with(nolock)  WHERE TC = '")
        + comillas(TC) + QStringLiteral("' AND LETRA = '") + comillas(Letra);
    paso([&] {
        QString sql
            = base + QStringLiteral("' AND USUARIO = '") + comillas(Usuario) + QLatin1Char('\'');
        gDB().AbrirRecordset(sql, rs);
    });
    paso([&] {
        // The fallback query runs only when the workstation's own row is missing, and it reuses
        // the same recordset variable.
        if (ImpresionCpte::abierto(rs).Eof()) {
            QString sql = base + QStringLiteral("' AND USUARIO IS NULL");
            gDB().AbrirRecordset(sql, rs);
        }
    });
    bool sinFila = false;
    // Eof is read in its own step, so an error while reading it can still be retried or ignored on
    // its own.
    paso([&] { sinFila = ImpresionCpte::abierto(rs).Eof(); });
    if (paso.left())
        return;
    // With no row found, only Impresora and CantCopias are reset, and the recordset is closed
    // before returning.
    if (sinFila) {
        Impresora.clear();
        CantCopias = 0;
        gDB().CierraRecordset(rs);
        return;
    }
    paso([&] {
        Impresora = gFunciones().ValorATexto(rs->value(QStringLiteral("impresora"))).trimmed();
    });
    // CantCopias and CantLineas each go through entero, so NULL becomes 0 and out-of-range values
    // raise error 6 inside their own step.
    paso([&] { CantCopias = entero(rs, "CantCopias"); });
    paso([&] { CantLineas = entero(rs, "CantLineas"); });
    paso([&] {
        DestinoDefault
            = gFunciones().ValorATexto(rs->value(QStringLiteral("DestinoDefault"))).trimmed();
    });
    paso([&] { gDB().CierraRecordset(rs); });
}

} // namespace ModGlobal
