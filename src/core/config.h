// The configuration store (table TA_CONFIGURACION of the main and the statistics database,
// read and written by key) and the start-up loader that copies the configuration into
// program-wide values.
#pragma once

#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"

#include <QString>
#include <cstdint>

namespace ModGlobal {

// Table name used by every statement of the store ("" until a reader or the loader sets it).
extern QString gTablaConfiguracion;

// Program-wide values set by LeerConfiguracion, in the order it sets them.
extern bool gMostrarStockenConsultas;
extern QString gTituloClientes;
extern QString gTituloProveedores;
extern QString gArchivoTareas;
extern bool gExigeClaveConsultaLike;
extern bool gUsaConsultaLike;
extern QString gCantidadDecimales;
extern bool gConfidencialidad;
extern bool gUsaMultilesMonedas;
extern bool gUsaFacturaProforma;
extern bool gUsaCentroCosto;
extern bool gUsaStockUdKg;
extern QString gUnidadNegocio;
extern QString gUnidadMedidaM3;
extern QString gUnidadMedidaBL;
extern QString gUnidadMedidaKG;
extern std::int16_t gPeriodo;
extern bool gRazonSocialPorUneg;
extern bool gValidaCodigoBarra;
extern bool gConfiguracionLeida;
extern std::int32_t gColorFondo;
extern std::int32_t gColorLetra;
extern bool gModuloOrdenTrabajo;
extern bool gVentasModificaCPrecio;
extern bool gComprasModificaCPrecio;
extern bool gMaderera;
extern QString gMadTiras;
extern QString gMadP2;
extern QString gMadML;
extern QString gMadM2;
extern QString gMadHojas;
extern QString gMadMLP2;
extern QString gMadM2P2;
extern QString gMadMLM2;
extern QString gCuentaCtroDist;
extern rt::Currency gMaxDto;
extern rt::Currency gMaxDtoProforma;
extern bool gPideClaveStockNeg;
extern bool gPideClaveMarkUpBase;
extern bool gPideClaveLimiteCredito;
extern bool gBloqueoActivo;
extern bool gUtilizarFechaDia;
extern bool gAsignaLoteIng;
extern bool gAsignaLoteIngOP;
extern std::int16_t gCondIvaEmpresa;
extern QString gTopDefault;

// Value of a key in the main database: "" when the main connection is not open, " " when the
// key is missing, the VALOR column otherwise (Null reads as ""). ValorAux receives the row's
// ValorAux column ("" when the key is missing). A missing or blank THEME reads as "1".
QString Cfg(const QString &Clave);
QString Cfg(const QString &Clave, QString &ValorAux);

// The same on the statistics connection (no test of the connection first).
QString CfgVX(const QString &Clave);
QString CfgVX(const QString &Clave, QString &ValorAux);

// Inserts the key or updates its row (looked up with the key as given, stored trimmed and in
// upper case). An empty ValorAux leaves the row's ValorAux column alone. Failures are written to
// the error log; nothing is shown.
void GrabaDfg(const QString &Clave, const rt::Variant &Valor, const QString &ValorAux,
    bool PoliticaNegocio, const QString &Grupo, bool TrimValor);
void GrabaCfgVX(const QString &Clave, const rt::Variant &Valor, const QString &ValorAux,
    bool PoliticaNegocio, const QString &Grupo, bool TrimValor);

// Reads the configuration into the program-wide values above. CarpetaPrograma ends in a
// separator. Uses gUsuarioLogeado for the user's row.
void LeerConfiguracion(const QString &CarpetaPrograma);

// The connected user whose row of ta_usuarios the loader reads (set by the start-up).
extern QString gUsuarioLogeado;

} // namespace ModGlobal
