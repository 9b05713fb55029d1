// The page layout as a reader sees it: numbers wider than their column read back whole from
// the PDF and from the printer, texts cut at a character with an ellipsis, the headings of the
// shipped templates whole, and groups across pages (no footer alone at the top of a page, the
// header repeated on the page where a group goes on).
#include "tests/outside/motorrep/motorrep_fixture.h"

#include "outside/motorrep/exportar.h"
#include "outside/motorrep/maquetado.h"
#include "outside/motorrep/reporte.h"
#include "outside/motorrep/tipografia.h"
#include "platform/ado/ado.h"
#include "platform/runtime/regional.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

using namespace MotorRep;
using motorrep_test::MotorRepTest;
using testsupport::S;

namespace {

// The single-character ellipsis that ends a cut text; the tests count it in the extracted text to
// tell how many cells were cut.
const QChar kElipsis(0x2026);

// Formats an amount through the same `formatear` call and `#,##0.00` pattern the report columns
// use, so sums computed from the database turn into the exact strings expected on the page. The
// 'f' format with six decimals keeps large sums out of exponent notation before the pattern is
// applied.
QString importe(double valor)
{
    return formatear(QString::number(valor, 'f', 6), TipoDato::Numero, S("#,##0.00"));
}

// Sums of Stock from the database: by family and in all.
QMap<QString, double> sumasStock(ado::Connection &c)
{
    // Each family's sum goes under its trimmed id, and the empty key accumulates every family's
    // sum into a grand total. For example, families summing 10 and 5 give {"": 15, id1: 10, id2:
    // 5}.
    QMap<QString, double> r;
    auto rs = c.Execute(S("SELECT IdFamilia, SUM(Stock) FROM V_MA_ARTICULOS GROUP BY IdFamilia"));
    while (!rs->Eof()) {
        const double suma = rs->Fields()->Item(1)->Value().toDouble();
        r[rs->Fields()->Item(0)->Value().text().trimmed()] = suma;
        r[QString()] += suma;
        rs->MoveNext();
    }
    return r;
}

// Checks both the direct PDF export and the printer route, reading the text back from each, so a
// number shortened or cut in either one fails.
TEST_F(MotorRepTest, WideNumbersAndTotalsReadBackWhole)
{
    // Two articles of wide amounts in the first family, for this test only.
    ado::Connection &c = *conexion();
    c.BeginTrans();
    // The inserted articles are rolled back when the test leaves, including when an ASSERT returns
    // early, so other tests see the database unchanged.
    const auto deshacer = qScopeGuard([&] { c.RollbackTrans(); });
    // The family of the lowest article id, so both wide articles land in the report's first family
    // group and swell its total.
    const QString familia
        = c.Execute(S("SELECT TOP 1 IdFamilia FROM MA_ARTICULOS ORDER BY IdArticulo"))
              ->Fields()
              ->Item(0)
              ->Value()
              .text();
    // Codes are padded with leading blanks like the existing ids, and the prices and stocks are
    // large enough that their formatted text is wider than an ordinary column.
    for (const auto &[codigo, precio, stock] :
        { std::tuple { "                   990001", "12345678.9", "22446552.9" },
            std::tuple { "                   990002", "987654321.5", "-1142419.9" } })
        c.Execute(S("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdFamilia, Unidad, "
                    "Precio, Stock) VALUES ('%1', 'Grúa torre', '%2', 'UN', %3, %4)")
                      .arg(S(codigo), familia, S(precio), S(stock)));
    const QMap<QString, double> sumas = sumasStock(c);
    // The four literal amounts as the report prints them, with '.' grouping and ',' decimals;
    // every family sum and the grand total are then appended through `importe`.
    QStringList esperados { S("12.345.678,90"), S("22.446.552,90"), S("987.654.321,50"),
        S("-1.142.419,90") };
    for (const double s : sumas)
        esperados << importe(s);
    // Guards the premise of the test: the grand total must really be wide; for instance
    // "22.446.552,90" already has 13 characters.
    ASSERT_GT(importe(sumas.value(QString())).size(), 12);

    const Documento doc = documento(S("ArticulosPorRango.rpt"));
    const QString pdf = ruta(S("anchos.pdf"));
    exportarDocumento(doc, TipoPdf, pdf);
    const QString impreso = ruta(S("impresora.pdf"));
    {
        // While this scoped variable is set, the printer output is written to `impreso` as a PDF,
        // so the loop below can read it like the export; the braces end the override before
        // reading.
        testsupport::ScopedEnv env("TERLAMO_IMPRESORA_PDF", impreso);
        Maquetado m(doc);
        // The layout is finished before it is handed to the printer, the same
        // construct-then-`terminar` order every layout in this file follows.
        m.terminar();
        imprimirEnImpresora(m, S("NoInstalada"), S("Anchos"));
    }
    for (const QString &archivo : { pdf, impreso }) {
        const QString texto = testsupport::pdfText(archivo);
        // Each expected amount must stand as a whole token, bounded by whitespace or a line edge,
        // so a number cut short or glued to an ellipsis or other digits does not count as read.
        for (const QString &e : esperados)
            EXPECT_TRUE(QRegularExpression(S("(^|\\s)%1(\\s|$)").arg(QRegularExpression::escape(e)))
                            .match(texto)
                            .hasMatch())
                << QFileInfo(archivo).fileName().toStdString() << ": " << e.toStdString();
    }
}

TEST_F(MotorRepTest, ANumberReadsWholeInAColumnOfAnyWidth)
{
    // Column widths in mm from far too narrow to roomy; at every width the full number and the
    // full date must still appear.
    for (const double ancho : { 1.0, 4.0, 12.0, 20.0, 40.0 }) {
        Documento d;
        // The single `%1` argument fills both width slots, so the number and the date columns
        // share the same width in each round.
        d.plantilla = leerPlantilla(S("[reporte]\ntitulo = Cifras\nvista = V\nfuente = DejaVu Sans "
                                      "8\n[detalle]\ncolumna = {V.A} | Texto | 100\n"
                                      "columna = {V.N} | Importe | %1 | derecha | #,##0.00\n"
                                      "columna = {V.F} | Fecha | %1 | izquierda | dd/mm/yyyy\n")
                                        .arg(ancho));
        d.campos = d.plantilla.campos();
        d.tipos = { TipoDato::Texto, TipoDato::Numero, TipoDato::Fecha };
        // The stored number -98765432.1 must read "-98.765.432,10" under the pattern, and the ISO
        // timestamp must print as day/month/year.
        d.filas.agregar({ S("Importe"), S("-98765432.1"), S("2026-12-14 00:00:00") });
        const QString pdf = ruta(S("cifras.pdf"));
        exportarDocumento(d, TipoPdf, pdf);
        const QString texto = testsupport::pdfText(pdf);
        EXPECT_TRUE(texto.contains(S("-98.765.432,10"))) << ancho << "\n" << texto.toStdString();
        EXPECT_TRUE(texto.contains(S("14/12/2026"))) << ancho << "\n" << texto.toStdString();
    }
}

// Amounts take a number pattern in a summary text and in a text column that holds plain
// regional numbers (as the voucher print rows do); other texts of that column stay as they are.
TEST_F(MotorRepTest, NumberPatternsFormatAmountsInTextsAndTextColumns)
{
    Documento d;
    // The Importe column is declared Texto but carries a number pattern; the first summary text
    // applies the pattern to two Numero fields, the second has none.
    d.plantilla = leerPlantilla(
        S("[reporte]\ntitulo = Importes\nvista = V\nfuente = DejaVu Sans 8\n"
          "[detalle]\ncolumna = {V.A} | Concepto | 60\n"
          "columna = {V.T} | Importe | 40 | derecha | #,##0.00\n"
          "[resumen]\ntexto = 'Neto: $ ' {V.N} '  IVA: $ ' {V.I} | derecha | 9 | #,##0.00\n"
          "texto = 'Sin patrón: ' {V.N} | izquierda | negrita\n"));
    d.campos = d.plantilla.campos();
    ASSERT_EQ(d.campos.size(), 4);
    d.tipos = { TipoDato::Texto, TipoDato::Texto, TipoDato::Numero, TipoDato::Numero };
    // Plain regional numbers in the text column get the pattern; already grouped numbers, times, a
    // trailing comma with no decimals and words pass through untouched.
    const struct
    {
        const char *celda;
        const char *impreso;
    } casos[] = {
        { "1210,5", "1.210,50" },
        { "9876543,21", "9.876.543,21" },
        { "-3", "-3,00" },
        { "0", "0,00" },
        { "1.210,50", "1.210,50" }, // not a plain number: as it is
        { "01:30", "01:30" },
        { "12,", "12," },
        { "sin cargo", "sin cargo" },
    };
    for (const auto &c : casos)
        d.filas.agregar({ S("Línea"), S(c.celda), S("8162432.4"), S("1714110.81") });
    const QString pdf = ruta(S("importes.pdf"));
    exportarDocumento(d, TipoPdf, pdf);
    const QString texto = testsupport::pdfText(pdf);
    // Each formatted value must end its row's line, as the right-aligned last column, so a
    // leftover raw value after it would fail the match.
    for (const auto &c : casos)
        EXPECT_TRUE(
            QRegularExpression(S("Línea\\s+%1\\n").arg(QRegularExpression::escape(S(c.impreso))))
                .match(texto)
                .hasMatch())
            << c.celda << "\n"
            << texto.toStdString();
    EXPECT_TRUE(texto.simplified().contains(S("Neto: $ 8.162.432,40 IVA: $ 1.714.110,81")))
        << texto.toStdString();
    // With no pattern, the Numero field prints as the plain regional number, with the decimal
    // comma and no grouping.
    EXPECT_TRUE(texto.contains(S("Sin patrón: 8162432,4"))) << texto.toStdString();

    // The regional signs decide what a plain number is.
    const rt::ScopedRegional eeuu(rt::RegionalSettings::unitedStates());
    // Under the United States settings for the rest of this scope, "1210.5" is a plain number and
    // takes the pattern, while "1210,5" is not one and stays as it is.
    EXPECT_EQ(formatear(S("1210.5"), TipoDato::Texto, S("#,##0.00")), S("1,210.50"));
    EXPECT_EQ(formatear(S("1210,5"), TipoDato::Texto, S("#,##0.00")), S("1210,5"));
}

// A template of one text column `ancho` mm wide and a number column.
Documento angosto(double ancho, const QStringList &textos)
{
    Documento d;
    // The second column gets 180 minus `ancho` mm so the two widths always add to 180; for
    // instance a width of 30 leaves 150 for the other.
    d.plantilla = leerPlantilla(S("[reporte]\ntitulo = Angosto\nvista = V\nfuente = DejaVu Sans "
                                  "8\n[detalle]\ncolumna = {V.A} | Descripción | %1\n"
                                  "columna = {V.B} | Otra | %2\n")
                                    .arg(ancho)
                                    .arg(180 - ancho));
    d.campos = d.plantilla.campos();
    d.tipos = { TipoDato::Texto, TipoDato::Texto };
    for (const QString &t : textos)
        d.filas.agregar({ t, S("fin") });
    return d;
}

TEST_F(MotorRepTest, TextWiderThanItsColumnEndsInAnEllipsisAfterAWholeCharacter)
{
    const QString largo = S("Tornillo autoperforante cabeza hexagonal con arandela de neopreno");
    const QString pdf = ruta(S("elipsis.pdf"));
    exportarDocumento(angosto(30, { largo, S("Corto") }), TipoPdf, pdf);
    const QString texto = testsupport::pdfText(pdf);
    // Captures everything from "Tornillo" up to the first ellipsis on the same line, that is, the
    // visible part of the cut text.
    const QRegularExpressionMatch m
        = QRegularExpression(S("(Tornillo[^\\n%1]*)%1").arg(kElipsis)).match(texto);
    ASSERT_TRUE(m.hasMatch()) << texto.toStdString();
    const QString visto = m.captured(1);
    // The visible part must be a prefix of the original, longer than 8 characters so the column
    // shows something real, and must not end in a blank before the ellipsis.
    EXPECT_TRUE(largo.startsWith(visto)) << visto.toStdString();
    EXPECT_GT(visto.size(), 8);
    EXPECT_FALSE(visto.endsWith(u' '));
    // Only the long text is cut; "Corto" fits its column and adds no ellipsis.
    EXPECT_EQ(texto.count(kElipsis), 1);
    EXPECT_TRUE(texto.contains(S("Corto")));
}

// The lines of a page's text (pdftotext -layout) that hold `texto`, by their number.
QList<int> lineasCon(const QString &pagina, const QString &texto)
{
    // Line indexes are 0-based within the page, counting empty lines, so adjacent indexes mean
    // lines printed one under the other.
    QList<int> r;
    const QStringList l = pagina.split(u'\n');
    for (int i = 0; i < l.size(); ++i)
        if (l[i].contains(texto))
            r << i;
    return r;
}

// A task text kept as RTF prints its plain text: its paragraphs one under the other, a long one
// wrapped at the column, the row as tall as they are; flat exports have it on one line. A text
// longer than a page is cut at the page's height and the report goes on.
TEST_F(MotorRepTest, AnRtfCellPrintsItsTextOnLinesOfItsOwn)
{
    const QString rtf = S("{\\rtf1\\ansi\\deff0 Cambio de válvula\r\n {\\rtf1\\ansi\\ansicpg1252"
                          "{\\fonttbl{\\f0\\fnil Arial;}}\\pard\\f0\\fs20 Primer p\\'e1rrafo\\par "
                          "Segundo: 20 \\u8364? netos\\par Tercero con muchas palabras que no "
                          "caben en el ancho de la columna y pasan a la l\\'ednea siguiente\\par}");
    // Five hundred one-word paragraphs, far taller than a page, to exercise the cut at the page's
    // height.
    QString largo = S("{\\rtf1 ");
    for (int i = 1; i <= 500; ++i)
        largo += S("p%1\\par ").arg(i);
    Documento d;
    d.plantilla = leerPlantilla(S("[reporte]\ntitulo = Tareas\nvista = V\nfuente = DejaVu Sans 8\n"
                                  "[detalle]\ncolumna = {V.C} | Código | 20\n"
                                  "columna = {V.D} | Descripción | 70\n"
                                  "columna = {V.N} | Horas | 20 | derecha\n"));
    d.campos = d.plantilla.campos();
    d.tipos = { TipoDato::Texto, TipoDato::Texto, TipoDato::Texto };
    d.filas.agregar({ S("T01"), rtf, S("01:30") });
    d.filas.agregar({ S("T02"), S("Corto"), S("00:45") });
    d.filas.agregar({ S("T03"), largo, S("00:05") });
    d.filas.agregar({ S("T04"), S("Después"), S("00:10") });

    const QString pdf = ruta(S("rtf.pdf"));
    exportarDocumento(d, TipoPdf, pdf);
    const QString texto = testsupport::pdfText(pdf);
    // pdftotext separates pages with form feeds, so the first part is the first page's text.
    const QString primera = texto.split(u'\f').value(0);
    const QList<int> t01 = lineasCon(primera, S("T01"));
    ASSERT_EQ(t01.size(), 1) << primera.toStdString();
    // The text before the nested group and the first paragraph share the row's first line,
    // together with the hours in the last column.
    EXPECT_TRUE(primera.split(u'\n')[t01[0]].contains(S("Cambio de válvula Primer párrafo")))
        << primera.toStdString();
    EXPECT_TRUE(primera.split(u'\n')[t01[0]].contains(S("01:30")));
    // Each paragraph starts a line of its own: the second one directly under the row's first line,
    // the third one under that.
    EXPECT_EQ(lineasCon(primera, S("Segundo: 20 € netos")), QList<int> { t01[0] + 1 })
        << primera.toStdString();
    const QList<int> tercero = lineasCon(primera, S("Tercero con"));
    const QList<int> siguiente = lineasCon(primera, S("línea siguiente"));
    ASSERT_EQ(tercero, QList<int> { t01[0] + 2 }) << primera.toStdString();
    ASSERT_EQ(siguiente.size(), 1) << primera.toStdString();
    // The wrapped end of the third paragraph lies below its start, and the next row T02 follows
    // right after it, so the row is exactly as tall as its lines.
    EXPECT_GT(siguiente[0], tercero[0]);
    EXPECT_EQ(lineasCon(primera, S("T02")), QList<int> { siguiente[0] + 1 });
    // None of the RTF control words or the font table may reach the page.
    for (const char *crudo : { "rtf", "fonttbl", "\\par", "Arial" })
        EXPECT_FALSE(texto.contains(QLatin1String(crudo))) << crudo;
    // The text longer than a page: cut on its page with an ellipsis, the next row after it.
    EXPECT_TRUE(texto.contains(S("p1\n")) || texto.contains(S("p1 "))) << texto.toStdString();
    // The long text is cut well before its last paragraph, and its cut is the only ellipsis in the
    // document.
    EXPECT_FALSE(texto.contains(S("p500")));
    EXPECT_EQ(texto.count(kElipsis), 1) << texto.toStdString();
    EXPECT_TRUE(texto.contains(S("Después")));
    {
        Maquetado m(d);
        m.terminar();
        // No element may sit lower than 40 units above the page's height, so the cut text never
        // runs off the page.
        for (int i = 0; i < m.paginas(); ++i)
            for (const Elemento &e : m.pagina(i).elementos)
                EXPECT_LT(e.y, m.tamano().height() - 40) << "page " << i;
    }

    // HTML, RTF and the spreadsheet have the text on one line.
    const QString html = ruta(S("rtf.html"));
    exportarDocumento(d, TipoHtml, html);
    const QString h = QString::fromUtf8(testsupport::readFile(html));
    // The HTML export joins the paragraphs with single spaces on one line.
    EXPECT_TRUE(h.contains(S("Cambio de válvula Primer párrafo Segundo: 20 € netos Tercero con")))
        << h.toStdString();
    EXPECT_FALSE(h.contains(S("fonttbl")));
    // `formatear` flattens the RTF to one line, and the UTF-8 variant must give the same result.
    EXPECT_EQ(formatear(rtf, TipoDato::Texto, {}).count(u'\n'), 0);
    EXPECT_EQ(QString::fromUtf8(formatearUtf8(rtf.toUtf8(), TipoDato::Texto, {})),
        formatear(rtf, TipoDato::Texto, {}));
}

// Rows the template hides by a field's value take no room, nor their sub-reports: the rows
// shown follow each other, and a report of hidden rows alone still prints its bands.
TEST_F(MotorRepTest, HiddenRowsTakeNoRoom)
{
    // Rows are hidden when Tipo is empty or 'x'; the title prints the third field, and the summary
    // prints the record count.
    const QString plantilla
        = S("[reporte]\ntitulo = Filas\nvista = V\nfuente = DejaVu Sans 8\n"
            "[titulo]\ntexto = 'Comprobante ' {V.N} | izquierda\n"
            "[detalle]\ncolumna = {V.T} | Tipo | 20\ncolumna = {V.D} | Descripción | 80\n"
            "ocultar = {V.T} = ''\nocultar = {V.T} = 'x'\n"
            "[resumen]\ntexto = 'Filas: ' {#Registros} | izquierda\n");
    const struct
    {
        const char *caso;
        QList<QStringList> filas; // Tipo, Descripción
        // Indexes of the rows expected to be laid out; in the first case, rows 0 and 4 have an
        // empty Tipo, while row 2 shows although its description is empty.
        QList<int> vistas;
    } casos[] = {
        { "header and footer rows",
            { { "", "" }, { "IN", "Uno" }, { "3", "" }, { "IN", "Dos" }, { "", "" } },
            { 1, 2, 3 } },
        { "letter case and blanks", { { " X ", "oculta" }, { "M", "Título" } }, { 1 } },
        { "hidden rows alone", { { "", "" }, { "x", "" } }, {} },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        Documento d;
        d.plantilla = leerPlantilla(plantilla);
        d.campos = d.plantilla.campos();
        ASSERT_EQ(d.campos.size(), 3);
        d.tipos = { TipoDato::Texto, TipoDato::Texto, TipoDato::Texto };
        for (const QStringList &f : c.filas)
            d.filas.agregar({ f[0], f[1], S("0001-00000001") });
        Maquetado m(d);
        m.terminar();
        ASSERT_EQ(m.paginas(), 1);
        QList<int> vistas;
        std::vector<float> y;
        for (const Elemento &e : m.pagina(0).elementos)
            if (e.tipo == Elemento::Fila) {
                vistas << e.indice;
                y.push_back(e.y);
            }
        EXPECT_EQ(vistas, c.vistas);
        // One row height apart, the first where the first row of any report goes.
        Documento una = d;
        una.filas.limpiar();
        una.filas.agregar({ S("IN"), S("Uno"), S("0001-00000001") });
        Maquetado m1(una);
        m1.terminar();
        // Shown rows sit one row height apart from where a one-row report puts its first row; with
        // font size 8 and a factor of 1.5, each row adds 12, so the third shown row sits 24 below
        // the first.
        for (size_t i = 0; i < y.size(); ++i)
            EXPECT_FLOAT_EQ(y[i], m1.pagina(0).elementos[0].y + float(i * 8 * 1.5));

        const QString pdf = ruta(S("ocultas.pdf"));
        exportarDocumento(d, TipoPdf, pdf);
        const QString texto = testsupport::pdfText(pdf);
        EXPECT_TRUE(texto.contains(S("Comprobante 0001-00000001"))) << texto.toStdString();
        // The count includes the hidden rows, for example 5 in the first case, while their text
        // never prints.
        EXPECT_TRUE(texto.contains(S("Filas: %1").arg(c.filas.size()))) << texto.toStdString();
        EXPECT_FALSE(texto.contains(S("oculta")));
    }
}

// A section title in a narrow column reads whole across the empty cells after it; beside a
// filled cell, or without the key, it is cut.
TEST_F(MotorRepTest, AColumnsTextRunsOnOverTheEmptyCellsAfterIt)
{
    // Longer than the 18 mm Sección column, so it needs the empty cells to its right to read
    // whole.
    const QString titulo = S("Insumos - Materiales a Utilizar - Productos");
    for (const bool extender : { true, false }) {
        SCOPED_TRACE(extender ? "extender" : "no key");
        Documento d;
        d.plantilla = leerPlantilla(
            S("[reporte]\ntitulo = Secciones\nvista = V\nfuente = DejaVu Sans 9\n"
              "[detalle]\ncolumna = {V.S} | Sección | 18\ncolumna = {V.C} | Código | 28\n"
              "columna = {V.D} | Descripción | 100\ncolumna = {V.N} | Cantidad | 24 | derecha\n")
            + (extender ? S("extender = {V.S}\n") : QString()));
        d.campos = d.plantilla.campos();
        d.tipos = { TipoDato::Texto, TipoDato::Texto, TipoDato::Texto, TipoDato::Numero };
        // The title row leaves every other cell empty, so with `extender` it may run on across
        // them.
        d.filas.agregar({ titulo, S(""), S(""), S("") });
        d.filas.agregar({ S(""), S("1003"), S("Rodamiento 6204 ZZ"), S("8") });
        // This section text has a filled Código cell right beside it, so it is cut with or without
        // the key.
        d.filas.agregar({ S("Despacho L9 - Aduana Rosario"), S("1004"), S(""), S("") });
        const QString pdf = ruta(S("extender.pdf"));
        exportarDocumento(d, TipoPdf, pdf);
        const QString texto = testsupport::pdfText(pdf);
        EXPECT_EQ(texto.contains(titulo), extender) << texto.toStdString();
        EXPECT_TRUE(texto.contains(S("Rodamiento 6204 ZZ")));
        EXPECT_FALSE(texto.contains(S("Despacho L9 - Aduana")));
        // With the key only "Despacho" is cut, giving 1 ellipsis; without it the title is cut too,
        // giving 2.
        EXPECT_EQ(texto.count(kElipsis), extender ? 1 : 2) << texto.toStdString();
    }
}

// An optional text prints nothing when none of its fields and formulas has a value, so its
// separators do not print alone; with any value it prints whole. Other texts print as ever.
TEST_F(MotorRepTest, AnOptionalTextWithoutValuesPrintsNothing)
{
    // Both formulas default to empty; the Empresa text and the page footer are optional, the Fijo
    // text is not.
    const QString plantilla = S(
        "[reporte]\ntitulo = Opcional\nvista = V\nfuente = DejaVu Sans 8\n"
        "[formulas]\nDireccion = ''\nLocalidad = ''\n"
        "[titulo]\ntexto = 'Empresa:' {@Direccion} ' - ' {@Localidad} ' (' {V.C} ')' | izquierda | "
        "8 opcional\ntexto = 'Fijo:' {@Direccion} ' - ' {@Localidad} | izquierda | 8\n"
        "[detalle]\ncolumna = {V.D} | Descripción | 80\n"
        "[pie]\ntexto = 'Hoja' {@Localidad} ' ' {#Pagina} | derecha | 7 opcional\n");
    const struct
    {
        const char *caso;
        // Overrides for the template's formulas, keyed in lower case.
        QMap<QString, QString> formulas;
        QString postal;
        // The full Empresa line expected; an empty value means the line must not print at all.
        QString empresa; // "": no line
        QString fijo;
    } casos[] = {
        { "no values", {}, S(""), S(""), S("Fijo: -") },
        { "blank values", { { S("direccion"), S("   ") } }, S(" "), S(""), S("Fijo: -") },
        { "all values",
            { { S("direccion"), S("AV. SAN MARTÍN 1450") }, { S("localidad"), S("ROSARIO") } },
            S("2000"), S("Empresa:AV. SAN MARTÍN 1450 - ROSARIO (2000)"),
            S("Fijo:AV. SAN MARTÍN 1450 - ROSARIO") },
        { "one value", { { S("localidad"), S("ROSARIO") } }, S(""), S("Empresa: - ROSARIO ()"),
            S("Fijo: - ROSARIO") },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        Documento d;
        d.plantilla = leerPlantilla(plantilla);
        d.campos = d.plantilla.campos();
        d.tipos = { TipoDato::Texto, TipoDato::Texto };
        d.formulas = c.formulas;
        // The postal code field C is the second field, so each row supplies {description, postal
        // code}.
        ASSERT_EQ(d.campos.indexOf(CampoRef { S("V"), S("C") }), 1);
        d.filas.agregar({ S("Línea"), c.postal });
        const QString pdf = ruta(S("opcional.pdf"));
        exportarDocumento(d, TipoPdf, pdf);
        const QString html = ruta(S("opcional.html"));
        exportarDocumento(d, TipoHtml, html);
        // The same expectations hold for the PDF's text and for the HTML source.
        for (const QString &texto :
            { testsupport::pdfText(pdf), QString::fromUtf8(testsupport::readFile(html)) }) {
            EXPECT_EQ(texto.contains(S("Empresa:")), !c.empresa.isEmpty()) << texto.toStdString();
            if (!c.empresa.isEmpty()) {
                EXPECT_TRUE(texto.simplified().contains(c.empresa)) << texto.toStdString();
            }
            EXPECT_TRUE(texto.simplified().contains(c.fijo)) << texto.toStdString();
            // " - ()" appears only if an optional text printed its separators with no values.
            EXPECT_FALSE(texto.contains(S(" - ()")));
        }
        // A special value is a value: the page footer prints.
        EXPECT_TRUE(testsupport::pdfText(pdf).contains(S("Hoja")));
    }
}

TEST(Tipografia, ACutTextKeepsWholeCharactersAndAnEllipsisWithinItsWidth)
{
    // The font measures text widths in `ancho` and performs the cut in `agregar`.
    Tipografia t(S("DejaVu Sans"), 8, false, false);
    const double elipsis = t.ancho(QString(kElipsis));
    const QString texto = S("Unidad de medida");
    // Each maximum is the width of an expected drawing: the full text fits exactly; a prefix plus
    // the ellipsis allows that prefix; "Unidad " plus the ellipsis drops the trailing blank; just
    // under "U" plus the ellipsis leaves only the ellipsis; and under the ellipsis alone, nothing
    // is drawn.
    const struct
    {
        double maximo;
        QString dibujado; // the characters drawn, blanks included
    } casos[] = {
        { t.ancho(texto), texto },
        { t.ancho(S("Unidad de medi")) + elipsis, S("Unidad de medi") + kElipsis },
        { t.ancho(S("Unidad d")) + elipsis, S("Unidad d") + kElipsis },
        { t.ancho(S("Unidad ")) + elipsis, S("Unidad") + kElipsis },
        { t.ancho(S("U")) + elipsis - 0.01, QString(kElipsis) },
        { elipsis - 0.01, QString() },
    };
    for (const auto &c : casos) {
        QList<quint32> glifos;
        QList<QPointF> posiciones;
        const double w = t.agregar(texto, 10, 20, c.maximo, glifos, posiciones);
        QList<quint32> esperados;
        // Blanks contribute width but no glyph, so the expected glyph list is built from the
        // non-blank characters, one glyph index each.
        QString sinBlancos = c.dibujado;
        sinBlancos.remove(u' ');
        for (const QChar ch : sinBlancos)
            esperados << t.fuente().glyphIndexesForString(QString(ch)).value(0);
        EXPECT_EQ(glifos, esperados) << c.dibujado.toStdString();
        // The returned width stays within the maximum and matches, to 0.001, the measured width of
        // the characters drawn, blanks included.
        EXPECT_LE(w, c.maximo);
        EXPECT_NEAR(w, t.ancho(c.dibujado), 0.001) << c.dibujado.toStdString();
        EXPECT_EQ(posiciones.size(), glifos.size());
    }
}

TEST_F(MotorRepTest, ShippedTemplatesShowEveryHeadingWhole)
{
    // Both extension cases are matched, and the documents have no rows, so each PDF holds only the
    // bands and column headings.
    QDirIterator it(carpeta(), { S("*.rpt"), S("*.RPT") }, QDir::Files);
    int plantillas = 0;
    while (it.hasNext()) {
        const QString archivo = it.next();
        Documento d;
        d.plantilla = leerArchivoPlantilla(archivo);
        d.campos = d.plantilla.campos();
        const QString pdf = ruta(S("titulos.pdf"));
        exportarDocumento(d, TipoPdf, pdf);
        const QString texto = testsupport::pdfText(pdf);
        const QString nombre = QFileInfo(archivo).fileName();
        for (const Columna &c : d.plantilla.columnas)
            EXPECT_TRUE(texto.contains(c.titulo))
                << nombre.toStdString() << ": " << c.titulo.toStdString();
        // An ellipsis would mean some heading or band text was cut.
        EXPECT_FALSE(texto.contains(kElipsis)) << nombre.toStdString();
        ++plantillas;
    }
    // Requires at least 20 templates, so an empty or wrong folder cannot pass by checking nothing.
    EXPECT_GE(plantillas, 20);
}

// Groups of `tamanos` rows under one or two levels, with headers, footers and a sum.
Documento agrupado(const QList<int> &tamanos, bool subgrupos)
{
    // The outer level groups by G with a bold header and an italic footer; the optional inner
    // level groups by S the same way.
    QString t = S("[reporte]\ntitulo = Grupos\nvista = V\nfuente = DejaVu Sans 8\n"
                  "[grupo]\ncampo = {V.G}\n"
                  "encabezado = 'Grupo ' {V.G} | izquierda | negrita\n"
                  "pie = 'Fin del grupo ' {V.G} | izquierda | cursiva\n");
    if (subgrupos)
        t += S("[grupo]\ncampo = {V.S}\n"
               "encabezado = 'Subgrupo ' {V.S} | izquierda | negrita\n"
               "pie = 'Fin del subgrupo ' {V.S} | izquierda | cursiva\n");
    t += S("[detalle]\ncolumna = {V.G} | Grupo | 20\ncolumna = {V.S} | Subgrupo | 20\n"
           "columna = {V.N} | Importe | 20 | derecha | #,##0.00\n"
           "[totales]\nsuma = {V.N}\n[pie]\ntexto = 'Página ' {#Pagina} | derecha | 7\n");
    Documento d;
    d.plantilla = leerPlantilla(t);
    d.campos = d.plantilla.campos();
    d.tipos = { TipoDato::Texto, TipoDato::Texto, TipoDato::Numero };
    for (int g = 0; g < tamanos.size(); ++g)
        for (int i = 0; i < tamanos[g]; ++i)
            d.filas.agregar({ S("G%1").arg(g), S("S%1").arg(i / 7), S("%1").arg(i) });
    return d;
}

// First row of the group of `fila` at `nivel`.
int inicioGrupo(const Documento &d, int fila, int nivel)
{
    // The level-0 key is the group value; the level-1 key joins group and subgroup, so an equal
    // subgroup name under another group still starts a new subgroup.
    auto clave = [&](int r) {
        QStringList f = d.filas.fila(r);
        return nivel == 0 ? f[0] : f[0] + f[1];
    };
    int r = fila;
    // Walks back while the previous row has the same key; for example, at level 1, row 9 of G0
    // goes back to row 7, where S1 starts.
    while (r > 0 && clave(r - 1) == clave(fila))
        --r;
    return r;
}

// What is wrong with the pages of `m`: a footer that opens a page, a group that goes on
// without its header repeated, rows lost, repeated or out of order, bands out of the page.
QStringList faltas(const Maquetado &m, const Documento &d)
{
    QStringList r;
    const int niveles = int(d.plantilla.grupos.size());
    // The index of the next row expected anywhere in the document; it runs across pages so loss,
    // repetition or disorder shows up.
    int siguiente = 0;
    for (int i = 0; i < m.paginas(); ++i) {
        const auto &el = m.pagina(i).elementos;
        size_t k = 0;
        QList<std::pair<int, int>> repetidos;
        // Collects the headers repeated at the top of the page as (level, first row of their
        // group).
        while (k < el.size() && el[k].tipo == Elemento::EncabezadoRepetido) {
            repetidos << std::pair { int(el[k].nivel), int(el[k].indice) };
            ++k;
        }
        if (k < el.size() && i > 0) {
            const Elemento &e = el[k];
            QList<std::pair<int, int>> esperados;
            // The levels still open at the page's first real element: every level for a row, the
            // outer `nivel` levels for a group header, its own level plus the outer ones for a
            // footer, none otherwise.
            const int abiertos = e.tipo == Elemento::Fila ? niveles
                : e.tipo == Elemento::EncabezadoGrupo     ? e.nivel
                : e.tipo == Elemento::PieGrupo            ? e.nivel + 1
                                                          : 0;
            const bool propia = e.tipo == Elemento::Fila || e.tipo == Elemento::EncabezadoGrupo;
            // Rows and headers carry their own row index; a footer belongs to the last row already
            // laid out.
            const int fila = propia ? e.indice : siguiente - 1;
            for (int l = 0; l < abiertos; ++l)
                esperados << std::pair { l, inicioGrupo(d, fila, l) };
            if (repetidos != esperados)
                r << S("page %1: headers repeated %2 of %3")
                         .arg(i)
                         .arg(repetidos.size())
                         .arg(abiertos);
            if (e.tipo == Elemento::PieGrupo)
                r << S("page %1 opens with a footer").arg(i);
        }
        for (size_t j = 0; j < el.size(); ++j) {
            // Rows must arrive as 0, 1, 2…; the counter advances even on a mismatch, so a single
            // skip is reported at each later row.
            if (el[j].tipo == Elemento::Fila && el[j].indice != siguiente++)
                r << S("page %1: row %2 out of order").arg(i).arg(el[j].indice);
            // Elements must go strictly down the page, so an overlap or a reorder shows.
            if (j > 0 && el[j].y <= el[j - 1].y)
                r << S("page %1: element %2 over the one before").arg(i).arg(j);
            if (el[j].y > m.tamano().height() - 40)
                r << S("page %1: element %2 below the page").arg(i).arg(j);
        }
    }
    // Every row of the document must have been laid out exactly once in total.
    if (siguiente != d.filas.size())
        r << S("%1 rows laid out of %2").arg(siguiente).arg(d.filas.size());
    return r;
}

TEST(Grupos, NoFooterOpensAPageAndAGroupThatGoesOnRepeatsItsHeader)
{
    int footersMovidos = 0;
    for (const bool subgrupos : { false, true }) {
        // Sweeping the first group from 20 to 140 rows shifts every later page break through every
        // position within groups, headers and footers.
        for (int n = 20; n <= 140; ++n) {
            const Documento d = agrupado({ n, 3, 60 }, subgrupos);
            Maquetado m(d);
            m.terminar();
            const QStringList f = faltas(m, d);
            EXPECT_TRUE(f.isEmpty())
                << "first group of " << n << (subgrupos ? ", subgroups: " : ": ")
                << f.join(S("; ")).toStdString();
            // Pages opened by a group's last row and its footer.
            for (int i = 1; i < m.paginas(); ++i) {
                const auto &el = m.pagina(i).elementos;
                size_t k = 0;
                while (k < el.size() && el[k].tipo == Elemento::EncabezadoRepetido)
                    ++k;
                // Counts pages that open with a group's last row followed straight by its footer:
                // the footer was carried over together with its row instead of opening the page
                // alone.
                footersMovidos += k + 1 < el.size() && el[k].tipo == Elemento::Fila
                    && el[k + 1].tipo == Elemento::PieGrupo;
            }
        }
    }
    // Some of these layouts put a footer first on a page but for its row.
    EXPECT_GT(footersMovidos, 0);
}

TEST_F(MotorRepTest, EveryPageOfTheSuppliesReportStartsWithItsFamily)
{
    const Documento doc = documento(S("ArticulosPorRango.rpt"));
    const QString pdf = ruta(S("familias.pdf"));
    exportarDocumento(doc, TipoPdf, pdf);
    // `SkipEmptyParts` drops the empty piece after the final form feed, so each part is a real
    // page.
    const QStringList paginas = testsupport::pdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GT(paginas.size(), 3);
    // The first page is skipped; from the second one on, the family must be repeated after the
    // headings.
    for (int i = 1; i < paginas.size(); ++i) {
        const QStringList lineas = paginas[i].split(u'\n', Qt::SkipEmptyParts);
        // The page header, the column headings, then the family.
        const int titulos
            = int(lineas.indexOf(QRegularExpression(S("^\\s*Código\\s+Descripción.*"))));
        ASSERT_GE(titulos, 0) << paginas[i].toStdString();
        // `value` gives an empty string past the end, so a page that ends at its headings fails
        // the check instead of crashing.
        const QString primera = lineas.value(titulos + 1).trimmed();
        EXPECT_TRUE(
            primera.startsWith(S("Familia ")) || primera.startsWith(S("Total de artículos")))
            << "page " << i + 1 << ": " << primera.toStdString();
    }
}

} // namespace
