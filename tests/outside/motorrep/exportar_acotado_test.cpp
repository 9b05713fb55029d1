// What an export builds is held to what its output shows: saved reports of a few KB whose bands
// show a long value many times (a formula, a cell), or whose sub-report's row is one long cell,
// export under an address limit far below what building those texts whole takes. A band's text
// stops at kTextoMaximo with an ellipsis (a sheet's cell keeps its first 32,767 characters), and
// a sub-report's cells go out as the detail rows' do: whole in HTML and RTF, a block at a time.
// Group headers whose rows are hidden go out one by one, however many: none waits for a row.
#include "outside/motorrep/exportar.h"
#include "outside/motorrep/reporte.h"
#include "tests/outside/motorrep/guardados_grandes.h"
#include "tests/outside/motorrep/hojas_xlsx.h"
#include "tests/support/limite_direcciones.h"
#include "tests/support/test_support.h"

#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

using namespace MotorRep;
using namespace guardados_grandes;
using namespace motorrep_test;
using testsupport::errorText;
using testsupport::kConAsan;
using testsupport::kSinSombra;
using testsupport::LimiteDirecciones;
using testsupport::S;

namespace {

// A template over V.A whose section `seccion` has `clave` with `n` times `pieza`, then `fin`.
QString plantilla(
    const char *seccion, const char *clave, const char *pieza, int n, const char *fin = "")
{
    return S("[reporte]\nvista = V\n%1\n%2").arg(QLatin1String(seccion), QLatin1String(clave))
        + QString::fromLatin1(pieza).repeated(n) + QLatin1String(fin)
        + S("\n[detalle]\ncolumna = {V.A} | A | 20\n");
}

// A saved report over `t` of one row of the cell `celda`, with the formulas `formulas`.
QByteArray unaFila(const QString &t, const QByteArray &celda, const QMap<QString, QString> &f = {})
{
    return comprimido(cabecera(1, quint32(4 + celda.size()), t, { S("V.A") }, f)
        + QByteArray(4, '\0') + celda + cola());
}

QByteArray formula()
{
    return unaFila(plantilla("[titulo]", "texto = ", "{@larga}", 1000), "x",
        { { S("larga"), QString(1000000, u'f') } });
}

QByteArray imagen()
{
    return unaFila(plantilla("[titulo]", "imagen = ", "{@larga}", 10000, " | 20x20"), "x",
        { { S("larga"), QString(1000000, u'f') } });
}

QByteArray pie()
{
    return unaFila(plantilla("[pie]", "texto = ", "{V.A}", 4000), QByteArray(256 << 10, 'c'));
}

QByteArray grupo()
{
    return unaFila(plantilla("[grupo]\ncampo = {V.A}", "encabezado = ", "{V.A}", 10),
        QByteArray(16 << 20, 'g'));
}

QByteArray titulo()
{
    return filaDeCeros(plantilla("[titulo]", "texto = ", "{V.A}", 10), { S("V.A") }, 16);
}

// One main row and under it a sub-report's row of one cell of 64 MB.
QByteArray subreporte()
{
    const QString t = kPlantillaUna
        + S("[subreporte S]\nvista = W\nlugar = detalle\ncolumna = {W.B} | B | 20\n");
    const QByteArray celda(64 << 20, 's');
    return comprimido(cabecera(1, 5, t) + QByteArray(4, '\0') + 'x' + cuerpo([&](QDataStream &s) {
        s << qint32(1) << QStringList { S("W.B") } << QStringList { S("t") } << QList<quint32> { 0 }
          << QList<quint32> { 1 } << qint32(1) << quint32(4 + celda.size()) << quint32(0);
        s.writeRawData(celda.constData(), int(celda.size()));
        s << quint32(8) << qint32(0) << QMap<QString, int>();
    }));
}

// A band's text as it is cut: kTextoMaximo times `letra` and an ellipsis.
QString cortado(char letra)
{
    return QString(kTextoMaximo, QLatin1Char(letra)) + QChar(0x2026);
}

} // namespace

TEST(ExportarAcotado, ManyPiecesOfALongValueBuildWhatTheOutputShows)
{
    if (kConAsan)
        GTEST_SKIP() << kSinSombra;
    const struct
    {
        const char *caso;
        QByteArray (*archivo)();
        int tipo;
        QByteArray contiene; // what the file holds (HTML, RTF); empty: nothing checked
        QString celda; // a cell of the first sheet (XLSX); empty: nothing checked
    } casos[] = {
        { "a title of 1,000 times a formula of a million characters", formula, TipoPdf, {}, {} },
        { "the same in HTML", formula, TipoHtml, "<p class=\"t\">" + cortado('f').toUtf8() + "</p>",
            {} },
        { "the same in RTF", formula, TipoRtf,
            " " + QByteArray(kTextoMaximo, 'f') + "\\u8230?\\par", {} },
        { "the same in a spreadsheet", formula, TipoXlsx, {}, S("A:") + QString(32767, u'f') },
        { "a page footer of 4,000 times a cell of 256 KB", pie, TipoPdf, {}, {} },
        { "a picture's path of 10,000 times a formula of a million characters", imagen, TipoPdf, {},
            {} },
        { "a group header of 10 times a cell of 16 MB, HTML", grupo, TipoHtml,
            "<td colspan=\"1\">" + cortado('g').toUtf8() + "</td>", {} },
        { "the same in RTF", grupo, TipoRtf,
            "\\b " + QByteArray(kTextoMaximo, 'g') + "\\u8230?\\par", {} },
        { "the same in a spreadsheet", grupo, TipoXlsx, {}, S("A:") + QString(32767, u'g') },
        { "a title of 10 times a cell of 16 MB of zero bytes", titulo, TipoXlsx, {}, {} },
        { "a sub-report's row of one cell of 64 MB, HTML", subreporte, TipoHtml,
            "<tr><td>" + QByteArray(64 << 20, 's') + "</td></tr>", {} },
        { "the same in RTF", subreporte, TipoRtf, " " + QByteArray(64 << 20, 's') + "\\cell", {} },
        { "the same in a spreadsheet", subreporte, TipoXlsx, {}, S("B:") + QString(32767, u's') },
    };
    testsupport::ProgramFolder carpeta;
    std::map<QByteArray (*)(), QString> guardados; // each made once
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        QString &ruta = guardados[c.archivo];
        if (ruta.isEmpty())
            ruta = testsupport::writeFile(
                carpeta.filePath(S("%1.rpt").arg(&c - casos)), c.archivo());
        ASSERT_LT(QFileInfo(ruta).size(), 200 << 10);
        const QString salida = carpeta.filePath(S("%1.salida").arg(&c - casos));
        {
            // Building the texts whole takes gigabytes.
            const LimiteDirecciones limite(quint64(300) << 20);
            ASSERT_TRUE(limite.puesto());
            ASSERT_EQ(errorText([&] { exportarArchivo(ruta, salida, c.tipo); }).toStdString(), "");
        }
        if (!c.contiene.isEmpty()) {
            EXPECT_TRUE(testsupport::readFile(salida).contains(c.contiene));
        }
        if (!c.celda.isEmpty()) {
            const QList<HojaXlsx> hojas = hojasXlsx(salida);
            ASSERT_EQ(hojas.size(), 1);
            EXPECT_TRUE(std::any_of(hojas[0].filas.begin(), hojas[0].filas.end(),
                [&](const auto &f) { return f.second.contains(c.celda); }));
        }
        QFile::remove(salida);
    }
}

TEST(ExportarAcotado, HeadersOfHiddenRowsDoNotWait)
{
    if (kConAsan)
        GTEST_SKIP() << kSinSombra;
    constexpr int kGrupos = 600;
    testsupport::ProgramFolder carpeta;
    const QString ruta = testsupport::writeFile(carpeta.filePath(S("ocultos.rpt")),
        gruposOcultos(kGrupos, S("{@larga}"), { { S("larga"), QString(1000000, u'f') } }));
    ASSERT_LT(QFileInfo(ruta).size(), 100 << 10);
    const struct
    {
        int tipo;
        QByteArray encabezado; // as each is written (HTML, RTF); empty: nothing checked
    } casos[] = {
        { TipoHtml, "<tr class=\"g\"><td colspan=\"1\">" + cortado('f').toUtf8() + "</td></tr>" },
        { TipoRtf, "\\b " + QByteArray(kTextoMaximo, 'f') + "\\u8230?\\par" },
        { TipoXlsx, {} },
        { TipoPdf, {} },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tipo);
        const QString salida = carpeta.filePath(S("ocultos.%1").arg(c.tipo));
        {
            // Every header built and waiting takes 128 KB or more.
            const LimiteDirecciones limite(quint64(48) << 20);
            ASSERT_TRUE(limite.puesto());
            ASSERT_EQ(errorText([&] { exportarArchivo(ruta, salida, c.tipo); }).toStdString(), "");
        }
        if (!c.encabezado.isEmpty()) {
            EXPECT_EQ(testsupport::readFile(salida).count(c.encabezado), kGrupos);
        }
        if (c.tipo == TipoXlsx) {
            const QList<HojaXlsx> hojas = hojasXlsx(salida);
            ASSERT_EQ(hojas.size(), 1);
            EXPECT_EQ(hojas[0].filas.size(), 1 + kGrupos);
        }
        QFile::remove(salida);
    }
}
