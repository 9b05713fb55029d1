// The FTP client and the command processor against Debian's vsftpd with TLS required and
// session reuse required on data connections (skipped unless the tests run as root).
#include "ftp/c_ftp.h"
#include "ftp/notificacion.h"
#include "ftp/swftpc.h"
#include "tests/ftp/ftp_fixture.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace ftptest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Adds nothing to VsftpdTest; the name only groups these tests into a suite of their own.
class ContraVsftpd : public VsftpdTest
{
};

} // namespace

TEST_F(ContraVsftpd, PutThenGetSequencesReuseTheTlsSession)
{
    auto f = connectVsftpd();
    // Six rounds on one connection alternate between f0.bin and f1.bin. Round n writes 50000 +
    // 1000·n bytes filled from n through both upload calls, reads them back through both download
    // calls and lists the folder, so each data connection must reuse the session.
    for (int vuelta = 0; vuelta < 6; ++vuelta) {
        SCOPED_TRACE(vuelta);
        const QByteArray datos = bytes(50000 + vuelta * 1000, vuelta);
        QString origen = writeFile(local(QStringLiteral("up.bin")), datos);
        QString remoto = QStringLiteral("f%1.bin").arg(vuelta % 2);
        ASSERT_TRUE(f->FTPUploadFile(origen, remoto)) << f->GetLastErrorMessage().toStdString();
        ASSERT_TRUE(f->SimpleFTPPutFile(origen, remoto)) << f->GetLastErrorMessage().toStdString();
        QString destino = local(QStringLiteral("down.bin"));
        ASSERT_TRUE(f->FTPDownloadFile(destino, remoto)) << f->GetLastErrorMessage().toStdString();
        EXPECT_EQ(readFile(destino), datos);
        ASSERT_TRUE(f->SimpleFTPGetFile(destino, remoto)) << f->GetLastErrorMessage().toStdString();
        EXPECT_EQ(readFile(destino), datos);
        ASSERT_NE(f->GetDirectoryListing(QStringLiteral("*.*")), nullptr)
            << f->GetLastErrorMessage().toStdString();
    }
    // Only f0.bin and f1.bin were written, so the last listing must hold exactly two entries.
    EXPECT_EQ(f->Directory().Count(), 2);
}

// vsftpd announces the size in the reply opening a download: no SIZE goes before the RETR, and
// the progress still has the total.
TEST_F(ContraVsftpd, ADownloadSendsNoSize)
{
    // The log lasts across runs: a name of its own.
    const QString nombre
        = QStringLiteral("talla-%1.bin").arg(QUuid::createUuid().toString(QUuid::Id128));
    // Every progress event must carry the full 3145733 bytes as its total even though no SIZE was
    // sent, so the total comes from the reply that opens the RETR.
    const QByteArray datos = bytes(3 * 1024 * 1024 + 5, 4);
    writeFile(serverPath(nombre), datos);
    auto f = connectVsftpd();
    QList<QPair<qint64, qint64>> eventos;
    QObject::connect(f.get(), &cFTP::FileTransferProgress, [&](qint64 a, qint64 b) {
        eventos.append({ a, b });
    });
    QString destino = local(nombre);
    QString remoto = nombre;
    ASSERT_TRUE(f->FTPDownloadFile(destino, remoto)) << f->GetLastErrorMessage().toStdString();
    EXPECT_EQ(readFile(destino), datos);
    ASSERT_FALSE(eventos.isEmpty());
    for (const auto &e : eventos)
        EXPECT_EQ(e.second, datos.size());
    const QString log = QString::fromUtf8(readFile(vsftpd().log));
    // Commands appear quoted in vsftpd's log. Exactly one RETR and no SIZE for this file's unique
    // name must appear.
    EXPECT_EQ(log.count(QStringLiteral("\"RETR %1\"").arg(nombre)), 1);
    EXPECT_EQ(log.count(QStringLiteral("\"SIZE %1\"").arg(nombre)), 0);
}

TEST_F(ContraVsftpd, AsciiLinesGoOutWithOneCrLfAndComeBackLocal)
{
    auto f = connectVsftpd();
    // ASCII mode: uploads turn each line end into one CR LF, and downloads turn CR LF back into
    // LF.
    f->SetTransferASCII();
    // Line ends of every kind, and a CR LF split across the reads of a long file.
    QByteArray largo;
    for (int i = 0; i < 40000; ++i)
        largo += "linea " + QByteArray::number(i) + (i % 3 ? "\r\n" : "\n");
    // In the third case, CR LF, a bare LF and a bare CR each reach the server as one CR LF, and
    // each comes back as LF. For the long file the server copy is made by first folding CR LF to
    // LF and then expanding every LF, so no CR CR LF appears.
    struct Caso
    {
        QByteArray local;
        QByteArray servidor;
        QByteArray vuelta;
    } casos[] = {
        { "uno\r\ndos\r\n", "uno\r\ndos\r\n", "uno\ndos\n" },
        { "uno\ndos\n", "uno\r\ndos\r\n", "uno\ndos\n" },
        { "a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd", "a\nb\nc\nd" },
        { "", "", "" },
        { largo, QByteArray(largo).replace("\r\n", "\n").replace("\n", "\r\n"),
            QByteArray(largo).replace("\r\n", "\n") },
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(n);
        QString origen = writeFile(local(QStringLiteral("t.txt")), c.local);
        QString remoto = QStringLiteral("t%1.txt").arg(n++);
        ASSERT_TRUE(f->FTPUploadFile(origen, remoto)) << f->GetLastErrorMessage().toStdString();
        EXPECT_EQ(readFile(serverPath(remoto)), c.servidor);
        QString destino = local(QStringLiteral("v.txt"));
        ASSERT_TRUE(f->FTPDownloadFile(destino, remoto)) << f->GetLastErrorMessage().toStdString();
        EXPECT_EQ(readFile(destino), c.vuelta);
    }
}

// Under a libcurl that skips TLS on a data connection the server opens, active mode over TLS is
// refused before any data command: vsftpd stores nothing, not even an empty file, and the local
// files stay as they were; passive mode serves.
TEST_F(ContraVsftpd, ActiveModeOverTlsIsRefusedBeforeAnyData)
{
    const CurlRelease release(CurlRelease::kSkipsTls);
    writeFile(serverPath(QStringLiteral("r.txt")), "remoto");
    auto pasivo = connectVsftpd();
    // The log size is taken after the passive client has connected, so commandsSince reads only
    // the commands of the active client below.
    const qint64 desde = QFileInfo(vsftpd().log).size();
    cFTP f;
    f.SetTransferBinary();
    f.SetModeActive();
    ASSERT_TRUE(f.OpenConnection(
        QStringLiteral("localhost"), vsftpd().user, vsftpd().password, vsftpd().port));
    ASSERT_TRUE(f.SetFTPDirectory(remoteDir()));
    // Every refused call reports this same text, prefixed by the name of the operation that
    // failed.
    const QString nota = QStringLiteral(
        " error code: 12157 Message: An error occurred in the secure channel support (active "
        "mode over TLS refused: libcurl 7.88.1 would send the data connection in clear; passive "
        "mode works)");
    QString origen = writeFile(local(QStringLiteral("u.txt")), "subida");
    QString subida = QStringLiteral("u.txt");
    EXPECT_FALSE(f.FTPUploadFile(origen, subida));
    EXPECT_EQ(f.GetLastErrorMessage().toStdString(), ("FtpOpenFile:PutFile" + nota).toStdString());
    EXPECT_FALSE(QFile::exists(serverPath(subida)));
    EXPECT_EQ(f.GetDirectoryListing(QStringLiteral("*.*")), nullptr);
    EXPECT_EQ(f.GetLastErrorMessage().toStdString(), ("FtpFindFirstFile" + nota).toStdString());
    QString destino = writeFile(local(QStringLiteral("r.txt")), "local");
    QString remoto = QStringLiteral("r.txt");
    EXPECT_FALSE(f.FTPDownloadFile(destino, remoto));
    EXPECT_EQ(f.GetLastErrorMessage().toStdString(), ("FtpOpenFile:GetFile" + nota).toStdString());
    // The local r.txt still reads "local" and no .part file is left in the work folder, so the
    // refused download never wrote locally.
    EXPECT_EQ(readFile(destino), QByteArray("local"));
    EXPECT_EQ(
        QDir(m_work->path()).entryList({ QStringLiteral("*.part") }, QDir::Files | QDir::Hidden),
        QStringList());
    // SIZE travels on the control connection only, so it still answers in active mode: 6 is the
    // length of "remoto".
    EXPECT_EQ(f.GetFTPFileSize(remoto), 6);
    const QStringList ordenes = commandsSince(vsftpd().log, desde);
    EXPECT_TRUE(ordenes.contains(QStringLiteral("SIZE r.txt")))
        << ordenes.join(QLatin1Char('|')).toStdString();
    // No data-connection setup and no data command may appear among the active client's commands.
    EXPECT_EQ(ordenes
                  .filter(QRegularExpression(
                      QStringLiteral("^(EPRT|PORT|LIST|NLST|MLSD|RETR|STOR|STOU|APPE)\\b")))
                  .join(QLatin1Char('|'))
                  .toStdString(),
        "");

    // The passive client, on its own connection, uploads, lists and downloads the same names
    // without error.
    ASSERT_TRUE(pasivo->FTPUploadFile(origen, subida))
        << pasivo->GetLastErrorMessage().toStdString();
    EXPECT_EQ(readFile(serverPath(subida)), QByteArray("subida"));
    EXPECT_NE(pasivo->GetDirectoryListing(QStringLiteral("*.*")), nullptr)
        << pasivo->GetLastErrorMessage().toStdString();
    ASSERT_TRUE(pasivo->FTPDownloadFile(destino, remoto))
        << pasivo->GetLastErrorMessage().toStdString();
    EXPECT_EQ(readFile(destino), QByteArray("remoto"));
}

TEST_F(ContraVsftpd, NamesInWindows1252AreListedAndDownloadedByDownloadAll)
{
    // é in Windows-1252, not UTF-8: a name Qt cannot remove, so the test removes it itself.
    struct Archivo
    {
        QByteArray ruta;
        ~Archivo() { ::unlink(ruta.constData()); }
    } cafe { QFile::encodeName(serverPath()) + "/caf\xe9.txt" };
    {
        // Raw POSIX calls create the file with the name bytes exactly as given, without QFile's
        // name encoding.
        const int fd = ::open(cafe.ruta.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "cafe", 4), 4);
        ::close(fd);
    }
    writeFile(serverPath(QStringLiteral("ñandú.txt")), "utf8");
    auto f = connectVsftpd();
    ASSERT_NE(f->GetDirectoryListing(QStringLiteral("*.*")), nullptr);
    // The listing must decode the Windows-1252 name as café.txt and the UTF-8 name as ñandú.txt,
    // so both encodings are read.
    EXPECT_NE(f->Directory().find(QStringLiteral("café.txt")), nullptr);
    EXPECT_NE(f->Directory().find(QStringLiteral("ñandú.txt")), nullptr);
    f->CloseConnection();

    const QString dest = local(QStringLiteral("todo/"));
    // The flag starts true, so the check below passes only if the run itself reports success.
    bool hayError = true;
    SWFTPc::EjecutarComandoFTP(
        QStringLiteral("SERVER=localhost;PUERTO=%1;USUARIO=%2;PASSWORD=%3;DIRWEB=%4;"
                       "DIRDESTINO=%5;ARCHIVO=TODOS;DOWNLOAD=SI;")
            .arg(vsftpd().port)
            .arg(vsftpd().user, vsftpd().password, remoteDir().mid(1), dest),
        hayError);
    EXPECT_FALSE(hayError);
    EXPECT_EQ(readFile(dest + QStringLiteral("café.txt")), QByteArray("cafe"));
    EXPECT_EQ(readFile(dest + QStringLiteral("ñandú.txt")), QByteArray("utf8"));
    QElapsedTimer reloj;
    reloj.start();
    // Waits up to 10 s for the notification's hiding animation to end before the test finishes.
    while (ModNotificacion::animando() && reloj.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
