#include "platform/inet/ftp_session.h"

#include "platform/inet/inet_errors.h"

#include <QElapsedTimer>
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

} // namespace

struct FtpSession::Curl
{
    CURL *handle = nullptr;
    curl_slist *quote = nullptr;
    char error[CURL_ERROR_SIZE] {};

    Curl()
        : handle(curl_easy_init())
    {
    }
    ~Curl()
    {
        freeQuote();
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

bool FtpSession::fail(int code, const QString &detail)
{
    m_failure.code = code;
    m_failure.detail = detail;
    return false;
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
        u += QString::fromLatin1(QUrl::toPercentEncoding(parts[i]));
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
    set(h, CURLOPT_FTPPORT, m_passive ? nullptr : "-");
    set(h, CURLOPT_CONNECTTIMEOUT, 20L);
    set(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
    set(h, CURLOPT_ACCEPTTIMEOUT_MS, 30000L);
    set(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(h, CURLOPT_LOW_SPEED_TIME, 60L);
    set(h, CURLOPT_BUFFERSIZE, 512L * 1024);
    set(h, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
    set(h, CURLOPT_USE_SSL, long(m_tls.require ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    set(h, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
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
    set(h, CURLOPT_XFERINFOFUNCTION, &FtpSession::onProgress);
    set(h, CURLOPT_XFERINFODATA, this);
    set(h, CURLOPT_NOPROGRESS, 0L);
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
        m_curl->quote = curl_slist_append(m_curl->quote, c.toUtf8().constData());
    }
    const bool ok = perform(Kind::Command, m_base + QLatin1Char('/'));
    set(m_curl->handle, CURLOPT_QUOTE, static_cast<curl_slist *>(nullptr));
    m_curl->freeQuote();
    return ok;
}

bool FtpSession::stat(const QString &path, RemoteStat &out)
{
    out = {};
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

bool FtpSession::list(const QString &dir, QByteArray &reply)
{
    reply.clear();
    m_sink = &reply;
    const bool ok = perform(Kind::List, url(resolve(dir), true));
    m_sink = nullptr;
    return ok;
}

bool FtpSession::download(const QString &path, int fd, qint64 offset, const Progress &progress)
{
    m_fd = fd;
    m_progress = &progress;
    if (m_curl)
        set(m_curl->handle, CURLOPT_RESUME_FROM_LARGE, curl_off_t(offset));
    const bool ok = perform(Kind::Download, url(resolve(path), false));
    m_progress = nullptr;
    m_fd = -1;
    return ok;
}

bool FtpSession::upload(
    const QString &path, int fd, qint64 length, bool append, const Progress &progress)
{
    m_fd = fd;
    m_toSend = length;
    m_progress = &progress;
    if (m_curl) {
        set(m_curl->handle, CURLOPT_APPEND, append ? 1L : 0L);
        set(m_curl->handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(length));
    }
    const bool ok = perform(Kind::Upload, url(resolve(path), false));
    m_progress = nullptr;
    m_fd = -1;
    return ok;
}

bool FtpSession::perform(Kind kind, const QString &u)
{
    if (m_busy)
        return fail(code::FtpTransferInProgress);
    if (!m_curl)
        return fail(code::InvalidHandle);
    CURL *h = m_curl->handle;
    m_failure = {};
    m_replyPart.clear();
    m_dataOpened = false;
    m_moved = 0;
    m_ioErrno = 0;
    m_lastTick = clock().elapsed();
    m_curl->error[0] = '\0';
    const bool transfer = kind == Kind::Download || kind == Kind::Upload;
    const QByteArray urlBytes = u.toUtf8();
    set(h, CURLOPT_URL, urlBytes.constData());
    set(h, CURLOPT_NOBODY, (kind == Kind::Command || kind == Kind::Stat) ? 1L : 0L);
    set(h, CURLOPT_UPLOAD, kind == Kind::Upload ? 1L : 0L);
    set(h, CURLOPT_FILETIME, kind == Kind::Stat ? 1L : 0L);
    set(h, CURLOPT_TRANSFERTEXT, (transfer && m_ascii) ? 1L : 0L);
    set(h, CURLOPT_DIRLISTONLY, 0L);
    set(h, CURLOPT_QUOTE, kind == Kind::Command ? m_curl->quote : nullptr);
    if (kind != Kind::Download)
        set(h, CURLOPT_RESUME_FROM_LARGE, curl_off_t(0));
    if (kind != Kind::Upload)
        set(h, CURLOPT_APPEND, 0L);
    m_busy = true;
    const CURLcode rc = curl_easy_perform(h);
    m_busy = false;
    if (!m_replyPart.isEmpty())
        m_lastReply = QString::fromUtf8(m_replyPart).trimmed();
    if (rc == CURLE_OK)
        return true;
    m_failure.dataStarted = m_dataOpened || m_moved > 0;
    const QString detail = QString::fromUtf8(m_curl->error);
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
        if (line.startsWith("150") || line.startsWith("125"))
            s->m_dataOpened = true;
    }
    return n;
}

size_t FtpSession::onWrite(char *data, size_t size, size_t count, void *self)
{
    auto *s = static_cast<FtpSession *>(self);
    const size_t n = size * count;
    if (s->m_sink) {
        s->m_sink->append(data, qsizetype(n));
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

int FtpSession::onProgress(void *self, long long, long long, long long, long long)
{
    auto *s = static_cast<FtpSession *>(self);
    if (!s->m_progress || !*s->m_progress)
        return 0;
    const qint64 t = clock().elapsed();
    if (t - s->m_lastTick < kTickMs)
        return 0;
    s->m_lastTick = t;
    return (*s->m_progress)(s->m_moved) ? 0 : 1;
}

} // namespace inet
