#include "outside/motorrep/imagenes.h"

#include "outside/motorrep/almacen_filas.h"
#include "outside/motorrep/compresion.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/regular_file.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QImageReader>

namespace MotorRep {

namespace {

constexpr char kMarcaImagen = '\x02';

struct Sof
{
    int marcador = 0, precision = 0, alto = 0, ancho = 0, componentes = 0;
};

// The frame header (SOF) of JPEG bytes; marcador 0 when there is none before the scan.
Sof leerSof(QByteArrayView b)
{
    const auto u = [&](qsizetype i) { return i < b.size() ? int(quint8(b[i])) : -1; };
    if (u(0) != 0xFF || u(1) != 0xD8)
        return {};
    qsizetype i = 2;
    while (i + 4 <= b.size()) {
        if (u(i) != 0xFF)
            return {};
        const int m = u(i + 1);
        if (m == 0xFF) {
            ++i;
            continue;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            i += 2;
            continue;
        }
        if (m == 0xD9 || m == 0xDA)
            return {};
        const int largo = u(i + 2) * 256 + u(i + 3);
        if (largo < 2)
            return {};
        const bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (sof) {
            if (largo < 8 || i + 2 + 8 > b.size())
                return {};
            return Sof { m, u(i + 4), u(i + 5) * 256 + u(i + 6), u(i + 7) * 256 + u(i + 8),
                u(i + 9) };
        }
        i += 2 + largo;
    }
    return {};
}

bool tamanoAdmitido(QSize s)
{
    return s.width() > 0 && s.height() > 0
        && qint64(s.width()) * qint64(s.height()) <= kPixelesMaximos;
}

} // namespace

bool examinarImagen(const QByteArray &bytes, ImagenReporte *r)
{
    if (bytes.isEmpty())
        return false;
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader lector(&buf);
    const QByteArray formato = lector.format().toLower();
    if (formato.isEmpty() || !tamanoAdmitido(lector.size()))
        return false;
    r->pixeles = lector.size();
    if (formato == "jpeg" || formato == "jpg") {
        const Sof s = leerSof(bytes);
        if (s.marcador == 0 || !tamanoAdmitido(QSize(s.ancho, s.alto)))
            return false;
        // Baseline, extended and progressive 8-bit grey or colour go to a PDF as they are.
        if (s.marcador <= 0xC2 && s.precision == 8 && (s.componentes == 1 || s.componentes == 3)) {
            r->datos = bytes;
            r->formato = "JPEG";
            r->pixeles = QSize(s.ancho, s.alto);
            r->componentes = s.componentes;
            return true;
        }
    } else if (formato == "png") {
        r->datos = bytes;
        r->formato = "PNG";
        return true;
    }
    // Any other picture is decoded (its size is checked above) and kept as PNG.
    const QImage img = lector.read();
    if (img.isNull())
        return false;
    QBuffer png(&r->datos);
    png.open(QIODevice::WriteOnly);
    if (!img.save(&png, "PNG"))
        return false;
    r->formato = "PNG";
    r->pixeles = img.size();
    return true;
}

QByteArray leerArchivoImagen(const QString &ruta)
{
    return rt::readRegularFile(ruta, kPixelesMaximos).value_or(QByteArray());
}

QImage ImagenReporte::decodificar() const
{
    QBuffer buf;
    buf.setData(datos);
    buf.open(QIODevice::ReadOnly);
    QImageReader lector(&buf, formato);
    if (!tamanoAdmitido(lector.size()))
        return {};
    return lector.read();
}

int TablaImagenes::agregar(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return -1;
    const QByteArray clave = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    const auto it = m_porClave.constFind(clave);
    if (it != m_porClave.constEnd())
        return it.value();
    ImagenReporte r;
    const int i = examinarImagen(bytes, &r) ? size() : -1;
    if (i >= 0) {
        r.clave = QCryptographicHash::hash(r.datos, QCryptographicHash::Sha1);
        guardar(r);
        m_imagenes.push_back(std::move(r));
    }
    // Bad bytes are remembered too: the same damaged cell is not examined again.
    m_porClave.insert(clave, i);
    return i;
}

void TablaImagenes::guardar(ImagenReporte &r)
{
    if (!m_almacen)
        m_almacen = std::make_shared<AlmacenFilas>();
    const quint64 desde = m_almacen->size();
    m_almacen->agregar(r.datos.constData(), size_t(r.datos.size()));
    // The file is mapped at one address for its whole life: the bytes never move.
    r.datos = QByteArray::fromRawData(m_almacen->datos() + desde, r.datos.size());
}

void TablaImagenes::leyendo(const ImagenReporte &r) const
{
    m_almacen->leyendo(quint64(r.datos.constData() - m_almacen->datos()));
}

const ImagenReporte *TablaImagenes::imagen(int i) const
{
    if (i < 0 || i >= size() || m_imagenes[size_t(i)].datos.isEmpty())
        return nullptr;
    const ImagenReporte &r = m_imagenes[size_t(i)];
    leyendo(r);
    return &r;
}

QSizeF ajustarImagen(QSize pixeles, QSizeF caja)
{
    if (pixeles.isEmpty() || caja.isEmpty())
        return {};
    return QSizeF(pixeles).scaled(caja, Qt::KeepAspectRatio);
}

QString referenciaImagen(int i)
{
    return QChar(kMarcaImagen) + QString::number(i);
}

int indiceImagen(QByteArrayView celda)
{
    if (celda.size() < 2 || celda[0] != kMarcaImagen)
        return -1;
    bool ok = false;
    const int i = celda.sliced(1).toByteArray().toInt(&ok);
    return ok ? i : -1;
}

namespace {

QByteArray serializarArchivos(const QMap<QString, int> &archivos)
{
    QByteArray r;
    QDataStream s(&r, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s << archivos;
    return r;
}

} // namespace

void TablaImagenes::escribir(QDataStream &s) const
{
    const QByteArray mapa = serializarArchivos(archivos);
    quint64 largo = 4 + quint64(mapa.size());
    for (const ImagenReporte &i : m_imagenes)
        largo += 4 + quint64(i.datos.size());
    if (largo >= kLargoNulo - 1)
        throw ErrorVB(rt::err::Overflow,
            QStringLiteral("El reporte tiene demasiadas imágenes (más de 4 GB)"),
            QStringLiteral("MotorRep.Reporte"));
    // The byte array's length, then what it holds, as `s << QByteArray` would write it.
    s << quint32(largo) << qint32(m_imagenes.size());
    for (const ImagenReporte &i : m_imagenes) {
        if (!i.datos.isEmpty())
            leyendo(i);
        s << i.datos;
    }
    s.writeRawData(mapa.constData(), int(mapa.size()));
}

bool TablaImagenes::leer(QDataStream &s)
{
    quint32 largo = 0;
    qint32 n = 0;
    s >> largo >> n;
    if (s.status() != QDataStream::Ok || largo == kLargoNulo || n < 0)
        return false;
    quint64 leido = 4;
    for (qint32 k = 0; k < n; ++k)
        if (!leerImagen(s, largo, leido))
            return false;
    s >> archivos;
    leido += quint64(serializarArchivos(archivos).size());
    return s.status() == QDataStream::Ok && leido == largo;
}

bool TablaImagenes::leerImagen(QDataStream &s, quint32 largo, quint64 &leido)
{
    const Descompresor::Libre libre(s);
    quint32 n = 0;
    s >> n;
    if (n == kLargoNulo)
        n = 0;
    leido += 4 + quint64(n);
    if (s.status() != QDataStream::Ok || leido > largo)
        return false;
    // The bytes go to the file as they come; the hash of what was saved is made on the way.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    quint64 desde = 0;
    if (n > 0) {
        if (!m_almacen)
            m_almacen = std::make_shared<AlmacenFilas>();
        desde = m_almacen->size();
        if (!m_almacen->agregarDesde(s, n, &hash))
            return false;
    }
    const QByteArray guardados
        = n > 0 ? QByteArray::fromRawData(m_almacen->datos() + desde, qsizetype(n)) : QByteArray();
    // Numbers must stay as they were saved: a picture that no longer reads is kept empty.
    ImagenReporte r;
    if (examinarImagen(guardados, &r)) {
        if (r.datos.constData() == guardados.constData()) {
            r.clave = hash.result();
        } else {
            // Kept in another form: its own bytes go to the file.
            r.clave = QCryptographicHash::hash(r.datos, QCryptographicHash::Sha1);
            guardar(r);
        }
        leyendo(r);
    } else {
        r = ImagenReporte();
    }
    m_porClave.insert(hash.result(), int(m_imagenes.size()));
    m_imagenes.push_back(std::move(r));
    return true;
}

} // namespace MotorRep
