/*
 * Turns a Qt key event into the numeric code and modifier sum listed in teclas.h, plus the typed
 * character when there is one.
 */
#include "lookup/teclas.h"

#include <QKeyEvent>

namespace consultas {

Tecla codigoTecla(const QKeyEvent &e)
{
    Tecla t;
    const Qt::KeyboardModifiers m = e.modifiers();
    if (m & Qt::ShiftModifier)
        t.shift += 1;
    if (m & Qt::ControlModifier)
        t.shift += 2;
    if (m & Qt::AltModifier)
        t.shift += 4;
    const int k = e.key();
    // Keypad digits take codes 96-105 in place of the digit's own code, and they type no text.
    const bool teclado = m & Qt::KeypadModifier;
    switch (k) {
    case Qt::Key_Backspace:
        t.codigo = 8;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        t.codigo = 13;
        break;
    case Qt::Key_Space:
        t.codigo = 32;
        break;
    case Qt::Key_PageUp:
        t.codigo = 33;
        break;
    case Qt::Key_PageDown:
        t.codigo = 34;
        break;
    case Qt::Key_Up:
        t.codigo = 38;
        break;
    case Qt::Key_Down:
        t.codigo = 40;
        break;
    case Qt::Key_Insert:
        t.codigo = 45;
        break;
    case Qt::Key_Delete:
        t.codigo = 46;
        break;
    default:
        // F1-F12 map to 112-123; Qt's values for 0-9 and A-Z already equal the codes used here, so
        // Shift+Ctrl+A gives codigo 65 with shift 3, and any other key keeps 0.
        if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
            t.codigo = 112 + (k - Qt::Key_F1);
        else if (k >= Qt::Key_0 && k <= Qt::Key_9)
            t.codigo = teclado ? 96 + (k - Qt::Key_0) : k;
        else if (k >= Qt::Key_A && k <= Qt::Key_Z)
            t.codigo = k;
        break;
    }
    const bool funcion = k >= Qt::Key_F1 && k <= Qt::Key_F35;
    // Function keys, keypad keys, Backspace and Enter give no text; otherwise only a single
    // printable character is kept.
    if (!funcion && !teclado && t.codigo != 8 && t.codigo != 13) {
        const QString texto = e.text();
        if (texto.size() == 1 && texto.at(0).isPrint())
            t.texto = texto;
    }
    return t;
}

} // namespace consultas
