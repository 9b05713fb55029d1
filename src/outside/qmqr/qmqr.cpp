/*
 * Turns the thirteen voucher values into AFIP's JSON, wraps its UTF-8 base64 in the AFIP URL,
 * encodes that URL as a QR code with libqrencode and paints it into a grayscale PNG. GenerarImagen
 * drives the chain. It builds the PNG bytes in memory first, then writes them into the file of the
 * last crearArchivo (when there is one) and into AFIP.PNG of the program folder. Every failure is
 * thrown as ErrorVB with source "QmQR".
 */
#include "outside/qmqr/qmqr.h"

#include "platform/runtime/errorvb.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <memory>
#include <qrencode.h>

namespace QmQR {

namespace {

const QString kFuente = QStringLiteral("QmQR");

[[noreturn]] void fallar(long numero, const QString &descripcion)
{
    throw ErrorVB(numero, descripcion, kFuente);
}

// "-000012.5000" -> "-12.5": no leading zeros, no trailing decimal zeros.
QString numeroNormalizado(QString entero, QString decimales, bool negativo)
{
    // Leading zeros go, but one digit stays, so "000" becomes "0". A zero value never keeps its
    // minus sign: "-0.00" comes out as "0".
    while (entero.size() > 1 && entero.startsWith(QLatin1Char('0')))
        entero.remove(0, 1);
    if (entero.isEmpty())
        entero = QStringLiteral("0");
    while (decimales.endsWith(QLatin1Char('0')))
        decimales.chop(1);
    QString texto = entero;
    if (!decimales.isEmpty())
        texto += QLatin1Char('.') + decimales;
    if (negativo && texto != QLatin1String("0"))
        texto.prepend(QLatin1Char('-'));
    return texto;
}

QString cadenaJson(const QString &texto)
{
    QString s = QStringLiteral("\"");
    for (const QChar c : texto) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            s += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20)
            s += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        else
            s += c;
    }
    return s + QLatin1Char('"');
}

// A value as a JSON number when it is one ("." decimal sign), 0 when blank, else a string.
QString numeroJson(const rt::Variant &valor)
{
    // A blank value is the number 0, not an empty string.
    const QString texto = valor.text().trimmed();
    if (texto.isEmpty())
        return QStringLiteral("0");
    // Only an optional minus, digits and an optional dot with digits count as a number. "+5",
    // "1e3", "12,5", ".5" and "12." all go out as JSON strings.
    static const QRegularExpression numero(QStringLiteral("^(-?)(\\d+)(?:\\.(\\d+))?$"));
    const QRegularExpressionMatch m = numero.match(texto);
    if (!m.hasMatch())
        return cadenaJson(texto);
    return numeroNormalizado(m.captured(2), m.captured(3), !m.captured(1).isEmpty());
}

// A fixed-width digit text with `decimales` implied decimals (as FormatearNumero writes it)
// as a JSON number; any other value as numeroJson does.
QString decimalJson(const rt::Variant &valor, int decimales)
{
    // Only string variants are read with implied decimals; any other variant goes straight to
    // numeroJson.
    if (!valor.isString())
        return numeroJson(valor);
    const QString texto = valor.text().trimmed();
    static const QRegularExpression digitos(QStringLiteral("^(-?)(\\d+)$"));
    const QRegularExpressionMatch m = digitos.match(texto);
    // A digit text no longer than the implied decimals is read as a whole number: "45" with 2
    // decimals gives 45, not 0.45.
    if (!m.hasMatch() || m.captured(2).size() <= decimales)
        return numeroJson(valor);
    const QString d = m.captured(2);
    // With 2 decimals, "0000000012345" splits into "00000000123" and "45" and comes out as 123.45.
    // With 6 decimals, "0000001500000" gives 1.5.
    return numeroNormalizado(
        d.left(d.size() - decimales), d.right(decimales), !m.captured(1).isEmpty());
}

struct LiberarQR
{
    // This deleter lets unique_ptr free the QRcode on every exit, including the throws of fallar.
    void operator()(QRcode *qr) const { QRcode_free(qr); }
};

void escribirArchivo(const QString &ruta, const QByteArray &bytes)
{
    QFile f(ruta);
    // Truncate keeps an older, longer image from leaving a tail; a short write counts as a
    // failure.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fallar(rt::err::PathFileAccess, f.errorString());
}

void reemplazarArchivo(const QString &ruta, const QByteArray &bytes)
{
    QSaveFile f(ruta);
    // QSaveFile writes to a temporary file and renames it only at commit, so on any failure the
    // previous image stays whole.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        fallar(rt::err::PathFileAccess, f.errorString());
}

QString conBarra(QString carpeta)
{
    // A "/" is added so file names can be appended: "tmp" becomes "tmp/". An empty folder stays
    // empty, which makes the paths relative.
    if (!carpeta.isEmpty() && !carpeta.endsWith(QLatin1Char('/')))
        carpeta += QLatin1Char('/');
    return carpeta;
}

} // namespace

QString armarJson(const rt::Variant &ver, const rt::Variant &fecha, const rt::Variant &cuit,
    const rt::Variant &ptoVta, const rt::Variant &tipoCmp, const rt::Variant &nroCmp,
    const rt::Variant &importe, const rt::Variant &moneda, const rt::Variant &ctz,
    const rt::Variant &tipoDocRec, const rt::Variant &nroDocRec, const rt::Variant &tipoCodAut,
    const rt::Variant &codAut)
{
    // The list fixes the key order of the output. fecha, moneda and tipoCodAut are always quoted,
    // and importe and ctz are read with 2 and 6 implied decimals.
    const QList<QPair<const char *, QString>> pares = {
        { "ver", numeroJson(ver) },
        { "fecha", cadenaJson(fecha.text()) },
        { "cuit", numeroJson(cuit) },
        { "ptoVta", numeroJson(ptoVta) },
        { "tipoCmp", numeroJson(tipoCmp) },
        { "nroCmp", numeroJson(nroCmp) },
        { "importe", decimalJson(importe, 2) },
        { "moneda", cadenaJson(moneda.text()) },
        { "ctz", decimalJson(ctz, 6) },
        { "tipoDocRec", numeroJson(tipoDocRec) },
        { "nroDocRec", numeroJson(nroDocRec) },
        { "tipoCodAut", cadenaJson(tipoCodAut.text()) },
        { "codAut", numeroJson(codAut) },
    };
    QStringList partes;
    for (const auto &[clave, valor] : pares)
        partes << QLatin1Char('"') + QLatin1String(clave) + QStringLiteral("\":") + valor;
    return QLatin1Char('{') + partes.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString urlAfip(const QString &json)
{
    // The JSON goes in as UTF-8 encoded in standard base64, with "+", "/" and "=" padding, and is
    // appended with no further escaping.
    return QStringLiteral("https://www.afip.gob.ar/fe/qr/?p=")
        + QString::fromLatin1(json.toUtf8().toBase64());
}

QByteArray pngDeTexto(const QString &texto, int pixelesPorModulo)
{
    const QByteArray utf8 = texto.toUtf8();
    // Version 0 lets libqrencode pick the smallest version that fits; the text is encoded in 8-bit
    // mode and is case-sensitive.
    std::unique_ptr<QRcode, LiberarQR> qr(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
    if (!qr)
        fallar(rt::err::InvalidCall, QStringLiteral("No se puede codificar el texto como QR"));
    const int margen = 4;
    const int escala = qMax(1, pixelesPorModulo);
    // There are four white modules on each side, so a 25-module code at 4 pixels per module is (25
    // + 8) * 4 = 132 pixels a side. A scale below 1 is raised to 1.
    const int lado = (qr->width + 2 * margen) * escala;
    QImage imagen(lado, lado, QImage::Format_Grayscale8);
    imagen.fill(255);
    for (int y = 0; y < qr->width; ++y) {
        for (int x = 0; x < qr->width; ++x) {
            // Bit 0 of each module byte marks a dark module; the other bits are ignored.
            if ((qr->data[y * qr->width + x] & 1) == 0)
                continue;
            for (int dy = 0; dy < escala; ++dy) {
                uchar *linea = imagen.scanLine((y + margen) * escala + dy);
                // Each dark module becomes an escala by escala square of 0 (black), shifted by the
                // quiet zone.
                std::fill_n(linea + (x + margen) * escala, escala, uchar(0));
            }
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!imagen.save(&buffer, "PNG"))
        fallar(rt::err::InvalidCall, QStringLiteral("No se puede escribir la imagen QR"));
    return png;
}

QR::QR(QString carpetaTemporal, QString carpetaPrograma)
    : m_carpetaTemporal(conBarra(std::move(carpetaTemporal)))
    , m_carpetaPrograma(conBarra(std::move(carpetaPrograma)))
{
}

QString QR::crearArchivo()
{
    // Up to 100 random names of the form "QR" + 16 hex digits + ".png" are tried. NewOnly refuses
    // a file that already exists, so a name clash just tries again.
    for (int intento = 0; intento < 100; ++intento) {
        const QString ruta = m_carpetaTemporal
            + QStringLiteral("QR%1.png")
                  .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        QFile f(ruta);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // The file is left empty here and is closed when f goes out of scope; GenerarImagen
            // fills it later.
            m_archivo = ruta;
            return ruta;
        }
        // A failed open on a name that does not exist is not a clash, so it raises at once instead
        // of retrying.
        if (!f.exists())
            fallar(rt::err::PathFileAccess, f.errorString());
    }
    fallar(rt::err::FileExists, QStringLiteral("No se puede crear el archivo del QR"));
}

QString QR::rutaImagen() const
{
    return m_carpetaPrograma + QStringLiteral("AFIP.PNG");
}

QString QR::GenerarImagen(rt::Variant &ver, rt::Variant &fecha, rt::Variant &cuit,
    rt::Variant &ptoVta, rt::Variant &tipoCmp, rt::Variant &nroCmp, rt::Variant &importe,
    rt::Variant &moneda, rt::Variant &ctz, rt::Variant &tipoDocRec, rt::Variant &nroDocRec,
    rt::Variant &tipoCodAut, rt::Variant &codAut)
{
    const QString url = urlAfip(armarJson(ver, fecha, cuit, ptoVta, tipoCmp, nroCmp, importe,
        moneda, ctz, tipoDocRec, nroDocRec, tipoCodAut, codAut));
    // Encoding happens before any write, so a text that cannot be encoded touches neither file.
    const QByteArray png = pngDeTexto(url);
    if (!m_archivo.isEmpty())
        escribirArchivo(m_archivo, png);
    // This line runs only after the temporary file was written, because escribirArchivo throws
    // otherwise.
    reemplazarArchivo(rutaImagen(), png);
    return url;
}

} // namespace QmQR
