// Transfers of cFTP. A download goes into a partial file beside the target, ".<key>.part"
// (<key> stands for the target's name, so the name stays short), created afresh, never
// through a link, locked while it is written and renamed over the target only when every byte
// arrived; the target keeps the mode of the file it replaces. A cut binary download is kept
// as ".<key>.<id>.part", <id> standing for the remote file's identity (server, path, size,
// time): the next download of the target resumes it (REST) while the remote file is unchanged
// and removes it otherwise. The remote size is asked only to resume a kept part; otherwise
// the progress and the check of the bytes received take it from the server's reply opening
// the transfer (none when the server announces no size). An upload opens the local file
// before anything reaches the server and checks the remote size when it ends. A transfer whose
// data connection would move in clear (FtpSession::mayOpenData) fails before either side is
// touched.
#include "ftp/c_ftp.h"

#include "ftp/notificacion.h"
#include "ftp/swftpc.h"
#include "platform/inet/ftp_session.h"
#include "platform/inet/inet_errors.h"
#include "platform/runtime/regular_file.h"
#include "platform/ui/dialogs.h"

#include <QCryptographicHash>
#include <QDir>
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

QString hash16(const QByteArray &bytes)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16));
}

// The partial files of one target.
struct Parciales
{
    QString carpeta; // ending in "/"
    QString clave; // ".<key>"

    explicit Parciales(const QString &destino)
    {
        const QFileInfo fi(destino);
        carpeta = fi.absolutePath() + QLatin1Char('/');
        clave = QLatin1Char('.') + hash16(QFile::encodeName(fi.fileName()));
    }
    QString enCurso() const { return carpeta + clave + QLatin1String(".part"); }
    QString guardada(const QString &identidad) const
    {
        return carpeta + clave + QLatin1Char('.') + hash16(identidad.toUtf8())
            + QLatin1String(".part");
    }
    // Every partial file of the target there is.
    QStringList todas() const
    {
        QStringList out;
        const QStringList nombres = QDir(carpeta).entryList(
            { clave + QLatin1String(".*part") }, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &n : nombres)
            out << carpeta + n;
        return out;
    }
};

// Opens an existing partial file for writing: never through a link, and only a plain file of
// this user with no other name. -1 when it is not one.
int abrirExistente(const QString &ruta)
{
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1
        || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

mode_t umaskActual()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &l : status.readAll().split('\n'))
            if (l.startsWith("Umask:")) {
                bool ok = false;
                const uint m = l.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(m);
            }
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

// The mode of a downloaded file: that of the plain file it replaces, else what a new file
// gets under the umask.
mode_t modoFinal(const QByteArray &destino)
{
    struct stat st
    {
    };
    if (::lstat(destino.constData(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 0777;
    return 0666 & ~umaskActual();
}

} // namespace

// Events and the notification's bar while the total is known; the event loop always runs.
bool cFTP::progress(qint64 done, qint64 total, bool events)
{
    if (!events || total < 0) {
        ui::DoEvents();
        return true;
    }
    if (SWFTPc::ModoNotificacion)
        ModNotificacion::ProgresoBarra(total, done);
    emit FileTransferProgress(done, total);
    ui::DoEvents();
    return true;
}

bool cFTP::checkRemoteSize(const QString &remote, qint64 expected, const QString &operation)
{
    inet::RemoteStat st;
    if (!m_session->stat(remote, st, false)) {
        recordFailure(QStringLiteral("FtpFindFirstFile"));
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

QString cFTP::identidad(const QString &remoto, const inet::RemoteStat &st) const
{
    return m_session->origin() + QLatin1Char('\n') + m_session->resolve(remoto) + QLatin1Char('\n')
        + QString::number(st.size) + QLatin1Char('\n')
        + QString::number(st.modified.toSecsSinceEpoch());
}

// Opens the partial file of a download into `part`: the kept part of the unchanged remote
// file (its size is the offset), else a new one; every other partial file of the target is
// removed. False when the remote file is absent (nothing recorded) or on a failure (recorded).
bool cFTP::abrirParcial(const QString &remoto, const QString &destino, const QString &op, int &part,
    QString &ruta, qint64 &offset)
{
    const Parciales p(destino);
    const QStringList todas = p.todas();
    QString vigente;
    qint64 tamano = -1;
    if (!todas.isEmpty() && !m_session->ascii()) {
        inet::RemoteStat st;
        if (!m_session->stat(remoto, st)) {
            recordFailure(
                op == QLatin1String("FTPDownloadFile") ? QStringLiteral("FtpFindFirstFile") : op);
            return false;
        }
        if (st.exists && st.modified.isValid()) {
            vigente = p.guardada(identidad(remoto, st));
            tamano = st.size;
        }
    }
    for (const QString &r : todas) {
        const QByteArray n = QFile::encodeName(r);
        const int fd = abrirExistente(r);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            RecordError(inet::code::SharingViolation, op);
            return false;
        }
        struct stat st
        {
        };
        if (fd >= 0 && part < 0 && r == vigente && ::fstat(fd, &st) == 0 && st.st_size <= tamano) {
            part = fd;
            ruta = r;
            offset = st.st_size;
            continue;
        }
        ::unlink(n.constData());
        if (fd >= 0)
            ::close(fd);
    }
    if (part >= 0) {
        if (::lseek(part, offset, SEEK_SET) == offset)
            return true;
        RecordError(inet::fromErrno(errno), op);
        return false;
    }
    ruta = p.enCurso();
    offset = 0;
    part = ::open(QFile::encodeName(ruta).constData(),
        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (part < 0) {
        RecordError(errno == EEXIST ? inet::code::SharingViolation : inet::fromErrno(errno), op);
        return false;
    }
    if (::flock(part, LOCK_EX | LOCK_NB) != 0) {
        RecordError(inet::code::SharingViolation, op);
        return false;
    }
    return true;
}

// After a cut download into a new partial file: kept under the remote file's identity when
// the file is still the one whose size the transfer announced, else removed.
void cFTP::guardarParcial(
    const QString &remoto, const QString &destino, const QString &ruta, qint64 anunciado)
{
    inet::RemoteStat st;
    const QByteArray n = QFile::encodeName(ruta);
    if (anunciado < 0 || !m_session->stat(remoto, st) || !st.exists || !st.modified.isValid()
        || st.size != anunciado
        || ::rename(n.constData(),
               QFile::encodeName(Parciales(destino).guardada(identidad(remoto, st))).constData())
            != 0)
        ::unlink(n.constData());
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
    if (!m_session->mayOpenData()) {
        recordFailure(simple.isEmpty() ? QStringLiteral("FtpOpenFile:GetFile") : simple);
        return false;
    }
    Fd part;
    QString parcial;
    qint64 offset = 0;
    if (!abrirParcial(sRemote, sLocal, opLocal, part.fd, parcial, offset))
        return false;
    const QByteArray parcialN = QFile::encodeName(parcial);
    const bool nueva = offset == 0;
    bool ok = true;
    {
        Marca enCurso(m_transferring);
        ok = m_session->download(sRemote, part.fd, offset, [&](qint64 moved) {
            return progress(offset + moved, m_session->expectedSize(), events);
        });
    }
    const qint64 total = offset + m_session->moved();
    const qint64 anunciado = m_session->expectedSize();
    if (ok && anunciado >= 0 && total != anunciado) {
        ok = false;
        RecordError(inet::code::ConnectionAborted,
            simple.isEmpty() ? QStringLiteral("InternetReadFile") : simple);
    } else if (!ok) {
        const inet::FtpFailure f = m_session->failure();
        QString op = simple;
        if (op.isEmpty())
            op = f.local ? opLocal
                         : (f.dataStarted ? QStringLiteral("InternetReadFile")
                                          : QStringLiteral("FtpOpenFile:GetFile"));
        const QString antes = m_lastError;
        RecordError(f.code, op, f.note);
        // A RETR refused before any data: an absent remote file records nothing.
        inet::RemoteStat st;
        if (!f.local && !f.dataStarted && f.code == inet::code::ExtendedError
            && m_session->lastReply().startsWith(QLatin1String("550"))
            && m_session->stat(sRemote, st, false) && !st.exists)
            m_lastError = antes;
    }
    if (!ok) {
        if (nueva && total > 0 && !m_session->ascii())
            guardarParcial(sRemote, sLocal, parcial, anunciado);
        else if (nueva)
            ::unlink(parcialN.constData());
        return false;
    }
    const QByteArray destino = QFile::encodeName(sLocal);
    if (::fchmod(part.fd, modoFinal(destino)) != 0 || ::fsync(part.fd) != 0
        || ::rename(parcialN.constData(), destino.constData()) != 0) {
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
    if (!m_session->mayOpenData()) {
        recordFailure(simple.isEmpty() ? QStringLiteral("FtpOpenFile:PutFile") : simple);
        return false;
    }
    // A FIFO would wait for a writer, a device may never end: a regular file only.
    const rt::RegularFile local(sLocal);
    if (!local.isOpen()) {
        RecordError(local.error() != 0 ? inet::fromErrno(local.error()) : inet::code::AccessDenied,
            opLocal);
        return false;
    }
    struct stat ls
    {
    };
    if (::fstat(local.handle(), &ls) != 0) {
        RecordError(inet::fromErrno(errno), opLocal);
        return false;
    }
    const qint64 length = ls.st_size;
    const bool binario = !m_session->ascii();
    qint64 offset = 0;
    if (resume && binario) {
        inet::RemoteStat st;
        if (!m_session->stat(sRemote, st, false)) {
            recordFailure(QStringLiteral("FtpFindFirstFile"));
            return false;
        }
        if (st.exists && st.size > 0 && st.size <= length)
            offset = st.size;
    }
    if (::lseek(local.handle(), offset, SEEK_SET) != offset) {
        RecordError(inet::fromErrno(errno), opLocal);
        return false;
    }
    if (events && SWFTPc::ModoNotificacion)
        ModNotificacion::ProgresoBarra(length, offset);
    bool ok = true;
    if (offset < length || offset == 0) {
        Marca enCurso(m_transferring);
        ok = m_session->upload(sRemote, local.handle(), length - offset, offset > 0,
            [&](qint64 moved) { return progress(offset + moved, length, events); });
    }
    if (!ok) {
        const inet::FtpFailure &f = m_session->failure();
        QString op = simple;
        if (op.isEmpty())
            op = f.local ? opLocal
                         : (f.dataStarted ? QStringLiteral("InternetWriteFile")
                                          : QStringLiteral("FtpOpenFile:PutFile"));
        RecordError(f.code, op, f.note);
        return false;
    }
    if (binario
        && !checkRemoteSize(
            sRemote, length, simple.isEmpty() ? QStringLiteral("InternetWriteFile") : simple))
        return false;
    progress(length, length, events);
    return true;
}
