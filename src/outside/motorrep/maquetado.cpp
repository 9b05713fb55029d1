/*
 * Lays out a report's rows as pages of placed elements and paints any of those pages on a Lienzo.
 * The constructor measures the paper, bands and columns from the template and opens the first
 * page. continuar walks the rows from where it last stopped: it closes and opens groups as their
 * keys change, places rows, group headers and footers and detail sub-reports with a y position
 * each, and adds up each open group's totals and the report's. terminar closes every group and
 * adds the summary and the other sub-reports. A page keeps only elements that point at rows and at
 * saved totals, so pintar and buscar read and format the cells again each time. Every vector
 * growth is charged to m_presupuesto before it allocates.
 */
#include "outside/motorrep/maquetado.h"

#include "outside/motorrep/datos.h"
#include "outside/motorrep/texto_rtf.h"
#include "platform/image/image_work.h"

#include <QPainter>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace MotorRep {

namespace {

// Points per millimetre, 72 to the inch over 25.4 mm to the inch, about 2.835: a 20 mm margin is
// about 56.7 points.
constexpr double kMm = 72.0 / 25.4;
const QColor kTinta(0x1f, 0x2a, 0x37);
const QColor kGris(0x6b, 0x75, 0x80);
const QColor kFondoCabecera(0xe4, 0xe9, 0xf0);
const QColor kFondoGrupo(0xf2, 0xf4, 0xf7);
const QColor kRegla(0xa9, 0xb2, 0xbd);

double altoLinea(double tamano)
{
    // A 10 point font gives a 14.5 point line; armarLineas adds 3 points to this for a text with a
    // rule under it.
    return tamano * 1.45;
}

// Whether two cells (without surrounding blanks) are the same key, no regard to the case of
// ASCII letters.
bool mismaClave(QByteArrayView a, QByteArrayView b)
{
    // Views of different lengths never match, so the loop below only compares views of equal size,
    // byte by byte.
    if (a.size() != b.size())
        return false;
    // Only A to Z are lowered, so "Norte" matches "NORTE", but bytes of multi-byte UTF-8
    // characters must match exactly.
    const auto minuscula = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (minuscula(a[i]) != minuscula(b[i]))
            return false;
    return true;
}

// What a cell adds to its column's sums: the number the page prints of it, else nothing.
double aNumero(QByteArrayView v)
{
    // A cell with no number adds 0, so text in a summed column leaves the sums unchanged.
    return numeroCelda(v).value_or(0);
}

// What page output (layout, painting, the preview and its search) reads of a cell: a page shows
// of a plain cell one line, cut with an ellipsis, and of an RTF cell the lines of what textoRtf
// reads. Its first kLeidoPagina bytes hold all that: over 64,000 characters, many times the
// widest line (across a Legal page in letters of 1 point, 1/10 em the narrowest). celdaPagina
// gives the cell up to a byte more, which tells a cut cell; textoPagina its text, a plain one
// ending in an ellipsis when cut, whatever the width of its characters.
constexpr qsizetype kLeidoPagina = kRtfBytesLeidos;

QByteArrayView celdaPagina(const Filas &filas, int fila, int k)
{
    // A negative column, meaning a field the data lacks, reads as an empty cell. Asking for one
    // byte past kLeidoPagina is what lets cortada tell a long cell.
    return k < 0 ? QByteArrayView() : filas.celda(fila, k, kLeidoPagina + 1);
}

bool cortada(QByteArrayView celda)
{
    // True only when the read returned that extra byte.
    return celda.size() > kLeidoPagina;
}

QString textoPagina(QByteArrayView celda)
{
    if (!cortada(celda))
        return QString::fromUtf8(celda);
    // A cut cell keeps the part inicioUtf8 gives of its first kLeidoPagina bytes.
    QString s = QString::fromUtf8(inicioUtf8(celda, kLeidoPagina));
    // RTF text is parsed by textoRtf later, so no ellipsis is added to it. Only plain text shows
    // one.
    if (!esRtf(QStringView(s).trimmed()))
        s += QChar(0x2026);
    return s;
}

} // namespace

Maquetado::Maquetado(const Documento &doc)
    : m_doc(doc)
    , m_presupuesto(doc.memoria())
{
    const Plantilla &p = doc.plantilla;
    // Paper size in points. Landscape swaps the width and the height.
    m_tamano = tamanoPapel().sizePoints();
    if (p.apaisado)
        m_tamano.transpose();
    // Margins are in millimetres, in the order top, right, bottom, left. The right and bottom
    // edges are turned into coordinates from the page's left and top: on A4 (595.3 points wide) a
    // 15 mm right margin puts m_derecha at about 552.8.
    m_arriba = p.margenes[0] * kMm;
    m_derecha = m_tamano.width() - p.margenes[1] * kMm;
    m_abajo = m_tamano.height() - p.margenes[2] * kMm;
    m_izquierda = p.margenes[3] * kMm;
    // A 9 point template gives 13.5 point rows.
    m_altoFila = p.tamano * 1.5;
    // The column header band takes no room when the table has no columns.
    m_altoCabecera = p.columnas.isEmpty() ? 0 : p.tamano * 2.2;
    m_altoTitulo = p.tituloReporte.isEmpty() ? 0 : alto(p.tituloReporte) + 6;
    m_altoEncabezado = p.encabezado.isEmpty() ? 0 : alto(p.encabezado) + 4;
    m_altoPie = p.pie.isEmpty() ? 0 : alto(p.pie) + 6;
    // The height left for elements on a page after its fixed bands. The title is counted here even
    // though it prints only on page one.
    const double cuerpo
        = m_abajo - m_altoPie - m_arriba - m_altoTitulo - m_altoEncabezado - m_altoCabecera;
    // The most lines an RTF cell may wrap to: the rows that fit in the body, less 2, and at least
    // 1. A 700 point body with 13.5 point rows holds 51 rows, so the cap is 49.
    m_maximoLineas = std::max(1, int(cuerpo / m_altoFila) - 2);

    double total = 0;
    for (const Columna &c : p.columnas)
        total += c.ancho;
    // Nominal column widths are scaled so that together they fill the printable width. For
    // example, widths 30 and 70 across 500 points scale by 5 to 150 and 350. When the widths add
    // up to 0, the scale stays 1.
    const double escala = total > 0 ? (m_derecha - m_izquierda) / total : 1;
    double x = m_izquierda;
    const IndiceCampos sumas(p.sumas);
    for (const Columna &c : p.columnas) {
        m_x.push_back(x);
        m_anchos.push_back(c.ancho * escala);
        x += c.ancho * escala;
        // -1 when the document has no such field. Such a column prints empty and is never summed.
        m_indiceColumna.push_back(doc.indice(c.campo));
        m_suma.push_back(sumas.buscar(c.campo) >= 0);
        m_formatoCampo.insert(c.campo.clave(), c.formato); // the last column's, as it prints
    }
    // The detail table's frame. Sub-report frames find their fields in their own field lists, not
    // in the document.
    m_detalle = marco(p.columnas, &doc, -1);
    for (int k = 0; k < p.subreportes.size(); ++k)
        m_subs.push_back(marco(p.subreportes[k].columnas, nullptr, k));
    // The cells a row's groups, hidden-row rules and sums read: each is found once a row.
    QHash<int, int> ranuras;
    // Gives each document column a slot in m_leidas, adding each column only once, so continuar
    // reads each cell once per row. For example, groups on columns 3 and 5 and a sum on column 3
    // give m_leidas {3, 5} and slots 0, 1, 0. A missing field keeps -1 and reads as empty.
    const auto ranura = [&](int i) {
        if (i < 0)
            return -1;
        const auto it = ranuras.constFind(i);
        if (it != ranuras.constEnd())
            return it.value();
        m_leidas.push_back(i);
        return *ranuras.insert(i, int(m_leidas.size()) - 1);
    };
    for (const Grupo &g : p.grupos) {
        m_indiceGrupo.push_back(doc.indice(g.campo));
        m_ranuraGrupo.push_back(ranura(m_indiceGrupo.back()));
    }
    // A hiding rule on a field the data lacks is dropped. Its value is lowered so that mismaClave
    // can compare it with a cell.
    for (const Ocultar &o : p.ocultar)
        if (const int i = doc.indice(o.campo); i >= 0)
            m_ocultar.emplace_back(ranura(i), o.valor.toUtf8().toLower());
    // Pairs of (table column, slot) for the summed columns whose field exists. Only these are
    // added per row.
    for (size_t c = 0; c < m_suma.size(); ++c)
        if (m_suma[c] && m_indiceColumna[c] >= 0)
            m_sumadas.emplace_back(c, ranura(m_indiceColumna[c]));
    // Each group level's open totals and the report's.
    m_presupuesto.cargar(quint64(p.grupos.size()) + 1, sizeof(Totales) + costeSumas());
    m_abiertos.resize(p.grupos.size());
    m_inicioGrupo.assign(p.grupos.size(), 0);
    m_general.sumas.assign(p.columnas.size(), 0);
    // Opens page one and sets m_y, so that continuar can place elements straight away.
    nuevaPagina();
}

Maquetado::~Maquetado() = default;

// The columns scaled to the frame; a sub-report's table is indented.
Maquetado::Marco Maquetado::marco(
    const QList<Columna> &columnas, const Documento *doc, int sub) const
{
    Marco m;
    m.columnas = &columnas;
    // A sub-report's table starts 8 mm right of the left margin and still ends at the right
    // margin.
    const double izquierda = m_izquierda + (sub >= 0 ? 8 * kMm : 0);
    double total = 0;
    for (const Columna &c : columnas)
        total += c.ancho;
    const double escala = total > 0 ? (m_derecha - izquierda) / total : 1;
    const IndiceCampos campos(
        sub >= 0 ? m_doc.plantilla.subreportes[sub].campos() : QList<CampoRef>());
    double x = izquierda;
    for (const Columna &c : columnas) {
        m.x.push_back(x);
        m.anchos.push_back(c.ancho * escala);
        x += c.ancho * escala;
        m.indices.push_back(doc ? doc->indice(c.campo) : campos.buscar(c.campo));
        // Only the detail frame gets an extender column: the left-aligned column of the template's
        // extender field, the last one when several match. pintarCeldas lets it spill into blank
        // cells to its right.
        if (doc && m_doc.plantilla.extender == c.campo && c.alineacion == Alineacion::Izquierda)
            m.extender = int(m.indices.size()) - 1;
    }
    return m;
}

int Maquetado::filaPrincipal(int sub, int instancia) const
{
    // A detail sub-report's instance is the main row it follows. Any other sub-report reads its
    // fields from the document's last row, which is -1 when there are no rows.
    return m_doc.plantilla.subreportes[sub].detalle ? instancia : m_doc.filas.size() - 1;
}

std::pair<int, int> Maquetado::filasSubreporte(int sub, int instancia) const
{
    // An unknown sub-report or instance gives the empty range [0, 0), so callers add and draw
    // nothing.
    if (size_t(sub) >= m_doc.subreportes.size())
        return { 0, 0 };
    const DatosSubreporte &d = m_doc.subreportes[size_t(sub)];
    if (instancia < 0 || instancia >= d.instancias())
        return { 0, 0 };
    return { int(d.desde[size_t(instancia)]), int(d.hasta[size_t(instancia)]) };
}

QStringList Maquetado::lineasSubreporte(int sub, int instancia) const
{
    // Sub-report titles are evaluated as on the first page (page index 0) with no totals.
    return lineas(
        m_doc.plantilla.subreportes[sub].titulo, filaPrincipal(sub, instancia), 0, nullptr);
}

QStringList Maquetado::celdasSubreporte(int sub, int fila) const
{
    const DatosSubreporte &d = m_doc.subreportes[size_t(sub)];
    return celdasPagina(m_subs[size_t(sub)], d.filas, d.tipos, fila);
}

void Maquetado::celdasSubreporteUtf8(int sub, int fila, QList<QByteArray> &r) const
{
    const DatosSubreporte &d = m_doc.subreportes[size_t(sub)];
    celdasUtf8(m_subs[size_t(sub)], d.filas, d.tipos, fila, r);
}

void Maquetado::agregarSubreporte(int sub, int instancia)
{
    const auto [desde, hasta] = filasSubreporte(sub, instancia);
    // An instance with no rows gets no title either.
    if (desde >= hasta)
        return;
    const SubReporte &def = m_doc.plantilla.subreportes[sub];
    // The title's height is its bands, a column header (2.2 times the size) and 2 points. It also
    // asks for room for one row below it, so a title never ends a page alone.
    agregarElemento({ Elemento::SubTitulo, quint8(sub), instancia },
        alto(def.titulo) + m_doc.plantilla.tamano * 2.2 + 2, m_altoFila);
    const DatosSubreporte &d = m_doc.subreportes[size_t(sub)];
    // Each sub-report row takes the height of its tallest RTF cell.
    for (int f = desde; f < hasta; ++f)
        agregarElemento({ Elemento::SubFila, quint8(sub), f },
            altoFila(m_subs[size_t(sub)], d.filas, d.tipos, f));
}

QPageSize Maquetado::tamanoPapel() const
{
    const QString &papel = m_doc.plantilla.papel;
    // Paper names are compared without regard to case. Any name other than these two gives A4.
    if (papel.compare(QLatin1String("Carta"), Qt::CaseInsensitive) == 0)
        return QPageSize(QPageSize::Letter);
    if (papel.compare(QLatin1String("Oficio"), Qt::CaseInsensitive) == 0)
        return QPageSize(QPageSize::Legal);
    return QPageSize(QPageSize::A4);
}

bool Maquetado::apaisado() const
{
    return m_doc.plantilla.apaisado;
}

// A picture's box in points, within the printable width and half its height.
QSizeF Maquetado::cajaImagen(const Texto &t) const
{
    // The picture's size is given in millimetres.
    return QSizeF(std::min(t.imagen->ancho * kMm, m_derecha - m_izquierda),
        std::min(t.imagen->alto * kMm, (m_abajo - m_arriba) / 2));
}

QList<Maquetado::Linea> Maquetado::armarLineas(const QList<Texto> &textos) const
{
    QList<Linea> r;
    for (const Texto &t : textos) {
        // A text marked mismaLinea joins the line before it. The first text always starts a line.
        // The Linea keeps pointers into `textos`, which must outlive it.
        if (!t.mismaLinea || r.isEmpty())
            r.append(Linea());
        Linea &l = r.last();
        l.textos << &t;
        if (t.imagen) {
            // A picture raises the line's height to its box but not altoTextos, which pintarBanda
            // uses to place the baseline of the text next to it.
            l.alto = std::max(l.alto, cajaImagen(t).height());
            l.conImagen = true;
            continue;
        }
        const double tam = t.estilo.tamano > 0 ? t.estilo.tamano : m_doc.plantilla.tamano;
        // A text's own size wins over the template's. For example, a 10 point text with a rule
        // takes 14.5 + 3 = 17.5 points.
        l.altoTextos = std::max(l.altoTextos, altoLinea(tam) + (t.estilo.regla ? 3 : 0));
        l.alto = std::max(l.alto, l.altoTextos);
    }
    return r;
}

double Maquetado::alto(const QList<Texto> &textos) const
{
    double h = 0;
    for (const Linea &l : armarLineas(textos))
        h += l.alto;
    return h;
}

double Maquetado::altoPie(int nivel) const
{
    const bool sumas = !m_doc.plantilla.sumas.isEmpty();
    // A group footer is as tall as its band or, when the template sums, at least one row, plus 5
    // points.
    return std::max(alto(m_doc.plantilla.grupos[nivel].pie), sumas ? m_altoFila : 0.0) + 5;
}

template<typename T> void Maquetado::crecer(std::vector<T> &v)
{
    // Grows only when the vector is full, so push_back after it never reallocates without being
    // charged.
    if (v.size() < v.capacity())
        return;
    // Capacity doubles, starting at 4: a full vector of 4 reserves 8 and charges 4 more elements.
    // The first allocation also charges a block.
    const size_t nueva = std::max<size_t>(v.capacity() * 2, 4);
    m_presupuesto.cargar(
        nueva - v.capacity(), sizeof(T) + (v.capacity() == 0 ? coste::kBloque : 0));
    v.reserve(nueva);
}

void Maquetado::nuevaPagina()
{
    if (!m_paginas.empty()) {
        // A finished page keeps no spare room.
        std::vector<Elemento> &el = m_paginas.back().elementos;
        // The element vector's unused capacity goes back to m_presupuesto, since a finished page
        // never grows again.
        m_presupuesto.devolver((el.capacity() - el.size()) * sizeof(Elemento));
        el.shrink_to_fit();
    }
    crecer(m_paginas);
    m_paginas.emplace_back();
    // Elements start under the page's fixed bands. Only page one has the title.
    m_y = m_arriba + (m_paginas.size() == 1 ? m_altoTitulo : 0) + m_altoEncabezado + m_altoCabecera;
}

// A new page repeats the headers of the groups that go on there. A group's footer never
// opens a page alone: the group's last row comes along.
void Maquetado::agregarElemento(Elemento e, double alto, double altoSiguiente)
{
    const double fondo = m_abajo - m_altoPie;
    // The page breaks when this element, plus the room it asks to keep after it, would go below
    // the footer. A page that is still empty takes the element anyway, so an element taller than a
    // page does not loop over new pages.
    if (m_y + alto + altoSiguiente > fondo && !m_paginas.back().elementos.empty()) {
        std::vector<std::pair<Elemento, double>> llevados;
        // A group footer that does not fit takes the page's last row (and the group headers just
        // above it) along, when quitarUltimaFila allows.
        if (e.tipo == Elemento::PieGrupo)
            llevados = quitarUltimaFila(alto);
        // The open levels are judged at the first element that moves. For example, a level 1
        // footer with nothing carried repeats the headers of levels 0 and 1. A carried level 1
        // header repeats only level 0, and then is placed itself.
        const int niveles = gruposAbiertos(llevados.empty() ? e : llevados.front().first);
        nuevaPagina();
        const auto &grupos = m_doc.plantilla.grupos;
        for (int l = 0; l < niveles; ++l)
            if (!grupos[l].encabezado.isEmpty())
                colocar({ Elemento::EncabezadoRepetido, quint8(l), m_inicioGrupo[size_t(l)] },
                    Maquetado::alto(grupos[l].encabezado) + 3);
        for (const auto &[llevado, altoLlevado] : llevados)
            colocar(llevado, altoLlevado);
    }
    colocar(e, alto);
}

void Maquetado::colocar(Elemento e, double alto)
{
    // The page's first row or group header feeds the fields of the page header and footer.
    e.y = float(m_y);
    Pagina &pag = m_paginas.back();
    crecer(pag.elementos);
    if (pag.primeraFila < 0 && (e.tipo == Elemento::Fila || e.tipo == Elemento::EncabezadoGrupo))
        pag.primeraFila = e.indice;
    pag.elementos.push_back(e);
    m_y += alto;
}

// The group levels still open where `e` goes: the groups a row (or a sub-report under it) is
// in, the outer ones of a group header, a footer's group and the outer ones.
int Maquetado::gruposAbiertos(const Elemento &e) const
{
    const int todos = int(m_doc.plantilla.grupos.size());
    switch (e.tipo) {
    case Elemento::Fila:
        return todos;
    case Elemento::EncabezadoGrupo:
    case Elemento::EncabezadoRepetido:
        return e.nivel;
    case Elemento::PieGrupo:
        return e.nivel + 1;
    case Elemento::SubTitulo:
    case Elemento::SubFila:
        // A detail sub-report sits under a row inside every group. The others come after all
        // groups are closed.
        return m_doc.plantilla.subreportes[e.nivel].detalle ? todos : 0;
    case Elemento::Resumen:
        return 0;
    }
    return 0;
}

double Maquetado::altoEncabezados(int niveles) const
{
    double h = 0;
    for (int l = 0; l < niveles; ++l)
        if (!m_doc.plantilla.grupos[l].encabezado.isEmpty())
            h += alto(m_doc.plantilla.grupos[l].encabezado) + 3;
    return h;
}

// Takes the page's last row off it, with the group headers just above it and what follows it
// (sub-reports, inner footers), when the page keeps another row and they fit on a new page
// with a footer `altoPie` high. Returns them with their heights.
std::vector<std::pair<Elemento, double>> Maquetado::quitarUltimaFila(double altoPie)
{
    Pagina &pag = m_paginas.back();
    std::vector<Elemento> &el = pag.elementos;
    auto k = std::ssize(el) - 1;
    // Finds the last row on the page, then takes in the group headers directly above it.
    while (k >= 0 && el[size_t(k)].tipo != Elemento::Fila)
        --k;
    while (k > 0 && el[size_t(k - 1)].tipo == Elemento::EncabezadoGrupo)
        --k;
    // The move is refused when no row would stay behind or nothing precedes the row, so a page
    // never ends up with no rows.
    const auto queda = std::find_if(el.begin(), el.begin() + std::max<qsizetype>(k, 0),
        [](const Elemento &e) { return e.tipo == Elemento::Fila; });
    if (k <= 0 || queda == el.begin() + k)
        return {};
    // The top of a new page, which never has the title.
    const double arriba = m_arriba + m_altoEncabezado + m_altoCabecera;
    // The height the moved part needs: the headers repeated above it, plus everything from the
    // row's y down to the current y.
    const double llevado = altoEncabezados(gruposAbiertos(el[size_t(k)])) + m_y - el[size_t(k)].y;
    if (arriba + llevado + altoPie > m_abajo - m_altoPie)
        return {};
    std::vector<std::pair<Elemento, double>> r;
    for (size_t j = size_t(k); j < el.size(); ++j)
        r.emplace_back(el[j], (j + 1 < el.size() ? el[j + 1].y : m_y) - el[j].y);
    el.erase(el.begin() + k, el.end());
    // The page's first row is found again among the elements that stay.
    pag.primeraFila = -1;
    for (const Elemento &e : el)
        if (e.tipo == Elemento::Fila || e.tipo == Elemento::EncabezadoGrupo) {
            pag.primeraFila = e.indice;
            break;
        }
    return r;
}

quint64 Maquetado::costeSumas(quint64 n) const
{
    const quint64 columnas = quint64(m_doc.plantilla.columnas.size());
    // Each set of sums holds one double per table column plus a block. With 5 columns, one set
    // costs 40 bytes plus kBloque. With no columns it costs nothing, since its vector is empty.
    return columnas == 0 ? 0 : n * (columnas * sizeof(double) + coste::kBloque);
}

// Footers and the summary refer to a snapshot by its index in m_totales, which stays valid however
// the vector grows.
void Maquetado::agregarTotales(const Totales &t)
{
    crecer(m_totales);
    m_presupuesto.cargar(costeSumas());
    m_totales.push_back(t);
}

void Maquetado::cerrarGrupos(int desde)
{
    const Plantilla &p = m_doc.plantilla;
    // Levels close from the innermost out, so inner footers print above outer ones. For example,
    // with 3 levels a change at level 1 closes level 2, then level 1. Totals are saved even when
    // no footer prints.
    for (int l = int(p.grupos.size()) - 1; l >= desde; --l) {
        agregarTotales(m_abiertos[size_t(l)]);
        if (!p.grupos[l].pie.isEmpty() || !p.sumas.isEmpty())
            agregarElemento(
                { Elemento::PieGrupo, quint8(l), qint32(m_totales.size() - 1) }, altoPie(l));
    }
}

void Maquetado::continuar()
{
    const Plantilla &p = m_doc.plantilla;
    const int n = m_doc.filas.size();
    const int niveles = int(p.grupos.size());
    // The cells read of the row and of the row before. A row is in the groups of the row before
    // when their keys (without surrounding blanks) are the same: all the rows of a group have
    // their first row's.
    std::vector<QByteArrayView> actual, previa;
    const auto leer = [&](int r, std::vector<QByteArrayView> &v) {
        v.clear();
        for (const int k : m_leidas)
            v.push_back(m_doc.filas.celda(r, k));
    };
    const auto celda = [](const std::vector<QByteArrayView> &v, int ranura) {
        return ranura < 0 ? QByteArrayView() : v[size_t(ranura)];
    };
    const auto clave = [&](const std::vector<QByteArrayView> &v, int ranura) {
        return celda(v, ranura).trimmed();
    };
    // When continuar is resumed mid-way, the row before the next one is read again, so the group
    // comparison of the next row has its `previa`.
    if (m_siguiente > 0 && m_siguiente < n)
        leer(m_siguiente - 1, actual);
    std::vector<double> valores(m_suma.size(), 0);
    for (; m_siguiente < n; ++m_siguiente) {
        const int r = m_siguiente;
        // Swapping keeps the last row's cells without reading them again.
        std::swap(previa, actual);
        leer(r, actual);
        int desde = 0;
        // The first row opens every group. Any later row opens the groups from the first level
        // whose key changed; when no key changed, desde stays at niveles and no group opens.
        if (r > 0) {
            desde = niveles;
            for (int l = 0; l < niveles; ++l) {
                const int k = m_ranuraGrupo[size_t(l)];
                if (!mismaClave(clave(actual, k), clave(previa, k))) {
                    desde = l;
                    break;
                }
            }
            cerrarGrupos(desde);
        }
        for (int l = desde; l < niveles; ++l) {
            m_inicioGrupo[size_t(l)] = r;
            // A fresh group starts at this row with zero count and zero sums.
            m_abiertos[size_t(l)] = Totales { 0, r, std::vector<double>(p.columnas.size(), 0) };
            if (!p.grupos[l].encabezado.isEmpty())
                agregarElemento({ Elemento::EncabezadoGrupo, quint8(l), r },
                    alto(p.grupos[l].encabezado) + 3, m_altoFila);
        }
        // A row the template hides still counts in its groups and totals.
        const bool oculta = std::any_of(m_ocultar.begin(), m_ocultar.end(),
            [&](const auto &o) { return mismaClave(clave(actual, o.first), o.second); });
        if (!oculta)
            agregarElemento(
                { Elemento::Fila, 0, r }, altoFila(m_detalle, m_doc.filas, m_doc.tipos, r));
        // Each summed cell's number is read once and then added to every open group and to the
        // report.
        for (const auto &[c, k] : m_sumadas)
            valores[c] = aNumero(celda(actual, k));
        auto sumar = [&](Totales &t) {
            ++t.registros;
            // The group's last row so far, which its footer fields show.
            t.fila = r;
            for (const auto &[c, k] : m_sumadas)
                t.sumas[c] += valores[c];
        };
        for (Totales &t : m_abiertos)
            sumar(t);
        sumar(m_general);
        // A hidden row's detail sub-reports are left out with it.
        for (int k = 0; k < p.subreportes.size(); ++k)
            if (p.subreportes[k].detalle && !oculta)
                agregarSubreporte(k, r);
    }
}

void Maquetado::terminar()
{
    // Places any rows not yet placed before closing. Once terminar has run, a second call changes
    // nothing.
    continuar();
    if (m_terminado)
        return;
    const Plantilla &p = m_doc.plantilla;
    // With no rows, no group was opened, so no group is closed.
    if (m_doc.filas.size() > 0)
        cerrarGrupos(0);
    agregarTotales(m_general);
    // The summary is as tall as its band, plus one row of sums when the template sums, plus 8
    // points for its rule.
    if (!p.resumen.isEmpty() || !p.sumas.isEmpty())
        agregarElemento({ Elemento::Resumen, 0, qint32(m_totales.size() - 1) },
            alto(p.resumen) + (p.sumas.isEmpty() ? 0 : m_altoFila) + 8);
    // Sub-reports that are not detail ones come last, as their instance 0.
    for (int k = 0; k < p.subreportes.size(); ++k)
        if (!p.subreportes[k].detalle)
            agregarSubreporte(k, 0);
    // From here on, the "paginas" special field prints the page count instead of an ellipsis.
    m_terminado = true;
}

Tipografia &Maquetado::tipografia(const Estilo &e)
{
    const double tam = e.tamano > 0 ? e.tamano : m_doc.plantilla.tamano;
    // The cache key packs the size in tenths with bold and italic. For example, 9.5 point bold
    // gives 95*4+2 = 382. Sizes that agree to a tenth share one entry.
    const int clave = int(tam * 10) * 4 + (e.negrita ? 2 : 0) + (e.cursiva ? 1 : 0);
    auto &t = m_tipografias[clave];
    if (!t)
        t = std::make_unique<Tipografia>(m_doc.plantilla.fuente, tam, e.negrita, e.cursiva);
    return *t;
}

QString Maquetado::valor(const Pieza &p, int fila, int pagina, const Totales *t) const
{
    switch (p.tipo) {
    case Pieza::Literal:
        return p.texto;
    case Pieza::Campo: {
        const int i = m_doc.indice(p.campo);
        // A missing field or a row out of range gives an empty text.
        if (i < 0 || fila < 0 || fila >= m_doc.filas.size())
            return {};
        const QString formato
            = p.formato.isEmpty() ? m_formatoCampo.value(p.campo.clave()) : p.formato;
        return formatear(
            textoPagina(celdaPagina(m_doc.filas, fila, i)), m_doc.tipos.value(i), formato);
    }
    case Pieza::Formula:
        // The document's formulas take precedence over the template's ones of the same name.
        return m_doc.formulas.contains(p.texto) ? m_doc.formulas.value(p.texto)
                                                : m_doc.plantilla.formulas.value(p.texto);
    case Pieza::Especial:
        if (p.texto == u"pagina")
            return QString::number(pagina + 1);
        if (p.texto == u"paginas")
            return m_terminado ? QString::number(paginas()) : QStringLiteral("…");
        if (p.texto == u"fecha")
            return m_doc.generado.toString(QStringLiteral("dd/MM/yyyy"));
        if (p.texto == u"hora")
            return m_doc.generado.toString(QStringLiteral("HH:mm"));
        if (p.texto == u"registros")
            return QString::number(t ? t->registros : m_general.registros);
        // Any other special name prints the template's title.
        return m_doc.plantilla.titulo;
    }
    return {};
}

namespace {

// Where a piece's value is kept while its text is built: a field in its format, or a formula;
// empty for values that cost nothing to make again.
QString claveValor(const Pieza &p)
{
    // The format is part of the key, so one field shown in two formats is read twice. Literals and
    // specials get an empty key and are made again each time.
    if (p.tipo == Pieza::Campo)
        return p.campo.clave() + u'|' + p.formato;
    if (p.tipo == Pieza::Formula)
        return u'@' + p.texto;
    return {};
}

} // namespace

bool Maquetado::agregarTexto(
    QString &s, const Texto &tx, int fila, int pagina, const Totales *t, qsizetype maximo) const
{
    const qsizetype antes = s.size();
    bool conValor = false, cortado = false;
    // Each field and formula is read once however many pieces show it, with whether it is blank.
    QHash<QString, std::pair<QString, bool>> leidos;
    for (const Pieza &p : tx.piezas) {
        // After a cut, nothing more is added. An optional text still looks on, though, until it
        // meets a piece with a value, because that decides whether the text stays.
        if (cortado && (conValor || !tx.estilo.opcional))
            break;
        // How many characters may still be added without passing `maximo`.
        const qsizetype libre = std::max<qsizetype>(0, maximo - s.size());
        const auto leer = [&] {
            const QString v = valor(p, fila, pagina, t);
            const bool lleno = !QStringView(v).trimmed().isEmpty();
            // No more of it is kept than the text can still take, and a unit that tells it is cut.
            return std::pair { v.size() > libre + 1 ? v.first(libre + 1) : v, lleno };
        };
        const QString clave = claveValor(p);
        auto it = leidos.constFind(clave);
        // Entries are cached only for non-empty keys. `libre` only shrinks as `s` grows, so a
        // cached value is always long enough to tell a later cut.
        if (it == leidos.constEnd() && !clave.isEmpty())
            it = leidos.insert(clave, leer());
        const auto [v, lleno] = clave.isEmpty() ? leer() : it.value();
        conValor = conValor || (p.tipo != Pieza::Literal && lleno);
        if (!cortado) {
            cortado = v.size() > libre;
            s += QStringView(v).first(std::min(v.size(), libre));
        }
    }
    // An optional text whose fields and formulas are all blank is removed whole, and counts as not
    // cut.
    if (tx.estilo.opcional && !conValor) {
        s.truncate(antes);
        return true;
    }
    // The ellipsis comes after the cut text, so the result can be one character over `maximo`.
    if (cortado)
        s += QChar(0x2026);
    return !cortado;
}

QString Maquetado::texto(const Texto &tx, int fila, int pagina, const Totales *t) const
{
    QString s;
    agregarTexto(s, tx, fila, pagina, t, kTextoMaximo);
    return s;
}

QList<LineaTexto> Maquetado::lineasTexto(
    const QList<Texto> &textos, int fila, int pagina, const Totales *t, qsizetype maximo) const
{
    QList<LineaTexto> r;
    // `maximo` is shared by all the lines: each text gets what the earlier lines and its own line
    // have left.
    qsizetype usado = 0; // by the lines before the last
    bool lleno = false;
    for (const Texto &tx : textos) {
        if (!tx.mismaLinea || r.isEmpty()) {
            usado += r.isEmpty() ? 0 : r.last().texto.size();
            r.append(LineaTexto());
        }
        LineaTexto &l = r.last();
        // Pictures are collected even after the text is full. Once a text is cut, the texts after
        // it are skipped.
        if (tx.imagen) {
            l.imagenes << &tx;
        } else if (!lleno) {
            // Texts that share a line are joined by three spaces, which count against the limit.
            if (l.conTexto)
                l.texto += QStringLiteral("   ");
            l.conTexto = true;
            lleno = !agregarTexto(l.texto, tx, fila, pagina, t, maximo - usado);
        }
    }
    return r;
}

QStringList Maquetado::lineas(
    const QList<Texto> &textos, int fila, int pagina, const Totales *t, qsizetype maximo) const
{
    QStringList r;
    for (const LineaTexto &l : lineasTexto(textos, fila, pagina, t, maximo))
        r << l.texto;
    return r;
}

QStringList Maquetado::celdasPagina(
    const Marco &m, const Filas &filas, const QList<TipoDato> &tipos, int fila) const
{
    QStringList r;
    for (int c = 0; c < m.columnas->size(); ++c) {
        const int k = m.indices[size_t(c)];
        // A column whose field is missing gets an empty cell and the default type.
        r << formatear(
            textoPagina(celdaPagina(filas, fila, k)), tipos.value(k), m.columnas->at(c).formato);
    }
    return r;
}

QStringList Maquetado::celdas(int fila) const
{
    return celdasPagina(m_detalle, m_doc.filas, m_doc.tipos, fila);
}

void Maquetado::celdasUtf8(const Marco &m, const Filas &filas, const QList<TipoDato> &tipos,
    int fila, QList<QByteArray> &r) const
{
    r.resize(m.columnas->size());
    for (int c = 0; c < m.columnas->size(); ++c) {
        const int k = m.indices[size_t(c)];
        // Unlike the page text, the whole cell is read and formatted here. The buffers in `r` are
        // reused from one call to the next.
        formatearUtf8(filas.celda(fila, k), tipos.value(k), m.columnas->at(c).formato, r[c]);
    }
}

void Maquetado::celdasUtf8(int fila, QList<QByteArray> &r) const
{
    celdasUtf8(m_detalle, m_doc.filas, m_doc.tipos, fila, r);
}

QStringList Maquetado::celdasTotales(const Totales &t) const
{
    QStringList r;
    const auto &cols = m_doc.plantilla.columnas;
    for (int c = 0; c < cols.size(); ++c) {
        if (!m_suma[size_t(c)]) {
            // An unsummed column gets an empty string, which pintarTotales skips.
            r << QString();
            continue;
        }
        const QString f = cols[c].formato.isEmpty() ? QStringLiteral("#,##0.00") : cols[c].formato;
        // The sum goes through text with 6 decimals so that formatear can treat it as a number
        // cell. For example, 1234.5 becomes "1234.500000" before the format is applied, by default
        // "#,##0.00".
        r << formatear(QString::number(t.sumas[size_t(c)], 'f', 6), TipoDato::Numero, f);
    }
    return r;
}

void Maquetado::pintarBanda(Lienzo &l, const QList<Texto> &textos, double y, int fila, int pagina,
    const Totales *t, const QColor &color)
{
    for (const Linea &li : armarLineas(textos)) {
        for (const Texto *tx : li.textos) {
            // A picture is drawn at the top of its line.
            if (tx->imagen) {
                pintarImagen(l, *tx, y, fila, pagina, t);
                continue;
            }
            const QString s = texto(*tx, fila, pagina, t);
            Tipografia &tip = tipografia(tx->estilo);
            // Aligns the text by its width, capped at the printable width, so a centred or
            // right-aligned text never starts left of the margin.
            const double w = std::min(tip.ancho(s), m_derecha - m_izquierda);
            double x = m_izquierda;
            if (tx->alineacion == Alineacion::Centro)
                x = (m_izquierda + m_derecha - w) / 2;
            else if (tx->alineacion == Alineacion::Derecha)
                x = m_derecha - w;
            m_glifos.clear();
            m_posiciones.clear();
            // The baseline sits at 0.74 of the line's text height, leaving out the rule's 3 points
            // and any picture's height. A 14.5 point line puts it 10.73 points down.
            const double base = y
                + ((li.conImagen ? li.altoTextos : li.alto) - (tx->estilo.regla ? 3 : 0)) * 0.74;
            tip.agregar(s, x, base, m_derecha - x, m_glifos, m_posiciones);
            l.texto(tip, m_glifos, m_posiciones, color);
            if (tx->estilo.regla)
                l.linea(QPointF(m_izquierda, y + li.alto - 1), QPointF(m_derecha, y + li.alto - 1),
                    kRegla, 0.8);
        }
        y += li.alto;
    }
}

ImagenColocada Maquetado::imagen(const Texto &t, int fila, int pagina, const Totales *tot) const
{
    Q_UNUSED(pagina);
    Q_UNUSED(tot);
    ImagenColocada r;
    if (!t.imagen)
        return r;
    r.ancho = t.imagen->ancho;
    r.alto = t.imagen->alto;
    r.alineacion = t.alineacion;
    const bool enFila = fila >= 0 && fila < m_doc.filas.size();
    // A cell of the alignment field can hide the picture or choose its side. Any other value, or a
    // blank or over-long cell, gives left alignment.
    if (t.imagen->campoAlineacion) {
        const int i = m_doc.indice(*t.imagen->campoAlineacion);
        // "NO", "CE" or "DE": a cell longer than a value is none, and is read no further.
        QByteArrayView celda
            = i >= 0 && enFila ? m_doc.filas.celda(fila, i, kValorMaximo + 1) : QByteArrayView();
        celda = celda.size() > kValorMaximo ? QByteArrayView() : celda.trimmed();
        const QByteArray v = celda.size() == 2 ? celda.toByteArray().toUpper() : QByteArray();
        if (v == "NO")
            return r;
        r.alineacion = v == "CE" ? Alineacion::Centro
            : v == "DE"          ? Alineacion::Derecha
                                 : Alineacion::Izquierda;
    }
    // A text that is a single field reads a reference to a picture from its cell, up to
    // kLargoReferencia plus one byte. Any other text names a file, found through rutaImagen; a
    // file not in `archivos` gives index -1.
    if (t.piezas.size() == 1 && t.piezas[0].tipo == Pieza::Campo) {
        const int i = m_doc.indice(t.piezas[0].campo);
        if (i >= 0 && enFila)
            r.imagen = m_doc.imagenes.imagen(
                indiceImagen(m_doc.filas.celda(fila, i, kLargoReferencia + 1)));
    } else {
        r.imagen = m_doc.imagenes.imagen(m_doc.imagenes.archivos.value(rutaImagen(m_doc, t), -1));
    }
    return r;
}

void Maquetado::pintarImagen(
    Lienzo &l, const Texto &t, double y, int fila, int pagina, const Totales *tot)
{
    const ImagenColocada c = imagen(t, fila, pagina, tot);
    if (!c.imagen)
        return;
    // The picture is fitted into its box by its pixel size. A picture that comes out empty is not
    // drawn.
    const QSizeF tam = ajustarImagen(c.imagen->pixeles, cajaImagen(t));
    if (tam.isEmpty())
        return;
    double x = m_izquierda;
    if (c.alineacion == Alineacion::Centro)
        x = (m_izquierda + m_derecha - tam.width()) / 2;
    else if (c.alineacion == Alineacion::Derecha)
        x = m_derecha - tam.width();
    l.imagen(*c.imagen, QRectF(QPointF(x, y), tam));
}

void Maquetado::pintarEncabezadoColumnas(Lienzo &l, const Marco &m, double y)
{
    const auto &cols = *m.columnas;
    if (cols.isEmpty())
        return;
    const double alto = m_doc.plantilla.tamano * 2.2;
    const double x0 = m.x.front();
    // The band runs from the table's first column to the right margin, 2 points shorter than its
    // row.
    l.rellenar(QRectF(x0, y, m_derecha - x0, alto - 2), kFondoCabecera);
    Tipografia &tip = tipografia(Estilo { true });
    m_glifos.clear();
    m_posiciones.clear();
    // Titles are bold at the template's size, inset 3 points from each column side, on a baseline
    // at 0.66 of the band's height. All titles go out in a single text call.
    const double base = y + (alto - 2) * 0.66;
    for (int c = 0; c < cols.size(); ++c) {
        const double ancho = m.anchos[size_t(c)] - 6;
        const double w = std::min(tip.ancho(cols[c].titulo), ancho);
        double x = m.x[size_t(c)] + 3;
        if (cols[c].alineacion == Alineacion::Derecha)
            x += ancho - w;
        else if (cols[c].alineacion == Alineacion::Centro)
            x += (ancho - w) / 2;
        tip.agregar(cols[c].titulo, x, base, ancho, m_glifos, m_posiciones);
    }
    l.texto(tip, m_glifos, m_posiciones, kTinta);
}

void Maquetado::pintarTotales(Lienzo &l, const Totales &t, double y, bool negrita)
{
    const QStringList s = celdasTotales(t);
    Tipografia &tip = tipografia(Estilo { negrita });
    m_glifos.clear();
    m_posiciones.clear();
    for (int c = 0; c < s.size(); ++c) {
        if (s[c].isEmpty())
            continue;
        const double ancho = m_anchos[size_t(c)] - 6;
        const double x0 = m_x[size_t(c)] + 3;
        // A short rule over each summed cell marks the total.
        l.linea(QPointF(x0, y + 0.5), QPointF(x0 + ancho, y + 0.5), kRegla, 0.6);
        // Totals are marked as values, so they are never cut: a wide one takes the cell's left
        // margin or a smaller font.
        agregarCelda(l, tip, Estilo { negrita }, s[c], m_x[size_t(c)], m_anchos[size_t(c)],
            Alineacion::Derecha, y + m_altoFila * 0.72, true);
    }
    l.texto(tip, m_glifos, m_posiciones, kTinta);
}

void Maquetado::pintar(QPainter &p, int i)
{
    // Each call takes a new meter from the document's pictures. The overload below lets several
    // pages share one.
    image::Meter medidor = m_doc.imagenes.medidor();
    pintar(p, i, medidor);
}

void Maquetado::pintar(QPainter &p, int i, image::Meter &medidor)
{
    LienzoQt l(p, medidor);
    pintar(l, i);
}

void Maquetado::pintar(Lienzo &l, int i)
{
    const Plantilla &pl = m_doc.plantilla;
    const Pagina &pag = m_paginas[size_t(i)];
    // A page with no row or group header shows the document's last row in its header and footer
    // fields.
    const int primera = pag.primeraFila >= 0 ? pag.primeraFila : m_doc.filas.size() - 1;
    double y = m_arriba;
    if (i == 0 && m_altoTitulo > 0) {
        pintarBanda(l, pl.tituloReporte, y, 0, i, nullptr, kTinta);
        y += m_altoTitulo;
    }
    if (m_altoEncabezado > 0) {
        pintarBanda(l, pl.encabezado, y, primera, i, nullptr, kTinta);
        y += m_altoEncabezado;
    }
    if (m_altoCabecera > 0)
        pintarEncabezadoColumnas(l, m_detalle, y);

    for (const Elemento &e : pag.elementos) {
        switch (e.tipo) {
        case Elemento::Fila:
            pintarCeldas(l, m_detalle, m_doc.filas, m_doc.tipos, e.indice, e.y);
            break;
        case Elemento::SubTitulo: {
            const auto &textos = pl.subreportes[e.nivel].titulo;
            // The title is drawn 2 points below the element's y, and the column header under it,
            // filling the height agregarSubreporte reserved.
            pintarBanda(l, textos, e.y + 2, filaPrincipal(e.nivel, e.indice), i, nullptr, kTinta);
            pintarEncabezadoColumnas(l, m_subs[e.nivel], e.y + 2 + alto(textos));
            break;
        }
        case Elemento::SubFila: {
            const DatosSubreporte &d = m_doc.subreportes[e.nivel];
            pintarCeldas(l, m_subs[e.nivel], d.filas, d.tipos, e.indice, e.y);
            break;
        }
        case Elemento::EncabezadoGrupo:
        case Elemento::EncabezadoRepetido: {
            const auto &textos = pl.grupos[e.nivel].encabezado;
            l.rellenar(
                QRectF(m_izquierda, e.y + 1, m_derecha - m_izquierda, alto(textos)), kFondoGrupo);
            pintarBanda(l, textos, e.y + 1, e.indice, i, nullptr, kTinta);
            break;
        }
        case Elemento::PieGrupo: {
            const Totales &t = m_totales[size_t(e.indice)];
            // Footer fields show the group's last row, and its counts come from the group's
            // totals.
            pintarBanda(l, pl.grupos[e.nivel].pie, e.y + 1, t.fila, i, &t, kGris);
            if (!pl.sumas.isEmpty())
                pintarTotales(l, t, e.y + 1, false);
            break;
        }
        case Elemento::Resumen: {
            const Totales &t = m_totales[size_t(e.indice)];
            // A 1.2 point rule 3 points under the summary's top. Bold totals come next, when the
            // template sums, then the summary band.
            l.linea(QPointF(m_izquierda, e.y + 3), QPointF(m_derecha, e.y + 3), kTinta, 1.2);
            double y2 = e.y + 6;
            if (!pl.sumas.isEmpty()) {
                pintarTotales(l, t, y2, true);
                y2 += m_altoFila;
            }
            pintarBanda(l, pl.resumen, y2, t.fila, i, &t, kTinta);
            break;
        }
        }
    }
    if (m_altoPie > 0) {
        // The footer rule sits 4 points below the top of the footer area, and the footer band 2
        // points under that.
        const double yp = m_abajo - m_altoPie + 4;
        l.linea(QPointF(m_izquierda, yp), QPointF(m_derecha, yp), kRegla, 0.6);
        pintarBanda(l, pl.pie, yp + 2, primera, i, nullptr, kGris);
    }
}

void Maquetado::pintarCeldas(
    Lienzo &l, const Marco &m, const Filas &filas, const QList<TipoDato> &tipos, int fila, double y)
{
    const Estilo estilo;
    Tipografia &tip = tipografia(estilo);
    const auto &cols = *m.columnas;
    m_glifos.clear();
    m_posiciones.clear();
    const double base = y + m_altoFila * 0.72;
    for (int c = 0; c < cols.size(); ++c) {
        const int k = m.indices[size_t(c)];
        const TipoDato tipo = tipos.value(k);
        // Cells of the same row are read again to draw them. The layout only kept the row's index.
        const QByteArrayView celda = celdaPagina(filas, fila, k);
        // An RTF text cell is wrapped at the column's inner width, with one row height per line.
        // altoFila made the row that tall using the same wrapping.
        if (tipo == TipoDato::Texto && esRtf(celda)) {
            // Its lines one under the other, as tall as the row was laid out.
            const QStringList lineas
                = envolver(textoRtf(textoPagina(celda)), m.anchos[size_t(c)] - 6);
            for (int i = 0; i < lineas.size(); ++i)
                agregarCelda(l, tip, estilo, lineas[i], m.x[size_t(c)], m.anchos[size_t(c)],
                    cols[c].alineacion, base + i * m_altoFila, false);
            continue;
        }
        const QString s = formatear(textoPagina(celda), tipo, cols[c].formato);
        double ancho = m.anchos[size_t(c)];
        // The extender cell widens over the following cells for as long as they are blank and not
        // cut. For example, with columns 4 and 5 blank and column 6 filled, an extender in column
        // 3 spans columns 3 to 5.
        if (c == m.extender && !s.isEmpty())
            for (int j = c + 1; j < cols.size(); ++j) {
                const QByteArrayView otra = celdaPagina(filas, fila, m.indices[size_t(j)]);
                if (cortada(otra) || !otra.trimmed().isEmpty())
                    break;
                ancho += m.anchos[size_t(j)];
            }
        // Numbers and dates are values, so they are never cut with an ellipsis. A missing field is
        // not a value.
        agregarCelda(l, tip, estilo, s, m.x[size_t(c)], ancho, cols[c].alineacion, base,
            k >= 0 && (tipo == TipoDato::Numero || tipo == TipoDato::Fecha));
    }
    // The whole row goes out in one text call, apart from values that agregarCelda shrank.
    l.texto(tip, m_glifos, m_posiciones, kTinta);
}

double Maquetado::altoFila(
    const Marco &m, const Filas &filas, const QList<TipoDato> &tipos, int fila)
{
    int lineas = 1;
    for (size_t c = 0; c < m.indices.size(); ++c) {
        const int k = m.indices[c];
        // Only RTF text cells can be taller than one line. Missing fields and other types are
        // skipped.
        if (k < 0 || tipos.value(k) != TipoDato::Texto)
            continue;
        const QByteArrayView celda = celdaPagina(filas, fila, k);
        if (esRtf(celda))
            lineas = std::max(
                lineas, int(envolver(textoRtf(textoPagina(celda)), m.anchos[c] - 6).size()));
    }
    // For example, a cell that wraps to 3 lines with 13.5 point rows makes the row 40.5 points
    // tall.
    return lineas * m_altoFila;
}

QStringList Maquetado::envolver(const QString &texto, double ancho)
{
    Tipografia &tip = tipografia(Estilo());
    const double blanco = tip.ancho(u" ");
    QStringList r;
    bool cortado = false;
    // A greedy wrap: runs of spaces collapse to one, and a word that does not fit starts a new
    // line. A word wider than the whole width still takes a line of its own, unbroken. An empty
    // paragraph gives an empty line.
    for (const QStringView parrafo : QStringView(texto).split(u'\n')) {
        QString linea;
        double w = 0;
        for (const QStringView palabra : parrafo.split(u' ', Qt::SkipEmptyParts)) {
            const double wp = tip.ancho(palabra);
            if (!linea.isEmpty() && w + blanco + wp > ancho) {
                r << linea;
                linea.clear();
                w = 0;
            }
            if (!linea.isEmpty()) {
                linea += u' ';
                w += blanco;
            }
            linea += palabra;
            w += wp;
        }
        r << linea;
        // The wrap stops at m_maximoLineas. The text counts as cut when that paragraph made more
        // lines, or when more text follows it.
        if (r.size() >= m_maximoLineas) {
            cortado = r.size() > m_maximoLineas
                || parrafo.data() + parrafo.size() < texto.constData() + texto.size();
            break;
        }
    }
    if (cortado) {
        // More than a page holds: the last line kept ends in an ellipsis.
        r.resize(m_maximoLineas);
        r.last() += QChar(0x2026);
    }
    return r;
}

// Adds `s` to the run of `tip` in the cell from x0 `ancho` wide, 3 points in from either side.
// A text wider than that is cut with an ellipsis. A value (a number or a date) never is: it
// takes its cell's left margin, then a smaller size of the font, drawn on its own.
void Maquetado::agregarCelda(Lienzo &l, Tipografia &tip, const Estilo &estilo, const QString &s,
    double x0, double ancho, Alineacion a, double base, bool valor)
{
    const double interior = ancho - 6;
    // Left-aligned text that is not a value starts 3 points in and is limited to the inner width.
    if (a == Alineacion::Izquierda && !valor) {
        tip.agregar(s, x0 + 3, base, interior, m_glifos, m_posiciones);
        return;
    }
    const double w = tip.ancho(s);
    // A text that fits, or one that is not a value, is aligned within the inner width. When it is
    // too wide, `libre` stays 0, so it starts at the left inset.
    if (w <= interior || !valor) {
        const double libre = std::max(0.0, interior - w);
        const double x = x0 + 3
            + (a == Alineacion::Derecha       ? libre
                    : a == Alineacion::Centro ? libre / 2
                                              : 0);
        tip.agregar(s, x, base, interior, m_glifos, m_posiciones);
        return;
    }
    // A value that is too wide stays right-aligned and may use the left margin too. A 60 point
    // cell has 54 points inside and 57 with that margin.
    const double fin = x0 + 3 + interior;
    const double cabe = interior + 3;
    if (w <= cabe) {
        tip.agregar(s, fin - w, base, cabe, m_glifos, m_posiciones);
        return;
    }
    // Still too wide: the value is drawn at a smaller size, in its own text call, because the
    // row's run uses only one font.
    Tipografia &chica = reducida(estilo, s, cabe);
    const double wc = chica.ancho(s);
    m_glifosAparte.clear();
    m_posicionesAparte.clear();
    chica.agregar(s, fin - wc, base, wc + 1, m_glifosAparte, m_posicionesAparte);
    l.texto(chica, m_glifosAparte, m_posicionesAparte, kTinta);
}

// The font of `estilo` at the largest size, in tenths of a point, at which `s` is at most
// `maximo` wide (1 point at the least).
Tipografia &Maquetado::reducida(const Estilo &estilo, const QString &s, double maximo)
{
    Tipografia &tip = tipografia(estilo);
    const double w = tip.ancho(s);
    // A first guess assumes width grows with size. For example, 9 points at 70 wide with 57
    // allowed gives about 7.33 points, so 73 tenths. A zero width or limit goes straight to 1
    // point.
    const double tamano = w > 0 && maximo > 0 ? tip.tamano() * maximo / w : 0;
    int decimas = int(std::floor(std::clamp(tamano, 1.0, 1000.0) * 10));
    // Steps down a tenth at a time until the text fits. The loop stops at 1 point whether or not
    // the text fits.
    for (;; --decimas) {
        Estilo e = estilo;
        e.tamano = std::max(decimas, 10) / 10.0;
        Tipografia &r = tipografia(e);
        if (decimas <= 10 || r.ancho(s) <= maximo)
            return r;
    }
}

Hallazgo Maquetado::buscar(const QString &texto, int pagina, int elemento) const
{
    // An empty search text finds nothing, and nothing returns the default Hallazgo.
    if (texto.isEmpty())
        return {};
    for (int i = std::max(0, pagina); i < paginas(); ++i) {
        const std::vector<Elemento> &el = m_paginas[size_t(i)].elementos;
        // The search resumes after `elemento` on `pagina`, so passing -1 starts at that page's
        // first element. A negative page starts at page 0.
        for (int k = i == pagina ? elemento + 1 : 0; k < int(el.size()); ++k)
            if (const std::optional<QRectF> z = zona(el[size_t(k)], texto, i))
                return { i, k, *z };
    }
    return {};
}

// The part of page `pagina` where element `e` shows `texto`: the first cell of a row that
// holds it, or a group's header band.
std::optional<QRectF> Maquetado::zona(const Elemento &e, const QString &texto, int pagina) const
{
    // Returns the first cell holding the text, matched without regard to case, as one row tall
    // even when the row is taller.
    auto enCeldas = [&](const QStringList &celdas, const Marco &m) -> std::optional<QRectF> {
        for (int c = 0; c < celdas.size(); ++c)
            if (celdas[c].contains(texto, Qt::CaseInsensitive))
                return QRectF(m.x[size_t(c)], e.y, m.anchos[size_t(c)], m_altoFila);
        return std::nullopt;
    };
    switch (e.tipo) {
    case Elemento::Fila:
        return enCeldas(celdas(e.indice), m_detalle);
    case Elemento::SubFila:
        return enCeldas(celdasSubreporte(e.nivel, e.indice), m_subs[e.nivel]);
    case Elemento::EncabezadoGrupo: {
        const auto &textos = m_doc.plantilla.grupos[e.nivel].encabezado;
        // A group's header is searched as its lines joined by line breaks. Repeated headers,
        // footers and the summary are not searched.
        if (lineas(textos, e.indice, pagina, nullptr)
                .join(u'\n')
                .contains(texto, Qt::CaseInsensitive))
            return QRectF(m_izquierda, e.y + 1, m_derecha - m_izquierda, alto(textos));
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace MotorRep
