#include "tests/voucher_print/impresion_fixture.h"

#include "voucher_print/imprimir_comprobante.h"

#include "core/inicio.h"
#include "outside/motorrep/reporte.h"

#include <QDir>
#include <QFile>

namespace testimpresion {

void ImpresionTest::SetUp()
{
    testdb::DemoTest::SetUp();
    testsupport::shell().machine = QStringLiteral("CAJA1");
    testsupport::shell().user = QStringLiteral("juan");
    ModGlobal::gSeccionPC = QStringLiteral("CAJA1|JUAN");
    ModGlobal::gStrConexionReportes = QStringLiteral("DSN=GESTION; UID=demo; PWD=");
    const QDir fuente(testsupport::sourceDir() + QStringLiteral("/sample/programa"));
    for (const QString &f :
        fuente.entryList({ QStringLiteral("*.rpt"), QStringLiteral("*.RPT") }, QDir::Files))
        QFile::copy(fuente.filePath(f), programa(f));
    gReporte().RutaAplicacion(demo().folder() + QLatin1Char('/'));
}

void ImpresionTest::TearDown()
{
    resetReporte();
    ModGlobal::gSeccionPC.clear();
    ModGlobal::gStrConexionReportes.clear();
    testdb::DemoTest::TearDown();
}

QString ImpresionTest::programa(const QString &archivo)
{
    return QDir(demo().folder()).filePath(archivo);
}

void ImpresionTest::imprimir(Llamada &l)
{
    ModGlobal::ImprimirComprobante(l.tc, l.id, l.complemento,
        l.tcReporte.isEmpty() ? l.tc : l.tcReporte, l.orden, l.formula, l.formulas, l.destino,
        l.sinFiltroId, l.fecha, l.formulario, l.contable, l.unaCopia);
}

} // namespace testimpresion
