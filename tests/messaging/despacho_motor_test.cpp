// The voucher e-mail dispatch with the real voucher printing, print preparation and report
// engine on the demo database, mailed to the local SMTP server: what arrives is read back
// with each format's reader.
#include "mensajeria_fixture.h"
#include "smtp_fixture.h"

#include "core/routines.h"
#include "messaging/frm_enviar.h"
#include "messaging/frm_msgbox.h"
#include "outside/motorrep/documento.h"
#include "outside/motorrep/reporte.h"
#include "sample/sqlite_writer.h"
#include "tests/support/test_support.h"
#include "tests/voucher_print/entorno_impresion.h"
#include "voucher_prep/genera_auxiliar.h"

#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QUuid>
#include <functional>

namespace mensajeriatest {
namespace {

using testsupport::S;

// The demo invoice used by every test here; cut as in the preparation call below, "000900000001A"
// gives "0009", "00000001" and "A".
const QString kFactura = QStringLiteral("000900000001A");
// Line texts of the demo invoice that each reader has to recover from the attachment it is given.
const char *const kLineas[] = { "Rodamiento 6204 ZZ", "Junta tórica 40 mm", "Grasa de litio 1 kg" };

// The text of the cells of an .xlsx workbook (shared strings and the first sheet), or the
// reader's complaint.
QString xlsxATexto(const QString &xlsx)
{
    // Runs an external Python interpreter on the workbook. The zip integrity check makes the
    // script fail on a damaged archive. The shared strings are printed only when the workbook has
    // them, and the first sheet's XML follows.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral(
                "import sys,zipfile;z=zipfile.ZipFile(sys.argv[1]);assert z.testzip() is None;"
                "n=z.namelist();print(z.read('xl/sharedStrings.xml').decode() if "
                "'xl/sharedStrings.xml' in n else '');print(z.read('xl/worksheets/sheet1.xml')"
                ".decode())"),
            xlsx });
    // Waits at most 60 seconds. A non-zero exit returns "ERROR " and the error output, which holds
    // no invoice text, so the caller's contains checks fail and print it.
    p.waitForFinished(60000);
    return p.exitCode() == 0
        ? QString::fromUtf8(p.readAllStandardOutput())
        : QStringLiteral("ERROR ") + QString::fromUtf8(p.readAllStandardError());
}

// Runs the dispatch with the real print and report engine, so each attachment is produced from the
// demo database and not recorded.
class DespachoConMotor : public MensajeriaTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the print setup below works on its demo
        // installation.
        MensajeriaTest::SetUp();
        testimpresion::prepararImpresion(demo().folder());
        testimpresion::motorSobreGDB();
        // The first twelve characters of a fresh UUID go into every recipient address, so the
        // shared SMTP server's messages can be filtered down to this test's own.
        marca = QUuid::createUuid().toString(QUuid::Id128).left(12);
        // Points the mail at the loopback server, on the port of the plain listener.
        cfg(QStringLiteral("eMail_OtroServer"), QStringLiteral("127.0.0.1"));
        cfg(QStringLiteral("email_puerto"), QString::number(smtptest::puerto("plano")));
        // The electronic forms in the program folder, as an installation that issues them has.
        cfg(QStringLiteral("RUTA_FORMULARIOS_EFACTURA"), demo().folder());
        // The customer account of the demo invoice, trimmed of the column's padding.
        cuenta = demo()
                     .scalar(QStringLiteral("SELECT Cuenta FROM MV_CPTE WHERE TC = 'FC  ' AND "
                                            "IdComprobante = '%1'")
                                 .arg(kFactura))
                     .toString()
                     .trimmed();
        // The customer's contacts: two take vouchers by e-mail, one does not.
        const QString contacto = QStringLiteral(
            "INSERT INTO MA_CONTACTOS (CuentaRel, Nombre_y_Apellido, email, mailPGCB) VALUES "
            "('%1', '%2', '%3', %4)");
        // mailPGCB is 1 for "compras" and "pagos" and 0 for "deposito", which is why a dispatch
        // expects two success boxes by default.
        demo().execute(contacto.arg(cuenta, QStringLiteral("COMPRAS"), dir("compras"), "1"));
        demo().execute(contacto.arg(cuenta, QStringLiteral("DEPOSITO"), dir("deposito"), "0"));
        demo().execute(contacto.arg(cuenta, QStringLiteral("PAGOS"), dir("pagos"), "1"));
    }
    void TearDown() override
    {
        // Undone before the base tear-down, the reverse of the order in SetUp.
        testimpresion::deshacerImpresion();
        MensajeriaTest::TearDown();
    }
    QString dir(const char *quien) const
    {
        // For example "compras." + marca + "@prueba.example".
        return QLatin1String(quien) + QLatin1Char('.') + marca + QStringLiteral("@prueba.example");
    }
    // One dispatch of the demo invoice by its demo rule ("FC;NC;ND", without confirmation):
    // one success box per recipient, confirmed.
    void despachar(QString &c, int mensajes = 2)
    {
        // Every expected box is registered before the dispatch, since the success boxes show while
        // VerificaeMail runs. There is one per recipient, each answered with Aceptar.
        for (int i = 0; i < mensajes; ++i)
            testsupport::dialogs().expectForm(QStringLiteral("FrmMsgBox"),
                [](QWidget *w) { static_cast<FrmMsgBox *>(w)->CmdAceptar->click(); });
        bool pantalla = false, forzar = false;
        // c is passed by reference, so the call may rewrite it.
        FrmEnviar::VerificaeMail(c, QStringLiteral("FC"), kFactura, pantalla, forzar);
        // Flushes deferred deletions so that a closed FrmEnviar is really gone when isLoaded() is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The attachment of a received message, saved under its own name in the test's folder.
    QString adjunto(const smtptest::Recibido &r)
    {
        // The attachment is taken to be the last MIME part. With no parts, or no file name in its
        // Content-Disposition, the result is an empty path.
        const auto partes = smtptest::partes(r.crudo);
        if (partes.isEmpty())
            return {};
        const QByteArray disp = partes.last().encabezado("content-disposition");
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("filename=\"?([^\";]+)"))
                  .match(QString::fromLatin1(disp));
        if (!m.hasMatch())
            return {};
        // The file keeps the name it was sent with, so callers can check its extension and account
        // prefix.
        return testsupport::writeFile(carpeta + m.captured(1), partes.last().cuerpo);
    }

    QString marca;
    QString cuenta;
};

TEST_F(DespachoConMotor, LaFacturaLlegaEnPdfALosContactosDelCliente)
{
    QString c = cuenta;
    // The demo rule needs no confirmation, so the whole dispatch runs inside this one call.
    despachar(c);

    EXPECT_FALSE(FrmEnviar::isLoaded());
    const auto llegados = smtptest::recibidos(marca);
    // The messages are expected in the contacts' insertion order; "deposito" is left out by its
    // flag.
    ASSERT_EQ(llegados.size(), 2);
    EXPECT_EQ(llegados[0].para, QStringList { dir("compras") });
    EXPECT_EQ(llegados[1].para, QStringList { dir("pagos") });
    for (const auto &r : llegados) {
        const auto cab = smtptest::encabezadosDe(r.crudo);
        EXPECT_EQ(cab.encabezado("from"), "ventas@ferreteria.example");
        EXPECT_EQ(smtptest::decodificar(cab.encabezado("subject")),
            testsupport::S("Comprobante de Ferretería del Plata (FC 000900000001A)"));
        const QString pdf = adjunto(r);
        // The attachment is named after the account, then "1", then the format's extension.
        EXPECT_EQ(QFileInfo(pdf).fileName(), cuenta + QStringLiteral("1.PDF"));
        const QString t = testsupport::pdfText(pdf);
        // The extracted text is printed on failure, so a missing line shows what the PDF held.
        SCOPED_TRACE(t.toStdString());
        EXPECT_TRUE(t.contains(testsupport::S("FACTURA N° 000900000001A")));
        EXPECT_TRUE(t.contains(QStringLiteral("CONSTRUCTORA LITORAL S.A.")));
        for (const char *linea : kLineas)
            EXPECT_TRUE(t.contains(testsupport::S(linea))) << linea;
    }
    // One log row per message, each with the voucher and the account.
    const auto filas = registro();
    // Only this test's dispatch writes to the log, hence exactly two rows.
    ASSERT_EQ(filas.size(), 2);
    for (const auto &f : filas) {
        EXPECT_EQ(f["Status"], QStringLiteral("OK"));
        EXPECT_EQ(f["TC"].trimmed(), QStringLiteral("FC"));
        EXPECT_EQ(f["IdComprobante"], kFactura);
        EXPECT_EQ(f["Cuenta"], cuenta);
    }
    // The body copy is gone; the attachment and its report file stay in the dispatch folder.
    QStringList quedan;
    // Walks every subfolder of the dispatch area, so the per-dispatch folder's name need not be
    // known.
    for (QDirIterator it(ModGlobal::CarpetaTemporal() + QStringLiteral("E-MAILS"), QDir::Files,
             QDirIterator::Subdirectories);
         it.hasNext();)
        quedan << QFileInfo(it.next()).fileName();
    quedan.sort();
    EXPECT_EQ(quedan,
        (QStringList { cuenta + QStringLiteral("1.PDF"), cuenta + QStringLiteral("1.RPT") }));
}

TEST_F(DespachoConMotor, ConConfirmacionElFormularioMuestraLaFacturaLista)
{
    // With SinConfirmacion at 0 the rule requires the form, so the dispatch waits for the
    // operator.
    demo().execute(QStringLiteral(
        "UPDATE MA_EMAIL SET SinConfirmacion = 0 WHERE codigoactivador = 'FC;NC;ND'"));
    QString de, para, asunto, archivo, mensaje;
    bool visible = false;
    // Fires from the event processing that VerificaeMail runs while the form is shown, and reads
    // the fields before the operator's key.
    QTimer::singleShot(0, [&] {
        FrmEnviar &f = FrmEnviar::instance();
        visible = f.isVisible();
        de = f.campo(QStringLiteral("De"));
        para = f.campo(QStringLiteral("Para"));
        asunto = f.campo(QStringLiteral("Asunto"));
        mensaje = f.campo(QStringLiteral("Mensaje"));
        archivo = f.txtAttach->text();
        // Screenshots for a person to look at: TERLAMO_SCREENSHOT_DIR=<folder>.
        const QString capturas = qEnvironmentVariable("TERLAMO_SCREENSHOT_DIR");
        if (!capturas.isEmpty())
            f.grab().save(capturas + QStringLiteral("/frm_enviar_despacho.png"));
        // The success boxes are registered here, once the form is up and before F2 starts the
        // sending.
        for (int i = 0; i < 2; ++i)
            testsupport::dialogs().expectForm(QStringLiteral("FrmMsgBox"),
                [](QWidget *w) { static_cast<FrmMsgBox *>(w)->CmdAceptar->click(); });
        // F2 sends; the boxes registered above are answered as each recipient is served.
        QTest::keyClick(&f, Qt::Key_F2);
    });
    QString c = cuenta;
    bool pantalla = false, forzar = false;
    FrmEnviar::VerificaeMail(c, QStringLiteral("FC"), kFactura, pantalla, forzar);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(visible);
    EXPECT_EQ(de, QStringLiteral("ventas@ferreteria.example"));
    // In the form the recipients make up one field, joined by ';'.
    EXPECT_EQ(para, dir("compras") + QLatin1Char(';') + dir("pagos"));
    EXPECT_EQ(asunto, testsupport::S("Comprobante de Ferretería del Plata (FC 000900000001A)"));
    EXPECT_TRUE(mensaje.startsWith(QStringLiteral("Estimado cliente:")));
    EXPECT_EQ(QFileInfo(archivo).fileName(), cuenta + QStringLiteral("1.PDF"));
    // After sending, the form closes and the flush above deletes it.
    EXPECT_FALSE(FrmEnviar::isLoaded());
    EXPECT_EQ(smtptest::recibidos(marca).size(), 2);
}

TEST_F(DespachoConMotor, DosDespachosSeguidosGuardanCadaUnoSuArchivo)
{
    QString c = cuenta;
    // Both dispatches use the same account and rule; c is reused as the first call left it.
    despachar(c);
    despachar(c);
    const auto llegados = smtptest::recibidos(marca);
    ASSERT_EQ(llegados.size(), 4);
    QStringList carpetas;
    // Only the PDFs named after this account are collected, and their folder paths are compared.
    for (QDirIterator it(ModGlobal::CarpetaTemporal() + QStringLiteral("E-MAILS"),
             { cuenta + QStringLiteral("1.PDF") }, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        carpetas << QFileInfo(it.next()).path();
    ASSERT_EQ(carpetas.size(), 2);
    // Two different paths show that each dispatch wrote into its own folder and did not overwrite
    // the first.
    EXPECT_NE(carpetas[0], carpetas[1]);
    // Each mail carries a whole PDF of the voucher.
    for (const auto &r : llegados)
        EXPECT_TRUE(
            testsupport::pdfText(adjunto(r)).contains(QStringLiteral("Rodamiento 6204 ZZ")));
}

TEST_F(DespachoConMotor, CadaFormatoDeAdjuntoSeAbreConSuLector)
{
    // A format code paired with the function that turns a received file of that format into text.
    struct Caso
    {
        const char *formato;
        std::function<QString(const QString &)> leer;
    };
    const Caso casos[] = {
        { "HTML",
            [](const QString &f) {
                QTextDocument d;
                d.setHtml(QString::fromUtf8(testsupport::readFile(f)));
                return d.toPlainText();
            } },
        { "RTF",
            [](const QString &f) {
                const QByteArray r = testsupport::readFile(f);
                // An RTF counts as whole only when it starts with the RTF header and its braces
                // balance. Otherwise the empty text fails the checks below.
                const bool entero = r.startsWith("{\\rtf1") && r.count('{') == r.count('}');
                return entero ? QString::fromLatin1(r) : QString();
            } },
        { "XLS", &xlsxATexto },
        { "RPT",
            [this](const QString &f) {
                // A file the engine does not take as a saved document gives empty text.
                if (!MotorRep::esDocumentoGuardado(f))
                    return QString();
                const QString pdf = carpeta + QStringLiteral("rpt.pdf");
                // The saved report is exported to PDF and read back, so its content is checked and
                // not its bytes.
                MotorRep::exportarArchivo(f, pdf, 31);
                return testsupport::pdfText(pdf);
            } },
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.formato);
        // Each pass changes only the attachment format; the rule and the contacts stay as SetUp
        // left them.
        cfg(QStringLiteral("eMail_formatoadjunto"), QLatin1String(k.formato));
        // marca is the same for every pass, so the earlier passes' messages are counted first and
        // only the two new ones are expected.
        const qsizetype antes = smtptest::recibidos(marca).size();
        QString c = cuenta;
        despachar(c);
        const auto llegados = smtptest::recibidos(marca);
        ASSERT_EQ(llegados.size(), antes + 2);
        // Only the last message's attachment is read, since both recipients get the same voucher.
        const QString archivo = adjunto(llegados.last());
        EXPECT_EQ(QFileInfo(archivo).fileName(),
            cuenta + QStringLiteral("1.") + QLatin1String(k.formato));
        const QString t = k.leer(archivo);
        EXPECT_TRUE(t.contains(kFactura)) << t.left(2000).toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("Rodamiento 6204 ZZ")));
        EXPECT_TRUE(t.contains(QStringLiteral("Grasa de litio 1 kg")));
    }
}

// A format outside the table: the engine refuses the file type, the operator sees it, and the
// mail that cannot take its attachment does not leave.
TEST_F(DespachoConMotor, FormatoFueraDeLaTablaNoEnviaUnArchivoEquivocado)
{
    // In the format table DOC gets file type 0, the type named in the engine's refusal below.
    cfg(QStringLiteral("eMail_formatoadjunto"), QStringLiteral("DOC"));
    // The engine's error box is answered Abort. The expectations are listed in the order in which
    // the boxes appear.
    testsupport::dialogs().expectMsgBoxContaining(
        S("Tipo de archivo de exportación desconocido: 0"),
        QStringLiteral("MotorRep.Reporte - ImprimirComprobante Aviso al operador!!! - 2 "),
        ui::Abort);
    // Refused once, before any recipient is served.
    testsupport::dialogs().expectMsgBoxContaining(S("El archivo adjunto no existe o está vacío"),
        QStringLiteral("Aviso al operador"), ui::OK);
    QString c = cuenta;
    bool pantalla = false, forzar = false;
    // Called directly, with no success boxes registered, since no recipient may be served.
    FrmEnviar::VerificaeMail(c, QStringLiteral("FC"), kFactura, pantalla, forzar);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(smtptest::recibidos(marca).isEmpty());
}

// The invoice was prepared before; now every row of the preparation is refused, so it rolls back
// and the earlier rows stay. Neither the old rows nor an empty voucher may go out.
TEST_F(DespachoConMotor, UnaPreparacionRechazadaNoEnviaLaVersionAnterior)
{
    QString tc = QStringLiteral("FC");
    // Prepares the invoice once with the real preparation so that earlier rows exist. The
    // arguments are its branch, number and letter, cut out of kFactura.
    ASSERT_TRUE(ModGlobal::GeneraAuxiliarComprobantes(tc, kFactura.mid(0, 4), kFactura.mid(4, 8),
        kFactura.mid(12, 1), QStringLiteral("0"), 3, {}, {}, {}, {}, {}, {}, {},
        rt::Variant(false)));
    {
        // The database file is opened in its own scope so that the handle is closed before the
        // dispatch uses the database.
        sample::SqliteFile db(demo().mainDatabasePath());
        // The trigger aborts every insert into the auxiliary table, so the next preparation fails
        // and rolls back.
        db.exec(QStringLiteral("CREATE TRIGGER rechazo BEFORE INSERT ON AUX_MV_CPTE BEGIN "
                               "SELECT RAISE(ABORT, 'rechazada'); END"));
    }
    const QString texto
        = S("No se pudo preparar el comprobante FC 000900000001A: no se imprimió ni se envió "
            "por correo");
    // Sorted full paths of every file under the dispatch area, compared before and after to show
    // that nothing new was printed.
    const auto impresos = [] {
        QStringList archivos;
        for (QDirIterator it(ModGlobal::CarpetaTemporal() + QStringLiteral("E-MAILS"), QDir::Files,
                 QDirIterator::Subdirectories);
             it.hasNext();)
            archivos << it.next();
        archivos.sort();
        return archivos;
    };
    const QStringList antes = impresos();
    // Unattended (the demo rule): a failed row in the log, no box.
    QString c = cuenta;
    // No boxes are expected: unattended, the failure goes only to the log.
    despachar(c, 0);
    auto filas = registro();
    ASSERT_EQ(filas.size(), 1);
    // The failed row has the preparation message as its status, and lists both recipients that
    // would have been served.
    EXPECT_EQ(filas[0]["Status"], texto);
    EXPECT_EQ(filas[0]["Para"], dir("compras") + QLatin1Char(';') + dir("pagos"));
    // With confirmation: the operator is told and the form never shows.
    demo().execute(QStringLiteral(
        "UPDATE MA_EMAIL SET SinConfirmacion = 0 WHERE codigoactivador = 'FC;NC;ND'"));
    // With confirmation the same message goes to the operator instead.
    testsupport::dialogs().expectMsgBox(texto, QStringLiteral("Aviso al operador"), ui::OK);
    despachar(c, 0);
    EXPECT_FALSE(FrmEnviar::isLoaded());
    // The confirmed attempt adds no log row; only the unattended one is there.
    EXPECT_EQ(registro().size(), 1);
    EXPECT_TRUE(smtptest::recibidos(marca).isEmpty());
    EXPECT_EQ(impresos(), antes);
}

TEST_F(DespachoConMotor, CuentaConBarraYApostrofe)
{
    // An account with path separators, a parent reference and an apostrophe, made unique by four
    // characters of marca.
    const QString rara = QStringLiteral("../O'B/") + marca.left(4);
    demo().execute(
        QStringLiteral("INSERT INTO MA_CONTACTOS (CuentaRel, Nombre_y_Apellido, email, "
                       "mailPGCB) VALUES ('%1', 'X', '%2', 1)")
            .arg(QString(rara).replace(QLatin1Char('\''), QStringLiteral("''")), dir("rara")));
    QString c = rara;
    // This account has a single contact, so one success box.
    despachar(c, 1);
    const auto llegados = smtptest::recibidos(marca);
    ASSERT_EQ(llegados.size(), 1);
    EXPECT_EQ(llegados[0].para, QStringList { dir("rara") });
    const QString pdf = adjunto(llegados[0]);
    // In the file name the slashes and the leading dots become underscores and the apostrophe
    // stays: "../O'B/" gives "__O'B_".
    EXPECT_EQ(QFileInfo(pdf).fileName(),
        QStringLiteral("__O'B_") + marca.left(4) + QStringLiteral("1.PDF"));
    EXPECT_TRUE(testsupport::pdfText(pdf).contains(QStringLiteral("Rodamiento 6204 ZZ")));
    ASSERT_EQ(registro().size(), 1);
    // The log keeps the account exactly as given.
    EXPECT_EQ(registro()[0]["Cuenta"], rara);
}

} // namespace
} // namespace mensajeriatest
