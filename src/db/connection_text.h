// Values written into the ADO connection texts that the access class, the connection dialog and
// the start-up compose.
#pragma once

#include <QString>

namespace dbdll {

// A value for a "Key=value;" connection text, written so that it cannot end early or add
// attributes, whatever it holds: a value holding ";", a quote, a brace, a line break or outer
// blanks is enclosed in double quotes with inner ones doubled; any other value stands as it is.
QString connectionValue(const QString &value);

} // namespace dbdll
