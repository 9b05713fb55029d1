// The FTP servers of the test run (ftp_servers.py, a CTest fixture) and a test base with a
// remote folder of its own under the servers' root and a local work folder.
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
    QString root;
    QString user;
    QString password;
    QString ca;
    QString otherCa;
    QString log;
};

// Read from the fixture's servers.json; fails the test when the fixture is not running.
const Servers &servers();

// Deterministic bytes of a length.
QByteArray bytes(qint64 length, int seed = 1);

class FtpTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The test's remote folder ("/<suite>_<test>") and its path on the server's disk.
    QString remoteDir() const { return m_remote; }
    QString serverPath(const QString &name = {}) const;
    // A path in the local work folder (which is also the program folder).
    QString local(const QString &name) const;
    // Writes Instalacion.ini of the program folder.
    void installation(const QByteArray &text) const;
    // A client connected to a server (plain unless a port is given), in the test's folder.
    std::unique_ptr<cFTP> connect(int port = 0, const QString &host = QStringLiteral("127.0.0.1"));

    std::unique_ptr<QTemporaryDir> m_work;
    QString m_remote;
};

} // namespace ftptest
