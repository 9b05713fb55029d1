// MotorRep.Reporte: the report engine behind the program's reports. This is the part of its
// interface the start-up uses; the engine itself fills in the rest.
#pragma once

#include <QString>

namespace MotorRep {

class Reporte
{
public:
    // Gives the engine the program folder (ending in a separator), where it finds the report
    // templates. Called once at start-up, before any print.
    void RutaAplicacion(const QString &Ruta);
    // The folder given last ("" before the first call).
    QString rutaAplicacion() const { return m_rutaAplicacion; }

private:
    QString m_rutaAplicacion;
};

} // namespace MotorRep

// The program-wide report object, created on first use.
MotorRep::Reporte &gReporte();
// Discards it; the next use creates it afresh (tests).
void resetReporte();
