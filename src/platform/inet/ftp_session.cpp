#include "platform/inet/ftp_session.h"

#include "platform/inet/curl_release.h"
#include "platform/inet/ftp_data_socket.h"
#include "platform/inet/inet_errors.h"
#include "platform/runtime/textfile.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QUrl>
#include <cctype>
#include <cerrno>
#include <curl/curl.h>
#include <mutex>
#include <unistd.h>

namespace inet {

namespace {

constexpr qint64 kTickMs = 50;

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QElapsedTimer &clock()
{
    static QElapsedTimer c = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return c;
}

// A setting of libcurl; every option the session uses takes a long, a pointer or a callback.
template<class T> void set(CURL *h, CURLoption o, T v)
{
    curl_easy_setopt(h, o, v);
}

// Called for every socket libcurl makes or takes; CURLSOCKTYPE_ACCEPT is the data connection
// that a server opened in active mode.
int onSocket(void *data, curl_socket_t fd, curlsocktype purpose)
{
    static_cast<FtpDataSocket *>(data)->made(int(fd), purpose == CURLSOCKTYPE_ACCEPT);
    return CURL_SOCKOPT_OK;
}

int onCloseSocket(void *data, curl_socket_t fd)
{
    static_cast<FtpDataSocket *>(data)->closing(int(fd));
    return ::close(fd);
}

} // namespace

// The easy handle runs its requests one at a time through its own multi handle, which keeps
// the connection between requests and lets the session wake up every tick.
struct FtpSession::Curl
{
    CURL *handle = nullptr;
    CURLM *multi = nullptr;
    curl_slist *quote = nullptr;
    char error[CURL_ERROR_SIZE] {};
    FtpDataSocket data;

    Curl()
        : handle(curl_easy_init())
        , multi(curl_multi_init())
    {
    }
    ~Curl()
    {
        freeQuote();
        if (multi)
            curl_multi_cleanup(multi); // sends QUIT on the cached connection
        if (handle)
            curl_easy_cleanup(handle);
    }
    void freeQuote()
    {
        curl_slist_free_all(quote);
        quote = nullptr;
    }
};

FtpSession::FtpSession()
{
    globalInit();
}

FtpSession::~FtpSession() = default;

bool FtpSession::hasControlCharacters(const QString &text)
{
    for (QChar c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            return true;
    return false;
}

bool FtpSession::fail(int code, const QString &detail, const QString &note)
{
    m_failure.code = code;
    m_failure.detail = detail;
    m_failure.note = note;
    return false;
}

void FtpSession::noteRemoteName(const QString &name, bool legacy)
{
    if (legacy)
        m_legacyNames.insert(name);
    else
        m_legacyNames.remove(name);
}

// The bytes of a path as the server knows it: UTF-8, except the names the server listed in
// Windows-1252.
QByteArray FtpSession::wirePath(const QString &path) const
{
    QByteArrayList parts;
    for (const QString &part : path.split(QLatin1Char('/')))
        parts << (m_legacyNames.contains(part) ? rt::toCp1252(part) : part.toUtf8());
    return parts.join('/');
}

QString FtpSession::resolve(const QString &path) const
{
    QString p = path.startsWith(QLatin1Char('/')) ? path : m_cwd + QLatin1Char('/') + path;
    QStringList parts;
    for (const QString &part : p.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << part;
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

QString FtpSession::url(const QString &absolutePath, bool directory) const
{
    // "%2F" makes the path absolute; libcurl then sends one CWD to the folder.
    QString u = m_base + QLatin1String("/%2F");
    const QStringList parts = absolutePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            u += QLatin1Char('/');
        u += QString::fromLatin1(wirePath(parts[i]).toPercentEncoding());
    }
    if (directory && !parts.isEmpty())
        u += QLatin1Char('/');
    return u;
}

void FtpSession::applyConnectionOptions()
{
    CURL *h = m_curl->handle;
    set(h, CURLOPT_ERRORBUFFER, m_curl->error);
    set(h, CURLOPT_NOSIGNAL, 1L);
    set(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    m_active = !m_passive;
    set(h, CURLOPT_FTPPORT, m_active ? "-" : nullptr);
    set(h, CURLOPT_CONNECTTIMEOUT, 20L);
    set(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
    set(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(h, CURLOPT_LOW_SPEED_TIME, 60L);
    set(h, CURLOPT_BUFFERSIZE, 512L * 1024);
    set(h, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
    set(h, CURLOPT_USE_SSL, long(m_tls.require ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    set(h, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    // Servers that require the data connection to reuse the control connection's TLS session
    // (vsftpd, proftpd) refuse it under TLS 1.3 once a ticket was spent by an upload: libcurl
    // keeps one session and never reads the tickets sent on an upload's data connection. TLS
    // 1.2 sessions can be resumed any number of times; libcurl sets one version for both
    // connections.
    set(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
    set(h, CURLOPT_SSL_VERIFYPEER, 1L);
    set(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray ca = m_tls.caFile.toLocal8Bit();
    if (!ca.isEmpty())
        set(h, CURLOPT_CAINFO, ca.constData()); // libcurl copies strings
    const QByteArray user = m_user.toUtf8();
    const QByteArray password = m_password.toUtf8();
    set(h, CURLOPT_USERNAME, user.constData());
    set(h, CURLOPT_PASSWORD, password.constData());
    set(h, CURLOPT_HEADERFUNCTION, &FtpSession::onHeader);
    set(h, CURLOPT_HEADERDATA, this);
    set(h, CURLOPT_WRITEFUNCTION, &FtpSession::onWrite);
    set(h, CURLOPT_WRITEDATA, this);
    set(h, CURLOPT_READFUNCTION, &FtpSession::onRead);
    set(h, CURLOPT_READDATA, this);
    set(h, CURLOPT_SOCKOPTFUNCTION, &onSocket);
    set(h, CURLOPT_SOCKOPTDATA, &m_curl->data);
    set(h, CURLOPT_CLOSESOCKETFUNCTION, &onCloseSocket);
    set(h, CURLOPT_CLOSESOCKETDATA, &m_curl->data);
    set(h, CURLOPT_PREREQFUNCTION, &FtpSession::onRequest);
    set(h, CURLOPT_PREREQDATA, this);
    set(h, CURLOPT_NOPROGRESS, 1L);
}

bool FtpSession::connect(
    const QString &host, int port, const QString &user, const QString &password)
{
    if (m_busy)
        return fail(code::FtpTransferInProgress);
    disconnect();
    m_failure = {};
    if (hasControlCharacters(user) || hasControlCharacters(password))
        return fail(code::InvalidName);
    QUrl u;
    u.setScheme(QStringLiteral("ftp"));
    u.setHost(host.trimmed(), QUrl::StrictMode);
    u.setPort(port);
    if (host.trimmed().isEmpty() || !u.isValid() || u.host().isEmpty() || port <= 0 || port > 65535)
        return fail(code::NameNotResolved);
    m_base = u.toString(QUrl::FullyEncoded);
    m_secure = false;
    m_user = user;
    m_password = password;
    m_curl = std::make_unique<Curl>();
    if (!m_curl->handle)
        return fail(code::InternalError);
    applyConnectionOptions();
    m_cwd = QStringLiteral("/");
    if (!perform(Kind::Command, m_base + QLatin1Char('/'))) {
        m_curl.reset();
        return false;
    }
    char *entry = nullptr;
    if (curl_easy_getinfo(m_curl->handle, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry)
        m_cwd = resolve(QString::fromUtf8(entry));
    m_connected = true;
    return true;
}

void FtpSession::disconnect()
{
    if (m_busy)
        return;
    m_curl.reset(); // sends QUIT on the cached connection
    m_connected = false;
    m_active = false;
    m_secure = false;
    m_cwd = QStringLiteral("/");
}

bool FtpSession::changeDirectory(const QString &path)
{
    const QString target = resolve(path);
    if (!perform(Kind::Command, url(target, true)))
        return false;
    m_cwd = target;
    return true;
}

bool FtpSession::quote(const QStringList &commands)
{
    if (m_busy)
        return fail(code::FtpTransferInProgress);
    if (!m_curl)
        return fail(code::InvalidHandle);
    m_curl->freeQuote();
    for (const QString &c : commands) {
        if (hasControlCharacters(c))
            return fail(code::InvalidName);
        // "VERB path": the path in the server's bytes.
        const qsizetype blank = c.indexOf(QLatin1Char(' '));
        const QByteArray bytes
            = blank < 0 ? c.toUtf8() : c.left(blank + 1).toUtf8() + wirePath(c.mid(blank + 1));
        m_curl->quote = curl_slist_append(m_curl->quote, bytes.constData());
    }
    const bool ok = perform(Kind::Command, m_base + QLatin1Char('/'));
    set(m_curl->handle, CURLOPT_QUOTE, static_cast<curl_slist *>(nullptr));
    m_curl->freeQuote();
    return ok;
}

bool FtpSession::stat(const QString &path, RemoteStat &out, bool withTime)
{
    out = {};
    if (m_curl)
        set(m_curl->handle, CURLOPT_FILETIME, withTime ? 1L : 0L);
    if (perform(Kind::Stat, url(resolve(path), false))) {
        curl_off_t size = -1;
        curl_off_t time = -1;
        curl_easy_getinfo(m_curl->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
        curl_easy_getinfo(m_curl->handle, CURLINFO_FILETIME_T, &time);
        out.exists = true;
        out.size = size;
        if (time >= 0)
            out.modified = QDateTime::fromSecsSinceEpoch(time, Qt::UTC);
        return true;
    }
    // 550 to MDTM, SIZE or the CWD into its folder: the file is not there.
    if (m_failure.code == code::ExtendedError && m_lastReply.startsWith(QLatin1String("550"))) {
        m_failure = {};
        return true;
    }
    return false;
}

bool FtpSession::list(const QString &dir, QByteArray &reply, const Progress &progress)
{
    reply.clear();
    m_sink = &reply;
    const bool ok = perform(Kind::List, url(resolve(dir), true), &progress);
    m_sink = nullptr;
    if (!ok)
        reply.clear();
    return ok;
}

bool FtpSession::download(const QString &path, int fd, qint64 offset, const Progress &progress)
{
    m_fd = fd;
    m_resumeFrom = offset;
    if (m_curl) {
        set(m_curl->handle, CURLOPT_RESUME_FROM_LARGE, curl_off_t(offset));
        // libcurl sends SIZE before RETR unless told to ignore the length, and then sends no
        // REST either: only a resumed download needs the SIZE.
        set(m_curl->handle, CURLOPT_IGNORE_CONTENT_LENGTH, offset > 0 ? 0L : 1L);
    }
    const bool ok = perform(Kind::Download, url(resolve(path), false), &progress);
    if (m_curl)
        set(m_curl->handle, CURLOPT_IGNORE_CONTENT_LENGTH, 0L);
    m_fd = -1;
    return ok;
}

qint64 FtpSession::expectedSize() const
{
    return m_announced;
}

bool FtpSession::dataInClear() const
{
    return m_curl && m_active && m_secure && activeDataSkipsTls(curlVersion());
}

bool FtpSession::refuseDataInClear()
{
    return fail(code::SecureChannelError, {},
        QStringLiteral("active mode over TLS refused: libcurl %1 would send the data connection "
                       "in clear; passive mode works")
            .arg(curlVersionText(curlVersion())));
}

bool FtpSession::mayOpenData()
{
    return !dataInClear() || refuseDataInClear();
}

bool FtpSession::upload(
    const QString &path, int fd, qint64 length, bool append, const Progress &progress)
{
    m_fd = fd;
    m_toSend = m_ascii ? -1 : length;
    m_afterCr = false;
    if (m_curl) {
        set(m_curl->handle, CURLOPT_APPEND, append ? 1L : 0L);
        set(m_curl->handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(m_ascii ? -1 : length));
    }
    const bool ok = perform(Kind::Upload, url(resolve(path), false), &progress);
    m_fd = -1;
    return ok;
}

bool FtpSession::perform(Kind kind, const QString &u, const Progress *progress)
{
    if (m_busy)
        return fail(code::FtpTransferInProgress);
    if (!m_curl)
        return fail(code::InvalidHandle);
    CURL *h = m_curl->handle;
    m_failure = {};
    m_replyPart.clear();
    m_dataOpened = false;
    m_curl->data.reset();
    m_dataConnected = false;
    m_moved = 0;
    m_ioErrno = 0;
    m_stop = Stop::None;
    m_kind = kind;
    m_announced = -1;
    const bool transfer = kind == Kind::Download || kind == Kind::Upload;
    if ((kind == Kind::List || transfer) && !mayOpenData())
        return false;
    m_progress = progress;
    m_lastTick = clock().elapsed();
    m_curl->error[0] = '\0';
    const QByteArray urlBytes = u.toUtf8();
    set(h, CURLOPT_URL, urlBytes.constData());
    set(h, CURLOPT_NOBODY, (kind == Kind::Command || kind == Kind::Stat) ? 1L : 0L);
    set(h, CURLOPT_UPLOAD, kind == Kind::Upload ? 1L : 0L);
    if (kind != Kind::Stat)
        set(h, CURLOPT_FILETIME, 0L);
    set(h, CURLOPT_TRANSFERTEXT, (transfer && m_ascii) ? 1L : 0L);
    set(h, CURLOPT_DIRLISTONLY, 0L);
    // The wait for the server's connection is bounded in run(); libcurl's own accept timer
    // can start from an earlier request's time and fire at once.
    set(h, CURLOPT_ACCEPTTIMEOUT_MS, 24L * 3600 * 1000);
    set(h, CURLOPT_QUOTE, kind == Kind::Command ? m_curl->quote : nullptr);
    if (kind != Kind::Download) {
        set(h, CURLOPT_RESUME_FROM_LARGE, curl_off_t(0));
        m_resumeFrom = 0;
    }
    if (kind != Kind::Upload)
        set(h, CURLOPT_APPEND, 0L);
    m_busy = true;
    const auto rc = CURLcode(run(kind == Kind::List || transfer));
    m_busy = false;
    m_progress = nullptr;
    if (!m_replyPart.isEmpty())
        m_lastReply = QString::fromUtf8(m_replyPart).trimmed();
    if (rc == CURLE_OK && m_stop == Stop::None)
        return true;
    if (m_stop == Stop::DataInClear)
        return refuseDataInClear();
    m_failure.dataStarted = m_dataOpened || m_moved > 0;
    const QString detail = QString::fromUtf8(m_curl->error);
    if (m_stop == Stop::DataWait || rc == CURLE_FTP_ACCEPT_TIMEOUT) {
        // A data connection that stands but moved nothing in a TLS session: TLS never started
        // on it.
        const QString what = m_dataConnected && m_secure
            ? QStringLiteral("TLS did not start on the data connection within %1 s")
            : QStringLiteral("no data connection from the server within %1 s");
        return fail(code::Timeout, detail, what.arg(QString::number(m_dataWaitMs / 1000.0)));
    }
    if (m_stop == Stop::ListingTooLarge)
        return fail(code::ConnectionAborted, detail,
            QStringLiteral("the listing exceeds %1 MB").arg(kMaxListing / (1024 * 1024)));
    if (m_stop == Stop::Cancelled)
        return fail(code::OperationCancelled, detail);
    if ((rc == CURLE_WRITE_ERROR || rc == CURLE_READ_ERROR || rc == CURLE_ABORTED_BY_CALLBACK)
        && m_ioErrno != 0) {
        m_failure.local = true;
        return fail(rc == CURLE_READ_ERROR || rc == CURLE_ABORTED_BY_CALLBACK
                ? (m_ioErrno == EIO ? code::ReadFault : fromErrno(m_ioErrno))
                : fromErrno(m_ioErrno),
            detail);
    }
    return fail(fromCurl(rc, detail), detail);
}

// Runs the request to its end; every tick it calls the progress callback and checks the wait
// for the data connection, which begins with the server's passive-mode reply or its reply
// opening the transfer, and ends with the first byte moved. A request stopped here closes
// its connection; the next request opens a new one.
int FtpSession::run(bool dataPhase)
{
    CURL *h = m_curl->handle;
    CURLM *m = m_curl->multi;
    if (!m || curl_multi_add_handle(m, h) != CURLM_OK)
        return CURLE_FAILED_INIT;
    m_dataPhase = dataPhase;
    m_watchFrom = -1;
    FtpDataSocket &data = m_curl->data;
    if (dataPhase && m_secure) // only a passive data connection's handshake blocks
        data.startGuard([this] { return dataWaitOver(clock().elapsed()); }, int(kTickMs));
    CURLcode rc = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(m, &running) != CURLM_OK) {
            rc = CURLE_OUT_OF_MEMORY;
            break;
        }
        if (data.cut()) {
            m_stop = Stop::DataWait;
            m_dataConnected = data.connected();
            break;
        }
        bool done = false;
        int queued = 0;
        while (CURLMsg *msg = curl_multi_info_read(m, &queued))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
                rc = msg->data.result;
                done = true;
            }
        if (done || m_stop != Stop::None)
            break;
        if (running == 0) {
            rc = CURLE_GOT_NOTHING;
            break;
        }
        const qint64 now = clock().elapsed();
        if (dataWaitOver(now)) {
            m_stop = Stop::DataWait;
            m_dataConnected = data.connected();
            break;
        }
        if (m_progress && *m_progress && now - m_lastTick >= kTickMs) {
            m_lastTick = now;
            if (!(*m_progress)(m_moved)) {
                m_stop = Stop::Cancelled;
                break;
            }
        }
        curl_multi_poll(m, nullptr, 0, int(kTickMs), nullptr);
    }
    data.stopGuard();
    curl_multi_remove_handle(m, h);
    m_dataPhase = false;
    m_watchFrom = -1;
    return rc;
}

// Called once the control connection stands (new or reused), before the request's first
// command: TLS on it is what libcurl negotiated, and a request of a data connection that would
// move in clear ends here, before its PORT or EPRT.
int FtpSession::onRequest(void *self, char *, char *, int, int)
{
    auto *s = static_cast<FtpSession *>(self);
    curl_tlssessioninfo *tls = nullptr;
    if (curl_easy_getinfo(s->m_curl->handle, CURLINFO_TLS_SSL_PTR, &tls) == CURLE_OK && tls)
        s->m_secure = tls->internals != nullptr;
    if (s->m_dataPhase && s->dataInClear()) {
        s->m_stop = Stop::DataInClear;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// The wait for the data connection ran out: no byte moved since it began.
bool FtpSession::dataWaitOver(qint64 now) const
{
    const qint64 from = m_watchFrom;
    return from >= 0 && m_moved == 0 && now - from > m_dataWaitMs;
}

size_t FtpSession::onHeader(char *data, size_t size, size_t count, void *self)
{
    auto *s = static_cast<FtpSession *>(self);
    const size_t n = size * count;
    const QByteArray line(data, qsizetype(n));
    const bool code = line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0]))
        && std::isdigit(static_cast<unsigned char>(line[1]))
        && std::isdigit(static_cast<unsigned char>(line[2]));
    // libcurl also passes header lines of its own ("Content-Length: ..."); only server replies
    // count: "ddd text", or a multi-line reply from "ddd-text" to "ddd text".
    if (!code && s->m_replyPart.isEmpty())
        return n;
    s->m_replyPart += line;
    if (code && line[3] == ' ') {
        s->m_lastReply = QString::fromUtf8(s->m_replyPart).trimmed();
        s->m_replyPart.clear();
        const bool opens = line.startsWith("150") || line.startsWith("125");
        if (opens)
            s->m_dataOpened = true;
        if (line.startsWith("234")) // AUTH accepted: the session speaks TLS
            s->m_secure = true;
        if (s->m_dataPhase && (line.startsWith("227") || line.startsWith("229")))
            s->m_curl->data.notePassiveReply();
        if (s->m_kind == Kind::Download && !s->m_ascii)
            s->noteAnnouncedSize(line);
        // Passive-mode replies and the transfer's opening reply start the wait for the data
        // connection; any later reply shows the server is still there.
        if (s->m_dataPhase
            && (opens || line.startsWith("227") || line.startsWith("229") || s->m_watchFrom >= 0))
            s->m_watchFrom = clock().elapsed();
    }
    return n;
}

// The size of a download: the reply to SIZE ("213 <n>"), or the "(<n> bytes)" of the reply
// opening a transfer from its start.
void FtpSession::noteAnnouncedSize(const QByteArray &line)
{
    bool ok = false;
    qint64 n = -1;
    if (line.startsWith("213 ")) {
        n = line.mid(4).trimmed().toLongLong(&ok);
    } else if (m_announced < 0 && m_resumeFrom == 0
        && (line.startsWith("150") || line.startsWith("125"))) {
        static const QRegularExpression re(QStringLiteral("\\((\\d+) bytes\\)"));
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(line));
        if (m.hasMatch())
            n = m.captured(1).toLongLong(&ok);
    }
    if (ok && n >= 0)
        m_announced = n;
}

size_t FtpSession::onWrite(char *data, size_t size, size_t count, void *self)
{
    auto *s = static_cast<FtpSession *>(self);
    const size_t n = size * count;
    if (s->m_sink) {
        if (s->m_sink->size() + qint64(n) > kMaxListing) {
            s->m_stop = Stop::ListingTooLarge;
            return 0; // libcurl fails the request with CURLE_WRITE_ERROR
        }
        s->m_sink->append(data, qsizetype(n));
        s->m_moved += qint64(n);
        return n;
    }
    if (s->m_fd < 0)
        return n; // the headers libcurl makes up for a request without a body
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(s->m_fd, data + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            s->m_ioErrno = w < 0 ? errno : ENOSPC;
            return 0; // libcurl fails the transfer with CURLE_WRITE_ERROR
        }
        done += size_t(w);
    }
    s->m_moved += qint64(n);
    return n;
}

size_t FtpSession::onRead(char *data, size_t size, size_t count, void *self)
{
    auto *s = static_cast<FtpSession *>(self);
    if (s->m_toSend < 0)
        return s->readText(data, size * count);
    const size_t want = size_t(qMin<qint64>(qint64(size * count), s->m_toSend - s->m_moved));
    if (want == 0)
        return 0;
    for (;;) {
        const ssize_t r = ::read(s->m_fd, data, want);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            s->m_ioErrno = errno;
            return CURL_READFUNC_ABORT;
        }
        if (r == 0) {
            // The local file shrank while it was being sent.
            s->m_ioErrno = EIO;
            return CURL_READFUNC_ABORT;
        }
        s->m_moved += r;
        return size_t(r);
    }
}

// A text upload. In ASCII type libcurl turns every LF it sends into CR LF, so each local line
// end (CR LF, LF or a lone CR) is handed over as one LF. Never returns 0 before the end.
size_t FtpSession::readText(char *data, size_t room)
{
    for (;;) {
        const ssize_t r = ::read(m_fd, data, room);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            m_ioErrno = errno;
            return CURL_READFUNC_ABORT;
        }
        if (r == 0)
            return 0;
        m_moved += r;
        size_t out = 0;
        for (ssize_t i = 0; i < r; ++i) {
            const char c = data[i];
            if (c == '\n' && m_afterCr) {
                m_afterCr = false;
                continue;
            }
            m_afterCr = c == '\r';
            data[out++] = m_afterCr ? '\n' : c;
        }
        if (out > 0)
            return out;
    }
}

} // namespace inet
