#include "voucher_prep/pasos_lineas.h"

#include "db/db_dll.h"
#include "outside/koruval2/funciones.h"
#include "platform/ado/recordset.h"
#include "voucher_prep/fila_auxiliar.h"
#include "voucher_prep/preparacion.h"

namespace voucher_prep {

namespace {

// True when the order line's article is still pending delivery.
bool Pendiente(const QString &idComprobante, const QString &idArticulo)
{
    RecordsetPtr rs;
    return gDB().ExisteEnTabla(QStringLiteral("VT_V_MV_Insumos_NPPendiente"), QStringLiteral("NP"),
        QStringLiteral("TC"), &rs, rt::Variant(8),
        QStringLiteral(" TC = 'NP' AND IDCOMPROBANTE = ") + Preparacion::Literal(idComprobante)
            + QStringLiteral(" AND IDARTICULO = ") + Preparacion::Literal(idArticulo),
        true);
}

void FilaPedido(Preparacion &p, const ado::Recordset &rs)
{
    const KoruVal2::Funciones f;
    auto campo = [&](const char *nombre) { return TextoCampo(rs.value(QLatin1String(nombre))); };
    if (!Pendiente(campo("IdComprobante"), campo("IdArticulo")))
        return;
    FilaAuxiliar fila(p, QStringLiteral("IN"));
    fila.texto(QStringLiteral("Columna1"), campo("IdArticulo").trimmed());
    fila.texto(QStringLiteral("Columna2"), f.QuitarCaracteres(campo("Descripcion").trimmed(), "'"));
    fila.texto(QStringLiteral("Columna3"), campo("IdUnidad"));
    fila.texto(QStringLiteral("Columna4"), QStringLiteral("0"));
    fila.texto(QStringLiteral("Columna5"), TextoImporte(campo("Importe")));
    fila.texto(QStringLiteral("Columna6"), TextoImporte(campo("Total")));
    fila.texto(QStringLiteral("Columna7"), TextoImporte(campo("Importe_S_IVA")));
    fila.texto(QStringLiteral("Columna8"),
        f.LimpiarTexto(f.QuitarCaracteres(campo("Nro_Lote"), QStringLiteral("|"))).trimmed());
    ColumnasSerieYUnidades(fila, rs);
    fila.valor(QStringLiteral("CANTIDAD_ORIGEN"), NumeroSQL(campo("Cantidad")));
    fila.insertar(p);
}

} // namespace

void LineasPedidoOrigen(Preparacion &p)
{
    const rt::Variant origen = p.Fila[QStringLiteral("ComprobanteOrigen")];
    if (origen.isNull() || origen.isEmpty())
        return;
    // Codes are stored fitted to their width: compare without the padding blanks.
    if (!EsTipo(TextoCampo(p.Fila[QStringLiteral("TcOrigen")]), { "NP" }))
        return;
    auto rs = p.Abrir(
        QStringLiteral("SELECT * FROM V_MV_CPTEINSUMOS WHERE TC = 'NP' AND IDCOMPROBANTE =")
        + Preparacion::Literal(TextoCampo(origen)) + QStringLiteral("  ORDER BY ID"));
    if (rs->Eof())
        return;
    p.TituloBanda = QStringLiteral("Insumos - Materiales Utilizados - Productos (Sin Preparación)");
    PoliticaPaso()([&] { p.BandaTitulo(); });
    auto paso = PoliticaPaso();
    while (!paso.left() && !rs->Eof()) {
        paso([&] { FilaPedido(p, *rs); });
        rs->MoveNext();
    }
}

} // namespace voucher_prep
