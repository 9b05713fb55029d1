/*
 * Raises the report engine's error 7: a budget charge that would pass kPresupuesto throws
 * DemasiadoGrande, and the helpers turn an overflow into ErrorVB naming the report.
 */
#include "outside/motorrep/presupuesto.h"

#include "platform/runtime/errorvb.h"

namespace MotorRep {

const char *DemasiadoGrande::what() const noexcept
{
    return "report past its memory bound";
}

void Presupuesto::cargar(quint64 n, quint64 bytes)
{
    // Clamping keeps the free room at zero, not wrapped, once the used amount already passes the
    // bound.
    const quint64 libre = kPresupuesto - std::min(m_usado, kPresupuesto);
    // Dividing avoids overflowing n*bytes: with 100 bytes free and 256-byte items, 100/256 is 0,
    // so even one item throws.
    if (bytes > 0 && n > libre / bytes)
        throw DemasiadoGrande();
    m_usado += n * bytes;
}

void sinMemoria(const QString &nombre, bool presupuesto)
{
    // The bound is shown in MB: 128.
    throw ErrorVB(rt::err::OutOfMemory,
        presupuesto ? QStringLiteral("El reporte es demasiado grande (más de %1 MB en memoria): %2")
                          .arg(kPresupuesto >> 20)
                          .arg(nombre)
                    : QStringLiteral("No hay memoria suficiente para el reporte: ") + nombre,
        QStringLiteral("MotorRep.Reporte"));
}

void pasaDeEnMemoria(const QString &que, const QString &ruta)
{
    throw ErrorVB(rt::err::OutOfMemory,
        QStringLiteral("El reporte es demasiado grande (%1 de %2 MB): %3")
            .arg(que)
            .arg(kEnMemoria >> 20)
            .arg(ruta),
        QStringLiteral("MotorRep.Reporte"));
}

} // namespace MotorRep
