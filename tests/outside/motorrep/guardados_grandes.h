// Saved reports that inflate far past their size, for the tests and the benchmark: the body of a
// report of one row of N MB of zero bytes, deflated without deflating them all, and a wide report
// of long repeated texts made without a database.
#pragma once

#include "outside/motorrep/documento.h"

#include <QDataStream>
#include <QtEndian>
#include <zlib.h>

namespace guardados_grandes {

inline const QByteArray kMagia("MOTORREP-GUARDADO\n");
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

// The body of a version-3 report over kPlantillaUna of one row of `megas` MB of zero bytes:
// after a full flush a megabyte of zeros deflates to the same bytes every time, so the stream
// repeats them, and its checksum is combined.
inline Bomba bomba(int megas)
{
    const qint64 mega = qint64(1) << 20;
    QByteArray antes, despues;
    {
        QDataStream s(&antes, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_0);
        s << quint32(3) << kPlantillaUna << QStringLiteral("V.RPT") << QMap<QString, QString>()
          << QStringList { QStringLiteral("V.A") } << QStringList { QStringLiteral("t") }
          << QDateTime() << qint32(1) << quint32(4 + megas * mega)
          << quint32(0); // the rows' byte array: one row
    }
    {
        QDataStream s(&despues, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_0);
        s << qint32(0) << quint32(8) << qint32(0) << QMap<QString, int>(); // no pictures
    }
    const QByteArray ceros(mega, '\0');
    z_stream z {};
    deflateInit(&z, 9);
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
