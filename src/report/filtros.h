// Range filters of a report and the record-selection formula built from them (fields in braces,
// text in apostrophes, "*" the wild card of LIKE).
#pragma once

#include <QList>
#include <QString>
#include <cstdint>

// One from/to range over a report field.
struct FiltroRango
{
    QString Desde; // lower end; blank means open
    QString Hasta; // upper end; blank means open
    QString Campo; // the field as the formula writes it: "{view.column}"
    std::int16_t Tipo = 0; // ADO type code: 7 date; 20, 2, 4, 5, 6 numbers; any other text
    std::int16_t SinTrim = 0; // text rows: non-zero writes the field bare, else trimmed
    QString Operador; // "AND" or "OR" joining this row to the ones before; empty is "AND"
};

namespace ModGlobal {

// Checks every range and joins the rows' conditions into Formula. At the first row that fails
// (a lower end above the upper one, a date end that is no date, a number end that is neither
// a number nor a LIKE pattern, an unknown operator) *Mensaje (when given) receives the
// message, followed by the row's Campo for the range checks, and Formula keeps the value it
// had. *Mensaje is not touched on success. An end holding "*" is a LIKE pattern on text rows
// and on number rows other than type 5; it is not ordered against the other end. Text ends
// are ordered as the database orders them (case and trailing blanks ignored, leading blanks
// kept, so codes aligned to a width compare as stored). The ends go into the formula
// unchanged: text and patterns always between apostrophes (doubled inside), numbers and dates
// only once checked.
void ArmarFormulaFiltros(
    const QList<FiltroRango> &Filtros, QString &Formula, QString *Mensaje = nullptr);

} // namespace ModGlobal
