// The kitchen printer file "Comanderas.cfg" of the program folder: fixed records of 910
// bytes in Windows-1252, written outside the program and only read here; the record buffer
// gComandera and the lookup of this workstation's printer.
#pragma once

#include <QByteArray>
#include <QString>

// One record of Comanderas.cfg: seventeen fixed-width texts (padding kept as read).
struct RegistroComandera
{
    static constexpr int Largo = 910;

    QString Terminal; // 254: machine name, "|", user name
    QString Nombre; // 150: printer name
    QString Puerto; // 5: "COM" and the port number, padded
    QString Reservado1; // 2
    QString ImprimeEncabezado1; // 1: "S"/"s" prints header line 1
    QString Encabezado1; // 150
    QString ImprimeEncabezado2; // 1
    QString Encabezado2; // 150
    QString ImprimeComprobante; // 1
    QString ImprimeCliente; // 1
    QString ImprimePie; // 1
    QString Pie; // 150
    QString Reservado2; // 1
    QString Reservado3; // 20
    QString Reservado4; // 20
    QString DetalleConPrecio; // 1: "S" item lines with the unit price
    QString Reservado5; // 2

    // The record held by `bytes` (shorter input reads as NUL padding).
    static RegistroComandera desdeBytes(const QByteArray &bytes);
    // The 910 bytes of the record (each field cut or NUL-padded to its width).
    QByteArray aBytes() const;
};

// True when a one-character flag field is "S" or "s".
bool esSi(const QString &bandera);

// The program-wide record buffer: the record that the last lookup read.
RegistroComandera &gComandera();

namespace ModGlobal {

// Full path of Comanderas.cfg in the program folder.
QString ArchivoComanderas();

// Sets Existe to True when Comanderas.cfg holds a record of this workstation (and of the
// printer Impresora, compared without regard to case, unless it is empty), leaving the first
// such record in gComandera. Never sets Existe to False; shows nothing; a missing or
// unreadable file finds nothing and is never created.
void ExisteComanderaConfigurada(bool &Existe, const QString &Impresora);

} // namespace ModGlobal
