// One FTP session over libcurl: a control connection that logs in once and is reused by every
// later request, the current remote folder kept by the client (absolute, checked with CWD),
// raw commands, sizes, listings and transfers through file descriptors with progress.
//
// Explicit TLS is used whenever the server offers it (AUTH TLS, then protected data
// connections), with the certificate and the host name checked; `TlsSettings::require`
// refuses a server that offers none. Failures carry the internet layer's error code
// (inet_errors.h) and the server's last reply.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace inet {

struct TlsSettings
{
    bool require = false; // refuse a server that offers no TLS
    QString caFile; // certificates of the trusted authorities (empty: the system's)
};

struct FtpFailure
{
    int code = 0; // inet::code, 0 when the last request succeeded
    QString detail; // libcurl's own text
    bool dataStarted = false; // the server had opened the transfer when it failed
    bool local = false; // reading or writing the local file failed (code from errno)
};

struct RemoteStat
{
    bool exists = false;
    qint64 size = -1;
    QDateTime modified; // UTC; invalid when the server gave none
};

class FtpSession
{
public:
    // Called during a transfer about every 50 ms with the bytes moved by this request; false
    // cancels the transfer.
    using Progress = std::function<bool(qint64 moved)>;

    FtpSession();
    ~FtpSession();
    FtpSession(const FtpSession &) = delete;
    FtpSession &operator=(const FtpSession &) = delete;

    // Settings of the next connect.
    void setPassive(bool passive) { m_passive = passive; }
    void setTls(const TlsSettings &tls) { m_tls = tls; }
    // Transfer type of later transfers: ASCII (TYPE A) or binary (TYPE I).
    void setAscii(bool ascii) { m_ascii = ascii; }
    bool ascii() const { return m_ascii; }

    // Connects and logs in (replacing an open connection); the current folder becomes the
    // login folder.
    bool connect(const QString &host, int port, const QString &user, const QString &password);
    // Sends QUIT and closes the connection.
    void disconnect();
    bool connected() const { return m_connected; }
    // True while a request runs (a progress callback may re-enter the program).
    bool busy() const { return m_busy; }

    // "ftp://host:port" of the connection.
    QString origin() const { return m_base; }
    QString currentDirectory() const { return m_cwd; }
    // `path` made absolute against the current folder, with "." and ".." resolved.
    QString resolve(const QString &path) const;
    // Makes `path` the current folder when the server accepts a CWD into it.
    bool changeDirectory(const QString &path);
    // Sends raw commands in order (each must be accepted: reply below 400).
    bool quote(const QStringList &commands);
    // SIZE and MDTM of a file (in binary type). A file the server says is not there gives
    // true with `exists` false.
    bool stat(const QString &path, RemoteStat &out);
    // The LIST reply of a folder.
    bool list(const QString &dir, QByteArray &reply);
    // RETR (after REST `offset` when it is not 0) into `fd` at its position.
    bool download(const QString &path, int fd, qint64 offset, const Progress &progress);
    // STOR, or APPE when `append`, of `length` bytes read from `fd` at its position.
    bool upload(const QString &path, int fd, qint64 length, bool append, const Progress &progress);

    // Bytes moved by the last transfer.
    qint64 moved() const { return m_moved; }
    const FtpFailure &failure() const { return m_failure; }
    // The server's last complete reply (a multi-line reply whole), without the final CR LF.
    QString lastReply() const { return m_lastReply; }

    // True when the text holds CR, LF or NUL, which would end an FTP command early.
    static bool hasControlCharacters(const QString &text);

private:
    struct Curl;
    enum class Kind { Command, Stat, List, Download, Upload };

    QString url(const QString &absolutePath, bool directory) const;
    bool perform(Kind kind, const QString &url);
    bool fail(int code, const QString &detail = {});
    void applyConnectionOptions();

    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onWrite(char *data, size_t size, size_t count, void *self);
    static size_t onRead(char *data, size_t size, size_t count, void *self);
    static int onProgress(
        void *self, long long dlTotal, long long dlNow, long long ulTotal, long long ulNow);

    std::unique_ptr<Curl> m_curl;
    bool m_passive = false;
    bool m_ascii = false;
    TlsSettings m_tls;
    bool m_connected = false;
    bool m_busy = false;
    QString m_base; // ftp://host:port
    QString m_user;
    QString m_password;
    QString m_cwd = QStringLiteral("/");

    // Per request.
    FtpFailure m_failure;
    QString m_lastReply;
    QByteArray m_replyPart;
    bool m_dataOpened = false;
    int m_fd = -1;
    qint64 m_toSend = 0;
    QByteArray *m_sink = nullptr;
    const Progress *m_progress = nullptr;
    qint64 m_moved = 0;
    qint64 m_lastTick = 0;
    int m_ioErrno = 0;
};

} // namespace inet
