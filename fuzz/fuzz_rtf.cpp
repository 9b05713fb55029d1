// The RTF reader of text cells: any text gives a text within its bounds.
#include "fuzz/fuzz_input.h"
#include "outside/motorrep/texto_rtf.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (MotorRep::textoRtf(fuzz::text(data, size)).size() > MotorRep::kRtfTextoMaximo)
        std::abort();
    return 0;
}
