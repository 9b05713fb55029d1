// Saved reports (type 7) on disk: still the mark and a qCompress body, written and read a block
// at a time with many distinct pictures; a report that inflates far past its size (wide rows, or
// one row of 256 MB in 256 KB) opens again, its rows going to the temporary file as they are read;
// a body that lies about its length or its counts, that keeps more than 64 MB in memory or that is
// damaged is refused as damaged. A cell far longer than a page prints as its start does, and
// exports whole to HTML and RTF (memory for them is measured in bench/, with 1 GB).
#include "outside/motorrep/exportar.h"
#include "outside/motorrep/reporte.h"
#include "platform/runtime/errorvb.h"
#include "tests/outside/motorrep/guardados_grandes.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>
#include <gtest/gtest.h>
#include <random>

using namespace MotorRep;
using namespace guardados_grandes;
using testsupport::errorText;
using testsupport::S;

namespace {

// The body of a version-3 report of one row "uno" over `plantilla`, with the counts `cambios`
// names replaced (0 formulas, 1 fields, 2 types, 3 rows, 4 the rows' bytes, 5 the pictures'
// bytes, 6 pictures, 7 picture files).
QByteArray cuerpoCon(
    const QMap<int, quint32> &cambios = {}, const QString &plantilla = kPlantillaUna)
{
    const auto n = [&](int k, quint32 cierto) { return cambios.value(k, cierto); };
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s << quint32(3) << plantilla << S("V.RPT") << n(0, 0) << n(1, 1) << S("V.A") << n(2, 1)
      << S("t") << QDateTime() << n(3, 1) << n(4, 7) << quint32(0);
    s.writeRawData("uno", 3);
    s << qint32(0) << n(5, 8) << n(6, 0) << n(7, 0);
    return b;
}

// The same report under a sub-report, with `desde` and `hasta` ranges (the first ones empty).
QByteArray cuerpoSubreporte(quint32 desde, quint32 hasta)
{
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s << quint32(3)
      << kPlantillaUna + S("[subreporte S]\nvista = W\nlugar = detalle\ncolumna = {W.B} | B | 20\n")
      << S("V.RPT") << QMap<QString, QString>() << QStringList { S("V.A") }
      << QStringList { S("t") } << QDateTime() << qint32(1) << quint32(7) << quint32(0);
    s.writeRawData("uno", 3);
    s << qint32(1) << QStringList { S("W.B") } << QStringList { S("t") };
    for (const quint32 n : { desde, hasta }) {
        s << n;
        for (quint32 i = 0; i < std::min(n, 4u); ++i)
            s << quint32(0);
    }
    s << qint32(0) << quint32(0) << quint32(8) << qint32(0) << quint32(0);
    return b;
}

const QString kDanado = S("-2147467259 El reporte guardado está dañado: ");
// The saved report of `filas` turned into `tipo` (TipoArchivo) in `carpeta`: the file's path.
QString exportado(const testsupport::ProgramFolder &carpeta, const QString &nombre,
    const QStringList &filas, int tipo, const char *extension)
{
    const QString guardado = carpeta.filePath(nombre + S(".rpt"));
    guardarDocumento(unaColumna(filas), guardado);
    const QString ruta = carpeta.filePath(nombre + u'.' + QLatin1String(extension));
    exportarArchivo(guardado, ruta, tipo);
    return ruta;
}

// Words "palabra0 palabra1 ..." up to `caracteres`, a paragraph of RTF every `porParrafo` words
// when `rtf`.
QString palabras(qsizetype caracteres, bool rtf, int porParrafo = 40)
{
    QString s = rtf ? S("{\\rtf1\\ansi ") : QString();
    for (int i = 0; s.size() < caracteres; ++i)
        s += S("palabra%1").arg(i)
            + (rtf && i % porParrafo == porParrafo - 1 ? S("\\par ") : S(" "));
    return s;
}

// A text as the RTF export writes it: ASCII as it is but for \\, { and }, any other UTF-16 unit
// as \\uN? (N signed).
QByteArray enRtf(const QString &s)
{
    QByteArray r;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}')
            r += '\\' + QByteArray(1, char(u));
        else if (u < 128)
            r += char(u);
        else
            r += "\\u" + QByteArray::number(qint16(u)) + '?';
    }
    return r;
}

// Page `pagina` of a PDF as pdftotext reads it.
QString textoPagina(const QString &pdf, int pagina)
{
    QProcess p;
    const QString n = QString::number(pagina);
    p.start(S("pdftotext"), { S("-layout"), S("-f"), n, S("-l"), n, pdf, S("-") });
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// 83,137 rows of an 8-digit code and 1,000 times one letter inflate past 64 MB and past 100
// times the file: they open again whole, and turn into PDF without the database.
TEST(Guardado, WideRepetitiveReportOpensAgain)
{
    constexpr int kFilas = 83137;
    testsupport::ProgramFolder carpeta;
    const QString ruta = carpeta.filePath(S("ancho.rpt"));
    guardarDocumento(reporteAncho(kFilas), ruta);
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(f.read(kMagia.size()) == kMagia);
    const quint64 inflado = qFromBigEndian<quint32>(f.read(4).constData());
    ASSERT_GT(inflado, std::max(quint64(64) << 20, quint64(f.size()) * 100));

    const Documento d = abrirDocumento(ruta);
    ASSERT_EQ(d.filas.size(), kFilas);
    EXPECT_TRUE(d.filas.enArchivo());
    for (const int i : { 0, 1, 25, 41568, kFilas - 1 })
        EXPECT_EQ(d.filas.fila(i), (QStringList { codigoAncho(i), textoAncho(i) })) << i;

    const QString pdf = carpeta.filePath(S("ancho.pdf"));
    exportarArchivo(ruta, pdf, TipoPdf);
    const QString primera = textoPagina(pdf, 1);
    for (const int i : { 0, 1, 19 })
        EXPECT_TRUE(
            primera.contains(QRegularExpression(codigoAncho(i) + S(" +") + textoAncho(i).left(40))))
            << i << primera.left(3000).toStdString();
}

// One row of 256 MB in a file of 256 KB is no report this program could not have saved: it
// opens, its row in the temporary file (memory is measured in bench/, with 1 GB).
TEST(Guardado, RowFarLargerThanItsFileOpens)
{
    const Bomba b = bomba(256);
    ASSERT_LT(b.zlib.size(), 512 << 10);
    testsupport::ProgramFolder carpeta;
    const QString ruta = carpeta.filePath(S("gigante.rpt"));
    testsupport::writeFile(ruta, archivo(quint32(b.largo), b.zlib));
    const Documento d = abrirDocumento(ruta);
    ASSERT_EQ(d.filas.size(), 1);
    EXPECT_TRUE(d.filas.enArchivo());
    const QByteArrayView celda = d.filas.celda(0, 0);
    ASSERT_EQ(celda.size(), qsizetype(256) << 20);
    EXPECT_EQ(celda.first(16), QByteArray(16, '\0'));
    EXPECT_EQ(celda.last(16), QByteArray(16, '\0'));
}

TEST(Guardado, LyingDamagedOrOversizedBodiesAreRefused)
{
    testsupport::ProgramFolder carpeta;
    const QString sano = carpeta.filePath(S("sano.rpt"));
    guardarDocumento(unaColumna({ S("uno"), S("dos") }), sano);
    const QByteArray bueno = testsupport::readFile(sano);
    const QByteArray cuerpo = qUncompress(bueno.mid(kMagia.size()));
    ASSERT_FALSE(cuerpo.isEmpty());

    // What qCompress made opens, as the bodies of the counts below do when they do not lie.
    const QString comprimido = carpeta.filePath(S("qcompress.rpt"));
    testsupport::writeFile(comprimido, kMagia + qCompress(cuerpo));
    EXPECT_EQ(abrirDocumento(comprimido).filas.size(), 2);
    testsupport::writeFile(comprimido, kMagia + qCompress(cuerpoCon()));
    ASSERT_EQ(abrirDocumento(comprimido).filas.fila(0), QStringList { S("uno") });
    const Bomba chica = bomba(2);
    const QString dosMegas = carpeta.filePath(S("chica.rpt"));
    testsupport::writeFile(dosMegas, archivo(quint32(chica.largo), chica.zlib));
    EXPECT_EQ(abrirDocumento(dosMegas).filas.celda(0, 0).size(), 2 << 20);

    // A sub-report of one instance under the one row opens.
    const QString subreporte = carpeta.filePath(S("subreporte.rpt"));
    testsupport::writeFile(subreporte, kMagia + qCompress(cuerpoSubreporte(1, 1)));
    const Documento conSubreporte = abrirDocumento(subreporte);
    EXPECT_EQ(conSubreporte.filas.size(), 1);
    EXPECT_EQ(conSubreporte.subreportes.at(0).instancias(), 1);

    // A template with a comment opens; with a comment of 33 million blanks (66 MB in the body)
    // it is more than a report keeps in memory.
    const QString comentario = carpeta.filePath(S("comentario.rpt"));
    testsupport::writeFile(comentario, kMagia + qCompress(cuerpoCon({}, kPlantillaUna + S("#  "))));
    const Documento conComentario = abrirDocumento(comentario);
    EXPECT_EQ(conComentario.textoPlantilla.toStdString(), (kPlantillaUna + S("#  ")).toStdString());
    EXPECT_EQ(conComentario.filas.fila(0), QStringList { S("uno") });
    const QString larga = kPlantillaUna + S("#") + QString(33 << 20, u' ');

    const QString enMemoria
        = S("7 El reporte es demasiado grande (su plantilla, fórmulas y nombres "
            "de campos pasan de 64 MB): ");
    QByteArray roto = bueno;
    roto[roto.size() - 1] = char(roto[roto.size() - 1] ^ 0x5a); // the checksum's last byte
    const auto lleno
        = [](const QMap<int, quint32> &cambios) { return kMagia + qCompress(cuerpoCon(cambios)); };
    const struct
    {
        const char *caso;
        QByteArray bytes;
        QString error;
    } casos[] = {
        { "2 MB with a small length", archivo(1000, chica.zlib), kDanado },
        { "a small report claiming 4 GB", archivo(0xFFFFFFF0, bueno.mid(kMagia.size() + 4)),
            kDanado },
        { "a small report claiming 4 GiB or more",
            archivo(0xFFFFFFFF, bueno.mid(kMagia.size() + 4)), kDanado },
        { "cut short", bueno.left(bueno.size() - 9), kDanado },
        { "wrong checksum", roto, kDanado },
        { "a byte after the body",
            archivo(quint32(cuerpo.size() + 1), qCompress(cuerpo + 'x').mid(4)), kDanado },
        { "no length", kMagia + "\x01", kDanado },
        { "types not one a field", lleno({ { 2, 0xFFFFFFFE } }), kDanado },
        { "rows counted in billions", lleno({ { 3, 0x7FFFFFFF } }), kDanado },
        { "the rows' bytes claiming 4 GB", lleno({ { 4, 0xFFFFFFF0 } }), kDanado },
        { "the pictures' bytes claiming 4 GB", lleno({ { 5, 0xFFFFFFF0 } }), kDanado },
        { "pictures counted in billions", lleno({ { 6, 0x7FFFFFFF } }), kDanado },
        { "picture files counted in billions", lleno({ { 7, 0x7FFFFFFF } }), kDanado },
        { "sub-report ranges not one a main row", kMagia + qCompress(cuerpoSubreporte(2, 2)),
            kDanado },
        { "sub-report ranges counted in billions",
            kMagia + qCompress(cuerpoSubreporte(0x7FFFFFFF, 1)), kDanado },
        { "sub-report ends not one a start", kMagia + qCompress(cuerpoSubreporte(1, 2)), kDanado },
        // What the counts claim passes the budget, or the 64 MB of what stays in memory: refused
        // before the memory is taken.
        { "a template past 64 MB", kMagia + qCompress(cuerpoCon({}, larga)), enMemoria },
        { "formulas counted in billions", lleno({ { 0, 0xFFFFFFFF } }), kGrande },
        { "fields counted in billions", lleno({ { 1, 0xFFFFFFFF } }), kGrande },
        { "8 million empty fields", lleno({ { 1, 8000000 }, { 2, 8000000 } }), kGrande },
        { "268 million empty rows", lleno({ { 3, 1u << 28 }, { 4, 1u << 30 } }), kGrande },
        { "15.7 million empty pictures", lleno({ { 5, 8 + 4 * 15700000 }, { 6, 15700000 } }),
            kGrande },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QString ruta = carpeta.filePath(S("malo.rpt"));
        testsupport::writeFile(ruta, c.bytes);
        EXPECT_EQ(errorText([&] { exportarArchivo(ruta, carpeta.filePath(S("x.pdf")), TipoPdf); }),
            c.error + ruta);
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
    Documento d = unaColumna({ S("uno") });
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

// A plain cell shows one line cut with an ellipsis, an RTF cell a page of lines with an ellipsis
// on the last: a cell of 2 MB (read from the saved report into the temporary file) prints as the
// same cell cut to a few thousand characters, far more than the page shows of it.
TEST(Guardado, LongCellsPrintAsTheirStartDoes)
{
    const struct
    {
        const char *caso;
        bool rtf;
        qsizetype corto;
    } casos[] = { { "plain", false, 4000 }, { "rtf", true, 40000 } };
    testsupport::ProgramFolder carpeta;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QString largo = palabras(2 << 20, c.rtf);
        const QString corto = largo.left(c.corto);
        const QString pagina
            = textoPagina(exportado(carpeta, S("largo"), { largo }, TipoPdf, "pdf"), 1);
        EXPECT_EQ(
            pagina, textoPagina(exportado(carpeta, S("corto"), { corto }, TipoPdf, "pdf"), 1));
        EXPECT_TRUE(pagina.contains(S("palabra0 palabra1 palabra2"))) << pagina.toStdString();
        EXPECT_TRUE(pagina.contains(QChar(0x2026))) << pagina.toStdString();
    }
}

// HTML and RTF hold a cell of 3 MB whole, with its escapes, through the blocks it is written in
// (a byte-order mark starts the second); a sheet keeps a cell of 32,767 characters, and of a
// longer one the first 32,767 a cell holds.
TEST(Guardado, LongCellsExportWhole)
{
    QString largo = QString(1 << 20, u'x') + QChar(0xFEFF);
    for (int i = 0; largo.size() < (3 << 20); ++i)
        largo += S("<b>&amp; é€ ") + QString::fromUtf8("\xF0\x9F\x98\x80") + QString::number(i);
    ASSERT_EQ(largo.toUtf8().indexOf("\xEF\xBB\xBF"), 1 << 20);
    testsupport::ProgramFolder carpeta;

    const QByteArray html
        = testsupport::readFile(exportado(carpeta, S("largo"), { largo }, TipoHtml, "html"));
    EXPECT_TRUE(html.contains("<td>" + largo.toHtmlEscaped().toUtf8() + "</td>"));
    const QByteArray rtf
        = testsupport::readFile(exportado(carpeta, S("largo"), { largo }, TipoRtf, "rtf"));
    EXPECT_TRUE(rtf.contains(" " + enRtf(largo) + "\\cell"));

    const QString cabe(32767, u'c');
    const QString xlsx
        = exportado(carpeta, S("hoja"), { cabe, cabe + u'd', largo, S("fin") }, TipoXlsx, "xlsx");
    QProcess unzip;
    unzip.start(S("/usr/bin/python3"),
        { S("-c"),
            S("import sys,zipfile;print(zipfile.ZipFile(sys.argv[1]).read("
              "'xl/worksheets/sheet1.xml').decode())"),
            xlsx });
    ASSERT_TRUE(unzip.waitForFinished(60000));
    const QString hoja = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_EQ(hoja.count(S("<t>") + cabe + S("</t>")), 2);
    EXPECT_FALSE(hoja.contains(cabe + u'd'));
    EXPECT_TRUE(hoja.contains(S("<t>") + largo.left(32767) + S("</t>")));
    EXPECT_TRUE(hoja.contains(S("<t>fin</t>"))) << hoja.right(300).toStdString();
}
