// KoruVal2.Entorno: the workstation (machine and user name), the temporary folder, searching a
// combo list and opening a file with its associated program. The outside world is reached
// through the shell layer (platform/shell), whose backend tests replace.
#pragma once

#include <QString>

class QComboBox;

namespace KoruVal2 {

class Entorno
{
public:
    // The host name.
    QString NombreMaquina() const;
    // The login user name.
    QString NombreUsuario() const;
    // A usable per-user temporary folder, ending in "/".
    QString CarpetaTemporal() const;

    // Opens the file with its associated program without waiting. `ventana`, `operacion`,
    // `parametros` and `carpeta` are accepted for the callers' sake and not used; the desktop
    // decides how the program shows itself, so `modo` changes nothing either. Double quotes
    // around the path are removed. Returns true when the desktop took the file.
    bool AbrirArchivo(long ventana, const QString &operacion, const QString &archivo,
        const QString &parametros, const QString &carpeta, int modo) const;

    // Index of the combo item whose text equals `texto` without regard to case, -1 when none.
    int BuscarEnCombo(const QComboBox *combo, const QString &texto) const;
};

} // namespace KoruVal2
