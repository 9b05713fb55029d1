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

namespace {

bool hayControl(const QString &texto)
{
    return std::any_of(texto.begin(), texto.end(), [](QChar c) {
        const ushort u = c.unicode();
        return u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0);
    });
}

// Where the quoted string that opens at `i` closes; -1 when it does not.
qsizetype cierreComillas(const QString &t, qsizetype i)
{
    for (++i; i < t.size(); ++i) {
        if (t.at(i) == u'"')
            return i;
        if (t.at(i) == u'\\')
            ++i;
    }
    return -1;
}

// The first "<" outside quoted strings; -1 when there is none or a quote stays open.
qsizetype inicioDireccion(const QString &t)
{
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t.at(i) == u'<')
            return i;
        if (t.at(i) == u'"' && (i = cierreComillas(t, i)) < 0)
            return -1;
    }
    return -1;
}

// The display name a phrase stands for: words as written, quoted strings without their quotes
// and escapes, one blank where blanks separate two words. None when a special stands outside
// quotes or a quote stays open.
std::optional<QString> leerFrase(const QString &frase)
{
    QString nombre;
    bool palabra = false, blanco = false;
    for (qsizetype i = 0; i < frase.size(); ++i) {
        const QChar c = frase.at(i);
        if (c.isSpace()) {
            blanco = palabra;
            continue;
        }
        if (blanco)
            nombre += u' ';
        blanco = false;
        palabra = true;
        if (c == u'"') {
            const qsizetype cierre = cierreComillas(frase, i);
            if (cierre < 0)
                return std::nullopt;
            for (++i; i < cierre; ++i)
                nombre += frase.at(i) == u'\\' ? frase.at(++i) : frase.at(i);
        } else if (QStringLiteral("()<>[]:;@\\,").contains(c)) {
            return std::nullopt;
        } else {
            nombre += c;
        }
    }
    return nombre;
}

} // namespace

std::optional<Buzon> leerBuzon(const QString &texto)
{
    const QString t = texto.trimmed();
    if (hayControl(t))
        return std::nullopt;
    if (!t.endsWith(QLatin1Char('>')))
        return direccionValida(t) ? std::optional<Buzon>(Buzon { QString(), t }) : std::nullopt;
    const qsizetype abre = inicioDireccion(t);
    if (abre < 0)
        return std::nullopt;
    Buzon b;
    b.direccion = t.mid(abre + 1, t.size() - abre - 2);
    const auto nombre = leerFrase(t.left(abre));
    if (!direccionValida(b.direccion) || !nombre)
        return std::nullopt;
    b.nombre = *nombre;
    return b;
}

bool localNoAscii(const QString &direccion)
{
    const QString local = direccion.left(direccion.lastIndexOf(QLatin1Char('@')));
    return std::any_of(local.begin(), local.end(), [](QChar c) { return c.unicode() > 0x7f; });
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
    if (asciiImprimible(linea) && !linea.contains(QLatin1String("=?")))
        return plegar(nombre, linea.toLatin1());
    return nombre + ": " + palabrasCodificadas(linea).join(kFin + " ") + kFin;
}

QByteArray encabezadoBuzones(const QByteArray &nombre, const QList<Buzon> &buzones)
{
    static const QRegularExpression atomos(QStringLiteral("^[A-Za-z0-9!#$%&'*+/=?^_`{|}~ -]*$"));
    QList<QByteArray> partes;
    for (const Buzon &b : buzones) {
        // A domain beyond ASCII in its ASCII form, which every reader takes.
        const qsizetype arroba = b.direccion.lastIndexOf(QLatin1Char('@'));
        const QByteArray ace = QUrl::toAce(b.direccion.mid(arroba + 1));
        const QByteArray direccion
            = ace.isEmpty() ? b.direccion.toUtf8() : b.direccion.left(arroba + 1).toUtf8() + ace;
        QByteArray frase;
        if (b.nombre.isEmpty())
            frase.clear();
        else if (!asciiImprimible(b.nombre) || b.nombre.contains(QLatin1String("=?")))
            frase = palabrasCodificadas(b.nombre).join(' ');
        else if (atomos.match(b.nombre).hasMatch())
            frase = b.nombre.toLatin1();
        else
            frase = '"' + b.nombre.toLatin1().replace('\\', "\\\\").replace('"', "\\\"") + '"';
        partes.append(frase.isEmpty() ? direccion : frase + " <" + direccion + ">");
    }
    // Folded between words, as long as a line can be cut.
    return plegar(nombre, partes.join(", "));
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
    const QString de = leerBuzon(m.remitente).value_or(Buzon()).direccion;
    const QByteArray id = m.idMensaje.isEmpty() ? aleatorio(16) + "@" + dominio(de)
                                                : unaLinea(m.idMensaje).toLatin1();

    qsizetype adjuntos = 0;
    for (const Adjunto &a : m.adjuntos)
        adjuntos += a.datos.size() / 57 * 78 + 600;
    QByteArray salida;
    salida.reserve(adjuntos + (m.texto.size() + m.html.size()) * 3 + 4096);
    const auto buzon = [](const QString &texto) {
        return leerBuzon(texto).value_or(Buzon { QString(), unaLinea(texto) });
    };
    salida += encabezadoBuzones("From", { buzon(m.remitente) });
    if (!m.responderA.isEmpty())
        salida += encabezadoBuzones("Reply-To", { buzon(m.responderA) });
    QList<Buzon> para;
    for (const QString &d : m.destinatarios)
        para.append(buzon(d));
    salida += encabezadoBuzones("To", para);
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
