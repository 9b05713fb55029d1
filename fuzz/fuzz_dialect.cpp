// The SQL Server dialect translator and the SQL scanner: any text is translated or refused
// with ErrorVB, and the scanner's spans cover the text exactly.
#include "fuzz/fuzz_input.h"
#include "platform/ado/dialect/sql_scanner.h"
#include "platform/ado/dialect/sqlite_dialect.h"
#include "platform/runtime/errorvb.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString sql = fuzz::text(data, size);
    try {
        ado::dialect::translate(sql);
    } catch (const ErrorVB &) {
    }
    qsizetype next = 0;
    for (const ado::dialect::SqlSpan &span : ado::dialect::scanSql(sql)) {
        if (span.begin != next || span.length <= 0)
            std::abort();
        next = span.begin + span.length;
    }
    if (next != sql.size())
        std::abort();
    return 0;
}
