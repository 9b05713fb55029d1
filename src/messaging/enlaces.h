// What the sender form uses of the report subsystem (the export and e-mail text routines of
// eMailAux) and of the lookup dialogs (gConsulta), as replaceable functions: the program uses
// the real routines; tests install doubles that need neither a report engine nor a dialog.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace mensajeria {

struct Enlaces
{
    // eMailAux.ArchivoTemporal(Nombre, Extension): a path in the temporary folder.
    std::function<QString(const QString &nombre, QString &extension)> archivoTemporal;
    // eMailAux.ExportarReporte(Reporte, Destino, Formato).
    std::function<void(const QString &reporte, const QString &destino, long formato)>
        exportarReporte;
    // eMailAux.TextoAHtml(Cuerpo): Cuerpo changed in place, the HTML document returned.
    std::function<QString(QString &cuerpo)> textoAHtml;
    // eMailAux.GenerarEstilosCSS(Ruta): writes the style sheet into the folder.
    std::function<void(const QString &ruta)> generarEstilosCSS;
    // gConsulta with Checks True and CampoDevuelto "email": ConsultaSearch(sql) shown modally;
    // the values of the ticked rows in order (empty when none or cancelled).
    std::function<QStringList(const QString &sql)> consultarVarios;
    // gConsulta with Checks False and CampoDevuelto `campo`: ConsultaSearch(sql) shown modally;
    // ValorDevuelto ("" when cancelled).
    std::function<QString(const QString &sql, const QString &campo)> consultarUno;
};

// The routines in use.
Enlaces &enlaces();

// The name of the style sheet that eMailAux.GenerarEstilosCSS writes.
inline const QString kArchivoEstilos = QStringLiteral("Style_DovoVIVE.css");

// Makes the sender form the report's e-mail service (the report's "MENSAJE" action).
void instalarServicioEnvio();

} // namespace mensajeria
