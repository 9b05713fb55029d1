/*
 * Publishes a document on the document server and builds the customer's web link to it.
 * SubirDocumentoWeb checks the client code and builds the upload name. It then picks the host by
 * machine name, copies the file and a one-line command list into a private temporary folder, and
 * hands a command record to the in-process FTP command runner. A link is produced only when that
 * run clears its error flag. CarpetaRemota and EnlaceWeb use the same client code and yyyyMM
 * month, so the uploaded folder and the link match.
 */
#include "messaging/documentos_web.h"

#include "core/config.h"
#include "core/instalacion.h"
#include "core/routines.h"
#include "ftp/c_ftp.h"
#include "ftp/swftpc.h"
#include "outside/koruval2/koruval2.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/textfile.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace mensajeria {

namespace {

const QString kAviso = QStringLiteral("Aviso");
const QString kLista = QStringLiteral("ComandosI.txt");

QString carpetaPrograma()
{
    return gFunciones().AgregarBarra(rt::appPath());
}

QString segmento(const QString &texto)
{
    // Each segment is percent-encoded, so a space or '/' in a code or name cannot change the
    // link's path; for example, 'a b' becomes 'a%20b'.
    return QString::fromLatin1(QUrl::toPercentEncoding(texto));
}

// The name with "_2", "_3" ... before its extension while the server has a file of that name
// in `carpeta`. Without a connection the name stays as it is (the upload then fails anyway).
QString nombreLibreEnServidor(const QString &nombre, const SWFTPc::ComandoFTP &c)
{
    // A separate connection is opened only to probe for free names, and it is closed before the
    // real transfer.
    cFTP ftp;
    if (!ftp.OpenConnection(c.SERVER, c.USUARIO, c.PASSWORD, c.PUERTO))
        return nombre;
    QString libre = nombre;
    // If the remote folder cannot be entered, the name is kept unchanged.
    if (ftp.SetFTPDirectory(QLatin1Char('/') + c.DIRWEB)) {
        const QFileInfo partes(nombre);
        const QString base = partes.completeBaseName();
        const QString extension
            = partes.suffix().isEmpty() ? QString() : QLatin1Char('.') + partes.suffix();
        // A size below 0 is taken to mean that no such file exists. Example: with REPORTE.pdf
        // present, REPORTE_2.pdf is probed next, then REPORTE_3.pdf, until one is missing.
        for (int n = 2; ftp.GetFTPFileSize(libre) >= 0; ++n)
            libre = base + QLatin1Char('_') + QString::number(n) + extension;
    }
    ftp.CloseConnection();
    return libre;
}

} // namespace

CuentaDocumentosWeb LeerCuentaDocumentosWeb()
{
    const QString s = QStringLiteral("CuentaDocumentosWeb");
    CuentaDocumentosWeb c;
    c.servidor = Instalacion::valor(s, QStringLiteral("Servidor")).trimmed();
    c.usuario = Instalacion::valor(s, QStringLiteral("Usuario")).trimmed();
    c.clave = gFunciones().Desencriptar(Instalacion::valor(s, QStringLiteral("Clave")).trimmed());
    c.servidorInterno = Instalacion::valor(s, QStringLiteral("ServidorInterno")).trimmed();
    c.puerto = Instalacion::valor(s, QStringLiteral("Puerto")).trimmed();
    // The port stays as text; a blank value gives the standard FTP port 21.
    if (c.puerto.isEmpty())
        c.puerto = QStringLiteral("21");
    return c;
}

bool CodigoClienteValido(const QString &codigo)
{
    // A code with a separator or '..' would change the depth of the remote folder
    // DOC_ONLINE/<code>/<month>/, so it is refused before any transfer.
    if (codigo.trimmed().isEmpty() || codigo.contains(QLatin1Char('/'))
        || codigo.contains(QLatin1Char('\\')) || codigo.contains(QLatin1String("..")))
        return false;
    for (const QChar c : codigo) {
        // Other_Control covers characters such as NUL, CR and LF.
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString NombreSubida(
    const QString &NombreArchivo, const QString &ext, const QDateTime &momento, bool MantenerNombre)
{
    if (MantenerNombre)
        return NombreArchivo + QLatin1Char('.') + ext;
    // Example: FACT and pdf at 14:30:05 on some day give FACT_<yyyyMMdd>143005.pdf.
    return NombreArchivo + QLatin1Char('_') + momento.toString(QStringLiteral("yyyyMMddHHmmss"))
        + QLatin1Char('.') + ext;
}

QString CarpetaRemota(const QString &codigo, const QDate &fecha)
{
    return QStringLiteral("DOC_ONLINE/") + codigo + QLatin1Char('/')
        + fecha.toString(QStringLiteral("yyyyMM")) + QLatin1Char('/');
}

QString EnlaceWeb(
    const QString &host, const QString &codigo, const QDate &fecha, const QString &nombre)
{
    // Only the code and the name are encoded; the host and the month are inserted as they are.
    return QStringLiteral("http://") + host + QStringLiteral("/Clientes/") + segmento(codigo)
        + QLatin1Char('/') + fecha.toString(QStringLiteral("yyyyMM")) + QLatin1Char('/')
        + segmento(nombre);
}

void crearArchivo(const QString &Ruta, const QString &dato, bool NoAgrega)
{
    // Errors in opening, writing or closing are ignored, so a failed write raises nothing to the
    // caller.
    rt::ignoreErrors([&] {
        rt::TextWriter archivo(
            Ruta, NoAgrega ? rt::TextWriter::Mode::Output : rt::TextWriter::Mode::Append);
        archivo.writeLine(dato);
        ui::DoEvents();
        archivo.close();
    });
}

void SubirDocumentoWeb(const QString &archivoOriginal, QString &NombreArchivo, QString &ext,
    bool MantenerNombre, QString &sLinkWeb)
{
    const QString codigo = ModGlobal::CfgVX(QStringLiteral("FTP_CODIGOCTA"));
    if (codigo.trimmed().isEmpty()) {
        ui::MsgBox(QStringLiteral("Debe configurar el codigo de cliente!\r\nComuniquese con Koru "
                                  "Val Plus."),
            ui::Information, kAviso);
        return;
    }
    if (!CodigoClienteValido(codigo)) {
        ui::MsgBox(QStringLiteral("El codigo de cliente \"") + codigo
                + QStringLiteral("\" no sirve como carpeta del servidor de documentos."),
            ui::Information, kAviso);
        return;
    }
    // These changes reach the caller through the references, even when a later step returns
    // without uploading.
    if (NombreArchivo.isEmpty())
        NombreArchivo = QStringLiteral("DOCUMENTO_TMP");
    // Both '.pdf' and 'pdf' end up as 'pdf', so the upload name has exactly one dot before the
    // extension.
    ext.remove(QLatin1Char('.'));

    // Each run(...) step swallows its own errors. If building the name fails, nombre stays empty,
    // and that empty name blocks the upload below.
    auto run = rt::StepRunner::ignoring();
    QString nombre;
    run([&] {
        nombre = NombreSubida(NombreArchivo, ext, ModGlobal::FechaServidor(), MantenerNombre);
    });
    // QTemporaryDir replaces XXXXXX with unique characters and removes the folder with its
    // contents when privada goes out of scope, so the copy and the list do not outlive the call.
    QTemporaryDir privada(QDir::tempPath() + QStringLiteral("/terlamo-subida-XXXXXX"));
    const QString carpeta = privada.path() + QLatin1Char('/');
    const CuentaDocumentosWeb cuenta = LeerCuentaDocumentosWeb();
    SWFTPc::ComandoFTP c;
    c.DOWNLOAD = QStringLiteral("NO");
    c.PUERTO = cuenta.puerto;
    const QString maquina = gEntorno().NombreMaquina().toUpper();
    const QString alternativo = SWFTPc::ServidorAlternativo();
    // On the alternative server itself, or on the configured second in-house machine, the transfer
    // goes to the alternative host; every other machine uses cuenta.servidor. The link is always
    // built from cuenta.servidor.
    const bool interno = maquina == alternativo.toUpper()
        || (!cuenta.servidorInterno.isEmpty() && maquina == cuenta.servidorInterno.toUpper());
    c.SERVER = interno ? alternativo : cuenta.servidor;
    c.USUARIO = cuenta.usuario;
    c.PASSWORD = cuenta.clave;
    c.ARCHIVO = kLista;
    c.DIRDESTINO = carpeta;
    c.CarpetaLista = carpeta;

    if (!ModGlobal::PuedeAbrirArchivo(carpetaPrograma() + QStringLiteral("vxftp.exe"))) {
        ui::MsgBox(QStringLiteral("No se encuentra el cliente FTP VxFTP, comuniquelo a su "
                                  "proveedor de sistemas."),
            ui::Information, kAviso);
        return;
    }
    // Today's date is read once and used for both the remote folder and the link, so both name the
    // same month even across a change of month.
    const QDate hoy = rt::today();
    c.DIRWEB = CarpetaRemota(codigo, hoy);
    ui::DoEvents();
    // A kept name is uploaded as it is; only a timestamped name is checked for a clash on the
    // server.
    if (!MantenerNombre)
        run([&] { nombre = nombreLibreEnServidor(nombre, c); });
    // Starts as true, so any skipped step (an invalid folder, an empty name, a failed copy or a
    // runner that threw) ends with no link.
    bool HayError = true;
    if (privada.isValid() && !nombre.isEmpty()
        && ModGlobal::CopiarArchivo(archivoOriginal, carpeta + nombre)) {
        // NoAgrega is true, so the list is a fresh file holding only this name.
        crearArchivo(carpeta + kLista, nombre, true);
        run([&] { SWFTPc::EjecutarComandoFTP(c, HayError); });
        ui::DoEvents();
    }
    sLinkWeb = HayError ? QString() : EnlaceWeb(cuenta.servidor, codigo, hoy, nombre);
    ui::DoEvents();
}

} // namespace mensajeria
