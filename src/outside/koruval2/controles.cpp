/*
 * Filters keys of data-entry widgets and moves the focus on Enter, and finds a control by its
 * "DataField" dynamic property. TeclaAbajo and TeclaPresionada take the key code by reference and
 * rewrite it in place, so the caller's event handler sees 0 for a key they consume.
 */
#include "outside/koruval2/controles.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace KoruVal2 {

bool Controles::tieneCampo(const QObject *control, const QString &nombre)
{
    if (!control)
        return false;
    // A widget without the property gives an invalid QVariant and never matches, not even an empty
    // `nombre`.
    const QVariant campo = control->property("DataField");
    return campo.isValid() && campo.toString().compare(nombre, Qt::CaseInsensitive) == 0;
}

int Controles::IndiceCampo(const QString &nombre, const QList<QWidget *> &controles) const
{
    for (qsizetype i = 0; i < controles.size(); ++i)
        if (tieneCampo(controles[i], nombre))
            return int(i);
    return -1;
}

void Controles::TeclaAbajo(int &codigoTecla) const
{
    TeclaAbajo(codigoTecla, QApplication::focusWidget());
}

void Controles::TeclaAbajo(int &codigoTecla, QWidget *control) const
{
    if (codigoTecla != 13)
        return;
    // Enter is consumed even when there is no control to move from.
    codigoTecla = 0;
    QWidget *actual = control;
    if (!actual)
        return;
    QWidget *ventana = actual->window();
    // Walks the focus chain once around, stopping when it is back at `actual`; widgets of other
    // windows and widgets that hand their focus to a proxy are skipped, and the first enabled,
    // visible widget that accepts Tab focus gets it.
    for (QWidget *w = actual->nextInFocusChain(); w && w != actual; w = w->nextInFocusChain()) {
        if (w->window() != ventana || w->focusProxy())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void Controles::TeclaPresionada(QWidget *control, int &teclaAscii) const
{
    const bool esFecha = control
        && control->property("Tag").toString().trimmed().compare(
               QLatin1String("FECHA"), Qt::CaseInsensitive)
            == 0;
    if (!esFecha) {
        if (teclaAscii == 13)
            teclaAscii = 0;
        return;
    }
    if (teclaAscii == '-' || teclaAscii == '.')
        teclaAscii = '/';
    // Codes 0 to 31 pass, so backspace (8) and Enter (13) still reach a date box; a negative code
    // is dropped.
    const bool pasa = (teclaAscii >= '0' && teclaAscii <= '9') || teclaAscii == '/'
        || (teclaAscii >= 0 && teclaAscii < 32);
    if (!pasa)
        teclaAscii = 0;
}

} // namespace KoruVal2
