// The database access class: construction, the program-wide instances and the class's own
// KoruVal2.Funciones object.
#include "db/db_dll.h"

#include "core/instalacion.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/ado.h"

// The data layer learns the servers and drivers of the installation settings from here, before
// any connection of the program opens.
DB_Dll::DB_Dll()
{
    Instalacion::entregarMotores();
}

DB_Dll::~DB_Dll() = default;

KoruVal2::Funciones &DB_Dll::funciones()
{
    if (!m_funciones)
        m_funciones = std::make_unique<KoruVal2::Funciones>();
    return *m_funciones;
}

namespace {

enum Instance { Main, Estadisticas, Consulta, Errores, InstanceCount };

std::unique_ptr<DB_Dll> &instance(Instance which)
{
    static std::unique_ptr<DB_Dll> instances[InstanceCount];
    auto &p = instances[which];
    if (!p)
        p = std::make_unique<DB_Dll>();
    return p;
}

} // namespace

DB_Dll &gDB()
{
    return *instance(Main);
}

DB_Dll &gDBEstadisticas()
{
    return *instance(Estadisticas);
}

DB_Dll &gDBConsulta()
{
    return *instance(Consulta);
}

DB_Dll &gDBErrores()
{
    return *instance(Errores);
}

void resetDBInstances()
{
    for (int i = 0; i < InstanceCount; ++i)
        instance(Instance(i)).reset();
}
