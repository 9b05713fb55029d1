/*
 * Builds the main window from twelve range boxes in titled frames, two report-type options and the
 * report tool bar, then routes the tool bar's actions and the boxes' events. construir creates the
 * widgets, their layout and the tab order. Form_Load runs the start-up and restores the kept
 * layout. Closing the window and the Cerrar action both go through Form_Unload, which saves the
 * layout and ends the program. The window filters every box's events and maps each to a handler by
 * the box's index in txtFields. CampoActual records which box a lookup acts on, and printing reads
 * the boxes by their DataField through campo().
 */
#include "report/frm_terlamo.h"

#include "core/apariencia.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/inicio.h"
#include "outside/koruval2/koruval2.h"
#include "outside/trelvonrep/tbarrep.h"
#include "platform/runtime/program_end.h"
#include "platform/runtime/step_runner.h"
#include "platform/skin/skin_framework.h"
#include "report/terlamo_reporte.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The range boxes by index: DataField, MaxLength, Tag (lookup table; empty: none).
struct Caja
{
    const char *dataField;
    int maxLength;
    const char *tag;
};

// The position in this table is the box's index in txtFields and in its object name. Entries 10
// and 11 hold the family pair with "hasta" first, so the frame and the tab order put index 11
// before 10.
const Caja kCajas[12] = {
    { "codigo_desde", 25, "V_MA_ARTICULOS" }, // 0
    { "codigo_Hasta", 25, "V_MA_ARTICULOS" }, // 1
    { "rubros_desde", 4, "V_TA_RUBROS" }, // 2
    { "rubros_Hasta", 4, "V_TA_RUBROS" }, // 3
    { "prov_desde", 15, "VT_PROVEEDORES" }, // 4
    { "prov_Hasta", 15, "VT_PROVEEDORES" }, // 5
    { "TIPO_desde", 4, "V_TA_TIPOARTICULO" }, // 6
    { "TIPO_hasta", 4, "V_TA_TIPOARTICULO" }, // 7
    { "Descripcion_desde", 50, "" }, // 8
    { "Descripcion_Hasta", 50, "" }, // 9
    { "Familia_hasta", 15, "V_TA_FAMILIAS" }, // 10
    { "Familia_desde", 15, "V_TA_FAMILIAS" }, // 11
};

// Tab order: the window's reading order, the left column (code, suppliers) and then the right
// one (rubro, type, family, descriptions), "Desde" before "Hasta" (the family pair has the
// higher index on the left).
const int kOrdenTab[12] = { 0, 1, 4, 5, 2, 3, 6, 7, 11, 10, 8, 9 };

// A colour number of the platform (red in the lowest byte) as a QColor.
QColor colorDe(std::int32_t c)
{
    // Example: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF; the highest byte is dropped.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The box's colours over whatever skin the window has.
void colorear(QLineEdit *caja, const QColor &fondo, const QColor &letra)
{
    // A style sheet set on the box itself overrides the skin for that box only;
    // txtFields_LostFocus sets it back to white on black.
    caja->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; }").arg(fondo.name(), letra.name()));
}

QLabel *etiqueta(const QString &texto, QWidget *parent)
{
    auto *l = new QLabel(texto, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

FrmTerlamo::FrmTerlamo(QWidget *parent)
    : QWidget(parent,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmTerlamo"));
    setWindowTitle(QStringLiteral("Terlamo"));
    construir();
}

void FrmTerlamo::construir()
{
    SkinFramework1 = new skin::SkinFramework(this);
    SkinFramework1->setObjectName(QStringLiteral("SkinFramework1"));
    TBarRep1 = new TrelvonRep2021::TBarRep(this);
    TBarRep1->setObjectName(QStringLiteral("TBarRep1"));
    // Accion is the single entry point for the print, close and lookup commands of the tool bar.
    connect(TBarRep1, &TrelvonRep2021::TBarRep::Accion, this, &FrmTerlamo::TBarRep1_Accion);

    for (int i = 0; i < 12; ++i) {
        auto *caja = new QLineEdit(this);
        caja->setObjectName(QStringLiteral("txtFields_%1").arg(i));
        // DataField and Tag are kept as dynamic properties: campo() finds boxes by DataField
        // through IndiceCampo, while the lookup and GotFocus read Tag.
        caja->setProperty("DataField", QString::fromLatin1(kCajas[i].dataField));
        caja->setProperty("Tag", QString::fromLatin1(kCajas[i].tag));
        caja->setMaxLength(kCajas[i].maxLength);
        caja->setContextMenuPolicy(Qt::NoContextMenu);
        // The window filters each box's events and takes the box's position in txtFields as its
        // index, so the boxes must be appended in kCajas order.
        caja->installEventFilter(this);
        txtFields.append(caja);
    }
    auto *tipo = new QGroupBox(QStringLiteral("Tipo Reporte"), this);
    OptTipoReporte = { new QRadioButton(QStringLiteral("Por Insumos"), tipo),
        new QRadioButton(QStringLiteral("Por Artículos"), tipo) };
    OptTipoReporte[0]->setObjectName(QStringLiteral("OptTipoReporte_0"));
    OptTipoReporte[1]->setObjectName(QStringLiteral("OptTipoReporte_1"));
    OptTipoReporte[0]->setChecked(true);
    // The report type (top left) comes first in the reading order; the window opens in the
    // first range box.
    setTabOrder(OptTipoReporte[0], OptTipoReporte[1]);
    setTabOrder(OptTipoReporte[1], txtFields[kOrdenTab[0]]);
    // Chains the twelve boxes in kOrdenTab order, continuing from the second option button.
    for (int i = 1; i < 12; ++i)
        setTabOrder(txtFields[kOrdenTab[i - 1]], txtFields[kOrdenTab[i]]);
    txtFields[kOrdenTab[0]]->setFocus();
    auto *tipoLayout = new QHBoxLayout(tipo);
    tipoLayout->addWidget(OptTipoReporte[0]);
    tipoLayout->addWidget(OptTipoReporte[1]);
    tipoLayout->addStretch();
    // Skins paint every widget's background; the option buttons keep a readable indicator.
    tipo->setStyleSheet(QStringLiteral(
        "QRadioButton { background: transparent; }"
        "QRadioButton::indicator { width: 11px; height: 11px; border: 1px solid #5f5f5f;"
        " border-radius: 6px; background: #ffffff; }"
        "QRadioButton::indicator:checked { background: qradialgradient(cx:0.5, cy:0.5,"
        " radius:0.5, fx:0.5, fy:0.5, stop:0 #1f4f99, stop:0.55 #1f4f99, stop:0.65 #ffffff,"
        " stop:1 #ffffff); }"));

    // A frame with "Desde"/"Hasta" pairs, one pair a line (or the two boxes one above the other).
    auto marco
        = [this](const QString &titulo, const QList<std::pair<QString, int>> &cajas, int porLinea) {
              auto *g = new QGroupBox(titulo, this);
              auto *grid = new QGridLayout(g);
              grid->setHorizontalSpacing(6);
              grid->setVerticalSpacing(4);
              for (int k = 0; k < cajas.size(); ++k) {
                  // Example with porLinea 2: k = 3 goes to row 1, label in column 2 and box in
                  // column 3. With porLinea 1 the pairs stack in columns 0 and 1.
                  const int fila = k / porLinea, col = (k % porLinea) * 2;
                  QLabel *l = etiqueta(cajas[k].first, g);
                  l->setBuddy(txtFields[cajas[k].second]);
                  grid->addWidget(l, fila, col);
                  grid->addWidget(txtFields[cajas[k].second], fila, col + 1);
              }
              return g;
          };
    const QString desde = QStringLiteral("Desde:"), hasta = QStringLiteral("Hasta:");
    QGroupBox *codigo = marco(QStringLiteral("Co&digo"), { { desde, 0 }, { hasta, 1 } }, 2);
    QGroupBox *prov = marco(QStringLiteral("Proveedo&res"), { { desde, 4 }, { hasta, 5 } }, 2);
    QGroupBox *desc = marco(QStringLiteral("Descripcio&nes"), { { desde, 8 }, { hasta, 9 } }, 1);
    QGroupBox *otros = marco(QString(),
        { { QStringLiteral("Rubro Desde:"), 2 }, { hasta, 3 },
            { QStringLiteral("Marca/Tipo  Desde:"), 6 }, { hasta, 7 },
            { QStringLiteral("Familia  Desde:"), 11 }, { hasta, 10 } },
        2);
    // The widths follow the field lengths: the 4-character boxes are the narrowest and the
    // 50-character descriptions the widest.
    for (int i : { 2, 3, 6, 7 })
        txtFields[i]->setFixedWidth(64);
    for (int i : { 4, 5, 10, 11 })
        txtFields[i]->setFixedWidth(120);
    for (int i : { 0, 1 })
        txtFields[i]->setFixedWidth(150);
    for (int i : { 8, 9 })
        txtFields[i]->setMinimumWidth(300);

    auto *cuerpo = new QGridLayout;
    cuerpo->setContentsMargins(8, 6, 8, 8);
    cuerpo->setSpacing(6);
    auto *izquierda = new QVBoxLayout;
    izquierda->addWidget(tipo);
    izquierda->addWidget(codigo);
    izquierda->addWidget(prov);
    izquierda->addStretch();
    auto *derecha = new QVBoxLayout;
    derecha->addWidget(otros);
    derecha->addWidget(desc);
    derecha->addStretch();
    cuerpo->addLayout(izquierda, 0, 0);
    cuerpo->addLayout(derecha, 0, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TBarRep1);
    layout->addLayout(cuerpo);
    // SetFixedSize makes the window take exactly the layout's size, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void FrmTerlamo::Form_Load()
{
    ModGlobal::InicioSistema(false, QString(), QString(), 3);
    ModGlobal::AplicarSkin(this);
    ModGlobal::AplicarIconoYBarras(this);
    TBarRep1->setHabilitaConsulta(false);
    // Centred at its laid-out size (a window not shown yet has Qt's default size); a layout
    // kept from an earlier run replaces it.
    layout()->activate();
    if (QScreen *s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    gFunciones().RestaurarFormulario(this, QString());
}

void FrmTerlamo::Form_Unload()
{
    // closeEvent and the Cerrar action both lead here, and hiding or ending the program can
    // deliver another close, so the flag makes the save and the end happen only once.
    if (m_descargado)
        return;
    m_descargado = true;
    rt::StepRunner paso = rt::StepRunner::ignoring();
    paso([&] { gFunciones().GuardarFormulario(this, QString()); });
    paso([&] { hide(); });
    rt::endProgram(0);
}

void FrmTerlamo::closeEvent(QCloseEvent *event)
{
    // The close is accepted first; Form_Unload then ends the program.
    event->accept();
    Form_Unload();
}

template<class F> void FrmTerlamo::atrapar(const char *rutina, F &&f)
{
    try {
        f();
    } catch (const ErrorVB &e) {
        // The error goes to the shared handler with the routine's name. The rest of f is skipped
        // and the caller carries on.
        ModGlobal::ManejoError(e, rt::Variant(16), rt::Variant(QString::fromLatin1(rutina)));
    }
}

void FrmTerlamo::TBarRep1_Accion(const QString &accion)
{
    const terlamo::Accion a = terlamo::accionDe(accion);
    switch (a) {
    case terlamo::Accion::Mensaje:
    case terlamo::Accion::Pantalla:
    case terlamo::Accion::Impresora:
        // The destination is prepared before printing; an ErrorVB from either step is reported
        // under "ImprimirReporte".
        atrapar("ImprimirReporte", [&] {
            terlamo::prepararDestino(a);
            ImprimirReporte();
        });
        break;
    case terlamo::Accion::Cerrar:
        Form_Unload();
        break;
    case terlamo::Accion::Consultar:
        ConsultarCampo();
        break;
    case terlamo::Accion::Ninguna:
        break;
    }
}

QLineEdit *FrmTerlamo::campo(const QString &dataField) const
{
    // A negative index means no box has that DataField.
    const int i = gControles().IndiceCampo(dataField, txtFields);
    return i < 0 ? nullptr : txtFields[i];
}

void FrmTerlamo::ImprimirReporte()
{
    terlamo::imprimirReporte(
        OptTipoReporte[0]->isChecked(),
        [this](const QString &dataField) {
            QLineEdit *c = campo(dataField);
            return c ? c->text() : QString();
        },
        windowTitle());
}

void FrmTerlamo::ConsultarCampo()
{
    atrapar("ConsultarCampo", [&] {
        // value() gives nullptr for an out-of-range CampoActual, and then the lookup does nothing.
        QLineEdit *caja = txtFields.value(CampoActual);
        if (!caja)
            return;
        const std::optional<QString> r
            = terlamo::consultarCampo(caja->property("Tag").toString(), caja->text());
        // An empty optional leaves the box unchanged.
        if (!r)
            return;
        caja->setText(*r);
        caja->setFocus();
        // The chosen value is confirmed by feeding an Enter through the same key path as typing,
        // so TeclaAbajo and the tool bar handle it as if the user had pressed Enter.
        txtFields_KeyDown(CampoActual, TrelvonRep2021::Teclas::Enter);
    });
}

void FrmTerlamo::txtFields_GotFocus(int Index)
{
    CampoActual = std::int16_t(Index);
    // The lookup button is enabled only for boxes with a lookup table in Tag; boxes 8 and 9 have
    // none.
    TBarRep1->setHabilitaConsulta(
        !txtFields[Index]->property("Tag").toString().trimmed().isEmpty());
    colorear(txtFields[Index], colorDe(ModGlobal::gColorFondo), colorDe(ModGlobal::gColorLetra));
}

void FrmTerlamo::txtFields_LostFocus(int Index)
{
    colorear(txtFields[Index], Qt::white, Qt::black);
}

int FrmTerlamo::txtFields_KeyDown(int Index, int KeyCode)
{
    atrapar("txtFields_KeyDown", [&] {
        // KeyCode is captured by reference, so a key the tool bar consumes returns 0 and
        // eventFilter swallows it. If an ErrorVB is thrown, the original code comes back.
        gControles().TeclaAbajo(KeyCode, txtFields[Index]);
        if (TBarRep1->ProcesarTecla(KeyCode))
            KeyCode = 0;
    });
    return KeyCode;
}

void FrmTerlamo::keyPressEvent(QKeyEvent *event)
{
    // Key preview: the tool bar's keys work wherever the focus is (the range boxes hand their
    // keys over themselves; what they leave reaches the window, which finds nothing to do).
    const int codigo = TrelvonRep2021::codigoTecla(event->key());
    bool hecha = false;
    if (codigo != 0)
        atrapar("Form_KeyDown", [&] { hecha = TBarRep1->ProcesarTecla(codigo); });
    if (!hecha)
        QWidget::keyPressEvent(event);
}

bool FrmTerlamo::eventFilter(QObject *watched, QEvent *event)
{
    // qobject_cast yields nullptr for any object that is not a line edit, and indexOf then gives
    // -1, so the event passes to the base filter.
    const int i = txtFields.indexOf(qobject_cast<QLineEdit *>(watched));
    if (i < 0)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        txtFields_GotFocus(i);
        break;
    case QEvent::FocusOut:
        txtFields_LostFocus(i);
        break;
    case QEvent::MouseButtonPress: {
        // A click records the box even when the focus does not change, so a right-click lookup
        // acts on the clicked box. Returning true keeps the right press from reaching the box.
        CampoActual = std::int16_t(i);
        if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            ConsultarCampo();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(event);
        const int codigo = TrelvonRep2021::codigoTecla(k->key());
        if (codigo != 0 && txtFields_KeyDown(i, codigo) == 0)
            return true;
        const QString texto = k->text();
        // Only a single Latin-1 character is offered to TeclaPresionada; any other text reaches
        // the box untouched.
        if (texto.size() != 1 || texto.at(0).unicode() > 255)
            break;
        int ascii = texto.at(0).unicode();
        const int original = ascii;
        atrapar("txtFields_KeyPress", [&] { gControles().TeclaPresionada(txtFields[i], ascii); });
        // An unchanged character is typed by the box as usual. A changed non-zero one is inserted
        // in place of the original (for example 'a' changed to 'A' inserts 'A'), and 0 discards
        // the key. In both changed cases returning true blocks the original key.
        if (ascii == original)
            break;
        if (ascii > 0)
            txtFields[i]->insert(QString(QChar(ascii)));
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
