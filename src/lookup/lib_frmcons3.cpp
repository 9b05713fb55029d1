// The list dialog: controls, layout, load and column widths.
#include "lookup/lib_frmcons3.h"

#include "core/config.h"
#include "core/display.h"
#include "core/errors.h"
#include "db/db_dll.h"
#include "lookup/anchos.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/step_runner.h"
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Twips of the designed controls.
constexpr int AnchoForm = 7260;
constexpr int AltoForm = 5115;
// The height of the top row's controls.
constexpr int AltoBoton = 375;
// A load shorter than this shows no wait window.
constexpr double UmbralAvisoMs = 500;

// Drops mouse and key input to every window but the wait window while a long load runs.
class BloqueoEntrada : public QObject
{
public:
    // The filter lives as long as the object: it is installed app-wide on creation and removed on
    // destruction, so Leer holds it only while reading.
    BloqueoEntrada() { qApp->installEventFilter(this); }
    ~BloqueoEntrada() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        switch (evento->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ShortcutOverride: {
            auto *w = qobject_cast<QWidget *>(objeto);
            Lbf_CtrlDisplay *espera = gDisplay().ventana();
            // Input goes through only to the wait window and its children. With no wait window, or
            // when aimed at an object that is not a widget, it is dropped. Other events pass.
            return !(w && espera && (w == espera || espera->isAncestorOf(w)));
        }
        default:
            return false;
        }
    }
};

QFont fuenteBotones()
{
    QFont f(QStringLiteral("Calibri"));
    f.setPointSizeF(8.25);
    return f;
}

} // namespace

Lib_FrmCons3::Lib_FrmCons3(QWidget *parent)
    : DialogoConsulta(QStringLiteral("Lib_FrmCons3"), parent)
{
    crearControles();
    resize(twipsAPixeles(AnchoForm), twipsAPixeles(AltoForm));
}

Lib_FrmCons3::~Lib_FrmCons3() = default;

void Lib_FrmCons3::crearControles()
{
    // From top to bottom: Nuevo, the CONSULTA label and Marcar; the strip of search boxes; the
    // list, which takes any extra height; and the three lower buttons.
    auto *raiz = nuevoLayoutRaiz();

    auto *arriba = new QHBoxLayout;
    arriba->setSpacing(4);
    CmdNuevo = new QPushButton(QStringLiteral("N&uevo"), this);
    CmdNuevo->setObjectName(QStringLiteral("CmdNuevo"));
    Label1 = new QLabel(QStringLiteral("CONSULTA"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setAutoFillBackground(true);
    QPalette p = Label1->palette();
    p.setColor(QPalette::Window, QColor(255, 192, 128)); // &H0080C0FF
    p.setColor(QPalette::WindowText, Qt::black);
    Label1->setPalette(p);
    CmdTodos = new QPushButton(QStringLiteral("&Marcar"), this);
    CmdTodos->setObjectName(QStringLiteral("CmdTodos"));
    for (QWidget *w : { static_cast<QWidget *>(CmdNuevo), static_cast<QWidget *>(Label1),
             static_cast<QWidget *>(CmdTodos) }) {
        w->setFont(fuenteBotones());
        w->setFixedHeight(twipsAPixeles(AltoBoton));
    }
    CmdNuevo->setFixedWidth(twipsAPixeles(1095));
    CmdTodos->setFixedWidth(twipsAPixeles(1455));
    arriba->addWidget(CmdNuevo);
    arriba->addWidget(Label1, 1);
    arriba->addWidget(CmdTodos);
    raiz->addLayout(arriba);

    m_tira = new QWidget(this);
    m_tira->setObjectName(QStringLiteral("picFields"));
    raiz->addWidget(m_tira);

    m_modelo = new ModeloLista(this);
    ListView1 = nuevaLista(m_modelo);
    raiz->addWidget(ListView1, 1);

    CmdAceptar = nuevoBoton(QStringLiteral("&Aceptar"), QStringLiteral("CmdAceptar"));
    CmdCancelar = nuevoBoton(QStringLiteral("&Cancelar"), QStringLiteral("CmdCancelar"));
    CmdNueva = nuevoBoton(QStringLiteral("&Nueva Busqueda"), QStringLiteral("CmdNueva"));
    // Nuevo and Marcar never become the default button on focus, so Enter stays with Aceptar.
    CmdNuevo->setAutoDefault(false);
    CmdTodos->setAutoDefault(false);
    auto *abajo = filaBotones(CmdAceptar, CmdCancelar, CmdNueva);
    raiz->addLayout(abajo);

    cajaBusqueda(0);
    m_tira->setFixedHeight(CmbSearch.at(0)->sizeHint().height());

    connect(CmdAceptar, &QPushButton::clicked, this, [this] { CmdAceptar_Click(); });
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { CmdCancelar_Click(); });
    connect(CmdNueva, &QPushButton::clicked, this, [this] { CmdNueva_Click(); });
    connect(CmdNuevo, &QPushButton::clicked, this, [this] { CmdNuevo_Click(); });
    connect(CmdTodos, &QPushButton::clicked, this, [this] { CmdTodos_Click(); });
    connect(ListView1, &QTableView::doubleClicked, this, [this] { CmdAceptar_Click(); });
    // As the list control does, a filled list stands on a row: the first one after every load
    // (the first, F5, "Nueva Busqueda") and once a caller adds rows to an empty list.
    connect(m_modelo, &QAbstractItemModel::modelReset, this, [this] { alPrimeraFila(); });
    connect(m_modelo, &QAbstractItemModel::rowsInserted, this, [this] { alPrimeraFila(); });
    seguirEncabezados(
        ListView1, [this](int c) { ListView1_ColumnClick(c); }, [this] { ubicarCajas(); });
    // Key presses on the five buttons pass through this dialog's eventFilter first.
    for (QPushButton *b : { CmdNuevo, CmdTodos, CmdAceptar, CmdCancelar, CmdNueva })
        b->installEventFilter(this);
}

QComboBox *Lib_FrmCons3::cajaBusqueda(int j)
{
    // As for the columns, boxes are made in index order and never removed; each also gets the F5
    // tooltip and this dialog as its event filter.
    while (CmbSearch.size() <= j) {
        const int i = int(CmbSearch.size());
        QComboBox *c = nuevaCajaBusqueda(m_tira, i);
        c->setToolTip(QStringLiteral("F5 realiza nueva busqueda"));
        c->installEventFilter(this);
        connect(c, &QComboBox::editTextChanged, this, [this, i] { CmbSearch_Change(i); });
        CmbSearch.append(c);
    }
    return CmbSearch.at(j);
}

ModeloLista &Lib_FrmCons3::lista()
{
    // Calling this before the show loads the dialog, which lets consultaLista clear the checks
    // ahead of the show.
    if (!m_cargado)
        Form_Load();
    return *m_modelo;
}

void Lib_FrmCons3::agregarColumna(const QString &encabezado, int caracteres)
{
    // Adds a column without a database: the heading is appended, the width is that many X's, its
    // box is made and shown, and the window is widened. With two columns already, the new one is
    // index 2 and m_cajasUsadas becomes 3.
    QStringList e = m_modelo->encabezados();
    e.append(encabezado);
    m_modelo->setEncabezados(e);
    const int i = int(e.size()) - 1;
    ListView1->setColumnWidth(
        i, fontMetrics().horizontalAdvance(QString(caracteres, QLatin1Char('X'))));
    QComboBox *c = cajaBusqueda(i);
    c->setProperty("DataField", encabezado);
    c->show();
    m_cajasUsadas = i + 1;
    CalcularAncho();
}

consultas::OpcionesCarga Lib_FrmCons3::opciones() const
{
    // The loader gets the dialog's current settings; StkNivel1 to 4 fill niveles 0 to 3.
    consultas::OpcionesCarga o;
    o.sql = SQL;
    o.campoDevuelto = CampoDevuelto;
    o.valoresDefault = ValoresDefault;
    o.casillas = CheckBoxes;
    o.muestraStock = MuestraStock;
    o.niveles[0] = StkNivel1;
    o.niveles[1] = StkNivel2;
    o.niveles[2] = StkNivel3;
    o.niveles[3] = StkNivel4;
    return o;
}

void Lib_FrmCons3::Form_Load()
{
    // m_cargado is set first, so a lista() or showEvent reached during the load does not start
    // another; m_cargando stays true until the load ends, on either path.
    m_cargado = true;
    m_cargando = true;
    rt::StepRunner paso([](const ErrorVB &e) {
        return ModGlobal::ManejoError(e, {}, rt::Variant(QStringLiteral("FORM_LOAD")));
    });
    // Any statement mentioning "articulos", in any case, sets m_esArticulos.
    paso([&] { m_esArticulos = SQL.contains(QLatin1String("articulos"), Qt::CaseInsensitive); });
    paso([&] {
        Valores = nuevaColeccion();
        Cantidades = nuevaColeccion();
        m_modelo->limpiarFilas();
        QFont f = ListView1->font();
        f.setBold(true);
        f.setPointSize(10);
        ListView1->setFont(f);
        m_modelo->setFuente(f);
        ListView1->verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 6);
        Label1->setText(QStringLiteral("CONSULTA"));
    });
    // With a blank statement no recordset is opened: the list stays empty and the dialog is only
    // prepared.
    if (SQL.trimmed().isEmpty()) {
        gFunciones().PrepararFormulario(this, false);
        m_cargando = false;
        return;
    }
    paso([&] {
        // The trailing blank lets a table name at the very end also end at a blank. The name runs
        // from after the first "from" to the next blank: in "SELECT A FROM T1 WHERE" it is " T1",
        // trimmed to T1. The blank stays in SQL.
        SQL += QLatin1Char(' ');
        const qsizetype from = SQL.indexOf(QLatin1String("from"), 0, Qt::CaseInsensitive);
        if (from >= 0) {
            const qsizetype blanco = SQL.indexOf(QLatin1Char(' '), from + 5);
            m_tabla = SQL.mid(from + 4, blanco < 0 ? -1 : blanco - from - 4).trimmed();
        }
    });
    paso([&] {
        if (m_sqlOriginal.isEmpty())
            m_sqlOriginal = SQL;
        m_sqlBase = SQL;
    });
    // UsarUDBC picks the lookup connection; Form_Unload resets it, so it holds for one lookup.
    DB_Dll &db = UsarUDBC ? gDBConsulta() : gDB();
    RecordsetPtr rs;
    auto abierto = [&]() -> ado::Recordset & {
        // Steps that need the recordset throw error 3704 through abierto when the open failed or
        // the recordset is closed; the handler then reports it as for any other step.
        if (!rs || rs->State() != ado::adStateOpen)
            throw ErrorVB(3704,
                QStringLiteral("La operación no está permitida si el objeto está cerrado."),
                QStringLiteral("ADODB.Recordset"));
        return *rs;
    };
    paso([&] { db.AbrirRecordset(SQL, rs); });
    paso([&] { m_modelo->setCasillas(CheckBoxes); });
    paso([&] { Encolumnar(consultas::columnas(abierto(), opciones())); });
    paso([&] { Leer(abierto()); });
    paso([&] {
        if (OrdenarPorLwv)
            m_modelo->ordenar(1, Qt::AscendingOrder);
    });
    paso([&] {
        // The caller's Clave arrives as FiltroInicial and is typed into the first box.
        if (!FiltroInicial.trimmed().isEmpty())
            CmbSearch.at(0)->setEditText(FiltroInicial);
    });
    paso([&] {
        db.CierraRecordset(rs);
        rs.reset();
    });
    // Saved widths are applied over the computed ones, and the window is then sized from the
    // result.
    paso([&] { LeerAnchosColumnas(); });
    paso([&] { CalcularAncho(); });
    paso([&] { gFunciones().PrepararFormulario(this, false); });
    m_cargando = false;
}

void Lib_FrmCons3::Encolumnar(const std::vector<consultas::ColumnaLista> &cols)
{
    QStringList encabezados;
    for (const consultas::ColumnaLista &c : cols)
        encabezados.append(c.encabezado);
    m_modelo->setEncabezados(encabezados);
    const QFontMetrics medida(font());
    for (int j = 0; j < int(cols.size()); ++j) {
        QComboBox *c = cajaBusqueda(j);
        c->setProperty("DataField", cols[std::size_t(j)].campo);
        c->show();
        ListView1->setColumnWidth(j,
            medida.horizontalAdvance(QString(cols[std::size_t(j)].caracteres, QLatin1Char('X'))));
    }
    // Boxes beyond the new columns are hidden, not deleted; m_cajasUsadas is at least 1, so box 0
    // counts even when the statement has no columns.
    for (int j = int(cols.size()); j < CmbSearch.size(); ++j)
        CmbSearch.at(j)->hide();
    m_cajasUsadas = qMax(1, int(cols.size()));
}

void Lib_FrmCons3::Leer(ado::Recordset &rs)
{
    QElapsedTimer reloj;
    reloj.start();
    std::unique_ptr<BloqueoEntrada> bloqueo;
    // Until 500 ms have passed, this returns false and shows nothing. The first call after that
    // shows the wait window and blocks input. Every later call updates the row count and returns
    // the cancel flag CartelMostrar gives. A load of 200 ms shows nothing.
    auto avance = [&](int filas) {
        if (!bloqueo && reloj.elapsed() < UmbralAvisoMs)
            return false;
        if (!bloqueo) {
            gDisplay().CartelInicio(QStringLiteral("Procesando Datos"), true);
            bloqueo = std::make_unique<BloqueoEntrada>();
        }
        bool cancelado = false;
        gDisplay().CartelMostrar(
            cancelado, rt::Variant(QStringLiteral("Leyendo registros...")), rt::Variant(filas));
        return cancelado;
    };
    consultas::ResultadoCarga r = consultas::leerFilas(rs, opciones(), avance);
    if (bloqueo) {
        bloqueo.reset();
        gDisplay().CartelCerrar();
    }
    const int leidas = int(r.filas.size());
    m_modelo->setFilas(std::move(r.filas));
    // A cancelled read keeps the rows already read and puts their count on the label, for instance
    // 350.
    if (r.cancelada)
        Label1->setText(
            QStringLiteral("CONSULTA - lectura interrumpida: %1 registros leídos").arg(leidas));
}

void Lib_FrmCons3::CalcularAncho()
{
    int total = 0;
    for (int i = 0; i < m_modelo->columnCount(); ++i)
        total += ListView1->columnWidth(i);
    // The list's frame, its vertical scroll bar and the dialog's margins come on top.
    const QMargins m = layout()->contentsMargins();
    const int lista = total + twipsAPixeles(360) + 2 * ListView1->frameWidth()
        + ListView1->verticalScrollBar()->sizeHint().width() + m.left() + m.right();
    const QScreen *pantalla = screen() ? screen() : QApplication::primaryScreen();
    const int anchoPantalla = pantalla ? pantalla->availableGeometry().width() : 1280;
    // If the list plus 360 twips fits the screen, the window gets the list plus 280 twips;
    // otherwise it gets the screen width less 480 twips. It is never less than the designed 7260
    // twips, and unlike FrmCons it can narrow. On a 1920-pixel screen, a 1500-pixel list gives
    // 1500 pixels plus 280 twips, and a 1900-pixel list gives the screen less 480 twips.
    const int ancho = lista + twipsAPixeles(360) < anchoPantalla
        ? lista + twipsAPixeles(280)
        : anchoPantalla - twipsAPixeles(480);
    resize(qMax(ancho, twipsAPixeles(AnchoForm)), height());
    ubicarCajas();
}

void Lib_FrmCons3::ubicarCajas()
{
    if (!ListView1 || !m_tira)
        return;
    const QHeaderView *h = ListView1->horizontalHeader();
    const int origen = ListView1->viewport()->geometry().x();
    const int margen = twipsAPixeles(50);
    for (int j = 0; j < CmbSearch.size(); ++j) {
        QComboBox *c = CmbSearch.at(j);
        // With no columns at all, box 0 still gets a 1815-twip slot at the left; other surplus
        // boxes keep their place.
        if (j >= m_modelo->columnCount()) {
            if (j > 0 || m_modelo->columnCount() > 0)
                continue;
            c->setGeometry(0, 0, twipsAPixeles(1815), m_tira->height());
            continue;
        }
        // Each box follows its column's viewport position and is 50 twips narrower, leaving a gap.
        c->setGeometry(origen + h->sectionViewportPosition(j), 0,
            qMax(0, h->sectionSize(j) - margen), m_tira->height());
    }
}

void Lib_FrmCons3::resizeEvent(QResizeEvent *evento)
{
    QDialog::resizeEvent(evento);
    ubicarCajas();
}

QList<double> Lib_FrmCons3::anchosTwips() const
{
    QList<double> anchos;
    for (int i = 0; i < m_modelo->columnCount(); ++i)
        anchos.append(pixelesATwips(ListView1->columnWidth(i)));
    return anchos;
}

void Lib_FrmCons3::setAnchoTwips(int columna, double twips)
{
    // columna counts from 1, while the view's columns count from 0.
    ListView1->setColumnWidth(columna - 1, twipsAPixeles(twips));
}

void Lib_FrmCons3::LeerAnchosColumnas()
{
    const QString ruta = consultas::rutaAnchos();
    if (!QFileInfo(ruta).isFile())
        return;
    // Stk_ma_articulos is read under VT_MA_ARTICULOS, and because m_tabla is changed here, its
    // widths are later saved under that name too.
    if (m_tabla.compare(QLatin1String("Stk_ma_articulos"), Qt::CaseInsensitive) == 0)
        m_tabla = QStringLiteral("VT_MA_ARTICULOS");
    QStringList lineas;
    if (!rt::ignoreErrors([&] { lineas = consultas::leerAnchos(ruta, m_tabla); }))
        return;
    for (const QString &texto : lineas) {
        const QList<double> anchos = consultas::anchosDeTexto(texto);
        // Each line sets as many columns as it has widths, in order; extra widths are ignored, and
        // a later line overrides an earlier one. Three widths on a five-column list set columns 1
        // to 3.
        const int n = qMin(int(anchos.size()), m_modelo->columnCount());
        for (int i = 0; i < n; ++i)
            setAnchoTwips(i + 1, anchos.at(i));
    }
}

void Lib_FrmCons3::GrabarAnchosColumnas()
{
    // Nothing is written unless GrabarCfg is set; the widths are stored under m_tabla.
    if (!GrabarCfg)
        return;
    consultas::guardarAnchos(
        consultas::rutaAnchos(), m_tabla, consultas::textoDeAnchos(anchosTwips()));
}

void Lib_FrmCons3::Form_Unload()
{
    // UsarUDBC is reset before saving, so a failed save cannot leave it set; a save error is shown
    // to the operator, and the rows are still dropped.
    UsarUDBC = false;
    try {
        GrabarAnchosColumnas();
    } catch (const ErrorVB &e) {
        ui::MsgBox(e.description, ui::Critical, QStringLiteral("Aviso al Operador"));
    }
    m_modelo->limpiarFilas();
}

void Lib_FrmCons3::showEvent(QShowEvent *evento)
{
    if (!m_cargado)
        Form_Load();
    QDialog::showEvent(evento);
    ubicarCajas();
    CmbSearch.at(0)->setFocus();
}

int Lib_FrmCons3::Busqueda(int Clave, const QString &QueValor) const
{
    return m_modelo->Busqueda(Clave, QueValor);
}

int Lib_FrmCons3::IndiceColumna(const QString &Columna) const
{
    return m_modelo->IndiceColumna(Columna);
}

int Lib_FrmCons3::filaSeleccionada() const
{
    const QModelIndexList filas = ListView1->selectionModel()->selectedRows();
    return filas.isEmpty() ? -1 : filas.first().row();
}

void Lib_FrmCons3::alPrimeraFila()
{
    // The selection moves only when it is empty and the list has rows, so a row already chosen
    // stays chosen.
    if (filaSeleccionada() < 0 && m_modelo->cantidadFilas() > 0)
        seleccionarFila(0);
}

void Lib_FrmCons3::seleccionarFila(int r)
{
    if (r < 0 || r >= m_modelo->cantidadFilas()) {
        ListView1->clearSelection();
        return;
    }
    const QModelIndex i = m_modelo->index(r, 0);
    ListView1->selectionModel()->setCurrentIndex(
        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ListView1->scrollTo(i);
}
