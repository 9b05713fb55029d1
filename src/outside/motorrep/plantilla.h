// Report templates: the text format of the .RPT files (README "Report templates") read into
// a model of views, bands, columns, groups and totals.
#pragma once

#include "outside/motorrep/presupuesto.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace MotorRep {

// A field as formulas write it: {View.Column}.
struct CampoRef
{
    QString vista;
    QString columna;
    QString clave() const { return vista.toLower() + u'.' + columna.toLower(); }
    bool operator==(const CampoRef &o) const { return clave() == o.clave(); }
};

// Fields by their key, each at the place it was first given: a look-up takes the same time
// however many fields there are.
class IndiceCampos
{
public:
    IndiceCampos() = default;
    explicit IndiceCampos(const QList<CampoRef> &campos);
    // Gives `c` the place `lugar` unless it has one; false when it had.
    bool agregar(const CampoRef &c, int lugar);
    int buscar(const CampoRef &c) const { return m_lugares.value(c.clave(), -1); }

private:
    QHash<QString, int> m_lugares;
};

// A piece of a text: a literal, a field, a formula value ({@name}) or a special value
// ({#Pagina}, {#Paginas}, {#Fecha}, {#Hora}, {#Registros}, {#Titulo}).
struct Pieza
{
    enum Tipo { Literal, Campo, Formula, Especial } tipo = Literal;
    QString texto; // the literal, the formula name or the special name (lower case)
    CampoRef campo;
    QString formato; // a field's pattern, as a column's; empty: its detail column's, if any
};

enum class Alineacion { Izquierda, Centro, Derecha };

struct Estilo
{
    bool negrita = false;
    bool cursiva = false;
    double tamano = 0; // points; 0: the report's size
    bool regla = false; // a rule under the line
    bool opcional = false; // nothing prints when its fields and formulas all come out empty
};

// A picture in a band: its source is the pieces of its Texto (a binary column, or texts and
// formulas giving a file path relative to the program folder), drawn in a box of
// ancho x alto mm at the Texto's alignment, or at the one a column gives ("IZ", "CE", "NO").
struct Imagen
{
    double ancho = 0, alto = 0; // mm
    std::optional<CampoRef> campoAlineacion;
};

struct Texto
{
    QList<Pieza> piezas;
    Alineacion alineacion = Alineacion::Izquierda;
    Estilo estilo;
    bool mismaLinea = false; // drawn on the line of the text before it
    std::optional<Imagen> imagen; // a picture, not a text
};

struct Columna
{
    CampoRef campo;
    QString titulo;
    double ancho = 20; // mm
    Alineacion alineacion = Alineacion::Izquierda;
    QString formato; // "#,##0.00", "0", "dd/mm/yyyy"; empty: the text as it is
};

struct Grupo
{
    CampoRef campo;
    QList<Texto> encabezado;
    QList<Texto> pie;
};

// A view joined to the main one; `tabla AS vista` joins the view `tabla` under the name `vista`
// (a second instance of a view, or another view under the name a formula gives it).
struct Enlace
{
    QString vista; // the name its fields are written with
    QString condicion; // a formula over fields
    QString tabla; // the view joined; empty: `vista`
};

// A detail row whose field holds `valor` (outer blanks and letter case aside) takes no room.
struct Ocultar
{
    CampoRef campo;
    QString valor;
};

struct Orden
{
    CampoRef campo;
    bool descendente = false;
};

// A report inside the report: rows of another view printed under every row of the main report
// (`detalle`) or once after its summary. Fields of the main report's views in `condicion` take
// the values of the main row (the last row for the summary); fields of its own view stay its
// own even when the main report links that view too.
struct SubReporte
{
    QString nombre;
    QString vista;
    QString condicion;
    bool detalle = false;
    QList<Orden> orden;
    QList<Texto> titulo; // literals, formulas and main fields
    QList<Columna> columnas;

    // The sub-report's own fields read for its rows, each once.
    QList<CampoRef> campos() const;
};

// Group levels, sub-reports and lines (but blank and comment lines) a template may hold.
constexpr int kGruposMaximos = 256;
constexpr int kSubreportesMaximos = 256;
constexpr int kLineasMaximas = 2000;

struct Plantilla
{
    QString titulo;
    QString vista;
    QList<Enlace> enlaces;
    QString papel = QStringLiteral("A4");
    bool apaisado = false;
    double margenes[4] = { 12, 12, 12, 12 }; // mm: top, right, bottom, left
    QString fuente = QStringLiteral("DejaVu Sans");
    double tamano = 8;
    QList<Orden> orden;
    QMap<QString, QString> formulas; // lower-case name -> default value
    QMap<QString, QString> nombresFormulas; // lower-case name -> name as written
    QList<Texto> tituloReporte; // once, on top of the first page
    QList<Texto> encabezado; // on top of every page
    QList<Grupo> grupos;
    QList<Columna> columnas;
    QList<Ocultar> ocultar; // detail rows that take no room
    // A left-aligned detail column whose text runs on over the empty cells to its right.
    std::optional<CampoRef> extender;
    QList<CampoRef> sumas; // detail columns summed in group footers and the summary
    QList<Texto> resumen; // once, after the last row
    QList<Texto> pie; // at the bottom of every page
    QList<SubReporte> subreportes;
    // What reading it was charged against the budget: its pieces, sort keys and conditions'
    // tokens.
    quint64 memoria = 0;

    // Every field the template reads from its main views (sub-report links included), each once.
    QList<CampoRef> campos() const;
    // True when `vista` is the main view or one of its links.
    bool esVistaPrincipal(const QString &vista) const;
};

// Reads a template; raises ErrorVB with the line number on a line it does not understand, a size
// out of its range, or a line, group or sub-report past the most a template holds. What its
// lines give is charged to `p` before it is taken: past the budget it raises DemasiadoGrande.
Plantilla leerPlantilla(const QString &texto, const QString &archivo, Presupuesto &p);
Plantilla leerPlantilla(const QString &texto, const QString &archivo = {});
// A template file's text, read a block at a time, as QString::fromUtf8 of the whole file reads
// it: raises ErrorVB when there is no such file, and error 7 as soon as the text passes
// kEnMemoria (in UTF-16), before more is read.
QString leerTextoPlantilla(const QString &ruta);
Plantilla leerArchivoPlantilla(const QString &ruta);
// UTF-8 that continues a text, decoded: a byte-order mark at its start kept (QString::fromUtf8
// drops it), every malformed sequence as U+FFFD.
QString desdeUtf8ConMarca(QByteArrayView utf8);

// Reads "{V.C}"; false when the text is not one field.
bool leerCampo(QStringView texto, CampoRef *campo);
// Reads the pieces of a text ('literal' "literal" {field} {@formula} {#special}), each charged
// to `p` (when given) before it is kept.
QList<Pieza> leerPiezas(QStringView texto, QString *error, Presupuesto *p = nullptr);

} // namespace MotorRep
