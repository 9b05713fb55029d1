// The article lookup over 100,000 articles: the list dialog's load (columns and rows read in
// one pass into the list model) against reading the same rows through the ADO layer alone, a
// keystroke's prefix search that finds nothing, and a column sort. Peak memory is reported.
//
//   bench_lookup [--articles=N] [benchmark options]
#include "demo_abierta.h"

#include "lookup/carga.h"
#include "lookup/modelo_lista.h"

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>

namespace {

// The report form's article lookup: the whole view, no row limit.
const QString kLookup = QStringLiteral("SELECT IdArticulo,DESCRIPCION,CUENTAPROVEEDOR AS "
                                       "PROVEEDOR FROM VT_MA_ARTICULOS ORDER BY IdArticulo");

std::shared_ptr<ado::Connection> conectar()
{
    auto cnn = ado::Connection::create();
    cnn->Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=%1;Database =%2;UId=%3;Pwd=;")
                  .arg(QLatin1String(sample::kServer), QLatin1String(sample::kMainDatabase),
                      QLatin1String(sample::kDemoUser)));
    return cnn;
}

std::shared_ptr<ado::Recordset> abrir(const std::shared_ptr<ado::Connection> &cnn)
{
    auto rs = ado::Recordset::create();
    rs->Open(kLookup, cnn, ado::adOpenForwardOnly, ado::adLockReadOnly);
    return rs;
}

double picoMegabytes()
{
    rusage uso {};
    getrusage(RUSAGE_SELF, &uso);
    return double(uso.ru_maxrss) / 1024.0;
}

// Every field of every row through the ADO layer, read by position.
void BM_SoloAdo(benchmark::State &state)
{
    auto cnn = conectar();
    std::int64_t filas = 0;
    for (auto _ : state) {
        auto rs = abrir(cnn);
        filas += bench::leerTodo(*rs);
        rs->Close();
    }
    state.SetItemsProcessed(filas);
}
BENCHMARK(BM_SoloAdo)->Unit(benchmark::kMillisecond);

// The dialog's load without widgets: columns, cell texts and the model filled in one pass.
void BM_CargaConsulta(benchmark::State &state)
{
    auto cnn = conectar();
    consultas::OpcionesCarga o;
    o.sql = kLookup;
    o.muestraStock = QStringLiteral("SI");
    std::int64_t filas = 0;
    for (auto _ : state) {
        auto rs = abrir(cnn);
        ModeloLista modelo;
        const auto columnas = consultas::columnas(*rs, o);
        consultas::ResultadoCarga r = consultas::leerFilas(*rs, o);
        filas += qint64(r.filas.size());
        modelo.setFilas(std::move(r.filas));
        rs->Close();
        benchmark::DoNotOptimize(columnas);
    }
    state.SetItemsProcessed(filas);
    state.counters["pico_MB"] = picoMegabytes();
}
BENCHMARK(BM_CargaConsulta)->Unit(benchmark::kMillisecond);

ModeloLista &modeloCargado()
{
    static ModeloLista *modelo = [] {
        auto *m = new ModeloLista;
        auto cnn = conectar();
        auto rs = abrir(cnn);
        consultas::OpcionesCarga o;
        o.sql = kLookup;
        m->setEncabezados({ QStringLiteral("IdArticulo"), QStringLiteral("DESCRIPCION"),
            QStringLiteral("PROVEEDOR") });
        m->setFilas(consultas::leerFilas(*rs, o).filas);
        return m;
    }();
    return *modelo;
}

// A keystroke in the description box that matches no row: the whole list is scanned.
void BM_BusquedaSinCoincidencia(benchmark::State &state)
{
    ModeloLista &m = modeloCargado();
    for (auto _ : state)
        benchmark::DoNotOptimize(m.Busqueda(1, QStringLiteral("ZZZ")));
    state.counters["filas"] = m.cantidadFilas();
}
BENCHMARK(BM_BusquedaSinCoincidencia)->Unit(benchmark::kMillisecond);

// A column click: the description column sorted as text, ignoring case.
void BM_OrdenarColumna(benchmark::State &state)
{
    ModeloLista &m = modeloCargado();
    bool ascendente = false;
    for (auto _ : state) {
        ascendente = !ascendente;
        m.ordenar(2, ascendente ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    state.counters["pico_MB"] = picoMegabytes();
}
BENCHMARK(BM_OrdenarColumna)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int resultado = bench::correrSobreDemo(argc, argv, "bench_lookup", 100000);
    if (resultado == 0)
        std::printf("peak memory: %.1f MB\n", picoMegabytes());
    return resultado;
}
