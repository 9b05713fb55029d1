// Files of one voucher e-mail dispatch: its private folder, the attachment format and the
// account code as a file-name part.
#pragma once

#include <QString>

namespace mensajeria {

// Creates the folder of one dispatch: <temporary folder>/E-MAILS/ENVIOS/<date>/<time>, with
// the date in the short date form ("/" as "-") and the time as hh.mm.ss. The tree lies in the
// program's private temporary folder; every folder is the user's own with mode 0700, and the
// time folder is made new for each dispatch ("_1", "_2", ... when the second is taken).
// Returns it without a trailing "/"; ErrorVB 75 when it cannot be made.
QString CrearCarpetaEnvio();

// The attachment as the report engine prints it.
struct FormatoAdjunto
{
    QString texto; // the configured format text (extension of the mailed file)
    int tipoArchivo = 0; // "PrintFileType" of the print
    bool pdf = false; // printed as a saved report, then exported to PDF
};
// The format of "eMail_formatoadjunto" (trimmed; blank is "PDF"): PDF 7 then 31, HTML/HTM 22,
// RTF 15, XLS 25, RPT 7, anything else 0.
FormatoAdjunto formatoAdjunto(const QString &configurado);

// The account code as a plain file-name part: "/", "\" and ".." become "_".
QString parteNombreArchivo(const QString &Cuenta);

// The account's apostrophes doubled for a text in the selection formula.
QString textoFormula(const QString &texto);

} // namespace mensajeria
