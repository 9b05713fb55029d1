#include "outside/qmemail/mime.h"

#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

namespace QmMime {

namespace {

const QByteArray kFin = QByteArrayLiteral("\r\n");

bool asciiImprimible(const QString &texto)
{
    for (const QChar c : texto) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

QByteArray aleatorio(int bytes)
{
    QByteArray b(bytes, Qt::Uninitialized);
    for (char &c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b.toHex();
}

// Encoded words of at most 75 characters, cut between whole UTF-8 characters.
QList<QByteArray> palabrasCodificadas(const QString &valor)
{
    QList<QByteArray> palabras;
    const QByteArray utf8 = valor.toUtf8();
    constexpr int kMaxBytes = 39; // 52 base64 characters + 12 of "=?UTF-8?B??="
    int inicio = 0;
    while (inicio < utf8.size()) {
        int fin = qMin(inicio + kMaxBytes, int(utf8.size()));
        while (fin < utf8.size() && fin > inicio && (uchar(utf8[fin]) & 0xC0) == 0x80)
            --fin;
        palabras.append("=?UTF-8?B?" + utf8.mid(inicio, fin - inicio).toBase64() + "?=");
        inicio = fin;
    }
    return palabras;
}

// Plain ASCII words folded at blanks before column 76.
QByteArray plegar(const QByteArray &nombre, const QByteArray &valor)
{
    QByteArray linea = nombre + ": ";
    QByteArray salida;
    const QList<QByteArray> palabras = valor.split(' ');
    bool primera = true;
    for (const QByteArray &p : palabras) {
        if (!primera && linea.size() + 1 + p.size() > 76) {
            salida += linea + kFin;
            linea = " " + p;
        } else {
            linea += (primera ? "" : " ") + p;
        }
        primera = false;
    }
    return salida + linea + kFin;
}

// The media type of an attachment by its extension (the kinds the program sends).
QByteArray tipoDeArchivo(const QString &nombre)
{
    static const QHash<QString, QByteArray> tipos {
        { QStringLiteral("pdf"), "application/pdf" },
        { QStringLiteral("htm"), "text/html" },
        { QStringLiteral("html"), "text/html" },
        { QStringLiteral("shtml"), "text/html" },
        { QStringLiteral("css"), "text/css" },
        { QStringLiteral("txt"), "text/plain" },
        { QStringLiteral("csv"), "text/csv" },
        { QStringLiteral("xml"), "application/xml" },
        { QStringLiteral("rtf"), "application/rtf" },
        { QStringLiteral("xls"), "application/vnd.ms-excel" },
        { QStringLiteral("xlsx"),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" },
        { QStringLiteral("doc"), "application/msword" },
        { QStringLiteral("docx"),
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
        { QStringLiteral("zip"), "application/zip" },
        { QStringLiteral("jpg"), "image/jpeg" },
        { QStringLiteral("jpeg"), "image/jpeg" },
        { QStringLiteral("png"), "image/png" },
        { QStringLiteral("gif"), "image/gif" },
        { QStringLiteral("bmp"), "image/bmp" },
    };
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
    const QString extension = punto < 0 ? QString() : nombre.mid(punto + 1).toLower();
    return tipos.value(extension, QByteArrayLiteral("application/octet-stream"));
}

// Content-Type name and Content-Disposition filename: plain when the name is printable ASCII
// without quotes or backslashes, else RFC 2231 (filename*) with an RFC 2047 name beside it.
QByteArray cabecerasAdjunto(const Adjunto &a)
{
    QString nombre = unaLinea(a.nombre);
    const bool simple = asciiImprimible(nombre) && !nombre.contains(QLatin1Char('"'))
        && !nombre.contains(QLatin1Char('\\'));
    QByteArray salida = "Content-Type: " + tipoDeArchivo(nombre) + ";" + kFin;
    if (simple) {
        salida += " name=\"" + nombre.toLatin1() + "\"" + kFin;
        salida += "Content-Disposition: attachment;" + kFin + " filename=\"" + nombre.toLatin1()
            + "\"" + kFin;
    } else {
        salida += " name=\"" + palabrasCodificadas(nombre).join(' ') + "\"" + kFin;
        salida += "Content-Disposition: attachment;" + kFin + " filename*=UTF-8''"
            + QUrl::toPercentEncoding(nombre) + kFin;
    }
    return salida + "Content-Transfer-Encoding: base64" + kFin + kFin;
}

QByteArray parteTexto(const QByteArray &subtipo, const QString &texto)
{
    // Line breaks as CR LF whatever the text held.
    QString normal = texto;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    normal.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return "Content-Type: text/" + subtipo + "; charset=UTF-8" + kFin
        + "Content-Transfer-Encoding: base64" + kFin + kFin + base64EnLineas(normal.toUtf8());
}

QByteArray dominio(const QString &direccion)
{
    const int arroba = direccion.lastIndexOf(QLatin1Char('@'));
    const QString d = arroba >= 0 ? direccion.mid(arroba + 1) : QString();
    return direccionValida(QStringLiteral("x@") + d) ? d.toLatin1()
                                                     : QByteArrayLiteral("terlamo.local");
}

} // namespace

bool direccionValida(const QString &direccion)
{
    if (direccion.isEmpty() || direccion.size() > 254)
        return false;
    for (const QChar c : direccion) {
        const ushort u = c.unicode();
        if (u < 0x21 || u == 0x7f || (u >= 0x80 && u < 0xa0) || c.isSpace())
            return false;
        if (QStringLiteral("<>,;\"()[]\\").contains(c))
            return false;
    }
    const int arroba = direccion.indexOf(QLatin1Char('@'));
    return arroba > 0 && arroba == direccion.lastIndexOf(QLatin1Char('@'))
        && arroba < direccion.size() - 1;
}

QString unaLinea(const QString &valor)
{
    static const QRegularExpression saltos(QStringLiteral("[\\r\\n]+"));
    QString v = valor;
    return v.replace(saltos, QStringLiteral(" "));
}

QByteArray encabezado(const QByteArray &nombre, const QString &valor)
{
    const QString linea = unaLinea(valor);
    if (asciiImprimible(linea))
        return plegar(nombre, linea.toLatin1());
    return nombre + ": " + palabrasCodificadas(linea).join(kFin + " ") + kFin;
}

namespace {

// Appends the base64 of `datos` in lines of 76 characters (57 bytes each), encoded straight into
// the end of `salida`.
void anexarBase64(QByteArray &salida, const QByteArray &datos)
{
    static constexpr char kAlfabeto[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const qsizetype n = datos.size();
    const qsizetype caracteres = (n + 2) / 3 * 4;
    const qsizetype inicio = salida.size();
    salida.resize(inicio + caracteres + (caracteres + 75) / 76 * 2);
    const auto *in = reinterpret_cast<const uchar *>(datos.constData());
    char *out = salida.data() + inicio;
    for (qsizetype linea = 0; linea < n; linea += 57) {
        const qsizetype fin = qMin(linea + 57, n);
        qsizetype i = linea;
        for (; i + 3 <= fin; i += 3) {
            const quint32 v = quint32(in[i]) << 16 | quint32(in[i + 1]) << 8 | in[i + 2];
            *out++ = kAlfabeto[v >> 18];
            *out++ = kAlfabeto[(v >> 12) & 63];
            *out++ = kAlfabeto[(v >> 6) & 63];
            *out++ = kAlfabeto[v & 63];
        }
        if (i < fin) { // the last one or two bytes
            const quint32 v = quint32(in[i]) << 16 | (i + 1 < fin ? quint32(in[i + 1]) << 8 : 0);
            *out++ = kAlfabeto[v >> 18];
            *out++ = kAlfabeto[(v >> 12) & 63];
            *out++ = i + 1 < fin ? kAlfabeto[(v >> 6) & 63] : '=';
            *out++ = '=';
        }
        *out++ = '\r';
        *out++ = '\n';
    }
}

} // namespace

QByteArray base64EnLineas(const QByteArray &datos)
{
    QByteArray salida;
    anexarBase64(salida, datos);
    return salida;
}

QByteArray construir(const Mensaje &m)
{
    const QByteArray mixto = "=_mixto_" + aleatorio(12);
    const QByteArray alternativo = "=_alt_" + aleatorio(12);
    const QDateTime fecha = m.fecha.isValid() ? m.fecha : QDateTime::currentDateTime();
    const QByteArray id = m.idMensaje.isEmpty() ? aleatorio(16) + "@" + dominio(m.remitente)
                                                : unaLinea(m.idMensaje).toLatin1();

    qsizetype adjuntos = 0;
    for (const Adjunto &a : m.adjuntos)
        adjuntos += a.datos.size() / 57 * 78 + 600;
    QByteArray salida;
    salida.reserve(adjuntos + (m.texto.size() + m.html.size()) * 3 + 4096);
    salida += encabezado("From", m.remitente);
    if (!m.responderA.isEmpty())
        salida += encabezado("Reply-To", m.responderA);
    salida += encabezado("To", m.destinatarios.join(QStringLiteral(", ")));
    salida += encabezado("Subject", m.motivo);
    salida += "Date: " + fecha.toString(Qt::RFC2822Date).toLatin1() + kFin;
    salida += "Message-ID: <" + id + ">" + kFin;
    salida += "MIME-Version: 1.0" + kFin;
    salida += "Content-Type: multipart/mixed; boundary=\"" + mixto + "\"" + kFin + kFin;

    salida += "--" + mixto + kFin;
    salida += "Content-Type: multipart/alternative; boundary=\"" + alternativo + "\"" + kFin + kFin;
    salida += "--" + alternativo + kFin + parteTexto("plain", m.texto);
    salida += "--" + alternativo + kFin + parteTexto("html", m.html);
    salida += "--" + alternativo + "--" + kFin;
    for (const Adjunto &a : m.adjuntos) {
        salida += "--" + mixto + kFin + cabecerasAdjunto(a);
        anexarBase64(salida, a.datos);
    }
    salida += "--" + mixto + "--" + kFin;
    return salida;
}

} // namespace QmMime
