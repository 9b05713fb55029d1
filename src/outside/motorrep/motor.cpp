// The print of a report: template, formulas, data, then the destination.
#include "outside/motorrep/datos.h"
#include "outside/motorrep/exportar.h"
#include "outside/motorrep/reporte.h"
#include "outside/motorrep/vista_previa.h"
#include "platform/runtime/errorvb.h"
#include "platform/shell/shell.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>

namespace MotorRep {

namespace detail {
// Gives the object that carpetaPropia tests and then calls for the program's private temporary
// folder.
CarpetaTemporal &carpetaTemporal();
}

namespace {

// The source name given to every ErrorVB raised in this file.
const QString kFuente = QStringLiteral("MotorRep.Reporte");

// A report path, or a template name in the program folder (".RPT" added when missing).
QString resolverReporte(const QString &reporte, const QString &carpeta)
{
    // Leading and trailing blanks are dropped before the path is tried, and a blank name fails at
    // once.
    const QString r = reporte.trimmed();
    if (r.isEmpty())
        throw ErrorVB(rt::err::FileNotFound, QStringLiteral("No se indicó el reporte"), kFuente);
    QStringList candidatos { r };
    if (QFileInfo(r).isRelative() && !carpeta.isEmpty())
        candidatos << QDir(carpeta).filePath(r);
    // The loop walks a copy because it appends to `candidatos`. For "ventas" with carpeta "/app"
    // the tries are "ventas", "/app/ventas", "ventas.RPT", "ventas.rpt", "/app/ventas.RPT",
    // "/app/ventas.rpt".
    const QStringList base = candidatos;
    for (const QString &c : base)
        if (QFileInfo(c).suffix().isEmpty())
            candidatos << c + QStringLiteral(".RPT") << c + QStringLiteral(".rpt");
    // The first candidate that is an existing file wins. A name as given, relative to the current
    // directory, therefore comes before the same name in the program folder.
    for (const QString &c : candidatos)
        if (QFileInfo(c).isFile())
            return c;
    throw ErrorVB(
        rt::err::FileNotFound, QStringLiteral("No se encontró el reporte: ") + r, kFuente);
}

// Adds one "name = value" formula. Blank texts are ignored, and a text leerAsignacion cannot split
// raises kErrorFormula.
void asignar(Documento &doc, const QString &texto)
{
    if (texto.trimmed().isEmpty())
        return;
    QString nombre, valor;
    if (!leerAsignacion(texto, &nombre, &valor))
        throw ErrorVB(kErrorFormula, QStringLiteral("Fórmula incorrecta: ") + texto, kFuente);
    // Names are stored in lower case, so a later assignment to the same name in any case replaces
    // the earlier one.
    doc.formulas[nombre.toLower()] = valor;
}

// The document of a template (rows still to read) or of a saved report (complete).
std::unique_ptr<Documento> cargar(const QString &ruta, bool *guardado)
{
    *guardado = esDocumentoGuardado(ruta);
    // A saved report is used as it is. Only a template is parsed, and its rows are read later by a
    // LectorDatos.
    if (*guardado)
        return std::make_unique<Documento>(abrirDocumento(ruta));
    auto doc = std::make_unique<Documento>();
    doc->textoPlantilla = leerTextoPlantilla(ruta);
    doc->archivoPlantilla = QFileInfo(ruta).fileName();
    doc->origen = ruta;
    doc->plantilla = leerPlantilla(doc->textoPlantilla, doc->archivoPlantilla);
    // The template's formulas are the starting set that the caller's assignments then overwrite.
    doc->formulas = doc->plantilla.formulas;
    doc->campos = doc->plantilla.campos();
    doc->generado = QDateTime::currentDateTime();
    return doc;
}

// Every sub-report the caller names must be one of the template's (they all print).
void comprobarSubreportes(const Plantilla &p, const QString &ruta, const QStringList &nombres)
{
    // Blank names are skipped. The others are matched trimmed and without regard to case against
    // the template's sub-report names.
    for (const QString &n : nombres) {
        if (n.trimmed().isEmpty())
            continue;
        bool esta = false;
        for (const SubReporte &s : p.subreportes)
            esta = esta || s.nombre.compare(n.trimmed(), Qt::CaseInsensitive) == 0;
        if (!esta)
            throw ErrorVB(rt::err::SubscriptOutOfRange,
                QStringLiteral("El reporte %1 no tiene el subreporte %2")
                    .arg(QFileInfo(ruta).fileName(), n.trimmed()),
                kFuente);
    }
}

// The program's private temporary folder (never the shared one: others could read or replace
// what is written there).
QString carpetaPropia()
{
    const CarpetaTemporal &c = detail::carpetaTemporal();
    // An unset CarpetaTemporal, or one that gives a blank path, raises PathNotFound.
    const QString carpeta = c ? c() : QString();
    if (carpeta.trimmed().isEmpty())
        throw ErrorVB(rt::err::PathNotFound,
            QStringLiteral("No hay una carpeta temporal para el archivo del correo"), kFuente);
    return carpeta;
}

// Hands an exported file to the desktop's mail program. When the program cannot be started
// the file stays where it was written, and the error names the program and the file.
void abrirCorreo(const QString &archivo)
{
    const QString programa = QStringLiteral("xdg-email");
    try {
        // Runs xdg-email with the file as an attachment. A failure keeps the original error number
        // but replaces the message.
        shell::startProgram(programa, { QStringLiteral("--attach"), archivo });
    } catch (const ErrorVB &e) {
        throw ErrorVB(e.number,
            QStringLiteral("No se pudo iniciar el programa de correo %1 (no se encontró o no se "
                           "puede ejecutar). El reporte quedó guardado en %2")
                .arg(programa, archivo),
            kFuente);
    }
}

void mostrarEnPantalla(
    std::unique_ptr<Documento> doc, std::unique_ptr<LectorDatos> lector, const EstadoTrabajo &e)
{
    // The preview needs a QApplication, so a core-only application raises an error here.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw ErrorVB(
            -2147467259, QStringLiteral("No hay pantalla para mostrar el reporte"), kFuente);
    OpcionesVista o { e.indicadorA, e.indicadorB, e.indicadorD, e.impresora };
    // The preview takes ownership of the document and of the reader, whose rows it reads itself.
    QPointer<VistaPrevia> v = new VistaPrevia(std::move(doc), std::move(lector), o);
    if (o.maximizada)
        v->showMaximized();
    else
        v->show();
    // When indicadorC is set, this call does not return until the preview window is destroyed.
    // Otherwise it returns as soon as the window is shown.
    if (e.indicadorC) {
        QEventLoop bucle;
        QObject::connect(v, &QObject::destroyed, &bucle, &QEventLoop::quit);
        bucle.exec();
    }
}

// The print of the report `ruta` as `r`.Imprimir does it, with its job's settings.
void imprimir(const Reporte &r, const QString &ruta, const QStringList &OrdenCampos,
    const QString &FormulaSeleccion, const QString &Conexion,
    const QList<std::optional<rt::Variant>> &formulas, const QStringList &subreportes)
{
    const EstadoTrabajo &e = r.estado();
    const QString carpeta = r.rutaAplicacion();
    bool guardado = false;
    std::unique_ptr<Documento> doc = cargar(ruta, &guardado);
    comprobarSubreportes(doc->plantilla, ruta, subreportes);
    // The job's formulas go first and the five arguments after, so an argument overrides a job
    // formula of the same name. Missing or null arguments are skipped.
    for (const QString &f : e.formulas)
        asignar(*doc, f);
    for (const auto &f : formulas)
        if (f && !f->isNull())
            asignar(*doc, f->text());

    std::unique_ptr<LectorDatos> lector;
    // A saved document already holds its rows. Only a template gets its file pictures loaded and a
    // query opened.
    if (!guardado) {
        cargarImagenesArchivo(*doc, carpeta);
        const CondicionSql consulta
            = armarConsulta(doc->plantilla, doc->campos, FormulaSeleccion, OrdenCampos);
        lector = std::make_unique<LectorDatos>(conectar(Conexion), consulta, *doc);
    }
    const std::int16_t destino = e.destino;
    // For a file destination the file type is checked before any data is read.
    if (destino == r.DestinoArchivo())
        comprobarTipo(e.tipoArchivo);
    // A destination of 0 behaves like the screen, and the rows stay unread for the preview.
    if (destino == 0 || destino == r.DestinoPantalla()) {
        mostrarEnPantalla(std::move(doc), std::move(lector), e);
        return;
    }
    // Reads in batches of 4096 until leer reports no more, so every row is in the document before
    // layout or export.
    if (lector)
        while (lector->leer(4096)) { }
    if (destino == r.DestinoImpresora()) {
        Maquetado m(*doc);
        // terminar closes the groups and adds the summary, so every page exists before printing.
        m.terminar();
        imprimirEnImpresora(m, e.impresora, doc->plantilla.titulo);
    } else if (destino == r.DestinoArchivo()) {
        exportarDocumento(*doc, e.tipoArchivo, e.archivoSalida);
    } else if (destino == r.DestinoCorreo()) {
        QString archivo = e.archivoSalida;
        int tipo = e.tipoArchivo;
        // With no output file named, the mail gets a PDF in the private temporary folder. For
        // ".../Ventas.rpt" the file is "Ventas.pdf", whatever the file type asked for.
        if (archivo.trimmed().isEmpty()) {
            archivo = QDir(carpetaPropia())
                          .filePath(QFileInfo(ruta).completeBaseName() + QStringLiteral(".pdf"));
            tipo = TipoPdf;
        }
        exportarDocumento(*doc, tipo, archivo);
        abrirCorreo(archivo);
    } else {
        throw ErrorVB(rt::err::InvalidCall,
            QStringLiteral("Destino de impresión desconocido: %1").arg(destino), kFuente);
    }
}

} // namespace

void Reporte::Imprimir(const QString &Reporte, const QStringList &OrdenCampos,
    const QString &FormulaSeleccion, const QString &Conexion, std::optional<rt::Variant> Formula1,
    std::optional<rt::Variant> Formula2, std::optional<rt::Variant> Formula3,
    std::optional<rt::Variant> Formula4, std::optional<rt::Variant> Formula5,
    const QString &SubReporte1, const QString &SubReporte2, const QString &SubReporte3)
{
    // The path is resolved before dentroDeMemoria, so a missing report raises FileNotFound first.
    const QString ruta = resolverReporte(Reporte, m_rutaAplicacion);
    dentroDeMemoria(ruta, [&] {
        // The five formulas and three sub-report names are passed on as lists.
        imprimir(*this, ruta, OrdenCampos, FormulaSeleccion, Conexion,
            { Formula1, Formula2, Formula3, Formula4, Formula5 },
            { SubReporte1, SubReporte2, SubReporte3 });
    });
}

void ReporteArchivo::Exportar()
{
    // Needs an opened report path and a destination type of 1; anything else raises InvalidCall.
    if (m_ruta.isEmpty())
        throw ErrorVB(rt::err::ObjectNotSet, QStringLiteral("No hay un reporte abierto"), kFuente);
    if (m_tipoDestino != 1)
        throw ErrorVB(rt::err::InvalidCall,
            QStringLiteral("Tipo de destino no disponible: %1").arg(m_tipoDestino), kFuente);
    comprobarTipo(m_formato);
    dentroDeMemoria(m_ruta, [&] {
        bool guardado = false;
        std::unique_ptr<Documento> doc = cargar(m_ruta, &guardado);
        if (!guardado) {
            // Pictures are looked for in the application folder, or in the report's own folder
            // when no application folder is set.
            const QString carpeta = gReporte().rutaAplicacion();
            cargarImagenesArchivo(
                *doc, carpeta.isEmpty() ? QFileInfo(m_ruta).absolutePath() : carpeta);
            // All rows are read in before export, with empty arguments.
            leerTodo(QString(), {}, QString(), *doc);
        }
        exportarDocumento(*doc, m_formato, m_destino);
    });
}

} // namespace MotorRep
