// MotorRep.Reporte: the report engine behind the program's reports. The program drives it
// through one instance (gReporte()): destination, export file, printer, formulas, then Imprimir
// per report and FinImpresion per job. Tests swap the instance for the recorder
// (reporte_grabador.h) with setReporte().
#pragma once

#include "platform/runtime/variant.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace ado {
class Connection;
}

namespace MotorRep {

// Export types of the "PrintFileType" property.
enum TipoArchivo : int {
    TipoDesconocido = 0, // a format the caller does not know: exporting it is an error
    TipoReporte = 7, // saved report with its data
    TipoRtf = 15,
    TipoHtml = 22,
    TipoXlsx = 25,
    TipoPdf = 31,
};

// The print job settings that stay in the engine between calls.
struct EstadoTrabajo
{
    std::int16_t destino = 0;
    QString archivoSalida; // "PrintFileName"
    int tipoArchivo = TipoDesconocido; // "PrintFileType"
    QStringList formulas; // the job's formula assignments
    std::int16_t cantidadFormulas = 0;
    QString impresora, controlador, puerto;
    bool indicadorA = false, indicadorB = false, indicadorC = false, indicadorD = false;
};

class Reporte
{
public:
    Reporte();
    virtual ~Reporte();
    Reporte(const Reporte &) = delete;
    Reporte &operator=(const Reporte &) = delete;

    // Gives the engine the program folder (ending in a separator), where it finds the report
    // templates. Called once at start-up, before any print.
    virtual void RutaAplicacion(const QString &Ruta);
    // The folder given last ("" before the first call).
    QString rutaAplicacion() const { return m_rutaAplicacion; }

    // Destination codes. 0 (no destination chosen) prints to the screen.
    virtual std::int16_t DestinoPantalla() const { return 1; }
    virtual std::int16_t DestinoImpresora() const { return 2; }
    virtual std::int16_t DestinoArchivo() const { return 3; }
    virtual std::int16_t DestinoCorreo() const { return 4; }
    // The current destination; every following print goes there until it is set again.
    virtual std::int16_t Destino() const { return m_estado.destino; }
    virtual void Destino(std::int16_t Codigo);

    // "PrintFileName" (path of the export file) and "PrintFileType" (a TipoArchivo, given as a
    // number or its text). Any other name raises error 5.
    virtual void AsignarPropiedad(const QString &Nombre, const rt::Variant &Valor);

    // The job's formula assignments ("name = 'value'"; the name may hold blanks), applied to
    // every print until FinImpresion. Cantidad > 0 reads at most that many elements; 0 reads
    // them all. Empty elements are skipped.
    virtual void Formulas(const QStringList &Lista, std::int16_t Cantidad);

    // The printer of the following prints: its name, its driver (the name again) and its port
    // (kept for the record). An empty name is the default printer.
    virtual void NombreImpresora(const QString &Nombre);
    virtual void ControladorImpresora(const QString &Controlador);
    virtual void PuertoImpresora(const QString &Puerto);

    // Preview window switches of the job (reset by FinImpresion):
    // A opens the preview maximised, B shows the list of groups beside the page,
    // C makes Imprimir wait until the preview window is closed, D opens it at page width
    // (else the whole page is in view).
    virtual void IndicadorA(bool Valor);
    virtual void IndicadorB(bool Valor);
    virtual void IndicadorC(bool Valor);
    virtual void IndicadorD(bool Valor);

    // Produces the report at the current destination. `Reporte` is a template path, or a
    // template name looked up in the program folder (with or without ".RPT");
    // `OrdenCampos` sort fields ("+{View.Column}", "-{View.Column}", empty entries ignored);
    // `FormulaSeleccion` the record-selection formula ("" selects every row); `Conexion`
    // "DSN=<database>; UID=<user>; PWD=<password>"; five more formula assignments (missing
    // ones left out) and three sub-report names ("" when none). Failures raise ErrorVB;
    // no error text carries the connection's password.
    virtual void Imprimir(const QString &Reporte, const QStringList &OrdenCampos,
        const QString &FormulaSeleccion, const QString &Conexion,
        std::optional<rt::Variant> Formula1 = {}, std::optional<rt::Variant> Formula2 = {},
        std::optional<rt::Variant> Formula3 = {}, std::optional<rt::Variant> Formula4 = {},
        std::optional<rt::Variant> Formula5 = {}, const QString &SubReporte1 = {},
        const QString &SubReporte2 = {}, const QString &SubReporte3 = {});

    // Ends a print job (Origen: 10 accounting entry, 20 report form, 30 voucher): drops the
    // job's formulas, printer and switches. The destination and the export file settings stay.
    virtual void FinImpresion(std::int16_t Origen);

    // The settings in force.
    const EstadoTrabajo &estado() const { return m_estado; }

protected:
    EstadoTrabajo m_estado;
    QString m_rutaAplicacion;
};

// The report runtime's automation side: a report file opened from disk and exported to a file
// of another type. A saved report (type 7) converts without any database; a template is run
// against its connection first.
class ReporteArchivo
{
public:
    ReporteArchivo();
    virtual ~ReporteArchivo();
    ReporteArchivo(const ReporteArchivo &) = delete;
    ReporteArchivo &operator=(const ReporteArchivo &) = delete;

    // Opens the file (Metodo is accepted and not used). Raises ErrorVB 53 when it is missing
    // and an error when it is not a report.
    virtual void Abrir(const QString &Ruta, int Metodo = 1);
    // Export options: the type (a TipoArchivo), the file to write and the destination kind
    // (1 a disk file; the only kind there is).
    virtual void FormatoExportacion(int Formato);
    virtual void ArchivoDestino(const QString &Ruta);
    virtual void TipoDestino(int Tipo);
    // Writes the file; never asks the user anything.
    virtual void Exportar();

protected:
    QString m_ruta;
    int m_formato = TipoPdf;
    QString m_destino;
    int m_tipoDestino = 1;
};

// Opens `Reporte` and exports it to `Destino` in `Formato` in one call.
void exportarArchivo(const QString &Reporte, const QString &Destino, int Formato);

// A new runtime report object; tests may install their own maker (nullptr restores ours).
std::unique_ptr<ReporteArchivo> nuevoReporteArchivo();
void setFabricaReporteArchivo(std::function<std::unique_ptr<ReporteArchivo>()> fabrica);

// "DSN=<database>" resolves first to the program's open connection to that database: the
// program registers a finder (the data layer's open connections); nullptr removes it.
using BuscadorConexion = std::function<std::shared_ptr<ado::Connection>(const QString &baseDatos)>;
void setBuscadorConexion(BuscadorConexion buscador);

// The folder for files the engine names itself (the e-mail destination's attachment when no
// export file is set): the program registers its private temporary folder; nullptr removes
// it, and such a print is then an error.
using CarpetaTemporal = std::function<QString()>;
void setCarpetaTemporal(CarpetaTemporal carpeta);

} // namespace MotorRep

// The program-wide report object, created on first use.
MotorRep::Reporte &gReporte();
// Replaces it (tests install the recorder); nullptr discards it so that the next use creates
// the engine afresh.
void setReporte(std::unique_ptr<MotorRep::Reporte> reporte);
// Discards it; the next use creates it afresh (tests).
void resetReporte();
