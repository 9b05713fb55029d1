// The report template reader: any text reads as a template or is refused with ErrorVB.
#include "fuzz/fuzz_input.h"
#include "outside/motorrep/plantilla.h"
#include "platform/runtime/errorvb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        (void)MotorRep::leerPlantilla(fuzz::text(data, size));
    } catch (const ErrorVB &) {
    }
    return 0;
}
