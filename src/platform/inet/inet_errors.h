// Error codes of the internet layer: the numbers and message texts that the FTP client reports
// ("<operation> error code: <n> Message: <text>"), and the mapping of libcurl results and local
// file errors onto them.
#pragma once

#include <QString>

namespace inet {

namespace code {
constexpr int FileNotFound = 2;
constexpr int AccessDenied = 5;
constexpr int InvalidHandle = 6;
constexpr int NoMoreFiles = 18;
constexpr int SharingViolation = 32;
constexpr int WriteFault = 29;
constexpr int ReadFault = 30;
constexpr int DiskFull = 112;
constexpr int InvalidName = 123;
constexpr int AlreadyExists = 183;
constexpr int Timeout = 12002;
constexpr int ExtendedError = 12003; // the server's last reply is the message
constexpr int InternalError = 12004;
constexpr int InvalidUrl = 12005;
constexpr int NameNotResolved = 12007;
constexpr int OperationCancelled = 12017;
constexpr int CannotConnect = 12029;
constexpr int ConnectionAborted = 12030;
constexpr int ConnectionReset = 12031;
constexpr int CertCommonNameInvalid = 12038;
constexpr int InvalidCertificateAuthority = 12045;
constexpr int FtpTransferInProgress = 12110;
constexpr int FtpDropped = 12111;
constexpr int SecureChannelError = 12157;
constexpr int SecureFailure = 12175;
} // namespace code

// The message text of a code ("" for a code without one).
QString message(int code);

// The code of a libcurl result; `detail` is libcurl's error buffer (it tells a host-name
// mismatch from an unknown authority).
int fromCurl(int curlCode, const QString &detail = {});

// The code of a local file error (errno).
int fromErrno(int error);

} // namespace inet
