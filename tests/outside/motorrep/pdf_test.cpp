// The PDF the engine writes, read back by poppler's tools: the text they extract (accents,
// "ñ", "€"), page numbers over many pages, page sizes, embedded font subsets that render,
// an empty report, a cross-reference table that points at its objects, a file that cannot be
// written, and no number in it that a reader cannot take.
#include "outside/motorrep/exportar.h"
#include "outside/motorrep/pdf_escritor.h"
#include "outside/motorrep/reporte.h"
#include "platform/runtime/errorvb.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QFont>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace MotorRep;
using testsupport::S;

namespace {

// Standard output and standard error of one run of an external tool, kept as raw bytes.
struct Salida
{
    QByteArray texto, errores;
};

// Waits up to 60 seconds. If the tool cannot start or does not finish in time, the outputs come
// back empty or partial, and the checks on them fail.
Salida correr(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    p.waitForFinished(60000);
    return { p.readAllStandardOutput(), p.readAllStandardError() };
}

// A template over one view with the columns A, B and C, page numbers at the foot.
Documento listado(
    const QString &papel, const QList<QStringList> &filas, const QString &titulo = S("Prueba"))
{
    // The price column uses the #,##0.00 format, and the foot shows the page number out of the
    // page count. Both are searched for in the extracted text.
    Documento d;
    d.plantilla = leerPlantilla(S("[reporte]\ntitulo = Listado\nvista = V\npapel = ") + papel
        + S("\nfuente = DejaVu Sans 8\n[titulo]\ntexto = '") + titulo
        + S("' | izquierda | negrita 13\n[detalle]\n"
            "columna = {V.A} | Código | 20\ncolumna = {V.B} | Descripción | 80\n"
            "columna = {V.C} | Precio | 25 | derecha | #,##0.00\n"
            "[pie]\ntexto = 'Página ' {#Pagina} ' de ' {#Paginas} | derecha | 7\n"));
    d.campos = d.plantilla.campos();
    // One type per column in the order A, B, C, so only C is formatted as a number.
    d.tipos = { TipoDato::Texto, TipoDato::Texto, TipoDato::Numero };
    for (const QStringList &f : filas)
        d.filas.agregar(f);
    d.generado = QDateTime(QDate(2026, 12, 14), QTime(10, 30));
    return d;
}

// Each test gets its own program folder, and ruta builds paths inside it.
class PdfTest : public ::testing::Test
{
protected:
    QString ruta(const QString &nombre) const { return m_carpeta.filePath(nombre); }

private:
    testsupport::ProgramFolder m_carpeta;
};

// Objects the cross-reference table points at that are not there.
QStringList referenciasRotas(const QByteArray &pdf)
{
    QStringList r;
    // Both are searched from the end, so the last table counts. The number after startxref must
    // equal xref + 1, the offset of the xref keyword just past its leading newline.
    const qsizetype xref = pdf.lastIndexOf("\nxref\n");
    const qsizetype inicio = pdf.lastIndexOf("startxref\n");
    if (xref < 0 || inicio < 0
        || pdf.mid(inicio + 10).split('\n').value(0).toLongLong() != xref + 1)
        return { S("startxref") };
    // Skipping the 6 bytes of "\nxref\n" lands on the subsection header "0 n"; its second number
    // is the entry count.
    const QList<QByteArray> lineas = pdf.mid(xref + 6).split('\n');
    const int n = lineas.value(0).split(' ').value(1).toInt();
    // Entry 0 is the head of the free list, so checking starts at 1, and line i + 1 holds entry i.
    // An in-use entry is 20 bytes; once split on \n it is 19 characters ending " n ": 10 offset
    // digits, a space, 5 generation digits, a space, n and a space.
    for (int i = 1; i < n; ++i) {
        const QByteArray &l = lineas.value(i + 1);
        if (l.size() != 19 || !l.endsWith(" n ")) {
            r << S("entry %1").arg(i);
            continue;
        }
        // The first 10 digits are the byte offset. Object i must begin exactly there with "i 0
        // obj", e.g. offset 0000000009 for object 1 needs "1 0 obj" at byte 9.
        if (!pdf.mid(l.left(10).toLongLong()).startsWith(QByteArray::number(i) + " 0 obj"))
            r << S("object %1").arg(i);
    }
    return r;
}

TEST_F(PdfTest, PdfTextExtractsWithAccentsAndSigns)
{
    // Accented letters, ñ, the euro sign, Greek and relational signs, plus parentheses and a
    // backslash, which are special in PDF literal strings.
    const QStringList textos { S("Ñandú"), S("acción"), S("pingüino"), S("€ 12"),
        S("ÁÉÍÓÚ áéíóú ñÑ"), S("Ω≥3"), S("(paréntesis) y \\barra") };
    QList<QStringList> filas;
    for (int i = 0; i < textos.size(); ++i)
        filas << QStringList { QString::number(i + 1), textos[i], S("1234.5") };
    const QString pdf = ruta(S("acentos.pdf"));
    exportarDocumento(listado(S("A4"), filas, S("Compañía €uro")), TipoPdf, pdf);
    const Salida t = correr(S("pdftotext"), { pdf, S("-") });
    const QString texto = QString::fromUtf8(t.texto);
    EXPECT_TRUE(t.errores.isEmpty()) << t.errores.toStdString();
    // The number 1234.5 must come out as "1.234,50": the column's format with a point for
    // thousands and a comma for decimals.
    for (const QString &s : textos
            + QStringList {
                S("Compañía €uro"), S("Descripción"), S("1.234,50"), S("Página 1 de 1") })
        EXPECT_TRUE(texto.contains(s)) << s.toStdString() << "\n" << texto.toStdString();
}

TEST_F(PdfTest, PdfPagesAreNumberedOutOfTheirCount)
{
    QList<QStringList> filas;
    // 300 rows, so the listing runs to at least four pages.
    for (int i = 0; i < 300; ++i)
        filas << QStringList { QString::number(1000 + i), S("Artículo %1").arg(i), S("%1").arg(i) };
    const QString pdf = ruta(S("paginas.pdf"));
    exportarDocumento(listado(S("A4"), filas), TipoPdf, pdf);
    const Salida info = correr(S("pdfinfo"), { pdf });
    EXPECT_TRUE(info.errores.isEmpty()) << info.errores.toStdString();
    const int paginas = QRegularExpression(S("Pages:\\s+(\\d+)"))
                            .match(QString::fromUtf8(info.texto))
                            .captured(1)
                            .toInt();
    ASSERT_GE(paginas, 4);
    // Each page is extracted alone and must show its own number out of the final total, so the
    // total is already known when page 1 is drawn.
    for (int p = 1; p <= paginas; ++p) {
        const QString n = QString::number(p);
        const QString t = QString::fromUtf8(
            correr(S("pdftotext"), { S("-f"), n, S("-l"), n, pdf, S("-") }).texto);
        EXPECT_TRUE(t.contains(S("Página %1 de %2").arg(p).arg(paginas))) << p;
    }
    // Extracting from the last page to the end shows that the last row lands on the last page.
    const QString ultima = QString::fromUtf8(
        correr(S("pdftotext"), { S("-f"), QString::number(paginas), pdf, S("-") }).texto);
    EXPECT_TRUE(ultima.contains(S("Artículo 299")));
    EXPECT_TRUE(referenciasRotas(testsupport::readFile(pdf)).isEmpty())
        << referenciasRotas(testsupport::readFile(pdf)).join(u' ').toStdString();
}

TEST_F(PdfTest, PdfPageSizeFollowsTheTemplate)
{
    // Sizes are in points, 72 to the inch. "apaisado" swaps width and height, e.g. A4's 595 x 842
    // becomes 842 x 595.
    const struct
    {
        const char *papel, *tamano;
    } casos[] = {
        { "A4", "595 x 842 pts" },
        { "A4 apaisado", "842 x 595 pts" },
        { "Carta", "612 x 792 pts" },
        { "Oficio apaisado", "1008 x 612 pts" },
    };
    for (const auto &c : casos) {
        // Every case writes the same file name, so each export replaces the previous one.
        const QString pdf = ruta(S("tamano.pdf"));
        exportarDocumento(listado(S(c.papel), { { S("1"), S("Uno"), S("1") } }), TipoPdf, pdf);
        const Salida info = correr(S("pdfinfo"), { pdf });
        EXPECT_TRUE(QString::fromUtf8(info.texto).contains(S(c.tamano)))
            << c.papel << "\n"
            << info.texto.toStdString();
        // pdfinfo pads its labels with spaces. The engine's name is the Creator, and the
        // template's titulo is the Title.
        EXPECT_TRUE(info.texto.contains("Creator:         MotorRep"));
        EXPECT_TRUE(info.texto.contains("Title:           Listado"));
    }
}

// Dark pixels of the first page rendered in grey.
int pixelesOscuros(const QString &pdf, QByteArray *errores)
{
    // Renders only page 1, in greyscale at 40 dpi, and reads the binary PGM image from standard
    // output.
    const Salida s = correr(
        S("pdftoppm"), { S("-gray"), S("-r"), S("40"), S("-f"), S("1"), S("-l"), S("1"), pdf });
    *errores = s.errores;
    // "P5\n<width> <height>\n255\n" and then the pixels.
    const QList<QByteArray> partes = s.texto.split('\n');
    // The header is three lines plus their three newlines. For example, "P5", "331 468" and "255"
    // give 2 + 7 + 3 + 3 = 15 bytes before the first pixel.
    const qsizetype cabecera
        = partes.value(0).size() + partes.value(1).size() + partes.value(2).size() + 3;
    int n = 0;
    // A pixel below 128 out of 255 counts as dark.
    for (qsizetype i = cabecera; i < s.texto.size(); ++i)
        n += quint8(s.texto[i]) < 128;
    return n;
}

TEST_F(PdfTest, PdfFontSubsetsRender)
{
    // Glyphs built of other glyphs (accented letters) draw too.
    for (const char *titulo : { "ñ Ñ é", "Ab" }) {
        // Removing the columns and the foot leaves the bold title as the only text, so the
        // rendering and the font list show just that title's font.
        Documento d = listado(S("A4"), {}, S(titulo));
        d.plantilla.columnas.clear();
        d.plantilla.pie.clear();
        const QString pdf = ruta(S("fuente.pdf"));
        exportarDocumento(d, TipoPdf, pdf);
        QByteArray errores;
        // More than 20 dark pixels at this resolution means the title's glyphs were actually
        // drawn.
        EXPECT_GT(pixelesOscuros(pdf, &errores), 20) << titulo;
        EXPECT_TRUE(errores.isEmpty()) << errores.toStdString();
        const Salida fuentes = correr(S("pdffonts"), { pdf });
        EXPECT_TRUE(fuentes.errores.isEmpty()) << fuentes.errores.toStdString();
        const QStringList lineas
            = QString::fromUtf8(fuentes.texto).split(u'\n', Qt::SkipEmptyParts);
        // pdffonts prints two header lines and then one line per font, so three lines means
        // exactly one font.
        ASSERT_EQ(lineas.size(), 3) << fuentes.texto.toStdString();
        // A subset ("ABCDEF+"), embedded, with a map back to the characters.
        EXPECT_TRUE(QRegularExpression(
            S("^[A-Z]{6}\\+DejaVuSans-Bold\\s+CID TrueType\\s+Identity-H\\s+yes yes yes"))
                        .match(lineas[2])
                        .hasMatch())
            << lineas[2].toStdString();
    }
}

TEST_F(PdfTest, PdfEmbedsAFontWithPostScriptOutlinesWhole)
{
    const QString familia = S("FontAwesome");
    // The test is skipped when that family has no CFF table, the table that holds PostScript
    // outlines.
    if (QRawFont::fromFont(QFont(familia)).fontTable("CFF ").isEmpty())
        GTEST_SKIP() << "no font with PostScript outlines installed";
    // The title holds two private-use code points, so it only draws with the given family.
    Documento d = listado(S("A4"), {}, S("\uF004 \uF005"));
    d.plantilla.fuente = familia;
    d.plantilla.columnas.clear();
    d.plantilla.pie.clear();
    const QString pdf = ruta(S("cff.pdf"));
    exportarDocumento(d, TipoPdf, pdf);
    QByteArray errores;
    EXPECT_GT(pixelesOscuros(pdf, &errores), 20);
    EXPECT_TRUE(errores.isEmpty()) << errores.toStdString();
    const Salida fuentes = correr(S("pdffonts"), { pdf });
    EXPECT_TRUE(fuentes.errores.isEmpty()) << fuentes.errores.toStdString();
    // The font must be a CID Type 0C font, embedded but not subset: yes under emb, no under sub,
    // and yes under uni for the map back to characters.
    EXPECT_TRUE(QRegularExpression(
        S("\\nFontAwesome\\S*\\s+CID Type 0C \\(OT\\)\\s+Identity-H\\s+yes\\s+no\\s+yes"))
                    .match(QString::fromUtf8(fuentes.texto))
                    .hasMatch())
        << fuentes.texto.toStdString();
}

TEST_F(PdfTest, AnEmptyReportIsOnePage)
{
    const QString pdf = ruta(S("vacio.pdf"));
    // With no rows, the report is still one page that carries the column headings and the foot.
    exportarDocumento(listado(S("A4"), {}), TipoPdf, pdf);
    const Salida info = correr(S("pdfinfo"), { pdf });
    EXPECT_TRUE(info.errores.isEmpty()) << info.errores.toStdString();
    EXPECT_TRUE(info.texto.contains("Pages:           1"));
    const QString t = QString::fromUtf8(correr(S("pdftotext"), { pdf, S("-") }).texto);
    EXPECT_TRUE(t.contains(S("Página 1 de 1")));
    EXPECT_TRUE(t.contains(S("Descripción")));
    EXPECT_TRUE(referenciasRotas(testsupport::readFile(pdf)).isEmpty());
}

TEST_F(PdfTest, APdfThatCannotBeWrittenIsAnError)
{
    // The folders in this path do not exist, so the file cannot be created. The export must raise
    // the runtime's path/file access error and leave no file behind.
    const QString pdf = ruta(S("no/existe/r.pdf"));
    EXPECT_EQ(testsupport::errorOf([&] {
        exportarDocumento(listado(S("A4"), { { S("1"), S("Uno"), S("1") } }), TipoPdf, pdf);
    }),
        rt::err::PathFileAccess);
    EXPECT_FALSE(QFile::exists(pdf));
}

// A PDF's numbers are finite reals: a length that is none, or out of all range, is never written
// as one.
TEST(PdfNumeros, WhatIsNoNumberIsWrittenAsOne)
{
    // agregarNumero appends the value with at most the given number of decimals and drops trailing
    // zeros: 12.345 at 2 gives 12.35, and -0.5 at 3 gives -0.5. A result that rounds to zero is
    // written 0, not -0. Infinities and NaN become 0, and magnitudes past a billion are held at
    // ±1000000000.
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double valor;
        int decimales;
        const char *escrito;
    } casos[] = {
        { 12.345, 2, "12.35" },
        { -0.5, 3, "-0.5" },
        { -0.001, 2, "0" },
        { inf, 2, "0" },
        { -inf, 0, "0" },
        { std::nan(""), 2, "0" },
        { 1e300, 2, "1000000000" },
        { -1e300, 6, "-1000000000" },
    };
    for (const auto &c : casos) {
        // A fresh buffer for each case, so only that case's text is compared.
        QByteArray s;
        agregarNumero(s, c.valor, c.decimales);
        EXPECT_EQ(s, c.escrito) << c.valor;
    }
}

} // namespace
