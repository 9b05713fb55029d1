#include "messaging/navegador_mensaje.h"

#include "imagenes/rt_imgthumbs.h"
#include "platform/image/image_reader.h"
#include "platform/image/image_work.h"
#include "platform/runtime/regular_file.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>
#include <memory>

namespace {

// What a picture the preview cannot show is drawn as: nothing (one image for all).
const QImage &ninguna()
{
    static const QImage imagen = [] {
        QImage i(1, 1, QImage::Format_ARGB32_Premultiplied);
        i.fill(Qt::transparent);
        return i;
    }();
    return imagen;
}

// The bytes a data: URL carries ("data:[<type>][;base64],<payload>", a fragment after it no
// part of them), percent-encoding and base64 undone; false when it has no payload.
bool cargaDeDatos(const QUrl &url, QByteArray &carga)
{
    const QByteArray texto = QByteArray::fromPercentEncoding(
        url.url(QUrl::FullyEncoded | QUrl::RemoveScheme | QUrl::RemoveFragment).toLatin1());
    const qsizetype coma = texto.indexOf(',');
    if (coma < 0)
        return false;
    carga = texto.mid(coma + 1);
    if (texto.left(coma).trimmed().toLower().endsWith(";base64"))
        carga = QByteArray::fromBase64(carga);
    return true;
}

// The box an <img> shows its picture in: its width and height, 0 for a side it does not give.
QSize cajaDe(const QTextImageFormat &formato)
{
    const auto lado = [&](int propiedad, qreal valor) {
        return formato.hasProperty(propiedad) && valor >= 1 ? qRound(qMin(valor, qreal(1 << 24)))
                                                            : 0;
    };
    return { lado(QTextFormat::ImageWidth, formato.width()),
        lado(QTextFormat::ImageHeight, formato.height()) };
}

// The size a picture of `propio` pixels is read at to be shown in `caja` at `razon` device
// pixels a logical one: fitted into it (a side it does not give is the picture's own), times
// the ratio, never enlarged. The logical size is scaled whole, keeping the proportions the
// document lays a side not given out by.
QSize tamanoMostrado(QSize propio, QSize caja, qreal razon)
{
    const QSize logico = Rt_ImgThumbs::TamanoAjustado(propio,
        { caja.width() > 0 ? caja.width() : propio.width(),
            caja.height() > 0 ? caja.height() : propio.height() });
    if (razon == 1)
        return logico;
    return Rt_ImgThumbs::TamanoAjustado(
        propio, (QSizeF(logico) * razon).boundedTo(QSizeF(propio)).toSize());
}

} // namespace

NavegadorMensaje::NavegadorMensaje(QWidget *parent)
    : QTextBrowser(parent)
{
    seguirDocumento();
}

QVariant NavegadorMensaje::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return QTextBrowser::loadResource(type, name);
    seguirDocumento();
    const Origen desde = origen(name);
    if (desde.clave.isEmpty())
        return ninguna();
    auto leida = m_imagenes.constFind(desde.clave);
    if (leida == m_imagenes.cend())
        leida = m_imagenes.insert(desde.clave, leer(desde));
    return leida->isNull() ? ninguna() : *leida;
}

NavegadorMensaje::Origen NavegadorMensaje::origen(const QUrl &name) const
{
    Origen desde;
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        if (cargaDeDatos(name, desde.carga))
            desde.clave = QLatin1String("data:")
                + QLatin1String(
                    QCryptographicHash::hash(desde.carga, QCryptographicHash::Sha256).toHex());
        return desde;
    }
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (!url.isLocalFile())
        return desde;
    // Its fragment and query name no other file.
    desde.archivo = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (!desde.archivo.isEmpty())
        desde.clave = QLatin1String("file:") + desde.archivo;
    return desde;
}

QImage NavegadorMensaje::leer(const Origen &desde)
{
    QFile archivo;
    std::unique_ptr<image::Bytes> bytes;
    if (desde.archivo.isEmpty())
        bytes = std::make_unique<image::MemoryBytes>(QByteArrayView(desde.carga));
    else if (rt::openRegularFile(archivo, desde.archivo))
        bytes = std::make_unique<image::FileBytes>(archivo.handle());
    if (!bytes)
        return {};
    // Its walk held from the header to what the meter has left, and charged; its own bytes pay.
    const qint64 masPixeles = m_medidor.mostPixels(bytes->at(0, 8));
    const auto lectura = std::make_unique<image::ImageReader>(std::move(bytes), masPixeles);
    const image::Walk &w = lectura->walk();
    m_medidor.pay(w.damaged ? 0 : w.end);
    m_medidor.spendWalk(w);
    if (!lectura->taken())
        return {};
    const QSize propio = lectura->size();
    const QList<QSize> &mostrada = cajas(desde.clave);
    // Shown at its own pixels where an <img> gives no size: it keeps a ratio of 1.
    const qreal razon
        = mostrada.isEmpty() || mostrada.contains(QSize(0, 0)) ? 1 : razonDispositivo();
    QSize tamano = mostrada.isEmpty() ? propio : QSize(0, 0);
    for (const QSize caja : mostrada) {
        const QSize t = tamanoMostrado(propio, caja, razon);
        if (qint64(t.width()) * t.height() > qint64(tamano.width()) * tamano.height())
            tamano = t;
    }
    // Counted before it is read as Qt's allocation limit counts an image, 4 bytes a pixel at
    // least; once read, at its bytes.
    const qint64 libres = image::kMemory - m_ocupados;
    if (image::imageBytes(tamano, w.decoding.format) > libres
        || !m_medidor.charge(image::readWork(w, tamano)))
        return {};
    QImage imagen = Rt_ImgThumbs::LeerImagen(*lectura, tamano);
    if (imagen.sizeInBytes() > libres)
        return {};
    m_ocupados += imagen.sizeInBytes();
    imagen.setDevicePixelRatio(razon);
    return imagen;
}

qreal NavegadorMensaje::razonDispositivo() const
{
    return viewport()->devicePixelRatioF();
}

const QList<QSize> &NavegadorMensaje::cajas(const QString &clave)
{
    if (!m_cajasAlDia) {
        m_cajas.clear();
        // Named as the document names them to loadResource: resolved against its base.
        const QUrl base = document()->baseUrl();
        const QList<QTextFormat> formatos = document()->allFormats();
        for (const QTextFormat &formato : formatos) {
            if (!formato.isImageFormat())
                continue;
            const QTextImageFormat imagen = formato.toImageFormat();
            const QString clave = origen(base.resolved(QUrl(imagen.name()))).clave;
            if (clave.isEmpty())
                continue;
            QList<QSize> &lista = m_cajas[clave];
            if (const QSize caja = cajaDe(imagen); !lista.contains(caja))
                lista << caja;
        }
        m_cajasAlDia = true;
    }
    static const QList<QSize> sinCajas;
    const auto encontradas = m_cajas.constFind(clave);
    return encontradas == m_cajas.cend() ? sinCajas : *encontradas;
}

void NavegadorMensaje::seguirDocumento()
{
    if (m_documento == document())
        return;
    disconnect(m_cambios);
    m_documento = document();
    m_cambios
        = connect(m_documento, &QTextDocument::contentsChange, this, &NavegadorMensaje::alCambiar);
    m_caracteres = m_documento->characterCount();
    empezar();
}

void NavegadorMensaje::alCambiar(int desde, int quitados, int agregados)
{
    // All of it gone, its last paragraph's end too: only its content being replaced does that
    // (an edit leaves the last paragraph), and then the document forgets every resource it
    // loaded.
    if (desde == 0 && agregados == 0 && quitados >= m_caracteres)
        empezar();
    m_cajasAlDia = false;
    m_caracteres = m_documento->characterCount();
}

void NavegadorMensaje::empezar()
{
    m_imagenes.clear();
    m_ocupados = 0;
    m_medidor = image::Meter();
    m_cajasAlDia = false;
}
