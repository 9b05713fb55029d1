// Test helper: the text of the QR code in an image (libzxing, or zbar's reader as a second,
// independent one), to check what a QR shows.
#pragma once

#include <QByteArray>
#include <QString>

namespace testqr {

// The text of the QR code in the image bytes (PNG, ...); a null QString when the bytes are
// no image or hold no readable QR code.
QString decodificar(const QByteArray &imagen);

// The same read by zbar's command-line reader (`zbarimg`) from a file in a private
// temporary folder; a null QString when zbar finds no QR code.
QString decodificarConZbar(const QByteArray &imagen);

// The JSON inside an AFIP QR URL ("...?p=" and base64); "" when the URL has no such part.
QString jsonDeUrl(const QString &url);

} // namespace testqr
