// Writing a laid-out report: PDF through QPainter, HTML and RTF as built text, a spreadsheet
// through libxlsxwriter (constant memory), a saved report (type 7), and a printer by name.
#pragma once

#include "outside/motorrep/maquetado.h"

#include <QString>

class QPrinter;

namespace MotorRep {

void exportarPdf(Maquetado &m, const QString &ruta);
void exportarHtml(const Maquetado &m, const QString &ruta);
void exportarRtf(const Maquetado &m, const QString &ruta);
void exportarXlsx(const Maquetado &m, const QString &ruta);
// Rows a sheet of the spreadsheet export takes before the rows go on in the next sheet: the
// format's 1,048,576 at most, and by default (tests make it small).
void setFilasHojaXlsx(unsigned filas);

// Raises ErrorVB 5 unless `tipo` is an export type the engine writes (7, 15, 22, 25, 31).
void comprobarTipo(int tipo);

// Writes the document as `tipo` (a TipoArchivo) to `ruta`; 0 or any other number is
// error 5 and writes nothing. A report too large to lay out (past the budget, or past the
// memory there is) is error 7 naming it.
void exportarDocumento(const Documento &doc, int tipo, const QString &ruta);

// Sets `printer` up for the printer named `nombre` (the default printer when empty) with the
// report's paper and orientation. With TERLAMO_IMPRESORA_PDF set, a printer that is not
// installed prints to that PDF file instead; otherwise it is an error.
void prepararImpresora(
    QPrinter &printer, const Maquetado &m, const QString &nombre, const QString &titulo);
// Prints the pages of the printer's page ranges (every page when none is set; nothing when
// they are all past the last page), and its copies when the printing system does not make
// them itself.
void imprimirPaginas(QPrinter &printer, Maquetado &m);
// Both: every page on the printer named `nombre`, without asking anything.
void imprimirEnImpresora(Maquetado &m, const QString &nombre, const QString &titulo);

} // namespace MotorRep
