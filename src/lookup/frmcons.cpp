/*
 * Shows a SELECT's rows in a modal list and hands back values from the chosen or checked rows.
 * FrmCons loads on its first show or its first lista() call. Form_Load opens SQL on the main
 * connection, makes one search box per field and copies the rows into the model. It then fills
 * each box with its column's distinct values and sizes the columns and the window. Typing in a box
 * selects a matching row, and Enter or a double click runs CmdAceptar_Click. ClsCons runs a new
 * FrmCons modally on each call and copies its results back.
 */
#include "lookup/frmcons.h"

#include "db/db_dll.h"
#include "lookup/carga.h"
#include "lookup/teclas.h"
#include "lookup/valores_columna.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/step_runner.h"
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace {

// Twips of the designed form.
constexpr int AnchoForm = 7320;
constexpr int AltoForm = 4410;

// Width in characters of a column without values: its defined size. A long value (text, max or
// computed column) reports a size of a thousand million or more, which is no width: it is
// shown as wide as the widest column of the lookups.
long anchoSinValores(long tamano)
{
    constexpr long MayorTamano = 8000; // the longest sized character column
    // A size above 8000 counts as a long value: 50 stays 50 characters, and 9000 becomes 60.
    return tamano > MayorTamano ? 60 : tamano;
}

// A tooltip showing `texto` (a column's name, from the database) as the characters it holds: a
// tooltip takes text that looks like rich text for rich text, and rich text decodes the picture
// an <img> names. On one line, as a plain tooltip shows it.
QString tooltipDeTexto(const QString &texto)
{
    // An empty name gives an empty string, so the box gets no tooltip rather than an empty one.
    if (texto.isEmpty())
        return {};
    return QStringLiteral("<p style='white-space:pre'>") + texto.toHtmlEscaped()
        + QStringLiteral("</p>");
}

} // namespace

FrmCons::FrmCons(QWidget *parent)
    : DialogoConsulta(QStringLiteral("FrmCons"), parent)
{
    auto *raiz = nuevoLayoutRaiz();
    m_tira = new QWidget(this);
    m_tira->setObjectName(QStringLiteral("picFields"));
    raiz->addWidget(m_tira);
    m_modelo = new ModeloLista(this);
    ListView1 = nuevaLista(m_modelo);
    raiz->addWidget(ListView1, 1);

    auto *abajo = new QHBoxLayout;
    CmdAceptar = nuevoBoton(QStringLiteral("&Aceptar"), QStringLiteral("CmdAceptar"));
    CmdCancelar = nuevoBoton(QStringLiteral("&Cancelar"), QStringLiteral("CmdCancelar"));
    CmdAceptar->setDefault(true);
    abajo->addStretch(1);
    abajo->addWidget(CmdAceptar);
    abajo->addSpacing(twipsAPixeles(240));
    abajo->addWidget(CmdCancelar);
    abajo->addStretch(1);
    raiz->addLayout(abajo);

    // Box 0 exists before any load, so the strip can take its height from it and showEvent can
    // always focus it.
    cajaBusqueda(0);
    m_tira->setFixedHeight(CmbSearch.at(0)->sizeHint().height());
    connect(CmdAceptar, &QPushButton::clicked, this, [this] { CmdAceptar_Click(); });
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { CmdCancelar_Click(); });
    connect(ListView1, &QTableView::doubleClicked, this, [this] { CmdAceptar_Click(); });
    seguirEncabezados(
        ListView1, [this](int c) { ListView1_ColumnClick(c); }, [this] { ubicarCajas(); });
    resize(twipsAPixeles(AnchoForm), twipsAPixeles(AltoForm));
}

FrmCons::~FrmCons() = default;

// Boxes are made in index order until box i exists, so box j always belongs to column j; none is
// ever removed, and later loads reuse them.
QComboBox *FrmCons::cajaBusqueda(int i)
{
    while (CmbSearch.size() <= i) {
        const int j = int(CmbSearch.size());
        QComboBox *c = nuevaCajaBusqueda(m_tira, j);
        // A list model filled in one go: far cheaper than adding items one by one.
        c->setModel(new consultas::ModeloValores(c));
        connect(c, &QComboBox::editTextChanged, this, [this, j] { CmbSearch_Change(j); });
        CmbSearch.append(c);
    }
    return CmbSearch.at(i);
}

// Touching the list first runs Form_Load, so a caller can read or check rows before the dialog is
// shown.
ModeloLista &FrmCons::lista()
{
    if (!m_cargado)
        Form_Load();
    return *m_modelo;
}

void FrmCons::Form_Load()
{
    // m_cargado is set first, so a lista() or showEvent reached during the load does not start
    // another; m_cargando keeps CmbSearch_Change from searching while the boxes are filled.
    m_cargado = true;
    m_cargando = true;
    const auto manejador = [](const ErrorVB &e) {
        return gFunciones().MostrarError(e, {}, QStringLiteral("FORM_LOAD"));
    };
    rt::StepRunner paso(manejador);
    paso([&] {
        Valores = nuevaColeccion();
        m_modelo->limpiarFilas();
    });
    DB_Dll &db = gDB();
    RecordsetPtr rs;
    // Steps that need the recordset go through abierto, which throws error 3704 when the open
    // failed or the recordset is closed, so that failure reaches manejador like any other.
    auto abierto = [&]() -> ado::Recordset & {
        if (!rs || rs->State() != ado::adStateOpen)
            throw ErrorVB(3704,
                QStringLiteral("La operación no está permitida si el objeto está cerrado."),
                QStringLiteral("ADODB.Recordset"));
        return *rs;
    };
    paso([&] {
        QString sql = SQL;
        db.AbrirRecordset(sql, rs);
    });
    paso([&] { m_modelo->setCasillas(CheckBoxes); });
    QList<long> tamanos;
    paso([&] {
        const auto &campos = abierto().Fields();
        QStringList encabezados;
        for (long i = 0; i < campos->Count(); ++i) {
            encabezados.append(campos->Item(i)->Name());
            tamanos.append(campos->Item(i)->DefinedSize());
            QComboBox *c = cajaBusqueda(int(i));
            c->setProperty("DataField", encabezados.last());
            c->setToolTip(tooltipDeTexto(encabezados.last()));
            c->show();
        }
        m_modelo->setEncabezados(encabezados);
    });
    paso([&] {
        consultas::OpcionesCarga o;
        o.sql = SQL;
        o.manejador = manejador;
        m_modelo->setFilas(consultas::leerFilas(abierto(), o).filas);
    });
    // Each search box lists its column's distinct values, sorted once; the longest sizes
    // the column.
    paso([&] {
        const int columnas = m_modelo->columnCount();
        const QFontMetrics medida(font());
        int total = 0;
        for (int c = 0; c < columnas; ++c) {
            consultas::ValoresColumna v = consultas::valoresColumna(m_modelo->tabla(), c);
            qsizetype largo = v.largo;
            QComboBox *caja = CmbSearch.at(c);
            {
                const QSignalBlocker bloqueo(caja);
                static_cast<consultas::ModeloValores *>(caja->model())->setValores(std::move(v));
                caja->setEditText(QString());
            }
            if (largo == 0)
                largo = anchoSinValores(tamanos.value(c));
            // The width is largo X's plus 6 in the first column and plus 2 in the others: a
            // longest value of 10 characters gives 16 X's in column 0 and 12 in column 1.
            const int ancho = medida.horizontalAdvance(
                QString(int(largo) + (c == 0 ? 6 : 2), QLatin1Char('X')));
            ListView1->setColumnWidth(c, ancho);
            total += ancho;
        }
        const QScreen *pantalla = screen() ? screen() : QApplication::primaryScreen();
        const int anchoPantalla = pantalla ? pantalla->availableGeometry().width() : 1280;
        const int lista = total + twipsAPixeles(360) + 2 * ListView1->frameWidth()
            + ListView1->verticalScrollBar()->sizeHint().width();
        // If the list plus 360 twips fits the screen, the window becomes the wider of the list
        // plus 12 pixels and its current width, so it never narrows; otherwise it takes the screen
        // width less 480 twips. At 15 twips a pixel on a 1920-pixel screen, a 1000-pixel list
        // gives at least 1012 pixels, and a 1950-pixel list gives 1888.
        resize(lista + twipsAPixeles(360) < anchoPantalla ? qMax(lista + 12, width())
                                                          : anchoPantalla - twipsAPixeles(480),
            height());
    });
    paso([&] { gFunciones().PrepararFormulario(this, false); });
    paso([&] {
        db.CierraRecordset(rs);
        rs.reset();
    });
    m_cargando = false;
    ubicarCajas();
}

// Each box starts at the viewport's x plus its section's viewport position, so it follows its
// column when the list scrolls, and it is 50 twips narrower than the column to leave a gap; boxes
// past the column count stay where they are.
void FrmCons::ubicarCajas()
{
    const QHeaderView *h = ListView1->horizontalHeader();
    const int origen = ListView1->viewport()->geometry().x();
    for (int j = 0; j < CmbSearch.size(); ++j) {
        if (j >= m_modelo->columnCount())
            continue;
        CmbSearch.at(j)->setGeometry(origen + h->sectionViewportPosition(j), 0,
            qMax(0, h->sectionSize(j) - twipsAPixeles(50)), m_tira->height());
    }
}

void FrmCons::resizeEvent(QResizeEvent *evento)
{
    QDialog::resizeEvent(evento);
    ubicarCajas();
}

int FrmCons::Busqueda(int Clave, const QString &QueValor) const
{
    return m_modelo->Busqueda(Clave, QueValor.trimmed());
}

int FrmCons::IndiceColumna(const QString &Columna) const
{
    return m_modelo->IndiceColumna(Columna);
}

void FrmCons::CmbSearch_Change(int i)
{
    if (m_cargando)
        return;
    // Busqueda takes the box index as a 0-based column and returns a 1-based row, or 0 on no
    // match; a miss leaves the selection as it was.
    const int r = Busqueda(i, CmbSearch.at(i)->currentText());
    if (r > 0)
        seleccionarFila(r - 1);
}

void FrmCons::ListView1_ColumnClick(int columna)
{
    // The order flips on every click, whatever the column; it starts ascending, so the first click
    // sorts descending.
    m_orden = m_orden == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_modelo->ordenar(columna, m_orden);
    ListView1->horizontalHeader()->setSortIndicatorShown(true);
    ListView1->horizontalHeader()->setSortIndicator(columna - 1, m_orden);
}

int FrmCons::filaSeleccionada() const
{
    const QModelIndexList filas = ListView1->selectionModel()->selectedRows();
    return filas.isEmpty() ? -1 : filas.first().row();
}

void FrmCons::seleccionarFila(int r)
{
    if (r < 0 || r >= m_modelo->cantidadFilas())
        return;
    const QModelIndex i = m_modelo->index(r, 0);
    ListView1->selectionModel()->setCurrentIndex(
        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ListView1->scrollTo(i);
}

void FrmCons::CmdAceptar_Click()
{
    rt::StepRunner paso([](const ErrorVB &e) {
        return gFunciones().MostrarError(e, {}, QStringLiteral("CmdAceptar_Click"));
    });
    // Accepting again after an error box starts the values afresh.
    paso([&] {
        if (!Valores)
            Valores = nuevaColeccion();
        Valores->clear();
    });
    paso([&] {
        if (CheckBoxes) {
            // With check boxes, each checked row gives its CampoDevuelto cell, in list order. If
            // that column is not found, c is 0, the loop stops at once and Valores stays empty.
            // ValorDevuelto is not set in this mode.
            const int c = IndiceColumna(CampoDevuelto);
            for (int r = 0; r < m_modelo->cantidadFilas() && c > 0; ++r) {
                if (m_modelo->marcada(r))
                    Valores->append(m_modelo->celda(r, c));
            }
            return;
        }
        const int r = filaSeleccionada();
        if (r < 0)
            return;
        QString ultimo;
        if (CmpsDevueltos) {
            for (const QString &columna : std::as_const(*CmpsDevueltos)) {
                const int c = IndiceColumna(columna);
                if (c == 0)
                    continue;
                ultimo = m_modelo->celda(r, c);
                Valores->append(ultimo);
            }
        }
        // ValorDevuelto is the CampoDevuelto cell, else the last cell taken for CmpsDevueltos,
        // else "". With CmpsDevueltos holding CODIGO and DESCRIPCION and CampoDevuelto blank,
        // Valores gets both cells and ValorDevuelto gets the DESCRIPCION one.
        const int c = CampoDevuelto.trimmed().isEmpty() ? 0 : IndiceColumna(CampoDevuelto);
        ValorDevuelto = rt::Variant(c > 0 ? m_modelo->celda(r, c) : ultimo);
    });
    if (paso.left())
        return;
    m_modelo->limpiarFilas();
    hide();
}

void FrmCons::CmdCancelar_Click()
{
    ValorDevuelto = rt::Variant(QString());
    CmpsDevueltos.reset();
    Valores.reset();
    hide();
}

bool FrmCons::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() != QEvent::KeyPress)
        return QDialog::eventFilter(objeto, evento);
    const consultas::Tecla t = consultas::codigoTecla(*static_cast<QKeyEvent *>(evento));
    // Code 13, the carriage return, accepts from any watched widget and is consumed.
    if (t.codigo == 13) {
        CmdAceptar_Click();
        return true;
    }
    // Space on the list toggles the selected row's check when check boxes are on, and is consumed
    // even with no row selected; other keys go on to their widget.
    if (objeto == ListView1 && t.codigo == 32 && CheckBoxes) {
        const int r = filaSeleccionada();
        if (r >= 0)
            m_modelo->setMarcada(r, !m_modelo->marcada(r));
        return true;
    }
    return false;
}

void FrmCons::showEvent(QShowEvent *evento)
{
    if (!m_cargado)
        Form_Load();
    QDialog::showEvent(evento);
    ubicarCajas();
    CmbSearch.at(0)->setFocus();
}

ClsCons::ClsCons()
    : CmpsDevueltos(nuevaColeccion())
    , Valores(nuevaColeccion())
{
}

ClsCons::~ClsCons() = default;

// Each call builds a new dialog, which is destroyed on return. The parameter CmpsDevueltos hides
// the member of that name, and this method does not read the member.
void ClsCons::ConsultaSearch(const QString &SQL, Coleccion *CmpsDevueltos)
{
    auto dlg = std::make_unique<FrmCons>();
    dlg->SQL = SQL;
    dlg->gConnString = gConnString;
    dlg->CampoDevuelto = CampoDevuelto;
    dlg->CheckBoxes = Checks;
    Valores.reset();
    // The dialog shares the caller's collection handle; with none given it gets an empty Coleccion
    // and gathers no named columns.
    dlg->CmpsDevueltos = CmpsDevueltos ? *CmpsDevueltos : Coleccion();
    dlg->Valores.reset();
    ui::dialogs().showModal(dlg.get(), QStringLiteral("FrmCons"));
    Checks = false;
    Valores = dlg->Valores;
    ValorDevuelto = dlg->ValorDevuelto;
    dlg->CampoDevuelto.clear();
    CampoDevuelto.clear();
    // The caller's collection is emptied through the handle the dialog also held, and then the
    // caller's handle is set to none.
    if (CmpsDevueltos && *CmpsDevueltos) {
        (*CmpsDevueltos)->clear();
        CmpsDevueltos->reset();
    }
}
