/*
 * Writes one "OC" auxiliary row for each of the voucher's "OC" observations, in ID order, under a
 * title band, and only when no task is selected. LineasOtrosConceptos opens the observations and
 * loops over them with one shared step runner, and FilaOtroConcepto fills each row's columns
 * before inserting it. The loop stops at the last record or once that runner has left.
 */
#include "voucher_prep/pasos_lineas.h"

#include "core/config.h"
#include "db/db_dll.h"
#include "outside/koruval2/funciones.h"
#include "platform/ado/recordset.h"
#include "voucher_prep/fila_auxiliar.h"
#include "voucher_prep/preparacion.h"

namespace voucher_prep {

namespace {

// An amount column: empty when zero amounts are left out and it is zero, else its amount text.
QString Importe(const rt::Variant &valor, bool ignoraCeros)
{
    const QString texto = TextoCampo(valor);
    // A text that converts to a currency of 0 gives an empty column only when ignoraCeros is on;
    // otherwise it is formatted like any other amount.
    if (ignoraCeros && KoruVal2::Funciones().TextoAMoneda(texto) == rt::Currency(0))
        return QString();
    return TextoImporte(texto);
}

// Each action runs through `paso`: a failing one is skipped, E_FAIL ends the step.
void FilaOtroConcepto(
    Preparacion &p, const ado::Recordset &rs, bool ignoraCeros, rt::StepRunner &paso)
{
    const KoruVal2::Funciones f;
    // Built once and reused for the numeric columns 3, 4, 5 and 8.
    const QString cero = Preparacion::Literal(NumeroSQL(QString()));
    // Stays false if the step below fails, so column 6 then falls back to "Importe".
    bool letraA = false;
    paso([&] {
        // Checks the last character of IdComprobante, ignoring case: "000100001234A" selects
        // Importe_S_IVA for column 6, and "000100001234B" selects Importe.
        letraA = TextoCampo(rs.value(QStringLiteral("IdComprobante")))
                     .right(1)
                     .compare(QLatin1String("A"), Qt::CaseInsensitive)
            == 0;
    });
    FilaAuxiliar fila(p, QStringLiteral("OC"));
    paso([&] { fila.texto(QStringLiteral("Columna1"), QString()); });
    paso([&] {
        fila.texto(QStringLiteral("Columna2"),
            f.QuitarCaracteres(TextoCampo(rs.value(QStringLiteral("Observacion"))).trimmed(), "'"));
    });
    paso([&] { fila.valor(QStringLiteral("Columna3"), cero); });
    paso([&] { fila.valor(QStringLiteral("Columna4"), cero); });
    paso([&] { fila.valor(QStringLiteral("Columna5"), cero); });
    paso([&] {
        fila.texto(QStringLiteral("Columna6"),
            Importe(rs.value(letraA ? QStringLiteral("Importe_S_IVA") : QStringLiteral("Importe")),
                ignoraCeros));
    });
    paso([&] {
        fila.texto(QStringLiteral("Columna7"),
            Importe(rs.value(QStringLiteral("Importe_S_IVA")), ignoraCeros));
    });
    paso([&] { fila.valor(QStringLiteral("Columna8"), cero); });
    paso([&] {
        fila.valor(QStringLiteral("Columna12"),
            gDB().SQLValue(rs.value(QStringLiteral("fechavj"))).toString());
    });
    paso([&] {
        fila.valor(QStringLiteral("Columna13"),
            gDB().SQLValue(rs.value(QStringLiteral("NroViaje"))).toString());
    });
    paso([&] { fila.insertar(p); });
}

} // namespace

void LineasOtrosConceptos(Preparacion &p)
{
    // A selected task has no other-concept lines.
    if (!p.IdTarea.isEmpty())
        return;
    // The key is compared to "SI" ignoring case but without trimming.
    const bool ignoraCeros = ModGlobal::Cfg(QStringLiteral("IgnoraImportesCeroEnOC"))
                                 .compare(QLatin1String("SI"), Qt::CaseInsensitive)
        == 0;
    auto rs = p.Abrir(QStringLiteral("SELECT * FROM V_MV_CPTE_Observ ") + p.CondicionCpte
        + QStringLiteral(" AND Tipo_Obs = 'OC' ") + QStringLiteral(" ORDER BY ID"));
    // Without observations no title band is written.
    if (rs->Eof())
        return;
    p.TituloBanda = QStringLiteral("Otros Conceptos - Observaciones - Comentarios");
    // The band runs on its own runner, so if it leaves, the row loop below still runs.
    PoliticaPaso()([&] { p.BandaTitulo(); });
    auto paso = PoliticaPaso();
    // The runner is shared by every row, so an E_FAIL in any row stops all the remaining records.
    while (!paso.left() && !rs->Eof()) {
        FilaOtroConcepto(p, *rs, ignoraCeros, paso);
        rs->MoveNext();
    }
}

} // namespace voucher_prep
