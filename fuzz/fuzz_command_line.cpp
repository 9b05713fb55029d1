// The command line of the suite's programs, read into the session parameters.
#include "core/inicio.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    inicio::ParametrosSesion p;
    inicio::leerParametrosSesion(fuzz::text(data, size), p);
    return 0;
}
