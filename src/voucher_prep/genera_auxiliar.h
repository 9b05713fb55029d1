// The voucher print preparation: the selected vouchers of V_MV_CPTE written, line by line, into
// the workstation's rows of the auxiliary print tables Aux_MV_Cpte and Aux_MV_CpteQR.
#pragma once

#include "platform/runtime/variant.h"

#include <QString>
#include <cstdint>

namespace ModGlobal {

// Prepares one voucher (the "Desde" key, IdComplementoDesde "0"), a range ("Desde" to "Hasta"),
// the vouchers of ListaIds (view IDs, whole numbers; TC "Todo" for any type) or of
// ListaIdComprobantes (quoted IdComprobante values, as inside an SQL IN list). IdTarea: only
// that task, without observations. Agregar False first deletes the workstation's rows.
// TC comes back fitted to four characters (for "Todo", the first selected voucher's type).
// All of it runs in one transaction on gDB: a refused row, a query that cannot be opened or a
// lost connection leaves both tables as they were, writes one line to VXERR.LOG and returns
// false; an argument that is not what its description says prepares nothing and returns false.
bool GeneraAuxiliarComprobantes(QString &TC, const QString &SucursalDesde,
    const QString &NumeroDesde, const QString &LetraDesde, const QString &IdComplementoDesde,
    std::int16_t AltoTitulo, const QString &SucursalHasta, const QString &NumeroHasta,
    const QString &LetraHasta, const QString &IdComplementoHasta, const QString &ListaIds,
    const QString &ListaIdComprobantes, const QString &IdTarea, const rt::Variant &Agregar);

} // namespace ModGlobal
