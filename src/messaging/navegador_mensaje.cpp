#include "messaging/navegador_mensaje.h"

#include "imagenes/rt_imgthumbs.h"
#include "platform/image/image_reader.h"

#include <QImage>
#include <QTextDocument>
#include <QUrl>

namespace {

// What a picture the preview cannot show is drawn as: nothing.
QImage ninguna()
{
    QImage imagen(1, 1, QImage::Format_ARGB32_Premultiplied);
    imagen.fill(Qt::transparent);
    return imagen;
}

// The bytes a data: URL carries ("data:[<type>][;base64],<payload>"), percent-encoding and base64
// undone; false when it has no payload.
bool cargaDeDatos(const QUrl &url, QByteArray &carga)
{
    const QByteArray texto = QByteArray::fromPercentEncoding(
        url.url(QUrl::FullyEncoded | QUrl::RemoveScheme).toLatin1());
    const qsizetype coma = texto.indexOf(',');
    if (coma < 0)
        return false;
    carga = texto.mid(coma + 1);
    if (texto.left(coma).trimmed().toLower().endsWith(";base64"))
        carga = QByteArray::fromBase64(carga);
    return true;
}

} // namespace

NavegadorMensaje::NavegadorMensaje(QWidget *parent)
    : QTextBrowser(parent)
{
}

QVariant NavegadorMensaje::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return QTextBrowser::loadResource(type, name);
    const QImage leida = imagen(name);
    return leida.isNull() ? ninguna() : leida;
}

QImage NavegadorMensaje::imagen(const QUrl &name) const
{
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        QByteArray carga;
        if (!cargaDeDatos(name, carga))
            return {};
        image::ImageReader lectura(carga);
        return lectura.read();
    }
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (!url.isLocalFile())
        return {};
    return Rt_ImgThumbs::LeerImagen(url.toLocalFile());
}
