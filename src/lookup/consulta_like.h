// The search-as-you-type lookup over the suite's big master tables: a SELECT limited to a
// number of rows and filtered by the text typed so far, shown through gConsulta's list.
//
// Statements by table (n the row limit, F and K the mask's fields and search column, X the
// typed text with its apostrophes doubled, C the condition, [..] only with a condition):
//   clients    SELECT top n F FROM T with(nolock)  WHERE (K LIKE '%X%' OR NUMERO_DOCUMENTO
//              LIKE '%X%') [ AND C]                  without text: ... with(nolock)  [ WHERE C]
//   articles   SELECT top n F FROM T with(nolock)  J WHERE K LIKE '%X%' [ AND C]
//              (J the price-list join when C names idlista; without "UsaConsultaLIKE" the
//              text is matched at the start)       without text: ... with(nolock) J[ where C]
//   recipients SELECT  Nombre, Domicilio, Cliente + Codigo + Sucursal AS Id From
//              ma_destinatarios WHERE Nombre LIKE '%X%'  [ AND C]
//   others     SELECT top n F FROM T ... WHERE K LIKE '%X%'[ AND C], blanks as each table has
#pragma once

#include <QString>
#include <cstdint>

namespace consultas {

// One LIKE lookup as built, before anything is shown.
struct PlanLike
{
    QString sentencia; // empty: no lookup
    QString campoDevuelto; // gConsulta's CampoDevuelto
    bool conColumnas = false; // pass gConsulta's CmpsDevueltos
    QString mensaje; // shown first when not empty
    int estilo = 0; // its message-box style
    bool respaldo = false; // clients without a mask: the unfiltered lookup after the message
    bool destinatarios = false; // the chosen Id is split into client, code and branch
};

// What the lookup starts from: the table as passed, the text, the switch and the condition
// after the mask's condition has been put in front of the caller's.
struct EntradaLike
{
    QString tabla;
    QString texto; // Texto as the caller passed it; the articles' rule may change it
    bool soloActivos = false;
    QString condicion;
    int limite = 1000;
    bool imagen = false; // "ConsultaArticuloConImagen"
    bool usaLike = false; // "UsaConsultaLIKE"
    bool exigeClave = false; // gExigeClaveConsultaLike
};

// The name the table rules go by ("STK_MA_ARTICULOS" is searched as "V_MA_ARTICULOS").
QString nombreDespacho(const QString &tabla);

// Builds the lookup; F and K come from ModGlobal::CamposMascaraConsulta. `Texto` receives
// the articles' text with its blanks as "%" when "UsaConsultaLIKE" is on.
PlanLike planLike(const EntradaLike &e, QString &Texto);

} // namespace consultas

namespace ModGlobal {

// The LIKE lookup of `Tabla` (see the header). Resultado receives the chosen value trimmed
// ("" after a cancel); recipients also give their branch (Extra1) and client (Extra3).
// Errors go to ManejoError ("SubConsultaLike").
void SubConsultaLike(const QString &Tabla, QString &Texto, QString &Resultado,
    std::int16_t Reservado, bool SoloActivos, const QString &Condicion, QString &Extra1,
    QString &Extra2, QString &Extra3);

} // namespace ModGlobal
