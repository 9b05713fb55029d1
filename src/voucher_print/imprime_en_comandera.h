// Order tickets on the serial kitchen printer: a full ticket (lines with prices, total,
// footer), a kitchen ticket or a bar ticket (the lines still to prepare or serve), composed
// whole from the voucher and the workstation's record of Comanderas.cfg, then sent through
// the serial-port control of FrmMvVentas.
#pragma once

#include "platform/runtime/currency.h"

#include <QByteArray>
#include <QString>

struct RegistroComandera;
namespace rt {
class StepRunner;
}

namespace ModImprimeEnComandera {

// Prints the ticket of voucher TC / IdComprobante on the printer named by Impresora (every
// "Comandera :" removed, trimmed; empty: the workstation's first printer). Cocina / Barra
// choose the kitchen or bar ticket, neither the full ticket. A ticket started while another
// is still being sent is refused with the port message. Reports its failures itself; only an
// error while closing the port after a failure reaches the caller.
void ImprimeEnComandera(const QString &TC, const QString &IdComprobante, const QString &Impresora,
    bool Cocina, bool Barra);

// The bytes of the whole ticket, composed from the voucher's header and lines on gDB before
// anything is sent. Each step's errors go to `paso`; a piece of the ticket joins it only
// whole, and once `paso` was left the rest is not composed.
QByteArray ArmarTicket(rt::StepRunner &paso, const RegistroComandera &registro, const QString &TC,
    const QString &IdComprobante, bool Cocina, bool Barra, const QString &codigoPagina);

// The first Ancho - 9 characters of Texto fitted to exactly that width, "$ " and the amount
// ("###0.00") right-aligned in 7 characters.
QString LineaConImporte(const QString &Texto, rt::Currency Importe, double Ancho);

// The port number of a port field: every "COM" removed (any case), blanks around allowed,
// read as a whole number. Raises ErrorVB 13 when the rest is not a number.
int NumeroDePuerto(const QString &Puerto);

} // namespace ModImprimeEnComandera
