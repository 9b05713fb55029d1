#include "ftp/mod_ftp.h"

namespace modFTP {

rt::OleDate FileTimeToDate(qint64 fileTime)
{
    // Beyond about year 30000 the milliseconds would not fit; 1601 is the earliest FILETIME.
    if (fileTime < 0 || fileTime > 9000000000000000000LL)
        return rt::OleDate(0.0);
    const qint64 ms = (fileTime - EpochFileTime) / 10000;
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    const rt::OleDate d = rt::OleDate::fromDateTime(utc.toLocalTime());
    return d.isValid() ? d : rt::OleDate(0.0);
}

qint64 DateTimeToFileTime(const QDateTime &moment)
{
    return moment.toMSecsSinceEpoch() * 10000 + EpochFileTime;
}

} // namespace modFTP
