/*
 * Runs each print test on the demo fixture with printing prepared after it and undone before it.
 * imprimir forwards one Llamada to ModGlobal::ImprimirComprobante.
 */
#include "tests/voucher_print/impresion_fixture.h"

#include "tests/voucher_print/entorno_impresion.h"
#include "voucher_print/imprimir_comprobante.h"

#include <QDir>

namespace testimpresion {

void ImpresionTest::SetUp()
{
    testdb::DemoTest::SetUp();
    prepararImpresion(demo().folder());
}

void ImpresionTest::TearDown()
{
    deshacerImpresion();
    testdb::DemoTest::TearDown();
}

QString ImpresionTest::programa(const QString &archivo)
{
    return QDir(demo().folder()).filePath(archivo);
}

void ImpresionTest::imprimir(Llamada &l)
{
    // An empty tcReporte is passed as the voucher type itself, so a case sets it only to print
    // through a different report type.
    ModGlobal::ImprimirComprobante(l.tc, l.id, l.complemento,
        l.tcReporte.isEmpty() ? l.tc : l.tcReporte, l.orden, l.formula, l.formulas, l.destino,
        l.sinFiltroId, l.fecha, l.formulario, l.contable, l.unaCopia);
}

} // namespace testimpresion
