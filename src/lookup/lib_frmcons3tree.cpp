/*
 * Shows a query's rows as a tree to choose from. Each row gives a code, a description and an
 * optional relative code; nodes are keyed ClaveRaiz plus code and hang under that relative or the
 * longest matching prefix. Typing in the single search box selects the matching node, and a new
 * search rebuilds the tree from sentenciaF5Arbol. Accepting turns the chosen or ticked codes into
 * ValorDevuelto or Valores, looking up tables chosen by CampoDevuelto. The load runs on the first
 * show or the first arbol() call; Form_Unload empties the tree.
 */
#include "lookup/lib_frmcons3tree.h"

#include "core/errors.h"
#include "db/db_dll.h"
#include "lookup/teclas.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/step_runner.h"
#include "platform/ui/dialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Twips of the designed form.
constexpr int AnchoForm = 5910;
constexpr int AltoForm = 4755;

// Errors in the runner's steps go to ModGlobal::ManejoError, tagged with the routine name, such as
// FORM_LOAD.
rt::StepRunner manejador(const char *rutina)
{
    const QString nombre = QLatin1String(rutina);
    return rt::StepRunner(
        [nombre](const ErrorVB &e) { return ModGlobal::ManejoError(e, {}, rt::Variant(nombre)); });
}

// A case-insensitive substring test that chooses the families builder over the automatic one.
bool esFamilia(const QString &sql)
{
    return sql.contains(QLatin1String("v_ta_familias"), Qt::CaseInsensitive);
}

} // namespace

Lib_FrmCons3Tree::Lib_FrmCons3Tree(QWidget *parent)
    : DialogoConsulta(QStringLiteral("Lib_FrmCons3Tree"), parent)
{
    crearControles();
    resize(twipsAPixeles(AnchoForm), twipsAPixeles(AltoForm));
}

Lib_FrmCons3Tree::~Lib_FrmCons3Tree() = default;

// Stacks the search box, the tree taking the spare height and the button row. Double-click
// expansion is off because a double click accepts.
void Lib_FrmCons3Tree::crearControles()
{
    auto *raiz = nuevoLayoutRaiz();

    CmbSearch = nuevaCajaBusqueda(this, 0);
    CmbSearch->setToolTip(QStringLiteral("F5 realiza nueva busqueda"));
    raiz->addWidget(CmbSearch);

    TreeV = new QTreeView(this);
    TreeV->setObjectName(QStringLiteral("TreeV"));
    TreeV->setModel(&m_arbol.modelo());
    TreeV->setHeaderHidden(true);
    TreeV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeV->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeV->setExpandsOnDoubleClick(false);
    TreeV->setUniformRowHeights(true);
    raiz->addWidget(TreeV, 1);

    CmdAceptar = nuevoBoton(QStringLiteral("&Aceptar"), QStringLiteral("CmdAceptar"));
    CmdCancelar = nuevoBoton(QStringLiteral("&Cancelar"), QStringLiteral("CmdCancelar"));
    CmdNueva = nuevoBoton(QStringLiteral("&Nueva Busqueda"), QStringLiteral("CmdNueva"));
    auto *abajo = filaBotones(CmdAceptar, CmdCancelar, CmdNueva);
    raiz->addLayout(abajo);

    connect(CmdAceptar, &QPushButton::clicked, this, [this] { CmdAceptar_Click(); });
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { CmdCancelar_Click(); });
    connect(CmdNueva, &QPushButton::clicked, this, [this] { CmdNueva_Click(); });
    connect(TreeV, &QTreeView::doubleClicked, this, [this] { CmdAceptar_Click(); });
    connect(CmbSearch, &QComboBox::editTextChanged, this, [this] { CmbSearch_Change(); });
    // The box holds the focus (its line edit only stands in for it), so its keys come here too.
    CmbSearch->installEventFilter(this);
    TreeV->installEventFilter(this);
}

// Loads on first access, so callers that read the tree before showing it get it filled.
consultas::ArbolConsulta &Lib_FrmCons3Tree::arbol()
{
    if (!m_cargado)
        Form_Load();
    return m_arbol;
}

// m_cargado is set first, so arbol() and showEvent never start a second load, even after a failed
// one. The first statement seen stays in m_sqlOriginal, which CmdNueva_Click uses to pick the
// builder.
void Lib_FrmCons3Tree::Form_Load()
{
    m_cargado = true;
    rt::StepRunner paso = manejador("FORM_LOAD");
    paso([&] { Valores = nuevaColeccion(); });
    paso([&] {
        m_arbol.limpiar();
        m_arbol.setCasillas(CheckBoxes);
    });
    paso([&] {
        m_sqlBase = SQL;
        if (m_sqlOriginal.isEmpty())
            m_sqlOriginal = SQL;
    });
    paso([&] {
        if (esFamilia(SQL))
            ArmarTreeVFamilias();
        else
            ArmarTreeVAutomatico();
    });
    paso([&] { gFunciones().PrepararFormulario(this, false); });
}

// The root is reset, expanded and selected before the query, so an empty or failed query still
// leaves the root selected. GetRows gives columns first, filas[column][row]. Fewer than two
// columns, or a runner that has left, builds nothing more. Once the runner leaves, the remaining
// rows are skipped.
void Lib_FrmCons3Tree::armar(QString sql, const QString &rutina,
    const std::function<void(const QString &, const QString &, const rt::Variant &)> &agregar)
{
    rt::StepRunner paso(
        [rutina](const ErrorVB &e) { return ModGlobal::ManejoError(e, {}, rt::Variant(rutina)); });
    m_arbol.reiniciar();
    TreeV->expand(m_arbol.modelo().index(0, 0));
    // Every build (the load, F5, "Nueva Busqueda") starts on the root.
    seleccionar(m_arbol.nodo(consultas::ClaveRaiz));
    DB_Dll &db = gDB();
    RecordsetPtr rs;
    ado::Rows filas;
    paso([&] { db.AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true); });
    paso([&] {
        if (rs && rs->State() == ado::adStateOpen && !(rs->Bof() && rs->Eof()))
            filas = rs->GetRows();
    });
    paso([&] {
        if (rs && rs->State() == ado::adStateOpen)
            rs->Close();
    });
    if (paso.left() || filas.size() < 2)
        return;
    const KoruVal2::Funciones &f = gFunciones();
    const std::size_t n = filas[0].size();
    for (std::size_t i = 0; i < n && !paso.left(); ++i) {
        paso([&] {
            agregar(f.ValorATexto(filas[0][i]), f.ValorATexto(filas[1][i]),
                filas.size() > 2 ? filas[2][i] : rt::Variant());
        });
    }
}

// Replaces SQL with sentenciaFamilias before building.
void Lib_FrmCons3Tree::ArmarTreeVFamilias()
{
    SQL = consultas::sentenciaFamilias();
    armar(SQL, QStringLiteral("ArmarTreeVFamilias"),
        [this](const QString &codigo, const QString &descripcion, const rt::Variant &relativo) {
            const QString clave = consultas::ClaveRaiz + codigo;
            // The computed relative is the parent only when it begins the code: a family
            // whose middle level is missing goes under its longest existing prefix.
            QString padre;
            // With code "0102" and relative "01", the parent is ClaveRaiz + "01"; with relative
            // "05", padrePorPrefijo decides.
            const QString r = relativo.isNull() ? QString() : gFunciones().ValorATexto(relativo);
            if (!r.trimmed().isEmpty() && codigo.startsWith(r.trimmed(), Qt::CaseInsensitive))
                padre = consultas::ClaveRaiz + r;
            else
                padre = m_arbol.padrePorPrefijo(clave);
            m_arbol.agregar(padre, clave, codigo + QStringLiteral(" - ") + descripcion);
        });
}

// The third column is ignored, and the parent always comes from padrePorPrefijo.
void Lib_FrmCons3Tree::ArmarTreeVAutomatico()
{
    armar(SQL, QStringLiteral("ArmarTreeVAutomatico"),
        [this](const QString &codigo, const QString &descripcion, const rt::Variant &) {
            const QString clave = consultas::ClaveRaiz + codigo;
            m_arbol.agregar(m_arbol.padrePorPrefijo(clave), clave,
                codigo + QStringLiteral(" - ") + descripcion);
        });
}

// Single selection mode leaves at most one index; null when nothing is selected.
QStandardItem *Lib_FrmCons3Tree::nodoSeleccionado() const
{
    const QModelIndexList sel = TreeV->selectionModel()->selectedIndexes();
    return sel.isEmpty() ? nullptr : m_arbol.nodoDe(sel.first());
}

// A null node is ignored, so a search miss keeps the current selection; ClearAndSelect makes the
// node current and the only one selected.
void Lib_FrmCons3Tree::seleccionar(QStandardItem *nodo)
{
    if (!nodo)
        return;
    const QModelIndex i = nodo->index();
    TreeV->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    TreeV->scrollTo(i);
}

void Lib_FrmCons3Tree::CmbSearch_Change()
{
    rt::ignoreErrors([&] { seleccionar(m_arbol.buscar(CmbSearch->currentText())); });
}

// If the statement cannot be built, nueva still holds SQL and the reload repeats it. The blocker
// keeps the clearing of the box from running CmbSearch_Change against the old tree.
void Lib_FrmCons3Tree::nuevaBusqueda()
{
    rt::StepRunner paso = rt::StepRunner::ignoring();
    QString nueva = SQL;
    paso([&] { nueva = consultas::sentenciaF5Arbol(SQL, CmbSearch->currentText()); });
    paso([&] {
        const QSignalBlocker bloqueo(CmbSearch);
        CmbSearch->setEditText(QString());
    });
    paso([&] {
        SQL = nueva;
        m_sqlBase = nueva;
    });
    paso([&] { Form_Load(); });
}

// CampoDevuelto selects the tables: for CODIGO, TA_CCOSTO is tried before MA_CUENTAS, and the
// first hit wins. The found record's CampoDevuelto column comes back as text. Any other
// CampoDevuelto has no tables and gives nullopt.
std::optional<QString> Lib_FrmCons3Tree::buscarCodigo(const QString &codigo) const
{
    struct Tabla
    {
        const char *tabla;
        const char *columna;
    };
    std::vector<Tabla> tablas;
    if (CampoDevuelto.compare(QLatin1String("IDFAMILIA"), Qt::CaseInsensitive) == 0)
        tablas = { { "@admin_V_TA_FAMILIAS", "IDFAMILIA" } };
    else if (CampoDevuelto.compare(QLatin1String("IDPOSICION"), Qt::CaseInsensitive) == 0)
        tablas = { { "MA_POSICIONES", "IDPOSICION" } };
    else if (CampoDevuelto.compare(QLatin1String("CODIGO"), Qt::CaseInsensitive) == 0)
        tablas = { { "TA_CCOSTO", "CODIGO" }, { "MA_CUENTAS", "CODIGO" } };
    DB_Dll &db = gDB();
    for (const Tabla &t : tablas) {
        RecordsetPtr rs;
        if (db.ExisteEnTabla(QLatin1String(t.tabla), codigo, QLatin1String(t.columna), &rs,
                rt::Variant(8), QString(), true))
            return gFunciones().ValorATexto(rs->value(CampoDevuelto));
    }
    return std::nullopt;
}

// With check boxes, every ticked node but the root is collected: IDFAMILIA and CODIGO append the
// trimmed code, and IDPOSICION appends only codes found in MA_POSICIONES. Without them, no
// selection gives an empty value, and a recognised field gives the looked-up value or empty. An
// unrecognised field leaves ValorDevuelto as it was.
void Lib_FrmCons3Tree::CmdAceptar_Click()
{
    rt::StepRunner paso = manejador("CmdAceptar_Click");
    auto es = [&](const char *campo) {
        return CampoDevuelto.compare(QLatin1String(campo), Qt::CaseInsensitive) == 0;
    };
    if (CheckBoxes) {
        // Accepting again after an error box starts the list afresh.
        paso([&] {
            if (!Valores)
                Valores = nuevaColeccion();
            Valores->clear();
        });
        for (QStandardItem *n : m_arbol.nodos()) {
            if (paso.left())
                return;
            // The root is no row: ticking it ticks every row below it.
            if (n->checkState() != Qt::Checked
                || consultas::ArbolConsulta::claveDe(n) == consultas::ClaveRaiz)
                continue;
            const QString codigo = consultas::ArbolConsulta::codigoDe(n);
            paso([&] {
                if (es("IDFAMILIA") || es("CODIGO")) {
                    Valores->append(codigo.trimmed());
                } else if (es("IDPOSICION")) {
                    if (const std::optional<QString> v = buscarCodigo(codigo))
                        Valores->append(*v);
                }
            });
        }
    } else {
        // Nothing selected returns nothing, as the list does.
        QStandardItem *n = nodoSeleccionado();
        paso([&] {
            if (!n)
                ValorDevuelto = rt::Variant(QString());
            else if (es("IDFAMILIA") || es("IDPOSICION") || es("CODIGO"))
                ValorDevuelto = rt::Variant(
                    buscarCodigo(consultas::ArbolConsulta::codigoDe(n)).value_or(QString()));
        });
    }
    // The dialog stays open after an error so the operator can try again.
    if (paso.left())
        return;
    hide();
}

void Lib_FrmCons3Tree::CmdCancelar_Click()
{
    ValorDevuelto = rt::Variant(QString());
    CmpsDevueltos.reset();
    Valores.reset();
    hide();
}

void Lib_FrmCons3Tree::CmdNueva_Click()
{
    // Rebuilds the tree from the current statement, F5 conditions included; the check-box
    // switch, Valores and the search box stay as they are.
    rt::ignoreErrors([&] {
        if (esFamilia(m_sqlOriginal))
            ArmarTreeVFamilias();
        else
            ArmarTreeVAutomatico();
    });
}

// Errors while emptying the tree are shown in a box instead of propagating.
void Lib_FrmCons3Tree::Form_Unload()
{
    try {
        m_arbol.limpiar();
    } catch (const ErrorVB &e) {
        ui::MsgBox(e.description, ui::Critical, QStringLiteral("Aviso al Operador"));
    }
}

// Only key presses are handled here. Code 13 accepts from the tree or the box; the other codes act
// only from the search box.
bool Lib_FrmCons3Tree::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() != QEvent::KeyPress)
        return QDialog::eventFilter(objeto, evento);
    const consultas::Tecla t = consultas::codigoTecla(*static_cast<QKeyEvent *>(evento));
    if (t.codigo == 13) {
        CmdAceptar_Click();
        return true;
    }
    if (objeto != CmbSearch && objeto != CmbSearch->lineEdit())
        return false;
    switch (t.codigo) {
    case 116:
        nuevaBusqueda();
        return true;
    case 40:
    case 38:
    case 34:
    case 33:
        TreeV->setFocus();
        return true;
    default:
        return false;
    }
}

// Loads before the base show so the tree is filled when it appears, then gives the search box the
// focus.
void Lib_FrmCons3Tree::showEvent(QShowEvent *evento)
{
    if (!m_cargado)
        Form_Load();
    QDialog::showEvent(evento);
    CmbSearch->setFocus();
}
