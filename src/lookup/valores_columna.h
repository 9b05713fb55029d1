// A column's distinct values for its search box: every non-empty cell once, in QString order,
// and the length of the longest, without a copy of each cell.
#pragma once

#include "lookup/tabla_filas.h"

#include <QStringList>

namespace consultas {

struct ValoresColumna
{
    QStringList valores; // sorted as QString sorts (by UTF-16 code unit)
    qsizetype largo = 0; // characters of the longest value; 0 when none
};

// The distinct non-empty texts of cell c (from 0) over every row of `filas`.
ValoresColumna valoresColumna(const TablaFilas &filas, int c);

} // namespace consultas
