// Saved reports (type 7) on disk: still the mark and a qCompress body, written and read a block
// at a time with many distinct pictures; a body that inflates past the bound (a 1 MB file of
// 1 GB), that lies about its length or that is damaged is refused as damaged.
#include "outside/motorrep/exportar.h"
#include "outside/motorrep/reporte.h"
#include "platform/runtime/errorvb.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>
#include <random>
#include <zlib.h>

using namespace MotorRep;
using testsupport::S;

namespace {

const QByteArray kMagia("MOTORREP-GUARDADO\n");
const QString kPlantilla
    = S("[reporte]\nvista = V\n[detalle]\ncolumna = {V.A} | A | 20\n[pie]\ntexto = 'fin'\n");

// A report of `filas` rows over kPlantilla, not read from a database.
Documento documento(const QStringList &filas)
{
    Documento d;
    d.textoPlantilla = kPlantilla;
    d.archivoPlantilla = S("V.RPT");
    d.plantilla = leerPlantilla(kPlantilla, d.archivoPlantilla);
    d.campos = d.plantilla.campos();
    d.tipos = { TipoDato::Texto };
    for (const QString &f : filas)
        d.filas.agregar({ f });
    return d;
}

QByteArray archivo(quint32 largo, const QByteArray &zlib)
{
    QByteArray b(4, '\0');
    qToBigEndian(largo, b.data());
    return kMagia + b + zlib;
}

QByteArray deflar(z_stream &z, QByteArrayView datos, int modo)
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
    quint64 largo = 0;
};

// The body of a version-3 report of one row of `megas` MB of zero bytes, deflated without
// deflating them all: after a full flush a megabyte of zeros deflates to the same bytes every
// time, so the stream repeats them, and its checksum is combined.
Bomba bomba(int megas)
{
    const qint64 mega = qint64(1) << 20;
    QByteArray antes, despues;
    {
        QDataStream s(&antes, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_0);
        s << quint32(3) << kPlantilla << S("V.RPT") << QMap<QString, QString>()
          << QStringList { S("V.A") } << QStringList { S("t") } << QDateTime() << qint32(1)
          << quint32(4 + megas * mega) << quint32(0); // the rows' byte array: one row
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

// The number and description of the error `f` raises ("" when none).
QString error(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ErrorVB &e) {
        return QString::number(e.number) + u' ' + e.description;
    }
    return {};
}

} // namespace

TEST(Guardado, OversizedLyingOrDamagedBodiesAreRefusedAsDamaged)
{
    testsupport::ProgramFolder carpeta;
    const QString sano = carpeta.filePath(S("sano.rpt"));
    guardarDocumento(documento({ S("uno"), S("dos") }), sano);
    const QByteArray bueno = testsupport::readFile(sano);
    const QByteArray cuerpo = qUncompress(bueno.mid(kMagia.size()));
    ASSERT_FALSE(cuerpo.isEmpty());

    // The construction of the bomb gives a report that opens when it is small.
    const Bomba chica = bomba(2);
    const QString dosMegas = carpeta.filePath(S("chica.rpt"));
    testsupport::writeFile(dosMegas, archivo(quint32(chica.largo), chica.zlib));
    const Documento d = abrirDocumento(dosMegas);
    ASSERT_EQ(d.filas.size(), 1);
    EXPECT_EQ(d.filas.celda(0, 0).size(), 2 << 20);

    const Bomba gigante = bomba(1024);
    ASSERT_LT(gigante.zlib.size(), 2 << 20);
    QByteArray roto = bueno;
    roto[roto.size() - 1] = char(roto[roto.size() - 1] ^ 0x5a); // the checksum's last byte
    const struct
    {
        const char *caso;
        QByteArray bytes;
    } casos[] = {
        { "1 GB with its length", archivo(quint32(gigante.largo), gigante.zlib) },
        { "1 GB with a small length", archivo(1000, gigante.zlib) },
        { "a small report claiming 4 GB", archivo(0xFFFFFFF0, bueno.mid(kMagia.size() + 4)) },
        { "cut short", bueno.left(bueno.size() - 9) },
        { "wrong checksum", roto },
        { "a byte after the body",
            archivo(quint32(cuerpo.size() + 1), qCompress(cuerpo + 'x').mid(4)) },
        { "no length", kMagia + "\x01" },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QString ruta = carpeta.filePath(S("malo.rpt"));
        testsupport::writeFile(ruta, c.bytes);
        EXPECT_EQ(error([&] { exportarArchivo(ruta, carpeta.filePath(S("x.pdf")), TipoPdf); }),
            S("-2147467259 El reporte guardado está dañado: ") + ruta);
    }
    EXPECT_EQ(abrirDocumento(sano).filas.size(), 2);
}

// Many distinct pictures (far more bytes than the file store maps at a time) go into a saved
// report and come back byte for byte, numbered as they were; the file is still the mark, the
// body's length and the body as qCompress gives it, so any reader of the format opens it.
TEST(Guardado, ManyDistinctPicturesComeBackWhole)
{
    QList<QByteArray> fotos;
    std::mt19937 azar(7);
    for (int i = 0; i < 40; ++i) {
        QImage img(120, 120, QImage::Format_RGB888);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width() * 3; ++x)
                img.scanLine(y)[x] = uchar(azar());
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, i % 2 ? "JPEG" : "PNG");
        fotos << b;
    }
    Documento d = documento({ S("uno") });
    for (int i = 0; i < fotos.size(); ++i)
        ASSERT_EQ(d.imagenes.agregar(fotos[i]), i);
    d.imagenes.archivos.insert(S("logo.png"), 7);

    testsupport::ProgramFolder carpeta;
    const QString ruta = carpeta.filePath(S("fotos.rpt"));
    guardarDocumento(d, ruta);
    const Documento leido = abrirDocumento(ruta);
    ASSERT_EQ(leido.imagenes.size(), fotos.size());
    for (int i = 0; i < fotos.size(); ++i)
        EXPECT_EQ(leido.imagenes.imagen(i)->datos, fotos[i]) << i;
    EXPECT_EQ(leido.imagenes.archivos, d.imagenes.archivos);

    const QByteArray bytes = testsupport::readFile(ruta);
    ASSERT_TRUE(bytes.startsWith(kMagia));
    const QByteArray cuerpo = qUncompress(bytes.mid(kMagia.size()));
    EXPECT_EQ(quint32(cuerpo.size()), qFromBigEndian<quint32>(bytes.constData() + kMagia.size()));
    QDataStream s(cuerpo);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 version = 0;
    s >> version;
    EXPECT_EQ(version, 3u);
}
