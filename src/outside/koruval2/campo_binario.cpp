/*
 * Reads a whole file into memory for a binary field, raising ErrorVB 53 for an empty path, a
 * missing path or a folder, and 75 with the reader's message when the bytes cannot be read.
 * LeerImagen first goes through LeerArchivo, so its image check only runs on bytes already read,
 * and it raises 481 when they do not decode as a picture.
 */
#include "outside/koruval2/campo_binario.h"

#include "platform/image/image_reader.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/regular_file.h"

#include <QFileInfo>

namespace KoruVal2 {

namespace {
const QString kFuente = QStringLiteral("KoruVal2.CampoBinario");
constexpr long kImagenInvalida = 481;
} // namespace

QByteArray CampoBinario::LeerArchivo(const QString &ruta)
{
    const QFileInfo info(ruta);
    // A folder counts as not found rather than as an access error; an empty path is rejected
    // before anything is read.
    if (ruta.isEmpty() || !info.exists() || info.isDir())
        throw ErrorVB(
            rt::err::FileNotFound, ErrorVB::standardDescription(rt::err::FileNotFound), kFuente);
    QString error;
    auto bytes = rt::readRegularFile(ruta, -1, &error);
    // An empty result carries the reader's message in `error`, which becomes the ErrorVB
    // description.
    if (!bytes)
        throw ErrorVB(rt::err::PathFileAccess, error, kFuente);
    return *std::move(bytes);
}

QByteArray CampoBinario::LeerImagen(const QString &ruta)
{
    QByteArray bytes = LeerArchivo(ruta);
    image::ImageReader lector(bytes);
    // The bytes must both be taken by the reader and give a non-null picture when read at 1x1;
    // either failure discards them and raises 481.
    if (!lector.taken() || lector.read(QSize(1, 1)).isNull())
        throw ErrorVB(kImagenInvalida, QStringLiteral("Imagen no válida"), kFuente);
    return bytes;
}

} // namespace KoruVal2
