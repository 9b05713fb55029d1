// The sender form's WhatsApp side: the send address handed to the browser, the sending log,
// the refusals, the contact lookup, switching the sending method and the picture viewer.
#include "mensajeria_fixture.h"

#include "messaging/frm_enviar.h"
#include "messaging/frm_img_new.h"
#include "messaging/visor_imagen.h"
#include "messaging/whatsapp.h"
#include "tests/support/imagenes_segmentos.h"
#include "tests/support/test_support.h"

#include "platform/ado/recordset.h"
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Base of the WhatsApp Web address. SetUp stores it with a trailing slash, yet the expected
// addresses join it to "/send" with a single slash, so the form must not double the separator.
const QString kBase = QStringLiteral("https://web.whatsapp.example");

class Whatsapp : public mensajeriatest::MensajeriaTest
{
protected:
    // Each test starts from the messaging fixture and then configures a secure web address, so the
    // refusal for a missing address appears only where a test removes it.
    void SetUp() override
    {
        MensajeriaTest::SetUp();
        instalacion(
            QStringLiteral("Whatsapp"), QStringLiteral("DireccionWeb"), kBase + QLatin1Char('/'));
    }

    // The form on its WhatsApp side with a number and a message typed.
    FrmEnviar &escribir(const QString &numero, const QString &mensaje)
    {
        FrmEnviar &f = FrmEnviar::instance();
        // Checking the second sending method switches the form to its WhatsApp side. It is done
        // before typing so that the fields being filled are the ones that side uses.
        f.optMetodoEnvio[1]->setChecked(true);
        f.txtParaWhatsapp->setText(numero);
        f.setMensajeWhatsapp(mensaje);
        return f;
    }

    // Lists every address the test shell was asked to open, fully percent-encoded, so escapes such
    // as %20 are compared literally rather than decoded.
    QStringList abiertas() const
    {
        QStringList r;
        for (const QUrl &u : testsupport::shell().opened)
            r << u.toString(QUrl::FullyEncoded);
        return r;
    }
};

TEST_F(Whatsapp, DireccionExactaYFilaDelRegistro)
{
    // Each row types a number and a message and gives the exact phone and text parts of the opened
    // address, plus the number as the log stores it. For example, "11 5555-1234" loses its blank
    // and dash and gains +549 in front, giving %2B5491155551234, while "+54 9 11 5555 1234"
    // already carries that code and only loses its blanks. In the text, blanks become %20, the
    // characters &, #, %, +, /, ? and = are escaped, leading and trailing blanks stay, and any
    // line break (CR, LF or CRLF) becomes a single %0A.
    const struct
    {
        const char *numero;
        const char *mensaje;
        const char *telefono; // as the address carries it
        const char *texto;
        const char *para; // as the log keeps it
    } casos[] = {
        { "11 5555-1234", "Hola mundo", "%2B5491155551234", "Hola%20mundo", "1155551234" },
        { "+54 9 11 5555 1234", "x", "%2B5491155551234", "x", "+5491155551234" },
        { "54 11 5555 1234", "x", "%2B549541155551234", "x", "541155551234" },
        { "0/11-5555 1234", "x", "%2B54901155551234", "x", "01155551234" },
        { "+1 212 555 0100", "x", "%2B54912125550100", "x", "+12125550100" },
        { "341 15 555-0102", "L\xc3\xadnea 1\r\nL\xc3\xadnea 2", "%2B549341155550102",
            "L%C3%ADnea%201%0AL%C3%ADnea%202", "341155550102" },
        { "3415550101", "A & B #3 100%", "%2B5493415550101", "A%20%26%20B%20%233%20100%25",
            "3415550101" },
        { "3415550101", "  pago+cuota/1?ok=s\xc3\xad  ", "%2B5493415550101",
            "%20%20pago%2Bcuota%2F1%3Fok%3Ds%C3%AD%20%20", "3415550101" },
        { "3415550101", "a\nb\rc", "%2B5493415550101", "a%0Ab%0Ac", "3415550101" },
    };
    int n = 0;
    for (const auto &c : casos) {
        FrmEnviar &f = escribir(QString::fromUtf8(c.numero), QString::fromUtf8(c.mensaje));
        // Reset before each send so the check below proves that this particular send set the exit
        // flag.
        FrmEnviar::pSalir = false;
        f.cmdEnviarWhatsapp_Click();
        ++n;
        // Sends accumulate: after the n-th case exactly n addresses have been opened and n log
        // rows written, one per send.
        ASSERT_EQ(abiertas().size(), n) << c.numero;
        EXPECT_EQ(abiertas().last(),
            kBase + QStringLiteral("/send?phone=") + QLatin1String(c.telefono)
                + QStringLiteral("&text=") + QLatin1String(c.texto))
            << c.numero << " / " << c.mensaje;
        const auto filas = registro();
        ASSERT_EQ(filas.size(), n);
        const auto &fila = filas.last();
        // The log keeps the number without blanks, dashes or slashes and without the added country
        // prefix, so "0/11-5555 1234" is stored as "01155551234".
        EXPECT_EQ(fila.value(QStringLiteral("Para")), QLatin1String(c.para));
        // The logged message has every line break normalised to CRLF, unlike the address, which
        // carries a lone LF.
        EXPECT_EQ(fila.value(QStringLiteral("mensaje")),
            QString::fromUtf8(c.mensaje).replace(
                QRegularExpression(QStringLiteral("\r\n|\r|\n")), QStringLiteral("\r\n")));
        EXPECT_TRUE(FrmEnviar::pSalir);
        // A successful send sets the exit flag but leaves the form loaded.
        EXPECT_TRUE(FrmEnviar::isLoaded());
    }
    // The fixed columns are checked on the first row only, since they do not depend on the number
    // or the message.
    const auto fila = registro().first();
    EXPECT_EQ(fila.value(QStringLiteral("De")), QStringLiteral("demo"));
    EXPECT_EQ(fila.value(QStringLiteral("Asunto")), QStringLiteral("Enviado Via Whatsapp"));
    EXPECT_EQ(fila.value(QStringLiteral("adjunto")), QString());
    EXPECT_EQ(fila.value(QStringLiteral("CuentaEmail")), QStringLiteral("Whatsapp"));
    EXPECT_EQ(fila.value(QStringLiteral("Status")), QStringLiteral("OK"));
    EXPECT_EQ(fila.value(QStringLiteral("Tipo")), QStringLiteral("E"));
    EXPECT_EQ(fila.value(QStringLiteral("Usuario")), QStringLiteral("demo"));
}

TEST_F(Whatsapp, NumeroOMensajeVacioSeRechazan)
{
    auto &d = testsupport::dialogs();
    // The four expected boxes are queued in the order of the four clicks below. A number made only
    // of blanks counts as missing, and so does a message made only of blanks and a line break.
    d.expectMsgBox(
        QStringLiteral("Debe informar el número de contacto"), QStringLiteral("Aviso"), ui::OK);
    d.expectMsgBox(
        QStringLiteral("Debe informar el número de contacto"), QStringLiteral("Aviso"), ui::OK);
    d.expectMsgBox(
        QStringLiteral("Debe informar el mensaje a enviar"), QStringLiteral("Aviso"), ui::OK);
    d.expectMsgBox(
        QStringLiteral("Debe informar el mensaje a enviar"), QStringLiteral("Aviso"), ui::OK);
    escribir(QString(), QStringLiteral("hola")).cmdEnviarWhatsapp_Click();
    escribir(QStringLiteral("   "), QStringLiteral("hola")).cmdEnviarWhatsapp_Click();
    escribir(QStringLiteral("3415550101"), QString()).cmdEnviarWhatsapp_Click();
    escribir(QStringLiteral("3415550101"), QStringLiteral("  \r\n  ")).cmdEnviarWhatsapp_Click();
    // A refused send opens nothing, writes no log row and leaves the exit flag unset.
    EXPECT_TRUE(abiertas().isEmpty());
    EXPECT_TRUE(registro().isEmpty());
    EXPECT_FALSE(FrmEnviar::pSalir);
}

TEST_F(Whatsapp, SinDireccionSeguraNoSeAbreNada)
{
    const QString aviso = QStringLiteral("No está configurada la dirección segura (https) de "
                                         "WhatsApp Web. Comuníquelo a su proveedor de sistemas.");
    const QString ruta = demo().folder() + QStringLiteral("/Instalacion.ini");
    // The installation file is copied without its DireccionWeb line. Each loop pass restores that
    // copy, so the previous case's value never leaks into the next one.
    const QByteArray sinDireccion
        = QString::fromUtf8(testsupport::readFile(ruta))
              .remove(QRegularExpression(QStringLiteral("DireccionWeb=[^\n]*")))
              .toUtf8();
    for (const char *valor :
        { "", "http://web.whatsapp.example", "https://", "web.whatsapp.example" }) {
        testsupport::writeFile(ruta, sinDireccion);
        // The empty case leaves the key absent. The other cases write a plain-http address, a
        // scheme with no host and a host with no scheme, and each must be refused like the missing
        // key.
        if (*valor)
            instalacion(
                QStringLiteral("Whatsapp"), QStringLiteral("DireccionWeb"), QLatin1String(valor));
        testsupport::dialogs().expectMsgBox(aviso, QStringLiteral("Aviso"), ui::OK);
        escribir(QStringLiteral("3415550101"), QStringLiteral("hola")).cmdEnviarWhatsapp_Click();
    }
    EXPECT_TRUE(abiertas().isEmpty());
    EXPECT_TRUE(registro().isEmpty());
}

TEST_F(Whatsapp, NavegadorQueNoAbreNoRegistra)
{
    // The test shell reports that the browser could not open the address, so the form must show a
    // notice instead of logging the message as sent.
    testsupport::shell().openResult = false;
    testsupport::dialogs().expectMsgBox(
        QStringLiteral("No se pudo abrir el navegador para enviar el mensaje."),
        QStringLiteral("Aviso"), ui::OK);
    escribir(QStringLiteral("3415550101"), QStringLiteral("hola")).cmdEnviarWhatsapp_Click();
    EXPECT_TRUE(registro().isEmpty());
    EXPECT_FALSE(FrmEnviar::pSalir);
}

TEST_F(Whatsapp, TeclasDelLadoWhatsapp)
{
    FrmEnviar &f = escribir(QStringLiteral("3415550101"), QStringLiteral("hola"));
    QString consulta;
    // The contact lookup is replaced so that F5 can be observed: the stub records the query and
    // returns a number, which the form must copy into the recipient box.
    mensajeria::enlaces().consultarUno = [&](const QString &sql, const QString &campo) {
        consulta = sql + QLatin1Char('|') + campo;
        return QStringLiteral("341 555 0202");
    };
    QTest::keyClick(&f, Qt::Key_F5);
    EXPECT_FALSE(consulta.isEmpty());
    EXPECT_EQ(f.txtParaWhatsapp->text(), QStringLiteral("341 555 0202"));
    // F2 sends the message and opens one address. Escape then unloads the form and sets the exit
    // flag.
    QTest::keyClick(&f, Qt::Key_F2);
    EXPECT_EQ(abiertas().size(), 1);
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(FrmEnviar::isLoaded());
    EXPECT_TRUE(FrmEnviar::pSalir);
}

TEST_F(Whatsapp, ConsultaDeContactosDeLaCuenta)
{
    // An account name containing a quote checks that the query doubles the quote inside the SQL
    // literal.
    FrmEnviar::Cuenta = QStringLiteral("O'BRIEN");
    QString sql;
    QString respuesta = QStringLiteral("+54 9 341 555-0101");
    mensajeria::enlaces().consultarUno = [&](const QString &s, const QString &campo) {
        sql = s;
        EXPECT_EQ(campo, QStringLiteral("telefono"));
        return respuesta;
    };
    FrmEnviar &f = escribir(QStringLiteral("viejo"), QString());
    f.cmdConsultarContacto_Click();
    EXPECT_EQ(sql,
        QStringLiteral("select nombre_y_apellido,telefono From ma_contactos where "
                       "cuentarel='O''BRIEN' order by nombre_y_apellido "));
    EXPECT_EQ(f.txtParaWhatsapp->text(), respuesta);
    // An empty answer stands for a cancelled lookup. The recipient box is then cleared rather than
    // keeping the previous number.
    respuesta.clear(); // cancelled
    f.cmdConsultarContacto_Click();
    EXPECT_EQ(f.txtParaWhatsapp->text(), QString());

    // The statement reads the demo contacts of an account, by name.
    FrmEnviar::Cuenta = QStringLiteral("100001");
    // With the stub still in place, this call only captures the statement for the demo account.
    // The statement is then run against the demo database to prove it returns that account's
    // contacts ordered by name.
    f.cmdConsultarContacto_Click();
    auto rs = ado::Recordset::create();
    rs->Open(sql, demo().checker());
    QStringList contactos;
    for (; !rs->Eof(); rs->MoveNext())
        contactos << rs->Fields()->Item(0)->Value().toString() + QLatin1Char('|')
                + rs->Fields()->Item(1)->Value().toString();
    EXPECT_EQ(contactos,
        QStringList({ QStringLiteral("ACOSTA, ROBERTO|+54 9 341 555-0201"),
            QStringLiteral("GONZÁLEZ, MARÍA|+54 9 341 555-0101") }));
}

TEST_F(Whatsapp, CambiarDeMetodoSinAdjunto)
{
    FrmEnviar &f = FrmEnviar::instance();
    // Switching to the WhatsApp side copies the subject, trimmed of its blanks, into the message,
    // and hides the email frame and the waiting panel.
    f.setCampo(QStringLiteral("Asunto"), QStringLiteral("  Informe de stock  "));
    f.optMetodoEnvio[1]->setChecked(true);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Formulario Envio de Whatsapp"));
    EXPECT_FALSE(f.frameWhatsapp->isHidden());
    EXPECT_TRUE(f.Frame3->isHidden());
    EXPECT_TRUE(f.frmEspera->isHidden());
    EXPECT_EQ(f.mensajeWhatsapp(), QStringLiteral("Informe de stock"));

    // Rewritten while untouched; kept once the user has typed in it.
    f.optMetodoEnvio[0]->setChecked(true);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Formulario Envio de eMail"));
    EXPECT_TRUE(f.frameWhatsapp->isHidden());
    EXPECT_FALSE(f.Frame3->isHidden());
    f.setCampo(QStringLiteral("Asunto"), QStringLiteral("Otro asunto"));
    f.optMetodoEnvio[1]->setChecked(true);
    EXPECT_EQ(f.mensajeWhatsapp(), QStringLiteral("Otro asunto"));
    // Once the message is typed by hand it survives switching away and back. Before that, every
    // switch rewrites it from the current subject.
    f.setMensajeWhatsapp(QStringLiteral("Escrito a mano"));
    f.optMetodoEnvio[0]->setChecked(true);
    f.optMetodoEnvio[1]->setChecked(true);
    EXPECT_EQ(f.mensajeWhatsapp(), QStringLiteral("Escrito a mano"));
}

TEST_F(Whatsapp, AbrirSinImagenNoHaceNada)
{
    FrmEnviar &f = FrmEnviar::instance();
    // With no image loaded, opening the picture does not load the image form.
    f.cmdAbrirImg_Click();
    EXPECT_FALSE(FrmImgNew::isLoaded());
}

// Nothing offered that the door decodes: text, or an XPM offered as a PNG (which the
// clipboard's own image would decode).
TEST_F(Whatsapp, PegarSinImagenEsImagenNoValida)
{
    const QByteArray xpm = imagenes_segmentos::guardada(imagenes_segmentos::degradado(8, 8), "XPM");
    // The XPM bytes do decode as an image in general, so the refusal below comes from offering
    // them under the PNG type, not from broken bytes.
    ASSERT_FALSE(QImage::fromData(xpm).isNull());
    const struct
    {
        const char *caso;
        const char *formato;
        QByteArray bytes;
    } casos[] = {
        { "text", "text/plain", "texto, no imagen" },
        { "xpm offered as png", "image/png", xpm },
    };
    FrmEnviar &f = FrmEnviar::instance();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // The clipboard takes ownership of the mime data, so a fresh object is created on each
        // pass and never deleted here.
        auto *ofrecido = new QMimeData;
        ofrecido->setData(QLatin1String(c.formato), c.bytes);
        QGuiApplication::clipboard()->setMimeData(ofrecido);
        testsupport::dialogs().expectMsgBox(
            QStringLiteral("Imagen no válida"), QStringLiteral("Aviso"), ui::OK);
        f.cmdPegar_Click();
        // After the refusal the waiting panel is hidden again, and neither the displayed picture
        // nor the stored logo image holds anything.
        EXPECT_TRUE(f.frmEspera->isHidden());
        EXPECT_TRUE(f.PicLogo->imagen().isNull());
        EXPECT_TRUE(f.imglogo.isNull());
    }
}

} // namespace
