// The FTP servers of the test run (ftp_servers.py, a CTest fixture) and test bases with a
// remote folder of their own under a server's root and a local work folder: one for the
// pyftpdlib servers, one for Debian's vsftpd (which runs only when the tests run as root).
#pragma once

#include "ftp/c_ftp.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace ftptest {

struct Servers
{
    int plain = 0;
    int dos = 0;
    int tls = 0;
    int hostile = 0;
    int hostileTls = 0;
    QString root;
    QString user;
    QString password;
    QString ca;
    QString otherCa;
    QString log;
};

// Read from the fixture's servers.json; fails the test when the fixture is not running.
const Servers &servers();

struct Vsftpd
{
    int port = 0; // 0: not running
    QString root;
    QString user;
    QString password;
    uint uid = 0;
    QString log;
};

// Read from the fixture's vsftpd.json.
const Vsftpd &vsftpd();

// Deterministic bytes of a length.
QByteArray bytes(qint64 length, int seed = 1);

// Stands in a libcurl release for the scope (curl_release.h): 7.88.1 skips TLS on active-mode
// data connections, 8.0.0 does not.
struct CurlRelease
{
    static constexpr unsigned kSkipsTls = 0x075801;
    static constexpr unsigned kMended = 0x080000;
    explicit CurlRelease(unsigned version);
    ~CurlRelease();
    CurlRelease(const CurlRelease &) = delete;
    CurlRelease &operator=(const CurlRelease &) = delete;
};

class FtpTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The server's folder that holds the test's remote folder.
    virtual QString serverRoot() const;

    // The test's remote folder ("/<suite>_<test>") and its path on the server's disk.
    QString remoteDir() const { return m_remote; }
    QString serverPath(const QString &name = {}) const;
    // A path in the local work folder (which is also the program folder).
    QString local(const QString &name) const;
    // Writes Instalacion.ini of the program folder.
    void installation(const QByteArray &text) const;
    // A client connected to a server (plain unless a port is given), in the test's folder.
    std::unique_ptr<cFTP> connect(int port = 0, const QString &host = QStringLiteral("127.0.0.1"));
    // The commands, in order, that reached a server (its log, pyftpdlib's or vsftpd's) after the
    // log's first `from` bytes, on the connections that entered the test's remote folder.
    QStringList commandsSince(const QString &log, qint64 from) const;

    std::unique_ptr<QTemporaryDir> m_work;
    QString m_remote;
};

// Against vsftpd with TLS required: skipped when it does not run. The remote folder belongs to
// vsftpd's user.
class VsftpdTest : public FtpTest
{
protected:
    void SetUp() override;
    QString serverRoot() const override;
    // A client connected with TLS, binary and passive, in the test's folder; `extra` is added
    // to the [FTP] section of the installation settings.
    std::unique_ptr<cFTP> connectVsftpd(const QByteArray &extra = {});
};

} // namespace ftptest
