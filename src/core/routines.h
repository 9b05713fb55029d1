// Small shared routines: file tests and copy, the export text file, opening a document, the
// e-mail footer file, date/time patterns, amount and hours texts, the decimal sign, the
// server's date and a test for apostrophes. Also the program's temporary folder.
#pragma once

#include "platform/runtime/variant.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace ModGlobal {

// The program's temporary folder, ending in "/": a folder "terlamo-<uid>" of mode 0700 owned
// by the user, under TMP (trimmed) when TEMP is set and not empty, else under the class
// library's temporary folder. Created when missing; ErrorVB 70 when it exists but is not the
// user's own private folder (or is a symbolic link).
QString CarpetaTemporal();

// Creates a new file in CarpetaTemporal() named by the time of day (hhmmss) and `extension`
// (with its dot). The file is created exclusively: when the name is taken, "_1", "_2", ... is
// put in front of the extension. Returns its full path; the file exists and is empty.
QString CrearArchivoTemporal(const QString &extension);

// True when the file opens for reading (it is closed again at once). Only a regular file
// counts: folders, FIFOs, devices and every failure give False.
bool PuedeAbrirArchivo(const QString &Archivo);
// The same after removing every double quote from the name.
bool ExisteArchivo(const QString &Archivo);

// Copies Origen to Destino byte for byte; False when Origen cannot be opened (or is not a
// regular file) or any step fails (Destino may then hold part of the data).
bool CopiarArchivo(QString Origen, QString Destino);
// The same in blocks of `bloque` bytes: the first n mod (2 x bloque) bytes in one piece, then
// blocks of `bloque` bytes. CopiarArchivo uses 16,384.
bool CopiarArchivoEnBloques(const QString &Origen, const QString &Destino, qint64 bloque);

// The export text file: 1 create (writing Linea first when it is not blank), 2 write a line,
// 3 close and open it with its program, 4 close and delete it. Ruta receives the file's path
// after every operation that ends normally.
void ArchivoExportacion(
    std::int16_t Operacion, const QString &Linea, QString &Extension, QString &Ruta);

// Opens the file with its associated program (Modo true: minimised).
void AbrirDocumento(QString Archivo, const rt::Variant &Modo);

// Writes the e-mail footer "PiePag.htm" in the temporary folder and gives its path in Ruta.
void CrearPiePaginaHtml(QString &Ruta);

// Date and time patterns.
QString FormatoFechaHora(); // "dd/mm/yy hh:mm"
QString FormatoFecha(); // "dd/mm/yy"
QString FormatoHora(); // "hh:mm"

// An amount as display text. Decimales: -3 Importe unchanged, -1 the configured number of
// decimals, 0 the regional currency decimals, -2 none, else that number.
QString FmtMoneda(QString Importe, const rt::Variant &Decimales, bool Miles);

// A number of minutes as hours and minutes with the configured separator ("SeparadorHora"),
// or as decimal hours when that separator is ".".
QString FormatoHoras(
    const rt::Variant &Minutos, std::int32_t &Horas, std::int32_t &Resto, bool ForzarDosPuntos);

// The regional decimal sign, "," or ".".
QString SeparadorDecimal();

// The database server's date and time (see the configuration flag gUtilizarFechaDia).
QDateTime FechaServidor();

bool ContieneApostrofe(const QString &Texto);

} // namespace ModGlobal
