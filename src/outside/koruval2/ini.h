// KoruVal2.Ini: a reader of Windows-style settings files.
#pragma once

#include <QMap>
#include <QString>

namespace KoruVal2 {

class Ini
{
public:
    // The text of `clave` in `[seccion]` of the file, or `predeterminado` when the file, the
    // section or the key is missing. A file named without a folder is taken from the program
    // folder. Section and key names are compared without regard to case and with outer blanks
    // removed; values are trimmed and lose one pair of enclosing double quotes; lines starting
    // with ";" are comments; a repeated section adds its keys and the first occurrence of a key
    // wins. The file is read as Windows-1252 (UTF-8 when it starts with a byte-order mark), with CR
    // LF or LF line ends. Parsed files are cached by path, size and modification time.
    QString LeerIni(const QString &archivo, const QString &seccion, const QString &clave,
        const QString &predeterminado = {}) const;

    // Every key of `[seccion]` (names folded to lower case) with its value, read as LeerIni reads
    // one; empty when the file or the section is missing.
    QMap<QString, QString> LeerSeccion(const QString &archivo, const QString &seccion) const;
    // Empties the cache of parsed files.
    static void vaciarCache();
};

} // namespace KoruVal2
