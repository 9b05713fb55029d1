// The start-up's hand-over to the lookup class: connection text, mask file and the default
// masks when the file is missing.
#include "core/config.h"
#include "core/inicio.h"
#include "db/db_dll.h"
#include "lookup/lib_clscons3.h"
#include "platform/runtime/program_end.h"
#include "sample/demo_builder.h"
#include "tests/db/db_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh demo installation and a reset lookup object. The lookup's start-up
// hand-over is registered in SetUp and removed in TearDown.
class EntregaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_demo = std::make_unique<testdb::DemoInstallation>();
        resetConsulta();
        consultas::registrarEnInicio();
        // Ending the program throws ProgramEnded instead of leaving the process, so a failed
        // start-up can return to the test.
        rt::setEndProgramHook([](int code) { throw rt::ProgramEnded { code }; });
        // Reset so each test starts with the configuration marked unread.
        ModGlobal::gConfiguracionLeida = false;
    }
    void TearDown() override
    {
        rt::setEndProgramHook(nullptr);
        inicio::setEntregaConsultas(nullptr);
        resetConsulta();
        m_demo.reset();
        ModGlobal::gConfiguracionLeida = false;
    }
    QString mascaras() const
    {
        return QDir(m_demo->folder()).filePath(QStringLiteral("consultas.vlx"));
    }
    void iniciar() { ModGlobal::InicioSistema(false, sample::demoCommandLine(), QString(), 3); }

    std::unique_ptr<testdb::DemoInstallation> m_demo;
};

} // namespace

TEST_F(EntregaTest, HandsOverTheConnectionAndWritesTheDefaultMasksOnce)
{
    // Start-up must pass the connection text and the mask path to gConsulta, and write the default
    // mask file.
    iniciar();
    const Lib_ClsCons3 &c = gConsulta();
    EXPECT_EQ(c.gConnString, gDB().gConnString);
    EXPECT_TRUE(c.gUsarMascarasConsultas);
    EXPECT_EQ(QFileInfo(c.gRutaMascaraConsultas).fileName(), QStringLiteral("consultas.vlx"));
    EXPECT_EQ(QFileInfo(mascaras()).size(), 13222);
    // Created after the connection: the configuration's stock colours are read.
    EXPECT_EQ(c.StkNivel3.toString(), QStringLiteral("255"));
    EXPECT_EQ(c.MuestraStock, QStringLiteral("SI"));

    // A second start finds the file already there; the unchanged size shows it is not written
    // again.
    resetConsulta();
    iniciar();
    EXPECT_EQ(QFileInfo(mascaras()).size(), 13222);
}

TEST_F(EntregaTest, AFailedDefaultMaskFileIsReportedAndEndsTheStartUp)
{
    // A folder at the file's path makes writing the default masks fail.
    ASSERT_TRUE(QDir().mkpath(mascaras())); // a folder where the file should be
    // The queued box answers OK to the error that start-up shows about the failed write.
    testsupport::dialogs().expectMsgBoxContaining(
        QStringLiteral("Ha ocurrido el Siguiente Error (75)"),
        QStringLiteral(" - InicioSistema Aviso al operador!!! - 2 "), ui::OK);
    iniciar();
    // The connection is already open when the masks fail. Start-up stops before reading the
    // configuration or writing an access row.
    EXPECT_TRUE(gDB().gOpenFlag);
    EXPECT_TRUE(gConsulta().gUsarMascarasConsultas);
    // Neither the configuration nor the access row.
    EXPECT_FALSE(ModGlobal::gConfiguracionLeida);
    EXPECT_EQ(m_demo->scalar(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")).toLong(), 0);
}
