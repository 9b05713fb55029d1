// The printer settings of a voucher type and letter on this workstation (TA_CONFIG_IMP_CPTE):
// printer "name|port", copies, lines and the default destination word. The workstation's row
// wins over the row that holds for every workstation (USUARIO NULL).
#pragma once

#include <QString>
#include <cstdint>

namespace ModGlobal {

// Usuario empty or blank becomes "<machine>|<user>". Without a row Impresora is "" and
// CantCopias 0, while CantLineas and DestinoDefault keep what the caller put in them. Errors go
// to ManejoError ("ObtieneImpresoraComprobante"): retry, ignore, or leave with what was set.
void ObtieneImpresoraComprobante(QString &TC, QString &Letra, QString &Impresora,
    std::int16_t &CantCopias, std::int16_t &CantLineas, QString &DestinoDefault, QString &Usuario);

} // namespace ModGlobal
