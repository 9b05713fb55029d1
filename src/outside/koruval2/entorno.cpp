/*
 * Thin wrappers over the shell layer for the machine name, the user name, the temporary folder and
 * opening a document, plus a search of combo items that ignores letter case.
 */
#include "outside/koruval2/entorno.h"

#include "platform/shell/shell.h"

#include <QComboBox>

namespace KoruVal2 {

QString Entorno::NombreMaquina() const
{
    return shell::machineName();
}

QString Entorno::NombreUsuario() const
{
    return shell::userName();
}

QString Entorno::CarpetaTemporal() const
{
    QString carpeta = shell::tempFolder();
    // The trailing "/" lets callers append a file name directly.
    if (!carpeta.endsWith(QLatin1Char('/')))
        carpeta += QLatin1Char('/');
    return carpeta;
}

bool Entorno::AbrirArchivo(
    long, const QString &, const QString &archivo, const QString &, const QString &, int) const
{
    // Only `archivo` is used, with surrounding blanks trimmed.
    return shell::openDocument(archivo.trimmed());
}

int Entorno::BuscarEnCombo(const QComboBox *combo, const QString &texto) const
{
    // A null combo is treated as having no items.
    if (!combo)
        return -1;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).compare(texto, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace KoruVal2
