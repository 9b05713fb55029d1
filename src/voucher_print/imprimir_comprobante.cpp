// The entry point of a voucher print and its accounting path.
#include "voucher_print/imprimir_comprobante.h"

#include "voucher_print/imprimir_comprobante_p.h"
#include "voucher_print/texto_sql.h"

#include "core/errors.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "outside/motorrep/reporte.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/step_runner.h"
#include "voucher_prep/empresa_asiento.h"

namespace ModGlobal {

void ImprimirAsientosComprobante(
    QString &TC, QString &IdComprobante, QString &Fecha, bool &CentroCosto)
{
    using ImpresionCpte::comillas;
    // IdComprobante is read as 4 + 8 + 1 characters: "000100001234A" gives sucursal "0001", numero
    // "00001234" and letra "A". A shorter id leaves the later pieces empty.
    QString sucursal = IdComprobante.mid(0, 4);
    QString numero = IdComprobante.mid(4, 8);
    QString letra = IdComprobante.mid(12, 1);
    RecordsetPtr rs;
    // The GROUP BY gives one row per entry number, month and period, so each entry is printed once
    // however many lines it has.
    QString sql
        = QStringLiteral("SELECT TC, SUCURSAL, NUMERO, LETRA, [NUMERO ASIENTO],MES_OPERATIVO,"
                         "PERIODO FROM @ADMIN_MV_ASIENTOS with(nolock) WHERE TC='")
        + comillas(TC) + QStringLiteral("' AND SUCURSAL='") + comillas(sucursal)
        + QStringLiteral("' AND NUMERO='") + comillas(numero) + QStringLiteral("' AND LETRA='")
        + comillas(letra) + QStringLiteral("' AND FECHA='") + comillas(Fecha)
        + QStringLiteral("' GROUP BY TC, SUCURSAL, NUMERO, LETRA, [NUMERO ASIENTO],MES_OPERATIVO,"
                         "PERIODO");
    gDB().AbrirRecordset(sql, rs);
    // This loop runs outside any StepRunner, so an error from the query or from ImprimirAsiento
    // reaches the caller.
    for (; !ImpresionCpte::abierto(rs).Eof(); rs->MoveNext()) {
        QString mes = gFunciones().ValorATexto(rs->value(QStringLiteral("Mes_Operativo")));
        QString asiento = gFunciones().ValorATexto(rs->value(QStringLiteral("numero asiento")));
        rt::Variant periodo(gFunciones().ValorATexto(rs->value(QStringLiteral("Periodo"))));
        ImprimirAsiento(
            TC, sucursal, numero, letra, mes, asiento, periodo, CentroCosto, true, false);
    }
    gDB().CierraRecordset(rs);
}

void ImprimirComprobante(QString TC, QString IdComprobante, QString IdComplemento,
    QString TCReporte, QStringList &Orden, QString &Formula, QStringList &Formulas,
    std::int16_t &Destino, bool &SinFiltroId, QString &Fecha, QString &Formulario, bool &Contable,
    bool &UnaCopia)
{
    // The job binds the caller's Orden, Formula, Formulas, Destino and Contable by reference, so
    // both halves write their results straight back.
    ImpresionCpte::Trabajo t(Orden, Formula, Formulas, Destino, Contable);
    t.TC = TC;
    t.IdComprobante = IdComprobante;
    t.IdComplemento = IdComplemento;
    // reporte starts as the caller's key and is replaced by the resolved report file, while
    // TCReporte keeps the original.
    t.reporte = TCReporte;
    t.TCReporte = TCReporte;
    t.SinFiltroId = SinFiltroId;
    t.UnaCopia = UnaCopia;
    t.Fecha = Fecha;
    t.Formulario = Formulario;

    rt::StepRunner paso([](const ErrorVB &e) {
        return ManejoError(e, std::nullopt, rt::Variant(QStringLiteral("ImprimirComprobante")));
    });
    // When the voucher went out as accounting entries, the commercial print half is skipped.
    const bool asientos = ImpresionCpte::prepararComprobante(t, paso);
    if (!asientos)
        ImpresionCpte::imprimirComprobante(t, paso);
    // The job's formulas and printer never outlive it, also when it was left on an error.
    if (!asientos || paso.left())
        gReporte().FinImpresion(30);
}

} // namespace ModGlobal
