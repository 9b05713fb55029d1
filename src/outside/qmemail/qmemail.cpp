/*
 * Sends one message over SMTP through a single libcurl easy handle owned by the Curl struct.
 * Conectar sets the handle's options and proves the connection with a NOOP, and Crear then starts
 * an empty message only if that succeeded. AgregarDestinatario and Adjuntar fill the message, and
 * Enviar streams a QmMime::Flujo through the read callback and clears m_creado, so each message
 * needs a new Crear. The SMTPUTF8 flag that Enviar checks comes from the EHLO reply seen by the
 * trace callback during the last request. The destructor calls despedir, which sends QUIT and
 * shuts the socket.
 */
#include "outside/qmemail/qmemail.h"

#include "platform/runtime/errorvb.h"
#include "platform/runtime/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <vector>

namespace {

const QString kFuente = QStringLiteral("QmEmail");
constexpr const char *kCarpetaSistema = "/etc/ssl/certs";

// Marked noreturn, so no case in Conectar's switch falls through into the next one after calling
// it.
[[noreturn]] void error(long numero, const QString &descripcion)
{
    throw ErrorVB(numero, descripcion, kFuente);
}

// Built once, as a function-local static in Curl's constructor, so curl_global_init runs before
// the first curl_easy_init.
struct Global
{
    Global() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// Zeroes the bytes before clearing; used on the password whenever it is replaced or the handle
// goes away.
void limpiar(QByteArray &b)
{
    if (!b.isEmpty())
        std::memset(b.data(), 0, size_t(b.size()));
    b.clear();
}

} // namespace

// The handle keeps pointers to the recipient list and the error buffer, so both must live as long
// as the handle.
struct QmEmail::Curl
{
    CURL *easy = nullptr;
    curl_slist *destinatarios = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    QByteArray url, usuario, clave, caFile, remitente;
    // Set only for the length of Enviar's request; leer dereferences it without a check.
    QmMime::Flujo *flujo = nullptr; // the message being sent

    Curl()
    {
        static Global global;
        easy = curl_easy_init();
    }
    ~Curl()
    {
        curl_slist_free_all(destinatarios);
        if (easy)
            curl_easy_cleanup(easy);
        limpiar(clave);
    }
    void soltarDestinatarios()
    {
        curl_slist_free_all(destinatarios);
        destinatarios = nullptr;
    }

    // A -1 from Flujo becomes CURL_READFUNC_ABORT and fails the transfer; 0 tells libcurl the
    // message has ended.
    static size_t leer(char *buffer, size_t size, size_t n, void *yo)
    {
        const qint64 r = static_cast<Curl *>(yo)->flujo->leer(buffer, qint64(size * n));
        return r < 0 ? size_t(CURL_READFUNC_ABORT) : size_t(r);
    }
    // Replies to commands are not kept.
    static size_t descartar(char *, size_t size, size_t n, void *) { return size * n; }

    // Whether the last EHLO's reply offered SMTPUTF8 (read from the protocol trace).
    bool enEhlo = false;
    bool smtputf8 = false;
    // Example: sending "EHLO host" starts a reply and clears the flag. Then "250-SMTPUTF8" sets
    // it, and "250 HELP" (a blank after the code) or any line not starting with 250 ends the
    // reply. Returns 0, as libcurl requires of a debug callback.
    static int traza(CURL *, curl_infotype tipo, char *datos, size_t n, void *yo)
    {
        auto *c = static_cast<Curl *>(yo);
        if (tipo == CURLINFO_HEADER_OUT && n >= 5 && qstrnicmp(datos, "EHLO ", 5) == 0) {
            c->enEhlo = true;
            c->smtputf8 = false;
        } else if (tipo == CURLINFO_HEADER_IN && c->enEhlo) {
            for (const QByteArray &l : QByteArray(datos, qsizetype(n)).split('\n')) {
                const QByteArray linea = l.trimmed();
                if (linea.size() < 3)
                    continue;
                if (!linea.startsWith("250") || linea.size() == 3 || linea[3] == ' ')
                    c->enEhlo = false;
                // "250-SMTPUTF8" and "250 SMTPUTF8" both give "SMTPUTF8" from index 4 on.
                if (linea.startsWith("250") && linea.mid(4).trimmed().toUpper() == "SMTPUTF8")
                    c->smtputf8 = true;
            }
        }
        return 0;
    }
};

QmEmail::QmEmail()
    : m_curl(std::make_unique<Curl>())
{
}

QmEmail::~QmEmail()
{
    despedir();
}

// QUIT under the object's own reply wait (after a failed request the connection may be gone:
// no new one is opened for it), then the socket is shut, so that libcurl's own QUIT when the
// handle is released (whose wait is 120 s and cannot be set) ends at once.
void QmEmail::despedir()
{
    // Cleared first, so a second call (or the destructor after an explicit call) does nothing.
    if (!m_conectado)
        return;
    m_conectado = false;
    CURL *e = m_curl->easy;
    // QUIT is only tried when the previous request succeeded.
    if (m_ultimoError.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(e, CURLOPT_MAIL_RCPT, static_cast<curl_slist *>(nullptr));
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "QUIT");
        ejecutar();
    }
    curl_socket_t s = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(e, CURLINFO_ACTIVESOCKET, &s) == CURLE_OK && s != CURL_SOCKET_BAD)
        ::shutdown(s, SHUT_RDWR);
}

void QmEmail::preparar(const QString &servidor, long puerto)
{
    CURL *e = m_curl->easy;
    // Port 465 starts TLS at once; any other port speaks plain SMTP and upgrades with STARTTLS as
    // CURLOPT_USE_SSL decides.
    const bool implicito = puerto == 465;
    m_curl->url = (implicito ? "smtps://" : "smtp://") + QUrl::toAce(servidor.trimmed()) + ":"
        + QByteArray::number(qint64(puerto));
    curl_easy_setopt(e, CURLOPT_URL, m_curl->url.constData());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_curl->error);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Required when libcurl runs on another thread, as ejecutar does when AlEsperar is set.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Curl::descartar);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, SegundosEspera);
    // With the next option, a transfer slower than 1 byte per second for SegundosEspera seconds is
    // aborted.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, SegundosEspera);
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, SegundosEspera);
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &Curl::traza);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, m_curl.get());
    // libcurl only calls the debug function when verbose output is on, so traza depends on this.
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (QFileInfo(QString::fromLatin1(kCarpetaSistema)).isDir())
        curl_easy_setopt(e, CURLOPT_CAPATH, kCarpetaSistema);
    m_curl->caFile = QFile::encodeName(ArchivoCA.trimmed());
    if (!m_curl->caFile.isEmpty())
        curl_easy_setopt(e, CURLOPT_CAINFO, m_curl->caFile.constData());
    // A password only ever goes over TLS; without one, TLS is used when offered.
    const bool login = !m_curl->clave.isEmpty();
    curl_easy_setopt(e, CURLOPT_USE_SSL, long(login ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (login) {
        curl_easy_setopt(e, CURLOPT_USERNAME, m_curl->usuario.constData());
        curl_easy_setopt(e, CURLOPT_PASSWORD, m_curl->clave.constData());
    }
}

// With AlEsperar set the request runs on a worker thread (libcurl waits for the reply to the
// final dot without returning to its caller) while this thread calls AlEsperar every 50 ms.
int QmEmail::ejecutar()
{
    // Emptied so an old message is never reported for this request.
    m_curl->error[0] = '\0';
    CURL *e = m_curl->easy;
    CURLcode r;
    if (!AlEsperar) {
        r = curl_easy_perform(e);
    } else {
        // While the worker thread runs, this thread only calls AlEsperar and never touches the
        // handle.
        auto trabajo = std::async(std::launch::async, [e] { return curl_easy_perform(e); });
        while (trabajo.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            AlEsperar();
        r = trabajo.get();
    }
    // Empty on success; otherwise libcurl's detailed buffer text, or its generic text for the code
    // when the buffer stayed empty.
    m_ultimoError = r == CURLE_OK ? QString()
        : m_curl->error[0]        ? QString::fromUtf8(m_curl->error)
                                  : QString::fromUtf8(curl_easy_strerror(r));
    return int(r);
}

bool QmEmail::Conectar(
    const QString &servidor, const QString &usuario, const QString &clave, long puerto)
{
    // Reset first, so a throw below leaves the object disconnected.
    m_conectado = false;
    if (servidor.trimmed().isEmpty() || puerto < 1 || puerto > 65535)
        error(ErrFaltanDatos, QStringLiteral("Falta el servidor SMTP o su puerto"));
    limpiar(m_curl->clave);
    m_curl->usuario = usuario.trimmed().toUtf8();
    m_curl->clave = clave.toUtf8();
    preparar(servidor, puerto);
    CURL *e = m_curl->easy;
    curl_easy_setopt(e, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(e, CURLOPT_MAIL_RCPT, static_cast<curl_slist *>(nullptr));
    // NOOP makes libcurl connect, negotiate TLS and log in without sending mail.
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "NOOP");
    const int r = ejecutar();
    // Cleared so the next request is a normal mail transfer rather than another NOOP.
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, static_cast<char *>(nullptr));
    switch (r) {
    case CURLE_OK:
        m_conectado = true;
        return true;
    // Wrong credentials are the one failure reported by return value instead of an exception.
    case CURLE_LOGIN_DENIED:
        return false;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
        error(ErrSinConexion, m_ultimoError);
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        error(ErrConexionSegura,
            QStringLiteral("No se pudo establecer una conexión segura con el servidor SMTP: ")
                + m_ultimoError);
    default:
        error(ErrSinConexion, m_ultimoError);
    }
}

bool QmEmail::Crear()
{
    m_mensaje = {};
    // A message can only be started on a working connection.
    m_creado = m_conectado;
    return m_creado;
}

bool QmEmail::AgregarDestinatario(const QString &direccion)
{
    const QString d = direccion.trimmed();
    if (!m_creado || !QmMime::direccionValida(d))
        return false;
    m_mensaje.destinatarios.append(d);
    return true;
}

bool QmEmail::Adjuntar(const QString &ruta)
{
    if (!m_creado)
        return false;
    const QString camino = ruta.trimmed();
    auto archivo = std::make_shared<QFile>();
    if (!rt::openRegularFile(*archivo, camino, QIODevice::Unbuffered))
        return false;
    // Only the last path component is shown to the recipient.
    const QString nombre = QFileInfo(camino).fileName();
    m_mensaje.adjuntos.append({ nombre, std::move(archivo) });
    return true;
}

bool QmEmail::EscribirMensaje(QIODevice &destino) const
{
    // A fresh Flujo here picks its own boundaries, date and Message-ID, so the output differs from
    // what Enviar sends. Returns true only when the stream ends without error and every write is
    // complete.
    QmMime::Flujo flujo(m_mensaje);
    std::vector<char> bloque(64 * 1024);
    for (;;) {
        const qint64 n = flujo.leer(bloque.data(), qint64(bloque.size()));
        if (n <= 0)
            return n == 0;
        if (destino.write(bloque.data(), n) != n)
            return false;
    }
}

bool QmEmail::Enviar()
{
    if (!m_creado)
        return false;
    const auto de = QmMime::leerBuzon(m_mensaje.remitente);
    // A Reply-To that was given must parse as one mailbox, like the sender.
    if (!de || (!m_mensaje.responderA.isEmpty() && !QmMime::leerBuzon(m_mensaje.responderA))
        || m_mensaje.destinatarios.isEmpty())
        error(ErrFaltanDatos, QStringLiteral("Falta el remitente o el destinatario del correo"));
    // The SMTPUTF8 flag reflects the EHLO reply from the last request, normally Conectar's NOOP.
    for (const QString &d : QStringList { de->direccion } + m_mensaje.destinatarios) {
        if (QmMime::localNoAscii(d) && !m_curl->smtputf8)
            error(ErrSinSmtpUtf8,
                QStringLiteral("La dirección %1 lleva caracteres no ASCII antes de la arroba y el "
                               "servidor de correo no los admite (no ofrece SMTPUTF8)")
                    .arg(d));
    }
    CURL *e = m_curl->easy;
    // The list is rebuilt on each send, so recipients of an earlier message are not kept.
    m_curl->soltarDestinatarios();
    for (const QString &d : std::as_const(m_mensaje.destinatarios))
        m_curl->destinatarios = curl_slist_append(m_curl->destinatarios, d.toUtf8().constData());
    m_curl->remitente = "<" + de->direccion.toUtf8() + ">";
    // The message goes out as it is produced: attachments are read and encoded a block at a
    // time, never held whole.
    QmMime::Flujo flujo(m_mensaje);
    // Points at a local; cleared below before the stream goes out of scope.
    m_curl->flujo = &flujo;
    curl_easy_setopt(e, CURLOPT_MAIL_FROM, m_curl->remitente.constData());
    curl_easy_setopt(e, CURLOPT_MAIL_RCPT, m_curl->destinatarios);
    curl_easy_setopt(e, CURLOPT_READFUNCTION, &Curl::leer);
    curl_easy_setopt(e, CURLOPT_READDATA, m_curl.get());
    // The size is known before reading because Flujo computes it from each attachment's stored
    // size.
    curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(flujo.tamano()));
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
    const int r = ejecutar();
    // Upload is turned off again so a later QUIT from despedir sends no body.
    curl_easy_setopt(e, CURLOPT_UPLOAD, 0L);
    m_curl->flujo = nullptr;
    // Replaces libcurl's generic abort text with the attachment's own reason.
    if (!flujo.error().isEmpty())
        m_ultimoError = flujo.error();
    m_creado = false;
    return r == CURLE_OK;
}
