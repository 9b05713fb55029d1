/*
 * Reads back the text a QR image holds in two independent ways, and unpacks an AFIP URL.
 * decodificar decodes the image bytes in-process through Qt and ZXing. decodificarConZbar writes
 * the bytes to a temporary file and runs zbarimg on it. jsonDeUrl turns the base64 after "?p="
 * back into JSON. Each returns an empty QString on any failure.
 */
#include "tests/outside/qmqr/decodificar_qr.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace testqr {

QString decodificar(const QByteArray &imagen)
{
    QImage img;
    if (!img.loadFromData(imagen))
        return {};
    // Grayscale8 gives one byte per pixel, which matches ZXing's Lum format. bytesPerLine is
    // passed as the row stride because Qt rows may be padded past the width.
    img = img.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView vista(img.constBits(), img.width(), img.height(),
        ZXing::ImageFormat::Lum, int(img.bytesPerLine()));
    const ZXing::Result r
        = ZXing::ReadBarcode(vista, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    if (!r.isValid())
        return {};
    return QString::fromStdString(r.text());
}

QString decodificarConZbar(const QByteArray &imagen)
{
    QTemporaryDir carpeta;
    QFile archivo(carpeta.filePath(QStringLiteral("qr.png")));
    if (!carpeta.isValid() || !archivo.open(QIODevice::WriteOnly)
        || archivo.write(imagen) != imagen.size())
        return {};
    archivo.close();
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"),
        { QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
            QStringLiteral("-Sqrcode.enable"), archivo.fileName() });
    // A reader that hangs is given up on after 30 seconds, and any nonzero exit code counts as no
    // result.
    if (!zbar.waitForFinished(30000) || zbar.exitStatus() != QProcess::NormalExit
        || zbar.exitCode() != 0)
        return {};
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

QString jsonDeUrl(const QString &url)
{
    const int p = url.indexOf(QStringLiteral("?p="));
    if (p < 0)
        return {};
    return QString::fromUtf8(QByteArray::fromBase64(url.mid(p + 3).toLatin1()));
}

} // namespace testqr
