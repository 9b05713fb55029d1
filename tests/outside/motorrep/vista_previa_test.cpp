// The preview window as its user drives it: the keys of a viewer, the search with its mark and
// messages, the print dialog before printing, and a report cancelled part way, or too large to
// lay out whole, that its print and export buttons refuse.
#include "tests/outside/motorrep/motorrep_fixture.h"

#include "outside/motorrep/exportar.h"
#include "outside/motorrep/reporte.h"
#include "outside/motorrep/vista_previa.h"
#include "platform/ado/ado.h"
#include "platform/runtime/errorvb.h"
#include "platform/ui/dialogs.h"
#include "tests/outside/motorrep/guardados_grandes.h"
#include "tests/support/test_support.h"
#include "tests/support/texto_ajeno.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageRanges>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace MotorRep;
using motorrep_test::MotorRepTest;
using testsupport::S;

namespace {

class VistaPreviaTest : public MotorRepTest
{
protected:
    // The supplies report of the whole demo, laid out, shown and active.
    VistaPrevia *abrir(const OpcionesVista &opciones = {})
    {
        auto *v = new VistaPrevia(
            std::make_unique<Documento>(documento(S("ArticulosPorRango.rpt"))), nullptr, opciones);
        v->show();
        v->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(v));
        return v;
    }

    static void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QWidget *w = QApplication::focusWidget();
        QTest::keyClick(w ? w : QApplication::activeWindow(), k, m);
    }

    static QAction *accion(VistaPrevia *v, const QString &texto)
    {
        for (QAction *a : v->findChildren<QAction *>())
            if (a->text() == texto)
                return a;
        return nullptr;
    }

    // The page number in the footer of each page of a printed PDF, in order.
    static QList<int> paginasImpresas(const QString &pdf)
    {
        static const QRegularExpression pie(QStringLiteral("Página (\\d+) de \\d+"));
        QList<int> r;
        for (const QString &hoja : testsupport::pdfText(pdf).split(u'\f', Qt::SkipEmptyParts))
            if (const QRegularExpressionMatch m = pie.match(hoja); m.hasMatch())
                r << m.captured(1).toInt();
        return r;
    }

    static QString estado(VistaPrevia *v) { return v->findChild<QLabel *>(S("estado"))->text(); }

    // Pixels of the page in view in the colour of the search mark.
    static int marcados(VistaPrevia *v)
    {
        const QImage img = v->findChild<QScrollArea *>()->widget()->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                n += qRed(c) > 240 && qGreen(c) > 200 && qGreen(c) < 245 && qBlue(c) < 170;
            }
        return n;
    }
};

TEST_F(VistaPreviaTest, KeysTurnPagesAndEscapeCloses)
{
    QPointer<VistaPrevia> v = abrir();
    const int n = v->paginas();
    ASSERT_GT(n, 3);
    const struct
    {
        Qt::Key tecla;
        Qt::KeyboardModifiers mod;
        int pagina;
    } pasos[] = {
        { Qt::Key_PageDown, Qt::NoModifier, 1 },
        { Qt::Key_PageDown, Qt::NoModifier, 2 },
        { Qt::Key_PageUp, Qt::NoModifier, 1 },
        { Qt::Key_End, Qt::ControlModifier, n - 1 },
        { Qt::Key_PageDown, Qt::NoModifier, n - 1 },
        { Qt::Key_Home, Qt::ControlModifier, 0 },
        { Qt::Key_PageUp, Qt::NoModifier, 0 },
    };
    for (const auto &p : pasos) {
        tecla(p.tecla, p.mod);
        EXPECT_EQ(v->paginaActual(), p.pagina) << p.tecla;
    }
    // The same from the search box.
    v->findChild<QLineEdit *>()->setFocus();
    tecla(Qt::Key_PageDown);
    EXPECT_EQ(v->paginaActual(), 1);

    // A page larger than the window: PgDn goes down it first, then to the top of the next one;
    // PgUp goes back to the bottom of the page before.
    v->setZoom(2.0);
    v->irAPagina(0);
    QScrollBar *barra = v->findChild<QScrollArea *>()->verticalScrollBar();
    ASSERT_GT(barra->maximum(), 0);
    int pulsadas = 0;
    while (v->paginaActual() == 0 && pulsadas < 50) {
        tecla(Qt::Key_PageDown);
        ++pulsadas;
    }
    EXPECT_GT(pulsadas, 2);
    EXPECT_EQ(v->paginaActual(), 1);
    EXPECT_EQ(barra->value(), 0);
    tecla(Qt::Key_PageUp);
    EXPECT_EQ(v->paginaActual(), 0);
    EXPECT_EQ(barra->value(), barra->maximum());

    tecla(Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(v.isNull(), 2000);
}

// The status bar shows the text searched for as the characters it holds, never as rich text
// that would decode the picture an <img> in it names.
TEST_F(VistaPreviaTest, TheStatusShowsTheTextSearchedForAsPlainText)
{
    QPointer<VistaPrevia> v = abrir();
    const auto cerrar = qScopeGuard([&] { delete v.data(); });
    EXPECT_FALSE(v->buscar(testsupport::kTextoAjeno));
    EXPECT_TRUE(testsupport::muestraTextoPlano(
        v->findChild<QLabel *>(S("estado")), testsupport::kTextoAjeno));
}

TEST_F(VistaPreviaTest, SearchMarksEachMatchInTurnAndClearsAnOldMessage)
{
    QPointer<VistaPrevia> v = abrir();
    const auto cerrar = qScopeGuard([&] { delete v.data(); });
    EXPECT_EQ(marcados(v), 0);
    EXPECT_FALSE(v->buscar(S("no hay tal cosa")));
    EXPECT_TRUE(estado(v).contains(S("No se encontró")));

    // Every match in turn, in page order, then round to the first again.
    QList<std::pair<int, int>> vistos;
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(v->buscar(S("tarugo")));
        const Hallazgo &h = v->hallazgo();
        EXPECT_FALSE(estado(v).contains(S("No se encontró")));
        EXPECT_EQ(v->paginaActual(), h.pagina);
        EXPECT_FALSE(h.zona.isEmpty());
        if (!vistos.isEmpty() && std::pair { h.pagina, h.elemento } <= vistos.last())
            break;
        vistos << std::pair { h.pagina, h.elemento };
    }
    ASSERT_GT(vistos.size(), 2);
    EXPECT_LT(vistos.size(), 40);
    EXPECT_EQ(std::pair(v->hallazgo().pagina, v->hallazgo().elemento), vistos.first());
    EXPECT_GT(marcados(v), 50);

    // A new text: the old mark and message go as it is typed.
    EXPECT_FALSE(v->buscar(S("zzz")));
    EXPECT_EQ(marcados(v), 0);
    EXPECT_TRUE(estado(v).contains(S("No se encontró")));
    QLineEdit *caja = v->findChild<QLineEdit *>();
    caja->setFocus();
    QTest::keyClicks(caja, S("clavo"));
    EXPECT_FALSE(estado(v).contains(S("No se encontró")));
    QTest::keyClick(caja, Qt::Key_Return);
    EXPECT_GE(v->hallazgo().pagina, 0);
    EXPECT_GT(marcados(v), 50);
}

// The list of groups beside the page keeps of each header what a line of it shows, however long
// the cells the header shows.
TEST_F(VistaPreviaTest, TheListOfGroupsKeepsALineOfEachHeader)
{
    auto d = std::make_unique<Documento>(guardados_grandes::unaColumna(
        { QString(100000, u'h'), QString(100000, u'i'), QString(100000, u'j') }));
    d->textoPlantilla += S("[grupo]\ncampo = {V.A}\nencabezado = {V.A} {V.A}\n");
    d->plantilla = leerPlantilla(d->textoPlantilla);
    OpcionesVista o;
    o.grupos = true;
    auto *v = new VistaPrevia(std::move(d), nullptr, o);
    const auto cerrar = qScopeGuard([v] { v->close(); });
    v->show();
    QTRY_VERIFY_WITH_TIMEOUT(v->maquetadoTerminado(), 20000);
    const auto *lista = v->findChild<QListWidget *>();
    ASSERT_NE(lista, nullptr);
    ASSERT_EQ(lista->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lista->item(i)->text(), QString(256, QChar(u'h' + i)) + QChar(0x2026));
}

TEST_F(VistaPreviaTest, ACancelledReportIsNeitherPrintedNorExported)
{
    VistaPrevia::setFilasPorPaso(40);
    const auto restaurar = qScopeGuard([] { VistaPrevia::setFilasPorPaso(2000); });
    auto doc = std::make_unique<Documento>(documento(S("ArticulosPorRango.rpt")));
    const int todas = doc->filas.size();
    auto lector = std::make_unique<LectorDatos>(
        conexion(), armarConsulta(doc->plantilla, doc->campos, {}, {}), *doc);
    doc->filas.limpiar();
    QPointer<VistaPrevia> v = new VistaPrevia(std::move(doc), std::move(lector), {});
    const auto cerrar = qScopeGuard([&] { delete v.data(); });
    v->show();
    v->cancelar();
    ASSERT_TRUE(v->cancelado());
    EXPECT_TRUE(estado(v).contains(S("incompleto")));
    EXPECT_LT(estado(v).split(u' ').value(0).toInt(), todas);

    const QString impreso = ruta(S("impreso.pdf"));
    const QString exportado = ruta(S("exportado.pdf"));
    testsupport::ScopedEnv env("TERLAMO_IMPRESORA_PDF", impreso);
    // The buttons say why and ask nothing more (no file name).
    testsupport::dialogs().expectMsgBoxContaining(S("incompleto"), v->windowTitle(), ui::OK);
    accion(v, S("Imprimir"))->trigger();
    testsupport::dialogs().expectMsgBoxContaining(S("incompleto"), v->windowTitle(), ui::OK);
    accion(v, S("Exportar"))->trigger();
    EXPECT_EQ(testsupport::dialogs().pending(), 0);
    for (const int tipo : { TipoPdf, TipoHtml, TipoRtf, TipoXlsx, TipoReporte })
        EXPECT_EQ(testsupport::errorOf([&] { v->exportarA(exportado, tipo); }), 5) << tipo;
    EXPECT_EQ(testsupport::errorOf([&] { v->imprimir(); }), 5);
    EXPECT_FALSE(QFile::exists(impreso));
    EXPECT_FALSE(QFile::exists(exportado));
}

// A saved report whose layout passes the budget shows the pages laid out so far and says why it
// stopped; printing and exporting it are error 7, and write nothing.
TEST_F(VistaPreviaTest, AReportTooLargeToLayOutShowsItsFirstPagesAndIsNotExported)
{
    const QString guardado = ruta(S("vacias.rpt"));
    const guardados_grandes::Bomba b = guardados_grandes::filasVacias(80);
    testsupport::writeFile(guardado, guardados_grandes::archivo(quint32(b.largo), b.zlib));
    QPointer<VistaPrevia> v
        = new VistaPrevia(std::make_unique<Documento>(abrirDocumento(guardado)), nullptr, {});
    const auto cerrar = qScopeGuard([&] { delete v.data(); });
    v->show();
    const QString grande
        = S("El reporte es demasiado grande (más de 128 MB en memoria): ") + guardado;
    EXPECT_EQ(estado(v), grande);
    EXPECT_GT(v->paginas(), 1000);
    EXPECT_FALSE(v->maquetadoTerminado());

    const QString exportado = ruta(S("exportado.pdf"));
    testsupport::dialogs().expectMsgBoxContaining(grande, v->windowTitle(), ui::OK);
    accion(v, S("Exportar"))->trigger();
    EXPECT_EQ(testsupport::dialogs().pending(), 0);
    EXPECT_EQ(testsupport::errorOf([&] { v->exportarA(exportado, TipoPdf); }), 7);
    EXPECT_EQ(testsupport::errorOf([&] { v->imprimir(); }), 7);
    EXPECT_FALSE(QFile::exists(exportado));
}

// A read that fails part way (the database errs on the 45th row, in the third step of 20 rows)
// stops the report there: the pages of the steps before stay, neither the rows of the failed
// step nor the summary are laid out, the status bar shows the error, and print and export raise
// it and write nothing.
TEST_F(VistaPreviaTest, AReadThatFailsStopsTheReportWhereItIs)
{
    const auto borrar = [this] {
        for (const char *sql : { "DROP VIEW PruebaLecturaRota", "DROP TABLE PruebaLectura" })
            try {
                conexion()->Execute(S(sql));
            } catch (const ErrorVB &) {
                // not there yet
            }
    };
    borrar();
    const auto limpiar = qScopeGuard(borrar);
    conexion()->Execute(S("CREATE TABLE PruebaLectura (Id INTEGER)"));
    for (int i = 1; i <= 60; ++i)
        conexion()->ExecuteBound(
            S("INSERT INTO PruebaLectura (Id) VALUES (?)"), { rt::Variant(i) });
    conexion()->Execute(S("CREATE VIEW PruebaLecturaRota AS SELECT Id, CASE WHEN Id = 45 THEN "
                          "json('roto') ELSE 'fila ' || Id END AS Texto FROM PruebaLectura"));
    VistaPrevia::setFilasPorPaso(20);
    const auto restaurar = qScopeGuard([] { VistaPrevia::setFilasPorPaso(2000); });
    auto doc = std::make_unique<Documento>();
    doc->plantilla = leerPlantilla(S("[reporte]\nvista = PruebaLecturaRota\n[detalle]\n"
                                     "columna = {PruebaLecturaRota.Texto} | Texto | 40\n"
                                     "[resumen]\ntexto = 'Fin del reporte'\n"));
    doc->campos = doc->plantilla.campos();
    auto lector = std::make_unique<LectorDatos>(
        conexion(), armarConsulta(doc->plantilla, doc->campos, {}, {}), *doc);
    QPointer<VistaPrevia> v = new VistaPrevia(std::move(doc), std::move(lector), {});
    const auto cerrar = qScopeGuard([&] { delete v.data(); });
    v->show();
    QTRY_VERIFY_WITH_TIMEOUT(v->cancelado(), 120000);
    const QString error = estado(v);
    EXPECT_TRUE(error.contains(S("malformed JSON"))) << error.toStdString();
    EXPECT_FALSE(v->maquetadoTerminado());
    EXPECT_TRUE(v->buscar(S("fila 40")));
    for (const char *nunca : { "fila 41", "fila 44", "Fin del reporte" })
        EXPECT_FALSE(v->buscar(S(nunca))) << nunca;

    const QString impreso = ruta(S("impreso.pdf"));
    const QString exportado = ruta(S("exportado.pdf"));
    testsupport::ScopedEnv env("TERLAMO_IMPRESORA_PDF", impreso);
    const auto mismoError
        = [&](const std::function<void()> &f) { return testsupport::errorText(f).endsWith(error); };
    EXPECT_TRUE(mismoError([&] { v->exportarA(exportado, TipoPdf); }));
    EXPECT_TRUE(mismoError([&] { v->imprimir(); }));
    testsupport::dialogs().expectMsgBoxContaining(error, v->windowTitle(), ui::OK);
    accion(v, S("Exportar"))->trigger();
    EXPECT_EQ(testsupport::dialogs().pending(), 0);
    EXPECT_FALSE(QFile::exists(impreso));
    EXPECT_FALSE(QFile::exists(exportado));
}

TEST_F(VistaPreviaTest, ACompleteReportPrintsAndExportsFromItsButtons)
{
    OpcionesVista o;
    o.impresora = S("NoInstalada");
    QPointer<VistaPrevia> v = abrir(o);
    const auto cerrar = qScopeGuard([&] { delete v.data(); });
    const QString impreso = ruta(S("impreso.pdf"));
    const QString exportado = ruta(S("exportado.pdf"));
    testsupport::ScopedEnv env("TERLAMO_IMPRESORA_PDF", impreso);
    testsupport::dialogs().expectPrintDialog(v->windowTitle(), true);
    accion(v, S("Imprimir"))->trigger();
    testsupport::dialogs().expectSaveFile(S("Exportar reporte"), exportado);
    accion(v, S("Exportar"))->trigger();
    const QString ultima = S("Página %1 de %1").arg(v->paginas());
    EXPECT_TRUE(testsupport::pdfText(impreso).contains(ultima));
    EXPECT_TRUE(testsupport::pdfText(exportado).contains(ultima));
}

// "Imprimir" asks first: the report's printer chosen (here its stand-in PDF), every page
// offered, the page in view as the current one. Cancel prints nothing; otherwise exactly the
// pages and copies chosen print.
TEST_F(VistaPreviaTest, PrintAsksForPrinterPagesAndCopiesFirst)
{
    OpcionesVista o;
    o.impresora = S("NoInstalada");
    QPointer<VistaPrevia> v = abrir(o);
    const auto cerrar = qScopeGuard([&] { delete v.data(); });
    const int n = v->paginas();
    ASSERT_GT(n, 4);
    v->irAPagina(2);
    QList<int> todas;
    for (int i = 1; i <= n; ++i)
        todas << i;
    const QString impreso = ruta(S("impreso.pdf"));
    testsupport::ScopedEnv env("TERLAMO_IMPRESORA_PDF", impreso);
    const struct
    {
        const char *que;
        bool acepta;
        int desde, hasta, copias;
        QList<int> paginas;
    } casos[] = {
        { "Cancelar", false, 0, 0, 1, {} },
        { "2 a 3, dos copias", true, 2, 3, 2, { 2, 3, 2, 3 } },
        { "una sola", true, 4, 4, 1, { 4 } },
        { "hasta después de la última", true, n - 1, n + 5, 1, { n - 1, n } },
        { "todas", true, 0, 0, 1, todas },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.que);
        QFile::remove(impreso);
        testsupport::dialogs().expectPrintDialog(
            v->windowTitle(), c.acepta, c.desde, c.hasta, c.copias);
        accion(v, S("Imprimir"))->trigger();
        ASSERT_FALSE(testsupport::dialogs().shown().isEmpty());
        const ui::ScriptedDialogs::Shown &d = testsupport::dialogs().shown().last();
        EXPECT_EQ(d.kind, ui::ScriptedDialogs::Kind::Print);
        EXPECT_EQ(d.text, impreso);
        EXPECT_EQ(d.printOptions.pageCount, n);
        EXPECT_EQ(d.printOptions.currentPage, 3);
        if (c.paginas.isEmpty())
            EXPECT_FALSE(QFile::exists(impreso));
        else
            EXPECT_EQ(paginasImpresas(impreso), c.paginas);
    }
}

// What the Qt dialog may also hand back: several page ranges, and copies not collated.
TEST_F(VistaPreviaTest, SeveralRangesPrintInOrderAndUncollatedCopiesSideBySide)
{
    const Documento doc = documento(S("ArticulosPorRango.rpt"));
    Maquetado m(doc);
    m.terminar();
    ASSERT_GT(m.paginas(), 4);
    const QString impreso = ruta(S("rangos.pdf"));
    testsupport::ScopedEnv env("TERLAMO_IMPRESORA_PDF", impreso);
    QPrinter printer(QPrinter::HighResolution);
    prepararImpresora(printer, m, S("NoInstalada"), S("Rangos"));
    printer.setPrintRange(QPrinter::PageRange);
    printer.setPageRanges(QPageRanges::fromString(S("4-5,1")));
    printer.setCopyCount(2);
    printer.setCollateCopies(false);
    imprimirPaginas(printer, m);
    EXPECT_EQ(paginasImpresas(impreso), (QList<int> { 1, 1, 4, 4, 5, 5 }));
}

} // namespace
