// The WhatsApp Web send address: the number and the message as the address carries them, the
// service's base address from the installation settings, and the identifiers of pictures.
#pragma once

#include <QDateTime>
#include <QString>

namespace mensajeria {

// The number without blanks, "-", "/" and "+", cleaned, with "549" in front unless it starts
// with it, and "+" in front of all.
QString NumeroWhatsapp(const QString &numero);

// The number as the sending log keeps it: without blanks, "-" and "/", cleaned.
QString NumeroRegistro(const QString &numero);

// The message percent-encoded as UTF-8 (RFC 3986: letters, digits and "-._~" stay); a line
// break (CR LF, or a lone CR or LF) becomes one "%0A".
QString CodificarMensaje(const QString &mensaje);

// base + "/send?phone=" + the number (its "+" as "%2B") + "&text=" + the encoded message.
QString DireccionEnvio(const QString &base, const QString &numero, const QString &mensaje);

// The base address of the WhatsApp Web service (Instalacion.ini [Whatsapp] DireccionWeb),
// trimmed and without a trailing "/"; "" when it is missing or not an https address.
QString DireccionBaseWhatsapp();

// A picture identifier that names no file yet: the time as yyyyMMddHHmmss, with "_2", "_3"
// ... added while IMAGENES/<id>.*, IMAGENES/TMP_<id>.* or IMAGENES/thumbs5/<id>.bmp exists in
// `carpetaImagenes` (ending in "/").
QString IdentificadorImagen(const QDateTime &momento, const QString &carpetaImagenes);

} // namespace mensajeria
