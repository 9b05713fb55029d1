// Window appearance (skin, icon, tool-bar style) and the launcher of the suite's other programs.
#pragma once

#include <QString>
#include <cstdint>

class QWidget;

namespace ModGlobal {

// The skin style number last read by AplicarSkin.
extern std::int16_t gEstiloSkin;

// Gives the form the skin chosen for this user and database: key "Styles" (default "4") of the
// section "<USER>_<DATABASE>Styles" of the start-up settings file, applied through the form's
// skin object "SkinFramework1" (ErrorVB 438 when the form has none).
//   1 Styles/Vista.qss   2 Styles/WinXP.Luna.qss   3 Styles/WinXP.Royale.qss
//   4 Styles/iTunes (variant Normalitunes)   other: Styles/Office2007.qss
void AplicarSkin(QWidget *Frm);

// Gives the form the program's icon (the resource ":/ICONVELTRIX", else the file "veltrix.ico"
// of the current folder when the form still has none) and, unless it is an MDI main window
// (class name "FRMMDI"), the tool-bar style gFlatToolbars on its tool bars "Trelvon1",
// "TBarRep1" and "Util0011" (property StyleBar). Every failing step is skipped.
void AplicarIconoYBarras(QWidget *Frm);

// Starts the suite's program Exe with the current connection and start-up values on its
// command line, without waiting. ParametroAdicional holding a blank becomes the text after its
// first blank (for the caller too). IdProceso receives the process id, 0 when none started
// (the operator is told "Opcion no Implementada!").
void MenuExes(const QString &Exe, QString &ParametroAdicional, std::int32_t &IdProceso);

} // namespace ModGlobal

namespace apariencia {

// Skin file (under the program folder, which ends in a separator) and variant name of a style.
struct Skin
{
    QString ruta;
    QString ini;
};
Skin skinDeEstilo(int estilo, const QString &carpeta);

// The command line of a child program (ParametrosSesion), built from gDB and the start-up
// values.
QString lineaParametros(const QString &ParametroAdicional);

// The program and the argument that MenuExes starts for Exe and the command line.
struct Comando
{
    QString programa;
    QString linea;
};
Comando comandoMenuExes(const QString &Exe, const QString &linea);

// Path of the program's icon resource.
inline const QString RecursoIcono = QStringLiteral(":/ICONVELTRIX");
// The icon file read when the form has no icon (current folder).
inline const QString ArchivoIcono = QStringLiteral("veltrix.ico");

} // namespace apariencia
