// Builder of the demo installation: the main and the statistics database on the embedded
// engine, filled with deterministic data, plus the installation settings and the command line
// that starts the program on them.
#pragma once

#include <QString>

namespace sample {

// Names of the demo installation.
inline constexpr const char *kServer = "DEMO";
inline constexpr const char *kDataFolder = "datos";
inline constexpr const char *kMainDatabase = "GESTION";
inline constexpr const char *kStatisticsDatabase = "ESTADISTICAS";
inline constexpr const char *kDemoUser = "demo";
inline constexpr const char *kSupervisorUser = "supervisor";

struct Options
{
    int articles = 5000; // rows of MA_ARTICULOS
    quint64 seed = 1; // same seed, same databases
};

// Row counts of the generated data, for callers that check or report them.
struct Counts
{
    int articles = 0; // generated articles (--articles)
    int cafeteriaArticles = 0; // the cafeteria's, besides them
    int supplies = 0; // articles flagged as supplies (V_MA_ARTICULOS_1)
    int suppliers = 0;
    int clients = 0;
    int rubros = 0;
    int types = 0;
    int families = 0;
    int vouchers = 0;
    int electronicVouchers = 0;
    int users = 0;
    int configurationKeys = 0;
};

struct Result
{
    QString mainDatabasePath; // <folder>/datos/GESTION.sqlite
    QString statisticsDatabasePath; // <folder>/datos/ESTADISTICAS.sqlite
    QString settingsPath; // <folder>/Instalacion.ini
    QString argumentsPath; // <folder>/demo.args
    QString kitchenPrintersPath; // <folder>/Comanderas.cfg
    QString commandLine; // the contents of demo.args
    Counts counts;
};

// Builds the demo installation in `programFolder` (created when missing). Existing databases
// of the demo are replaced; each database is written to a temporary file and renamed over the
// old one only when complete. Throws ErrorVB on failure.
Result buildDemo(const QString &programFolder, const Options &options = {});

// The command line that starts the program on the demo database, in the suite's format.
QString demoCommandLine();

// Schema script of a database (SQL Server dialect, batches separated by GO lines).
QString schemaScript(const QString &databaseName);

// Splits a script into its batches at lines holding only GO; drops comment-only lines.
QStringList splitBatches(const QString &script);

} // namespace sample
