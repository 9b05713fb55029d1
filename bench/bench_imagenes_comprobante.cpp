// 500 prepared electronic invoices printed to one PDF file by the engine, each with its QR code
// and the company logo, against the same template with the pictures left out. The aims: at most
// 1.2 times the time, and a file that grows by the QR images only (the logo stored once).
//
//   bench_imagenes_comprobante [benchmark options]
//
// The demo's electronic invoice is copied 500 times under new numbers and the copies prepared
// once (QR row, logo and printed lines), before the benchmarks run.
#include "bench/demo_abierta.h"
#include "sample/demo_builder.h"

#include "voucher_prep/genera_auxiliar.h"

#include "core/inicio.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "outside/motorrep/reporte.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/errorvb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Number of copies. It is also the item count per iteration and the least number of prepared QR
// rows that setup accepts.
constexpr int kComprobantes = 500;
// The copies are numbered 1001 to 1500.
constexpr int kPrimero = 1001; // number of the first copy
// Has the same layout as id(1), which gives "000900000001A".
const QString kOrigen = QStringLiteral("000900000001A");
QString g_carpeta;
// Index 0 holds the result without pictures and index 1 the result with them; main prints their
// ratio only when both are above 0.
double g_segundos[2] = {}; // fastest print without and with the pictures

// Machine name and user name joined by '|'. It feeds the USUARIO filter of the selection and,
// uppercased and cut to 50 characters, gSeccionPC.
QString puesto()
{
    return gEntorno().NombreMaquina() + QLatin1Char('|') + gEntorno().NombreUsuario();
}

// A 4-character prefix, the number zero-padded to 8 digits, then 'A'; id(1001) gives
// "000900001001A". The fixed width makes text order match number order, which the range selection
// relies on.
QString id(int numero)
{
    return QStringLiteral("0009%1A").arg(numero, 8, 10, QLatin1Char('0'));
}

// The template: one group per voucher, logo in its header, CAE and QR code in its footer.
QString plantilla(bool conImagenes)
{
    // "@logo" has no line break after it, so its replacement carries its own "\n". "@qr\n" keeps
    // its line break, which leaves a blank line before [detalle].
    QString t = QStringLiteral(
        "[reporte]\n"
        "titulo = Comprobantes electrónicos\n"
        "vista = V_MV_CPTE\n"
        "enlace = V_MV_CPTE_ELECTRONICOS: {V_MV_CPTE_ELECTRONICOS.TC} = {V_MV_CPTE.TC} AND "
        "{V_MV_CPTE_ELECTRONICOS.IDCOMPROBANTE} = {V_MV_CPTE.IDCOMPROBANTE}\n"
        "enlace = Aux_MV_Cpte: {Aux_MV_Cpte.TC} = {V_MV_CPTE.TC} AND {Aux_MV_Cpte.IdComprobante} "
        "= {V_MV_CPTE.IDCOMPROBANTE} AND ({Aux_MV_Cpte.Tipo} = 'IN' OR {Aux_MV_Cpte.Tipo} = "
        "'OC')\n"
        "enlace = Aux_MV_CpteQR: {Aux_MV_CpteQR.TC} = {V_MV_CPTE.TC} AND "
        "{Aux_MV_CpteQR.IdComprobante} = {V_MV_CPTE.IDCOMPROBANTE}\n"
        "papel = A4\n"
        "margenes = 15 15 15 15\n"
        "fuente = DejaVu Sans 9\n"
        "orden = +{Aux_MV_Cpte.ID}\n\n"
        "[titulo]\n"
        "texto = 'Comprobantes electrónicos' | izquierda | negrita 12\n\n"
        "[grupo]\n"
        "campo = {V_MV_CPTE.IDCOMPROBANTE}\n"
        "@logo"
        "encabezado = 'Factura N° ' {V_MV_CPTE.IDCOMPROBANTE} | izquierda | negrita 11\n"
        "pie = 'Total: $ ' {V_MV_CPTE.Importe} | derecha | negrita 10\n"
        "pie = 'CAE N° ' {V_MV_CPTE_ELECTRONICOS.CAE} | izquierda | 9\n"
        "@qr\n"
        "[detalle]\n"
        "columna = {Aux_MV_Cpte.Columna1} | Código | 28\n"
        "columna = {Aux_MV_Cpte.Columna2} | Descripción | 82\n"
        "columna = {Aux_MV_Cpte.Columna4} | Cantidad | 18 | derecha\n"
        "columna = {Aux_MV_Cpte.Columna6} | Importe | 24 | derecha\n");
    t.replace(QStringLiteral("@logo"),
        conImagenes ? QStringLiteral("encabezado_imagen = {Aux_MV_CpteQR.LOGO_EMPRESA} | 45x15 | "
                                     "{Aux_MV_CpteQR.muestra_logo}\n")
                    : QString());
    t.replace(QStringLiteral("@qr"),
        conImagenes ? QStringLiteral("pie_imagen+ = {Aux_MV_CpteQR.IMG_AFIP} | 30x30 | derecha\n")
                    : QString());
    return t;
}

void escribir(const QString &archivo, const QString &texto)
{
    QFile f(QDir(g_carpeta).filePath(archivo));
    // Any failure to open or write throws ErrorVB 75, which ends the setup.
    if (!f.open(QIODevice::WriteOnly) || f.write(texto.toUtf8()) < 0)
        throw ErrorVB(75, QStringLiteral("No se puede escribir ") + f.fileName());
}

// The columns of a table but its identity.
QString columnas(const QString &tabla)
{
    // WHERE 1 = 0 returns no rows but still describes every column, so only the names are read.
    const auto rs = gDB().gCnn.ptr()->Execute(
        QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" WHERE 1 = 0"));
    QStringList l;
    for (long i = 0; i < rs->Fields()->Count(); ++i) {
        const QString c = rs->Fields()->Item(i)->Name();
        // ID is dropped, matched without regard to case, so the copies do not take the source
        // rows' ID values.
        if (c.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
            l << c;
    }
    return l.join(QStringLiteral(", "));
}

// The demo's electronic invoice copied under the numbers kPrimero.., with its lines,
// observations and CAE, then prepared for printing.
void comprobantes()
{
    const QStringList tablas { QStringLiteral("MV_CPTE"), QStringLiteral("MV_CPTEINSUMOS"),
        QStringLiteral("MV_CPTE_OBSERV"), QStringLiteral("MV_CPTE_ELECTRONICOS") };
    QStringList listas;
    for (const QString &t : tablas)
        listas << columnas(t);
    // 500 copies × 4 tables give 2,000 INSERT … SELECT statements.
    for (int n = kPrimero; n < kPrimero + kComprobantes; ++n)
        for (qsizetype i = 0; i < tablas.size(); ++i) {
            QString seleccion = listas[i];
            // In the SELECT list only, the IdComprobante column becomes the quoted new id, so each
            // copy keeps every other value of its source row. \b stops matches inside longer
            // column names.
            seleccion.replace(QRegularExpression(QStringLiteral("\\bIdComprobante\\b"),
                                  QRegularExpression::CaseInsensitiveOption),
                QLatin1Char('\'') + id(n) + QLatin1Char('\''));
            // The TC literal carries two trailing spaces and is compared as that exact text.
            QString sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE TC = 'FC  ' "
                                         "AND IdComprobante = '%4'")
                              .arg(tablas[i], listas[i], seleccion, kOrigen);
            gDB().EjecutaConsultaSQL(sql);
        }
    QString tc = QStringLiteral("FC");
    const QString desde = id(kPrimero), hasta = id(kPrimero + kComprobantes - 1);
    // Each id is split into its parts; desde = "000900001001A" gives "0009", "00001001" and "A",
    // and hasta is "000900001500A". A false result throws ErrorVB 5.
    if (!ModGlobal::GeneraAuxiliarComprobantes(tc, desde.left(4), desde.mid(4, 8), desde.mid(12),
            QStringLiteral("0"), 3, hasta.left(4), hasta.mid(4, 8), hasta.mid(12),
            QStringLiteral("0"), {}, {}, {}, rt::Variant(false)))
        throw ErrorVB(5, QStringLiteral("La preparación de los comprobantes falló"));
    const long filas = gDB()
                           .gCnn.ptr()
                           ->Execute(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTEQR WHERE "
                                                    "IMG_AFIP IS NOT NULL AND LOGO_EMPRESA IS "
                                                    "NOT NULL"))
                           ->Fields()
                           ->Item(0L)
                           ->Value()
                           .toLong();
    // Fewer prepared rows than copies, for example 499, stop the setup with an error that gives
    // the count.
    if (filas < kComprobantes)
        throw ErrorVB(5, QStringLiteral("%1 comprobantes con QR y logo").arg(filas));
}

void BM_ComprobantesAPdf(benchmark::State &state)
{
    // Arg(0) prints the template without pictures and Arg(1) the one with them; each writes its
    // own PDF.
    const bool conImagenes = state.range(0) != 0;
    const QString archivo
        = conImagenes ? QStringLiteral("lote.rpt") : QStringLiteral("lote-sin-imagenes.rpt");
    const QString pdf = QDir(g_carpeta).filePath(archivo + QStringLiteral(".pdf"));
    // The id range is compared as text, which matches number order thanks to the fixed width;
    // USUARIO limits the auxiliary rows to those equal to puesto().
    const QString seleccion = QStringLiteral("{V_MV_CPTE.TC} = 'FC  ' AND "
                                             "{V_MV_CPTE.IDCOMPROBANTE} >= '%1' AND "
                                             "{V_MV_CPTE.IDCOMPROBANTE} <= '%2' AND "
                                             "{Aux_MV_Cpte.USUARIO} = '%3'")
                                  .arg(id(kPrimero), id(kPrimero + kComprobantes - 1), puesto());
    // Fastest wall time seen so far; 0 means no iteration has finished yet.
    double mejor = 0;
    for (auto _ : state) {
        const auto inicio = std::chrono::steady_clock::now();
        MotorRep::Reporte &r = gReporte();
        r.Destino(r.DestinoArchivo());
        r.AsignarPropiedad(QStringLiteral("PrintFileName"), rt::Variant(pdf));
        r.AsignarPropiedad(QStringLiteral("PrintFileType"), rt::Variant(std::int32_t(31)));
        r.Imprimir(QDir(g_carpeta).filePath(archivo), { QString() }, seleccion,
            ModGlobal::gStrConexionReportes, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt);
        // Called before the clock stops, so the time includes finishing the print job.
        r.FinImpresion(30);
        const double s
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        mejor = mejor == 0 ? s : std::min(mejor, s);
    }
    g_segundos[conImagenes ? 1 : 0] = mejor;
    // Reads the PDF left by the last iteration; a file that cannot be opened gives empty bytes and
    // 0 in both counters.
    const QByteArray bytes = [&] {
        QFile f(pdf);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    state.counters["bytes"] = double(bytes.size());
    // Counts the text "/Subtype /Image" in the PDF, one for each image object. By the aim above,
    // the run with pictures should show the QR images plus a single logo.
    state.counters["imagenes"] = double(bytes.count("/Subtype /Image"));
    state.SetItemsProcessed(state.iterations() * kComprobantes);
}
BENCHMARK(BM_ComprobantesAPdf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int r = bench::correrSobreDemo(argc, argv, "bench_imagenes_comprobante", 300,
        [](const sample::Result &, const QString &carpeta) {
            g_carpeta = carpeta;
            // Uppercased and cut to 50 characters.
            ModGlobal::gSeccionPC = puesto().toUpper().left(50);
            ModGlobal::gStrConexionReportes = QStringLiteral("DSN=GESTION; UID=demo; PWD=");
            // Every connection the report engine asks for, whatever its argument, is answered with
            // the program's own open connection.
            MotorRep::setBuscadorConexion([](const QString &) -> std::shared_ptr<ado::Connection> {
                return gDB().gCnn.ptr();
            });
            gReporte().RutaAplicacion(carpeta + QLatin1Char('/'));
            escribir(QStringLiteral("lote.rpt"), plantilla(true));
            escribir(QStringLiteral("lote-sin-imagenes.rpt"), plantilla(false));
            // Runs after both templates are written; any throw here ends the setup.
            comprobantes();
        });
    // Printed after the run, only when both variants ran; 6.0 s with pictures against 5.0 s
    // without prints 1.20x, the aim's limit.
    if (g_segundos[0] > 0 && g_segundos[1] > 0)
        std::printf("with pictures / without: %.2fx\n", g_segundos[1] / g_segundos[0]);
    return r;
}
