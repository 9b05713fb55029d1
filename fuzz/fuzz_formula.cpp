// The report formula language: any text compiles to a condition or is refused with ErrorVB;
// values never reach the SQL text, so every literal of the condition is a bound marker.
#include "fuzz/fuzz_input.h"
#include "outside/motorrep/formula.h"
#include "platform/runtime/errorvb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString texto = fuzz::text(data, size);
    try {
        const MotorRep::CondicionSql c
            = MotorRep::compilarFormula(texto, [](const QString &vista, const QString &columna) {
                  return QStringLiteral("\"%1\".\"%2\"").arg(vista.size()).arg(columna.size());
              });
        // The only quoted text the compiler writes itself is LIKE's escape character.
        QString sql = c.sql;
        sql.remove(QStringLiteral(" ESCAPE '\\'"));
        if (sql.contains(QLatin1Char('\'')))
            __builtin_trap();
    } catch (const ErrorVB &) {
    }
    QString nombre, valor;
    (void)MotorRep::leerAsignacion(texto, &nombre, &valor);
    return 0;
}
