// Text to the bytes of a printer's code page: Windows-1252 by default, or a code page the
// system's converter knows by name (CP850, CP437, ...). A character the code page cannot hold
// becomes "?".
#pragma once

#include <QByteArray>
#include <QString>

namespace serial {

// True when `codePage` is empty, Windows-1252 or a name the converter accepts.
bool codePageKnown(const QString &codePage);

// The bytes of the text in the code page (empty: Windows-1252). Raises ErrorVB 5 for a code
// page the converter does not know.
QByteArray encodeText(const QString &text, const QString &codePage);

} // namespace serial
