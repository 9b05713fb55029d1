// What the report form uses of the lookup dialogs and of the e-mail sender form, as two small
// services. Until those subsystems are wired in, the services in use say so to the operator
// (disponible() is false); servicioConsultas() and servicioEnvio() are the two places that
// hand out the real ones.
#pragma once

#include "platform/runtime/variant.h"

#include <QString>
#include <memory>

namespace terlamo {

// The lookups of the range boxes: the program-wide lookup object (gConsulta) and the shared
// LIKE and by-table lookups.
class ServicioConsultas
{
public:
    // The routes a range box's lookup takes.
    enum class Ruta { Lista, Arbol, Like, PorTabla };

    virtual ~ServicioConsultas() = default;
    virtual bool disponible() const = 0;
    // Whether one route is there (every route of an available service unless it says otherwise).
    virtual bool disponible(Ruta) const { return disponible(); }
    // gConsulta.CampoDevuelto.
    virtual void CampoDevuelto(const QString &campo) = 0;
    // gConsulta.ConsultaSearch with the statement (or a table name), the lookup's own return
    // columns when ConCmpsDevueltos, empty key/search/condition/extra texts and the tree
    // switch; shows the dialog modally.
    virtual void ConsultaSearch(const QString &Sql, bool ConCmpsDevueltos, bool TreeView) = 0;
    // gConsulta.ValorDevuelto: the chosen value, empty after a cancel.
    virtual rt::Variant ValorDevuelto() const = 0;
    // ModGlobal.SubConsultaLike (Tabla, Texto, Resultado, 0, False, "", three outputs).
    virtual void SubConsultaLike(const QString &Tabla, QString &Texto, QString &Resultado) = 0;
    // ModGlobal.ConsultaPorTabla (Tabla, description output, Resultado, extra output, Forzar
    // True, "").
    virtual void ConsultaPorTabla(const QString &Tabla, QString &Resultado) = 0;
};

// The e-mail sender form (FrmEnviar) prepared and shown modally: archAdjunto, the "Asunto" box
// and MostrarAntes, in that order.
class ServicioEnvio
{
public:
    virtual ~ServicioEnvio() = default;
    virtual bool disponible() const = 0;
    virtual void Enviar(const QString &archAdjunto, const QString &asunto, bool MostrarAntes) = 0;
};

// The services in use (created on first use). Tests install their own; nullptr brings back
// the program's.
ServicioConsultas &servicioConsultas();
ServicioEnvio &servicioEnvio();
void setServicioConsultas(std::unique_ptr<ServicioConsultas> servicio);
void setServicioEnvio(std::unique_ptr<ServicioEnvio> servicio);

} // namespace terlamo
