/*
 * Supplies the company name and tax number that a voucher prints, and prints one accounting entry.
 * ObtenerEmpresaUnidadNegocio reads the business unit's row and falls back to configuration keys.
 * ImprimirAsiento builds a selection formula over MV_ASIENTOS from the voucher and period, picks
 * the report by the cost-centre and 80 mm switches, and prints on gReporte to the screen or the
 * printer.
 */
#include "voucher_prep/empresa_asiento.h"

#include "core/config.h"
#include "core/inicio.h"
#include "db/db_dll.h"
#include "outside/koruval2/funciones.h"
#include "outside/motorrep/reporte.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/conversion.h"
#include "platform/runtime/errorvb.h"

namespace ModGlobal {

void ObtenerEmpresaUnidadNegocio(const QString &UnidadNegocio, QString &RazonSocial, QString &Cuit)
{
    const KoruVal2::Funciones f;
    // An empty unit skips the lookup, so values the caller passed in stay as they are, and empty
    // ones come from configuration.
    if (!UnidadNegocio.isEmpty()) {
        RecordsetPtr rs;
        if (gDB().ExisteEnTabla(QStringLiteral("v_ta_unidadNegocio"),
                f.FormatearCodigo(UnidadNegocio, 4), QStringLiteral("codigo"), &rs, rt::Variant(8),
                {}, true)) {
            RazonSocial = f.ValorATexto(rs->value(QStringLiteral("razon_social")));
            Cuit = f.ValorATexto(rs->value(QStringLiteral("Cuit")));
            // A unit without a tax number drops its name as well, so the name and the number both
            // come from configuration and are never mixed between a unit and the company.
            if (Cuit.isEmpty())
                RazonSocial.clear();
        }
    }
    if (RazonSocial.isEmpty())
        RazonSocial = Cfg(QStringLiteral("NOMBRE"));
    if (Cuit.isEmpty())
        Cuit = Cfg(QStringLiteral("cuit"));
}

namespace {

// The period as a number; empty counts as 0. ErrorVB 13 for any other text that is no number.
double periodo(const rt::Variant &Periodo)
{
    if (Periodo.isEmpty() || Periodo.isNull())
        return 0;
    const QString texto = Periodo.toString();
    if (texto.trimmed().isEmpty())
        return 0;
    // For "12" the result is 12, while text such as "abc" raises ErrorVB 13.
    const std::optional<double> n = rt::parseNumber(texto);
    if (!n)
        throw ErrorVB(13, QStringLiteral("Type mismatch"));
    return *n;
}

QString formulaAsiento(const QString &TC, const QString &Sucursal, const QString &Numero,
    const QString &Letra, const QString &MesOperativo, const QString &NumeroAsiento,
    const rt::Variant &Periodo)
{
    auto texto = [](const QString &v) {
        // Each voucher value is trimmed and then quoted with single quotes by SQLValue.
        return gDB().SQLValue(rt::Variant(v.trimmed()), QStringLiteral("'")).toString();
    };
    const QString comprobante = QStringLiteral("{MV_ASIENTOS.TC} = ") + texto(TC)
        + QStringLiteral(" AND {MV_ASIENTOS.SUCURSAL} = ") + texto(Sucursal)
        + QStringLiteral(" AND {MV_ASIENTOS.NUMERO} = ") + texto(Numero)
        + QStringLiteral(" AND {MV_ASIENTOS.LETRA} = ") + texto(Letra);
    const double n = periodo(Periodo);
    // A period of 0 selects by the four voucher fields alone.
    if (n == 0)
        return comprobante;
    // MesOperativo goes into the formula as given and NumeroAsiento only trimmed, neither of them
    // quoted. The period is quoted from Periodo's own text, not from the parsed number.
    return QStringLiteral("{MV_ASIENTOS.PERIODO} = ")
        + gDB().SQLValue(rt::Variant(Periodo.toString()), QStringLiteral("'")).toString()
        + QStringLiteral(" AND ") + comprobante
        + QStringLiteral(" AND {MV_ASIENTOS.MES_OPERATIVO} = ") + MesOperativo
        + QStringLiteral(" AND {MV_ASIENTOS.NUMERO ASIENTO} = ") + NumeroAsiento.trimmed();
}

} // namespace

void ImprimirAsiento(const QString &TC, const QString &Sucursal, const QString &Numero,
    const QString &Letra, const QString &MesOperativo, const QString &NumeroAsiento,
    const rt::Variant &Periodo, bool CentroCosto, bool Pantalla, bool Formato80mm)
{
    const QString formula
        = formulaAsiento(TC, Sucursal, Numero, Letra, MesOperativo, NumeroAsiento, Periodo);
    MotorRep::Reporte &reporte = gReporte();
    reporte.Destino(Pantalla ? reporte.DestinoPantalla() : reporte.DestinoImpresora());
    reporte.IndicadorA(true);
    QString nombre = QStringLiteral("Asientos");
    QString subReporte;
    // CentroCosto takes precedence over Formato80mm, and only the cost-centre report gets a
    // subreport.
    if (CentroCosto) {
        nombre = QStringLiteral("AsientoCCosto");
        subReporte = QStringLiteral("AsientoSueldosCC");
    } else if (Formato80mm) {
        nombre = QStringLiteral("Asientos_80mm");
    }
    // Single quotes in the company name are doubled so the formula literal stays closed; for
    // example, A'B becomes A''B.
    const QString empresa = QStringLiteral("EMPRESA = '")
        + Cfg(QStringLiteral("NOMBRE")).replace(QLatin1Char('\''), QStringLiteral("''"))
        + QLatin1Char('\'');
    reporte.Imprimir(nombre, QStringList { QString() }, formula, gStrConexionReportes,
        rt::Variant(empresa), rt::Variant(QStringLiteral("ENQUEMONEDA = '1'")), std::nullopt,
        std::nullopt, std::nullopt, subReporte, QString(), QString());
    reporte.FinImpresion(10);
}

} // namespace ModGlobal
