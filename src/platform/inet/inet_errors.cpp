/*
 * Maps libcurl results and local errno values onto the internet layer's error codes, and gives
 * each code its message text. fromCurl() groups every failure the server reported in a reply under
 * ExtendedError, broken or missing transfers under ConnectionAborted, and certificate failures
 * split by libcurl's error text; any result it does not list becomes InternalError. fromErrno()
 * does the same for local file errors, with WriteFault as the fallback. message() looks codes up
 * in one fixed table.
 */
#include "platform/inet/inet_errors.h"

#include <QHash>
#include <cerrno>
#include <curl/curl.h>

namespace inet {

QString message(int c)
{
    // Built once, on the first call, as a function-local static; C++ makes that first
    // initialisation thread-safe.
    static const QHash<int, QString> texts {
        { code::FileNotFound, QStringLiteral("The system cannot find the file specified.") },
        { code::AccessDenied, QStringLiteral("Access is denied.") },
        { code::InvalidHandle, QStringLiteral("The handle is invalid.") },
        { code::NoMoreFiles, QStringLiteral("There are no more files.") },
        { code::SharingViolation,
            QStringLiteral("The process cannot access the file because it is being used by "
                           "another process.") },
        { code::WriteFault, QStringLiteral("The system cannot write to the specified device.") },
        { code::ReadFault, QStringLiteral("The system cannot read from the specified device.") },
        { code::DiskFull, QStringLiteral("There is not enough space on the disk.") },
        { code::InvalidName,
            QStringLiteral("The filename, directory name, or volume label syntax is incorrect.") },
        { code::AlreadyExists,
            QStringLiteral("Cannot create a file when that file already exists.") },
        { code::Timeout, QStringLiteral("The operation timed out") },
        { code::ExtendedError, QStringLiteral("The server returned extended information") },
        { code::InternalError, QStringLiteral("An internal error occurred.") },
        { code::InvalidUrl, QStringLiteral("The URL is invalid.") },
        { code::NameNotResolved,
            QStringLiteral("The server name or address could not be resolved") },
        { code::OperationCancelled, QStringLiteral("The operation was canceled") },
        { code::CannotConnect,
            QStringLiteral("A connection with the server could not be established") },
        { code::ConnectionAborted,
            QStringLiteral("The connection with the server was terminated abnormally") },
        { code::ConnectionReset, QStringLiteral("The connection with the server was reset") },
        { code::CertCommonNameInvalid,
            QStringLiteral("The host name in the certificate is invalid or does not match") },
        { code::InvalidCertificateAuthority,
            QStringLiteral("The certificate authority is invalid or incorrect") },
        { code::FtpTransferInProgress,
            QStringLiteral("The requested operation cannot be made on the FTP session handle "
                           "because an operation is already in progress.") },
        { code::FtpDropped,
            QStringLiteral("The FTP operation was not completed because the session was "
                           "aborted.") },
        { code::SecureChannelError,
            QStringLiteral("An error occurred in the secure channel support") },
        { code::SecureFailure, QStringLiteral("A security error occurred") },
    };
    // QHash::value() gives a default-constructed QString for a missing key, so 0 (success) and any
    // code without an entry give "".
    return texts.value(c);
}

int fromCurl(int curlCode, const QString &detail)
{
    switch (curlCode) {
    case CURLE_OK:
        return 0;
    case CURLE_URL_MALFORMAT:
        return code::InvalidUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return code::NameNotResolved;
    case CURLE_COULDNT_CONNECT:
        return code::CannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return code::Timeout;
    case CURLE_ABORTED_BY_CALLBACK:
        return code::OperationCancelled;
    // Each of these is a refusal or odd answer in the server's reply, so the code says nothing by
    // itself and the caller shows the server's last reply as the message.
    case CURLE_LOGIN_DENIED:
    case CURLE_QUOTE_ERROR:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_UPLOAD_FAILED:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_COULDNT_USE_REST:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_PRET_FAILED:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASS_REPLY:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_REMOTE_FILE_EXISTS:
        return code::ExtendedError;
    // Transfers cut short, replies never received and a server-opened data connection that did not
    // arrive in time all read as an aborted connection.
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return code::ConnectionAborted;
    // Only a failed send counts as a reset; receive failures above count as aborted.
    case CURLE_SEND_ERROR:
        return code::ConnectionReset;
    case CURLE_PEER_FAILED_VERIFICATION:
        // The choice rests on libcurl's error buffer, matched case-insensitively: a detail that
        // mentions "host name" or "subject" is a name mismatch, and any other text, for example
        // one about an unknown issuer, blames the authority.
        return detail.contains(QLatin1String("host name"), Qt::CaseInsensitive)
                || detail.contains(QLatin1String("subject"), Qt::CaseInsensitive)
            ? code::CertCommonNameInvalid
            : code::InvalidCertificateAuthority;
    // A CA file libcurl cannot read or use is reported as an authority problem rather than a
    // channel error.
    case CURLE_SSL_CACERT_BADFILE:
        return code::InvalidCertificateAuthority;
    // Failures to negotiate TLS, including a server that refuses it when TLS is required, all
    // share one code.
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
        return code::SecureChannelError;
    // libcurl returns these when one of the session's own write or read callbacks refuses the data
    // it was given.
    case CURLE_WRITE_ERROR:
        return code::WriteFault;
    case CURLE_READ_ERROR:
        return code::ReadFault;
    // Any result not listed here, including codes libcurl may report that this switch never names,
    // falls back to InternalError.
    default:
        return code::InternalError;
    }
}

int fromErrno(int error)
{
    // ENOTDIR counts as not found because a folder in the path is not a folder. Quota exhaustion
    // and a file too large both read as a full disk. Any other errno, read errors included,
    // becomes WriteFault.
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return code::FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return code::AccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return code::DiskFull;
    case EEXIST:
        return code::AlreadyExists;
    case ENAMETOOLONG:
        return code::InvalidName;
    default:
        return code::WriteFault;
    }
}

} // namespace inet
