#include "tests/outside/qmqr/decodificar_qr.h"

#include <QImage>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace testqr {

QString decodificar(const QByteArray &imagen)
{
    QImage img;
    if (!img.loadFromData(imagen))
        return {};
    img = img.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView vista(img.constBits(), img.width(), img.height(),
        ZXing::ImageFormat::Lum, int(img.bytesPerLine()));
    const ZXing::Result r
        = ZXing::ReadBarcode(vista, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    if (!r.isValid())
        return {};
    return QString::fromStdString(r.text());
}

QString jsonDeUrl(const QString &url)
{
    const int p = url.indexOf(QStringLiteral("?p="));
    if (p < 0)
        return {};
    return QString::fromUtf8(QByteArray::fromBase64(url.mid(p + 3).toLatin1()));
}

} // namespace testqr
