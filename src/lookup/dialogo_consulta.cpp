/*
 * Base dialog for the lookups. It builds the shared widgets: a root layout, editable search
 * combos, a read-only single-row table and fixed-size buttons. The designed twips are converted to
 * pixels at the screen's logical DPI. Escape and the window's close button both go to
 * CmdCancelar_Click.
 */
#include "lookup/dialogo_consulta.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Twips of the designed buttons.
constexpr int AltoBoton = 375;
// At 96 logical DPI, 1695 twips are 113 pixels and 375 twips are 25.
constexpr int AnchoBoton = 1695;

} // namespace

DialogoConsulta::DialogoConsulta(const QString &nombre, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(nombre);
    setWindowTitle(QStringLiteral("Consulta..."));
    // A tool window with only a title and a close button.
    setWindowFlags(
        Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
}

void DialogoConsulta::reject()
{
    // Escape ends up here instead of in QDialog's own reject, so CmdCancelar_Click decides how the
    // dialog ends.
    CmdCancelar_Click();
}

void DialogoConsulta::closeEvent(QCloseEvent *evento)
{
    CmdCancelar_Click();
    // Ignoring the event stops the close itself from hiding the dialog; any closing is left to
    // CmdCancelar_Click.
    evento->ignore();
}

int DialogoConsulta::twipsAPixeles(double twips) const
{
    // There are 1440 twips per inch, so 1440 twips at 120 DPI give 120 pixels.
    return qRound(twips * logicalDpiX() / 1440.0);
}

double DialogoConsulta::pixelesATwips(int pixeles) const
{
    return pixeles * 1440.0 / logicalDpiX();
}

QVBoxLayout *DialogoConsulta::nuevoLayoutRaiz()
{
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(6, 6, 6, 6);
    raiz->setSpacing(4);
    return raiz;
}

QComboBox *DialogoConsulta::nuevaCajaBusqueda(QWidget *padre, int i)
{
    auto *c = new QComboBox(padre);
    c->setObjectName(QStringLiteral("CmbSearch_%1").arg(i));
    c->setEditable(true);
    // Typed text never becomes a new item of the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    // The dialog's eventFilter receives the edit box's events before the box does.
    c->lineEdit()->installEventFilter(this);
    return c;
}

QTableView *DialogoConsulta::nuevaLista(QAbstractItemModel *modelo)
{
    auto *lista = new QTableView(this);
    lista->setObjectName(QStringLiteral("ListView1"));
    lista->setModel(modelo);
    lista->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista->setSelectionMode(QAbstractItemView::SingleSelection);
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setShowGrid(false);
    lista->setAlternatingRowColors(true);
    lista->setWordWrap(false);
    lista->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    lista->verticalHeader()->hide();
    lista->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *h = lista->horizontalHeader();
    h->setHighlightSections(false);
    h->setSectionsClickable(true);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setStretchLastSection(false);
    lista->installEventFilter(this);
    return lista;
}

void DialogoConsulta::seguirEncabezados(
    QTableView *lista, std::function<void(int)> clic, std::function<void()> ubicar)
{
    QHeaderView *h = lista->horizontalHeader();
    // Header sections count from zero and clic gets them from one, so the first column arrives as
    // 1.
    connect(h, &QHeaderView::sectionClicked, this, [clic](int i) { clic(i + 1); });
    // ubicar runs after each resize, header geometry change and horizontal scroll.
    connect(h, &QHeaderView::sectionResized, this, ubicar);
    connect(h, &QHeaderView::geometriesChanged, this, ubicar);
    connect(lista->horizontalScrollBar(), &QScrollBar::valueChanged, this, ubicar);
}

QPushButton *DialogoConsulta::nuevoBoton(const QString &texto, const QString &nombre)
{
    auto *b = new QPushButton(texto, this);
    b->setObjectName(nombre);
    b->setFixedSize(twipsAPixeles(AnchoBoton), twipsAPixeles(AltoBoton));
    // No button becomes default just by taking focus; filaBotones makes aceptar the dialog's
    // default button.
    b->setAutoDefault(false);
    return b;
}

QHBoxLayout *DialogoConsulta::filaBotones(
    QPushButton *aceptar, QPushButton *cancelar, QPushButton *nueva)
{
    aceptar->setDefault(true);
    auto *abajo = new QHBoxLayout;
    abajo->addWidget(aceptar);
    // The stretches put accept on the left, cancel in the middle and the new-lookup button on the
    // right.
    abajo->addStretch(1);
    abajo->addWidget(cancelar);
    abajo->addStretch(1);
    abajo->addWidget(nueva);
    return abajo;
}
