/*
 * Turns a report's template into SQL over ADO and reads the result into a Documento. conectar
 * splits the connection text into pairs and asks the registered finder before it opens an ODBC
 * source. armarConsulta builds one SELECT of quoted names, with a LEFT JOIN per link, the compiled
 * selection formula as WHERE with its bound values, and ORDER BY. LectorDatos runs that query and
 * turns each row into text cells, reading detail sub-reports per main row and the others once at
 * the end. Build it, then call leer until it returns false.
 */
#include "outside/motorrep/datos.h"

#include "outside/motorrep/reporte.h"
#include "platform/ado/ado.h"
#include "platform/runtime/errorvb.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace MotorRep {

namespace detail {
BuscadorConexion &buscadorConexion();
}

namespace {

const QString kFuente = QStringLiteral("MotorRep.Reporte");

// A name of letters, digits and "_", which may hold blanks and "-" inside ("NUMERO ASIENTO",
// "DEBE-HABER"); it always goes quoted into the statement.
bool nombreValido(const QString &n)
{
    // Static, so it is compiled once. The first character must be a letter or "_" and the last may
    // not be a blank or "-": "DEBE-HABER" and a lone "A" match (the group is optional), "A-" does
    // not.
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z_]([A-Za-z0-9_ \\-]*[A-Za-z0-9_])?$"));
    return re.match(n).hasMatch();
}

QString identificador(const QString &n)
{
    // The pattern admits no double quote, so a name that passes cannot close the quotes it is
    // wrapped in; any other name stops the whole statement with kErrorFormula.
    if (!nombreValido(n))
        throw ErrorVB(
            kErrorFormula, QStringLiteral("Nombre incorrecto en el reporte: %1").arg(n), kFuente);
    return u'"' + n + u'"';
}

// Key/value pairs of "DSN=x; UID=y; PWD=z" (keys lower case).
QMap<QString, QString> pares(const QString &texto)
{
    QMap<QString, QString> r;
    // Empty segments are skipped, a segment with no "=" or starting with it is ignored, a repeated
    // key keeps its last value, and a value keeps any later "=" ("PWD=a=b" gives "a=b").
    for (const QString &p : texto.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype i = p.indexOf(u'=');
        if (i > 0)
            r[p.left(i).trimmed().toLower()] = p.mid(i + 1).trimmed();
    }
    return r;
}

// Every ADO type not listed here, strings and binaries among them, is Texto.
TipoDato tipoDe(long t)
{
    switch (t) {
    case ado::adSmallInt:
    case ado::adInteger:
    case ado::adSingle:
    case ado::adDouble:
    case ado::adCurrency:
    case ado::adBoolean:
    case ado::adDecimal:
    case ado::adTinyInt:
    case ado::adUnsignedTinyInt:
    case ado::adUnsignedSmallInt:
    case ado::adUnsignedInt:
    case ado::adBigInt:
    case ado::adUnsignedBigInt:
    case ado::adNumeric:
        return TipoDato::Numero;
    case ado::adDate:
    case ado::adDBDate:
    case ado::adDBTimeStamp:
        return TipoDato::Fecha;
    default:
        return TipoDato::Texto;
    }
}

// The text a value is kept as in a row. Dates use the fixed "yyyy-MM-dd HH:mm:ss" that
// literalFormula and formatear parse back, decimals get a point instead of a comma, and a picture
// that agregar refuses (negative index) leaves the cell empty.
QString celda(const rt::Variant &v, TablaImagenes &imagenes)
{
    switch (v.type()) {
    case rt::VarType::Bytes: {
        // A binary column holds pictures: the cell refers to the picture kept once.
        const int i = imagenes.agregar(v.toBytes());
        return i >= 0 ? referenciaImagen(i) : QString();
    }
    case rt::VarType::Empty:
    case rt::VarType::Null:
        return {};
    case rt::VarType::Date:
        return v.toDate().toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case rt::VarType::Boolean:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case rt::VarType::Decimal:
        return v.toString().replace(u',', u'.');
    case rt::VarType::String: {
        QString s = v.toString();
        qsizetype n = s.size();
        // Only trailing blanks go; leading ones stay.
        while (n > 0 && s[n - 1] == u' ')
            --n;
        s.truncate(n);
        return s;
    }
    default:
        if (v.isNumber()) {
            if (v.type() == rt::VarType::Single || v.type() == rt::VarType::Double
                || v.type() == rt::VarType::Currency)
                return QString::number(v.toDouble(), 'g', 15);
            // Every other number is written as an integer.
            return QString::number(v.toLongLong());
        }
        return v.toString();
    }
}

// A value of a main row written as a formula literal.
QString literalFormula(const QString &v, TipoDato tipo)
{
    // Whole numbers below 1e15 lose their decimals ("3.0" gives "3"); others get nine decimals
    // with trailing zeros chopped ("12.50" gives "12.500000000", then "12.5"). A Numero cell that
    // does not parse falls through to a quoted text.
    if (tipo == TipoDato::Numero && !v.isEmpty()) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok && std::isfinite(d)) {
            if (d == std::floor(d) && std::abs(d) < 1e15)
                return QString::number(qint64(d));
            QString t = QString::number(d, 'f', 9);
            while (t.endsWith(u'0'))
                t.chop(1);
            return t;
        }
    }
    if (tipo == TipoDato::Fecha && !v.isEmpty()) {
        const QDateTime t = QDateTime::fromString(v, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // A date that does not parse in the cell format falls through to a quoted text.
        if (t.isValid())
            return QStringLiteral("DateTime(%1,%2,%3,%4,%5,%6)")
                .arg(t.date().year())
                .arg(t.date().month())
                .arg(t.date().day())
                .arg(t.time().hour())
                .arg(t.time().minute())
                .arg(t.time().second());
    }
    // Any other value is quoted with its apostrophes doubled: O'Neil gives 'O''Neil'. An empty
    // cell gives ''.
    return u'\'' + QString(v).replace(u'\'', QStringLiteral("''")) + u'\'';
}

} // namespace

std::shared_ptr<ado::Connection> conectar(const QString &conexion)
{
    const QMap<QString, QString> p = pares(conexion);
    const QString base = p.value(QStringLiteral("dsn"));
    // The finder is asked first, even with an empty DSN; only when it has no connection is an
    // empty DSN an error.
    if (const BuscadorConexion &b = detail::buscadorConexion()) {
        if (auto c = b(base))
            return c;
    }
    if (base.isEmpty())
        throw ErrorVB(-2147467259,
            QStringLiteral("El reporte no tiene conexión con una base de datos"), kFuente);
    auto c = ado::Connection::create();
    const QString clave = p.value(QStringLiteral("pwd"));
    try {
        // `base` holds no ";" (the pairs are split at it): it cannot add an attribute.
        c->Open(
            QStringLiteral("Provider=MSDASQL;DSN=") + base, p.value(QStringLiteral("uid")), clave);
    } catch (const ErrorVB &e) {
        // The error keeps its number; its text is rebuilt with every occurrence of the password
        // masked.
        QString d = e.description;
        if (!clave.isEmpty())
            d.replace(clave, QStringLiteral("****"));
        throw ErrorVB(
            e.number, QStringLiteral("No se pudo conectar con %1: %2").arg(base, d), kFuente);
    }
    return c;
}

QString expresionCampo(const Plantilla &p, const QString &vista, const QString &columna)
{
    // The view is matched without case against the main view and every link's view.
    bool conocida = vista.compare(p.vista, Qt::CaseInsensitive) == 0;
    for (const Enlace &e : p.enlaces)
        conocida = conocida || vista.compare(e.vista, Qt::CaseInsensitive) == 0;
    if (!conocida)
        throw ErrorVB(kErrorFormula,
            QStringLiteral("El campo {%1.%2} no es de las vistas del reporte").arg(vista, columna),
            kFuente);
    return identificador(vista) + u'.' + identificador(columna);
}

CondicionSql armarConsulta(const Plantilla &p, const QList<CampoRef> &campos,
    const QString &formula, const QStringList &orden)
{
    // One resolver for columns, join conditions, the WHERE and the order, so every field in the
    // statement passes the same check.
    const ResolverCampo campo
        = [&p](const QString &v, const QString &c) { return expresionCampo(p, v, c); };
    CondicionSql r;
    QStringList columnas;
    for (const CampoRef &c : campos)
        columnas << campo(c.vista, c.columna);
    // With no fields the statement still has a column list.
    if (columnas.isEmpty())
        columnas << QStringLiteral("1");
    r.sql = QStringLiteral("SELECT ") + columnas.join(QStringLiteral(", "))
        + QStringLiteral(" FROM ") + identificador(p.vista);
    for (const Enlace &e : p.enlaces) {
        const CondicionSql on = compilarFormula(e.condicion, campo);
        if (on.sql.isEmpty())
            throw ErrorVB(
                kErrorFormula, QStringLiteral("Enlace sin condición: ") + e.vista, kFuente);
        r.sql += QStringLiteral(" LEFT JOIN ")
            + (e.tabla.isEmpty() ? QString() : identificador(e.tabla) + QStringLiteral(" AS "))
            + identificador(e.vista) + QStringLiteral(" ON ") + on.sql;
        // Join values are appended before the WHERE's values, in the order their conditions appear
        // in the statement.
        r.valores += on.valores;
    }
    const CondicionSql donde = compilarFormula(formula, campo);
    if (!donde.sql.isEmpty()) {
        r.sql += QStringLiteral(" WHERE ") + donde.sql;
        r.valores += donde.valores;
    }
    QStringList por;
    for (const Grupo &g : p.grupos)
        por << campo(g.campo.vista, g.campo.columna);
    for (QString o : orden) {
        o = o.trimmed();
        if (o.isEmpty())
            continue;
        // "-" sorts descending; "+" or no sign ascending. The sign is stripped and the rest must
        // read as one field.
        const bool desc = o.startsWith(u'-');
        if (o.startsWith(u'-') || o.startsWith(u'+'))
            o = o.mid(1).trimmed();
        CampoRef c;
        if (!leerCampo(o, &c))
            throw ErrorVB(
                kErrorFormula, QStringLiteral("Campo de orden incorrecto: ") + o, kFuente);
        por << campo(c.vista, c.columna) + (desc ? QStringLiteral(" DESC") : QString());
    }
    for (const Orden &o : p.orden)
        por << campo(o.campo.vista, o.campo.columna)
                + (o.descendente ? QStringLiteral(" DESC") : QString());
    if (!por.isEmpty())
        r.sql += QStringLiteral(" ORDER BY ") + por.join(QStringLiteral(", "));
    return r;
}

QString condicionSubreporte(const Documento &doc, const SubReporte &sub, int fila)
{
    const QString &f = sub.condicion;
    // The main cells its fields stand for are copied into it as many times as it names them:
    // charged to the budget first.
    Presupuesto p(doc.memoria());
    // `literal` flips at each apostrophe that is copied, so a "{" inside a quoted text is copied
    // as it is.
    QString r;
    bool literal = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const qsizetype fin = !literal && f[i] == u'{' ? f.indexOf(u'}', i) : -1;
        CampoRef c;
        // Copied verbatim: a "{" with no "}", a text that is no field, a field of the sub-report's
        // own view, or one that is not of the main views.
        if (fin < 0 || !leerCampo(f.mid(i, fin - i + 1), &c)
            || c.vista.compare(sub.vista, Qt::CaseInsensitive) == 0
            || !doc.plantilla.esVistaPrincipal(c.vista)) {
            literal = literal != (f[i] == u'\'');
            r += f[i];
            continue;
        }
        // An unknown field (k < 0) or no row (fila -1) gives an empty cell, and with type Texto
        // the literal ''.
        const int k = doc.indice(c);
        const QByteArrayView celda
            = k >= 0 && fila >= 0 ? doc.filas.celda(fila, k) : QByteArrayView();
        p.cargar(quint64(celda.size()), coste::kCondicion);
        r += literalFormula(QString::fromUtf8(celda), doc.tipos.value(k, TipoDato::Texto));
        // Skips to the "}"; the loop's increment moves past it.
        i = fin;
    }
    return r;
}

LectorDatos::LectorDatos(
    std::shared_ptr<ado::Connection> conexion, const CondicionSql &consulta, Documento &doc)
    : m_conexion(std::move(conexion))
    , m_doc(doc)
{
    // Types are taken by position; columns past the recordset's count stay Texto.
    m_rs = m_conexion->ExecuteBound(consulta.sql, consulta.valores);
    m_doc.tipos.clear();
    const auto &campos = m_rs->Fields();
    for (int i = 0; i < m_doc.campos.size(); ++i)
        m_doc.tipos << (i < campos->Count() ? tipoDe(campos->Item(i)->Type()) : TipoDato::Texto);
    m_doc.subreportes.clear();
    // One entry per template sub-report, all Texto until its first instance is read.
    for (const SubReporte &s : m_doc.plantilla.subreportes) {
        DatosSubreporte d;
        d.campos = s.campos();
        for (qsizetype i = 0; i < d.campos.size(); ++i)
            d.tipos << TipoDato::Texto;
        m_doc.subreportes.push_back(std::move(d));
    }
    m_subs.resize(m_doc.subreportes.size());
    // A closed or empty result ends reading at once, so the non-detail sub-reports are still read.
    m_fin = m_rs->State() != ado::adStateOpen || m_rs->Eof();
    if (m_fin)
        terminar();
}

LectorDatos::~LectorDatos() = default;

bool LectorDatos::leer(int maximo)
{
    const int n = m_doc.campos.size();
    const auto &campos = m_rs->Fields();
    const auto &subs = m_doc.plantilla.subreportes;
    QStringList fila;
    // A detail sub-report is read right after its main row is added, so it gets that row's index.
    for (int k = 0; k < maximo && !m_fin; ++k) {
        fila.clear();
        for (int i = 0; i < n; ++i)
            fila << celda(campos->Item(i)->Value(), m_doc.imagenes);
        m_doc.filas.agregar(fila);
        for (int s = 0; s < subs.size(); ++s)
            if (subs[s].detalle)
                leerSubreporte(s, m_doc.filas.size() - 1);
        m_rs->MoveNext();
        m_fin = m_rs->Eof();
    }
    if (m_fin)
        terminar();
    return !m_fin;
}

// Each non-detail sub-report is read once, its condition taking the values of the last main row
// (-1 when there are none).
void LectorDatos::terminar()
{
    const auto &subs = m_doc.plantilla.subreportes;
    for (int s = 0; s < subs.size(); ++s)
        if (!subs[s].detalle)
            leerSubreporte(s, m_doc.filas.size() - 1);
}

// One instance of sub-report `k` for main row `fila`; rows with the same condition as the row
// before share its instance.
void LectorDatos::leerSubreporte(int k, int fila)
{
    const SubReporte &def = m_doc.plantilla.subreportes[k];
    DatosSubreporte &d = m_doc.subreportes[size_t(k)];
    Sub &estado = m_subs[size_t(k)];
    // The key is the condition with the row's values in it. When two consecutive rows give the
    // same key, the second reuses the first's range with no query: rows 0 and 1 of one customer
    // both get desde 0 and hasta 3.
    const QString clave = condicionSubreporte(m_doc, def, fila);
    if (!estado.leido || clave != estado.clave) {
        // Only the sub-report's own view is admitted here; main-view fields were already turned
        // into literals.
        const ResolverCampo campo = [&def](const QString &v, const QString &c) {
            if (v.compare(def.vista, Qt::CaseInsensitive) != 0)
                throw ErrorVB(kErrorFormula,
                    QStringLiteral("El campo {%1.%2} no es del subreporte %3")
                        .arg(v, c, def.nombre),
                    kFuente);
            return identificador(v) + u'.' + identificador(c);
        };
        QStringList columnas, por;
        for (const CampoRef &c : d.campos)
            columnas << campo(c.vista, c.columna);
        for (const Orden &o : def.orden)
            por << campo(o.campo.vista, o.campo.columna)
                    + (o.descendente ? QStringLiteral(" DESC") : QString());
        const CondicionSql donde = compilarFormula(clave, campo);
        QString sql = QStringLiteral("SELECT ") + columnas.join(QStringLiteral(", "))
            + QStringLiteral(" FROM ") + identificador(def.vista);
        if (!donde.sql.isEmpty())
            sql += QStringLiteral(" WHERE ") + donde.sql;
        if (!por.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + por.join(QStringLiteral(", "));
        auto rs = m_conexion->ExecuteBound(sql, donde.valores);
        const auto &campos = rs->Fields();
        const int n = int(d.campos.size());
        // Column types come from the first query only.
        if (!estado.leido)
            for (int i = 0; i < n && i < campos->Count(); ++i)
                d.tipos[i] = tipoDe(campos->Item(i)->Type());
        // The new range starts at the rows already held and ends, once its rows are appended, at
        // the new count.
        estado = Sub { clave, quint32(d.filas.size()), 0, true };
        QStringList celdas;
        while (rs->State() == ado::adStateOpen && !rs->Eof()) {
            celdas.clear();
            for (int i = 0; i < n; ++i)
                celdas << celda(campos->Item(i)->Value(), m_doc.imagenes);
            d.filas.agregar(celdas);
            rs->MoveNext();
        }
        estado.hasta = quint32(d.filas.size());
    }
    // One pair per call, so a detail sub-report holds one range per main row.
    d.desde.push_back(estado.desde);
    d.hasta.push_back(estado.hasta);
}

void cargarImagenesArchivo(Documento &doc, const QString &carpeta)
{
    const Plantilla &p = doc.plantilla;
    // Title, header, summary and footer bands, then each group's header and footer.
    QList<const QList<Texto> *> bandas { &p.tituloReporte, &p.encabezado, &p.resumen, &p.pie };
    for (const Grupo &g : p.grupos)
        bandas << &g.encabezado << &g.pie;
    for (const QList<Texto> *banda : bandas)
        for (const Texto &t : *banda) {
            const QString ruta = rutaImagen(doc, t);
            // A path already in `archivos` is not read again, so each distinct path is loaded
            // once.
            if (ruta.isEmpty() || doc.imagenes.archivos.contains(ruta))
                continue;
            // The key stays the path as written; a relative path is resolved against `carpeta`
            // only when one is given.
            const QString completa = QFileInfo(ruta).isRelative() && !carpeta.isEmpty()
                ? QDir(carpeta).filePath(ruta)
                : ruta;
            doc.imagenes.archivos.insert(ruta, doc.imagenes.agregar(leerArchivoImagen(completa)));
        }
}

QString rutaImagen(const Documento &doc, const Texto &t)
{
    if (!t.imagen)
        return {};
    QString r;
    for (const Pieza &pz : t.piezas) {
        // Any piece that is neither a literal nor a formula makes the source no path.
        if (pz.tipo != Pieza::Literal && pz.tipo != Pieza::Formula)
            return {};
        // A formula's value comes from the document's own formulas first, else from the
        // template's.
        const QString &v = pz.tipo == Pieza::Literal ? pz.texto
            : doc.formulas.contains(pz.texto)        ? doc.formulas[pz.texto]
                                                     : doc.plantilla.formulas[pz.texto];
        // A text this long, blanks and all, names no file: it is not made.
        if (v.size() > kTextoMaximo - r.size())
            return {};
        r += v;
    }
    return r.trimmed();
}

void leerTodo(
    const QString &conexion, const QStringList &orden, const QString &formula, Documento &doc)
{
    // The query's columns are the document's fields, as LectorDatos needs; rows are then read 4096
    // at a time until none are left.
    const CondicionSql c = armarConsulta(doc.plantilla, doc.campos, formula, orden);
    LectorDatos lector(conectar(conexion), c, doc);
    while (lector.leer(4096)) { }
}

} // namespace MotorRep
