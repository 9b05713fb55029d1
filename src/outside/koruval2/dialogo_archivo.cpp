/*
 * Shows the modal open-file dialog with Titulo and Filtro and keeps the chosen path, an empty path
 * meaning cancelled.
 */
#include "outside/koruval2/dialogo_archivo.h"

#include "platform/ui/dialogs.h"

namespace KoruVal2 {

void DialogoArchivo::MostrarAbrir()
{
    ui::FileDialogOptions opciones;
    opciones.title = Titulo;
    opciones.filter = Filtro;
    NombreArchivo = ui::dialogs().openFile(opciones);
    Cancelado = NombreArchivo.isEmpty();
}

} // namespace KoruVal2
