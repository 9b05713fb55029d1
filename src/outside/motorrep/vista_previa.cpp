/*
 * Lays the report out while showing it. A zero-interval timer calls paso, which reads a batch of
 * rows through the reader and continues the layout. The layout is finished once no rows remain or
 * the report was cancelled; any ErrorVB is kept in m_error. mostrar paints the current page into
 * an image at the effective zoom. It skips the work when the page and zoom shown are unchanged;
 * setting m_mostrada to -1 forces a repaint. Print and export go through terminarMaquetado, which
 * completes the layout or raises why it cannot be completed.
 */
#include "outside/motorrep/vista_previa.h"

#include "outside/motorrep/exportar.h"
#include "outside/motorrep/reporte.h"
#include "platform/runtime/errorvb.h"
#include "platform/ui/dialogs.h"

#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <iterator>

namespace MotorRep {

namespace {

// Shared by every preview window. setFilasPorPaso keeps it at least 1.
int g_filasPorPaso = 2000;
constexpr int kMargen = 14; // grey around the sheet, pixels
// Characters of a group's header the list beside the page keeps: more than its width shows.
constexpr qsizetype kTextoLista = 256;
const QString kFuente = QStringLiteral("MotorRep.Reporte");
const QString kIncompleto = QStringLiteral("El reporte se canceló antes de terminar y está "
                                           "incompleto: no se imprime ni se exporta. Vuelva a "
                                           "pedirlo para tenerlo completo.");

} // namespace

VistaPrevia::VistaPrevia(std::unique_ptr<Documento> doc, std::unique_ptr<LectorDatos> lector,
    const OpcionesVista &opciones, QWidget *parent)
    : QMainWindow(parent)
    , m_doc(std::move(doc))
    , m_lector(std::move(lector))
    , m_opciones(opciones)
{
    setObjectName(QStringLiteral("VistaPrevia"));
    // Closing the window deletes it, and with it the document, the reader and the layout it owns.
    setAttribute(Qt::WA_DeleteOnClose);
    const QString titulo = m_doc->plantilla.titulo.isEmpty()
        ? QFileInfo(m_doc->archivoPlantilla).completeBaseName()
        : m_doc->plantilla.titulo;
    setWindowTitle(titulo);
    m_maquetado = std::make_unique<Maquetado>(*m_doc);
    construir();
    m_timer = new QTimer(this);
    // With interval 0, paso runs whenever the event loop is idle, so the window keeps answering
    // between batches.
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &VistaPrevia::paso);
    // A window of most of the screen, its page fitted: whole, or to the width (IndicadorD).
    if (const QScreen *pantalla = screen()) {
        const QRect r = pantalla->availableGeometry();
        resize(std::min(1100, r.width() * 9 / 10), r.height() * 9 / 10);
    } else {
        resize(980, 760);
    }
    // No page exists yet, so this only records the mode; the call to paso below shows the first
    // page.
    setZoom(m_opciones.anchoPagina ? kAnchoPagina : kPaginaEntera);
    paso();
    if (!maquetadoTerminado())
        m_timer->start();
}

VistaPrevia::~VistaPrevia()
{
    // The children outlive the document: nothing they signal while they go may reach it
    // (the page box signals editingFinished when it loses the focus).
    m_area->viewport()->removeEventFilter(this);
    for (QObject *o : findChildren<QObject *>())
        o->disconnect(this);
}

void VistaPrevia::construir()
{
    auto *barra = addToolBar(QStringLiteral("Reporte"));
    barra->setMovable(false);
    // Adds a toolbar action running `funcion` on this window, with `tip` as its tooltip.
    auto boton = [&](const QString &texto, const QString &tip, auto funcion) {
        QAction *a = barra->addAction(texto, this, funcion);
        a->setToolTip(tip);
        return a;
    };
    boton(QStringLiteral("|◀"), QStringLiteral("Primera página"), [this] { irAPagina(0); });
    boton(QStringLiteral("◀"), QStringLiteral("Página anterior"),
        [this] { irAPagina(m_pagina - 1); });
    m_numero = new QSpinBox(this);
    m_numero->setRange(1, 1);
    m_numero->setAccessibleName(QStringLiteral("Página"));
    connect(
        m_numero, &QSpinBox::editingFinished, this, [this] { irAPagina(m_numero->value() - 1); });
    barra->addWidget(m_numero);
    m_de = new QLabel(this);
    barra->addWidget(m_de);
    boton(QStringLiteral("▶"), QStringLiteral("Página siguiente"),
        [this] { irAPagina(m_pagina + 1); });
    boton(QStringLiteral("▶|"), QStringLiteral("Última página"),
        [this] { irAPagina(paginas() - 1); });
    barra->addSeparator();
    m_zoomCombo = new QComboBox(this);
    m_zoomCombo->addItem(QStringLiteral("Página entera"), kPaginaEntera);
    m_zoomCombo->addItem(QStringLiteral("Ancho de página"), kAnchoPagina);
    for (int z : { 50, 75, 100, 125, 150, 200 })
        m_zoomCombo->addItem(QStringLiteral("%1 %").arg(z), z / 100.0);
    connect(m_zoomCombo, &QComboBox::activated, this,
        [this](int i) { setZoom(m_zoomCombo->itemData(i).toDouble()); });
    barra->addWidget(m_zoomCombo);
    barra->addSeparator();
    m_buscar = new QLineEdit(this);
    m_buscar->setPlaceholderText(QStringLiteral("Buscar"));
    m_buscar->setMaximumWidth(180);
    connect(m_buscar, &QLineEdit::returnPressed, this, [this] { buscar(m_buscar->text()); });
    // Only typing clears the match; setText from code does not emit textEdited.
    connect(m_buscar, &QLineEdit::textEdited, this, &VistaPrevia::olvidarHallazgo);
    barra->addWidget(m_buscar);
    boton(QStringLiteral("Buscar"), QStringLiteral("Buscar el texto; otra vez: el siguiente"),
        [this] { buscar(m_buscar->text()); });
    barra->addSeparator();
    boton(QStringLiteral("Imprimir"), QStringLiteral("Imprimir el reporte"), [this] {
        // A printing error is shown to the user here rather than propagated out of the slot.
        try {
            imprimir();
        } catch (const ErrorVB &e) {
            ui::MsgBox(e.description, ui::Exclamation, windowTitle());
        }
    });
    boton(QStringLiteral("Exportar"), QStringLiteral("Guardar el reporte en un archivo"),
        [this] { exportarDialogo(); });

    m_area = new QScrollArea(this);
    m_area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_area->setBackgroundRole(QPalette::Dark);
    m_area->setFrameShape(QFrame::NoFrame);
    // Resizes of the viewport reach eventFilter, which refits the page in the fitted modes.
    m_area->viewport()->installEventFilter(this);
    m_hoja = new QLabel;
    m_area->setWidget(m_hoja);
    setCentralWidget(m_area);

    m_estado = new QLabel(this);
    m_estado->setObjectName(QStringLiteral("estado"));
    // It shows the text searched for and errors' descriptions: as the characters they are.
    m_estado->setTextFormat(Qt::PlainText);
    m_progreso = new QProgressBar(this);
    m_progreso->setMaximumWidth(220);
    // A 0–0 range makes the bar a busy indicator, since the total of rows is not known.
    m_progreso->setRange(0, 0);
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    connect(m_cancelar, &QPushButton::clicked, this, &VistaPrevia::cancelar);
    statusBar()->addWidget(m_estado, 1);
    statusBar()->addPermanentWidget(m_progreso);
    statusBar()->addPermanentWidget(m_cancelar);

    if (m_opciones.grupos && !m_doc->plantilla.grupos.isEmpty()) {
        auto *dock = new QDockWidget(QStringLiteral("Grupos"), this);
        dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
        m_grupos = new QListWidget(dock);
        // Activating a line, by keyboard or click, goes to the page stored in its UserRole data.
        connect(m_grupos, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *it) { irAPagina(it->data(Qt::UserRole).toInt()); });
        connect(m_grupos, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *it) { irAPagina(it->data(Qt::UserRole).toInt()); });
        dock->setWidget(m_grupos);
        addDockWidget(Qt::LeftDockWidgetArea, dock);
    }

    auto tecla = [this](QKeySequence k, auto funcion) {
        connect(new QShortcut(k, this), &QShortcut::activated, this, funcion);
    };
    tecla(QKeySequence(Qt::Key_PageDown), [this] { avanzar(1); });
    tecla(QKeySequence(Qt::Key_PageUp), [this] { avanzar(-1); });
    tecla(QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { irAPagina(0); });
    tecla(QKeySequence(Qt::CTRL | Qt::Key_End), [this] { irAPagina(paginas() - 1); });
    tecla(QKeySequence(Qt::Key_Escape), [this] { close(); });
    m_area->setFocus();
}

int VistaPrevia::paginas() const
{
    return m_maquetado->paginas();
}

bool VistaPrevia::maquetadoTerminado() const
{
    return m_maquetado->terminado();
}

void VistaPrevia::paso()
{
    // A read that fails (rows past the memory there is, a database error) stops the report
    // there, as a layout too large does: the pages laid out stay, the rows of the failed step
    // (a row may lack its sub-reports) are not laid out, the error is shown, and print and
    // export raise it.
    if (m_lector && !m_cancelado && !m_lector->terminado()) {
        try {
            dentroDeMemoria(m_doc->origen, [&] { m_lector->leer(g_filasPorPaso); });
        } catch (const ErrorVB &e) {
            // Marking the report cancelled keeps later steps from reading again. Because m_error
            // is now set, this step does not continue the layout either.
            m_cancelado = true;
            m_error = e;
        }
    }
    if (!m_error) {
        try {
            dentroDeMemoria(m_doc->origen, [&] {
                m_maquetado->continuar();
                // No more rows will come when there is no reader, the report was cancelled, or the
                // reader has read everything; only then is the layout closed.
                if (!m_lector || m_cancelado || m_lector->terminado())
                    m_maquetado->terminar();
            });
        } catch (const ErrorVB &e) {
            m_cancelado = true;
            m_error = e;
        }
    }
    // The timer stops on completion or error, and the progress controls go with it.
    if (maquetadoTerminado() || m_error) {
        if (m_timer)
            m_timer->stop();
        m_progreso->hide();
        m_cancelar->hide();
    }
    llenarGrupos();
    actualizarEstado();
    // The first page is shown as soon as one is complete.
    if (m_mostrada < 0 && m_maquetado->paginasListas() > 0)
        mostrar();
    else if (maquetadoTerminado() && m_mostrada == m_pagina)
        m_mostrada = -1, mostrar(); // page footers now know the page count
}

void VistaPrevia::llenarGrupos()
{
    if (!m_grupos)
        return;
    const int listas = m_maquetado->paginasListas();
    // m_gruposListados counts the pages already scanned, so each step looks only at pages
    // completed since the last one. Each top-level group header on them adds one line that points
    // to its page.
    for (; m_gruposListados < listas; ++m_gruposListados) {
        for (const Elemento &e : m_maquetado->pagina(m_gruposListados).elementos) {
            if (e.tipo != Elemento::EncabezadoGrupo || e.nivel != 0)
                continue;
            // A line of the list shows far less of a header than a page.
            const QStringList l = m_maquetado->lineas(m_doc->plantilla.grupos[0].encabezado,
                e.indice, m_gruposListados, nullptr, kTextoLista);
            auto *it = new QListWidgetItem(l.join(QStringLiteral(" ")), m_grupos);
            it->setData(Qt::UserRole, m_gruposListados);
        }
    }
}

void VistaPrevia::actualizarEstado()
{
    const int n = paginas();
    // With no pages yet, the range stays 1–1.
    m_numero->setRange(1, std::max(1, n));
    m_numero->setValue(m_pagina + 1);
    m_de->setText(maquetadoTerminado() ? QStringLiteral(" de %1 ").arg(n)
                                       : QStringLiteral(" de %1… ").arg(n));
    const int filas = m_doc->filas.size();
    // An error replaces the usual record and page counts in the status bar.
    if (m_error) {
        m_estado->setText(m_error->description);
        return;
    }
    m_estado->setText(maquetadoTerminado()
            ? QStringLiteral("%1 registros%2")
                  .arg(filas)
                  .arg(m_cancelado ? QStringLiteral(" (cancelado: reporte incompleto)") : QString())
            : QStringLiteral("Preparando el reporte: %1 registros, %2 páginas").arg(filas).arg(n));
}

double VistaPrevia::zoomEfectivo() const
{
    // A positive zoom is a fixed scale; the negative modes are computed from the view.
    if (m_zoom > 0)
        return m_zoom;
    const QSizeF pts = m_maquetado->tamano();
    const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // The sheet's margin and border, and the scroll bar that a page taller than the view adds.
    const int borde = 2 * kMargen + 8;
    const int barra = m_area->verticalScrollBar()->sizeHint().width();
    const QSize vista = m_area->maximumViewportSize();
    // Example at 96 dpi: an A4 sheet of 595×842 pt is 793.3×1122.7 px. With a 1000×700 view, borde
    // 36 and a 17 px bar, page width gives (1000-36-17)/793.3 ≈ 1.19. Page entera takes
    // min(964/793.3, 664/1122.7) ≈ 0.59.
    double zoom
        = (vista.width() - borde - (m_zoom == kAnchoPagina ? barra : 0)) / (pts.width() * dpi / 72);
    if (m_zoom == kPaginaEntera)
        zoom = std::min(zoom, (vista.height() - borde) / (pts.height() * dpi / 72));
    // The result is kept between 20 % and 400 %.
    return std::clamp(zoom, 0.2, 4.0);
}

bool VistaPrevia::eventFilter(QObject *objeto, QEvent *e)
{
    // Only the fitted modes (zoom ≤ 0) depend on the view's size.
    if (objeto == m_area->viewport() && e->type() == QEvent::Resize && m_zoom <= 0)
        mostrar();
    return QMainWindow::eventFilter(objeto, e);
}

void VistaPrevia::mostrar()
{
    if (paginas() == 0)
        return;
    const double zoom = zoomEfectivo();
    const QSizeF pts = m_maquetado->tamano();
    const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // Nothing is repainted for the same page at practically the same zoom.
    if (m_mostrada == m_pagina && qAbs(m_zoomMostrado - zoom) < 0.002)
        return;
    // Points are 1/72 inch, so zoom × dpi / 72 gives pixels per point.
    const double escala = zoom * dpi / 72;
    // The sheet on the view's grey, with a thin border and a shadow.
    const QSize hoja = (pts * escala).toSize();
    // The image adds a margin of kMargen pixels on each side of the sheet for the grey background.
    QImage img(hoja + QSize(2 * kMargen, 2 * kMargen), QImage::Format_ARGB32_Premultiplied);
    img.fill(m_area->palette().color(QPalette::Dark));
    {
        QPainter p(&img);
        const QRect marco(QPoint(kMargen, kMargen), hoja);
        // A translucent copy of the sheet, offset 3 px, forms the shadow.
        p.fillRect(marco.translated(3, 3), QColor(0, 0, 0, 60));
        p.fillRect(marco, Qt::white);
        p.setPen(QColor(0x8a, 0x94, 0xa0));
        p.drawRect(marco.adjusted(-1, -1, 0, 0));
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        p.translate(kMargen, kMargen);
        // From here on, the painter works in the page's points, the units of the layout and of the
        // match's zone.
        p.scale(escala, escala);
        m_maquetado->pintar(p, m_pagina);
        if (m_hallazgo.pagina == m_pagina) {
            p.fillRect(m_hallazgo.zona, QColor(0xff, 0xd4, 0x00, 0x70));
            p.setPen(QPen(QColor(0xe0, 0x9a, 0x00), 1));
            p.drawRect(m_hallazgo.zona);
        }
    }
    m_hoja->setPixmap(QPixmap::fromImage(img));
    m_hoja->adjustSize();
    m_mostrada = m_pagina;
    m_zoomMostrado = zoom;
}

void VistaPrevia::irAPagina(int pagina)
{
    // The page is clamped to the pages laid out so far; with none, it is 0.
    m_pagina = std::clamp(pagina, 0, std::max(0, paginas() - 1));
    m_numero->setValue(m_pagina + 1);
    mostrar();
    // A page reached this way is shown from its top.
    m_area->verticalScrollBar()->setValue(0);
}

void VistaPrevia::setZoom(double zoom)
{
    m_zoom = zoom;
    // Zooms that are not in the combo leave its selection as it was.
    const int i = m_zoomCombo->findData(zoom);
    if (i >= 0)
        m_zoomCombo->setCurrentIndex(i);
    mostrar();
}

// PgDn goes down the page in view, then to the top of the next one; PgUp the other way.
void VistaPrevia::avanzar(int sentido)
{
    QScrollBar *b = m_area->verticalScrollBar();
    if (sentido > 0 && b->value() < b->maximum()) {
        b->setValue(b->value() + b->pageStep());
    } else if (sentido < 0 && b->value() > b->minimum()) {
        b->setValue(b->value() - b->pageStep());
    } else if (sentido > 0 && m_pagina + 1 < paginas()) {
        irAPagina(m_pagina + 1);
    } else if (sentido < 0 && m_pagina > 0) {
        irAPagina(m_pagina - 1);
        // Going back through the top of a page lands at the bottom of the previous one; irAPagina
        // has just scrolled to the top, so this must come after it.
        b->setValue(b->maximum());
    }
}

bool VistaPrevia::buscar(const QString &texto)
{
    // The same text, ignoring case, while the last match's page is in view continues after that
    // match's element. Otherwise the search starts at the current page with element -1.
    const bool seguir
        = m_hallazgo.pagina == m_pagina && texto.compare(m_buscado, Qt::CaseInsensitive) == 0;
    m_buscado = texto;
    Hallazgo h = seguir ? m_maquetado->buscar(texto, m_hallazgo.pagina, m_hallazgo.elemento)
                        : m_maquetado->buscar(texto, m_pagina, -1);
    // With nothing found from there on, the search wraps to the first page.
    if (h.pagina < 0)
        h = m_maquetado->buscar(texto, 0, -1);
    m_hallazgo = h;
    // Forces a repaint so the new mark appears, or the old one goes.
    m_mostrada = -1;
    if (h.pagina < 0) {
        mostrar();
        m_estado->setText(QStringLiteral("No se encontró \"%1\"").arg(texto));
        return false;
    }
    // Clears any earlier "not found" message from the status bar.
    actualizarEstado();
    irAPagina(h.pagina);
    // The match in view when the page is larger than the window.
    const double escala = zoomEfectivo() * (logicalDpiX() > 0 ? logicalDpiX() : 96) / 72;
    // The match's centre in the label's pixels: scaled like the page, then moved by the grey
    // margin.
    const QPointF centro = h.zona.center() * escala + QPointF(kMargen, kMargen);
    m_area->ensureVisible(int(centro.x()), int(centro.y()), 50, int(h.zona.height() * escala) + 50);
    return true;
}

// A new search text: the old match and its message go.
void VistaPrevia::olvidarHallazgo()
{
    // A repaint is needed only when a match was marked.
    if (m_hallazgo.pagina >= 0) {
        m_hallazgo = {};
        m_mostrada = -1;
        mostrar();
    }
    actualizarEstado();
}

void VistaPrevia::setFilasPorPaso(int filas)
{
    g_filasPorPaso = std::max(1, filas);
}

void VistaPrevia::cancelar()
{
    // A completed layout is not cut short.
    if (maquetadoTerminado())
        return;
    m_cancelado = true;
    // With m_cancelado set, this step reads nothing and closes the layout with the rows it already
    // has.
    paso();
}

void VistaPrevia::comprobarCompleto() const
{
    // The stored error takes precedence over the generic "incomplete" error, since a failed read
    // or layout also sets m_cancelado.
    if (m_error)
        throw *m_error;
    if (m_cancelado)
        throw ErrorVB(rt::err::InvalidCall, kIncompleto, kFuente);
}

void VistaPrevia::terminarMaquetado()
{
    // Checked before, so a report already cut short fails at once, and after, for a step that
    // fails while finishing.
    comprobarCompleto();
    // Steps run synchronously here. A failing step sets m_cancelado, which ends the loop.
    while (!maquetadoTerminado() && !m_cancelado)
        paso();
    comprobarCompleto();
}

void VistaPrevia::exportarA(const QString &ruta, int tipo)
{
    terminarMaquetado();
    dentroDeMemoria(m_doc->origen, [&] {
        // Any type not matched below is exported as PDF.
        if (tipo == TipoReporte) {
            guardarDocumento(*m_doc, ruta);
        } else if (tipo == TipoHtml) {
            exportarHtml(*m_maquetado, ruta);
        } else if (tipo == TipoRtf) {
            exportarRtf(*m_maquetado, ruta);
        } else if (tipo == TipoXlsx) {
            exportarXlsx(*m_maquetado, ruta);
        } else {
            exportarPdf(*m_maquetado, ruta);
        }
    });
}

void VistaPrevia::exportarDialogo()
{
    // A report cut short, whether cancelled or stopped by an error, is never offered for export;
    // the message gives the stored error or the incomplete-report text.
    if (m_cancelado) {
        ui::MsgBox(m_error ? m_error->description : kIncompleto, ui::Exclamation, windowTitle());
        return;
    }
    // The types in the order the dialog lists them; the one chosen decides the format.
    static const struct
    {
        const char *nombre, *extension;
        int tipo;
    } kTipos[]
        = { { "PDF", "pdf", TipoPdf }, { "HTML", "html", TipoHtml }, { "RTF", "rtf", TipoRtf },
              { "Excel", "xlsx", TipoXlsx }, { "Reporte guardado", "rpt", TipoReporte } };
    ui::FileDialogOptions o;
    o.title = QStringLiteral("Exportar reporte");
    QStringList filtro;
    for (const auto &t : kTipos)
        filtro << QString::fromUtf8(t.nombre) << QStringLiteral("*.") + QLatin1String(t.extension);
    // The filter is a flat list of name and pattern pairs joined by '|'.
    o.filter = filtro.join(u'|');
    // The default name carries the extension of the first type, PDF.
    o.fileName = windowTitle() + QStringLiteral(".pdf");
    QString ruta = ui::dialogs().saveFile(o);
    if (ruta.isEmpty())
        return;
    // filterIndex counts from 1; clamping maps any out-of-range value to the first or last type.
    const auto &tipo = kTipos[std::clamp(o.filterIndex, 1, int(std::size(kTipos))) - 1];
    // A name without the type's extension gets it.
    const QString ext = QFileInfo(ruta).suffix();
    // Example: "ventas" saved as HTML becomes "ventas.html", while "ventas.htm" is kept as it is.
    if (ext.compare(QLatin1String(tipo.extension), Qt::CaseInsensitive) != 0
        && !(tipo.tipo == TipoHtml && ext.compare(u"htm", Qt::CaseInsensitive) == 0))
        ruta += u'.' + QLatin1String(tipo.extension);
    try {
        exportarA(ruta, tipo.tipo);
    } catch (const ErrorVB &e) {
        ui::MsgBox(e.description, ui::Exclamation, windowTitle());
    }
}

bool VistaPrevia::imprimir()
{
    // Raises the stored or incomplete-report error before any dialog opens; the print button
    // catches it.
    terminarMaquetado();
    QPrinter printer(QPrinter::HighResolution);
    prepararImpresora(printer, *m_maquetado, m_opciones.impresora, windowTitle());
    // The dialog is given the title, the page count and the current page, counted from 1.
    if (!ui::dialogs().printDialog(printer, { windowTitle(), paginas(), m_pagina + 1 }))
        return false;
    dentroDeMemoria(m_doc->origen, [&] { imprimirPaginas(printer, *m_maquetado); });
    return true;
}

} // namespace MotorRep
