// Routines that the report form and the e-mail sender share: temporary file names, exports of a
// saved report to another file format, the style sheet of HTML messages and the HTML page of a
// message body.
#pragma once

#include <QString>
#include <cstdint>

namespace eMailAux {

// A temporary file in the program's temporary folder (ModGlobal::CarpetaTemporal): Nombre and
// Extension, or without a Nombre the time of day (hhmmss) and Extension. Extension gains a
// leading "." when it has none (also in the caller's variable). A named file that exists is
// deleted; an unnamed one is created empty and never taken twice ("hhmmss_1", "_2", ... within
// one second). Never fails: "" when no path can be had.
QString ArchivoTemporal(const QString &Nombre, QString &Extension);

// Exports the report file Reporte (a saved report with its data) to Destino in the format
// Formato (31 PDF, 22 HTML, 15 RTF, 25 spreadsheet). A missing Reporte is reported to the
// operator and nothing else is done. Every other failure is skipped silently; when the export
// itself did not complete, a file that this call created under Destino is removed, while a
// file that stood there before the call (such as the empty one ArchivoTemporal reserves) is
// left as the export left it.
void ExportarReporte(const QString &Reporte, const QString &Destino, std::int32_t Formato);
// The same, asking the operator on a failure: retry, skip the step, or leave.
void ExportarArchivo(const QString &Reporte, const QString &Destino, std::int32_t Formato);

// A temporary file that goes with its owner (a window, a print): removed when the object is
// destroyed or given another file, unless conservar() let it go first.
class ArchivoPasajero
{
public:
    ArchivoPasajero() = default;
    explicit ArchivoPasajero(QString ruta)
        : m_ruta(std::move(ruta))
    {
    }
    ~ArchivoPasajero();
    ArchivoPasajero(const ArchivoPasajero &) = delete;
    ArchivoPasajero &operator=(const ArchivoPasajero &) = delete;

    // Removes the file held, then holds `ruta` ("" holds none).
    void reset(const QString &ruta = QString());
    // Keeps the file on disk and holds none.
    void conservar() { m_ruta.clear(); }
    const QString &ruta() const { return m_ruta; }

private:
    QString m_ruta;
};

// Writes Style_DovoVIVE.css into the folder Ruta (a private folder: the file is created anew,
// an existing entry of that name removed first), with one row rule per colour of the
// classification table ta_clasificaciones (read through gDB). Errors reach the caller.
void GenerarEstilosCSS(const QString &Ruta);

// The HTML page of a message body: every carriage return of Cuerpo becomes "<BR>" (also in the
// caller's variable), wrapped in HTML and BODY tags.
QString TextoAHtml(QString &Cuerpo);

// "#RRGGBB" of a colour number given in decimal (red in the lowest byte). ErrorVB 13 when the
// text is not a number.
QString ColorHtml(const QString &Color);

} // namespace eMailAux
