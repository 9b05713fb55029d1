// LibreOffice headless as the reader of the exports in tests: conversions (each call with its
// own profile folder) and the bold and italic text of a converted flat ODT.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace motorrep_test {

// Converts `archivo` with `filtro` ("fodt", "pdf", "csv:<filter>:<options>") into `carpeta`;
// returns the converted file's path (the name with extension `extension`), "" on failure
// (the test then fails with LibreOffice's output).
QString convertirConLibreOffice(const QString &archivo, const QString &filtro,
    const QString &extension, const QString &carpeta);

struct EstiloTexto
{
    bool negrita = false;
    bool cursiva = false;
};

// Every paragraph's text of a flat ODT with the style of its first piece of text (a text
// met several times keeps every style it has).
QMultiMap<QString, EstiloTexto> estilosOdt(const QString &fodt);

} // namespace motorrep_test
