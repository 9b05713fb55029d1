// QmEmail: the mail object. One SMTP connection (libcurl) opened and logged in by Conectar and
// reused by every message sent through it; one message at a time, handed to the server as it
// is produced (attachments read and encoded a block at a time).
//
// Security: a login is always made over TLS (implicit on port 465, else STARTTLS, which the
// server must offer); the certificate and the host name are always checked against the system
// store and, when set, the file ArchivoCA. The password never leaves the object.
#pragma once

#include "outside/qmemail/mime.h"

#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

class QmEmail
{
public:
    // Error numbers raised (ErrorVB) for the failures the callers tell apart.
    static constexpr long ErrSinConexion = -2147220973; // the server cannot be reached
    static constexpr long ErrFaltanDatos = -2147220979; // no host, sender or recipient
    static constexpr long ErrCredenciales = -2147220975; // login refused while sending
    static constexpr long ErrConexionSegura = -2147220960; // TLS refused or not offered
    // An address with characters beyond ASCII before the "@", and a server without SMTPUTF8.
    static constexpr long ErrSinSmtpUtf8 = -2147220959;

    QmEmail();
    ~QmEmail();
    QmEmail(const QmEmail &) = delete;
    QmEmail &operator=(const QmEmail &) = delete;

    // Optional file of extra trusted certificates (PEM), used beside the system store.
    QString ArchivoCA;
    // Seconds allowed to open the connection, for each reply of the server (the one after the
    // message's final dot included) and without progress during a transfer.
    long SegundosEspera = 30;
    // Called about every 100 ms while the object waits for the server or moves data (a window
    // keeps painting). Unset: nothing is called.
    std::function<void()> AlEsperar;

    // Connects to host:puerto and, when a password is given, logs in over TLS, then checks the
    // session with NOOP. False when the server refuses the login. Raises ErrFaltanDatos for an
    // empty host or a port outside 1..65535, ErrSinConexion when nothing answers and
    // ErrConexionSegura when TLS cannot be set up as required.
    bool Conectar(
        const QString &servidor, const QString &usuario, const QString &clave, long puerto);

    // Starts a new, empty message. False before Conectar.
    bool Crear();

    // Sender and reply-to: one mailbox, "local@domain" or "Name <local@domain>".
    QString Remitente() const { return m_mensaje.remitente; }
    void setRemitente(const QString &direccion) { m_mensaje.remitente = direccion.trimmed(); }
    QString ResponderA() const { return m_mensaje.responderA; }
    void setResponderA(const QString &direccion) { m_mensaje.responderA = direccion.trimmed(); }

    // Adds one recipient: False (and nothing added) unless the trimmed text is one mailbox.
    bool AgregarDestinatario(const QString &direccion);

    QString Motivo() const { return m_mensaje.motivo; }
    void setMotivo(const QString &texto) { m_mensaje.motivo = texto; }
    QString MensajeTexto() const { return m_mensaje.texto; }
    void setMensajeTexto(const QString &texto) { m_mensaje.texto = texto; }
    QString MensajeHTML() const { return m_mensaje.html; }
    void setMensajeHTML(const QString &texto) { m_mensaje.html = texto; }

    // Opens the file now and attaches it under its own name; False when it cannot be opened
    // for reading or is not a regular file. Its contents are read as the message is sent: a
    // file that cannot be read then, or that changes while it is sent, makes Enviar False.
    bool Adjuntar(const QString &ruta);

    // Sends the current message over the connection. False when the server did not take it.
    // Raises ErrFaltanDatos when the sender is not one mailbox or there is no recipient, and
    // ErrSinSmtpUtf8 when an address has characters beyond ASCII before the "@" and the server
    // did not offer SMTPUTF8 (with it, libcurl asks for SMTPUTF8 and the headers carry UTF-8).
    bool Enviar();

    // Why the last Conectar or Enviar failed (curl's reason; never holds the password).
    QString UltimoError() const { return m_ultimoError; }

    // Writes the message as Enviar would hand it over to `destino`, a block at a time (for
    // checks and measurements). False when it could not be produced or written whole.
    bool EscribirMensaje(QIODevice &destino) const;

private:
    struct Curl;
    void preparar(const QString &servidor, long puerto);
    void despedir();
    int ejecutar();

    std::unique_ptr<Curl> m_curl;
    QmMime::Mensaje m_mensaje;
    bool m_conectado = false;
    bool m_creado = false;
    QString m_ultimoError;
};
