/*
 * Holds the lookup and sending services used by the report form, each kept in a function-local
 * static owner. A getter fills an empty owner on first use with an implementation whose
 * disponible() is false and whose calls do nothing. The setters replace the owner, so passing
 * nullptr makes the next getter call create that default again.
 */
#include "report/servicios_vecinos.h"

namespace terlamo {

namespace {

// Stand-ins while the lookup and messaging subsystems are not part of the program.
class ConsultasAusentes : public ServicioConsultas
{
public:
    bool disponible() const override { return false; }
    void CampoDevuelto(const QString &) override { }
    void ConsultaSearch(const QString &, bool, bool) override { }
    rt::Variant ValorDevuelto() const override { return {}; }
    void SubConsultaLike(const QString &, QString &, QString &) override { }
    void ConsultaPorTabla(const QString &, QString &) override { }
};

class EnvioAusente : public ServicioEnvio
{
public:
    bool disponible() const override { return false; }
    void Enviar(const QString &, const QString &, bool) override { }
};

std::unique_ptr<ServicioConsultas> &consultas()
{
    // A function-local static is built on first call, which avoids initialization-order problems
    // between translation units.
    static std::unique_ptr<ServicioConsultas> s;
    return s;
}

std::unique_ptr<ServicioEnvio> &envio()
{
    static std::unique_ptr<ServicioEnvio> s;
    return s;
}

} // namespace

// The lookup subsystem's service goes here.
ServicioConsultas &servicioConsultas()
{
    if (!consultas())
        consultas() = std::make_unique<ConsultasAusentes>();
    return *consultas();
}

// The sender form's service goes here.
ServicioEnvio &servicioEnvio()
{
    if (!envio())
        envio() = std::make_unique<EnvioAusente>();
    return *envio();
}

void setServicioConsultas(std::unique_ptr<ServicioConsultas> servicio)
{
    consultas() = std::move(servicio);
}

void setServicioEnvio(std::unique_ptr<ServicioEnvio> servicio)
{
    envio() = std::move(servicio);
}

} // namespace terlamo
