// Documents and pictures published on the document server (a local FTP server of the test
// run): upload names, the remote folder, the link in the WhatsApp message, the picture copy
// and its thumbnail, and the refusals.
#include "mensajeria_fixture.h"

#include "core/config.h"
#include "db/db_dll.h"
#include "messaging/documentos_web.h"
#include "messaging/frm_enviar.h"
#include "messaging/visor_imagen.h"
#include "outside/koruval2/koruval2.h"
#include "platform/runtime/clock.h"
#include "sample/demo_builder.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Connection details of the FTP fixture as read from servers.json; a puerto of 0 means the file
// could not be read, which SetUp turns into a failed assertion.
struct Servidor
{
    int puerto = 0;
    QString raiz;
    QString usuario;
    QString clave;
};

// The JSON is read once, through a function-local static, so every later call returns the same
// values. If the file cannot be opened, every field keeps its default: port 0 and empty strings.
// The port is taken from the "plain" key.
const Servidor &servidor()
{
    static const Servidor s = [] {
        Servidor r;
        QFile f(QStringLiteral(MESSAGING_FTP_DIR "/servers.json"));
        if (f.open(QIODevice::ReadOnly)) {
            const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            r.puerto = o.value(QLatin1String("plain")).toInt();
            r.raiz = o.value(QLatin1String("root")).toString();
            r.usuario = o.value(QLatin1String("user")).toString();
            r.clave = o.value(QLatin1String("password")).toString();
        }
        return r;
    }();
    return s;
}

// Encodes a solid-colour picture of the given size as JPEG bytes in memory. The tests get a real
// decodable image with known dimensions, so they can check the sizes the reduced copies and
// thumbnails come out with.
QByteArray jpeg(int ancho, int alto)
{
    QImage img(ancho, alto, QImage::Format_RGB888);
    img.fill(QColor(200, 60, 40));
    QByteArray datos;
    QBuffer b(&datos);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG");
    return datos;
}

class DocumentosWeb : public mensajeriatest::MensajeriaTest
{
protected:
    // The statistics connection reuses the main database's server and credentials but points at
    // the sample statistics database. It must be open before codigoCliente runs, because
    // FTP_CODIGOCTA is written through it.
    void SetUp() override
    {
        MensajeriaTest::SetUp();
        ASSERT_GT(servidor().puerto, 0) << "the FTP fixture is not running";
        DB_Dll &vx = gDBEstadisticas();
        vx.gServidor = gDB().gServidor;
        vx.gDBName = QString::fromUtf8(sample::kStatisticsDatabase);
        vx.gUsuario = gDB().gUsuario;
        vx.gUserPassWord = gDB().gUserPassWord;
        vx.OpenServerADODB(false, 3, QString(), true, false);
        ASSERT_TRUE(vx.gOpenFlag);
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test gets its own client folder on the server, named after the test, so remote
        // files from different tests never mix. For example, test ImagenElegidaCopiaThumbYEnlace
        // uploads under "C_ImagenElegidaCopiaThumbYEnlace".
        codigo = QStringLiteral("C_") + QLatin1String(info->name());
        codigoCliente(codigo);
        const QString s = QStringLiteral("CuentaDocumentosWeb");
        instalacion(s, QStringLiteral("Servidor"), QStringLiteral("127.0.0.1"));
        instalacion(s, QStringLiteral("Usuario"), servidor().usuario);
        // The account password is stored encrypted through Encriptar; only the fixture's JSON
        // holds it in the clear.
        instalacion(s, QStringLiteral("Clave"), gFunciones().Encriptar(servidor().clave));
        instalacion(s, QStringLiteral("Puerto"), QString::number(servidor().puerto));
        programa = demo().folder() + QLatin1Char('/');
        // The upload refuses to run without this client file, so a placeholder is written only
        // when it is absent. CodigoDeClienteVacioOInvalidoYClienteFtpAusente deletes it to reach
        // that refusal.
        if (!QFile::exists(programa + QStringLiteral("vxftp.exe")))
            testsupport::writeFile(programa + QStringLiteral("vxftp.exe"), "presente\n");
        // The remote folder follows the current month. Tests that fix the clock to another month
        // must overwrite mes themselves.
        mes = rt::today().toString(QStringLiteral("yyyyMM"));
    }

    // Updates the existing FTP_CODIGOCTA row with single quotes doubled, so a value such as a'b is
    // written as 'a''b'.
    void codigoCliente(const QString &valor)
    {
        QString sql = QStringLiteral(
            "UPDATE TA_CONFIGURACION SET VALOR = '%1' WHERE CLAVE = 'FTP_CODIGOCTA'")
                          .arg(QString(valor).replace(QLatin1Char('\''), QStringLiteral("''")));
        gDBEstadisticas().EjecutaConsultaSQL(sql);
    }

    // The files of the client's folder of the month on the server, by name.
    QStringList remotos() const { return QDir(carpetaRemota()).entryList(QDir::Files, QDir::Name); }
    // This is the local path of the same folder the upload reaches over FTP,
    // DOC_ONLINE/<codigo>/<mes> under the server root. For example, codigo C_X and mes 202403 give
    // root/DOC_ONLINE/C_X/202403.
    QString carpetaRemota() const
    {
        return servidor().raiz + QStringLiteral("/DOC_ONLINE/") + codigo + QLatin1Char('/') + mes;
    }
    // Builds the link without escaping, so it only matches upload names that have no spaces or
    // '#'. Those cases are covered by the EnlaceWeb check in NombresYCarpetas.
    QString enlace(const QString &nombre) const
    {
        return QStringLiteral("http://127.0.0.1/Clientes/") + codigo + QLatin1Char('/') + mes
            + QLatin1Char('/') + nombre;
    }

    QString codigo;
    QString programa;
    QString mes;
};

// These are pure naming functions, checked without the server. The timestamp is appended as
// _yyyyMMddHHmmss unless the last argument is true. CarpetaRemota keeps the code's spaces
// untrimmed. EnlaceWeb percent-escapes space and '#' (a b#1.pdf becomes a%20b%231.pdf).
TEST(NombreSubida, NombresYCarpetas)
{
    const QDateTime t(QDate(2024, 3, 15), QTime(9, 3, 0));
    EXPECT_EQ(mensajeria::NombreSubida(QStringLiteral("doc"), QStringLiteral("pdf"), t, false),
        QStringLiteral("doc_20240315090300.pdf"));
    EXPECT_EQ(mensajeria::NombreSubida(QStringLiteral("logo"), QStringLiteral("bmp"), t, true),
        QStringLiteral("logo.bmp"));
    EXPECT_EQ(mensajeria::CarpetaRemota(QStringLiteral(" 12 "), QDate(2024, 1, 31)),
        QStringLiteral("DOC_ONLINE/ 12 /202401/"));
    EXPECT_EQ(mensajeria::EnlaceWeb(QStringLiteral("docs.example"), QStringLiteral("CLIENTE 7"),
                  QDate(2024, 11, 1), QStringLiteral("a b#1.pdf")),
        QStringLiteral("http://docs.example/Clientes/CLIENTE%207/202411/a%20b%231.pdf"));
    // Codes are refused when they are empty or blank, when they hold a path separator or a
    // newline, or when they contain ".." anywhere. Surrounding spaces, inner spaces and a single
    // dot are accepted.
    for (const char *malo : { "", "   ", "a/b", "a\\b", "..", "x..y", "a\nb" })
        EXPECT_FALSE(mensajeria::CodigoClienteValido(QString::fromUtf8(malo))) << malo;
    for (const char *bueno : { "DEMO", " 12 ", "Cliente 7", "a.b" })
        EXPECT_TRUE(mensajeria::CodigoClienteValido(QString::fromUtf8(bueno))) << bueno;
}

// Switching to method 1, away and back again must leave exactly one remote file. The name is built
// from TC and IdComprobante plus "_", with the extension in upper case. No command file and no
// copy of the upload may be left in the program folder.
TEST_F(DocumentosWeb, AdjuntoPdfSeSubeUnaVezPorMostrada)
{
    QByteArray pdf("%PDF-1.4\n");
    for (int i = 0; i < 20000; ++i)
        pdf.append(char(i * 7 % 251));
    FrmEnviar::archAdjunto = testsupport::writeFile(carpeta + QStringLiteral("factura.pdf"), pdf);
    FrmEnviar::TC = QStringLiteral("FC");
    FrmEnviar::IdComprobante = QStringLiteral("0001000012345A");
    FrmEnviar &f = FrmEnviar::instance();
    f.setCampo(QStringLiteral("Asunto"), QStringLiteral("Factura FC 0001-00012345"));
    f.optMetodoEnvio[1]->setChecked(true);
    f.optMetodoEnvio[0]->setChecked(true);
    f.optMetodoEnvio[1]->setChecked(true);

    const QStringList archivos = remotos();
    ASSERT_EQ(archivos.size(), 1);
    EXPECT_TRUE(archivos.first().startsWith(QLatin1String("FC0001000012345A_")));
    EXPECT_TRUE(archivos.first().endsWith(QLatin1String(".PDF")));
    EXPECT_EQ(testsupport::readFile(carpetaRemota() + QLatin1Char('/') + archivos.first()), pdf);
    EXPECT_EQ(f.mensajeWhatsapp(),
        QStringLiteral("Factura FC 0001-00012345\r\nLink del documento : ")
            + enlace(archivos.first()));
    EXPECT_FALSE(QFile::exists(programa + QStringLiteral("ComandosI.txt")));
    EXPECT_FALSE(QFile::exists(programa + archivos.first()));
}

TEST_F(DocumentosWeb, ListaConHtmlSinComprobanteSubeElPrimero)
{
    // With the clock fixed and no comprobante, the date 20261214 becomes the base name and is then
    // followed by the timestamp. The second entry of the list (estilo.css) is never written;
    // choosing method 1 keeps only the first entry.
    rt::ScopedClock reloj(QDateTime(QDate(2026, 12, 14), QTime(8, 5, 9)));
    const QString html
        = testsupport::writeFile(carpeta + QStringLiteral("cuerpo.html"), "<p>hola</p>");
    FrmEnviar::archAdjunto = html + QStringLiteral(";") + carpeta + QStringLiteral("estilo.css");
    FrmEnviar &f = FrmEnviar::instance();
    f.optMetodoEnvio[1]->setChecked(true);
    EXPECT_EQ(FrmEnviar::archAdjunto, html);
    // The upload folder follows the fixed clock's month, not the real one.
    mes = QStringLiteral("202612");
    EXPECT_EQ(remotos(), QStringList { QStringLiteral("20261214_20261214080509.HTML") });
    // The subject is empty here, so the message starts directly with CRLF before the link text.
    EXPECT_EQ(f.mensajeWhatsapp(),
        QStringLiteral("\r\nLink del documento : ")
            + enlace(QStringLiteral("20261214_20261214080509.HTML")));
}

// Three uploads happen in the same fixed second. A leading dot in ext is stripped in place, an
// empty name is replaced by DOCUMENTO_TMP, and a repeated name gets _2 instead of overwriting the
// earlier file. The list is sorted by name, which is why DOCUMENTO_TMP comes first in esperados.
TEST_F(DocumentosWeb, DosSubidasEnElMismoSegundoSobreviven)
{
    rt::ScopedClock reloj(QDateTime(rt::today(), QTime(10, 20, 30)));
    const QString a = testsupport::writeFile(carpeta + QStringLiteral("a.pdf"), "uno");
    const QString b = testsupport::writeFile(carpeta + QStringLiteral("b.pdf"), "dos");
    QString link1, link2;
    QString nombre = QStringLiteral("doc"), ext = QStringLiteral(".pdf");
    mensajeria::SubirDocumentoWeb(a, nombre, ext, false, link1);
    EXPECT_EQ(ext, QStringLiteral("pdf"));
    nombre.clear();
    mensajeria::SubirDocumentoWeb(b, nombre, ext, false, link2);
    EXPECT_EQ(nombre, QStringLiteral("DOCUMENTO_TMP"));
    nombre = QStringLiteral("doc");
    QString link3;
    mensajeria::SubirDocumentoWeb(b, nombre, ext, false, link3);

    const QString segundo
        = rt::today().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("102030");
    const QStringList esperados
        = { QStringLiteral("DOCUMENTO_TMP_") + segundo + QStringLiteral(".pdf"),
              QStringLiteral("doc_") + segundo + QStringLiteral(".pdf"),
              QStringLiteral("doc_") + segundo + QStringLiteral("_2.pdf") };
    EXPECT_EQ(remotos(), esperados);
    EXPECT_EQ(link1, enlace(esperados[1]));
    EXPECT_EQ(link2, enlace(esperados[0]));
    EXPECT_EQ(link3, enlace(esperados[2]));
    EXPECT_EQ(testsupport::readFile(carpetaRemota() + QLatin1Char('/') + esperados[1]), "uno");
    EXPECT_EQ(testsupport::readFile(carpetaRemota() + QLatin1Char('/') + esperados[2]), "dos");
    // No temporary copies from the uploads may remain in the system temp folder.
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({ QStringLiteral("terlamo-subida-*") }).isEmpty());
}

// Each refusal shows its box and leaves link at its earlier value. No client folder is created on
// the server.
TEST_F(DocumentosWeb, CodigoDeClienteVacioOInvalidoYClienteFtpAusente)
{
    const QString archivo = testsupport::writeFile(carpeta + QStringLiteral("a.pdf"), "x");
    QString link = QStringLiteral("anterior");
    QString nombre = QStringLiteral("doc"), ext = QStringLiteral("pdf");
    auto &d = testsupport::dialogs();
    d.expectMsgBox(
        QStringLiteral("Debe configurar el codigo de cliente!\r\nComuniquese con Koru Val Plus."),
        QStringLiteral("Aviso"), ui::OK);
    codigoCliente(QStringLiteral("  "));
    mensajeria::SubirDocumentoWeb(archivo, nombre, ext, false, link);
    for (const char *malo : { "../otro", "a/b", "a\\b" }) {
        d.expectMsgBox(QStringLiteral("El codigo de cliente \"") + QLatin1String(malo)
                + QStringLiteral("\" no sirve como carpeta del servidor de documentos."),
            QStringLiteral("Aviso"), ui::OK);
        codigoCliente(QLatin1String(malo));
        mensajeria::SubirDocumentoWeb(archivo, nombre, ext, false, link);
    }
    // The valid code is restored first, so that the missing FTP client is the only cause left for
    // the last refusal.
    codigoCliente(codigo);
    QFile::remove(programa + QStringLiteral("vxftp.exe"));
    d.expectMsgBox(
        QStringLiteral("No se encuentra el cliente FTP VxFTP, comuniquelo a su proveedor "
                       "de sistemas."),
        QStringLiteral("Aviso"), ui::OK);
    mensajeria::SubirDocumentoWeb(archivo, nombre, ext, false, link);
    EXPECT_EQ(link, QStringLiteral("anterior"));
    EXPECT_FALSE(QDir(servidor().raiz + QStringLiteral("/DOC_ONLINE/") + codigo).exists());
}

// A 2000x1000 picture is limited by width to 1100, which gives 1100x550 at the same 2:1 ratio. The
// thumbnail is the file that gets uploaded, under a DOCUMENTO_IMAGEN_ prefix, and its path is put
// in RutaImagen. The link is appended to the text already in the message after CRLF.
TEST_F(DocumentosWeb, ImagenElegidaCopiaThumbYEnlace)
{
    const QByteArray datos = jpeg(2000, 1000);
    const QString elegida = testsupport::writeFile(carpeta + QStringLiteral("foto.jpg"), datos);
    testsupport::dialogs().expectOpenFile(QStringLiteral("Buscar Archivos"), elegida);
    FrmEnviar &f = FrmEnviar::instance();
    f.optMetodoEnvio[1]->setChecked(true);
    f.setMensajeWhatsapp(QStringLiteral("Mire esta foto"));
    f.CmdBuscar_Click();

    const QStringList copias = QDir(programa + QStringLiteral("IMAGENES")).entryList(QDir::Files);
    ASSERT_EQ(copias.size(), 1);
    EXPECT_TRUE(copias.first().endsWith(QLatin1String(".jpg")));
    // chopped(4) drops ".jpg"; the remaining id is also the thumbnail's base name.
    const QString id = copias.first().chopped(4);
    EXPECT_EQ(id.size(), 14);
    const QString thumb
        = programa + QStringLiteral("IMAGENES/thumbs5/") + id + QStringLiteral(".bmp");
    EXPECT_EQ(QImageReader(thumb).size(), QSize(1100, 550));
    EXPECT_EQ(f.campo(QStringLiteral("RutaImagen")), thumb);

    const QStringList archivos = remotos();
    ASSERT_EQ(archivos.size(), 1);
    EXPECT_TRUE(archivos.first().startsWith(QLatin1String("DOCUMENTO_IMAGEN_")));
    EXPECT_EQ(testsupport::readFile(carpetaRemota() + QLatin1Char('/') + archivos.first()),
        testsupport::readFile(thumb));
    EXPECT_EQ(f.mensajeWhatsapp(),
        QStringLiteral("Mire esta foto\r\nLink del documento : ") + enlace(archivos.first()));
    EXPECT_EQ(f.imglogoToolTip, elegida);
    EXPECT_FALSE(f.PicLogo->imagen().isNull());
}

// A phone's 48-megapixel photo passes the reader's allocation limit whole: it is read reduced.
TEST_F(DocumentosWeb, FotoDe48MegapixelesSeEligeYSeSube)
{
    // An 8000x6000 picture is read at 4096x3072, keeping 4:3. The thumbnail is then limited by
    // width: 1100 by 825.
    const QString elegida
        = testsupport::writeFile(carpeta + QStringLiteral("foto48.jpg"), jpeg(8000, 6000));
    testsupport::dialogs().expectOpenFile(QStringLiteral("Buscar Archivos"), elegida);
    FrmEnviar &f = FrmEnviar::instance();
    f.optMetodoEnvio[1]->setChecked(true);
    f.CmdBuscar_Click();

    EXPECT_EQ(f.imglogo.size(), QSize(4096, 3072));
    EXPECT_EQ(f.imglogoToolTip, elegida);
    const QString thumb = f.campo(QStringLiteral("RutaImagen"));
    EXPECT_TRUE(thumb.startsWith(programa + QStringLiteral("IMAGENES/thumbs5/")));
    EXPECT_EQ(QImageReader(thumb).size(), QSize(1100, 825));
    EXPECT_EQ(remotos().size(), 1);
    EXPECT_TRUE(f.mensajeWhatsapp().contains(QLatin1String("Link del documento : ")));
}

TEST_F(DocumentosWeb, ImagenPegadaDosVecesEnElMismoSegundo)
{
    rt::ScopedClock reloj(QDateTime(rt::today(), QTime(11, 0, 5)));
    // The bytes another program offers.
    auto *ofrecido = new QMimeData;
    ofrecido->setData(QStringLiteral("image/jpeg"), jpeg(1200, 1150));
    QGuiApplication::clipboard()->setMimeData(ofrecido);
    FrmEnviar &f = FrmEnviar::instance();
    f.optMetodoEnvio[1]->setChecked(true);
    f.cmdPegar_Click();
    f.cmdPegar_Click();
    // Both pastes fall in the fixed second 11:00:05, so the second copy and the second thumbnail
    // get _2 rather than replacing the first ones.
    const QString id = rt::today().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("110005");
    const QString thumbs = programa + QStringLiteral("IMAGENES/thumbs5/");
    EXPECT_EQ(QDir(thumbs).entryList(QDir::Files),
        QStringList({ id + QStringLiteral(".bmp"), id + QStringLiteral("_2.bmp") }));
    // This time the height limit governs: 1200x1150 scaled to height 950 gives width 1200*950/1150
    // ≈ 991. Together with the other tests, this shows thumbnails fit within 1100x950.
    EXPECT_EQ(QImageReader(thumbs + id + QStringLiteral(".bmp")).size(), QSize(991, 950));
    EXPECT_EQ(QDir(programa + QStringLiteral("IMAGENES")).entryList(QDir::Files),
        QStringList({ id + QStringLiteral(".jpg"), id + QStringLiteral("_2.jpg") }));
    EXPECT_EQ(remotos().size(), 2);
    EXPECT_EQ(f.mensajeWhatsapp().count(QStringLiteral("Link del documento : ")), 2);
    // The waiting form must be hidden again after both pastes.
    EXPECT_TRUE(f.frmEspera->isHidden());
}

TEST_F(DocumentosWeb, ArchivoQueNoEsImagenNoSeSube)
{
    // The file carries a .jpg extension but holds text, so it is refused by its content, not by
    // its name.
    const QString elegido = testsupport::writeFile(carpeta + QStringLiteral("nota.jpg"), "texto");
    auto &d = testsupport::dialogs();
    d.expectOpenFile(QStringLiteral("Buscar Archivos"), elegido);
    d.expectMsgBox(
        QStringLiteral("Imagen no válida"), QStringLiteral("Aviso al operador!!!"), ui::OK);
    FrmEnviar &f = FrmEnviar::instance();
    f.optMetodoEnvio[1]->setChecked(true);
    f.CmdBuscar_Click();
    // Passes when the thumbs5 folder is either absent or empty.
    EXPECT_FALSE(QDir(programa + QStringLiteral("IMAGENES/thumbs5")).exists()
        && !QDir(programa + QStringLiteral("IMAGENES/thumbs5")).isEmpty());
    EXPECT_TRUE(remotos().isEmpty());
    EXPECT_FALSE(f.mensajeWhatsapp().contains(QLatin1String("Link")));
}

} // namespace
