/*
 * Prepares files for e-mailed reports: temporary paths, exports of a saved report to another
 * format, and the style sheet and HTML page of a message. Exports run each step through an
 * rt::StepRunner built by the caller. One body therefore serves both a silent variant and one that
 * asks the operator on failure. A temporary file's removal can be tied to an owner object. Colours
 * stored as numbers become HTML colour codes while the style sheet is written.
 */
#include "report/email_aux.h"

#include "core/routines.h"
#include "db/db_dll.h"
#include "outside/koruval2/koruval2.h"
#include "outside/motorrep/reporte.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/text.h"
#include "platform/runtime/textfile.h"
#include "platform/runtime/variant.h"
#include "platform/ui/dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace eMailAux {

QString ArchivoTemporal(const QString &Nombre, QString &Extension)
{
    rt::StepRunner paso = rt::StepRunner::ignoring();
    QString ruta;
    // The dot is added first, in the caller's variable too, so both branches below build names
    // from ".pdf" when given "pdf".
    paso([&] {
        if (!Extension.startsWith(QLatin1Char('.')))
            Extension = QStringLiteral(".") + Extension;
    });
    if (Nombre.isEmpty()) {
        // A skipped failure here leaves ruta empty.
        paso([&] { ruta = ModGlobal::CrearArchivoTemporal(Extension); });
        return ruta;
    }
    paso([&] { ruta = ModGlobal::CarpetaTemporal() + Nombre + Extension; });
    // An existing file is deleted so the caller starts from nothing; when building the path
    // failed, ruta is empty and nothing is removed.
    paso([&] {
        if (!ruta.isEmpty() && ModGlobal::ExisteArchivo(ruta))
            QFile::remove(ruta);
    });
    return ruta;
}

namespace {

// The export steps under the given error runner; a missing report file is only reported.
// When the export itself did not complete, a file that this call created under Destino goes;
// a file that stood there before the call stays.
void exportar(
    const QString &Reporte, const QString &Destino, std::int32_t Formato, rt::StepRunner &paso)
{
    if (!ModGlobal::ExisteArchivo(Reporte)) {
        ui::MsgBox(QStringLiteral("No se encontró el Reporte: ") + QStringLiteral("\r\n") + Reporte,
            ui::OKOnly + ui::Information, QStringLiteral("Aviso al Operador!!!"));
        return;
    }
    const QFileInfo antes(Destino);
    // Checked before any step runs. isSymLink also counts a link whose target is missing, which
    // exists() reports as absent, so such a link is never removed below.
    const bool existia = antes.exists() || antes.isSymLink();
    bool exportado = false;
    std::unique_ptr<MotorRep::ReporteArchivo> reporte;
    paso([&] { reporte = MotorRep::nuevoReporteArchivo(); });
    paso([&] { reporte->Abrir(Reporte, 1); });
    paso([&] { reporte->FormatoExportacion(Formato); });
    paso([&] { reporte->ArchivoDestino(Destino); });
    paso([&] { reporte->TipoDestino(1); });
    paso([&] {
        // exportado turns true only when Exportar returns, so a failure in this or any earlier
        // step leads to the cleanup below.
        reporte->Exportar();
        exportado = true;
    });
    // An empty Destino names no file, so nothing is removed.
    if (!exportado && !existia && !Destino.isEmpty())
        QFile::remove(Destino);
}

} // namespace

void ExportarReporte(const QString &Reporte, const QString &Destino, std::int32_t Formato)
{
    rt::StepRunner paso = rt::StepRunner::ignoring();
    exportar(Reporte, Destino, Formato, paso);
}

void ExportarArchivo(const QString &Reporte, const QString &Destino, std::int32_t Formato)
{
    // The handler passes the operator's Abort, Retry or Ignore choice back to the runner, showing
    // the error number and description.
    rt::StepRunner paso([](const ErrorVB &e) {
        return ui::MsgBox(
            QStringLiteral("Ha ocurrido el siguiente error al intentar exportar el Archivo ")
                + QString::number(e.number) + QStringLiteral(" ") + e.description,
            ui::AbortRetryIgnore + ui::Question, QStringLiteral("ExportarArchivo"));
    });
    exportar(Reporte, Destino, Formato, paso);
}

ArchivoPasajero::~ArchivoPasajero()
{
    reset();
}

void ArchivoPasajero::reset(const QString &ruta)
{
    // Resetting to the path already held deletes that file and keeps holding its name.
    if (!m_ruta.isEmpty())
        QFile::remove(m_ruta);
    m_ruta = ruta;
}

namespace {

// Written first, one line each, before the per-classification rules.
const char *const kCabecera[] = {
    "/* Control de Diferencias: style sheet */",
    "/* Define colores, fuentes y atributos de estilo  */",
    "/* Background de página */",
    "body { background-color: #FFFFFF }",
    "/* Colores de los enlaces */",
    "A:active { COLOR: red; text-decoration: none}",
    "A:link { COLOR: black; text-decoration: none }",
    "A:visited { COLOR: black; text-decoration: none }",
    "A {COLOR: black; text-decoration: none }",
    "/* Colores generales */",
    ".Header { background: #EEEEEE; font-size: 17; FONT-WEIGHT: bolder; color: black;}",
    ".SubroutineHeader { COLOR: #3333cc; FONT-SIZE: 15; FONT-WEIGHT: bolder; Text-Decoration: "
    "Underline;}",
    "/* Colores de tabla */",
    ".TableTitulo{ background: #000066; font-size: 11; FONT-FAMILY: Verdana; Text-Decoration: "
    "Bold; color: #FFFFFF; }",
    ".TableCaption { background: #000066; font-size: 10; FONT-FAMILY: Verdana; color: #FFFFFF;}",
    ".TableSubcaption { background: #EEEEEE; font-size: 12; FONT-WEIGHT: bolder; color: "
    "#AA00AA;}",
    ".TableDetalles{ Border=0 CellPadding=3 CellSpacing=1;}",
    ".TableRow{ background: #E6E6E6; font-size: 10; FONT-FAMILY: Verdana; font-color: black;}",
    ".TableRow2{ background: #f0dab9; font-size: 10; FONT-FAMILY: Verdana; font-color: black;}",
    ".TableRowPar{ background: #E6E6E6; font-size: 10; FONT-FAMILY: Verdana; font-color: black;}",
    ".TableRowImpar{ background: white; font-size: 10; FONT-FAMILY: Verdana; font-color: black;}",
    ".TableNormal{ background: #E6E6E6; font-size: 10; FONT-FAMILY: Verdana; font-color: black;}",
};

// Written after the per-classification rules.
const char *const kPie[] = {
    ".TableRowAbierto{  font-size: 10; FONT-FAMILY: Verdana; font-color: black;}",
    ".TableRowColor { background: #FFFFFF; }",
    ".RowHeader { background: #EEEEFF;}",
    ".TableCABDetalle{ font-size: 10; FONT-FAMILY: verdana; font-color: black; Text-Decoration: "
    "Bold;}",
    ".TableRowDetalle{ font-size: 10; FONT-FAMILY: verdana; font-color: black; Text-Decoration: "
    "Italic;}",
    ".TableCabeceraCaption{ font-size: 11; FONT-FAMILY: arial; font-color: black; "
    "Text-Decoration: Bold;}",
    ".TableCabeceraValor{ font-size: 10; FONT-FAMILY: arial; font-color: black; Text-Decoration: "
    "Bold;}",
    ".TableCABpIE{ font-size: 10; FONT-FAMILY: verdana; font-color: black; Text-Decoration: "
    "Bold;}",
    "/* Barra de navegación */",
    ".BotonEnabled {background-color:#EEEEFF; color:#0000FF;}",
    ".BotonDisabled {background-color:#CCCCFF; color:#000000;}",
};

} // namespace

void GenerarEstilosCSS(const QString &Ruta)
{
    // A file of that name is replaced by a new one: a planted link is removed, never followed.
    const QString archivo = gFunciones().AgregarBarra(Ruta) + QStringLiteral("Style_DovoVIVE.css");
    ::unlink(QFile::encodeName(archivo).constData());
    rt::TextWriter css(archivo, rt::TextWriter::Mode::New);
    for (const char *linea : kCabecera)
        css.writeLine(QString::fromUtf8(linea));

    QString sql = QStringLiteral("select * from ta_clasificaciones");
    RecordsetPtr rs = ado::Recordset::create();
    gDB().AbrirRecordset(sql, rs);
    // When the recordset reports state 0, no rows are read and only the fixed lines are written;
    // rows with a null Color get no rule.
    while (rs->State() != 0 && !rs->Eof()) {
        const rt::Variant color = rs->Fields()->Item("Color")->Value();
        if (!color.isNull()) {
            const QString codigo = gFunciones().ValorATexto(rs->Fields()->Item("Codigo")->Value());
            // Codigo " 7 " with Color "255" gives ".TableRowClasificacion7{ background: #FF0000;
            // font-size: 10; ...}".
            css.writeLine(QStringLiteral(".TableRowClasificacion") + codigo.trimmed()
                + QStringLiteral("{ background: ")
                + ColorHtml(gFunciones().ValorATexto(color).trimmed())
                + QStringLiteral("; font-size: 10; FONT-FAMILY: Verdana; font-color: black;}"));
        }
        rs->MoveNext();
    }
    gDB().CierraRecordset(rs);

    for (const char *linea : kPie)
        css.writeLine(QString::fromUtf8(linea));
    css.close();
}

QString TextoAHtml(QString &Cuerpo)
{
    // Only carriage returns are replaced, so a CR LF pair becomes "<BR>" followed by the line
    // feed.
    Cuerpo.replace(QLatin1Char('\r'), QLatin1String("<BR>"));
    return QStringLiteral("<HTML>") + QStringLiteral("<BODY>") + Cuerpo + QStringLiteral("</BODY>")
        + QStringLiteral("</HTML>");
}

QString ColorHtml(const QString &Color)
{
    const auto numero = static_cast<std::uint32_t>(rt::Variant(Color).toLong());
    // The hex form is padded and its last six digits kept; a negative number, taken as unsigned
    // 32-bit, keeps only its low three bytes.
    const QString bgr = (QStringLiteral("00000") + QString::number(numero, 16).toUpper()).right(6);
    // The three bytes are swapped so the lowest one comes first: 255 gives "0000FF", hence
    // "#FF0000"; 65280 gives "00FF00", hence "#00FF00".
    return QStringLiteral("#") + bgr.mid(4, 2) + bgr.mid(2, 2) + bgr.left(2);
}

} // namespace eMailAux
