/*
 * A single window that drives an FTP client: it builds its widgets, loads the saved server, user
 * and password, and hands each button click to a cFTP object, refreshing the listing after most
 * actions. The one window lives in s_instance; instance() creates it and runs Form_Load at once,
 * because every slot that uses mFTP needs the object that Form_Load creates. Connecting parses
 * "host:port", moves to "/", fills the list and saves the settings. Row 0 of the list is always
 * the parent entry, and the selection helpers skip it. Transfers turn the controls off while they
 * run and feed the progress bar through FileTransferProgress.
 */
#include "ftp/frm_main_ftp.h"

#include "ftp/c_ftp.h"
#include "outside/koruval2/koruval2.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/format.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>

namespace {

// The only window. It is set by instance(), and cleared by the destructor and by closeEvent, so
// the next instance() builds a fresh window.
frmMainFTP *s_instance = nullptr;

const QString kSeccion = QStringLiteral("Settings");
const QString kPadre = QStringLiteral("..");

// Converts twips at 15 per pixel, dropping any remainder: 8925 twips gives 595 px and 7185 gives
// 479 px.
int px(int twips)
{
    return twips / 15;
}

// "host" or "host:port" ("[v6]:port"); 21 when no port is given.
void servidorYPuerto(const QString &texto, QString &host, int &puerto)
{
    // Group 1 is a bracketed host and group 2 is a host without colons; either must be followed by
    // ":" and one to five digits. For example, "host:2121" gives "host" and 2121, and "[::1]:990"
    // gives "::1" and 990. A bare "::1" does not match, so it is kept whole as the host with port
    // 21.
    static const QRegularExpression re(QStringLiteral("^(?:\\[([^\\]]+)\\]|([^:]+)):(\\d{1,5})$"));
    const QString t = texto.trimmed();
    const QRegularExpressionMatch m = re.match(t);
    // These defaults stand when the pattern fails, so text without a port keeps its trimmed form
    // as the host.
    host = t;
    puerto = 21;
    if (m.hasMatch()) {
        host = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        puerto = m.captured(3).toInt();
    }
}

QString segundos(qint64 ms)
{
    // Milliseconds to seconds with two decimals and thousands grouping; for example, 1500 ms gives
    // "1.50".
    return rt::Format(rt::Variant(double(ms) / 1000.0), QStringLiteral("###,##0.00"));
}

} // namespace

frmMainFTP &frmMainFTP::instance()
{
    // Form_Load runs right after construction so that mFTP exists before any button or option slot
    // can fire.
    if (!s_instance) {
        s_instance = new frmMainFTP;
        s_instance->Form_Load();
    }
    return *s_instance;
}

bool frmMainFTP::isLoaded()
{
    return s_instance != nullptr;
}

void frmMainFTP::Unload()
{
    // Deleting a null pointer does nothing. The destructor clears s_instance, so instance()
    // afterwards builds a new window.
    delete s_instance;
}

QString frmMainFTP::aplicacion()
{
    return QStringLiteral("VUVIDUvirire");
}

QString frmMainFTP::archivoClave()
{
    return settings::settingsFolder() + QLatin1Char('/') + aplicacion() + QLatin1String(".key");
}

frmMainFTP::frmMainFTP()
    : QWidget(nullptr,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmMainFTP"));
    setWindowTitle(QStringLiteral("No Conectado"));
    construir();
}

frmMainFTP::~frmMainFTP()
{
    // Closes the session when the window goes away, including a close through closeEvent's
    // deleteLater.
    if (mFTP)
        mFTP->CloseConnection(); // Form_Unload
    // The pointer is cleared only if it still names this window, so a stale window being destroyed
    // leaves a newer instance alone.
    if (s_instance == this)
        s_instance = nullptr;
}

void frmMainFTP::closeEvent(QCloseEvent *event)
{
    // While a transfer runs, the close is refused and the window stays as it is.
    if (ocupado()) {
        event->ignore();
        return;
    }
    event->accept();
    if (s_instance == this) {
        s_instance = nullptr;
        // The window is forgotten first and then deleted once control returns to the event loop.
        deleteLater();
    }
}

bool frmMainFTP::ocupado() const
{
    // True only when mFTP exists and reports a transfer in progress; before Form_Load it is always
    // false.
    return mFTP && mFTP->ocupado();
}

void frmMainFTP::construir()
{
    setFixedSize(px(8925), px(7185));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(8, 8, 8, 8);
    raiz->setSpacing(6);

    auto *props = new QGroupBox(QStringLiteral("Propiedades de Conexion"), this);
    auto *g = new QGridLayout(props);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(4);
    txtServer = new QLineEdit(props);
    txtUser = new QLineEdit(props);
    txtPassword = new QLineEdit(props);
    txtPassword->setEchoMode(QLineEdit::Password);
    TxtProxy = new QLineEdit(props);
    TxtProxy->setEchoMode(QLineEdit::Password);
    TxtProxyPass = new QLineEdit(props);
    TxtProxyPass->setEchoMode(QLineEdit::Password);
    g->addWidget(new QLabel(QStringLiteral("Server:"), props), 0, 0);
    g->addWidget(txtServer, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Usuario:"), props), 1, 0);
    g->addWidget(txtUser, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Password:"), props), 2, 0);
    g->addWidget(txtPassword, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Proxy:"), props), 3, 0);
    g->addWidget(TxtProxy, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Password:"), props), 4, 0);
    g->addWidget(TxtProxyPass, 4, 1);

    auto *tipo = new QGroupBox(QStringLiteral("Modo de Transferecia de archivos"), props);
    auto *lt = new QVBoxLayout(tipo);
    optBin = new QRadioButton(QStringLiteral("Transferencia de archivos binarios"), tipo);
    optAscii = new QRadioButton(QStringLiteral("Transferencia de archivos ASCII"), tipo);
    lt->addWidget(optBin);
    lt->addWidget(optAscii);
    auto *modo = new QGroupBox(QStringLiteral("Modo de conexion"), props);
    auto *lm = new QVBoxLayout(modo);
    optActive = new QRadioButton(QStringLiteral("Conexion Activa"), modo);
    optPassive = new QRadioButton(QStringLiteral("Conexion Pasiva"), modo);
    lm->addWidget(optActive);
    lm->addWidget(optPassive);
    // The transfer-type box covers rows 0 to 2 and the connection-mode box covers rows 3 and 4 of
    // column 2; the connect buttons fill column 3 across all five rows.
    g->addWidget(tipo, 0, 2, 3, 1);
    g->addWidget(modo, 3, 2, 2, 1);

    cmdConnect = new QPushButton(QStringLiteral("&Conectar"), props);
    cmdDisconnect = new QPushButton(QStringLiteral("&Desconectar"), props);
    auto *lb = new QVBoxLayout;
    lb->addWidget(cmdConnect);
    lb->addWidget(cmdDisconnect);
    lb->addStretch();
    g->addLayout(lb, 0, 3, 5, 1);
    g->setColumnStretch(1, 1);
    raiz->addWidget(props);

    TxtDir = new QLineEdit(this);
    raiz->addWidget(TxtDir);

    lv = new QTreeWidget(this);
    lv->setRootIsDecorated(false);
    lv->setUniformRowHeights(true);
    lv->setAlternatingRowColors(true);
    lv->setHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Size"),
        QStringLiteral("Last Accessed"), QStringLiteral("Attributes") });
    lv->header()->setStretchLastSection(true);
    lv->setColumnWidth(0, 165);
    lv->setColumnWidth(1, 110);
    lv->setColumnWidth(2, 150);
    raiz->addWidget(lv, 1);

    auto *botones = new QGridLayout;
    cmdDownload = new QPushButton(QStringLiteral("Bajar Archivo del Servidor"), this);
    cmdDelete = new QPushButton(QStringLiteral("Eliminar Item"), this);
    cmdRefresh = new QPushButton(QStringLiteral("Refrescar Lista"), this);
    cmdUpload = new QPushButton(QStringLiteral("Subir Archivo al Server"), this);
    cmdRename = new QPushButton(QStringLiteral("Renombrar Archivo"), this);
    cmdCreateDir = new QPushButton(QStringLiteral("Crear un Directorio"), this);
    botones->addWidget(cmdDownload, 0, 0);
    botones->addWidget(cmdDelete, 0, 1);
    botones->addWidget(cmdRefresh, 0, 2);
    botones->addWidget(cmdUpload, 1, 0);
    botones->addWidget(cmdRename, 1, 1);
    botones->addWidget(cmdCreateDir, 1, 2);
    raiz->addLayout(botones);

    pb = new QProgressBar(this);
    pb->setTextVisible(false);
    pb->setFixedHeight(14);
    pb->setVisible(false);
    raiz->addWidget(pb);

    // These lambdas call into mFTP, which is created in Form_Load, not here; instance() runs the
    // two back to back.
    connect(cmdConnect, &QPushButton::clicked, this, [this] { cmdConnect_Click(); });
    connect(cmdDisconnect, &QPushButton::clicked, this, [this] { cmdDisconnect_Click(); });
    connect(cmdRefresh, &QPushButton::clicked, this, [this] { cmdRefresh_Click(); });
    connect(cmdDownload, &QPushButton::clicked, this, [this] { cmdDownload_Click(); });
    connect(cmdUpload, &QPushButton::clicked, this, [this] { cmdUpload_Click(); });
    connect(cmdRename, &QPushButton::clicked, this, [this] { cmdRename_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(cmdCreateDir, &QPushButton::clicked, this, [this] { cmdCreateDir_Click(); });
    connect(lv, &QTreeWidget::itemDoubleClicked, this, [this] { lv_DblClick(); });
    // Enter in the path field is passed as key code 13, the only key TxtDir_KeyPress acts on.
    connect(TxtDir, &QLineEdit::returnPressed, this, [this] { TxtDir_KeyPress(13); });
    connect(optActive, &QRadioButton::clicked, this, [this] { mFTP->SetModeActive(); });
    connect(optPassive, &QRadioButton::clicked, this, [this] { mFTP->SetModePassive(); });
    connect(optAscii, &QRadioButton::clicked, this, [this] { mFTP->SetTransferASCII(); });
    connect(optBin, &QRadioButton::clicked, this, [this] { mFTP->SetTransferBinary(); });
}

void frmMainFTP::Form_Load()
{
    // The window is the parent of mFTP, and mFTP's progress signal drives the bar through
    // mFTP_FileTransferProgress.
    mFTP = new cFTP(this);
    connect(mFTP, &cFTP::FileTransferProgress, this,
        [this](qint64 c, qint64 t) { mFTP_FileTransferProgress(c, t); });
    txtServer->setText(settings::GetSetting(aplicacion(), kSeccion, QStringLiteral("Server")));
    txtUser->setText(settings::GetSetting(aplicacion(), kSeccion, QStringLiteral("User")));
    const QString guardada
        = settings::GetSetting(aplicacion(), kSeccion, QStringLiteral("Password"));
    // The key file is read only when a password was saved; an empty setting gives an empty
    // password.
    QString clave
        = guardada.isEmpty() ? QString() : gFunciones().Desencriptar(guardada, archivoClave());
    // A value stored in clear text is taken as it is (it is stored protected at the next
    // connect); a protected value this user's key cannot open gives no password.
    if (clave.isEmpty() && !guardada.startsWith(QLatin1String("KV1:")))
        clave = guardada;
    txtPassword->setText(clave);
    // Binary and passive are set in mFTP and on the radio buttons on every load; these choices are
    // not saved.
    mFTP->SetTransferBinary();
    optBin->setChecked(true);
    mFTP->SetModePassive();
    optPassive->setChecked(true);
    setWindowTitle(QStringLiteral("No Conectado."));
}

void frmMainFTP::habilitar(bool activo)
{
    // The connect and disconnect buttons are turned off too, so nothing else can start while a
    // transfer runs. The credential fields and the option buttons stay usable.
    for (QWidget *w : std::initializer_list<QWidget *> { cmdConnect, cmdDisconnect, cmdDownload,
             cmdDelete, cmdRefresh, cmdUpload, cmdRename, cmdCreateDir, lv, TxtDir })
        w->setEnabled(activo);
}

void frmMainFTP::mostrarError()
{
    ui::MsgBox(mFTP->GetLastErrorMessage());
}

void frmMainFTP::guardarAjustes()
{
    // Called only after a connection succeeds. The password is stored through Encriptar with this
    // user's key file.
    settings::SaveSetting(aplicacion(), kSeccion, QStringLiteral("Server"), txtServer->text());
    settings::SaveSetting(aplicacion(), kSeccion, QStringLiteral("User"), txtUser->text());
    settings::SaveSetting(aplicacion(), kSeccion, QStringLiteral("Password"),
        gFunciones().Encriptar(txtPassword->text(), archivoClave()));
}

void frmMainFTP::cmdConnect_Click()
{
    QString host;
    int puerto = 21;
    servidorYPuerto(txtServer->text(), host, puerto);
    // On failure a fixed message is shown instead of mFTP's last error, and nothing is saved.
    if (!mFTP->OpenConnection(host, txtUser->text(), txtPassword->text(), puerto)) {
        ui::MsgBox(QStringLiteral("No se pudo conectar"), ui::Critical,
            QStringLiteral("Aviso al Operador"));
        return;
    }
    mFTP->SetFTPDirectory(QStringLiteral("/"));
    // The title shows the server text as typed, port included, and the local time of connecting.
    setWindowTitle(QStringLiteral("Conectado a ") + txtServer->text() + QStringLiteral(" como ")
        + txtUser->text() + QStringLiteral(" a la hora: ")
        + rt::Format(rt::Variant(rt::OleDate::fromDateTime(rt::now()))));
    FillDirectoryList();
    guardarAjustes();
}

void frmMainFTP::cmdDisconnect_Click()
{
    mFTP->CloseConnection();
    lv->clear();
    setWindowTitle(QStringLiteral("No Conectado"));
}

QString frmMainFTP::textoAtributos(const cDirItem &e)
{
    // Nine flags are shown in a fixed order, each as three characters. An entry with only Archive
    // and ReadOnly set gives " A " then five " - ", then " R ", then two " - ", 27 characters in
    // all.
    const std::pair<bool, const char *> partes[] = { { e.Archive, " A " }, { e.Compressed, " C " },
        { e.Directory, " D " }, { e.Hidden, " H " }, { e.Normal, " N " }, { e.Offline, " O " },
        { e.ReadOnly, " R " }, { e.System, " S " }, { e.Temporary, " T " } };
    QString t;
    for (const auto &[activo, texto] : partes)
        t += activo ? QLatin1String(texto) : QLatin1String(" - ");
    return t;
}

void frmMainFTP::FillDirectoryList()
{
    TxtDir->setText(mFTP->GetFTPDirectory().trimmed());
    // The listing is asked for with "*.*", and the rows are then built from mFTP->Directory().
    mFTP->GetDirectoryListing(QStringLiteral("*.*"));
    lv->clear();
    const QIcon dir = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon file = style()->standardIcon(QStyle::SP_FileIcon);
    // The parent row is added first on every fill; seleccion and lv_DblClick recognise it by its
    // index 0.
    auto *padre = new QTreeWidgetItem(lv, { kPadre });
    padre->setIcon(0, dir);
    for (const cDirItem &e : mFTP->Directory()) {
        auto *fila = new QTreeWidgetItem(lv);
        fila->setText(0, e.Filename);
        fila->setIcon(0, e.Directory ? dir : file);
        // Directories get a placeholder size and no date or attributes.
        if (e.Directory) {
            fila->setText(1, QStringLiteral("< DIRECTORIO >"));
            continue;
        }
        fila->setText(1, QString::number(e.FileSize));
        fila->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        fila->setText(2, rt::Format(rt::Variant(e.LastWriteTime)));
        fila->setText(3, textoAtributos(e));
    }
}

QString frmMainFTP::seleccion(bool soloArchivo) const
{
    const QTreeWidgetItem *fila = lv->currentItem();
    // Returns empty when nothing is selected or when the parent row is picked.
    if (!fila || !fila->isSelected()
        || lv->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(fila)) == 0)
        return {};
    const QString nombre = fila->text(0);
    if (soloArchivo) {
        // The name is looked up in the last listing; a name that is not there, or that is a
        // directory, counts as no file selection.
        const cDirItem *e = mFTP->Directory().find(nombre);
        if (!e || e->Directory)
            return {};
    }
    return nombre;
}

void frmMainFTP::bajar(const QString &remoto)
{
    ui::FileDialogOptions o;
    o.title = QStringLiteral("Bajar Archivo del Servidor");
    o.fileName = remoto;
    // The dialog offers the remote name; cancelling gives an empty path, and the transfer is
    // skipped.
    QString local = ui::dialogs().saveFile(o).trimmed();
    QString nombre = remoto;
    pb->setVisible(true);
    QElapsedTimer reloj;
    // The timer starts after the dialog closes, so the time shown covers only the transfer.
    reloj.start();
    if (!local.isEmpty()) {
        habilitar(false);
        // FTPDownloadFile takes both names by reference and trims them, so copies are passed.
        const bool ok = mFTP->FTPDownloadFile(local, nombre);
        habilitar(true);
        if (ok)
            ui::MsgBox(QStringLiteral("Bajada completada en ") + segundos(reloj.elapsed())
                + QStringLiteral(" Segundos."));
        else
            mostrarError();
    }
    // The bar is hidden and the list refreshed even when the dialog was cancelled.
    pb->setVisible(false);
    FillDirectoryList();
}

void frmMainFTP::cmdDownload_Click()
{
    const QString nombre = seleccion(true);
    if (!nombre.isEmpty())
        bajar(nombre);
}

void frmMainFTP::cmdUpload_Click()
{
    ui::FileDialogOptions o;
    o.title = QStringLiteral("Subir Archivo al Server");
    QString local = ui::dialogs().openFile(o);
    // The remote name is the local file's base name. A cancelled dialog gives an empty name, and
    // the upload is skipped.
    QString remoto = QFileInfo(local).fileName().trimmed();
    pb->setVisible(true);
    QElapsedTimer reloj;
    reloj.start();
    if (!remoto.isEmpty()) {
        habilitar(false);
        const bool ok = mFTP->FTPUploadFile(local, remoto);
        habilitar(true);
        if (ok)
            ui::MsgBox(QStringLiteral("Subida de archivos completa en ") + segundos(reloj.elapsed())
                + QStringLiteral(" segundos."));
        else
            mostrarError();
    }
    pb->setVisible(false);
    FillDirectoryList();
}

void frmMainFTP::cmdRename_Click()
{
    // Only plain files from the listing can be renamed; directories and the parent row are
    // ignored.
    const QString nombre = seleccion(true);
    if (nombre.isEmpty())
        return;
    const QString nuevo
        = ui::dialogs()
              .inputBox(QStringLiteral("Por favor ingrese un nuevo nombre para este archivo:"))
              .text.trimmed();
    if (nuevo.isEmpty())
        return;
    if (!mFTP->RenameFTPFile(nombre, nuevo)) {
        mostrarError();
        return;
    }
    ui::MsgBox(QStringLiteral("Se ha renombrado al archivo correctamente"));
    FillDirectoryList();
}

void frmMainFTP::cmdDelete_Click()
{
    // Directories are allowed here, unlike rename and download.
    const QString nombre = seleccion(false);
    if (nombre.isEmpty())
        return;
    if (ui::MsgBox(
            QStringLiteral("Esta usted seguro que desea eliminar") + nombre + QLatin1Char('?'),
            ui::YesNo + ui::Question, QStringLiteral("Delete?"))
        != ui::Yes)
        return;
    const cDirItem *e = mFTP->Directory().find(nombre);
    // A name missing from the listing is treated as a file and goes to DeleteFTPFile.
    const bool carpeta = e && e->Directory;
    const bool ok = carpeta ? mFTP->RemoveFTPDirectory(nombre) : mFTP->DeleteFTPFile(nombre);
    if (!ok) {
        mostrarError();
        return;
    }
    ui::MsgBox(carpeta ? QStringLiteral("El directorio ") + nombre
                + QStringLiteral(" fue eliminado correctamente")
                       : QStringLiteral("El Archivo ") + nombre
                + QStringLiteral(" fue eliminado correctamente."),
        ui::Information);
    FillDirectoryList();
}

void frmMainFTP::cmdCreateDir_Click()
{
    const QString nombre
        = ui::dialogs()
              .inputBox(QStringLiteral("Por Favor ingrese el nombre para el directorio:"))
              .text.trimmed();
    if (nombre.isEmpty())
        return;
    if (!mFTP->CreateFTPDirectory(nombre)) {
        mostrarError();
        return;
    }
    ui::MsgBox(
        QStringLiteral("El Directorio ") + nombre + QStringLiteral(" fue creado correctamente"),
        ui::Information);
    FillDirectoryList();
}

void frmMainFTP::lv_DblClick()
{
    const QTreeWidgetItem *fila = lv->currentItem();
    if (fila && fila->isSelected()) {
        const QString nombre = fila->text(0);
        const cDirItem *e = mFTP->Directory().find(nombre);
        // Row 0 moves to the parent and a listed directory is entered. A listed file is downloaded
        // through the same dialog as the button, and the list is refreshed in every case.
        if (lv->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(fila)) == 0)
            mFTP->SetFTPDirectory(kPadre);
        else if (e && e->Directory)
            mFTP->SetFTPDirectory(nombre);
        else if (e)
            bajar(nombre);
    }
    FillDirectoryList();
}

void frmMainFTP::TxtDir_KeyPress(int KeyAscii)
{
    // The list is refilled only when the directory change succeeds; otherwise the typed path stays
    // in the field.
    if (KeyAscii == 13 && mFTP->SetFTPDirectory(TxtDir->text()))
        FillDirectoryList();
}

void frmMainFTP::mFTP_FileTransferProgress(qint64 lCurrentBytes, qint64 lTotalBytes)
{
    // Scales totals above INT_MAX into the int range of QProgressBar. For 5,000,000,000 bytes the
    // scale is 5,000,000,000 / 2,147,483,647 + 1 = 3, so the range is 1,666,666,666, and
    // 3,000,000,000 bytes done gives 1,000,000,000.
    const qint64 escala = lTotalBytes > INT_MAX ? lTotalBytes / INT_MAX + 1 : 1;
    // The lower bound of 1 keeps the range valid when the total is zero.
    pb->setRange(0, int(qMax<qint64>(1, lTotalBytes / escala)));
    // The value is set only while bytes remain, so the final call with done equal to total leaves
    // the bar at its last value.
    if (lCurrentBytes < lTotalBytes)
        pb->setValue(int(lCurrentBytes / escala));
}
