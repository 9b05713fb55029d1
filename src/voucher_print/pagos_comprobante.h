// How an invoice or pro-forma invoice was paid: the cash and card totals of the receipt
// applied to it (mv_aplicacion), read from the receipt's accounting lines (mv_asientos).
#pragma once

#include "platform/runtime/currency.h"

#include <QString>

namespace ModGlobal {

// The receipt type is "CBFP" for TC "FP", else "CBCT"; only the first receipt applied counts.
// A description is the account's of the last line of its means, or "EFECTIVO" / "TARJETA"
// when that account differs from the first line's. Errors reach the caller (a NULL amount on a
// payment line is error 94); the totals are written only at the end.
void ObtienePagosComprobante(const QString &TC, const QString &IdComprobante,
    rt::Currency &Efectivo, rt::Currency &Tarjeta, QString &DescEfectivo, QString &DescTarjeta);

} // namespace ModGlobal
