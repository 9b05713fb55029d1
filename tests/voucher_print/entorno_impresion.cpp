/*
 * Sets the process up for printing vouchers through the report engine and takes it back down.
 * prepararImpresion sets the workstation and report connection text, copies the sample templates
 * and points the engine at the program folder. motorSobreGDB makes the engine read through gDB's
 * connection, and deshacerImpresion clears all of it, so tests call it when they finish.
 */
#include "tests/voucher_print/entorno_impresion.h"

#include "core/inicio.h"
#include "db/db_dll.h"
#include "outside/motorrep/reporte.h"
#include "platform/ado/connection.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

namespace testimpresion {

void prepararImpresion(const QString &programa)
{
    testsupport::shell().machine = QStringLiteral("CAJA1");
    testsupport::shell().user = QStringLiteral("juan");
    // The upper-case form of machine "|" user.
    ModGlobal::gSeccionPC = QStringLiteral("CAJA1|JUAN");
    ModGlobal::gStrConexionReportes = QStringLiteral("DSN=GESTION; UID=demo; PWD=");
    const QDir fuente(testsupport::sourceDir() + QStringLiteral("/sample/programa"));
    const QDir destino(programa);
    // QFile::copy does not overwrite, so a template already in the program folder is kept.
    for (const QString &f :
        fuente.entryList({ QStringLiteral("*.rpt"), QStringLiteral("*.RPT") }, QDir::Files))
        QFile::copy(fuente.filePath(f), destino.filePath(f));
    // The engine's program folder is given with a closing slash.
    gReporte().RutaAplicacion(programa + QLatin1Char('/'));
}

void motorSobreGDB()
{
    // Every connection text the engine looks up gets gDB's connection.
    MotorRep::setBuscadorConexion(
        [](const QString &) -> std::shared_ptr<ado::Connection> { return gDB().gCnn.ptr(); });
}

void deshacerImpresion()
{
    // No lookup; the engine gets a fresh report.
    MotorRep::setBuscadorConexion(nullptr);
    resetReporte();
    ModGlobal::gSeccionPC.clear();
    ModGlobal::gStrConexionReportes.clear();
}

} // namespace testimpresion
