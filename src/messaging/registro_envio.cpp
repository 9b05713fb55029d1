/*
 * Adds rows to the sending log through an updatable recordset, and marks answered messages with a
 * direct UPDATE. Each step of RegistrarEnvio runs under a StepRunner whose handler returns
 * ManejoError's answer. So a failing step goes to that handler and is not thrown to the caller.
 */
#include "messaging/registro_envio.h"

#include "core/errors.h"
#include "core/routines.h"
#include "db/db_dll.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/oledate.h"
#include "platform/runtime/step_runner.h"

namespace mensajeria {

void RegistrarEnvio(const RegistroEnvio &r)
{
    RecordsetPtr rs = ado::Recordset::create();
    // The row this query fetches is never edited: AddNew then appends a new row, and the query
    // only opens the view with its columns.
    QString sql = QStringLiteral("select top 1 * from v_ma_emailmov");
    rt::StepRunner run([](const ErrorVB &e) { return int(ModGlobal::ManejoError(e)); });
    run([&] { gDB().AbrirRecordset(sql, rs, nullptr, 2, 3, -1, true); });
    run([&] { rs->AddNew(); });
    const std::pair<const char *, rt::Variant> columnas[] = {
        { "De", r.De },
        { "Para", r.Para },
        { "Asunto", r.Asunto },
        { "mensaje", r.mensaje },
        { "adjunto", r.adjunto },
        { "CodigoActivador", r.CodigoActivador },
        { "FechaHora", rt::Variant(rt::OleDate::fromDateTime(ModGlobal::FechaServidor())) },
        { "Usuario", r.Usuario },
        { "TC", r.TC },
        { "IdComprobante", r.IdComprobante },
        { "Status", r.Status },
        { "Cuenta", r.Cuenta },
        { "CuentaEmail", r.CuentaEmail },
        { "Tipo", QStringLiteral("E") },
    };
    // Each column is set in its own step, so one column that fails does not stop the later columns
    // from being set before Update.
    for (const auto &columna : columnas)
        run([&] { rs->Fields()->Item(QLatin1String(columna.first))->setValue(columna.second); });
    run([&] { rs->Update(); });
    run([&] { gDB().CierraRecordset(rs); });
}

void ActualizaContestado(const QString &Usuario, const QString &UIDL, const QString &)
{
    // A blank or all-space UIDL returns before any SQL is built, so no UPDATE runs.
    if (UIDL.trimmed().isEmpty())
        return;
    // Single quotes are doubled inside the literal: O'Neil becomes 'O''Neil'.
    auto literal = [](QString texto) {
        return QLatin1Char('\'') + texto.replace(QLatin1Char('\''), QStringLiteral("''"))
            + QLatin1Char('\'');
    };
    QString sql = QStringLiteral("UPDATE V_MA_EMAILMOV SET STATUS = 'HTML', contestadopor = ")
        + literal(Usuario.trimmed()) + QStringLiteral(" WHERE uidl = ") + literal(UIDL);
    rt::ignoreErrors([&] { gDB().EjecutaConsultaSQL(sql); });
}

} // namespace mensajeria
