#include "app/servicio_consultas.h"

#include "lookup/lib_clscons3.h"
#include "report/servicios_vecinos.h"

#include <memory>

namespace terlamo {

namespace {

class ConsultasPorGConsulta : public ServicioConsultas
{
public:
    bool disponible() const override { return true; }
    // The list dialog is built; the tree, LIKE and by-table lookups are not yet.
    bool disponible(Ruta ruta) const override { return ruta == Ruta::Lista; }
    void CampoDevuelto(const QString &campo) override { gConsulta().CampoDevuelto = campo; }
    void ConsultaSearch(const QString &Sql, bool ConCmpsDevueltos, bool TreeView) override
    {
        Lib_ClsCons3 &c = gConsulta();
        c.ConsultaSearch(Sql, ConCmpsDevueltos ? &c.CmpsDevueltos : nullptr, QString(), nullptr,
            nullptr, QString(), TreeView, QString());
    }
    rt::Variant ValorDevuelto() const override { return gConsulta().ValorDevuelto; }
    void SubConsultaLike(const QString &, QString &, QString &) override { }
    void ConsultaPorTabla(const QString &, QString &) override { }
};

} // namespace

void instalarServicioConsultas()
{
    setServicioConsultas(std::make_unique<ConsultasPorGConsulta>());
}

} // namespace terlamo
