// Building an Internet message: checked addresses, encoded headers, multipart/mixed with text and
// HTML alternatives in UTF-8 and base64 attachments.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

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
    QByteArray datos;
};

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

// The whole message, lines ended by CR LF, ready for the DATA command.
QByteArray construir(const Mensaje &mensaje);

} // namespace QmMime
