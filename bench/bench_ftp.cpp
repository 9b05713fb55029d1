// The FTP client: a 100 MB file uploaded and downloaded through cFTP (with its progress
// events), beside curl's command-line tool moving the same file to and from the same local
// server in the same run. Starts its own pyftpdlib server (ftp_bench_server.py), stopped by pid.
// Counters: processor seconds of this process (cFTP) or of the curl children per transfer.
//
//   bench_ftp [--megabytes=N] [benchmark options]
#include "ftp/c_ftp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace {

// Points at main's temporary folder, which holds the local origen.bin and, under server/root, the
// files the server sees.
QTemporaryDir *g_dir = nullptr;
QString g_local; // the file uploaded
int g_port = 0;
// Size of the test file. The default is 100 MiB (104,857,600 bytes), and --megabytes=N sets N ×
// 1,048,576. Every transfer is checked against this value.
qint64 g_bytes = 100LL * 1024 * 1024;
const QString kUser = QStringLiteral("bench");
const QString kPassword = QStringLiteral("bench-ftp");

// who is RUSAGE_SELF or RUSAGE_CHILDREN. Returns user plus system time in seconds; for example, 1
// s 250,000 µs of user time and 0 s 500,000 µs of system time give 1.75.
double cpuSeconds(int who)
{
    rusage r {};
    getrusage(who, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec)
        + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Where a file stored under name lands on the server's disk, so results can be checked by size
// without another transfer.
QString remotePath(const QString &name)
{
    return g_dir->filePath(QStringLiteral("server/root/") + name);
}

// Runs curl and waits for it to end. -sS hides the progress meter but keeps error messages. The
// result is true only for exit status 0, so a curl that cannot be started also counts as a
// failure.
bool curl(const QStringList &args)
{
    QStringList all { QStringLiteral("-sS"), QStringLiteral("--user"),
        kUser + QLatin1Char(':') + kPassword };
    return QProcess::execute(QStringLiteral("curl"), all + args) == 0;
}

QString url(const QString &name)
{
    return QStringLiteral("ftp://127.0.0.1:%1/%2").arg(g_port).arg(name);
}

// Runs `transfer` once per iteration (`prepare` untimed before it) and reports the processor
// time of this process or of its children.
template<typename Prepare, typename Transfer>
void timed(benchmark::State &state, int who, Prepare prepare, Transfer transfer)
{
    double cpu = 0;
    for (auto _ : state) {
        // prepare deletes the previous target outside the timing, so each transfer writes a fresh
        // file and a leftover one cannot pass the size check.
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        // With RUSAGE_CHILDREN, only children that have ended and been waited for are counted;
        // QProcess::execute waits, so each curl's time falls inside this difference.
        const double c0 = cpuSeconds(who);
        if (!transfer()) {
            // The first failed transfer ends the benchmark with an error, and the counters below
            // are not set.
            state.SkipWithError("transfer failed");
            return;
        }
        cpu += cpuSeconds(who) - c0;
    }
    // kAvgIterations divides the summed processor time by the iteration count, giving seconds per
    // transfer.
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    // Each iteration moves the whole file; for example, 5 iterations of 100 MiB report 500 MiB.
    state.SetBytesProcessed(state.iterations() * g_bytes);
}

// A client set as curl's tool works by default: binary transfers, passive data connections.
bool conectar(cFTP &ftp)
{
    ftp.SetTransferBinary();
    ftp.SetModePassive();
    return ftp.OpenConnection(QStringLiteral("127.0.0.1"), kUser, kPassword, g_port);
}

// Success needs both cFTP's own result and a file of the full size in the server root, so a
// truncated upload counts as a failure.
bool cftpUpload(const QString &remote)
{
    cFTP ftp;
    if (!conectar(ftp))
        return false;
    // Passed as local copies, so the call can never alter g_local.
    QString local = g_local, name = remote;
    const bool ok = ftp.FTPUploadFile(local, name);
    // The connection is closed whether or not the upload succeeded.
    ftp.CloseConnection();
    return ok && QFileInfo(remotePath(remote)).size() == g_bytes;
}

bool cftpDownload(const QString &local)
{
    cFTP ftp;
    if (!conectar(ftp))
        return false;
    // Fetches the copy of origen.bin that main placed in the server root.
    QString target = local, name = QStringLiteral("origen.bin");
    const bool ok = ftp.FTPDownloadFile(target, name);
    ftp.CloseConnection();
    return ok && QFileInfo(local).size() == g_bytes;
}

void BM_Cftp_Subir(benchmark::State &state)
{
    // RUSAGE_SELF is used because cFTP runs inside this process; each iteration first deletes
    // subido.bin from the server root.
    timed(
        state, RUSAGE_SELF, [] { QFile::remove(remotePath(QStringLiteral("subido.bin"))); },
        [] { return cftpUpload(QStringLiteral("subido.bin")); });
}

void BM_CurlCli_Subir(benchmark::State &state)
{
    // RUSAGE_CHILDREN is used because curl runs as a child process; each iteration first deletes
    // curl.bin from the server root.
    timed(
        state, RUSAGE_CHILDREN, [] { QFile::remove(remotePath(QStringLiteral("curl.bin"))); },
        [] {
            return curl({ QStringLiteral("-T"), g_local, url(QStringLiteral("curl.bin")) })
                && QFileInfo(remotePath(QStringLiteral("curl.bin"))).size() == g_bytes;
        });
}

void BM_Cftp_Bajar(benchmark::State &state)
{
    const QString local = g_dir->filePath(QStringLiteral("bajado.bin"));
    timed(
        state, RUSAGE_SELF, [&] { QFile::remove(local); }, [&] { return cftpDownload(local); });
}

void BM_CurlCli_Bajar(benchmark::State &state)
{
    const QString local = g_dir->filePath(QStringLiteral("curl_bajado.bin"));
    timed(
        state, RUSAGE_CHILDREN, [&] { QFile::remove(local); },
        [&] {
            return curl({ QStringLiteral("-o"), local, url(QStringLiteral("origen.bin")) })
                && QFileInfo(local).size() == g_bytes;
        });
}

// Alternated so that both tools meet the same load on a shared machine.
BENCHMARK(BM_Cftp_Subir)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlCli_Subir)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Cftp_Bajar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlCli_Bajar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Writes g_bytes bytes in 1 MiB blocks, and qMin trims the last block; for 2.5 MiB the writes are
// 1 MiB, 1 MiB and 0.5 MiB.
bool writeFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 done = 0; done < g_bytes; done += block.size()) {
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char(((done + i) * 2654435761u) >> 13);
        if (f.write(block.constData(), qMin<qint64>(block.size(), g_bytes - done)) < 0)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        // 12 is the length of "--megabytes="; the option is consumed here and never reaches the
        // benchmark library.
        if (std::strncmp(argv[i], "--megabytes=", 12) == 0)
            g_bytes = qint64(std::atoi(argv[i] + 12)) * 1024 * 1024;
        else
            args.push_back(argv[i]);
    }
    int n = int(args.size());
    QTemporaryDir dir;
    g_dir = &dir;
    QDir().mkpath(dir.filePath(QStringLiteral("server/root")));
    g_local = dir.filePath(QStringLiteral("origen.bin"));
    // The server's copy of origen.bin is the file that both download benchmarks fetch.
    if (!writeFile(g_local) || !QFile::copy(g_local, remotePath(QStringLiteral("origen.bin")))) {
        std::fprintf(stderr, "bench_ftp: cannot write the test file\n");
        return 1;
    }
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The script path is built at compile time by joining the TERLAMO_SOURCE_DIR macro with the
    // literal; the server is handed the server folder.
    server.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral(TERLAMO_SOURCE_DIR "/bench/ftp_bench_server.py"),
            dir.filePath(QStringLiteral("server")) });
    const QString portFile = dir.filePath(QStringLiteral("server/port"));
    // Waits at most 200 × 50 ms = 10 s for the server to write its port file.
    for (int i = 0; i < 200 && !QFile::exists(portFile); ++i)
        QThread::msleep(50);
    QFile pf(portFile);
    // toInt yields 0 for text that is not a number, and the check below treats 0 as a server that
    // did not start.
    if (pf.open(QIODevice::ReadOnly))
        g_port = pf.readAll().trimmed().toInt();
    if (g_port <= 0) {
        std::fprintf(stderr, "bench_ftp: the FTP server did not start\n");
        return 1;
    }
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Stopped only after every benchmark has run; main then waits up to 5 s for it to end.
    server.terminate(); // SIGTERM to its pid
    server.waitForFinished(5000);
    return 0;
}
