// Test fixture of voucher printing: the demo installation with the voucher templates in its
// program folder, a known workstation, and one call of ImprimirComprobante with its 13
// arguments gathered in a struct.
#pragma once

#include "tests/db/db_fixture.h"
#include "tests/support/test_support.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace testimpresion {

using testsupport::S;

struct Llamada
{
    QString tc;
    QString id;
    QString complemento = QStringLiteral("0");
    QString tcReporte {}; // empty: the voucher type
    QStringList orden { QString() };
    QString formula {};
    QStringList formulas { QString() };
    std::int16_t destino = -1;
    bool sinFiltroId = false;
    QString fecha {};
    QString formulario {};
    bool contable = false;
    bool unaCopia = false;
};

class ImpresionTest : public testdb::DemoTest
{
protected:
    // Workstation CAJA1|juan (gSeccionPC "CAJA1|JUAN"), the templates of sample/programa in
    // the program folder, the report connection of the demo.
    void SetUp() override;
    void TearDown() override;

    QString programa(const QString &archivo);
    // Calls ImprimirComprobante; the by-reference arguments come back in `l`.
    void imprimir(Llamada &l);
    void imprimir(Llamada &&l) { imprimir(l); }
};

} // namespace testimpresion
