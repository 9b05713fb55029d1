// The voucher templates shipped in sample/programa: each one reads and declares the formulas
// that the voucher print hands over.
#include "outside/motorrep/plantilla.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Loads every .rpt template found under sample/programa, a folder built from
// testsupport::sourceDir(), through MotorRep::leerArchivoPlantilla and checks that each has a
// non-empty vista and titulo. It then rereads two named templates and checks that each declares a
// given list of formula names. Extra formulas in a template are allowed, so only missing ones
// fail.
QDir programa()
{
    return QDir(testsupport::sourceDir() + QStringLiteral("/sample/programa"));
}

TEST(PlantillasComprobantes, EveryTemplateReadsAndDeclaresItsFormulas)
{
    // Both spellings of the extension are listed because the match is case-sensitive on the
    // filesystem. Sorting by name keeps the trace order stable between runs.
    const QStringList plantillas = programa().entryList(
        { QStringLiteral("*.rpt"), QStringLiteral("*.RPT") }, QDir::Files, QDir::Name);
    // A floor of 20 keeps an empty or moved folder from passing, since the loop below would then
    // check nothing.
    ASSERT_GE(plantillas.size(), 20);
    for (const QString &archivo : plantillas) {
        SCOPED_TRACE(archivo.toStdString());
        const MotorRep::Plantilla p = MotorRep::leerArchivoPlantilla(programa().filePath(archivo));
        EXPECT_FALSE(p.vista.isEmpty());
        EXPECT_FALSE(p.titulo.isEmpty());
    }
    const struct
    {
        const char *archivo;
        QStringList formulas;
    } casos[] = {
        { "Factura.rpt",
            { "nombreempresa", "direccion", "localidad", "codigopostal", "telefono",
                "condicion iva", "cuit", "encabezado", "piedepagina" } },
        { "eFC-A.RPT",
            { "nombreempresa", "localidad", "direccion", "encabezado", "codigopostal",
                "piedepagina" } },
    };
    for (const auto &c : casos) {
        const MotorRep::Plantilla p
            = MotorRep::leerArchivoPlantilla(programa().filePath(QLatin1String(c.archivo)));
        // A failed check names both the file and the missing formula.
        for (const QString &f : c.formulas)
            EXPECT_TRUE(p.formulas.contains(f)) << c.archivo << " " << f.toStdString();
    }
}

} // namespace
