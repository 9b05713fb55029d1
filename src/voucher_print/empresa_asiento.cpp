/*
 * Resolves the company name and CUIT printed on a voucher, and prints one accounting entry through
 * the report engine. The company comes from the business unit's row when that row has a CUIT, and
 * configuration keys fill whatever is still empty. The entry print builds a selection formula over
 * MV_ASIENTOS fields, picks the report and the destination, and hands all of it to gReporte.
 */
#include "voucher_print/empresa_asiento.h"

#include "core/config.h"
#include "core/inicio.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "outside/motorrep/reporte.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/text.h"

namespace ModGlobal {

namespace {

// Quotes a text for a report formula through gDB().SQLValue, using a single quote.
QString valor(const QString &texto)
{
    return gDB().SQLValue(rt::Variant(texto), QStringLiteral("'")).toString();
}

} // namespace

void ObtenerEmpresaUnidadNegocio(const QString &UnidadNegocio, QString &RazonSocial, QString &Cuit)
{
    // Values the caller already put in RazonSocial or Cuit are kept when the unit is blank or not
    // found.
    if (!UnidadNegocio.isEmpty()) {
        RecordsetPtr rs;
        if (gDB().ExisteEnTabla(QStringLiteral("v_ta_unidadNegocio"),
                gFunciones().FormatearCodigo(UnidadNegocio, 4), QStringLiteral("codigo"), &rs)) {
            RazonSocial = gFunciones().ValorATexto(rs->value(QStringLiteral("razon_social")));
            Cuit = gFunciones().ValorATexto(rs->value(QStringLiteral("Cuit")));
            // A unit without a CUIT gives no name either, so both the name and the CUIT fall back
            // to configuration.
            if (Cuit.isEmpty())
                RazonSocial.clear();
        }
    }
    if (RazonSocial.isEmpty())
        RazonSocial = Cfg(QStringLiteral("NOMBRE"));
    if (Cuit.isEmpty())
        Cuit = Cfg(QStringLiteral("cuit"));
}

void ImprimirAsiento(const QString &TC, const QString &Sucursal, const QString &Numero,
    const QString &Letra, const QString &MesOperativo, const QString &NumeroAsiento,
    const rt::Variant &Periodo, bool CentroCosto, bool Pantalla, bool Formato80mm)
{
    const QString cpte = QStringLiteral("{MV_ASIENTOS.TC} = ") + valor(TC.trimmed())
        + QStringLiteral(" AND {MV_ASIENTOS.SUCURSAL} = ") + valor(Sucursal.trimmed())
        + QStringLiteral(" AND {MV_ASIENTOS.NUMERO} = ") + valor(Numero.trimmed())
        + QStringLiteral(" AND {MV_ASIENTOS.LETRA} = ") + valor(Letra.trimmed());
    // A Periodo that reads as 0 selects by the voucher's four keys alone.
    const bool porCpte = rt::Val(Periodo.text()) == 0;
    const QString formula = porCpte ? cpte
                                    : QStringLiteral("{MV_ASIENTOS.PERIODO} = ")
            + valor(Periodo.text()) + QStringLiteral(" AND ") + cpte
            + QStringLiteral(" AND {MV_ASIENTOS.MES_OPERATIVO} = ") + MesOperativo
            + QStringLiteral(" AND {MV_ASIENTOS.NUMERO ASIENTO} = ") + NumeroAsiento.trimmed();
    MotorRep::Reporte &r = gReporte();
    r.Destino(Pantalla ? r.DestinoPantalla() : r.DestinoImpresora());
    r.IndicadorA(true);
    // CentroCosto wins over Formato80mm.
    const QString reporte = CentroCosto ? QStringLiteral("AsientoCCosto")
        : Formato80mm                   ? QStringLiteral("Asientos_80mm")
                                        : QStringLiteral("Asientos");
    // The only sub-report is AsientoSueldosCC, and it is passed for the cost-centre report alone.
    r.Imprimir(reporte, QStringList { QString() }, formula, gStrConexionReportes,
        rt::Variant(
            QStringLiteral("EMPRESA = '") + Cfg(QStringLiteral("NOMBRE")) + QLatin1Char('\'')),
        rt::Variant(QStringLiteral("ENQUEMONEDA = '1'")), std::nullopt, std::nullopt, std::nullopt,
        CentroCosto ? QStringLiteral("AsientoSueldosCC") : QString(), QString(), QString());
    r.FinImpresion(10);
}

} // namespace ModGlobal
