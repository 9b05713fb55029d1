/*
 * Writes an "IN" row for each line of the voucher's originating order (type "NP") that is still
 * pending delivery, under a title band. LineasPedidoOrigen checks the origin fields of the voucher
 * row, opens the order lines in ID order and loops with one shared step runner. FilaPedido looks
 * up whether each line is still pending and fills and inserts only the rows that are.
 */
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
    // Looks in the pending view for this order and article, both quoted with Preparacion::Literal.
    return gDB().ExisteEnTabla(QStringLiteral("VT_V_MV_Insumos_NPPendiente"), QStringLiteral("NP"),
        QStringLiteral("TC"), &rs, rt::Variant(8),
        QStringLiteral(" TC = 'NP' AND IDCOMPROBANTE = ") + Preparacion::Literal(idComprobante)
            + QStringLiteral(" AND IDARTICULO = ") + Preparacion::Literal(idArticulo),
        true);
}

// Each action runs through `paso`: a failing one is skipped, E_FAIL ends the step.
void FilaPedido(Preparacion &p, const ado::Recordset &rs, rt::StepRunner &paso)
{
    const KoruVal2::Funciones f;
    // Reads the named column of the current record as text on every call.
    auto campo = [&](const char *nombre) { return TextoCampo(rs.value(QLatin1String(nombre))); };
    bool pendiente = false;
    paso([&] { pendiente = Pendiente(campo("IdComprobante"), campo("IdArticulo")); });
    // When the pending lookup fails, pendiente stays false and the line is skipped rather than
    // written.
    if (!pendiente)
        return;
    FilaAuxiliar fila(p, QStringLiteral("IN"));
    paso([&] { fila.texto(QStringLiteral("Columna1"), campo("IdArticulo").trimmed()); });
    paso([&] {
        fila.texto(
            QStringLiteral("Columna2"), f.QuitarCaracteres(campo("Descripcion").trimmed(), "'"));
    });
    paso([&] { fila.texto(QStringLiteral("Columna3"), campo("IdUnidad")); });
    // The fourth column always holds the text "0".
    paso([&] { fila.texto(QStringLiteral("Columna4"), QStringLiteral("0")); });
    paso([&] { fila.texto(QStringLiteral("Columna5"), TextoImporte(campo("Importe"))); });
    paso([&] { fila.texto(QStringLiteral("Columna6"), TextoImporte(campo("Total"))); });
    paso([&] { fila.texto(QStringLiteral("Columna7"), TextoImporte(campo("Importe_S_IVA"))); });
    paso([&] {
        // Removes "|" before LimpiarTexto and trims last.
        fila.texto(QStringLiteral("Columna8"),
            f.LimpiarTexto(f.QuitarCaracteres(campo("Nro_Lote"), QStringLiteral("|"))).trimmed());
    });
    paso([&] { ColumnasSerieYUnidades(fila, rs); });
    // The quantity goes through NumeroSQL into CANTIDAD_ORIGEN.
    paso([&] { fila.valor(QStringLiteral("CANTIDAD_ORIGEN"), NumeroSQL(campo("Cantidad"))); });
    paso([&] { fila.insertar(p); });
}

} // namespace

void LineasPedidoOrigen(Preparacion &p)
{
    // A column missing from the voucher row comes back Empty, and the test below catches that too.
    const rt::Variant origen = p.Fila[QStringLiteral("ComprobanteOrigen")];
    if (origen.isNull() || origen.isEmpty())
        return;
    // Codes are stored fitted to their width: compare without the padding blanks.
    if (!EsTipo(TextoCampo(p.Fila[QStringLiteral("TcOrigen")]), { "NP" }))
        return;
    // Only lines of type "NP" for that order number are read, in ID order.
    auto rs = p.Abrir(
        QStringLiteral("SELECT * FROM V_MV_CPTEINSUMOS WHERE TC = 'NP' AND IDCOMPROBANTE =")
        + Preparacion::Literal(TextoCampo(origen)) + QStringLiteral("  ORDER BY ID"));
    // With no order lines, nothing is written, not even the band.
    if (rs->Eof())
        return;
    p.TituloBanda = QStringLiteral("Insumos - Materiales Utilizados - Productos (Sin Preparación)");
    PoliticaPaso()([&] { p.BandaTitulo(); });
    auto paso = PoliticaPaso();
    // A single runner serves every row, so E_FAIL in one row ends the whole loop.
    while (!paso.left() && !rs->Eof()) {
        FilaPedido(p, *rs, paso);
        rs->MoveNext();
    }
}

} // namespace voucher_prep
