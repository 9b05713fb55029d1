// Checks that a zip file of XML parts (a spreadsheet) was written whole: libxlsxwriter does
// not report every write that failed (its work files), so a full disk can leave a valid zip
// whose parts are cut short.
#pragma once

#include <QString>

namespace MotorRep {

// True when `ruta` ends with a zip end record accounting for every byte before it, and every
// XML part (".xml", ".rels") inflates whole and ends with the closing tag of its root element.
bool zipCompleto(const QString &ruta);

} // namespace MotorRep
