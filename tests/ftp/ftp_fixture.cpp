/*
 * Reads the ports, folders and credentials that the server fixture writes as JSON, and provides
 * test bases that keep each test apart. FtpTest::SetUp builds a remote folder name from the suite
 * and test names, recreates that folder under the server's root, and makes a temporary local work
 * folder that also becomes the program path; TearDown deletes the remote folder. connect and
 * connectVsftpd hand back clients already inside that folder. commandsSince reads a server log and
 * keeps only the commands of connections that entered the folder. VsftpdTest uses vsftpd's root
 * and gives the folder to vsftpd's user.
 */
#include "tests/ftp/ftp_fixture.h"

#include "platform/inet/curl_release.h"
#include "platform/runtime/environment.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <unistd.h>

namespace ftptest {

const Servers &servers()
{
    // The file is read once per process and then cached. When the file is missing, every field
    // keeps its default, so plain stays 0 and FtpTest::SetUp stops with its message; missing keys
    // likewise read as 0 or empty.
    static Servers s = [] {
        Servers r;
        QFile f(QStringLiteral(FTP_FIXTURE_DIR "/servers.json"));
        if (!f.open(QIODevice::ReadOnly))
            return r;
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        r.plain = o.value(QLatin1String("plain")).toInt();
        r.dos = o.value(QLatin1String("dos")).toInt();
        r.tls = o.value(QLatin1String("tls")).toInt();
        r.hostile = o.value(QLatin1String("hostile")).toInt();
        r.hostileTls = o.value(QLatin1String("hostile_tls")).toInt();
        r.root = o.value(QLatin1String("root")).toString();
        r.user = o.value(QLatin1String("user")).toString();
        r.password = o.value(QLatin1String("password")).toString();
        r.ca = o.value(QLatin1String("ca")).toString();
        r.otherCa = o.value(QLatin1String("other_ca")).toString();
        r.log = o.value(QLatin1String("log")).toString();
        return r;
    }();
    return s;
}

const Vsftpd &vsftpd()
{
    // Cached the same way. With no file, port stays 0, which makes VsftpdTest skip.
    static Vsftpd v = [] {
        Vsftpd r;
        QFile f(QStringLiteral(FTP_FIXTURE_DIR "/vsftpd.json"));
        if (!f.open(QIODevice::ReadOnly))
            return r;
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        r.port = o.value(QLatin1String("port")).toInt();
        r.root = o.value(QLatin1String("root")).toString();
        r.user = o.value(QLatin1String("user")).toString();
        r.password = o.value(QLatin1String("password")).toString();
        r.uid = uint(o.value(QLatin1String("uid")).toInt());
        r.log = o.value(QLatin1String("log")).toString();
        return r;
    }();
    return v;
}

// A xorshift32 generator: the same length and seed always give the same bytes. Seed 1 starts the
// state at 2463534243, and each byte is the low 8 bits of the state after one step.
QByteArray bytes(qint64 length, int seed)
{
    QByteArray b(length, Qt::Uninitialized);
    quint32 x = 2463534242u + quint32(seed);
    for (qint64 i = 0; i < length; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x & 0xff);
    }
    return b;
}

// The release is overridden for the object's lifetime; the destructor sets 0, which restores the
// loaded library's release.
CurlRelease::CurlRelease(unsigned version)
{
    inet::setCurlVersionForTest(version);
}

CurlRelease::~CurlRelease()
{
    inet::setCurlVersionForTest(0);
}

void FtpTest::SetUp()
{
    // plain is 0 only when servers.json could not be read or lacks the port.
    ASSERT_GT(servers().plain, 0) << "the FTP servers are not running: ctest starts them "
                                     "(test ftp_servers_start)";
    // Without the servers' root every path below would be relative to the working folder.
    ASSERT_TRUE(QDir::isAbsolutePath(serverRoot())) << "the FTP servers gave no root folder";
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // For example, "/Navegador_Screenshot". Parameterized names contain '/', which becomes '_'.
    // That replace also turns the leading '/' into '_', so the next line puts it back.
    m_remote = QLatin1Char('/') + QString::fromLatin1(info->test_suite_name()) + QLatin1Char('_')
        + QString::fromLatin1(info->name());
    m_remote.replace(QLatin1Char('/'), QLatin1Char('_'));
    m_remote[0] = QLatin1Char('/');
    // Leftovers from an earlier run are removed before a fresh, empty folder is made.
    QDir(serverPath()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(serverPath()));
    QDir().mkpath(QStringLiteral(FTP_FIXTURE_DIR "/../work"));
    // The XXXXXX pattern gives each test its own folder under "work", and QTemporaryDir deletes it
    // when m_work is destroyed.
    m_work = std::make_unique<QTemporaryDir>(QStringLiteral(FTP_FIXTURE_DIR "/../work/XXXXXX"));
    ASSERT_TRUE(m_work->isValid());
    // The program folder becomes the work folder, so Instalacion.ini written by installation() is
    // the one the code under test reads.
    rt::setAppPath(m_work->path());
}

void FtpTest::TearDown()
{
    // When SetUp stopped before naming the folder, or the root is not absolute, serverPath() would
    // be relative, and removing it would delete under the current working folder.
    if (!m_remote.isEmpty() && QDir::isAbsolutePath(serverRoot()))
        QDir(serverPath()).removeRecursively();
}

QString FtpTest::serverRoot() const
{
    return servers().root;
}

QString FtpTest::serverPath(const QString &name) const
{
    return serverRoot() + m_remote + (name.isEmpty() ? QString() : QLatin1Char('/') + name);
}

QString FtpTest::local(const QString &name) const
{
    return m_work->path() + QLatin1Char('/') + name;
}

void FtpTest::installation(const QByteArray &text) const
{
    testsupport::writeFile(local(QStringLiteral("Instalacion.ini")), text);
}

std::unique_ptr<cFTP> FtpTest::connect(int port, const QString &host)
{
    auto f = std::make_unique<cFTP>();
    f->SetTransferBinary();
    f->SetModePassive();
    // Port 0 means the plain server. A failed open or directory change records a nonfatal failure
    // but still returns the client.
    if (!f->OpenConnection(host, servers().user, servers().password, port ? port : servers().plain)
        || !f->SetFTPDirectory(m_remote)) {
        ADD_FAILURE() << "connect: " << f->GetLastErrorMessage().toStdString();
    }
    return f;
}

QStringList FtpTest::commandsSince(const QString &log, qint64 from) const
{
    QFile f(log);
    // A log that cannot be opened or positioned gives an empty list.
    if (!f.open(QIODevice::ReadOnly) || !f.seek(from))
        return {};
    // A connection and its command: "127.0.0.1:<port>-[user] <- CMD" (pyftpdlib) or
    // "[pid <n>] [user] FTP command: Client "127.0.0.1", "CMD"" (vsftpd).
    static const QRegularExpression line(QStringLiteral(
        "^(?:DEBUG:pyftpdlib:(\\S+)-\\[[^\\]]*\\] <- (.*)"
        "|.*(\\[pid \\d+\\]) \\[[^\\]]*\\] FTP command: Client \"[^\"]*\", \"(.*)\")$"));
    QList<QPair<QString, QString>> all;
    QSet<QString> ours;
    for (const QString &l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(l);
        if (!m.hasMatch())
            continue;
        const QString connection = m.captured(1) + m.captured(3);
        const QString command = m.captured(2) + m.captured(4);
        all.append({ connection, command });
        // Two passes are needed: a connection is marked as ours at its CWD into the test's folder,
        // yet all its commands are kept, even those logged before that CWD, in log order.
        if (command == QLatin1String("CWD ") + m_remote)
            ours.insert(connection);
    }
    QStringList out;
    for (const auto &[connection, command] : all)
        if (ours.contains(connection))
            out << command;
    return out;
}

void VsftpdTest::SetUp()
{
    // The skip comes before FtpTest::SetUp, so no remote folder is created when vsftpd is absent.
    if (vsftpd().port == 0)
        GTEST_SKIP() << "vsftpd runs only when the tests run as root";
    FtpTest::SetUp();
    // Gives the folder to vsftpd's uid and leaves the group unchanged (-1), so that user can write
    // into it.
    ASSERT_EQ(::chown(QFile::encodeName(serverPath()).constData(), vsftpd().uid, gid_t(-1)), 0);
}

QString VsftpdTest::serverRoot() const
{
    return vsftpd().root;
}

std::unique_ptr<cFTP> VsftpdTest::connectVsftpd(const QByteArray &extra)
{
    // The CA file and RequiereTLS=SI are written before the connect; extra lines follow them
    // inside the same [FTP] section.
    installation("[FTP]\nArchivoCA=" + servers().ca.toUtf8() + "\nRequiereTLS=SI\n" + extra);
    auto f = std::make_unique<cFTP>();
    f->SetTransferBinary();
    f->SetModePassive();
    if (!f->OpenConnection(
            QStringLiteral("localhost"), vsftpd().user, vsftpd().password, vsftpd().port)
        || !f->SetFTPDirectory(m_remote)) {
        ADD_FAILURE() << "connect: " << f->GetLastErrorMessage().toStdString();
    }
    return f;
}

} // namespace ftptest
