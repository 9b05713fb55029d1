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
//
// Translation (a tokenizer; nothing inside '...' literals or comments is ever changed):
// - Text literals get "COLLATE SQLSERVER", so a comparison with an expression (such as
//   LTRIM(RTRIM(col)) = 'x') also ignores case and trailing blanks; LIKE is the registered
//   like(), case-insensitive for all letters, with SQL Server's [set] patterns.
// - "+": becomes "||" when an operand is known to be text (a text literal that is not a
//   number, a call of a text function such as LTRIM/SUBSTRING/LEFT, CONVERT or CAST to a
//   character type, ISNULL with a text argument, or a bracketed text expression); stays "+"
//   when every operand is made of number literals; otherwise becomes sqlsrv_add(a, b), which
//   decides on the values when the statement runs: two texts are joined, a text and a number
//   add as numbers (the text converted, as SQL Server does), a stored date plus a number adds
//   days. Limit: a text literal next to a number column is joined ('x' + n gives 'x5' where
//   SQL Server reports a conversion error).
// - TOP n -> LIMIT n at the end of that SELECT (a UNION member is wrapped in a sub-query);
//   TOP p PERCENT -> a LIMIT counted from the same query, rounded up; TOP 100 PERCENT -> none.
// - CONVERT(type, x [, style]) and CAST(x AS type) -> sqlsrv_convert('TYPE', x [, style]).
// - A text literal that reads as a date in another form than the stored one ('14/12/2026',
//   '20261214 10:30:00'; day before month) is read as a date where SQL Server would: put into a
//   date column by INSERT ... VALUES or UPDATE ... SET (sqlsrv_datestore, on the column's
//   declared type; a text that is no date is an error there), or compared (=, <>, <, >, <=, >=,
//   BETWEEN) with a name or function call whose value is a stored date (sqlsrv_datearg). Limit:
//   such a comparison uses no index. Stored views keep their literals as written.
// - dbo.FN_SOLO_FECHA(x), a function of the suite's databases: the date part of x, as a stored
//   date with the time 00:00:00.
// - CREATE TABLE: IDENTITY that is the primary key -> INTEGER PRIMARY KEY AUTOINCREMENT (a
//   seed other than 1 is written to sqlite_sequence); any other IDENTITY column is filled with
//   the rowid by an AFTER INSERT trigger, so @@IDENTITY (last_insert_rowid()) gives it too.
//   (MAX) types become TEXT / NTEXT / IMAGE. Stored definitions use no function of this
//   program except the collation: GETDATE() becomes strftime(...) there.
#pragma once

#include <QList>
#include <QString>

struct sqlite3;

namespace ado::dialect {

// One step of a translated batch.
struct Step
{
    enum class Kind {
        Sql, // run `sql`
        BeginTransaction, // BEGIN TRANSACTION / BEGIN TRAN
        Commit, // COMMIT [TRANSACTION]
        Rollback, // ROLLBACK [TRANSACTION]
        NoOp, // SET NOCOUNT ON/OFF and other statements without effect here
    };
    Kind kind = Kind::Sql;
    QString sql;
    // IF [NOT] EXISTS (query) statement: run `sql` only when `conditionSql` returns a row
    // (no row when `negateCondition`).
    QString conditionSql;
    bool negateCondition = false;
    // On a NoOp step of SET NOCOUNT: 1 for ON, 0 for OFF; -1 on every other step.
    int noCount = -1;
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
