// The line steps of the voucher print preparation, run for every voucher by
// ModGlobal::GeneraAuxiliarComprobantes in this order: QR row, task and work-diary lines,
// supply lines, lines of the originating order (delivery notes in retail mode), other-concept
// lines. Each works on the shared state; actions run under PoliticaPaso(), rows are written
// through Preparacion::Insertar / Ejecutar and queries opened through Preparacion::Abrir.
#pragma once

namespace voucher_prep {

struct Preparacion;

// Replaces the voucher's row of Aux_MV_CpteQR (QR data, QR image, company logo).
void FilaQR(Preparacion &p);
// "TA" rows from V_MV_CPTETAREAS, or a task's V_MV_DIARIOS entries.
void LineasTareas(Preparacion &p);
// "IN" rows from V_MV_CPTEINSUMOS with their "XX" dispatch rows and the "ZZ" lots summary.
void LineasInsumos(Preparacion &p);
// "IN" rows of the originating order's lines still pending.
void LineasPedidoOrigen(Preparacion &p);
// "OC" rows from the voucher's "OC" observations.
void LineasOtrosConceptos(Preparacion &p);

} // namespace voucher_prep
