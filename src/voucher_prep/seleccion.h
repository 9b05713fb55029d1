// The voucher selection of the print preparation: the WHERE condition on V_MV_CPTE built from
// the call's arguments, every value checked and written as a literal.
#pragma once

#include <QString>
#include <optional>

namespace voucher_prep {

struct ArgumentosSeleccion
{
    QString TC; // already fitted to four characters
    QString SucursalDesde, NumeroDesde, LetraDesde, IdComplementoDesde;
    QString SucursalHasta, NumeroHasta, LetraHasta, IdComplementoHasta;
    QString ListaIds;
    QString ListaIdComprobantes;
};

// The condition (beginning " WHERE "), or nothing when an argument is malformed: a ListaIds
// entry that is not a whole number, a ListaIdComprobantes entry that is not a quoted text, an
// IdComplemento that is not a whole number.
std::optional<QString> CondicionSeleccion(const ArgumentosSeleccion &a);

// True for "Todo" (any letter case, outer blanks ignored).
bool EsTodo(const QString &tc);

} // namespace voucher_prep
