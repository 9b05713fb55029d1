// Reading 100,000 rows of V_MA_ARTICULOS through the ADO layer's forward-only recordset and
// through the sqlite3 C API, and translating statements of the SQL Server dialect.
//
//   bench_ado [--articles=N] [benchmark options]
//
// The demo database is built once, in a temporary folder, before the benchmarks run.
#include "sample/demo_builder.h"

#include "platform/ado/connection.h"
#include "platform/ado/dialect/sqlite_dialect.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/errorvb.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

int g_articles = 100000;
QTemporaryDir *g_folder = nullptr;
sample::Result g_demo;

const char *const kReadAll = "SELECT * FROM V_MA_ARTICULOS";

// A typical statement of the program: the LIKE lookup over articles.
const QString kTypicalStatement = QStringLiteral(
    "SELECT top 1000 V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO FROM V_MA_ARTICULOS "
    " with(nolock)  WHERE V_MA_ARTICULOS.DESCRIPCION LIKE '%tornillo%zincado%'  AND "
    "ISNULL(SUSPENDIDO, 0) = 0 ORDER BY dbo.V_MA_ARTICULOS.IDARTICULO");

sqlite3 *openRaw()
{
    sqlite3 *db = nullptr;
    // toUtf8() builds a temporary QByteArray that lives until the end of the full call expression,
    // so the pointer from constData() stays valid while sqlite3_open_v2 runs.
    if (sqlite3_open_v2(
            g_demo.mainDatabasePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK)
        return nullptr;
    // Runs before any statement is prepared on this handle, so statements here can call the
    // functions it adds.
    ado::dialect::registerFunctions(db);
    return db;
}

// Every row and column with the C API; texts left in the engine's own representation, or
// turned into a QString as any Qt caller needs them.
template<bool AsQString> void readWithCApi(benchmark::State &state)
{
    // Opened once, outside the timed loop, so the cost of opening the file is never measured; a
    // null handle skips the benchmark with an error.
    sqlite3 *db = openRaw();
    if (!db) {
        state.SkipWithError("cannot open the demo database");
        return;
    }
    // Grows across every iteration, so SetItemsProcessed reports the total and the library derives
    // rows per second; for example, 3 iterations over 100,000 articles give 300,000.
    std::int64_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *stmt = nullptr;
        // Prepared afresh in each iteration and finalized at its end, so every timed pass includes
        // preparing the statement.
        sqlite3_prepare_v2(db, kReadAll, -1, &stmt, nullptr);
        const int columns = sqlite3_column_count(stmt);
        std::int64_t size = 0;
        double sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i) {
                // Switches on each cell's stored type, not on the column's declared type, so one
                // column can take different branches in different rows.
                switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER:
                    // Numbers are summed into a double only so that each value read has a use.
                    sum += double(sqlite3_column_int64(stmt, i));
                    break;
                case SQLITE_FLOAT:
                    sum += sqlite3_column_double(stmt, i);
                    break;
                case SQLITE_NULL:
                    break;
                // Text and blob cells land here. sqlite3_column_text is called before
                // sqlite3_column_bytes so that the byte count refers to the UTF-8 form just
                // produced.
                default: {
                    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
                    // Chosen at compile time. The QString variant adds a UTF-8 to UTF-16 decoding
                    // of every text cell, which is the cost a Qt caller pays. The other variant
                    // only takes the byte count.
                    if constexpr (AsQString)
                        size += QString::fromUtf8(text, sqlite3_column_bytes(stmt, i)).size();
                    else {
                        // Marks the pointer as observed so that the call producing it cannot be
                        // dropped.
                        benchmark::DoNotOptimize(text);
                        size += sqlite3_column_bytes(stmt, i);
                    }
                }
                }
            }
            ++rows;
        }
        sqlite3_finalize(stmt);
        // size and sum are never read otherwise; these two calls keep the loops that compute them
        // from being removed.
        benchmark::DoNotOptimize(size);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(rows);
    sqlite3_close(db);
}

void BM_SqliteCApi(benchmark::State &state)
{
    readWithCApi<false>(state);
}
BENCHMARK(BM_SqliteCApi)->Unit(benchmark::kMillisecond);

void BM_SqliteCApiQString(benchmark::State &state)
{
    readWithCApi<true>(state);
}
BENCHMARK(BM_SqliteCApiQString)->Unit(benchmark::kMillisecond);

// Forward-only, read-only recordset; every field read by name in every row.
void BM_AdoForwardOnly(benchmark::State &state)
{
    // Declared outside the try so the connection opened during setup serves every timed iteration
    // and is closed at the end.
    std::shared_ptr<ado::Connection> cnn;
    QStringList names;
    try {
        cnn = ado::Connection::create();
        cnn->Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=%1;Database =%2;UId=%3;Pwd=;")
                      .arg(QLatin1String(sample::kServer), QLatin1String(sample::kMainDatabase),
                          QLatin1String(sample::kDemoUser)));
        // An untimed probe opened only to learn the column names. The timed loop then reads every
        // field by these names.
        auto probe = ado::Recordset::create();
        probe->Open(
            QString::fromLatin1(kReadAll), cnn, ado::adOpenForwardOnly, ado::adLockReadOnly);
        for (long i = 0; i < probe->Fields()->Count(); ++i)
            names.append(probe->Fields()->Item(i)->Name());
        probe->Close();
    } catch (const ErrorVB &error) {
        state.SkipWithError(error.what());
        return;
    }
    std::int64_t rows = 0;
    for (auto _ : state) {
        auto rs = ado::Recordset::create();
        rs->Open(QString::fromLatin1(kReadAll), cnn, ado::adOpenForwardOnly, ado::adLockReadOnly);
        while (!rs->Eof()) {
            // Every field is looked up by name in every row, so the timing includes finding each
            // field, unlike the C API loop, which reads by position.
            for (const QString &name : names)
                benchmark::DoNotOptimize(rs->Fields()->Item(name)->Value());
            rs->MoveNext();
            ++rows;
        }
        rs->Close();
    }
    state.SetItemsProcessed(rows);
    cnn->Close();
}
BENCHMARK(BM_AdoForwardOnly)->Unit(benchmark::kMillisecond);

// Translation of a statement never seen before (the cache cannot answer it).
void BM_TranslateCold(benchmark::State &state)
{
    std::int64_t n = 0;
    // head is everything before "tornillo" and tail starts there, so the counter lands inside the
    // LIKE pattern; for n = 7 the pattern reads '%7tornillo%zincado%'.
    const QString head
        = kTypicalStatement.left(kTypicalStatement.indexOf(QLatin1String("tornillo")));
    const QString tail = kTypicalStatement.mid(head.size());
    for (auto _ : state) {
        // Building the text is kept out of the timing, so only translate is measured.
        state.PauseTiming();
        const QString text = head + QString::number(n++) + tail;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ado::dialect::translate(text));
    }
}
BENCHMARK(BM_TranslateCold);

// Translation of a statement the cache holds.
void BM_TranslateCached(benchmark::State &state)
{
    // This untimed first call puts the statement in the cache, so every timed call is answered
    // from it.
    benchmark::DoNotOptimize(ado::dialect::translate(kTypicalStatement));
    for (auto _ : state)
        benchmark::DoNotOptimize(ado::dialect::translate(kTypicalStatement));
}
BENCHMARK(BM_TranslateCached);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Our own option first; the rest goes to the benchmark library.
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        // 11 is the length of "--articles=". Matching arguments are consumed here and never reach
        // the benchmark library; atoi yields 0 for text that is not a number.
        if (std::strncmp(argv[i], "--articles=", 11) == 0)
            g_articles = std::atoi(argv[i] + 11);
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    // Initialize removes the options it knows from args and updates count; any argument left over
    // is reported, and main returns 1 before the demo is built.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    // Lives until main returns, so the demo's files stay on disk while every benchmark runs.
    QTemporaryDir folder;
    g_folder = &folder;
    try {
        sample::Options options;
        options.articles = g_articles;
        // The demo is built before any benchmark runs; if building fails, the message is printed
        // and main returns 1 with no benchmark run.
        g_demo = sample::buildDemo(folder.path(), options);
    } catch (const ErrorVB &error) {
        std::fprintf(stderr, "bench_ado: %s\n", error.what());
        return 1;
    }
    // Points the runtime's application path at the demo folder before the benchmarks open
    // anything.
    rt::setAppPath(folder.path());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
