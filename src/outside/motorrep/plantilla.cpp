/*
 * Turns a report template, text of [sections] and key = value lines, into a Plantilla.
 * leerTextoPlantilla reads the file in blocks under a size limit; leerPlantilla then runs a Lector
 * over it line by line: seccion sets the current section and opens groups and subreports, clave
 * sends each key by section to the parsers for texts, pictures, columns, sort keys and links, and
 * leer checks the whole once all lines are read. Each error throws an ErrorVB naming the file and
 * line. Pieces, sort keys and conditions are charged to a Presupuesto as they are read, and the
 * result stores what this template charged.
 */
#include "outside/motorrep/plantilla.h"

#include "outside/motorrep/formula.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringTokenizer>
#include <algorithm>
#include <cmath>
#include <optional>

namespace MotorRep {

namespace {

// Source given to every error thrown from here.
const QString kFuente = QStringLiteral("MotorRep.Reporte");

// Sizes a template may give: letters in points, column widths and pictures' boxes in mm (the
// widths relative to each other).
constexpr double kLetraMinima = 1, kLetraMaxima = 200;
constexpr double kAnchoMinimo = 0.1, kAnchoMaximo = 1000;

bool anchoAdmitido(double mm)
{
    return mm >= kAnchoMinimo && mm <= kAnchoMaximo;
}

// Where the whole characters of UTF-8 `b` end: before a last one that is cut short.
qsizetype finCaracteres(QByteArrayView b)
{
    // Looks back at most four bytes for the last byte that starts a character; a three-byte start
    // with only one byte after it is held back whole.
    for (qsizetype i = b.size() - 1; i >= 0 && i >= b.size() - 4; --i) {
        const uchar c = uchar(b[i]);
        if ((c & 0xC0) == 0x80)
            continue;
        const qsizetype largo = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // A start byte whose character is complete, or a lone ASCII byte, keeps everything.
        return b.size() - i < largo ? i : b.size();
    }
    // Empty input, or four continuation bytes in a row: nothing is held back.
    return b.size();
}

[[noreturn]] void fallar(const QString &archivo, int linea, const QString &que)
{
    throw ErrorVB(kErrorFormula,
        QStringLiteral("Plantilla %1, línea %2: %3").arg(archivo).arg(linea).arg(que), kFuente);
}

bool es(QStringView a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// `v` split at `sep` into `maximo` parts at most, the last one holding the rest: a line's
// parts, however many separators it holds.
QList<QStringView> partir(QStringView v, QChar sep, qsizetype maximo)
{
    QList<QStringView> r;
    // Stops after maximo - 1 cuts: "a|b|c|d|e" split at '|' into 4 gives a, b, c and "d|e".
    while (r.size() + 1 < maximo) {
        const qsizetype i = v.indexOf(sep);
        if (i < 0)
            break;
        r << v.first(i);
        v = v.sliced(i + 1);
    }
    r << v;
    return r;
}

// The words of `v`, split at blanks and read in place.
auto palabras(QStringView v)
{
    return qTokenize(v, u' ', Qt::SkipEmptyParts);
}

std::optional<Alineacion> alineacion(QStringView t)
{
    if (es(t, "izquierda"))
        return Alineacion::Izquierda;
    if (es(t, "centro"))
        return Alineacion::Centro;
    if (es(t, "derecha"))
        return Alineacion::Derecha;
    return std::nullopt;
}

class Lector
{
public:
    Lector(const QString &archivo, Presupuesto &p)
        : m_archivo(archivo)
        , m_presupuesto(p)
        , m_inicio(p.usado())
    {
    }

    Plantilla leer(const QString &texto)
    {
        // Gone through in place: a template of many lines is refused before they are copied.
        int leidas = 0;
        m_linea = 0;
        // Every raw line is counted, blank and comment lines too, so m_linea matches the file's
        // own line numbers in errors.
        for (const QStringView linea : qTokenize(texto, u'\n')) {
            ++m_linea;
            const QStringView l = linea.trimmed();
            if (l.isEmpty() || l.startsWith(u'#') || l.startsWith(u';'))
                continue;
            // Only lines with content count against the limit.
            if (++leidas > kLineasMaximas)
                error(QStringLiteral("más de %1 líneas").arg(kLineasMaximas));
            if (l.startsWith(u'[')) {
                seccion(l.toString());
                continue;
            }
            // The first '=' splits, so values may hold '='; a line that starts with '=' has no key
            // and fails.
            const qsizetype igual = l.indexOf(u'=');
            if (igual <= 0)
                error(QStringLiteral("se esperaba clave = valor"));
            clave(l.left(igual).trimmed().toString(), l.mid(igual + 1).trimmed().toString());
        }
        if (m_p.vista.isEmpty())
            error(QStringLiteral("falta la vista del reporte ([reporte] vista = ...)"));
        // Checked only after every line, since papel may come after margenes.
        comprobarMargenes();
        // The field to extend must also be a left-aligned detail column; the error points back at
        // the extender line.
        if (m_p.extender
            && std::none_of(m_p.columnas.begin(), m_p.columnas.end(), [&](const Columna &c) {
                   return c.campo == *m_p.extender && c.alineacion == Alineacion::Izquierda;
               })) {
            m_linea = m_lineaExtender;
            error(QStringLiteral(
                "extender: se esperaba una columna del detalle alineada a la izquierda"));
        }
        // Reported at the last line read, since a subreport can be left incomplete anywhere.
        for (const SubReporte &s : m_p.subreportes)
            if (s.vista.isEmpty() || s.columnas.isEmpty())
                fallar(m_archivo, m_linea,
                    QStringLiteral("el subreporte %1 necesita vista y columnas").arg(s.nombre));
        // Only what this template charged, since the budget may already hold earlier charges.
        m_p.memoria = m_presupuesto.usado() - m_inicio;
        return m_p;
    }

private:
    [[noreturn]] void error(const QString &que) const { fallar(m_archivo, m_linea, que); }

    void seccion(const QString &l)
    {
        if (!l.endsWith(u']'))
            error(QStringLiteral("sección sin cerrar"));
        // simplified collapses blanks, so "[ subreporte   Ventas ]" gives two words; anything
        // after the name is ignored.
        const QString nombres = l.mid(1, l.size() - 2).simplified();
        const QList<QStringView> partes = partir(nombres, u' ', 3);
        // Section names are case-insensitive.
        m_seccion = partes.value(0).toString().toLower();
        static const QStringList conocidas { QStringLiteral("reporte"), QStringLiteral("formulas"),
            QStringLiteral("titulo"), QStringLiteral("encabezado"), QStringLiteral("grupo"),
            QStringLiteral("detalle"), QStringLiteral("totales"), QStringLiteral("resumen"),
            QStringLiteral("pie"), QStringLiteral("subreporte") };
        if (!conocidas.contains(m_seccion))
            error(QStringLiteral("sección desconocida [%1]").arg(m_seccion));
        if (m_seccion == u"grupo") {
            if (m_p.grupos.size() >= kGruposMaximos)
                error(QStringLiteral("más de %1 grupos").arg(kGruposMaximos));
            // Each [grupo] header opens a new group, and later keys go to the last one.
            m_p.grupos.append(Grupo());
        }
        if (m_seccion == u"subreporte") {
            if (partes.size() < 2)
                error(QStringLiteral("falta el nombre del subreporte"));
            if (m_p.subreportes.size() >= kSubreportesMaximos)
                error(QStringLiteral("más de %1 subreportes").arg(kSubreportesMaximos));
            SubReporte sub;
            sub.nombre = partes[1].toString();
            m_p.subreportes.append(sub);
        }
    }

    CampoRef campo(QStringView t) const
    {
        CampoRef c;
        if (!leerCampo(t, &c))
            error(QStringLiteral("se esperaba un campo {Vista.Columna}: %1").arg(t));
        return c;
    }

    // A text or picture line's pieces (its first field).
    Texto piezas(QStringView campo, bool misma) const
    {
        Texto t;
        t.mismaLinea = misma;
        QString err;
        // Parse errors come back in err and are thrown with the current line.
        t.piezas = leerPiezas(campo.trimmed(), &err, &m_presupuesto);
        if (!err.isEmpty())
            error(err);
        return t;
    }

    Texto texto(const QString &valor, bool misma) const
    {
        // texto = pieces | alignment | styles | format, where any missing part keeps its default.
        const QList<QStringView> partes = partir(valor, u'|', 4);
        Texto t = piezas(partes[0], misma);
        if (partes.size() > 1 && !partes[1].trimmed().isEmpty()) {
            const auto a = alineacion(partes[1].trimmed());
            if (!a)
                error(QStringLiteral("alineación desconocida: %1").arg(partes[1].trimmed()));
            t.alineacion = *a;
        }
        const QString estilos = partes.value(2).toString().simplified();
        for (const QStringView p : palabras(estilos)) {
            bool ok = false;
            // A number among the styles is the size and each word is a flag: "12 negrita" sets 12
            // points and bold.
            const double tam = p.toDouble(&ok);
            if (ok)
                t.estilo.tamano = tamanoLetra(tam, p);
            else if (es(p, "negrita"))
                t.estilo.negrita = true;
            else if (es(p, "cursiva"))
                t.estilo.cursiva = true;
            else if (es(p, "regla"))
                t.estilo.regla = true;
            else if (es(p, "opcional"))
                t.estilo.opcional = true;
            else
                error(QStringLiteral("estilo desconocido: %1").arg(p));
        }
        const QString formato = partes.value(3).trimmed().toString();
        // One format applies to every field piece on the line.
        for (Pieza &p : t.piezas)
            if (p.tipo == Pieza::Campo)
                p.formato = formato;
        return t;
    }

    // imagen = source | WIDTHxHEIGHT [| alignment or {View.Column}]
    Texto imagen(const QString &valor, bool misma) const
    {
        const QList<QStringView> partes = partir(valor, u'|', 4);
        if (partes.size() < 2 || partes.size() > 3)
            error(QStringLiteral("imagen = origen | anchoxalto [| alineación]"));
        Texto t = piezas(partes[0], misma);
        if (t.piezas.isEmpty())
            error(QStringLiteral("falta el origen de la imagen"));
        Imagen im;
        const QString caja = partes[1].trimmed().toString();
        const QString minusculas = caja.toLower();
        // Lowercased so "30X20" is read too; split into three at most so "10x20x30" leaves three
        // parts and is refused, while "30x20" gives 30 by 20 mm.
        const QList<QStringView> medidas = partir(minusculas, u'x', 3);
        bool okAncho = false, okAlto = false;
        if (medidas.size() == 2) {
            im.ancho = medidas[0].trimmed().toDouble(&okAncho);
            im.alto = medidas[1].trimmed().toDouble(&okAlto);
        }
        if (!okAncho || !okAlto || !anchoAdmitido(im.ancho) || !anchoAdmitido(im.alto))
            error(QStringLiteral("tamaño de imagen incorrecto: %1 (anchoxalto en mm, de %2 a %3)")
                      .arg(caja)
                      .arg(kAnchoMinimo)
                      .arg(kAnchoMaximo));
        const QStringView a = partes.value(2).trimmed();
        // A field reference is kept in campoAlineacion instead of a fixed alignment.
        if (a.startsWith(u'{')) {
            im.campoAlineacion = campo(a);
        } else if (!a.isEmpty()) {
            const auto al = alineacion(a);
            if (!al)
                error(QStringLiteral("alineación desconocida: %1").arg(a));
            t.alineacion = *al;
        }
        t.imagen = im;
        return t;
    }

    Columna columna(const QString &valor) const
    {
        // Five parts at most, so the format takes the rest and may itself hold '|'.
        const QList<QStringView> p = partir(valor, u'|', 5);
        if (p.size() < 3)
            error(QStringLiteral(
                "columna = {Vista.Columna} | título | ancho [| alineación | formato]"));
        Columna c;
        c.campo = campo(p[0].trimmed());
        c.titulo = p[1].trimmed().toString();
        bool ok = false;
        c.ancho = p[2].trimmed().toDouble(&ok);
        if (!ok || !anchoAdmitido(c.ancho))
            error(QStringLiteral("ancho de columna incorrecto: %1 (en mm, de %2 a %3)")
                      .arg(p[2].trimmed())
                      .arg(kAnchoMinimo)
                      .arg(kAnchoMaximo));
        if (p.size() > 3 && !p[3].trimmed().isEmpty()) {
            const auto a = alineacion(p[3].trimmed());
            if (!a)
                error(QStringLiteral("alineación desconocida: %1").arg(p[3].trimmed()));
            c.alineacion = *a;
        }
        if (p.size() > 4)
            c.formato = p[4].trimmed().toString();
        return c;
    }

    // ocultar = {View.Column} = 'value'
    Ocultar ocultar(const QString &v) const
    {
        // Up to the first '}' is the field; the rest must be '=' and exactly one quoted literal,
        // whose trimmed text is kept. With no '}' the value list is empty and the error is thrown
        // before fin is used.
        const qsizetype fin = v.indexOf(u'}');
        const QString resto = fin < 0 ? QString() : v.mid(fin + 1).trimmed();
        QString err;
        const QList<Pieza> valor = resto.startsWith(u'=')
            ? leerPiezas(QStringView(resto).sliced(1).trimmed(), &err, &m_presupuesto)
            : QList<Pieza>();
        if (valor.size() != 1 || valor[0].tipo != Pieza::Literal || !err.isEmpty())
            error(QStringLiteral("ocultar = {Vista.Columna} = 'valor'"));
        return { campo(v.left(fin + 1)), valor[0].texto.trimmed() };
    }

    void clave(const QString &k, const QString &v)
    {
        // A key ending in '+', such as "texto+", sets mismaLinea on what it adds.
        const bool misma = k.endsWith(u'+');
        const QString c = (misma ? k.chopped(1) : k).trimmed().toLower();
        if (m_seccion == u"formulas") {
            QString nombre, valor;
            // The line is put back together and read by leerAsignacion; names are stored
            // lowercased, with their spelling kept in nombresFormulas.
            leerAsignacion(k + u'=' + v, &nombre, &valor);
            m_p.formulas[nombre.toLower()] = valor;
            m_p.nombresFormulas[nombre.toLower()] = nombre;
        } else if (m_seccion == u"reporte") {
            reporte(c, v);
        } else if (m_seccion == u"subreporte") {
            // Keys go to the subreport opened last.
            SubReporte &s = m_p.subreportes.last();
            if (c == u"vista")
                s.vista = v;
            else if (c == u"condicion")
                s.condicion = condicion(v);
            else if (c == u"lugar" && (es(v, "detalle") || es(v, "resumen")))
                s.detalle = es(v, "detalle");
            else if (c == u"orden")
                s.orden << orden(v);
            else if (c == u"texto")
                s.titulo << texto(v, misma);
            else if (c == u"columna")
                s.columnas << columna(v);
            else
                error(QStringLiteral("clave desconocida: %1").arg(k));
        } else if (m_seccion == u"detalle" && c == u"columna") {
            m_p.columnas << columna(v);
        } else if (m_seccion == u"detalle" && c == u"ocultar") {
            m_p.ocultar << ocultar(v);
        } else if (m_seccion == u"detalle" && c == u"extender") {
            m_p.extender = campo(v);
            m_lineaExtender = m_linea;
        } else if (m_seccion == u"totales" && c == u"suma") {
            m_p.sumas << campo(v);
        } else if (m_seccion == u"grupo" && c == u"campo") {
            m_p.grupos.last().campo = campo(v);
        } else if (m_seccion == u"grupo" && (c == u"encabezado" || c == u"pie")) {
            (c == u"pie" ? m_p.grupos.last().pie : m_p.grupos.last().encabezado) << texto(v, misma);
        } else if (m_seccion == u"grupo" && (c == u"encabezado_imagen" || c == u"pie_imagen")) {
            (c == u"pie_imagen" ? m_p.grupos.last().pie : m_p.grupos.last().encabezado)
                << imagen(v, misma);
        } else if (c == u"imagen" && bandas().contains(m_seccion)) {
            *bandas().value(m_seccion) << imagen(v, misma);
        } else if (c == u"texto" && m_seccion == u"titulo") {
            m_p.tituloReporte << texto(v, misma);
        } else if (c == u"texto" && m_seccion == u"encabezado") {
            m_p.encabezado << texto(v, misma);
        } else if (c == u"texto" && m_seccion == u"resumen") {
            m_p.resumen << texto(v, misma);
        } else if (c == u"texto" && m_seccion == u"pie") {
            m_p.pie << texto(v, misma);
        } else {
            error(QStringLiteral("clave desconocida: %1").arg(k));
        }
    }

    // The bands that hold texts and pictures by their section.
    QMap<QString, QList<Texto> *> bandas()
    {
        // Built on each call; the pointers point into m_p and must not outlive this reader.
        return { { QStringLiteral("titulo"), &m_p.tituloReporte },
            { QStringLiteral("encabezado"), &m_p.encabezado },
            { QStringLiteral("resumen"), &m_p.resumen }, { QStringLiteral("pie"), &m_p.pie } };
    }

    // Sort keys, each charged before it is kept.
    QList<Orden> orden(const QString &v) const
    {
        QList<Orden> r;
        // Comma-separated keys: a leading '-' sorts descending, and '+' or no sign sorts
        // ascending.
        for (QStringView o : qTokenize(v, u',', Qt::SkipEmptyParts)) {
            o = o.trimmed();
            const bool desc = o.startsWith(u'-');
            if (o.startsWith(u'-') || o.startsWith(u'+'))
                o = o.sliced(1);
            const CampoRef c = campo(o.trimmed());
            m_presupuesto.cargar(
                1, coste::kOrden + coste::kCaracter * quint64(c.vista.size() + c.columna.size()));
            r << Orden { c, desc };
        }
        return r;
    }

    // A condition, charged for the terms and values it compiles to.
    QString condicion(const QString &v) const
    {
        // Only the charge is made here; the condition is kept as text.
        m_presupuesto.cargar(tokensFormula(v), coste::kToken);
        return v;
    }

    // "Vista: condición" or "Vista AS Nombre: condición", split at the colon.
    Enlace enlace(const QString &nombres, const QString &condicion) const
    {
        // The lazy first group splits at the first standalone AS; if either side still holds a
        // standalone AS, the link is refused.
        static const QRegularExpression como(QStringLiteral("^(\\S.*?)\\s+AS\\s+(\\S.*)$"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression suelto(
            QStringLiteral("(^|\\s)AS(\\s|$)"), QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = como.match(nombres);
        Enlace e { m.hasMatch() ? m.captured(2) : nombres, this->condicion(condicion),
            m.hasMatch() ? m.captured(1) : QString() };
        if (suelto.match(e.vista).hasMatch() || suelto.match(e.tabla).hasMatch())
            error(QStringLiteral("enlace = Vista [AS Nombre]: condición"));
        return e;
    }

    void reporte(const QString &c, const QString &v)
    {
        if (c == u"titulo") {
            m_p.titulo = v;
        } else if (c == u"vista") {
            m_p.vista = v;
        } else if (c == u"enlace") {
            // The first ':' splits, so the condition may hold colons; a line with no view before
            // it is refused.
            const qsizetype dp = v.indexOf(u':');
            if (dp <= 0)
                error(QStringLiteral("enlace = Vista [AS Nombre]: condición"));
            m_p.enlaces << enlace(v.left(dp).trimmed(), v.mid(dp + 1).trimmed());
        } else if (c == u"papel") {
            const QString papel = v.simplified();
            // Only the first two words count, and the second turns the page only when it is
            // "apaisado".
            const QList<QStringView> p = partir(papel, u' ', 3);
            m_p.papel = p.value(0).toString();
            if (!es(m_p.papel, "A4") && !es(m_p.papel, "Carta") && !es(m_p.papel, "Oficio"))
                error(QStringLiteral("papel desconocido: %1").arg(m_p.papel));
            m_p.apaisado = p.size() > 1 && es(p[1], "apaisado");
        } else if (c == u"margenes") {
            const QString margenes = v.simplified();
            const QList<QStringView> p = partir(margenes, u' ', 5);
            if (p.size() != 4)
                error(QStringLiteral("margenes = arriba derecha abajo izquierda (mm)"));
            for (int i = 0; i < 4; ++i) {
                bool ok = false;
                m_p.margenes[i] = p[i].toDouble(&ok);
                // The negated range test also refuses NaN.
                if (!ok || !(m_p.margenes[i] >= 0 && m_p.margenes[i] < kAnchoMaximo))
                    error(QStringLiteral("margen incorrecto: %1").arg(p[i]));
            }
            m_lineaMargenes = m_linea;
        } else if (c == u"fuente") {
            // The last word is the size only when it reads as a number: "Arial Narrow 9" gives
            // Arial Narrow at 9 points, while "Arial" keeps the whole value as the font.
            const qsizetype sp = v.lastIndexOf(u' ');
            bool ok = false;
            const double t = sp > 0 ? v.mid(sp + 1).toDouble(&ok) : 0;
            m_p.fuente = ok ? v.left(sp).trimmed() : v;
            if (ok)
                m_p.tamano = tamanoLetra(t, v.mid(sp + 1));
        } else if (c == u"orden") {
            m_p.orden << orden(v);
        } else {
            error(QStringLiteral("clave desconocida: %1").arg(c));
        }
    }

    double tamanoLetra(double t, QStringView texto) const
    {
        // Written as a negated range so NaN is refused too.
        if (!(t >= kLetraMinima && t <= kLetraMaxima))
            error(QStringLiteral("tamaño de letra incorrecto: %1 (de %2 a %3 puntos)")
                      .arg(texto)
                      .arg(kLetraMinima)
                      .arg(kLetraMaxima));
        return t;
    }

    // The margins leave room on the page (checked once the paper is known).
    void comprobarMargenes()
    {
        // Papers other than Carta and Oficio map to A4.
        const QPageSize::PageSizeId id = es(m_p.papel, "Carta") ? QPageSize::Letter
            : es(m_p.papel, "Oficio")                           ? QPageSize::Legal
                                                                : QPageSize::A4;
        QSizeF mm = QPageSize(id).size(QPageSize::Millimeter);
        if (m_p.apaisado)
            mm.transpose();
        const double *m = m_p.margenes;
        // Left plus right must stay under the width and top plus bottom under the height: A4 is
        // 210 mm wide, so side margins of 100 and 110 are refused.
        if (m[1] + m[3] >= mm.width() || m[0] + m[2] >= mm.height()) {
            m_linea = m_lineaMargenes;
            error(QStringLiteral("los márgenes no dejan lugar en la hoja (%1 x %2 mm)")
                      .arg(mm.width())
                      .arg(mm.height()));
        }
    }

    QString m_archivo;
    Presupuesto &m_presupuesto;
    const quint64 m_inicio;
    int m_linea = 0;
    int m_lineaMargenes = 0;
    int m_lineaExtender = 0;
    QString m_seccion;
    Plantilla m_p;
};

} // namespace

IndiceCampos::IndiceCampos(const QList<CampoRef> &campos)
{
    m_lugares.reserve(campos.size());
    for (int i = 0; i < campos.size(); ++i)
        agregar(campos[i], i);
}

bool IndiceCampos::agregar(const CampoRef &c, int lugar)
{
    // The first place of a key wins: a repeated field returns false and keeps its earlier place.
    const QString clave = c.clave();
    if (m_lugares.contains(clave))
        return false;
    m_lugares.insert(clave, lugar);
    return true;
}

bool leerCampo(QStringView texto, CampoRef *campo)
{
    const QStringView t = texto.trimmed();
    if (!t.startsWith(u'{') || !t.endsWith(u'}'))
        return false;
    const QStringView d = t.sliced(1, t.size() - 2).trimmed();
    const qsizetype punto = d.indexOf(u'.');
    // Needs a view before the first '.' and something after it, and no nested '{': "{A.B.C}" gives
    // view A and column "B.C".
    if (punto <= 0 || punto == d.size() - 1 || d.contains(u'{'))
        return false;
    campo->vista = d.first(punto).trimmed().toString();
    campo->columna = d.sliced(punto + 1).trimmed().toString();
    return true;
}

QList<Pieza> leerPiezas(QStringView texto, QString *error, Presupuesto *presupuesto)
{
    // Each piece is charged a fixed cost plus its characters, and only when a budget is given.
    const auto cargar = [&](const Pieza &p) {
        if (presupuesto)
            presupuesto->cargar(1,
                coste::kPieza
                    + coste::kCaracter
                        * quint64(p.texto.size() + p.campo.vista.size() + p.campo.columna.size()));
    };
    QList<Pieza> r;
    qsizetype i = 0;
    const qsizetype n = texto.size();
    while (i < n) {
        const QChar c = texto[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'\'' || c == u'"') {
            QString v;
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (texto[j] == c) {
                    // A doubled quote inside a literal stands for one: 'it''s' gives it's.
                    if (j + 1 < n && texto[j + 1] == c) {
                        v += c;
                        ++j;
                        continue;
                    }
                    break;
                }
                v += texto[j];
            }
            // No closing quote before the end fails the whole list.
            if (j >= n) {
                *error = QStringLiteral("texto sin cerrar");
                return {};
            }
            Pieza p { Pieza::Literal, v, {}, {} };
            cargar(p);
            r << p;
            i = j + 1;
        } else if (c == u'{') {
            // The first '}' closes the reference; braces do not nest.
            const qsizetype fin = texto.indexOf(u'}', i);
            if (fin < 0) {
                *error = QStringLiteral("falta la llave de cierre");
                return {};
            }
            const QStringView d = texto.sliced(i + 1, fin - i - 1).trimmed();
            Pieza p;
            // "{@name}" is a formula and "{#name}" a special value, both lowercased; anything else
            // must be a "{View.Column}" field.
            if (d.startsWith(u'@')) {
                p.tipo = Pieza::Formula;
                p.texto = d.sliced(1).trimmed().toString().toLower();
            } else if (d.startsWith(u'#')) {
                p.tipo = Pieza::Especial;
                p.texto = d.sliced(1).trimmed().toString().toLower();
                static const QStringList especiales { QStringLiteral("pagina"),
                    QStringLiteral("paginas"), QStringLiteral("fecha"), QStringLiteral("hora"),
                    QStringLiteral("registros"), QStringLiteral("titulo") };
                if (!especiales.contains(p.texto)) {
                    *error = QStringLiteral("valor especial desconocido {#%1}").arg(p.texto);
                    return {};
                }
            } else if (leerCampo(texto.sliced(i, fin - i + 1), &p.campo)) {
                p.tipo = Pieza::Campo;
            } else {
                *error = QStringLiteral("campo incorrecto {%1}").arg(d);
                return {};
            }
            cargar(p);
            r << p;
            i = fin + 1;
        } else {
            *error = QStringLiteral("se esperaba 'texto' o {campo} en: %1").arg(texto.mid(i));
            return {};
        }
    }
    return r;
}

QList<CampoRef> Plantilla::campos() const
{
    QList<CampoRef> r;
    IndiceCampos vistos;
    // Each field enters once, in first-seen order, so its place is its index in r.
    auto agregar = [&](const CampoRef &c) {
        if (vistos.agregar(c, int(r.size())))
            r << c;
    };
    auto deTextos = [&](const QList<Texto> &ts) {
        for (const Texto &t : ts) {
            for (const Pieza &p : t.piezas)
                if (p.tipo == Pieza::Campo)
                    agregar(p.campo);
            if (t.imagen && t.imagen->campoAlineacion)
                agregar(*t.imagen->campoAlineacion);
        }
    };
    for (const Grupo &g : grupos) {
        agregar(g.campo);
        deTextos(g.encabezado);
        deTextos(g.pie);
    }
    for (const Columna &c : columnas)
        agregar(c.campo);
    for (const Ocultar &o : ocultar)
        agregar(o.campo);
    for (const CampoRef &c : sumas)
        agregar(c);
    deTextos(tituloReporte);
    deTextos(encabezado);
    deTextos(resumen);
    deTextos(pie);
    for (const SubReporte &s : subreportes) {
        // Only fields of the main view or a linked one are taken from subreport titles.
        for (const Texto &t : s.titulo)
            for (const Pieza &p : t.piezas)
                if (p.tipo == Pieza::Campo && esVistaPrincipal(p.campo.vista))
                    agregar(p.campo);
        // The condition is compiled only so the callback sees each view and column it names; the
        // callback returns a placeholder and the compiled result is discarded.
        compilarFormula(s.condicion, [&](const QString &v, const QString &c) {
            if (esVistaPrincipal(v) && v.compare(s.vista, Qt::CaseInsensitive) != 0)
                agregar(CampoRef { v, c });
            return QStringLiteral("1");
        });
    }
    return r;
}

// Views compare case-insensitively against the main view and every linked view.
bool Plantilla::esVistaPrincipal(const QString &v) const
{
    if (v.compare(vista, Qt::CaseInsensitive) == 0)
        return true;
    for (const Enlace &e : enlaces)
        if (v.compare(e.vista, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QList<CampoRef> SubReporte::campos() const
{
    QList<CampoRef> r;
    IndiceCampos vistos;
    // Only the columns are gathered, each field once.
    for (const Columna &c : columnas)
        if (vistos.agregar(c.campo, int(r.size())))
            r << c.campo;
    return r;
}

Plantilla leerPlantilla(const QString &texto, const QString &archivo, Presupuesto &p)
{
    return Lector(archivo, p).leer(texto);
}

Plantilla leerPlantilla(const QString &texto, const QString &archivo)
{
    // A fresh budget for callers that bring none.
    Presupuesto p;
    return leerPlantilla(texto, archivo, p);
}

QString desdeUtf8ConMarca(QByteArrayView utf8)
{
    // Stateless, with a leading byte-order mark kept as a character, so a block after the first
    // keeps a U+FEFF at its start instead of dropping it.
    QStringDecoder d(QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return d.decode(utf8);
}

QString leerTextoPlantilla(const QString &ruta)
{
    QFile f;
    if (!rt::openRegularFile(f, ruta))
        throw ErrorVB(
            rt::err::FileNotFound, QStringLiteral("No se encontró el reporte: ") + ruta, kFuente);
    // A QChar takes two bytes, so the limit in UTF-16 units is half of kEnMemoria.
    constexpr qsizetype kUnidades = qsizetype(kEnMemoria / 2);
    constexpr qint64 kBloque = qint64(1) << 20;
    QString texto;
    // A byte gives one UTF-16 unit at most: the text never grows past its reserve.
    texto.reserve(qsizetype(std::min<qint64>(f.size(), kUnidades + kBloque + 4)));
    QByteArray bloque;
    bool inicio = true; // nothing decoded yet
    for (;;) {
        const QByteArray leido = f.read(kBloque);
        // Read errors throw; an empty read with no error marks the end of the file.
        if (f.error() != QFileDevice::NoError)
            throw ErrorVB(
                rt::err::DeviceIO, QStringLiteral("No se puede leer el reporte: ") + ruta, kFuente);
        bloque += leido;
        // Decoded up to the last whole character; its bytes after it wait for the next block.
        // Only the file's start drops a byte-order mark, as decoding the whole file does (a
        // stateful decoder would keep it too, but it loses the byte after a malformed sequence
        // that a block ends in).
        const qsizetype corte = leido.isEmpty() ? bloque.size() : finCaracteres(bloque);
        const QByteArrayView parte = QByteArrayView(bloque).first(corte);
        // fromUtf8 drops a byte-order mark at the very start of the file only.
        texto += inicio ? QString::fromUtf8(parte) : desdeUtf8ConMarca(parte);
        // Stays true while nothing has been decoded yet, as when the first block is only part of a
        // character.
        inicio = inicio && corte == 0;
        bloque.remove(0, corte);
        // Checked after each block, so the text can pass the limit by at most one block before
        // pasaDeEnMemoria is called.
        if (texto.size() > kUnidades)
            pasaDeEnMemoria(QStringLiteral("su plantilla pasa"), ruta);
        if (leido.isEmpty())
            return texto;
    }
}

Plantilla leerArchivoPlantilla(const QString &ruta)
{
    // Errors name only the file, not its whole path.
    return leerPlantilla(leerTextoPlantilla(ruta), QFileInfo(ruta).fileName());
}

} // namespace MotorRep
