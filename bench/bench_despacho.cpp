// The voucher e-mail dispatch waiting for the user: the processor time the process uses while
// the filled sender form is shown and the dispatch waits 3 seconds for pSalir (set by a timer,
// as the form's own actions set it). A delivery note of the demo with its rule "RM" (with
// confirmation); the two prints write small files in place of the voucher printing, which
// runs before the wait.
//
//   bench_despacho [benchmark options]
#include "bench/demo_abierta.h"
#include "core/config.h"
#include "messaging/frm_enviar.h"
#include "messaging/verifica_email.h"
#include "outside/motorrep/reporte.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage r {};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec)
        + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Measures from the moment the form is shown until the timer ends the wait.
class Cronometro : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show && !enMarcha) {
            enMarcha = true;
            reloj.start();
            cpu0 = cpuSeconds();
            QTimer::singleShot(3000, Qt::PreciseTimer, [this] {
                cpu += cpuSeconds() - cpu0;
                pared += double(reloj.elapsed()) / 1000.0;
                FrmEnviar::pSalir = true;
            });
        }
        return false;
    }
    bool enMarcha = false;
    QElapsedTimer reloj;
    double cpu0 = 0, cpu = 0, pared = 0;
};

void BM_Despacho_Espera3s(benchmark::State &state)
{
    Cronometro cronometro;
    for (auto _ : state) {
        cronometro.enMarcha = false;
        FrmEnviar::instance().installEventFilter(&cronometro);
        QString cuenta = QStringLiteral("100057");
        bool pantalla = false, forzar = false;
        FrmEnviar::VerificaeMail(
            cuenta, QStringLiteral("RM"), QStringLiteral("000900000001R"), pantalla, forzar);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["cpu_pct_of_core"]
        = cronometro.pared > 0 ? 100.0 * cronometro.cpu / cronometro.pared : 0;
    state.counters["wait_s"] = cronometro.pared / double(state.iterations());
}
BENCHMARK(BM_Despacho_Espera3s)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::correrSobreDemo(
        argc, argv, "bench_despacho", 300, [](const sample::Result &, const QString &) {
            ModGlobal::gUsuarioLogeado = QString::fromLatin1(sample::kDemoUser);
            // An attachment format without the PDF export step.
            ModGlobal::GrabaDfg(QStringLiteral("eMail_formatoadjunto"),
                rt::Variant(QStringLiteral("HTML")), QString(), false, QStringLiteral("DATOS"),
                true);
            auto &imp = mensajeria::impresionComprobantes();
            imp.ImprimirComprobante
                = [](const QString &, const QString &Id, const QString &, const QString &,
                      QStringList &, QString &, QStringList &, std::int16_t &, bool &, QString &,
                      QString &, bool &, bool &) {
                      QFile f(gReporte().estado().archivoSalida);
                      if (f.open(QIODevice::WriteOnly))
                          f.write("<html><body>Remito " + Id.toUtf8() + "</body></html>");
                  };
            imp.GeneraAuxiliarComprobantes
                = [](QString &, QString &, QString &, QString &, QString &, std::int16_t &,
                      QString &, QString &, QString &, QString &, QString &, QString &, QString &,
                      rt::Variant &) { return true; };
        });
}
