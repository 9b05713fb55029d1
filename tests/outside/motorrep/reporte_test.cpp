// The engine through its interface: templates of the supplies report, every export type read
// back by its reader, a saved report exported without the database, the printer, the
// preview window and the recording double.
#include "tests/outside/motorrep/motorrep_fixture.h"

#include "outside/motorrep/documento.h"
#include "outside/motorrep/exportar.h"
#include "outside/motorrep/plantilla.h"
#include "outside/motorrep/reporte.h"
#include "outside/motorrep/reporte_grabador.h"
#include "outside/motorrep/vista_previa.h"
#include "platform/ado/connection.h"
#include "platform/runtime/errorvb.h"
#include "platform/shell/shell.h"
#include "sample/demo_builder.h"
#include "tests/support/test_support.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

using namespace MotorRep;
using motorrep_test::MotorRepTest;
using testsupport::S;

namespace {

// Runs pdfinfo on the file, waits up to 60 s, and returns the number after the six-character
// "Pages:" prefix of the matching output line. For example, "Pages:          3" becomes "3" after
// mid(6) and trimmed(), so the result is 3. The result is -1 when no such line is printed, as when
// the tool is absent, times out or cannot read the file.
int paginasPdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), { pdf });
    p.waitForFinished(60000);
    for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (l.startsWith(QLatin1String("Pages:")))
            return l.mid(6).trimmed().toInt();
    return -1;
}

// Selection formula over the view aliased with "_1", keeping families from '01' to '0199' by text
// comparison, so '0101' falls inside. The printer test reuses it with "_1" removed so that it
// names V_MA_ARTICULOS.
const QString kRango
    = S("{V_MA_ARTICULOS_1.IdFamilia} >= '01'  AND {V_MA_ARTICULOS_1.IdFamilia} <= '0199' ");

// Exports the supplies template to PDF and checks the header texts, the page footer against the
// page count pdfinfo reports, and the total line against the number of rows read.
TEST_F(MotorRepTest, SuppliesTemplateToPdf)
{
    Documento doc = documento(QStringLiteral("InsumosPorRango.rpt"), kRango);
    ASSERT_GT(doc.filas.size(), 3);
    const QString pdf = ruta(QStringLiteral("insumos.pdf"));
    exportarDocumento(doc, TipoPdf, pdf);
    const QString t = testsupport::pdfText(pdf);
    EXPECT_TRUE(t.contains(S("Ferretería Demo S.A."))) << t.left(400).toStdString();
    EXPECT_TRUE(t.contains(S("Insumos por rango")));
    EXPECT_TRUE(t.contains(S("Descripción")));
    EXPECT_TRUE(t.contains(S("Familia 0101")));
    // If pdfinfo fails this is -1, and the footer check then fails instead of passing by chance.
    const int paginas = paginasPdf(pdf);
    EXPECT_TRUE(t.contains(S("Página 1 de %1").arg(paginas)));
    EXPECT_TRUE(t.contains(S("Total de insumos: %1").arg(doc.filas.size())));
    // Every selected article is in the PDF, at the start of a line.
    const int codigo = doc.indice({ "V_MA_ARTICULOS_1", "IdArticulo" });
    // The pattern needs a newline, optional spaces, the trimmed code and then a space, so a code
    // that only appears inside another word or number does not count.
    for (int i = 0; i < doc.filas.size(); ++i)
        EXPECT_TRUE(t.contains(QRegularExpression(
            QStringLiteral("\\n\\s*%1\\s").arg(doc.filas.fila(i).value(codigo).trimmed()))));
}

// Exports one selection as HTML, RTF and XLSX and inspects each file with a reader of that format.
TEST_F(MotorRepTest, EveryExportTypeOpensInItsReader)
{
    Documento doc = documento(QStringLiteral("ArticulosPorRango.rpt"),
        S("{V_MA_ARTICULOS.IdFamilia} >= '02'  AND {V_MA_ARTICULOS.IdFamilia} <= '0299' "));
    ASSERT_GT(doc.filas.size(), 0);
    // The first row's description is looked for in every output: HTML-escaped for the HTML and the
    // spreadsheet's XML, and in Latin-1 for the RTF.
    const QString primera
        = doc.filas.fila(0).value(doc.indice({ "V_MA_ARTICULOS", "Descripcion" }));

    const QString html = ruta(QStringLiteral("a.html"));
    exportarDocumento(doc, TipoHtml, html);
    const QString h = QString::fromUtf8(testsupport::readFile(html));
    EXPECT_TRUE(h.startsWith(QLatin1String("<!DOCTYPE html>")));
    EXPECT_TRUE(h.contains(primera.toHtmlEscaped()));
    EXPECT_TRUE(h.contains(S("<th class=\"d\">Stock</th>")));
    // One "<tr><td" per data row, so the header row must be written with <th> cells only for the
    // counts to match.
    EXPECT_EQ(h.count(QLatin1String("<tr><td")), doc.filas.size());

    const QString rtf = ruta(QStringLiteral("a.rtf"));
    exportarDocumento(doc, TipoRtf, rtf);
    const QByteArray r = testsupport::readFile(rtf);
    EXPECT_TRUE(r.startsWith("{\\rtf1\\ansi"));
    EXPECT_TRUE(r.trimmed().endsWith('}'));
    EXPECT_TRUE(r.contains(primera.toLatin1()));
    EXPECT_TRUE(r.contains("Descripci\\u243?n"));
    // There are more \row marks than data rows because the header adds at least one.
    EXPECT_GT(r.count("\\row"), doc.filas.size());

    // Type 25 keeps the caller's file name, ".xls" included.
    const QString xls = ruta(QStringLiteral("a.xls"));
    exportarDocumento(doc, TipoXlsx, xls);
    QProcess unzip;
    // zipfile's testzip returns None only when every member's CRC matches. The script prints
    // shared strings when present and then the first sheet, and it exits non-zero if the assertion
    // fails or the sheet is missing.
    unzip.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral(
                "import sys,zipfile;z=zipfile.ZipFile(sys.argv[1]);assert z.testzip() is None;"
                "print(z.read('xl/sharedStrings.xml').decode() if 'xl/sharedStrings.xml' in "
                "z.namelist() else '');"
                "print(z.read('xl/worksheets/sheet1.xml').decode())"),
            xls });
    unzip.waitForFinished(60000);
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardError().toStdString();
    const QString x = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(x.contains(primera.toHtmlEscaped())) << x.left(300).toStdString();
    // A cell reference in column H means the sheet holds at least eight columns.
    EXPECT_TRUE(x.contains(QLatin1String("<c r=\"H")));
    // No file named as the target plus ".tmp" may remain after the export.
    EXPECT_FALSE(QFile::exists(xls + QStringLiteral(".tmp")));
}

// Rows past the memory threshold move to a temporary file, which grows a page at a time here
// (its mapping moving as it grows): every cell reads back the same and the exports do not change
// by a byte.
TEST_F(MotorRepTest, RowsKeptInAFileReadAndExportTheSame)
{
    // These preconditions make sure that, under a 512-byte threshold, the file has to grow past
    // several 4096-byte pages.
    const Documento enMemoria = documento(QStringLiteral("ArticulosPorRango.rpt"));
    ASSERT_GT(enMemoria.filas.size(), 50);
    ASSERT_GT(enMemoria.filas.bytes(), 4 * 4096);
    ASSERT_FALSE(enMemoria.filas.enArchivo());
    // Both settings are made through static calls, so the guard puts back the 1 MB threshold and
    // the normal growth step; without it, later tests would keep their rows in files.
    Filas::setUmbralArchivo(512);
    AlmacenFilas::setTramoMinimo(true);
    const auto restaurar = qScopeGuard([] {
        Filas::setUmbralArchivo(qsizetype(1) << 20);
        AlmacenFilas::setTramoMinimo(false);
    });
    // The copy keeps the template and fields, while its rows are cleared and added again one by
    // one so that each row passes through agregar under the low threshold.
    Documento enArchivo = enMemoria;
    enArchivo.filas.limpiar();
    for (int i = 0; i < enMemoria.filas.size(); ++i)
        enArchivo.filas.agregar(enMemoria.filas.fila(i));
    ASSERT_TRUE(enArchivo.filas.enArchivo());
    // The byte count stays the same whether the rows sit in memory or in the file.
    EXPECT_EQ(enArchivo.filas.bytes(), enMemoria.filas.bytes());
    for (int i = 0; i < enMemoria.filas.size(); ++i) {
        ASSERT_EQ(enArchivo.filas.fila(i), enMemoria.filas.fila(i)) << i;
        for (int k = 0; k < enMemoria.campos.size(); ++k)
            ASSERT_EQ(enArchivo.filas.celda(i, k), enMemoria.filas.celda(i, k)) << i << ' ' << k;
    }
    // A copy that grows leaves the rows it was copied from as they were.
    Filas copia = enArchivo.filas;
    copia.agregar({ S("extra") });
    EXPECT_EQ(copia.size(), enArchivo.filas.size() + 1);
    EXPECT_EQ(enArchivo.filas.bytes(), enMemoria.filas.bytes());
    EXPECT_EQ(copia.fila(copia.size() - 2), enArchivo.filas.fila(enArchivo.filas.size() - 1));
    // The saved-report type (TipoReporte) is compared byte for byte too, not only the printable
    // formats.
    for (int tipo : { TipoHtml, TipoRtf, TipoReporte }) {
        const QString uno = ruta(QStringLiteral("memoria%1").arg(tipo));
        const QString otro = ruta(QStringLiteral("archivo%1").arg(tipo));
        exportarDocumento(enMemoria, tipo, uno);
        exportarDocumento(enArchivo, tipo, otro);
        EXPECT_EQ(testsupport::readFile(uno), testsupport::readFile(otro)) << tipo;
    }
}

TEST_F(MotorRepTest, SavedReportExportsWithoutTheDatabase)
{
    // Printed to a type-7 file the way the report form's e-mail action does.
    const QString guardado = ruta(QStringLiteral("143055.RPT"));
    // gReporte is one shared object, so the destination, properties and indicators set here stay
    // on it for the Imprimir call that follows.
    Reporte &r = gReporte();
    r.Destino(r.DestinoArchivo());
    r.AsignarPropiedad(QStringLiteral("PrintFileName"), guardado);
    r.AsignarPropiedad(QStringLiteral("PrintFileType"), 7);
    r.IndicadorD(true);
    r.IndicadorC(true);
    r.IndicadorB(true);
    // All four formulas are empty, and empty elements are skipped, so no formula is set.
    r.Formulas({ QString(), QString(), QString(), QString() }, 5);
    // The doubled quote in 'O''Brien Hnos.' must come out as one quote in the printed text, which
    // the PDF check below looks for.
    r.Imprimir(QStringLiteral("InsumosPorRango"), { QString() }, kRango,
        QString::fromLatin1(kConexion), rt::Variant(S("empresa = 'O''Brien Hnos.'")), QString(),
        QString(), QString(), QString(), QString(), QString(), QString());
    r.FinImpresion(20);
    ASSERT_TRUE(esDocumentoGuardado(guardado));

    // No database from here on.
    setBuscadorConexion(nullptr);
    const QString pdf = ruta(QStringLiteral("143055.PDF"));
    // Type 31 produces a PDF, which pdfText then reads back.
    exportarArchivo(guardado, pdf, 31);
    const QString t = testsupport::pdfText(pdf);
    EXPECT_TRUE(t.contains(S("O'Brien Hnos."))) << t.left(300).toStdString();
    EXPECT_TRUE(t.contains(S("Familia 0101")));
    // Each of these types must write more than 500 bytes from the saved file alone; 25 is the
    // spreadsheet type and 7 the saved-report type.
    for (int tipo : { 15, 22, 25, 7 }) {
        const QString otro = ruta(QStringLiteral("otro%1").arg(tipo));
        exportarArchivo(guardado, otro, tipo);
        EXPECT_GT(QFileInfo(otro).size(), 500) << tipo;
    }
    // A type the caller does not know (0) or any other number is an error and writes nothing.
    for (int tipo : { 0, 1, 30, -31 }) {
        const QString otro = ruta(QStringLiteral("desconocido%1").arg(tipo));
        EXPECT_EQ(testsupport::errorOf([&] { exportarArchivo(guardado, otro, tipo); }), 5) << tipo;
        EXPECT_FALSE(QFile::exists(otro)) << tipo;
    }

    // A damaged or foreign file is an error, not a crash.
    testsupport::writeFile(ruta(QStringLiteral("malo.RPT")), "MOTORREP-GUARDADO\nbasura");
    EXPECT_NE(
        testsupport::errorOf([&] { exportarArchivo(ruta(QStringLiteral("malo.RPT")), pdf, 31); }),
        0);
    // A missing file gives 53, the same number that non-regular files get in the next test.
    EXPECT_EQ(
        testsupport::errorOf([&] { exportarArchivo(ruta(QStringLiteral("no.RPT")), pdf, 31); }),
        53);
}

// A report file that is not a regular file is one that is not found: a FIFO (whose open would
// wait for a writer) or a device (read without end) is neither a saved report nor a template.
TEST_F(MotorRepTest, AReportFileThatIsNotARegularFileIsNotFound)
{
    const QString tubo = testsupport::makeFifo(ruta(QStringLiteral("tubo.RPT")));
    const QString pdf = ruta(QStringLiteral("tubo.pdf"));
    // The same four entry points are checked on the FIFO and on /dev/zero: none may take it as a
    // saved report, each raises 53, and no PDF appears.
    for (const QString &archivo : { tubo, QStringLiteral("/dev/zero") }) {
        SCOPED_TRACE(archivo.toStdString());
        const testsupport::FifoWatchdog guardia(tubo);
        EXPECT_FALSE(esDocumentoGuardado(archivo));
        EXPECT_EQ(testsupport::errorOf([&] { exportarArchivo(archivo, pdf, 31); }), 53);
        EXPECT_EQ(testsupport::errorOf([&] { abrirDocumento(archivo); }), 53);
        EXPECT_EQ(testsupport::errorOf([&] { leerArchivoPlantilla(archivo); }), 53);
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

// The e-mail destination without an export file writes its PDF into the program's private
// temporary folder, never into the shared one, and hands it to the mail program.
TEST_F(MotorRepTest, MailWithoutAFileWritesIntoThePrivateTemporaryFolder)
{
    // The shell double launches nothing: it records each detached start as the program followed by
    // its arguments and returns the made-up process id 4242.
    struct Arranques : testsupport::RecordingShell
    {
        QList<QStringList> llamadas;
        qint64 startDetached(
            const QString &programa, const QStringList &argumentos, shell::WindowStyle) override
        {
            llamadas << (QStringList { programa } + argumentos);
            return 4242;
        }
    } arranques;
    const shell::ScopedBackend guardia(&arranques);
    const QString privada = ruta(QStringLiteral("privada"));
    ASSERT_TRUE(QDir().mkpath(privada));
    // Any earlier copy in the shared temporary folder is removed first, so the check at the end
    // only sees a file written by this test.
    const QString compartida = QDir(shell::tempFolder()).filePath(S("ArticulosPorRango.pdf"));
    QFile::remove(compartida);
    const auto imprimir = [&] {
        Reporte &r = gReporte();
        r.Destino(r.DestinoCorreo());
        r.Imprimir(QStringLiteral("ArticulosPorRango"), {}, {}, QString::fromLatin1(kConexion));
    };

    // Without the program's folder there is nowhere to write it.
    EXPECT_EQ(testsupport::errorOf(imprimir), rt::err::PathNotFound);
    EXPECT_TRUE(arranques.llamadas.isEmpty());

    // setCarpetaTemporal takes a function that returns the folder. The guard sets it back to
    // nullptr so later tests have no private folder.
    setCarpetaTemporal([&] { return privada; });
    const auto deshacer = qScopeGuard([] { setCarpetaTemporal(nullptr); });
    imprimir();
    const QString pdf = QDir(privada).filePath(S("ArticulosPorRango.pdf"));
    EXPECT_TRUE(testsupport::pdfText(pdf).contains(S("Artículos"))) << pdf.toStdString();
    EXPECT_FALSE(QFile::exists(compartida));
    // Exactly one launch is expected: xdg-email with --attach and the PDF's full path.
    const QList<QStringList> esperado { { S("xdg-email"), S("--attach"), pdf } };
    EXPECT_EQ(arranques.llamadas, esperado);
}

// Without the mail program on the PATH the e-mail destination fails naming the program and the
// file, which stays where it was written.
TEST_F(MotorRepTest, MailWithoutTheMailProgramNamesItAndKeepsTheFile)
{
    // vacia becomes the whole PATH, an empty folder, so xdg-email cannot be found.
    const QString vacia = ruta(QStringLiteral("sin-programas"));
    const QString privada = ruta(QStringLiteral("privada"));
    ASSERT_TRUE(QDir().mkpath(vacia) && QDir().mkpath(privada));
    setCarpetaTemporal([&] { return privada; });
    const auto deshacer = qScopeGuard([] { setCarpetaTemporal(nullptr); });
    const QString pedido = ruta(QStringLiteral("pedido.html"));
    const QString propio = QDir(privada).filePath(S("ArticulosPorRango.pdf"));
    // In the first case the caller names an HTML file and that file is written. In the second,
    // with no name and an unknown type, the PDF goes into the private folder. Each error must name
    // the file that was written.
    const struct
    {
        QString archivo; // "PrintFileName"
        int tipo;
        QString escrito;
    } casos[] = {
        { pedido, TipoHtml, pedido },
        { QString(), TipoDesconocido, propio },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.escrito.toStdString());
        Reporte &r = gReporte();
        r.Destino(r.DestinoCorreo());
        r.AsignarPropiedad(QStringLiteral("PrintFileName"), c.archivo);
        r.AsignarPropiedad(QStringLiteral("PrintFileType"), c.tipo);
        // PATH is replaced only for one pass of the loop and restored when the pass ends.
        const testsupport::ScopedEnv path("PATH", vacia);
        try {
            r.Imprimir(QStringLiteral("ArticulosPorRango"), {}, {}, QString::fromLatin1(kConexion));
            // Reached only if Imprimir returns without throwing.
            ADD_FAILURE() << "no error";
        } catch (const ErrorVB &e) {
            EXPECT_EQ(e.number, rt::err::FileNotFound);
            EXPECT_TRUE(e.description.contains(S("programa de correo xdg-email")))
                << e.description.toStdString();
            EXPECT_TRUE(e.description.contains(c.escrito)) << e.description.toStdString();
        }
    }
    // Both files remain after the failed mail step; "TARUGO" is a word from the demo data.
    EXPECT_TRUE(testsupport::readFile(pedido).contains("TARUGO"));
    EXPECT_TRUE(testsupport::pdfText(propio).contains(S("Artículos")));
}

TEST_F(MotorRepTest, ImprimirErrorsNeverShowThePassword)
{
    Reporte &r = gReporte();
    r.Destino(r.DestinoArchivo());
    r.AsignarPropiedad(QStringLiteral("PrintFileName"), ruta(QStringLiteral("x.pdf")));
    // The type is given as the text "31" and is accepted like the number.
    r.AsignarPropiedad(QStringLiteral("PrintFileType"), QStringLiteral("31"));
    // The lambda returns the error number, or 0 when nothing is thrown; 0L gives both returns the
    // type of e.number. Every error description is checked for the password.
    const auto imprimir
        = [&](const QString &reporte, const QString &formula, const QString &conexion) {
              try {
                  r.Imprimir(reporte, { QString() }, formula, conexion);
              } catch (const ErrorVB &e) {
                  EXPECT_FALSE(e.description.contains(QLatin1String("Clave-9")))
                      << e.description.toStdString();
                  return e.number;
              }
              return 0L;
          };
    // An unknown report gives 53, an incomplete formula gives kErrorFormula, an unknown data
    // source gives any non-zero error, and the valid call writes a PDF of more than 1000 bytes.
    EXPECT_EQ(imprimir(QStringLiteral("NoExiste"), {}, QString::fromLatin1(kConexion)), 53);
    EXPECT_EQ(imprimir(QStringLiteral("InsumosPorRango.rpt"),
                  QStringLiteral("{V_MA_ARTICULOS_1.Stock} >"), QString::fromLatin1(kConexion)),
        kErrorFormula);
    EXPECT_NE(imprimir(QStringLiteral("InsumosPorRango.rpt"), {},
                  QStringLiteral("DSN=NoHayTal; UID=u; PWD=Clave-9")),
        0);
    EXPECT_EQ(
        imprimir(QStringLiteral("InsumosPorRango.rpt"), {}, QString::fromLatin1(kConexion)), 0);
    EXPECT_GT(QFileInfo(ruta(QStringLiteral("x.pdf"))).size(), 1000);
    // Export type 0 (a format the caller does not know) is an error, not a PDF.
    r.AsignarPropiedad(QStringLiteral("PrintFileName"), ruta(QStringLiteral("cero.pdf")));
    r.AsignarPropiedad(QStringLiteral("PrintFileType"), 0);
    EXPECT_EQ(
        imprimir(QStringLiteral("InsumosPorRango.rpt"), {}, QString::fromLatin1(kConexion)), 5);
    EXPECT_FALSE(QFile::exists(ruta(QStringLiteral("cero.pdf"))));
    // Assigning a property name the report does not have is error 5 as well.
    EXPECT_EQ(testsupport::errorOf([&] { r.AsignarPropiedad(QStringLiteral("Otra"), 1); }), 5);
}

// A database the program has no connection to is reached as an ODBC data source of that name
// (here the SQLite3 driver over the demo's file, through a private odbc.ini).
TEST_F(MotorRepTest, DsnWithoutAnOpenConnectionIsAnOdbcDataSource)
{
    // Builds the path of the demo's SQLite database in the fixture's folder; the DSN below points
    // at it.
    const QString base = carpeta() + QStringLiteral("/") + QString::fromLatin1(sample::kDataFolder)
        + QStringLiteral("/") + QString::fromLatin1(sample::kMainDatabase)
        + QStringLiteral(".sqlite");
    ASSERT_TRUE(QFile::exists(base));
    const QString ini = ruta(QStringLiteral("odbc"));
    QDir().mkpath(ini);
    // odbcinst.ini defines a driver named SQLite3, and odbc.ini a data source named "Deposito
    // Norte" over the demo file.
    testsupport::writeFile(ini + QStringLiteral("/odbcinst.ini"),
        "[SQLite3]\nDriver=libsqlite3odbc.so\nUsageCount=1\n");
    testsupport::writeFile(ini + QStringLiteral("/odbc.ini"),
        "[Deposito Norte]\nDriver=SQLite3\nDatabase=" + QFile::encodeName(base) + "\nNoCreat=1\n");
    // ODBCSYSINI and ODBCINI make unixODBC read these two files instead of the system ones, for
    // this test's scope only.
    testsupport::ScopedEnv sys("ODBCSYSINI", ini);
    testsupport::ScopedEnv usr("ODBCINI", ini + QStringLiteral("/odbc.ini"));
    // The extension path is cleared again by the guard so it does not carry over into other tests.
    ado::setSqliteExtensionPath(QStringLiteral(TERLAMO_SQLITE_EXT_PATH));
    const auto restaurar = qScopeGuard([] { ado::setSqliteExtensionPath(QString()); });

    const QString formula = S("{V_MA_ARTICULOS.IdFamilia} = '010101'");
    // The expected article codes for the formula; the rows read are sorted before comparing, so
    // their order is not checked.
    const QStringList esperadas = seleccionados(QStringLiteral("V_MA_ARTICULOS"), formula);
    ASSERT_FALSE(esperadas.isEmpty());
    Documento doc;
    // A minimal template written inline: one view and one detail column over IdArticulo, so each
    // row's first value is the code.
    doc.plantilla = leerPlantilla(
        S("[reporte]\nvista = V_MA_ARTICULOS\n[detalle]\ncolumna = {V_MA_ARTICULOS.IdArticulo} "
          "| Código | 20\n"));
    doc.campos = doc.plantilla.campos();
    leerTodo(S("DSN=Deposito Norte; UID=demo; PWD=Clave-9"), {}, formula, doc);
    QStringList leidas;
    for (int i = 0; i < doc.filas.size(); ++i)
        leidas << doc.filas.fila(i).value(0).trimmed();
    leidas.sort();
    EXPECT_EQ(leidas, esperadas);

    // A data source that does not exist is an error without the password.
    try {
        leerTodo(S("DSN=No Hay; UID=demo; PWD=Clave-9"), {}, {}, doc);
        ADD_FAILURE() << "no error";
    } catch (const ErrorVB &e) {
        EXPECT_FALSE(e.description.contains(QLatin1String("Clave-9")));
        EXPECT_TRUE(e.description.contains(QLatin1String("No Hay")));
    }
}

TEST_F(MotorRepTest, PrinterByNamePrintsToPdfWhenNotInstalled)
{
    const QString pdf = ruta(QStringLiteral("impresora.pdf"));
    Reporte &r = gReporte();
    r.Destino(r.DestinoImpresora());
    r.NombreImpresora(QStringLiteral("Deposito"));
    r.ControladorImpresora(QStringLiteral("Deposito"));
    r.PuertoImpresora(QStringLiteral("LPT1:"));
    // Without TERLAMO_IMPRESORA_PDF, printing to a printer that is not installed is an error.
    EXPECT_NE(testsupport::errorOf([&] {
        r.Imprimir(QStringLiteral("ArticulosPorRango"), {},
            QString(kRango).replace(QLatin1String("_1"), QString()),
            QString::fromLatin1(kConexion));
    }),
        0);
    testsupport::ScopedEnv env("TERLAMO_IMPRESORA_PDF", pdf);
    r.Imprimir(QStringLiteral("ArticulosPorRango"), { QStringLiteral("-{V_MA_ARTICULOS.Precio}") },
        QStringLiteral("{V_MA_ARTICULOS.IdFamilia} = '010101'"), QString::fromLatin1(kConexion));
    EXPECT_TRUE(testsupport::pdfText(pdf).contains(S("Artículos por rango")));
    EXPECT_TRUE(testsupport::dialogs().shown().isEmpty()); // every page, without asking
    // FinImpresion(30) clears the printer name, but the destination stays as it was set.
    r.FinImpresion(30);
    EXPECT_TRUE(r.estado().impresora.isEmpty());
    EXPECT_EQ(r.Destino(), r.DestinoImpresora());
}

TEST_F(MotorRepTest, PreviewOpensAndPages)
{
    Reporte &r = gReporte();
    r.Destino(0); // no destination chosen: the screen
    r.IndicadorB(true);
    r.Imprimir(QStringLiteral("ArticulosPorRango"), {}, {}, QString::fromLatin1(kConexion),
        rt::Variant(QStringLiteral("empresa = 'ACME'")));
    VistaPrevia *v = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<VistaPrevia *>(w))
            v = p;
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isVisible());
    // At least one page shows before layout is done. After waiting up to 20 s for the layout to
    // finish there are more than two pages, which the paging checks need.
    EXPECT_GE(v->paginas(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(v->maquetadoTerminado(), 20000);
    ASSERT_GT(v->paginas(), 2);
    v->irAPagina(1);
    EXPECT_EQ(v->paginaActual(), 1);
    // A page past the end is clamped to the last page.
    v->irAPagina(1000);
    EXPECT_EQ(v->paginaActual(), v->paginas() - 1);
    v->setZoom(1.5);
    v->irAPagina(0);
    // The search starts from page 0 and moves the current page to where "TARUGO" is found, which
    // is not the first page.
    EXPECT_TRUE(v->buscar(QStringLiteral("TARUGO")));
    EXPECT_GT(v->paginaActual(), 0);
    EXPECT_FALSE(v->buscar(QStringLiteral("no hay tal cosa")));
    const QString pdf = ruta(QStringLiteral("vista.pdf"));
    v->exportarA(pdf, TipoPdf);
    // The exported PDF has as many pages as the preview.
    EXPECT_EQ(paginasPdf(pdf), v->paginas());
    v->close();
    // Processes pending events so the closed window is handled before the next test starts.
    QTest::qWait(0);
}

// The type chosen in the export dialog decides the format; a name without its extension gets it.
TEST_F(MotorRepTest, PreviewExportsTheTypeChosenInTheDialog)
{
    // Built with a document but no data reader, so every row comes from the document itself.
    auto *v = new VistaPrevia(
        std::make_unique<Documento>(documento(QStringLiteral("ArticulosPorRango.rpt"))), nullptr,
        {});
    const auto cerrar = qScopeGuard([v] { v->close(); });
    // Finds the "Exportar" action among the window's children; if several match, the last one
    // wins.
    QAction *exportar = nullptr;
    for (QAction *a : v->findChildren<QAction *>())
        if (a->text() == QLatin1String("Exportar"))
            exportar = a;
    ASSERT_NE(exportar, nullptr);
    // The filter index counts from 1 in the order PDF, HTML, RTF, Excel, saved report. The chosen
    // filter decides the format even over a typed ".pdf", which gets ".xlsx" appended. ".htm"
    // counts as an HTML extension, and an upper-case ".PDF" is kept.
    const struct
    {
        int filtro;
        const char *escrito, *archivo;
        QByteArray comienzo;
    } casos[] = {
        { 4, "informe", "informe.xlsx", "PK" },
        { 4, "informe.pdf", "informe.pdf.xlsx", "PK" },
        { 1, "informe", "informe.pdf", "%PDF" },
        { 2, "pagina.htm", "pagina.htm", "<!DOCTYPE html>" },
        { 3, "texto", "texto.rtf", "{\\rtf1" },
        { 5, "guardado", "guardado.rpt", "MOTORREP-GUARDADO" },
        { 1, "mayusculas.PDF", "mayusculas.PDF", "%PDF" },
    };
    for (const auto &c : casos) {
        const QString carpeta = ruta(QStringLiteral("dialogo%1%2").arg(c.filtro).arg(c.escrito));
        ASSERT_TRUE(QDir().mkpath(carpeta));
        // Queues the dialog's answer: its expected title, the typed path and the filter index.
        // Each case gets its own folder so that entryList lists only the file written.
        testsupport::dialogs().expectSaveFile(QStringLiteral("Exportar reporte"),
            QDir(carpeta).filePath(QString::fromUtf8(c.escrito)), c.filtro);
        exportar->trigger();
        EXPECT_EQ(
            QDir(carpeta).entryList(QDir::Files), QStringList { QString::fromUtf8(c.archivo) })
            << c.escrito;
        EXPECT_TRUE(testsupport::readFile(QDir(carpeta).filePath(QString::fromUtf8(c.archivo)))
                        .startsWith(c.comienzo))
            << c.archivo;
    }
    // The filter string and starting index are checked on the options of the last dialog shown.
    const auto &mostrado = testsupport::dialogs().shown().last();
    EXPECT_EQ(mostrado.fileOptions.filter,
        S("PDF|*.pdf|HTML|*.html|RTF|*.rtf|Excel|*.xlsx|Reporte guardado|*.rpt"));
    EXPECT_EQ(mostrado.fileOptions.filterIndex, 1);
}

TEST_F(MotorRepTest, PreviewCanBeCancelled)
{
    // All rows are counted before they are cleared. The reader is built over the fixture's
    // connection with a query from the template and fields, and writes into *d, so the preview's
    // rows come only from it.
    Documento *doc = new Documento(documento(QStringLiteral("ArticulosPorRango.rpt")));
    const int todas = doc->filas.size();
    auto d = std::unique_ptr<Documento>(doc);
    auto lector = std::make_unique<LectorDatos>(
        conexion(), armarConsulta(d->plantilla, d->campos, {}, {}), *d);
    d->filas.limpiar();
    auto *v = new VistaPrevia(std::move(d), std::move(lector), {});
    // Cancelling right after construction stops the layout: it reports finished and has no more
    // than 200 pages.
    v->cancelar();
    EXPECT_TRUE(v->maquetadoTerminado());
    EXPECT_LE(v->paginas(), 200);
    EXPECT_GT(todas, 0);
    v->close();
}

TEST(Grabador, RecordsTheWholeInterface)
{
    // Installs the recording double as the global report; the static_cast holds because it was
    // just installed.
    setReporte(std::make_unique<ReporteGrabador>());
    auto &g = static_cast<ReporteGrabador &>(gReporte());
    g.Formulas({ QStringLiteral("a = '1'"), QString() }, 0);
    g.Destino(g.DestinoCorreo());
    g.NombreImpresora(QStringLiteral("P"));
    g.IndicadorA(true);
    // The next Imprimir throws this error, and that failed call is still recorded, which makes two
    // prints in all.
    g.errorAlImprimir = ErrorVB(20599, QStringLiteral("falla"));
    EXPECT_EQ(testsupport::errorOf([&] {
        g.Imprimir(QStringLiteral("R"), { QString() }, QStringLiteral("f"), QStringLiteral("c"));
    }),
        20599);
    g.Imprimir(QStringLiteral("R2"), {}, {}, {}, rt::Variant(QStringLiteral("x = 'y'")), {}, {},
        rt::Variant(QStringLiteral("Encabezado = 'ORIGINAL'")), {}, QStringLiteral("RP_CPTESER"));
    g.FinImpresion(30);
    ASSERT_EQ(g.impresiones.size(), 2);
    EXPECT_EQ(g.impresiones[1].estado.formulas, QStringList { QStringLiteral("a = '1'") });
    // The e-mail destination is recorded as 4.
    EXPECT_EQ(g.impresiones[1].estado.destino, 4);
    EXPECT_EQ(g.impresiones[1].estado.impresora, QStringLiteral("P"));
    EXPECT_EQ(g.llamadas.first(), QStringLiteral("Formulas([a = '1', ], 0)"));
    EXPECT_EQ(g.llamadas.last(), QStringLiteral("FinImpresion(30)"));
    // Missing Variant arguments are recorded as "<falta>", and the trailing text arguments are
    // grouped in brackets.
    EXPECT_TRUE(g.llamadas.contains(
        QStringLiteral("Imprimir(R2, [], , [x = 'y', <falta>, <falta>, Encabezado = 'ORIGINAL', "
                       "<falta>], [RP_CPTESER, , ])")));
    // FinImpresion clears the formulas; resetReporte then restores the normal report for later
    // tests.
    EXPECT_TRUE(g.estado().formulas.isEmpty());
    resetReporte();

    // Every call that exportarArchivo makes on the report-file object goes to the shared record,
    // in order: open, format, destination file, destination type, export.
    auto registro = std::make_shared<ReporteArchivoGrabador::Registro>();
    ReporteArchivoGrabador::instalar(registro);
    exportarArchivo(QStringLiteral("/x/a.RPT"), QStringLiteral("/x/a.PDF"), 31);
    EXPECT_EQ(registro->llamadas,
        (QStringList { QStringLiteral("Abrir(/x/a.RPT, 1)"),
            QStringLiteral("FormatoExportacion(31)"), QStringLiteral("ArchivoDestino(/x/a.PDF)"),
            QStringLiteral("TipoDestino(1)"), QStringLiteral("Exportar()") }));
    // Removes the recording factory installed above.
    setFabricaReporteArchivo(nullptr);
}

} // namespace

namespace {

// With count 0 every element is read and the empty ones are skipped. With count 2 only the first
// two are read, the second of which is empty, so "b = '2'" is dropped. Each call replaces the
// previous list rather than adding to it.
TEST(MotorRepFormulas, CountZeroReadsEveryElementAndSkipsTheEmptyOnes)
{
    MotorRep::Reporte r;
    r.Formulas(
        { QStringLiteral("a = '1'"), QString(), QStringLiteral("Condicion IVA= 'x'"), QString() },
        0);
    EXPECT_EQ(r.estado().formulas,
        (QStringList { QStringLiteral("a = '1'"), QStringLiteral("Condicion IVA= 'x'") }));
    r.Formulas({ QStringLiteral("a = '1'"), QString(), QStringLiteral("b = '2'") }, 2);
    EXPECT_EQ(r.estado().formulas, QStringList { QStringLiteral("a = '1'") });
}

} // namespace
