// Saved reports that inflate far past their size, for the tests and the benchmark: the body of a
// report of one row of N MB of zero bytes, or of N MB of empty rows, deflated without deflating
// them all, a report of many groups whose rows are all hidden, and a wide report of long
// repeated texts made without a database.
#pragma once

#include "outside/motorrep/documento.h"

#include <QDataStream>
#include <QtEndian>
#include <functional>
#include <zlib.h>

namespace guardados_grandes {

inline const QByteArray kMagia("MOTORREP-GUARDADO\n");
// The error of a report past the budget, as errorText gives it, before its path.
inline const QString kGrande
    = QStringLiteral("7 El reporte es demasiado grande (más de 128 MB en memoria): ");
inline const QString kPlantillaUna = QStringLiteral(
    "[reporte]\nvista = V\n[detalle]\ncolumna = {V.A} | A | 20\n[pie]\ntexto = 'fin'\n");

// A saved report's file: the mark, the body's length as given and the zlib stream.
inline QByteArray archivo(quint32 largo, const QByteArray &zlib)
{
    QByteArray b(4, '\0');
    qToBigEndian(largo, b.data());
    return kMagia + b + zlib;
}

inline QByteArray deflar(z_stream &z, QByteArrayView datos, int modo)
{
    QByteArray r(qsizetype(deflateBound(&z, uLong(datos.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(datos.data()));
    z.avail_in = uInt(datos.size());
    z.next_out = reinterpret_cast<Bytef *>(r.data());
    z.avail_out = uInt(r.size());
    deflate(&z, modo);
    r.truncate(r.size() - qsizetype(z.avail_out));
    return r;
}

struct Bomba
{
    QByteArray zlib;
    quint64 largo = 0; // inflated
};

// The body `antes`, `megas` MB of zero bytes, then `despues`, as one zlib stream: after a full
// flush a megabyte of zeros deflates to the same bytes every time, so the stream repeats them,
// and its checksum is combined. `nivel`: zlib's level, 1 for a body of bytes that hardly deflate.
inline Bomba ceros(const QByteArray &antes, int megas, const QByteArray &despues, int nivel = 9)
{
    const qint64 mega = qint64(1) << 20;
    const QByteArray ceros(mega, '\0');
    z_stream z {};
    deflateInit(&z, nivel);
    Bomba b;
    b.zlib = deflar(z, antes, Z_FULL_FLUSH);
    const QByteArray mb = deflar(z, ceros, Z_FULL_FLUSH);
    for (int i = 0; i < megas; ++i)
        b.zlib += mb;
    QByteArray fin = deflar(z, despues, Z_FINISH);
    deflateEnd(&z);
    const auto adler = [](QByteArrayView v) {
        return adler32(1, reinterpret_cast<const Bytef *>(v.data()), uInt(v.size()));
    };
    const uLong sumaMega = adler(ceros);
    uLong suma = adler(antes);
    for (int i = 0; i < megas; ++i)
        suma = adler32_combine(suma, sumaMega, mega);
    suma = adler32_combine(suma, adler(despues), despues.size());
    qToBigEndian(quint32(suma), fin.data() + fin.size() - 4);
    b.zlib += fin;
    b.largo = quint64(antes.size()) + quint64(megas) * quint64(mega) + quint64(despues.size());
    return b;
}

// What `escribir` writes to a stream as a saved report's body is written.
inline QByteArray cuerpo(const std::function<void(QDataStream &)> &escribir)
{
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    escribir(s);
    return b;
}

// A saved report's file of the body `cuerpo`, or of a Bomba.
inline QByteArray comprimido(const QByteArray &cuerpo)
{
    return archivo(quint32(cuerpo.size()), qCompress(cuerpo, 9).mid(4));
}
inline QByteArray comprimido(const Bomba &b)
{
    return archivo(quint32(b.largo), b.zlib);
}

// A version-3 body over `plantilla` with the text fields `campos` and the formulas `formulas`,
// up to its rows' byte array: `filas` rows whose starts and bytes take `largo` bytes.
inline QByteArray cabecera(qint32 filas, quint32 largo, const QString &plantilla,
    const QStringList &campos, const QMap<QString, QString> &formulas = {})
{
    return cuerpo([&](QDataStream &s) {
        s << quint32(3) << plantilla << QStringLiteral("V.RPT") << formulas << campos
          << QStringList(campos.size(), QStringLiteral("t")) << QDateTime() << filas << largo;
    });
}

// The same over `plantilla` of the one field V.A.
inline QByteArray cabecera(qint32 filas, quint32 largo, const QString &plantilla = kPlantillaUna)
{
    return cabecera(filas, largo, plantilla, { QStringLiteral("V.A") });
}

// What follows the rows of a body without sub-reports or pictures.
inline QByteArray cola()
{
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s << qint32(0) << quint32(8) << qint32(0) << QMap<QString, int>();
    return b;
}

// The body of one row of `megas` MB of zero bytes.
inline Bomba bomba(int megas, const QString &plantilla = kPlantillaUna)
{
    QByteArray antes = cabecera(1, quint32(4 + (qint64(megas) << 20)), plantilla);
    antes += QByteArray(4, '\0'); // the row's start
    return ceros(antes, megas, cola());
}

// A saved report over `plantilla` of one row: its first cell `megas` MB of zero bytes, then the
// cells `resto`, of the fields `campos` (the first cell's first).
inline QByteArray filaDeCeros(const QString &plantilla, const QStringList &campos, int megas,
    const QStringList &resto = {}, const QMap<QString, QString> &formulas = {})
{
    QByteArray despues;
    for (const QString &c : resto)
        despues += '\x1f' + c.toUtf8();
    const quint32 largo = quint32(4 + (qint64(megas) << 20) + despues.size());
    const QByteArray antes = cabecera(1, largo, plantilla, campos, formulas) + QByteArray(4, '\0');
    return comprimido(ceros(antes, megas, despues + cola()));
}

// A saved report over `plantilla` (of the field V.A and a sub-report of the field W.B) of one main
// row "x" and one instance of its sub-report: one row of one cell of `megas` MB of zero bytes.
inline QByteArray subreporteDeCeros(const QString &plantilla, int megas)
{
    const QByteArray antes
        = cabecera(1, 5, plantilla) + QByteArray(4, '\0') + 'x' + cuerpo([&](QDataStream &s) {
              s << qint32(1) << QStringList { QStringLiteral("W.B") }
                << QStringList { QStringLiteral("t") } << QList<quint32> { 0 }
                << QList<quint32> { 1 } << qint32(1) << quint32(4 + (qint64(megas) << 20))
                << quint32(0);
          });
    const QByteArray despues
        = cuerpo([](QDataStream &s) { s << quint32(8) << qint32(0) << QMap<QString, int>(); });
    return comprimido(ceros(antes, megas, despues));
}

// A saved report of `grupos` rows, each a group of its own whose header is `encabezado` (a text
// of the template, over `formulas`), and every one hidden.
inline QByteArray gruposOcultos(
    int grupos, const QString &encabezado, const QMap<QString, QString> &formulas = {})
{
    const QString t = QStringLiteral("[reporte]\nvista = V\n[grupo]\ncampo = {V.G}\nencabezado = ")
        + encabezado
        + QStringLiteral("\n[detalle]\nocultar = {V.O} = 'si'\ncolumna = {V.G} | G | 20\n");
    MotorRep::Filas filas;
    for (int i = 0; i < grupos; ++i)
        filas.agregar({ QString::number(i), QStringLiteral("si") });
    return comprimido(cuerpo([&](QDataStream &s) {
        s << quint32(3) << t << QStringLiteral("V.RPT") << formulas
          << QStringList { QStringLiteral("V.G"), QStringLiteral("V.O") }
          << QStringList { QStringLiteral("t"), QStringLiteral("t") } << QDateTime()
          << qint32(grupos);
        filas.escribir(s);
    }) + cola());
}

// The body of as many empty rows as `megas` MB of starts hold (262,144 a megabyte).
inline Bomba filasVacias(int megas)
{
    return ceros(cabecera(megas << 18, quint32(qint64(megas) << 20)), megas, cola());
}

// A report of `filas` rows over kPlantillaUna, not read from a database.
inline MotorRep::Documento unaColumna(const QStringList &filas)
{
    MotorRep::Documento d;
    d.textoPlantilla = kPlantillaUna;
    d.archivoPlantilla = QStringLiteral("V.RPT");
    d.plantilla = MotorRep::leerPlantilla(kPlantillaUna, d.archivoPlantilla);
    d.campos = d.plantilla.campos();
    d.tipos = { MotorRep::TipoDato::Texto };
    for (const QString &f : filas)
        d.filas.agregar({ f });
    return d;
}

inline const QString kPlantillaAncha = QStringLiteral("[reporte]\nvista = V\n[detalle]\n"
                                                      "columna = {V.Codigo} | Código | 25\n"
                                                      "columna = {V.Texto} | Texto | 120\n");

// The code of row `i` (8 digits) and its text: 1,000 times one letter.
inline QString codigoAncho(int i)
{
    return QString::number(10000000 + i);
}
inline QString textoAncho(int i)
{
    return QString(1000, QChar(u'A' + i % 26));
}

// A report of `filas` rows of an 8-digit code and a 1,000-character text of one letter: it
// deflates more than 100 times.
inline MotorRep::Documento reporteAncho(int filas)
{
    MotorRep::Documento d;
    d.textoPlantilla = kPlantillaAncha;
    d.archivoPlantilla = QStringLiteral("ANCHO.RPT");
    d.plantilla = MotorRep::leerPlantilla(d.textoPlantilla, d.archivoPlantilla);
    d.campos = d.plantilla.campos();
    d.tipos = { MotorRep::TipoDato::Texto, MotorRep::TipoDato::Texto };
    d.generado = QDateTime(QDate(2026, 3, 4), QTime(5, 6));
    for (int i = 0; i < filas; ++i)
        d.filas.agregar({ codigoAncho(i), textoAncho(i) });
    return d;
}

} // namespace guardados_grandes
