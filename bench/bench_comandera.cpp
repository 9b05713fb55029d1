// Composing the order ticket of a 500-line order (header and lines read through the database
// class, every item formatted) against reading the same lines with the same statement through
// the ADO layer alone. The aim: composing costs at most twice the reading.
//
//   bench_comandera [benchmark options]
//
// The demo installation is built once, in a temporary folder, before the benchmarks run.
#include "bench/demo_abierta.h"
#include "sample/demo_builder.h"

#include "voucher_print/comanderas.h"
#include "voucher_print/imprime_en_comandera.h"

#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/step_runner.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kLines = 500;
const QString kId = QStringLiteral("000400000500X");
sample::Result g_demo;

QString tipo()
{
    return gFunciones().FormatearCodigo(QStringLiteral("PE"), 4);
}

QString sqlLineas()
{
    return QStringLiteral(
               "SELECT V_MV_CpteInsumos.IDARTICULO,V_MV_CpteInsumos.DESCRIPCION,"
               "V_MV_CpteInsumos.CANTIDAD,V_MV_CpteInsumos.Cantidadpreparada,"
               "V_MV_CpteInsumos.CANTIDADAFACTURAR, V_MV_CpteInsumos.IMPORTE_S_IVA, "
               "V_MV_CpteInsumos.IMPORTE, v_ma_articulos.Pesable, v_ma_articulos.talledefault "
               "FROM V_MV_CPTEINSUMOS LEFT OUTER JOIN dbo.V_MA_ARTICULOS ON "
               "dbo.V_MV_CpteInsumos.IDARTICULO = dbo.V_MA_ARTICULOS.IDARTICULO WHERE TC = '")
        + tipo() + QStringLiteral("' AND IDCOMPROBANTE = '") + kId
        + QStringLiteral("' ORDER BY V_MV_CpteInsumos.ID");
}

// The order: a header and 500 lines of the demo's articles.
void agregarPedido()
{
    QString sql = QStringLiteral("INSERT INTO MV_CPTE (TC, IdComprobante, Fecha, Cuenta, Nombre, "
                                 "UNegocio, Importe, Transporte, IdVendedor) VALUES ('%1', '%2', "
                                 "'2024-12-28', '100001', 'MESA LARGA', '   4', 1, '9', '   6')")
                      .arg(tipo(), kId);
    gDB().EjecutaConsultaSQL(sql);
    sql = QStringLiteral("INSERT INTO MV_CPTEINSUMOS (TC, IdComprobante, IdArticulo, Descripcion, "
                         "Cantidad, CantidadPreparada, CantidadAFacturar, Importe) SELECT TOP %3 "
                         "'%1', '%2', IdArticulo, Descripcion, 2, 1, 1, Precio FROM "
                         "MA_ARTICULOS")
              .arg(tipo(), kId)
              .arg(kLines);
    gDB().EjecutaConsultaSQL(sql);
}

RegistroComandera registro()
{
    RegistroComandera r;
    r.ImprimeEncabezado1 = r.ImprimeEncabezado2 = r.ImprimeComprobante = QStringLiteral("S");
    r.ImprimeCliente = r.ImprimePie = r.DetalleConPrecio = QStringLiteral("S");
    r.Pie = QStringLiteral("GRACIAS");
    return r;
}

// The lines through the ADO layer alone: every column of every row read as a value.
void BM_LeerLineasAdo(benchmark::State &state)
{
    std::int64_t rows = 0;
    for (auto _ : state) {
        auto rs = ado::Recordset::create();
        rs->Open(sqlLineas(), gDB().gCnn.ptr(), ado::adOpenForwardOnly, ado::adLockReadOnly);
        const long columns = rs->Fields()->Count();
        while (!rs->Eof()) {
            for (long i = 0; i < columns; ++i)
                benchmark::DoNotOptimize(rs->Fields()->Item(i)->Value());
            rs->MoveNext();
            ++rows;
        }
        rs->Close();
    }
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_LeerLineasAdo)->Unit(benchmark::kMillisecond);

// The full ticket with prices (the longest items), composed whole.
void BM_ArmarTicket(benchmark::State &state)
{
    const RegistroComandera r = registro();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        rt::StepRunner paso([](const ErrorVB &) { return 0; });
        const QByteArray ticket
            = ModImprimeEnComandera::ArmarTicket(paso, r, tipo(), kId, false, false, QString());
        if (paso.left()) {
            state.SkipWithError("the ticket could not be composed");
            return;
        }
        bytes += ticket.size();
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ArmarTicket)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::correrSobreDemo(
        argc, argv, "bench_comandera", 2000, [](const sample::Result &demo, const QString &) {
            g_demo = demo;
            agregarPedido();
        });
}
