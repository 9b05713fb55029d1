// The list dialog's load without widgets: the columns of a result (headings and widths in
// characters) and its rows with their check marks and stock colours, read in one pass.
#pragma once

#include "lookup/modelo_lista.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/variant.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace ado {
class Recordset;
}

namespace consultas {

struct ColumnaLista
{
    QString encabezado;
    QString campo; // the field's name (the search box's DataField)
    int caracteres = 0; // width: this many capital X's
};

// What the load takes from the dialog's public variables.
struct OpcionesCarga
{
    QString sql; // the statement as run
    QString campoDevuelto;
    QString valoresDefault;
    bool casillas = false;
    QString muestraStock;
    rt::Variant niveles[4]; // StkNivel1..4
    // Where a failing row is reported (the answer: 4 retry, 5 ignore, else stop); empty: the
    // shared error handler with the routine "FORM_LOAD".
    std::function<int(const ErrorVB &)> manejador;
};

// One column per field: defined size (12 for currency and numeric fields), at most 60; the
// article views take the price headings from NOM_PCLASE1..8, other statements widen by 10
// with ValoresDefault "@10".
std::vector<ColumnaLista> columnas(const ado::Recordset &rs, const OpcionesCarga &o);

// The stock colour of a row: level 1 stock and no reorder point, 2 above it, 3 below it, 4 any
// other case. Null or non-numeric values read as 0.
int nivelStock(double puntoPedido, double stock);

// The colour of a colour value (red in the low byte); nullopt for a blank value.
std::optional<QColor> colorDe(const rt::Variant &valor);

// True when `valor`, trimmed, occurs anywhere in `valoresDefault` (letter case ignored): 1 is
// found in "10,20". Never for an empty `valoresDefault`.
bool enValoresDefault(const QString &valor, const QString &valoresDefault);

// Reads every row from the current one. `avance` is called every few hundred rows with the
// number read so far; it returns true to stop (the rows read are kept). `cancelada` tells
// whether it stopped so.
struct ResultadoCarga
{
    TablaFilas filas;
    bool cancelada = false;
};
ResultadoCarga leerFilas(
    ado::Recordset &rs, const OpcionesCarga &o, const std::function<bool(int filas)> &avance = {});

} // namespace consultas
