// TrelvonRep2021.TBarRep: the report tool bar of the program's windows. This is the part that
// the appearance routines use: the bar style StyleBar, reached by name through the property
// system (QObject::setProperty("StyleBar", ...)), so any tool bar with that property takes it.
#pragma once

#include <QToolBar>

namespace TrelvonRep2021 {

class TBarRep : public QToolBar
{
    Q_OBJECT
    Q_PROPERTY(int StyleBar READ StyleBar WRITE setStyleBar)

public:
    explicit TBarRep(QWidget *parent = nullptr);

    // Bar style: 0 draws the buttons raised, any other value flat (raised only under the
    // mouse). New bars are flat (1).
    int StyleBar() const { return m_styleBar; }
    void setStyleBar(int value);

protected:
    void actionEvent(QActionEvent *event) override;

private:
    void aplicarEstilo();

    int m_styleBar = 1;
};

} // namespace TrelvonRep2021
