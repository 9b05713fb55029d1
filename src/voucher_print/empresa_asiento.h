// The company that a voucher prints (its business unit's, else the installation's) and the
// print of one accounting entry of MV_ASIENTOS.
#pragma once

#include "platform/runtime/variant.h"

#include <QString>

namespace ModGlobal {

// RazonSocial and Cuit of the business unit when it has a CUIT (a unit without one lends no
// name); what is still empty comes from the keys NOMBRE and cuit. Errors reach the caller.
void ObtenerEmpresaUnidadNegocio(const QString &UnidadNegocio, QString &RazonSocial, QString &Cuit);

// Prints one entry ("Asientos", "Asientos_80mm", or "AsientoCCosto" with its sub-report) on the
// screen or the printer, selected by voucher (Periodo 0) or by period, voucher, month and
// entry number; ends with FinImpresion(10). Errors reach the caller.
void ImprimirAsiento(const QString &TC, const QString &Sucursal, const QString &Numero,
    const QString &Letra, const QString &MesOperativo, const QString &NumeroAsiento,
    const rt::Variant &Periodo, bool CentroCosto, bool Pantalla, bool Formato80mm);

} // namespace ModGlobal
