// The range boxes' lookups of the report form served by the lookup subsystem (gConsulta).
#pragma once

namespace terlamo {

// Installs the service; routes the lookup subsystem does not have yet stay unavailable.
void instalarServicioConsultas();

} // namespace terlamo
