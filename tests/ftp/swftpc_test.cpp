// The command processor: reading commands by pairs, each mode against the test server, the
// alternate server, HayError, names that may not reach the server or leave DIRDESTINO.
#include "ftp/frm_main_ftp.h"
#include "ftp/notificacion.h"
#include "ftp/swftpc.h"
#include "tests/ftp/ftp_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/texto_ajeno.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <gtest/gtest.h>

using namespace ftptest;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

class Procesador : public FtpTest
{
protected:
    void TearDown() override
    {
        // The notification's hiding animation ends on its own; wait for it.
        QElapsedTimer reloj;
        reloj.start();
        while (ModNotificacion::animando() && reloj.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // If the animation still runs after 10 s the failure is reported here and not left to the
        // next test. The browser form that a blank command opens is unloaded before the base
        // fixture tears down.
        EXPECT_FALSE(ModNotificacion::animando());
        if (frmMainFTP::isLoaded())
            frmMainFTP::Unload();
        FtpTest::TearDown();
    }

    // A command to the plain server in the test's remote folder; DIRDESTINO is `dest`.
    QString comando(const QString &resto, const QString &dest) const
    {
        // mid(1) drops the first character of remoteDir(). The port gets its own arg() call before
        // the four-string arg() call fills user, password, DIRWEB and DIRDESTINO.
        return QStringLiteral("SERVER=127.0.0.1;PUERTO=%1;USUARIO=%2;PASSWORD=%3;DIRWEB=%4;"
                              "DIRDESTINO=%5;")
                   .arg(servers().plain)
                   .arg(servers().user, servers().password, remoteDir().mid(1), dest)
            + resto;
    }

    // Returns the flag EjecutarComandoFTP reports through its reference, so true means the command
    // failed. It starts false, so a run that never sets it reads as a success.
    bool ejecutar(const QString &c)
    {
        bool hayError = false;
        SWFTPc::EjecutarComandoFTP(c, hayError);
        return hayError;
    }
};

} // namespace

TEST(ComandoFtp, IsReadByPairs)
{
    // The form the document links write.
    auto c = SWFTPc::LeerComando(QStringLiteral(
        "DOWNLOAD=NO;PUERTO=21;SERVER=h;USUARIO=u;PASSWORD=p;ARCHIVO=ComandosI.txt;DIRWEB=d;"
        "DIRDESTINO=/tmp/x/;"));
    EXPECT_EQ(c.DOWNLOAD, QLatin1String("NO"));
    EXPECT_EQ(c.SERVER, QLatin1String("h"));
    EXPECT_EQ(c.ARCHIVO, QLatin1String("ComandosI.txt"));
    EXPECT_EQ(c.DIRWEB, QLatin1String("d"));
    EXPECT_EQ(c.DIRDESTINO, QLatin1String("/tmp/x/"));
    // Keys absent from the command leave their fields empty.
    EXPECT_TRUE(c.PROXY.isEmpty());
    EXPECT_TRUE(c.PROXYPASS.isEmpty());

    // Keys without regard to case; PROXY is not found inside PROXYPASS.
    c = SWFTPc::LeerComando(QStringLiteral("archivo=todos;download=si;PROXYPASS=x;"));
    EXPECT_EQ(c.ARCHIVO, QLatin1String("todos"));
    EXPECT_EQ(c.DOWNLOAD, QLatin1String("si"));
    EXPECT_TRUE(c.PROXY.isEmpty());
    EXPECT_EQ(c.PROXYPASS, QLatin1String("x"));

    // A password cannot smuggle pairs in; the first pair of a key counts; values are kept as
    // written; a last pair without ";" counts.
    c = SWFTPc::LeerComando(QStringLiteral(
        "ARCHIVO=a.pdf;PASSWORD=x=ARCHIVO=TODOS;ARCHIVO=TODOS; SERVER = h ;USUARIO=u"));
    EXPECT_EQ(c.ARCHIVO, QLatin1String("a.pdf"));
    // A value runs from the first '=' after its key to the next ';', so the later '=' signs stay
    // inside the password and do not start a pair of their own.
    EXPECT_EQ(c.PASSWORD, QLatin1String("x=ARCHIVO=TODOS"));
    EXPECT_EQ(c.SERVER, QLatin1String(" h "));
    EXPECT_EQ(c.USUARIO, QLatin1String("u"));
}

TEST_F(Procesador, ListModeUploadsTheDocumentLinkCommand)
{
    const QString dest = local(QStringLiteral("docs/"));
    QDir().mkpath(dest);
    writeFile(dest + QStringLiteral("a.pdf"), bytes(1000, 1));
    writeFile(dest + QStringLiteral("b.pdf"), bytes(2000, 2));
    // The blank line between the two names is skipped, and both files must still be uploaded.
    writeFile(local(QStringLiteral("ComandosI.txt")), "a.pdf\r\n\r\nb.pdf\r\n");
    // DIRWEB ends in /d here, so both uploads land in the d subfolder of the remote folder.
    const QString c = QStringLiteral(
        "DOWNLOAD=NO;PUERTO=%1;SERVER=127.0.0.1;USUARIO=%2;PASSWORD=%3;ARCHIVO=ComandosI.txt;"
        "DIRWEB=%4/d;DIRDESTINO=%5;")
                          .arg(servers().plain)
                          .arg(servers().user, servers().password, remoteDir().mid(1), dest);
    EXPECT_FALSE(ejecutar(c));
    // A list-mode run leaves ModoNotificacion set.
    EXPECT_TRUE(SWFTPc::ModoNotificacion);
    EXPECT_EQ(readFile(serverPath(QStringLiteral("d/a.pdf"))), bytes(1000, 1));
    EXPECT_EQ(readFile(serverPath(QStringLiteral("d/b.pdf"))), bytes(2000, 2));
    // The notification was shown with the last line's texts and is going away.
    ASSERT_TRUE(FrmNotificacionRecepcioon::isLoaded());
    EXPECT_EQ(
        FrmNotificacionRecepcioon::instance().windowTitle(), QLatin1String("||FTP Subiendo||"));
}

TEST_F(Procesador, ListModeResumesACutUploadAndRefusesEscapingLines)
{
    const QString dest = local(QStringLiteral("docs/"));
    QDir().mkpath(dest);
    writeFile(dest + QStringLiteral("cut-up.bin"), bytes(300000, 3));
    writeFile(local(QStringLiteral("secreto.key")), "clave");
    writeFile(local(QStringLiteral("ComandosI.txt")), "cut-up.bin\r\n");
    EXPECT_FALSE(ejecutar(comando(QStringLiteral("ARCHIVO=ComandosI.txt;DOWNLOAD=NO;"), dest)));
    // The log must show an APPE, so the upload appended to what the server already held under this
    // name instead of starting over, and the result must still match all 300000 bytes.
    EXPECT_EQ(readFile(serverPath(QStringLiteral("cut-up.bin"))), bytes(300000, 3));
    EXPECT_TRUE(QString::fromUtf8(readFile(servers().log)).contains(QStringLiteral("<- APPE ")));

    // One relative line climbs out of DIRDESTINO to secreto.key, which sits one level above it,
    // and one line is an absolute path. Both are refused, the run reports an error, and neither
    // file reaches the server.
    writeFile(local(QStringLiteral("ComandosI.txt")), "../secreto.key\r\n/etc/hostname\r\n");
    EXPECT_TRUE(ejecutar(comando(QStringLiteral("ARCHIVO=ComandosI.txt;DOWNLOAD=NO;"), dest)));
    EXPECT_FALSE(QFile::exists(serverPath(QStringLiteral("secreto.key"))));
    EXPECT_FALSE(QFile::exists(serverPath(QStringLiteral("hostname"))));
}

// The notice shows a list's line as the characters it holds, never as rich text that would
// decode the picture an <img> in it names.
TEST_F(Procesador, TheNoticeShowsAListLineAsPlainText)
{
    const QString dest = local(QStringLiteral("docs/"));
    QDir().mkpath(dest);
    // The only line names no file in DIRDESTINO, so the run reports an error, yet the notice is
    // still loaded and shows that line.
    writeFile(local(QStringLiteral("ComandosI.txt")), testsupport::kTextoAjeno.toUtf8() + "\r\n");
    EXPECT_TRUE(ejecutar(comando(QStringLiteral("ARCHIVO=ComandosI.txt;DOWNLOAD=NO;"), dest)));
    ASSERT_TRUE(FrmNotificacionRecepcioon::isLoaded());
    EXPECT_TRUE(testsupport::muestraTextoPlano(
        FrmNotificacionRecepcioon::instance().LblInfo, testsupport::kTextoAjeno));
}

TEST_F(Procesador, AllFilesInLowerCaseAndAnInjectedPassword)
{
    const QString dest = local(QStringLiteral("todos/"));
    QDir().mkpath(dest);
    writeFile(dest + QStringLiteral("1.txt"), "uno");
    writeFile(dest + QStringLiteral(".oculto"), "dos");
    QDir().mkpath(dest + QStringLiteral("sub"));
    EXPECT_FALSE(ejecutar(comando(QStringLiteral("archivo=todos;download=no;"), dest)));
    EXPECT_EQ(readFile(serverPath(QStringLiteral("1.txt"))), QByteArray("uno"));
    EXPECT_EQ(readFile(serverPath(QStringLiteral(".oculto"))), QByteArray("dos"));
    EXPECT_FALSE(QFile::exists(serverPath(QStringLiteral("sub"))));

    // Download all, into a new local folder made for the user alone.
    const QString nueva = local(QStringLiteral("bajada/"));
    EXPECT_FALSE(ejecutar(comando(QStringLiteral("ARCHIVO=TODOS;DOWNLOAD=SI;"), nueva)));
    EXPECT_EQ(readFile(nueva + QStringLiteral("1.txt")), QByteArray("uno"));
    // The permissions are masked to the group and other read/write bits, and the result must be
    // empty, so only the owner may read or write the new folder.
    EXPECT_EQ(QFileInfo(local(QStringLiteral("bajada"))).permissions()
            & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
        QFileDevice::Permissions());
}

TEST_F(Procesador, ACommandNamingAKeyTwiceIsRefused)
{
    const QString dest = local(QStringLiteral("otra/"));
    QDir().mkpath(dest);
    writeFile(dest + QStringLiteral("solo.txt"), "solo");
    writeFile(dest + QStringLiteral("Instalacion.key"), "no");
    // A password holding ";ARCHIVO=TODOS" ahead of the real ARCHIVO pair (the pairs in their
    // usual order), and a key repeated in another case.
    const QString comandos[] = {
        QStringLiteral("DOWNLOAD=NO;SERVER=127.0.0.1;USUARIO=%2;PASSWORD=x;ARCHIVO=TODOS;"
                       "PUERTO=%1;ARCHIVO=solo.txt;DIRWEB=%3;DIRDESTINO=%4;"),
        QStringLiteral("ARCHIVO=solo.txt;DOWNLOAD=NO;SERVER=127.0.0.1;PUERTO=%1;USUARIO=%2;"
                       "download=SI;DIRWEB=%3;DIRDESTINO=%4;"),
    };
    const char *claves[] = { "ARCHIVO", "DOWNLOAD" };
    for (int i = 0; i < 2; ++i) {
        const QString c = comandos[i]
                              .arg(servers().plain)
                              .arg(servers().user, remoteDir().mid(1) + QStringLiteral("/p"), dest);
        // The key named is the one repeated, matched without regard to case, so DOWNLOAD and
        // download collide in the second command.
        EXPECT_EQ(SWFTPc::LeerComando(c).ClaveRepetida, QLatin1String(claves[i]));
        const QString texto
            = QStringLiteral("Error La clave %1 aparece más de una vez en el comando")
                  .arg(QLatin1String(claves[i]));
        // Retry shows the box again; Ignore and Abort both leave the command unrun.
        testsupport::dialogs().expectMsgBoxContaining(texto, QStringLiteral("Atencion"), ui::Retry);
        testsupport::dialogs().expectMsgBoxContaining(
            texto, QStringLiteral("Atencion"), ui::Ignore);
        // Both runs must report an error, whichever button closed the box.
        EXPECT_TRUE(ejecutar(c));
        testsupport::dialogs().expectMsgBoxContaining(texto, QStringLiteral("Atencion"), ui::Abort);
        EXPECT_TRUE(ejecutar(c));
    }
    // The remote folder must hold no entry at all, hidden ones and the p subfolder included, so
    // neither command uploaded anything under either reading of its keys.
    EXPECT_EQ(QDir(serverPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
}

TEST_F(Procesador, AListFileWithoutNamesIsAnError)
{
    const QString dest = local(QStringLiteral("docs/"));
    QDir().mkpath(dest);
    // A list of blank lines only and an empty list yield no name, so each run must report an
    // error.
    for (const QByteArray &lista : { QByteArray("\r\n\r\n\r\n"), QByteArray() }) {
        writeFile(local(QStringLiteral("ComandosI.txt")), lista);
        EXPECT_TRUE(ejecutar(comando(QStringLiteral("ARCHIVO=ComandosI.txt;DOWNLOAD=NO;"), dest)));
    }
}

TEST_F(Procesador, HayErrorInEveryMode)
{
    const QString dest = local(QStringLiteral("d/"));
    QDir().mkpath(dest);
    writeFile(serverPath(QStringLiteral("r.txt")), "remoto");
    writeFile(dest + QStringLiteral("l.txt"), "local");
    struct Caso
    {
        const char *resto;
        bool error;
    } casos[] = {
        { "DOWNLOAD=SI;ARCHIVO=r.txt;", false },
        { "DOWNLOAD=SI;ARCHIVO=absent.txt;", true },
        { "DOWNLOAD=NO;ARCHIVO=l.txt;", false },
        { "DOWNLOAD=NO;ARCHIVO=missing.txt;", true },
        { "DOWNLOAD=QUIZAS;ARCHIVO=l.txt;", true },
        { "DOWNLOAD=BORRAR;ARCHIVO=l.txt;", false },
        { "DOWNLOAD=BORRAR;ARCHIVO=l.txt;", true }, // already deleted
        { "DOWNLOAD=SI;ARCHIVO=../r.txt;", true },
    };
    // The cases run in order on one server folder. The third case uploads l.txt, so the first
    // BORRAR finds it and the second finds nothing. A name climbing out with ../ is refused.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.resto);
        EXPECT_EQ(ejecutar(comando(QString::fromUtf8(c.resto), dest)), c.error);
    }
    // DIRDESTINO's r.txt must still hold the first case's download after every later case.
    EXPECT_EQ(readFile(dest + QStringLiteral("r.txt")), QByteArray("remoto"));
    // A failed connection (nothing listens on 127.0.0.2; no alternate server).
    EXPECT_TRUE(ejecutar(QStringLiteral("SERVER=127.0.0.2;PUERTO=%1;DOWNLOAD=SI;ARCHIVO=r.txt;")
                             .arg(servers().plain)));
}

TEST_F(Procesador, DeadServerFallsToTheAlternateServer)
{
    installation("[FTP]\nServidorAlternativo=127.0.0.1\n");
    const QString dest = local(QStringLiteral("d/"));
    writeFile(serverPath(QStringLiteral("r.txt")), "remoto");
    QString c = comando(QStringLiteral("DOWNLOAD=SI;ARCHIVO=r.txt;"), dest);
    c.replace(QStringLiteral("SERVER=127.0.0.1"), QStringLiteral("SERVER=127.0.0.2"));
    EXPECT_FALSE(ejecutar(c));
    EXPECT_EQ(readFile(dest + QStringLiteral("r.txt")), QByteArray("remoto"));
}

TEST_F(Procesador, ListingNamesThatLeaveTheFolderAreSkipped)
{
    writeFile(serverPath(QStringLiteral("bueno.txt")), "bueno");
    writeFile(serverPath(QStringLiteral("inject-dotdot")), "malo");
    const QString dest = local(QStringLiteral("d/"));
    QString c = comando(QStringLiteral("ARCHIVO=TODOS;DOWNLOAD=SI;"), dest);
    // The command goes to the fixture's other server, servers().dos, instead of the plain one. The
    // download must take bueno.txt, must not write inject-dotdot into DIRDESTINO, and must leave
    // nothing named x in the local work folder.
    c.replace(QStringLiteral("PUERTO=%1").arg(servers().plain),
        QStringLiteral("PUERTO=%1").arg(servers().dos));
    EXPECT_TRUE(ejecutar(c)); // one listed file could not be taken
    EXPECT_EQ(readFile(dest + QStringLiteral("bueno.txt")), QByteArray("bueno"));
    EXPECT_FALSE(QFile::exists(local(QStringLiteral("x"))));
    EXPECT_FALSE(QFile::exists(dest + QStringLiteral("inject-dotdot")));
}

TEST_F(Procesador, LineBreakNameIsRefusedAndNothingElseIsTouched)
{
    writeFile(serverPath(QStringLiteral("a")), "a");
    writeFile(serverPath(QStringLiteral("b")), "b");
    // The ARCHIVO value carries CR LF and a DELE for b. The run fails and both a and b remain, so
    // the name never reached the server as a second command.
    EXPECT_TRUE(ejecutar(comando(
        QStringLiteral("DOWNLOAD=BORRAR;ARCHIVO=a\r\nDELE b;"), local(QStringLiteral("d/")))));
    EXPECT_TRUE(QFile::exists(serverPath(QStringLiteral("a"))));
    EXPECT_TRUE(QFile::exists(serverPath(QStringLiteral("b"))));
}

TEST_F(Procesador, RunTimeErrorsAskRetryIgnoreAbort)
{
    // The list file is missing.
    testsupport::dialogs().expectMsgBoxContaining(
        QStringLiteral("Error "), QStringLiteral("Atencion"), ui::Ignore);
    // ComandosI.txt was never written, so a Retry/Ignore/Abort box appears and is answered with
    // Ignore.
    EXPECT_TRUE(ejecutar(comando(
        QStringLiteral("ARCHIVO=ComandosI.txt;DOWNLOAD=NO;"), local(QStringLiteral("d/")))));
    const auto &shown = testsupport::dialogs().shown();
    ASSERT_FALSE(shown.isEmpty());
    // The box's text ends with the list file's name and the destination, each on its own CR LF
    // line.
    EXPECT_TRUE(shown.last().text.contains(QStringLiteral("\r\nArchivo:ComandosI.txt\r\nDest: ")));
    EXPECT_EQ(shown.last().style, int(ui::AbortRetryIgnore));
}

TEST_F(Procesador, BlankCommandOpensTheBrowser)
{
    bool hayError = false;
    // A command of spaces only opens the browser form instead of running anything, sets HayError
    // and leaves ModoNotificacion false.
    SWFTPc::EjecutarComandoFTP(QStringLiteral("   "), hayError);
    EXPECT_TRUE(hayError);
    EXPECT_FALSE(SWFTPc::ModoNotificacion);
    ASSERT_TRUE(frmMainFTP::isLoaded());
    EXPECT_TRUE(frmMainFTP::instance().isVisible());
    // A command run meanwhile unloads it at its end.
    ejecutar(
        QStringLiteral("SERVER=127.0.0.2;PUERTO=%1;DOWNLOAD=SI;ARCHIVO=r;").arg(servers().plain));
    EXPECT_FALSE(frmMainFTP::isLoaded());
}
