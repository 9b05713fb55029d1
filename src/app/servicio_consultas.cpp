/*
 * Adapts the lookup subsystem to the report form's ServicioConsultas interface. Each call is
 * forwarded to the shared gConsulta object or to the ModGlobal lookup routines, and
 * instalarServicioConsultas hands an owned instance to setServicioConsultas.
 */
#include "app/servicio_consultas.h"

#include "lookup/consulta_like.h"
#include "lookup/consulta_por_tabla.h"
#include "lookup/lib_clscons3.h"
#include "report/servicios_vecinos.h"

#include <memory>

namespace terlamo {

namespace {

class ConsultasPorGConsulta : public ServicioConsultas
{
public:
    bool disponible() const override { return true; }
    void CampoDevuelto(const QString &campo) override { gConsulta().CampoDevuelto = campo; }
    void ConsultaSearch(const QString &Sql, bool ConCmpsDevueltos, bool TreeView) override
    {
        Lib_ClsCons3 &c = gConsulta();
        // The returned-fields list is passed only when ConCmpsDevueltos is set; every other
        // optional argument is left empty or null.
        c.ConsultaSearch(Sql, ConCmpsDevueltos ? &c.CmpsDevueltos : nullptr, QString(), nullptr,
            nullptr, QString(), TreeView, QString());
    }
    rt::Variant ValorDevuelto() const override { return gConsulta().ValorDevuelto; }
    void SubConsultaLike(const QString &Tabla, QString &Texto, QString &Resultado) override
    {
        // The three extra outputs of SubConsultaLike are discarded after the call.
        QString extra1;
        QString extra2;
        QString extra3;
        ModGlobal::SubConsultaLike(
            Tabla, Texto, Resultado, 0, false, QString(), extra1, extra2, extra3);
    }
    void ConsultaPorTabla(const QString &Tabla, QString &Resultado) override
    {
        QString tabla = Tabla;
        QString descripcion;
        QString adicional;
        QString donde;
        ModGlobal::ConsultaPorTabla(tabla, descripcion, Resultado, adicional, true, donde);
    }
};

} // namespace

void instalarServicioConsultas()
{
    setServicioConsultas(std::make_unique<ConsultasPorGConsulta>());
}

} // namespace terlamo
