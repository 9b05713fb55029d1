#include "outside/motorrep/reporte.h"

#include <memory>

namespace {

std::unique_ptr<MotorRep::Reporte> &instancia()
{
    static std::unique_ptr<MotorRep::Reporte> reporte;
    return reporte;
}

} // namespace

namespace MotorRep {

void Reporte::RutaAplicacion(const QString &Ruta)
{
    m_rutaAplicacion = Ruta;
}

} // namespace MotorRep

MotorRep::Reporte &gReporte()
{
    auto &r = instancia();
    if (!r)
        r = std::make_unique<MotorRep::Reporte>();
    return *r;
}

void resetReporte()
{
    instancia().reset();
}
