// A serial device opened for writing: exclusive flock, raw 8N1-style line settings with no
// output processing, non-blocking writes. The handle is closed with its owner.
#pragma once

#include <QByteArray>
#include <QString>

namespace serial {

enum class Handshake { None, XonXoff, RtsCts, RtsCtsXonXoff };

// The line settings of a port, as the control's settings text writes them ("9600,n,8,1").
struct LineSettings
{
    int baud = 9600;
    char parity = 'n'; // n, e, o
    int dataBits = 8; // 5 to 8
    int stopBits = 1; // 1 or 2
    Handshake handshake = Handshake::None;

    // Reads "baud,parity,data,stop"; false when the text does not read so.
    static bool parse(const QString &text, LineSettings &out);
};

// Why an open failed.
enum class OpenError { None, Missing, Busy, NotSerial, Other };

class Port
{
public:
    Port() = default;
    ~Port();
    Port(const Port &) = delete;
    Port &operator=(const Port &) = delete;

    // Opens and locks the device and applies the settings. On failure the port stays closed
    // and the error and the system's message are kept.
    bool open(const QString &device, const LineSettings &settings);
    bool isOpen() const { return m_fd >= 0; }
    OpenError openError() const { return m_openError; }
    QString errorText() const { return m_errorText; }

    // Writes what the device takes now without waiting; returns the count taken, or -1 on a
    // write error (errorText() says which).
    qint64 writeSome(const char *data, qint64 size);
    // Waits up to `ms` for the device to take more bytes; true when it would.
    bool waitWritable(int ms) const;
    // Bytes written but not yet sent by the device (0 when unknown).
    int queuedOutput() const;
    // Discards what is queued and not sent.
    void discardOutput();
    // Closes the handle; output still queued by the device is discarded first, so closing
    // never waits on a stuck line.
    void close();

private:
    bool fail(OpenError error, int errnum);

    int m_fd = -1;
    OpenError m_openError = OpenError::None;
    QString m_errorText;
};

} // namespace serial
