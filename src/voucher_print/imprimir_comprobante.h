// Printing one voucher through the report engine: its family (accounting entries, stock
// movement or commercial voucher), formulas, printer settings, report files per copy,
// destination, copies with their labels, the named report, the extra tickets of order notes
// and the kitchen ticket, as one print job ended by FinImpresion(30).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace ModGlobal {

// TC, IdComprobante (point of sale 4, number 8, letter 1), IdComplemento (a whole number) and
// TCReporte (the caller's report key) by value; the rest by reference. Orden: the sort fields
// (element 0 written for some types); Formula: the selection formula, continued here and
// handed back as printed; Formulas: the caller's extra assignments (every element, empty ones
// included; an empty list counts as never dimensioned); Destino: the engine's code, -1 for the
// configured default; Contable in: force the accounting entries, out: printed as entries.
// Errors go to ManejoError ("ImprimirComprobante"): retry, ignore, or leave; none reaches the
// caller.
void ImprimirComprobante(QString TC, QString IdComprobante, QString IdComplemento,
    QString TCReporte, QStringList &Orden, QString &Formula, QStringList &Formulas,
    std::int16_t &Destino, bool &SinFiltroId, QString &Fecha, QString &Formulario, bool &Contable,
    bool &UnaCopia);

// Prints every accounting entry of the voucher dated Fecha (one job per entry, on the
// screen), with the cost-centre report when CentroCosto. Errors reach the caller.
void ImprimirAsientosComprobante(
    QString &TC, QString &IdComprobante, QString &Fecha, bool &CentroCosto);

} // namespace ModGlobal
