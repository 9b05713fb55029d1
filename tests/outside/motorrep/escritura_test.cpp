// Exports that cannot be written whole (the disk fills: a file-size limit stands in for it) are
// error 75 and leave the file that was there as it was, in every export type.
#include "tests/outside/motorrep/motorrep_fixture.h"

#include "outside/motorrep/exportar.h"
#include "outside/motorrep/reporte.h"
#include "platform/runtime/errorvb.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <csignal>
#include <sys/resource.h>

using namespace MotorRep;
using motorrep_test::MotorRepTest;

namespace {

// Files of this process cannot grow past `bytes` while it lives: a write beyond fails with
// EFBIG (SIGXFSZ ignored), as a write onto a full disk fails.
class LimiteArchivos
{
public:
    explicit LimiteArchivos(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previo);
        m_senal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = m_previo;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~LimiteArchivos()
    {
        setrlimit(RLIMIT_FSIZE, &m_previo);
        std::signal(SIGXFSZ, m_senal);
    }
    LimiteArchivos(const LimiteArchivos &) = delete;
    LimiteArchivos &operator=(const LimiteArchivos &) = delete;

private:
    rlimit m_previo {};
    void (*m_senal)(int) = nullptr;
};

TEST_F(MotorRepTest, ExportThatCannotBeWrittenWholeKeepsTheOldFile)
{
    const Documento doc = documento(QStringLiteral("ArticulosPorRango.rpt"));
    ASSERT_GT(doc.filas.size(), 100);
    const QByteArray antiguo = "el archivo de antes\n";
    for (const int tipo : { TipoReporte, TipoRtf, TipoHtml, TipoXlsx, TipoPdf }) {
        // Without a limit the export replaces the old file.
        const QString entero = ruta(QStringLiteral("entero%1").arg(tipo));
        testsupport::writeFile(entero, antiguo);
        exportarDocumento(doc, tipo, entero);
        const rlim_t tamano = rlim_t(QFileInfo(entero).size());
        ASSERT_GT(tamano, 4096u) << tipo;
        // With it, whatever byte is the first that cannot be written.
        for (const rlim_t limite :
            { rlim_t(0), rlim_t(10), rlim_t(4096), tamano / 2, tamano - 1 }) {
            const QString carpeta = ruta(QStringLiteral("lleno%1-%2").arg(tipo).arg(limite));
            ASSERT_TRUE(QDir().mkpath(carpeta));
            const QString destino = QDir(carpeta).filePath(QStringLiteral("reporte"));
            testsupport::writeFile(destino, antiguo);
            long error = 0;
            {
                const LimiteArchivos lleno(limite);
                error = testsupport::errorOf([&] { exportarDocumento(doc, tipo, destino); });
            }
            EXPECT_EQ(error, rt::err::PathFileAccess)
                << tipo << " " << limite << " " << QFileInfo(destino).size();
            EXPECT_EQ(testsupport::readFile(destino), antiguo) << tipo << " " << limite;
            EXPECT_EQ(QDir(carpeta).entryList(QDir::Files | QDir::Hidden),
                QStringList { QStringLiteral("reporte") })
                << tipo << " " << limite;
        }
    }
}

} // namespace
