// Number and date literals of the runtime: numeric value, number and date parsing.
#include "fuzz/fuzz_input.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString t = fuzz::text(data, size);
    (void)rt::Val(t);
    (void)rt::parseNumber(t);
    (void)rt::parseDate(t);
    return 0;
}
