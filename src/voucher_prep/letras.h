// Amounts in Spanish words: the word tables, a whole number in words and an amount with its
// currency word and cents as a fraction of one hundred.
#pragma once

#include "platform/runtime/variant.h"

#include <QString>
#include <array>
#include <optional>

namespace ModGlobal {

extern std::array<QString, 10> gUnidades;
extern std::array<QString, 10> gDecenas;
extern std::array<QString, 11> gCentenas;
extern std::array<QString, 10> gDecenasCompuestas;
extern std::array<QString, 16> gEspeciales;

// Fills the five word tables.
void CargarTablasLetras();

// The integer value of a number text (regional settings) in words: "cero" below 1, "menos "
// in front of a negative value. Values of 10^12 and above come back as their digits.
QString EnteroEnLetras(const QString &Numero);

// The amount text in words, the currency word (one blank when missing) and "con NN/100" for the
// cents (cut to two digits). Largo: a fixed length (missing or 0: none); ErrorVB 13 when it is no
// number, 6 outside the 16-bit range, 5 when negative. Centavos takes no part in the result.
QString ImporteEnLetras(const QString &Importe, const std::optional<rt::Variant> &Largo = {},
    const std::optional<rt::Variant> &Moneda = {}, const std::optional<rt::Variant> &Centavos = {});

} // namespace ModGlobal
