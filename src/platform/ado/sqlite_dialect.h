// Translation of the SQL Server dialect that the program writes into SQLite statements,
// and the SQLite functions and collation those statements rely on.
//
// Storage conventions of databases on the embedded engine:
// - Columns keep their SQL Server declared types (CHAR(n), VARCHAR(n), NVARCHAR(n), TEXT, INT,
//   SMALLINT, TINYINT, BIGINT, BIT, MONEY, SMALLMONEY, DECIMAL(p,s), NUMERIC(p,s), FLOAT, REAL,
//   DATETIME, SMALLDATETIME, IMAGE, VARBINARY(n)); the provider maps them to field types.
// - Text columns compare with the SQLSERVER collation (case-insensitive, trailing blanks
//   ignored); CREATE TABLE adds it, and a CHECK on the declared length of CHAR/VARCHAR columns
//   whose constraint name starts with "len_" (the provider reports it as truncation).
// - DATETIME values are TEXT "yyyy-mm-dd hh:mm:ss" (optionally ".fff"); MONEY and DECIMAL are
//   REAL; BIT is INTEGER 0/1.
#pragma once

#include <QList>
#include <QString>

struct sqlite3;

namespace ado::dialect {

// One step of a translated batch.
struct Step
{
    enum class Kind {
        Sql,              // run `sql`
        BeginTransaction, // BEGIN TRANSACTION / BEGIN TRAN
        Commit,           // COMMIT [TRANSACTION]
        Rollback,         // ROLLBACK [TRANSACTION]
        NoOp,             // SET NOCOUNT ON/OFF and other statements without effect here
    };
    Kind kind = Kind::Sql;
    QString sql;
    // IF [NOT] EXISTS (query) statement: run `sql` only when `conditionSql` returns a row
    // (no row when `negateCondition`).
    QString conditionSql;
    bool negateCondition = false;
};

struct Batch
{
    QList<Step> steps;
};

// Translates a batch (one statement, or a script of statements separated by line breaks or
// bare CR characters). Never edits inside string literals. Results are cached by text.
// Throws ErrorVB(-2147217900) when the text cannot be translated.
Batch translate(const QString &sqlServerText);

// Registers the collation SQLSERVER and the functions the translated statements call.
// Returns an SQLite result code.
int registerFunctions(sqlite3 *db);

} // namespace ado::dialect
