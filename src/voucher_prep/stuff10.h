// Stuff10: the AFIP codes of a voucher type and of a customer's document type, for the
// electronic-invoice QR.
#pragma once

#include <QString>
#include <cstdint>

namespace Stuff10 {

// AFIP voucher type: invoices (FC), debit notes (ND) and credit notes (NC) of letters A, B
// and C give 1, 2, 3 / 6, 7, 8 / 11, 12, 13; as credit invoices (FacturaCredito) 201, 202,
// 203 / 206, 207, 208 / 211, 212, 213. Any other type or letter gives 0.
std::int16_t CodigoTipoComprobante(
    const QString &TipoComprobante, const QString &Letra, bool FacturaCredito);

// AFIP document type: "CUIT" 80, "CUIL" 86, "DNI" 96 (the name or the code itself), any
// other 99 (no document); trimmed, any case.
std::int16_t CodigoTipoDocumento(const QString &TipoDocumento);

} // namespace Stuff10
