// Benchmarks on the demo installation: built into a folder that becomes the program folder, its
// main database opened through gDB(); a program's run over it, and the plain ADO read that
// loads are measured against.
#pragma once

#include "db/db_dll.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/errorvb.h"
#include "sample/demo_builder.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// Takes "--articles=N" out of the command line (the rest is left for the benchmark library);
// `articulos` keeps its value when the option is not given.
inline void leerArticulos(int &argc, char **argv, int &articulos)
{
    int resto = 0;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strncmp(argv[i], "--articles=", 11) == 0)
            articulos = std::atoi(argv[i] + 11);
        else
            argv[resto++] = argv[i];
    }
    argc = resto;
}

// Reads every field of every row from the current one through the ADO layer, by position;
// returns the rows read.
inline std::int64_t leerTodo(ado::Recordset &rs)
{
    const auto &fields = rs.Fields();
    const long n = fields->Count();
    std::int64_t filas = 0;
    while (!rs.Eof()) {
        for (long i = 0; i < n; ++i)
            benchmark::DoNotOptimize(fields->Item(i)->Value());
        rs.MoveNext();
        ++filas;
    }
    return filas;
}

// Builds the demo with `articles` articles in `folder` and opens it; raises ErrorVB when the
// connection fails.
inline sample::Result abrirDemo(const QString &folder, int articles)
{
    sample::Options options;
    options.articles = articles;
    sample::Result demo = sample::buildDemo(folder, options);
    rt::setAppPath(folder);
    DB_Dll &db = gDB();
    db.gServidor = QString::fromLatin1(sample::kServer);
    db.gDBName = QString::fromLatin1(sample::kMainDatabase);
    db.gUsuario = QString::fromLatin1(sample::kDemoUser);
    db.OpenServerADODB(false, 3, QString(), true, true);
    if (!db.gOpenFlag)
        throw ErrorVB(rt::err::InvalidCall, QStringLiteral("no connection to the demo"));
    return demo;
}

// A benchmark program's run over the demo: "--articles=N" (default `articulos`) taken from the
// command line, the rest given to the benchmark library, the demo built in a temporary folder
// and opened (into `demo` when given), then the benchmarks run. Returns main's exit code.
inline int correrSobreDemo(
    int argc, char **argv, const char *programa, int articulos, sample::Result *demo = nullptr)
{
    leerArticulos(argc, argv, articulos);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QTemporaryDir folder;
    try {
        sample::Result abierta = abrirDemo(folder.path(), articulos);
        if (demo)
            *demo = abierta;
    } catch (const ErrorVB &error) {
        std::fprintf(stderr, "%s: %s\n", programa, error.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
