// Layout of a report into pages, once: each page keeps only the list of its bands (row
// numbers, group headers and footers, the summary) and their places; painting formats the
// rows of one page from the document and draws each row as one glyph run. Lengths are points
// (1/72 inch) from the page's top left corner.
#pragma once

#include "outside/motorrep/documento.h"
#include "outside/motorrep/lienzo.h"
#include "outside/motorrep/tipografia.h"

#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace MotorRep {

struct Elemento
{
    // EncabezadoRepetido: the header of a group that goes on from the page before.
    enum Tipo : quint8 {
        Fila,
        EncabezadoGrupo,
        PieGrupo,
        Resumen,
        SubTitulo,
        SubFila,
        EncabezadoRepetido
    };
    Tipo tipo = Fila;
    quint8 nivel = 0; // group level, or sub-report number
    // row number (the group's first for headers), totals number (footers, summary),
    // sub-report instance (SubTitulo) or row of the sub-report (SubFila)
    qint32 indice = 0;
    float y = 0;
};

static_assert(kGruposMaximos - 1 <= std::numeric_limits<decltype(Elemento::nivel)>::max()
    && kSubreportesMaximos - 1 <= std::numeric_limits<decltype(Elemento::nivel)>::max());

struct Pagina
{
    std::vector<Elemento> elementos;
    int primeraFila = -1;
};

// Where a text was found: the page, the element and the part of the page that shows it.
struct Hallazgo
{
    int pagina = -1;
    int elemento = -1;
    QRectF zona;
};

// A picture element as it prints for a row: its picture (nullptr: nothing prints), its box in
// mm and its side. The exports place `imagen->datos` (PNG or JPEG as `imagen->formato` says).
struct ImagenColocada
{
    const ImagenReporte *imagen = nullptr;
    double ancho = 0, alto = 0; // mm
    Alineacion alineacion = Alineacion::Izquierda;
};

struct Totales
{
    int registros = 0;
    int fila = 0; // last row of the group
    std::vector<double> sumas; // by detail column (0 for columns not summed)
};

// A line of a band: its texts joined by three blanks (`conTexto`: it has some) and its pictures.
struct LineaTexto
{
    QString texto;
    bool conTexto = false;
    QList<const Texto *> imagenes;
};

// What it adds as it goes (pages, their elements, groups' totals) is charged to a budget that
// starts at what the document is charged (Documento::memoria): the bytes its lists allocate,
// each charged before it is taken and given back when a finished page's list is fitted to its
// elements. Past the budget the constructor, continuar and terminar raise DemasiadoGrande, and
// the layout is left as far as it got.
class Maquetado
{
public:
    explicit Maquetado(const Documento &doc);
    ~Maquetado();

    // Lays out the rows read so far that are not laid out yet.
    void continuar();
    // Closes the open groups and adds the summary; the layout is then complete.
    void terminar();
    bool terminado() const { return m_terminado; }
    // What it and its document are charged against the budget so far.
    quint64 memoria() const { return m_presupuesto.usado(); }

    int paginas() const { return int(m_paginas.size()); }
    // Pages that will not change any more.
    int paginasListas() const { return m_terminado ? paginas() : std::max(0, paginas() - 1); }
    const Pagina &pagina(int i) const { return m_paginas[size_t(i)]; }
    const Totales &totales(int i) const { return m_totales[size_t(i)]; }
    QSizeF tamano() const { return m_tamano; }
    QPageSize tamanoPapel() const;
    bool apaisado() const;

    // Draws page `i` (0-based) in points. On a QPainter its pictures' decodes are charged to
    // `medidor`, the meter of the action that paints (a print), or to the page's own.
    void pintar(Lienzo &l, int i);
    void pintar(QPainter &p, int i);
    void pintar(QPainter &p, int i, image::Meter &medidor);

    // Flat forms for HTML, RTF and spreadsheets.
    const Documento &documento() const { return m_doc; }
    QStringList celdas(int fila) const; // formatted by column, as far as a page reads (search)
    // The same in UTF-8, whole (texts shared with the document: valid while it lives).
    void celdasUtf8(int fila, QList<QByteArray> &r) const;
    int columnaDeCelda(int columna) const { return m_indiceColumna[size_t(columna)]; }
    QStringList celdasTotales(const Totales &t) const; // sums formatted; "" where none
    // A sub-report's rows of an instance, its lines of title and a row's cells (as a page reads
    // them, and whole in UTF-8).
    std::pair<int, int> filasSubreporte(int sub, int instancia) const;
    QStringList lineasSubreporte(int sub, int instancia) const;
    QStringList celdasSubreporte(int sub, int fila) const;
    void celdasSubreporteUtf8(int sub, int fila, QList<QByteArray> &r) const;
    // The picture of element `t` (t.imagen set) for that row, page and totals.
    ImagenColocada imagen(const Texto &t, int fila, int pagina, const Totales *tot) const;
    // The lines of a band, `maximo` units together at the most.
    QList<LineaTexto> lineasTexto(const QList<Texto> &textos, int fila, int pagina,
        const Totales *t, qsizetype maximo = kTextoMaximo) const;
    // Their texts (a line of pictures alone gives an empty one).
    QStringList lineas(const QList<Texto> &textos, int fila, int pagina, const Totales *t,
        qsizetype maximo = kTextoMaximo) const;
    // A text's pieces joined, up to kTextoMaximo units; empty for an optional text whose values
    // all come out blank.
    QString texto(const Texto &tx, int fila, int pagina, const Totales *t) const;
    // Adds text `tx` to `s`, which grows to `maximo` units at the most; a text cut there ends
    // in an ellipsis, and the result is false. An optional text whose values all come out blank
    // adds nothing.
    bool agregarTexto(QString &s, const Texto &tx, int fila, int pagina, const Totales *t,
        qsizetype maximo) const;
    const Totales &totalGeneral() const { return m_general; }

    // The first element after element `elemento` of page `pagina` (-1: the page's start)
    // that shows `texto`, no regard to case; pagina -1 when none.
    Hallazgo buscar(const QString &texto, int pagina, int elemento) const;

private:
    // Columns of a table: the detail band or a sub-report.
    struct Marco
    {
        const QList<Columna> *columnas = nullptr;
        std::vector<double> x, anchos;
        std::vector<int> indices; // cell of each column in its rows
        int extender = -1; // the column whose text runs on over the empty cells after it
    };
    Marco marco(const QList<Columna> &columnas, const Documento *doc, int sub) const;
    // A row's cells by the columns of `m`: formatted as a page reads them, or whole in UTF-8.
    QStringList celdasPagina(
        const Marco &m, const Filas &filas, const QList<TipoDato> &tipos, int fila) const;
    void celdasUtf8(const Marco &m, const Filas &filas, const QList<TipoDato> &tipos, int fila,
        QList<QByteArray> &r) const;
    // The value of a piece as a page reads it.
    QString valor(const Pieza &p, int fila, int pagina, const Totales *t) const;
    void agregarSubreporte(int sub, int instancia);
    int filaPrincipal(int sub, int instancia) const;
    void pintarCeldas(Lienzo &l, const Marco &m, const Filas &filas, const QList<TipoDato> &tipos,
        int fila, double y);
    // The height of a row of a table: one line, or the lines of its tallest RTF cell.
    double altoFila(const Marco &m, const Filas &filas, const QList<TipoDato> &tipos, int fila);
    // The lines of an RTF cell's text: its paragraphs wrapped at `ancho` points, at most a
    // page's worth.
    QStringList envolver(const QString &texto, double ancho);
    void agregarCelda(Lienzo &l, Tipografia &tip, const Estilo &estilo, const QString &s, double x0,
        double ancho, Alineacion a, double base, bool valor);
    Tipografia &reducida(const Estilo &estilo, const QString &s, double maximo);
    std::optional<QRectF> zona(const Elemento &e, const QString &texto, int pagina) const;

    struct Linea
    {
        QList<const Texto *> textos;
        double alto = 0;
        double altoTextos = 0; // without the pictures
        bool conImagen = false;
    };
    QList<Linea> armarLineas(const QList<Texto> &textos) const;
    QSizeF cajaImagen(const Texto &t) const;
    double alto(const QList<Texto> &textos) const;
    double altoPie(int nivel) const;
    void agregarElemento(Elemento e, double alto, double altoSiguiente = 0);
    void colocar(Elemento e, double alto);
    int gruposAbiertos(const Elemento &e) const;
    double altoEncabezados(int niveles) const;
    std::vector<std::pair<Elemento, double>> quitarUltimaFila(double altoPie);
    void nuevaPagina();
    // Makes room for one more item at the end of `v`, charging what its list allocates.
    template<typename T> void crecer(std::vector<T> &v);
    // What `n` totals' sums take (a sum a column).
    quint64 costeSumas(quint64 n = 1) const;
    void agregarTotales(const Totales &t);
    void cerrarGrupos(int desde);
    void pintarBanda(Lienzo &l, const QList<Texto> &textos, double y, int fila, int pagina,
        const Totales *t, const QColor &color);
    void pintarImagen(
        Lienzo &l, const Texto &t, double y, int fila, int pagina, const Totales *tot);
    void pintarTotales(Lienzo &l, const Totales &t, double y, bool negrita);
    void pintarEncabezadoColumnas(Lienzo &l, const Marco &m, double y);
    Tipografia &tipografia(const Estilo &e);

    const Documento &m_doc;
    Presupuesto m_presupuesto;
    QSizeF m_tamano;
    double m_izquierda = 0, m_derecha = 0, m_arriba = 0, m_abajo = 0;
    int m_maximoLineas = 1; // lines of a row that fit under the page's headings
    double m_altoFila = 0, m_altoCabecera = 0, m_altoTitulo = 0, m_altoEncabezado = 0,
           m_altoPie = 0;
    std::vector<double> m_x, m_anchos; // detail columns
    std::vector<int> m_indiceColumna, m_indiceGrupo;
    // The cells the layout reads of every row (groups' keys, hidden-row rules, sums), each once;
    // the others name them by their place in it (-1: a field the rows do not hold).
    std::vector<int> m_leidas;
    std::vector<int> m_ranuraGrupo;
    std::vector<std::pair<int, QByteArray>> m_ocultar; // cell read and value (lower case)
    std::vector<std::pair<size_t, int>> m_sumadas; // detail column summed and its cell read
    Marco m_detalle;
    std::vector<Marco> m_subs;
    std::vector<bool> m_suma;
    QHash<QString, QString> m_formatoCampo; // the format of a field's detail column, by its key
    std::vector<Pagina> m_paginas;
    std::vector<Totales> m_totales;
    std::vector<Totales> m_abiertos; // by group level
    std::vector<int> m_inicioGrupo; // first row of the open group, by level
    Totales m_general;
    double m_y = 0;
    int m_siguiente = 0;
    bool m_terminado = false;
    std::map<int, std::unique_ptr<Tipografia>> m_tipografias;
    QList<quint32> m_glifos, m_glifosAparte;
    QList<QPointF> m_posiciones, m_posicionesAparte;
};

} // namespace MotorRep
