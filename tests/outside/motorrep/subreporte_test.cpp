// Sub-reports: rows of another view under every row of the main report or once after it,
// linked by the main row's values (bound, never pasted), in every export type and in a saved
// report exported without the database.
#include "tests/outside/motorrep/motorrep_fixture.h"

#include "outside/motorrep/exportar.h"
#include "outside/motorrep/reporte.h"
#include "platform/ado/ado.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

using namespace MotorRep;
using motorrep_test::MotorRepTest;
using testsupport::S;

namespace {

// The template that every test in this group prints: families ordered by id, each followed by its
// articles because the Articulos sub-report sits in the detail and its condition names the family
// row's IDFAMILIA. The Rubros sub-report has no condition and no place, and the first test shows
// it printed once after the whole report.
const QByteArray kPlantilla = R"([reporte]
titulo = Familias
vista = V_TA_FAMILIAS
orden = +{V_TA_FAMILIAS.IDFAMILIA}
[titulo]
texto = {@empresa} | centro | negrita 12
[detalle]
columna = {V_TA_FAMILIAS.IDFAMILIA} | Familia | 20
columna = {V_TA_FAMILIAS.DESCRIPCION} | Descripción | 60
[subreporte Articulos]
vista = V_MA_ARTICULOS
condicion = {V_MA_ARTICULOS.IdFamilia} = {V_TA_FAMILIAS.IDFAMILIA} AND {V_MA_ARTICULOS.Precio} >= 0
lugar = detalle
orden = +{V_MA_ARTICULOS.IdArticulo}
texto = 'Artículos de ' {V_TA_FAMILIAS.DESCRIPCION} | izquierda | negrita
columna = {V_MA_ARTICULOS.IdArticulo} | Código | 20
columna = {V_MA_ARTICULOS.Descripcion} | Artículo | 60
columna = {V_MA_ARTICULOS.Precio} | Precio | 20 | derecha | #,##0.00
[subreporte Rubros]
vista = V_TA_RUBROS
orden = +{V_TA_RUBROS.IDRUBRO}
texto = 'Rubros del catálogo' | izquierda | negrita
columna = {V_TA_RUBROS.IDRUBRO} | Rubro | 20
columna = {V_TA_RUBROS.DESCRIPCION} | Descripción | 60
)";

class SubreporteTest : public MotorRepTest
{
protected:
    // Writes the template again on each call and returns its path, because Imprimir takes a file
    // name rather than the text.
    QString plantilla()
    {
        const QString r = ruta(QStringLiteral("Familias.rpt"));
        testsupport::writeFile(r, kPlantilla);
        return r;
    }
    // Reads the first field of the first row as a number, so it only fits queries that return one
    // value, such as COUNT(*).
    long contar(const QString &sql)
    {
        return long(conexion()->Execute(sql)->Fields()->Item(0)->Value().toLongLong());
    }
    // The names in sub1 and sub3 choose which of the template's sub-reports print. A name the
    // template lacks is error 9, and leaving both names empty still prints all of them.
    void imprimirArchivo(const QString &salida, int tipo, const QString &sub1,
        const QString &sub3 = QStringLiteral("Rubros"))
    {
        // gReporte is shared between calls. Each call therefore sets the destination, the file
        // name and the file type again, so nothing from an earlier print carries over.
        Reporte &r = gReporte();
        r.Destino(r.DestinoArchivo());
        r.AsignarPropiedad(QStringLiteral("PrintFileName"), salida);
        r.AsignarPropiedad(QStringLiteral("PrintFileType"), tipo);
        r.Imprimir(plantilla(), { QString() }, {}, QString::fromLatin1(kConexion),
            rt::Variant(S("empresa = 'Ferretería Demo S.A.'")), {}, {}, {}, {}, sub1, QString(),
            sub3);
    }
};

TEST_F(SubreporteTest, RowsOfEachFamilyUnderItAndTheRubrosOnceAtTheEnd)
{
    const long familias = contar(S("SELECT COUNT(*) FROM V_TA_FAMILIAS"));
    // Only families that exist in V_TA_FAMILIAS count, since articles of any other family have no
    // main row to appear under.
    const long conArticulos = contar(S("SELECT COUNT(DISTINCT IdFamilia) FROM V_MA_ARTICULOS "
                                       "WHERE IdFamilia IN (SELECT IDFAMILIA FROM V_TA_FAMILIAS)"));
    const long articulos = contar(S("SELECT COUNT(*) FROM V_MA_ARTICULOS "
                                    "WHERE IdFamilia IN (SELECT IDFAMILIA FROM V_TA_FAMILIAS)"));
    const long rubros = contar(S("SELECT COUNT(*) FROM V_TA_RUBROS"));
    // At least three families with articles are needed, or the order checks in the PDF below would
    // prove little.
    ASSERT_GT(conArticulos, 2);

    const QString html = ruta(QStringLiteral("f.html"));
    // The lower-case name still chooses the Articulos sub-report, as the count of tables below
    // requires.
    imprimirArchivo(html, TipoHtml, QStringLiteral("articulos"));
    const QString h = QString::fromUtf8(testsupport::readFile(html));
    // One table per family with articles and one for the rubros; every article and rubro once.
    EXPECT_EQ(h.count(QLatin1String("<tr class=\"s\">")), conArticulos + 1);
    // Each data row opens with "<tr><td". With 5 families, 12 articles and 3 rubros, that makes 20
    // rows.
    EXPECT_EQ(h.count(QLatin1String("<tr><td")), familias + articulos + rubros);
    EXPECT_TRUE(h.contains(S("Rubros del catálogo")));
    // The last Rubros title must come after the last family title, which puts the Rubros
    // sub-report after the main report.
    EXPECT_GT(h.lastIndexOf(S("Rubros del catálogo")), h.lastIndexOf(S("Artículos de ")));

    // Each family's articles follow that family's row, in the PDF too.
    const QString pdf = ruta(QStringLiteral("f.pdf"));
    imprimirArchivo(pdf, TipoPdf, QStringLiteral("Articulos"));
    if (const QString dir = qEnvironmentVariable("TERLAMO_SCREENSHOT_DIR"); !dir.isEmpty())
        QFile::copy(pdf, dir + QStringLiteral("/subreportes.pdf"));
    const QString t = testsupport::pdfText(pdf);
    // This query lists articles in the order the report prints them: by family id as the main
    // report orders, then by article id as the sub-report orders. The inner join leaves out
    // articles without a family.
    auto rs = conexion()->Execute(
        S("SELECT a.IdArticulo, f.DESCRIPCION FROM V_MA_ARTICULOS a JOIN V_TA_FAMILIAS f "
          "ON f.IDFAMILIA = a.IdFamilia ORDER BY a.IdFamilia, a.IdArticulo"));
    // desde only moves forward, so every title and row has to be found after the one before it.
    qsizetype desde = 0;
    QString familia;
    while (!rs->Eof()) {
        const QString codigo = rs->Fields()->Item(0)->Value().text().trimmed();
        const QString nombre = rs->Fields()->Item(1)->Value().text().trimmed();
        if (nombre != familia) {
            familia = nombre;
            const qsizetype titulo = t.indexOf(S("Artículos de ") + nombre, desde);
            ASSERT_GE(titulo, desde) << nombre.toStdString();
            desde = titulo;
        }
        // The article code must start a line, after optional blanks, and be followed by a blank.
        // For code 7 the pattern is "\n\s*7\s", which does not match inside 17 or 70.
        const qsizetype fila
            = t.indexOf(QRegularExpression(QStringLiteral("\\n\\s*%1\\s").arg(codigo)), desde);
        ASSERT_GT(fila, desde) << codigo.toStdString();
        desde = fila;
        rs->MoveNext();
    }
    // The Rubros title follows the last article of the last family.
    EXPECT_GT(t.indexOf(S("Rubros del catálogo")), desde);
}

TEST_F(SubreporteTest, SavedReportKeepsItsSubReportsWithoutTheDatabase)
{
    const QString html = ruta(QStringLiteral("directo.html"));
    imprimirArchivo(html, TipoHtml, QStringLiteral("Articulos"));
    const QString guardado = ruta(QStringLiteral("f.RPT"));
    // TipoReporte writes the saved report file that is exported again below.
    imprimirArchivo(guardado, TipoReporte, QStringLiteral("Articulos"));
    // From here no connection can be found, so every export below depends on the saved file alone.
    setBuscadorConexion(nullptr);
    const QString otra = ruta(QStringLiteral("guardado.html"));
    exportarArchivo(guardado, otra, TipoHtml);
    // The HTML exported from the saved file must match, byte for byte, the HTML printed straight
    // from the database.
    EXPECT_EQ(testsupport::readFile(otra), testsupport::readFile(html));
    for (int tipo : { TipoRtf, TipoXlsx, TipoPdf }) {
        // Each file is named after its type's number. The check after the loop reads one of these
        // files by that number.
        const QString f = ruta(QStringLiteral("g%1").arg(tipo));
        exportarArchivo(guardado, f, tipo);
        EXPECT_GT(QFileInfo(f).size(), 1000) << tipo;
    }
    // Only the ASCII part of the title is searched, so the check does not depend on how the file
    // encodes the accented letter.
    EXPECT_TRUE(testsupport::readFile(ruta(QStringLiteral("g15"))).contains("Rubros del cat"));
}

TEST_F(SubreporteTest, ANameTheTemplateDoesNotHaveIsAnError)
{
    const QString pdf = ruta(QStringLiteral("x.pdf"));
    EXPECT_EQ(
        testsupport::errorOf([&] { imprimirArchivo(pdf, TipoPdf, QStringLiteral("RP_CPTESER")); }),
        9);
    // A refused name writes no file at all.
    EXPECT_FALSE(QFile::exists(pdf));
    // Names left empty print the template's sub-reports all the same.
    imprimirArchivo(pdf, TipoPdf, QString(), QString());
    EXPECT_TRUE(QFile::exists(pdf));
}

TEST_F(SubreporteTest, MainValuesAreBoundIntoTheLink)
{
    // A document built by hand, without the database: the parsed template, its fields, and one
    // text row in which only IDFAMILIA is filled.
    Documento doc;
    doc.plantilla = leerPlantilla(QString::fromUtf8(kPlantilla));
    doc.campos = doc.plantilla.campos();
    const int k = doc.indice({ "V_TA_FAMILIAS", "IDFAMILIA" });
    ASSERT_GE(k, 0);
    QStringList fila(doc.campos.size());
    fila[k] = S("01' OR '1'='1");
    doc.tipos = QList<TipoDato>(doc.campos.size(), TipoDato::Texto);
    doc.filas.agregar(fila);
    const SubReporte &sub = doc.plantilla.subreportes[0];
    // The main row's value is written into the condition as a literal with its quotes doubled. A
    // value with quotes therefore cannot end the string early.
    const QString f = condicionSubreporte(doc, sub, 0);
    EXPECT_EQ(
        f, S("{V_MA_ARTICULOS.IdFamilia} = '01'' OR ''1''=''1' AND {V_MA_ARTICULOS.Precio} >= 0"));
    // After compiling, the SQL holds no quote, and the first bound value is the original text with
    // its quotes no longer doubled.
    const CondicionSql c
        = compilarFormula(f, [](const QString &v, const QString &col) { return v + u'.' + col; });
    EXPECT_FALSE(c.sql.contains(u'\''));
    ASSERT_EQ(c.valores.size(), 2);
    EXPECT_EQ(c.valores[0].text(), S("01' OR '1'='1"));

    // Numbers and dates of the main row become literals of their kind.
    doc.tipos[k] = TipoDato::Numero;
    doc.filas.limpiar();
    fila[k] = S("-12.5");
    doc.filas.agregar(fila);
    EXPECT_TRUE(
        condicionSubreporte(doc, sub, 0).startsWith(S("{V_MA_ARTICULOS.IdFamilia} = -12.5 ")));
    doc.tipos[k] = TipoDato::Fecha;
    doc.filas.limpiar();
    fila[k] = S("2026-12-14 10:30:00");
    doc.filas.agregar(fila);
    EXPECT_TRUE(condicionSubreporte(doc, sub, 0).contains(S("= DateTime(2026,12,14,10,30,0) ")));

    // The sub-report's own view stays its own when the main report links it too.
    Documento enlazado;
    // The main report links V_MA_ARTICULOS itself. Its fields stay at the one main column, so the
    // sub-report's view does not leak into the main query.
    enlazado.plantilla = leerPlantilla(
        S("[reporte]\nvista = V_TA_FAMILIAS\nenlace = V_MA_ARTICULOS: {V_MA_ARTICULOS.IdFamilia} = "
          "{V_TA_FAMILIAS.IDFAMILIA}\n[detalle]\ncolumna = {V_TA_FAMILIAS.IDFAMILIA} | F | 20\n"
          "[subreporte A]\nvista = V_MA_ARTICULOS\ncondicion = {V_MA_ARTICULOS.IdFamilia} = "
          "{V_TA_FAMILIAS.IDFAMILIA}\ncolumna = {V_MA_ARTICULOS.IdArticulo} | C | 20\n"));
    enlazado.campos = enlazado.plantilla.campos();
    EXPECT_EQ(enlazado.campos.size(), 1);
    enlazado.tipos = { TipoDato::Texto };
    enlazado.filas.agregar({ S("01") });
    EXPECT_EQ(condicionSubreporte(enlazado, enlazado.plantilla.subreportes[0], 0),
        S("{V_MA_ARTICULOS.IdFamilia} = '01'"));
}

// The main cells a condition names are copied into it once for every time it names them: a
// condition naming a cell of 1 MB a hundred times is charged before it is made, and refused.
TEST(Subreporte, AConditionIsChargedTheCellsItCopies)
{
    // Builds a condition that repeats "{W.B} = {V.A}" the given number of times, joined by OR. The
    // single main row holds one cell of 1 MiB.
    const auto conCondicion = [](int veces) {
        Documento doc;
        doc.plantilla = leerPlantilla(S("[reporte]\nvista = V\n[detalle]\ncolumna = {V.A} | A | "
                                        "20\n[subreporte S]\nvista = W\ncondicion = ")
            + QStringList(veces, S("{W.B} = {V.A}")).join(S(" OR "))
            + S("\ncolumna = {W.B} | B | 20\n"));
        doc.campos = doc.plantilla.campos();
        doc.tipos = { TipoDato::Texto };
        doc.filas.agregar({ QString(1 << 20, u'a') });
        return doc;
    };
    const Documento dos = conCondicion(2);
    // Each copy adds 10 characters around the cell ("{W.B} = " and the two quotes), and " OR "
    // adds 4. That gives 2 × 1 MiB + 20 + 4.
    EXPECT_EQ(condicionSubreporte(dos, dos.plantilla.subreportes[0], 0).size(), 2 * (1 << 20) + 24);
    const Documento cien = conCondicion(100);
    // A hundred copies would come to about 100 MiB, and the condition is refused with
    // DemasiadoGrande rather than built.
    EXPECT_THROW(condicionSubreporte(cien, cien.plantilla.subreportes[0], 0), DemasiadoGrande);
}

} // namespace
