#include "outside/qmemail/mime.h"

#include <QBuffer>
#include <QFileDevice>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <cstring>
#include <sys/stat.h>
#include <tuple>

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

constexpr qsizetype kLinea = 57; // bytes in one base64 line of 76 characters
constexpr qsizetype kBloque = kLinea * 1024; // bytes of an attachment read at a time

// Characters of the base64 of `n` bytes in lines of 76, each ended by CR LF.
constexpr qint64 largoBase64(qint64 n)
{
    return (n + 2) / 3 * 4 + (n + kLinea - 1) / kLinea * 2;
}

// The one encoder: writes the base64 of the `n` bytes at `in` to `out` in lines of 76
// characters (57 bytes each), each ended by CR LF, and returns the end of what it wrote. A
// message encoded in several blocks reads as encoded whole when every block but the last holds
// whole lines.
char *base64(const uchar *in, qsizetype n, char *out)
{
    static constexpr char kAlfabeto[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (qsizetype linea = 0; linea < n; linea += kLinea) {
        const qsizetype fin = qMin(linea + kLinea, n);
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
    return out;
}

// Size and modification time (0 for what is not a file) of an attachment's contents.
std::pair<qint64, qint64> estado(QIODevice &d)
{
    const auto *f = qobject_cast<QFileDevice *>(&d);
    struct stat st;
    if (f && f->handle() >= 0 && ::fstat(f->handle(), &st) == 0)
        return { qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec };
    return { d.size(), 0 };
}

} // namespace

QByteArray base64EnLineas(const QByteArray &datos)
{
    QByteArray salida(largoBase64(datos.size()), Qt::Uninitialized);
    base64(reinterpret_cast<const uchar *>(datos.constData()), datos.size(), salida.data());
    return salida;
}

Adjunto adjuntoEnMemoria(const QString &nombre, const QByteArray &datos)
{
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(datos);
    buffer->open(QIODevice::ReadOnly);
    return { nombre, std::move(buffer) };
}

// One piece of the message: text given as it is, or an attachment encoded as it is read.
struct Flujo::Tramo
{
    QByteArray texto;
    std::shared_ptr<QIODevice> contenido;
    QString nombre;
    qint64 bytes = 0; // the attachment's size and modification time when the stream was made
    qint64 marca = 0;
};

Flujo::Flujo(const Mensaje &m)
{
    const QByteArray mixto = "=_mixto_" + aleatorio(12);
    const QByteArray alternativo = "=_alt_" + aleatorio(12);
    const QDateTime fecha = m.fecha.isValid() ? m.fecha : QDateTime::currentDateTime();
    const QString de = leerBuzon(m.remitente).value_or(Buzon()).direccion;
    const QByteArray id = m.idMensaje.isEmpty() ? aleatorio(16) + "@" + dominio(de)
                                                : unaLinea(m.idMensaje).toLatin1();
    const auto buzon = [](const QString &texto) {
        return leerBuzon(texto).value_or(Buzon { QString(), unaLinea(texto) });
    };

    QByteArray salida = encabezadoBuzones("From", { buzon(m.remitente) });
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
    const auto texto = [this](QByteArray &hecho) {
        m_tamano += hecho.size();
        m_tramos.push_back({ std::move(hecho), nullptr, {} });
        hecho.clear();
    };
    for (const Adjunto &a : m.adjuntos) {
        salida += "--" + mixto + kFin + cabecerasAdjunto(a);
        texto(salida);
        Tramo adjunto { {}, a.contenido, a.nombre };
        if (!adjunto.contenido)
            adjunto.contenido = adjuntoEnMemoria(a.nombre, {}).contenido;
        std::tie(adjunto.bytes, adjunto.marca) = estado(*adjunto.contenido);
        m_tamano += largoBase64(adjunto.bytes);
        m_tramos.push_back(std::move(adjunto));
    }
    salida += "--" + mixto + "--" + kFin;
    texto(salida);
    if (!m.adjuntos.isEmpty()) {
        m_entrada.resize(kBloque);
        m_salida.resize(largoBase64(kBloque));
    }
}

Flujo::~Flujo() = default;

qint64 Flujo::leer(char *destino, qint64 max)
{
    if (!m_error.isEmpty())
        return -1;
    qint64 dado = 0;
    while (dado < max) {
        if (m_desde < m_hasta) {
            const qint64 n = qMin(max - dado, qint64(m_hasta - m_desde));
            std::memcpy(destino + dado, m_salida.data() + m_desde, size_t(n));
            m_desde += n;
            dado += n;
        } else if (m_actual == m_tramos.size()) {
            break;
        } else if (const Tramo &t = m_tramos[m_actual]; !t.contenido) {
            const qint64 n = qMin(max - dado, t.texto.size() - m_enTramo);
            std::memcpy(destino + dado, t.texto.constData() + m_enTramo, size_t(n));
            m_enTramo += n;
            dado += n;
            if (m_enTramo == t.texto.size()) {
                ++m_actual;
                m_enTramo = 0;
            }
        } else if (!producir()) {
            return -1;
        }
    }
    return dado;
}

// Reads the next block of the current attachment (from its start on the first) and encodes it
// into m_salida; after its last block the attachment must end there and be as it was.
bool Flujo::producir()
{
    const Tramo &t = m_tramos[m_actual];
    QIODevice &d = *t.contenido;
    if (m_enTramo == 0 && !d.seek(0))
        return fallar(t, QStringLiteral("no se pudo leer"));
    const qint64 quiero = qMin<qint64>(kBloque, t.bytes - m_enTramo);
    qint64 tengo = 0;
    while (tengo < quiero) {
        const qint64 r = d.read(m_entrada.data() + tengo, quiero - tengo);
        if (r < 0)
            return fallar(t, QStringLiteral("no se pudo leer"));
        if (r == 0)
            return fallar(t, QStringLiteral("cambió mientras se enviaba"));
        tengo += r;
    }
    m_enTramo += tengo;
    m_desde = 0;
    m_hasta = base64(reinterpret_cast<const uchar *>(m_entrada.data()), tengo, m_salida.data())
        - m_salida.data();
    if (m_enTramo == t.bytes) {
        char mas;
        if (d.read(&mas, 1) != 0 || estado(d) != std::pair(t.bytes, t.marca))
            return fallar(t, QStringLiteral("cambió mientras se enviaba"));
        ++m_actual;
        m_enTramo = 0;
    }
    return true;
}

bool Flujo::fallar(const Tramo &tramo, const QString &por)
{
    m_error = QStringLiteral("El adjunto %1 %2").arg(tramo.nombre, por);
    m_desde = m_hasta = 0;
    return false;
}

QByteArray construir(const Mensaje &m)
{
    Flujo flujo(m);
    QByteArray salida(flujo.tamano(), Qt::Uninitialized);
    const qint64 n = flujo.leer(salida.data(), salida.size());
    return n == salida.size() ? salida : QByteArray();
}

} // namespace QmMime
