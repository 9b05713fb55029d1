/*
 * Adds e-mail addresses to every fifth client or supplier account and creates the INSTEAD OF
 * UPDATE trigger that makes updates through v_ma_emailmov reach MA_EMAILMOV.
 */
#include "sample/demo_mensajeria.h"

#include "sample/sqlite_writer.h"

namespace sample {

void fillMensajeria(SqliteFile &db)
{
    db.exec(QStringLiteral(
        "INSERT INTO MA_CUENTASADIC (Codigo, Mail) "
        "SELECT Codigo, 'cuenta' || lower(trim(Codigo)) || '@clientes.example' FROM MA_CUENTAS "
        "WHERE TipoCuenta IN ('C', 'P') AND (rowid % 5) = 0"));
    // SQL Server updates a one-table view by itself; the embedded engine needs the rule.
    db.exec(QStringLiteral(
        "CREATE TRIGGER v_ma_emailmov_update INSTEAD OF UPDATE ON v_ma_emailmov BEGIN "
        "UPDATE MA_EMAILMOV SET De = NEW.De, Para = NEW.Para, Asunto = NEW.Asunto, "
        "mensaje = NEW.mensaje, adjunto = NEW.adjunto, CodigoActivador = NEW.CodigoActivador, "
        "FechaHora = NEW.FechaHora, Usuario = NEW.Usuario, TC = NEW.TC, "
        "IdComprobante = NEW.IdComprobante, Status = NEW.Status, Cuenta = NEW.Cuenta, "
        "CuentaEmail = NEW.CuentaEmail, Tipo = NEW.Tipo, contestadopor = NEW.contestadopor, "
        "uidl = NEW.uidl WHERE Id = OLD.Id; END"));
}

} // namespace sample
