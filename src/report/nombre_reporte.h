// Report file resolution: a report name becomes the .RPT file that prints it (and the files of
// its first four copies) through the report table TA_REPORTES, per-workstation rows, the
// pay-order fall-back rows, delivery-note and electronic-voucher forms, and the program folder.
#pragma once

#include <QString>
#include <array>

namespace ModGlobal {

// The report files of copies 1 to 4.
using CopiasReporte = std::array<QString, 4>;

// The file that prints the report Nombre ("Terlamo1", or a voucher type, "-" and a letter such
// as "FC-A"; the voucher type may be bare or fitted). A blank SinPrefijo looks up the row of
// this workstation ("<machine>|<user>|<name>") first, and leaves Nombre holding that key.
// Copias, when given, receives the files of the first four copies; IdComprobante is the
// voucher number (point of sale 4, number 8, letter 1) or empty. Errors go to ManejoError
// (label "NombreReporte$"): retry, ignore, or leave with the result reached so far.
QString NombreReporte(QString &Nombre, const QString &SinPrefijo, CopiasReporte *Copias = nullptr,
    const QString &IdComprobante = {});

// One candidate file made usable: an empty one is replaced by the report's own file in the
// program folder (or the file of its voucher type, or the purchase-voucher form), a bare name
// goes into the program folder with ".rpt", and a file that cannot be opened is reported to
// the operator and replaced by the program folder, Nombre and ".rpt". Archivo is left holding
// the result. Errors are skipped statement by statement.
QString ResolverArchivoReporte(QString &Archivo, const QString &Nombre);

} // namespace ModGlobal
