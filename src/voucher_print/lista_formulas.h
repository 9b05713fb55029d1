// The formula list of a voucher print: assignments in elements 0 to count - 1 and one empty
// spare element after them, as the report engine's Formulas takes it.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace ModGlobal {

struct ListaFormulas
{
    QStringList lista { QString() };
    std::int16_t cantidad = 0;
};

// Stores the assignment in the spare element, counts it and adds a new empty spare.
void AgregarFormula(ListaFormulas &Formulas, const QString &Formula);
// Back to no assignment and a single empty element.
void ReiniciarFormulas(ListaFormulas &Formulas);

} // namespace ModGlobal
