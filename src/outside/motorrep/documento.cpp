#include "outside/motorrep/documento.h"

#include "platform/runtime/errorvb.h"
#include "platform/runtime/regional.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <cstring>

namespace MotorRep {

namespace {

constexpr char kSeparador = '\x1f';
const QByteArray kMagia = QByteArrayLiteral("MOTORREP-GUARDADO\n");
constexpr quint32 kVersion = 1;
const QString kFuente = QStringLiteral("MotorRep.Reporte");

QString numero(double v, const QString &formato)
{
    const qsizetype punto = formato.indexOf(u'.');
    const int decimales = punto < 0 ? 0 : int(formato.size() - punto - 1);
    const bool miles = formato.contains(u',');
    QString t = QString::number(std::abs(v), 'f', decimales);
    QString entera = punto < 0 || decimales == 0 ? t : t.left(t.indexOf(u'.'));
    const QString frac = decimales > 0 ? t.mid(t.indexOf(u'.') + 1) : QString();
    const rt::RegionalSettings &r = rt::regional();
    if (miles)
        for (qsizetype i = entera.size() - 3; i > 0; i -= 3)
            entera.insert(i, r.groupSign);
    QString s = entera;
    if (decimales > 0)
        s += r.decimalSign + frac;
    const bool cero = s.count(u'0') + s.count(r.groupSign) + s.count(r.decimalSign) == s.size();
    return v < 0 && !cero ? u'-' + s : s;
}

} // namespace

void Filas::agregar(const QStringList &celdas)
{
    m_inicios.push_back(quint32(m_datos.size()));
    for (qsizetype i = 0; i < celdas.size(); ++i) {
        if (i > 0)
            m_datos += kSeparador;
        m_datos += celdas[i].toUtf8();
    }
}

QStringList Filas::fila(int i) const
{
    const quint32 desde = m_inicios[size_t(i)];
    const quint32 hasta
        = size_t(i) + 1 < m_inicios.size() ? m_inicios[size_t(i) + 1] : quint32(m_datos.size());
    return QString::fromUtf8(m_datos.constData() + desde, hasta - desde).split(QChar(kSeparador));
}

QByteArrayView Filas::celda(int i, int columna) const
{
    const char *p = m_datos.constData() + m_inicios[size_t(i)];
    const char *fin = m_datos.constData()
        + (size_t(i) + 1 < m_inicios.size() ? m_inicios[size_t(i) + 1] : quint32(m_datos.size()));
    for (int c = 0; c < columna; ++c) {
        p = static_cast<const char *>(std::memchr(p, kSeparador, size_t(fin - p)));
        if (!p)
            return {};
        ++p;
    }
    const char *q = static_cast<const char *>(std::memchr(p, kSeparador, size_t(fin - p)));
    return QByteArrayView(p, (q ? q : fin) - p);
}

void Filas::limpiar()
{
    m_datos.clear();
    m_inicios.clear();
}

QByteArray Filas::serializar() const
{
    QByteArray r;
    r.reserve(m_datos.size() + qsizetype(m_inicios.size()) * 4);
    QDataStream s(&r, QIODevice::WriteOnly);
    for (quint32 v : m_inicios)
        s << v;
    r += m_datos;
    return r;
}

Filas Filas::deserializar(const QByteArray &datos, int cantidad)
{
    Filas f;
    if (qsizetype(cantidad) * 4 > datos.size())
        throw ErrorVB(-2147467259, QStringLiteral("El reporte guardado está dañado"), kFuente);
    QDataStream s(datos);
    f.m_inicios.resize(size_t(cantidad));
    for (int i = 0; i < cantidad; ++i)
        s >> f.m_inicios[size_t(i)];
    f.m_datos = datos.mid(qsizetype(cantidad) * 4);
    quint32 previo = 0;
    for (quint32 v : f.m_inicios) {
        if (v < previo || v > quint32(f.m_datos.size()))
            throw ErrorVB(-2147467259, QStringLiteral("El reporte guardado está dañado"), kFuente);
        previo = v;
    }
    return f;
}

int Documento::indice(const CampoRef &c) const
{
    const QString k = c.clave();
    for (int i = 0; i < campos.size(); ++i)
        if (campos[i].clave() == k)
            return i;
    return -1;
}

QString formatear(const QString &valor, TipoDato tipo, const QString &formato)
{
    if (valor.isEmpty())
        return valor;
    if (tipo == TipoDato::Numero) {
        bool ok = false;
        const double v = valor.toDouble(&ok);
        if (!ok)
            return valor;
        if (formato.isEmpty())
            return QString::number(v, 'g', 15).replace(u'.', rt::regional().decimalSign);
        return numero(v, formato);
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
    return valor.trimmed();
}

void guardarDocumento(const Documento &d, const QString &ruta)
{
    QByteArray cuerpo;
    {
        QDataStream s(&cuerpo, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_0);
        QStringList campos, tipos;
        for (int i = 0; i < d.campos.size(); ++i) {
            campos << d.campos[i].vista + u'.' + d.campos[i].columna;
            tipos << QString(QChar(char(d.tipos.value(i, TipoDato::Texto))));
        }
        s << kVersion << d.textoPlantilla << d.archivoPlantilla << d.formulas << campos << tipos
          << d.generado << qint32(d.filas.size()) << d.filas.serializar();
    }
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        throw ErrorVB(
            rt::err::PathFileAccess, QStringLiteral("No se puede escribir ") + ruta, kFuente);
    f.write(kMagia);
    f.write(qCompress(cuerpo, 6));
    if (!f.commit())
        throw ErrorVB(rt::err::DeviceIO, QStringLiteral("No se pudo escribir ") + ruta, kFuente);
}

bool esDocumentoGuardado(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) && f.read(kMagia.size()) == kMagia;
}

Documento abrirDocumento(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw ErrorVB(
            rt::err::FileNotFound, QStringLiteral("No se encontró el reporte: ") + ruta, kFuente);
    if (f.read(kMagia.size()) != kMagia)
        throw ErrorVB(-2147467259, QStringLiteral("No es un reporte guardado: ") + ruta, kFuente);
    const QByteArray cuerpo = qUncompress(f.readAll());
    QDataStream s(cuerpo);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 version = 0;
    Documento d;
    QStringList campos, tipos;
    qint32 cantidad = 0;
    QByteArray filas;
    s >> version >> d.textoPlantilla >> d.archivoPlantilla >> d.formulas >> campos >> tipos
        >> d.generado >> cantidad >> filas;
    if (s.status() != QDataStream::Ok || version != kVersion || cantidad < 0
        || campos.size() != tipos.size())
        throw ErrorVB(
            -2147467259, QStringLiteral("El reporte guardado está dañado: ") + ruta, kFuente);
    d.plantilla = leerPlantilla(d.textoPlantilla, d.archivoPlantilla);
    for (int i = 0; i < campos.size(); ++i) {
        const qsizetype p = campos[i].indexOf(u'.');
        d.campos << CampoRef { campos[i].left(p), campos[i].mid(p + 1) };
        d.tipos << TipoDato(tipos[i].isEmpty() ? 't' : tipos[i][0].toLatin1());
    }
    d.filas = Filas::deserializar(filas, cantidad);
    return d;
}

} // namespace MotorRep
