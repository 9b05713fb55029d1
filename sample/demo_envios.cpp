/*
 * Adds e-mail sending rules for groups of voucher types, messaging numbers for the first clients
 * and the mail-related configuration keys. The update only changes client rows already in
 * MA_CUENTAS, so it must run after the accounts are filled. It compares codes as text: the
 * six-digit client codes 100001..100010 pass the test, and substr(Codigo, 3) turns "100001" into
 * "0001", giving "+54 9 341 555-0001".
 */
#include "sample/demo_envios.h"

#include "sample/sqlite_writer.h"

namespace sample {

void fillEnvios(SqliteFile &db)
{
    // One row of MA_EMAIL. activador lists voucher codes separated by semicolons, and baja 1 marks
    // a rule that is no longer used.
    struct Regla
    {
        const char *evento;
        const char *activador;
        int baja;
        int sinConfirmacion; // -1 Null
        const char *de;
        const char *para;
        const char *asunto;
        const char *mensaje;
    };
    static const Regla reglas[] = {
        { "FACTURAS DE VENTA", "FC;NC;ND", 0, 1, "ventas@ferreteria.example",
            "administracion@ferreteria.example", "Comprobante de Ferretería del Plata ",
            "Estimado cliente:\r\nAdjuntamos su comprobante.\r\nSaludos cordiales." },
        { "RECIBOS", "CB;CBFP", 0, 0, "cobranzas@ferreteria.example", nullptr, "Recibo ",
            "Adjuntamos el recibo de su pago." },
        { "ORDENES DE TRABAJO", "OT", 0, -1, "taller@ferreteria.example", nullptr,
            "Orden de trabajo ", nullptr },
        { "ORDENES DE COMPRA", "OC", 0, 0, "compras@ferreteria.example",
            "proveedores@ferreteria.example", "Orden de compra ", "Adjuntamos nuestra orden." },
        { "REMITOS", "RM", 0, -1, "deposito@ferreteria.example", nullptr, "Remito ",
            "Adjuntamos el remito de la entrega." },
        { "PAGOS (EN DESUSO)", "PG;OPG", 1, 1, "pagos@ferreteria.example", nullptr,
            "Orden de pago ", nullptr },
    };
    Insert insert(db,
        QStringLiteral("INSERT INTO MA_EMAIL (Evento, codigoactivador, baja, SinConfirmacion, De, "
                       "Para, Asunto, mensaje) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const Regla &r : reglas)
        insert.row(
            { texto(r.evento), texto(r.activador), qint64(r.baja), bandera(r.sinConfirmacion),
                texto(r.de), texto(r.para), texto(r.asunto), texto(r.mensaje) });

    // WhatsApp numbers of the first clients.
    db.exec(QStringLiteral("UPDATE MA_CUENTAS SET Fax = '+54 9 341 555-' || substr(Codigo, 3) "
                           "WHERE TipoCuenta = 'C' AND Codigo <= '100010'"));

    // Keys are written already upper-cased, matching what insertConfiguration stores. ValorAux is
    // left out of the column list.
    db.exec(
        QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, Grupo, PoliticaNegocio) VALUES "
                       "('EMAIL_FORMATOADJUNTO', 'PDF', 'DATOS', 0), "
                       "('COBRANZASCOPIASPORPAGINA', '2', 'DATOS', 0), "
                       "('COBRANZASITEMS', '20', 'DATOS', 0), "
                       "('EMAIL_DE', 'ventas@ferreteria.example', 'DATOS', 0)"));
}

} // namespace sample
