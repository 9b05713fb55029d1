// A report's memory held to its budget: a saved report whose layout would pass it is refused
// with error 7 before the memory is taken, what would not open again is not saved (no file is
// left), and a report opens under an address limit that its data fits in, its rows' file growing
// within twice its size, while one past the memory there is comes out as error 7 too.
#include "outside/motorrep/almacen_filas.h"
#include "outside/motorrep/exportar.h"
#include "outside/motorrep/reporte.h"
#include "platform/runtime/errorvb.h"
#include "tests/outside/motorrep/guardados_grandes.h"
#include "tests/outside/motorrep/imagenes_hechas.h"
#include "tests/support/limite_direcciones.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QScopeGuard>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace MotorRep;
using namespace guardados_grandes;
using testsupport::errorText;
using testsupport::espacioDeDirecciones;
using testsupport::kConAsan;
using testsupport::kSinSombra;
using testsupport::LimiteDirecciones;
using testsupport::S;

// 20 million empty rows (80 MB of starts, in a file of 80 KB) open within the budget; laying
// them out would take it all, and the PDF is refused on the way, naming the report.
TEST(Presupuesto, ALayoutPastTheBudgetIsRefused)
{
    testsupport::ProgramFolder carpeta;
    const QString ruta = carpeta.filePath(S("vacias.rpt"));
    const Bomba b = filasVacias(80);
    ASSERT_LT(b.zlib.size(), 200 << 10);
    testsupport::writeFile(ruta, archivo(quint32(b.largo), b.zlib));
    EXPECT_EQ(abrirDocumento(ruta).filas.size(), 80 << 18);
    const QString pdf = carpeta.filePath(S("vacias.pdf"));
    EXPECT_EQ(errorText([&] { exportarArchivo(ruta, pdf, TipoPdf); }), kGrande + ruta);
    EXPECT_FALSE(QFile::exists(pdf));
}

// Saving refuses, leaving no file, what opening would refuse: counts past the budget (as many
// fields as it holds save and open again; one more does not save), and a formula whose text
// passes the 64 MB that a report keeps in memory.
TEST(Presupuesto, WhatSavesOpensAgainAndNothingElseIsSaved)
{
    const auto conCampos = [](qint64 n) {
        Documento d = unaColumna({});
        d.campos.clear();
        for (qint64 i = 0; i < n; ++i)
            d.campos << CampoRef { S("V"), S("C%1").arg(i) };
        d.tipos.clear();
        return d;
    };
    const qint64 campos = qint64((kPresupuesto - conCampos(0).plantilla.memoria) / coste::kCampo);
    Documento formula = unaColumna({ S("uno") });
    formula.formulas.insert(S("larga"), QString(33 << 20, u'x'));
    const QString enMemoria
        = S("7 El reporte es demasiado grande (su plantilla, fórmulas y nombres "
            "de campos pasan de 64 MB): ");
    const struct
    {
        const char *caso;
        Documento doc;
        QString error; // "" when it saves
    } casos[] = {
        { "as many fields as the budget holds", conCampos(campos), {} },
        { "one field more", conCampos(campos + 1), kGrande },
        { "a formula of 33 million characters", std::move(formula), enMemoria },
    };
    testsupport::ProgramFolder carpeta;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const QString ruta = carpeta.filePath(S("%1.rpt").arg(&c - casos));
        ASSERT_EQ(errorText([&] { guardarDocumento(c.doc, ruta); }),
            c.error.isEmpty() ? QString() : c.error + ruta);
        if (!c.error.isEmpty()) {
            EXPECT_FALSE(QFile::exists(ruta));
            continue;
        }
        const Documento leido = abrirDocumento(ruta);
        EXPECT_EQ(leido.campos.size(), c.doc.campos.size());
        EXPECT_EQ(leido.memoria(), c.doc.memoria());
    }
}

// The rows' and pictures' files take address space in step with what they hold: under a limit
// of a few hundred MB above the process's own, a report with both opens and prints.
TEST(Presupuesto, AReportOpensUnderAnAddressLimitItsDataFitsIn)
{
    if (kConAsan)
        GTEST_SKIP() << kSinSombra;
    testsupport::ProgramFolder carpeta;
    QStringList filas;
    for (int i = 0; i < 3000; ++i)
        filas << S("fila %1 ").arg(i) + QString(1000, QChar(u'a' + i % 26));
    Documento d = unaColumna(filas);
    ASSERT_EQ(d.imagenes.agregar(imagenes_hechas::png(40)), 0);
    ASSERT_TRUE(d.filas.enArchivo());
    const QString ruta = carpeta.filePath(S("limite.rpt"));
    guardarDocumento(d, ruta);

    const QString pdf = carpeta.filePath(S("limite.pdf"));
    {
        const LimiteDirecciones limite(quint64(512) << 20);
        ASSERT_TRUE(limite.puesto());
        const Documento leido = abrirDocumento(ruta);
        ASSERT_EQ(leido.filas.size(), 3000);
        EXPECT_EQ(leido.filas.fila(2999), QStringList { filas.last() });
        ASSERT_NE(leido.imagenes.imagen(0), nullptr);
        EXPECT_EQ(leido.imagenes.imagen(0)->datos, imagenes_hechas::png(40));
        EXPECT_EQ(errorText([&] { exportarDocumento(leido, TipoPdf, pdf); }), QString());
    }
    EXPECT_TRUE(testsupport::pdfText(pdf).contains(S("fila 2999")));
}

// A report past what is left is error 7, not an abort: its template alone takes 60 MB to read,
// under a limit of 24 MB above the process's own. Memory that tests before it freed would hold
// the template, so it is read in a new process of this program (what a "threadsafe" death test
// runs).
TEST(Presupuesto, AReportPastTheAddressLimitIsError7)
{
    if (kConAsan)
        GTEST_SKIP() << kSinSombra;
    testsupport::ProgramFolder carpeta;
    const QString larga = carpeta.filePath(S("larga.rpt"));
    {
        Documento grande = unaColumna({ S("uno") });
        grande.textoPlantilla += S("#") + QString(30 << 20, u' ');
        guardarDocumento(grande, larga);
    }
    const std::string esperado
        = (S("7 No hay memoria suficiente para el reporte: ") + larga).toStdString();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const LimiteDirecciones limite(quint64(24) << 20);
            const std::string error = errorText([&] { abrirDocumento(larga); }).toStdString();
            std::fprintf(stderr, "%s\n", error.c_str());
            std::_Exit(limite.puesto() && error == esperado ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// One row of 200 MB: its file's reserve of address space grows from 128 to 256 MB as it is read,
// which fits in 320 MB when the old reserve goes first (holding both would take 384). The report
// opens and prints under that limit.
TEST(Presupuesto, ARowsFileGrowsWithinTwiceItsBytes)
{
    if (kConAsan)
        GTEST_SKIP() << kSinSombra;
    const Bomba b = bomba(200);
    testsupport::ProgramFolder carpeta;
    const QString ruta = carpeta.filePath(S("fila.rpt"));
    testsupport::writeFile(ruta, archivo(quint32(b.largo), b.zlib));
    const QString pdf = carpeta.filePath(S("fila.pdf"));
    {
        const LimiteDirecciones limite(quint64(320) << 20);
        ASSERT_TRUE(limite.puesto());
        Documento leido;
        ASSERT_EQ(errorText([&] { leido = abrirDocumento(ruta); }).toStdString(), "");
        ASSERT_EQ(leido.filas.size(), 1);
        EXPECT_EQ(leido.filas.celda(0, 0).size(), qsizetype(200) << 20);
        EXPECT_EQ(errorText([&] { exportarDocumento(leido, TipoPdf, pdf); }).toStdString(), "");
    }
    EXPECT_TRUE(testsupport::pdfText(pdf).contains(S("fin")));
}

// A rows' file whose reserve cannot grow under the limit raises the error and keeps its bytes
// where they were read; once there is room again it grows.
TEST(Presupuesto, ARowsFileThatCannotGrowKeepsItsBytes)
{
    if (kConAsan)
        GTEST_SKIP() << kSinSombra;
    const auto bytes = [](char c, int megas) { return QByteArray(megas << 20, c); };
    AlmacenFilas almacen;
    almacen.agregar(bytes('a', 10).constData(), 10 << 20); // a reserve of 16 MB
    const QByteArray ocho = bytes('b', 8);
    const auto agregarOcho = [&] { almacen.agregar(ocho.constData(), size_t(ocho.size())); };
    {
        // A reserve of 32 MB takes 16 more than the old one: more than the limit leaves.
        const LimiteDirecciones limite(quint64(8) << 20);
        ASSERT_TRUE(limite.puesto());
        const QString error = errorText(agregarOcho);
        EXPECT_TRUE(error.startsWith(S("57 No se pueden guardar las filas del reporte (memoria)")))
            << error.toStdString();
    }
    ASSERT_EQ(almacen.size(), 10 << 20);
    ASSERT_NE(almacen.datos(), nullptr);
    EXPECT_TRUE(QByteArrayView(almacen.datos(), 10 << 20) == bytes('a', 10));
    agregarOcho();
    ASSERT_EQ(almacen.size(), 18 << 20);
    EXPECT_TRUE(QByteArrayView(almacen.datos(), 10 << 20) == bytes('a', 10));
    EXPECT_TRUE(QByteArrayView(almacen.datos() + (10 << 20), 8 << 20) == ocho);
}

// Whatever takes the address space as a rows' file is about to grow (another thread mapping
// memory then; here the limit comes down to 4 MB above what the process takes), every row stays
// where it is read: the growth alone fails, and it is had once there is room again. In a new
// process of this program: a row read through a lost mapping would end it.
TEST(Presupuesto, RowsStayReadableWhateverTakesTheRoomToGrow)
{
    if (kConAsan)
        GTEST_SKIP() << kSinSombra;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QStringList megas;
            QList<QByteArray> bytes; // each row's, read without taking memory
            for (int i = 0; i < 10; ++i) {
                megas << QString(1 << 20, QChar(u'a' + i));
                bytes << megas.last().toUtf8();
            }
            Documento d = unaColumna(megas); // 10 MB in the file: a reserve of 16 MB
            const QString ocho(8 << 20, u'z');
            const QByteArray bytesOcho = ocho.toUtf8();
            rlimit antes {};
            bool tomado = false;
            AlmacenFilas::setAntesDeReservar([&] {
                getrlimit(RLIMIT_AS, &antes);
                const rlimit l { rlim_t(espacioDeDirecciones() + (4 << 20)), antes.rlim_max };
                tomado = setrlimit(RLIMIT_AS, &l) == 0;
            });
            const QString error = errorText([&] { d.filas.agregar({ ocho }); });
            AlmacenFilas::setAntesDeReservar({});
            bool bien = tomado && d.filas.enArchivo()
                && error.startsWith(S("57 No se pueden guardar las filas del reporte (memoria)"));
            for (int i = 0; i < megas.size(); ++i)
                bien = bien && d.filas.celda(i, 0) == bytes[i];
            setrlimit(RLIMIT_AS, &antes);
            d.filas.agregar({ ocho });
            bien = bien && d.filas.celda(d.filas.size() - 1, 0) == bytesOcho
                && d.filas.celda(9, 0) == bytes[9];
            std::fprintf(stderr, "%s\n", error.toStdString().c_str());
            std::_Exit(bien ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
