/*
 * Supplies the real implementations behind the replaceable Enlaces functions and registers the
 * sender form as the report's e-mail service. enlaces() builds its table once, on first use, and
 * hands out a reference, so tests can overwrite any member before the form calls it. Both lookup
 * wrappers share the single gConsulta object and set Checks and CampoDevuelto again on every call.
 */
#include "messaging/enlaces.h"

#include "lookup/lib_clscons3.h"
#include "messaging/frm_enviar.h"
#include "report/email_aux.h"
#include "report/servicios_vecinos.h"

namespace mensajeria {

namespace {

Enlaces reales()
{
    Enlaces e;
    e.archivoTemporal = [](const QString &nombre, QString &extension) {
        return eMailAux::ArchivoTemporal(nombre, extension);
    };
    e.exportarReporte = [](const QString &reporte, const QString &destino, long formato) {
        // The format is narrowed to 32 bits for the report routine.
        eMailAux::ExportarReporte(reporte, destino, std::int32_t(formato));
    };
    e.textoAHtml = [](QString &cuerpo) { return eMailAux::TextoAHtml(cuerpo); };
    e.generarEstilosCSS = [](const QString &ruta) { eMailAux::GenerarEstilosCSS(ruta); };
    e.consultarVarios = [](const QString &sql) {
        Lib_ClsCons3 &consulta = gConsulta();
        consulta.Checks = true;
        consulta.CampoDevuelto = QStringLiteral("email");
        consulta.ConsultaSearch(sql);
        // A null Valores list is returned as an empty list.
        return consulta.Valores ? *consulta.Valores : QStringList();
    };
    e.consultarUno = [](const QString &sql, const QString &campo) {
        Lib_ClsCons3 &consulta = gConsulta();
        consulta.Checks = false;
        consulta.CampoDevuelto = campo;
        consulta.ConsultaSearch(sql);
        return consulta.ValorDevuelto.toString();
    };
    return e;
}

// The report's "MENSAJE": attachment, subject (this loads the form), MostrarAntes, modal show.
class EnvioPorFrmEnviar : public terlamo::ServicioEnvio
{
public:
    bool disponible() const override { return true; }
    void Enviar(const QString &archAdjunto, const QString &asunto, bool MostrarAntes) override
    {
        // The attachment is set before instance(), because instance() runs Form_Load on a newly
        // made form, and Form_Load reads archAdjunto.
        FrmEnviar::archAdjunto = archAdjunto;
        FrmEnviar::instance().setCampo(QStringLiteral("Asunto"), asunto);
        FrmEnviar::MostrarAntes = MostrarAntes;
        FrmEnviar::instance().Mostrar(true);
    }
};

} // namespace

Enlaces &enlaces()
{
    static Enlaces e = reales();
    return e;
}

void instalarServicioEnvio()
{
    terlamo::setServicioEnvio(std::make_unique<EnvioPorFrmEnviar>());
}

} // namespace mensajeria
