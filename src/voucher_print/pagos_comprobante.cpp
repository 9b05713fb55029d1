/*
 * Finds the receipt applied to a voucher and totals that receipt's cash and card accounting lines.
 * ObtienePagosComprobante splits the voucher id into branch (4 characters), number (8) and letter
 * (1), and reads the first mv_aplicacion row with those origin fields. It then reads that
 * receipt's mv_asientos lines joined to ma_cuentas. Each line whose means is EF or TJ goes through
 * sumarLinea, which keeps one running Medio per means, and lines with other means are skipped. The
 * outputs are cleared first, so when no receipt is found the totals are zero and the descriptions
 * empty.
 */
#include "voucher_print/pagos_comprobante.h"

#include "voucher_print/texto_sql.h"

#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variant.h"

namespace ModGlobal {

namespace {

// Running state for one means of payment: the signed total so far and the account description of
// the first line, against which each later line is compared.
struct Medio
{
    rt::Currency total;
    QString primera; // description of the first line of this means
};

// A D line (after trimming) adds its amount and any other value subtracts it. The description
// output is rewritten on every line, so it ends as the last line's account text when that text
// equals the first line's, else as the generic name. For example, CAJA, CAJA, BANCO gives
// EFECTIVO, while CAJA, BANCO, CAJA gives CAJA. An empty first description leaves primera empty,
// so the next line's description becomes the reference.
void sumarLinea(Medio &medio, QString &descripcion, const QString &generica, const RecordsetPtr &rs)
{
    // A line without an account description still counts; its description reads as "".
    const QString desc = gFunciones().ValorATexto(rs->value(QStringLiteral("DESCRIPCION")));
    if (medio.primera.isEmpty())
        medio.primera = desc;
    descripcion = rt::textEquals(desc, medio.primera) ? desc : generica;
    const rt::Currency importe = rs->value(QStringLiteral("importe")).toCurrency();
    const QString dh = gFunciones().ValorATexto(rs->value(QStringLiteral("DEBE-HABER"))).trimmed();
    if (rt::textEquals(dh, QStringLiteral("D")))
        medio.total = medio.total + importe;
    else
        medio.total = medio.total - importe;
}

} // namespace

void ObtienePagosComprobante(const QString &TC, const QString &IdComprobante,
    rt::Currency &Efectivo, rt::Currency &Tarjeta, QString &DescEfectivo, QString &DescTarjeta)
{
    using ImpresionCpte::comillas;
    Efectivo = rt::Currency();
    Tarjeta = rt::Currency();
    DescEfectivo.clear();
    DescTarjeta.clear();
    // FP vouchers are settled by CBFP receipts and every other TC by CBCT, so TC FC looks for
    // CBCT.
    const QString recibo = rt::textEquals(TC, QStringLiteral("FP")) ? QStringLiteral("CBFP")
                                                                    : QStringLiteral("CBCT");
    // A shorter id is not an error: mid gives truncated or empty parts, which then simply find no
    // receipt.
    const QString sucursal = IdComprobante.mid(0, 4);
    const QString numero = IdComprobante.mid(4, 8);
    const QString letra = IdComprobante.mid(12, 1);

    RecordsetPtr rs;
    QString sql = QStringLiteral("select * from mv_aplicacion where (tc = '") + comillas(recibo)
        + QStringLiteral("' ) and sucursal_origen = '") + comillas(sucursal)
        + QStringLiteral("' and numero_origen = '") + comillas(numero)
        + QStringLiteral("' and letra_origen = '") + comillas(letra) + QLatin1Char('\'');
    gDB().AbrirRecordset(sql, rs);
    // With no applied receipt the recordset is closed and the cleared outputs stand as the result.
    if (ImpresionCpte::abierto(rs).Eof()) {
        gDB().CierraRecordset(rs);
        return;
    }
    // Only the first mv_aplicacion row is read, and its receipt key selects the accounting lines
    // below.
    const QString suc = gFunciones().ValorATexto(rs->value(QStringLiteral("Sucursal")));
    const QString num = gFunciones().ValorATexto(rs->value(QStringLiteral("Numero")));
    const QString let = gFunciones().ValorATexto(rs->value(QStringLiteral("Letra")));
    gDB().CierraRecordset(rs);

    // The query drops lines without a means of payment, and the inner join drops lines whose
    // account is not in ma_cuentas.
    sql = QStringLiteral("Select cuenta,importe, mediodepago, [DEBE-HABER], DESCRIPCION  from "
                         "mv_asientos INNER JOIN ma_cuentas on cuenta = codigo where tc = '")
        + comillas(recibo) + QStringLiteral("' and sucursal = '") + comillas(suc)
        + QStringLiteral("' and numero = '") + comillas(num) + QStringLiteral("' and letra = '")
        + comillas(let) + QStringLiteral("'  and not MedioDePago is null");
    gDB().AbrirRecordset(sql, rs);
    Medio efectivo, tarjeta;
    for (; !ImpresionCpte::abierto(rs).Eof(); rs->MoveNext()) {
        const QString medio
            = gFunciones().ValorATexto(rs->value(QStringLiteral("mediodepago"))).trimmed();
        if (rt::textEquals(medio, QStringLiteral("EF")))
            sumarLinea(efectivo, DescEfectivo, QStringLiteral("EFECTIVO"), rs);
        else if (rt::textEquals(medio, QStringLiteral("TJ")))
            sumarLinea(tarjeta, DescTarjeta, QStringLiteral("TARJETA"), rs);
    }
    gDB().CierraRecordset(rs);
    // The totals are copied only after the loop ends, so an error on any line leaves them at zero,
    // although the descriptions may already be set by then.
    Efectivo = efectivo.total;
    Tarjeta = tarjeta.total;
}

} // namespace ModGlobal
