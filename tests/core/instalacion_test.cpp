// Installation settings read from Instalacion.ini in the program folder.
#include "core/instalacion.h"

#include "outside/koruval2/koruval2.h"
#include "platform/ado/connection_target.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/textfile.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Each test starts from an empty folder, checked valid in SetUp, and the Instalacion readers find
// their file there: the first test expects archivo() to be Instalacion.ini in carpeta's path.
class InstalacionTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(carpeta.isValid()); }
    // Replaces the whole of Instalacion.ini with the given text. A test that never calls it, like
    // AMissingFileGivesEmptyValues, reads with no file present.
    void escribir(const QString &texto)
    {
        rt::writeAllText(QDir(carpeta.path()).filePath(QStringLiteral("Instalacion.ini")), texto);
    }
    testsupport::ProgramFolder carpeta;
};

TEST_F(InstalacionTest, ReadsTheKeysAndDecryptsOnlyProtectedPasswords)
{
    // The clear text holds ";" and "," so that the readback shows a protected value is neither cut
    // as a comment nor split as a list.
    const QString protegida = gFunciones().Encriptar(QStringLiteral("s3cr;et,"));
    // The first line is a ";" comment with a non-ASCII letter. The blanks around "
    // BaseEstadisticas = ESTADISTICAS " must be trimmed from both the key and the value.
    escribir(QStringLiteral("; instalación de prueba\r\n[instalacion]\r\n"
                            " BaseEstadisticas = ESTADISTICAS \r\n"
                            "UsuarioEstadisticas=vx\r\n"
                            "ClaveEstadisticas=%1\r\n"
                            "UsuarioSupervisor=Supervisor\r\n"
                            "UsuarioPorDefecto=caja\r\n"
                            "ClavePorDefecto=texto plano\r\n")
                 .arg(protegida));
    EXPECT_EQ(
        Instalacion::archivo(), QDir(carpeta.path()).filePath(QStringLiteral("Instalacion.ini")));
    EXPECT_EQ(Instalacion::BaseEstadisticas(), QStringLiteral("ESTADISTICAS"));
    EXPECT_EQ(Instalacion::UsuarioEstadisticas(), QStringLiteral("vx"));
    EXPECT_EQ(Instalacion::ClaveEstadisticas(), QStringLiteral("s3cr;et,"));
    EXPECT_EQ(Instalacion::UsuarioSupervisor(), QStringLiteral("Supervisor"));
    EXPECT_EQ(Instalacion::UsuarioPorDefecto(), QStringLiteral("caja"));
    EXPECT_EQ(Instalacion::ClavePorDefecto(), QString()); // a password in clear is not accepted
}

TEST_F(InstalacionTest, ProgramListsAndRenamings)
{
    // Ventas has a doubled comma and a trailing one, and the Renombres entries each lack either
    // the ">" or one side of it. Only well-formed, trimmed items must survive.
    escribir(QStringLiteral("[Programas]\r\nVentas= VENTAS ,, Comandas,\r\n"
                            "Renombres=VENTAS2>VENTAS, roto, >X, Y>, COMANDAS_B > COMANDAS\r\n"));
    EXPECT_EQ(Instalacion::lista(Instalacion::Ventas),
        (QStringList { QStringLiteral("VENTAS"), QStringLiteral("Comandas") }));
    // The lookup ignores case: "comandas" matches "Comandas". A name that appears only as a
    // renaming source, like VENTAS2, is not in the list.
    EXPECT_TRUE(Instalacion::enLista(Instalacion::Ventas, QStringLiteral("comandas")));
    EXPECT_TRUE(Instalacion::enLista(Instalacion::Ventas, QStringLiteral("Ventas")));
    EXPECT_FALSE(Instalacion::enLista(Instalacion::Ventas, QStringLiteral("VENTAS2")));
    EXPECT_FALSE(Instalacion::enLista(Instalacion::Ventas, QString()));
    // A list whose key is absent from the section comes back empty, not as one empty item.
    EXPECT_TRUE(Instalacion::lista(Instalacion::ExentosDeposito).isEmpty());

    const auto pares = Instalacion::renombres();
    ASSERT_EQ(pares.size(), 2);
    EXPECT_EQ(pares[0], qMakePair(QStringLiteral("VENTAS2"), QStringLiteral("VENTAS")));
    EXPECT_EQ(pares[1], qMakePair(QStringLiteral("COMANDAS_B"), QStringLiteral("COMANDAS")));
}

TEST_F(InstalacionTest, AMissingFileGivesEmptyValues)
{
    EXPECT_EQ(Instalacion::BaseEstadisticas(), QString());
    EXPECT_EQ(Instalacion::ClaveEstadisticas(), QString());
    EXPECT_TRUE(Instalacion::lista(Instalacion::SinRegistro).isEmpty());
    EXPECT_TRUE(Instalacion::renombres().isEmpty());
}

// The data layer is given the servers and drivers of the one settings file, read as every
// other key is (Windows-1252, ";" comments), and sees a change at the next connection.
TEST_F(InstalacionTest, EnginesGoToTheDataLayerFromTheSettingsFile)
{
    // The commented OTRO line must be skipped, leaving two servers. The key "Demo" is found as
    // "demo", so server names are stored in lower case.
    rt::writeAllText(QDir(carpeta.path()).filePath(QStringLiteral("Instalacion.ini")),
        QStringLiteral("[Servidores]\r\n; OTRO=sqlite:x\r\n Demo = sqlite:datos \r\n"
                       "Año=sqlite:/srv/año\r\n[odbc]\r\nOracle=OracleODBC\r\n"));
    const ado::EngineSettings m = Instalacion::motores();
    EXPECT_EQ(m.servers.size(), 2);
    EXPECT_EQ(m.servers.value(QStringLiteral("demo")), QStringLiteral("sqlite:datos"));
    EXPECT_EQ(m.servers.value(testsupport::S("año")), testsupport::S("sqlite:/srv/año"));
    EXPECT_EQ(m.oracleDriver, QStringLiteral("OracleODBC"));
    EXPECT_EQ(m.sqlServerDriver, QString());

    // Once handed over, the data layer maps Server=DEMO to the embedded engine in the "datos"
    // folder under the program folder.
    Instalacion::entregarMotores();
    const QString texto = QStringLiteral("PROVIDER=SQLOLEDB;Server=DEMO;Database =GESTION;");
    const auto mapeado = ado::detail::resolveTarget(texto, {}, {}, {});
    EXPECT_EQ(mapeado.kind, ado::detail::Target::Kind::Embedded);
    EXPECT_EQ(mapeado.folder, QDir(carpeta.path()).filePath(QStringLiteral("datos")));
    // With DEMO gone from the file, the same connection text falls back to ODBC without calling
    // entregarMotores again.
    rt::writeAllText(QDir(carpeta.path()).filePath(QStringLiteral("Instalacion.ini")),
        QStringLiteral("[Servidores]\r\n"));
    EXPECT_EQ(ado::detail::resolveTarget(texto, {}, {}, {}).kind, ado::detail::Target::Kind::Odbc);
    EXPECT_TRUE(Instalacion::motores().servers.isEmpty());
}

} // namespace
