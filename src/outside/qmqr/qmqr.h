// QmQR: the QR object of electronic vouchers. It turns the thirteen values of the AFIP QR
// code into the AFIP URL and writes its QR code as a PNG image (libqrencode).
#pragma once

#include "platform/runtime/variant.h"

#include <QByteArray>
#include <QString>

namespace QmQR {

// The AFIP JSON of the thirteen values, keys in AFIP's published order. `importe` and
// `ctz` may come as fixed-width digit texts (13 integer digits and 2 or 6 decimals, no
// separator): they are read back as decimal numbers. Numeric texts (cuit, nroDocRec, codAut)
// go in as numbers; a blank one as 0.
QString armarJson(const rt::Variant &ver, const rt::Variant &fecha, const rt::Variant &cuit,
    const rt::Variant &ptoVta, const rt::Variant &tipoCmp, const rt::Variant &nroCmp,
    const rt::Variant &importe, const rt::Variant &moneda, const rt::Variant &ctz,
    const rt::Variant &tipoDocRec, const rt::Variant &nroDocRec, const rt::Variant &tipoCodAut,
    const rt::Variant &codAut);

// "https://www.afip.gob.ar/fe/qr/?p=" followed by the JSON in base64.
QString urlAfip(const QString &json);

// The QR code of a text as PNG bytes (error correction M, four modules of quiet zone).
// ErrorVB 5 when the text cannot be encoded.
QByteArray pngDeTexto(const QString &texto, int pixelesPorModulo = 4);

class QR
{
public:
    // `carpetaTemporal`: the user's private temporary folder (crearArchivo's files go there);
    // `carpetaPrograma`: where the image "AFIP.PNG" is kept.
    QR(QString carpetaTemporal, QString carpetaPrograma);

    // A fresh empty file, created exclusively in the temporary folder; its path. GenerarImagen
    // writes the QR image into it. ErrorVB 75 when no file can be made.
    QString crearArchivo();

    // Builds the URL of the thirteen values and writes its QR code as PNG into the file of the
    // last crearArchivo (when there is one) and into "AFIP.PNG" of the program folder
    // (replaced through a temporary file and a rename). Returns the URL; ErrorVB on failure.
    QString GenerarImagen(rt::Variant &ver, rt::Variant &fecha, rt::Variant &cuit,
        rt::Variant &ptoVta, rt::Variant &tipoCmp, rt::Variant &nroCmp, rt::Variant &importe,
        rt::Variant &moneda, rt::Variant &ctz, rt::Variant &tipoDocRec, rt::Variant &nroDocRec,
        rt::Variant &tipoCodAut, rt::Variant &codAut);

    // Path of "AFIP.PNG" in the program folder.
    QString rutaImagen() const;

private:
    QString m_carpetaTemporal;
    QString m_carpetaPrograma;
    QString m_archivo; // the last crearArchivo
};

} // namespace QmQR
