// The fixed-record files written outside the program: kitchen printers (Comanderas.cfg) and
// query masks (consultas.vlx). Any bytes decode, and a record encodes back to its width.
#include "lookup/mascaras.h"
#include "voucher_print/comanderas.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (RegistroComandera::desdeBytes(bytes).aBytes().size() != RegistroComandera::Largo)
        __builtin_trap();
    const RegMascaraConsulta mascara = RegMascaraConsulta::decodificar(bytes);
    (void)mascara.clave();
    if (mascara.codificar().size() != consultas::LargoRegistroMascara)
        __builtin_trap();
    return 0;
}
