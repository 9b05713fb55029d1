// Building an Internet message: checked addresses, encoded headers, multipart/mixed with text and
// HTML alternatives in UTF-8 and base64 attachments, produced block by block.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace QmMime {

// True when the text is one bare mailbox (local@domain): no blank, control character, "<",
// ">", ",", ";" or quote, exactly one "@" with text on both sides.
bool direccionValida(const QString &direccion);

// One mailbox as RFC 5322 writes it: "local@domain", "<local@domain>", or a display name
// before "<local@domain>". The name is a phrase: words and quoted strings (with backslash
// escapes), as many as wanted; periods may stand in the words.
struct Buzon
{
    QString nombre; // display name, unquoted; empty when there is none
    QString direccion; // local@domain, as direccionValida takes it
};
// The mailbox of the trimmed text; none when it is not exactly one mailbox: a control
// character (CR, LF...) anywhere, a second address, specials outside quotes in the name, a
// quote left open. The name reads as a mail reader shows it: the quotes and escapes taken off,
// blanks between words as one blank, blanks inside quotes as they are.
std::optional<Buzon> leerBuzon(const QString &texto);

// True when the part before the "@" holds a character beyond ASCII (it needs SMTPUTF8).
bool localNoAscii(const QString &direccion);

// A header value as one line: every run of CR and LF becomes one blank.
QString unaLinea(const QString &valor);

// A header field "Nombre: valor" folded to 76 columns; a value holding anything but printable
// ASCII, or text a reader would take for an encoded word ("=?"), goes out as RFC 2047 encoded
// words (UTF-8, base64), so it reads as written. Ends in CR LF.
QByteArray encabezado(const QByteArray &nombre, const QString &valor);

// An address header ("From", "To", ...) of mailboxes separated by ", ": each display name as
// plain words, a quoted string or encoded words, each address as it is (UTF-8 beyond ASCII,
// for servers that take SMTPUTF8). Ends in CR LF.
QByteArray encabezadoBuzones(const QByteArray &nombre, const QList<Buzon> &buzones);

// Base64 in lines of 76 characters, each ended by CR LF.
QByteArray base64EnLineas(const QByteArray &datos);

struct Adjunto
{
    QString nombre; // file name shown to the recipient
    // The contents, an open device read from its start in blocks while the message is
    // produced (an open file, or a buffer); never read whole.
    std::shared_ptr<QIODevice> contenido;
};
// An attachment whose contents are held in memory.
Adjunto adjuntoEnMemoria(const QString &nombre, const QByteArray &datos);

struct Mensaje
{
    QString remitente;
    QString responderA;
    QStringList destinatarios;
    QString motivo;
    QString texto;
    QString html;
    QList<Adjunto> adjuntos;
    QDateTime fecha; // the current time when not valid
    QString idMensaje; // Message-ID without "<>"; a fresh one when empty
};

// The message produced in blocks for the DATA command, lines ended by CR LF. Headers and text
// parts are built when the stream is made (boundaries, date and Message-ID chosen then); each
// attachment is read and encoded a block at a time as the stream is read, so the message is
// never held whole. One stream at a time may read a message's attachments.
class Flujo
{
public:
    explicit Flujo(const Mensaje &mensaje);
    ~Flujo();
    Flujo(const Flujo &) = delete;
    Flujo &operator=(const Flujo &) = delete;

    // Bytes of the whole message, known before it is read.
    qint64 tamano() const { return m_tamano; }
    // Copies the next bytes into `destino`, at most `max`: how many, 0 at the end, -1 when an
    // attachment is not as it was when the stream was made (unreadable, shorter, longer or
    // changed); error() then says which.
    qint64 leer(char *destino, qint64 max);
    QString error() const { return m_error; }

private:
    struct Tramo;
    bool producir();
    bool fallar(const Tramo &tramo, const QString &por);

    std::vector<Tramo> m_tramos;
    std::size_t m_actual = 0;
    qint64 m_tamano = 0;
    qint64 m_enTramo = 0; // bytes of the current piece already given (text) or read (attachment)
    std::vector<char> m_entrada, m_salida; // one block of an attachment, and its base64
    qsizetype m_desde = 0, m_hasta = 0; // the part of m_salida not yet given
    QString m_error;
};

// The whole message at once (for checks; sending streams it).
QByteArray construir(const Mensaje &mensaje);

} // namespace QmMime
