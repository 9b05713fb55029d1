// The SQL Server dialect translator: any text is translated or refused with ErrorVB.
#include "fuzz/fuzz_input.h"
#include "platform/ado/dialect/sqlite_dialect.h"
#include "platform/runtime/errorvb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        ado::dialect::translate(fuzz::text(data, size));
    } catch (const ErrorVB &) {
    }
    return 0;
}
