// Transfers of cFTP. A download goes into a partial file beside the target, locked while it
// is written and renamed over the target only when every byte arrived; the partial file is
// named after the remote file's identity (server, path, size, time), so the next download of
// the same unchanged file resumes it (REST). An upload opens the local file before anything
// reaches the server and checks the remote size when it ends.
#include "ftp/c_ftp.h"

#include "ftp/notificacion.h"
#include "ftp/swftpc.h"
#include "platform/inet/ftp_session.h"
#include "platform/inet/inet_errors.h"
#include "platform/ui/dialogs.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Fd
{
    int fd = -1;
    Fd() = default;
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Resets a flag when the scope ends.
struct Marca
{
    bool &flag;
    explicit Marca(bool &f)
        : flag(f)
    {
        flag = true;
    }
    ~Marca() { flag = false; }
};

QString rutaParcial(const QString &local, const QString &identidad)
{
    const QFileInfo fi(local);
    const QByteArray hash
        = QCryptographicHash::hash(identidad.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return fi.absolutePath() + QLatin1String("/.") + fi.fileName() + QLatin1Char('.')
        + QString::fromLatin1(hash) + QLatin1String(".part");
}

} // namespace

bool cFTP::progress(qint64 done, qint64 total, bool events)
{
    if (!events)
        return true;
    if (SWFTPc::ModoNotificacion)
        ModNotificacion::ProgresoBarra(total, done);
    emit FileTransferProgress(done, total);
    ui::DoEvents();
    return true;
}

bool cFTP::checkRemoteSize(const QString &remote, qint64 expected, const QString &operation)
{
    inet::RemoteStat st;
    if (!m_session->stat(remote, st)) {
        RecordError(m_session->failure().code, QStringLiteral("FtpFindFirstFile"));
        return false;
    }
    if (st.exists && st.size == expected)
        return true;
    RecordError(inet::code::ConnectionAborted, operation);
    return false;
}

bool cFTP::FTPDownloadFile(QString &sLocal, QString &sRemote)
{
    return download(sLocal, sRemote, {}, true);
}

bool cFTP::SimpleFTPGetFile(const QString &sLocal, const QString &sRemote)
{
    QString local = sLocal;
    QString remote = sRemote;
    return download(local, remote, QStringLiteral("SimpleFtpGetFile"), false);
}

bool cFTP::FTPUploadFile(QString &sLocal, QString &sRemote)
{
    return upload(sLocal, sRemote, {}, true, false);
}

bool cFTP::FTPResumeUploadFile(QString &sLocal, QString &sRemote)
{
    return upload(sLocal, sRemote, {}, true, true);
}

bool cFTP::SimpleFTPPutFile(const QString &sLocal, const QString &sRemote)
{
    QString local = sLocal;
    QString remote = sRemote;
    return upload(local, remote, QStringLiteral("SimpleFtpPutFile"), false, false);
}

// `simple` names every failure after the one-call operation; otherwise failures are named
// after the step that failed.
bool cFTP::download(QString &sLocal, QString &sRemote, const QString &simple, bool events)
{
    sLocal = sLocal.trimmed();
    sRemote = sRemote.trimmed();
    if (sLocal.isEmpty() || sRemote.isEmpty())
        return false;
    const QString opLocal = simple.isEmpty() ? QStringLiteral("FTPDownloadFile") : simple;
    if (!guard(opLocal, { sRemote }))
        return false;
    inet::RemoteStat st;
    if (!m_session->stat(sRemote, st)) {
        RecordError(m_session->failure().code,
            simple.isEmpty() ? QStringLiteral("FtpFindFirstFile") : simple);
        return false;
    }
    if (!st.exists)
        return false;
    const bool binario = !m_session->ascii();
    const QString identidad = m_session->origin() + QLatin1Char('\n') + m_session->resolve(sRemote)
        + QLatin1Char('\n') + QString::number(st.size) + QLatin1Char('\n')
        + QString::number(st.modified.toSecsSinceEpoch());
    const QString parcial = rutaParcial(sLocal, identidad);
    const QByteArray parcialN = QFile::encodeName(parcial);
    Fd part;
    part.fd = ::open(parcialN.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (part.fd < 0) {
        RecordError(inet::fromErrno(errno), opLocal);
        return false;
    }
    if (::flock(part.fd, LOCK_EX | LOCK_NB) != 0) {
        RecordError(inet::code::SharingViolation, opLocal);
        return false;
    }
    struct stat ps
    {
    };
    ::fstat(part.fd, &ps);
    qint64 offset = (binario && st.modified.isValid()) ? qint64(ps.st_size) : 0;
    if (offset > st.size)
        offset = 0;
    if ((offset == 0 && ::ftruncate(part.fd, 0) != 0)
        || ::lseek(part.fd, offset, SEEK_SET) != offset) {
        RecordError(inet::fromErrno(errno), opLocal);
        return false;
    }
    if (events && SWFTPc::ModoNotificacion)
        ModNotificacion::ProgresoBarra(st.size, offset);
    bool ok = true;
    qint64 total = offset;
    if (!(binario && offset == st.size)) {
        Marca enCurso(m_transferring);
        ok = m_session->download(sRemote, part.fd, offset,
            [&](qint64 moved) { return progress(offset + moved, st.size, events); });
        total = offset + m_session->moved();
    }
    if (!ok) {
        const inet::FtpFailure &f = m_session->failure();
        QString op = simple;
        if (op.isEmpty())
            op = f.local ? opLocal
                         : (f.dataStarted ? QStringLiteral("InternetReadFile")
                                          : QStringLiteral("FtpOpenFile:GetFile"));
        RecordError(f.code, op);
        if (total == 0)
            ::unlink(parcialN.constData());
        return false;
    }
    if (binario && total != st.size) {
        RecordError(inet::code::ConnectionAborted,
            simple.isEmpty() ? QStringLiteral("InternetReadFile") : simple);
        return false;
    }
    if (::fsync(part.fd) != 0
        || ::rename(parcialN.constData(), QFile::encodeName(sLocal).constData()) != 0) {
        RecordError(inet::fromErrno(errno), opLocal);
        return false;
    }
    progress(total, total, events);
    return true;
}

bool cFTP::upload(
    QString &sLocal, QString &sRemote, const QString &simple, bool events, bool resume)
{
    sLocal = sLocal.trimmed();
    sRemote = sRemote.trimmed();
    if (sLocal.isEmpty() || sRemote.isEmpty())
        return false;
    const QString opLocal = simple.isEmpty() ? QStringLiteral("FTPUploadFile") : simple;
    if (!guard(opLocal, { sRemote }))
        return false;
    Fd local;
    local.fd = ::open(QFile::encodeName(sLocal).constData(), O_RDONLY | O_CLOEXEC);
    struct stat ls
    {
    };
    if (local.fd < 0 || ::fstat(local.fd, &ls) != 0) {
        RecordError(inet::fromErrno(errno), opLocal);
        return false;
    }
    if (!S_ISREG(ls.st_mode)) {
        RecordError(inet::code::AccessDenied, opLocal);
        return false;
    }
    const qint64 length = ls.st_size;
    const bool binario = !m_session->ascii();
    qint64 offset = 0;
    if (resume && binario) {
        inet::RemoteStat st;
        if (!m_session->stat(sRemote, st)) {
            RecordError(m_session->failure().code, QStringLiteral("FtpFindFirstFile"));
            return false;
        }
        if (st.exists && st.size > 0 && st.size <= length)
            offset = st.size;
    }
    if (::lseek(local.fd, offset, SEEK_SET) != offset) {
        RecordError(inet::fromErrno(errno), opLocal);
        return false;
    }
    if (events && SWFTPc::ModoNotificacion)
        ModNotificacion::ProgresoBarra(length, offset);
    bool ok = true;
    if (offset < length || offset == 0) {
        Marca enCurso(m_transferring);
        ok = m_session->upload(sRemote, local.fd, length - offset, offset > 0,
            [&](qint64 moved) { return progress(offset + moved, length, events); });
    }
    if (!ok) {
        const inet::FtpFailure &f = m_session->failure();
        QString op = simple;
        if (op.isEmpty())
            op = f.local ? opLocal
                         : (f.dataStarted ? QStringLiteral("InternetWriteFile")
                                          : QStringLiteral("FtpOpenFile:PutFile"));
        RecordError(f.code, op);
        return false;
    }
    if (binario
        && !checkRemoteSize(
            sRemote, length, simple.isEmpty() ? QStringLiteral("InternetWriteFile") : simple))
        return false;
    progress(length, length, events);
    return true;
}
