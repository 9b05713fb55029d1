// Pictures made with segments of their own for the tests: little-endian fields set in a
// picture's header, PNG chunks and JPEG segments of any kind and size put into a picture (text,
// comments, camera and editor data, an ICC profile in chunks), an icon of a PNG, and a JPEG with a
// fill byte before a marker.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>
#include <algorithm>
#include <zlib.h>

namespace imagenes_segmentos {

// Little-endian numbers of 16 and 32 bits.
inline QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}

inline QByteArray le32(qint64 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(quint32(v), b.data());
    return b;
}

// `bytes` with the little-endian field of `ancho` bytes (1, 2 or 4) at `en` set to `valor`.
inline QByteArray conCampo(QByteArray bytes, qsizetype en, qint64 valor, int ancho = 4)
{
    return bytes.replace(en, ancho, le32(valor).left(ancho));
}

// `im` in `formato` as Qt's writer writes it.
inline QByteArray guardada(const QImage &im, const char *formato, bool progresiva = false)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, formato);
    w.setProgressiveScanWrite(progresiva);
    w.write(im);
    return b;
}

// A picture of `ancho` x `alto` pixels whose colours change across it.
inline QImage degradado(int ancho, int alto)
{
    QImage im(ancho, alto, QImage::Format_RGB32);
    for (int y = 0; y < alto; ++y)
        for (int x = 0; x < ancho; ++x)
            im.setPixel(x, y, qRgb(x * 255 / ancho, y * 255 / alto, (x ^ y) & 0xFF));
    return im;
}

// A PNG chunk of type `tipo` holding `datos`, its checksum right.
inline QByteArray trozoPng(const char *tipo, const QByteArray &datos)
{
    QByteArray r(4, '\0');
    qToBigEndian<quint32>(quint32(datos.size()), r.data());
    const QByteArray cuerpo = QByteArray(tipo, 4) + datos;
    r += cuerpo;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef *>(cuerpo.constData()), uInt(cuerpo.size()))),
        crc.data());
    return r + crc;
}

// `png` with `trozos` right after its IHDR chunk.
inline QByteArray conTrozos(QByteArray png, const QByteArray &trozos)
{
    return png.insert(8 + 25, trozos);
}

// A zTXt chunk of `letras` letters of text, deflated.
inline QByteArray ztxt(qsizetype letras)
{
    const QByteArray texto(letras, 'a');
    QByteArray z(qsizetype(compressBound(uLong(texto.size()))), '\0');
    uLongf largo = uLongf(z.size());
    compress2(reinterpret_cast<Bytef *>(z.data()), &largo,
        reinterpret_cast<const Bytef *>(texto.constData()), uLong(texto.size()), 9);
    return trozoPng("zTXt", QByteArray("Comment\0\0", 9) + z.left(qsizetype(largo)));
}

// A JPEG segment of `marcador` holding `datos` (65,533 bytes at the most).
inline QByteArray segmentoJpeg(int marcador, const QByteArray &datos)
{
    QByteArray r("\xFF\x00\x00\x00", 4);
    r[1] = char(marcador);
    qToBigEndian<quint16>(quint16(datos.size() + 2), r.data() + 2);
    return r + datos;
}

// Segments of `marcador` starting with `id`, each as large as a segment is, of `bytes` together
// at least.
inline QByteArray segmentosJpeg(int marcador, const QByteArray &id, qint64 bytes)
{
    const QByteArray uno = segmentoJpeg(marcador, id + QByteArray(65533 - id.size(), 'm'));
    return uno.repeated(qsizetype((bytes + uno.size() - 1) / uno.size()));
}

// `jpeg` with `segmentos` right after its start of image.
inline QByteArray conSegmentos(QByteArray jpeg, const QByteArray &segmentos)
{
    return jpeg.insert(2, segmentos);
}

// An ICC profile as a JPEG carries it: APP2 chunks "ICC_PROFILE", numbered from 1.
inline QByteArray iccJpeg(const QByteArray &perfil)
{
    constexpr qsizetype kTrozo = 65533 - 14;
    const int n = int((perfil.size() + kTrozo - 1) / kTrozo);
    QByteArray r;
    for (int i = 0; i < n; ++i)
        r += segmentoJpeg(0xE2,
            QByteArray("ICC_PROFILE\0", 12) + char(i + 1) + char(n)
                + perfil.mid(i * kTrozo, kTrozo));
    return r;
}

// An EXIF block (APP1) of a camera: its orientation (1: as stored) and its thumbnail's room.
inline QByteArray exif(int orientacion = 1)
{
    QByteArray t("MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\0\0\0\0\0\0\0", 26);
    t[19] = char(orientacion);
    return segmentoJpeg(0xE1, QByteArray("Exif\0\0", 6) + t + QByteArray(20000, '\0'));
}

// An icon whose one image is `png`.
inline QByteArray icono(const QByteArray &png)
{
    QByteArray entrada("\x10\x10\0\0\x01\0\x20\0", 8);
    entrada += QByteArray(8, '\0');
    qToLittleEndian<quint32>(quint32(png.size()), entrada.data() + 8);
    qToLittleEndian<quint32>(22, entrada.data() + 12);
    return QByteArray("\0\0\x01\0\x01\0", 6) + entrada + png;
}

// The JPEG with a fill byte before the marker after its first segment: its readers skip it,
// libxlsxwriter cannot size the picture.
inline QByteArray conRelleno(QByteArray jpeg)
{
    jpeg.insert(4 + (quint8(jpeg[4]) << 8 | quint8(jpeg[5])), '\xFF');
    return jpeg;
}

// A BMP of 4-bit runs claiming `s` whose pixel data end at once: 82 bytes. Its palette's first
// colour is `primero` (bytes of blue, green, red and one unused, little-endian), the rest grey.
inline QByteArray bmpRle4(QSize s, quint32 primero = 0x7F7F7F7F)
{
    QByteArray h(54, '\0');
    h[0] = 'B';
    h[1] = 'M';
    qToLittleEndian<quint32>(54 + 16 * 4 + 2, h.data() + 2);
    qToLittleEndian<quint32>(54 + 16 * 4, h.data() + 10);
    qToLittleEndian<quint32>(40, h.data() + 14);
    qToLittleEndian<qint32>(s.width(), h.data() + 18);
    qToLittleEndian<qint32>(s.height(), h.data() + 22);
    qToLittleEndian<quint16>(1, h.data() + 26);
    qToLittleEndian<quint16>(4, h.data() + 28);
    qToLittleEndian<quint32>(2, h.data() + 30); // RLE4
    qToLittleEndian<quint32>(2, h.data() + 34);
    qToLittleEndian<quint32>(16, h.data() + 46);
    QByteArray paleta(16 * 4, '\x7F');
    qToLittleEndian<quint32>(primero, paleta.data());
    return h + paleta + QByteArray("\0\1", 2);
}

} // namespace imagenes_segmentos
