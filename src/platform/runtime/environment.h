// Process environment: variables, the program folder and the executable's name.
#pragma once

#include <QString>

namespace rt {

// Value of an environment variable ("" when unset).
QString environ(const QString &name);

// The program folder without a trailing separator: TERLAMO_HOME when set, else the
// folder of the executable. A test may fix it with setAppPath.
QString appPath();
void setAppPath(const QString &path); // empty restores the default

// The executable's name without folder or extension (some routines switch on it).
QString exeName();
void setExeName(const QString &name); // empty restores the default

} // namespace rt
