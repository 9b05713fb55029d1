// Databases reached through unixODBC: SQL Server (FreeTDS), Oracle, Jet files (MDBTools, read
// only), and SQLite behind the SQLite3 ODBC driver, whose statements are translated from the
// server dialect like those of the embedded engine.
#pragma once

#include "platform/ado/connection_target.h"
#include "platform/ado/provider.h"

#include <memory>

namespace ado::detail {

struct OdbcState;

class OdbcProvider : public Provider
{
public:
    OdbcProvider(const Target &target, long loginTimeoutSeconds, const QString &sqliteExtension);
    ~OdbcProvider() override;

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
    QString defaultDatabase() const override;
    void setDefaultDatabase(const QString &name) override;
    QList<TableRow> tables() override;
    QList<ColumnRow> columnsOf(const QString &table) override;
    QStringList primaryKey(const QString &table) override;
    bool isSqlite() const override;
    bool readOnly() const override;
    QString errorSource() const override;
    QList<Error> takeWarnings() override;

private:
    void endTransaction(bool commit);

    std::unique_ptr<OdbcState> d;
};

} // namespace ado::detail
