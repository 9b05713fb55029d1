// Building the line rows of Aux_MV_Cpte: the field/value list of one row, the value forms of
// the line steps (text literal, field text, amount text, SQL number) and the INSERT.
#pragma once

#include "platform/runtime/variant.h"

#include <QString>

namespace ado {
class Recordset;
}

namespace voucher_prep {

struct Preparacion;

// A field's value as text; Null gives "".
QString TextoCampo(const rt::Variant &valor);
// An amount text: FmtMoneda with the configured decimals, no grouping.
QString TextoImporte(const QString &texto);
// An SQL number: the text read as an amount, "." as decimal sign, no apostrophes.
QString NumeroSQL(const QString &texto);
// A number's plain text: regional decimal sign, no grouping, no trailing zeros.
QString NumeroPlano(const QString &texto);
// True when the trimmed type code is one of the given codes (any case).
bool EsTipo(const QString &tc, std::initializer_list<const char *> codigos);

// One row of Aux_MV_Cpte built pair by pair in column order through gCamposValores.
class FilaAuxiliar
{
public:
    // Starts the list afresh with the row's key: Usuario, TC, IdComprobante, IdComplemento
    // (a number, unquoted) and Tipo.
    FilaAuxiliar(const Preparacion &p, const QString &tipo);
    // Adds a column with its value already written as an SQL literal.
    FilaAuxiliar &valor(const QString &campo, const QString &literal);
    // Adds a column with a text value (between apostrophes, each apostrophe doubled).
    FilaAuxiliar &texto(const QString &campo, const QString &texto);
    // "INSERT INTO AUX_MV_CPTE (...) VALUES (...)"; the list is emptied.
    void insertar(Preparacion &p);
};

// Columna9..Columna15 of an article line, read from its row: serial numbers, discount, taxes,
// control unit, and the quantity in units with the base unit and its equivalence.
void ColumnasSerieYUnidades(FilaAuxiliar &fila, const ado::Recordset &rs);

} // namespace voucher_prep
