// The dialogs' key codes: a Qt key event as the original's key code and shift state.
//   8 Backspace  13 Enter  32 Space  33 Page Up  34 Page Down  38 Up  40 Down  45 Insert
//   46 Delete  48-57 digits  65-90 letters  96-105 keypad digits  112-123 F1-F12
// Shift state: 1 Shift, 2 Ctrl, 4 Alt, added.
#pragma once

#include <QString>

class QKeyEvent;

namespace consultas {

struct Tecla
{
    int codigo = 0; // 0: a key with no code here
    int shift = 0;
    QString texto; // the typed character; "" for keys that type nothing (F-keys, keypad)
};

Tecla codigoTecla(const QKeyEvent &e);

} // namespace consultas
