// Recording doubles of the report engine for callers' tests: every call is written to a log
// in a readable form, each print keeps its arguments and the job settings in force, and a
// test may make a print fail. Install with setReporte(std::make_unique<ReporteGrabador>()) and
// setFabricaReporteArchivo(...).
#pragma once

#include "outside/motorrep/reporte.h"

#include "platform/runtime/errorvb.h"

#include <QList>
#include <optional>

namespace MotorRep {

class ReporteGrabador : public Reporte
{
public:
    struct Impresion
    {
        QString reporte;
        QStringList ordenCampos;
        QString formulaSeleccion;
        QString conexion;
        std::optional<rt::Variant> formulas[5];
        QString subReportes[3];
        EstadoTrabajo estado; // the settings at the time of the print
    };

    // "Destino(3)", "AsignarPropiedad(PrintFileName, /tmp/x.RPT)", "Formulas([a, b], 5)",
    // "NombreImpresora(P)", "IndicadorB(true)", "Imprimir(<report>)", "FinImpresion(20)", ...
    QStringList llamadas;
    QList<Impresion> impresiones;
    // When set, the next Imprimir raises it (once) after recording the call.
    std::optional<ErrorVB> errorAlImprimir;
    // Runs after a print is recorded (e.g. to write the export file a caller then reads).
    std::function<void(const Impresion &)> alImprimir;

    void RutaAplicacion(const QString &Ruta) override;
    void Destino(std::int16_t Codigo) override;
    using Reporte::Destino;
    void AsignarPropiedad(const QString &Nombre, const rt::Variant &Valor) override;
    void Formulas(const QStringList &Lista, std::int16_t Cantidad) override;
    void NombreImpresora(const QString &Nombre) override;
    void ControladorImpresora(const QString &Controlador) override;
    void PuertoImpresora(const QString &Puerto) override;
    void IndicadorA(bool Valor) override;
    void IndicadorB(bool Valor) override;
    void IndicadorC(bool Valor) override;
    void IndicadorD(bool Valor) override;
    void Imprimir(const QString &Reporte, const QStringList &OrdenCampos,
        const QString &FormulaSeleccion, const QString &Conexion,
        std::optional<rt::Variant> Formula1 = {}, std::optional<rt::Variant> Formula2 = {},
        std::optional<rt::Variant> Formula3 = {}, std::optional<rt::Variant> Formula4 = {},
        std::optional<rt::Variant> Formula5 = {}, const QString &SubReporte1 = {},
        const QString &SubReporte2 = {}, const QString &SubReporte3 = {}) override;
    void FinImpresion(std::int16_t Origen) override;
};

// Records the runtime export calls into a shared log; Exportar writes nothing unless
// `alExportar` does.
class ReporteArchivoGrabador : public ReporteArchivo
{
public:
    struct Registro
    {
        QStringList llamadas; // "Abrir(<path>, 1)", "FormatoExportacion(31)", "Exportar()", ...
        std::optional<ErrorVB> errorAlAbrir; // raised once by the next Abrir
        std::optional<ErrorVB> errorAlExportar; // raised once by the next Exportar
        // Runs on Exportar with (report, destination, format).
        std::function<void(const QString &, const QString &, int)> alExportar;
    };

    explicit ReporteArchivoGrabador(std::shared_ptr<Registro> registro);

    void Abrir(const QString &Ruta, int Metodo = 1) override;
    void FormatoExportacion(int Formato) override;
    void ArchivoDestino(const QString &Ruta) override;
    void TipoDestino(int Tipo) override;
    void Exportar() override;

    // Installs a maker of recorders that share `registro`.
    static void instalar(std::shared_ptr<Registro> registro);

private:
    std::shared_ptr<Registro> m_registro;
};

} // namespace MotorRep
