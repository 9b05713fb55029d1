// Printing a 500-line invoice in three copies to PDF through ImprimirComprobante against the
// engine printing the same templates with the same formulas three times directly. The aim: the
// voucher print costs at most 1.1 times the engine's own prints.
//
//   bench_imprimir [benchmark options]
//
// The demo installation is built once, in a temporary folder, before the benchmarks run; no
// printer is installed, so the printer's output goes to a PDF (TERLAMO_IMPRESORA_PDF).
#include "bench/demo_abierta.h"
#include "sample/demo_builder.h"

#include "voucher_print/imprimir_comprobante.h"

#include "core/inicio.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "outside/motorrep/reporte.h"
#include "platform/ado/connection.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/errorvb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kLines = 500;
const QString kId = QStringLiteral("000700000001A");
QString g_carpeta;
QStringList g_formulas; // the job's formulas, as the voucher print hands them over

QString puesto()
{
    return gEntorno().NombreMaquina() + QLatin1Char('|') + gEntorno().NombreUsuario();
}

QString seleccion()
{
    return QStringLiteral(" {V_MV_CPTE.TC} = 'FC  ' AND {V_MV_CPTE.IDCOMPROBANTE} = '") + kId
        + QStringLiteral("' AND {V_MV_CPTE.IDCOMPLEMENTO} = 0 AND {Aux_MV_CPte.USUARIO} = '")
        + puesto() + QLatin1Char('\'');
}

// The printed lines of the invoice, as the print preparation leaves them.
void lineas()
{
    QString sql = QStringLiteral(
        "IF NOT EXISTS (SELECT 1 FROM sqlite_master WHERE name = 'Aux_MV_Cpte') CREATE TABLE "
        "Aux_MV_Cpte (ID int IDENTITY(1,1) NOT NULL PRIMARY KEY, Usuario varchar(100), TC "
        "char(4), IdComprobante char(13), IdComplemento int, Tipo varchar(2), Seccion "
        "varchar(255), Encabezado varchar(255), PieDePagina varchar(255), IMPORTEENLETRAS "
        "varchar(255), Columna1 varchar(100), Columna2 varchar(100), Columna3 varchar(50), "
        "Columna4 varchar(50), Columna5 varchar(50), Columna6 varchar(50), IDARTICULO "
        "varchar(25))");
    gDB().EjecutaConsultaSQL(sql);
    sql = QStringLiteral("INSERT INTO Aux_MV_Cpte (Usuario, TC, IdComprobante, IdComplemento, "
                         "Tipo, Columna1, Columna2, Columna4, Columna5, Columna6) SELECT TOP %1 "
                         "'%2', 'FC  ', '%3', 0, 'IN', LTRIM(IdArticulo), Descripcion, '2', "
                         "Precio, Precio * 2 FROM MA_ARTICULOS")
              .arg(kLines)
              .arg(puesto(), kId);
    gDB().EjecutaConsultaSQL(sql);
}

void BM_ImprimirComprobante(benchmark::State &state)
{
    for (auto _ : state) {
        QStringList orden { QString() };
        QString formula;
        QStringList formulas { QString() };
        std::int16_t destino = -1;
        bool sinFiltro = false, contable = false, unaCopia = false;
        QString fecha, formulario;
        ModGlobal::ImprimirComprobante(QStringLiteral("FC"), kId, QStringLiteral("0"),
            QStringLiteral("FC"), orden, formula, formulas, destino, sinFiltro, fecha, formulario,
            contable, unaCopia);
        if (g_formulas.isEmpty())
            g_formulas = gReporte().estado().formulas;
    }
    state.SetItemsProcessed(state.iterations() * 3 * kLines);
}
BENCHMARK(BM_ImprimirComprobante)->Unit(benchmark::kMillisecond);

// The engine alone: the same three templates, formulas and selection.
void BM_MotorDirecto(benchmark::State &state)
{
    const QStringList archivos { QStringLiteral("FC-A.rpt"), QStringLiteral("FC-A-DUP.rpt"),
        QStringLiteral("FC-A-TRIP.rpt") };
    const QStringList leyendas { QStringLiteral("ORIGINAL"), QStringLiteral("DUPLICADO"),
        QStringLiteral("TRIPLICADO") };
    for (auto _ : state) {
        MotorRep::Reporte &r = gReporte();
        r.Formulas(g_formulas, 0);
        r.Destino(r.DestinoImpresora());
        for (int i = 0; i < 3; ++i) {
            r.NombreImpresora(QStringLiteral("HP LaserJet"));
            r.Imprimir(QDir(g_carpeta).filePath(archivos[i]), { QString() }, seleccion(),
                ModGlobal::gStrConexionReportes, std::nullopt, std::nullopt, std::nullopt,
                rt::Variant(QStringLiteral("Encabezado = '") + leyendas[i] + QLatin1Char('\'')),
                std::nullopt);
        }
        r.FinImpresion(30);
    }
    state.SetItemsProcessed(state.iterations() * 3 * kLines);
}
BENCHMARK(BM_MotorDirecto)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::correrSobreDemo(
        argc, argv, "bench_imprimir", 2000, [](const sample::Result &, const QString &carpeta) {
            g_carpeta = carpeta;
            const QDir fuente(QStringLiteral(TERLAMO_SOURCE_DIR "/sample/programa"));
            for (const QString &f : fuente.entryList({ QStringLiteral("*.rpt") }, QDir::Files))
                QFile::copy(fuente.filePath(f), QDir(carpeta).filePath(f));
            qputenv("TERLAMO_IMPRESORA_PDF",
                QDir(carpeta).filePath(QStringLiteral("salida.pdf")).toLocal8Bit());
            ModGlobal::gSeccionPC = puesto().toUpper().left(50);
            ModGlobal::gStrConexionReportes = QStringLiteral("DSN=GESTION; UID=demo; PWD=");
            MotorRep::setBuscadorConexion([](const QString &) -> std::shared_ptr<ado::Connection> {
                return gDB().gCnn.ptr();
            });
            gReporte().RutaAplicacion(carpeta + QLatin1Char('/'));
            lineas();
        });
}
