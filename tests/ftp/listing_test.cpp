// LIST lines of Unix and DOS servers, read into entries.
#include "platform/inet/ftp_listing.h"

#include <gtest/gtest.h>

using inet::parseListLine;

namespace {

// A fixed "today" makes dates without a year resolve the same on every run: "Dec 14 18:01" reads
// as 2026.
const QDate kHoy(2026, 12, 14);

struct Caso
{
    const char *linea;
    // A null name marks a line that must yield no entry; the other fields are then ignored.
    const char *nombre; // nullptr: no entry
    bool carpeta;
    qint64 tamano;
    const char *cuando; // "yyyy-MM-dd HH:mm"
};

} // namespace

TEST(FtpListing, ReadsUnixAndDosLinesAndSkipsTheRest)
{
    // The cases cover names with inner blanks, and a year-only date, which reads as 00:00. They
    // include a size beyond 32 bits, a link name cut before " -> ", and DOS dates with two- or
    // four-digit years. They also cover 12:05AM read as 00:05 and a 24-hour time with no AM/PM.
    const Caso casos[] = {
        { "drwxr-xr-x   2 root     root         4096 Dec 14 18:01 sub", "sub", true, 4096,
            "2026-12-14 18:01" },
        { "-rw-r--r--   1 root     root            3 Dec 14 20:09 a b.txt", "a b.txt", false, 3,
            "2026-12-14 20:09" },
        { "-rw-r--r-- 1 u g 12 Mar  3  2021 two  blanks", "two  blanks", false, 12,
            "2021-03-03 00:00" },
        { "-rw-r--r-- 1 u g 5368709120 Jan 02 09:15 big.iso", "big.iso", false, 5368709120LL,
            "2026-01-02 09:15" },
        // A date without a year more than a day ahead is last year's.
        { "-rw-r--r-- 1 u g 7 Dec 20 10:00 late", "late", false, 7, "2025-12-20 10:00" },
        { "lrwxrwxrwx 1 u g 4 Dec 14 18:01 link -> target", "link", false, 4, "2026-12-14 18:01" },
        // Owner without group.
        { "-rw-r--r-- 1 owner 99 Dec 14 18:01 nogroup", "nogroup", false, 99, "2026-12-14 18:01" },
        { "-rw-r--r--+ 1 u g 1 Dec 14 18:01 acl", "acl", false, 1, "2026-12-14 18:01" },
        { "12-14-26  06:01PM       <DIR>          sub", "sub", true, 0, "2026-12-14 18:01" },
        { "12-14-26  12:05AM                 1234 x y.txt", "x y.txt", false, 1234,
            "2026-12-14 00:05" },
        { "01-02-1999  11:59AM  77 old.dat", "old.dat", false, 77, "1999-01-02 11:59" },
        { "12-14-26  18:01       <DIR>          h24", "h24", true, 0, "2026-12-14 18:01" },
        { "total 12", nullptr, false, 0, nullptr },
        { "", nullptr, false, 0, nullptr },
        { "   ", nullptr, false, 0, nullptr },
        { "drwxr-xr-x 2 u g 4096 Dec 14 18:01 .", nullptr, false, 0, nullptr },
        { "drwxr-xr-x 2 u g 4096 Dec 14 18:01 ..", nullptr, false, 0, nullptr },
        { "this is not a listing line", nullptr, false, 0, nullptr },
        { "-rw-r--r-- 1 u g 12 Foo 14 18:01 badmonth", nullptr, false, 0, nullptr },
        { "13-40-26  06:01PM  1 baddate", nullptr, false, 0, nullptr },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.linea);
        // The fixed date is passed in, so a yearless Unix date such as "Dec 20", more than a day
        // after today, resolves to the year before.
        const auto e = parseListLine(QString::fromUtf8(c.linea), kHoy);
        if (!c.nombre) {
            EXPECT_FALSE(e.has_value());
            continue;
        }
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->name, QString::fromUtf8(c.nombre));
        EXPECT_EQ(e->directory, c.carpeta);
        EXPECT_EQ(e->size, c.tamano);
        // Both sides are compared as minute-precision text, so seconds never matter.
        EXPECT_EQ(e->time.toString(QStringLiteral("yyyy-MM-dd HH:mm")), QLatin1String(c.cuando));
    }
}

TEST(FtpListing, ReplyKeepsTheServerOrderAndLineEnds)
{
    // CRLF and bare LF endings are mixed, the "total" line yields no entry, and the names stay in
    // server order (b before a), not sorted. The second name is multibyte UTF-8.
    const QByteArray reply = "total 2\r\n-rw-r--r-- 1 u g 1 Dec 14 18:01 b\r\n"
                             "-rw-r--r-- 1 u g 2 Dec 14 18:01 \xc3\xb1"
                             "and\xc3\xba\r\n"
                             "-rw-r--r-- 1 u g 3 Dec 14 18:01 a\n";
    const auto lista = inet::parseListing(reply, kHoy);
    ASSERT_EQ(lista.size(), 3);
    EXPECT_EQ(lista[0].name, QLatin1String("b"));
    EXPECT_EQ(lista[1].name,
        QString::fromUtf8("\xc3\xb1"
                          "and\xc3\xba"));
    EXPECT_EQ(lista[2].name, QLatin1String("a"));
}

TEST(FtpListing, NamesThatAreNotUtf8AreReadAsWindows1252)
{
    // The choice is made per line. Lines that are not valid UTF-8 are read as Windows-1252 and
    // flagged legacyName; a valid UTF-8 line in the same reply is kept as it is and not flagged.
    const QByteArray reply = "-rw-r--r-- 1 u g 1 Dec 14 18:01 caf\xe9 \x80\r\n"
                             "-rw-r--r-- 1 u g 2 Dec 14 18:01 caf\xc3\xa9\r\n"
                             "12-14-26  06:01PM                    3 \xd1"
                             "and\xfa\r\n";
    const auto lista = inet::parseListing(reply, kHoy);
    ASSERT_EQ(lista.size(), 3);
    EXPECT_EQ(lista[0].name, QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac"));
    EXPECT_TRUE(lista[0].legacyName);
    EXPECT_EQ(lista[1].name, QString::fromUtf8("caf\xc3\xa9"));
    EXPECT_FALSE(lista[1].legacyName);
    // A DOS line is handled the same way: its bytes are not UTF-8, so the name is read as
    // Windows-1252.
    EXPECT_EQ(lista[2].name,
        QString::fromUtf8("\xc3\x91"
                          "and\xc3\xba"));
    EXPECT_TRUE(lista[2].legacyName);
}
