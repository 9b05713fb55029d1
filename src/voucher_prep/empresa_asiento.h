// The company name and tax number a voucher prints (its business unit's, else the
// configuration's) and the print of one accounting entry through the report engine.
#pragma once

#include "platform/runtime/variant.h"

#include <QString>

namespace ModGlobal {

// RazonSocial and Cuit of the business unit (code fitted to four characters) when it has a tax
// number; then an empty RazonSocial becomes key "NOMBRE" and an empty Cuit key "cuit". Errors
// reach the caller.
void ObtenerEmpresaUnidadNegocio(const QString &UnidadNegocio, QString &RazonSocial, QString &Cuit);

// Prints one entry of MV_ASIENTOS ("Asientos", "Asientos_80mm" or "AsientoCCosto" with
// "AsientoSueldosCC") on gReporte, to the screen or the printer, then FinImpresion(10). Periodo
// 0 or empty selects by voucher alone, any other by period, voucher, month and entry number.
// Errors reach the caller.
void ImprimirAsiento(const QString &TC, const QString &Sucursal, const QString &Numero,
    const QString &Letra, const QString &MesOperativo, const QString &NumeroAsiento,
    const rt::Variant &Periodo, bool CentroCosto, bool Pantalla, bool Formato80mm);

} // namespace ModGlobal
