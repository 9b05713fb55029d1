// Settings of the installation: the file Instalacion.ini in the program folder.
//
// Keys (sections and keys without regard to case; ";" starts a comment line):
//
//   [Instalacion]
//   BaseEstadisticas=<name of the statistics database, on the main connection's server>
//   UsuarioEstadisticas=<user of the statistics connection>
//   ClaveEstadisticas=<its password, as KoruVal2 Encriptar protects it>
//   UsuarioSupervisor=<supervisor user name>
//   UsuarioPorDefecto=<user offered when the settings file's connection section has none>
//   ClavePorDefecto=<its password, as KoruVal2 Encriptar protects it>
//
//   [Programas]            executable names without folder or extension, separated by ","
//   ExentosDeposito=...    programs that keep the deposit table in the confidential views
//   ExentosFamilias=...    programs that keep the family table in the confidential views
//   Ventas=...             sales programs that read the sales number of decimals
//   Renombres=VARIANTE>PROGRAMA,...   variant names of programs and the program each stands for
//   SinTarea=...           programs whose access row carries no task
//   SinRegistro=...        programs that write no access row
//
//   [PuertosSerie]         serial ports of the kitchen printers, by COM name
//   COM1=<device>          e.g. /dev/ttyUSB0; without it COMn is /dev/ttyS<n-1>
//   COM1.Handshake=<Ninguno | RTS | XONXOFF | RTSXONXOFF>   (default Ninguno)
//   COM1.CodigoPagina=<code page of the printer, e.g. CP850>  (default Windows-1252)
//   COM1.TimeOut=<seconds without a byte taken before a ticket fails>  (default 5)
//
// Passwords are stored only in the protected form: a value that does not decrypt with this
// installation's key reads as "". No value is compiled into the program; a missing key reads
// as "" and a missing list as empty (it matches no program).
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace Instalacion {

// Full path of the installation settings file.
QString archivo();

// The text of a key ("" when the file, the section or the key is missing).
QString valor(const QString &seccion, const QString &clave);

QString BaseEstadisticas();
QString UsuarioEstadisticas();
QString ClaveEstadisticas(); // decrypted
QString UsuarioSupervisor();
QString UsuarioPorDefecto();
QString ClavePorDefecto(); // decrypted

// The names of a program list of section [Programas], trimmed, empty entries left out.
QStringList lista(const QString &clave);
// True when `programa` is in the list, compared without regard to case.
bool enLista(const QString &clave, const QString &programa);
// The pairs of the key Renombres: (variant name, program name), in the order written.
QList<QPair<QString, QString>> renombres();

// Settings of a serial port of section [PuertosSerie].
struct PuertoSerie
{
    QString dispositivo; // "" when the COM name is not mapped
    QString handshake; // as written ("" when missing)
    QString codigoPagina; // as written ("" when missing)
    int timeOut = 5; // seconds, at least 1
};
// The settings of port COM<numero>.
PuertoSerie puertoSerie(int numero);

// List keys of section [Programas].
inline const QString ExentosDeposito = QStringLiteral("ExentosDeposito");
inline const QString ExentosFamilias = QStringLiteral("ExentosFamilias");
inline const QString Ventas = QStringLiteral("Ventas");
inline const QString SinTarea = QStringLiteral("SinTarea");
inline const QString SinRegistro = QStringLiteral("SinRegistro");

} // namespace Instalacion
