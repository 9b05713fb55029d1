// Connection management of DB_Dll on the demo database: connection texts, the administrator
// check, the connection error dialog and retries, the reconnection and the Jet file routine.
#include "db/db_dll.h"
#include "db/frm_acceso.h"

#include "platform/ado/ado.h"
#include "platform/ado/connection_target.h"
#include "platform/runtime/environment.h"
#include "tests/db/db_fixture.h"
#include "tests/support/test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using testdb::DemoInstallation;

// The demo installation with nothing opened yet.
class ConnectionTest : public ::testing::Test
{
protected:
    // Points a DB_Dll, either the global gDB() or a local one, at the demo server and database
    // with the user demo and an empty password.
    void useDemo(DB_Dll &db, const QString &database = QStringLiteral("GESTION"))
    {
        db.gServidor = QStringLiteral("DEMO");
        db.gDBName = database;
        db.gUsuario = QStringLiteral("demo");
        db.gUserPassWord.clear();
    }

    void setAdministrador(const QString &sqlValue)
    {
        // sqlValue is pasted into the UPDATE as a raw SQL literal, which lets the cases try a
        // number, a decimal or a quoted text.
        demo.execute(QStringLiteral("UPDATE TA_USUARIOS SET Administrador = ") + sqlValue
            + QStringLiteral(" WHERE Nombre = 'demo'"));
    }

    // The connection error box text of a failed open.
    static QString errorBox(const ado::Error &e, const QString &servidor, const QString &usuario)
    {
        // The error lines end with a bare CR, while the advice lines end with CRLF. expectMsgBox
        // compares the whole text, so these endings must match exactly.
        const QString cr(QChar(13));
        const QString crlf = QStringLiteral("\r\n");
        return QStringLiteral(" Estado de Sql: ") + e.SQLState() + cr
            + QStringLiteral("Numero de Error: ") + QString::number(e.Number()) + cr
            + QStringLiteral("Descripcion: ") + e.Description() + cr
            + QStringLiteral("Codigo Nativo: ") + QString::number(e.NativeError()) + cr + crlf
            + QStringLiteral("Nombre de Proceso: ") + rt::exeName() + cr + crlf + crlf
            + QStringLiteral("1. Verifique el Usuario, contraseña y base de datos") + crlf
            + QStringLiteral(
                "2. Verifique el nombre del servidor, quizas necesite agregarle el nombre "
                "de la instancia, por ejemplo : ")
            + servidor + QStringLiteral("\\KORUVAL") + crlf
            + QStringLiteral("3. Verifique si el inicio de sesion para el usuario ") + usuario
            + QStringLiteral(" existe") + crlf + crlf + crlf
            + QStringLiteral(" - Desea Intentarlo Nuevamente??? ");
    }

    // The demo installation lives as long as each test, so files it holds can be renamed or
    // changed by a test.
    DemoInstallation demo;
};

const QString kErrorTitle = QStringLiteral(" Error de Conexion a Base de Datos");

TEST_F(ConnectionTest, OpensTheDemoWithTheSqlServerText)
{
    DB_Dll &db = gDB();
    useDemo(db);
    db.gProveedor = QStringLiteral("OtroProveedor");
    db.gExtended = QStringLiteral("App=Terlamo;");
    // The arguments are, in order: no dialog first, cursor location 3, no given text, check the
    // administrator flag, and show errors. The built text always names SQLOLEDB whatever
    // gProveedor holds, appends gExtended, and leaves gProveedor unchanged.
    db.OpenServerADODB(false, 3, QString(), true, true);
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gCnn->State(), ado::adStateOpen);
    EXPECT_EQ(db.gCnn->CursorLocation(), ado::adUseClient);
    // The provider written is always SQLOLEDB; "Database =" keeps its blank.
    EXPECT_EQ(db.gConnString,
        QStringLiteral("PROVIDER=SQLOLEDB;Server=DEMO;Database =GESTION;UId=demo;"
                       "Pwd=;App=Terlamo;"));
    EXPECT_EQ(db.gProveedor, QStringLiteral("OtroProveedor"));
}

TEST_F(ConnectionTest, EmptyProviderBecomesSqlOledbAndAGivenTextIsUsedAsItStands)
{
    DB_Dll &db = gDB();
    useDemo(db);
    const QString given = DemoInstallation::connectionText() + QStringLiteral("Dada=1;");
    // A non-empty text argument becomes gConnString verbatim, extra attribute included. An empty
    // gProveedor is set to SQLOLEDB.
    db.OpenServerADODB(false, 2, given, true, true);
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gProveedor, QStringLiteral("SQLOLEDB"));
    EXPECT_EQ(db.gConnString, given);
}

TEST_F(ConnectionTest, OracleTextUsesTheDatabaseFieldAsDataSource)
{
    DB_Dll &db = gDB();
    // A server containing "#ORA" selects the Oracle text. Its Data Source comes from gDBName, and
    // gExtended is not appended, as the expected text shows.
    db.gServidor = QStringLiteral("SRV#ORA");
    db.gDBName = QStringLiteral("XE");
    db.gUsuario = QStringLiteral("scott");
    db.gUserPassWord = QStringLiteral("tiger");
    db.gExtended = QStringLiteral("Extra=1;");
    // No Oracle driver here: the open fails, silently without MuestraError.
    db.OpenServerADODB(false, 3, QString(), true, false);
    EXPECT_EQ(db.gConnString,
        QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=scott;Password=tiger;"));
    EXPECT_FALSE(db.gOpenFlag);
}

TEST_F(ConnectionTest, ASemicolonInAPasswordCannotAddAttributes)
{
    DB_Dll &db = gDB();
    useDemo(db);
    // A password containing a semicolon is written inside double quotes, so "Database =OTRA" stays
    // part of the value. The check on DefaultDatabase confirms GESTION was opened.
    db.gUserPassWord = QStringLiteral("a;Database =OTRA");
    db.OpenServerADODB(false, 3, QString(), true, true);
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gConnString,
        QStringLiteral("PROVIDER=SQLOLEDB;Server=DEMO;Database =GESTION;UId=demo;"
                       "Pwd=\"a;Database =OTRA\";"));
    EXPECT_EQ(db.gCnn->DefaultDatabase(), QStringLiteral("GESTION"));
}

TEST_F(ConnectionTest, HostileValuesCannotEndTheirValueOrAddAttributes)
{
    // Each value tries to close its own value or start a new attribute, using braces, quotes,
    // semicolons, blanks or a line break.
    const QString hostile[] = {
        QStringLiteral("};Provider=MSDASQL;Driver=/path/x.so;X={"),
        QStringLiteral("{x"),
        QStringLiteral("{x}"),
        QStringLiteral("x}"),
        QStringLiteral("\"x"),
        QStringLiteral("'x'"),
        QStringLiteral(" x "),
        QStringLiteral("a;Driver=/path/x.so"),
        QStringLiteral("a\r\nDriver=/path/x.so"),
        QStringLiteral("\"\";Provider=MSDASQL"),
    };
    const struct
    {
        const char *key;
        // A pointer to member lets one loop place the hostile value in each of the four fields in
        // turn.
        QString DB_Dll::*field;
    } fields[] = {
        { "server", &DB_Dll::gServidor },
        { "database", &DB_Dll::gDBName },
        { "uid", &DB_Dll::gUsuario },
        { "pwd", &DB_Dll::gUserPassWord },
    };
    for (const QString &h : hostile) {
        for (const auto &f : fields) {
            // Each combination uses a fresh local DB_Dll, so no text or open state carries over
            // from the previous one.
            DB_Dll db;
            useDemo(db);
            db.gUserPassWord = QStringLiteral("secreto");
            db.*f.field = h;
            // Only the text counts here: a server that is not mapped is left to the driver.
            db.OpenServerADODB(false, 3, QString(), false, false);
            // Parsing the built text must give exactly the five lower-case keys, the hostile value
            // unchanged under its own key, and SQLOLEDB as provider. An added or lost key fails
            // the first check.
            const auto kv = ado::detail::parseConnectionString(db.gConnString);
            EXPECT_EQ(kv.keys(),
                QStringList({ QStringLiteral("database"), QStringLiteral("provider"),
                    QStringLiteral("pwd"), QStringLiteral("server"), QStringLiteral("uid") }))
                << f.key << " = " << qPrintable(h);
            EXPECT_EQ(kv.value(QLatin1String(f.key)), h) << f.key;
            EXPECT_EQ(kv.value(QStringLiteral("provider")), QStringLiteral("SQLOLEDB"));
            // Only some values leave an open connection, so the connection is closed just when the
            // flag says it opened.
            if (db.gOpenFlag)
                db.gCnn->Close();
        }
    }
    // On a server of the ODBC driver the user stays the login name and the password stays
    // apart, and no library named in a value is loaded.
    DB_Dll db;
    useDemo(db);
    db.gServidor = QStringLiteral("SQLSRV");
    db.gUsuario = QStringLiteral("{x");
    db.gDBName = QStringLiteral("};Provider=MSDASQL;Driver=/path/x.so;X={");
    db.gUserPassWord = QStringLiteral("secreto");
    db.gProveedor = QStringLiteral("SQLOLEDB");
    db.OpenServerADODB(false, 3, QString(), false, false);
    // resolveTarget maps the server SQLSRV to the FreeTDS ODBC driver. The checks show the user
    // and password arrive as separate values and the database text survives whole, without
    // becoming a driver attribute.
    const ado::detail::Target t = ado::detail::resolveTarget(db.gConnString, {}, {}, {});
    const auto odbc = ado::detail::parseConnectionString(t.odbcText);
    EXPECT_EQ(t.odbcDriver, QStringLiteral("FreeTDS"));
    EXPECT_EQ(odbc.value(QStringLiteral("driver")), QStringLiteral("FreeTDS"));
    EXPECT_EQ(odbc.value(QStringLiteral("uid")), QStringLiteral("{x"));
    EXPECT_EQ(odbc.value(QStringLiteral("pwd")), QStringLiteral("secreto"));
    EXPECT_EQ(odbc.value(QStringLiteral("database")), db.gDBName);
}

TEST_F(ConnectionTest, AdministratorFlagFollowsTheUsersRow)
{
    struct Case
    {
        const char *value;
        bool muestraError;
        bool admin;
    };
    // Administrador values 1, 1.0 and ' 1' make the user an administrator, and 2 and 0 do not. The
    // same lookup applies whether or not errors are shown.
    const Case cases[] = {
        { "1", true, true },
        { "1.0", true, true },
        { "' 1'", true, true },
        { "2", true, false },
        { "0", true, false },
        // Without the error dialog the same lookup decides.
        { "0", false, false },
        { "1", false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.muestraError ? " shown" : " silent"));
        setAdministrador(QString::fromLatin1(c.value));
        // The DB instances are recreated and the app path is pointed back at the demo folder for
        // each case, so every open starts from a fresh gDB().
        resetDBInstances();
        rt::setAppPath(demo.folder());
        DB_Dll &db = gDB();
        useDemo(db);
        // The flag is preset to the opposite of the expected value, so the check proves the open
        // wrote it.
        db.gEsAdmin = !c.admin;
        db.OpenServerADODB(false, 3, QString(), true, c.muestraError);
        EXPECT_TRUE(db.gOpenFlag);
        EXPECT_EQ(db.gEsAdmin, c.admin);
    }
}

TEST_F(ConnectionTest, UnknownUserIsNoAdministratorAndValidaAdminFalseMakesOne)
{
    DB_Dll &db = gDB();
    useDemo(db);
    db.gUsuario = QStringLiteral("nadie");
    db.gEsAdmin = true;
    db.OpenServerADODB(false, 3, QString(), true, true);
    EXPECT_FALSE(db.gEsAdmin);

    DB_Dll otro;
    useDemo(otro);
    otro.gUsuario = QStringLiteral("nadie");
    // With the administrator check turned off (fourth argument false), even a user missing from
    // TA_USUARIOS ends up flagged as administrator.
    otro.OpenServerADODB(false, 3, QString(), false, true);
    EXPECT_TRUE(otro.gOpenFlag);
    EXPECT_TRUE(otro.gEsAdmin);
}

TEST_F(ConnectionTest, DatabaseWithoutUsersTableKeepsTheFlag)
{
    for (bool before : { false, true }) {
        resetDBInstances();
        rt::setAppPath(demo.folder());
        DB_Dll &db = gDB();
        // ESTADISTICAS has no users table. The open succeeds, and the flag keeps whichever value
        // it was given before.
        useDemo(db, QStringLiteral("ESTADISTICAS"));
        db.gEsAdmin = before;
        db.OpenServerADODB(false, 3, QString(), true, true);
        EXPECT_TRUE(db.gOpenFlag);
        EXPECT_EQ(db.gEsAdmin, before);
    }
}

TEST_F(ConnectionTest, OpeningAnOpenConnectionAgainReopensItQuietly)
{
    DB_Dll &db = gDB();
    useDemo(db);
    db.OpenServerADODB(false, 3, QString(), true, true);
    ASSERT_TRUE(db.gOpenFlag);
    // Opening an already open connection again works with errors shown or hidden, and no dialog
    // appears either way.
    for (bool muestra : { true, false }) {
        db.OpenServerADODB(false, 3, QString(), true, muestra);
        EXPECT_TRUE(db.gOpenFlag);
        EXPECT_EQ(db.gCnn->State(), ado::adStateOpen);
    }
    EXPECT_TRUE(testsupport::dialogs().shown().isEmpty());
}

TEST_F(ConnectionTest, ConnectionErrorAnsweredNo)
{
    DB_Dll &db = gDB();
    useDemo(db, QStringLiteral("NOEXISTE"));
    // The expected text is the one the provider error gives; learn it from a plain open.
    auto probe = ado::Connection::create();
    try {
        probe->Open(
            QStringLiteral("PROVIDER=SQLOLEDB;Server=DEMO;Database =NOEXISTE;UId=demo;Pwd=;"));
        FAIL() << "a missing database must not open";
    } catch (const ErrorVB &) {
    }
    ASSERT_GT(probe->Errors().Count(), 0);
    // The box must match exactly. The scripted answer 7 is the No of a Yes/No box, and the style
    // checked below is Yes/No plus the critical icon.
    testsupport::dialogs().expectMsgBox(
        errorBox(probe->Errors().Item(0), QStringLiteral("DEMO"), QStringLiteral("demo")),
        kErrorTitle, 7);
    db.OpenServerADODB(false, 3, QString(), true, true);
    EXPECT_FALSE(db.gOpenFlag);
    EXPECT_EQ(testsupport::dialogs().shown().at(0).style, 4 + 16);
}

TEST_F(ConnectionTest, ConnectionErrorRetriedThroughTheDialog)
{
    DB_Dll &db = gDB();
    useDemo(db, QStringLiteral("NOEXISTE"));
    // Answering 6 (Yes) opens frmAcceso filled with the current server and database. The handler
    // corrects the database and accepts, and the open is retried with the new value.
    testsupport::dialogs().expectMsgBoxContaining(
        QStringLiteral(" Estado de Sql: "), kErrorTitle, 6);
    bool shownWithFields = false;
    testsupport::dialogs().expectForm(QStringLiteral("frmAcceso"), [&](QWidget *w) {
        auto *f = static_cast<frmAcceso *>(w);
        shownWithFields = f->TxtDbName->text() == QLatin1String("NOEXISTE")
            && f->TxtServidor->text() == QLatin1String("DEMO");
        f->TxtDbName->setText(QStringLiteral("GESTION"));
        f->bcAceptar->click();
    });
    db.OpenServerADODB(false, 3, QString(), true, true);
    EXPECT_TRUE(shownWithFields);
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gDBName, QStringLiteral("GESTION"));
    EXPECT_EQ(db.gProveedor, QStringLiteral("SQLOLEDB"));
    EXPECT_EQ(db.gCnn->State(), ado::adStateOpen);
    // Once the retry succeeds, the access form has been unloaded.
    EXPECT_FALSE(frmAcceso::isLoaded());
}

TEST_F(ConnectionTest, ConnectionErrorRetryCancelledEndsWithoutAnotherMessage)
{
    DB_Dll &db = gDB();
    useDemo(db, QStringLiteral("NOEXISTE"));
    testsupport::dialogs().expectMsgBoxContaining(
        QStringLiteral(" Estado de Sql: "), kErrorTitle, 6);
    // Cancelling the retry form ends the open. Only the message box and the form are shown, with
    // no further message.
    testsupport::dialogs().expectForm(QStringLiteral("frmAcceso"),
        [](QWidget *w) { static_cast<frmAcceso *>(w)->bcCancelar->click(); });
    db.OpenServerADODB(false, 3, QString(), true, true);
    EXPECT_FALSE(db.gOpenFlag);
    EXPECT_EQ(testsupport::dialogs().shown().size(), 2);
}

TEST_F(ConnectionTest, ErrorWithoutProviderRecordShowsItsDescriptionAndClearsTheFlag)
{
    DB_Dll &db = gDB();
    useDemo(db);
    // A cursor location the connection refuses: a layer error with no provider record.
    testsupport::dialogs().expectMsgBoxContaining(QString(), QString(), 1);
    // Cursor location 7 is refused by the connection. The error is shown in a plain box (style 0),
    // the connection stays closed, and gOpenFlag ends false.
    db.OpenServerADODB(false, 7, QString(), true, true);
    ASSERT_EQ(testsupport::dialogs().shown().size(), 1);
    EXPECT_EQ(testsupport::dialogs().shown().at(0).style, 0);
    EXPECT_EQ(db.gCnn->State(), ado::adStateClosed);
    // The flag follows the connection's state instead of staying True.
    EXPECT_FALSE(db.gOpenFlag);
}

TEST_F(ConnectionTest, DialogAskedForFirstAndOracleChosen)
{
    DB_Dll &db = gDB();
    // The first argument true shows frmAcceso before any open. Choosing platform index 1 builds
    // the Oracle text from the form's fields and ignores the given SQL Server text.
    db.gServidor = QStringLiteral("#ORA");
    testsupport::dialogs().expectForm(QStringLiteral("frmAcceso"), [](QWidget *w) {
        auto *f = static_cast<frmAcceso *>(w);
        f->TxtDbName->setText(QStringLiteral("XE"));
        f->TxtUserId->setText(QStringLiteral("scott"));
        f->TxtUserPassword->setText(QStringLiteral("tiger"));
        f->CboPlataformaDB->setCurrentIndex(1);
        f->bcAceptar->click();
    });
    db.OpenServerADODB(true, 3, QStringLiteral("PROVIDER=SQLOLEDB;Server=DEMO;"), true, false);
    EXPECT_EQ(db.gServidor, QStringLiteral("#ORA")); // a single "#"
    EXPECT_EQ(db.gProveedor, QStringLiteral("OraOLEDB.Oracle.1"));
    EXPECT_EQ(db.gConnString,
        QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=scott;Password=tiger;"));

    DB_Dll otro;
    otro.gServidor = QStringLiteral("ORA");
    testsupport::dialogs().expectForm(QStringLiteral("frmAcceso"), [](QWidget *w) {
        auto *f = static_cast<frmAcceso *>(w);
        f->CboPlataformaDB->setCurrentIndex(1);
        f->bcAceptar->click();
    });
    // A server typed without "#" gets one prepended once Oracle is chosen. A server that already
    // has one, as above, is left as is.
    otro.OpenServerADODB(true, 3, QString(), true, false);
    EXPECT_EQ(otro.gServidor, QStringLiteral("#ORA"));
}

TEST_F(ConnectionTest, DialogCancelledOpensNothing)
{
    DB_Dll &db = gDB();
    useDemo(db);
    testsupport::dialogs().expectForm(
        QStringLiteral("frmAcceso"), [](QWidget *w) { static_cast<frmAcceso *>(w)->close(); });
    db.OpenServerADODB(true, 3, QString(), true, true);
    EXPECT_FALSE(db.gOpenFlag);
    EXPECT_EQ(db.gCnn->State(), ado::adStateClosed);
}

TEST_F(ConnectionTest, ReconnectionReopensWithAShortTimeout)
{
    DB_Dll &db = gDB();
    useDemo(db);
    db.OpenServerADODB(false, 3, QString(), true, true);
    // dropConnectionForTesting cuts the link under an open connection. ReintentaConectar must
    // reopen it with a 5-second command timeout, and the recordset query proves the link works
    // again.
    db.gCnn->dropConnectionForTesting();
    db.ReintentaConectar();
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gCnn->CommandTimeout(), 5);
    auto rs = ado::Recordset::create();
    rs->Open(QStringLiteral("SELECT COUNT(*) FROM TA_USUARIOS"), db.gCnn.ptr());
    EXPECT_FALSE(rs->Eof());

    // A closed connection is simply opened (the close step's 3704 is passed over).
    db.gCnn->Close();
    db.ReintentaConectar();
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gCnn->State(), ado::adStateOpen);
}

TEST_F(ConnectionTest, ReconnectionThatCannotReachTheDatabaseEndsSilently)
{
    DB_Dll &db = gDB();
    useDemo(db);
    db.OpenServerADODB(false, 3, QString(), true, true);
    db.gCnn->dropConnectionForTesting();
    // The main database file is renamed, so the reconnection cannot open it. It ends with the flag
    // false and shows no dialog.
    QFile::rename(demo.mainDatabasePath(), demo.mainDatabasePath() + QStringLiteral(".lejos"));
    db.ReintentaConectar();
    EXPECT_FALSE(db.gOpenFlag);
    EXPECT_TRUE(testsupport::dialogs().shown().isEmpty());
}

TEST_F(ConnectionTest, JetFileIsAskedForWhenTheNameIsBlank)
{
    DB_Dll db;
    db.gProveedor = db.pJETOLEDB40();
    // With a blank gDBName the open-file dialog is shown even though a text is passed. The
    // scripted empty answer leaves the name, gConnString and the connection empty or closed.
    testsupport::dialogs().expectOpenFile(QStringLiteral("Buscar Base de Datos"), QString());
    db.OpenLocalADODB(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =x.mdb;"));
    EXPECT_EQ(db.gDBName, QString());
    EXPECT_EQ(db.gConnString, QString());
    EXPECT_EQ(db.gCnn->State(), ado::adStateClosed);
}

TEST_F(ConnectionTest, JetOpenFailureWithoutRecordShowsNumberAndDescription)
{
    DB_Dll db;
    db.gProveedor = db.pJETOLEDB40();
    db.gDBName = demo.folder() + QStringLiteral("/no_existe.mdb");
    // A failed open with no provider record shows a critical box (style 16) containing number and
    // description separated by two blanks, and leaves gConnString empty.
    testsupport::dialogs().expectMsgBoxContaining(QStringLiteral("  "), QString(), 1);
    db.OpenLocalADODB();
    ASSERT_EQ(testsupport::dialogs().shown().size(), 1);
    EXPECT_EQ(testsupport::dialogs().shown().at(0).style, 16);
    EXPECT_EQ(db.gConnString, QString());
}

// A Jet provider stand-in: every open fails with `state` until the text contains `accepted`.
struct FakeJet
{
    DB_Dll &db;
    // state is the SQLState placed in the error record. accepted is the substring that lets an
    // open succeed. texts records every text tried, in order.
    QString state;
    QString accepted;
    QStringList texts;

    void operator()(const QString &text)
    {
        texts << text;
        // An empty accepted makes every open fail.
        if (!accepted.isEmpty() && text.contains(accepted))
            return;
        const QString desc = QStringLiteral("No se pudo abrir la base de datos.");
        // The error record is filled before throwing, so OpenLocalADODB can read its SQLState from
        // the connection's Errors collection.
        db.gCnn->Errors().replace({ ado::Error(-2147217843, desc,
            QStringLiteral("Microsoft JET Database Engine"), state, -534709256) });
        throw ErrorVB(-2147217843, desc, QStringLiteral("Microsoft JET Database Engine"));
    }
};

class JetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.gProveedor = db.pJETOLEDB40();
        db.gDBName = QStringLiteral("/datos/a.mdb");
        db.gUsuario = QStringLiteral("admin");
        // setJetOpenDouble routes every Jet open to the jet member through this. jet and db are
        // both fixture members, so they share a lifetime.
        db.setJetOpenDouble([this](const QString &t) { jet(t); });
    }

    const QString base
        = QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =/datos/a.mdb;User Id=admin;"
                         "Password=;");
    DB_Dll db;
    // By default every open fails with state 3031 and nothing is accepted.
    FakeJet jet { db, QStringLiteral("3031"), {}, {} };
};

TEST_F(JetTest, OpensWithTheBuiltText)
{
    jet.accepted = QStringLiteral("PROVIDER");
    db.gExtended = QStringLiteral("Mode=Read;");
    // The two key names replace "User Id" and "Password" in the text, and gExtended is appended. A
    // single attempt succeeds.
    db.OpenLocalADODB({}, QStringLiteral("UID"), QStringLiteral("PWD"));
    ASSERT_EQ(jet.texts.size(), 1);
    EXPECT_EQ(db.gConnString,
        QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =/datos/a.mdb;UID=admin;"
                       "PWD=;Mode=Read;"));
    EXPECT_FALSE(db.gOpenFlag); // the Jet routine leaves the flag alone
}

TEST_F(JetTest, DatabasePasswordAskedInAMaskedBox)
{
    jet.accepted = QStringLiteral("Password=abc;");
    // After state 3031 a masked input box (style 1) asks for the database password. The retry
    // appends " Jet OLEDB:Database Password=" plus the answer to the base text, with a leading
    // blank.
    testsupport::dialogs().expectInputBox(QStringLiteral("ingrese el password:"),
        QStringLiteral("Password Access"), QStringLiteral("abc"));
    db.OpenLocalADODB();
    ASSERT_EQ(jet.texts.size(), 2);
    EXPECT_EQ(jet.texts.at(1), base + QStringLiteral(" Jet OLEDB:Database Password=abc;"));
    EXPECT_EQ(db.gConnString, jet.texts.at(1));
    EXPECT_EQ(testsupport::dialogs().shown().at(0).style, 1); // masked
}

TEST_F(JetTest, PasswordRetriesEndOnCancelOrAfterThreeAnswers)
{
    // Cancelling the password box stops after the first attempt and leaves gConnString empty.
    testsupport::dialogs().expectInputBox(
        QStringLiteral("ingrese el password:"), QStringLiteral("Password Access"), QString(), true);
    db.OpenLocalADODB();
    EXPECT_EQ(jet.texts.size(), 1);
    EXPECT_EQ(db.gConnString, QString());

    jet.texts.clear();
    // Three wrong answers make four attempts in all, the first plus three retries. The critical
    // box with number and description then ends the routine.
    for (int i = 0; i < 3; ++i)
        testsupport::dialogs().expectInputBox(QStringLiteral("ingrese el password:"),
            QStringLiteral("Password Access"), QStringLiteral("mala"));
    testsupport::dialogs().expectMsgBox(
        QStringLiteral("-2147217843  No se pudo abrir la base de datos."), QString(), 1);
    db.OpenLocalADODB();
    EXPECT_EQ(jet.texts.size(), 4);
    EXPECT_EQ(testsupport::dialogs().shown().last().style, 16);
    EXPECT_EQ(db.gConnString, QString());
}

TEST_F(JetTest, StoredPasswordIsTriedOnce)
{
    // With gIgnoraPassWord true, the stored password fills Password and is then tried once as the
    // database password, with no blank before "Jet OLEDB". No input box is shown.
    db.gIgnoraPassWord = rt::Variant(true);
    db.gUserPassWord = QStringLiteral("guardada");
    testsupport::dialogs().expectMsgBox(
        QStringLiteral("-2147217843  No se pudo abrir la base de datos."), QString(), 1);
    db.OpenLocalADODB();
    ASSERT_EQ(jet.texts.size(), 2);
    const QString conClave
        = QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =/datos/a.mdb;"
                         "User Id=admin;Password=guardada;");
    EXPECT_EQ(jet.texts.at(1), conClave + QStringLiteral("Jet OLEDB:Database Password=guardada;"));

    jet.texts.clear();
    jet.accepted = QStringLiteral("Database Password=guardada;");
    db.OpenLocalADODB();
    EXPECT_EQ(jet.texts.size(), 2);
    EXPECT_EQ(db.gConnString, conClave + QStringLiteral("Jet OLEDB:Database Password=guardada;"));
    // The message box never carried the password.
    for (const auto &shown : testsupport::dialogs().shown())
        EXPECT_FALSE(shown.text.contains(QStringLiteral("guardada")));
}

TEST_F(JetTest, MissingFileAsksForAnotherOne)
{
    // State 3024 opens the file dialog. The chosen file replaces gDBName and is retried with the
    // same routine.
    jet.state = QStringLiteral("3024");
    jet.accepted = QStringLiteral("/datos/b.mdb");
    testsupport::dialogs().expectOpenFile(
        QStringLiteral("Buscar Base de Datos"), QStringLiteral("/datos/b.mdb"));
    db.OpenLocalADODB();
    EXPECT_EQ(db.gDBName, QStringLiteral("/datos/b.mdb"));
    EXPECT_TRUE(db.gConnString.contains(QStringLiteral("Data Source =/datos/b.mdb;")));

    jet.texts.clear();
    jet.accepted = QStringLiteral("nunca");
    // States 3051 and 3044 also ask for a file. A cancelled dialog leaves gDBName empty after one
    // attempt each.
    for (const char *state : { "3051", "3044" }) {
        jet.state = QString::fromLatin1(state);
        db.gDBName = QStringLiteral("/datos/a.mdb");
        testsupport::dialogs().expectOpenFile(QStringLiteral("Buscar Base de Datos"), QString());
        db.OpenLocalADODB();
    }
    EXPECT_EQ(jet.texts.size(), 2);
    EXPECT_EQ(db.gDBName, QString());
}

TEST_F(JetTest, OtherStatesShowTheError)
{
    // Any other state shows the error box once and makes no retry.
    jet.state = QStringLiteral("3343");
    testsupport::dialogs().expectMsgBox(
        QStringLiteral("-2147217843  No se pudo abrir la base de datos."), QString(), 1);
    db.OpenLocalADODB();
    EXPECT_EQ(jet.texts.size(), 1);
}

} // namespace
