/*
 * Turns an FTP LIST reply into entries. parseListing splits at LF and decodes each line as UTF-8,
 * or as Windows-1252 when that fails, then hands it to parseListLine. That function strips line
 * ends, drops blanks and the "." and ".." entries, and sends lines that start with a digit to the
 * DOS parser and all others to the Unix one. The Unix parser finds the date by scanning tokens, so
 * it reads lines with or without owner and group columns.
 */
#include "platform/inet/ftp_listing.h"

#include "platform/runtime/textfile.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

namespace inet {

namespace {

struct Token
{
    qsizetype start;
    qsizetype end;
};

// Offsets rather than copies let unixLine take the name from the raw line, with its inner blanks
// kept.
QList<Token> tokens(const QString &line)
{
    QList<Token> out;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && line.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        const qsizetype s = i;
        while (i < n && !line.at(i).isSpace())
            ++i;
        out.append({ s, i });
    }
    return out;
}

// A miss gives indexOf -1, so 0; a name in any case gives 1 to 12.
int month(QStringView t)
{
    static const QStringList names { QStringLiteral("jan"), QStringLiteral("feb"),
        QStringLiteral("mar"), QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
        QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"), QStringLiteral("oct"),
        QStringLiteral("nov"), QStringLiteral("dec") };
    if (t.size() != 3)
        return 0;
    return int(names.indexOf(t.toString().toLower())) + 1;
}

bool isPermissions(QStringView t)
{
    // A type letter, nine mode letters and an optional ACL mark, as in "-rw-r--r--+".
    static const QRegularExpression re(QStringLiteral("^[-dlcbpsD][-rwxsStTlL]{9}[+.@]?$"));
    return re.match(t).hasMatch();
}

std::optional<ListEntry> unixLine(const QString &line, const QDate &today)
{
    const QList<Token> tk = tokens(line);
    if (tk.size() < 6
        || !isPermissions(QStringView(line).sliced(tk[0].start, tk[0].end - tk[0].start)))
        return std::nullopt;
    auto text = [&](qsizetype i) {
        return QStringView(line).sliced(tk[i].start, tk[i].end - tk[i].start);
    };
    // In "-rw-r--r-- 1 u g 512 Dec 14 18:01 a b", the first token that is a month with a valid day
    // and size wins, here i = 5.
    for (qsizetype i = 2; i + 2 < tk.size(); ++i) {
        const int m = month(text(i));
        bool dayOk = false;
        const int day = text(i + 1).toInt(&dayOk);
        if (m == 0 || !dayOk || day < 1 || day > 31)
            continue;
        bool sizeOk = false;
        const qint64 size = text(i - 1).toLongLong(&sizeOk);
        if (!sizeOk || size < 0)
            continue;
        const QStringView when = text(i + 2);
        QDateTime time;
        // A clock time means the year is omitted: a date more than a day ahead moves back a year,
        // so "Dec 31" read on Jan 5 lands last December.
        if (when.contains(QLatin1Char(':'))) {
            const QTime t = QTime::fromString(when.toString(), QStringLiteral("H:mm"));
            QDate d(today.year(), m, day);
            if (d.isValid() && d > today.addDays(1))
                d = QDate(today.year() - 1, m, day);
            if (!t.isValid() || !d.isValid())
                continue;
            time = QDateTime(d, t, Qt::UTC);
        } else {
            bool yearOk = false;
            const int year = when.toInt(&yearOk);
            const QDate d(year, m, day);
            if (!yearOk || !d.isValid())
                continue;
            time = QDateTime(d, QTime(0, 0), Qt::UTC);
        }
        // The name is what follows the time after one blank; it may hold blanks of its own.
        const qsizetype nameStart = tk[i + 2].end + 1;
        // When the time token ends the line, the line is rejected, not retried at a later token.
        if (nameStart >= line.size())
            return std::nullopt;
        ListEntry e;
        const QChar type = line.at(tk[0].start);
        e.directory = type == QLatin1Char('d');
        e.link = type == QLatin1Char('l');
        e.size = size;
        e.time = time;
        e.name = line.mid(nameStart);
        if (e.link) {
            const qsizetype arrow = e.name.indexOf(QLatin1String(" -> "));
            if (arrow > 0)
                e.name.truncate(arrow);
        }
        return e;
    }
    return std::nullopt;
}

std::optional<ListEntry> dosLine(const QString &line)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{1,2})-(\\d{1,2})-(\\d{2}|\\d{4})\\s+(\\d{1,2}):(\\d{2})\\s*([AaPp][Mm])?\\s+"
        "(<DIR>|\\d+)\\s+(.+)$"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    int year = m.captured(3).toInt();
    // Two-digit years pivot at 70: "26" gives 2026 and "85" gives 1985.
    if (m.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = m.captured(4).toInt();
    const QString ampm = m.captured(6).toUpper();
    // 06:01PM gives 18:01 and 12:05AM gives 00:05; with no suffix the hour stands.
    if (ampm == QLatin1String("PM") && hour < 12)
        hour += 12;
    else if (ampm == QLatin1String("AM") && hour == 12)
        hour = 0;
    const QDate d(year, m.captured(1).toInt(), m.captured(2).toInt());
    const QTime t(hour, m.captured(5).toInt());
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    ListEntry e;
    e.directory = m.captured(7) == QLatin1String("<DIR>");
    e.size = e.directory ? 0 : m.captured(7).toLongLong();
    e.time = QDateTime(d, t, Qt::UTC);
    e.name = m.captured(8);
    return e;
}

} // namespace

std::optional<ListEntry> parseListLine(const QString &raw, const QDate &today)
{
    QString line = raw;
    while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    if (line.trimmed().isEmpty())
        return std::nullopt;
    // "total 12" has too few tokens, so the Unix parser rejects it.
    std::optional<ListEntry> e = line.at(0).isDigit() ? dosLine(line) : unixLine(line, today);
    if (e && (e->name == QLatin1String(".") || e->name == QLatin1String("..")))
        return std::nullopt;
    return e;
}

QList<ListEntry> parseListing(const QByteArray &reply, const QDate &today)
{
    QList<ListEntry> out;
    // The empty piece after a final LF is a blank line that parseListLine drops.
    for (const QByteArray &l : reply.split('\n')) {
        // A fresh stateless decoder for each line makes hasError() speak for that line alone.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(l);
        const bool legacy = utf8.hasError();
        if (legacy)
            text = rt::fromCp1252(l);
        if (auto e = parseListLine(text, today)) {
            e->legacyName = legacy;
            out.append(*e);
        }
    }
    return out;
}

} // namespace inet
