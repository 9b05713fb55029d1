#include "voucher_prep/pasos_lineas.h"

#include "voucher_prep/preparacion.h"

namespace voucher_prep {

void LineasOtrosConceptos(Preparacion &) { }

} // namespace voucher_prep
