/*
 * Builds a demo installation in a program folder: two SQLite databases, a settings file, the
 * kitchen printers file, a logo and a file with the command line. Each database takes its schema
 * from embedded resources, split on GO lines and translated by the SQLite dialect, with only the
 * SQL steps run. It is then filled in one transaction and moved into place by rename only after it
 * is complete. Every failure is thrown as ErrorVB with kSource. buildDemo fills the main database
 * before the statistics one and counts supplies only after both exist.
 */
#include "sample/demo_builder.h"

#include "sample/demo_cafeteria.h"
#include "sample/demo_comprobantes.h"
#include "sample/demo_consultas.h"
#include "sample/demo_consultas_tablas.h"
#include "sample/demo_contactos.h"
#include "sample/demo_data.h"
#include "sample/demo_envios.h"
#include "sample/demo_impresion.h"
#include "sample/demo_lineas.h"
#include "sample/demo_mensajeria.h"
#include "sample/sqlite_writer.h"

#include "platform/ado/dialect/sqlite_dialect.h"
#include "platform/runtime/errorvb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <sqlite3.h>

#include <cstdio>

namespace sample {

namespace {

// This is the source of every ErrorVB raised in this file.
const QString kSource = QStringLiteral("terlamo-sample");

[[noreturn]] void fail(long number, const QString &description)
{
    throw ErrorVB(number, description, kSource);
}

// The main database gets its own script plus each extra subsystem script, appended in the listed
// order. Other databases get only their own script.
void runSchema(SqliteFile &db, const QString &databaseName)
{
    QString script = schemaScript(databaseName);
    if (databaseName == QLatin1String(kMainDatabase)) {
        // One schema file a subsystem; a new one adds a line here.
        static const char *const extras[] = {
            "consultas",
            "consultas_tablas",
            "contactos",
            "comprobantes_lineas",
            "mensajeria",
            "impresion",
            "impresion_comprobantes",
        };
        for (const char *extra : extras)
            script += QLatin1Char('\n') + schemaScript(QLatin1String(extra));
    }
    // Steps of any kind other than Sql that the dialect produces are skipped.
    for (const QString &batch : splitBatches(script)) {
        const ado::dialect::Batch translated = ado::dialect::translate(batch);
        for (const ado::dialect::Step &step : translated.steps) {
            if (step.kind == ado::dialect::Step::Kind::Sql)
                db.exec(step.sql);
        }
    }
}

// It removes the database and SQLite's journal and WAL sidecar files. A file that isn't there is
// passed over.
void removeDatabaseFiles(const QString &path)
{
    for (const char *suffix : { "", "-journal", "-wal", "-shm" })
        QFile::remove(path + QLatin1String(suffix));
}

// Builds one database in a temporary file beside `path` and puts it in place when complete.
template<typename Fill>
void buildDatabase(const QString &path, const QString &databaseName, Fill fill)
{
    const QString temporary = path + QStringLiteral(".tmp");
    // This clears what a failed earlier run may have left in the temporary file.
    removeDatabaseFiles(temporary);
    try {
        SqliteFile db(temporary);
        // With no journal and no synced writes, a crash leaves only a broken temporary file, which
        // the next run removes.
        db.exec(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF"));
        runSchema(db, databaseName);
        // All filling runs in one transaction, and ANALYZE runs after the commit so it sees the
        // filled tables.
        db.exec(QStringLiteral("BEGIN"));
        fill(db);
        db.exec(QStringLiteral("COMMIT"));
        db.exec(QStringLiteral("ANALYZE"));
        db.close();
    } catch (...) {
        removeDatabaseFiles(temporary);
        throw;
    }
    // The old database and its sidecars are removed before the rename. If the rename then fails,
    // no database remains at `path`.
    removeDatabaseFiles(path);
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData())
        != 0) {
        removeDatabaseFiles(temporary);
        fail(rt::err::PathFileAccess, QStringLiteral("No se puede reemplazar %1").arg(path));
    }
}

// It gives the first column of the first row. A step that yields no row, failing ones included,
// gives 0. Only a failed prepare raises an error.
int countRows(const QString &path, const char *sql)
{
    SqliteFile db(path);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &stmt, nullptr) != SQLITE_OK)
        raiseSqlite(db.handle(), QString::fromUtf8(sql));
    const int count = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    return count;
}

void writeTextFile(const QString &path, const QString &contents)
{
    // QSaveFile writes to a temporary file and replaces `path` only on commit. A failed write or
    // commit leaves any earlier file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents.toUtf8()) < 0 || !file.commit())
        fail(rt::err::PathFileAccess, QStringLiteral("No se puede escribir %1").arg(path));
}

// Placeholders %1 to %5 come from the arg call below, and %4 fills both the statistics user and
// the default user.
QString settingsText()
{
    // The embedded engine has no logins: the demo's passwords are empty, so no secret is
    // stored here.
    return QStringLiteral("; Instalación de demostración (generada por terlamo-sample)\n"
                          "[Servidores]\n"
                          "%1=sqlite:%2\n"
                          "\n"
                          "[Instalacion]\n"
                          "BaseEstadisticas=%3\n"
                          "UsuarioEstadisticas=%4\n"
                          "ClaveEstadisticas=\n"
                          "UsuarioSupervisor=%5\n"
                          "UsuarioPorDefecto=%4\n"
                          "ClavePorDefecto=\n"
                          "\n"
                          "[Programas]\n"
                          "Ventas=VENTAS,VENTASMOSTRADOR,COMANDAS,PRESUPUESTOS,ORDENESTRABAJO,"
                          "IMPRESIONDIFERIDA\n"
                          "ExentosDeposito=FICHASTOCK,INFORMESTOCK\n"
                          "ExentosFamilias=LISTAPRECIOS,ETIQUETAS\n"
                          "Renombres=VENTAS2>VENTAS,VENTASMOSTRADOR2>VENTASMOSTRADOR\n"
                          "SinTarea=QD731ZT\n"
                          "SinRegistro=RESPALDO\n"
                          "\n"
                          "[Correo]\n"
                          "ServidorHotmail=smtp-mail.outlook.com\n"
                          "ServidorGmail=smtp.gmail.com\n"
                          "\n"
                          "[Whatsapp]\n"
                          "DireccionWeb=https://web.whatsapp.com\n")
        .arg(QLatin1String(kServer), QLatin1String(kDataFolder), QLatin1String(kStatisticsDatabase),
            QLatin1String(kDemoUser), QLatin1String(kSupervisorUser));
}

} // namespace

QString schemaScript(const QString &databaseName)
{
    // The name is lowered, so "Ventas" reads ventas.sql.
    const QString resource = QStringLiteral(":/sample/schema/%1.sql").arg(databaseName.toLower());
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        fail(rt::err::FileNotFound,
            QStringLiteral("No hay esquema para la base %1").arg(databaseName));
    return QString::fromUtf8(file.readAll());
}

// A line holding only GO, in any case and with surrounding blanks, ends a batch. Lines whose text
// starts with "--" are dropped whole, carriage returns are removed, and blank batches are skipped.
// For example, "A\nGO\n\nGO\nB" gives ["A", "B"].
QStringList splitBatches(const QString &script)
{
    static const QRegularExpression go(
        QStringLiteral("^\\s*GO\\s*$"), QRegularExpression::CaseInsensitiveOption);
    QStringList batches;
    QStringList current;
    auto flush = [&] {
        const QString batch = current.join(QLatin1Char('\n')).trimmed();
        if (!batch.isEmpty())
            batches.append(batch);
        current.clear();
    };
    for (const QString &line : script.split(QLatin1Char('\n'))) {
        const QString bare = QString(line).remove(QLatin1Char('\r'));
        if (go.match(bare).hasMatch())
            flush();
        else if (!bare.trimmed().startsWith(QLatin1String("--")))
            current.append(bare);
    }
    flush();
    return batches;
}

QString demoCommandLine()
{
    // The demo user fills both @usuario and @UsuarioLogeado, and the password is left empty.
    return QStringLiteral(" ; @server=%1; @dbname=%2; @usuario=%3; @Password=; "
                          "@ParametroAdicional=; koru@ ; @UsuarioLogeado = %3; @Caja=1;")
        .arg(QLatin1String(kServer), QLatin1String(kMainDatabase), QLatin1String(kDemoUser));
}

Result buildDemo(const QString &programFolder, const Options &options)
{
    // A count of 0 is allowed, and it tells fillCafeteria to add no articles.
    if (options.articles < 0)
        fail(rt::err::InvalidCall, QStringLiteral("Cantidad de artículos no válida"));

    const QDir folder(programFolder);
    const QString dataFolder = folder.absoluteFilePath(QLatin1String(kDataFolder));
    if (!QDir().mkpath(dataFolder))
        fail(rt::err::PathNotFound, QStringLiteral("No se puede crear %1").arg(dataFolder));

    Result result;
    result.mainDatabasePath
        = QDir(dataFolder)
              .absoluteFilePath(QLatin1String(kMainDatabase) + QStringLiteral(".sqlite"));
    result.statisticsDatabasePath
        = QDir(dataFolder)
              .absoluteFilePath(QLatin1String(kStatisticsDatabase) + QStringLiteral(".sqlite"));
    result.settingsPath = folder.absoluteFilePath(QStringLiteral("Instalacion.ini"));
    result.argumentsPath = folder.absoluteFilePath(QStringLiteral("demo.args"));
    result.commandLine = demoCommandLine();

    // fillMainDatabase must run first, because it assigns result.counts while the later fills add
    // to it.
    buildDatabase(result.mainDatabasePath, QLatin1String(kMainDatabase), [&](SqliteFile &db) {
        result.counts = fillMainDatabase(db, options);
        fillLookupData(db);
        fillLookupTables(db);
        fillContactos(db);
        const CafeteriaCounts cafeteria = fillCafeteria(db, options.articles > 0);
        result.counts.cafeteriaArticles = cafeteria.articles;
        result.counts.vouchers += cafeteria.orders;
        fillMensajeria(db);
        const ImpresionCounts impresion = fillImpresion(db);
        result.counts.vouchers += impresion.vouchers;
        result.counts.electronicVouchers += impresion.electronicVouchers;
        const VoucherPrintingCounts printing = fillVoucherPrinting(db);
        result.counts.vouchers += printing.vouchers;
        result.counts.electronicVouchers += printing.electronicVouchers;
        fillVoucherLines(db);
        fillEnvios(db);
        // The electronic voucher forms ship in the program folder.
        Insert(db,
            QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = ? "
                           "WHERE CLAVE = 'RUTA_FORMULARIOS_EFACTURA'"))
            .row({ folder.absolutePath() });
    });
    buildDatabase(result.statisticsDatabasePath, QLatin1String(kStatisticsDatabase),
        [](SqliteFile &db) { fillStatisticsDatabase(db); });
    // The main database file is reopened and counted only after both databases are in place.
    result.counts.supplies
        = countRows(result.mainDatabasePath, "SELECT COUNT(*) FROM MA_ARTICULOS WHERE Insumo = 1");

    // The serial ports section is appended after the fixed settings text.
    writeTextFile(result.settingsPath, settingsText() + serialPortsSettings(folder.absolutePath()));
    result.kitchenPrintersPath = writeKitchenPrinters(folder.absolutePath());
    // Document uploads only check that this file is present (the program uploads by itself).
    writeTextFile(folder.absoluteFilePath(QStringLiteral("vxftp.exe")),
        QStringLiteral("Cliente FTP: presente\n"));
    writeCompanyLogo(folder.absolutePath());
    writeTextFile(result.argumentsPath, result.commandLine + QLatin1Char('\n'));
    return result;
}

} // namespace sample
