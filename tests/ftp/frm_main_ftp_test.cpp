// The FTP browser against the test server: connect, list, folders, transfers, rename, delete,
// new folder, failures, and the saved password.
#include "ftp/c_dir_list.h"
#include "ftp/c_ftp.h"
#include "ftp/frm_main_ftp.h"
#include "platform/settings/settings.h"
#include "tests/ftp/ftp_fixture.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace ftptest;
using testsupport::dialogs;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Each test gets its own settings folder inside its local work folder. TearDown unloads a loaded
// form, so a saved password or an open connection does not carry over to the next test.
class Navegador : public FtpTest
{
protected:
    void SetUp() override
    {
        FtpTest::SetUp();
        // The settings folder sits in the temporary work folder, so whatever the form saves is
        // dropped with that folder when the test ends.
        settings::setSettingsFolder(local(QStringLiteral("cfg")));
    }
    void TearDown() override
    {
        if (frmMainFTP::isLoaded())
            frmMainFTP::Unload();
        FtpTest::TearDown();
    }

    // Fills in host:port of the plain server and the fixture's credentials, then connects. It then
    // types the test's remote folder into TxtDir and sends key 13 (Enter), so the list shows that
    // folder and not the server's root.
    frmMainFTP &conectado()
    {
        frmMainFTP &f = frmMainFTP::instance();
        f.txtServer->setText(QStringLiteral("127.0.0.1:%1").arg(servers().plain));
        f.txtUser->setText(servers().user);
        f.txtPassword->setText(servers().password);
        f.cmdConnect_Click();
        f.TxtDir->setText(remoteDir());
        f.TxtDir_KeyPress(13);
        return f;
    }

    // Returns the first row whose column 0 equals the name exactly, or nullptr when no row has it.
    static QTreeWidgetItem *fila(frmMainFTP &f, const QString &nombre)
    {
        const auto l = f.lv->findItems(nombre, Qt::MatchExactly, 0);
        return l.isEmpty() ? nullptr : l.first();
    }
    static void elegir(frmMainFTP &f, const QString &nombre)
    {
        QTreeWidgetItem *i = fila(f, nombre);
        // An ASSERT inside a void helper returns only from the helper; the failure is recorded,
        // but the calling test goes on.
        ASSERT_NE(i, nullptr) << nombre.toStdString();
        f.lv->setCurrentItem(i);
    }
};

} // namespace

TEST_F(Navegador, ConnectsListsAndKeepsNoClearPassword)
{
    // The file holds 5 bytes, so its size column must read "5".
    writeFile(serverPath(QStringLiteral("a.txt")), "12345");
    QDir().mkpath(serverPath(QStringLiteral("sub")));
    frmMainFTP &f = conectado();
    EXPECT_TRUE(f.windowTitle().startsWith(QStringLiteral("Conectado a 127.0.0.1:")));
    EXPECT_EQ(f.TxtDir->text(), remoteDir());
    // Three rows: "..", sub and a.txt. Only the position of ".." is checked, because the other two
    // are looked up by name.
    ASSERT_EQ(f.lv->topLevelItemCount(), 3);
    EXPECT_EQ(f.lv->topLevelItem(0)->text(0), QLatin1String(".."));
    QTreeWidgetItem *sub = fila(f, QStringLiteral("sub"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->text(1), QStringLiteral("< DIRECTORIO >"));
    EXPECT_TRUE(sub->text(2).isEmpty() && sub->text(3).isEmpty());
    EXPECT_EQ(fila(f, QStringLiteral("a.txt"))->text(1), QLatin1String("5"));

    // After connecting, the settings file must not hold the password in clear text but must hold a
    // "KV1:" value. The key file must have no group or other permission bits, which is what mask
    // 0x0077 selects.
    const QByteArray guardado = readFile(settings::settingsFile(frmMainFTP::aplicacion()));
    EXPECT_FALSE(guardado.contains(servers().password.toUtf8()));
    EXPECT_TRUE(guardado.contains("KV1:"));
    EXPECT_EQ(QFile::permissions(frmMainFTP::archivoClave()) & 0x0077, 0);

    // Into a folder and back up.
    elegir(f, QStringLiteral("sub"));
    // Double-clicking a folder enters it; double-clicking ".." goes back to the parent.
    f.lv_DblClick();
    EXPECT_EQ(f.TxtDir->text(), remoteDir() + QStringLiteral("/sub"));
    elegir(f, QStringLiteral(".."));
    f.lv_DblClick();
    EXPECT_EQ(f.TxtDir->text(), remoteDir());

    // The next load reads the password back.
    frmMainFTP::Unload();
    // instance() after Unload builds a new form, which reads the saved password back into the box.
    EXPECT_EQ(frmMainFTP::instance().txtPassword->text(), servers().password);
}

TEST_F(Navegador, AClearStoredPasswordIsProtectedAtTheNextConnect)
{
    // A password saved in clear text is still loaded into the box. The next connect must rewrite
    // the setting, so the plain text is gone from the file.
    settings::SaveSetting(frmMainFTP::aplicacion(), QStringLiteral("Settings"),
        QStringLiteral("Password"), servers().password);
    frmMainFTP &f = frmMainFTP::instance();
    EXPECT_EQ(f.txtPassword->text(), servers().password);
    conectado();
    EXPECT_FALSE(readFile(settings::settingsFile(frmMainFTP::aplicacion()))
                     .contains(servers().password.toUtf8()));
}

TEST_F(Navegador, TransfersRenameDeleteAndNewFolder)
{
    writeFile(serverPath(QStringLiteral("r.txt")), "remoto");
    frmMainFTP &f = conectado();

    // ".." selected: download, rename and delete do nothing.
    elegir(f, QStringLiteral(".."));
    // No dialog is queued before these three calls, so each is expected to act on nothing while
    // ".." is selected.
    f.cmdDownload_Click();
    f.cmdRename_Click();
    f.cmdDelete_Click();

    elegir(f, QStringLiteral("r.txt"));
    // Expected dialogs are queued before the click that raises them. The save dialog answers with
    // the local path, and the "completed" box, matched by its prefix, is closed with OK.
    dialogs().expectSaveFile(
        QStringLiteral("Bajar Archivo del Servidor"), local(QStringLiteral("r.txt")));
    dialogs().expectMsgBoxContaining(QStringLiteral("Bajada completada en "), {}, ui::OK);
    f.cmdDownload_Click();
    EXPECT_EQ(readFile(local(QStringLiteral("r.txt"))), QByteArray("remoto"));
    // After the transfer the button is enabled again and the progress bar is hidden.
    EXPECT_TRUE(f.cmdDownload->isEnabled());
    EXPECT_FALSE(f.pb->isVisible());

    writeFile(local(QStringLiteral("subida.txt")), "subida");
    dialogs().expectOpenFile(
        QStringLiteral("Subir Archivo al Server"), local(QStringLiteral("subida.txt")));
    dialogs().expectMsgBoxContaining(QStringLiteral("Subida de archivos completa en "), {}, ui::OK);
    f.cmdUpload_Click();
    EXPECT_EQ(readFile(serverPath(QStringLiteral("subida.txt"))), QByteArray("subida"));
    ASSERT_NE(fila(f, QStringLiteral("subida.txt")), nullptr);

    elegir(f, QStringLiteral("subida.txt"));
    // The answer carries blanks around the name, and the server file is expected as "nuevo.txt",
    // so the name is trimmed before the rename.
    dialogs().expectInputBox(QStringLiteral("Por favor ingrese un nuevo nombre para este archivo:"),
        {}, QStringLiteral("  nuevo.txt "));
    dialogs().expectMsgBox(QStringLiteral("Se ha renombrado al archivo correctamente"), {}, ui::OK);
    f.cmdRename_Click();
    EXPECT_TRUE(QFile::exists(serverPath(QStringLiteral("nuevo.txt"))));

    dialogs().expectInputBox(QStringLiteral("Por Favor ingrese el nombre para el directorio:"), {},
        QStringLiteral("dir"));
    dialogs().expectMsgBox(
        QStringLiteral("El Directorio dir fue creado correctamente"), {}, ui::OK);
    f.cmdCreateDir_Click();
    EXPECT_TRUE(QDir(serverPath(QStringLiteral("dir"))).exists());

    // A failure shows the client's text.
    dialogs().expectInputBox(QStringLiteral("Por Favor ingrese el nombre para el directorio:"), {},
        QStringLiteral("dir"));
    // Creating "dir" a second time fails, and the message box shows the server's reply, which
    // starts with code 550.
    dialogs().expectMsgBoxContaining(QStringLiteral("550 "), {}, ui::OK);
    f.cmdCreateDir_Click();

    elegir(f, QStringLiteral("dir"));
    // The confirmation joins "eliminar" and the name with no space and is titled "Delete?".
    // Answering No keeps the entry; Yes removes it and a second box confirms.
    dialogs().expectMsgBox(QStringLiteral("Esta usted seguro que desea eliminardir?"),
        QStringLiteral("Delete?"), ui::Yes);
    dialogs().expectMsgBox(
        QStringLiteral("El directorio dir fue eliminado correctamente"), {}, ui::OK);
    f.cmdDelete_Click();
    EXPECT_FALSE(QDir(serverPath(QStringLiteral("dir"))).exists());

    elegir(f, QStringLiteral("nuevo.txt"));
    dialogs().expectMsgBox(QStringLiteral("Esta usted seguro que desea eliminarnuevo.txt?"),
        QStringLiteral("Delete?"), ui::No);
    f.cmdDelete_Click();
    EXPECT_TRUE(QFile::exists(serverPath(QStringLiteral("nuevo.txt"))));
    dialogs().expectMsgBox(QStringLiteral("Esta usted seguro que desea eliminarnuevo.txt?"),
        QStringLiteral("Delete?"), ui::Yes);
    dialogs().expectMsgBox(
        QStringLiteral("El Archivo nuevo.txt fue eliminado correctamente."), {}, ui::OK);
    f.cmdDelete_Click();
    EXPECT_FALSE(QFile::exists(serverPath(QStringLiteral("nuevo.txt"))));

    f.cmdDisconnect_Click();
    // After disconnecting, the title has no trailing period, unlike the title of a form that never
    // connected.
    EXPECT_EQ(f.windowTitle(), QStringLiteral("No Conectado"));
    EXPECT_EQ(f.lv->topLevelItemCount(), 0);
}

TEST_F(Navegador, FailedConnectAndAttributesText)
{
    frmMainFTP &f = frmMainFTP::instance();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("No Conectado."));
    f.txtServer->setText(QStringLiteral("127.0.0.2:%1").arg(servers().plain));
    dialogs().expectMsgBox(
        QStringLiteral("No se pudo conectar"), QStringLiteral("Aviso al Operador"), ui::OK);
    f.cmdConnect_Click();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("No Conectado."));

    cDirList l;
    // One entry with attribute 0x20, read back as Item(1), so items count from 1. Its text shows
    // "A" in the first of nine slots and "-" in the other eight.
    l.Add(0x20, {}, {}, {}, 0, QStringLiteral("x"));
    EXPECT_EQ(frmMainFTP::textoAtributos(l.Item(1)), QStringLiteral(" A  -  -  -  -  -  -  -  - "));
}

TEST_F(Navegador, Screenshot)
{
    const QByteArray carpeta = qgetenv("TERLAMO_SCREENSHOT_DIR");
    // The test runs only when a folder is given. It fills the list with a folder and two files and
    // saves the grabbed window there as frmMainFTP.png.
    if (carpeta.isEmpty())
        GTEST_SKIP() << "TERLAMO_SCREENSHOT_DIR not set";
    writeFile(serverPath(QStringLiteral("factura 0001.pdf")), bytes(48213));
    writeFile(serverPath(QStringLiteral("listado.txt")), "x");
    QDir().mkpath(serverPath(QStringLiteral("imagenes")));
    frmMainFTP &f = conectado();
    f.show();
    f.grab().save(QString::fromLocal8Bit(carpeta) + QStringLiteral("/frmMainFTP.png"));
}
