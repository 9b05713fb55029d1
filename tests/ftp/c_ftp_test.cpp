// The FTP client against the test servers: transfers, listings, remote operations, errors,
// resumed downloads, partial files, TLS, hostile servers.
#include "ftp/c_ftp.h"
#include "ftp/mod_ftp.h"
#include "tests/ftp/ftp_fixture.h"
#include "tests/support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ftptest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Fixture for the cFTP tests, built on FtpTest. It adds a lookup of the partial files left in the
// work folder and the body of the data-connection TLS test, which runs once per mode.
class CFtp : public FtpTest
{
protected:
    // The partial files in the work folder.
    QStringList partes() const
    {
        // Returns bare names, not paths, so callers pass them back through local(). QDir::Hidden
        // is needed because partial names begin with "." (see the link test below); without it the
        // list would come back empty and every "no part left" check would pass trivially.
        return QDir(m_work->path())
            .entryList({ QStringLiteral("*.part") }, QDir::Files | QDir::Hidden | QDir::System);
    }

    // A member rather than a free function, so it can use the fixture's helpers and its ASSERTs
    // end only one mode's run, not the whole test.
    void tlsNeverStartsOnTheDataConnection(bool activo);
};

// Records each FileTransferProgress signal a cFTP emits from construction on, so a test can check
// the sequence of (done, total) pairs around one transfer.
struct Eventos
{
    // Pairs of (bytes done, total) in the order emitted; the tests read last() as the state at the
    // end of the transfer.
    QList<QPair<qint64, qint64>> lista;
    explicit Eventos(cFTP &f)
    {
        QObject::connect(&f, &cFTP::FileTransferProgress, [this](qint64 a, qint64 b) {
            lista.append({ a, b });
        });
    }
};

QString logServidor()
{
    // Reads the whole server log each time. Other tests running at once write to the same log, so
    // callers filter for names only they use.
    return QString::fromUtf8(readFile(servers().log));
}

// A name no other test or run gives a file (the server's log is shared).
QString unico()
{
    // Id128 gives 32 hex digits and left(16) keeps 16 of them, which is enough that two runs
    // practically never pick the same file name.
    return QUuid::createUuid().toString(QUuid::Id128).left(16);
}

// The SIZE, MDTM and RETR commands naming the file, in order, each REST with the command that
// follows it on its connection. The log is the server's, shared by the tests running at once.
QStringList ordenesSobre(const QString &nombre)
{
    // Group 1 is everything up to the last "]" before " <- ", used as the connection tag; group 2
    // is the command with its argument. For example, "[c1] <- RETR f" gives ("[c1]", "RETR f").
    // Only SIZE, MDTM, REST and RETR lines match.
    static const QRegularExpression orden(
        QStringLiteral("^(.*\\]) <- ((SIZE|MDTM|REST|RETR) .*)$"));
    // Requires a space right before the name, so "RETR xf.bin" does not count as naming "f.bin". A
    // "REST 1234" line never names a file, so REST lines are judged by what follows them.
    const auto nombra = [&](const QString &c) { return c.endsWith(QLatin1Char(' ') + nombre); };
    QList<QPair<QString, QString>> lineas; // connection, command
    for (const QString &l : logServidor().split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = orden.match(l);
        // Collection starts at the first command naming the file and keeps every matching line
        // after that, whoever sent it. Lines before that point belong to earlier traffic; a REST
        // sent before the file's first command is therefore never seen.
        if (m.hasMatch() && (!lineas.isEmpty() || nombra(m.captured(2))))
            lineas.append({ m.captured(1), m.captured(2) });
    }
    QStringList out;
    // A command naming the file is kept as it is. A REST is kept only if the next command on the
    // same connection names the file. Example: [c1] SIZE f, [c2] REST 0, [c1] REST 5, [c1] RETR f
    // gives "SIZE f", "REST 5", "RETR f"; c2's REST has no later c2 command and is dropped.
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        const QString &c = lineas[i].second;
        if (nombra(c)) {
            out << c;
            continue;
        }
        if (!c.startsWith(QLatin1String("REST ")))
            continue;
        for (qsizetype j = i + 1; j < lineas.size(); ++j)
            if (lineas[j].first == lineas[i].first) {
                if (nombra(lineas[j].second))
                    out << c;
                // Stops at the first later command on that connection, whether it names the file
                // or not, so a REST applies only to the command right after it.
                break;
            }
    }
    return out;
}

} // namespace

// Each size goes up and back down through the same cFTP, checking the bytes and the final progress
// pair for both directions.
TEST_F(CFtp, TransfersAreByteExactWithProgressEndingAtTheSize)
{
    auto f = connect();
    // The sizes are the empty file, a single byte, the two sides of 256, and 3 MiB + 7 (3145735
    // bytes), so no transfer is a whole number of blocks.
    for (const qint64 n : { 0LL, 1LL, 255LL, 256LL, 3LL * 1024 * 1024 + 7 }) {
        SCOPED_TRACE(n);
        const QByteArray datos = bytes(n, int(n));
        QString origen = writeFile(local(QStringLiteral("up.bin")), datos);
        // The leading and trailing blanks test the trimming. FTPUploadFile takes the remote name
        // by non-const reference and writes back the trimmed form, which is why the names are held
        // in named QStrings throughout this file.
        QString remoto = QStringLiteral("  f%1.bin ").arg(n);
        Eventos ev(*f);
        ASSERT_TRUE(f->FTPUploadFile(origen, remoto)) << f->GetLastErrorMessage().toStdString();
        EXPECT_EQ(remoto, QStringLiteral("f%1.bin").arg(n)); // handed back trimmed
        EXPECT_EQ(readFile(serverPath(remoto)), datos);
        ASSERT_FALSE(ev.lista.isEmpty());
        // Even a 0-byte transfer ends with a (0, 0) event, so ev.lista is never empty.
        EXPECT_EQ(ev.lista.last(), qMakePair(n, n));
        for (const auto &e : ev.lista)
            EXPECT_LE(e.first, e.second);
        // The size is queried with the name the upload handed back, so the trimmed file is the one
        // the server holds.
        EXPECT_EQ(f->GetFTPFileSize(remoto), n);

        QString destino = local(QStringLiteral("down.bin"));
        // Removing the target makes each round a fresh download rather than the replacement of an
        // existing file.
        QFile::remove(destino);
        // The same Eventos stays connected, so clearing it leaves only the download's events.
        ev.lista.clear();
        ASSERT_TRUE(f->FTPDownloadFile(destino, remoto)) << f->GetLastErrorMessage().toStdString();
        EXPECT_EQ(readFile(destino), datos); // an empty remote file gives an empty file
        EXPECT_EQ(ev.lista.last(), qMakePair(n, n));
    }
    // No partial file is left beside the target.
    EXPECT_EQ(
        QDir(m_work->path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part")),
        QStringList());
}

TEST_F(CFtp, AsciiModeTransfersInTypeA)
{
    auto f = connect();
    writeFile(serverPath(QStringLiteral("t.txt")), "uno\r\ndos\r\n");
    // Switches the following transfers to type A, which the log check at the end confirms.
    f->SetTransferASCII();
    QString destino = local(QStringLiteral("t.txt"));
    QString remoto = QStringLiteral("t.txt");
    ASSERT_TRUE(f->FTPDownloadFile(destino, remoto)) << f->GetLastErrorMessage().toStdString();
    // Line ends are the server's business in type A; the text arrives.
    EXPECT_EQ(readFile(destino).replace('\r', ""), QByteArray("uno\ndos\n"));
    QString origen = writeFile(local(QStringLiteral("w.txt")), "a\r\nb\r\n");
    QString remoto2 = QStringLiteral("w.txt");
    ASSERT_TRUE(f->FTPUploadFile(origen, remoto2)) << f->GetLastErrorMessage().toStdString();
    EXPECT_EQ(readFile(serverPath(remoto2)).replace('\r', ""), QByteArray("a\nb\n"));
    EXPECT_TRUE(QString::fromUtf8(readFile(servers().log)).contains(QStringLiteral("<- TYPE A")));
}

// The same folder is listed by the Unix-style server and by the DOS-style one. Every entry must
// parse to the same name, kind, size and time from both formats.
TEST_F(CFtp, UnixAndDosListingsOfOneFolderAreEqual)
{
    writeFile(serverPath(QStringLiteral("a b.txt")), "12345");
    writeFile(serverPath(QStringLiteral("Readme")), "1");
    writeFile(serverPath(QStringLiteral("README")), "22");
    QDir().mkpath(serverPath(QStringLiteral("sub dir")));
    // Each connection is opened separately, so two parsers see the same files through different
    // listing formats.
    auto deUnix = connect();
    auto dos = connect(servers().dos);
    ASSERT_NE(deUnix->GetDirectoryListing(QStringLiteral("*.*")), nullptr);
    ASSERT_NE(dos->GetDirectoryListing(QStringLiteral("*.*")), nullptr);
    const cDirList &a = deUnix->Directory();
    const cDirList &b = dos->Directory();
    // Four entries: "a b.txt", "Readme", "README" and "sub dir", so names with blanks and names
    // differing only in case both survive parsing.
    ASSERT_EQ(a.Count(), 4); // names differing only in case are both listed
    ASSERT_EQ(b.Count(), a.Count());
    for (const cDirItem &e : a) {
        SCOPED_TRACE(e.Filename.toStdString());
        const cDirItem *d = b.find(e.Filename);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Filename, e.Filename);
        EXPECT_EQ(d->Directory, e.Directory);
        // Normal is set exactly for entries that are not directories, in both formats.
        EXPECT_EQ(d->Normal, !e.Directory);
        if (!e.Directory) {
            // Sizes are compared only for files.
            EXPECT_EQ(d->FileSize, e.FileSize);
        }
        EXPECT_DOUBLE_EQ(d->LastWriteTime.serial(), e.LastWriteTime.serial());
    }
    // Lookup by name is case-sensitive: README holds "22" (2 bytes) and Readme holds "1" (1 byte).
    EXPECT_EQ(a.Item(QStringLiteral("README")).FileSize, 2);
    EXPECT_EQ(a.Item(QStringLiteral("Readme")).FileSize, 1);
    EXPECT_TRUE(a.Item(QStringLiteral("sub dir")).Directory);
    // The time is the file's, in local time.
    const QDateTime mtime = QFileInfo(serverPath(QStringLiteral("a b.txt"))).lastModified();
    const double esperado = rt::OleDate::fromDateTime(mtime).serial();
    // A serial counts days, so 1.0 / 1440 is one minute. The listed time may differ from the
    // file's real mtime by up to 60 seconds.
    EXPECT_NEAR(
        a.Item(QStringLiteral("a b.txt")).LastWriteTime.serial(), esperado, 1.0 / 1440 + 1e-9);
}

TEST_F(CFtp, SizesAreSixtyFourBit)
{
    // 5 GiB is 5368709120 bytes, beyond any 32-bit count. resize() extends the file without
    // writing data.
    const QString grande = serverPath(QStringLiteral("sparse.bin"));
    {
        QFile f(grande);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(5LL * 1024 * 1024 * 1024));
    }
    auto f = connect();
    EXPECT_EQ(f->GetFTPFileSize(QStringLiteral("sparse.bin")), 5LL * 1024 * 1024 * 1024);
    // A wildcard pattern also resolves to the one matching file and reports its size.
    EXPECT_EQ(f->GetFTPFileSize(QStringLiteral("spar*.bin")), 5LL * 1024 * 1024 * 1024);
    ASSERT_NE(f->GetDirectoryListing(QStringLiteral("*.*")), nullptr);
    // Items are numbered from 1; with this single file, Item(1) is sparse.bin.
    EXPECT_EQ(f->Directory().Item(1).FileSize, 5LL * 1024 * 1024 * 1024);
    // An absent file reports -1. The active-mode TLS test shows -2 for a failed listing.
    EXPECT_EQ(f->GetFTPFileSize(QStringLiteral("absent.bin")), -1);
}

TEST_F(CFtp, RemoteOperationsAndFolderTree)
{
    auto f = connect();
    writeFile(serverPath(QStringLiteral("x.txt")), "x");
    EXPECT_TRUE(f->RenameFTPFile(QStringLiteral("x.txt"), QStringLiteral("y z.txt")));
    EXPECT_TRUE(QFile::exists(serverPath(QStringLiteral("y z.txt"))));
    EXPECT_TRUE(f->DeleteFTPFile(QStringLiteral("y z.txt")));
    EXPECT_FALSE(QFile::exists(serverPath(QStringLiteral("y z.txt"))));
    EXPECT_TRUE(f->CreateFTPDirectory(QStringLiteral("nueva")));
    EXPECT_TRUE(QFileInfo(serverPath(QStringLiteral("nueva"))).isDir());
    EXPECT_TRUE(f->SetFTPDirectory(QStringLiteral("nueva")));
    // The current folder is reported as an absolute path. remoteDir() starts with "/", which the
    // mid(1) call below relies on.
    EXPECT_EQ(f->GetFTPDirectory(), remoteDir() + QStringLiteral("/nueva"));
    EXPECT_TRUE(f->SetFTPDirectory(QStringLiteral("..")));
    EXPECT_EQ(f->GetFTPDirectory(), remoteDir());
    EXPECT_TRUE(f->RemoveFTPDirectory(QStringLiteral("nueva")));
    EXPECT_FALSE(QFile::exists(serverPath(QStringLiteral("nueva"))));
    // A failed change of folder leaves the current folder where it was.
    EXPECT_FALSE(f->SetFTPDirectory(QStringLiteral("nowhere")));
    EXPECT_EQ(f->GetFTPDirectory(), remoteDir());

    // Levels from the root, blank parts skipped; the folder ends at the deepest level.
    f->FtpCreaArbolDirectorios(remoteDir().mid(1) + QStringLiteral("/a//b/"));
    EXPECT_TRUE(QFileInfo(serverPath(QStringLiteral("a/b"))).isDir());
    EXPECT_EQ(f->GetFTPDirectory(), remoteDir() + QStringLiteral("/a/b"));
    // An empty folder gives no list and an empty Directory.
    EXPECT_EQ(f->GetDirectoryListing(QStringLiteral("*.*")), nullptr);
    EXPECT_EQ(f->Directory().Count(), 0);
}

TEST_F(CFtp, FailuresCarryTheOperationAndCode)
{
    // No OpenConnection call is made, so every remote call fails. The message takes the form
    // "<operation> error code: <n> Message: <text>".
    cFTP sinConexion;
    EXPECT_FALSE(sinConexion.DeleteFTPFile(QStringLiteral("x")));
    EXPECT_EQ(sinConexion.GetLastErrorMessage(),
        QStringLiteral("DeleteFTPFile error code: 6 Message: The handle is invalid."));
    EXPECT_EQ(sinConexion.GetFTPDirectory(), QString());

    // Nothing listens on 127.0.0.2.
    EXPECT_FALSE(sinConexion.OpenConnection(
        QStringLiteral("127.0.0.2"), QStringLiteral("u"), QStringLiteral("p"), servers().plain));
    EXPECT_TRUE(sinConexion.GetLastErrorMessage().startsWith(
        QStringLiteral("InternetConnect error code: 12029 Message: ")));
    EXPECT_FALSE(sinConexion.OpenConnection(QStringLiteral("127.0.0.1"), servers().user,
        QStringLiteral("wrong"), QString::number(servers().plain)));
    // A refused login reports the server's reply itself, starting with its 530 code, and not a
    // numbered code.
    EXPECT_TRUE(sinConexion.GetLastErrorMessage().startsWith(QStringLiteral("530 ")))
        << sinConexion.GetLastErrorMessage().toStdString();

    auto f = connect();
    // 12003: the server's reply alone.
    EXPECT_FALSE(f->DeleteFTPFile(QStringLiteral("absent.txt")));
    EXPECT_TRUE(f->GetLastErrorMessage().startsWith(QStringLiteral("550 ")));
    // An absent remote file: no local file, the error text unchanged.
    const QString antes = f->GetLastErrorMessage();
    QString destino = local(QStringLiteral("absent.txt"));
    QString remoto = QStringLiteral("absent.txt");
    EXPECT_FALSE(f->FTPDownloadFile(destino, remoto));
    EXPECT_FALSE(QFile::exists(destino));
    EXPECT_EQ(f->GetLastErrorMessage(), antes);
    // Blank names touch nothing.
    QString blancos = QStringLiteral("   ");
    QString otro = QStringLiteral("x");
    // Names made only of blanks are refused before any work, local or remote, and without setting
    // a new message.
    EXPECT_FALSE(f->FTPUploadFile(blancos, otro));
    EXPECT_FALSE(f->FTPDownloadFile(otro, blancos));
    EXPECT_EQ(f->GetLastErrorMessage(), antes);
    // The upload opens the local file first: a missing one leaves the remote file alone.
    writeFile(serverPath(QStringLiteral("keep.txt")), "keep");
    QString falta = local(QStringLiteral("missing.txt"));
    QString keep = QStringLiteral("keep.txt");
    // The failure comes from the local open, so the STOR is never sent and keep.txt keeps its
    // content.
    EXPECT_FALSE(f->FTPUploadFile(falta, keep));
    EXPECT_EQ(f->GetLastErrorMessage(),
        QStringLiteral("FTPUploadFile error code: 2 Message: The system cannot find the file "
                       "specified."));
    EXPECT_EQ(readFile(serverPath(keep)), QByteArray("keep"));
}

// Only a regular file is sent: a FIFO (whose open would wait for a writer), a device and a
// folder are refused as access denied, and the remote file stays.
TEST_F(CFtp, UploadSendsRegularFilesOnly)
{
    auto f = connect();
    // makeFifo returns the FIFO's path, which the loop and the guard below both use.
    const QString tubo = testsupport::makeFifo(local(QStringLiteral("tubo")));
    QDir().mkpath(local(QStringLiteral("carpeta")));
    writeFile(serverPath(QStringLiteral("keep.txt")), "keep");
    for (const QString &ruta :
        { tubo, QStringLiteral("/dev/zero"), local(QStringLiteral("carpeta")) }) {
        SCOPED_TRACE(ruta.toStdString());
        QString origen = ruta;
        QString remoto = QStringLiteral("keep.txt");
        {
            // The guard is built for each path, the non-FIFO ones included, and lasts only for the
            // one upload call.
            const testsupport::FifoWatchdog guardia(tubo);
            EXPECT_FALSE(f->FTPUploadFile(origen, remoto));
        }
        EXPECT_EQ(f->GetLastErrorMessage(),
            QStringLiteral("FTPUploadFile error code: 5 Message: Access is denied."));
        EXPECT_EQ(readFile(serverPath(remoto)), QByteArray("keep"));
    }
    // A regular file with the same remote name still uploads, so the refusals above came from the
    // local file's type and not from keep.txt.
    QString origen = writeFile(local(QStringLiteral("nuevo.txt")), "nuevo");
    QString remoto = QStringLiteral("keep.txt");
    EXPECT_TRUE(f->FTPUploadFile(origen, remoto));
    EXPECT_EQ(readFile(serverPath(remoto)), QByteArray("nuevo"));
}

TEST_F(CFtp, NamesWithLineBreaksNeverReachTheServer)
{
    writeFile(serverPath(QStringLiteral("a")), "a");
    writeFile(serverPath(QStringLiteral("b")), "b");
    auto f = connect();
    // CR LF, a lone LF and an embedded NUL, each of which could split one command into two on the
    // control connection.
    for (const QString &nombre : { QStringLiteral("a\r\nDELE b"), QStringLiteral("a\nDELE b"),
             QStringLiteral("a") + QChar(0) + QStringLiteral("b") }) {
        EXPECT_FALSE(f->DeleteFTPFile(nombre));
        // The name is refused with code 123 before anything is sent, so the "DELE b" inside it
        // never runs.
        EXPECT_EQ(f->GetLastErrorMessage(),
            QStringLiteral("DeleteFTPFile error code: 123 Message: The filename, directory name, "
                           "or volume label syntax is incorrect."));
        // Renaming to such a name and creating a folder with it are refused as well; both files
        // stay.
        EXPECT_FALSE(f->RenameFTPFile(QStringLiteral("a"), nombre));
        EXPECT_FALSE(f->CreateFTPDirectory(nombre));
    }
    EXPECT_TRUE(QFile::exists(serverPath(QStringLiteral("a"))));
    EXPECT_TRUE(QFile::exists(serverPath(QStringLiteral("b"))));
}

TEST_F(CFtp, ACallDuringATransferFailsAsBusy)
{
    writeFile(serverPath(QStringLiteral("big.bin")), bytes(4 * 1024 * 1024));
    auto f = connect();
    bool probado = false;
    bool resultado = true;
    QString texto;
    // Runs inside the download's first progress event, while the transfer is still going. It tries
    // a second command on the same object during that event.
    QObject::connect(f.get(), &cFTP::FileTransferProgress, [&](qint64 a, qint64 b) {
        // probado limits the test to one attempt. a >= b skips the final event, at which point the
        // transfer is no longer under way.
        if (probado || a >= b)
            return;
        probado = true;
        resultado = f->DeleteFTPFile(QStringLiteral("big.bin"));
        texto = f->GetLastErrorMessage();
    });
    QString destino = local(QStringLiteral("big.bin"));
    QString remoto = QStringLiteral("big.bin");
    ASSERT_TRUE(f->FTPDownloadFile(destino, remoto)) << f->GetLastErrorMessage().toStdString();
    // If no event arrived before the end, nothing mid-transfer was tried and only the downloaded
    // bytes are checked.
    if (probado) {
        EXPECT_FALSE(resultado);
        EXPECT_TRUE(texto.startsWith(QStringLiteral("DeleteFTPFile error code: 12110 ")));
        EXPECT_TRUE(QFile::exists(serverPath(remoto)));
    }
    // The refused call must not disturb the transfer: all 4 MiB (4194304 bytes) arrive.
    EXPECT_EQ(readFile(destino), bytes(4 * 1024 * 1024));
}

TEST_F(CFtp, CutDownloadKeepsTheOldTargetAndResumes)
{
    const QByteArray datos = bytes(300000, 7);
    writeFile(serverPath(QStringLiteral("cut-down.bin")), datos);
    QString destino = writeFile(local(QStringLiteral("cut-down.bin")), "old contents");
    auto f = connect();
    QString remoto = QStringLiteral("cut-down.bin");
    // The test server cuts this download part way through. The old target must stay untouched, and
    // the bytes received are kept in exactly one partial file.
    EXPECT_FALSE(f->FTPDownloadFile(destino, remoto));
    EXPECT_FALSE(f->GetLastErrorMessage().isEmpty());
    EXPECT_EQ(readFile(destino), QByteArray("old contents"));
    const QStringList parciales = partes();
    ASSERT_EQ(parciales.size(), 1);
    const qint64 parte = QFileInfo(local(parciales.first())).size();
    EXPECT_GT(parte, 0);
    // 0 < part < 300000: the part holds some but not all of the file.
    EXPECT_LT(parte, datos.size());

    // The second download resumes from the part. Afterwards the part is gone and the log holds a
    // REST at exactly the part's size.
    ASSERT_TRUE(f->FTPDownloadFile(destino, remoto)) << f->GetLastErrorMessage().toStdString();
    EXPECT_EQ(readFile(destino), datos);
    EXPECT_FALSE(QFile::exists(local(parciales.first())));
    EXPECT_TRUE(logServidor().contains(QStringLiteral("<- REST %1").arg(parte)));
}

TEST_F(CFtp, DirListBehaviour)
{
    cDirList l;
    // The arguments are attributes, three times, size and name. The attribute 0x10 alone sets
    // Directory and no other flag.
    l.Add(0x10, {}, {}, {}, 0, QStringLiteral("d"));
    const cDirItem &d = l.Item(1);
    EXPECT_TRUE(d.Directory);
    EXPECT_FALSE(d.ReadOnly || d.Hidden || d.System || d.Archive || d.Normal || d.Temporary
        || d.Compressed || d.Offline);
    l.Add(
        0x1 | 0x2 | 0x4 | 0x20 | 0x80 | 0x100 | 0x800 | 0x1000, {}, {}, {}, 1, QStringLiteral("D"));
    EXPECT_EQ(l.Count(), 2);
    // errorOf returns the error number the lambda raises: a duplicate name, an unknown name and
    // index 3 past the 2 items each raise a different number.
    EXPECT_EQ(testsupport::errorOf([&] { l.Add(0, {}, {}, {}, 0, QStringLiteral("d")); }), 457);
    EXPECT_EQ(testsupport::errorOf([&] { l.Item(QStringLiteral("zz")); }), 5);
    EXPECT_EQ(testsupport::errorOf([&] { l.Item(3); }), 9);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    // FILETIME conversion: the epoch of the Date is 1899-12-30 local time.
    const QDateTime t(QDate(2026, 12, 14), QTime(18, 1), Qt::LocalTime);
    // A local date and time sent through FILETIME and back gives the same serial as the direct
    // conversion.
    EXPECT_DOUBLE_EQ(modFTP::FileTimeToDate(modFTP::DateTimeToFileTime(t)).serial(),
        rt::OleDate::fromDateTime(t).serial());
    // A FILETIME of -1 gives serial 0.0, the epoch, and not an error.
    EXPECT_EQ(modFTP::FileTimeToDate(-1).serial(), 0.0);
}

TEST_F(CFtp, TlsWithTheTestAuthority)
{
    writeFile(serverPath(QStringLiteral("s.txt")), "secreto");
    // The settings name the CA file of the test servers and require TLS. They stay in force for
    // the later connections in this test.
    installation("[FTP]\nArchivoCA=" + servers().ca.toUtf8() + "\nRequiereTLS=SI\n");
    auto f = connect(servers().tls, QStringLiteral("localhost"));
    QString destino = local(QStringLiteral("s.txt"));
    QString remoto = QStringLiteral("s.txt");
    ASSERT_TRUE(f->FTPDownloadFile(destino, remoto)) << f->GetLastErrorMessage().toStdString();
    EXPECT_EQ(readFile(destino), QByteArray("secreto"));
    // A listing also goes through TLS.
    EXPECT_NE(f->GetDirectoryListing(QStringLiteral("*.*")), nullptr);

    // The host name must match the certificate.
    cFTP otroHost;
    EXPECT_FALSE(otroHost.OpenConnection(
        QStringLiteral("127.0.0.1"), servers().user, servers().password, servers().tls));
    EXPECT_TRUE(otroHost.GetLastErrorMessage().startsWith(
        QStringLiteral("InternetConnect error code: 12038 ")))
        << otroHost.GetLastErrorMessage().toStdString();
    // Required TLS refuses a server that offers none.
    cFTP plano;
    // TLS is required and the plain server offers none, so the connection fails with 12157 and not
    // with a login error.
    EXPECT_FALSE(plano.OpenConnection(
        QStringLiteral("127.0.0.1"), servers().user, servers().password, servers().plain));
    EXPECT_TRUE(plano.GetLastErrorMessage().startsWith(
        QStringLiteral("InternetConnect error code: 12157 ")))
        << plano.GetLastErrorMessage().toStdString();
}

TEST_F(CFtp, UntrustedServerIsRefusedBeforeTheLogin)
{
    // The CA named here did not sign the server's certificate.
    installation("[FTP]\nArchivoCA=" + servers().otherCa.toUtf8() + "\n");
    // The user name carries the process id, so a USER line for it in the shared log could only
    // come from this run.
    const QString usuario = QStringLiteral("untrusted%1").arg(::getpid());
    cFTP f;
    EXPECT_FALSE(
        f.OpenConnection(QStringLiteral("localhost"), usuario, servers().password, servers().tls));
    EXPECT_TRUE(
        f.GetLastErrorMessage().startsWith(QStringLiteral("InternetConnect error code: 12045 ")))
        << f.GetLastErrorMessage().toStdString();
    // No USER line shows the refusal came before any credentials were sent.
    EXPECT_FALSE(logServidor().contains(QStringLiteral("USER ") + usuario));
    // Without TLS required, a plain server still serves.
    cFTP plano;
    // TLS is not required here, so the plain server is accepted even though a CA file is set.
    EXPECT_TRUE(plano.OpenConnection(
        QStringLiteral("127.0.0.1"), servers().user, servers().password, servers().plain));
}

// A download asks the size only to resume a kept part; the total of its progress is what the
// reply opening the transfer announces (the plain server does, as vsftpd does; the DOS one, like
// pyftpdlib itself, announces none). The "slow" file pauses mid-way, so the progress is asked
// during the transfer.
TEST_F(CFtp, ADownloadAsksTheSizeOnlyToResume)
{
    const QByteArray datos = bytes(300000, 8);
    struct Caso
    {
        int puerto;
        bool anuncia;
    } casos[] = { { servers().plain, true }, { servers().dos, false } };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.puerto);
        // unico() keeps the name unique, so ordenesSobre() finds only this run's commands in the
        // shared log.
        const QString nombre = QStringLiteral("slow-%1.bin").arg(unico());
        writeFile(serverPath(nombre), datos);
        auto f = connect(c.puerto);
        // The simple get and the full download each send one RETR and neither asks SIZE or MDTM,
        // which gives "RETR n | RETR n".
        EXPECT_TRUE(f->SimpleFTPGetFile(local(QStringLiteral("a.bin")), nombre));
        Eventos ev(*f);
        QString destino = local(QStringLiteral("b.bin"));
        QString remoto = nombre;
        EXPECT_TRUE(f->FTPDownloadFile(destino, remoto)) << f->GetLastErrorMessage().toStdString();
        EXPECT_EQ(readFile(destino), datos);
        EXPECT_EQ(ordenesSobre(nombre).join(QStringLiteral(" | ")).toStdString(),
            QStringLiteral("RETR %1 | RETR %1").arg(nombre).toStdString());
        ASSERT_FALSE(ev.lista.isEmpty());
        EXPECT_EQ(ev.lista.last(), qMakePair(qint64(datos.size()), qint64(datos.size())));
        // Every event reports the full size as its total, even when the server announced none.
        for (const auto &e : ev.lista)
            EXPECT_EQ(e.second, datos.size());
        // Only a known total gives events before the end.
        if (c.anuncia)
            EXPECT_GT(ev.lista.size(), 1);
        else
            EXPECT_EQ(ev.lista.size(), 1);
    }

    // A cut download is kept under the file's identity (size and time); the next download
    // checks it and resumes with REST, which libcurl sends only after a SIZE.
    const QString cortado = QStringLiteral("cut-talla-%1.bin").arg(unico());
    // The "cut" in the name makes the server cut the first download, leaving a part.
    writeFile(serverPath(cortado), bytes(300000, 9));
    auto f = connect();
    QString destino = local(QStringLiteral("c.bin"));
    QString remoto = cortado;
    EXPECT_FALSE(f->FTPDownloadFile(destino, remoto));
    ASSERT_EQ(partes().size(), 1);
    // The part's size is the offset the resuming download must send with REST.
    const qint64 parte = QFileInfo(local(partes().first())).size();
    ASSERT_TRUE(f->FTPDownloadFile(destino, remoto)) << f->GetLastErrorMessage().toStdString();
    EXPECT_EQ(readFile(destino), bytes(300000, 9));
    // Between the two: the size and time of the cut file and of the kept part's file.
    const QStringList ordenes = ordenesSobre(cortado);
    const QString retr = QStringLiteral("RETR ") + cortado;
    EXPECT_EQ(ordenes.first(), retr) << ordenes.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(ordenes.count(retr), 2);
    // The resume ends with SIZE, then REST at the part's size, then RETR. Earlier entries between
    // the two RETRs are not checked here.
    EXPECT_EQ(ordenes.mid(ordenes.size() - 3),
        QStringList(
            { QStringLiteral("SIZE ") + cortado, QStringLiteral("REST %1").arg(parte), retr }))
        << ordenes.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(CFtp, AReplacedFileKeepsItsModeAndANewOneGetsTheUmasks)
{
    writeFile(serverPath(QStringLiteral("m.txt")), "nuevo");
    auto f = connect();
    // With umask 027 a new file gets 0666 & ~027 = 0640. The old mask is kept to be restored.
    const mode_t antes = ::umask(027);
    struct Caso
    {
        const char *nombre;
        int previo; // -1: no local file
        int esperado;
    } casos[] = { { "viejo640.txt", 0640, 0640 }, { "viejo604.txt", 0604, 0604 },
        { "viejo755.txt", 0755, 0755 }, { "nuevo.txt", -1, 0640 } };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        QString destino = local(QString::fromLatin1(c.nombre));
        if (c.previo >= 0) {
            writeFile(destino, "viejo");
            ASSERT_EQ(::chmod(QFile::encodeName(destino).constData(), mode_t(c.previo)), 0);
        }
        QString remoto = QStringLiteral("m.txt");
        ASSERT_TRUE(f->FTPDownloadFile(destino, remoto)) << f->GetLastErrorMessage().toStdString();
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(destino).constData(), &st), 0);
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type bits.
        EXPECT_EQ(int(st.st_mode & 07777), c.esperado);
        EXPECT_EQ(readFile(destino), QByteArray("nuevo"));
    }
    ::umask(antes);
}

TEST_F(CFtp, AStalePartIsRemovedWhenTheRemoteFileChanged)
{
    // The server cuts the first download of each version of a "cut" file.
    const QString remoto0 = QStringLiteral("cut-stale.bin");
    writeFile(serverPath(remoto0), bytes(300000, 1));
    auto f = connect();
    QString destino = local(QStringLiteral("cut-stale.bin"));
    QString remoto = remoto0;
    // The first download of this version is cut and leaves one part.
    EXPECT_FALSE(f->FTPDownloadFile(destino, remoto));
    const QStringList primera = partes();
    ASSERT_EQ(primera.size(), 1);

    // Another version (other size): the kept part cannot be resumed and goes away.
    writeFile(serverPath(remoto0), bytes(250000, 2));
    EXPECT_FALSE(f->FTPDownloadFile(destino, remoto)); // cut again, its own part kept
    const QStringList segunda = partes();
    ASSERT_EQ(segunda.size(), 1);
    // The part from the first version is gone; the one left comes from this cut.
    EXPECT_NE(segunda, primera);
    ASSERT_TRUE(f->FTPDownloadFile(destino, remoto)) << f->GetLastErrorMessage().toStdString();
    EXPECT_EQ(readFile(destino), bytes(250000, 2));
    // After the full download no part remains.
    EXPECT_EQ(partes(), QStringList());
}

TEST_F(CFtp, ALongLocalNameIsDownloadable)
{
    writeFile(serverPath(QStringLiteral("l.bin")), bytes(1000, 4));
    auto f = connect();
    const QString nombre = QString(240, QLatin1Char('n')) + QStringLiteral(".bin");
    // 240 + 4 = 244 bytes, close to the 255-byte name limit of common Linux file systems, so any
    // name built from the target's name is pushed near that limit.
    ASSERT_EQ(QFile::encodeName(nombre).size(), 244);
    QString destino = local(nombre);
    QString remoto = QStringLiteral("l.bin");
    ASSERT_TRUE(f->FTPDownloadFile(destino, remoto)) << f->GetLastErrorMessage().toStdString();
    EXPECT_EQ(readFile(destino), bytes(1000, 4));
}

TEST_F(CFtp, APlantedLinkAtThePartialNameIsNeverFollowed)
{
    writeFile(serverPath(QStringLiteral("d.bin")), bytes(5000, 5));
    const QString victima = writeFile(local(QStringLiteral("victima.txt")), "intacta");
    auto f = connect();
    // The partial file's name: "." and 16 hex digits of the SHA-256 of the target's name.
    const QString parte = local(QLatin1Char('.')
        + QString::fromLatin1(
            QCryptographicHash::hash("d.bin", QCryptographicHash::Sha256).toHex().left(16))
        + QStringLiteral(".part"));
    // A symbolic link at the exact partial name, pointing to another local file. The download must
    // not write through it.
    ASSERT_TRUE(QFile::link(victima, parte));
    QString destino = local(QStringLiteral("d.bin"));
    QString remoto = QStringLiteral("d.bin");
    ASSERT_TRUE(f->FTPDownloadFile(destino, remoto)) << f->GetLastErrorMessage().toStdString();
    EXPECT_EQ(readFile(destino), bytes(5000, 5));
    EXPECT_EQ(readFile(victima), QByteArray("intacta"));
    EXPECT_FALSE(QFileInfo(destino).isSymLink());
    // QFileInfo::exists follows links, so the isSymLink check is also needed to catch a dangling
    // link left at that name.
    EXPECT_FALSE(QFileInfo::exists(parte) || QFileInfo(parte).isSymLink());
}

TEST_F(CFtp, ADataConnectionThatNeverComesFailsSoonWithTheWindowAlive)
{
    writeFile(serverPath(QStringLiteral("r.bin")), "r");
    // The wait for the data connection is set to 0.5 s.
    installation("[FTP]\nEsperaDatos=0.5\n");
    cFTP f;
    f.SetTransferBinary();
    f.SetModeActive(); // the server never connects to the address it is given
    ASSERT_TRUE(f.OpenConnection(
        QStringLiteral("127.0.0.1"), servers().user, servers().password, servers().hostile));
    ASSERT_TRUE(f.SetFTPDirectory(remoteDir()));
    int vueltas = 0;
    QTimer reloj;
    QObject::connect(&reloj, &QTimer::timeout, [&] { ++vueltas; });
    // Ticks every 20 ms and can only count while the event loop runs. Five ticks means the loop
    // ran for at least about 100 ms of the wait.
    reloj.start(20);
    const QString nota = QStringLiteral(
        " error code: 12002 Message: The operation timed out (no data connection from the "
        "server within 0.5 s)");
    // The second round shows a timed-out wait leaves no state behind that changes the next
    // listing.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        QElapsedTimer t;
        t.start();
        vueltas = 0;
        EXPECT_EQ(f.GetDirectoryListing(QStringLiteral("*.*")), nullptr);
        // Four seconds leaves room around the 0.5 s wait.
        EXPECT_LT(t.elapsed(), 4000);
        EXPECT_EQ(f.GetLastErrorMessage().toStdString(), ("FtpFindFirstFile" + nota).toStdString());
        EXPECT_GE(vueltas, 5); // the event loop ran while the listing waited
    }
    QString destino = local(QStringLiteral("r.bin"));
    QString remoto = QStringLiteral("r.bin");
    // The download fails with the same timeout and no local file is created.
    EXPECT_FALSE(f.FTPDownloadFile(destino, remoto));
    EXPECT_TRUE(f.GetLastErrorMessage().endsWith(nota)) << f.GetLastErrorMessage().toStdString();
    EXPECT_FALSE(QFile::exists(destino));
    QString origen = writeFile(local(QStringLiteral("u.bin")), "u");
    QString remotoU = QStringLiteral("u.bin");
    EXPECT_FALSE(f.FTPUploadFile(origen, remotoU));
    EXPECT_TRUE(f.GetLastErrorMessage().endsWith(nota)) << f.GetLastErrorMessage().toStdString();
    // The connection serves on.
    EXPECT_TRUE(f.SetFTPDirectory(QStringLiteral("..")));
}

// Over TLS the data connection opens but TLS never starts on it, whichever side opened it: the
// wait stays bounded (libcurl blocks in a passive connection's handshake) and the error says
// so, not that no connection came. Active mode under a release that starts TLS there.
TEST_F(CFtp, TlsSaysWhenTlsNeverStartsOnTheDataConnection)
{
    // The release object is a local, so both modes run under it until the test ends.
    const CurlRelease release(CurlRelease::kMended);
    for (const bool activo : { true, false })
        tlsNeverStartsOnTheDataConnection(activo);
}

void CFtp::tlsNeverStartsOnTheDataConnection(bool activo)
{
    SCOPED_TRACE(activo ? "active" : "passive");
    writeFile(serverPath(QStringLiteral("r.bin")), "r");
    // TLS is required, and the data connection is given 0.5 s.
    installation(
        "[FTP]\nArchivoCA=" + servers().ca.toUtf8() + "\nRequiereTLS=SI\nEsperaDatos=0.5\n");
    cFTP f;
    f.SetTransferBinary();
    if (activo)
        f.SetModeActive();
    else
        f.SetModePassive();
    ASSERT_TRUE(f.OpenConnection(
        QStringLiteral("localhost"), servers().user, servers().password, servers().hostileTls))
        << f.GetLastErrorMessage().toStdString();
    ASSERT_TRUE(f.SetFTPDirectory(remoteDir()));
    const QString nota = QStringLiteral(" error code: 12002 Message: The operation timed out (TLS "
                                        "did not start on the data connection within 0.5 s)");
    QElapsedTimer t;
    t.start();
    // Each failing operation waits for the 0.5 s limit; the bound below covers the listing and the
    // download together.
    EXPECT_EQ(f.GetDirectoryListing(QStringLiteral("*.*")), nullptr);
    EXPECT_EQ(f.GetLastErrorMessage().toStdString(), ("FtpFindFirstFile" + nota).toStdString());
    QString destino = local(QStringLiteral("r.bin"));
    QString remoto = QStringLiteral("r.bin");
    EXPECT_FALSE(f.FTPDownloadFile(destino, remoto));
    // The download reports the failure under InternetReadFile, not under the listing's name.
    EXPECT_EQ(f.GetLastErrorMessage().toStdString(), ("InternetReadFile" + nota).toStdString());
    EXPECT_FALSE(QFile::exists(destino));
    EXPECT_LT(t.elapsed(), 8000);
    // The connection serves on.
    EXPECT_TRUE(f.SetFTPDirectory(QStringLiteral("..")));
}

// Under a libcurl that skips TLS on a data connection the server opens, active mode over TLS
// (required, or offered by the server) refuses listings and transfers before their first
// command: the server sees no EPRT, stores nothing, and the local files stay as they were.
// Commands without a data connection go on, on the same connection.
TEST_F(CFtp, ActiveModeOverTlsIsRefusedBeforeAnyDataCommand)
{
    const CurlRelease release(CurlRelease::kSkipsTls);
    const QString nota = QStringLiteral(
        " error code: 12157 Message: An error occurred in the secure channel support (active "
        "mode over TLS refused: libcurl 7.88.1 would send the data connection in clear; passive "
        "mode works)");
    // Every command that opens or uses a data connection. None of them may appear in the server
    // log for this run.
    static const QRegularExpression datos(
        QStringLiteral("^(EPRT|PORT|LIST|NLST|MLSD|RETR|STOR|STOU|APPE)\\b"));
    for (const bool requerida : { true, false }) {
        SCOPED_TRACE(requerida ? "TLS required" : "TLS offered");
        // TLS required in the first round; in the second it is offered by the server but not
        // required.
        installation("[FTP]\nArchivoCA=" + servers().ca.toUtf8()
            + (requerida ? "\nRequiereTLS=SI\n" : "\n"));
        writeFile(serverPath(QStringLiteral("r.bin")), "remoto");
        // The log's size before this round, so commandsSince() reads only the commands sent after
        // it.
        const qint64 desde = QFileInfo(servers().log).size();
        cFTP f;
        f.SetTransferBinary();
        f.SetModeActive();
        ASSERT_TRUE(f.OpenConnection(
            QStringLiteral("localhost"), servers().user, servers().password, servers().hostileTls))
            << f.GetLastErrorMessage().toStdString();
        ASSERT_TRUE(f.SetFTPDirectory(remoteDir()));

        EXPECT_EQ(f.GetDirectoryListing(QStringLiteral("*.*")), nullptr);
        EXPECT_EQ(f.GetLastErrorMessage().toStdString(), ("FtpFindFirstFile" + nota).toStdString());
        // A wildcard needs a listing, so it fails with -2 and the same message. An exact name
        // (below) is sized without one: 6 is the length of "remoto".
        EXPECT_EQ(f.GetFTPFileSize(QStringLiteral("*.bin")), -2);
        EXPECT_EQ(f.GetLastErrorMessage().toStdString(), ("FtpFindFirstFile" + nota).toStdString());
        // An existing local target with different content, which a refused download must leave as
        // it is.
        QString destino = writeFile(local(QStringLiteral("r.bin")), "local");
        QString remoto = QStringLiteral("r.bin");
        EXPECT_FALSE(f.FTPDownloadFile(destino, remoto));
        EXPECT_EQ(
            f.GetLastErrorMessage().toStdString(), ("FtpOpenFile:GetFile" + nota).toStdString());
        EXPECT_FALSE(f.SimpleFTPGetFile(destino, remoto));
        EXPECT_EQ(f.GetLastErrorMessage().toStdString(), ("SimpleFtpGetFile" + nota).toStdString());
        EXPECT_EQ(readFile(destino), QByteArray("local"));
        // The refusal comes before any transfer starts, so no partial file is left.
        EXPECT_EQ(partes(), QStringList());
        QString nuevo = QStringLiteral("n.bin");
        // Four upload forms are refused, each under its own operation name. n.bin is never created
        // and r.bin keeps its content.
        EXPECT_FALSE(f.FTPUploadFile(destino, nuevo));
        EXPECT_EQ(
            f.GetLastErrorMessage().toStdString(), ("FtpOpenFile:PutFile" + nota).toStdString());
        EXPECT_FALSE(f.FTPResumeUploadFile(destino, remoto));
        EXPECT_EQ(
            f.GetLastErrorMessage().toStdString(), ("FtpOpenFile:PutFile" + nota).toStdString());
        EXPECT_FALSE(f.SimpleFTPPutFile(destino, nuevo));
        EXPECT_EQ(f.GetLastErrorMessage().toStdString(), ("SimpleFtpPutFile" + nota).toStdString());
        EXPECT_FALSE(QFile::exists(serverPath(nuevo)));
        EXPECT_EQ(readFile(serverPath(remoto)), QByteArray("remoto"));

        EXPECT_EQ(f.GetFTPFileSize(remoto), 6);
        EXPECT_TRUE(f.CreateFTPDirectory(QStringLiteral("sub")));
        EXPECT_TRUE(f.SetFTPDirectory(QStringLiteral("sub")));
        EXPECT_EQ(f.GetFTPDirectory(), remoteDir() + QStringLiteral("/sub"));
        EXPECT_TRUE(f.SetFTPDirectory(QStringLiteral("..")));
        EXPECT_TRUE(f.RemoveFTPDirectory(QStringLiteral("sub")));
        EXPECT_TRUE(f.RenameFTPFile(remoto, QStringLiteral("s.bin")));
        EXPECT_TRUE(f.DeleteFTPFile(QStringLiteral("s.bin")));
        EXPECT_FALSE(QFile::exists(serverPath(QStringLiteral("s.bin"))));

        const QStringList ordenes = commandsSince(servers().log, desde);
        // A single USER line shows all these calls, refused or not, ran on one login.
        EXPECT_EQ(ordenes.filter(QRegularExpression(QStringLiteral("^USER "))).size(), 1)
            << ordenes.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(ordenes.filter(datos).join(QLatin1Char('|')).toStdString(), "");
        // DELE carries the absolute path, so the rename and delete acted on this run's folder.
        EXPECT_TRUE(
            ordenes.contains(QStringLiteral("DELE ") + remoteDir() + QStringLiteral("/s.bin")))
            << ordenes.join(QLatin1Char('|')).toStdString();
    }
}

// Plain FTP in active mode moves its data as ever under that libcurl.
TEST_F(CFtp, PlainFtpInActiveModeStillTransfers)
{
    const CurlRelease release(CurlRelease::kSkipsTls);
    // The log offset is taken before the connection, so the count covers only this test's
    // commands.
    const qint64 desde = QFileInfo(servers().log).size();
    cFTP f;
    f.SetTransferBinary();
    f.SetModeActive();
    ASSERT_TRUE(f.OpenConnection(
        QStringLiteral("127.0.0.1"), servers().user, servers().password, servers().plain));
    ASSERT_TRUE(f.SetFTPDirectory(remoteDir()));
    const QByteArray datos = bytes(70000, 3);
    QString origen = writeFile(local(QStringLiteral("u.bin")), datos);
    QString remoto = QStringLiteral("u.bin");
    ASSERT_TRUE(f.FTPUploadFile(origen, remoto)) << f.GetLastErrorMessage().toStdString();
    EXPECT_EQ(readFile(serverPath(remoto)), datos);
    ASSERT_NE(f.GetDirectoryListing(QStringLiteral("*.*")), nullptr)
        << f.GetLastErrorMessage().toStdString();
    EXPECT_EQ(f.Directory().Item(1).FileSize, datos.size());
    QString destino = local(QStringLiteral("d.bin"));
    ASSERT_TRUE(f.FTPDownloadFile(destino, remoto)) << f.GetLastErrorMessage().toStdString();
    EXPECT_EQ(readFile(destino), datos);
    const QStringList ordenes = commandsSince(servers().log, desde);
    // One EPRT each for the upload, the listing and the download, all in active mode without TLS.
    EXPECT_EQ(ordenes.filter(QRegularExpression(QStringLiteral("^EPRT "))).size(), 3)
        << ordenes.join(QLatin1Char('|')).toStdString();
}

TEST_F(CFtp, AListingThatNeverEndsIsCapped)
{
    // The hostile server sends a listing with no end.
    auto f = connect(servers().hostile);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(f->GetDirectoryListing(QStringLiteral("*.*")), nullptr);
    EXPECT_LT(t.elapsed(), 20000);
    // The listing is cut off at 8 MB and fails with 12030, well inside the 20 s bound.
    EXPECT_EQ(f->GetLastErrorMessage().toStdString(),
        "FtpFindFirstFile error code: 12030 Message: The connection with the server was "
        "terminated abnormally (the listing exceeds 8 MB)");
    // A capped listing leaves Directory empty; no partial entries are kept.
    EXPECT_EQ(f->Directory().Count(), 0);
    // The control connection still works after the capped listing.
    EXPECT_TRUE(f->SetFTPDirectory(QStringLiteral("..")));
}
