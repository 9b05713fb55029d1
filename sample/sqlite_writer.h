// Thin RAII helpers over the sqlite3 C API for bulk loading: a database handle and a
// prepared INSERT that takes one row of values per call.
#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace sample {

// An amount in ten-thousandths (the money scale): stored as its exact 4-decimal value.
struct Money
{
    qint64 tenThousandths = 0;
    static Money cents(qint64 c) { return Money { c * 100 }; }
};

// One bound value; std::monostate binds NULL.
using Value = std::variant<std::monostate, qint64, double, Money, QString>;

class SqliteFile
{
public:
    // Opens (creating) the file and registers the dialect's functions and collation.
    explicit SqliteFile(const QString &path);
    ~SqliteFile();
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    sqlite3 *handle() const { return m_db; }
    void exec(const QString &sql);
    void close();

private:
    sqlite3 *m_db = nullptr;
    QString m_path;
};

class Insert
{
public:
    Insert(SqliteFile &db, const QString &sql);
    ~Insert();
    Insert(const Insert &) = delete;
    Insert &operator=(const Insert &) = delete;

    void row(std::initializer_list<Value> values);

private:
    SqliteFile &m_db;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
};

// Demo texts are written as UTF-8 literals.
inline QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A UTF-8 literal as a value; nullptr binds NULL.
inline Value texto(const char *utf8)
{
    return utf8 ? Value(QString::fromUtf8(utf8)) : Value();
}

// A flag: 1 True, 0 False, below 0 NULL.
inline Value bandera(int valor)
{
    return valor < 0 ? Value() : Value(qint64(valor));
}

// Throws ErrorVB with the engine's message for a failed call.
[[noreturn]] void raiseSqlite(sqlite3 *db, const QString &what);

} // namespace sample
