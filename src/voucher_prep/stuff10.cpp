/*
 * Maps a voucher type with its letter, and a document type, to AFIP numeric codes by trimmed,
 * upper-cased comparison against fixed names.
 */
#include "voucher_prep/stuff10.h"

namespace Stuff10 {

std::int16_t CodigoTipoComprobante(
    const QString &TipoComprobante, const QString &Letra, bool FacturaCredito)
{
    const QString tipo = TipoComprobante.trimmed().toUpper();
    const QString letra = Letra.trimmed().toUpper();
    int base = 0;
    if (tipo == QLatin1String("FC"))
        base = 1;
    else if (tipo == QLatin1String("ND"))
        base = 2;
    else if (tipo == QLatin1String("NC"))
        base = 3;
    int desplazamiento = -1;
    if (letra == QLatin1String("A"))
        desplazamiento = 0;
    else if (letra == QLatin1String("B"))
        desplazamiento = 5;
    else if (letra == QLatin1String("C"))
        desplazamiento = 10;
    // An unknown type or letter gives 0, even for credit invoices.
    if (base == 0 || desplazamiento < 0)
        return 0;
    // The code is the type base plus the letter offset, plus 200 for credit invoices: "NC" with
    // "B" as a credit invoice gives 3 + 5 + 200 = 208.
    return std::int16_t(base + desplazamiento + (FacturaCredito ? 200 : 0));
}

std::int16_t CodigoTipoDocumento(const QString &TipoDocumento)
{
    const QString tipo = TipoDocumento.trimmed().toUpper();
    if (tipo == QLatin1String("CUIT") || tipo == QLatin1String("80"))
        return 80;
    if (tipo == QLatin1String("CUIL") || tipo == QLatin1String("86"))
        return 86;
    if (tipo == QLatin1String("DNI") || tipo == QLatin1String("96"))
        return 96;
    // Blank text also gives 99.
    return 99;
}

} // namespace Stuff10
