// Conversions of the FTP client: FILETIME values (100-nanosecond intervals since 1601-01-01 UTC)
// and the program's Date in local time.
#pragma once

#include "platform/runtime/oledate.h"

#include <QDateTime>

namespace modFTP {

// Intervals between 1601-01-01 and 1970-01-01.
constexpr qint64 EpochFileTime = 116444736000000000LL;

// A FILETIME as a Date in local time; Date 0 (1899-12-30 00:00) for a value outside the
// calendar.
rt::OleDate FileTimeToDate(qint64 fileTime);

// The FILETIME of a moment.
qint64 DateTimeToFileTime(const QDateTime &moment);

} // namespace modFTP
