// The supplies report's "PANTALLA" with every range box empty, "Por Artículos", on the demo
// database (100,000 articles by default): from the press to the first page shown and to the
// last page laid out in the preview, beside the engine's own reading and layout of the same
// rows (the ratio's baseline).
//
//   bench_terlamo [--articles=N] [benchmark options]
#include "core/inicio.h"
#include "outside/motorrep/datos.h"
#include "outside/motorrep/maquetado.h"
#include "outside/motorrep/reporte.h"
#include "outside/motorrep/vista_previa.h"
#include "platform/runtime/environment.h"
#include "report/frm_terlamo.h"
#include "sample/demo_builder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

int g_articles = 100000;
FrmTerlamo *g_form = nullptr;
double g_motorMs = 0;

// Reading and layout of every article by the engine alone.
void BM_Motor(benchmark::State &state)
{
    QFile f(rt::appPath() + QStringLiteral("/ArticulosPorRango.rpt"));
    f.open(QIODevice::ReadOnly);
    const QString texto = QString::fromUtf8(f.readAll());
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        MotorRep::Documento d;
        d.textoPlantilla = texto;
        d.plantilla = MotorRep::leerPlantilla(d.textoPlantilla);
        d.formulas = d.plantilla.formulas;
        d.campos = d.plantilla.campos();
        d.generado = QDateTime::currentDateTime();
        MotorRep::leerTodo(QStringLiteral("DSN=GESTION"), {}, {}, d);
        MotorRep::Maquetado m(d);
        m.terminar();
        benchmark::DoNotOptimize(m.paginas());
        g_motorMs = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(g_motorMs / 1000);
    }
}

// The tool bar's "PANTALLA" until the preview has laid out its last page.
void BM_Pantalla(benchmark::State &state)
{
    double primera = 0, ultima = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        QTimer sondeo;
        bool vista = false;
        QObject::connect(&sondeo, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *v = qobject_cast<MotorRep::VistaPrevia *>(w);
                if (!v)
                    continue;
                if (!vista && v->paginas() > 0) {
                    vista = true;
                    primera = double(t.nsecsElapsed()) / 1e6;
                }
                if (v->maquetadoTerminado()) {
                    ultima = double(t.nsecsElapsed()) / 1e6;
                    v->close();
                }
            }
        });
        sondeo.start(1);
        t.start();
        g_form->TBarRep1_Accion(QStringLiteral("PANTALLA"));
        state.SetIterationTime(ultima / 1000);
    }
    state.counters["first_page_ms"] = primera;
    state.counters["last_page_ms"] = ultima;
    if (g_motorMs > 0) {
        state.counters["first_page_ratio"] = primera / g_motorMs;
        state.counters["last_page_ratio"] = ultima / g_motorMs;
    }
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--articles=", 11) == 0)
            g_articles = std::atoi(argv[i] + 11);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir carpeta;
    sample::Options o;
    o.articles = g_articles;
    sample::buildDemo(carpeta.path(), o);
    QFile::copy(QStringLiteral(TERLAMO_SOURCE_DIR "/sample/programa/ArticulosPorRango.rpt"),
        carpeta.path() + QStringLiteral("/ArticulosPorRango.rpt"));
    rt::setAppPath(carpeta.path());
    inicio::setArgumentosProceso(sample::demoCommandLine());
    FrmTerlamo form;
    form.Form_Load();
    form.OptTipoReporte[1]->setChecked(true);
    g_form = &form;
    benchmark::RegisterBenchmark("Motor", BM_Motor)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("Pantalla", BM_Pantalla)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
