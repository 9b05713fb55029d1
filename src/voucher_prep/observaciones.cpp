/*
 * Writes the voucher's header and footer observation rows into Aux_MV_Cpte and copies the amount
 * in words and the header text onto every row of the voucher. Each observation is the first one of
 * its kind, in ID order, from V_MV_CPTE_Observ. Every step runs its actions under PoliticaPaso, so
 * an ErrorVB is passed over, while LlamadaFallida from Abrir, Insertar or Ejecutar propagates to
 * the caller.
 */
#include "voucher_prep/observaciones.h"

#include "voucher_prep/preparacion.h"

#include "outside/koruval2/funciones.h"
#include "platform/ado/recordset.h"

#include <optional>

namespace voucher_prep {

namespace {

// The first observation of the kind (in ID order), or nothing when the voucher has none.
std::optional<QString> observacion(Preparacion &p, const QString &filtro)
{
    const auto rs = p.Abrir(QStringLiteral("SELECT * FROM V_MV_CPTE_Observ ") + p.CondicionCpte
        + filtro + QStringLiteral(" ORDER BY ID"));
    // Only the first row is used; any later observations of the same kind are ignored.
    if (rs->Eof())
        return std::nullopt;
    return KoruVal2::Funciones().ValorATexto(rs->value(QStringLiteral("Observacion")));
}

QString valoresClave(const Preparacion &p)
{
    // Gives the key values in column order (station, type code, voucher, complement), each one
    // quoted as a literal.
    return Preparacion::Literal(Preparacion::ClaveEstacion()) + QLatin1Char(',')
        + Preparacion::Literal(p.TC) + QLatin1Char(',') + Preparacion::Literal(p.IdComprobante())
        + QLatin1Char(',') + Preparacion::Literal(p.IdComplemento);
}

// Shared by FilaEncabezado and EncabezadoEnFilas so that both pick the same observation.
const QString kEncabezado = QStringLiteral(" AND Tipo_Obs = 'EN' ");

} // namespace

void FilaEncabezado(Preparacion &p)
{
    if (!p.IdTarea.isEmpty())
        return;
    std::optional<QString> texto;
    auto paso = PoliticaPaso();
    // If this action fails with an ErrorVB, texto stays empty and the row below still gets ".".
    paso([&] { texto = observacion(p, kEncabezado); });
    paso([&] {
        p.Insertar(QStringLiteral("INSERT INTO Aux_MV_Cpte (Usuario,TC,IdComprobante,"
                                  "IdComplemento,Tipo,Encabezado ) VALUES (")
            + valoresClave(p) + QStringLiteral(",'',")
            + Preparacion::Literal(texto ? *texto : QStringLiteral(".")) + QLatin1Char(')'));
    });
}

void FilaPieDePagina(Preparacion &p)
{
    if (!p.IdTarea.isEmpty())
        return;
    std::optional<QString> texto;
    auto paso = PoliticaPaso();
    paso([&] { texto = observacion(p, QStringLiteral(" AND (Tipo_Obs = 'PP')")); });
    paso([&] {
        // Without a footer observation, no footer row is inserted at all.
        if (texto)
            p.Insertar(QStringLiteral("INSERT INTO Aux_MV_Cpte (Usuario,TC,IdComprobante,"
                                      "IdComplemento,Tipo,PieDePagina) VALUES (")
                + valoresClave(p) + QStringLiteral(",'',") + Preparacion::Literal(*texto)
                + QLatin1Char(')'));
    });
}

void LetrasEnFilas(Preparacion &p)
{
    PoliticaPaso()([&] {
        // A blank is put before the words, so an empty ImporteEnLetras gives one blank.
        p.Ejecutar(QStringLiteral("UPDATE AUX_MV_CPTE SET IMPORTEENLETRAS = ")
            + Preparacion::Literal(QLatin1Char(' ') + p.ImporteEnLetras) + QStringLiteral(" WHERE ")
            + p.CondicionFilas());
    });
}

void EncabezadoEnFilas(Preparacion &p)
{
    if (!p.IdTarea.isEmpty())
        return;
    std::optional<QString> texto;
    auto paso = PoliticaPaso();
    paso([&] { texto = observacion(p, kEncabezado); });
    paso([&] {
        // Updates only the rows that CondicionFilas matches for the current station and voucher.
        p.Ejecutar(QStringLiteral("UPDATE Aux_MV_Cpte SET Encabezado=")
            + Preparacion::Literal(texto ? *texto : QStringLiteral(".")) + QStringLiteral(" WHERE ")
            + p.CondicionFilas());
    });
}

} // namespace voucher_prep
