// KoruVal2.CampoBinario: a file's bytes, or an image file's, into a binary field of an open
// recordset (anything with setValue(rt::Variant), or a pointer to one).
#pragma once

#include "platform/runtime/variant.h"

#include <QByteArray>
#include <QString>

namespace KoruVal2 {

class CampoBinario
{
public:
    // The bytes of the file. ErrorVB 53 when it does not exist, 75 when it cannot be read or is
    // not a regular file (a FIFO, a device).
    static QByteArray LeerArchivo(const QString &ruta);
    // The bytes of an image file. As LeerArchivo, and ErrorVB 481 when it is not an image.
    static QByteArray LeerImagen(const QString &ruta);

    // Stores the file's bytes in the field.
    template<typename Campo> void ArchivoACampo(Campo &&campo, const QString &ruta) const
    {
        asignar(campo, LeerArchivo(ruta));
    }
    // Stores the image file (as its own bytes) in the field.
    template<typename Campo> void ImagenACampo(Campo &&campo, const QString &ruta) const
    {
        asignar(campo, LeerImagen(ruta));
    }

private:
    template<typename Campo> static void asignar(Campo &campo, const QByteArray &bytes)
    {
        if constexpr (requires { campo->setValue(rt::Variant(bytes)); })
            campo->setValue(rt::Variant(bytes));
        else
            campo.setValue(rt::Variant(bytes));
    }
};

} // namespace KoruVal2
