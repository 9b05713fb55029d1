// Building an Internet message: checked addresses, encoded headers, multipart/mixed with text and
// HTML alternatives in UTF-8 and base64 attachments.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace QmMime {

// True when the text is one bare mailbox (local@domain): no blank, control character, "<",
// ">", ",", ";" or quote, exactly one "@" with text on both sides.
bool direccionValida(const QString &direccion);

// A header value as one line: every run of CR and LF becomes one blank.
QString unaLinea(const QString &valor);

// A header field "Nombre: valor" folded to 76 columns; a value holding anything but printable
// ASCII goes out as RFC 2047 encoded words (UTF-8, base64). Ends in CR LF.
QByteArray encabezado(const QByteArray &nombre, const QString &valor);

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
