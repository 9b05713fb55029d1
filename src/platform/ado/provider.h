// Internal interface between the ADO objects and the database engines behind them.
// Nothing here is visible to callers of the layer.
#pragma once

#include "platform/ado/ado_enums.h"
#include "platform/ado/ado_error.h"
#include "platform/runtime/variant.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace ado::detail {

struct ColumnInfo
{
    QString name;
    DataTypeEnum type = adVarWChar;
    long definedSize = 0;
    int precision = 255;
    int numericScale = 255;
    int padTo = 0; // CHAR(n) / NCHAR(n): values are padded to n blanks on read
    QString baseTable; // origin of the column, empty for an expression
    QString baseColumn;
};

// A provider failure: the error raised to the caller plus the records for the Errors
// collection of the connection.
class ProviderError : public ErrorVB
{
public:
    ProviderError(
        long number, const QString &description, const QString &source, QList<Error> records)
        : ErrorVB(number, description, source)
        , records(std::move(records))
    {
    }
    QList<Error> records;
};

// The rows of one result set, read forward.
class Cursor
{
public:
    virtual ~Cursor() = default;
    const std::vector<ColumnInfo> &columns() const { return m_columns; }
    // Moves to the next row (the first call gives the first row); false past the last.
    virtual bool next() = 0;
    // A column of the current row.
    virtual rt::Variant value(int column) = 0;

protected:
    std::vector<ColumnInfo> m_columns;
};

// Rows already in memory (schema rowsets, re-read rows).
class MemoryCursor : public Cursor
{
public:
    explicit MemoryCursor(std::vector<ColumnInfo> columns) { m_columns = std::move(columns); }
    void addRow(std::vector<rt::Variant> row) { m_rows.push_back(std::move(row)); }
    bool next() override { return ++m_pos < qsizetype(m_rows.size()); }
    rt::Variant value(int column) override { return m_rows[size_t(m_pos)][size_t(column)]; }

private:
    std::vector<std::vector<rt::Variant>> m_rows;
    qsizetype m_pos = -1;
};

struct TableRow
{
    QString name;
    QString type; // "TABLE", "VIEW", "SYSTEM TABLE"
};

struct ColumnRow
{
    QString table;
    QString name;
    int ordinal = 0;
    bool nullable = true;
    bool hasDefault = false;
    QString defaultText;
    ColumnInfo info;
};

// A value bound to a statement, with the type of the column it goes to.
struct BoundValue
{
    rt::Variant value;
    DataTypeEnum type = adVarWChar;
};

class Provider
{
public:
    virtual ~Provider() = default;

    virtual void close() = 0;
    // Closes the engine's connection under the caller's feet: every later call fails as a
    // lost server connection does.
    virtual void drop() = 0;

    // Runs a batch in the server dialect; the result set of its last row-returning
    // statement (nullptr when none). `affected` adds up the rows changed (-1 when nothing
    // changed rows). `timeoutSeconds` bounds the execution (0: no bound).
    virtual std::unique_ptr<Cursor> execute(const QString &text, long &affected, int timeoutSeconds)
        = 0;

    // Statements written by the layer itself ("?" parameters, identifiers in double quotes).
    virtual long executeBound(const QString &sql, const std::vector<BoundValue> &values) = 0;
    virtual std::unique_ptr<Cursor> queryBound(
        const QString &sql, const std::vector<BoundValue> &values)
        = 0;

    virtual void beginTrans() = 0;
    virtual void commitTrans() = 0;
    virtual void rollbackTrans() = 0;
    virtual bool inTransaction() = 0;
    virtual void setIsolationLevel(long level) { m_isolation = level; }

    virtual QString defaultDatabase() const = 0;
    virtual void setDefaultDatabase(const QString &name) = 0;

    virtual QList<TableRow> tables() = 0;
    // Columns of one table (every table when `table` is empty).
    virtual QList<ColumnRow> columnsOf(const QString &table) = 0;
    virtual QStringList primaryKey(const QString &table) = 0;

    // The DBMS is SQLite (rows have a rowid; "IS" compares with NULL).
    virtual bool isSqlite() const = 0;
    // Writes are refused by the engine (Jet files through MDBTools).
    virtual bool readOnly() const { return false; }
    // Source text of the provider's error records.
    virtual QString errorSource() const = 0;
    // Informational records of the last successful call (server messages, warnings).
    virtual QList<Error> takeWarnings() { return {}; }

protected:
    long m_isolation = adXactReadCommitted;
};

} // namespace ado::detail
