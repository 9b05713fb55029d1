#include "outside/motorrep/documento.h"

#include "outside/motorrep/compresion.h"
#include "outside/motorrep/lectura.h"
#include "outside/motorrep/texto_rtf.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/regional.h"
#include "platform/runtime/regular_file.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

namespace MotorRep {

namespace {

constexpr char kSeparador = '\x1f';
// What a cell's own U+001F is kept as: U+FFFD in UTF-8.
constexpr char kEnLugarDelSeparador[] = "\xEF\xBF\xBD";
const QByteArray kMagia = QByteArrayLiteral("MOTORREP-GUARDADO\n");
constexpr quint32 kVersion = 3; // 2: sub-report rows after the main rows; 3: the pictures
const QString kFuente = QStringLiteral("MotorRep.Reporte");
// After the mark, the body's length (4 bytes, big-endian; at most 0xFFFFFFFF) and the body as
// one zlib stream: what qCompress writes.
constexpr qint64 kCabecera = 4;
constexpr int kNivel = 6;
constexpr int kNivelImagenes = 0;
// Rows are written and read this many bytes at a time.
constexpr int kBloqueFilas = 256 * 1024;
// A long cell is gone through this many bytes at a time (Filas::separador, porBloques).
constexpr qsizetype kBloqueLectura = qsizetype(1) << 20;

// Whether `cabecera`, the body's length as the file gives it, is that of a body of `cuerpo`
// bytes: the length, or 0xFFFFFFFF from 4 GiB on (as this program writes it), or the length's
// low 32 bits (as qCompress wrote a larger body into the reports saved before).
bool largoCierto(quint32 cabecera, quint64 cuerpo)
{
    return quint32(cuerpo) == cabecera || (cabecera == kLargoNulo && cuerpo >= kLargoNulo);
}

// A regional sign in UTF-8: its length in `b` (at most 4 bytes).
int signo(QChar c, char *b)
{
    if (c.unicode() < 0x80) {
        b[0] = char(c.unicode());
        return 1;
    }
    const QByteArray u = QString(c).toUtf8().left(4);
    std::memcpy(b, u.constData(), size_t(u.size()));
    return int(u.size());
}

// A number by a "#,##0.00"-like pattern appended to `s`: the decimals after the point, groups
// when it has a comma, the regional signs; no minus sign on a value that shows as zero.
void agregarNumero(QByteArray &s, double v, const QString &formato)
{
    if (!std::isfinite(v)) { // "inf", "-inf", "nan": no pattern shows one
        s += QByteArray::number(v);
        return;
    }
    const qsizetype punto = formato.indexOf(u'.');
    const int decimales = punto < 0 ? 0 : int(formato.size() - punto - 1);
    const bool miles = formato.contains(u',');
    char buf[400];
    const auto fin
        = std::to_chars(buf, buf + sizeof buf, std::abs(v), std::chars_format::fixed, decimales);
    if (fin.ec != std::errc()) {
        s += QByteArray::number(v);
        return;
    }
    const std::string_view t(buf, size_t(fin.ptr - buf));
    const size_t p = decimales > 0 ? t.find('.') : t.size();
    const std::string_view entera = t.substr(0, p);
    const std::string_view frac = p < t.size() ? t.substr(p + 1) : std::string_view();
    const rt::RegionalSettings &r = rt::regional();
    char grupo[4], decimal[4];
    const int nGrupo = signo(r.groupSign, grupo), nDecimal = signo(r.decimalSign, decimal);
    // Every digit with a group sign before it at most, the minus and the decimal sign.
    char out[sizeof buf * 5 + 8];
    char *o = out;
    if (v < 0 && t.find_first_not_of("0.") != std::string_view::npos)
        *o++ = '-';
    for (size_t i = 0; i < entera.size(); ++i) {
        if (miles && i > 0 && (entera.size() - i) % 3 == 0)
            o = std::copy_n(grupo, nGrupo, o);
        *o++ = entera[i];
    }
    if (decimales > 0) {
        o = std::copy_n(decimal, nDecimal, o);
        o = std::copy(frac.begin(), frac.end(), o);
    }
    s.append(out, o - out);
}

QByteArray numero(double v, const QString &formato)
{
    QByteArray s;
    agregarNumero(s, v, formato);
    return s;
}

// A number pattern: only "#", "0", the comma and the point.
bool esPatronNumerico(const QString &formato)
{
    for (const QChar c : formato)
        if (c != u'#' && c != u'0' && c != u',' && c != u'.')
            return false;
    return !formato.isEmpty();
}

// A text that holds a plain number in the regional form ("1210,50", "-3": digits and at most
// one decimal sign, no group signs): its value.
std::optional<double> numeroRegional(const QString &texto)
{
    const QChar decimal = rt::regional().decimalSign;
    QByteArray c;
    int enteros = 0, decimales = 0;
    bool conDecimales = false;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t ch = texto[i].unicode();
        if (ch >= u'0' && ch <= u'9') {
            c += char(ch);
            ++(conDecimales ? decimales : enteros);
        } else if (ch == u'-' && i == 0) {
            c += '-';
        } else if (ch == decimal && enteros > 0 && !conDecimales) {
            c += '.';
            conDecimales = true;
        } else {
            return std::nullopt;
        }
    }
    double v = 0;
    if (enteros == 0 || (conDecimales && decimales == 0)
        || std::from_chars(c.constData(), c.constData() + c.size(), v).ec != std::errc())
        return std::nullopt;
    return v;
}

QStringList textosCampos(const QList<CampoRef> &campos)
{
    QStringList r;
    for (const CampoRef &c : campos)
        r << c.vista + u'.' + c.columna;
    return r;
}

void leerCampos(const QStringList &textos, const QStringList &tipos, QList<CampoRef> &campos,
    QList<TipoDato> &tiposDato)
{
    for (int i = 0; i < textos.size(); ++i) {
        const qsizetype p = textos[i].indexOf(u'.');
        campos << CampoRef { textos[i].left(p), textos[i].mid(p + 1) };
        tiposDato << TipoDato(tipos[i].isEmpty() ? 't' : tipos[i][0].toLatin1());
    }
}

} // namespace

namespace {
qsizetype g_umbralArchivo = qsizetype(1) << 20;
}

void Filas::setUmbralArchivo(qsizetype bytes)
{
    g_umbralArchivo = bytes;
}

void Filas::agregar(const QStringList &celdas)
{
    m_fila.clear();
    for (qsizetype i = 0; i < celdas.size(); ++i) {
        if (i > 0)
            m_fila += kSeparador;
        const qsizetype desde = m_fila.size();
        m_fila += celdas[i].toUtf8();
        // A text that holds the separator would split its cell and shift the row's later ones:
        // the character goes in as U+FFFD. Only the bytes are looked at, nothing is copied,
        // unless it is there.
        if (std::memchr(m_fila.constData() + desde, kSeparador, size_t(m_fila.size() - desde))) {
            const QByteArray celda = m_fila.sliced(desde).replace(kSeparador, kEnLugarDelSeparador);
            m_fila.truncate(desde);
            m_fila += celda;
        }
    }
    const quint64 desde = largo();
    if (desde + quint64(m_fila.size()) > std::numeric_limits<quint32>::max())
        throw ErrorVB(rt::err::Overflow,
            QStringLiteral("El reporte tiene demasiados datos (más de 4 GB)"), kFuente);
    if (!m_archivo && m_datos.size() + m_fila.size() > g_umbralArchivo) {
        auto archivo = std::make_shared<AlmacenFilas>();
        archivo->agregar(m_datos.constData(), size_t(m_datos.size()));
        m_archivo = std::move(archivo);
        m_datos = QByteArray();
    }
    if (m_archivo && m_archivo.use_count() > 1) {
        // A copy shares the file: it gets its own before it grows.
        auto propio = std::make_shared<AlmacenFilas>();
        propio->agregar(m_archivo->datos(), size_t(desde));
        m_archivo = std::move(propio);
    }
    // The row counts once its bytes are kept: a failed write leaves the rows as they were.
    if (m_inicios.size() == m_inicios.capacity())
        m_inicios.reserve(std::max<size_t>(16, m_inicios.size() * 2));
    if (m_archivo)
        m_archivo->agregar(m_fila.constData(), size_t(m_fila.size()));
    else
        m_datos += m_fila;
    m_inicios.push_back(quint32(desde));
}

std::pair<const char *, const char *> Filas::extremos(int i) const
{
    const quint32 desde = m_inicios[size_t(i)];
    const quint64 hasta = size_t(i) + 1 < m_inicios.size() ? m_inicios[size_t(i) + 1] : largo();
    if (m_archivo)
        m_archivo->leyendo(desde);
    return { base() + desde, base() + hasta };
}

void Filas::leyendo(const char *p) const
{
    if (m_archivo && p >= base() && quint64(p - base()) < largo())
        m_archivo->leyendo(quint64(p - base()));
}

const char *Filas::separador(const char *p, const char *fin) const
{
    // A long cell in the file is gone through a block at a time, its pages handed back.
    while (m_archivo && fin - p > kBloqueLectura) {
        leyendo(p);
        if (const void *q = std::memchr(p, kSeparador, size_t(kBloqueLectura)))
            return static_cast<const char *>(q);
        p += kBloqueLectura;
    }
    return static_cast<const char *>(std::memchr(p, kSeparador, size_t(fin - p)));
}

QByteArrayView Filas::bloque(QByteArrayView bytes) const
{
    if (bytes.size() <= kBloqueLectura)
        return bytes;
    leyendo(bytes.data());
    return inicioUtf8(bytes, kBloqueLectura);
}

QStringList Filas::fila(int i) const
{
    const auto [p, fin] = extremos(i);
    return QString::fromUtf8(p, fin - p).split(QChar(kSeparador));
}

QByteArrayView Filas::celda(int i, int columna) const
{
    return celda(i, columna, std::numeric_limits<qsizetype>::max());
}

Filas::Cortes &Filas::cortes(int i, int columna, const char *p, const char *fin) const
{
    Cortes *c = &m_cortes[m_ultimoCorte];
    if (c->fila != i) {
        m_ultimoCorte = 1 - m_ultimoCorte;
        c = &m_cortes[m_ultimoCorte];
        if (c->fila != i)
            *c = Cortes { i, { 0 }, false };
    }
    while (!c->completa && c->inicios.size() <= size_t(columna)) {
        if (const char *q = separador(p + c->inicios.back(), fin))
            c->inicios.push_back(quint32(q + 1 - p));
        else
            c->completa = true;
    }
    return *c;
}

void Filas::olvidarCortes() const
{
    m_cortes[0] = m_cortes[1] = Cortes();
}

QByteArrayView Filas::celda(int i, int columna, qsizetype maximo) const
{
    if (columna < 0)
        return {};
    const auto [p, fin] = extremos(i);
    Cortes &c = cortes(i, columna, p, fin);
    const size_t k = size_t(columna);
    if (k >= c.inicios.size())
        return {};
    const char *desde = p + c.inicios[k];
    const char *hasta = fin;
    if (k + 1 < c.inicios.size()) {
        hasta = p + c.inicios[k + 1] - 1;
    } else if (!c.completa) {
        // Its end not found yet: looked for no further than `maximo`.
        const char *limite = fin - desde > maximo ? desde + maximo : fin;
        if (const char *q = separador(desde, limite)) {
            c.inicios.push_back(quint32(q + 1 - p));
            hasta = q;
        } else {
            c.completa = limite == fin;
            hasta = limite;
        }
    }
    return QByteArrayView(desde, std::min<qsizetype>(hasta - desde, maximo));
}

void Filas::limpiar()
{
    olvidarCortes();
    m_datos.clear();
    m_archivo.reset();
    m_inicios.clear();
}

void Filas::escribir(QDataStream &s) const
{
    const Libre libre(s);
    const quint64 total = quint64(m_inicios.size()) * 4 + largo();
    if (total >= kLargoNulo)
        throw ErrorVB(rt::err::Overflow,
            QStringLiteral("El reporte tiene demasiados datos (más de 4 GB)"), kFuente);
    s << quint32(total);
    QByteArray bloque;
    for (size_t i = 0; i < m_inicios.size();) {
        const size_t n = std::min(m_inicios.size() - i, size_t(kBloqueFilas / 4));
        bloque.resize(qsizetype(n) * 4);
        for (size_t k = 0; k < n; ++k)
            qToBigEndian(m_inicios[i + k], bloque.data() + k * 4);
        s.writeRawData(bloque.constData(), int(bloque.size()));
        i += n;
    }
    for (quint64 hecho = 0; hecho < largo();) {
        const int n = int(std::min<quint64>(largo() - hecho, kBloqueFilas));
        if (m_archivo)
            m_archivo->leyendo(hecho);
        s.writeRawData(base() + hecho, n);
        hecho += quint64(n);
    }
}

bool Filas::leer(QDataStream &s, int cantidad, Presupuesto &p)
{
    limpiar();
    const Libre libre(s);
    quint32 total = 0;
    s >> total;
    if (total == kLargoNulo) // a null byte array: no rows
        total = 0;
    if (s.status() != QDataStream::Ok || cantidad < 0 || quint64(cantidad) * 4 > total)
        return false;
    p.cargar(quint64(cantidad), coste::kInicioFila);
    m_inicios.reserve(size_t(cantidad));
    const quint32 datos = total - quint32(cantidad) * 4;
    // The starts a block at a time: they take the memory of those that come.
    QByteArray bloque(kBloqueFilas, Qt::Uninitialized);
    quint32 previo = 0;
    for (int i = 0; i < cantidad;) {
        const int n = std::min(cantidad - i, kBloqueFilas / 4);
        if (s.readRawData(bloque.data(), n * 4) != n * 4)
            return false;
        for (int k = 0; k < n; ++k) {
            const quint32 v = qFromBigEndian<quint32>(bloque.constData() + k * 4);
            if (v < previo || v > datos)
                return false;
            m_inicios.push_back(v);
            previo = v;
        }
        i += n;
    }
    if (qsizetype(datos) <= g_umbralArchivo) {
        m_datos.resize(qsizetype(datos));
        return s.readRawData(m_datos.data(), int(datos)) == int(datos);
    }
    m_archivo = std::make_shared<AlmacenFilas>();
    return m_archivo->agregarDesde(s, datos);
}

quint64 Documento::memoria() const
{
    quint64 m = plantilla.memoria + quint64(formulas.size()) * coste::kEntradaMapa
        + quint64(campos.size()) * coste::kCampo + quint64(filas.size()) * coste::kInicioFila;
    for (const DatosSubreporte &sub : subreportes)
        m += quint64(sub.campos.size()) * coste::kCampo
            + quint64(sub.filas.size()) * coste::kInicioFila
            + quint64(sub.instancias()) * coste::kRango;
    return m + imagenes.memoria();
}

int Documento::indice(const CampoRef &c) const
{
    // The index holds a copy of the list it was built from: any change to `campos` detaches
    // the list from it, so the same data means the same fields.
    if (m_indexados.constData() != campos.constData() || m_indexados.size() != campos.size()) {
        m_indice = IndiceCampos(campos);
        m_indexados = campos;
    }
    return m_indice.buscar(c);
}

QString formatear(const QString &valor, TipoDato tipo, const QString &formato)
{
    if (valor.isEmpty())
        return valor;
    if (tipo == TipoDato::Numero) {
        const std::optional<double> v = numeroCelda(valor.toUtf8());
        if (!v)
            return valor;
        if (formato.isEmpty())
            return QString::number(*v, 'g', 15).replace(u'.', rt::regional().decimalSign);
        return QString::fromUtf8(numero(*v, formato));
    }
    if (tipo == TipoDato::Fecha) {
        const QDateTime dt = QDateTime::fromString(valor, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            return valor;
        QString f = formato.isEmpty() ? QStringLiteral("dd/MM/yyyy") : formato;
        f.replace(QLatin1String("mm"), QLatin1String("MM"))
            .replace(QLatin1String("nn"), QLatin1String("mm"));
        return dt.toString(f);
    }
    const QString t = valor.trimmed();
    if (esRtf(t))
        return textoRtf(t).replace(u'\n', u' ');
    if (esPatronNumerico(formato))
        if (const std::optional<double> v = numeroRegional(t))
            return QString::fromUtf8(numero(*v, formato));
    return t;
}

QByteArray formatearUtf8(QByteArrayView valor, TipoDato tipo, const QString &formato)
{
    if (valor.isEmpty() || (tipo == TipoDato::Texto && formato.isEmpty() && !esRtf(valor))) {
        const QByteArrayView t = valor.trimmed();
        return QByteArray::fromRawData(t.data(), t.size());
    }
    if (valor.size() > kValorMaximo) {
        // No number or date: its text, or the text of as much of its RTF as textoRtf reads.
        const QByteArrayView t = tipo == TipoDato::Texto ? valor.trimmed() : valor;
        if (tipo == TipoDato::Texto && esRtf(t))
            return formatear(QString::fromUtf8(inicioUtf8(t, kRtfBytesLeidos)), tipo, formato)
                .toUtf8();
        return QByteArray::fromRawData(t.data(), t.size());
    }
    if (tipo == TipoDato::Numero && !formato.isEmpty())
        if (const std::optional<double> v = numeroCelda(valor))
            return numero(*v, formato);
    return formatear(QString::fromUtf8(valor), tipo, formato).toUtf8();
}

void formatearUtf8(QByteArrayView valor, TipoDato tipo, const QString &formato, QByteArray &r)
{
    if (tipo == TipoDato::Numero && !formato.isEmpty())
        if (const std::optional<double> v = numeroCelda(valor)) {
            r.resize(0); // keeps the buffer when `r` holds its own
            agregarNumero(r, *v, formato);
            return;
        }
    r = formatearUtf8(valor, tipo, formato);
}

std::optional<double> numeroCelda(QByteArrayView v)
{
    if (v.isEmpty() || v.size() > kValorMaximo)
        return std::nullopt;
    // A digit, or "-" and a digit, first: std::from_chars reads wholly only what toDouble reads,
    // to the same value; what it does not read wholly goes on to toDouble.
    const auto cifra = [&](qsizetype i) { return i < v.size() && v[i] >= '0' && v[i] <= '9'; };
    if (cifra(0) || (v[0] == '-' && cifra(1))) {
        double d = 0;
        const char *fin = v.data() + v.size();
        const auto r = std::from_chars(v.data(), fin, d);
        if (r.ec == std::errc() && r.ptr == fin)
            return d;
    }
    bool ok = false;
    const double d = QString::fromUtf8(v).toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

QByteArrayView inicioUtf8(QByteArrayView utf8, qsizetype maximo)
{
    if (utf8.size() <= maximo)
        return utf8;
    const auto continua = [&](qsizetype i) { return (uchar(utf8[i]) & 0xC0) == 0x80; };
    // A character takes at most three bytes after its first.
    qsizetype n = maximo;
    while (n > 0 && maximo - n < 3 && continua(n))
        --n;
    return utf8.first(n > 0 && !continua(n) ? n : maximo);
}

namespace {

[[noreturn]] void danado(const QString &ruta)
{
    throw ErrorVB(-2147467259, QStringLiteral("El reporte guardado está dañado: ") + ruta, kFuente);
}

// What a saved report's body may hold that stays in memory as it is read (kEnMemoria): the
// rows' and the pictures' bytes go to temporary files, and the rows' starts and the
// sub-reports' ranges are charged to the budget: they do not count.
[[noreturn]] void demasiadoEnMemoria(const QString &ruta)
{
    pasaDeEnMemoria(QStringLiteral("su plantilla, fórmulas y nombres de campos pasan"), ruta);
}

// The instances a sub-report holds: one a main row under the rows, else one.
quint32 instancias(const Documento &d, qsizetype sub)
{
    return d.plantilla.subreportes[sub].detalle ? quint32(d.filas.size()) : 1;
}

// A report opening would refuse for what it holds, not for its file: over the budget, or with
// sub-reports that are not one per template's sub-report with an instance each as it must.
void comprobarGuardable(const Documento &d, const QString &ruta)
{
    Presupuesto().cargar(d.memoria());
    bool completo = d.subreportes.size() <= size_t(d.plantilla.subreportes.size());
    for (size_t k = 0; completo && k < d.subreportes.size(); ++k) {
        const DatosSubreporte &sub = d.subreportes[k];
        completo = sub.desde.size() == instancias(d, qsizetype(k))
            && sub.hasta.size() == sub.desde.size();
    }
    if (!completo)
        throw ErrorVB(rt::err::InvalidCall,
            QStringLiteral("El reporte no está completo y no se puede guardar: ") + ruta, kFuente);
}

QStringList textosTipos(const QList<CampoRef> &campos, const QList<TipoDato> &tipos)
{
    QStringList r;
    for (int i = 0; i < campos.size(); ++i)
        r << QString(QChar(char(tipos.value(i, TipoDato::Texto))));
    return r;
}

void escribirCuerpo(QDataStream &s, const Documento &d, Compresor &z)
{
    s << kVersion << d.textoPlantilla << d.archivoPlantilla << d.formulas << textosCampos(d.campos)
      << textosTipos(d.campos, d.tipos) << d.generado << qint32(d.filas.size());
    d.filas.escribir(s);
    s << qint32(d.subreportes.size());
    for (const DatosSubreporte &sub : d.subreportes) {
        s << textosCampos(sub.campos) << textosTipos(sub.campos, sub.tipos);
        {
            const Libre libre(s);
            s << QList<quint32>(sub.desde.begin(), sub.desde.end())
              << QList<quint32>(sub.hasta.begin(), sub.hasta.end());
        }
        s << qint32(sub.filas.size());
        sub.filas.escribir(s);
    }
    // PNG and JPEG bytes are compressed already: stored as they are, they go many times faster
    // and take no more room.
    z.nivel(kNivelImagenes);
    d.imagenes.escribir(s);
}

// The names of some fields and their types: two lists of one count, charged a field each.
bool leerNombres(QDataStream &s, QStringList &campos, QStringList &tipos, Presupuesto &p)
{
    quint32 n = 0;
    s >> n;
    if (s.status() != QDataStream::Ok)
        return false;
    p.cargar(n, coste::kCampo);
    if (!leerItems(s, campos, n))
        return false;
    quint32 m = 0;
    s >> m;
    return s.status() == QDataStream::Ok && m == n && leerItems(s, tipos, m);
}

// A sub-report's ranges: `cuantas` instances in both lists.
bool leerRangos(QDataStream &s, DatosSubreporte &sub, quint32 cuantas, Presupuesto &p)
{
    const Libre libre(s);
    quint32 n = 0;
    s >> n;
    if (s.status() != QDataStream::Ok || n != cuantas)
        return false;
    p.cargar(n, coste::kRango);
    if (!leerEnteros(s, sub.desde, n))
        return false;
    s >> n;
    return s.status() == QDataStream::Ok && n == cuantas && leerEnteros(s, sub.hasta, n);
}

// `almacenados`: the bytes of the file it is read from, which pay for its pictures.
Documento leerCuerpo(QDataStream &s, const QString &ruta, Presupuesto &p, qint64 almacenados)
{
    quint32 version = 0;
    Documento d;
    QStringList campos, tipos;
    qint32 cantidad = 0;
    s >> version >> d.textoPlantilla >> d.archivoPlantilla;
    if (s.status() != QDataStream::Ok || version < 1 || version > kVersion
        || !leerMapa(s, d.formulas, p) || !leerNombres(s, campos, tipos, p))
        danado(ruta);
    s >> d.generado >> cantidad;
    if (s.status() != QDataStream::Ok || cantidad < 0)
        danado(ruta);
    d.plantilla = leerPlantilla(d.textoPlantilla, d.archivoPlantilla, p);
    leerCampos(campos, tipos, d.campos, d.tipos);
    if (!d.filas.leer(s, cantidad, p))
        danado(ruta);
    qint32 subs = 0;
    if (version >= 2)
        s >> subs;
    if (s.status() != QDataStream::Ok || subs < 0 || subs > d.plantilla.subreportes.size())
        danado(ruta);
    for (qint32 k = 0; k < subs; ++k) {
        DatosSubreporte sub;
        if (!leerNombres(s, campos, tipos, p) || !leerRangos(s, sub, instancias(d, k), p))
            danado(ruta);
        s >> cantidad;
        if (s.status() != QDataStream::Ok || cantidad < 0)
            danado(ruta);
        leerCampos(campos, tipos, sub.campos, sub.tipos);
        if (!sub.filas.leer(s, cantidad, p))
            danado(ruta);
        for (size_t i = 0; i < sub.desde.size(); ++i)
            if (sub.desde[i] > sub.hasta[i] || sub.hasta[i] > quint32(cantidad))
                danado(ruta);
        d.subreportes.push_back(std::move(sub));
    }
    // The file's bytes pay for its pictures' work, not what they inflate to.
    d.imagenes.pagar(almacenados);
    if (version >= 3 && !d.imagenes.leer(s, p))
        danado(ruta);
    return d;
}

} // namespace

void guardarDocumento(const Documento &d, const QString &ruta)
{
    dentroDeMemoria(ruta, [&] {
        comprobarGuardable(d, ruta);
        QSaveFile f(ruta);
        const auto noSeEscribe = [&] {
            throw ErrorVB(rt::err::PathFileAccess,
                QStringLiteral("No se puede escribir el archivo ") + ruta, kFuente);
        };
        // The body's length goes in its place once the body is written.
        if (!f.open(QIODevice::WriteOnly) || f.write(kMagia) != kMagia.size()
            || f.write(QByteArray(kCabecera, '\0')) != kCabecera)
            noSeEscribe();
        Compresor z(f, kNivel, kEnMemoria);
        z.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        QDataStream s(&z);
        s.setVersion(QDataStream::Qt_6_0);
        escribirCuerpo(s, d, z);
        if (z.excedido())
            demasiadoEnMemoria(ruta);
        if (s.status() != QDataStream::Ok || !z.terminar())
            noSeEscribe();
        uchar largo[kCabecera];
        qToBigEndian(quint32(std::min<quint64>(z.escritos(), kLargoNulo)), largo);
        // Every byte on disk before the file is put in place; the old file stays otherwise.
        if (!f.seek(kMagia.size())
            || f.write(reinterpret_cast<const char *>(largo), kCabecera) != kCabecera || !f.flush()
            || !f.commit())
            noSeEscribe();
    });
}

bool esDocumentoGuardado(const QString &ruta)
{
    QFile f;
    return rt::openRegularFile(f, ruta) && f.read(kMagia.size()) == kMagia;
}

Documento abrirDocumento(const QString &ruta)
{
    return dentroDeMemoria(ruta, [&] {
        QFile f;
        if (!rt::openRegularFile(f, ruta))
            throw ErrorVB(rt::err::FileNotFound,
                QStringLiteral("No se encontró el reporte: ") + ruta, kFuente);
        if (f.read(kMagia.size()) != kMagia)
            throw ErrorVB(
                -2147467259, QStringLiteral("No es un reporte guardado: ") + ruta, kFuente);
        // The length the file gives is never believed for memory: it is checked once the body is
        // all read.
        uchar largo[kCabecera];
        if (f.read(reinterpret_cast<char *>(largo), kCabecera) != kCabecera)
            danado(ruta);
        Descompresor z(f, kEnMemoria);
        z.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        QDataStream s(&z);
        s.setVersion(QDataStream::Qt_6_0);
        Presupuesto p;
        Documento d;
        try {
            d = leerCuerpo(s, ruta, p, f.size());
        } catch (const ErrorVB &) {
            // A body cut short at the bound is no damaged one.
            if (z.excedido())
                demasiadoEnMemoria(ruta);
            throw;
        }
        if (!z.completo() || !largoCierto(qFromBigEndian<quint32>(largo), z.total()))
            danado(ruta);
        d.origen = ruta;
        return d;
    });
}

} // namespace MotorRep
