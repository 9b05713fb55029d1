// terlamo-sample: builds the demo installation (databases, settings, command line) in a
// program folder.
#include "sample/demo_builder.h"

#include "platform/runtime/errorvb.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("terlamo-sample"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Crea la instalación de demostración: bases de datos, Instalacion.ini y "
                       "demo.args."));
    parser.addHelpOption();
    const QCommandLineOption folderOption(QStringLiteral("program-folder"),
        QStringLiteral("Carpeta del programa."), QStringLiteral("carpeta"));
    // When absent, the articles option defaults to 5000 and the seed option to 1.
    const QCommandLineOption articlesOption(QStringLiteral("articles"),
        QStringLiteral("Cantidad de artículos (5000)."), QStringLiteral("n"),
        QStringLiteral("5000"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
        QStringLiteral("Semilla de los datos (1)."), QStringLiteral("s"), QStringLiteral("1"));
    parser.addOptions({ folderOption, articlesOption, seedOption });
    // process() itself ends the program on --help or on an unknown option.
    parser.process(app);

    QTextStream err(stderr);
    QTextStream out(stdout);
    // An absent or empty folder prints the error, then showHelp ends the process with exit code 2.
    if (!parser.isSet(folderOption) || parser.value(folderOption).isEmpty()) {
        err << "terlamo-sample: falta --program-folder\n";
        parser.showHelp(2);
    }
    bool articlesOk = false;
    bool seedOk = false;
    sample::Options options;
    // Non-numeric text fails the conversion, and a negative article count is also rejected; both
    // cases exit with code 2.
    options.articles = parser.value(articlesOption).toInt(&articlesOk);
    options.seed = parser.value(seedOption).toULongLong(&seedOk);
    if (!articlesOk || options.articles < 0 || !seedOk) {
        err << "terlamo-sample: --articles y --seed deben ser números enteros no negativos\n";
        return 2;
    }

    try {
        // The timer measures only the build, not the argument parsing.
        QElapsedTimer timer;
        timer.start();
        // buildDemo reports failures by throwing ErrorVB, the exception the SQLite writer raises.
        const sample::Result result = sample::buildDemo(parser.value(folderOption), options);
        out << "Base principal:      " << result.mainDatabasePath << '\n'
            << "Base de estadísticas: " << result.statisticsDatabasePath << '\n'
            << "Instalación:         " << result.settingsPath << '\n'
            << "Línea de comandos:   " << result.argumentsPath << '\n'
            << result.counts.articles << " artículos (" << result.counts.supplies << " insumos), "
            << result.counts.suppliers << " proveedores, " << result.counts.vouchers
            << " comprobantes en " << timer.elapsed() << " ms\n";
    } catch (const ErrorVB &error) {
        // Build errors exit with code 1, usage errors with code 2 and success with code 0.
        err << "terlamo-sample: " << error.description << '\n';
        return 1;
    }
    return 0;
}
