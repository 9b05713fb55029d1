// Connection texts, server mapping and what only the embedded engine does.
#include "tests/platform/ado/ado_fixture.h"

#include "platform/ado/connection_target.h"

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace adotest;
using namespace ado;

namespace {

TEST(AdoConnectionText, KeysWithoutRegardToCaseAndBlanks)
{
    // Keys are matched without regard to case and trimmed of blanks. In a braced value ';' is
    // literal and '}}' stands for one '}', so {a;b}}c} gives a;b}c. A single-quoted value may also
    // hold ';'. An empty value still makes its key present.
    const auto kv = detail::parseConnectionString(QStringLiteral(
        "PROVIDER=SQLOLEDB;Server=DEMO\\KORUVAL;Database =GESTION; UId = sa ;Pwd={a;b}}c};"
        "Extra='x;y';Vacio=;"));
    EXPECT_EQ(kv.value(QStringLiteral("provider")), QStringLiteral("SQLOLEDB"));
    EXPECT_EQ(kv.value(QStringLiteral("server")), QStringLiteral("DEMO\\KORUVAL"));
    EXPECT_EQ(kv.value(QStringLiteral("database")), QStringLiteral("GESTION"));
    EXPECT_EQ(kv.value(QStringLiteral("uid")), QStringLiteral("sa"));
    EXPECT_EQ(kv.value(QStringLiteral("pwd")), QStringLiteral("a;b}c"));
    EXPECT_EQ(kv.value(QStringLiteral("extra")), QStringLiteral("x;y"));
    EXPECT_TRUE(kv.contains(QStringLiteral("vacio")));
}

// Installs engine settings with two servers mapped to folders and FreeTDS as the SQL Server
// driver. TearDown clears the source so no other test sees this mapping.
class AdoTarget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ado::setEngineSettingsSource([] {
            ado::EngineSettings settings;
            settings.sqlServerDriver = QStringLiteral("FreeTDS");
            // The name and value carry blanks on purpose: lookup must trim them, and " demo " must
            // match Server=DEMO whatever the case.
            settings.servers.insert(QStringLiteral(" demo "), QStringLiteral(" sqlite:datos "));
            settings.servers.insert(QStringLiteral("Otro"), QStringLiteral("sqlite:/srv/bases"));
            return settings;
        });
    }
    void TearDown() override { ado::setEngineSettingsSource({}); }
    testsupport::ProgramFolder tmp;
};

TEST_F(AdoTarget, MappedServersGoToTheEmbeddedEngine)
{
    const auto t = detail::resolveTarget(
        QStringLiteral("PROVIDER=SQLOLEDB;Server=DEMO;Database =GESTION;UId=sa;Pwd=x;"), {}, {},
        {});
    EXPECT_EQ(t.kind, detail::Target::Kind::Embedded);
    // A relative mapping such as "sqlite:datos" resolves under the program folder, here tmp.path()
    // + "/datos".
    EXPECT_EQ(t.folder, tmp.path() + QStringLiteral("/datos"));
    EXPECT_EQ(t.database, QStringLiteral("GESTION"));
    EXPECT_EQ(t.provider, QStringLiteral("SQLOLEDB"));
    // "otro" finds the entry "Otro", and an absolute folder is taken as it stands.
    EXPECT_EQ(detail::resolveTarget(
                  QStringLiteral("Provider=SQLOLEDB;Server=otro;Database=X"), {}, {}, {})
                  .folder,
        QStringLiteral("/srv/bases"));
}

TEST_F(AdoTarget, OtherServersGoToFreeTdsWithQuotedValues)
{
    // A ";" or "}" in the password cannot add attributes to the ODBC text.
    const auto t = detail::resolveTarget(
        QStringLiteral(
            "PROVIDER=SQLOLEDB;Server=SRV01\\KORUVAL;Database =GESTION;UId=sa;Pwd={p;DSN=x}}};"),
        {}, {}, {});
    EXPECT_EQ(t.kind, detail::Target::Kind::Odbc);
    EXPECT_EQ(t.odbcDriver, QStringLiteral("FreeTDS"));
    // Every value is wrapped in braces with '}' doubled. The input {p;DSN=x}}} is the password
    // p;DSN=x}, and it is written back as {p;DSN=x}}}. The TDS version and UTF-8 charset are
    // appended.
    EXPECT_EQ(t.odbcText,
        QStringLiteral("Driver={FreeTDS};Server={SRV01\\KORUVAL};Database={GESTION};"
                       "UID={sa};PWD={p;DSN=x}}};TDS_Version=7.4;ClientCharset=UTF-8"));
    const auto parsed = detail::parseConnectionString(t.odbcText);
    EXPECT_EQ(parsed.value(QStringLiteral("pwd")), QStringLiteral("p;DSN=x}"));
    EXPECT_FALSE(parsed.contains(QStringLiteral("dsn")));
    // User and password given to Open replace the text's own.
    const auto u = detail::resolveTarget(QStringLiteral("PROVIDER=SQLOLEDB;Server=S;UId=a;Pwd=b"),
        QStringLiteral("jefe"), QStringLiteral("clave"), {});
    EXPECT_TRUE(u.odbcText.contains(QLatin1String("UID={jefe};PWD={clave}")));
}

TEST_F(AdoTarget, ProvidersThatCannotBeServed)
{
    // Oracle and unknown providers raise ProviderNotFound.
    EXPECT_EQ(errorOf([] {
        detail::resolveTarget(
            QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=X;"), {}, {}, {});
    }),
        err::ProviderNotFound);
    EXPECT_EQ(errorOf([] { detail::resolveTarget(QStringLiteral("Provider=Nada;"), {}, {}, {}); }),
        err::ProviderNotFound);
    const auto jet = detail::resolveTarget(
        QStringLiteral(
            "PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =C:\\Datos\\a.mdb;User Id=;Password=;"),
        {}, {}, {});
    // Jet is served read-only through MDBTools, with backslashes in the path turned to slashes.
    EXPECT_TRUE(jet.readOnly);
    EXPECT_EQ(jet.odbcText, QStringLiteral("Driver={MDBTools};DBQ={C:/Datos/a.mdb}"));
}

class AdoEmbedded : public AdoFixture
{
};

TEST_F(AdoEmbedded, MissingDatabaseFailsAsTheServerDoes)
{
    auto c = Connection::create();
    EXPECT_EQ(errorOf([&] {
        // The only file is GESTION, so NOEXISTE fails. The connection stays closed, and the single
        // error carries native number 4060 without any trace of the password part.
        c->Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=PRUEBA;Database =NOEXISTE;UId=sa;Pwd=x;"));
    }),
        err::ProviderFailure);
    EXPECT_EQ(c->State(), adStateClosed);
    ASSERT_EQ(c->Errors().Count(), 1);
    EXPECT_EQ(c->Errors().Item(0).NativeError(), 4060);
    EXPECT_FALSE(c->Errors().Item(0).Description().contains(QLatin1String("Pwd")));
}

TEST_F(AdoEmbedded, DatabaseNameIsOnePlainName)
{
    // A database beside the server's folder, reachable by a path.
    QDir(tmp.path()).mkpath(QStringLiteral("otra"));
    const QString outside = tmp.path() + QStringLiteral("/otra/OTRA.sqlite");
    QFile::copy(dbPath(QStringLiteral("GESTION")), outside);
    const QByteArray before = testsupport::readFile(outside);
    // Each name tries to leave the server folder through a relative or absolute path, a backslash
    // or a control character, or names the folder itself. Every one must fail and leave the
    // connection closed.
    for (const char *name :
        { "../otra/OTRA", "../../otra/OTRA", "/tmp/x", "..", ".", "sub\\OTRA", "GES\nTION" }) {
        auto c = Connection::create();
        EXPECT_EQ(errorOf([&] {
            c->Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=PRUEBA;Database =\"%1\";UId=sa;Pwd=x;")
                        .arg(QString::fromUtf8(name)));
        }),
            err::ProviderFailure)
            << name;
        EXPECT_EQ(c->State(), adStateClosed) << name;
    }
    conn->Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=PRUEBA;Database =GESTION;UId=sa;Pwd=x;"));
    // Switching the database on an open connection is held to the same one-plain-name rule.
    EXPECT_EQ(errorOf([&] { conn->setDefaultDatabase(QStringLiteral("../otra/OTRA")); }),
        err::ProviderFailure);
    // The copy outside the folder is unchanged byte for byte, so none of the attempts opened it
    // for writing.
    EXPECT_EQ(testsupport::readFile(outside), before);
}

// A database file that is a FIFO (whose open would wait for a writer) or a device is not a
// database.
TEST_F(AdoEmbedded, ADatabaseThatIsNotARegularFileIsAConnectionError)
{
    // TUBO is a FIFO and CERO is a symbolic link to /dev/zero, and both sit under names the server
    // folder accepts.
    const QString tubo = testsupport::makeFifo(dbPath(QStringLiteral("TUBO")));
    const QString cero = dbPath(QStringLiteral("CERO"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), cero));
    for (const char *base : { "TUBO", "CERO" }) {
        SCOPED_TRACE(base);
        auto k = Connection::create();
        {
            // The watchdog on the FIFO lives only around Open, the one call that could block on
            // it.
            const testsupport::FifoWatchdog guardia(tubo);
            EXPECT_EQ(errorOf([&] {
                k->Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=PRUEBA;Database =%1;UId=sa;Pwd=x;")
                            .arg(QLatin1String(base)));
            }),
                err::ProviderFailure);
        }
        EXPECT_EQ(k->State(), adStateClosed);
        ASSERT_EQ(k->Errors().Count(), 1);
        // Both are reported as a damaged database, not as a missing one.
        EXPECT_TRUE(k->Errors().Item(0).Description().contains(QLatin1String("damaged")));
    }
}

TEST_F(AdoEmbedded, DamagedOrLockedDatabaseIsAConnectionErrorAndStaysUnchanged)
{
    const QString text
        = QStringLiteral("PROVIDER=SQLOLEDB;Server=PRUEBA;Database =GESTION;UId=sa;Pwd=x;");
    conn->Open(text);
    exec(QStringLiteral("CREATE TABLE T (A INT, B VARCHAR(200))"));
    conn->BeginTrans();
    // 200 rows of 150 characters is about 30,000 bytes, so the file exceeds 8 KB. The cases below
    // can then cut it both inside a page and between pages.
    for (int i = 0; i < 200; ++i)
        exec(QStringLiteral("INSERT INTO T VALUES (%1, '%2')").arg(i).arg(QString(150, u'x')));
    conn->CommitTrans();
    conn->Close();
    const QString path = dbPath(QStringLiteral("GESTION"));
    const QByteArray whole = testsupport::readFile(path);
    ASSERT_GT(whole.size(), 8192);
    QByteArray random(whole.size(), '\0');
    // Fixed filler, byte i = (i*7919+13) mod 251, so each run writes the same bytes. The first
    // byte is already 13 and the second (i=1) is 151.
    for (qsizetype i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        { "truncated", whole.left(whole.size() / 2) },
        { "cut inside a page", whole.left(whole.size() - 100) },
        { "random", random },
        { "header only", whole.left(100) },
        { "header of another format", QByteArray("PK\x03\x04") + whole.mid(4) },
    };
    for (const auto &c : cases) {
        // Each case must give one connection-class error (SQLSTATE starting "08") mentioning
        // "damaged". The file must be left exactly as written, so opening never repairs or
        // rewrites it.
        testsupport::writeFile(path, c.bytes);
        auto k = Connection::create();
        EXPECT_EQ(errorOf([&] { k->Open(text); }), err::ProviderFailure) << c.what;
        EXPECT_EQ(k->State(), adStateClosed) << c.what;
        ASSERT_EQ(k->Errors().Count(), 1) << c.what;
        EXPECT_TRUE(k->Errors().Item(0).Description().contains(QLatin1String("damaged")))
            << c.what << ": " << qPrintable(k->Errors().Item(0).Description());
        EXPECT_TRUE(k->Errors().Item(0).SQLState().startsWith(QLatin1String("08"))) << c.what;
        EXPECT_EQ(testsupport::readFile(path), c.bytes) << c.what;
    }

    // Held by another program's exclusive lock.
    testsupport::writeFile(path, whole);
    // A second, direct SQLite handle holds an exclusive transaction. Open must then fail with
    // "locked" rather than "damaged".
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto k = Connection::create();
    EXPECT_EQ(errorOf([&] { k->Open(text); }), err::ProviderFailure);
    ASSERT_EQ(k->Errors().Count(), 1);
    EXPECT_TRUE(k->Errors().Item(0).Description().contains(QLatin1String("locked")));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Once the lock is released, the file is unchanged and opens with all 200 rows.
    EXPECT_EQ(testsupport::readFile(path), whole);
    k->Open(text);
    EXPECT_EQ(
        k->Execute(QStringLiteral("SELECT COUNT(*) FROM T"))->Fields()->Item(0)->Value().toLong(),
        200);
    k->Close();
}

TEST_F(AdoEmbedded, DefaultDatabaseSwitchesTheFileOnTheSameServer)
{
    createDatabase(QStringLiteral("ESTADISTICAS"));
    // The server and database names here are lowercase and still match PRUEBA and GESTION.
    conn->Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=prueba;Database =gestion;UId=sa;Pwd=x;"));
    EXPECT_EQ(conn->Provider(), QStringLiteral("SQLOLEDB"));
    conn->Execute(QStringLiteral("CREATE TABLE T (A INT)"));
    // The switch moves to another file on the same server. T exists only in GESTION, so it is not
    // found afterwards, and a failed switch to NADA keeps ESTADISTICAS.
    conn->setDefaultDatabase(QStringLiteral("ESTADISTICAS"));
    EXPECT_EQ(conn->DefaultDatabase(), QStringLiteral("ESTADISTICAS"));
    EXPECT_EQ(
        errorOf([&] { conn->Execute(QStringLiteral("SELECT * FROM T")); }), err::ObjectNotFound);
    EXPECT_EQ(
        errorOf([&] { conn->setDefaultDatabase(QStringLiteral("NADA")); }), err::ProviderFailure);
    EXPECT_EQ(conn->DefaultDatabase(), QStringLiteral("ESTADISTICAS"));
}

TEST_F(AdoEmbedded, ConditionalStatementsAndLastResultSet)
{
    conn->Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=PRUEBA;Database =GESTION;UId=sa;Pwd=x;"));
    conn->Execute(QStringLiteral("CREATE TABLE T (A INT)"));
    const QString guarded = QStringLiteral(
        "IF NOT EXISTS (SELECT * FROM T WHERE A = 1) INSERT INTO T (A) VALUES (1)");
    // Run twice, the guarded insert adds its row only once.
    conn->Execute(guarded);
    conn->Execute(guarded);
    // With several statements in one text, Execute returns the last result set. After the second
    // insert COUNT(*) is 2, and the field is found as "n" for N.
    auto rs = conn->Execute(QStringLiteral(
        "SET NOCOUNT ON\r\nINSERT INTO T (A) VALUES (2)\r\nSELECT COUNT(*) AS N FROM T"));
    ASSERT_EQ(rs->State(), adStateOpen);
    EXPECT_EQ(rs->value(QStringLiteral("n")).toLong(), 2);
}

} // namespace

namespace {

// A listening socket on the loopback that never answers.
class SilentListener
{
public:
    // Port 0 lets the system pick a free port, which getsockname reads back. The socket listens
    // but never accepts or replies, so a client's login waits until its timeout.
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_fd, 4);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

TEST_F(AdoTarget, SqlServerConnectFailuresAreBoundedAndKeepSecrets)
{
    SilentListener silent;
    auto c = Connection::create();
    // The 2-second timeout must bound the attempt; 30 seconds is a loose upper limit for the whole
    // failure.
    c->setConnectionTimeout(2);
    QElapsedTimer t;
    t.start();
    const long e = errorOf([&] {
        c->Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=127.0.0.1,%1;Database =GESTION;UId=sa;"
                               "Pwd=Secreto;1;")
                    .arg(silent.port()));
    });
    EXPECT_EQ(e, err::ProviderFailure);
    EXPECT_LT(t.elapsed(), 30000);
    EXPECT_EQ(c->State(), adStateClosed);
    ASSERT_GE(c->Errors().Count(), 1);
    // Every error the failure produces is checked, and none may contain the password.
    for (long i = 0; i < c->Errors().Count(); ++i)
        EXPECT_FALSE(c->Errors().Item(i).Description().contains(QLatin1String("Secreto")));
}

} // namespace

namespace {

// The driver manager's handles of a connection that cannot be made are freed every time
// (the sanitizer build reports any that stay behind), and a good connection follows.
TEST_F(AdoTarget, FailingOdbcConnectsInALoopLeaveNothingBehind)
{
    // Fifty ODBC opens of a file that does not exist, with NoCreat=1 stopping the driver from
    // creating it. Each must raise -2147467259 and leave the connection closed.
    const QString missing = tmp.path() + QStringLiteral("/no-existe.db");
    for (int i = 0; i < 50; ++i) {
        auto conn = Connection::create();
        EXPECT_EQ(errorOf([&] {
            conn->Open(QStringLiteral("Driver=SQLite3;Database=") + missing
                + QStringLiteral(";NoCreat=1"));
        }),
            -2147467259L)
            << i;
        EXPECT_EQ(conn->State(), adStateClosed);
    }
    // NoCreat held on every attempt, so the file was never made.
    EXPECT_FALSE(QFileInfo::exists(missing));
    const QString present = tmp.path() + QStringLiteral("/si.db");
    auto conn = Connection::create();
    // Without NoCreat the file need not exist beforehand, and the open succeeds after all the
    // failures.
    conn->Open(QStringLiteral("Driver=SQLite3;Database=") + present);
    EXPECT_EQ(conn->State(), adStateOpen);
    conn->Close();
}

} // namespace
