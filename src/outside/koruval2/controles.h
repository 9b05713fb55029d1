// KoruVal2.Controles: Enter navigation and key filtering of data-entry fields, and finding a
// member of a control array by its DataField.
#pragma once

#include <QList>
#include <QString>

class QObject;
class QWidget;

namespace KoruVal2 {

class Controles
{
public:
    // Index of the first member whose dynamic property "DataField" equals `nombre` without
    // regard to case; -1 when none.
    int IndiceCampo(const QString &nombre, const QList<QWidget *> &controles) const;
    template<typename Contenedor>
    int IndiceCampo(const QString &nombre, const Contenedor &controles) const
    {
        int i = 0;
        for (const auto *c : controles) {
            if (tieneCampo(c, nombre))
                return i;
            ++i;
        }
        return -1;
    }

    // KeyDown filter: Enter (13) moves the focus from the application's focus widget to the
    // next control in tab order and sets the key code to 0; other keys pass unchanged.
    void TeclaAbajo(int &codigoTecla) const;
    // The same from `control`, the control whose key it is: also right when its window is not
    // active yet (just after a modal dialog closed), when the application has no focus widget.
    void TeclaAbajo(int &codigoTecla, QWidget *control) const;

    // KeyPress filter. A box whose "Tag" property is "FECHA" takes digits and "/" ("-" and "."
    // become "/") and control characters such as backspace; anything else becomes 0. Any other
    // control: Enter (13) becomes 0 (no beep), everything else passes.
    void TeclaPresionada(QWidget *control, int &teclaAscii) const;

private:
    static bool tieneCampo(const QObject *control, const QString &nombre);
};

} // namespace KoruVal2
