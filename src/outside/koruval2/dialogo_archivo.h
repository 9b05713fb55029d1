// KoruVal2.DialogoArchivo: the modal open-file dialog.
#pragma once

#include <QString>

namespace KoruVal2 {

class DialogoArchivo
{
public:
    QString Titulo;
    // "Description|*.ext;*.ext2" pairs separated by "|".
    QString Filtro;
    // Accepted for the callers' sake; they change nothing.
    int AjusteNumerico = 0;
    bool AjusteLogico = false;

    // Results of the last MostrarAbrir: the chosen path ("" when cancelled) and whether the
    // dialog was cancelled.
    QString NombreArchivo;
    bool Cancelado = false;

    void MostrarAbrir();
};

} // namespace KoruVal2
