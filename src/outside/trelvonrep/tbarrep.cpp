#include "outside/trelvonrep/tbarrep.h"

#include <QActionEvent>
#include <QToolButton>

namespace TrelvonRep2021 {

TBarRep::TBarRep(QWidget *parent)
    : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
}

void TBarRep::setStyleBar(int value)
{
    m_styleBar = value;
    aplicarEstilo();
}

void TBarRep::actionEvent(QActionEvent *event)
{
    QToolBar::actionEvent(event);
    if (event->type() == QEvent::ActionAdded)
        aplicarEstilo();
}

void TBarRep::aplicarEstilo()
{
    const bool plano = m_styleBar != 0;
    for (QToolButton *b : findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (b->objectName() == QLatin1String("qt_toolbar_ext_button"))
            continue;
        b->setAutoRaise(plano);
    }
}

} // namespace TrelvonRep2021
