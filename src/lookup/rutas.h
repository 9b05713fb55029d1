// File names of the program folder found without regard to case ("consultas.vlx" and
// "CONSULTAS.VLX" are one file).
#pragma once

#include <QString>

namespace consultas {

// The path of the file `nombre` in `carpeta`: the existing file whose name equals it without
// regard to case, else `carpeta` joined with `nombre` as written.
QString rutaEnCarpeta(const QString &carpeta, const QString &nombre);

// The same for a full path: its file name is looked up in its own folder.
QString resolverRuta(const QString &ruta);

} // namespace consultas
