/*
 * Implements cFTP over one inet::FtpSession, created with the installation's TLS and data-wait
 * settings in ASCII type and active mode. Each public operation first passes guard, which refuses
 * a call while a transfer runs or when a remote name holds control characters. It then sends raw
 * commands through simple or calls a session method, and on failure leaves text in m_lastError
 * through RecordError. Listings are filtered locally with a wildcard pattern and stored in
 * m_directory, which GetFTPFileSize saves and restores around its own listing.
 */
#include "ftp/c_ftp.h"

#include "core/instalacion.h"
#include "ftp/mod_ftp.h"
#include "platform/inet/ftp_listing.h"
#include "platform/inet/ftp_session.h"
#include "platform/inet/inet_errors.h"
#include "platform/runtime/environment.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QRegularExpression>

namespace {

constexpr int AttrDirectory = 0x10;
constexpr int AttrNormal = 0x80;

inet::TlsSettings tlsDeLaInstalacion()
{
    inet::TlsSettings tls;
    const QString requiere
        = Instalacion::valor(QStringLiteral("FTP"), QStringLiteral("RequiereTLS"));
    // RequiereTLS counts as set for "SI" in any letter case or for "1"; anything else, empty
    // included, leaves require false.
    tls.require = requiere.trimmed().compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0
        || requiere.trimmed() == QLatin1String("1");
    const QString ca
        = Instalacion::valor(QStringLiteral("FTP"), QStringLiteral("ArchivoCA")).trimmed();
    // A relative ArchivoCA path is taken from the program folder.
    if (!ca.isEmpty())
        tls.caFile = QDir::isAbsolutePath(ca) ? ca : rt::appPath() + QLatin1Char('/') + ca;
    return tls;
}

// [FTP] EsperaDatos: seconds to wait for a data connection (fractions allowed).
int esperaDatosMs()
{
    bool ok = false;
    const double s = Instalacion::valor(QStringLiteral("FTP"), QStringLiteral("EsperaDatos"))
                         .trimmed()
                         .toDouble(&ok);
    // Example: "2.5" gives 2500 ms; unparsed text, zero, negatives or more than an hour fall back
    // to the session default.
    return ok && s > 0 && s <= 3600 ? int(s * 1000) : inet::FtpSession::kDefaultDataWaitMs;
}

bool hasWildcards(const QString &s)
{
    return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?'));
}

// A listing filter as a pattern: "*.*" and "*" take every name.
QRegularExpression patron(const QString &filtro)
{
    // Any other filter is matched whole and with letter case: "*.txt" becomes the anchored pattern
    // .*\.txt, and '?' stands for one character.
    if (filtro.isEmpty() || filtro == QLatin1String("*.*"))
        return QRegularExpression(
            QStringLiteral(".*"), QRegularExpression::DotMatchesEverythingOption);
    QString re;
    for (QChar c : filtro) {
        if (c == QLatin1Char('*'))
            re += QLatin1String(".*");
        else if (c == QLatin1Char('?'))
            re += QLatin1Char('.');
        else
            re += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(
        QRegularExpression::anchoredPattern(re), QRegularExpression::DotMatchesEverythingOption);
}

} // namespace

cFTP::cFTP(QObject *parent)
    : QObject(parent)
    , m_session(std::make_unique<inet::FtpSession>())
{
    m_session->setTls(tlsDeLaInstalacion());
    m_session->setDataWait(esperaDatosMs());
    // These defaults match SetTransferASCII and SetModeActive.
    m_session->setAscii(true);
    m_session->setPassive(false);
}

cFTP::~cFTP() = default;

bool cFTP::ocupado() const
{
    return m_transferring || m_session->busy();
}

void cFTP::RecordError(int code, const QString &operation, const QString &note)
{
    // For the extended-error code, the server's own reply replaces the built text when there is
    // one.
    if (code == inet::code::ExtendedError && !m_session->lastReply().isEmpty()) {
        m_lastError = m_session->lastReply();
        return;
    }
    m_lastError = operation + QLatin1String(" error code: ") + QString::number(code)
        + QLatin1String(" Message: ") + inet::message(code);
    if (!note.isEmpty())
        m_lastError += QLatin1String(" (") + note + QLatin1Char(')');
}

void cFTP::recordFailure(const QString &operation)
{
    RecordError(m_session->failure().code, operation, m_session->failure().note);
}

bool cFTP::guard(const QString &operation, const QStringList &remoteNames)
{
    // The busy test comes first, so a call made during a transfer reports the busy code even when
    // a name is also bad.
    if (ocupado()) {
        RecordError(inet::code::FtpTransferInProgress, operation);
        return false;
    }
    for (const QString &n : remoteNames)
        if (inet::FtpSession::hasControlCharacters(n)) {
            RecordError(inet::code::InvalidName, operation);
            return false;
        }
    return true;
}

void cFTP::CloseConnection()
{
    // While busy, the close is skipped silently, leaving the connection to the running transfer.
    if (!ocupado())
        m_session->disconnect();
}

bool cFTP::simple(const QString &operation, const QStringList &commands)
{
    if (m_session->quote(commands))
        return true;
    recordFailure(operation);
    return false;
}

bool cFTP::RenameFTPFile(const QString &sExisting, const QString &sNewName)
{
    const QString op = QStringLiteral("RenameFTPFile");
    if (!guard(op, { sExisting, sNewName }))
        return false;
    // RNFR and RNTO go as one command list in that order, since FTP needs RNTO right after RNFR.
    return simple(op,
        { QLatin1String("RNFR ") + m_session->resolve(sExisting),
            QLatin1String("RNTO ") + m_session->resolve(sNewName) });
}

bool cFTP::CreateFTPDirectory(const QString &sDirectory)
{
    const QString op = QStringLiteral("CreateFTPDirectory");
    if (!guard(op, { sDirectory }))
        return false;
    return simple(op, { QLatin1String("MKD ") + m_session->resolve(sDirectory) });
}

bool cFTP::RemoveFTPDirectory(const QString &sDirectory)
{
    const QString op = QStringLiteral("RemoveFTPDirectory");
    if (!guard(op, { sDirectory }))
        return false;
    return simple(op, { QLatin1String("RMD ") + m_session->resolve(sDirectory) });
}

bool cFTP::DeleteFTPFile(const QString &sRemote)
{
    const QString op = QStringLiteral("DeleteFTPFile");
    if (!guard(op, { sRemote }))
        return false;
    return simple(op, { QLatin1String("DELE ") + m_session->resolve(sRemote) });
}

bool cFTP::OpenConnection(
    const QString &sServer, const QString &sUser, const QString &sPassword, const QVariant &sPort)
{
    const QString op = QStringLiteral("InternetConnect");
    if (!guard(op))
        return false;
    bool ok = false;
    // The port is read from the variant's text, so 21 and " 21 " both give 21, while "abc" or
    // 70000 fail.
    const int port = sPort.toString().trimmed().toInt(&ok);
    if (!ok || port <= 0 || port > 65535) {
        // A bad port also drops any existing connection before the error is recorded.
        m_session->disconnect();
        RecordError(inet::code::InvalidUrl, op);
        return false;
    }
    if (m_session->connect(sServer, port, sUser, sPassword))
        return true;
    recordFailure(op);
    return false;
}

QString cFTP::GetFTPDirectory()
{
    const QString op = QStringLiteral("FtpGetCurrentDirectory");
    if (!guard(op))
        return {};
    if (!m_session->connected()) {
        RecordError(inet::code::InvalidHandle, op);
        return {};
    }
    return m_session->currentDirectory();
}

bool cFTP::SetFTPDirectory(const QString &sDir)
{
    const QString op = QStringLiteral("FtpSetCurrentDirectory");
    if (!guard(op, { sDir }))
        return false;
    if (m_session->changeDirectory(sDir))
        return true;
    recordFailure(op);
    return false;
}

void cFTP::FtpCreaArbolDirectorios(const QString &sDir)
{
    if (ocupado() || inet::FtpSession::hasControlCharacters(sDir))
        return;
    // Whether the whole path already exists decides the walk. If it does, each level is only
    // entered; otherwise each level is tried, created and entered, and failures along the way stay
    // in the error text without stopping the walk. Example: "a/b" visits "/a" then "/a/b", leaving
    // the session in "/a/b" when the steps succeed.
    const bool existe = m_session->changeDirectory(QLatin1Char('/') + sDir);
    QString nivel;
    for (const QString &parte : sDir.split(QLatin1Char('/'))) {
        const QString p = parte.trimmed();
        if (p.isEmpty())
            continue;
        nivel += QLatin1Char('/') + p;
        if (existe) {
            SetFTPDirectory(nivel);
            continue;
        }
        SetFTPDirectory(nivel);
        CreateFTPDirectory(nivel);
        SetFTPDirectory(nivel);
    }
}

qint64 cFTP::GetFTPFileSize(const QString &sFile)
{
    const QString op = QStringLiteral("FtpFindFirstFile");
    if (!guard(op, { sFile }))
        return -2;
    if (hasWildcards(sFile)) {
        // GetDirectoryListing clears m_directory, so the caller's last listing is copied here and
        // put back afterwards.
        cDirList guardada = m_directory;
        const cDirList *lista = GetDirectoryListing(sFile);
        // A null list with no session failure means nothing matched, which gives -1 rather than
        // -2.
        const bool fallo = !lista && m_session->failure().code != 0;
        const qint64 size = lista && lista->Count() > 0 ? lista->Item(1).FileSize : -1;
        m_directory = guardada;
        return fallo ? -2 : size;
    }
    inet::RemoteStat st;
    if (!m_session->stat(sFile, st)) {
        recordFailure(op);
        return -2;
    }
    return st.exists ? st.size : -1;
}

cDirList *cFTP::GetDirectoryListing(const QString &sFilter)
{
    const QString op = QStringLiteral("FtpFindFirstFile");
    // Clearing before the guard means any failure leaves Directory() empty.
    m_directory.Clear();
    if (!guard(op, { sFilter }))
        return nullptr;
    const qsizetype barra = sFilter.lastIndexOf(QLatin1Char('/'));
    const QString carpeta = barra < 0 ? QString() : sFilter.left(barra + 1);
    const QRegularExpression re = patron(barra < 0 ? sFilter : sFilter.mid(barra + 1));
    QByteArray respuesta;
    // The callback keeps the event loop running while the listing waits and returns true each
    // time.
    const bool ok
        = m_session->list(carpeta.isEmpty() ? QStringLiteral(".") : carpeta, respuesta, [](qint64) {
              ui::DoEvents();
              return true;
          });
    if (!ok) {
        recordFailure(op);
        return nullptr;
    }
    const QDate hoy = QDateTime::currentDateTimeUtc().date();
    for (const inet::ListEntry &e : inet::parseListing(respuesta, hoy)) {
        // Every entry's name is passed to the session, whether it matches or not.
        m_session->noteRemoteName(e.name, e.legacyName);
        const cDirItem *ya = m_directory.find(e.name);
        // Skipping exact repeats keeps Add from raising its duplicate error.
        if (!re.match(e.name).hasMatch() || (ya && ya->Filename == e.name))
            continue;
        const rt::OleDate t = modFTP::FileTimeToDate(modFTP::DateTimeToFileTime(e.time));
        // The listing gives one time per entry, so it fills all three dates.
        m_directory.Add(e.directory ? AttrDirectory : AttrNormal, t, t, t, e.size, e.name);
    }
    // An empty match also yields nullptr, as a failure does.
    return m_directory.Count() > 0 ? &m_directory : nullptr;
}

void cFTP::SetTransferASCII()
{
    m_session->setAscii(true);
}

void cFTP::SetTransferBinary()
{
    m_session->setAscii(false);
}

void cFTP::SetModeActive()
{
    m_session->setPassive(false);
}

void cFTP::SetModePassive()
{
    m_session->setPassive(true);
}
