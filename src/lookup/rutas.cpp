/*
 * Finds a file by its exact path first and, failing that, by a case-insensitive match among the
 * files of its folder; resolverRuta splits a full path into folder and name and hands them to
 * rutaEnCarpeta.
 */
#include "lookup/rutas.h"

#include <QDir>
#include <QFileInfo>

namespace consultas {

QString rutaEnCarpeta(const QString &carpeta, const QString &nombre)
{
    const QDir dir(carpeta);
    const QString exacta = dir.filePath(nombre);
    if (QFileInfo::exists(exacta))
        return exacta;
    // Hidden files are listed too, and the first name that matches ignoring case wins.
    const QStringList archivos = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &archivo : archivos) {
        if (archivo.compare(nombre, Qt::CaseInsensitive) == 0)
            return dir.filePath(archivo);
    }
    return exacta;
}

QString resolverRuta(const QString &ruta)
{
    if (ruta.isEmpty() || QFileInfo::exists(ruta))
        return ruta;
    const QFileInfo info(ruta);
    return rutaEnCarpeta(info.path(), info.fileName());
}

} // namespace consultas
