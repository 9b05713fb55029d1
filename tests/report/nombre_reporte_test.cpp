// Report file resolution on the demo database's TA_REPORTES and real files in the program
// folder: plain and per-workstation rows, copies, fall-backs, missing files, voucher forms.
#include "report/nombre_reporte.h"

#include "outside/koruval2/koruval2.h"
#include "platform/runtime/environment.h"
#include "tests/db/db_fixture.h"
#include "tests/report/report_test_util.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using testsupport::dialogs;
using testsupport::S;

// Title that every missing-file warning in these cases must carry; each expectMsgBox below pairs
// it with the exact message text.
const QString kAviso = QStringLiteral("Aviso al Operador");

// Runs each case on a fresh demo database, where NombreReporte reads TA_REPORTES and looks for the
// files it names in the program folder.
class NombreReporteTest : public testdb::DemoTest
{
protected:
    void SetUp() override
    {
        DemoTest::SetUp();
        // The workstation key NombreReporte builds comes from these two values: after a call,
        // "Terlamo1" comes back as "Caja-1|Ana|Terlamo1", so they must be set before any case
        // runs.
        testsupport::shell().machine = QStringLiteral("Caja-1");
        testsupport::shell().user = QStringLiteral("Ana");
        // The cases write the voucher rows they need; the demo's own are left out.
        demo().execute(QStringLiteral("DELETE FROM TA_REPORTES WHERE NOMBRE NOT LIKE 'Terlamo%'"));
    }

    // Ends in a slash, so report names are appended directly, as in carpeta() + "Lista.rpt", both
    // for the files written and for the fall-back paths expected.
    QString carpeta() const { return rt::appPath() + QStringLiteral("/"); }
    // A report file in the program folder (or at an absolute path).
    QString archivo(const QString &nombre)
    {
        // A name starting with '/' is used as it stands, so a case can place a form outside the
        // program folder, such as in a QTemporaryDir or the e-invoice forms folder.
        const QString ruta = nombre.startsWith(QLatin1Char('/')) ? nombre : carpeta() + nombre;
        // The file content does not matter to these cases; the returned path is what the resolver
        // is expected to give back.
        return testsupport::writeFile(ruta, "RPT");
    }
    // Adds one TA_REPORTES row; the cells fill Archivo, Archivo2, Archivo3 and Archivo4 in order,
    // and a null QString becomes SQL NULL rather than an empty literal.
    void fila(const QString &nombre, const QStringList &celdas)
    {
        QStringList valores;
        for (const QString &c : celdas)
            valores << (c.isNull() ? QStringLiteral("NULL")
                                   : QStringLiteral("'") + c + QStringLiteral("'"));
        // Pads the row to four cells so the INSERT always lists five values; { "Uno" } becomes
        // 'Uno', NULL, NULL, NULL.
        while (valores.size() < 4)
            valores << QStringLiteral("NULL");
        demo().execute(
            QStringLiteral("INSERT INTO TA_REPORTES (NOMBRE, Archivo, Archivo2, Archivo3, "
                           "Archivo4) VALUES ('")
            + nombre + QStringLiteral("', ") + valores.join(QStringLiteral(", "))
            + QStringLiteral(")"));
    }
    // The full warning text for a missing file: the path that was looked for, the report name in
    // parentheses, the advice, and the form used in its place, which is always carpeta() + nombre
    // + ".rpt".
    QString faltante(const QString &archivo, const QString &nombre)
    {
        return QStringLiteral("No se encuentra el Archivo ") + archivo + QStringLiteral(" (")
            + nombre + QStringLiteral(")") + S(" por favor verifique la configuración de Reportes")
            + QStringLiteral("\r\n Se tomara en su lugar el formulario ") + carpeta() + nombre
            + QStringLiteral(".rpt");
    }
};

// The demo's Terlamo1 and Terlamo2 rows are the only ones SetUp keeps; they point at the two
// templates written here.
TEST_F(NombreReporteTest, DemoRowsGiveTheTemplatesOfTheProgramFolder)
{
    const QString insumos = archivo(QStringLiteral("InsumosPorRango.rpt"));
    const QString articulos = archivo(QStringLiteral("ArticulosPorRango.rpt"));
    QString nombre = QStringLiteral("Terlamo1");
    EXPECT_EQ(ModGlobal::NombreReporte(nombre, QString()), insumos);
    // The name is an in/out parameter: NombreReporte leaves the workstation-prefixed key in it.
    EXPECT_EQ(nombre, QStringLiteral("Caja-1|Ana|Terlamo1"));
    nombre = QStringLiteral("Terlamo2");
    EXPECT_EQ(ModGlobal::NombreReporte(nombre, QString()), articulos);
}

TEST_F(NombreReporteTest, NoRowTakesTheReportsOwnFileOrReportsItMissing)
{
    // This also removes the demo's Terlamo rows, so Terlamo1 has no row at all.
    demo().execute(QStringLiteral("DELETE FROM TA_REPORTES"));
    QString nombre = QStringLiteral("Terlamo1");
    const QString propio = archivo(QStringLiteral("Terlamo1.rpt"));
    // With no row, the result is the report's own file in the program folder.
    EXPECT_EQ(ModGlobal::NombreReporte(nombre, QString()), propio);
    QFile::remove(propio);

    // Once that file is gone, the warning names the folder followed by only ".rpt", with no report
    // name before the extension, and offers Terlamo1.rpt in its place.
    dialogs().expectMsgBox(
        faltante(carpeta() + QStringLiteral(".rpt"), QStringLiteral("Terlamo1")), kAviso, 1);
    // Reset, because the previous call rewrote the name to its prefixed key.
    nombre = QStringLiteral("Terlamo1");
    // The fall-back path is returned even though the file no longer exists.
    EXPECT_EQ(ModGlobal::NombreReporte(nombre, QString()), propio);
    // The first box shown must use style 16.
    EXPECT_EQ(dialogs().shown().at(0).style, 16);
}

TEST_F(NombreReporteTest, CopiesOfWorkstationAndPlainRows)
{
    const QString propio = archivo(QStringLiteral("Lista.rpt"));
    const QString uno = archivo(QStringLiteral("Uno.rpt"));
    const QString dos = archivo(QStringLiteral("Dos.rpt"));
    const QString cuatro = archivo(QStringLiteral("Cuatro.rpt"));
    // Workstation row for Caja-1 and Ana, with only copy 1 filled.
    fila(QStringLiteral("Caja-1|Ana|Lista"), { QStringLiteral("Uno") });
    // Plain row with a gap in its third cell; it is read only when no workstation row matches.
    fila(QStringLiteral("Lista"),
        { QStringLiteral("Uno"), QStringLiteral("Dos"), QString(), QStringLiteral("Cuatro") });
    // "Sola" has only a plain row with copy 1, and its own file exists as well.
    fila(QStringLiteral("Sola"), { QStringLiteral("Uno") });
    archivo(QStringLiteral("Sola.rpt"));

    ModGlobal::CopiasReporte copias;
    QString nombre = QStringLiteral("Lista");
    // Workstation row: empty cells resolve to the report's own file, not to copy 1.
    EXPECT_EQ(ModGlobal::NombreReporte(nombre, QString(), &copias), uno);
    // Copies 2 to 4 of the workstation row are empty, so each becomes Lista.rpt.
    EXPECT_EQ(copias, (ModGlobal::CopiasReporte { uno, propio, propio, propio }));

    // Plain row: an empty cell repeats the copy before it.
    testsupport::shell().user = QStringLiteral("Otra");
    nombre = QStringLiteral("Lista");
    EXPECT_EQ(ModGlobal::NombreReporte(nombre, QString(), &copias), uno);
    EXPECT_EQ(nombre, QStringLiteral("Caja-1|Otra|Lista"));
    // Cells Uno, Dos, NULL, Cuatro: the NULL third cell repeats Dos, giving { uno, dos, dos,
    // cuatro }.
    EXPECT_EQ(copias, (ModGlobal::CopiasReporte { uno, dos, dos, cuatro }));
    nombre = QStringLiteral("Sola");
    ModGlobal::NombreReporte(nombre, QString(), &copias);
    // Only copy 1 is set, and it is copied down through all four, even though Sola.rpt exists.
    EXPECT_EQ(copias, (ModGlobal::CopiasReporte { uno, uno, uno, uno }));
}

// Same row as the "Sola" case above, but with a non-blank second argument the empty cells go to
// the report's own file instead of repeating copy 1.
TEST_F(NombreReporteTest, NonBlankSinPrefijoReadsThePlainRowWithoutCopyingDown)
{
    const QString uno = archivo(QStringLiteral("Uno.rpt"));
    const QString propio = archivo(QStringLiteral("Sola.rpt"));
    fila(QStringLiteral("Sola"), { QStringLiteral("Uno") });
    ModGlobal::CopiasReporte copias;
    QString nombre = QStringLiteral("Sola");
    ModGlobal::NombreReporte(nombre, QStringLiteral("X"), &copias);
    // Compare with { uno, uno, uno, uno } when the second argument is empty.
    EXPECT_EQ(copias, (ModGlobal::CopiasReporte { uno, propio, propio, propio }));
}

// "LiqOpg" has no row of its own; its copies come from the "OPG-X" row.
TEST_F(NombreReporteTest, PayOrderSettlementFallsBackToThePayOrderRow)
{
    const QString a = archivo(QStringLiteral("OPG1.rpt"));
    const QString b = archivo(QStringLiteral("OPG2.rpt"));
    // The settlement's own file, needed for the copy that the borrowed row leaves empty.
    archivo(QStringLiteral("LiqOpg.rpt"));
    fila(QStringLiteral("OPG-X"), { QStringLiteral("OPG1"), QStringLiteral("OPG2") });
    ModGlobal::CopiasReporte copias;
    QString nombre = QStringLiteral("LiqOpg");
    EXPECT_EQ(ModGlobal::NombreReporte(nombre, QString(), &copias), a);
    EXPECT_EQ(copias[0], a);
    EXPECT_EQ(copias[1], b);
    // Copy 3, empty in the OPG-X row, resolves to the settlement's own file rather than repeating
    // OPG2.
    EXPECT_EQ(copias[2], carpeta() + QStringLiteral("LiqOpg.rpt"));
}

TEST_F(NombreReporteTest, CellsWithAnExtensionAreUsedUnchangedAndMissingOnesReportedPerResolution)
{
    // A folder outside the program folder, so the row's cell holds an absolute path.
    QTemporaryDir otra;
    const QString absoluto = archivo(otra.path() + QStringLiteral("/Formularios/Especial.RPT"));
    fila(QStringLiteral("Especial"), { absoluto });
    QString nombre = QStringLiteral("Especial");
    // The cell already carries an extension (.RPT in upper case), so it comes back unchanged, with
    // no ".rpt" added.
    EXPECT_EQ(ModGlobal::NombreReporte(nombre, QString()), absoluto);

    // A row's missing file: reported for the result and again for copy 1.
    const QString perdido = otra.path() + QStringLiteral("/No.rpt");
    // A row that names a file which was never written.
    fila(QStringLiteral("Perdido"), { perdido });
    // Two identical warnings are expected: one when the result is resolved and one when copy 1 is
    // resolved.
    dialogs().expectMsgBox(faltante(perdido, QStringLiteral("Perdido")), kAviso, 1);
    dialogs().expectMsgBox(faltante(perdido, QStringLiteral("Perdido")), kAviso, 1);
    ModGlobal::CopiasReporte copias;
    nombre = QStringLiteral("Perdido");
    // The fall-back is the report's own name in the program folder, returned whether or not that
    // file exists.
    EXPECT_EQ(ModGlobal::NombreReporte(nombre, QString(), &copias),
        carpeta() + QStringLiteral("Perdido.rpt"));
}

TEST_F(NombreReporteTest, VoucherNamesFallBackToTheirTypeFormWhateverTheCodeAlignment)
{
    // The type form for "FC" vouchers; no row names it.
    const QString fc = archivo(QStringLiteral("FC.RPT"));
    const QString compras = archivo(QStringLiteral("CpteCompras.RPT"));
    // Plain, with leading blanks, and with blanks before the dash: every spelling must reach
    // FC.RPT.
    for (const char *n : { "FC-A", "  FC-A", "FC  -A" }) {
        QString nombre = QString::fromLatin1(n);
        EXPECT_EQ(ModGlobal::NombreReporte(nombre, QStringLiteral("X")), fc) << n;
    }
    // A purchase voucher type with no form of its own.
    QString nombre = QStringLiteral("FCC-A");
    // The assignment empties nombre before the call, so the voucher name arrives only in the
    // second argument; "FCC-A" has no FCC form and resolves to CpteCompras.RPT.
    EXPECT_EQ(
        ModGlobal::ResolverArchivoReporte(nombre = QString(), QStringLiteral("FCC-A")), compras);
    // A row found by the fitted and by the bare name alike.
    const QString especial = archivo(QStringLiteral("FacturaA.rpt"));
    // A row keyed by the bare name "FC-A".
    fila(QStringLiteral("FC-A"), { QStringLiteral("FacturaA") });
    for (const char *n : { "FC-A", "  FC-A", "FC  -A" }) {
        QString nombre2 = QString::fromLatin1(n);
        // Each spelling finds the row, so the lookup tries both the fitted and the bare name.
        EXPECT_EQ(ModGlobal::NombreReporte(nombre2, QStringLiteral("X")), especial) << n;
    }
}

// Sets up voucher cases: an e-invoice forms folder under the program folder, a QR start date, the
// FC.RPT type form, and the "FC" and "RM" codes fitted to four characters, as voucher tables store
// TC.
class ComprobantesTest : public NombreReporteTest
{
protected:
    void SetUp() override
    {
        NombreReporteTest::SetUp();
        formularios = carpeta() + QStringLiteral("efc/");
        // The configured folder must exist before forms are written into it or looked up there.
        QDir().mkpath(formularios);
        config(QStringLiteral("RUTA_FORMULARIOS_EFACTURA"), formularios);
        // Written as day/month/year: the case below expects a voucher dated 2021-02-28 to get the
        // form without QR and one dated 2021-03-01 to get the QR form.
        config(QStringLiteral("FechaInicioeFacQR"), QStringLiteral("01/03/2021"));
        archivo(QStringLiteral("FC.RPT"));
        fc = gFunciones().FormatearCodigo(QStringLiteral("FC"), 4);
        rm = gFunciones().FormatearCodigo(QStringLiteral("RM"), 4);
    }
    // Deletes before inserting, so the key never has more than one row and a later call can
    // replace an earlier value.
    void config(const QString &clave, const QString &valor)
    {
        demo().execute(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = '") + clave
            + QStringLiteral("'"));
        demo().execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('")
            + clave + QStringLiteral("', '") + valor + QStringLiteral("')"));
    }
    // Registers an electronic voucher of the fitted "FC" type, with its id and date.
    void electronico(const QString &id, const QString &fecha)
    {
        demo().execute(QStringLiteral("INSERT INTO MV_CPTE_ELECTRONICOS (TC, IdComprobante, "
                                      "Fecha_Cpte) VALUES ('")
            + fc + QStringLiteral("', '") + id + QStringLiteral("', '") + fecha
            + QStringLiteral("')"));
    }
    QString formularios;
    QString fc;
    QString rm;
};

TEST_F(ComprobantesTest, ElectronicVouchersTakeTheQrFormFromItsStartDate)
{
    const QString conQR = archivo(formularios + QStringLiteral("eFC-A.RPT"));
    const QString sinQR = archivo(formularios + QStringLiteral("eFC-A_SINQR.RPT"));
    // One voucher dated the day before the QR start date and one dated on the start date.
    electronico(QStringLiteral("900100000001A"), QStringLiteral("2021-02-28 00:00:00"));
    electronico(QStringLiteral("900100000002A"), QStringLiteral("2021-03-01 00:00:00"));
    ModGlobal::CopiasReporte copias;
    QString nombre = QStringLiteral("FC-A");
    EXPECT_EQ(ModGlobal::NombreReporte(
                  nombre, QStringLiteral("X"), &copias, QStringLiteral("900100000001A")),
        sinQR);
    // The form without QR replaces all four copies, not only the result.
    EXPECT_EQ(copias, (ModGlobal::CopiasReporte { sinQR, sinQR, sinQR, sinQR }));
    nombre = QStringLiteral("FC-A");
    EXPECT_EQ(ModGlobal::NombreReporte(
                  nombre, QStringLiteral("X"), &copias, QStringLiteral("900100000002A")),
        conQR);

    // A missing form: reported, and the report's own file replaces it everywhere.
    QFile::remove(conQR);
    // Only the opening of the message is checked, since the rest of it is not fixed by this case.
    dialogs().expectMsgBoxContaining(
        QStringLiteral("No se encuentra el Archivo ") + conQR, kAviso, 1);
    nombre = QStringLiteral("FC-A");
    // The missing form gives way to the report's own file FC-A.rpt, both in the result and in
    // every copy, as copy 4 shows.
    EXPECT_EQ(ModGlobal::NombreReporte(
                  nombre, QStringLiteral("X"), &copias, QStringLiteral("900100000002A")),
        carpeta() + QStringLiteral("FC-A.rpt"));
    EXPECT_EQ(copias[3], carpeta() + QStringLiteral("FC-A.rpt"));

    // No folder configured: the table's files stay.
    config(QStringLiteral("RUTA_FORMULARIOS_EFACTURA"), QStringLiteral(" "));
    nombre = QStringLiteral("FC-A");
    // FC-A has no row, so without a forms folder the result is the type form FC.RPT created in
    // SetUp.
    EXPECT_EQ(ModGlobal::NombreReporte(
                  nombre, QStringLiteral("X"), &copias, QStringLiteral("900100000002A")),
        carpeta() + QStringLiteral("FC.RPT"));
}

TEST_F(ComprobantesTest, DeliveryNotesWithLetterRTakeTheUnitsForm)
{
    // Unit folder inside the forms folder, set as the report path of point of sale 0003.
    const QString unidad = formularios + QStringLiteral("unidad3/");
    const QString rmR = archivo(unidad + QStringLiteral("RM-R.rpt"));
    const QString rmTabla = archivo(QStringLiteral("RM.RPT"));
    demo().execute(QStringLiteral("UPDATE TA_UNIDADNEGOCIO SET ruta_reporte = '") + unidad
        + QStringLiteral("' WHERE PDV = '0003'"));
    // An RM voucher of business unit 3, whose number begins with point of sale 0003 and ends in
    // the letter R.
    demo().execute(
        QStringLiteral("INSERT INTO MV_CPTE (TC, IdComprobante, Fecha, UNegocio) VALUES ('") + rm
        + QStringLiteral("', '000390000001R', '2024-05-02 00:00:00', '")
        + gFunciones().FormatearCodigo(QStringLiteral("3"), 4) + QStringLiteral("')"));
    ModGlobal::CopiasReporte copias;
    QString nombre = QStringLiteral("RM-R");
    // The result stays the program folder's RM.RPT, while every copy takes the unit's RM-R.rpt.
    EXPECT_EQ(ModGlobal::NombreReporte(
                  nombre, QStringLiteral("X"), &copias, QStringLiteral("000390000001R")),
        rmTabla);
    EXPECT_EQ(copias, (ModGlobal::CopiasReporte { rmR, rmR, rmR, rmR }));

    // A unit folder without the form changes nothing, and the shared folder is not tried.
    QFile::remove(rmR);
    // A form of the same name placed in the shared folder is not used when the unit folder lacks
    // it.
    archivo(formularios + QStringLiteral("RM-R.rpt"));
    nombre = QStringLiteral("RM-R");
    ModGlobal::NombreReporte(nombre, QStringLiteral("X"), &copias, QStringLiteral("000390000001R"));
    // Copy 1 goes back to the RM.RPT result.
    EXPECT_EQ(copias[0], rmTabla);
}

} // namespace
