// The FTP client cFTP: one session with at most one connection, remote folder and file
// operations, transfers with progress, and listings of the current remote folder. Member
// names, argument orders and results are the contract the command processor calls by name.
//
// Every operation reports failure by its result and a recorded error text, read through
// GetLastErrorMessage(): "<operation> error code: <n> Message: <text>", followed by a note in
// parentheses where the code alone is not clear, or the server's last reply alone for code
// 12003. Listings keep the event loop running while they wait. A call made while a transfer is
// yielding to the event loop fails at once with code 12110. Remote names holding CR, LF or NUL are
// refused (code 123) before anything reaches the server. Listings and transfers whose data
// connection would move in clear (active mode over TLS under an affected libcurl) fail with code
// 12157 before anything is sent or a local file is touched.
#pragma once

#include "ftp/c_dir_list.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

namespace inet {
class FtpSession;
struct RemoteStat;
} // namespace inet

class cFTP : public QObject
{
    Q_OBJECT

public:
    // Kept for callers that set them; no proxy is used.
    QVariant pProxyName;
    QVariant pProxyPass;

    // Reads the TLS settings and the wait for data connections of the installation
    // (Instalacion.ini [FTP]).
    explicit cFTP(QObject *parent = nullptr);
    ~cFTP() override;

    // The entries of the last listing (an empty list when there is none).
    cDirList &Directory() { return m_directory; }
    QString GetLastErrorMessage() const { return m_lastError; }

    void CloseConnection();
    // Upload and download without progress events.
    bool SimpleFTPPutFile(const QString &sLocal, const QString &sRemote);
    bool RenameFTPFile(const QString &sExisting, const QString &sNewName);
    bool CreateFTPDirectory(const QString &sDirectory);
    bool RemoveFTPDirectory(const QString &sDirectory);
    bool DeleteFTPFile(const QString &sRemote);
    // Connects and logs in; sPort is a number or its text.
    bool OpenConnection(const QString &sServer, const QString &sUser, const QString &sPassword,
        const QVariant &sPort);
    // Transfers with progress; both names are trimmed and handed back trimmed.
    bool FTPUploadFile(QString &sLocal, QString &sRemote);
    bool FTPDownloadFile(QString &sLocal, QString &sRemote);
    bool SimpleFTPGetFile(const QString &sLocal, const QString &sRemote);
    QString GetFTPDirectory();
    bool SetFTPDirectory(const QString &sDir);
    void FtpCreaArbolDirectorios(const QString &sDir);
    // Size of a remote file (wild cards: the first match); -1 absent, -2 other failure.
    qint64 GetFTPFileSize(const QString &sFile);
    // Lists the current remote folder (or the folder part of sFilter) into Directory(); the
    // list, or nullptr when there was nothing to list or the listing failed.
    cDirList *GetDirectoryListing(const QString &sFilter);
    void SetTransferASCII();
    void SetTransferBinary();
    void SetModeActive();
    void SetModePassive();

    // Upload continuing a cut earlier upload of the same file: the remote part is kept when it
    // is not longer than the local file (SIZE), the rest is appended (APPE) and the final
    // remote size is checked. Binary type only; in ASCII type a whole upload.
    bool FTPResumeUploadFile(QString &sLocal, QString &sRemote);

    // True while a transfer is running (and yielding to the event loop).
    bool ocupado() const;

signals:
    void FileTransferProgress(qint64 lCurrentBytes, qint64 lTotalBytes);

private:
    struct Transfer;

    void RecordError(int code, const QString &operation, const QString &note = {});
    // Records the session's last failure under the operation.
    void recordFailure(const QString &operation);
    bool guard(const QString &operation, const QStringList &remoteNames = {});
    bool simple(const QString &operation, const QStringList &commands);
    bool download(QString &sLocal, QString &sRemote, const QString &operation, bool events);
    QString identidad(const QString &remoto, const inet::RemoteStat &st) const;
    bool abrirParcial(const QString &remoto, const QString &destino, const QString &op, int &part,
        QString &ruta, qint64 &offset);
    void guardarParcial(
        const QString &remoto, const QString &destino, const QString &ruta, qint64 anunciado);
    bool upload(
        QString &sLocal, QString &sRemote, const QString &operation, bool events, bool resume);
    bool progress(qint64 done, qint64 total, bool events);
    bool checkRemoteSize(const QString &remote, qint64 expected, const QString &operation);

    std::unique_ptr<inet::FtpSession> m_session;
    cDirList m_directory;
    QString m_lastError;
    bool m_transferring = false;
};
