// Template sizes out of range (letters, column widths, margins) and more group levels or
// sub-reports than a template holds are refused with the line they are on, before any of them
// reaches the layout.
#include "outside/motorrep/formula.h"
#include "outside/motorrep/maquetado.h"
#include "outside/motorrep/plantilla.h"
#include "platform/runtime/errorvb.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace MotorRep;
using testsupport::S;

namespace {

// A template whose line 3 is `reporte` (in [reporte]) and line 6 `detalle` (in [detalle]).
QString plantilla(const QString &reporte, const QString &detalle)
{
    return S("[reporte]\nvista = V\n%1\n[detalle]\ncolumna = {V.A} | A | 20\n%2\n")
        .arg(reporte, detalle);
}

TEST(Plantilla, SizesOutOfRangeAreRefusedWithTheirLine)
{
    const QString columna = S("columna = {V.B} | B | 20");
    // Letter sizes 1 and 200 read, while 0, -8, 1e9, nan and inf do not. Widths 0.1 and 1000 read,
    // while 0.05, 1e-320 and 1e300 do not. Margins that take a whole page dimension or more are
    // refused: 105 + 105 is all 210 mm of landscape A4's height, but leaves 87 mm on portrait A4.
    const struct
    {
        QString reporte, detalle;
        int linea; // 0: the template reads
    } casos[] = {
        { S("fuente = DejaVu Sans 1e9"), columna, 3 },
        { S("fuente = DejaVu Sans nan"), columna, 3 },
        { S("fuente = DejaVu Sans inf"), columna, 3 },
        { S("fuente = DejaVu Sans 0"), columna, 3 },
        { S("fuente = DejaVu Sans -8"), columna, 3 },
        { S("fuente = DejaVu Sans 200"), columna, 0 },
        { S("fuente = DejaVu Sans 1"), columna, 0 },
        { S("titulo = x"), S("columna = {V.B} | B | nan"), 6 },
        { S("titulo = x"), S("columna = {V.B} | B | inf"), 6 },
        { S("titulo = x"), S("columna = {V.B} | B | 1e300"), 6 },
        { S("titulo = x"), S("columna = {V.B} | B | 1000"), 0 },
        // So small that the page's width over them is no number.
        { S("titulo = x"), S("columna = {V.B} | B | 1e-320"), 6 },
        { S("titulo = x"), S("columna = {V.B} | B | 0.05"), 6 },
        { S("titulo = x"), S("columna = {V.B} | B | 0.1"), 0 },
        { S("margenes = 12 nan 12 12"), columna, 3 },
        { S("margenes = 12 inf 12 12"), columna, 3 },
        { S("margenes = -1 12 12 12"), columna, 3 },
        { S("margenes = 12 12 12 x"), columna, 3 },
        { S("margenes = 150 12 150 12"), columna, 3 }, // 300 of A4's 297 mm
        { S("margenes = 12 100 12 110"), columna, 3 }, // 210 of 210 mm
        { S("margenes = 140 12 140 12"), columna, 0 },
        { S("margenes = 0 0 0 0"), columna, 0 },
        { S("margenes = 105 12 105 12\npapel = A4 apaisado"), columna, 3 }, // 210 of 210 mm
        { S("margenes = 105 12 105 12\npapel = A4"), columna, 0 },
        { S("margenes = 140 12 140 12\npapel = Oficio"), columna, 0 },
        { S("titulo = x"), S("[resumen]\ntexto = 'x' | izquierda | 1e9"), 7 },
        { S("titulo = x"), S("[resumen]\ntexto = 'x' | izquierda | nan"), 7 },
        { S("titulo = x"), S("[resumen]\ntexto = 'x' | izquierda | negrita 14"), 0 },
    };
    // A case with linea 0 must read. Any other case must throw the formula error whose text begins
    // with the file and that line. A throw on a linea 0 case fails on the prefix "línea 0".
    for (const auto &c : casos) {
        const QString t = plantilla(c.reporte, c.detalle);
        try {
            const Plantilla p = leerPlantilla(t, S("prueba.rpt"));
            EXPECT_EQ(c.linea, 0) << t.toStdString();
        } catch (const ErrorVB &e) {
            EXPECT_EQ(e.number, kErrorFormula);
            EXPECT_TRUE(e.description.startsWith(S("Plantilla prueba.rpt, línea %1:").arg(c.linea)))
                << t.toStdString() << " -> " << e.description.toStdString();
        }
    }
}

// The detail's row keys: a field and a value to hide rows by, a column whose text runs on.
TEST(Plantilla, DetailRowKeysReadOrAreRefusedWithTheirLine)
{
    // extender must name the field of a column already declared, whatever its case or the spaces
    // inside the braces. A field of no column, a bare name without braces, and {V.B} after a
    // column of it set to derecha are all refused on their own line.
    const struct
    {
        QString detalle;
        int linea; // 0: the template reads
    } extender[] = {
        { S("extender = {V.A}"), 0 },
        { S("extender = { v.a }\ncolumna = {V.B} | B | 20"), 0 },
        { S("extender = {V.B}"), 6 },
        { S("extender = V.A"), 6 },
        { S("columna = {V.B} | B | 20 | derecha\nextender = {V.B}"), 7 },
    };
    for (const auto &c : extender) {
        const QString t = plantilla(S("titulo = x"), c.detalle);
        try {
            const Plantilla p = leerPlantilla(t, S("prueba.rpt"));
            EXPECT_EQ(c.linea, 0) << t.toStdString();
            // The key is lowercase, so "{ v.a }" and "{V.A}" give the same key.
            EXPECT_EQ(p.extender->clave(), S("v.a"));
        } catch (const ErrorVB &e) {
            EXPECT_EQ(e.number, kErrorFormula);
            EXPECT_TRUE(e.description.startsWith(S("Plantilla prueba.rpt, línea %1:").arg(c.linea)))
                << t.toStdString() << " -> " << e.description.toStdString();
        }
    }

    // The value is a single quoted literal, with two quotes standing for one and trailing spaces
    // dropped ('M ' gives M). The field must come first, and exactly one literal must follow the
    // equals sign.
    const struct
    {
        QString detalle;
        int linea; // 0: the template reads
        QString campo, valor;
    } casos[] = {
        { S("ocultar = {V.T} = ''"), 0, S("v.t"), S("") },
        { S("ocultar = { V.T }='M '"), 0, S("v.t"), S("M") },
        { S("ocultar = {V.T} = 'a''b'"), 0, S("v.t"), S("a'b") },
        { S("ocultar = {V.T}"), 6, {}, {} },
        { S("ocultar = {V.T} = x"), 6, {}, {} },
        { S("ocultar = {V.T} = 'a' 'b'"), 6, {}, {} },
        { S("ocultar = {V.T} = {V.U}"), 6, {}, {} },
        { S("ocultar = {V.T} = 'a"), 6, {}, {} },
        { S("ocultar = 'a' = {V.T}"), 6, {}, {} },
        { S("ocultar = V.T = ''"), 6, {}, {} },
    };
    for (const auto &c : casos) {
        const QString t = plantilla(S("titulo = x"), c.detalle);
        try {
            const Plantilla p = leerPlantilla(t, S("prueba.rpt"));
            EXPECT_EQ(c.linea, 0) << t.toStdString();
            ASSERT_EQ(p.ocultar.size(), 1);
            EXPECT_EQ(p.ocultar[0].campo.clave(), c.campo);
            EXPECT_EQ(p.ocultar[0].valor, c.valor);
            // The field used to hide rows joins the template's fields, so its value is read even
            // though no column shows it.
            EXPECT_TRUE(p.campos().contains(p.ocultar[0].campo));
        } catch (const ErrorVB &e) {
            EXPECT_EQ(e.number, kErrorFormula);
            EXPECT_TRUE(e.description.startsWith(S("Plantilla prueba.rpt, línea %1:").arg(c.linea)))
                << t.toStdString() << " -> " << e.description.toStdString();
        }
    }
}

// The last group level and sub-report a template holds are laid out as their own; one more, or a
// line more than a template holds, is refused where it starts.
TEST(Plantilla, LinesGroupsAndSubReportsPastTheMostAreRefused)
{
    const auto grupos = [](int n) {
        QString t = S("[reporte]\nvista = V\n");
        for (int i = 0; i < n; ++i)
            t += S("[grupo]\ncampo = {V.G%1}\nencabezado = 'G%1 ' {V.G%1}\n").arg(i);
        return t + S("[detalle]\ncolumna = {V.A} | A | 20\n");
    };
    const auto subreportes = [](int n) {
        QString t = S("[reporte]\nvista = V\n[detalle]\ncolumna = {V.A} | A | 20\n");
        for (int i = 0; i < n; ++i)
            t += S("[subreporte S%1]\nvista = W\ncolumna = {W.B} | B | 20\n").arg(i);
        return t;
    };
    const struct
    {
        QString texto;
        int linea;
        const char *que;
    } casos[] = {
        { grupos(kGruposMaximos + 1), 3 + 3 * kGruposMaximos, "más de 256 grupos" },
        { subreportes(kSubreportesMaximos + 1), 5 + 3 * kSubreportesMaximos,
            "más de 256 subreportes" },
        { S("# blank and comment lines do not count\n\n[reporte]\nvista = V\n[detalle]\n")
                + S("columna = {V.A} | A | 20\n").repeated(kLineasMaximas - 2),
            2 + kLineasMaximas + 1, "más de 2000 líneas" },
    };
    for (const auto &c : casos)
        EXPECT_EQ(testsupport::errorText([&] { leerPlantilla(c.texto, S("prueba.rpt")); }),
            S("20515 Plantilla prueba.rpt, línea %1: %2")
                .arg(c.linea)
                .arg(QString::fromUtf8(c.que)));
    // Exactly the most sub-reports read, and kLineasMaximas − 3 columns plus the other three lines
    // are exactly the most lines.
    EXPECT_EQ(
        leerPlantilla(subreportes(kSubreportesMaximos)).subreportes.size(), kSubreportesMaximos);
    EXPECT_EQ(leerPlantilla(S("[reporte]\nvista = V\n[detalle]\n")
                  + S("columna = {V.A} | A | 20\n").repeated(kLineasMaximas - 3))
                  .columnas.size(),
        kLineasMaximas - 3);

    // One row whose value for each field is that field's column name in lowercase, so the heading
    // of group i reads "Gi gi".
    Documento d;
    d.plantilla = leerPlantilla(grupos(kGruposMaximos));
    d.campos = d.plantilla.campos();
    QStringList fila;
    for (const CampoRef &c : d.campos)
        fila << c.columna.toLower();
    d.filas.agregar(fila);
    Maquetado m(d);
    m.terminar();
    // Every group heading on every page is rendered to text through the layout, in the order it
    // was placed.
    QStringList encabezados;
    for (int i = 0; i < m.paginas(); ++i)
        for (const Elemento &e : m.pagina(i).elementos)
            if (e.tipo == Elemento::EncabezadoGrupo)
                encabezados << m.lineas(
                                    d.plantilla.grupos[e.nivel].encabezado, e.indice, i, nullptr)
                                   .join(u' ');
    // All 256 levels are laid out, each with its own heading, from G0 to G255.
    ASSERT_EQ(encabezados.size(), kGruposMaximos);
    EXPECT_EQ(encabezados.first(), S("G0 g0"));
    EXPECT_EQ(encabezados.last(), S("G255 g255"));
}

} // namespace

// A field is found by its key, no regard to case, at its first place, through every change made
// to the report's list of fields: the index is never one of an earlier list.
TEST(Plantilla, FieldsAreFoundInTheListAsItIsNow)
{
    // Keys ignore case, so {v, a} matches {V, A}, and the first place, index 0, wins. A copy
    // searches only its own list. After index 0 is replaced by c, a is found only at index 2, and
    // each later reassignment is searched as it now stands.
    const CampoRef a { S("V"), S("A") }, b { S("V"), S("B") }, c { S("W"), S("C") };
    Documento d;
    d.campos = { a, b, CampoRef { S("v"), S("a") } };
    EXPECT_EQ(d.indice(CampoRef { S("v"), S("A") }), 0);
    EXPECT_EQ(d.indice(c), -1);
    Documento copia = d;
    copia.campos.append(c);
    EXPECT_EQ(copia.indice(c), 3);
    EXPECT_EQ(d.indice(c), -1);
    d.campos[0] = c; // in place, same size
    EXPECT_EQ(d.indice(c), 0);
    EXPECT_EQ(d.indice(a), 2);
    d.campos.clear();
    d.campos << b << a;
    EXPECT_EQ(d.indice(a), 1);
    EXPECT_EQ(d.indice(c), -1);
    d.campos = { c, a };
    EXPECT_EQ(d.indice(b), -1);
    EXPECT_EQ(d.indice(a), 1);
}
