// The tree lookup over 10,000 and 20,000 cost centres (the dialog's load: rows read and the
// automatic tree built), and the simple lookup over 100,000 articles against reading the
// same rows through the ADO layer alone.
//
//   bench_consultas [--articles=N] [benchmark options]
#include "demo_abierta.h"

#include "lookup/frmcons.h"
#include "lookup/lib_frmcons3tree.h"
#include "sample/demo_consultas_tablas.h"
#include "sample/sqlite_writer.h"

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

sample::Result g_demo;

const QString kArticulos
    = QStringLiteral("SELECT IdArticulo, DESCRIPCION, CUENTAPROVEEDOR FROM VT_MA_ARTICULOS");
const QString kCostos = QStringLiteral("SELECT CODIGO, DESCRIPCION FROM TA_CCOSTO ORDER BY CODIGO");

// The automatic tree of `state.range(0)` cost centres, loaded as the dialog loads it.
void BM_ArbolAutomatico(benchmark::State &state)
{
    {
        sample::SqliteFile db(g_demo.mainDatabasePath);
        db.exec(QStringLiteral("BEGIN"));
        sample::fillCostCentres(db, int(state.range(0)));
        db.exec(QStringLiteral("COMMIT"));
    }
    int nodos = 0;
    for (auto _ : state) {
        Lib_FrmCons3Tree d;
        d.SQL = kCostos;
        d.CampoDevuelto = QStringLiteral("CODIGO");
        d.Form_Load();
        nodos = d.arbol().cantidad();
    }
    state.counters["nodos"] = nodos;
}
BENCHMARK(BM_ArbolAutomatico)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Every field of every article through the ADO layer, read by position.
void BM_SoloAdo(benchmark::State &state)
{
    std::int64_t filas = 0;
    for (auto _ : state) {
        auto rs = ado::Recordset::create();
        rs->Open(kArticulos, gDB().gCnn.ptr(), ado::adOpenForwardOnly, ado::adLockReadOnly);
        filas += bench::leerTodo(*rs);
        rs->Close();
    }
    state.SetItemsProcessed(filas);
}
BENCHMARK(BM_SoloAdo)->Unit(benchmark::kMillisecond);

// The simple lookup's load: rows, cell texts, each column's distinct values in its search box
// and the column widths.
void BM_FrmCons(benchmark::State &state)
{
    int filas = 0;
    for (auto _ : state) {
        FrmCons d;
        d.SQL = kArticulos;
        d.Form_Load();
        filas = d.lista().cantidadFilas();
    }
    state.counters["filas"] = filas;
}
BENCHMARK(BM_FrmCons)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::correrSobreDemo(argc, argv, "bench_consultas", 100000, &g_demo);
}
