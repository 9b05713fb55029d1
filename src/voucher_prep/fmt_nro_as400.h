// FmtNroAS400.FormatearNumero: a number text as fixed-width digits without a decimal sign
// (the amount and the exchange rate of the electronic-invoice QR).
#pragma once

#include <QString>
#include <cstdint>

namespace FmtNroAS400 {

// The whole part zero-padded to at least `enteros` digits (a leading "-" when negative, never
// cut), followed by the first `decimales` decimal digits (cut, not rounded; padded with "0").
// The decimal sign looked for is the regional one.
QString FormatearNumero(QString numero, std::int16_t enteros, std::int16_t decimales);

} // namespace FmtNroAS400
