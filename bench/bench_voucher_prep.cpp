// Preparing the demo's 500-line voucher for printing (supply lines, half of them with lots, some
// with customs dispatches) on 100,000 articles through GeneraAuxiliarComprobantes, against
// inserting the rows it wrote again as literal INSERTs through the ADO connection in one
// transaction. The aim: the preparation costs at most four times the plain inserts.
//
//   bench_voucher_prep [benchmark options]
//
// The demo installation is built once, in a temporary folder, before the benchmarks run.
#include "bench/demo_abierta.h"
#include "sample/demo_builder.h"

#include "voucher_prep/genera_auxiliar.h"

#include "core/config.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/errorvb.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kLines = 500;
const QString kSucursal = QStringLiteral("0009");
const QString kNumero = QStringLiteral("00000006");
const QString kLetra = QStringLiteral("A");

QString literal(const QString &texto)
{
    return QLatin1Char('\'') + QString(texto).replace(QLatin1Char('\''), QStringLiteral("''"))
        + QLatin1Char('\'');
}

bool preparar()
{
    QString tc = QStringLiteral("FC");
    return ModGlobal::GeneraAuxiliarComprobantes(tc, kSucursal, kNumero, kLetra,
        QStringLiteral("0"), 3, QString(), QString(), QString(), QString(), QString(), QString(),
        QString(), rt::Variant(false));
}

void BM_GeneraAuxiliarComprobantes(benchmark::State &state)
{
    for (auto _ : state) {
        if (!preparar()) {
            state.SkipWithError("the preparation failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_GeneraAuxiliarComprobantes)->Unit(benchmark::kMillisecond);

// The rows of the last preparation as literal INSERT statements.
QStringList filasComoInserts()
{
    auto rs = ado::Recordset::create();
    rs->Open(QStringLiteral("SELECT * FROM AUX_MV_CPTE WHERE IdComprobante = '%1' ORDER BY ID")
                 .arg(kSucursal + kNumero + kLetra),
        gDB().gCnn.ptr(), ado::adOpenForwardOnly, ado::adLockReadOnly);
    QStringList sentencias;
    const long columnas = rs->Fields()->Count();
    for (; !rs->Eof(); rs->MoveNext()) {
        QStringList nombres;
        QStringList valores;
        for (long c = 0; c < columnas; ++c) {
            const auto &campo = rs->Fields()->Item(c);
            if (campo->Name().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                continue;
            nombres << campo->Name();
            const rt::Variant v = campo->Value();
            if (v.isNull())
                valores << QStringLiteral("NULL");
            else if (v.isString())
                valores << literal(v.toString());
            else
                valores << v.toString().replace(QLatin1Char(','), QLatin1Char('.'));
        }
        sentencias << QStringLiteral("INSERT INTO AUX_MV_CPTE (%1) VALUES (%2)")
                          .arg(nombres.join(QLatin1Char(',')), valores.join(QLatin1Char(',')));
    }
    rs->Close();
    return sentencias;
}

void BM_InsertarFilasLiterales(benchmark::State &state)
{
    if (!preparar()) {
        state.SkipWithError("the preparation failed");
        return;
    }
    const QStringList sentencias = filasComoInserts();
    for (auto _ : state) {
        gDB().gCnn->BeginTrans();
        for (const QString &s : sentencias)
            gDB().gCnn->Execute(s);
        gDB().gCnn->RollbackTrans();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.counters["rows"] = double(sentencias.size());
}
BENCHMARK(BM_InsertarFilasLiterales)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::correrSobreDemo(
        argc, argv, "bench_voucher_prep", 100000, [](const sample::Result &, const QString &) {
            ModGlobal::gCantidadDecimales = QStringLiteral("2");
        });
}
