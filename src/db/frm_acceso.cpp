/*
 * A modal login dialog: it lists saved connections from a comma-separated BASES.TXT in the program
 * folder, fills its boxes from the chosen line, and can test and register a new connection or
 * write a desktop shortcut to the program. pedirDatosAcceso uses the shared default instance
 * (created and loaded by instance(), destroyed by Unload()), or a separate one from crearAparte
 * when the default is already loaded. Accept and cancel only set Aceptar and hide the form, and
 * the caller reads the boxes after the modal call. Registration works on the global gDB
 * connection: it closes it, opens it with the typed values, appends a line to the list file and
 * refills the list.
 */
#include "db/frm_acceso.h"

#include "core/errors.h"
#include "core/routines.h"
#include "db/connection_text.h"
#include "db/db_dll.h"
#include "db/db_dll_internal.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/ado.h"
#include "platform/runtime/environment.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/text.h"
#include "platform/runtime/textfile.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<frmAcceso> &defaultInstance()
{
    // Function-local static: created on the first instance() call and freed by Unload().
    static std::unique_ptr<frmAcceso> form;
    return form;
}

QString &escritorio()
{
    // Override of the desktop folder; empty means the platform's desktop location.
    static QString folder;
    return folder;
}

QString carpetaPrograma()
{
    return gFunciones().AgregarBarra(rt::appPath());
}

// The five fields of a line of BASES.TXT ("" for missing ones).
QStringList campos(const QString &linea)
{
    // Fields are split only on commas, with no quoting, so a comma inside a value shifts the
    // fields after it. Short lines are padded: "A,B" gives "A", "B", "", "", "", so at(0) to at(4)
    // are always valid.
    QStringList c = linea.split(QLatin1Char(','));
    while (c.size() < 5)
        c << QString();
    return c;
}

// The connection name: database and server boxes, trimmed, upper-cased, the server cut
// before its first ":".
QString nombreConexion(const QString &base, const QString &servidor)
{
    // Base " ventas " and server "srv01:1521" give "VENTAS / SRV01"; this is the form the list's
    // names are stored and looked up in.
    QString s = rt::UCase(rt::Trim(servidor));
    const int dosPuntos = s.indexOf(QLatin1Char(':'));
    if (dosPuntos >= 0)
        s = s.left(dosPuntos);
    return rt::UCase(rt::Trim(base)) + QStringLiteral(" / ") + s;
}

QFont negrita(QFont f)
{
    f.setBold(true);
    return f;
}

// The running program's executable (the program folder's, by name, when it is not known).
QString ejecutable()
{
    const QString propio = QCoreApplication::applicationFilePath();
    if (!propio.isEmpty())
        return propio;
    return carpetaPrograma() + rt::exeName();
}

// A string value of a desktop entry: backslashes and line breaks escaped.
QString valorDesktop(const QString &texto)
{
    QString v = texto;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    v.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    v.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return v;
}

// One argument of a desktop entry's Exec key: quoted, with the characters that are special
// inside the quotes escaped, "%" doubled, then escaped as a string value.
QString argumentoExec(const QString &argumento)
{
    // "/opt/my app/run" becomes "/opt/my app/run" in quotes, "50%" becomes "50%%", and a$b becomes
    // a\$b inside the quotes. The string-level escaping afterwards doubles that backslash.
    QString a;
    for (const QChar c : argumento) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            a += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            a += QLatin1Char('%');
        a += c;
    }
    return valorDesktop(QLatin1Char('"') + a + QLatin1Char('"'));
}

} // namespace

// ---- default instance ---------------------------------------------------------------------

frmAcceso &frmAcceso::instance()
{
    auto &form = defaultInstance();
    // Form_Load runs once, when the default instance is created. Later calls return the same form
    // with its boxes as they were last left.
    if (!form) {
        form.reset(new frmAcceso());
        form->Form_Load();
    }
    return *form;
}

bool frmAcceso::isLoaded()
{
    return bool(defaultInstance());
}

std::unique_ptr<frmAcceso> frmAcceso::crearAparte()
{
    // The caller owns this form; it is loaded like the default one, and Unload does not touch it.
    std::unique_ptr<frmAcceso> form(new frmAcceso());
    form->Form_Load();
    return form;
}

void frmAcceso::Unload()
{
    defaultInstance().reset();
}

QString frmAcceso::carpetaEscritorio()
{
    if (!escritorio().isEmpty())
        return escritorio();
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

void frmAcceso::setCarpetaEscritorio(const QString &folder)
{
    escritorio() = folder;
}

// ---- controls -----------------------------------------------------------------------------

frmAcceso::frmAcceso()
{
    setObjectName(QStringLiteral("frmAcceso"));
    setWindowTitle(QStringLiteral("Control de Acceso"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
        | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // 6780 x 3360 twips.
    setFixedSize(452, 224);

    Label1[0] = new QLabel(QStringLiteral("Complete los datos de conexion"), this);
    Label1[1] = new QLabel(QStringLiteral("Conexiones registradas"), this);
    for (QLabel *l : Label1) {
        l->setFont(negrita(l->font()));
        l->setAlignment(Qt::AlignCenter);
    }
    Label1[0]->setObjectName(QStringLiteral("Label1_0"));
    Label1[1]->setObjectName(QStringLiteral("Label1_1"));

    framAcceso = new QGroupBox(this);
    framAcceso->setObjectName(QStringLiteral("framAcceso"));
    auto box = [&](const char *name, const QString &tip) {
        auto *e = new QLineEdit(framAcceso);
        e->setObjectName(QString::fromLatin1(name));
        e->setToolTip(tip);
        return e;
    };
    TxtUserId = box("TxtUserId", QStringLiteral("Ingrese el nombre de usuario"));
    // A single space counts as blank for MensajeInicial, which replaces it with the user prompt.
    TxtUserId->setText(QStringLiteral(" "));
    TxtUserPassword = box("TxtUserPassword", QStringLiteral("Ingrese la contraseña"));
    TxtUserPassword->setEchoMode(QLineEdit::Password);
    TxtDbName = box("TxtDbName", QStringLiteral("ingrese el nombre de la base de datos"));
    TxtServidor = box("TxtServidor", QStringLiteral("ingrese el nombre del servidor e instancia"));
    CboPlataformaDB = new QComboBox(framAcceso);
    CboPlataformaDB->setObjectName(QStringLiteral("CboPlataformaDB"));
    CboPlataformaDB->addItems({ QStringLiteral("SQL Server"), QStringLiteral("ORACLE") });
    TxtPuerto = box("TxtPuerto", QStringLiteral("Ingrese el Puerto "));
    // Default port shown before any connection is chosen.
    TxtPuerto->setText(QStringLiteral("1433"));

    auto *frameLayout = new QVBoxLayout(framAcceso);
    frameLayout->setContentsMargins(6, 4, 6, 4);
    frameLayout->setSpacing(3);
    frameLayout->addWidget(TxtUserId);
    frameLayout->addWidget(TxtUserPassword);
    frameLayout->addWidget(TxtDbName);
    frameLayout->addWidget(TxtServidor);
    auto *plataforma = new QHBoxLayout;
    plataforma->addWidget(CboPlataformaDB, 3);
    plataforma->addWidget(TxtPuerto, 1);
    frameLayout->addLayout(plataforma);

    lstBases = new QListWidget(this);
    lstBases->setObjectName(QStringLiteral("lstBases"));

    auto button = [&](const char *name, const QString &text, bool bold) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        if (bold)
            b->setFont(negrita(b->font()));
        return b;
    };
    bcAceptar = button("bcAceptar", QStringLiteral("Aceptar"), true);
    bcCancelar = button("bcCancelar", QStringLiteral("Cancelar"), true);
    CmdRegistrar = button("CmdRegistrar", QStringLiteral("Registrar"), false);
    CmdLineaComando = button("CmdLineaComando", QStringLiteral("Crear Acceso Directo"), false);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->addWidget(Label1[0], 0, 0);
    grid->addWidget(Label1[1], 0, 1);
    grid->addWidget(framAcceso, 1, 0);
    grid->addWidget(lstBases, 1, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : { bcAceptar, bcCancelar, CmdRegistrar, CmdLineaComando })
        buttons->addWidget(b);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(bcAceptar, &QPushButton::clicked, this, [this] { bcAceptar_Click(); });
    connect(bcCancelar, &QPushButton::clicked, this, [this] { bcCancelar_Click(); });
    connect(CmdRegistrar, &QPushButton::clicked, this, [this] { CmdRegistrar_Click(); });
    connect(CmdLineaComando, &QPushButton::clicked, this, [this] { CmdLineaComando_Click(); });

    // Emptying the database, server or password box puts its prompt back through MensajeInicial;
    // the user box gets its prompt on focus instead, through the event filter.
    connect(TxtDbName, &QLineEdit::textChanged, this, [this] { MensajeInicial(TxtDbName); });
    connect(TxtServidor, &QLineEdit::textChanged, this, [this] { MensajeInicial(TxtServidor); });
    connect(TxtUserPassword, &QLineEdit::textChanged, this,
        [this] { MensajeInicial(TxtUserPassword); });
    TxtUserId->installEventFilter(this);

    // Row -1, which comes when the list is cleared, loads nothing.
    connect(lstBases, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            AsignarDatosBase();
    });
    connect(lstBases, &QListWidget::itemClicked, this, [this] { AsignarDatosBase(); });
    // A double-click loads the connection and accepts the dialog in one step.
    connect(lstBases, &QListWidget::itemDoubleClicked, this, [this] {
        AsignarDatosBase();
        bcAceptar_Click();
    });
    lstBases->installEventFilter(this);
}

bool frmAcceso::eventFilter(QObject *watched, QEvent *event)
{
    // A key press in the list loads the current item first; if the key then moves the row,
    // currentRowChanged loads the new one. The event is always passed on.
    if (watched == TxtUserId && event->type() == QEvent::FocusIn)
        MensajeInicial(TxtUserId);
    else if (watched == lstBases && event->type() == QEvent::KeyPress)
        AsignarDatosBase(); // before the key takes effect
    return QDialog::eventFilter(watched, event);
}

// ---- load, list and lookup ----------------------------------------------------------------

void frmAcceso::Form_Load()
{
    // Centres the fixed-size dialog on the primary screen's available area; without a screen it
    // stays where it was.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    llenarlist();
    MensajeInicial(TxtUserId);
    MensajeInicial(TxtUserPassword);
    MensajeInicial(TxtDbName);
    MensajeInicial(TxtDbName);
    MensajeInicial(TxtServidor);
}

void frmAcceso::llenarlist()
{
    // Errors in any step go to ManejoError tagged FormLoad.
    rt::StepRunner run([](const ErrorVB &e) {
        return ModGlobal::ManejoError(e, {}, rt::Variant(QStringLiteral("FormLoad")));
    });
    bool existe = false;
    QStringList lineas;
    run([&] { m_rutaBases = LBM_Common::rutaBases(); });
    run([&] { existe = ModGlobal::ExisteArchivo(m_rutaBases); });
    // With no list file the list is left empty and no connection is loaded into the boxes.
    if (!existe) {
        run([&] { lstBases->clear(); });
        return;
    }
    run([&] { lstBases->clear(); });
    run([&] { lineas = rt::readLines(m_rutaBases); });
    run([&] {
        // Signals are blocked while rows are added, so each row does not load itself; selecting
        // row 0 afterwards loads the first connection once.
        const QSignalBlocker block(lstBases);
        for (const QString &linea : lineas) {
            // Only the name field is listed, and lines with a blank name are skipped.
            const QString nombre = campos(linea).at(0);
            if (!rt::Trim(nombre).isEmpty())
                lstBases->addItem(nombre);
        }
    });
    run([&] {
        if (lstBases->count() > 0) {
            lstBases->setCurrentRow(0);
            AsignarDatosBase();
        }
    });
}

void frmAcceso::DatosBase(const QString &Nombre)
{
    // Takes the first line whose trimmed name equals the trimmed argument exactly, case included.
    // With no match or no file the member fields keep their previous values, which is why
    // CmdRegistrar clears m_servidor before calling this.
    try {
        if (!ModGlobal::ExisteArchivo(m_rutaBases))
            return;
        const QString buscado = rt::Trim(Nombre);
        for (const QString &linea : rt::readLines(m_rutaBases)) {
            const QStringList c = campos(linea);
            if (rt::Trim(c.at(0)) == buscado) {
                m_servidor = c.at(4);
                m_dbName = c.at(1);
                m_usuario = c.at(2);
                m_password = gFunciones().Desencriptar(c.at(3));
                return;
            }
        }
    } catch (const ErrorVB &e) {
        gFunciones().MostrarError(e);
    }
}

void frmAcceso::AsignarDatosBase()
{
    const QListWidgetItem *item = lstBases->currentItem();
    if (!item)
        return;
    DatosBase(rt::Trim(item->text()));
    // A stored server may carry ":port". The text after the first colon becomes the port and the
    // rest is trimmed and upper-cased, so "srv01:1521" gives server "SRV01" and port "1521".
    // Without a colon, m_puerto keeps its previous value.
    QString servidor = m_servidor;
    const int dosPuntos = servidor.indexOf(QLatin1Char(':'));
    if (dosPuntos >= 0) {
        m_puerto = rt::Variant(servidor.mid(dosPuntos + 1));
        servidor = rt::UCase(rt::Trim(servidor.left(dosPuntos)));
    }
    TxtServidor->setText(servidor);
    // User and password boxes are cleared, not filled from the file.
    TxtUserId->setText(QString());
    TxtUserPassword->setText(QString());
    TxtDbName->setText(m_dbName);
    TxtPuerto->setText(m_puerto.text());
}

void frmAcceso::MensajeInicial(QLineEdit *ObjTxt)
{
    // m_enMensaje stops the setText below from re-entering through textChanged.
    if (!ObjTxt || m_enMensaje)
        return;
    const QString nombre = ObjTxt->objectName();
    QString mensaje;
    if (nombre == QLatin1String("TxtUserId"))
        mensaje = QStringLiteral("Ingrese el usuario");
    else if (nombre == QLatin1String("TxtDbName"))
        mensaje = QStringLiteral("ingrese el nombre de la base de datos");
    else if (nombre == QLatin1String("TxtServidor"))
        mensaje = QStringLiteral("ingrese el nombre del servidor e instancia");
    // Writes the prompt when the box is blank or still shows it. The password box has an empty
    // prompt, so only its colour and selection are reset. Selecting the prompt lets the first
    // keystroke replace it.
    if (ObjTxt->text() == mensaje || rt::Trim(ObjTxt->text()).isEmpty()) {
        m_enMensaje = true;
        ObjTxt->setText(mensaje);
        QPalette pal = ObjTxt->palette();
        pal.setColor(QPalette::Text, QColor::fromRgb(2, 0, 0));
        ObjTxt->setPalette(pal);
        ObjTxt->setSelection(0, rt::Trim(ObjTxt->text()).size());
        ObjTxt->update();
        m_enMensaje = false;
    }
}

// ---- buttons ------------------------------------------------------------------------------

void frmAcceso::bcAceptar_Click()
{
    // Hiding instead of closing keeps the boxes alive for pedirDatosAcceso to read after the modal
    // call.
    Aceptar = true;
    hide();
}

void frmAcceso::bcCancelar_Click()
{
    Aceptar = false;
    hide();
}

void frmAcceso::reject()
{
    // Escape answers like Cancelar.
    bcCancelar_Click();
}

void frmAcceso::closeEvent(QCloseEvent *event)
{
    // Closing the window counts as Cancelar.
    Aceptar = false;
    QDialog::closeEvent(event);
}

bool frmAcceso::ExisteBaseDeDatos(const QString &Servidor, const QString &Dbname,
    const QString &Usuario, const QString &Password, const QString &Proveedor)
{
    bool result = true;
    // The handler sets result to false and answers Ignore, so the closing step below runs only
    // while result is still true.
    auto run = rt::StepRunner([&](const ErrorVB &) {
        result = false;
        return rt::AnswerIgnore;
    });
    DB_Dll &db = gDB();
    run([&] {
        if (db.gOpenFlag)
            db.gCnn->Close();
    });
    run([&] {
        using dbdll::connectionValue;
        // A set m_servidorExtra replaces the given server; each value goes through connectionValue
        // before being joined as key=value pairs.
        const QString texto = QStringLiteral("PROVIDER=") + connectionValue(Proveedor)
            + QStringLiteral(";") + QStringLiteral("Server=")
            + connectionValue(m_servidorExtra.isEmpty() ? Servidor : m_servidorExtra)
            + QStringLiteral(";") + QStringLiteral("Database =") + connectionValue(Dbname)
            + QStringLiteral(";") + QStringLiteral("UId=") + connectionValue(Usuario)
            + QStringLiteral(";") + QStringLiteral("Pwd=") + connectionValue(Password)
            + QStringLiteral(";");
        db.gCnn->Open(texto, QString(), QString(), -1);
    });
    run([&] {
        if (result)
            db.gCnn->Close();
    });
    return result;
}

namespace {

// Whether a text can be written as a field of a line of the list file: no comma (the field
// separator), no line break.
bool campoRegistrable(const QString &texto)
{
    // "srv,1" is refused, since DatosBase would read "1" as the next field.
    return !texto.contains(QLatin1Char(',')) && !texto.contains(QLatin1Char('\r'))
        && !texto.contains(QLatin1Char('\n'));
}

} // namespace

void frmAcceso::CmdRegistrar_Click()
{
    const QChar CR(13);
    QString nombre, servidorGuardado;
    DB_Dll &db = gDB();

    // Each step returns how many steps to skip after it (0: go on with the next one).
    std::vector<std::function<int()>> steps {
        // 1: refused when the name is already registered, or when the database or server
        // would shift the fields of the list file or add a line to it (the file has no quoting).
        [&] {
            // A refusal returns -1, which ends the whole sequence in the loop below.
            const auto rechaza = [](const QString &campo) {
                ui::MsgBox(campo + QStringLiteral(" no puede contener comas ni saltos de línea"),
                    ui::Information, QStringLiteral("Atencion"));
                return -1;
            };
            if (!campoRegistrable(TxtDbName->text()))
                return rechaza(QStringLiteral("El nombre de la base de datos"));
            if (!campoRegistrable(TxtServidor->text()) || !campoRegistrable(m_servidorExtra))
                return rechaza(QStringLiteral("El nombre del servidor"));
            // Duplicate check: m_servidor is cleared first, so a non-empty server afterwards can
            // only come from a matching line.
            nombre = nombreConexion(TxtDbName->text(), TxtServidor->text());
            m_servidor.clear();
            DatosBase(nombre);
            if (!rt::Trim(m_servidor).isEmpty()) {
                ui::MsgBox(QStringLiteral("La conexion que intenta registrar ya existe "),
                    ui::Information, QStringLiteral("Atencion"));
                return -1;
            }
            return 0;
        },
        // 2: the port value (0 or not a number: 1433).
        [&] {
            const rt::Currency p = gFunciones().TextoAMoneda(TxtPuerto->text());
            m_puerto = p == rt::Currency(0) ? rt::Variant(1433) : rt::Variant(p);
            return 0;
        },
        // 3: the boxes trimmed.
        [&] {
            for (QLineEdit *e : { TxtServidor, TxtUserId, TxtUserPassword, TxtDbName })
                e->setText(rt::Trim(e->text()));
            // The trimmed server is kept for the helper program's argument.
            servidorGuardado = TxtServidor->text();
            return 0;
        },
        // 4: the typed server, database, user and password are tried on gDB. (No attempt is
        // made with any built-in user or password.)
        [&] {
            // Close errors are ignored so that the new open below still runs.
            if (db.gOpenFlag)
                rt::ignoreErrors([&] { db.gCnn->Close(); });
            db.gServidor = m_servidorExtra.isEmpty() ? TxtServidor->text() : m_servidorExtra;
            db.gUsuario = TxtUserId->text();
            db.gUserPassWord = TxtUserPassword->text();
            db.gDBName = TxtDbName->text();
            db.OpenServerADODB(false, 3, QString(), true, true);
            return 0;
        },
        // 5: refused when it did not connect, registered otherwise.
        [&] {
            if (!db.gOpenFlag) {
                ui::MsgBox(QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR ") + TxtServidor->text()
                        + QStringLiteral(" VERIFIQUE EL NOMBRE DE USUARIO Y PASSWORD INGRESADO"),
                    ui::Information, QStringLiteral("AVISO AL OPERADOR"));
                return -1;
            }
            bool oracle = false;
            LBM_Common::RegistrarBase(nombre, TxtDbName->text(), TxtDbName->text(),
                TxtDbName->text(), TxtServidor->text(), m_servidorExtra, oracle);
            return 0;
        },
        // 6: the registration helper program, when there is one.
        [&] {
            // The helper in the program folder is started minimized without focus and is not
            // waited for.
            const QString programa = carpetaPrograma() + QStringLiteral("ODBC.exe");
            if (ModGlobal::ExisteArchivo(programa)) {
                shell::startProgram(programa,
                    { QStringLiteral("Server=") + servidorGuardado + QStringLiteral(";DB=")
                        + db.gDBName + QStringLiteral(";") },
                    shell::WindowStyle::MinimizedNoFocus);
            }
            return 0;
        },
        // 7: gDB closed, the list read again.
        [&] {
            // Closes the connection opened in step 4, also after a failed registration.
            db.gCnn->Close();
            return 0;
        },
        [&] {
            llenarlist();
            return 0;
        },
    };

    // Each step's return value moves the index past the steps it skips; a negative value ends the
    // sequence.
    std::size_t i = 0;
    while (i < steps.size()) {
        try {
            const int salto = steps[i]();
            if (salto < 0)
                return;
            i += std::size_t(salto) + 1;
        } catch (const ErrorVB &e) {
            const long n = e.number;
            // Errors with one of these numbers skip only the failing step.
            if (n == 3704 || n == -2147023840 || n == 1056 || n == 440 || n == 20480) {
                ++i;
                continue;
            }
            ui::MsgBox(QStringLiteral("SQL Server start failed.  ") + CR
                + QStringLiteral("SQL-DMO error:  ") + (n >= 0 ? QStringLiteral(" ") : QString())
                + QString::number(n) + QStringLiteral(" ") + ErrorLog::scrub(e.description));
            // On with the helper program; an error at or after it goes on with the next step.
            i = i < 5 ? 5 : i + 1;
        }
    }
}

void frmAcceso::CmdLineaComando_Click()
{
    try {
        const QString destino = gFunciones().AgregarBarra(carpetaEscritorio())
            + QStringLiteral("Orvex Tareas.desktop");
        const QString programa = ejecutable();
        // A program folder other than the executable's own goes with the shortcut, so the
        // program started from it finds the same installation.
        QStringList argumentos;
        const QString carpeta = rt::appPath();
        // The env prefix is added only when appPath differs from the executable's folder, both
        // compared as absolute paths.
        if (QFileInfo(programa).absolutePath() != QFileInfo(carpeta).absoluteFilePath())
            argumentos << QStringLiteral("env") << QStringLiteral("TERLAMO_HOME=") + carpeta;
        argumentos << programa;
        QStringList exec;
        for (const QString &a : argumentos)
            exec << argumentoExec(a);
        const QStringList lineas { QStringLiteral("[Desktop Entry]"),
            QStringLiteral("Type=Application"), QStringLiteral("Name=Orvex Tareas"),
            QStringLiteral("Exec=") + exec.join(QLatin1Char(' ')),
            QStringLiteral("Icon=") + valorDesktop(programa) };
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves any earlier shortcut as it was.
        QDir().mkpath(carpetaEscritorio());
        QSaveFile f(destino);
        if (!f.open(QIODevice::WriteOnly)
            || f.write(lineas.join(QLatin1Char('\n')).toUtf8() + '\n') < 0 || !f.commit())
            throw ErrorVB(rt::err::PathFileAccess, {}, QStringLiteral("CmdLineaComando"));
        // Adds owner execute to the file's existing permissions.
        QFile::setPermissions(destino, QFile::permissions(destino) | QFileDevice::ExeOwner);
    } catch (const ErrorVB &e) {
        ModGlobal::ManejoError(e, {}, rt::Variant(QStringLiteral("CmdLineaComando")));
    }
}

bool frmAcceso::EjecutarCmdRegDB(const QString &Archivo, QString &ErrDevuelto)
{
    qint64 pid = 0;
    try {
        pid = shell::startProgram(Archivo, {}, shell::WindowStyle::MinimizedFocus);
    } catch (const ErrorVB &) {
        pid = 0;
    }
    // A start failure, or a pid that is zero or negative, gives this message and false.
    if (pid <= 0) {
        ErrDevuelto = QStringLiteral("Error al ejecutar el comando");
        return false;
    }
    // Waits for the program to end while processing UI events, then returns true without checking
    // its exit code.
    shell::waitForExit(pid, -1, [] { ui::DoEvents(); });
    return true;
}

// ---- the dialog step of the connection routine -------------------------------------------

namespace dbdll {

bool pedirDatosAcceso(DatosAcceso &datos)
{
    // While the default instance is in use (its registration retries a failed connection),
    // the request gets an instance of its own, so the busy one is neither reused nor unloaded.
    std::unique_ptr<frmAcceso> aparte;
    if (frmAcceso::isLoaded())
        aparte = frmAcceso::crearAparte();
    frmAcceso &form = aparte ? *aparte : frmAcceso::instance();
    // The caller's values fill the boxes and the first platform is selected. All five values are
    // copied back only when the form was accepted.
    form.TxtDbName->setText(datos.base);
    form.TxtServidor->setText(datos.servidor);
    form.TxtUserId->setText(datos.usuario);
    form.TxtUserPassword->setText(datos.clave);
    form.CboPlataformaDB->setCurrentIndex(0);
    ui::dialogs().showModal(&form, QStringLiteral("frmAcceso"));
    const bool aceptar = form.Aceptar;
    if (aceptar) {
        datos.base = form.TxtDbName->text();
        datos.servidor = form.TxtServidor->text();
        datos.usuario = form.TxtUserId->text();
        datos.clave = form.TxtUserPassword->text();
        datos.plataforma = form.CboPlataformaDB->currentIndex();
    }
    // The default instance is unloaded after each request, so the next one starts from a freshly
    // loaded form.
    if (!aparte)
        frmAcceso::Unload();
    return aceptar;
}

} // namespace dbdll

// ---- the list file ------------------------------------------------------------------------

namespace LBM_Common {

QString rutaBases()
{
    static QString ruta;
    static QString carpeta;
    // Formed once per run (and again when the program folder changes, as in tests).
    if (ruta.isEmpty() || carpeta != rt::appPath()) {
        carpeta = rt::appPath();
        ruta = carpetaPrograma() + QStringLiteral("BASES.TXT");
    }
    return ruta;
}

void RegistrarBase(QString Nombre, QString Base, QString Usuario, QString Password,
    QString Servidor, QString ServidorExtra, bool &EsOracle)
{
    // ServidorExtra is appended after the server as "/extra:", so "SRV01" with "NODE2" is stored
    // as "SRV01/NODE2:". An Oracle server gets "#" in front.
    const QString sufijo = ServidorExtra.isEmpty()
        ? QString()
        : QStringLiteral("/") + ServidorExtra + QStringLiteral(":");
    if (EsOracle)
        Servidor = QLatin1Char('#') + Servidor;
    const QString clave = gFunciones().Encriptar(Password);
    // Fields are written in the order DatosBase reads them (name, base, user, encrypted password,
    // server), each trimmed.
    rt::appendLine(rutaBases(),
        rt::Trim(Nombre) + QLatin1Char(',') + rt::Trim(Base) + QLatin1Char(',') + rt::Trim(Usuario)
            + QLatin1Char(',') + rt::Trim(clave) + QLatin1Char(',') + rt::Trim(Servidor) + sufijo);
}

} // namespace LBM_Common
