// The unattended FTP command processor: runs one command (upload, download or delete of one
// file, all files of a folder, or the files named in a list file) and shows its progress in
// the notification window.
//
// The command text is a list of pairs "KEY=value;" (keys DOWNLOAD, SERVER, USUARIO,
// PASSWORD, PUERTO, ARCHIVO, DIRWEB, DIRDESTINO, PROXY, PROXYPASS). A key is the text before
// the first "=" of its pair, compared without regard to case. A command that names a key
// twice is refused with the processor's error box (a value holding ";KEY=" would otherwise
// choose what the command does).
#pragma once

#include <QString>

namespace SWFTPc {

// True while the processor runs a command (the client then drives the notification's bar).
inline bool ModoNotificacion = false;

// The alternate FTP server of the installation (Instalacion.ini [FTP] ServidorAlternativo),
// tried once with the same login when SERVER cannot be reached.
QString ServidorAlternativo();

// A command as in-process callers give it.
struct ComandoFTP
{
    QString DOWNLOAD; // "SI" download, "NO" upload, "BORRAR" delete
    QString SERVER;
    QString USUARIO;
    QString PASSWORD;
    QString PUERTO; // "21" when blank
    QString ARCHIVO; // a file name, "TODOS" every file, "ComandosI.txt" the list file
    QString DIRWEB; // remote folder, "/" when blank
    QString DIRDESTINO; // local folder, ending in "/"
    QString PROXY; // kept, not used
    QString PROXYPASS; // kept, not used
    // Not a key of the command text: the folder of the list file for in-process callers that
    // keep it apart ("" is the program folder).
    QString CarpetaLista;
    // Not a key either: the first key the command text names twice ("" when none). Such a
    // command is refused.
    QString ClaveRepetida;

    bool vacio() const;
};

// The command of a command text (a key named twice: its first pair, and ClaveRepetida).
ComandoFTP LeerComando(const QString &comando);

// Runs a command. `HayError` is false only when the connection was made and every transfer
// of the command succeeded (a list file with no name in it transfers nothing: an error). An
// empty command opens the FTP browser instead.
void EjecutarComandoFTP(const QString &Comando, bool &HayError);
void EjecutarComandoFTP(const ComandoFTP &Comando, bool &HayError);

} // namespace SWFTPc
