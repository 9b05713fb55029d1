// The shared e-mail routines: temporary file names, the style sheet, HTML bodies and colours.
#include "report/email_aux.h"

#include "core/routines.h"
#include "outside/motorrep/reporte_grabador.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/textfile.h"
#include "tests/db/db_fixture.h"
#include "tests/report/report_test_util.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>

namespace {

using testsupport::dialogs;
using testsupport::ScopedEnv;

// Fixes the clock at 14:30:55 so names built from the time of day are predictable. Each test gets
// its own temporary folder, deleted with the fixture.
class ArchivoTemporalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rt::setClock([] { return QDateTime(QDate(2024, 5, 2), QTime(14, 30, 55)); });
    }
    QTemporaryDir tmp;
};

TEST_F(ArchivoTemporalTest, NamesByTheTimeOfDayAndNeverTakesAPathTwice)
{
    // TEMP holds a value that is not the test folder, yet CarpetaTemporal must still land inside
    // the folder TMP names.
    ScopedEnv temp("TEMP", "x");
    ScopedEnv dir("TMP", tmp.path());
    const QString carpeta = ModGlobal::CarpetaTemporal();
    EXPECT_TRUE(carpeta.startsWith(tmp.path()));

    QString ext = QStringLiteral("PDF");
    // The extension is passed by reference; "PDF" comes back with a leading dot added, as the next
    // check shows.
    const QString primero = eMailAux::ArchivoTemporal(QString(), ext);
    EXPECT_EQ(ext, QStringLiteral(".PDF"));
    // 14:30:55 becomes the name 143055, placed in the temporary folder.
    EXPECT_EQ(primero, carpeta + QStringLiteral("143055.PDF"));
    testsupport::writeFile(primero, "datos del primero");

    // The same second: a fresh path, the first caller's file is left alone.
    const QString segundo = eMailAux::ArchivoTemporal(QString(), ext);
    // A second call in the same second appends _1 rather than reusing the taken name.
    EXPECT_EQ(segundo, carpeta + QStringLiteral("143055_1.PDF"));
    EXPECT_EQ(testsupport::readFile(primero), QByteArray("datos del primero"));

    // A named file replaces an earlier one of that name.
    QString rpt = QStringLiteral(".RPT");
    const QString nombrado = eMailAux::ArchivoTemporal(QStringLiteral("informe"), rpt);
    EXPECT_EQ(nombrado, carpeta + QStringLiteral("informe.RPT"));
    testsupport::writeFile(nombrado, "x");
    // Asking again for a named file returns the same path and deletes what was written there, so
    // the caller starts with no file.
    EXPECT_EQ(eMailAux::ArchivoTemporal(QStringLiteral("informe"), rpt), nombrado);
    EXPECT_FALSE(QFileInfo::exists(nombrado));
}

TEST_F(ArchivoTemporalTest, FolderFollowsTempAndTmp)
{
    {
        // With TEMP empty, the folder does not come from TMP even though TMP names the test
        // folder.
        ScopedEnv temp("TEMP", QByteArray());
        ScopedEnv dir("TMP", tmp.path());
        QString ext = QStringLiteral(".RPT");
        EXPECT_FALSE(eMailAux::ArchivoTemporal(QString(), ext).startsWith(tmp.path()));
    }
    ScopedEnv temp("TEMP", "c");
    // With TEMP set, TMP's surrounding spaces are dropped and a separator follows the folder,
    // hence the check for tmp.path() plus "/".
    ScopedEnv dir("TMP", QStringLiteral("  ") + tmp.path() + QStringLiteral(" "));
    QString ext = QStringLiteral(".RPT");
    EXPECT_TRUE(
        eMailAux::ArchivoTemporal(QString(), ext).startsWith(tmp.path() + QStringLiteral("/")));
}

TEST(eMailAux, TextoAHtmlAndColorHtml)
{
    // TextoAHtml rewrites its argument in place: CRLF becomes <BR> followed by a newline. The
    // return value wraps that rewritten text in HTML and BODY tags.
    QString cuerpo = QStringLiteral("Hola\r\nChau");
    EXPECT_EQ(
        eMailAux::TextoAHtml(cuerpo), QStringLiteral("<HTML><BODY>Hola<BR>\nChau</BODY></HTML>"));
    EXPECT_EQ(cuerpo, QStringLiteral("Hola<BR>\nChau"));

    // Numbers are read with red in the low byte: 255 is #FF0000, 65280 (0xFF00) is green, and
    // 16711680 (0xFF0000) is blue. 1193046 is 0x123456 and comes out #563412. -16777216 is
    // 0xFF000000, whose low three bytes are zero, so it gives #000000.
    const QList<QPair<const char *, const char *>> colores = { { "255", "#FF0000" },
        { "65280", "#00FF00" }, { "16711680", "#0000FF" }, { "0", "#000000" },
        { "16777215", "#FFFFFF" }, { "1193046", "#563412" }, { "-16777216", "#000000" } };
    for (const auto &[n, html] : colores)
        EXPECT_EQ(eMailAux::ColorHtml(QString::fromLatin1(n)), QString::fromLatin1(html)) << n;
    // Text that is not a number raises error 13.
    EXPECT_EQ(testsupport::errorOf([] { eMailAux::ColorHtml(QStringLiteral("rojo")); }), 13);
}

class EstilosTest : public testdb::DemoTest
{
};

TEST_F(EstilosTest, StyleSheetMatchesTheReferenceByteForByte)
{
    QTemporaryDir dir;
    // The table is emptied so the sheet reflects only the three rows inserted next: a code padded
    // with spaces, a NULL colour, and 16776960 (0xFFFF00).
    demo().execute(QStringLiteral("DELETE FROM ta_clasificaciones"));
    demo().execute(QStringLiteral("INSERT INTO ta_clasificaciones VALUES ('  A ', 'ALTA', 255)"));
    demo().execute(QStringLiteral("INSERT INTO ta_clasificaciones VALUES ('B', 'BAJA', NULL)"));
    demo().execute(
        QStringLiteral("INSERT INTO ta_clasificaciones VALUES ('C', 'MEDIA', 16776960)"));
    // The generated file is compared byte for byte with the stored reference sheet.
    eMailAux::GenerarEstilosCSS(dir.path());
    const QByteArray css
        = testsupport::readFile(dir.path() + QStringLiteral("/Style_DovoVIVE.css"));
    EXPECT_EQ(css,
        testsupport::readFile(
            testsupport::fixturePath(QStringLiteral("report/Style_DovoVIVE.css"))));

    // No colour at all: only the fixed lines.
    demo().execute(QStringLiteral("DELETE FROM ta_clasificaciones"));
    // A folder given with a trailing slash still writes the same file.
    eMailAux::GenerarEstilosCSS(dir.path() + QStringLiteral("/"));
    const QByteArray fija
        = testsupport::readFile(dir.path() + QStringLiteral("/Style_DovoVIVE.css"));
    // With no classifications, only the 33 fixed CRLF-terminated lines remain and no
    // TableRowClasificacion rule is written.
    EXPECT_EQ(fija.count("\r\n"), 33);
    EXPECT_FALSE(fija.contains("TableRowClasificacion"));
}

// A link planted under the style sheet's name is replaced, and what it pointed to is untouched.
TEST_F(EstilosTest, StyleSheetNeverWritesThroughALink)
{
    QTemporaryDir dir;
    const QString victima = testsupport::writeFile(dir.filePath(QStringLiteral("victima")), "x");
    const QString css = dir.filePath(QStringLiteral("Style_DovoVIVE.css"));
    // ASSERT stops the test where a link cannot be created.
    ASSERT_TRUE(QFile::link(victima, css));
    eMailAux::GenerarEstilosCSS(dir.path());
    EXPECT_EQ(testsupport::readFile(victima), QByteArray("x"));
    // After the call the path holds a regular file with the sheet's header, and the linked file
    // still reads "x".
    EXPECT_FALSE(QFileInfo(css).isSymLink());
    EXPECT_TRUE(testsupport::readFile(css).startsWith("/* Control de Diferencias"));
}

} // namespace

namespace {

// Installs a recording writer, so each export step is logged as a call string in registro instead
// of running the report engine. TearDown clears the factory, which the broken-report test relies
// on to reach the real engine.
class ExportarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registro = std::make_shared<MotorRep::ReporteArchivoGrabador::Registro>();
        MotorRep::ReporteArchivoGrabador::instalar(registro);
        // The report file holds the bytes "RPT", not a saved report; this matters only where the
        // real engine reads it.
        reporte = testsupport::writeFile(dir.path() + QStringLiteral("/143055.RPT"), "RPT");
        destino = dir.path() + QStringLiteral("/143055.PDF");
    }
    void TearDown() override { MotorRep::setFabricaReporteArchivo(nullptr); }
    QTemporaryDir dir;
    std::shared_ptr<MotorRep::ReporteArchivoGrabador::Registro> registro;
    QString reporte;
    QString destino;
};

TEST_F(ExportarTest, ExportsThroughTheRuntimeAndSkipsFailuresSilently)
{
    eMailAux::ExportarReporte(reporte, destino, 31);
    // With format 31, the steps are logged in this order: open with 1, format, destination file,
    // destination type 1, then Exportar.
    EXPECT_EQ(registro->llamadas,
        (QStringList { QStringLiteral("Abrir(") + reporte + QStringLiteral(", 1)"),
            QStringLiteral("FormatoExportacion(31)"),
            QStringLiteral("ArchivoDestino(") + destino + QStringLiteral(")"),
            QStringLiteral("TipoDestino(1)"), QStringLiteral("Exportar()") }));

    registro->llamadas.clear();
    registro->errorAlAbrir = ErrorVB(13, QStringLiteral("No es un reporte"));
    eMailAux::ExportarReporte(reporte, destino, 31);
    EXPECT_EQ(registro->llamadas.size(), 5); // the failed step is skipped, the others run

    registro->llamadas.clear();
    // A missing report shows its path after CRLF, is answered with 1, records no step, and uses
    // style 64.
    dialogs().expectMsgBox(
        QStringLiteral("No se encontró el Reporte: \r\n") + dir.path() + QStringLiteral("/no.RPT"),
        QStringLiteral("Aviso al Operador!!!"), 1);
    eMailAux::ExportarReporte(dir.path() + QStringLiteral("/no.RPT"), destino, 31);
    EXPECT_TRUE(registro->llamadas.isEmpty());
    EXPECT_EQ(dialogs().shown().last().style, 64);
}

// Only a file that the call itself created and left incomplete goes; what stood under Destino
// before the call stays, and a complete export stays whatever step was skipped on the way.
TEST_F(ExportarTest, AFailedExportRemovesOnlyTheFileItCreated)
{
    // Worked example from the "export left, earlier file" case: Destino holds "anterior", Exportar
    // writes "salida" and then fails once, and answer 3 leaves. The file stays, holding "salida",
    // because it existed before the call. In "export left, file created" the same steps remove it.
    struct Caso
    {
        const char *nombre;
        bool preguntando; // ExportarArchivo, else ExportarReporte
        std::optional<QByteArray> antes; // the file under Destino before the call
        bool falta; // the report file is missing
        bool fallaAbrir;
        int fallasExportar; // Exportar writes, then fails this many times
        QList<int> respuestas; // ExportarArchivo's answers, in order
        std::optional<QByteArray> despues;
    };
    const QByteArray salida("salida");
    const QByteArray anterior("anterior");
    const QList<Caso> casos = {
        { "complete", false, std::nullopt, false, false, 0, {}, salida },
        { "complete into the reserved file", false, "", false, false, 0, {}, salida },
        { "missing report, earlier file", false, anterior, true, false, 0, {}, anterior },
        { "missing report, reserved file", true, "", true, false, 0, {}, "" },
        { "missing report, no file", false, std::nullopt, true, false, 0, {}, std::nullopt },
        { "open skipped, export written", false, std::nullopt, false, true, 0, {}, salida },
        { "open ignored, export written", true, "", false, true, 0, { 5 }, salida },
        { "export retried", true, std::nullopt, false, false, 1, { 4 }, salida },
        { "export failed, file created", false, std::nullopt, false, false, 1, {}, std::nullopt },
        { "export ignored, file created", true, std::nullopt, false, false, 1, { 5 },
            std::nullopt },
        { "export left, file created", true, std::nullopt, false, false, 1, { 3 }, std::nullopt },
        { "export left, earlier file", true, anterior, false, false, 1, { 3 }, salida },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Destino is reset each round so one case's file cannot leak into the next.
        QFile::remove(destino);
        if (c.antes)
            testsupport::writeFile(destino, *c.antes);
        registro->errorAlAbrir.reset();
        if (c.fallaAbrir)
            registro->errorAlAbrir = ErrorVB(13, QStringLiteral("No es un reporte"));
        int fallas = c.fallasExportar;
        // Output is written before any throw, so a failed export always leaves a partial file.
        // fallas counts down, so with 1 the first Exportar throws and a retry succeeds.
        registro->alExportar = [&](const QString &, const QString &d, int) {
            testsupport::writeFile(d, salida);
            if (fallas-- > 0)
                throw ErrorVB(61, QStringLiteral("Disco lleno"));
        };
        const QString rpt = c.falta ? dir.path() + QStringLiteral("/no.RPT") : reporte;
        if (c.falta)
            dialogs().expectMsgBoxContaining(QStringLiteral("No se encontró el Reporte"),
                QStringLiteral("Aviso al Operador!!!"), 1);
        // Answers are queued in call order: 4 retries, 5 goes on past the failed step, and 3
        // leaves, as the cases' outcomes show.
        for (int respuesta : c.respuestas)
            dialogs().expectMsgBoxContaining(QStringLiteral("al intentar exportar el Archivo"),
                QStringLiteral("ExportarArchivo"), respuesta);
        if (c.preguntando)
            eMailAux::ExportarArchivo(rpt, destino, 31);
        else
            eMailAux::ExportarReporte(rpt, destino, 31);
        // The file must exist exactly when the case gives expected content, and then hold that
        // content.
        EXPECT_EQ(QFileInfo::exists(destino), c.despues.has_value());
        if (c.despues) {
            EXPECT_EQ(testsupport::readFile(destino), *c.despues);
        }
    }
}

// The engine writes its file whole or not at all: a broken report leaves the file that
// ArchivoTemporal reserved empty (the sender refuses it and removes it when it closes), and a
// path nobody reserved without a file.
TEST_F(ExportarTest, ARealExportOfABrokenReportWritesNothing)
{
    // Clearing the factory makes this export run through the real engine.
    MotorRep::setFabricaReporteArchivo(nullptr);
    QString extension = QStringLiteral("PDF");
    // ArchivoTemporal reserves the path by creating the file, which the ASSERT confirms.
    const QString pdf = eMailAux::ArchivoTemporal(QString(), extension);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    eMailAux::ExportarReporte(reporte, pdf, 31); // "RPT" is no saved report
    EXPECT_TRUE(QFileInfo::exists(pdf));
    EXPECT_EQ(QFileInfo(pdf).size(), 0);
    eMailAux::ExportarReporte(reporte, destino, 31);
    EXPECT_FALSE(QFileInfo::exists(destino));
}

TEST_F(ExportarTest, ExportarArchivoAsksToRetrySkipOrLeave)
{
    // The message is the fixed sentence followed by the error number and its description.
    const QString titulo = QStringLiteral("ExportarArchivo");
    const QString texto = QStringLiteral(
        "Ha ocurrido el siguiente error al intentar exportar el Archivo 57 Error de disco");
    registro->errorAlExportar = ErrorVB(57, QStringLiteral("Error de disco"));
    // Answering 4 retries, so Exportar is logged twice; the box uses style 2 + 32.
    dialogs().expectMsgBox(texto, titulo, 4);
    eMailAux::ExportarArchivo(reporte, destino, 31);
    EXPECT_EQ(registro->llamadas.count(QStringLiteral("Exportar()")), 2);
    EXPECT_EQ(dialogs().shown().last().style, 2 + 32);

    registro->llamadas.clear();
    registro->errorAlAbrir = ErrorVB(57, QStringLiteral("Error de disco"));
    // With the open failing and answer 3, the call stops after Abrir, leaving one logged step.
    dialogs().expectMsgBox(texto, titulo, 3);
    eMailAux::ExportarArchivo(reporte, destino, 31);
    EXPECT_EQ(registro->llamadas.size(), 1); // left after the failed open
}

} // namespace
