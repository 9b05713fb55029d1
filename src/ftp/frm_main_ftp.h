// The FTP browser "frmMainFTP": connects with a server, user and password, lists the current
// remote folder, moves through folders, downloads and uploads single files, renames, deletes
// and creates entries. The last server, user and password are kept in the per-user settings
// (application "VUVIDUvirire", section "Settings"); the password protected under a per-user
// key. The buttons are disabled while a transfer runs.
#pragma once

#include <QWidget>

class cFTP;
struct cDirItem;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class frmMainFTP : public QWidget
{
public:
    // The default instance: the first touch creates the form and runs its load handler.
    static frmMainFTP &instance();
    static bool isLoaded();
    // Destroys the default instance (closing the connection).
    static void Unload();

    cFTP *mFTP = nullptr;

    QLineEdit *txtServer = nullptr;
    QLineEdit *txtUser = nullptr;
    QLineEdit *txtPassword = nullptr;
    QRadioButton *optBin = nullptr;
    QRadioButton *optAscii = nullptr;
    QRadioButton *optActive = nullptr;
    QRadioButton *optPassive = nullptr;
    QPushButton *cmdConnect = nullptr;
    QPushButton *cmdDisconnect = nullptr;
    QLineEdit *TxtProxy = nullptr;
    QLineEdit *TxtProxyPass = nullptr;
    QLineEdit *TxtDir = nullptr;
    QTreeWidget *lv = nullptr;
    QPushButton *cmdDownload = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdRefresh = nullptr;
    QPushButton *cmdUpload = nullptr;
    QPushButton *cmdRename = nullptr;
    QPushButton *cmdCreateDir = nullptr;
    QProgressBar *pb = nullptr;

    void cmdConnect_Click();
    void cmdDisconnect_Click();
    void cmdRefresh_Click() { FillDirectoryList(); }
    void cmdDownload_Click();
    void cmdUpload_Click();
    void cmdRename_Click();
    void cmdDelete_Click();
    void cmdCreateDir_Click();
    void lv_DblClick();
    void TxtDir_KeyPress(int KeyAscii);
    void mFTP_FileTransferProgress(qint64 lCurrentBytes, qint64 lTotalBytes);
    void FillDirectoryList();

    // True while a transfer runs.
    bool ocupado() const;

    // The "Attributes" column of an entry: " A ", " C ", " D ", " H ", " N ", " O ", " R ",
    // " S ", " T " for the flags set, " - " for each one not set.
    static QString textoAtributos(const cDirItem &e);
    // The saved settings: application, section, and the per-user key file of the password.
    static QString aplicacion();
    static QString archivoClave();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    frmMainFTP();
    ~frmMainFTP() override;

    void Form_Load();
    void construir();
    void habilitar(bool activo);
    // The selected row's entry name; empty for none or "..". `soloArchivo` also refuses a
    // folder.
    QString seleccion(bool soloArchivo) const;
    void guardarAjustes();
    void mostrarError();
    void bajar(const QString &remoto);
};
