// Format: the first line is the pattern, the rest the value (as text, number and date).
#include "fuzz/fuzz_input.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString t = fuzz::text(data, size);
    const qsizetype nl = t.indexOf(QLatin1Char('\n'));
    const QString pattern = nl < 0 ? t : t.left(nl);
    const QString value = nl < 0 ? QString() : t.mid(nl + 1);
    const auto run = [&](const rt::Variant &v) {
        try {
            (void)rt::Format(v, pattern);
        } catch (const ErrorVB &) {
        }
    };
    run(rt::Variant(value));
    if (const auto n = rt::parseNumber(value))
        run(rt::Variant(*n));
    if (const auto d = rt::parseDate(value))
        run(rt::Variant(*d));
    return 0;
}
