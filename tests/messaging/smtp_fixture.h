// The local SMTP test servers started by the CTest fixture (smtp_server.py): their ports, the
// test account and CA, and the messages and commands they received.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace smtptest {

struct Recibido
{
    QString servidor;
    int puertoCliente = 0;
    QString de;
    QStringList para;
    QByteArray crudo; // the message as received
};

// The state written by the fixture; the test fails (and the values are empty) without it.
QJsonObject estado();
int puerto(const char *servidor);
QString usuario();
QString clave();
QString archivoCA();

// The state of the private exim daemon (exim_server.py: port, user, password, ca, maildir);
// the test fails (and the values are empty) without it.
QJsonObject estadoExim();
// The messages exim delivered whose text contains `marca`, waiting up to `ms` for the first.
QList<QByteArray> entregadosPorExim(const QString &marca, int ms = 10000);

// The messages received so far whose envelope names a recipient containing `marca`, in the
// order they arrived.
QList<Recibido> recibidos(const QString &marca);
// The lines of a server's command log ("<client port> <command>").
QStringList comandos(const char *servidor);

// A parsed message part: headers (names in lower case) and the decoded body.
struct Parte
{
    QList<QPair<QByteArray, QByteArray>> encabezados;
    QByteArray cuerpo;
    QByteArray encabezado(const QByteArray &nombre) const;
};
// The header block and the leaf parts of a MIME message (nested multiparts flattened).
Parte encabezadosDe(const QByteArray &crudo);
QList<Parte> partes(const QByteArray &crudo);
// An RFC 2047 header value decoded.
QString decodificar(const QByteArray &valor);

// The message as a mail reader sees it (leer_mensaje.py: Python's email package): "From",
// "Reply-To", "To", "Subject", "from_addresses" ([name, address]), "defects", "text" and
// "attachments" ({filename, size, sha256}). Empty (and the test fails) when it cannot be read.
QJsonObject leerComoLector(const QByteArray &crudo);

} // namespace smtptest
