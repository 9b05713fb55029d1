// A template's lines held to the report's budget whatever one line holds (pieces, sort keys,
// conditions' tokens), a template file held to the memory a saved report's template may take,
// and a layout charged what it takes: a long genuine report lays out within the budget.
#include "outside/motorrep/maquetado.h"
#include "outside/motorrep/reporte.h"
#include "platform/runtime/errorvb.h"
#include "tests/outside/motorrep/guardados_grandes.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>
#include <utility>

using namespace MotorRep;
using namespace guardados_grandes;
using testsupport::errorText;
using testsupport::S;

namespace {

// A template whose section `seccion` holds one line of `clave` and `n` times `pieza`.
QString unaLinea(const char *seccion, const char *clave, const char *pieza, int n)
{
    return S("[reporte]\nvista = V\n%1\n%2").arg(QLatin1String(seccion), QLatin1String(clave))
        + QString::fromLatin1(pieza).repeated(n) + S("\n[detalle]\ncolumna = {V.A} | A | 20\n");
}

// A saved report of no rows over `plantilla`.
QByteArray guardado(const QString &plantilla)
{
    QByteArray cuerpo = cabecera(0, 0, plantilla);
    QDataStream s(&cuerpo, QIODevice::Append);
    s.setVersion(QDataStream::Qt_6_0);
    s << qint32(0) << quint32(8) << qint32(0) << quint32(0);
    return archivo(quint32(cuerpo.size()), qCompress(cuerpo, 9).mid(4));
}

// Each line holds a little more than the budget does (a piece, key or token is charged 128 to
// 260 bytes); a tenth of it reads.
TEST(PlantillaPresupuesto, WhatOneLineHoldsIsChargedAsItIsRead)
{
    const struct
    {
        const char *caso, *seccion, *clave, *pieza;
        int n; // past the budget
    } casos[] = {
        { "literal pieces", "[titulo]", "texto = ", "'x'\"y\"", 270'000 },
        { "field pieces", "[pie]", "texto = ", "{V.A}", 520'000 },
        { "sort keys", "", "orden = ", "{V.A},", 700'000 },
        { "tokens of a link", "", "enlace = W: ", "1 OR ", 550'000 },
        { "tokens of a sub-report's condition",
            "[subreporte S]\nvista = W\n"
            "columna = {W.B} | B | 20",
            "\ncondicion = ", "{W.B} = 1 OR ", 300'000 },
    };
    testsupport::ProgramFolder carpeta;
    const QString pdf = carpeta.filePath(S("salida.pdf"));
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QString plantilla = carpeta.filePath(S("plantilla.rpt"));
        const QString rpt = carpeta.filePath(S("guardado.rpt"));
        const QString texto = unaLinea(c.seccion, c.clave, c.pieza, c.n);
        testsupport::writeFile(plantilla, texto.toUtf8());
        testsupport::writeFile(rpt, guardado(texto));
        EXPECT_EQ(
            errorText([&] { exportarArchivo(plantilla, pdf, TipoPdf); }), kGrande + plantilla);
        EXPECT_EQ(errorText([&] { abrirDocumento(rpt); }), kGrande + rpt);
        EXPECT_FALSE(QFile::exists(pdf));

        const QString decimo = unaLinea(c.seccion, c.clave, c.pieza, c.n / 10);
        testsupport::writeFile(rpt, guardado(decimo));
        const Documento d = abrirDocumento(rpt);
        EXPECT_GT(d.plantilla.memoria, kPresupuesto / 20);
        EXPECT_EQ(d.memoria(), d.plantilla.memoria + quint64(d.campos.size()) * coste::kCampo);
    }
}

// A template file's text takes at most what a saved report's template may (64 MB in UTF-16):
// it is refused as it passes, and one that fits reads as QString::fromUtf8 of the whole file
// does: characters of every length across the 1 MB blocks it is read in, U+FEFF at a block's
// start and across a block's end kept (only the file's first is dropped), and malformed UTF-8
// cut by a block's end with the byte after it.
TEST(PlantillaPresupuesto, ATemplateFileTakesWhatASavedTemplateMay)
{
    testsupport::ProgramFolder carpeta;
    const QString ruta = carpeta.filePath(S("larga.rpt"));
    const QByteArray inicio = "[reporte]\nvista = V\n[titulo]\ntexto = '";
    testsupport::writeFile(ruta, inicio + QByteArray((32 << 20) - inicio.size() + 1, 'x') + "'\n");
    EXPECT_EQ(errorText([&] { leerTextoPlantilla(ruta); }),
        S("7 El reporte es demasiado grande (su plantilla pasa de 64 MB): ") + ruta);

    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray mezcla = QString::fromUtf8("añ€😀").toUtf8();
    QByteArray archivo = bom + inicio;
    for (const auto &[desde, bytes] :
        { std::pair { qsizetype(1) << 20, bom }, std::pair { (qsizetype(2) << 20) - 1, bom },
            std::pair { (qsizetype(3) << 20) - 1,
                QByteArray("\xE2"
                           "x") } }) {
        while (archivo.size() + mezcla.size() <= desde)
            archivo += mezcla;
        archivo += QByteArray(desde - archivo.size(), 'x') + bytes;
    }
    while (archivo.size() < 3600'000)
        archivo += mezcla;
    archivo += "'\n";
    testsupport::writeFile(ruta, archivo);
    const QString texto = leerTextoPlantilla(ruta);
    const QString entero = QString::fromUtf8(archivo);
    ASSERT_EQ(entero.count(QChar(0xFEFF)), 2);
    EXPECT_TRUE(texto == entero);
    EXPECT_EQ(leerPlantilla(texto).tituloReporte[0].piezas[0].texto,
        entero.sliced(entero.indexOf(u'\'') + 1).chopped(2));
}

// 4.7 million empty rows: their layout is charged the 12 bytes an element takes, not twice.
TEST(PlantillaPresupuesto, MillionsOfFlatRowsLayOutWithinTheBudget)
{
    testsupport::ProgramFolder carpeta;
    const QString ruta = carpeta.filePath(S("vacias.rpt"));
    const Bomba b = filasVacias(18);
    testsupport::writeFile(ruta, archivo(quint32(b.largo), b.zlib));
    const Documento d = abrirDocumento(ruta);
    ASSERT_EQ(d.filas.size(), 18 << 18);
    Maquetado m(d);
    ASSERT_NO_THROW(m.terminar());
    EXPECT_LT(m.memoria() - d.memoria(), quint64(d.filas.size()) * 14);
}

} // namespace
