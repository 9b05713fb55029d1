// A scratch server folder with one database, opened through either engine.
#pragma once

#include "platform/ado/ado.h"
#include "platform/runtime/environment.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace adotest {

// The two ways the fixture reaches the same SQLite file: the embedded engine through the mapped
// server PRUEBA, or the SQLite3 ODBC driver by path.
enum class Engine { Embedded, OdbcSqlite };

inline std::string engineName(const ::testing::TestParamInfo<Engine> &info)
{
    return info.param == Engine::Embedded ? "Embedded" : "OdbcSqlite";
}

// The ErrorVB number a call raises (0 when it raises nothing).
inline long errorOf(const std::function<void()> &f)
{
    // Only ErrorVB is caught; any other exception passes through to the test.
    try {
        f();
    } catch (const ErrorVB &e) {
        return e.number;
    }
    return 0;
}

class AdoFixture : public ::testing::TestWithParam<Engine>
{
protected:
    // The extension path and settings source are set and the datos folder is made before GESTION
    // is created in it. The connection object is then created but not opened.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ado::setSqliteExtensionPath(QStringLiteral(TERLAMO_SQLITE_EXT_PATH));
        QDir(tmp.path()).mkpath(QStringLiteral("datos"));
        ado::setEngineSettingsSource([] {
            ado::EngineSettings settings;
            settings.servers.insert(QStringLiteral("PRUEBA"), QStringLiteral("sqlite:datos"));
            return settings;
        });
        createDatabase(QStringLiteral("GESTION"));
        conn = ado::Connection::create();
    }

    // Clears the settings source so later tests start without the PRUEBA mapping, and closes conn
    // only if a test left it open.
    void TearDown() override
    {
        ado::setEngineSettingsSource({});
        if (conn && conn->State() == ado::adStateOpen)
            conn->Close();
    }

    void createDatabase(const QString &name)
    {
        sqlite3 *db = nullptr;
        const QByteArray path = dbPath(name).toUtf8();
        // READWRITE|CREATE makes an empty database file when none exists. An ASSERT failing in
        // this void helper returns only from the helper.
        ASSERT_EQ(sqlite3_open_v2(
                      path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }

    QString dbPath(const QString &name) const
    {
        return tmp.path() + QStringLiteral("/datos/") + name + QStringLiteral(".sqlite");
    }

    QString connectionText() const
    {
        if (GetParam() == Engine::Embedded)
            return QStringLiteral(
                "PROVIDER=SQLOLEDB;Server=PRUEBA;Database =GESTION;UId=sa;Pwd=x;");
        // NoCreat=1 makes the ODBC driver fail on a missing file instead of creating an empty one.
        return QStringLiteral("Driver=SQLite3;Database=") + dbPath(QStringLiteral("GESTION"))
            + QStringLiteral(";NoCreat=1");
    }

    void open() { conn->Open(connectionText()); }

    long exec(const QString &sql)
    {
        long n = 0;
        conn->Execute(sql, n);
        return n;
    }

    rt::Variant scalar(const QString &sql)
    {
        auto rs = conn->Execute(sql);
        return rs->Fields()->Item(0)->Value();
    }

    testsupport::ProgramFolder tmp;
    std::shared_ptr<ado::Connection> conn;
};

} // namespace adotest
