#include "outside/motorrep/imagenes.h"

#include "outside/motorrep/almacen_filas.h"
#include "outside/motorrep/compresion.h"
#include "outside/motorrep/lectura.h"
#include "platform/image/image_reader.h"
#include "platform/image/image_work.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/regular_file.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QImageReader>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>

namespace MotorRep {

namespace {

constexpr char kMarcaImagen = '\x02';

// No more pixels than kPixelesMaximos for its decoder to go through: its frame's, and a GIF's
// screen's.
bool tamanoAdmitido(const image::Walk &w)
{
    return !w.size.isEmpty() && w.decoding.pixels <= kPixelesMaximos;
}

// `bytes` up to `fin`: the same bytes, not a copy (valid while they are).
QByteArray hasta(const QByteArray &bytes, qsizetype fin)
{
    return fin == bytes.size() ? bytes : QByteArray::fromRawData(bytes.constData(), fin);
}

// True when `a` is `b` itself, not a part or a copy of it.
bool mismos(const QByteArray &a, const QByteArray &b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

// The most pixels a picture whose bytes start with `inicio` may claim: the engine's bound, and
// what is left of `medidor`'s.
qint64 masPixeles(QByteArrayView inicio, const image::Meter *medidor)
{
    return medidor ? std::min(kPixelesMaximos, medidor->mostPixels(inicio)) : kPixelesMaximos;
}

} // namespace

bool examinarImagen(const QByteArray &bytes, ImagenReporte *r, image::Bytes *lectura,
    image::Kept *forma, image::Meter *medidor, bool pagan)
{
    if (bytes.isEmpty())
        return false;
    image::MemoryBytes memoria(bytes);
    image::Bytes &b = lectura ? *lectura : memoria;
    // The engine's bound, and what is left of the meter's, checked off the header before the
    // walk inflates or counts the pixel data.
    image::ImageReader lector(b.window(0, b.size()), masPixeles(b.at(0, 8), medidor));
    const image::Walk &w = lector.walk();
    if (medidor) {
        if (pagan)
            medidor->pay(w.damaged ? 0 : w.end);
        medidor->spendWalk(w);
    }
    if (!lector.taken() || !tamanoAdmitido(w))
        return false;
    r->pixeles = lector.size();
    // The reader may be reading a PNG inside other bytes (an icon's): its own bytes are kept
    // only when they are the PNG or the JPEG.
    const image::Format propio = image::formatOf(b.at(0, 8));
    bool comoSon = propio == image::Format::Png;
    if (propio == image::Format::Jpeg) {
        const image::JpegFrame s = image::jpegFrame(b);
        // Baseline, extended and progressive 8-bit grey or colour go to a PDF as they are.
        comoSon = s.marker <= 0xC2 && s.precision == 8 && (s.components == 1 || s.components == 3);
        r->componentes = s.components;
    }
    if (comoSon) {
        // Kept on its walk's verdict, which is its decoder's: the page, the printer and every
        // export show the same pictures, and keeping it decodes nothing.
        if (forma)
            *forma = image::kept(w);
        r->datos = hasta(bytes, qsizetype(w.end));
        r->formato = propio == image::Format::Png ? "PNG" : "JPEG";
        return true;
    }
    // Any other picture is decoded (within kMemory: smaller where its whole would pass it) and
    // kept as PNG, within what the meter has left.
    if (forma)
        *forma = image::Kept::AsIs;
    if (medidor && !medidor->charge(image::readWork(w, image::readSize(w, w.size, true))))
        return false;
    const QImage img = lector.read({}, true);
    if (img.isNull())
        return false;
    QBuffer png(&r->datos);
    png.open(QIODevice::WriteOnly);
    if (!img.save(&png, "PNG"))
        return false;
    r->formato = "PNG";
    r->pixeles = img.size();
    r->componentes = 3;
    return true;
}

QImage decodificarImagen(QByteArrayView datos, QSize caja, image::Meter *medidor)
{
    image::ImageReader lector(
        std::make_unique<image::MemoryBytes>(datos), masPixeles(datos, medidor));
    const QSize s = lector.size();
    if (medidor)
        medidor->spendWalk(lector.walk());
    if (!lector.taken() || !tamanoAdmitido(lector.walk()))
        return {};
    // No more pixels than the box shows: a JPEG decodes that much smaller, and faster.
    QSize leer;
    if (!caja.isEmpty() && (s.width() > caja.width() || s.height() > caja.height()))
        leer = s.scaled(caja, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (medidor && !medidor->charge(image::readWork(lector.walk(), leer)))
        return {};
    return lector.read(leer, true);
}

QByteArray leerArchivoImagen(const QString &ruta)
{
    return rt::readRegularFile(ruta, kPixelesMaximos).value_or(QByteArray());
}

QImage ImagenReporte::decodificar(QSize caja, image::Meter *medidor) const
{
    return decodificarImagen(datos, caja, medidor);
}

namespace {

// Bytes of the pictures' file from `desde` on, read where the file lies at each call (it moves
// as it grows); the pages gone through are handed back.
class BytesAlmacen final : public image::Bytes
{
public:
    BytesAlmacen(const AlmacenFilas &almacen, quint64 desde, qint64 n)
        : m_almacen(almacen)
        , m_desde(desde)
        , m_n(n)
    {
    }
    qint64 size() const override { return m_n; }
    QByteArrayView at(qint64 pos, qint64 n) override
    {
        if (pos < 0 || pos >= m_n || n <= 0)
            return {};
        m_almacen.leyendo(m_desde + quint64(pos));
        return QByteArrayView(
            m_almacen.datos() + m_desde + pos, std::min({ n, kPiece, m_n - pos }));
    }
    std::unique_ptr<Bytes> window(qint64 from, qint64 n) const override
    {
        from = std::clamp<qint64>(from, 0, m_n);
        return std::make_unique<BytesAlmacen>(
            m_almacen, m_desde + quint64(from), std::clamp<qint64>(n, 0, m_n - from));
    }

private:
    const AlmacenFilas &m_almacen;
    quint64 m_desde;
    qint64 m_n;
};

} // namespace

int TablaImagenes::agregar(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return -1;
    const QByteArray clave = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    const auto it = m_porClave.constFind(clave);
    if (it != m_porClave.constEnd())
        return it.value();
    ImagenReporte r;
    int i = -1;
    image::Kept forma = image::Kept::AsIs;
    if (examinar(bytes, &r, nullptr, &forma, true)) {
        image::MemoryBytes propios(r.datos);
        std::optional<quint64> desde; // of the stream written, for a picture kept so
        if (forma != image::Kept::AsIs)
            desde = escribirReescrita(r, propios, forma);
        else
            r.clave = mismos(r.datos, bytes)
                ? clave
                : QCryptographicHash::hash(r.datos, QCryptographicHash::Sha1);
        // The same picture with other bytes after it is the same picture.
        i = m_porClave.value(r.clave, -1);
        if (i >= 0 && desde) {
            m_almacen->recortar(*desde);
        } else if (i < 0) {
            i = size();
            const QByteArray propia = r.clave;
            agregarImagen(std::move(r), desde);
            m_porClave.insert(propia, i);
        }
    }
    // Bad bytes are remembered too (-1): the same damaged cell is not walked again.
    m_porClave.insert(clave, i);
    return i;
}

void TablaImagenes::agregarImagen(ImagenReporte r, std::optional<quint64> desde)
{
    if (!r.datos.isEmpty() && !desde) {
        if (!m_almacen)
            m_almacen = std::make_shared<AlmacenFilas>();
        desde = m_almacen->size();
        m_almacen->agregar(r.datos.constData(), size_t(r.datos.size()));
    }
    m_desde.push_back(desde.value_or(0));
    m_imagenes.push_back(std::move(r));
    if (!m_imagenes.back().datos.isEmpty())
        m_imagenes.back().datos = bytes(m_imagenes.size() - 1);
}

quint64 TablaImagenes::escribirReescrita(ImagenReporte &r, image::Bytes &propios, image::Kept forma)
{
    if (!m_almacen)
        m_almacen = std::make_shared<AlmacenFilas>();
    const quint64 desde = m_almacen->size();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Through a block of its own: the pieces may lie in the file, which moves as it grows.
    QByteArray bloque;
    image::writeStream(
        propios,
        [&](QByteArrayView v) {
            bloque.resize(v.size());
            std::memcpy(bloque.data(), v.data(), size_t(v.size()));
            hash.addData(bloque);
            m_almacen->agregar(bloque.constData(), size_t(bloque.size()));
        },
        forma == image::Kept::WithMetadata);
    r.clave = hash.result();
    r.datos
        = QByteArray::fromRawData(m_almacen->datos() + desde, qsizetype(m_almacen->size() - desde));
    return desde;
}

QByteArray TablaImagenes::bytes(size_t i) const
{
    return QByteArray::fromRawData(m_almacen->datos() + m_desde[i], m_imagenes[i].datos.size());
}

void TablaImagenes::leyendo(size_t i) const
{
    m_almacen->leyendo(m_desde[i]);
}

const ImagenReporte *TablaImagenes::imagen(int i) const
{
    if (i < 0 || i >= size() || m_imagenes[size_t(i)].datos.isEmpty())
        return nullptr;
    // The file may have moved since the picture was last handed out.
    ImagenReporte &r = m_imagenes[size_t(i)];
    r.datos = bytes(size_t(i));
    leyendo(size_t(i));
    return &r;
}

quint64 TablaImagenes::memoria() const
{
    return quint64(m_imagenes.size()) * coste::kImagen
        + quint64(archivos.size()) * coste::kEntradaMapa;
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
    if (celda.size() < 2 || celda.size() > kLargoReferencia || celda[0] != kMarcaImagen)
        return -1;
    int i = -1;
    const char *fin = celda.data() + celda.size();
    const auto r = std::from_chars(celda.data() + 1, fin, i);
    return r.ec == std::errc() && r.ptr == fin && i >= 0 ? i : -1;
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
    for (size_t i = 0; i < m_imagenes.size(); ++i) {
        const Libre libre(s);
        if (m_imagenes[i].datos.isEmpty()) {
            s << m_imagenes[i].datos;
        } else {
            leyendo(i);
            s << bytes(i);
        }
    }
    s.writeRawData(mapa.constData(), int(mapa.size()));
}

bool TablaImagenes::leer(QDataStream &s, Presupuesto &p)
{
    quint32 largo = 0;
    qint32 n = 0;
    s >> largo >> n;
    // Each picture takes its length's 4 bytes at least, and the files' map its count's.
    if (s.status() != QDataStream::Ok || largo == kLargoNulo || largo < 8 || n < 0
        || quint64(n) > (largo - 8) / 4)
        return false;
    p.cargar(quint64(n), coste::kImagen);
    m_imagenes.reserve(size_t(n));
    m_desde.reserve(size_t(n));
    quint64 leido = 4;
    for (qint32 k = 0; k < n; ++k)
        if (!leerImagen(s, largo, leido))
            return false;
    // A file's entry takes 8 bytes at least: its path's length and its number.
    if (leido + 4 > largo || !leerMapa(s, archivos, p, (largo - leido - 4) / 8))
        return false;
    leido += quint64(serializarArchivos(archivos).size());
    return s.status() == QDataStream::Ok && leido == largo;
}

bool TablaImagenes::leerImagen(QDataStream &s, quint32 largo, quint64 &leido)
{
    const Libre libre(s);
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
    const QByteArray clave = hash.result();
    // Numbers must stay as they were saved. The same bytes as an earlier entry's are its
    // picture, walked and judged once: the entry takes its verdict and its bytes' place (or
    // none, as it has), and the bytes go back to the file.
    if (const auto it = m_porClave.constFind(clave); it != m_porClave.constEnd()) {
        if (n > 0)
            m_almacen->recortar(desde);
        if (const int j = it.value(); j < 0)
            agregarImagen(ImagenReporte());
        else
            agregarImagen(m_imagenes[size_t(j)], m_desde[size_t(j)]);
        return true;
    }
    const int i = size();
    agregarGuardada(desde, n, clave);
    m_porClave.insert(clave, i);
    return true;
}

void TablaImagenes::agregarGuardada(quint64 desde, quint32 n, const QByteArray &clave)
{
    const QByteArray guardados
        = n > 0 ? QByteArray::fromRawData(m_almacen->datos() + desde, qsizetype(n)) : QByteArray();
    // A picture that no longer reads is kept empty.
    const int i = size();
    ImagenReporte r;
    std::optional<BytesAlmacen> lectura; // its pages handed back as they are read
    if (n > 0)
        lectura.emplace(*m_almacen, desde, guardados.size());
    image::Kept forma = image::Kept::AsIs;
    if (!examinar(guardados, &r, lectura ? &*lectura : nullptr, &forma, false)) {
        if (n > 0)
            m_almacen->recortar(desde);
        agregarImagen(ImagenReporte());
        return;
    }
    const bool enArchivo = r.datos.constData() == guardados.constData();
    std::optional<quint64> en; // where its bytes lie in the file
    if (enArchivo && forma != image::Kept::AsIs) {
        // The stream its decoder is handed, written after the bytes saved, which stay where they
        // were read.
        BytesAlmacen propios(*m_almacen, desde, r.datos.size());
        en = escribirReescrita(r, propios, forma);
    } else {
        // Its own bytes where they were read, what follows them given back; or the PNG of its
        // pixels, in the place of the bytes saved.
        r.clave = mismos(r.datos, guardados)
            ? clave
            : QCryptographicHash::hash(r.datos, QCryptographicHash::Sha1);
        m_almacen->recortar(desde + (enArchivo ? quint64(r.datos.size()) : 0));
        if (enArchivo)
            en = desde;
    }
    const QByteArray propia = r.clave;
    agregarImagen(std::move(r), en);
    m_porClave.insert(propia, i);
    leyendo(size_t(i));
}

bool TablaImagenes::examinar(const QByteArray &bytes, ImagenReporte *r, image::Bytes *lectura,
    image::Kept *forma, bool pagan)
{
    return examinarImagen(bytes, r, lectura, forma, &m_medidor, pagan);
}

void TablaImagenes::pagar(qint64 bytes)
{
    m_medidor.pay(bytes);
}

image::Meter TablaImagenes::medidor() const
{
    return image::Meter(m_medidor.paid());
}

} // namespace MotorRep
