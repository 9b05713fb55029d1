// One FTP session over libcurl: a control connection that logs in once and is reused by every
// later request, the current remote folder kept by the client (absolute, checked with CWD),
// raw commands, sizes, listings and transfers through file descriptors with progress.
//
// Explicit TLS is used whenever the server offers it (AUTH TLS, then protected data
// connections), with the certificate and the host name checked; `TlsSettings::require`
// refuses a server that offers none. Failures carry the internet layer's error code
// (inet_errors.h) and the server's last reply. In active mode over TLS, under a libcurl that
// never starts TLS on a data connection the server opens (curl_release.h), listings and
// transfers are refused before any command of theirs is sent.
//
// Every wait for a data connection is bounded (`setDataWait`), a listing is capped at
// `kMaxListing` bytes, and listings and transfers call their progress callback about every
// 50 ms, also while they wait, so that the caller's window stays alive. The exception is the
// TLS handshake of a passive data connection, which libcurl performs blocking: a guard thread
// cuts it when the wait runs out (ftp_data_socket.h).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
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
    QString note; // what the code alone does not tell ("" when nothing)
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
    // Called during a listing or a transfer about every 50 ms with the bytes moved by this
    // request (local bytes for an upload); false cancels it.
    using Progress = std::function<bool(qint64 moved)>;

    static constexpr qint64 kMaxListing = 8 * 1024 * 1024;
    static constexpr int kDefaultDataWaitMs = 10000;

    FtpSession();
    ~FtpSession();
    FtpSession(const FtpSession &) = delete;
    FtpSession &operator=(const FtpSession &) = delete;

    // Settings of the next connect.
    void setPassive(bool passive) { m_passive = passive; }
    void setTls(const TlsSettings &tls) { m_tls = tls; }
    // Longest wait for the server's data connection to open and start moving bytes.
    void setDataWait(int ms) { m_dataWaitMs = ms; }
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
    // SIZE (and MDTM when `withTime`) of a file, in binary type. A file the server says is
    // not there gives true with `exists` false.
    bool stat(const QString &path, RemoteStat &out, bool withTime = true);
    // The LIST reply of a folder; a reply above kMaxListing bytes fails.
    bool list(const QString &dir, QByteArray &reply, const Progress &progress = {});
    // RETR (after REST `offset` when it is not 0) into `fd` at its position. Only a resumed
    // download asks the size first (SIZE); otherwise the size is what the server's reply
    // opening the transfer announces. expectedSize() tells it.
    bool download(const QString &path, int fd, qint64 offset, const Progress &progress);
    // STOR, or APPE when `append`, of `length` bytes read from `fd` at its position. In ASCII
    // type the file is read to its end and every line goes out ended by CR LF once, whatever
    // the local line ends are (CR LF, LF or CR).
    bool upload(const QString &path, int fd, qint64 length, bool append, const Progress &progress);
    // The whole size of the file being downloaded, when the server told it; -1 otherwise.
    qint64 expectedSize() const;
    // False, with the failure set, when a data connection of this connection would move in
    // clear: active mode, TLS on the control connection and a libcurl that skips TLS on a
    // data connection the server opens. list(), download() and upload() then fail at once.
    bool mayOpenData();

    // A name read from a listing; `legacy` when the server wrote it in Windows-1252, so that
    // later requests send it back in the server's own bytes.
    void noteRemoteName(const QString &name, bool legacy);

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

    enum class Stop { None, DataWait, ListingTooLarge, Cancelled, DataInClear };

    QByteArray wirePath(const QString &path) const;
    QString url(const QString &absolutePath, bool directory) const;
    bool perform(Kind kind, const QString &url, const Progress *progress = nullptr);
    int run(bool dataPhase);
    bool dataWaitOver(qint64 now) const;
    bool fail(int code, const QString &detail = {}, const QString &note = {});
    bool dataInClear() const;
    bool refuseDataInClear();
    void applyConnectionOptions();
    size_t readText(char *data, size_t room);
    void noteAnnouncedSize(const QByteArray &line);

    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onWrite(char *data, size_t size, size_t count, void *self);
    static size_t onRead(char *data, size_t size, size_t count, void *self);
    static int onRequest(void *self, char *, char *, int, int);

    std::unique_ptr<Curl> m_curl;
    bool m_passive = false;
    bool m_ascii = false;
    int m_dataWaitMs = kDefaultDataWaitMs;
    TlsSettings m_tls;
    bool m_connected = false;
    bool m_active = false; // the connection's data connections are opened by the server
    bool m_secure = false; // TLS runs on the control connection
    bool m_busy = false;
    QString m_base; // ftp://host:port
    QString m_user;
    QString m_password;
    QString m_cwd = QStringLiteral("/");
    QSet<QString> m_legacyNames;

    // Per request.
    FtpFailure m_failure;
    QString m_lastReply;
    QByteArray m_replyPart;
    bool m_dataOpened = false;
    bool m_dataConnected = false; // a data connection stood when the wait for data ran out
    int m_fd = -1;
    qint64 m_toSend = 0; // -1: a text upload, read to the end of the file
    bool m_afterCr = false; // a text upload's last byte was a CR
    qint64 m_resumeFrom = 0;
    Kind m_kind = Kind::Command;
    qint64 m_announced = -1; // size of the file being downloaded, from its SIZE or 150 reply
    QByteArray *m_sink = nullptr;
    const Progress *m_progress = nullptr;
    std::atomic<qint64> m_moved = 0; // also read by the data connection's guard
    qint64 m_lastTick = 0;
    std::atomic<qint64> m_watchFrom = -1; // start of the wait for data (-1: none); also guarded
    bool m_dataPhase = false;
    Stop m_stop = Stop::None;
    int m_ioErrno = 0;
};

} // namespace inet
