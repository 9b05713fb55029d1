// The report engine on the demo database: 100,000 articles read and laid out to PDF, HTML, RTF
// and a spreadsheet; the same rows read through the ADO layer alone; a 5,000-article
// database printed with a three-range formula; and 3,000 rows of distinct 100 KB pictures to PDF,
// to a saved report, and from that saved report to PDF; one 24 MP progressive photo kept in a
// report and turned into PDF; saved reports that inflate far past their size opened: one row of
// 1 GB of zeros in 1.1 MB, also exported to every type, and 83,137 rows of an 8-digit code and
// 1,000 repeated letters, also turned into PDF; 1,100,000 short rows turned into a spreadsheet of
// two sheets; saved reports made by hand whose counts claim far more than they hold, or whose
// template's one line holds millions of pieces, opened and turned into PDF or refused; saved
// reports whose group headers show one picture: a 16 x 16 PNG followed by 16 MB of zeros in 40
// headers, to a spreadsheet, HTML and RTF, a 31 MP grey JPEG with a fill byte before a marker in
// 40 and 400 headers, a 48 MP colour one in 40, and a small logo in 1,000,000, to a spreadsheet;
// saved reports of 100 distinct copies of a picture at the engine's bounds (a 6 MP progressive
// JPEG, a PNG of 64 MP of zeros, one of 200 MP), opened; a footer naming 10,000 fields to PDF and
// a template of 40,000 fields listing them; and reports of millions of rows, made without a
// database, laid out to PDF within the budget.
//
//   bench_motorrep [--articles=N] [benchmark options]
//
// Run one benchmark per process (--benchmark_filter) to read its own peak memory (peak_mb).
#include "bench/pico_memoria.h"
#include "outside/motorrep/datos.h"
#include "outside/motorrep/exportar.h"
#include "outside/motorrep/reporte.h"
#include "platform/ado/ado.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/errorvb.h"
#include "sample/demo_builder.h"
#include "tests/outside/motorrep/guardados_grandes.h"
#include "tests/outside/motorrep/imagenes_hechas.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int g_articles = 100000;
QTemporaryDir *g_grande = nullptr;
QTemporaryDir *g_chica = nullptr;
std::shared_ptr<ado::Connection> g_conexion;

const QString kRango = QStringLiteral(
    "{V_MA_ARTICULOS.IdArticulo} >= '                      100'  AND "
    "{V_MA_ARTICULOS.IdArticulo} <= '                     4000'  AND "
    "{V_MA_ARTICULOS.idrubro} >= '   1'  AND {V_MA_ARTICULOS.idrubro} <= '   8'  AND "
    "{V_MA_ARTICULOS.IdFamilia} >= '01'  AND {V_MA_ARTICULOS.IdFamilia} <= '05' ");

using bench::picoMb;
using bench::reiniciarPico;

std::shared_ptr<ado::Connection> abrir(const QString &carpeta)
{
    reiniciarPico();
    rt::setAppPath(carpeta);
    // The demo server, as the installation settings of the demo name it.
    ado::setEngineSettingsSource([] {
        ado::EngineSettings settings;
        settings.servers.insert(QLatin1String(sample::kServer),
            QStringLiteral("sqlite:") + QLatin1String(sample::kDataFolder));
        return settings;
    });
    auto c = ado::Connection::create();
    c->Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=DEMO;Database =GESTION;UId=demo;Pwd=;"));
    MotorRep::setBuscadorConexion([c](const QString &) { return c; });
    return c;
}

MotorRep::Documento documento(const QString &formula)
{
    QFile f(QStringLiteral(TERLAMO_SOURCE_DIR "/sample/programa/ArticulosPorRango.rpt"));
    f.open(QIODevice::ReadOnly);
    MotorRep::Documento d;
    d.textoPlantilla = QString::fromUtf8(f.readAll());
    d.plantilla = MotorRep::leerPlantilla(d.textoPlantilla);
    d.formulas = d.plantilla.formulas;
    d.formulas[QStringLiteral("empresa")] = QStringLiteral("Ferretería Demo S.A.");
    d.campos = d.plantilla.campos();
    d.generado = QDateTime::currentDateTime();
    MotorRep::leerTodo(QStringLiteral("DSN=GESTION"), {}, formula, d);
    return d;
}

void contadores(benchmark::State &state, std::int64_t filas)
{
    state.counters["rows_per_s"] = benchmark::Counter(double(filas), benchmark::Counter::kIsRate);
    state.counters["peak_mb"] = picoMb();
}

// The template's query through the ADO layer alone: the baseline of the ratio.
void BM_LeerAdo(benchmark::State &state)
{
    abrir(g_grande->path());
    MotorRep::Documento d = documento(QStringLiteral("1 = 0"));
    const MotorRep::CondicionSql c = MotorRep::armarConsulta(d.plantilla, d.campos, {}, {});
    std::int64_t filas = 0;
    for (auto _ : state) {
        auto rs = g_conexion->ExecuteBound(c.sql, c.valores);
        const long n = rs->Fields()->Count();
        while (!rs->Eof()) {
            for (long i = 0; i < n; ++i)
                benchmark::DoNotOptimize(rs->Fields()->Item(i)->Value());
            rs->MoveNext();
            ++filas;
        }
    }
    contadores(state, filas);
}

// Reading, layout and PDF of every article, as Imprimir does it for a file.
void BM_Pdf(benchmark::State &state)
{
    abrir(g_grande->path());
    const QString pdf = QDir(g_grande->path()).filePath(QStringLiteral("r.pdf"));
    std::int64_t filas = 0;
    for (auto _ : state) {
        MotorRep::Documento d = documento({});
        MotorRep::exportarDocumento(d, MotorRep::TipoPdf, pdf);
        filas += d.filas.size();
    }
    contadores(state, filas);
    state.counters["pdf_mb"] = double(QFileInfo(pdf).size()) / 1e6;
}

// One export type of the rows already read (layout included).
template<int Tipo> void BM_Exportar(benchmark::State &state)
{
    abrir(g_grande->path());
    const MotorRep::Documento d = documento({});
    const QString ruta = QDir(g_grande->path()).filePath(QStringLiteral("r.%1").arg(Tipo));
    const double antes = picoMb();
    for (auto _ : state)
        MotorRep::exportarDocumento(d, Tipo, ruta);
    contadores(state, std::int64_t(d.filas.size()) * state.iterations());
    // What the layout is charged beside what it allocates (heap in use before and after).
    const auto enUso = [] {
        const struct mallinfo2 i = mallinfo2();
        return double(i.uordblks + i.hblkhd) / (1 << 20);
    };
    const double heap = enUso();
    MotorRep::Maquetado m(d);
    m.terminar();
    state.counters["layout_heap_mb"] = enUso() - heap;
    state.counters["layout_budget_mb"] = double(m.memoria() - d.memoria()) / (1 << 20);
    state.counters["budget_mb"] = double(m.memoria()) / (1 << 20);
    state.counters["data_mb"] = antes;
    // What the export adds to the rows already in memory (the goal's memory figure).
    state.counters["export_mb"] = picoMb() - antes;
}

// 5,000 articles, three ranges, to PDF.
void BM_RangoPdf(benchmark::State &state)
{
    abrir(g_chica->path());
    const QString pdf = QDir(g_chica->path()).filePath(QStringLiteral("r.pdf"));
    std::int64_t filas = 0;
    for (auto _ : state) {
        MotorRep::Documento d = documento(kRango);
        MotorRep::exportarDocumento(d, MotorRep::TipoPdf, pdf);
        filas += d.filas.size();
    }
    contadores(state, filas);
}

// 3,000 rows, each with a picture of its own, in the 5,000-article database.
constexpr int kFotos = 3000;
const char *const kPlantillaFotos = R"([reporte]
titulo = Fotos
vista = BenchFotos
[grupo]
campo = {BenchFotos.Id}
encabezado_imagen = {BenchFotos.Foto} | 30x30 | centro
[detalle]
columna = {BenchFotos.Id} | Número | 20
)";

// A PNG of noise, 182 x 182 pixels stored without compression: about 100 KB, unlike any other.
QByteArray fotoDistinta(int semilla)
{
    QImage img(182, 182, QImage::Format_RGB888);
    std::mt19937 azar(quint32(semilla) + 1);
    for (int y = 0; y < img.height(); ++y) {
        uchar *p = img.scanLine(y);
        for (int x = 0; x < img.width() * 3; ++x)
            p[x] = uchar(azar());
    }
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG", 100);
    return b;
}

void crearFotos(const QString &carpeta)
{
    auto c = abrir(carpeta);
    c->Execute(QStringLiteral("CREATE TABLE BenchFotos (Id int, Foto varbinary(max))"));
    c->BeginTrans();
    for (int i = 0; i < kFotos; ++i)
        c->ExecuteBound(QStringLiteral("INSERT INTO BenchFotos (Id, Foto) VALUES (?, ?)"),
            { rt::Variant(i + 1), rt::Variant(fotoDistinta(i)) });
    c->CommitTrans();
}

MotorRep::Documento documentoFotos()
{
    MotorRep::Documento d;
    d.textoPlantilla = QString::fromUtf8(kPlantillaFotos);
    d.plantilla = MotorRep::leerPlantilla(d.textoPlantilla);
    d.formulas = d.plantilla.formulas;
    d.campos = d.plantilla.campos();
    d.generado = QDateTime::currentDateTime();
    MotorRep::leerTodo(QStringLiteral("DSN=GESTION"), {}, {}, d);
    return d;
}

// Reading the pictures and writing them to `tipo`: PDF or a saved report.
template<int Tipo> void BM_Fotos(benchmark::State &state)
{
    abrir(g_chica->path());
    const QString ruta = QDir(g_chica->path()).filePath(QStringLiteral("fotos.%1").arg(Tipo));
    for (auto _ : state) {
        const MotorRep::Documento d = documentoFotos();
        MotorRep::exportarDocumento(d, Tipo, ruta);
    }
    contadores(state, std::int64_t(kFotos) * state.iterations());
    state.counters["file_mb"] = double(QFileInfo(ruta).size()) / 1e6;
}

// The saved report of the pictures (written first, outside the measure) exported to PDF.
void BM_FotosGuardadoPdf(benchmark::State &state)
{
    abrir(g_chica->path());
    const QString guardado = QDir(g_chica->path()).filePath(QStringLiteral("fotos.rpt"));
    MotorRep::exportarDocumento(documentoFotos(), MotorRep::TipoReporte, guardado);
    const QString pdf = QDir(g_chica->path()).filePath(QStringLiteral("fotos_guardado.pdf"));
    reiniciarPico();
    for (auto _ : state)
        MotorRep::exportarArchivo(guardado, pdf, MotorRep::TipoPdf);
    contadores(state, std::int64_t(kFotos) * state.iterations());
    state.counters["file_mb"] = double(QFileInfo(pdf).size()) / 1e6;
}

// One photo of 24 MP (6,000 x 4,000, in Qt's writer's progressive JPEG; made first, outside the
// measure) kept in a report of one group whose header shows it, and the report turned into PDF.
void BM_Foto24MPPdf(benchmark::State &state)
{
    const QByteArray foto = imagenes_hechas::fotoProgresiva(6000, 4000, 10, 90);
    const QString pdf = QDir(g_chica->path()).filePath(QStringLiteral("foto24.pdf"));
    const MotorRep::Plantilla plantilla
        = MotorRep::leerPlantilla(imagenes_hechas::kPlantillaGrupos);
    reiniciarPico();
    bool guardada = true;
    for (auto _ : state) {
        MotorRep::Documento d;
        d.plantilla = plantilla;
        d.campos = d.plantilla.campos();
        const int i = d.imagenes.agregar(foto);
        guardada = guardada && i >= 0;
        QStringList fila;
        for (const MotorRep::CampoRef &c : d.campos) {
            d.tipos << MotorRep::TipoDato::Texto;
            fila << (c.columna == u"Foto" ? MotorRep::referenciaImagen(i) : QStringLiteral("1"));
        }
        d.filas.agregar(fila);
        MotorRep::exportarDocumento(d, MotorRep::TipoPdf, pdf);
    }
    contadores(state, state.iterations());
    state.counters["kept"] = guardada ? 1 : 0;
    state.counters["photo_mb"] = double(foto.size()) / 1e6;
    state.counters["file_mb"] = double(QFileInfo(pdf).size()) / 1e6;
}

void registrarFotos()
{
    benchmark::RegisterBenchmark("FotosPdf", BM_Fotos<MotorRep::TipoPdf>)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("FotosGuardado", BM_Fotos<MotorRep::TipoReporte>)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("FotosGuardadoPdf", BM_FotosGuardadoPdf)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("Foto24MPPdf", BM_Foto24MPPdf)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

// A saved report that inflates far past its size (written first, outside the measure) opened,
// or exported (`tipo` a TipoArchivo, `filas` of its rows); `opened` is 0 when it was refused.
void abrirGuardado(benchmark::State &state, const QString &ruta, int tipo = 0, int filas = 0)
{
    const QString salida = QDir(g_chica->path()).filePath(QStringLiteral("guardado.%1").arg(tipo));
    reiniciarPico();
    std::int64_t hechas = 0;
    bool abierto = true;
    for (auto _ : state) {
        try {
            if (tipo != 0) {
                MotorRep::exportarArchivo(ruta, salida, tipo);
                hechas += filas;
            } else {
                hechas += MotorRep::abrirDocumento(ruta).filas.size();
            }
        } catch (const ErrorVB &) {
            abierto = false;
        }
    }
    contadores(state, hechas);
    state.counters["file_mb"] = double(QFileInfo(ruta).size()) / 1e6;
    state.counters["opened"] = abierto ? 1 : 0;
    if (tipo != 0) {
        state.counters["out_mb"] = double(QFileInfo(salida).size()) / 1e6;
        QFile::remove(salida);
    }
}

// One row of 1 GB of zeros in a 1.1 MB file, opened or exported as `Tipo` (0: opened).
template<int Tipo> void BM_GuardadoBomba(benchmark::State &state)
{
    const QString ruta = QDir(g_chica->path()).filePath(QStringLiteral("bomba.rpt"));
    if (!QFileInfo::exists(ruta)) {
        const guardados_grandes::Bomba b = guardados_grandes::bomba(1024);
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly)
            || f.write(guardados_grandes::archivo(quint32(b.largo), b.zlib)) < 0)
            state.SkipWithError("the file cannot be written");
    }
    abrirGuardado(state, ruta, Tipo, 1);
}

// 83,137 rows of an 8-digit code and 1,000 repeated letters: 84 MB in 0.8 MB.
constexpr int kFilasAncho = 83137;
template<int Tipo> void BM_GuardadoAncho(benchmark::State &state)
{
    const QString ruta = QDir(g_chica->path()).filePath(QStringLiteral("ancho.rpt"));
    if (!QFileInfo::exists(ruta))
        MotorRep::guardarDocumento(guardados_grandes::reporteAncho(kFilasAncho), ruta);
    abrirGuardado(state, ruta, Tipo, kFilasAncho);
}

// 1,100,000 rows of an 8-digit code and a short text, more than a sheet's 1,048,576: the
// spreadsheet goes on in a second sheet.
constexpr int kFilasHojas = 1100000;
void BM_GuardadoHojasXlsx(benchmark::State &state)
{
    const QString ruta = QDir(g_chica->path()).filePath(QStringLiteral("hojas.rpt"));
    if (!QFileInfo::exists(ruta)) {
        MotorRep::Documento d = guardados_grandes::reporteAncho(0);
        for (int i = 0; i < kFilasHojas; ++i)
            d.filas.agregar(
                { guardados_grandes::codigoAncho(i), QStringLiteral("fila %1").arg(i) });
        MotorRep::guardarDocumento(d, ruta);
    }
    abrirGuardado(state, ruta, MotorRep::TipoXlsx, kFilasHojas);
}

// Saved reports made by hand, a few KB to a few MB, whose counts claim far more than they hold
// or whose template lays out what it should not: each is opened and turned into PDF (`opened`
// says whether that worked or it was refused).
using guardados_grandes::comprimido;
using guardados_grandes::cuerpo;

// 257 sub-reports of one row each under one main row.
QByteArray subreportes257()
{
    QString t = guardados_grandes::kPlantillaUna;
    for (int i = 0; i < 257; ++i)
        t += QStringLiteral("[subreporte S%1]\nvista = W\ncolumna = {W.B} | B | 20\n").arg(i);
    return comprimido(cuerpo([&](QDataStream &s) {
        s << guardados_grandes::cabecera(1, 5, t).mid(0) << quint32(0) << quint8('x')
          << qint32(257);
        for (int i = 0; i < 257; ++i)
            s << QStringList { QStringLiteral("W.B") } << QStringList { QStringLiteral("t") }
              << QList<quint32> { 0 } << QList<quint32> { 1 } << qint32(1) << quint32(5)
              << quint32(0) << quint8('y');
        s << quint32(8) << qint32(0) << quint32(0);
    }));
}

// As many empty pictures (4 bytes each) as `megas` MB hold.
QByteArray imagenesVacias(int megas)
{
    const quint32 n = quint32(megas) << 18;
    QByteArray antes = guardados_grandes::cabecera(1, 5) + QByteArray(4, '\0') + 'x';
    antes += cuerpo([&](QDataStream &s) { s << qint32(0) << quint32(8 + 4 * n) << qint32(n); });
    return comprimido(guardados_grandes::ceros(antes, megas, QByteArray(4, '\0')));
}

// A sub-report under one main row with `megas` MB of ranges.
QByteArray rangos(int megas)
{
    const QString t = guardados_grandes::kPlantillaUna
        + QStringLiteral("[subreporte S]\nvista = W\nlugar = detalle\ncolumna = {W.B} | B | 20\n");
    QByteArray antes = guardados_grandes::cabecera(1, 5, t) + QByteArray(4, '\0') + 'x';
    antes += cuerpo([&](QDataStream &s) {
        s << qint32(1) << QStringList { QStringLiteral("W.B") }
          << QStringList { QStringLiteral("t") } << (quint32(megas) << 18);
    });
    const QByteArray despues = cuerpo([&](QDataStream &s) {
        s << (quint32(megas) << 18) << qint32(0) << quint32(0) << quint32(8) << qint32(0)
          << quint32(0);
    });
    return comprimido(guardados_grandes::ceros(antes, megas, despues));
}

// As many empty field names as `megas` MB hold.
QByteArray camposVacios(int megas)
{
    const quint32 n = quint32(megas) << 18;
    const QByteArray antes = cuerpo([&](QDataStream &s) {
        s << quint32(3) << guardados_grandes::kPlantillaUna << QStringLiteral("V.RPT")
          << QMap<QString, QString>() << n;
    });
    return comprimido(
        guardados_grandes::ceros(antes, megas, cuerpo([&](QDataStream &s) { s << n; })));
}

// One row of `megas` MB of zeros in a column a picture reads.
QByteArray celdaImagen(int megas)
{
    return comprimido(guardados_grandes::bomba(megas,
        guardados_grandes::kPlantillaUna
            + QStringLiteral("[encabezado]\nimagen = {V.A} | 20x20\n")));
}

// A template of `n` columns, each of a field of its own.
QByteArray columnas(int n)
{
    QString t = QStringLiteral("[reporte]\nvista = V\n[detalle]\n");
    for (int i = 0; i < n; ++i)
        t += QStringLiteral("columna={V.A%1}|A|1\n").arg(i);
    return comprimido(cuerpo([&](QDataStream &s) {
        const QByteArray c = guardados_grandes::cabecera(0, 0, t);
        s.writeRawData(c.constData(), int(c.size()));
        s << qint32(0) << quint32(8) << qint32(0) << quint32(0);
    }));
}

// A saved report of no rows whose template's section `seccion` holds one line of `n` times
// `pieza` after `clave`.
QByteArray unaLinea(const char *seccion, const char *clave, const char *pieza, int n)
{
    const QString t = QStringLiteral("[reporte]\nvista = V\n%1\n%2").arg(seccion, clave)
        + QString::fromLatin1(pieza).repeated(n)
        + QStringLiteral("\n[detalle]\ncolumna={V.A}|A|1\n");
    return comprimido(cuerpo([&](QDataStream &s) {
        const QByteArray c = guardados_grandes::cabecera(0, 0, t);
        s.writeRawData(c.constData(), int(c.size()));
        s << qint32(0) << quint32(8) << qint32(0) << quint32(0);
    }));
}

// 500 rows of 10,001 empty fields, whose footer names 10,000 of them.
QByteArray pieDeCampos()
{
    QString t = QStringLiteral("[reporte]\nvista = V\n[detalle]\ncolumna = {V.A} | A | 20\n"
                               "[pie]\ntexto = ");
    for (int i = 0; i < 10000; ++i)
        t += QStringLiteral("{V.C%1}").arg(i);
    MotorRep::Documento d;
    d.textoPlantilla = t + u'\n';
    d.plantilla = MotorRep::leerPlantilla(d.textoPlantilla);
    d.campos = d.plantilla.campos();
    d.tipos = QList<MotorRep::TipoDato>(d.campos.size(), MotorRep::TipoDato::Texto);
    const QStringList fila(d.campos.size());
    for (int i = 0; i < 500; ++i)
        d.filas.agregar(fila);
    const QString ruta = QDir(g_chica->path()).filePath(QStringLiteral("pie.tmp"));
    MotorRep::guardarDocumento(d, ruta);
    QFile f(ruta);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A template over V.A whose section `seccion` holds one line of `n` times `pieza` after `clave`,
// and whose detail shows V.A (and `detalle`, when given, instead).
QString plantillaDe(const char *seccion, const char *clave, const char *pieza, int n,
    const QString &detalle = QStringLiteral("columna = {V.A} | A | 20\n"))
{
    return QStringLiteral("[reporte]\nvista = V\n%1\n%2").arg(seccion, clave)
        + QString::fromLatin1(pieza).repeated(n) + QStringLiteral("\n[detalle]\n") + detalle;
}

// One row "x" whose title shows the formula `larga` of a million characters `n` times.
QByteArray formulaLarga(int n)
{
    const QString t = plantillaDe("[titulo]", "texto = ", "{@larga}", n);
    const QMap<QString, QString> formulas { { QStringLiteral("larga"), QString(1000000, u'f') } };
    return comprimido(guardados_grandes::cabecera(1, 5, t, { QStringLiteral("V.A") }, formulas)
        + QByteArray(4, '\0') + 'x' + guardados_grandes::cola());
}

// One row of a 256 KB cell that the page footer shows 4,000 times.
QByteArray pieCelda256KB()
{
    const QByteArray celda(256 << 10, 'c');
    return comprimido(guardados_grandes::cabecera(1, quint32(4 + celda.size()),
                          plantillaDe("[pie]", "texto = ", "{V.A}", 4000))
        + QByteArray(4, '\0') + celda + guardados_grandes::cola());
}

// A sub-report under the row whose one row is one cell of 128 MB.
QByteArray subreporte128MB()
{
    return guardados_grandes::subreporteDeCeros(guardados_grandes::kPlantillaUna
            + QStringLiteral(
                "[subreporte S]\nvista = W\nlugar = detalle\ncolumna = {W.B} | B | 20\n"),
        128);
}

// Two rows of a 64 MB cell of blanks, which 256 group levels and 1,400 hidden-row rules read.
QByteArray gruposEnBlanco()
{
    QString t = QStringLiteral("[reporte]\nvista = V\n");
    for (int i = 0; i < 256; ++i)
        t += QStringLiteral("[grupo]\ncampo = {V.A}\n");
    t += QStringLiteral("[detalle]\ncolumna = {V.A} | A | 20\n");
    for (int i = 0; i < 1400; ++i)
        t += QStringLiteral("ocultar = {V.A} = 'x%1'\n").arg(i);
    const QByteArray celda(64 << 20, ' ');
    return comprimido(cuerpo([&](QDataStream &s) {
        const QByteArray c = guardados_grandes::cabecera(2, quint32(8 + 2 * celda.size()), t);
        s.writeRawData(c.constData(), int(c.size()));
        s << quint32(0) << quint32(celda.size());
        s.writeRawData(celda.constData(), int(celda.size()));
        s.writeRawData(celda.constData(), int(celda.size()));
        s << qint32(0) << quint32(8) << qint32(0) << quint32(0);
    }));
}

void registrarHechos()
{
    const auto registrar = [](const char *nombre, int tipo, std::function<QByteArray()> hacer) {
        const QString ruta
            = QDir(g_chica->path()).filePath(QString::fromLatin1(nombre) + QStringLiteral(".rpt"));
        benchmark::RegisterBenchmark(nombre,
            [=](benchmark::State &state) {
                if (!QFile::exists(ruta)) {
                    // Closed, every byte written, before it is read.
                    QFile f(ruta);
                    if (!f.open(QIODevice::WriteOnly) || f.write(hacer()) < 0 || !f.flush())
                        state.SkipWithError("the file cannot be written");
                }
                abrirGuardado(state, ruta, tipo, 1);
            })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    };
    using guardados_grandes::filasVacias;
    constexpr int pdf = MotorRep::TipoPdf;
    registrar("HechoSubreportes257Pdf", pdf, subreportes257);
    registrar("HechoImagenesVacias62KBPdf", pdf, [] { return imagenesVacias(60); });
    registrar("HechoImagenesVacias1MBPdf", pdf, [] { return imagenesVacias(1020); });
    registrar("HechoRangos1MBPdf", pdf, [] { return rangos(1024); });
    registrar("HechoFilasVacias1MB", 0, [] { return comprimido(filasVacias(1024)); });
    registrar("HechoFilasVacias80MBPdf", pdf, [] { return comprimido(filasVacias(80)); });
    registrar("HechoCamposVacios65KB", 0, [] { return camposVacios(32); });
    registrar("HechoCeldaImagen256MBPdf", pdf, [] { return celdaImagen(256); });
    registrar("HechoColumnas1MPdf", pdf, [] { return columnas(1 << 20); });
    registrar("HechoLiterales10MPdf", pdf,
        [] { return unaLinea("[titulo]", "texto = ", "'x'\"y\"", 5'000'000); });
    registrar("HechoCampos6MPdf", pdf,
        [] { return unaLinea("[titulo]", "texto = ", "{V.A}", 6'000'000); });
    registrar("HechoOrden4MPdf", pdf, [] { return unaLinea("", "orden = ", "{V.A},", 4'000'000); });
    registrar("HechoPie10000CamposPdf", pdf, pieDeCampos);
    using guardados_grandes::filaDeCeros;
    const QStringList a { QStringLiteral("V.A") },
        ab { QStringLiteral("V.A"), QStringLiteral("V.B") };
    registrar("HechoFormula1000Pdf", pdf, [] { return formulaLarga(1000); });
    registrar("HechoFormula20000Pdf", pdf, [] { return formulaLarga(20000); });
    registrar("HechoPieCelda256KBPdf", pdf, pieCelda256KB);
    const auto grupo = [a] {
        return filaDeCeros(
            plantillaDe("[grupo]\ncampo = {V.A}", "encabezado = ", "{V.A}", 10), a, 64);
    };
    registrar("HechoGrupoCelda64MBHtml", MotorRep::TipoHtml, grupo);
    registrar("HechoGrupoCelda64MBRtf", MotorRep::TipoRtf, grupo);
    registrar("HechoGrupoCelda64MBXlsx", MotorRep::TipoXlsx, grupo);
    registrar("HechoTituloCeros100MBXlsx", MotorRep::TipoXlsx,
        [a] { return filaDeCeros(plantillaDe("[titulo]", "texto = ", "{V.A}", 10), a, 100); });
    registrar("HechoSubreporte128MBHtml", MotorRep::TipoHtml, subreporte128MB);
    registrar("HechoSubreporte128MBRtf", MotorRep::TipoRtf, subreporte128MB);
    registrar("HechoSubreporte128MBXlsx", MotorRep::TipoXlsx, subreporte128MB);
    // The second cell after a long first one, found for every piece or column that shows it.
    registrar("HechoPie100000SegundaCeldaPdf", pdf, [ab] {
        return filaDeCeros(plantillaDe("[pie]", "texto = ", "{V.B}", 100000), ab, 64, { "b" });
    });
    registrar("HechoGruposEnBlancoPdf", pdf, gruposEnBlanco);
    registrar("HechoColumnas1900SegundaCeldaPdf", pdf, [ab] {
        return filaDeCeros(
            plantillaDe("", "", "", 0, QStringLiteral("columna = {V.B} | B | 1\n").repeated(1900)),
            ab, 256, { "b" });
    });

    using imagenes_hechas::imagenesEnGrupos;
    constexpr int xlsx = MotorRep::TipoXlsx;
    const auto cola = [] { return imagenesEnGrupos({ imagenes_hechas::png(16) }, 40, 16); };
    registrar("HechoImagenCola16MB40Xlsx", xlsx, cola);
    registrar("HechoImagenCola16MB40Html", MotorRep::TipoHtml, cola);
    registrar("HechoImagenCola16MB40Rtf", MotorRep::TipoRtf, cola);
    const auto relleno = [](int grupos) {
        return imagenesEnGrupos(
            { imagenes_hechas::conRelleno(imagenes_hechas::jpegUniforme(6800, 4600)) }, grupos);
    };
    registrar("HechoJpegRelleno31MP40Xlsx", xlsx, [=] { return relleno(40); });
    registrar("HechoJpegRelleno31MP400Xlsx", xlsx, [=] { return relleno(400); });
    registrar("HechoJpegRelleno48MPColorXlsx", xlsx, [] {
        return imagenesEnGrupos(
            { imagenes_hechas::conRelleno(imagenes_hechas::jpegUniforme(8000, 6000, 3)) }, 40);
    });
    registrar("HechoLogo1MXlsx", xlsx,
        [] { return imagenesEnGrupos({ imagenes_hechas::png(16) }, 1'000'000); });
    // 100 distinct copies of a picture (a comment or a text chunk each), each in a group's header.
    const auto copias = [](const QByteArray &imagen) {
        QList<QByteArray> l;
        for (int k = 0; k < 100; ++k)
            l << imagenes_hechas::copiaDistinta(imagen, k);
        return imagenesEnGrupos(l, int(l.size()));
    };
    registrar("HechoCopias100Jpeg6MP", 0,
        [=] { return copias(imagenes_hechas::fotoProgresiva(3000, 2000, 0)); });
    registrar("HechoCopias100Png64MP", 0,
        [=] { return copias(imagenes_hechas::pngNegro(QSize(8192, 8192), 3)); });
    registrar("HechoCopias100Png200MP", 0,
        [=] { return copias(imagenes_hechas::pngNegro(QSize(16000, 12500), 3)); });

    // A picture's metadata: what Qt's readers keep of it, and what a header's rewriting copied.
    using namespace imagenes_segmentos;
    const auto textos = [] {
        return imagenesEnGrupos(
            { conTrozos(guardada(degradado(16, 16), "PNG"), ztxt(7900000).repeated(200)) }, 1);
    };
    const auto jpegCon = [](int marcador, const char *id, bool relleno) {
        return [=] {
            QByteArray j = conSegmentos(guardada(degradado(16, 16), "JPEG"),
                segmentosJpeg(marcador, id, qint64(512) << 20));
            return imagenesEnGrupos({ relleno ? conRelleno(j) : j }, 1);
        };
    };
    for (const auto &[tipo, nombre] : { std::pair { pdf, "Pdf" }, std::pair { xlsx, "Xlsx" },
             std::pair { int(MotorRep::TipoHtml), "Html" },
             std::pair { int(MotorRep::TipoRtf), "Rtf" } }) {
        registrar((QByteArray("HechoPngTextos200") + nombre).constData(), tipo, textos);
        registrar((QByteArray("HechoJpegComentarios512MB") + nombre).constData(), tipo,
            jpegCon(0xFE, "c", false));
    }
    registrar("HechoJpegApp5Relleno512MBXlsx", xlsx, jpegCon(0xE5, "x", true));

    // Group headers of hidden rows: a million characters each, and a million short ones.
    const auto ocultos = [] {
        return guardados_grandes::gruposOcultos(10000, QStringLiteral("{@larga}"),
            { { QStringLiteral("larga"), QString(1000000, u'f') } });
    };
    registrar("HechoGruposOcultos10000Html", MotorRep::TipoHtml, ocultos);
    registrar("HechoGruposOcultos10000Rtf", MotorRep::TipoRtf, ocultos);
    registrar("HechoGruposOcultos10000Xlsx", xlsx, ocultos);
    registrar("HechoGruposOcultosCortos1100000Xlsx", xlsx,
        [] { return guardados_grandes::gruposOcultos(1'100'000, QStringLiteral("{V.G}")); });
}

// A template file of one line of `n` distinct fields: read and its fields listed, as every print
// of a template does.
void BM_PlantillaCampos(benchmark::State &state)
{
    const auto n = int(state.range(0));
    const QString ruta = QDir(g_chica->path()).filePath(QStringLiteral("campos%1.rpt").arg(n));
    QString t = QStringLiteral("[reporte]\nvista = V\n[pie]\ntexto = ");
    for (int i = 0; i < n; ++i)
        t += QStringLiteral("{V.Campo%1}").arg(i);
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(t.toUtf8() + '\n') < 0)
        state.SkipWithError("the file cannot be written");
    f.close();
    for (auto _ : state)
        benchmark::DoNotOptimize(MotorRep::leerArchivoPlantilla(ruta).campos());
    state.counters["file_kb"] = double(QFileInfo(ruta).size()) / 1e3;
}

// Rows made without a database, laid out to PDF: `filas` rows of the template `plantilla`
// (ArticulosPorRango's or InsumosPorRango's), a new family every `familia` rows (one family: a
// flat report).
void grandeSinBase(benchmark::State &state, const char *plantilla, int filas, int familia)
{
    QFile f(QStringLiteral(TERLAMO_SOURCE_DIR "/sample/programa/") + QLatin1String(plantilla));
    f.open(QIODevice::ReadOnly);
    MotorRep::Documento d;
    d.textoPlantilla = QString::fromUtf8(f.readAll());
    d.plantilla = MotorRep::leerPlantilla(d.textoPlantilla);
    d.formulas = d.plantilla.formulas;
    d.campos = d.plantilla.campos();
    d.generado = QDateTime::currentDateTime();
    QStringList fila;
    for (const MotorRep::CampoRef &c : d.campos) {
        const QString n = c.columna.toLower();
        const bool numero = n == u"stock" || n == u"precio";
        d.tipos << (numero ? MotorRep::TipoDato::Numero : MotorRep::TipoDato::Texto);
        fila << (numero ? QStringLiteral("12.5") : c.columna + QStringLiteral(" de ejemplo"));
    }
    for (int i = 0; i < filas; ++i) {
        fila[0] = QString::number(100000 + i);
        for (int k = 0; k < d.campos.size(); ++k)
            if (d.campos[k].columna.compare(u"IdFamilia", Qt::CaseInsensitive) == 0)
                fila[k] = QString::number(i / familia);
        d.filas.agregar(fila);
    }
    const QString pdf = QDir(g_chica->path()).filePath(QStringLiteral("grande.pdf"));
    reiniciarPico();
    bool hecho = true;
    for (auto _ : state) {
        try {
            MotorRep::exportarDocumento(d, MotorRep::TipoPdf, pdf);
        } catch (const ErrorVB &) {
            hecho = false;
        }
    }
    contadores(state, std::int64_t(filas) * state.iterations());
    state.counters["printed"] = hecho ? 1 : 0;
    state.counters["pdf_mb"] = double(QFileInfo(pdf).size()) / 1e6;
    QFile::remove(pdf);
}

void registrarGrandes()
{
    benchmark::RegisterBenchmark("PlantillaCampos", BM_PlantillaCampos)
        ->Arg(10000)
        ->Arg(40000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("Insumos3MPdf",
        [](benchmark::State &s) { grandeSinBase(s, "InsumosPorRango.rpt", 3'000'000, 10); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("Articulos4600000Pdf",
        [](benchmark::State &s) {
            grandeSinBase(s, "ArticulosPorRango.rpt", 4'600'000, 4'600'000);
        })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

void registrarGuardados()
{
    const auto registrar = [](const char *nombre, auto funcion) {
        benchmark::RegisterBenchmark(nombre, funcion)->Unit(benchmark::kMillisecond)->Iterations(1);
    };
    registrar("GuardadoBomba1GB", BM_GuardadoBomba<0>);
    registrar("GuardadoBomba1GBPdf", BM_GuardadoBomba<MotorRep::TipoPdf>);
    registrar("GuardadoBomba1GBHtml", BM_GuardadoBomba<MotorRep::TipoHtml>);
    registrar("GuardadoBomba1GBRtf", BM_GuardadoBomba<MotorRep::TipoRtf>);
    registrar("GuardadoBomba1GBXlsx", BM_GuardadoBomba<MotorRep::TipoXlsx>);
    registrar("GuardadoBomba1GBGuardado", BM_GuardadoBomba<MotorRep::TipoReporte>);
    registrar("GuardadoAncho", BM_GuardadoAncho<0>);
    registrar("GuardadoAnchoPdf", BM_GuardadoAncho<MotorRep::TipoPdf>);
    registrar("GuardadoHojasXlsx", BM_GuardadoHojasXlsx);
}

// Compiling a selection formula that is one flat chain of N terms ({V.A} = 'x' OR ...).
void BM_CadenaLarga(benchmark::State &state)
{
    const auto terminos = int(state.range(0));
    const QString formula
        = QStringList(terminos, QStringLiteral("{V.A} = 'x'")).join(QStringLiteral(" OR "));
    const MotorRep::ResolverCampo campo
        = [](const QString &v, const QString &c) { return v + u'.' + c; };
    for (auto _ : state)
        benchmark::DoNotOptimize(MotorRep::compilarFormula(formula, campo));
    state.counters["terms_per_s"] = benchmark::Counter(
        double(terminos) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--articles=", 11) == 0)
            g_articles = std::atoi(argv[i] + 11);
    QTemporaryDir grande, chica;
    g_grande = &grande;
    g_chica = &chica;
    // The demo databases are built by a child process, so that the memory the building leaves
    // in this one's heap does not count in the engine's peak.
    const pid_t hijo = fork();
    if (hijo == 0) {
        sample::Options o;
        o.articles = g_articles;
        sample::buildDemo(grande.path(), o);
        o.articles = 5000;
        sample::buildDemo(chica.path(), o);
        crearFotos(chica.path());
        _exit(0);
    }
    int estado = 0;
    if (hijo < 0 || waitpid(hijo, &estado, 0) != hijo || !WIFEXITED(estado)
        || WEXITSTATUS(estado) != 0)
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_conexion = abrir(grande.path());
    benchmark::RegisterBenchmark("LeerAdo", BM_LeerAdo)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("Pdf", BM_Pdf)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("PdfExportar", BM_Exportar<MotorRep::TipoPdf>)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("Html", BM_Exportar<MotorRep::TipoHtml>)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("Rtf", BM_Exportar<MotorRep::TipoRtf>)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("Xlsx", BM_Exportar<MotorRep::TipoXlsx>)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("RangoPdf5000", BM_RangoPdf)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    registrarFotos();
    registrarGuardados();
    registrarHechos();
    registrarGrandes();
    benchmark::RegisterBenchmark("CadenaLarga", BM_CadenaLarga)
        ->Arg(16000)
        ->Arg(64000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_conexion.reset();
    MotorRep::setBuscadorConexion(nullptr);
    return 0;
}
