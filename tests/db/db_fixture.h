// Test fixture: the demo installation in a temporary program folder, with gDB opened on its main
// database the way the start-up opens it.
//
//     class MyTest : public testdb::DemoTest {};
//     TEST_F(MyTest, Something) { gDB().DatosTabla(...); demo().scalar("SELECT ..."); }
#pragma once

#include "platform/runtime/variant.h"
#include "platform/ui/scripted_dialogs.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace ado {
class Connection;
}

namespace testdb {

class DemoInstallation
{
public:
    // Copies a demo installation (built once per test run, small: 300 articles) into a fresh
    // temporary program folder and makes it the program folder (rt::setAppPath).
    DemoInstallation();
    // Closes the program-wide connections and discards them, and restores the program folder.
    ~DemoInstallation();

    QString folder() const { return m_dir.path(); }
    QString mainDatabasePath() const;
    QString statisticsDatabasePath() const;

    // Sets gDB's server, database, user and password to the demo's and opens it as the start-up
    // does (OpenServerADODB(False, 3, "", True, True)); the test fails when it does not open.
    void openMain();

    // A connection of its own to the main database, for checking what the code under test did.
    std::shared_ptr<ado::Connection> checker();
    // First column of the first row of a statement on the main database (Empty when no row).
    rt::Variant scalar(const QString &sql);
    // Runs an action statement on the main database through the checker connection.
    void execute(const QString &sql);

    // The connection text of the demo's main database, as DB_Dll builds it.
    static QString connectionText();

private:
    QTemporaryDir m_dir;
    std::shared_ptr<ado::Connection> m_checker;
};

// A gtest fixture with the demo installation and gDB open on it.
class DemoTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    DemoInstallation &demo() { return *m_demo; }

private:
    std::unique_ptr<DemoInstallation> m_demo;
};

// The source of the ErrorVB that `f` raises (the test fails when it raises none); the title of
// the database error box starts with it.
QString errorSourceOf(const std::function<void()> &f);

// Scripted dialogs that also run an action after each message box is answered (to change the
// world between an answer and what the code does next). Installed for its lifetime in place
// of the test's own double; prompts it does not expect fail the test, and so do expectations
// left over at its end.
class ActingDialogs : public ui::ScriptedDialogs
{
public:
    ActingDialogs();
    ~ActingDialogs() override;

    // Runs after the n-th message box (from 0) has been answered.
    void afterMsgBox(int index, std::function<void()> action);

    int msgBox(const QString &prompt, int style, const QString &title) override;

private:
    QList<QPair<int, std::function<void()>>> m_actions;
    int m_count = 0;
    std::unique_ptr<ui::ScopedDialogService> m_guard;
};

} // namespace testdb
