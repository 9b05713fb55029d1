// Document links: a file published on the document server through the FTP command processor
// (in process), and the web link under which customers read it.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace mensajeria {

// The document server and its file-transfer account (Instalacion.ini [CuentaDocumentosWeb]).
struct CuentaDocumentosWeb
{
    QString servidor; // host of uploads from ordinary workstations and of every link
    QString usuario;
    QString clave; // decrypted
    QString servidorInterno; // machine name of the second in-house server
    QString puerto; // "21" when unset
};
CuentaDocumentosWeb LeerCuentaDocumentosWeb();

// True when the client code is one plain path segment: not blank, without "/", "\", ".." or
// control characters.
bool CodigoClienteValido(const QString &codigo);

// NombreArchivo + "_" + yyyyMMddHHmmss + "." + ext, or NombreArchivo + "." + ext when the name
// is kept.
QString NombreSubida(const QString &NombreArchivo, const QString &ext, const QDateTime &momento,
    bool MantenerNombre);

// "DOC_ONLINE/" + code + "/" + yyyyMM + "/".
QString CarpetaRemota(const QString &codigo, const QDate &fecha);

// "http://" + host + "/Clientes/" + code + "/" + yyyyMM + "/" + name, the path percent-encoded.
QString EnlaceWeb(
    const QString &host, const QString &codigo, const QDate &fecha, const QString &nombre);

// Writes `dato` and CR LF into `Ruta`: a new file with NoAgrega, else appended. Failing steps
// are skipped.
void crearArchivo(const QString &Ruta, const QString &dato, bool NoAgrega = false);

// Publishes `archivoOriginal` on the document server. `sLinkWeb` receives the link after a
// successful upload and "" after a failed one; it is left alone when no upload was attempted
// (no client code, a client code that is not a path segment, no command-line client). The
// caller's `NombreArchivo` becomes "DOCUMENTO_TMP" when empty and `ext` loses its dots. The
// copy and the list file live in a private folder of the call, removed at the end; a name
// taken on the server gets "_2", "_3" ... before its extension.
void SubirDocumentoWeb(const QString &archivoOriginal, QString &NombreArchivo, QString &ext,
    bool MantenerNombre, QString &sLinkWeb);

} // namespace mensajeria
