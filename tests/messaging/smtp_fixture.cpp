/*
 * Reads what the SMTP and exim test servers left on disk and parses messages so tests can assert
 * on them. estado() and estadoExim() reread their JSON state file, relative to the working
 * directory, on every call. Ports, account, CA, mail folder and log folder all come from it, so a
 * missing file gives one test failure plus empty or zero values. recibidos() pairs each JSON
 * envelope with its .eml, and entregadosPorExim() polls exim's maildir. separar() and hojas()
 * split a raw message into headers and flattened leaf parts, decodificar() handles encoded header
 * words, and leerComoLector() hands the message to a Python reader.
 */
#include "smtp_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>
#include <gtest/gtest.h>

namespace smtptest {

// Nothing is cached, so every accessor below reopens and reparses the file and reports a fresh
// failure when it is absent.
QJsonObject estado()
{
    QFile f(QStringLiteral("smtp/state.json"));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "SMTP test servers not started (CTest fixture smtp_servers)";
        return {};
    }
    return QJsonDocument::fromJson(f.readAll()).object();
}

int puerto(const char *servidor)
{
    // A server name missing from the state yields 0, not a failure.
    return estado().value(QLatin1String(servidor)).toInt();
}
QString usuario()
{
    return estado().value(QLatin1String("user")).toString();
}
QString clave()
{
    return estado().value(QLatin1String("password")).toString();
}
QString archivoCA()
{
    return estado().value(QLatin1String("ca")).toString();
}

QJsonObject estadoExim()
{
    QFile f(QStringLiteral("exim/state.json"));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "exim not started (CTest fixture smtp_servers)";
        return {};
    }
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The whole new/ folder is rescanned every 50 ms, and polling stops at the first pass that finds
// any match. Because of the do-while, ms <= 0 still gives one pass. The marker is matched against
// raw bytes, so text hidden in an encoded header or a base64 body will not match.
QList<QByteArray> entregadosPorExim(const QString &marca, int ms)
{
    const QDir nuevos(
        estadoExim().value(QLatin1String("maildir")).toString() + QStringLiteral("/new"));
    QElapsedTimer t;
    t.start();
    QList<QByteArray> lista;
    do {
        lista.clear();
        for (const QString &n : nuevos.entryList(QDir::Files, QDir::Name)) {
            QFile f(nuevos.filePath(n));
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray m = f.readAll();
                if (m.contains(marca.toUtf8()))
                    lista.append(m);
            }
        }
        if (!lista.isEmpty())
            break;
        QThread::msleep(50);
    } while (t.elapsed() < ms);
    return lista;
}

QList<Recibido> recibidos(const QString &marca)
{
    QList<Recibido> lista;
    const QDir dir(estado().value(QLatin1String("mail")).toString());
    // Files are visited in name order, and an unreadable envelope is skipped silently.
    for (const QString &n : dir.entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(n));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        Recibido r;
        for (const QJsonValue &v : o.value(QLatin1String("rcpt_tos")).toArray())
            r.para.append(v.toString());
        // Recipients are joined with spaces, so the marker is matched as a substring of any
        // address.
        if (!r.para.join(QLatin1Char(' ')).contains(marca))
            continue;
        r.servidor = o.value(QLatin1String("server")).toString();
        r.puertoCliente = o.value(QLatin1String("peer_port")).toInt();
        r.de = o.value(QLatin1String("mail_from")).toString();
        // The raw message is the .eml with the same base name. It is left empty if that file
        // cannot be read, yet the entry is still returned.
        QFile eml(dir.filePath(QString(n).replace(QLatin1String(".json"), QLatin1String(".eml"))));
        if (eml.open(QIODevice::ReadOnly))
            r.crudo = eml.readAll();
        lista.append(r);
    }
    return lista;
}

QStringList comandos(const char *servidor)
{
    // The log path is <dir>/<servidor>.log; an unopenable log yields an empty list rather than a
    // failure.
    QFile f(estado().value(QLatin1String("dir")).toString() + QLatin1Char('/')
        + QLatin1String(servidor) + QStringLiteral(".log"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Stored names are already lower case, so only the query is lowered. The first of duplicate
// headers wins, and an absent header gives an empty array.
QByteArray Parte::encabezado(const QByteArray &nombre) const
{
    for (const auto &[n, v] : encabezados) {
        if (n == nombre.toLower())
            return v;
    }
    return {};
}

namespace {

// CRLF is turned into LF first, so the body keeps LF endings and later boundary splitting on '\n'
// works. Without a blank line the whole text counts as headers and the body is empty. Example:
// "Subject: a\r\n b\r\n\r\nhi" gives subject "a\n b" and body "hi". Lines with no colon, or with a
// colon first, are dropped.
Parte separar(const QByteArray &crudo)
{
    QByteArray texto = crudo;
    texto.replace("\r\n", "\n");
    const qsizetype fin = texto.indexOf("\n\n");
    Parte p;
    const QByteArray bloque = fin < 0 ? texto : texto.left(fin);
    p.cuerpo = fin < 0 ? QByteArray() : texto.mid(fin + 2);
    for (const QByteArray &linea : bloque.split('\n')) {
        if ((linea.startsWith(' ') || linea.startsWith('\t')) && !p.encabezados.isEmpty())
            p.encabezados.last().second += "\n" + linea;
        else if (const qsizetype dos = linea.indexOf(':'); dos > 0)
            p.encabezados.append(
                { linea.left(dos).trimmed().toLower(), linea.mid(dos + 1).trimmed() });
    }
    return p;
}

QByteArray frontera(const QByteArray &tipo)
{
    // The boundary may be quoted or bare; when none is present the result is empty, and hojas()
    // then looks for lines equal to "--".
    static const QRegularExpression re(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    return re.match(QString::fromLatin1(tipo)).captured(1).toLatin1();
}

// Recursion flattens nested multiparts into one list, leaves in document order.
void hojas(const Parte &p, QList<Parte> &salida)
{
    const QByteArray tipo = p.encabezado("content-type");
    if (!tipo.startsWith("multipart/")) {
        Parte hoja = p;
        // The comparison is exact and case-sensitive, so any other spelling of base64 leaves the
        // body encoded.
        if (p.encabezado("content-transfer-encoding") == "base64")
            hoja.cuerpo = QByteArray::fromBase64(p.cuerpo);
        salida.append(hoja);
        return;
    }
    const QByteArray limite = "--" + frontera(tipo);
    const QList<QByteArray> trozos = p.cuerpo.split('\n');
    QByteArray actual;
    bool dentro = false;
    for (const QByteArray &linea : trozos) {
        // Lines must equal the delimiter exactly. The preamble before the first delimiter and
        // anything after the closing "--" are discarded, because dentro is false there.
        if (linea == limite || linea == limite + "--") {
            if (dentro)
                hojas(separar(actual), salida);
            actual.clear();
            dentro = linea == limite;
            continue;
        }
        if (dentro)
            actual += linea + "\n";
    }
}

} // namespace

Parte encabezadosDe(const QByteArray &crudo)
{
    return separar(crudo);
}

QList<Parte> partes(const QByteArray &crudo)
{
    QList<Parte> salida;
    hojas(separar(crudo), salida);
    return salida;
}

// Only UTF-8 "B" encoded words are decoded; Q encoding and other charsets stay as written.
// Example: "=?UTF-8?B?SG9sYQ==?= x" becomes "Hola x".
QString decodificar(const QByteArray &valor)
{
    static const QRegularExpression palabra(
        QStringLiteral("=\\?UTF-8\\?B\\?([^?]*)\\?="), QRegularExpression::CaseInsensitiveOption);
    QString v = QString::fromLatin1(valor);
    // Whitespace between two adjacent encoded words is removed first, so a split subject is
    // rejoined without spaces.
    v.replace(QRegularExpression(QStringLiteral("\\?=\\s+=\\?")), QStringLiteral("?==?"));
    QByteArray salida;
    qsizetype desde = 0;
    auto it = palabra.globalMatch(v);
    while (it.hasNext()) {
        const auto m = it.next();
        salida += v.mid(desde, m.capturedStart() - desde).toUtf8();
        salida += QByteArray::fromBase64(m.captured(1).toLatin1());
        desde = m.capturedEnd();
    }
    salida += v.mid(desde).toUtf8();
    return QString::fromUtf8(salida);
}

QJsonObject leerComoLector(const QByteArray &crudo)
{
    // The temporary file lives until return, and flush() is needed so the child process reads the
    // whole message.
    QTemporaryFile eml;
    if (!eml.open()) {
        ADD_FAILURE() << "no temporary file";
        return {};
    }
    eml.write(crudo);
    eml.flush();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral(TERLAMO_MESSAGING_TESTS "/leer_mensaje.py"), eml.fileName() });
    // The script gets up to 30 seconds. On a timeout, a non-zero exit or output that is not a JSON
    // object, the test fails and an empty object is returned.
    p.waitForFinished(30000);
    const QJsonDocument d = QJsonDocument::fromJson(p.readAllStandardOutput());
    if (p.exitCode() != 0 || !d.isObject())
        ADD_FAILURE() << "leer_mensaje.py: " << p.readAllStandardError().toStdString();
    return d.object();
}

} // namespace smtptest
