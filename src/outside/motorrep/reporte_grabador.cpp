/*
 * Records every call to the report engine and to the runtime export object as a readable line,
 * then passes it on to the base class so the job settings change as they would in the engine. Each
 * Imprimir also keeps its arguments and a copy of the settings in force. A test can arm one error
 * that the next Imprimir, Abrir or Exportar raises after logging the call. ReporteArchivoGrabador
 * writes to a Registro shared by every object the installed maker builds, so one log covers all
 * exports.
 */
#include "outside/motorrep/reporte_grabador.h"

namespace MotorRep {

namespace {

QString si(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

// Tells a formula left out ("<falta>") apart from one passed as Null ("<Null>"); any other value
// shows its text.
QString texto(const std::optional<rt::Variant> &v)
{
    if (!v)
        return QStringLiteral("<falta>");
    if (v->isNull())
        return QStringLiteral("<Null>");
    return v->toString();
}

} // namespace

void ReporteGrabador::RutaAplicacion(const QString &Ruta)
{
    llamadas << QStringLiteral("RutaAplicacion(%1)").arg(Ruta);
    Reporte::RutaAplicacion(Ruta);
}

void ReporteGrabador::Destino(std::int16_t Codigo)
{
    llamadas << QStringLiteral("Destino(%1)").arg(Codigo);
    Reporte::Destino(Codigo);
}

void ReporteGrabador::AsignarPropiedad(const QString &Nombre, const rt::Variant &Valor)
{
    // Logging comes before the base call, so an unknown property is still in the log when the base
    // raises error 5.
    llamadas << QStringLiteral("AsignarPropiedad(%1, %2)").arg(Nombre, Valor.text());
    Reporte::AsignarPropiedad(Nombre, Valor);
}

void ReporteGrabador::Formulas(const QStringList &Lista, std::int16_t Cantidad)
{
    // The list is logged whole, blanks included: Formulas(["a", "", "b"], 0) logs "Formulas([a, ,
    // b], 0)" while the settings keep only a and b.
    llamadas
        << QStringLiteral("Formulas([%1], %2)").arg(Lista.join(QStringLiteral(", "))).arg(Cantidad);
    Reporte::Formulas(Lista, Cantidad);
}

void ReporteGrabador::NombreImpresora(const QString &Nombre)
{
    llamadas << QStringLiteral("NombreImpresora(%1)").arg(Nombre);
    Reporte::NombreImpresora(Nombre);
}

void ReporteGrabador::ControladorImpresora(const QString &Controlador)
{
    llamadas << QStringLiteral("ControladorImpresora(%1)").arg(Controlador);
    Reporte::ControladorImpresora(Controlador);
}

void ReporteGrabador::PuertoImpresora(const QString &Puerto)
{
    llamadas << QStringLiteral("PuertoImpresora(%1)").arg(Puerto);
    Reporte::PuertoImpresora(Puerto);
}

void ReporteGrabador::IndicadorA(bool Valor)
{
    llamadas << QStringLiteral("IndicadorA(%1)").arg(si(Valor));
    Reporte::IndicadorA(Valor);
}

void ReporteGrabador::IndicadorB(bool Valor)
{
    llamadas << QStringLiteral("IndicadorB(%1)").arg(si(Valor));
    Reporte::IndicadorB(Valor);
}

void ReporteGrabador::IndicadorC(bool Valor)
{
    llamadas << QStringLiteral("IndicadorC(%1)").arg(si(Valor));
    Reporte::IndicadorC(Valor);
}

void ReporteGrabador::IndicadorD(bool Valor)
{
    llamadas << QStringLiteral("IndicadorD(%1)").arg(si(Valor));
    Reporte::IndicadorD(Valor);
}

void ReporteGrabador::Imprimir(const QString &Reporte, const QStringList &OrdenCampos,
    const QString &FormulaSeleccion, const QString &Conexion, std::optional<rt::Variant> Formula1,
    std::optional<rt::Variant> Formula2, std::optional<rt::Variant> Formula3,
    std::optional<rt::Variant> Formula4, std::optional<rt::Variant> Formula5,
    const QString &SubReporte1, const QString &SubReporte2, const QString &SubReporte3)
{
    // m_estado is copied here, so later setters or FinImpresion do not change what this print
    // recorded.
    Impresion imp { Reporte, OrdenCampos, FormulaSeleccion, Conexion,
        { Formula1, Formula2, Formula3, Formula4, Formula5 },
        { SubReporte1, SubReporte2, SubReporte3 }, m_estado };
    QStringList formulas;
    for (const auto &f : imp.formulas)
        formulas << texto(f);
    // The connection text and the settings are not logged; with no formulas and no sub-reports the
    // tail reads "[<falta>, <falta>, <falta>, <falta>, <falta>], [, , ]".
    llamadas << QStringLiteral("Imprimir(%1, [%2], %3, [%4], [%5])")
                    .arg(Reporte, OrdenCampos.join(QStringLiteral(", ")), FormulaSeleccion,
                        formulas.join(QStringLiteral(", ")),
                        QStringList { SubReporte1, SubReporte2, SubReporte3 }.join(
                            QStringLiteral(", ")));
    // Stored before the error check, so a print made to fail is still in impresiones.
    impresiones << imp;
    if (errorAlImprimir) {
        // Copied out before the reset so the error fires only once; alImprimir does not run for
        // that print.
        ErrorVB e = *errorAlImprimir;
        errorAlImprimir.reset();
        throw e;
    }
    if (alImprimir)
        alImprimir(imp);
}

void ReporteGrabador::FinImpresion(std::int16_t Origen)
{
    llamadas << QStringLiteral("FinImpresion(%1)").arg(Origen);
    Reporte::FinImpresion(Origen);
}

ReporteArchivoGrabador::ReporteArchivoGrabador(std::shared_ptr<Registro> registro)
    : m_registro(std::move(registro))
{
}

void ReporteArchivoGrabador::Abrir(const QString &Ruta, int Metodo)
{
    // The base Abrir is not called, so the path need not exist on disk.
    m_registro->llamadas << QStringLiteral("Abrir(%1, %2)").arg(Ruta).arg(Metodo);
    if (m_registro->errorAlAbrir) {
        ErrorVB e = *m_registro->errorAlAbrir;
        m_registro->errorAlAbrir.reset();
        throw e;
    }
    m_ruta = Ruta;
}

void ReporteArchivoGrabador::FormatoExportacion(int Formato)
{
    m_registro->llamadas << QStringLiteral("FormatoExportacion(%1)").arg(Formato);
    ReporteArchivo::FormatoExportacion(Formato);
}

void ReporteArchivoGrabador::ArchivoDestino(const QString &Ruta)
{
    m_registro->llamadas << QStringLiteral("ArchivoDestino(%1)").arg(Ruta);
    ReporteArchivo::ArchivoDestino(Ruta);
}

void ReporteArchivoGrabador::TipoDestino(int Tipo)
{
    m_registro->llamadas << QStringLiteral("TipoDestino(%1)").arg(Tipo);
    ReporteArchivo::TipoDestino(Tipo);
}

void ReporteArchivoGrabador::Exportar()
{
    m_registro->llamadas << QStringLiteral("Exportar()");
    if (m_registro->errorAlExportar) {
        ErrorVB e = *m_registro->errorAlExportar;
        m_registro->errorAlExportar.reset();
        throw e;
    }
    // The format is 31 (TipoPdf) unless FormatoExportacion set another, and the report path is the
    // one Abrir last accepted.
    if (m_registro->alExportar)
        m_registro->alExportar(m_ruta, m_destino, m_formato);
}

void ReporteArchivoGrabador::instalar(std::shared_ptr<Registro> registro)
{
    // The lambda holds its own copy of the shared pointer, so the Registro stays alive and is
    // shared by every recorder the maker builds until another maker is installed.
    setFabricaReporteArchivo(
        [registro] { return std::make_unique<ReporteArchivoGrabador>(registro); });
}

} // namespace MotorRep
