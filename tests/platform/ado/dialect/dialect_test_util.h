// A small SQLite fixture for the dialect tests: a connection with the program's functions and
// collation, and helpers that run statements and read rows as text.
#pragma once

#include "platform/ado/dialect/sqlite_dialect.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace dialect_test {

class Db
{
public:
    explicit Db(const QString &path = QStringLiteral(":memory:"), bool withFunctions = true)
    {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        if (withFunctions)
            ado::dialect::registerFunctions(m_db);
    }
    ~Db() { sqlite3_close(m_db); }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    sqlite3 *handle() const { return m_db; }

    // Runs SQLite text; returns the error message ("" on success).
    QString exec(const QString &sql)
    {
        char *err = nullptr;
        const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
        QString msg = rc == SQLITE_OK ? QString() : QString::fromUtf8(err ? err : "error");
        sqlite3_free(err);
        return msg;
    }

    // Rows of a query, each column as text ("NULL" for Null), joined by "|".
    QStringList rows(const QString &sql, QString *error = nullptr)
    {
        QStringList out;
        sqlite3_stmt *st = nullptr;
        const QByteArray u = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(m_db));
            else
                ADD_FAILURE() << "prepare failed: " << sqlite3_errmsg(m_db) << "\n"
                              << u.constData();
            return out;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList cols;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_NULL)
                    cols << QStringLiteral("NULL");
                else
                    cols << QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                        sqlite3_column_bytes(st, c));
            }
            out << cols.join(u'|');
        }
        if (rc != SQLITE_DONE) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(m_db));
            else
                ADD_FAILURE() << "step failed: " << sqlite3_errmsg(m_db) << "\n" << u.constData();
        }
        sqlite3_finalize(st);
        return out;
    }

    QString value(const QString &sql, QString *error = nullptr)
    {
        const QStringList r = rows(sql, error);
        return r.isEmpty() ? QStringLiteral("<no row>") : r.front();
    }

    // Translates a SQL Server batch and runs its steps as the provider does; returns the error
    // message of the first failing step ("" when all ran).
    QString run(const QString &sqlServer)
    {
        const ado::dialect::Batch b = ado::dialect::translate(sqlServer);
        for (const auto &s : b.steps) {
            using K = ado::dialect::Step::Kind;
            QString err;
            switch (s.kind) {
            case K::BeginTransaction:
                err = exec(QStringLiteral("BEGIN"));
                break;
            case K::Commit:
                err = exec(QStringLiteral("COMMIT"));
                break;
            case K::Rollback:
                err = exec(QStringLiteral("ROLLBACK"));
                break;
            case K::NoOp:
                break;
            case K::Sql:
                if (!s.conditionSql.isEmpty()) {
                    QString condErr;
                    const bool any = !rows(s.conditionSql, &condErr).isEmpty();
                    if (!condErr.isEmpty())
                        return condErr;
                    if (any == s.negateCondition)
                        break;
                }
                err = exec(s.sql);
                break;
            }
            if (!err.isEmpty())
                return err + QStringLiteral(" [") + s.sql + u']';
        }
        return {};
    }

    // Translates a single query and returns its rows.
    QStringList query(const QString &sqlServer, QString *error = nullptr)
    {
        const ado::dialect::Batch b = ado::dialect::translate(sqlServer);
        if (b.steps.size() != 1) {
            ADD_FAILURE() << "expected one step for " << sqlServer.toStdString();
            return {};
        }
        return rows(b.steps.front().sql, error);
    }

private:
    sqlite3 *m_db = nullptr;
};

// The SQLite text of a single-statement translation.
inline QString sqlOf(const QString &sqlServer)
{
    const ado::dialect::Batch b = ado::dialect::translate(sqlServer);
    return b.steps.size() == 1 ? b.steps.front().sql
                               : QStringLiteral("<%1 steps>").arg(b.steps.size());
}

} // namespace dialect_test
