/*
 * Checks the rt file helpers: cp1252 conversion, whole-file and line-by-line text reading and
 * writing, the streaming TextReader and TextWriter, fixed-length RecordFile access, and the
 * runtime error number each failure raises. Text on disk is cp1252 bytes with CR LF line ends, and
 * the readers turn them back into QStrings. errorOf runs a call and gives the number of the error
 * it raised, so every failure case becomes a plain comparison. Each test works in its own
 * QTemporaryDir, which is removed with its files when the test ends.
 */
#include "platform/runtime/errorvb.h"
#include "platform/runtime/textfile.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace rt;
using testsupport::errorOf;
using testsupport::readFile;
using testsupport::S;
using testsupport::writeFile;

TEST(Cp1252, ConvertsBothWaysAndMarksWhatItCannotHold)
{
    // ó is the single byte 0xF3 in the code page, so the nine characters become nine bytes.
    EXPECT_EQ(toCp1252(S("Respondió")), QByteArray("Respondi\xF3"));
    // €, the curly quotes and the dash land in the 0x80–0x9F range, while Ñ and ÿ keep the byte
    // equal to their code point.
    EXPECT_EQ(toCp1252(S("€ “x” – Ñ ÿ")), QByteArray("\x80 \x93x\x94 \x96 \xD1 \xFF"));
    // Outside the code page: one "?" per character, a surrogate pair included.
    EXPECT_EQ(toCp1252(S("a中b😀c\u0100")), QByteArray("a?b?c?"));
    // U+0080 is outside the code page even though byte 0x80 exists, so it is marked with ? rather
    // than passed through.
    EXPECT_EQ(toCp1252(QString(QChar(0x0080))), QByteArray("?"));
    // Decoding goes the other way: 0xC1 becomes Á and 0x80 becomes €.
    EXPECT_EQ(fromCp1252(QByteArray("\xC1rbol \x80", 7)), S("Árbol €"));

    // Every byte survives the round trip, the undefined ones and NUL included.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    // Each byte, defined in the code page or not, must give exactly one character, or the size
    // would not be 256.
    const QString text = fromCp1252(all);
    EXPECT_EQ(text.size(), 256);
    // Encoding that text again must give back every original byte.
    EXPECT_EQ(toCp1252(text), all);
}

TEST(TextFiles, AppendCreatesAndWritesCrLfBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VXERR.LOG"));
    // appendLine creates the missing file on its first call and ends each line with CR LF, so an
    // empty line still writes its two bytes.
    appendLine(path, S("Respondió"));
    appendLine(path, QString());
    appendLine(path, S("ñ€"));
    EXPECT_EQ(readFile(path), QByteArray("Respondi\xF3\r\n\r\n\xF1\x80\r\n"));
    // readLines strips the line ends, and the final CR LF adds no extra empty line.
    EXPECT_EQ(readLines(path), (QStringList { S("Respondió"), QString(), S("ñ€") }));

    // writeLines replaces the whole file rather than appending.
    writeLines(path, { S("a"), S("b") });
    EXPECT_EQ(readFile(path), QByteArray("a\r\nb\r\n"));
    // An empty list leaves a zero-length file, not a lone CR LF.
    writeLines(path, {});
    EXPECT_EQ(readFile(path), QByteArray());
    // writeAllText writes the text as given: no line end is added and the LF is not turned into CR
    // LF.
    writeAllText(path, S("x\ny"));
    EXPECT_EQ(readFile(path), QByteArray("x\ny"));
    EXPECT_EQ(readAllText(path), S("x\ny"));
}

TEST(TextFiles, ReadLinesAcceptsEveryLineEnd)
{
    QTemporaryDir dir;
    struct Case
    {
        QByteArray bytes;
        QStringList want;
    };
    // CR LF, a lone CR and a lone LF each end a line. LF followed by CR is two ends because only
    // CR LF pairs up. A final end adds no empty line, an empty file gives an empty list, and the
    // last row shows that NUL and 0xE1 survive.
    const Case cases[] = {
        { "a\r\nb\r\n", { "a", "b" } },
        { "a\nb", { "a", "b" } },
        { "a\rb\r", { "a", "b" } },
        { "a\r\n\r\nb", { "a", "", "b" } },
        { "a\n\rb", { "a", "", "b" } }, // LF then CR: two ends
        { "\r\n", { "" } },
        { "", {} },
        { QByteArray("\xE1\x00z", 3), { QString(QChar(0xE1)) + QChar(0) + QLatin1Char('z') } },
    };
    int k = 0;
    for (const Case &c : cases) {
        // Each case gets its own file name, so a file left by one case cannot change another.
        const QString path = writeFile(dir.filePath(QStringLiteral("f%1.txt").arg(k++)), c.bytes);
        // The raw bytes go into the failure message to tell the cases apart.
        EXPECT_EQ(readLines(path), c.want) << c.bytes.toStdString();
    }
}

TEST(TextFiles, ReaderGivesLinesThenInputPastEnd)
{
    QTemporaryDir dir;
    // The last line has no line end but must still come back as a line.
    const QString path = writeFile(dir.filePath(QStringLiteral("BASES.TXT")), "uno\r\ndos");
    TextReader r(path);
    QStringList got;
    while (!r.atEnd())
        got << r.readLine();
    EXPECT_EQ(got, (QStringList { S("uno"), S("dos") }));
    // Reading past the last line raises 62 instead of returning an empty string.
    EXPECT_EQ(errorOf([&] { r.readLine(); }), 62);

    // An empty file is at its end before any read.
    TextReader empty(writeFile(dir.filePath(QStringLiteral("vacio.txt")), QByteArray()));
    EXPECT_TRUE(empty.atEnd());
    EXPECT_EQ(errorOf([&] { empty.readLine(); }), 62);
    // A missing file fails in the constructor with 53, before any read.
    EXPECT_EQ(errorOf([&] { TextReader(dir.filePath(QStringLiteral("no.txt"))); }), 53);
}

TEST(TextFiles, WriterKeepsTheFileOpen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.txt"));
    // The old content makes it visible that Output truncates.
    writeFile(path, "old\r\n");
    {
        TextWriter w(path, TextWriter::Mode::Output);
        // write adds no line end, so it and the following writeLine form the single line "a;b".
        w.write(S("a;"));
        w.writeLine(S("b"));
        w.writeLine(S("ó"));
    }
    // The closing brace has destroyed the writer, which must have flushed and closed the file by
    // the time it is read.
    EXPECT_EQ(readFile(path), QByteArray("a;b\r\n\xF3\r\n"));
    // Append keeps what the earlier writer left and adds after it.
    TextWriter w(path, TextWriter::Mode::Append);
    w.writeLine(S("c"));
    w.close();
    EXPECT_FALSE(w.isOpen());
    // Once closed, writing raises 52.
    EXPECT_EQ(errorOf([&] { w.writeLine(S("d")); }), 52);
    EXPECT_EQ(readFile(path), QByteArray("a;b\r\n\xF3\r\nc\r\n"));
}

TEST(TextFiles, NewWriterNeverTakesAnExistingNameNorFollowsALink)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nuevo.css"));
    {
        // New creates the file, and only when no file of that name exists.
        TextWriter w(path, TextWriter::Mode::New);
        w.writeLine(S("a"));
    }
    EXPECT_EQ(readFile(path), QByteArray("a\r\n"));
    // A second New on the same name fails with 75 and leaves the file as it was.
    EXPECT_EQ(errorOf([&] { TextWriter(path, TextWriter::Mode::New); }), 75);
    const QString victim = writeFile(dir.filePath(QStringLiteral("victim.txt")), "keep");
    const QString link = dir.filePath(QStringLiteral("link.css"));
    // The link points at an existing file, so New must refuse it and must not write through it
    // into the target.
    ASSERT_EQ(
        ::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_EQ(errorOf([&] { TextWriter(link, TextWriter::Mode::New); }), 75);
    EXPECT_EQ(readFile(victim), QByteArray("keep"));
}

TEST(TextFiles, FailuresMapToRuntimeErrors)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("nada.txt"));
    const QString noFolder = dir.filePath(QStringLiteral("no/such/x.txt"));
    const QString folder = dir.path();
    // A missing file gives 53, a missing folder on the way gives 76, and a folder where a file is
    // expected gives 75.
    EXPECT_EQ(errorOf([&] { readLines(missing); }), 53);
    EXPECT_EQ(errorOf([&] { readLines(noFolder); }), 76);
    EXPECT_EQ(errorOf([&] { appendLine(noFolder, S("x")); }), 76);
    EXPECT_EQ(errorOf([&] { writeLines(noFolder, { S("x") }); }), 76);
    EXPECT_EQ(errorOf([&] { readLines(folder); }), 75);
    EXPECT_EQ(errorOf([&] { appendLine(folder, S("x")); }), 75);
    // An empty path is refused like a folder, with 75.
    EXPECT_EQ(errorOf([&] { readLines(QString()); }), 75);
    // A file under a file is a missing path.
    const QString file = writeFile(dir.filePath(QStringLiteral("f")), "x");
    // A path that continues below a regular file fails like a missing folder, with 76.
    EXPECT_EQ(errorOf([&] { readLines(file + QStringLiteral("/y")); }), 76);
    // The failed calls must not have created the missing file.
    EXPECT_FALSE(QFile::exists(missing));

    if (::geteuid() != 0) { // root reads and writes whatever the mode says
        const QString locked = writeFile(dir.filePath(QStringLiteral("locked.txt")), "x");
        ::chmod(QFile::encodeName(locked).constData(), 0);
        // With mode 0 both reading and appending fail with 70.
        EXPECT_EQ(errorOf([&] { readLines(locked); }), 70);
        EXPECT_EQ(errorOf([&] { appendLine(locked, S("y")); }), 70);
    }
}

// Reading takes a regular file only: a FIFO (whose open would wait for a writer) and a device
// (which never ends) are refused as a folder is.
TEST(TextFiles, ReadingAFifoOrADeviceIsAPathAccessError)
{
    QTemporaryDir dir;
    const QString tubo = testsupport::makeFifo(dir.filePath(QStringLiteral("tubo")));
    const QString control = writeFile(dir.filePath(QStringLiteral("bases.txt")), "a\r\nb\r\n");
    const struct
    {
        QString path;
        long error;
    } cases[]
        = { { control, 0 }, { tubo, 75 }, { QStringLiteral("/dev/zero"), 75 }, { dir.path(), 75 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        {
            // Made anew for each row, so it lasts exactly as long as that row's four calls.
            const testsupport::FifoWatchdog guardia(tubo);
            EXPECT_EQ(errorOf([&] { readLines(c.path); }), c.error);
            EXPECT_EQ(errorOf([&] { readAllText(c.path); }), c.error);
            EXPECT_EQ(errorOf([&] { TextReader r(c.path); }), c.error);
            // A read-only RecordFile applies the same check as the text readers.
            EXPECT_EQ(
                errorOf([&] { RecordFile(c.path, 4, RecordFile::Access::ReadOnly); }), c.error);
        }
    }
}

TEST(RecordFiles, RecordsSitAtFixedOffsets)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Comanderas.cfg"));
    // The default access creates a missing file, unlike ReadOnly.
    RecordFile f(path, 10);
    EXPECT_TRUE(QFile::exists(path)); // created when missing
    EXPECT_EQ(f.recordCount(), 0);
    // A read past the end gives a whole record of zeros, not an error.
    EXPECT_EQ(f.read(1), QByteArray(10, '\0')); // past the end: zero bytes

    f.write(1, "AAAAAAAAAA");
    // Records count from 1, so record 3 starts at byte 20. Writing it grows the file to 30 bytes,
    // and the untouched record 2 in between reads as zeros.
    f.write(3, "CCC"); // short: padded with zeros; record 2 becomes zeros
    EXPECT_EQ(f.recordCount(), 3);
    EXPECT_EQ(f.read(3), QByteArray("CCC\0\0\0\0\0\0\0", 10));
    EXPECT_EQ(f.read(2), QByteArray(10, '\0'));
    // append writes one record after the last one and returns its number, here 4.
    EXPECT_EQ(f.append("DDDDDDDDDD"), 4);
    f.write(1, "aaaaaaaaaa"); // overwrite in place
    f.close();

    // Record n occupies bytes (n-1)*10 to n*10-1, so the 40 bytes are the four records in order.
    EXPECT_EQ(readFile(path),
        QByteArray("aaaaaaaaaa") + QByteArray(10, '\0') + QByteArray("CCC\0\0\0\0\0\0\0", 10)
            + "DDDDDDDDDD");
}

TEST(RecordFiles, PartialTailAndErrors)
{
    QTemporaryDir dir;
    // 2.5 records: the partial tail does not count, and reads back zero-filled.
    const QString path = writeFile(
        dir.filePath(QStringLiteral("consultas.vlx")), QByteArray("0123456789abcdefghijKLMNO"));
    // 25 bytes at 10 per record give 25/10 = 2 whole records. The 5-byte tail still reads as
    // record 3, padded with zeros to 10.
    RecordFile f(path, 10, RecordFile::Access::ReadOnly);
    EXPECT_EQ(f.recordCount(), 2);
    EXPECT_EQ(f.read(2), QByteArray("abcdefghij"));
    EXPECT_EQ(f.read(3), QByteArray("KLMNO\0\0\0\0\0", 10));
    // Record numbers below 1 fail with 63. INT64_MAX fails the same way, even though reads past
    // the end otherwise return zeros.
    EXPECT_EQ(errorOf([&] { f.read(0); }), 63);
    EXPECT_EQ(errorOf([&] { f.read(-1); }), 63);
    EXPECT_EQ(errorOf([&] { f.read(INT64_MAX); }), 63);
    // Writing through a read-only RecordFile raises 70, and the bytes on disk stay unchanged.
    EXPECT_EQ(errorOf([&] { f.write(1, "x"); }), 70);
    EXPECT_EQ(readFile(path), QByteArray("0123456789abcdefghijKLMNO"));

    RecordFile w(dir.filePath(QStringLiteral("w.dat")), 4);
    // Data longer than the record length fails with 59 instead of being cut.
    EXPECT_EQ(errorOf([&] { w.write(1, "12345"); }), 59);
    w.close();
    // A closed RecordFile raises 52 on read.
    EXPECT_EQ(errorOf([&] { w.read(1); }), 52);

    // A record length of zero is refused in the constructor with 59.
    EXPECT_EQ(errorOf([&] { RecordFile(dir.filePath(QStringLiteral("x")), 0); }), 59);
    EXPECT_EQ(errorOf([&] {
        RecordFile(dir.filePath(QStringLiteral("missing")), 4, RecordFile::Access::ReadOnly);
    }),
        53);
    EXPECT_EQ(errorOf([&] { RecordFile(dir.filePath(QStringLiteral("no/dir/x")), 4); }), 76);
    // The failed read-only open must not have created the file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing"))));
}
