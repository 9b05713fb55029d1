// The per-voucher steps of the print preparation that do not write line sections: the header
// and footer observation rows, the amount in words and the header text on all the voucher's
// rows.
#pragma once

namespace voucher_prep {

struct Preparacion;

// Header row: the voucher's first "EN" observation, "." without one. Skipped for a task.
void FilaEncabezado(Preparacion &p);
// Footer row: the voucher's first "PP" observation; none without one. Skipped for a task.
void FilaPieDePagina(Preparacion &p);
// IMPORTEENLETRAS (one blank and the words) on every row of the voucher.
void LetrasEnFilas(Preparacion &p);
// Encabezado (the "EN" observation, "." without one) on every row of the voucher. Skipped for
// a task.
void EncabezadoEnFilas(Preparacion &p);

} // namespace voucher_prep
