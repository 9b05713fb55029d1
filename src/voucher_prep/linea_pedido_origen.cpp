#include "voucher_prep/pasos_lineas.h"

#include "voucher_prep/preparacion.h"

namespace voucher_prep {

void LineasPedidoOrigen(Preparacion &) { }

} // namespace voucher_prep
