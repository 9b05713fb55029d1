/*
 * Keeps a formula list one element longer than its assignment count by writing into the spare slot
 * and then resizing to count plus one.
 */
#include "voucher_print/lista_formulas.h"

namespace ModGlobal {

void AgregarFormula(ListaFormulas &Formulas, const QString &Formula)
{
    Formulas.lista[Formulas.cantidad] = Formula;
    ++Formulas.cantidad;
    Formulas.lista.resize(Formulas.cantidad + 1);
}

void ReiniciarFormulas(ListaFormulas &Formulas)
{
    Formulas.cantidad = 0;
    Formulas.lista = QStringList { QString() };
}

} // namespace ModGlobal
