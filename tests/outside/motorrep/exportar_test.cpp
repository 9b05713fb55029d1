// The flat exports of cells that take their escaped or formatted paths: non-ASCII text in
// RTF (two- and three-byte characters, characters beyond 16 bits, malformed UTF-8 from a saved
// report), RTF specials, numbers by pattern (negative, zero after rounding, groups, not a
// number) and group keys that differ only by blanks and case. LibreOffice reads the RTF's
// bold and italic back. A template's font name stays a name in the HTML's style sheet.
#include "tests/outside/motorrep/motorrep_fixture.h"

#include "outside/motorrep/exportar.h"
#include "outside/motorrep/maquetado.h"
#include "outside/motorrep/reporte.h"
#include "platform/ado/ado.h"
#include "tests/outside/motorrep/guardados_grandes.h"
#include "tests/outside/motorrep/hojas_xlsx.h"
#include "tests/outside/motorrep/libreoffice.h"
#include "tests/support/test_support.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cctype>
#include <cmath>
#include <functional>
#include <string_view>

using namespace MotorRep;
using motorrep_test::EstiloTexto;
using motorrep_test::MotorRepTest;
using testsupport::S;

namespace {

const char *const kPlantilla = R"([reporte]
titulo = Celdas
vista = V
fuente = DejaVu Sans 8

[grupo]
campo = {V.G}
encabezado = 'Grupo ' {V.G} | izquierda | negrita

[detalle]
columna = {V.T} | Texto | 60
columna = {V.N} | Importe | 20 | derecha | #,##0.00

[totales]
suma = {V.N}
)";

struct Caso
{
    QByteArray grupo, texto, numero; // cells as stored (UTF-8, numbers in C form)
    QByteArray rtf, formateado; // the text cell in RTF, the number as shown
};

const QList<Caso> kCasos = {
    { "Ferreteria",
        "Pe\xc3\xb1"
        "a {x} a\\b",
        "-1234.5", "Pe\\u241?a \\{x\\} a\\\\b", "-1.234,50" },
    { "  FERRETERIA", "\xe2\x82\xac 5 \xea\xb0\x80", "1234567.891", "\\u8364? 5 \\u-21504?",
        "1.234.567,89" },
    { "ferreteria", "\xf0\x9f\x98\x80", "-0.001", "\\u-10179?\\u-8704?", "0,00" },
    { "Pintureria",
        "a\xff"
        "b\xc3",
        "abc", "a\\u-3?b\\u-3?", "abc" },
    { "Pintureria", "x\xef\xbb\xbfy", "2", "x\\u-257?y", "2,00" },
};

// Rows of raw bytes, as a saved report may hold them.
Filas filas(const QList<Caso> &casos)
{
    QByteArray inicios, datos;
    QDataStream s(&inicios, QIODevice::WriteOnly);
    for (const Caso &c : casos) {
        s << quint32(datos.size());
        datos += c.grupo + '\x1f' + c.texto + '\x1f' + c.numero;
    }
    QByteArray guardadas;
    QDataStream w(&guardadas, QIODevice::WriteOnly);
    w << inicios + datos;
    QDataStream g(guardadas);
    Filas f;
    Presupuesto p;
    EXPECT_TRUE(f.leer(g, int(casos.size()), p));
    return f;
}

// The sheets of `d` exported to `xlsx` with sheets of `filas` rows: more than one, which hold
// the rows of `todas` (as filasSeguidas gives them) once and in order.
QList<motorrep_test::HojaXlsx> enHojas(const Documento &d, const QString &xlsx, unsigned filas,
    const QStringList &encabezados, const QList<QStringList> &todas)
{
    setFilasHojaXlsx(filas);
    const auto restaurar = qScopeGuard([] { setFilasHojaXlsx(1048576); });
    exportarDocumento(d, TipoXlsx, xlsx);
    const QList<motorrep_test::HojaXlsx> hojas = motorrep_test::hojasXlsx(xlsx);
    EXPECT_GT(hojas.size(), 1);
    EXPECT_EQ(motorrep_test::filasSeguidas(hojas, encabezados), todas);
    return hojas;
}

// The first cell of every row of `d` exported to `xlsx` ("A:text"), the sheet read with an XML
// parser; none when the export is not one sheet (the test then fails).
QStringList columnaA(const Documento &d, const QString &xlsx)
{
    exportarDocumento(d, TipoXlsx, xlsx);
    const QList<motorrep_test::HojaXlsx> hojas = motorrep_test::hojasXlsx(xlsx);
    EXPECT_EQ(hojas.size(), 1);
    QStringList r;
    for (const auto &[fila, celdas] : hojas.value(0).filas)
        r << celdas.value(0);
    return r;
}

// The lines of `d` exported to `xlsx` (its folder made) as LibreOffice reads it into CSV: text
// cells quoted, numbers as stored; none when it cannot (the test then fails with its output).
QStringList lineasCsv(const Documento &d, const QString &xlsx)
{
    const QString carpeta = QFileInfo(xlsx).absolutePath();
    if (!QDir().mkpath(carpeta))
        return {};
    exportarDocumento(d, TipoXlsx, xlsx);
    const QString csv = motorrep_test::convertirConLibreOffice(xlsx,
        QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,false"),
        QStringLiteral("csv"), carpeta);
    return csv.isEmpty() ? QStringList()
                         : QString::fromUtf8(testsupport::readFile(csv)).split(u'\n');
}

// The first page's size of a PDF in points, as pdfinfo reads it (empty when it cannot).
QSizeF tamanoPagina(const QString &pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), { pdf });
    if (!info.waitForFinished(60000))
        return {};
    const QRegularExpression tam(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)"));
    const QRegularExpressionMatch m = tam.match(QString::fromUtf8(info.readAllStandardOutput()));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

Documento documentoDeCeldas()
{
    Documento d;
    d.textoPlantilla = QString::fromUtf8(kPlantilla);
    d.plantilla = leerPlantilla(d.textoPlantilla);
    d.campos = { { "V", "G" }, { "V", "T" }, { "V", "N" } };
    d.tipos = { TipoDato::Texto, TipoDato::Texto, TipoDato::Numero };
    d.filas = filas(kCasos);
    d.generado = QDateTime(QDate(2026, 1, 2), QTime(3, 4));
    return d;
}

TEST_F(MotorRepTest, FlatExportsEscapeAndFormatEveryCell)
{
    const Documento d = documentoDeCeldas();
    const QString rtf = ruta(QStringLiteral("c.rtf"));
    exportarDocumento(d, TipoRtf, rtf);
    const QByteArray r = testsupport::readFile(rtf);
    const QString html = ruta(QStringLiteral("c.html"));
    exportarDocumento(d, TipoHtml, html);
    const QByteArray h = testsupport::readFile(html);
    for (const Caso &c : kCasos) {
        EXPECT_TRUE(r.contains("\\ql\\fs16 " + c.rtf + "\\cell\n")) << c.rtf.toStdString();
        EXPECT_TRUE(r.contains("\\qr\\fs16 " + c.formateado + "\\cell\n"))
            << c.formateado.toStdString();
        EXPECT_TRUE(h.contains("<td class=\"d\">" + c.formateado + "</td>"))
            << c.formateado.toStdString();
    }
    // Two groups: the key has no regard to surrounding blanks and case; "abc" adds nothing.
    EXPECT_EQ(r.count("Grupo "), 2) << r.toStdString();
    EXPECT_TRUE(r.contains("\\b Grupo Ferreteria\\par"));
    EXPECT_TRUE(r.contains("\\qr\\fs16\\i 1.233.333,39\\cell"));
    EXPECT_TRUE(r.contains("\\qr\\fs16\\i 2,00\\cell"));
    EXPECT_TRUE(r.contains("\\qr\\fs16\\b 1.233.335,39\\cell"));
    EXPECT_EQ(h.count("<tr class=\"g\">"), 2);
}

// A number cell that is not wholly a number in the usual C form ("1,5", "12abc") prints in every
// export as the page prints it, whatever its pattern: the flat exports (the detail's and the
// sub-reports' cells, formatearUtf8) give what the page's formatear gives, and the spreadsheet
// holds it as that text.
TEST_F(MotorRepTest, NumberCellsPrintInEveryExportAsThePageDoes)
{
    const char *const valores[] = { "1,5", "12abc", "1.5", "-3", " 12", "+12", "1e5", "1.", ".5",
        "-.5", "0x10", "inf", "nan", "1e400", "abc", "", "7 " };
    for (const char *v : valores)
        for (const QString &patron :
            { QStringLiteral("#,##0.00"), QStringLiteral("0"), QString() }) {
            SCOPED_TRACE(std::string(v) + " " + patron.toStdString());
            const QByteArray pagina
                = formatear(QString::fromUtf8(v), TipoDato::Numero, patron).toUtf8();
            EXPECT_EQ(formatearUtf8(v, TipoDato::Numero, patron), pagina);
            QByteArray r("buffer");
            formatearUtf8(v, TipoDato::Numero, patron, r);
            EXPECT_EQ(r, pagina);
        }

    QList<Caso> casos;
    for (const char *n : { "1,5", "12abc", "7" })
        casos << Caso { "g", QByteArray("t") + n, n, {}, {} };
    Documento d = documentoDeCeldas();
    d.filas = filas(casos);
    const QString html = ruta(QStringLiteral("numeros.html")),
                  rtf = ruta(QStringLiteral("numeros.rtf"));
    exportarDocumento(d, TipoHtml, html);
    exportarDocumento(d, TipoRtf, rtf);
    const QByteArray h = testsupport::readFile(html), r = testsupport::readFile(rtf);
    for (const QByteArray impreso : { "1,5", "12abc", "7,00" }) {
        EXPECT_TRUE(h.contains("<td class=\"d\">" + impreso + "</td>")) << impreso.constData();
        EXPECT_TRUE(r.contains("\\qr\\fs16 " + impreso + "\\cell\n")) << impreso.constData();
    }
    const QString xlsx = ruta(QStringLiteral("numeros.xlsx"));
    exportarDocumento(d, TipoXlsx, xlsx);
    const QList<motorrep_test::HojaXlsx> hojas = motorrep_test::hojasXlsx(xlsx);
    ASSERT_EQ(hojas.size(), 1);
    QStringList columnaB;
    for (const auto &[f, celdas] : hojas[0].filas)
        for (const QString &c : celdas)
            if (c.startsWith(QLatin1String("B:")))
                columnaB << c.mid(2);
    EXPECT_EQ(columnaB.mid(1, 3),
        (QStringList { QStringLiteral("1,5"), QStringLiteral("12abc"), QStringLiteral("7") }));
    // The number row, and the group's and the report's totals: the texts add nothing.
    EXPECT_EQ(hojas[0].numeros,
        (QStringList { QStringLiteral("B6:7"), QStringLiteral("B7:7"), QStringLiteral("B8:7") }));
    const QString pdf = ruta(QStringLiteral("numeros.pdf"));
    exportarDocumento(d, TipoPdf, pdf);
    const QString texto = testsupport::pdfText(pdf);
    for (const char *impreso : { "t1,5 1,5", "t12abc 12abc", "t7 7,00" })
        EXPECT_TRUE(texto.simplified().contains(QLatin1String(impreso))) << texto.toStdString();
}

// A number cell is a number in the spreadsheet exactly where the page prints it as one, and of
// the value the page prints, however it is written (blanks around it, a sign, a point first, an
// exponent); any other is the text the page prints, and adds nothing to the totals, which are
// the sums of the numbers there and on the page.
TEST_F(MotorRepTest, XlsxHoldsANumberWhereThePagePrintsOne)
{
    const struct
    {
        QByteArray celda; // as stored
        QString impreso; // by the page, and by HTML
        std::optional<double> valor; // in the spreadsheet; none: the text
    } casos[] = {
        { "42", S("42,00"), 42 },
        { " 42", S("42,00"), 42 },
        { "42 ", S("42,00"), 42 },
        { "\u00a042\t", S("42,00"), 42 }, // a no-break space before it
        { ".5", S("0,50"), 0.5 },
        { "-.5", S("-0,50"), -0.5 },
        { "+3", S("3,00"), 3 },
        { "1e3", S("1.000,00"), 1000 },
        { "-1.5E-1", S("-0,15"), -0.15 },
        { "007", S("7,00"), 7 },
        { "1.", S("1,00"), 1 },
        { "1,5", S("1,5"), {} },
        { "1.234,5", S("1.234,5"), {} },
        { "12abc", S("12abc"), {} },
        { "1e400", S("1e400"), {} },
        { "0x10", S("0x10"), {} },
        { "--3", S("--3"), {} },
        { "abc", S("abc"), {} },
        { "", QString(), {} },
    };
    const int n = int(std::size(casos));
    QList<Caso> filasCasos;
    double suma = 0;
    for (int i = 0; i < n; ++i) {
        filasCasos << Caso { "g", QByteArray("c") + QByteArray::number(i + 10), casos[i].celda, {},
            {} };
        suma += casos[i].valor.value_or(0);
    }
    Documento d = documentoDeCeldas();
    d.filas = filas(filasCasos);
    const QString pagina
        = formatear(QString::number(suma, 'f', 6), TipoDato::Numero, QStringLiteral("#,##0.00"));

    Maquetado m(d);
    m.terminar();
    const QString pdf = ruta(QStringLiteral("numeros.pdf"));
    exportarDocumento(d, TipoPdf, pdf);
    const QString texto = testsupport::pdfText(pdf).simplified();
    const QString html = ruta(QStringLiteral("numeros.html"));
    exportarDocumento(d, TipoHtml, html);
    const QString h = QString::fromUtf8(testsupport::readFile(html));
    const QString xlsx = ruta(QStringLiteral("numeros.xlsx"));
    exportarDocumento(d, TipoXlsx, xlsx);
    const QList<motorrep_test::HojaXlsx> hojas = motorrep_test::hojasXlsx(xlsx);
    ASSERT_EQ(hojas.size(), 1);
    for (int i = 0; i < n; ++i) {
        const auto &c = casos[i];
        const QString etiqueta = S("c%1").arg(i + 10);
        SCOPED_TRACE(c.celda.toStdString());
        EXPECT_EQ(m.celdas(i).value(1), c.impreso);
        EXPECT_TRUE(texto.contains(etiqueta + u' ' + c.impreso)) << texto.toStdString();
        EXPECT_TRUE(h.contains(etiqueta + S("</td><td class=\"d\">") + c.impreso + S("</td>")));
        const auto fila = std::find_if(hojas[0].filas.begin(), hojas[0].filas.end(),
            [&](const auto &f) { return f.second.value(0) == S("A:") + etiqueta; });
        ASSERT_NE(fila, hojas[0].filas.end());
        const QString referencia = S("B%1:").arg(fila->first);
        const QStringList numero = hojas[0].numeros.filter(QRegularExpression(u'^' + referencia));
        if (c.valor) {
            ASSERT_EQ(numero.size(), 1);
            EXPECT_EQ(numero[0].mid(referencia.size()).toDouble(), *c.valor);
        } else {
            EXPECT_TRUE(numero.isEmpty());
            EXPECT_EQ(fila->second.value(1), c.impreso.isEmpty() ? QString() : S("B:") + c.impreso);
        }
    }
    // The group's and the report's totals: the sum of the numbers.
    QList<double> totales;
    for (const auto &[r, celdas] : hojas[0].filas)
        if (celdas.size() == 1 && celdas[0].startsWith(QLatin1String("B:"))) {
            EXPECT_TRUE(hojas[0].numeros.contains(S("B%1:").arg(r) + celdas[0].mid(2)));
            totales << celdas[0].mid(2).toDouble();
        }
    ASSERT_EQ(totales.size(), 2);
    for (const double t : totales)
        EXPECT_DOUBLE_EQ(t, suma);
    EXPECT_EQ(texto.count(pagina), 2) << texto.toStdString();
}

// A description from the database that holds U+001F, the character between a row's cells, keeps
// its row's columns on the page and in every export, before and after the report is saved and
// opened again: the character is U+FFFD there, the amounts after it print in their own columns
// and count in the family's total. A report saved when such a text still split its cell opens
// with the cells it was saved with.
TEST_F(MotorRepTest, ATextHoldingTheCellSeparatorKeepsItsRowsColumns)
{
    ado::Connection &c = *conexion();
    c.BeginTrans();
    const auto deshacer = qScopeGuard([&] { c.RollbackTrans(); });
    const QString familia
        = c.Execute(QStringLiteral("SELECT TOP 1 IdFamilia FROM MA_ARTICULOS ORDER BY IdArticulo"))
              ->Fields()
              ->Item(0)
              ->Value()
              .text()
              .trimmed();
    const struct
    {
        const char *codigo;
        QString descripcion; // as stored
        QString impresa; // as every output shows it
    } articulos[] = {
        { "990001", QStringLiteral("antes\u001Fdespues"), QStringLiteral("antes\uFFFDdespues") },
        { "990002", QStringLiteral("\u001Funo\u001F\u001Fdos\u001F"),
            QStringLiteral("\uFFFDuno\uFFFD\uFFFDdos\uFFFD") },
    };
    for (const auto &a : articulos)
        c.ExecuteBound(QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, "
                                      "IdFamilia, Unidad, Precio, Stock) VALUES "
                                      "(?, ?, ?, 'UN', 1234.5, 37.25)"),
            { rt::Variant(QStringLiteral("%1").arg(QLatin1String(a.codigo), 25)),
                rt::Variant(a.descripcion), rt::Variant(familia) });
    const double total
        = c.Execute(QStringLiteral("SELECT SUM(Stock) FROM V_MA_ARTICULOS WHERE IdFamilia = '%1'")
                        .arg(familia))
              ->Fields()
              ->Item(0)
              ->Value()
              .toDouble();
    const QString totalImpreso
        = formatear(QString::number(total, 'f', 6), TipoDato::Numero, QStringLiteral("#,##0.00"));

    const Documento leido = documento(QStringLiteral("ArticulosPorRango.rpt"),
        QStringLiteral("{V_MA_ARTICULOS.IdFamilia} = '%1'").arg(familia));
    const QString guardado = ruta(QStringLiteral("separador.rpt"));
    exportarDocumento(leido, TipoReporte, guardado);
    const Documento abierto = abrirDocumento(guardado);
    for (const Documento *d : { &leido, &abierto }) {
        SCOPED_TRACE(d == &leido ? "read" : "saved and opened");
        const int descripcion = d->indice({ "V_MA_ARTICULOS", "Descripcion" });
        for (const auto &a : articulos)
            for (int i = 0; i < d->filas.size(); ++i) {
                const QStringList f = d->filas.fila(i);
                if (f.value(d->indice({ "V_MA_ARTICULOS", "IdArticulo" })).trimmed()
                    == QLatin1String(a.codigo)) {
                    EXPECT_EQ(f.size(), d->campos.size());
                    EXPECT_EQ(f.value(descripcion), a.impresa);
                }
            }

        // The page: the row's line, and the family's total.
        const QString pdf = ruta(QStringLiteral("separador.pdf"));
        exportarDocumento(*d, TipoPdf, pdf);
        const QString texto = testsupport::pdfText(pdf);
        for (const auto &a : articulos)
            EXPECT_TRUE(QRegularExpression(
                QStringLiteral("\\n\\s*%1\\s+%2\\s.*\\sUN\\s+37,25\\s+"
                               "1\\.234,50\\n")
                    .arg(QLatin1String(a.codigo), QRegularExpression::escape(a.impresa)))
                            .match(texto)
                            .hasMatch())
                << a.codigo << "\n"
                << texto.toStdString();
        EXPECT_TRUE(QRegularExpression(
            QStringLiteral("\\n\\s*%1\\n").arg(QRegularExpression::escape(totalImpreso)))
                        .match(texto)
                        .hasMatch())
            << texto.toStdString();

        const QString html = ruta(QStringLiteral("separador.html"));
        exportarDocumento(*d, TipoHtml, html);
        const QString h = QString::fromUtf8(testsupport::readFile(html));
        const QString rtf = ruta(QStringLiteral("separador.rtf"));
        exportarDocumento(*d, TipoRtf, rtf);
        const QByteArray r = testsupport::readFile(rtf);
        for (const auto &a : articulos) {
            EXPECT_TRUE(
                QRegularExpression(QStringLiteral("<td[^>]*>%1</td><td[^>]*>%2</td>"
                                                  "(<td[^>]*>[^<]*</td>){5}"
                                                  "<td[^>]*>37,25</td><td[^>]*>1.234,50</td>"
                                                  "</tr>")
                                       .arg(QLatin1String(a.codigo), a.impresa))
                    .match(h)
                    .hasMatch())
                << a.codigo << "\n"
                << h.toStdString();
            QByteArray enRtf = a.impresa.toUtf8();
            enRtf.replace("\xEF\xBF\xBD", "\\u-3?");
            EXPECT_TRUE(r.contains(" " + enRtf + "\\cell\n")) << r.toStdString();
        }

        // The spreadsheet: the text in its column, both amounts numbers in theirs, and the
        // family's total the sum of them.
        const QString xlsx = ruta(QStringLiteral("separador.xlsx"));
        exportarDocumento(*d, TipoXlsx, xlsx);
        const QList<motorrep_test::HojaXlsx> hojas = motorrep_test::hojasXlsx(xlsx);
        ASSERT_EQ(hojas.size(), 1);
        for (const auto &a : articulos) {
            const auto fila = std::find_if(hojas[0].filas.begin(), hojas[0].filas.end(),
                [&](const auto &f) { return f.second.value(0) == S("A:") + a.codigo; });
            ASSERT_NE(fila, hojas[0].filas.end()) << a.codigo;
            // The columns without a value (supplier, rubro, type) hold no cell.
            EXPECT_EQ(fila->second,
                (QStringList { S("A:") + a.codigo, S("B:") + a.impresa, S("G:UN"), S("H:37.25"),
                    S("I:1234.5") }));
            const QString n = QString::number(fila->first);
            EXPECT_TRUE(hojas[0].numeros.contains(S("H") + n + S(":37.25"))) << n.toStdString();
            EXPECT_TRUE(hojas[0].numeros.contains(S("I") + n + S(":1234.5"))) << n.toStdString();
        }
        // The rows of totals hold the sum alone: the family's, then the report's.
        QList<double> totales;
        for (const auto &[n, celdas] : hojas[0].filas)
            if (celdas.size() == 1 && celdas[0].startsWith(QLatin1String("H:"))) {
                EXPECT_TRUE(hojas[0].numeros.contains(S("H%1:").arg(n) + celdas[0].mid(2)));
                totales << celdas[0].mid(2).toDouble();
            }
        EXPECT_EQ(totales, (QList<double> { total, total }));
    }

    // Saved with the text split over two cells: opened, the row has the cells it was saved with.
    Documento antes = documentoDeCeldas();
    antes.filas = filas({ { "g", "antes\u001Fdespues", "5", {}, {} } });
    exportarDocumento(antes, TipoReporte, guardado);
    const Documento deAntes = abrirDocumento(guardado);
    ASSERT_EQ(deAntes.filas.size(), 1);
    EXPECT_EQ(deAntes.filas.fila(0),
        (QStringList { QStringLiteral("g"), QStringLiteral("antes"), QStringLiteral("despues"),
            QStringLiteral("5") }));
}

// Bold and italic hold for their own text only: headings, group headers and the grand total
// bold, group totals italic, every row after them plain.
TEST_F(MotorRepTest, RtfBoldAndItalicEndWithTheirText)
{
    const QString rtf = ruta(QStringLiteral("estilos.rtf"));
    exportarDocumento(documentoDeCeldas(), TipoRtf, rtf);
    const QString fodt = motorrep_test::convertirConLibreOffice(
        rtf, QStringLiteral("fodt"), QStringLiteral("fodt"), QFileInfo(rtf).absolutePath());
    ASSERT_FALSE(fodt.isEmpty());
    const QMultiMap<QString, EstiloTexto> estilos = motorrep_test::estilosOdt(fodt);
    const struct
    {
        const char *texto;
        bool negrita, cursiva;
    } casos[] = {
        { "Texto", true, false }, // heading
        { "Importe", true, false }, { "Grupo Ferreteria", true, false },
        { "-1.234,50", false, false }, // first row
        { "1.234.567,89", false, false }, { "1.233.333,39", false, true }, // the group's total
        { "Grupo Pintureria", true, false }, // after the italic total
        { "abc", false, false }, // a row after a bold group header and an italic total
        { "1.233.335,39", true, false }, // the grand total
    };
    for (const auto &c : casos) {
        const QString t = testsupport::S(c.texto);
        ASSERT_TRUE(estilos.contains(t)) << c.texto;
        for (const EstiloTexto &e : estilos.values(t)) {
            EXPECT_EQ(e.negrita, c.negrita) << c.texto;
            EXPECT_EQ(e.cursiva, c.cursiva) << c.texto;
        }
    }
}

// The spreadsheet as LibreOffice reads it: totals are numbers (unquoted in the CSV, with the
// stored value), the amounts fit their column (no "###" on the printed sheet) and an A4
// landscape template prints on A4 landscape.
TEST_F(MotorRepTest, XlsxTotalsAreNumbersThatFitOnALandscapeSheet)
{
    Documento d = documentoDeCeldas();
    d.textoPlantilla.replace(
        QStringLiteral("fuente ="), QStringLiteral("papel = A4 apaisado\nfuente ="));
    d.plantilla = leerPlantilla(d.textoPlantilla);
    const QString carpeta = ruta(QStringLiteral("xlsx"));
    const QString xlsx = QDir(carpeta).filePath(QStringLiteral("celdas.xlsx"));
    const QStringList lineas = lineasCsv(d, xlsx);
    ASSERT_FALSE(lineas.isEmpty());
    const auto linea = [&](const QString &inicio) {
        for (const QString &l : lineas)
            if (l.startsWith(inicio))
                return l.trimmed();
        return QString();
    };
    EXPECT_EQ(linea(QStringLiteral(",1233333.39")), QStringLiteral(",1233333.39"))
        << lineas.join(u'|').toStdString(); // the first group's total
    EXPECT_EQ(linea(QStringLiteral(",2")), QStringLiteral(",2")); // the second group's
    EXPECT_EQ(linea(QStringLiteral(",1233335.39")), QStringLiteral(",1233335.39"));
    // Malformed UTF-8 of a saved report does not end the sheet.
    EXPECT_EQ(linea(QStringLiteral("\"a")), testsupport::S("\"a\uFFFDb\uFFFD\",\"abc\""));
    EXPECT_FALSE(lineas.join(u'|').contains(QStringLiteral("\"1.233.335,39\"")));

    const QString pdf = motorrep_test::convertirConLibreOffice(
        xlsx, QStringLiteral("pdf"), QStringLiteral("pdf"), carpeta);
    ASSERT_FALSE(pdf.isEmpty());
    const QString t = testsupport::pdfText(pdf);
    EXPECT_FALSE(t.contains(QStringLiteral("###"))) << t.toStdString();
    EXPECT_TRUE(
        t.contains(QStringLiteral("1,233,335.39")) || t.contains(QStringLiteral("1.233.335,39")))
        << t.toStdString();
    const QSizeF hoja = tamanoPagina(pdf); // A4, landscape
    EXPECT_NEAR(hoja.width(), 841.9, 2);
    EXPECT_NEAR(hoja.height(), 595.3, 2);
}

// A number cell a sheet cannot hold as a number ("inf" or "nan" in any case, a number past the
// largest, "-Infinity", which is no number to the page) is text as the page shows it, and a total
// that is not finite (a sum past the largest number, or of such cells) text as the page shows it;
// every number cell holds a finite value, and finite values stay numbers.
TEST_F(MotorRepTest, XlsxNumbersThatAreNotFiniteAreTheirText)
{
    const struct
    {
        QByteArray grupo, texto, numero;
    } casos[] = {
        { "a", "inf", "inf" },
        { "a", "menos", "-Infinity" }, // total: inf
        { "b", "max1", "1e308" },
        { "b", "max2", "1e308" }, // total past the largest
        { "c", "nan", "nan" }, // total: nan
        // total: nan, the page reading "NAN" as it reads "nan"
        { "d", "NAN", "NAN" },
        { "d", "sobra", "1e999" },
        { "d", "medio", "2.5" },
    };
    QList<Caso> filasCasos;
    for (const auto &c : casos)
        filasCasos << Caso { c.grupo, c.texto, c.numero, {}, {} };
    Documento d = documentoDeCeldas();
    d.filas = filas(filasCasos);
    const QString xlsx = ruta(QStringLiteral("infinitos.xlsx"));
    exportarDocumento(d, TipoXlsx, xlsx);
    const QList<motorrep_test::HojaXlsx> hojas = motorrep_test::hojasXlsx(xlsx);
    ASSERT_EQ(hojas.size(), 1);
    const motorrep_test::HojaXlsx &h = hojas[0];
    for (const QString &n : h.numeros) {
        bool ok = false;
        EXPECT_TRUE(std::isfinite(n.section(u':', 1).toDouble(&ok)) && ok) << n.toStdString();
    }
    // Column B in order: a number as "=" and its value, a text as it is.
    QStringList columnaB;
    for (const auto &[r, celdas] : h.filas)
        for (const QString &c : celdas) {
            if (!c.startsWith(QLatin1String("B:")))
                continue;
            const QString ref = QStringLiteral("B%1:").arg(r);
            const auto n = std::find_if(h.numeros.begin(), h.numeros.end(),
                [&](const QString &v) { return v.startsWith(ref); });
            columnaB << (n == h.numeros.end()
                    ? c.mid(2)
                    : QStringLiteral("=") + QString::number(n->mid(ref.size()).toDouble()));
        }
    EXPECT_EQ(columnaB.join(u'|').toStdString(),
        "Importe|inf|-Infinity|inf|=1e+308|=1e+308|inf|nan|nan|nan|1e999|=2.5|nan|nan");

    // The page's totals: the lines of its text without a blank.
    const QString pdf = ruta(QStringLiteral("infinitos.pdf"));
    exportarDocumento(d, TipoPdf, pdf);
    QStringList totales;
    for (const QString &l : testsupport::pdfText(pdf).split(u'\n'))
        if (!l.trimmed().isEmpty() && !l.trimmed().contains(u' '))
            totales << l.trimmed();
    EXPECT_EQ(totales.join(u'|').toStdString(), "inf|inf|nan|nan|nan");
}

// The spreadsheet's page setup takes the template's paper and orientation (LibreOffice prints
// the A4 landscape one above on A4).
TEST_F(MotorRepTest, XlsxPageSetupTakesTheTemplatesPaper)
{
    const struct
    {
        const char *papel;
        const char *codigo; // paperSize of the sheet's page setup
        bool apaisado;
    } casos[] = {
        { "A4", "9", false },
        { "Carta", "1", false },
        { "Oficio", "5", false },
        { "Oficio apaisado", "5", true },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.papel);
        Documento d = documentoDeCeldas();
        d.textoPlantilla.replace(QStringLiteral("fuente ="),
            QStringLiteral("papel = %1\nfuente =").arg(QLatin1String(c.papel)));
        d.plantilla = leerPlantilla(d.textoPlantilla);
        const QString xlsx = ruta(QStringLiteral("papel.xlsx"));
        exportarDocumento(d, TipoXlsx, xlsx);
        QProcess unzip;
        unzip.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-c"),
                QStringLiteral("import sys,zipfile;"
                               "print(zipfile.ZipFile(sys.argv[1]).read("
                               "'xl/worksheets/sheet1.xml').decode())"),
                xlsx });
        ASSERT_TRUE(unzip.waitForFinished(60000));
        const QString hoja = QString::fromUtf8(unzip.readAllStandardOutput());
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("<pageSetup [^>]*>")).match(hoja);
        ASSERT_TRUE(m.hasMatch()) << hoja.right(400).toStdString();
        const QString ajuste = m.captured();
        EXPECT_TRUE(
            ajuste.contains(QStringLiteral("paperSize=\"%1\"").arg(QLatin1String(c.codigo))))
            << ajuste.toStdString();
        EXPECT_EQ(ajuste.contains(QStringLiteral("orientation=\"landscape\"")), c.apaisado)
            << ajuste.toStdString();
    }
}

// A sheet full (its last row lowered here from the format's 1,048,576), the rows go on in the
// next sheet under the column headings, with the first's columns and page setup: every row
// arrives once and in order, and a group's footer (its total and its line) stays on one sheet.
TEST_F(MotorRepTest, XlsxRowsGoOnInTheNextSheetUnderTheHeadings)
{
    Documento d = documentoDeCeldas();
    d.textoPlantilla.replace(QStringLiteral("| izquierda | negrita\n"),
        QStringLiteral("| izquierda | negrita\npie = 'Fin ' {V.G}\n"));
    d.textoPlantilla += QStringLiteral("[titulo]\ntexto = 'Celdas del mes'\n");
    d.plantilla = leerPlantilla(d.textoPlantilla);
    const QString xlsx = ruta(QStringLiteral("hojas.xlsx"));
    exportarDocumento(d, TipoXlsx, xlsx);
    const QList<motorrep_test::HojaXlsx> una = motorrep_test::hojasXlsx(xlsx);
    ASSERT_EQ(una.size(), 1);
    const QStringList encabezados { QStringLiteral("A:Texto"), QStringLiteral("B:Importe") };
    const QList<QStringList> todas = motorrep_test::filasSeguidas(una, encabezados);
    ASSERT_EQ(todas.size(), 14); // title, headings, groups of 3 and 2 rows, summary

    for (const unsigned filas : { 4u, 5u, 6u, 9u }) {
        SCOPED_TRACE(filas);
        const QList<motorrep_test::HojaXlsx> hojas = enHojas(d, xlsx, filas, encabezados, todas);
        for (const motorrep_test::HojaXlsx &h : hojas) {
            ASSERT_FALSE(h.filas.isEmpty());
            EXPECT_LE(h.filas.last().first, int(filas));
            // A group's header goes with its first row.
            EXPECT_FALSE(h.filas.last().second.value(0).startsWith(QLatin1String("A:Grupo ")));
            EXPECT_EQ(h.columnas, una[0].columnas);
            EXPECT_EQ(h.pagina, una[0].pagina);
            for (qsizetype i = 0; i < h.filas.size(); ++i)
                if (h.filas[i].second.value(0).startsWith(QLatin1String("A:Fin "))) {
                    ASSERT_GT(i, 0);
                    EXPECT_EQ(h.filas[i - 1].first, h.filas[i].first - 1);
                    EXPECT_TRUE(h.filas[i - 1].second.value(0).startsWith(QLatin1String("B:")));
                }
        }
    }
}

// A report of two group levels over V.E and V.I, their headers "Exterior " and "Interior " and
// the fields, under the title's lines `titulo`, the detail's rules `reglas` before its columns;
// its fields (those the template names, in its order) text.
Documento dosNiveles(const QString &titulo, const QString &reglas)
{
    Documento d;
    d.textoPlantilla = QStringLiteral("[reporte]\nvista = V\n[titulo]\n") + titulo
        + QStringLiteral("[grupo]\ncampo = {V.E}\nencabezado = 'Exterior ' {V.E}\n"
                         "[grupo]\ncampo = {V.I}\nencabezado = 'Interior ' {V.I}\n[detalle]\n")
        + reglas + QStringLiteral("columna = {V.E} | E | 20\ncolumna = {V.I} | I | 20\n");
    d.plantilla = leerPlantilla(d.textoPlantilla);
    d.campos = d.plantilla.campos();
    d.tipos = QList<TipoDato>(d.campos.size(), TipoDato::Texto);
    return d;
}

// `d` (columns E and I) exported to `xlsx` in sheets of every last row from 7 to 17: each
// holds the `filas` rows of the one-sheet export once and in order, none past its last row, and
// the first cell of each sheet's last row goes to `ultima`.
void finalesDeHojas(const Documento &d, const QString &xlsx, qsizetype filas,
    const std::function<void(const QString &ultima)> &ultima)
{
    const QStringList encabezados { QStringLiteral("A:E"), QStringLiteral("B:I") };
    exportarDocumento(d, TipoXlsx, xlsx);
    const QList<QStringList> todas
        = motorrep_test::filasSeguidas(motorrep_test::hojasXlsx(xlsx), encabezados);
    ASSERT_EQ(todas.size(), filas);
    for (unsigned ultimaFila = 7; ultimaFila <= 17; ++ultimaFila) {
        SCOPED_TRACE(ultimaFila);
        for (const motorrep_test::HojaXlsx &h : enHojas(d, xlsx, ultimaFila, encabezados, todas)) {
            ASSERT_FALSE(h.filas.isEmpty());
            EXPECT_LE(h.filas.last().first, int(ultimaFila));
            ultima(h.filas.last().second.value(0));
        }
    }
}

// With groups inside groups, every header above a sheet's first row goes to the next sheet
// with it, whatever the sheet's last row: 12 rows, each in a group of its own at both levels,
// under two title lines, for every last row from 7 to 17.
TEST_F(MotorRepTest, XlsxHeadersAtAnyDepthGoOnWithTheirFirstRow)
{
    Documento d = dosNiveles(QStringLiteral("texto = 'Uno'\ntexto = 'Dos'\n"), {});
    for (int i = 0; i < 12; ++i)
        d.filas.agregar({ QStringLiteral("e%1").arg(i), QStringLiteral("i%1").arg(i) });
    finalesDeHojas(
        d, ruta(QStringLiteral("niveles.xlsx")), 2 + 1 + 12 * 3, [](const QString &ultima) {
            EXPECT_FALSE(ultima.startsWith(QLatin1String("A:Exterior "))
                || ultima.startsWith(QLatin1String("A:Interior ")))
                << ultima.toStdString();
        });
}

// Headers whose rows are hidden head no row: they go out at once, as the page prints them,
// and only a header with a row waits for it. 12 rows each in a group of its own at both levels,
// two of every three hidden: for every last row from 7 to 17, every header arrives once and in
// order, no sheet passes its last row, and a sheet ends on a header only when that header's row
// is hidden.
TEST_F(MotorRepTest, XlsxHeadersOfHiddenRowsGoOutAtOnce)
{
    Documento d
        = dosNiveles(QStringLiteral("texto = 'Uno'\n"), QStringLiteral("ocultar = {V.O} = 'si'\n"));
    ASSERT_EQ(d.campos.size(), 3);
    QList<QString> valores(3);
    for (int i = 0; i < 12; ++i) {
        for (int k = 0; k < 3; ++k) {
            const QString campo = d.campos[k].columna.toLower();
            valores[k] = campo == u"e" ? QStringLiteral("e%1").arg(i)
                : campo == u"i"        ? QStringLiteral("i%1").arg(i)
                                       : QString::fromLatin1(i % 3 ? "si" : "no");
        }
        d.filas.agregar(valores);
    }
    finalesDeHojas(
        d, ruta(QStringLiteral("ocultas.xlsx")), 1 + 1 + 12 * 2 + 4, [](const QString &ultima) {
            if (ultima.startsWith(QLatin1String("A:Exterior e"))
                || ultima.startsWith(QLatin1String("A:Interior i"))) {
                EXPECT_NE(ultima.mid(12).toInt() % 3, 0) << ultima.toStdString();
            }
        });
}

// A text longer than a cell holds (32,767 characters, as libxlsxwriter counts those of its
// UTF-8) keeps the start a cell holds, cut between characters: in a row's cell, in a group's
// header line and in a footer's line.
TEST_F(MotorRepTest, XlsxTextsLongerThanACellKeepTheirStart)
{
    const QString euros(40000, QChar(0x20AC)); // 3 bytes each
    QString caras = QStringLiteral("a");
    for (int i = 0; i < 40000; ++i)
        caras += QString::fromUtf8("\xF0\x9F\x98\x80"); // 4 bytes, two UTF-16 units
    QList<Caso> casos = kCasos.mid(0, 2);
    casos[0].grupo = casos[1].grupo = QByteArray(40000, 'g');
    casos[0].texto = euros.toUtf8();
    casos[1].texto = caras.toUtf8();
    Documento d = documentoDeCeldas();
    d.textoPlantilla.replace(QStringLiteral("| izquierda | negrita\n"),
        QStringLiteral("| izquierda | negrita\npie = 'Fin ' {V.T}\n"));
    d.plantilla = leerPlantilla(d.textoPlantilla);
    d.filas = filas(casos);
    const QStringList celdas = columnaA(d, ruta(QStringLiteral("largos.xlsx")));
    // The first `n` characters of `s` in column A.
    const auto inicio = [](const QString &s, qsizetype n) {
        const QList<uint> u = s.toUcs4().first(n);
        return QStringLiteral("A:")
            + QString::fromUcs4(reinterpret_cast<const char32_t *>(u.data()), u.size());
    };
    const QStringList esperadas { inicio(QStringLiteral("Grupo ") + QString(40000, u'g'), 32767),
        inicio(euros, 32767), inicio(caras, 32767), inicio(QStringLiteral("Fin ") + caras, 32767) };
    for (const QString &e : esperadas)
        EXPECT_EQ(celdas.count(e), 1) << e.left(12).toStdString() << " " << e.size();
}

// The rows of an HTML file as Python's parser reads it, decoded as the UTF-8 it declares (a
// malformed sequence fails it): the texts of each row's cells; none when it cannot be read.
QList<QStringList> filasHtml(const QString &html)
{
    const char *const kLector = R"(
import html.parser, json, sys
class Lector(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.filas, self.celda = [], None
    def handle_starttag(self, t, a):
        if t == 'tr':
            self.filas.append([])
        elif t in ('td', 'th'):
            self.celda = ''
    def handle_endtag(self, t):
        if t in ('td', 'th') and self.celda is not None:
            self.filas[-1].append(self.celda)
            self.celda = None
    def handle_data(self, d):
        if self.celda is not None:
            self.celda += d
l = Lector()
l.feed(open(sys.argv[1], encoding='utf-8', errors='strict').read())
l.close()
print(json.dumps(l.filas))
)";
    QProcess p;
    p.start(
        QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QLatin1String(kLector), html });
    if (!p.waitForFinished(240000) || p.exitCode() != 0) {
        ADD_FAILURE() << "cannot read " << html.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    QList<QStringList> r;
    for (const QJsonValue f : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList celdas;
        for (const QJsonValue c : f.toArray())
            celdas << c.toString();
        r << celdas;
    }
    return r;
}

// Whether two lists of texts are the same; the first that differs when they are not.
::testing::AssertionResult mismas(const QStringList &leidas, const QStringList &esperadas)
{
    for (qsizetype i = 0; i < std::max(leidas.size(), esperadas.size()); ++i)
        if (leidas.value(i) != esperadas.value(i) || i >= leidas.size() || i >= esperadas.size())
            return ::testing::AssertionFailure()
                << "text " << i << " of " << leidas.size() << ": \""
                << leidas.value(i).toStdString() << "\" where \""
                << esperadas.value(i).toStdString() << "\" of " << esperadas.size()
                << " was expected";
    return ::testing::AssertionSuccess();
}

// What readers refuse, from a saved report's cells and its template: the zero byte, control
// characters, U+FFFE and U+FFFF (XML forbids them) and malformed UTF-8 (a lone surrogate, a
// sequence cut short before the markup). Every part of the spreadsheet reads as XML, with U+FFFD
// for them (libxlsxwriter's escapes for a cell's control characters), in the cells, the title,
// the headings, the group lines and a column's number pattern; the HTML is the UTF-8 it
// declares, with U+FFFD for malformed sequences. Each reader finds every row, in order.
TEST_F(MotorRepTest, ExportsHoldOnlyWhatTheirReadersTake)
{
    const struct
    {
        QByteArray guardado;
        std::u16string_view hoja, html; // as each reader gives it back
    } malos[] = {
        { "\xEF\xBF\xBE", u"\uFFFD", u"\uFFFE" },
        { "\xEF\xBF\xBF", u"\uFFFD", u"\uFFFF" },
        { QByteArray("a\0b", 3), u"a\uFFFDb", std::u16string_view(u"a\0b", 3) },
        { "\x01\x1b", u"_x0001__x001B_", u"\u0001\u001B" },
        { "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", u"\uFFFD\uFFFD\uFFFD" },
        { "\xC3", u"\uFFFD", u"\uFFFD" },
    };
    const int kFilas = 1000;
    QList<Caso> casos;
    QStringList hoja, html; // the text cells expected
    for (int i = 0; i < kFilas; ++i) {
        const auto &m = malos[i / 100 % std::size(malos)];
        const bool malo = i % 100 == 9;
        const QByteArray texto = "fila " + QByteArray::number(i) + (malo ? m.guardado : "");
        casos << Caso { i < kFilas / 2 ? "Uno\xEF\xBF\xBF\x01" : "Dos\xED\xA0\x80", texto, "1", {},
            {} };
        const QString fila = QStringLiteral("fila %1").arg(i);
        hoja << fila + (malo ? QStringView(m.hoja).toString() : QString());
        html << fila + (malo ? QStringView(m.html).toString() : QString());
    }
    Documento d = documentoDeCeldas();
    d.textoPlantilla
        = QString::fromUtf8(kPlantilla)
              .replace(QStringLiteral("titulo = Celdas"),
                  QStringLiteral("titulo = Celdas\uFFFE") + QChar(0) + u'!')
              .replace(QStringLiteral("| Texto |"), QStringLiteral("| Texto\uFFFF\x02 |"))
              .replace(QStringLiteral("#,##0.00"), QStringLiteral("#,##0.00\x03\uFFFE"))
        + QStringLiteral("[titulo]\ntexto = {#Titulo}\n");
    d.plantilla = leerPlantilla(d.textoPlantilla);
    d.filas = filas(casos);

    QStringList celdas, otras;
    for (const QString &c : columnaA(d, ruta(QStringLiteral("malos.xlsx"))))
        (c.startsWith(QLatin1String("A:fila ")) ? celdas : otras) << c.mid(2);
    EXPECT_TRUE(mismas(celdas, hoja));
    EXPECT_EQ(otras.mid(0, 3),
        (QStringList { QStringLiteral("Celdas\uFFFD\uFFFD!"), QStringLiteral("Texto\uFFFD_x0002_"),
            QStringLiteral("Grupo Uno\uFFFD_x0001_") }));
    EXPECT_TRUE(otras.contains(QStringLiteral("Grupo Dos\uFFFD\uFFFD\uFFFD")))
        << otras.join(u'|').toStdString();
    // LibreOffice, which stopped at the first U+FFFE without a word, reads every row.
    qsizetype leidasXlsx = 0;
    for (const QString &l : lineasCsv(d, ruta(QStringLiteral("csv/malos.xlsx"))))
        leidasXlsx += l.startsWith(QLatin1String("\"fila ")) ? 1 : 0;
    EXPECT_EQ(leidasXlsx, kFilas);

    const QString pagina = ruta(QStringLiteral("malos.html"));
    exportarDocumento(d, TipoHtml, pagina);
    QStringList leidas;
    for (const QStringList &f : filasHtml(pagina))
        if (f.value(0).startsWith(QLatin1String("fila ")))
            leidas << f.value(0);
    EXPECT_TRUE(mismas(leidas, html));
}

// A cell's text as a spreadsheet's reader decodes it from left to right: "_x", hexadecimal
// digits (exactly four when `cuatro`, as Excel reads them; any number, as LibreOffice does) and
// "_" are the character of that code.
QString decodificarXlsx(const QString &t, bool cuatro)
{
    QString r;
    for (qsizetype i = 0; i < t.size();) {
        qsizetype k = i + 2;
        while (k < t.size() && isxdigit(t[k].toLatin1()))
            ++k;
        const qsizetype cifras = k - i - 2;
        if (t.mid(i, 2) == u"_x" && k < t.size() && t[k] == u'_' && cifras > 0
            && (!cuatro || cifras == 4)) {
            r += QChar(char16_t(t.mid(i + 2, cifras).toUInt(nullptr, 16)));
            i = k + 1;
        } else {
            r += t[i++];
        }
    }
    return r;
}

// "_xHHHH_" in a cell's text is a character's code to the spreadsheet's readers: a text that
// holds one reads back as it was, also where codes share an underscore or one ends where
// libxlsxwriter's code of a control character starts, and one that passes what a cell holds
// keeps as much of itself as fits once its codes are written as text.
TEST_F(MotorRepTest, XlsxTextsThatLookLikeCharacterCodesReadAsTheyAre)
{
    const QStringList conControles { QStringLiteral("_x0041_x0042_"), QStringLiteral("_x1_x2_"),
        QStringLiteral("_x0041\x01_x0042\x1ez"), QStringLiteral("\x01x0041_ _x41\rz"),
        QStringLiteral("_x00411_ __x0041_x_") };
    const QString sola = ruta(QStringLiteral("controles.xlsx"));
    exportarDocumento(guardados_grandes::unaColumna(conControles), TipoXlsx, sola);
    const QList<motorrep_test::HojaXlsx> hojas = motorrep_test::hojasXlsx(sola);
    ASSERT_EQ(hojas.size(), 1);
    ASSERT_EQ(hojas[0].filas.size(), 1 + conControles.size());
    for (qsizetype i = 0; i < conControles.size(); ++i) {
        const QString escrita = hojas[0].filas[i + 1].second.value(0).mid(2);
        for (const bool cuatro : { true, false })
            EXPECT_EQ(decodificarXlsx(escrita, cuatro), conControles[i]) << escrita.toStdString();
    }

    const QStringList textos { QStringLiteral("_x0041_ _x0001_ _x12_ _x00000041_"),
        QStringLiteral("a_x00e9_b_X0041_ _x005F_ _x_ _xg_"), QStringLiteral("__x0041__x1__x2_"),
        conControles[0], conControles[1], conControles[2], conControles[4],
        QStringLiteral("_x0041_").repeated(5000) };
    const QString xlsx = QDir(ruta(QStringLiteral("codigos"))).filePath(QStringLiteral("c.xlsx"));
    // After the empty title row and the heading.
    const QStringList leidas
        = lineasCsv(guardados_grandes::unaColumna(textos), xlsx).mid(2, textos.size());
    QStringList esperadas;
    for (const QString &t : textos.first(7))
        esperadas << u'"' + t + u'"';
    // 2,520 codes of 13 characters each as written, and the next one's "_" of 7: 32,767, what a
    // cell holds.
    esperadas << u'"' + QStringLiteral("_x0041_").repeated(2520) + u'_' + u'"';
    EXPECT_EQ(leidas, esperadas);
}

// The CSS string that starts at `i` (its quote), decoded as CSS reads it; `i` ends past it.
QString cadenaCss(const QString &css, qsizetype &i)
{
    const QChar comilla = css[i++];
    QString r;
    while (i < css.size() && css[i] != comilla) {
        if (css[i] != u'\\') {
            r += css[i++];
            continue;
        }
        ++i;
        qsizetype hex = 0;
        while (hex < 6 && i + hex < css.size() && isxdigit(css[i + hex].toLatin1()))
            ++hex;
        if (hex == 0) {
            r += css[i++];
            continue;
        }
        const char32_t c = css.mid(i, hex).toUInt(nullptr, 16);
        r += QString::fromUcs4(&c, 1);
        i += hex;
        if (i < css.size() && css[i] == u' ')
            ++i;
    }
    ++i;
    return r;
}

// An HTML export's style sheet with its strings taken out, and those strings.
std::pair<QString, QStringList> hojaDeEstilo(const QString &html)
{
    const qsizetype desde = html.indexOf(QStringLiteral("<style>"));
    const qsizetype hasta = html.indexOf(QStringLiteral("</style>"));
    QString resto;
    QStringList cadenas;
    for (qsizetype i = desde; i < hasta;) {
        if (html[i] == u'\'' || html[i] == u'"') {
            cadenas << cadenaCss(html, i);
            resto += QStringLiteral("''");
        } else {
            resto += html[i++];
        }
    }
    return { resto, cadenas };
}

// A font name that closes its CSS string (or the style element), or that holds what a Qt
// argument or an HTML entity would take, is only the font's name there: the style sheet is the
// same as for any other font.
TEST(ExportarHtml, AFontNameStaysANameInTheStyleSheet)
{
    testsupport::ProgramFolder carpeta;
    const auto exportada = [&](const QString &fuente) {
        Documento d;
        d.plantilla = leerPlantilla(QStringLiteral("[reporte]\nvista = V\nfuente = ") + fuente
            + QStringLiteral(" 8\n[detalle]\ncolumna = {V.A} | A | 20\n"));
        d.campos = d.plantilla.campos();
        d.filas.agregar({ QStringLiteral("uno") });
        const QString ruta = carpeta.filePath(QStringLiteral("fuente.html"));
        exportarDocumento(d, TipoHtml, ruta);
        return hojaDeEstilo(QString::fromUtf8(testsupport::readFile(ruta)));
    };
    const auto [modelo, cadenasModelo] = exportada(QStringLiteral("DejaVu Sans"));
    ASSERT_EQ(cadenasModelo, QStringList { QStringLiteral("DejaVu Sans") });
    for (const QString &fuente :
        { QStringLiteral("X'}body{background:url(https://a.invalid/t)}p{font-family:'Y"),
            QStringLiteral("A\"</style><script>alert(1)</script>"),
            QStringLiteral("Fuente %2 & \\ Ñandú"), QStringLiteral("Liberation Sans Narrow") }) {
        SCOPED_TRACE(fuente.toStdString());
        const auto [hoja, cadenas] = exportada(fuente);
        EXPECT_EQ(hoja, modelo);
        EXPECT_EQ(cadenas, QStringList { fuente });
    }
}

} // namespace
