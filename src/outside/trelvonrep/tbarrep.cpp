/*
 * Builds the report tool bar: five actions with icons drawn in code, plus two maps, one from
 * action word to action and one from virtual-key number to word. A click and ProcesarTecla both
 * end in the Accion signal. The flat or raised look is applied again to the buttons whenever an
 * action is added or StyleBar changes. codigoTecla turns Qt key codes into the virtual-key numbers
 * the key map uses.
 */
#include "outside/trelvonrep/tbarrep.h"

#include <QAction>
#include <QActionEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>

namespace TrelvonRep2021 {

namespace {

enum class Icono { Pantalla, Impresora, Correo, Consulta, Salir };

// The bar's icons, drawn in 32 x 32 (monitor, printer, envelope, magnifier, exit).
QIcon dibujar(Icono icono)
{
    // Icons are drawn at 32 x 32 on a transparent pixmap; the bar shows them at 24 x 24, so QIcon
    // scales them down.
    QPixmap px(32, 32);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tinta(0x33, 0x3d, 0x4f);
    const QColor azul(0x3a, 0x78, 0xc8);
    p.setPen(QPen(tinta, 2));
    switch (icono) {
    case Icono::Pantalla:
        p.setBrush(azul.lighter(150));
        p.drawRoundedRect(QRectF(3, 4, 26, 18), 2, 2);
        p.drawLine(QPointF(16, 22), QPointF(16, 27));
        p.drawLine(QPointF(10, 28), QPointF(22, 28));
        break;
    case Icono::Impresora:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 3, 14, 9));
        p.setBrush(QColor(0x9a, 0xa4, 0xb1));
        p.drawRoundedRect(QRectF(3, 11, 26, 12), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 19, 14, 10));
        p.drawLine(QPointF(12, 23), QPointF(20, 23));
        p.drawLine(QPointF(12, 26), QPointF(20, 26));
        break;
    case Icono::Correo:
        p.setBrush(QColor(0xf4, 0xe7, 0xb8));
        p.drawRect(QRectF(3, 7, 26, 18));
        p.drawPolyline(QPolygonF({ QPointF(3, 7), QPointF(16, 18), QPointF(29, 7) }));
        break;
    case Icono::Consulta:
        p.setBrush(azul.lighter(170));
        p.drawEllipse(QRectF(4, 4, 16, 16));
        p.setPen(QPen(tinta, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(18, 18), QPointF(27, 27));
        break;
    case Icono::Salir:
        p.setPen(QPen(QColor(0xb0, 0x2a, 0x2a), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
        break;
    }
    // The painter is ended before the pixmap is wrapped in the icon.
    p.end();
    return QIcon(px);
}

} // namespace

TBarRep::TBarRep(QWidget *parent)
    : QToolBar(parent)
{
    // The order of the agregar calls is the left-to-right order of the buttons.
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(24, 24));
    agregar(QStringLiteral("PANTALLA"), QStringLiteral("Pantalla"),
        QStringLiteral("Vista previa en pantalla (F5)"), int(Icono::Pantalla), Teclas::F5);
    agregar(QStringLiteral("IMPRESORA"), QStringLiteral("Impresora"),
        QStringLiteral("Imprimir (F6)"), int(Icono::Impresora), Teclas::F6);
    agregar(QStringLiteral("MENSAJE"), QStringLiteral("E-Mail"),
        QStringLiteral("Enviar por e-mail (F7)"), int(Icono::Correo), Teclas::F7);
    addSeparator();
    agregar(QStringLiteral("CONSULTAR"), QStringLiteral("Consultar"),
        QStringLiteral("Consultar el campo (F2 o botón derecho)"), int(Icono::Consulta),
        Teclas::F2);
    // This expanding, transparent spacer pushes the exit button to the far end of the bar.
    auto *relleno = new QWidget(this);
    relleno->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    relleno->setStyleSheet(QStringLiteral("background: transparent;"));
    addWidget(relleno);
    // Key 0 means no key, so CERRAR is left out of m_teclas and ProcesarTecla never raises it.
    agregar(QStringLiteral("CERRAR"), QStringLiteral("Salir"), QStringLiteral("Cerrar"),
        int(Icono::Salir), 0);
}

void TBarRep::agregar(
    const QString &palabra, const QString &texto, const QString &ayuda, int icono, int tecla)
{
    QAction *a = addAction(dibujar(Icono(icono)), texto);
    // Object names are "acc" plus the label, e.g. "accE-Mail".
    a->setObjectName(QStringLiteral("acc") + texto);
    a->setToolTip(ayuda);
    // The word is captured by value, so each button emits its own word.
    connect(a, &QAction::triggered, this, [this, palabra] { emit Accion(palabra); });
    m_acciones.insert(palabra, a);
    if (tecla)
        m_teclas.insert(tecla, palabra);
}

void TBarRep::setStyleBar(int value)
{
    m_styleBar = value;
    aplicarEstilo();
}

bool TBarRep::HabilitaConsulta() const
{
    // The constructor always adds CONSULTAR, so this lookup never yields a null action.
    return m_acciones.value(QStringLiteral("CONSULTAR"))->isEnabled();
}

void TBarRep::setHabilitaConsulta(bool value)
{
    m_acciones.value(QStringLiteral("CONSULTAR"))->setEnabled(value);
}

bool TBarRep::ProcesarTecla(int KeyCode)
{
    const QString palabra = m_teclas.value(KeyCode);
    // An unmapped key gives an empty word and returns false. A mapped key whose action is disabled
    // also returns false, e.g. F2 (113) while HabilitaConsulta is off.
    if (palabra.isEmpty() || !m_acciones.value(palabra)->isEnabled())
        return false;
    emit Accion(palabra);
    return true;
}

void TBarRep::actionEvent(QActionEvent *event)
{
    // The base handler creates the button for the new action, so the style is applied after that
    // call; this is how the constructor's buttons get their look.
    QToolBar::actionEvent(event);
    if (event->type() == QEvent::ActionAdded)
        aplicarEstilo();
}

void TBarRep::aplicarEstilo()
{
    const bool plano = m_styleBar != 0;
    // Only the bar's own buttons are styled; Qt's overflow button keeps its look.
    for (QToolButton *b : findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (b->objectName() == QLatin1String("qt_toolbar_ext_button"))
            continue;
        b->setAutoRaise(plano);
    }
}

int codigoTecla(int qtKey)
{
    // Qt's F1 to F24 codes are consecutive, so F5 maps to 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return Teclas::F1 + (qtKey - Qt::Key_F1);
    // Qt's codes for A-Z and 0-9 equal their ASCII codes, which the virtual-key numbers share
    // (Key_A is 65), so they pass through unchanged.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    switch (qtKey) {
    case Qt::Key_Return:
    // Return and the keypad Enter both give 13.
    case Qt::Key_Enter:
        return Teclas::Enter;
    case Qt::Key_Escape:
        return Teclas::Escape;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Delete:
        return 46;
    default:
        // Any other key gives 0, and 0 is never in m_teclas, so ProcesarTecla ignores it.
        return 0;
    }
}

} // namespace TrelvonRep2021
