// Pictures made for the tests and the benchmark: a PNG of one colour, a JPEG of any size in a few
// bits a block (its blocks all alike, so it deflates to almost nothing), a black PNG of any size
// in a few bytes a megabyte, a photo in Qt's writer's progressive JPEG, a copy of a picture made
// distinct, a fill byte before a marker, and a saved report whose groups' headers show its
// pictures, the last followed by bytes of no use.
#pragma once

#include "outside/motorrep/documento.h"
#include "tests/outside/motorrep/guardados_grandes.h"
#include "tests/support/imagenes_segmentos.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>
#include <cmath>

namespace imagenes_hechas {

// A PNG of `lado` x `lado` pixels of one colour.
inline QByteArray png(int lado)
{
    QImage img(lado, lado, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// A baseline JPEG of `ancho` x `alto` pixels (multiples of 8), grey (`componentes` 1) or colour
// (3), all of it mid grey: one Huffman code a table, one bit long, so each block is two zero
// bits.
inline QByteArray jpegUniforme(int ancho, int alto, int componentes = 1)
{
    QByteArray b("\xFF\xD8", 2);
    b += QByteArray("\xFF\xDB\x00\x43\x00", 5) + QByteArray(64, '\x01');
    QByteArray sof("\xFF\xC0\x00\x00\x08\x00\x00\x00\x00", 9);
    qToBigEndian<quint16>(quint16(8 + 3 * componentes), sof.data() + 2);
    qToBigEndian<quint16>(quint16(alto), sof.data() + 5);
    qToBigEndian<quint16>(quint16(ancho), sof.data() + 7);
    QByteArray sos("\xFF\xDA\x00\x00", 4);
    qToBigEndian<quint16>(quint16(6 + 2 * componentes), sos.data() + 2);
    sof += char(componentes);
    sos += char(componentes);
    for (int c = 1; c <= componentes; ++c) {
        sof += QByteArray(1, char(c)) + "\x11" + '\0'; // 1 x 1 blocks, quantisation table 0
        sos += QByteArray(1, char(c)) + '\0'; // Huffman tables 0
    }
    b += sof;
    for (const char clase : { '\x00', '\x10' }) // DC, then AC: the one code is "0"
        b += QByteArray("\xFF\xC4\x00\x14", 4) + clase + '\x01' + QByteArray(15, '\0') + '\0';
    b += sos + QByteArray("\x00\x3F\x00", 3);
    const qint64 bits = qint64(ancho / 8) * (alto / 8) * componentes * 2;
    b += QByteArray(qsizetype(bits / 8), '\0');
    if (bits % 8)
        b += char(0xFF >> (bits % 8)); // the last byte padded with one bits
    return b + QByteArray("\xFF\xD9", 2);
}

// A PNG of `s` pixels of 8-bit colour (`canales` 3 or 4), black, its rows deflated without
// holding them: zero bytes deflate to the same bytes each megabyte.
inline QByteArray pngNegro(QSize s, int canales)
{
    using imagenes_segmentos::trozoPng;
    const qint64 filas = qint64(s.height()) * (1 + qint64(s.width()) * canales);
    const qint64 mega = qint64(1) << 20;
    const guardados_grandes::Bomba z
        = guardados_grandes::ceros(QByteArray(), int(filas / mega), QByteArray(filas % mega, '\0'));
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(quint32(s.width()), ihdr.data());
    qToBigEndian<quint32>(quint32(s.height()), ihdr.data() + 4);
    ihdr[8] = 8;
    ihdr[9] = char(canales == 4 ? 6 : 2);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + trozoPng("IHDR", ihdr) + trozoPng("IDAT", z.zlib)
        + trozoPng("IEND", {});
}

// A photo of `ancho` x `alto` pixels, as Qt's writer writes it in a progressive JPEG with
// optimized tables at `calidad`: colours that change smoothly across it, shapes of a few dozen
// pixels, and the grain of a camera's sensor (noise of `grano` levels either way).
inline QByteArray fotoProgresiva(int ancho, int alto, int grano, int calidad = 75)
{
    QImage im(ancho, alto, QImage::Format_RGB32);
    quint32 azar = 1;
    for (int y = 0; y < alto; ++y) {
        QRgb *p = reinterpret_cast<QRgb *>(im.scanLine(y));
        const double cy = std::cos(y / 53.0);
        for (int x = 0; x < ancho; ++x) {
            azar = azar * 1103515245u + 12345u;
            const int g = grano > 0 ? int((azar >> 16) % quint32(2 * grano + 1)) - grano : 0;
            const int forma = int(40 * std::sin(x / 37.0) * cy);
            p[x] = qRgb(qBound(0, 60 + 120 * x / ancho + forma + g, 255),
                qBound(0, 80 + 100 * y / alto - forma + g, 255),
                qBound(0, 140 - 60 * (x + y) / (ancho + alto) + forma / 2 + g, 255));
        }
    }
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "JPEG");
    w.setQuality(calidad);
    w.setProgressiveScanWrite(true);
    w.setOptimizedWrite(true);
    w.write(im);
    return b;
}

// Copy `k` of a PNG or a JPEG, made distinct by its number: in a text chunk after the PNG's
// header, in a comment after the JPEG's start.
inline QByteArray copiaDistinta(const QByteArray &imagen, int k)
{
    using namespace imagenes_segmentos;
    const QByteArray n = "copia " + QByteArray::number(k);
    return imagen.startsWith("\x89PNG")
        ? conTrozos(imagen, trozoPng("tEXt", QByteArray("Comment\0", 8) + n))
        : conSegmentos(imagen, segmentoJpeg(0xFE, n));
}

using imagenes_segmentos::conRelleno;

// A group's header showing the picture of column Foto, 20 x 20 mm, under its text.
inline const QString kPlantillaGrupos
    = QStringLiteral("[reporte]\nvista = V\n[grupo]\ncampo = {V.G}\nencabezado = 'Grupo ' {V.G}\n"
                     "encabezado_imagen = {V.Foto} | 20x20\n[detalle]\ncolumna = {V.G} | G | 20\n");

// A saved report of `grupos` rows, each a group of its own whose header shows one of
// `imagenes` in turn, as they are saved (a picture's bytes whatever they hold), the last one
// followed by `megasCola` MB of zero bytes. The whole body is deflated (the zeros in a few bytes
// a megabyte) at zlib's fastest level.
inline QByteArray imagenesEnGrupos(const QList<QByteArray> &imagenes, int grupos, int megasCola = 0)
{
    MotorRep::Filas filas;
    for (int i = 0; i < grupos; ++i)
        filas.agregar({ QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0')),
            MotorRep::referenciaImagen(int(i % imagenes.size())) });
    const quint32 cola = quint32(megasCola) << 20;
    quint32 largo = 4 + 4 + cola; // their count, the files' map
    for (const QByteArray &i : imagenes)
        largo += 4 + quint32(i.size());
    QByteArray antes;
    {
        QDataStream s(&antes, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_0);
        s << quint32(3) << kPlantillaGrupos << QStringLiteral("GRUPOS.RPT")
          << QMap<QString, QString>()
          << QStringList { QStringLiteral("V.G"), QStringLiteral("V.Foto") }
          << QStringList { QStringLiteral("t"), QStringLiteral("t") } << QDateTime()
          << qint32(grupos);
        filas.escribir(s);
        // No sub-reports; the pictures' byte array: their count, each one's length and bytes.
        s << qint32(0) << largo << qint32(imagenes.size());
        for (qsizetype i = 0; i < imagenes.size(); ++i) {
            s << quint32(imagenes[i].size()) + (i + 1 == imagenes.size() ? cola : 0);
            s.writeRawData(imagenes[i].constData(), int(imagenes[i].size()));
        }
    }
    const QByteArray despues(4, '\0'); // no picture files
    // Deflated fast: pictures hardly deflate, and many copies of one lie too far apart to match.
    const guardados_grandes::Bomba b
        = guardados_grandes::ceros(antes, megasCola, despues, Z_BEST_SPEED);
    return guardados_grandes::archivo(quint32(b.largo), b.zlib);
}

} // namespace imagenes_hechas
