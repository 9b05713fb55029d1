// The mail object: a message with a 10 MB attachment sent to a local SMTP server (the test
// servers of tests/messaging/smtp_server.py) and to a private exim with STARTTLS and login
// (tests/messaging/exim_server.py), each beside curl's command-line tool sending the same
// message to the same server; the first send of a fresh process (bench_qmemail_envio) and
// curl's tool taking turns on exim, with their minimum and median; building that message
// alone; and the processor time the timed message box spends during its 3-second wait.
//
//   bench_qmemail [benchmark options]
#include "mensaje_bench.h"
#include "messaging/frm_msgbox.h"
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

QTemporaryDir *g_dir = nullptr;
QString g_attachment;
QString g_script;
int g_port = 0;
QJsonObject g_exim;

constexpr qsizetype kAttachmentBytes = 10 * 1024 * 1024;

bool startServer()
{
    g_script = QStringLiteral(TERLAMO_SOURCE_DIR "/tests/messaging/smtp_server.py");
    const QString state = g_dir->filePath(QStringLiteral("smtp"));
    if (QProcess::execute(
            QStringLiteral("/usr/bin/python3"), { g_script, QStringLiteral("start"), state })
        != 0)
        return false;
    QFile f(state + QStringLiteral("/state.json"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    g_port = QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String("plano")).toInt();
    return g_port > 0;
}

void stopServer()
{
    QProcess::execute(QStringLiteral("/usr/bin/python3"),
        { g_script, QStringLiteral("stop"), g_dir->filePath(QStringLiteral("smtp")) });
}

const QString kEximScript = QStringLiteral(TERLAMO_SOURCE_DIR "/tests/messaging/exim_server.py");

bool startExim()
{
    const QString state = g_dir->filePath(QStringLiteral("exim"));
    if (QProcess::execute(
            QStringLiteral("/usr/bin/python3"), { kEximScript, QStringLiteral("start"), state })
        != 0)
        return false;
    QFile f(state + QStringLiteral("/state.json"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    g_exim = QJsonDocument::fromJson(f.readAll()).object();
    return g_exim.value(QLatin1String("port")).toInt() > 0;
}

void stopExim()
{
    QProcess::execute(QStringLiteral("/usr/bin/python3"),
        { kEximScript, QStringLiteral("stop"), g_dir->filePath(QStringLiteral("exim")) });
}

QString eximText(const char *key)
{
    return g_exim.value(QLatin1String(key)).toString();
}

void fill(QmEmail &mail)
{
    llenarMensajeBench(mail, g_attachment);
}

// Sends the message once per iteration with the mail object; `preparar` sets the object up.
template<class Preparar>
void enviarConQmEmail(benchmark::State &state, int port, const QString &user,
    const QString &password, Preparar preparar)
{
    for (auto _ : state) {
        QmEmail mail;
        preparar(mail);
        if (!mail.Conectar(QStringLiteral("127.0.0.1"), user, password, port)) {
            state.SkipWithError("no connection");
            return;
        }
        fill(mail);
        if (!mail.Enviar()) {
            state.SkipWithError("not sent");
            return;
        }
    }
}

// curl's command-line tool sending the message (written once into `archivo`) with `args`
// before it.
QStringList argumentosCurl(const QString &archivo, QStringList args)
{
    QmEmail mail;
    mail.Conectar(QStringLiteral("127.0.0.1"), {}, {}, g_port);
    fill(mail);
    const QString file = g_dir->filePath(archivo);
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    mail.EscribirMensaje(out);
    out.close();
    return args << QStringLiteral("--mail-from") << QStringLiteral("remitente@prueba.example")
                << QStringLiteral("--mail-rcpt") << QStringLiteral("bench@prueba.example")
                << QStringLiteral("--upload-file") << file;
}

// The same message handed to curl's command-line tool once per iteration.
void enviarConCurl(benchmark::State &state, const QString &archivo, const QStringList &args)
{
    const QStringList todos = argumentosCurl(archivo, args);
    for (auto _ : state) {
        if (QProcess::execute(QStringLiteral("curl"), todos) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
}

QStringList argumentosCurlExim()
{
    return { QStringLiteral("-sS"), QStringLiteral("--url"),
        QStringLiteral("smtp://127.0.0.1:%1/localhost")
            .arg(g_exim.value(QLatin1String("port")).toInt()),
        QStringLiteral("--ssl-reqd"), QStringLiteral("--cacert"), eximText("ca"),
        QStringLiteral("--user"), eximText("user") + QLatin1Char(':') + eximText("password") };
}

void BM_QmEmail_Adjunto10MB(benchmark::State &state)
{
    enviarConQmEmail(state, g_port, {}, {}, [](QmEmail &) {});
}
BENCHMARK(BM_QmEmail_Adjunto10MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CurlCli_Adjunto10MB(benchmark::State &state)
{
    enviarConCurl(state, QStringLiteral("mensaje.eml"),
        { QStringLiteral("-sS"), QStringLiteral("--url"),
            QStringLiteral("smtp://127.0.0.1:%1").arg(g_port) });
}
BENCHMARK(BM_CurlCli_Adjunto10MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Exim with STARTTLS and login: connection, TLS, login, message built and sent, as the sender
// form does it (the window's events handled while the server is waited for).
void BM_QmEmail_Exim_Adjunto10MB(benchmark::State &state)
{
    enviarConQmEmail(state, g_exim.value(QLatin1String("port")).toInt(), eximText("user"),
        eximText("password"), [](QmEmail &mail) {
            mail.AlEsperar
                = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
            mail.ArchivoCA = eximText("ca");
        });
}
BENCHMARK(BM_QmEmail_Exim_Adjunto10MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

// The same message through curl's tool with the same TLS and login.
void BM_CurlCli_Exim_Adjunto10MB(benchmark::State &state)
{
    enviarConCurl(state, QStringLiteral("mensaje_exim.eml"), argumentosCurlExim());
}
BENCHMARK(BM_CurlCli_Exim_Adjunto10MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

// Runs a program to its end: its wall time in ms (-1 when it failed), its output in `salida`.
double msDe(const QString &programa, const QStringList &args, QByteArray *salida = nullptr)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(programa, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (salida)
        *salida = p.readAllStandardOutput();
    return ms;
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double minimo(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

// The first send of a fresh process as a user meets it: bench_qmemail_envio (a process that
// connects, logs in, sends the message once and ends) and curl's tool sending the same message
// to the same exim take turns. The counters give the minimum and the median of each whole
// process, of the send inside the fresh process (from Conectar to the end of Enviar, as the
// driver measures it: the part a user of the running program waits for), and their ratios to
// curl's whole process.
void BM_PrimerEnvio_Exim_ProcesoVsCurl(benchmark::State &state)
{
    const QStringList curl
        = argumentosCurl(QStringLiteral("mensaje_primero.eml"), argumentosCurlExim());
    const QStringList envio { QString::number(g_exim.value(QLatin1String("port")).toInt()),
        eximText("user"), eximText("password"), eximText("ca"), g_attachment };
    std::vector<double> proceso, envioSolo, deCurl;
    for (auto _ : state) {
        QByteArray salida;
        const double a = msDe(QStringLiteral(TERLAMO_BENCH_ENVIO), envio, &salida);
        const double b = msDe(QStringLiteral("curl"), curl);
        if (a < 0 || b < 0) {
            state.SkipWithError(a < 0 ? "bench_qmemail_envio failed" : "curl failed");
            return;
        }
        proceso.push_back(a);
        envioSolo.push_back(salida.trimmed().toDouble());
        deCurl.push_back(b);
    }
    state.counters["qmemail_min_ms"] = minimo(proceso);
    state.counters["qmemail_median_ms"] = mediana(proceso);
    state.counters["send_min_ms"] = minimo(envioSolo);
    state.counters["send_median_ms"] = mediana(envioSolo);
    state.counters["curl_min_ms"] = minimo(deCurl);
    state.counters["curl_median_ms"] = mediana(deCurl);
    state.counters["ratio_min"] = minimo(proceso) / minimo(deCurl);
    state.counters["ratio_median"] = mediana(proceso) / mediana(deCurl);
    state.counters["ratio_send_min"] = minimo(envioSolo) / minimo(deCurl);
    state.counters["ratio_send_median"] = mediana(envioSolo) / mediana(deCurl);
}
BENCHMARK(BM_PrimerEnvio_Exim_ProcesoVsCurl)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(9);

// Producing the message (headers, text parts, the attachment read and encoded block by block)
// into a sink that keeps nothing.
class Sumidero : public QIODevice
{
public:
    Sumidero() { open(QIODevice::WriteOnly); }
    qint64 bytes = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 n) override { return bytes += n, n; }
};

void BM_ConstruirMensaje_Adjunto10MB(benchmark::State &state)
{
    QmEmail mail;
    mail.Conectar(QStringLiteral("127.0.0.1"), {}, {}, g_port);
    for (auto _ : state) {
        fill(mail);
        Sumidero sumidero;
        mail.EscribirMensaje(sumidero);
        benchmark::DoNotOptimize(sumidero.bytes);
    }
}
BENCHMARK(BM_ConstruirMensaje_Adjunto10MB)->Unit(benchmark::kMillisecond);

double cpuSeconds()
{
    rusage r {};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec)
        + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

void BM_FrmMsgBox_Espera3s(benchmark::State &state)
{
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        FrmMsgBox &caja = FrmMsgBox::instance();
        caja.Titulo = QStringLiteral("Aviso del mail");
        caja.mensaje = QStringLiteral("Mensaje Enviado correctamente");
        caja.Espera = 3;
        QElapsedTimer t;
        t.start();
        const double c0 = cpuSeconds();
        // Shown modally as the sending engine shows it.
        ui::dialogs().showModal(&caja, QStringLiteral("FrmMsgBox"));
        cpu += cpuSeconds() - c0;
        wall += double(t.elapsed()) / 1000.0;
        FrmMsgBox::Unload();
    }
    state.counters["cpu_pct_of_core"] = wall > 0 ? 100.0 * cpu / wall : 0;
}
BENCHMARK(BM_FrmMsgBox_Espera3s)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    QByteArray data(kAttachmentBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char((i * 2654435761u) >> 13);
    g_attachment = dir.filePath(QStringLiteral("informe.pdf"));
    QFile f(g_attachment);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    f.close();
    if (!startServer() || !startExim()) {
        std::fprintf(stderr, "bench_qmemail: the SMTP server or exim did not start\n");
        stopServer();
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopExim();
    stopServer();
    return 0;
}
