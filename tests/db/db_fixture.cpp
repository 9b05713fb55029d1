/*
 * Builds the demo-database test fixture. A demo installation is built once into a static temporary
 * folder, and each DemoInstallation copies it into its own temporary folder, which becomes the
 * program folder. DemoTest creates that copy in SetUp and opens gDB on it, while a separate lazily
 * opened checker connection lets tests read and change the database without going through gDB.
 * Teardown releases the checker, then the program-wide DB instances, then clears the program
 * folder. errorSourceOf and ActingDialogs let tests predict error-box titles and change the world
 * between a message box answer and what the code does next.
 */
#include "tests/db/db_fixture.h"

#include "core/instalacion.h"
#include "db/db_dll.h"
#include "platform/ado/ado.h"
#include "platform/runtime/environment.h"
#include "sample/demo_builder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace testdb {

namespace {

// The demo installation built once per test run; each test copies it.
QString templateFolder()
{
    // Function-local statics: the folder and the build happen on the first call only, and live
    // until the test program ends.
    static QTemporaryDir dir;
    static const bool built = [] {
        sample::Options options;
        options.articles = 300;
        sample::buildDemo(dir.path(), options);
        return true;
    }();
    Q_UNUSED(built);
    return dir.path();
}

void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(
        from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The target is `to` plus the source path relative to `from`. Its folder is created first,
        // and permissions are copied so files keep their mode.
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
        QFile(target).setPermissions(QFile(source).permissions());
    }
}

} // namespace

DemoInstallation::DemoInstallation()
{
    copyTree(templateFolder(), m_dir.path());
    rt::setAppPath(m_dir.path());
    // The fixture's own connections open before any DB_Dll hands the settings to the data layer.
    Instalacion::entregarMotores();
}

DemoInstallation::~DemoInstallation()
{
    // Teardown goes in reverse of construction: the checker connection is released, then the
    // program-wide DB instances, then the program folder is cleared.
    m_checker.reset();
    resetDBInstances();
    rt::setAppPath(QString());
}

QString DemoInstallation::mainDatabasePath() const
{
    return folder() + QStringLiteral("/") + QString::fromLatin1(sample::kDataFolder)
        + QStringLiteral("/") + QString::fromLatin1(sample::kMainDatabase)
        + QStringLiteral(".sqlite");
}

QString DemoInstallation::statisticsDatabasePath() const
{
    return folder() + QStringLiteral("/") + QString::fromLatin1(sample::kDataFolder)
        + QStringLiteral("/") + QString::fromLatin1(sample::kStatisticsDatabase)
        + QStringLiteral(".sqlite");
}

QString DemoInstallation::connectionText()
{
    return QStringLiteral("PROVIDER=SQLOLEDB;Server=") + QString::fromLatin1(sample::kServer)
        + QStringLiteral(";Database =") + QString::fromLatin1(sample::kMainDatabase)
        + QStringLiteral(";UId=") + QString::fromLatin1(sample::kDemoUser)
        + QStringLiteral(";Pwd=;");
}

void DemoInstallation::openMain()
{
    DB_Dll &db = gDB();
    db.gServidor = QString::fromLatin1(sample::kServer);
    db.gDBName = QString::fromLatin1(sample::kMainDatabase);
    db.gUsuario = QString::fromLatin1(sample::kDemoUser);
    db.gUserPassWord.clear();
    db.OpenServerADODB(false, 3, QString(), true, true);
    ASSERT_TRUE(db.gOpenFlag);
    ASSERT_EQ(db.gCnn->State(), ado::adStateOpen);
}

std::shared_ptr<ado::Connection> DemoInstallation::checker()
{
    // Opened on first use and reused by scalar and execute for the rest of the installation's
    // life.
    if (!m_checker) {
        m_checker = ado::Connection::create();
        m_checker->Open(connectionText());
    }
    return m_checker;
}

rt::Variant DemoInstallation::scalar(const QString &sql)
{
    auto rs = ado::Recordset::create();
    rs->Open(sql, checker(), ado::adOpenForwardOnly, ado::adLockReadOnly);
    rt::Variant v;
    // An Empty Variant comes back when the statement does not open or yields no row. The recordset
    // is closed only when it opened.
    if (rs->State() == ado::adStateOpen && !rs->Eof())
        v = rs->Fields()->Item(0)->Value();
    if (rs->State() == ado::adStateOpen)
        rs->Close();
    return v;
}

void DemoInstallation::execute(const QString &sql)
{
    checker()->Execute(sql);
}

QString errorSourceOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ErrorVB &e) {
        return e.source;
    }
    // Reached only when `f` returns normally. The failure is recorded and an empty source is
    // returned.
    ADD_FAILURE() << "the probe raised no error";
    return {};
}

ActingDialogs::ActingDialogs()
{
    // Unexpected prompts become gtest failures. The guard installs this object as the dialog
    // service until it is destroyed.
    setFailureHandler([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
    m_guard = std::make_unique<ui::ScopedDialogService>(this);
}

ActingDialogs::~ActingDialogs()
{
    // The service is removed first, then any expectations left unconsumed are each reported as a
    // failure.
    m_guard.reset();
    for (const QString &m : takeUnconsumed())
        ADD_FAILURE() << m.toStdString();
}

void ActingDialogs::afterMsgBox(int index, std::function<void()> action)
{
    m_actions.append({ index, std::move(action) });
}

int ActingDialogs::msgBox(const QString &prompt, int style, const QString &title)
{
    const int answer = ui::ScriptedDialogs::msgBox(prompt, style, title);
    // Boxes are counted from 0 once the answer is obtained. Every action registered for that index
    // runs, in registration order, before the answer reaches the code under test.
    const int index = m_count++;
    for (const auto &a : m_actions) {
        if (a.first == index)
            a.second();
    }
    return answer;
}

void DemoTest::SetUp()
{
    m_demo = std::make_unique<DemoInstallation>();
    m_demo->openMain();
}

void DemoTest::TearDown()
{
    m_demo.reset();
}

} // namespace testdb
