// The connection dialog "Control de Acceso" and its list of registered connections BASES.TXT,
// driven with QTest on the demo installation.
#include "db/db_dll.h"
#include "db/db_dll_internal.h"
#include "db/frm_acceso.h"
#include "outside/koruval2/koruval2.h"
#include "platform/ado/ado.h"
#include "platform/runtime/environment.h"
#include "tests/db/db_fixture.h"
#include "tests/support/test_support.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Windows-1252 bytes of a text (the list file's code page).
QByteArray cp1252(const QString &s)
{
    // Only Ñ and ñ are mapped. Every other character is written as the low byte of its code, which
    // matches the ASCII text these tests use.
    QByteArray b;
    for (const QChar c : s) {
        if (c == QChar(0x00D1))
            b += char(0xD1);
        else if (c == QChar(0x00F1))
            b += char(0xF1);
        else
            b += char(c.unicode());
    }
    return b;
}

class FrmAccesoTest : public ::testing::Test
{
protected:
    // Only the installation is prepared here; gDB is not opened, and tests that need it call
    // openMain themselves.
    void SetUp() override { m_demo = std::make_unique<testdb::DemoInstallation>(); }
    void TearDown() override
    {
        // The dialog's default instance is unloaded and the desktop folder override cleared, so
        // the next test starts with a fresh dialog.
        frmAcceso::Unload();
        frmAcceso::setCarpetaEscritorio(QString());
        m_demo.reset();
    }

    // The list file BASES.TXT lives in the program folder copy.
    QString bases() const { return m_demo->folder() + QStringLiteral("/BASES.TXT"); }
    void escribirBases(const QByteArray &bytes) { testsupport::writeFile(bases(), bytes); }
    QByteArray leerBases() const { return testsupport::readFile(bases()); }

    // The dialog's default instance with the boxes typed.
    frmAcceso &escribir(const QString &base, const QString &servidor, const QString &usuario,
        const QString &clave, const QString &puerto = QStringLiteral("1433"))
    {
        // Fills the boxes of the default instance, created on first use. The port defaults to
        // "1433".
        frmAcceso &f = frmAcceso::instance();
        f.TxtDbName->setText(base);
        f.TxtServidor->setText(servidor);
        f.TxtUserId->setText(usuario);
        f.TxtUserPassword->setText(clave);
        f.TxtPuerto->setText(puerto);
        return f;
    }

    QStringList lista(const frmAcceso &f) const
    {
        QStringList l;
        for (int i = 0; i < f.lstBases->count(); ++i)
            l << f.lstBases->item(i)->text();
        return l;
    }

    std::unique_ptr<testdb::DemoInstallation> m_demo;
};

} // namespace

TEST_F(FrmAccesoTest, ControlsTextsAndTips)
{
    frmAcceso &f = frmAcceso::instance();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Control de Acceso"));
    EXPECT_EQ(f.Label1[0]->text(), QStringLiteral("Complete los datos de conexion"));
    EXPECT_EQ(f.Label1[1]->text(), QStringLiteral("Conexiones registradas"));
    EXPECT_TRUE(f.Label1[0]->font().bold());
    const std::pair<QLineEdit *, const char *> tips[] = {
        { f.TxtUserId, "Ingrese el nombre de usuario" },
        { f.TxtUserPassword, "Ingrese la contraseña" },
        { f.TxtDbName, "ingrese el nombre de la base de datos" },
        { f.TxtServidor, "ingrese el nombre del servidor e instancia" },
        { f.TxtPuerto, "Ingrese el Puerto " },
    };
    for (const auto &[caja, tip] : tips)
        EXPECT_EQ(caja->toolTip(), QString::fromUtf8(tip)) << tip;
    EXPECT_EQ(f.TxtUserPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.TxtPuerto->text(), QStringLiteral("1433"));
    ASSERT_EQ(f.CboPlataformaDB->count(), 2);
    EXPECT_EQ(f.CboPlataformaDB->itemText(0), QStringLiteral("SQL Server"));
    EXPECT_EQ(f.CboPlataformaDB->itemText(1), QStringLiteral("ORACLE"));
    const std::pair<QPushButton *, const char *> botones[] = {
        { f.bcAceptar, "Aceptar" },
        { f.bcCancelar, "Cancelar" },
        { f.CmdRegistrar, "Registrar" },
        { f.CmdLineaComando, "Crear Acceso Directo" },
    };
    // After adjustSize each button must lie right of the previous one, which checks the listed
    // order within one row.
    int x = -1;
    for (const auto &[boton, texto] : botones) {
        EXPECT_EQ(boton->text(), QString::fromUtf8(texto));
        f.adjustSize();
        EXPECT_GT(boton->geometry().x(), x) << texto; // one row, in this order
        x = boton->geometry().x();
    }
    EXPECT_TRUE(f.bcAceptar->font().bold());
    EXPECT_TRUE(f.bcCancelar->font().bold());
    // The prompts of the empty boxes.
    EXPECT_EQ(f.TxtUserId->text(), QStringLiteral("Ingrese el usuario"));
    EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("ingrese el nombre de la base de datos"));
    EXPECT_EQ(f.TxtServidor->text(), QStringLiteral("ingrese el nombre del servidor e instancia"));
}

TEST_F(FrmAccesoTest, WithoutListFileTheCallerValuesStay)
{
    // The demo copy has no list file, so the list is empty and accepting leaves the caller's
    // values untouched. The dialog is unloaded once pedirDatosAcceso returns.
    ASSERT_FALSE(QFile::exists(bases()));
    int entradas = -1;
    testsupport::dialogs().expectForm(QStringLiteral("frmAcceso"), [&](QWidget *w) {
        auto *f = static_cast<frmAcceso *>(w);
        entradas = f->lstBases->count();
        f->bcAceptar->click();
    });
    dbdll::DatosAcceso datos { QStringLiteral("GESTION"), QStringLiteral("DEMO"),
        QStringLiteral("demo"), QStringLiteral("x"), 0 };
    EXPECT_TRUE(dbdll::pedirDatosAcceso(datos));
    EXPECT_EQ(entradas, 0);
    EXPECT_EQ(datos.base, QStringLiteral("GESTION"));
    EXPECT_EQ(datos.servidor, QStringLiteral("DEMO"));
    EXPECT_EQ(datos.usuario, QStringLiteral("demo"));
    EXPECT_EQ(datos.clave, QStringLiteral("x"));
    EXPECT_FALSE(frmAcceso::isLoaded());
}

TEST_F(FrmAccesoTest, ListAndSelection)
{
    // Lines are name, database, user, encrypted password, and server with an optional ":port". The
    // line whose name is blank is skipped, leaving three entries.
    const QString ventas = gFunciones().Encriptar(QStringLiteral("ventas"));
    escribirBases(cp1252(QStringLiteral("VENTAS / SRVDATOS,ventas,ventas,%1,srvdatos:1500\r\n"
                                        "  ,x,x,x,x\r\n"
                                        "GESTION / DEMO,GESTION,GESTION,%1,DEMO\r\n"
                                        "CAÑADA / SUR,Cañada,Cañada,%1, sur \r\n")
                             .arg(ventas)));
    frmAcceso &f = frmAcceso::instance();
    EXPECT_EQ(lista(f),
        (QStringList { QStringLiteral("VENTAS / SRVDATOS"), QStringLiteral("GESTION / DEMO"),
            QStringLiteral("CAÑADA / SUR") }));
    // The first entry is selected and shown; its server is split at the colon.
    EXPECT_EQ(f.lstBases->currentRow(), 0);
    // With a colon, the part before it is shown upper-cased as the server and the part after fills
    // the port box. The user box keeps its prompt text and the password box is empty.
    EXPECT_EQ(f.TxtServidor->text(), QStringLiteral("SRVDATOS"));
    EXPECT_EQ(f.TxtPuerto->text(), QStringLiteral("1500"));
    EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("ventas"));
    EXPECT_EQ(f.TxtUserId->text(), QStringLiteral("Ingrese el usuario"));
    EXPECT_EQ(f.TxtUserPassword->text(), QString());

    // A server without a colon is shown as stored; the port box keeps the last port.
    f.lstBases->setCurrentRow(2);
    // Without a colon the server is shown as stored, spaces and lower case included.
    EXPECT_EQ(f.TxtServidor->text(), QStringLiteral(" sur "));
    EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("Cañada"));
    EXPECT_EQ(f.TxtPuerto->text(), QStringLiteral("1500"));
}

TEST_F(FrmAccesoTest, DoubleClickShowsTheEntryAndAccepts)
{
    escribirBases("VENTAS / SRVDATOS,ventas,ventas,,srvdatos:1500\r\n"
                  "GESTION / DEMO,GESTION,GESTION,,DEMO\r\n");
    // Double-clicking row 1 accepts with that entry. The server and database come from the file,
    // while the user and password come back empty.
    testsupport::dialogs().expectForm(QStringLiteral("frmAcceso"), [&](QWidget *w) {
        auto *f = static_cast<frmAcceso *>(w);
        f->lstBases->setCurrentRow(1);
        emit f->lstBases->itemDoubleClicked(f->lstBases->item(1));
    });
    dbdll::DatosAcceso datos { QString(), QString(), QStringLiteral("demo"), QStringLiteral("x"),
        0 };
    EXPECT_TRUE(dbdll::pedirDatosAcceso(datos));
    EXPECT_EQ(datos.servidor, QStringLiteral("DEMO"));
    EXPECT_EQ(datos.base, QStringLiteral("GESTION"));
    EXPECT_EQ(datos.usuario, QString());
    EXPECT_EQ(datos.clave, QString());
}

TEST_F(FrmAccesoTest, PromptTextIsPassedOnAsTheValue)
{
    // The empty database box shows its prompt, and that prompt text is accepted as the database
    // name.
    testsupport::dialogs().expectForm(QStringLiteral("frmAcceso"),
        [&](QWidget *w) { static_cast<frmAcceso *>(w)->bcAceptar->click(); });
    dbdll::DatosAcceso datos { QString(), QStringLiteral("DEMO"), QStringLiteral("demo"), QString(),
        0 };
    EXPECT_TRUE(dbdll::pedirDatosAcceso(datos));
    EXPECT_EQ(datos.base, QStringLiteral("ingrese el nombre de la base de datos"));
}

TEST_F(FrmAccesoTest, CancelEscapeAndCloseLeaveWithoutAccepting)
{
    // Cancel, Escape and closing the window. Each pass first accepts so Aceptar is true, which
    // proves the exit resets it. The instance is unloaded per pass.
    const std::pair<const char *, std::function<void(frmAcceso *)>> salidas[] = {
        { "Cancelar", [](frmAcceso *f) { f->bcCancelar->click(); } },
        { "Escape", [](frmAcceso *f) { QTest::keyClick(f, Qt::Key_Escape); } },
        { "cierre", [](frmAcceso *f) { f->close(); } },
    };
    for (const auto &[nombre, salir] : salidas) {
        SCOPED_TRACE(nombre);
        frmAcceso &f = frmAcceso::instance();
        f.show();
        f.bcAceptar->click();
        EXPECT_TRUE(f.Aceptar);
        EXPECT_FALSE(f.isVisible());
        f.show();
        salir(&f);
        EXPECT_FALSE(f.Aceptar);
        EXPECT_FALSE(f.isVisible());
        frmAcceso::Unload();
    }
}

TEST_F(FrmAccesoTest, RegistrationWritesTheTypedConnectionAndShowsTheFirstEntry)
{
    // The database name has spaces around it and the port box holds "abc". The name "GESTION /
    // DEMO" shows the database trimmed and upper-cased before " / " and the server.
    frmAcceso &f = escribir(QStringLiteral(" GESTION "), QStringLiteral("DEMO"),
        QStringLiteral("demo"), QString(), QStringLiteral("abc"));
    f.CmdRegistrar_Click();

    const QByteArray archivo = leerBases();
    ASSERT_TRUE(archivo.endsWith("\r\n"));
    // The file holds one CRLF-terminated line of exactly five comma-separated fields.
    const QList<QByteArray> campos = archivo.chopped(2).split(',');
    ASSERT_EQ(campos.size(), 5);
    EXPECT_EQ(campos[0], "GESTION / DEMO");
    EXPECT_EQ(campos[1], "GESTION");
    EXPECT_EQ(campos[2], "GESTION"); // the database name, not the typed user
    // The password field decrypts to the database name as well.
    EXPECT_EQ(gFunciones().Desencriptar(QString::fromLatin1(campos[3])), QStringLiteral("GESTION"));
    EXPECT_EQ(campos[4], "DEMO");
    EXPECT_EQ(archivo.count('\n'), 1);

    // The typed values went to gDB, whose connection is closed again.
    EXPECT_EQ(gDB().gUsuario, QStringLiteral("demo"));
    EXPECT_EQ(gDB().gDBName, QStringLiteral("GESTION"));
    EXPECT_EQ(gDB().gCnn->State(), ado::adStateClosed);
    // Registration connected gDB with the typed values and closed it again. The port "abc" was no
    // number, so 1433 is used.
    EXPECT_EQ(f.puerto().toLong(), 1433);

    // The boxes show the first entry of the list, user and password empty.
    EXPECT_EQ(lista(f), QStringList { QStringLiteral("GESTION / DEMO") });
    EXPECT_EQ(f.TxtServidor->text(), QStringLiteral("DEMO"));
    EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("GESTION"));
    EXPECT_EQ(f.TxtUserId->text(), QString());
    EXPECT_EQ(f.TxtUserPassword->text(), QString());

    // The same connection again is refused and the file stays as it was.
    escribir(QStringLiteral("gestion"), QStringLiteral("demo"), QStringLiteral("demo"), QString());
    testsupport::dialogs().expectMsgBox(
        QStringLiteral("La conexion que intenta registrar ya existe "), QStringLiteral("Atencion"),
        1);
    f.CmdRegistrar_Click();
    EXPECT_EQ(testsupport::dialogs().shown().last().style, 64);
    EXPECT_EQ(leerBases(), archivo);
}

TEST_F(FrmAccesoTest, NonAsciiNamesAreWrittenInTheListCodePage)
{
    // Copying the main database to CAÑADA.sqlite lets the connection to "Cañada" succeed. The file
    // then holds single-byte Ñ/ñ, while the list shows them decoded.
    QFile::copy(
        m_demo->mainDatabasePath(), m_demo->folder() + QStringLiteral("/datos/CAÑADA.sqlite"));
    frmAcceso &f = escribir(
        QStringLiteral("Cañada"), QStringLiteral("demo"), QStringLiteral("demo"), QString());
    f.CmdRegistrar_Click();
    const QByteArray archivo = leerBases();
    EXPECT_TRUE(archivo.startsWith("CA\xD1"
                                   "ADA / DEMO,Ca\xF1"
                                   "ada,Ca\xF1"
                                   "ada,"))
        << archivo.constData();
    EXPECT_TRUE(archivo.endsWith(",demo\r\n"));
    EXPECT_EQ(lista(f), QStringList { QStringLiteral("CAÑADA / DEMO") });
}

TEST_F(FrmAccesoTest, DuplicateRulesOfTheConnectionName)
{
    // The name cuts the server at its first colon: ventas on srvdatos:1500 is VENTAS / SRVDATOS.
    escribirBases("VENTAS / SRVDATOS,ventas,ventas,,srvdatos:1500\r\n");
    // The stored entry's name is the database upper-cased plus the server before its first colon.
    // The typed "srvdatos:1500" therefore gives the same name and is refused.
    frmAcceso &f = escribir(QStringLiteral("ventas"), QStringLiteral("srvdatos:1500"),
        QStringLiteral("u"), QStringLiteral("p"));
    testsupport::dialogs().expectMsgBox(
        QStringLiteral("La conexion que intenta registrar ya existe "), QStringLiteral("Atencion"),
        1);
    f.CmdRegistrar_Click();
    frmAcceso::Unload();

    // A line with the name but an empty server field is no duplicate.
    escribirBases("GESTION / DEMO,GESTION,GESTION,,\r\n");
    frmAcceso &g = escribir(
        QStringLiteral("GESTION"), QStringLiteral("DEMO"), QStringLiteral("demo"), QString());
    g.CmdRegistrar_Click();
    const QList<QByteArray> lineas = leerBases().split('\n');
    ASSERT_EQ(lineas.size(), 3);
    EXPECT_TRUE(lineas[1].startsWith("GESTION / DEMO,GESTION,GESTION,KV1:"));
}

TEST_F(FrmAccesoTest, NamesThatWouldShiftTheListFieldsAreRefused)
{
    // A database whose name holds a comma exists, so only the name stops it.
    QFile::copy(m_demo->mainDatabasePath(), m_demo->folder() + QStringLiteral("/datos/A,B.sqlite"));
    const QString enBase = QStringLiteral("El nombre de la base de datos");
    const QString enServidor = QStringLiteral("El nombre del servidor");
    const struct
    {
        QString base, servidor, campo;
    } casos[] = {
        { QStringLiteral("A,B"), QStringLiteral("DEMO"), enBase },
        { QStringLiteral("GESTION\r\nOTRA,OTRA,OTRA,,DEMO"), QStringLiteral("DEMO"), enBase },
        { QStringLiteral("GESTION\n"), QStringLiteral("DEMO"), enBase },
        { QStringLiteral("GESTION"), QStringLiteral("DEMO\nX"), enServidor },
        { QStringLiteral("GESTION"), QStringLiteral("DEMO\rX"), enServidor },
        // SQL Server's own "host,port" form.
        { QStringLiteral("GESTION"), QStringLiteral("DEMO,1433"), enServidor },
    };
    // The session's connection stays open through every refusal.
    m_demo->openMain();
    // Each case names the offending field in the message. The list file is never created, and
    // gDB's connection stays open.
    for (const auto &c : casos) {
        frmAcceso &f = escribir(c.base, c.servidor, QStringLiteral("demo"), QString());
        testsupport::dialogs().expectMsgBox(
            c.campo + QStringLiteral(" no puede contener comas ni saltos de línea"),
            QStringLiteral("Atencion"), 1);
        f.CmdRegistrar_Click();
        EXPECT_FALSE(QFile::exists(bases())) << qPrintable(c.base + c.servidor);
        EXPECT_TRUE(gDB().gOpenFlag);
        EXPECT_EQ(gDB().gCnn->State(), ado::adStateOpen);
        frmAcceso::Unload();
    }
}

TEST_F(FrmAccesoTest, FailedConnectionIsNotRegistered)
{
    // NOEXISTE is not a database of the demo, so the connection fails. Its own retry question is
    // answered 7, No, and then the dialog reports the failure. Nothing is written and gOpenFlag
    // stays false.
    frmAcceso &f = escribir(
        QStringLiteral("NOEXISTE"), QStringLiteral("DEMO"), QStringLiteral("demo"), QString());
    // The connection routine's own error, answered No, then the dialog's message.
    testsupport::dialogs()
        .expectMsgBoxContaining(QStringLiteral("Desea Intentarlo Nuevamente"),
            QStringLiteral(" Error de Conexion a Base de Datos"), 7)
        .expectMsgBox(QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR DEMO VERIFIQUE EL NOMBRE DE "
                                     "USUARIO Y PASSWORD INGRESADO"),
            QStringLiteral("AVISO AL OPERADOR"), 1);
    f.CmdRegistrar_Click();
    EXPECT_FALSE(QFile::exists(bases()));
    EXPECT_FALSE(gDB().gOpenFlag);
}

TEST_F(FrmAccesoTest, PortValueOfTheRegistration)
{
    // Empty, non-numeric and zero port texts all give 1433, while "1500" is kept.
    const std::pair<const char *, long> casos[]
        = { { "", 1433 }, { "abc", 1433 }, { "0", 1433 }, { "1500", 1500 } };
    for (const auto &[texto, puerto] : casos) {
        SCOPED_TRACE(texto);
        QFile::remove(bases());
        frmAcceso &f = escribir(QStringLiteral("GESTION"), QStringLiteral("DEMO"),
            QStringLiteral("demo"), QString(), QString::fromLatin1(texto));
        f.CmdRegistrar_Click();
        EXPECT_EQ(f.puerto().toLong(), puerto);
        // The port never reaches the file.
        EXPECT_TRUE(leerBases().endsWith(",DEMO\r\n"));
        frmAcceso::Unload();
    }
}

TEST_F(FrmAccesoTest, RegistrationStartsTheHelperProgramOfTheProgramFolder)
{
    // The fake helper writes its argument count and first argument to "<path>.args.part", then
    // renames that file to ".args", so the test never reads a half-written file.
    const QString programa = m_demo->folder() + QStringLiteral("/ODBC.exe");
    testsupport::writeFile(programa,
        "#!/bin/sh\n"
        "{ printf '%s\\n' \"$#\"; printf '%s' \"$1\"; } > \"$0.args.part\"\n"
        "mv \"$0.args.part\" \"$0.args\"\n");
    QFile::setPermissions(programa, QFile::permissions(programa) | QFileDevice::ExeOwner);
    frmAcceso &f = escribir(
        QStringLiteral("GESTION"), QStringLiteral("DEMO"), QStringLiteral("demo"), QString());
    f.CmdRegistrar_Click();

    QElapsedTimer reloj;
    reloj.start();
    const QString registro = programa + QStringLiteral(".args");
    // The helper runs on its own, so the file is polled every 20 ms for up to 10 seconds. The
    // expected content is one argument, "Server=DEMO;DB=GESTION;".
    while (!QFile::exists(registro) && reloj.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_EQ(testsupport::readFile(registro), QByteArray("1\nServer=DEMO;DB=GESTION;"));
}

TEST_F(FrmAccesoTest, DesktopShortcutIsADesktopEntry)
{
    QTemporaryDir escritorio;
    // The desktop folder is redirected to a temporary one, and the program folder name holds a
    // space and "$" so the entry's quoting is exercised.
    frmAcceso::setCarpetaEscritorio(escritorio.path());
    // A program folder whose name needs quoting in the entry.
    const QString carpeta = m_demo->folder() + QStringLiteral("/Mi $Programa");
    QDir().mkpath(carpeta);
    rt::setAppPath(carpeta);
    frmAcceso::instance().CmdLineaComando_Click();

    const QString archivo = escritorio.filePath(QStringLiteral("Orvex Tareas.desktop"));
    const QString exe = QCoreApplication::applicationFilePath();
    // The Exec line runs env with TERLAMO_HOME set to the program folder, every part quoted. Each
    // "$" is written with two backslashes before it, and the Icon is the program itself.
    EXPECT_EQ(QString::fromUtf8(testsupport::readFile(archivo)),
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Orvex Tareas\n"
                       "Exec=\"env\" \"TERLAMO_HOME=")
            + QString(carpeta).replace(QStringLiteral("$"), QStringLiteral("\\\\$"))
            + QStringLiteral("\" \"") + exe + QStringLiteral("\"\nIcon=") + exe
            + QStringLiteral("\n"));
    // The entry is made executable by its owner.
    EXPECT_TRUE(QFile::permissions(archivo) & QFileDevice::ExeOwner);

    // Made again, it replaces the old one.
    frmAcceso::instance().CmdLineaComando_Click();
    // A second creation writes to the same file name, so a single file remains.
    EXPECT_EQ(QDir(escritorio.path()).entryList(QDir::Files).size(), 1);
}
