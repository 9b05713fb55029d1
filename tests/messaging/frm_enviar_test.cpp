// The sender form: load sequence, keys, attachments, recipient lookup, closing and its text
// routines.
#include "mensajeria_fixture.h"

#include "core/config.h"
#include "core/routines.h"
#include "messaging/frm_enviar.h"
#include "messaging/frm_msgbox.h"
#include "platform/runtime/environment.h"
#include "tests/support/imagenes_segmentos.h"
#include "tests/support/test_support.h"
#include "tests/support/texto_ajeno.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

using testsupport::S;

namespace mensajeriatest {
namespace {

class Formulario : public MensajeriaTest
{
};

// A .rpt attachment set before the form exists ends up exported to a PDF in carpeta once the
// subject is set. The static archAdjunto and the attach box then both name that PDF instead of the
// original file.
TEST_F(Formulario, ElAsuntoCargaLaVentanaYElInformeSeVuelvePdf)
{
    const QString rpt
        = testsupport::writeFile(carpeta + QStringLiteral("informe.rpt"), "%PDF-1.4 x");
    cfg(QStringLiteral("Nombre"), S("FERRETERÍA DEL PLATA"));
    FrmEnviar::archAdjunto = rpt;
    // The form is checked as not loaded first, so the instance() call below is what creates it.
    EXPECT_FALSE(FrmEnviar::isLoaded());
    FrmEnviar &f = FrmEnviar::instance();
    f.setCampo(QStringLiteral("Asunto"), S("Informe de Insumos por Rango"));
    // Exactly one export must be recorded. Each record joins the source, the target and a trailing
    // 31 with '|', and must match field for field.
    ASSERT_EQ(exportados.size(), 1);
    EXPECT_EQ(exportados[0], rpt + QLatin1Char('|') + carpeta + QStringLiteral("120000.PDF|31"));
    EXPECT_EQ(FrmEnviar::archAdjunto, carpeta + QStringLiteral("120000.PDF"));
    EXPECT_EQ(f.txtAttach->text(), FrmEnviar::archAdjunto);
    EXPECT_EQ(f.campo(QStringLiteral("De")), QStringLiteral("demo@ferreteria.example"));
    // The body starts with two CRLF pairs followed by the Nombre configured above.
    EXPECT_EQ(f.campo(QStringLiteral("Mensaje")), S("\r\n\r\nFERRETERÍA DEL PLATA"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Formulario Envio de eMail"));
    // Before any lookup, the recipient list holds one empty string. ConsultaDeDestinatarios relies
    // on this empty first entry.
    EXPECT_EQ(FrmEnviar::destinatarios(), QStringList { QString() });
    EXPECT_FALSE(f.frameWhatsapp->isVisibleTo(&f));
    EXPECT_TRUE(f.optMetodoEnvio[1]->isEnabled());
    EXPECT_FALSE(f.frmEspera->isVisibleTo(&f));
}

TEST_F(Formulario, ElPdfDelInformeSeBorraAlCerrarseLaVentana)
{
    const QString rpt
        = testsupport::writeFile(carpeta + QStringLiteral("informe.rpt"), "%PDF-1.4 x");
    FrmEnviar::archAdjunto = rpt;
    FrmEnviar::instance().setCampo(QStringLiteral("Asunto"), QStringLiteral("Informe"));
    // archAdjunto is read again after setCampo because it now names the generated PDF rather than
    // rpt.
    const QString pdf = FrmEnviar::archAdjunto;
    ASSERT_TRUE(QFileInfo::exists(pdf));
    FrmEnviar::instance().cmdExit_Click();
    // Flushing the deferred deletes runs the pending destruction, so the unload and the PDF's
    // removal can be checked right away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(FrmEnviar::isLoaded());
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_TRUE(QFileInfo::exists(rpt)); // the caller's file is the caller's
}

// An attachment already ending in .pdf is not exported: nothing is recorded, the attach box stays
// empty on load and archAdjunto keeps its value.
TEST_F(Formulario, UnPdfNoVaAlCuadroDeAdjuntosEnLaCarga)
{
    FrmEnviar::archAdjunto = carpeta + QStringLiteral("x.pdf");
    FrmEnviar &f = FrmEnviar::instance();
    EXPECT_TRUE(exportados.isEmpty());
    EXPECT_TRUE(f.txtAttach->text().isEmpty());
    EXPECT_EQ(FrmEnviar::archAdjunto, carpeta + QStringLiteral("x.pdf"));
}

// Two loads of the form. With ArchivoWeb and MostrarAntes, the browser shows the HTML and
// txtfields[3] is kept short. After an unload and a load with EnvioManual, the browser is hidden
// and the same box grows while staying inside Frame3.
TEST_F(Formulario, NavegadorSegunArchivoWebYMostrarAntes)
{
    const QString html = testsupport::writeFile(carpeta + QStringLiteral("v.htm"),
        "<HTML><BODY><b>Factura</b><img src=\"http://example.invalid/x.png\"></BODY></HTML>");
    FrmEnviar::ArchivoWeb = html;
    FrmEnviar::MostrarAntes = true;
    {
        FrmEnviar &f = FrmEnviar::instance();
        EXPECT_TRUE(f.WebBrowser1->isVisibleTo(&f));
        EXPECT_TRUE(f.WebBrowser1->toPlainText().contains(QStringLiteral("Factura")));
        EXPECT_EQ(f.txtfields[3]->height(), 1260 / 15);
    }
    // Unload plus the deferred-delete flush makes the next instance() call build a new form.
    FrmEnviar::Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FrmEnviar::EnvioManual = true;
    FrmEnviar &f = FrmEnviar::instance();
    EXPECT_FALSE(f.WebBrowser1->isVisibleTo(&f));
    // The tall box, kept inside its frame.
    EXPECT_GT(f.txtfields[3]->height(), 5000 / 15);
    EXPECT_LT(f.txtfields[3]->geometry().bottom(), f.Frame3->height());
}

// The preview's pictures come through the door or are a 1x1 transparent image: a PNG file and
// data: URLs (base64 or percent-encoded) decoded; an XPM file or data: URL (which Qt's own
// readers take), a missing file, a folder and the network never reach a decoder, and the
// document holds an image for each once the preview is shown and painted (given bytes it would
// decode them itself; given no image it would load the name itself).
TEST_F(Formulario, LasImagenesDeLaVistaPreviaPasanPorLaPuerta)
{
    using namespace imagenes_segmentos;
    const QImage foto = degradado(30, 20);
    const QByteArray xpm = guardada(degradado(24, 24), "XPM");
    ASSERT_FALSE(QImage::fromData(xpm).isNull());
    testsupport::writeFile(carpeta + QStringLiteral("foto.png"), guardada(foto, "PNG"));
    testsupport::writeFile(carpeta + QStringLiteral("dibujo.xpm"), xpm);
    // A folder under an image name, to show that a directory gets the transparent placeholder like
    // a missing file.
    QDir(carpeta).mkdir(QStringLiteral("carpeta.png"));
    const QByteArray bmp = guardada(degradado(6, 5), "BMP");
    const struct
    {
        const char *caso;
        QByteArray src;
        QSize tamano; // 1 x 1: the transparent image
    } casos[] = {
        { "png file", "foto.png", { 30, 20 } },
        { "png file, absolute",
            QUrl::fromLocalFile(carpeta + QStringLiteral("foto.png")).toEncoded(), { 30, 20 } },
        { "png data, base64",
            "data:image/png;base64," + guardada(degradado(12, 8), "PNG").toBase64(), { 12, 8 } },
        { "bmp data, percent-encoded", "data:image/bmp," + bmp.toPercentEncoding(), { 6, 5 } },
        { "xpm file", "dibujo.xpm", { 1, 1 } },
        { "xpm file, absolute path", (carpeta + QStringLiteral("dibujo.xpm")).toUtf8(), { 1, 1 } },
        { "xpm data", "data:image/x-xpixmap;base64," + xpm.toBase64(), { 1, 1 } },
        { "xpm data as png", "data:image/png;base64," + xpm.toBase64(), { 1, 1 } },
        { "missing file", "falta.png", { 1, 1 } },
        { "a folder", "carpeta.png", { 1, 1 } },
        { "network", "http://example.invalid/x.png", { 1, 1 } },
    };
    // One <img> per case, in table order, with the src bytes written unescaped.
    QByteArray html = "<HTML><BODY><b>Factura</b>";
    for (const auto &c : casos)
        html += "<img src=\"" + c.src + "\">";
    FrmEnviar::ArchivoWeb
        = testsupport::writeFile(carpeta + QStringLiteral("v.htm"), html + "</BODY></HTML>");
    FrmEnviar::MostrarAntes = true;
    FrmEnviar &f = FrmEnviar::instance();
    ASSERT_TRUE(f.WebBrowser1->isVisibleTo(&f));
    // Showing and grabbing the form forces layout and painting, which is when the document asks
    // for each image.
    f.show();
    f.WebBrowser1->grab();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // Each resource is looked up by the same URL text its src held, read as Latin-1.
        const QVariant recurso = f.WebBrowser1->document()->resource(
            QTextDocument::ImageResource, QUrl(QString::fromLatin1(c.src)));
        EXPECT_EQ(recurso.userType(), QMetaType::QImage); // never bytes
        const QImage imagen = recurso.value<QImage>();
        EXPECT_EQ(imagen.size(), c.tamano);
        // Only placeholder cases check the pixel, and its alpha must be 0.
        if (c.tamano == QSize(1, 1)) {
            EXPECT_EQ(qAlpha(imagen.pixel(0, 0)), 0);
        }
    }
    // A pixel inside the 30x20 picture is compared, so the decoded content is checked as well as
    // its size.
    const QImage leida
        = f.WebBrowser1->document()
              ->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("foto.png")))
              .value<QImage>();
    EXPECT_EQ(leida.pixel(21, 13), foto.pixel(21, 13));
}

// What the sender shows from outside (the WhatsApp number read from the customer's row, a
// message a caller hands the timed message box) is shown as the characters it holds, never as
// rich text that would decode the picture an <img> in it names.
TEST_F(Formulario, LosTextosDeAfueraSeMuestranComoTexto)
{
    const QString texto = testsupport::kTextoAjeno;
    const struct
    {
        const char *caso;
        // Each case puts the text into its label and returns it, so one check covers both widgets.
        std::function<const QLabel *()> mostrar;
    } casos[] = {
        { "WhatsApp number",
            [&] {
                FrmEnviar &f = FrmEnviar::instance();
                f.LblMailWSapp->setText(texto);
                return f.LblMailWSapp;
            } },
        { "timed message",
            [&] {
                FrmMsgBox &caja = FrmMsgBox::instance();
                caja.mensaje = texto;
                // ActualizarLeyenda is called after setting mensaje so that LblMensaje shows it.
                caja.ActualizarLeyenda();
                return caja.LblMensaje;
            } },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_TRUE(testsupport::muestraTextoPlano(c.mostrar(), texto));
    }
    // The message box made by the second case is unloaded before the test ends.
    FrmMsgBox::Unload();
}

// F5 and CmdConsultar_Click run the same lookup. Three results put "Seleccion Multiple" in Para
// and append all three after the empty first entry. One result goes straight into Para. No result
// clears Para.
TEST_F(Formulario, ConsultaDeDestinatarios)
{
    FrmEnviar &f = FrmEnviar::instance();
    valoresConsulta = { QStringLiteral("a@x.example"), QStringLiteral("b@x.example"),
        QStringLiteral("c@x.example") };
    QTest::keyClick(&f, Qt::Key_F5);
    EXPECT_EQ(f.campo(QStringLiteral("Para")), QStringLiteral("Seleccion Multiple"));
    EXPECT_EQ(FrmEnviar::destinatarios(), QStringList({ QString() }) + valoresConsulta);
    valoresConsulta = { QStringLiteral("d@x.example") };
    f.CmdConsultar_Click();
    EXPECT_EQ(f.campo(QStringLiteral("Para")), QStringLiteral("d@x.example"));
    valoresConsulta.clear();
    f.CmdConsultar_Click();
    EXPECT_EQ(f.campo(QStringLiteral("Para")), QString());
    // After the empty lookup the list still has two entries, the empty one and one more, and the
    // form stays loaded.
    EXPECT_EQ(FrmEnviar::destinatarios().size(), 2);
    EXPECT_TRUE(FrmEnviar::isLoaded());
}

// Each cmdBrowse click consumes the dialog answer queued just before it.
TEST_F(Formulario, AgregarAdjuntosYCancelar)
{
    FrmEnviar &f = FrmEnviar::instance();
    f.txtAttach->setText(QStringLiteral("/docs/x.pdf"));
    // The chosen files are appended to the existing text, each joined by ';'.
    testsupport::dialogs().expectOpenFiles(QStringLiteral("Select File Attachment(s)"),
        { QStringLiteral("/docs/a.txt"), QStringLiteral("/docs/b.txt") });
    f.cmdBrowse->click();
    EXPECT_EQ(f.txtAttach->text(), QStringLiteral("/docs/x.pdf;/docs/a.txt;/docs/b.txt"));
    // An empty file list stands for a cancelled dialog. It brings the "Cancel was selected." box
    // and leaves the attachments untouched.
    testsupport::dialogs().expectOpenFiles(QStringLiteral("Select File Attachment(s)"), {});
    testsupport::dialogs().expectMsgBox(
        QStringLiteral("Cancel was selected."), QStringLiteral("Error"), ui::OK);
    f.cmdBrowse->click();
    EXPECT_EQ(f.txtAttach->text(), QStringLiteral("/docs/x.pdf;/docs/a.txt;/docs/b.txt"));
}

TEST_F(Formulario, AbrirCadaAdjunto)
{
    FrmEnviar &f = FrmEnviar::instance();
    // The text is split on ';' and the empty piece after the trailing separator opens nothing, so
    // there are two opens. The path with a space arrives as a local file URL.
    f.txtAttach->setText(QStringLiteral("/docs/x.pdf;/docs/mi informe.pdf;"));
    f.CmdAbrir->click();
    const auto &abiertos = testsupport::shell().opened;
    ASSERT_EQ(abiertos.size(), 2);
    EXPECT_EQ(abiertos[0].toLocalFile(), QStringLiteral("/docs/x.pdf"));
    EXPECT_EQ(abiertos[1].toLocalFile(), QStringLiteral("/docs/mi informe.pdf"));
}

TEST_F(Formulario, EscapeCierraConPSalir)
{
    FrmEnviar::EnvioManual = true;
    FrmEnviar &f = FrmEnviar::instance();
    // The form is shown so that the Escape key reaches it.
    f.show();
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_TRUE(FrmEnviar::pSalir);
    EXPECT_FALSE(FrmEnviar::EnvioManual);
    // No deferred-delete flush is needed here for isLoaded to be false.
    EXPECT_FALSE(FrmEnviar::isLoaded());
}

TEST_F(Formulario, EnviarMailEspecialPreparaElHtml)
{
    // The account row gives the Para address and the user's email_usuario gives De for the code
    // passed to EnviarMail_Especial.
    demo().execute(QStringLiteral(
        "INSERT INTO MA_CUENTASADIC (Codigo, Mail) VALUES ('ZZ01', 'zz@clientes.example')"));
    usuario(QStringLiteral("email_usuario = 'yo@ferreteria.example'"));
    const QString html = testsupport::writeFile(
        carpeta + QStringLiteral("resumen.htm"), "<HTML>\r\n<BODY>Saldo</BODY>\r\n</HTML>\r\n");
    // The HTML's CRLFs are stripped in the message body. The attachments are the HTML file itself
    // followed by a stylesheet written into CarpetaTemporal.
    FrmEnviar::EnviarMail_Especial(QStringLiteral("ZZ01"), html);
    ASSERT_TRUE(FrmEnviar::isLoaded());
    FrmEnviar &f = FrmEnviar::instance();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(FrmEnviar::MostrarAntes);
    EXPECT_TRUE(f.WebBrowser1->isVisibleTo(&f));
    EXPECT_EQ(f.campo(QStringLiteral("De")), QStringLiteral("yo@ferreteria.example"));
    EXPECT_EQ(f.campo(QStringLiteral("Para")), QStringLiteral("zz@clientes.example"));
    EXPECT_EQ(
        f.campo(QStringLiteral("Mensaje")), QStringLiteral("<HTML><BODY>Saldo</BODY></HTML>"));
    const QStringList adjuntos = f.txtAttach->text().split(QLatin1Char(';'));
    ASSERT_EQ(adjuntos.size(), 2);
    EXPECT_EQ(adjuntos[0], html);
    // The program's private temporary folder, not the shared one.
    EXPECT_EQ(adjuntos[1], ModGlobal::CarpetaTemporal() + QStringLiteral("Style_DovoVIVE.css"));
    EXPECT_TRUE(QFile::exists(adjuntos[1]));
    // The test removes the written stylesheet itself.
    QFile::remove(adjuntos[1]);
}

TEST(FrmEnviarTexto, ColorARGB)
{
    // The decimal value is read with red in the low byte: 255 gives #FF0000 and 16711680
    // (0xFF0000) gives #0000FF. Non-numeric text raises error 13.
    EXPECT_EQ(FrmEnviar::ColorARGB(QStringLiteral("255")), QStringLiteral("#FF0000"));
    EXPECT_EQ(FrmEnviar::ColorARGB(QStringLiteral("16711680")), QStringLiteral("#0000FF"));
    EXPECT_EQ(FrmEnviar::ColorARGB(QStringLiteral("0")), QStringLiteral("#000000"));
    EXPECT_EQ(testsupport::errorOf([] { FrmEnviar::ColorARGB(QStringLiteral("rojo")); }), 13);
}

TEST(FrmEnviarTexto, GetStringFile)
{
    // A single decoding pass turns %20 and '+' into spaces, %2525 into %25 and '/' into '\'. The
    // decoded text is written back into v. With true, the returned copy has the spaces as
    // underscores.
    QString v = QStringLiteral("a%20b+c%2525/d");
    EXPECT_EQ(FrmEnviar::GetStringFile(v, true), QStringLiteral("a_b_c%25\\d"));
    EXPECT_EQ(v, QStringLiteral("a b c%25\\d"));
    QString malo = QStringLiteral("a%zz");
    // An invalid escape such as %zz raises error 13.
    EXPECT_EQ(testsupport::errorOf([&] { FrmEnviar::GetStringFile(malo, false); }), 13);
}

} // namespace
} // namespace mensajeriatest
