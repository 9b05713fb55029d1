/*
 * Builds one demo installation per run and connects the report engine to it before each test.
 * SetUp points the runtime's application path and the engine's server settings at the demo folder,
 * opens one shared connection the first time, and makes the engine's connection finder return it
 * for the main database. TearDown clears those hooks but leaves the demo in place. The helpers
 * compare what the engine selects through a template and formula with what plain SQL selects from
 * the same view, and read shipped templates with a fixed company formula and generation time so
 * their output stays the same.
 */
#include "tests/outside/motorrep/motorrep_fixture.h"

#include "outside/motorrep/reporte.h"
#include "platform/ado/ado.h"
#include "platform/runtime/environment.h"
#include "sample/demo_builder.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace motorrep_test {

namespace {

// The static instance in demo() owns the temporary folder, so the folder lasts until the program
// exits and every test reads the same files.
struct Demo
{
    QTemporaryDir dir;
    // Null until the first SetUp opens it; every later test reuses that open connection.
    std::shared_ptr<ado::Connection> conexion;
};

// One demo installation for the whole run: the engine only reads it.
Demo &demo()
{
    static Demo d;
    // The lambda runs only on the first call, through static initialisation. It builds the demo
    // with 300 articles and copies every .rpt file from the source tree's sample program folder
    // beside it, so later calls return the folder already built.
    static const bool armado = [] {
        sample::Options o;
        o.articles = 300;
        sample::buildDemo(d.dir.path(), o);
        const QString programa = testsupport::sourceDir() + QStringLiteral("/sample/programa");
        QDirIterator it(programa, { QStringLiteral("*.rpt") }, QDir::Files);
        while (it.hasNext()) {
            const QString f = it.next();
            QFile::copy(f, d.dir.filePath(QFileInfo(f).fileName()));
        }
        return true;
    }();
    Q_UNUSED(armado);
    return d;
}

// Reads the first field of each remaining row, trimmed, and sorts the list so that lists from SQL
// and from the engine compare regardless of row order. The recordset is consumed and left at Eof.
QStringList ids(const std::shared_ptr<ado::Recordset> &rs)
{
    QStringList r;
    while (!rs->Eof()) {
        r << rs->Fields()->Item(0)->Value().text().trimmed();
        rs->MoveNext();
    }
    r.sort();
    return r;
}

} // namespace

void MotorRepTest::SetUp()
{
    Demo &d = demo();
    // The settings source maps the demo's server name to its SQLite data folder, so the connection
    // string below resolves to the demo's files.
    rt::setAppPath(d.dir.path());
    ado::setEngineSettingsSource([] {
        ado::EngineSettings settings;
        settings.servers.insert(QString::fromLatin1(sample::kServer),
            QStringLiteral("sqlite:") + QString::fromLatin1(sample::kDataFolder));
        return settings;
    });
    // Opened only in the first test's SetUp; the finder below hands the same object to every test.
    if (!d.conexion) {
        d.conexion = ado::Connection::create();
        d.conexion->Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=%1;Database =%2;UId=demo;Pwd=;")
                             .arg(QString::fromLatin1(sample::kServer),
                                 QString::fromLatin1(sample::kMainDatabase)));
    }
    // An empty database name or GESTION in any case gets the shared connection; any other name
    // gets null, so a template naming another database finds no connection.
    MotorRep::setBuscadorConexion([c = d.conexion](
                                      const QString &base) -> std::shared_ptr<ado::Connection> {
        return base.isEmpty() || base.compare(QLatin1String("GESTION"), Qt::CaseInsensitive) == 0
            ? c
            : nullptr;
    });
    // The engine is reset before its path is set, so nothing from an earlier test carries over.
    // The path needs a trailing slash.
    resetReporte();
    gReporte().RutaAplicacion(d.dir.path() + u'/');
}

void MotorRepTest::TearDown()
{
    // Clears every hook SetUp installed, so code run after this fixture cannot reach the demo
    // connection.
    resetReporte();
    MotorRep::setBuscadorConexion(nullptr);
    MotorRep::setFabricaReporteArchivo(nullptr);
    rt::setAppPath(QString());
}

QString MotorRepTest::carpeta() const
{
    return demo().dir.path();
}

std::shared_ptr<ado::Connection> MotorRepTest::conexion() const
{
    return demo().conexion;
}

QString MotorRepTest::ruta(const QString &nombre) const
{
    // m_tmp belongs to the fixture object, so each test gets a fresh temporary folder.
    return m_tmp.filePath(nombre);
}

QStringList MotorRepTest::esperados(const QString &vista, const QString &condicionSql) const
{
    // The condition is pasted into the SQL unchanged, so it must be valid SQL for that view.
    return ids(conexion()->Execute(
        QStringLiteral("SELECT IdArticulo FROM %1 WHERE %2").arg(vista, condicionSql)));
}

QStringList MotorRepTest::seleccionados(const QString &vista, const QString &formula) const
{
    MotorRep::Documento doc;
    // A minimal template with one column holding the view's IdArticulo, so the first value of each
    // row is the id to compare with esperados.
    doc.plantilla = MotorRep::leerPlantilla(QStringLiteral(
        "[reporte]\nvista = %1\n[detalle]\ncolumna = {%1.IdArticulo} | Código | 20\n")
                                                .arg(vista));
    doc.campos = doc.plantilla.campos();
    // kConexion names GESTION, which the finder installed in SetUp resolves to the demo
    // connection.
    MotorRep::leerTodo(QString::fromLatin1(kConexion), {}, formula, doc);
    QStringList r;
    for (int i = 0; i < doc.filas.size(); ++i)
        r << doc.filas.fila(i).value(0).trimmed();
    r.sort();
    return r;
}

MotorRep::Documento MotorRepTest::documento(const QString &archivo, const QString &formula) const
{
    QFile f(QDir(carpeta()).filePath(archivo));
    // A missing template fails the test, but reading still goes on with empty text.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << archivo.toStdString();
    MotorRep::Documento doc;
    doc.textoPlantilla = QString::fromUtf8(f.readAll());
    doc.archivoPlantilla = archivo;
    doc.plantilla = MotorRep::leerPlantilla(doc.textoPlantilla, archivo);
    doc.formulas = doc.plantilla.formulas;
    doc.formulas[QStringLiteral("empresa")] = QStringLiteral("Ferretería Demo S.A.");
    doc.campos = doc.plantilla.campos();
    doc.generado = QDateTime(QDate(2026, 12, 14), QTime(10, 30));
    MotorRep::leerTodo(QString::fromLatin1(kConexion), {}, formula, doc);
    return doc;
}

} // namespace motorrep_test
