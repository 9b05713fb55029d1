// Files as the runtime's file statements see them: Windows-1252 text files with CR LF lines,
// and random-access files of fixed-length records. Failures raise ErrorVB: 53 file not found,
// 76 path not found, 70 permission denied, 75 path/file access error, 61 disk full,
// 57 device I/O, 62 input past end, 59 bad record length, 63 bad record number.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace rt {

// Windows-1252 bytes of a text; characters Windows-1252 cannot hold become "?". The five
// codes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to and from the
// control characters of the same value, so every byte survives a round trip.
QByteArray toCp1252(const QString &text);
QString fromCp1252(const QByteArray &bytes);

// ---- text files -------------------------------------------------------------------------

// Appends `line` and CR LF, creating the file when it is missing.
void appendLine(const QString &path, const QString &line);
// A log's append: as appendLine, but never through a symbolic link, and a new file is made
// readable by its owner only. A null `line` only opens (creates) the file.
void appendLogLine(const QString &path, const QString &line);
// Replaces the file with the lines, each ended by CR LF.
void writeLines(const QString &path, const QStringList &lines);
// Replaces the file with the text as it stands (no line end added).
void writeAllText(const QString &path, const QString &text);
// Every line of the file; line ends may be CR LF, LF or a bare CR. A last line without an
// end counts; a file ending in a line end has no empty line after it.
QStringList readLines(const QString &path);
QString readAllText(const QString &path);

// A text file written line by line and kept open until close() or destruction.
class TextWriter
{
public:
    // Output empties the file first; New creates it and fails (error 75) when the name is
    // taken, a symbolic link included.
    enum class Mode { Output, Append, New };
    TextWriter(const QString &path, Mode mode);
    ~TextWriter();
    TextWriter(const TextWriter &) = delete;
    TextWriter &operator=(const TextWriter &) = delete;

    void write(const QString &text); // no line end
    void writeLine(const QString &line); // followed by CR LF
    void close();
    bool isOpen() const { return m_fd >= 0; }

private:
    QString m_path;
    int m_fd = -1;
};

// A text file read line by line (the same line ends as readLines).
class TextReader
{
public:
    explicit TextReader(const QString &path);
    bool atEnd() const { return m_next >= m_lines.size(); }
    // The next line; error 62 once every line has been read.
    QString readLine();

private:
    QStringList m_lines;
    qsizetype m_next = 0;
};

// ---- random-access files ----------------------------------------------------------------

// Record n (from 1) of length L sits at byte (n - 1) * L; the number of records is the size
// divided by L (a partial last record does not count). Reading at or past the end gives a
// record of zero bytes (the part that exists is kept); writing past the end extends the file
// with zero bytes up to the record.
class RecordFile
{
public:
    enum class Access { ReadWrite, ReadOnly }; // ReadWrite creates a missing file
    RecordFile(const QString &path, int recordLength, Access access = Access::ReadWrite);
    ~RecordFile();
    RecordFile(const RecordFile &) = delete;
    RecordFile &operator=(const RecordFile &) = delete;

    int recordLength() const { return m_length; }
    qint64 recordCount() const;
    // Exactly recordLength() bytes.
    QByteArray read(qint64 number) const;
    // A shorter record is padded with zero bytes; a longer one raises error 59.
    void write(qint64 number, const QByteArray &record);
    // Writes after the last whole record; returns its number.
    qint64 append(const QByteArray &record);
    void close();
    bool isOpen() const { return m_fd >= 0; }

private:
    qint64 offsetOf(qint64 number) const;

    QString m_path;
    int m_length = 0;
    int m_fd = -1;
};

} // namespace rt
