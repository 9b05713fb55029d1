// Voucher printing through the real report engine on the demo database: each print on the
// printer goes to a PDF of its own (no printer is installed here), read back with pdftotext.
#include "tests/voucher_print/entorno_impresion.h"
#include "tests/voucher_print/impresion_fixture.h"
#include "tests/voucher_print/reporte_pdf.h"

#include "db/db_dll.h"
#include "outside/motorrep/reporte.h"
#include "outside/motorrep/vista_previa.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "voucher_prep/genera_auxiliar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using testimpresion::Llamada;
using testimpresion::S;

using testimpresion::ReportePdf;

class ImprimirPdfTest : public testimpresion::ImpresionPdfTest
{
protected:
    void SetUp() override
    {
        testimpresion::ImpresionPdfTest::SetUp();
        auxiliar();
    }

    // The printed lines the print preparation writes for this workstation: two lines of the
    // invoice and the lines of the order note (article codes in Columna1, IDARTICULO empty).
    void auxiliar()
    {
        if (demo()
                .scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = "
                                       "'Aux_MV_Cpte'"))
                .toLong()
            == 0)
            demo().execute(QStringLiteral(
                "CREATE TABLE Aux_MV_Cpte (ID int IDENTITY(1,1) NOT NULL PRIMARY KEY, Usuario "
                "varchar(100), TC char(4), IdComprobante char(13), IdComplemento int, Tipo "
                "varchar(2), Seccion varchar(255), Encabezado varchar(255), PieDePagina "
                "varchar(255), IMPORTEENLETRAS varchar(255), Columna1 varchar(100), Columna2 "
                "varchar(100), Columna3 varchar(50), Columna4 varchar(50), Columna5 varchar(50), "
                "Columna6 varchar(50), IDARTICULO varchar(25))"));
        const QString fila = QStringLiteral(
            "INSERT INTO Aux_MV_Cpte (Usuario, TC, IdComprobante, IdComplemento, Tipo, Columna1, "
            "Columna2, Columna4, Columna5, Columna6, IMPORTEENLETRAS) VALUES ('CAJA1|juan', 'FC  "
            "', "
            "'000700000001A', 0, 'IN', '%1', '%2', '%3', '%4', '%5', ' UN MIL QUINIENTOS DOCE CON "
            "CINCUENTA CENTAVOS')");
        demo().execute(fila.arg(QStringLiteral("1001"), QStringLiteral("AMOLADORA ANGULAR 115 MM"),
            QStringLiteral("1"), QStringLiteral("1000,00"), QStringLiteral("1210,00")));
        demo().execute(fila.arg(QStringLiteral("1002"), QStringLiteral("DISCO DE CORTE 115 MM"),
            QStringLiteral("10"), QStringLiteral("25,00"), QStringLiteral("302,50")));
        demo().execute(QStringLiteral(
            "INSERT INTO Aux_MV_Cpte (Usuario, TC, IdComprobante, IdComplemento, Tipo, Columna1, "
            "Columna2, Columna4) SELECT 'CAJA1|juan', TC, IdComprobante, 0, 'IN', "
            "trim(IdArticulo), Descripcion, Cantidad FROM MV_CPTEINSUMOS WHERE "
            "TC IN ('NP', 'FC') AND IdComprobante IN ('000700000001X', '000700000002A')"));
        demo().execute(QStringLiteral(
            "INSERT INTO Aux_MV_Cpte (Usuario, TC, IdComprobante, IdComplemento, Tipo, Columna1, "
            "Columna2, Columna4, Columna6) VALUES ('CAJA1|juan', 'FC  ', '000700000002A', 0, 'IN', "
            "'2001', 'TALADRO PERCUTOR 13 MM', '1', '968,00')"));
    }
};

TEST_F(ImprimirPdfTest, AnInvoiceOnThePrinterGivesThreeLabelledCopiesWithItsPayment)
{
    imprimir({ QStringLiteral("FC"), QStringLiteral("000700000001A") });
    ASSERT_EQ(m_reporte->pdfs.size(), 3);
    const char *leyendas[] = { "ORIGINAL", "DUPLICADO", "TRIPLICADO" };
    const char *notas[] = { "Original: para el cliente", "Duplicado: para la administración",
        "Triplicado: para el archivo" };
    for (int i = 0; i < 3; ++i) {
        const QString t = testsupport::pdfText(m_reporte->pdfs[i]);
        SCOPED_TRACE(t.toStdString());
        EXPECT_TRUE(t.contains(QLatin1String(leyendas[i])));
        EXPECT_TRUE(t.contains(S(notas[i])));
        EXPECT_TRUE(t.contains(S("FERRETERÍA INDUSTRIAL DEL PLATA S.A.")));
        EXPECT_TRUE(t.contains(S("AV. SAN MARTÍN 1450")));
        EXPECT_TRUE(t.contains(QStringLiteral("IVA:RESPONSABLE INSCRIPTO")));
        EXPECT_TRUE(t.contains(S("Su pago: CAJA 1000 TARJETAS DE CRÉDITO A COBRAR 512,5")));
        EXPECT_TRUE(t.contains(QStringLiteral("AMOLADORA ANGULAR 115 MM")));
        EXPECT_TRUE(t.contains(QStringLiteral("DISCO DE CORTE 115 MM")));
        EXPECT_TRUE(t.contains(S("CONSTRUCTORA D'ANGELO S.A.")));
    }
}

TEST_F(ImprimirPdfTest, ACompanyNameWithAnApostrophePrints)
{
    demo().execute(QStringLiteral("UPDATE TA_UNIDADNEGOCIO SET Razon_Social = 'D''ANGELO S.A.'"));
    Llamada l { QStringLiteral("FC"), QStringLiteral("000700000001A") };
    l.unaCopia = true;
    imprimir(l);
    ASSERT_EQ(m_reporte->pdfs.size(), 1);
    EXPECT_TRUE(testsupport::pdfText(m_reporte->pdfs[0]).contains(QStringLiteral("D'ANGELO S.A.")));
}

TEST_F(ImprimirPdfTest, AnElectronicInvoiceCarriesTheFiveElectronicFormulas)
{
    demo().execute(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '%1' WHERE CLAVE = "
                                  "'RUTA_FORMULARIOS_EFACTURA'")
                       .arg(demo().folder()));
    imprimir({ QStringLiteral("FC"), QStringLiteral("000700000002A") });
    ASSERT_EQ(m_reporte->pdfs.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString t = testsupport::pdfText(m_reporte->pdfs[i]);
        SCOPED_TRACE(t.toStdString());
        EXPECT_TRUE(t.contains(i == 0 ? QStringLiteral("ORIGINAL") : QStringLiteral("DUPLICADO")));
        EXPECT_TRUE(t.contains(QStringLiteral("Ingresos Brutos: 021-334455-7")));
        EXPECT_TRUE(t.contains(QStringLiteral("Inicio de Actividades: 01/04/1998")));
        EXPECT_TRUE(
            t.contains(S("AV. SAN MARTÍN 1450 (2000) ROSARIO - SANTA FE Tel:(0341) 421-5500")));
        EXPECT_TRUE(t.contains(QStringLiteral("74241234567890")));
        EXPECT_TRUE(t.contains(QStringLiteral("TALADRO PERCUTOR 13 MM")));
    }
}

TEST_F(ImprimirPdfTest, AnOrderNotesExtraTicketHoldsOnlyTheConfiguredRubrosLines)
{
    imprimir({ QStringLiteral("NP"), QStringLiteral("000700000001X") });
    ASSERT_EQ(m_reporte->pdfs.size(), 2);
    const auto lineas = demo().checker()->Execute(QStringLiteral(
        "SELECT i.Descripcion, a.IdRubro FROM MV_CPTEINSUMOS i JOIN MA_ARTICULOS a ON "
        "a.IdArticulo = i.IdArticulo WHERE i.TC = 'NP' AND i.IdComprobante = '000700000001X'"));
    const QString nota = testsupport::pdfText(m_reporte->pdfs[0]);
    const QString ticket = testsupport::pdfText(m_reporte->pdfs[1]);
    int enTicket = 0;
    for (; !lineas->Eof(); lineas->MoveNext()) {
        const QString desc = lineas->Fields()->Item(0)->Value().text().trimmed();
        const QString rubro = lineas->Fields()->Item(1)->Value().text().trimmed();
        const bool va = rubro == QLatin1String("1") || rubro == QLatin1String("4");
        EXPECT_TRUE(nota.contains(desc)) << desc.toStdString();
        EXPECT_EQ(ticket.contains(desc), va) << desc.toStdString();
        enTicket += va ? 1 : 0;
    }
    EXPECT_EQ(enTicket, 3);
    EXPECT_TRUE(ticket.contains(QStringLiteral("ORIGINAL")));
}

// The demo's vouchers prepared for printing and printed through the shipped templates.
class PlantillasPdfTest : public testimpresion::ImpresionPdfTest
{
protected:
    void SetUp() override
    {
        testimpresion::ImpresionPdfTest::SetUp();
        demo().execute(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '%1' WHERE CLAVE = "
                                      "'RUTA_FORMULARIOS_EFACTURA'")
                           .arg(demo().folder()));
    }

    // Prepares the voucher (as the voucher e-mail dispatch does) and prints its first copy;
    // the text of that print ("" when nothing was printed).
    QString prepararEImprimir(
        const QString &tc, const QString &id, int complemento, const QString &tcReporte = {})
    {
        QString tipo = tc;
        const QString c = QString::number(complemento);
        EXPECT_TRUE(ModGlobal::GeneraAuxiliarComprobantes(tipo, id.left(4), id.mid(4, 8),
            id.mid(12, 1), c, 3, {}, {}, {}, {}, {}, {}, {}, rt::Variant(false)))
            << tc.toStdString() << " " << id.toStdString();
        return imprimirUnaCopia(tc, id, c, tcReporte);
    }

    // Prints the first copy of the voucher on the printer; the text of that print ("" when
    // nothing was printed).
    QString imprimirUnaCopia(const QString &tc, const QString &id,
        const QString &complemento = S("0"), const QString &tcReporte = {})
    {
        Llamada l { tc, id };
        l.complemento = complemento;
        l.tcReporte = tcReporte;
        l.destino = gReporte().DestinoImpresora();
        l.unaCopia = true;
        const qsizetype antes = m_reporte->pdfs.size();
        imprimir(l);
        return m_reporte->pdfs.size() > antes ? testsupport::pdfText(m_reporte->pdfs[antes])
                                              : QString();
    }

    // A payment order of the demo's point of sale 0007, to a supplier.
    void ordenDePago(const QString &id)
    {
        demo().execute(S("INSERT INTO MV_CPTE (TC, IdComprobante, IdComplemento, Fecha, Cuenta, "
                         "Nombre, Moneda, Importe) VALUES ('OPG ', '%1', 0, '2024-06-14', "
                         "'200001', 'HIERROS DEL SUR S.A.', ' 1', 1120)")
                           .arg(id));
    }

    // The print rows of a receipt or a payment order as the program that prints it writes them
    // (the preparation is not run for those types): the header row, the lines (type, concept,
    // description, amount) and the footer row with the footer observation; every row carries
    // the header observation and the amount in words.
    void filasDePago(const QString &tc, const QString &id, const QList<QStringList> &lineas)
    {
        const QString fila = S("INSERT INTO Aux_MV_Cpte (Usuario, TC, IdComprobante, "
                               "IdComplemento, Tipo, Encabezado, PieDePagina, Columna1, Columna2, "
                               "Columna6, IMPORTEENLETRAS) VALUES ('CAJA1|juan', '%1', '%2', 0, "
                               "'%3', 'Entrega: administración', %4, '%5', '%6', '%7', ' un mil "
                               "quinientos doce Pesos con 50/100')");
        const QString tipo = tc.leftJustified(4);
        demo().execute(fila.arg(tipo, id, S(""), S("NULL"), S(""), S(""), S("")));
        for (const QStringList &l : lineas)
            demo().execute(fila.arg(tipo, id, l[0], S("NULL"), l[1], l[2], l[3]));
        demo().execute(
            fila.arg(tipo, id, S(""), S("'Firma y aclaración al dorso'"), S(""), S(""), S("")));
    }
};

// Every shipped voucher template the demo's vouchers reach: prepared as the dispatch does, then
// printed; the PDF shows the voucher's lines, its total and its amount in words (where the
// form has them), not only a page.
TEST_F(PlantillasPdfTest, EachTemplateShowsTheLinesTotalAndWordsOfItsVoucher)
{
    const struct
    {
        const char *tc;
        const char *id;
        int complemento;
        const char *plantilla;
        QStringList lineas;
        const char *total; // nullptr: the form shows no amounts
        const char *letras;
        const char *tcReporte = ""; // the report key, when not the voucher type
    } casos[] = {
        { "OT", "000900000001X", 0, "OT-X.rpt",
            { "Desarme y limpieza del compresor", "Cambio de válvula de retención" },
            "Total: $ 185.000,00", "Son ciento ochenta y cinco mil Pesos" },
        { "OT", "000900000001X", 0, "OT-X2.rpt",
            { "Desarme y limpieza del compresor", "Cambio de válvula de retención" }, nullptr,
            nullptr, "OT2" },
        { "FC", "000900000001A", 0, "eFC-A.RPT",
            { "Rodamiento 6204 ZZ", "Artículo fuera de catálogo" }, "Total: $ 121.000,00",
            "Son ciento veintiun mil Pesos" },
        { "FC", "000900000002B", 0, "eFC-B.RPT", { "Flete Rosario - Pergamino" }, "Total: $ 250,00",
            "Son doscientos cincuenta DÓLARES" },
        { "NC", "000900000001A", 0, "eNC-A.RPT", { "Rodamiento 6204 ZZ (devolución)" },
            "Total: $ 12.100,00", "Son doce mil cien Pesos" },
        { "ND", "000900000001A", 0, "eND-A.RPT", { "Flete a destino", "Demora en descarga" },
            "Total: $ 3.630,00", "Son tres mil seiscientos treinta Pesos" },
        { "NP", "000900000001X", 0, "Factura.rpt",
            { "Alambre galvanizado 17/15", "Varilla de OBrien 1,2 m" }, "Total: $ 50.000,00",
            "Son cincuenta mil Pesos" },
        { "RM", "000900000001R", 0, "RM-R.rpt",
            { "Varilla de OBrien 1,2 m", "Tranquera de hierro 4 m" }, nullptr, nullptr },
        { "RM", "000900000001R", 1, "RM-R.rpt",
            { "Varilla de OBrien 1,2 m", "Tranquera de hierro 4 m" }, nullptr, nullptr },
        { "CBCT", "000700000001X", 0, "Recibo.rpt", {}, "Total: $ 1.512,50",
            "la suma de un mil quinientos doce Pesos con 50/100" },
        { "AJ", "000700000001X", 0, "STK5.rpt",
            { "DESTORNILLADOR D'ANGELO PHILLIPS 2", "TARUGO CON TOPE N 8 X 50 UN GENERICO" },
            nullptr, nullptr },
    };
    for (const auto &c : casos) {
        const QString voucher = QStringLiteral("%1 %2 %3")
                                    .arg(QLatin1String(c.tc), QLatin1String(c.id))
                                    .arg(c.complemento);
        SCOPED_TRACE(voucher.toStdString());
        const QString texto = prepararEImprimir(
            QLatin1String(c.tc), QLatin1String(c.id), c.complemento, QLatin1String(c.tcReporte));
        ASSERT_FALSE(m_reporte->reportes.isEmpty());
        EXPECT_EQ(QFileInfo(m_reporte->reportes.last()).fileName(), QLatin1String(c.plantilla));
        EXPECT_TRUE(texto.contains(QLatin1String(c.id))) << texto.toStdString();
        for (const QString &linea : c.lineas)
            EXPECT_TRUE(texto.contains(linea)) << linea.toStdString() << "\n"
                                               << texto.toStdString();
        if (c.total) {
            EXPECT_TRUE(texto.contains(S(c.total))) << texto.toStdString();
            EXPECT_TRUE(texto.contains(S(c.letras))) << texto.toStdString();
        }
    }
}

// The lines of a printed page: those that show `descripcion`, each with what follows it.
QStringList lineasCon(const QString &texto, const QString &descripcion)
{
    QStringList r;
    for (const QString &l : texto.split(QLatin1Char('\n')))
        if (const qsizetype i = l.indexOf(descripcion); i >= 0)
            r << l.mid(i + descripcion.size()).simplified();
    return r;
}

// A delivery note prints each of its lines once, whatever its stock lines: its own lines with
// the quantity delivered, its order's pending lines with the quantity ordered.
TEST_F(PlantillasPdfTest, ADeliveryNotePrintsEachLineOnceWithItsQuantity)
{
    const QString pendientes[][2] = {
        { S("Varilla de OBrien 1,2 m"), S("50") },
        { S("Tranquera de hierro 4 m"), S("1") },
    };
    const struct
    {
        const char *id;
        int complemento;
        QList<QStringList> propias; // description, quantity delivered
    } casos[] = {
        { "000900000002R", 0,
            { { S("Poste de quebracho 2,2 m"), S("20") }, { S("Torniquete de alambrado"), S("4") },
                { S("Grampa para alambre"), S("2,5") } } },
        { "000900000001R", 0, {} },
        { "000900000001R", 1, {} },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2").arg(QLatin1String(c.id)).arg(c.complemento).toStdString());
        const QString texto = prepararEImprimir(S("RM"), QLatin1String(c.id), c.complemento);
        EXPECT_EQ(QFileInfo(m_reporte->reportes.last()).fileName(), S("RM-R.rpt"));
        EXPECT_TRUE(texto.contains(S("Remito N° %1").arg(QLatin1String(c.id))))
            << texto.toStdString();
        for (const QStringList &l : c.propias)
            EXPECT_EQ(lineasCon(texto, l[0]), QStringList { l[1] }) << texto.toStdString();
        for (const auto &l : pendientes)
            EXPECT_EQ(lineasCon(texto, l[0]), QStringList { l[1] }) << texto.toStdString();
    }
}

// A delivery note is a stock voucher, which gets no company formulas: its company lines print
// nothing, no separators alone. Where delivery notes are not stock vouchers the formulas come
// and the lines print whole.
TEST_F(PlantillasPdfTest, ADeliveryNotesCompanyLinesPrintOnlyWhatIsSet)
{
    for (const bool stock : { true, false }) {
        SCOPED_TRACE(stock ? "stock" : "sales");
        demo().execute(S("UPDATE TA_COMPROBANTES SET SISTEMA = '%1' WHERE Codigo = 'RM'")
                           .arg(stock ? S("Stock") : S("Ventas")));
        const QString texto = prepararEImprimir(S("RM"), S("000900000002R"), 0);
        EXPECT_EQ(QFileInfo(m_reporte->reportes.last()).fileName(), S("RM-R.rpt"));
        const QString pagina = texto.simplified();
        EXPECT_TRUE(pagina.contains(S("Remito N° 000900000002R"))) << texto.toStdString();
        EXPECT_TRUE(pagina.contains(S("Poste de quebracho 2,2 m")));
        if (stock) {
            for (const char *suelto : { " - (", "()", "CUIT", "IVA:" })
                EXPECT_FALSE(pagina.contains(QLatin1String(suelto))) << suelto << "\n"
                                                                     << texto.toStdString();
        } else {
            EXPECT_TRUE(
                pagina.contains(S("AV. SAN MARTÍN 1450 - ROSARIO (2000) Telefono:(0341) 421-5500")))
                << texto.toStdString();
            EXPECT_TRUE(pagina.contains(S("IVA:RESPONSABLE INSCRIPTO CUIT:")))
                << texto.toStdString();
        }
    }
}

// A word of a PDF page with the top and bottom of its box, in points from the page's top.
struct Palabra
{
    QString texto;
    double arriba = 0, abajo = 0;
};

// The words of page 1 as pdftotext -bbox places them.
QList<Palabra> palabras(const QString &pdf)
{
    QProcess p;
    p.start(S("pdftotext"), { S("-bbox"), S("-f"), S("1"), S("-l"), S("1"), pdf, S("-") });
    p.waitForFinished(60000);
    static const QRegularExpression palabra(S("<word xMin=\"[^\"]*\" yMin=\"([^\"]*)\" "
                                              "xMax=\"[^\"]*\" yMax=\"([^\"]*)\">([^<]*)</word>"));
    QList<Palabra> r;
    for (auto it = palabra.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
         it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        r.append({ m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble() });
    }
    return r;
}

// The print rows that carry only the voucher's header or footer observation print no line: the
// voucher's lines follow the column headings and go on to its totals without a blank row (a
// section's title keeps the blank rows of its band), and the form prints once. Receipts and
// payment orders get their print rows from the program that prints them.
TEST_F(PlantillasPdfTest, ObservationRowsPrintNoBlankLines)
{
    const double fila = 9 * 1.5; // a detail row of the voucher forms
    // The work order gets a footer observation, so that its forms have a footer row too.
    demo().execute(S("INSERT INTO MV_CPTE_OBSERV (TC, IdComprobante, IdComplemento, Tipo_Obs, "
                     "Observacion) VALUES ('OT  ', '000900000001X', 0, 'PP', 'Retira el "
                     "cliente')"));
    ordenDePago(S("000700000009X"));
    const struct
    {
        const char *tc;
        const char *id;
        const char *tcReporte;
        const char *plantilla;
        int blancos; // blank rows of the form's own between two printed lines
        const char *resumen; // the first word under the table
        QList<QStringList> pagos {}; // the lines of a receipt or payment order
    } casos[] = {
        { "FC", "000900000001A", "", "eFC-A.RPT", 0, "Neto" },
        { "FC", "000900000004A", "", "eFC-A.RPT", 0, "Neto" }, // no lines, EN and PP
        { "FC", "000900000005B", "", "Factura.rpt", 0, "Neto" }, // empty voucher
        { "FC", "000900000007A", "", "eFC-A.RPT", 0, "Neto" }, // tasks only
        { "NP", "000900000001X", "", "Factura.rpt", 0, "Neto" },
        { "ND", "000900000001A", "", "eND-A.RPT", 0, "Neto" },
        { "RM", "000900000002R", "", "RM-R.rpt", 0, "Observaciones:" },
        // The task band of the work order's forms: blank, title, blank.
        { "OT", "000900000001X", "", "OT-X.rpt", 1, "Neto" },
        { "OT", "000900000001X", "OT2", "OT-X2.rpt", 1, "Firma" },
        { "CBCT", "000700000001X", "", "Recibo.rpt", 0, "Total:",
            { { S("OC"), S("EF"), S("Cobro en efectivo"), S("1000") },
                { S("OC"), S("TJ"), S("Cobro con tarjeta"), S("512,5") } } },
        { "OPG", "000700000009X", "", "OPG-X.rpt", 0, "Total:",
            { { S("PG"), S("FC 0001-00000001A"), S("Factura pagada"), S("1000") },
                { S("PG"), S("FC 0001-00000002A"), S("Factura de mayo"), S("120") } } },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                         .arg(QLatin1String(c.tc), QLatin1String(c.id), QLatin1String(c.plantilla))
                         .toStdString());
        QString texto;
        if (c.pagos.isEmpty()) {
            texto = prepararEImprimir(
                QLatin1String(c.tc), QLatin1String(c.id), 0, QLatin1String(c.tcReporte));
        } else {
            filasDePago(QLatin1String(c.tc), QLatin1String(c.id), c.pagos);
            texto = imprimirUnaCopia(QLatin1String(c.tc), QLatin1String(c.id));
            for (const QStringList &l : c.pagos)
                EXPECT_EQ(lineasCon(texto, l[2]).size(), 1) << texto.toStdString();
        }
        EXPECT_EQ(QFileInfo(m_reporte->reportes.last()).fileName(), QLatin1String(c.plantilla));
        EXPECT_EQ(texto.count(u'\f'), 1) << "one page";
        EXPECT_EQ(texto.count(S("Descripción")), 1) << texto.toStdString();
        EXPECT_EQ(texto.count(QLatin1String(c.resumen)), 1);
        const QList<Palabra> ps = palabras(m_reporte->pdfs.last());
        double desde = -1, hasta = -1;
        for (const Palabra &p : ps) {
            if (p.texto == S("Descripción") && desde < 0)
                desde = p.arriba;
            if (p.texto == QLatin1String(c.resumen) && hasta < 0)
                hasta = p.arriba;
        }
        ASSERT_GT(desde, 0);
        ASSERT_GT(hasta, desde);
        QList<double> lineas;
        for (const Palabra &p : ps)
            if (p.arriba >= desde && p.arriba <= hasta && !lineas.contains(p.arriba))
                lineas << p.arriba;
        std::sort(lineas.begin(), lineas.end());
        double mayor = 0;
        for (qsizetype i = 1; i < lineas.size(); ++i)
            mayor = std::max(mayor, lineas[i] - lineas[i - 1]);
        // A line's own row, the headings' or the totals' spacing, and the form's blank rows.
        EXPECT_LT(mayor, (2 + c.blancos) * fila) << texto.toStdString();
    }
}

// A task's additional text written by an editor as RTF (paragraphs, Windows-1252 and Unicode
// escapes) prints as plain text under the task's description, on the work order and on an
// invoice of services.
TEST_F(PlantillasPdfTest, ATasksRtfTextPrintsAsPlainText)
{
    const QString adicional
        = S("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
            "{\\colortbl ;\\red0\\green0\\blue255;}\\viewkind4\\uc1\\pard\\f0\\fs20 Primer "
            "p\\'e1rrafo\\par Segundo: 20 \\u8364? netos\\par}");
    const struct
    {
        const char *tc;
        const char *id;
        const char *tarea;
        const char *plantilla;
        const char *descripcion;
        const char *importes; // what follows the text on the task's line
    } casos[] = {
        { "OT", "000900000001X", "T02", "OT-X.rpt", "Cambio de válvula de retención", "00:45" },
        { "FC", "000900000007A", "S01", "eFC-A.RPT", "Service de compresor a tornillo",
            "04:00 18.150,00 72.600,00" },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.plantilla);
        demo().execute(
            S("UPDATE MV_CPTETAREAS SET DescripcionAdicional = '%1' WHERE IdTarea = '%2'")
                .arg(QString(adicional).replace(u'\'', S("''")), QLatin1String(c.tarea)));
        const QString texto = prepararEImprimir(QLatin1String(c.tc), QLatin1String(c.id), 0);
        EXPECT_EQ(QFileInfo(m_reporte->reportes.last()).fileName(), QLatin1String(c.plantilla));
        const QString descripcion = S(c.descripcion);
        EXPECT_EQ(lineasCon(texto, descripcion),
            QStringList { S("Primer párrafo %1").arg(S(c.importes)) })
            << texto.toStdString();
        const QStringList lineas = texto.split(u'\n');
        const qsizetype i = lineas.indexOf(
            QRegularExpression(S(".*%1.*").arg(QRegularExpression::escape(descripcion))));
        ASSERT_GE(i, 0);
        EXPECT_EQ(lineas.value(i + 1).simplified(), S("Segundo: 20 € netos"))
            << texto.toStdString();
        for (const char *crudo : { "rtf", "fonttbl", "colortbl", "Arial", "\\" })
            EXPECT_FALSE(texto.contains(QLatin1String(crudo))) << crudo;
    }
}

// A payment order's sub-report of other concepts lists the print rows of the workstation that
// prints it and of its complement, as the main report does, not those another workstation wrote
// for the same voucher.
TEST_F(PlantillasPdfTest, APaymentOrdersOtherConceptsAreThoseOfItsWorkstation)
{
    ordenDePago(S("000700000009X"));
    const QString fila = S("INSERT INTO Aux_MV_Cpte (Usuario, TC, IdComprobante, IdComplemento, "
                           "Tipo, Columna1, Columna2, Columna6) VALUES ('%1', 'OPG ', "
                           "'000700000009X', %2, '%3', '%4', '%5', '%6')");
    const QStringList filas[] = {
        { S("CAJA1|juan"), S("0"), S("PG"), S("FC 0001-00000001A"), S("Factura pagada"),
            S("1000") },
        { S("CAJA1|juan"), S("0"), S("OC"), S(""), S("Retención de ganancias"), S("120") },
        { S("CAJA2|ana"), S("0"), S("PG"), S("FC 0001-00000002A"), S("Factura de otra caja"),
            S("900") },
        { S("CAJA2|ana"), S("0"), S("OC"), S(""), S("Retención de otra caja"), S("70") },
        { S("CAJA1|juan"), S("1"), S("OC"), S(""), S("Retención de otro complemento"), S("30") },
    };
    for (const QStringList &f : filas)
        demo().execute(fila.arg(f[0], f[1], f[2], f[3], f[4], f[5]));
    Llamada l { S("OPG"), S("000700000009X") };
    l.destino = gReporte().DestinoImpresora();
    l.unaCopia = true;
    imprimir(l);
    ASSERT_EQ(m_reporte->pdfs.size(), 1);
    EXPECT_EQ(QFileInfo(m_reporte->reportes.last()).fileName(), S("OPG-X.rpt"));
    const QString texto = testsupport::pdfText(m_reporte->pdfs.last());
    const qsizetype sub = texto.indexOf(S("Otros conceptos"));
    ASSERT_GE(sub, 0) << texto.toStdString();
    EXPECT_TRUE(texto.mid(sub).contains(S("Retención de ganancias"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(S("Factura pagada")));
    for (const char *ajeno : { "otra caja", "otro complemento" })
        EXPECT_FALSE(texto.contains(QLatin1String(ajeno))) << ajeno << "\n" << texto.toStdString();
}

// The section titles, lot summary and dispatch texts of both work-order forms read whole across
// the row (the supplies' title is longer than the Section column could hold).
TEST_F(PlantillasPdfTest, AWorkOrdersSectionTextsReadWhole)
{
    const QString linea = S(
        "INSERT INTO MV_CPTEINSUMOS (TC, IdComprobante, IdComplemento, IdArticulo, Descripcion, "
        "Cantidad, Importe_S_Iva, Importe, Total, AlicIVA, Nro_Lote, Nro_Serie) VALUES ('OT  ', "
        "'000900000001X', 0, '%1', '%2', 1, 100, 121, 121, 21, '%3', '%4')");
    demo().execute(linea.arg(S("1003"), S("Rodamiento 6204 ZZ"), S("L9"), S("")));
    demo().execute(linea.arg(S("1004"), S("Retén de aceite 35x52"), S("L1|L2|L3"), S("5|0|2")));
    const char *const formularios[][2] = { { "", "OT-X.rpt" }, { "OT2", "OT-X2.rpt" } };
    for (const auto &f : formularios) {
        SCOPED_TRACE(f[1]);
        const QString texto
            = prepararEImprimir(S("OT"), S("000900000001X"), 0, QLatin1String(f[0])).simplified();
        EXPECT_EQ(QFileInfo(m_reporte->reportes.last()).fileName(), QLatin1String(f[1]));
        const auto filas = demo().checker()->Execute(
            S("SELECT Tipo, Seccion FROM Aux_MV_Cpte WHERE TC = 'OT' AND IdComprobante = "
              "'000900000001X' AND Tipo IN ('M', 'XX', 'ZZ') ORDER BY ID"));
        QStringList tipos;
        for (; !filas->Eof(); filas->MoveNext()) {
            const QString seccion = filas->Fields()->Item(1)->Value().text().simplified();
            tipos << filas->Fields()->Item(0)->Value().text().trimmed();
            EXPECT_TRUE(texto.contains(seccion)) << seccion.toStdString() << "\n"
                                                 << texto.toStdString();
        }
        EXPECT_EQ(tipos, (QStringList { S("M"), S("M"), S("XX"), S("ZZ") }));
        EXPECT_TRUE(texto.contains(S("Detalles de Tareas a Realizar")));
        EXPECT_TRUE(texto.contains(S("Insumos - Materiales a Utilizar - Productos")));
        EXPECT_TRUE(texto.contains(S("Rodamiento 6204 ZZ")));
        EXPECT_FALSE(texto.contains(QChar(0x2026))) << texto.toStdString();
    }
}

// Every amount of a voucher form reads with thousands and two decimals, its lines' as its
// totals', and the amount in words says its currency once.
TEST_F(PlantillasPdfTest, AmountsReadWithThousandsAndTwoDecimals)
{
    const QString texto = prepararEImprimir(S("FC"), S("000900000006A"), 0);
    const QStringList paginas = texto.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GT(paginas.size(), 5);
    EXPECT_EQ(lineasCon(texto, S("Línea 137 ")), QStringList { S("2 121,00 242,00") });
    const QString ultima = paginas.last().simplified();
    EXPECT_TRUE(ultima.contains(S("Neto gravado: $ 8.162.432,40 IVA: $ 1.714.110,81")))
        << ultima.toStdString();
    EXPECT_TRUE(ultima.contains(S("Total: $ 9.876.543,21"))) << ultima.toStdString();
    EXPECT_TRUE(ultima.contains(
        S("Son nueve millones ochocientos setenta y seis mil quinientos cuarenta y tres Pesos "
          "con 21/100")))
        << ultima.toStdString();

    // A line amount of thousands reads with their sign too.
    const QString otra = prepararEImprimir(S("FC"), S("000900000001A"), 0);
    EXPECT_EQ(
        lineasCon(otra, S("Válvula esférica 1\"")), QStringList { S("1 35.000,00 35.000,00") })
        << otra.toStdString();
}

} // namespace

namespace {

// The preview windows the engine has open.
QList<MotorRep::VistaPrevia *> vistas()
{
    QList<MotorRep::VistaPrevia *> l;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *v = qobject_cast<MotorRep::VistaPrevia *>(w); v && v->isVisible())
            l << v;
    return l;
}

TEST_F(ImprimirPdfTest, AnAccountingVoucherShowsEachOfItsEntriesInAPreview)
{
    setReporte(nullptr);
    gReporte().RutaAplicacion(demo().folder() + QLatin1Char('/'));
    Llamada l { QStringLiteral("AS"), QStringLiteral("000700000001X") };
    l.fecha = QStringLiteral("14/06/2024");
    imprimir(l);
    EXPECT_TRUE(l.contable);
    QList<MotorRep::VistaPrevia *> v = vistas();
    ASSERT_EQ(v.size(), 2);
    QElapsedTimer reloj;
    reloj.start();
    while (!(v[0]->maquetadoTerminado() && v[1]->maquetadoTerminado()) && reloj.elapsed() < 20000)
        QCoreApplication::processEvents();
    QStringList asientos;
    for (MotorRep::VistaPrevia *w : v) {
        EXPECT_EQ(w->paginas(), 1);
        asientos << (w->buscar(S("GASTOS DE LIMPIEZA")) ? QStringLiteral("2")
                                                        : QStringLiteral("1"));
        w->close();
        delete w;
    }
    asientos.sort();
    EXPECT_EQ(asientos, (QStringList { QStringLiteral("1"), QStringLiteral("2") }));
}

} // namespace
