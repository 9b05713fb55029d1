// The embedded engine: databases of a mapped server are SQLite files <folder>/<database>.sqlite;
// statements arrive in the server dialect and are translated on the way.
#pragma once

#include "platform/ado/provider.h"

#include <memory>

struct sqlite3_stmt;

namespace ado::detail {

struct SqliteHandle;

class SqliteProvider : public Provider
{
public:
    // Opens <folder>/<database>.sqlite (an in-memory database when `database` is empty).
    SqliteProvider(const QString &folder, const QString &database);
    ~SqliteProvider() override;

    void close() override;
    void drop() override;
    std::unique_ptr<Cursor> execute(
        const QString &text, long &affected, int timeoutSeconds) override;
    long executeBound(const QString &sql, const std::vector<BoundValue> &values) override;
    std::unique_ptr<Cursor> queryBound(
        const QString &sql, const std::vector<BoundValue> &values) override;
    void beginTrans() override;
    void commitTrans() override;
    void rollbackTrans() override;
    bool inTransaction() override;
    QString defaultDatabase() const override { return m_database; }
    void setDefaultDatabase(const QString &name) override;
    QList<TableRow> tables() override;
    QList<ColumnRow> columnsOf(const QString &table) override;
    QStringList primaryKey(const QString &table) override;
    bool isSqlite() const override { return true; }
    QString errorSource() const override;

private:
    void ensureAlive() const;
    void openFile(const QString &database);
    void runPlain(const char *sql);
    // Opens (open) or ends a transaction with `sql`, after checking that none / one is open.
    void switchTransaction(bool open, const char *sql);
    // Prepares, binds and takes the first step; the caller owns the statement.
    sqlite3_stmt *stepBound(const QString &sql, const std::vector<BoundValue> &values, int *rc);

    std::shared_ptr<SqliteHandle> m_h;
    QString m_folder;
    QString m_database;
    int m_nesting = 0; // BEGIN TRANSACTION inside an open transaction
    bool m_noCount = false; // SET NOCOUNT ON: counts of rows are withheld (-1)
};

} // namespace ado::detail
