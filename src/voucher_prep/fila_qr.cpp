#include "voucher_prep/pasos_lineas.h"

#include "voucher_prep/preparacion.h"

namespace voucher_prep {

void FilaQR(Preparacion &) { }

} // namespace voucher_prep
