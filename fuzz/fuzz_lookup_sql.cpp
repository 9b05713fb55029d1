// The lookups' reading of SELECT statements: clause search, split, WHERE test, alias lookup.
#include "fuzz/fuzz_input.h"
#include "lookup/sql_texto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString sql = fuzz::text(data, size);
    const consultas::PartesSentencia partes = consultas::partirSentencia(sql);
    if (partes.base + partes.cola != sql)
        __builtin_trap();
    (void)consultas::buscarClausula(sql, QStringLiteral("ORDER BY"));
    (void)consultas::tieneWhere(sql);
    (void)consultas::expresionDeAlias(sql, QStringLiteral("CODIGO"));
    return 0;
}
