// ADO-style connection: opens a database through the engine that the connection text names
// (the embedded SQLite engine for servers mapped in the installation settings, ODBC for the
// rest), runs statements, transactions and schema queries, and keeps the provider's error
// records of its last failure.
#pragma once

#include "platform/ado/ado_enums.h"
#include "platform/ado/ado_error.h"
#include "platform/runtime/variant.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

namespace ado {

class Recordset;
namespace detail {
class Provider;
class ProviderError;
class Cursor;
} // namespace detail

// Path of the SQLite extension with the functions and collation of the dialect, loaded by
// SQLite connections made through ODBC. Default: TERLAMO_SQLITE_EXT when set, else
// libterlamo_sqlite_ext.so in the program folder.
void setSqliteExtensionPath(const QString &path);
QString sqliteExtensionPath();

class Connection : public std::enable_shared_from_this<Connection>
{
public:
    static std::shared_ptr<Connection> create();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens with `connectionString` (or the ConnectionString property when empty); a user and
    // a password given here replace the text's own. ErrorVB 3705 when already open.
    void Open(const QString &connectionString = {}, const QString &userId = {},
        const QString &password = {}, long options = adOptionUnspecified);
    // Closes the recordsets opened on it and the connection. ErrorVB 3704 when closed.
    void Close();
    ObjectStateEnum State() const;

    QString ConnectionString() const { return m_connectionString; }
    void setConnectionString(const QString &text); // 3705 when open
    QString Provider() const { return m_providerName; }
    void setProvider(const QString &name); // 3705 when open
    CursorLocationEnum CursorLocation() const { return m_cursorLocation; }
    void setCursorLocation(long location); // 3001 for other values
    long CommandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(long seconds); // 0: no limit
    long ConnectionTimeout() const { return m_connectionTimeout; }
    void setConnectionTimeout(long seconds); // 3705 when open
    QString DefaultDatabase() const;
    void setDefaultDatabase(const QString &name);
    IsolationLevelEnum IsolationLevel() const { return m_isolationLevel; }
    void setIsolationLevel(long level);

    // Runs the text as one batch. Returns the result of its last row-returning statement,
    // forward-only and read-only (static with a client cursor location), or a closed
    // recordset when none returned rows. `recordsAffected` receives the rows changed (-1
    // when no statement changed rows).
    std::shared_ptr<Recordset> Execute(const QString &commandText, long *recordsAffected = nullptr,
        long options = adOptionUnspecified);
    std::shared_ptr<Recordset> Execute(
        const QString &commandText, long &recordsAffected, long options = adOptionUnspecified)
    {
        return Execute(commandText, &recordsAffected, options);
    }

    // Runs one query as written ("?" markers bound in order to `values`; no dialect rewriting,
    // so the text must be SQL that every engine reads; on SQLite a text value compares with the
    // dialect's collation, as a text literal does). Forward-only and read-only.
    std::shared_ptr<Recordset> ExecuteBound(const QString &sql, const QList<rt::Variant> &values);

    long BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // adSchemaTables (restrictions TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE) or
    // adSchemaColumns (TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME); an Empty,
    // Null or empty-text restriction restricts nothing. A static read-only recordset.
    std::shared_ptr<Recordset> OpenSchema(long schema, const QList<rt::Variant> &restrictions = {});

    ado::Errors &Errors() { return m_errors; }

    // Test hook: closes the engine's connection under the object, which keeps reporting
    // State open; every later operation fails as on a lost server connection.
    void dropConnectionForTesting();

private:
    Connection() = default;
    friend class Recordset;

    detail::Provider &engine(long closedError); // raises `closedError` when closed
    [[noreturn]] void fail(const detail::ProviderError &e);
    void track(const std::shared_ptr<Recordset> &rs);
    std::unique_ptr<detail::Cursor> run(const QString &text, long &affected, long closedError);

    std::unique_ptr<detail::Provider> m_engine;
    QString m_connectionString;
    QString m_providerName = QStringLiteral("MSDASQL");
    CursorLocationEnum m_cursorLocation = adUseServer;
    long m_commandTimeout = 30;
    long m_connectionTimeout = 15;
    IsolationLevelEnum m_isolationLevel = adXactReadCommitted;
    ado::Errors m_errors;
    std::vector<std::weak_ptr<Recordset>> m_recordsets;
};

} // namespace ado
