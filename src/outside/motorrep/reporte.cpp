/*
 * Keeps the report engine's job settings between calls, and holds the program-wide engine and the
 * runtime report maker as replaceable singletons built on first use. Callers set the destination,
 * export properties, formulas, printer and switches on the object from gReporte(). FinImpresion
 * clears only the job-scoped part. ReporteArchivo stores its export options after Abrir has
 * checked the file, and exportarArchivo makes those calls in order.
 */
#include "outside/motorrep/reporte.h"

#include "platform/runtime/errorvb.h"

#include <QFileInfo>

namespace {

std::unique_ptr<MotorRep::Reporte> &instancia()
{
    // Starts empty; gReporte fills it on first use, and setReporte or resetReporte replace or
    // empty it.
    static std::unique_ptr<MotorRep::Reporte> reporte;
    return reporte;
}

std::function<std::unique_ptr<MotorRep::ReporteArchivo>()> &fabrica()
{
    // While this function is empty, nuevoReporteArchivo builds the plain ReporteArchivo.
    static std::function<std::unique_ptr<MotorRep::ReporteArchivo>()> f;
    return f;
}

const QString kFuente = QStringLiteral("MotorRep.Reporte");

} // namespace

namespace MotorRep {

Reporte::Reporte() = default;
Reporte::~Reporte() = default;

void Reporte::RutaAplicacion(const QString &Ruta)
{
    m_rutaAplicacion = Ruta;
}

void Reporte::Destino(std::int16_t Codigo)
{
    m_estado.destino = Codigo;
}

void Reporte::AsignarPropiedad(const QString &Nombre, const rt::Variant &Valor)
{
    // Names match without regard to case, so "printfilename" sets the same setting.
    if (Nombre.compare(QLatin1String("PrintFileName"), Qt::CaseInsensitive) == 0) {
        m_estado.archivoSalida = Valor.text();
    } else if (Nombre.compare(QLatin1String("PrintFileType"), Qt::CaseInsensitive) == 0) {
        // A Null or empty value leaves the type at 0 (TipoDesconocido) instead of converting it.
        m_estado.tipoArchivo = Valor.isNull() || Valor.isEmpty() ? 0 : Valor.toLong();
    } else {
        throw ErrorVB(rt::err::InvalidCall,
            QStringLiteral("Propiedad desconocida del reporte: ") + Nombre, kFuente);
    }
}

void Reporte::Formulas(const QStringList &Lista, std::int16_t Cantidad)
{
    m_estado.formulas.clear();
    // The count is kept as given, even when blank elements below are skipped.
    m_estado.cantidadFormulas = Cantidad;
    // With Cantidad 2 and four elements, two are read; with Cantidad 5 and three elements, three
    // are; zero or a negative count reads them all.
    const qsizetype n = Cantidad > 0 ? std::min<qsizetype>(Cantidad, Lista.size()) : Lista.size();
    for (qsizetype i = 0; i < n; ++i)
        if (!Lista[i].trimmed().isEmpty())
            m_estado.formulas << Lista[i];
}

void Reporte::NombreImpresora(const QString &Nombre)
{
    m_estado.impresora = Nombre;
}

void Reporte::ControladorImpresora(const QString &Controlador)
{
    m_estado.controlador = Controlador;
}

void Reporte::PuertoImpresora(const QString &Puerto)
{
    m_estado.puerto = Puerto;
}

void Reporte::IndicadorA(bool Valor)
{
    m_estado.indicadorA = Valor;
}

void Reporte::IndicadorB(bool Valor)
{
    m_estado.indicadorB = Valor;
}

void Reporte::IndicadorC(bool Valor)
{
    m_estado.indicadorC = Valor;
}

void Reporte::IndicadorD(bool Valor)
{
    m_estado.indicadorD = Valor;
}

void Reporte::FinImpresion(std::int16_t)
{
    // The origin is not looked at; the destination and the export file name and type are left as
    // they are.
    m_estado.formulas.clear();
    m_estado.cantidadFormulas = 0;
    m_estado.impresora.clear();
    m_estado.controlador.clear();
    m_estado.puerto.clear();
    m_estado.indicadorA = m_estado.indicadorB = m_estado.indicadorC = m_estado.indicadorD = false;
}

ReporteArchivo::ReporteArchivo() = default;
ReporteArchivo::~ReporteArchivo() = default;

void ReporteArchivo::Abrir(const QString &Ruta, int)
{
    // isFile is false for a folder as well as for a missing path; on failure the previous path
    // stays.
    if (!QFileInfo(Ruta).isFile())
        throw ErrorVB(
            rt::err::FileNotFound, QStringLiteral("No se encontró el reporte: ") + Ruta, kFuente);
    m_ruta = Ruta;
}

void ReporteArchivo::FormatoExportacion(int Formato)
{
    m_formato = Formato;
}

void ReporteArchivo::ArchivoDestino(const QString &Ruta)
{
    m_destino = Ruta;
}

void ReporteArchivo::TipoDestino(int Tipo)
{
    m_tipoDestino = Tipo;
}

void exportarArchivo(const QString &Reporte, const QString &Destino, int Formato)
{
    auto r = nuevoReporteArchivo();
    // Opening first makes a missing report raise before any export option is set.
    r->Abrir(Reporte);
    r->FormatoExportacion(Formato);
    r->ArchivoDestino(Destino);
    r->TipoDestino(1);
    r->Exportar();
}

std::unique_ptr<ReporteArchivo> nuevoReporteArchivo()
{
    // A maker installed by a test wins; after setFabricaReporteArchivo(nullptr) the plain object
    // is built again.
    if (fabrica())
        return fabrica()();
    return std::make_unique<ReporteArchivo>();
}

void setFabricaReporteArchivo(std::function<std::unique_ptr<ReporteArchivo>()> f)
{
    fabrica() = std::move(f);
}

namespace detail {
BuscadorConexion &buscadorConexion()
{
    static BuscadorConexion b;
    return b;
}
} // namespace detail

void setBuscadorConexion(BuscadorConexion b)
{
    detail::buscadorConexion() = std::move(b);
}

namespace detail {
CarpetaTemporal &carpetaTemporal()
{
    static CarpetaTemporal c;
    return c;
}
} // namespace detail

void setCarpetaTemporal(CarpetaTemporal c)
{
    detail::carpetaTemporal() = std::move(c);
}

} // namespace MotorRep

MotorRep::Reporte &gReporte()
{
    auto &r = instancia();
    if (!r)
        r = std::make_unique<MotorRep::Reporte>();
    return *r;
}

void setReporte(std::unique_ptr<MotorRep::Reporte> reporte)
{
    instancia() = std::move(reporte);
}

void resetReporte()
{
    instancia().reset();
}
