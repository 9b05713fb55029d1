// Number and date literals of the runtime: numeric value, number and date parsing. A value too
// large for a double raises ErrorVB (overflow), as the language's Val does.
#include "fuzz/fuzz_input.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString t = fuzz::text(data, size);
    try {
        (void)rt::Val(t);
    } catch (const ErrorVB &) {
    }
    (void)rt::parseNumber(t);
    (void)rt::parseDate(t);
    return 0;
}
