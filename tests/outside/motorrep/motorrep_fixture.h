// Fixture of the report engine tests: a small demo installation (built once per run) whose
// main database the engine reaches as the program's open connection "GESTION".
#pragma once

#include "outside/motorrep/datos.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace ado {
class Connection;
}

namespace motorrep_test {

class MotorRepTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The demo's program folder (templates of sample/programa copied in).
    QString carpeta() const;
    std::shared_ptr<ado::Connection> conexion() const;
    // IdArticulo (trimmed) of the rows a plain SQL condition selects from `vista`.
    QStringList esperados(const QString &vista, const QString &condicionSql) const;
    // IdArticulo (trimmed) of the rows a template over `vista` selects with `formula`.
    QStringList seleccionados(const QString &vista, const QString &formula) const;
    // A document of the shipped template `archivo` read with `formula`.
    MotorRep::Documento documento(const QString &archivo, const QString &formula = {}) const;
    // A path in the test's own temporary folder.
    QString ruta(const QString &nombre) const;

    static constexpr const char *kConexion = "DSN=GESTION; UID=demo; PWD=secreto";

private:
    QTemporaryDir m_tmp;
};

} // namespace motorrep_test
