// Directory listings of FTP servers: the lines of a LIST reply in the Unix "ls -l" form
// ("drwxr-xr-x 2 user group 4096 Dec 14 18:01 name") and in the DOS form
// ("12-14-26  06:01PM  <DIR>  name"), read into entries.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace inet {

struct ListEntry
{
    QString name; // a link's own name, without " -> target"
    bool directory = false;
    bool link = false;
    qint64 size = 0;
    QDateTime time; // as the server wrote it, taken as UTC
    bool legacyName = false; // the line was not UTF-8 and was read as Windows-1252
};

// One line; nullopt for a line that names no entry (blank, "total 12", ".", "..", unknown).
// `today` (UTC) places a Unix time without a year: this year, or the last one when the date
// would lie more than a day ahead.
std::optional<ListEntry> parseListLine(const QString &line, const QDate &today);

// Every entry of a LIST reply (lines ending in CR LF or LF), in the server's order. A line
// that is not valid UTF-8 is read as Windows-1252, as older servers write names.
QList<ListEntry> parseListing(const QByteArray &reply, const QDate &today);

} // namespace inet
