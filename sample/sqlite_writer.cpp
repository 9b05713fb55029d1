/*
 * Wraps a SQLite connection and a reusable prepared INSERT, turning every SQLite failure into an
 * ErrorVB with one fixed code and source. SqliteFile opens or creates the file and registers the
 * dialect's functions. Insert prepares its SQL once on that connection, and row() binds, steps and
 * resets it for each row. Insert objects must be destroyed before SqliteFile::close, or the close
 * fails and throws.
 */
#include "sample/sqlite_writer.h"

#include "platform/ado/dialect/sqlite_dialect.h"
#include "platform/runtime/errorvb.h"

#include <sqlite3.h>

namespace sample {

namespace {
constexpr long kProviderFailure = -2147467259;
const QString kSource = QStringLiteral("terlamo-sample");
} // namespace

// A null handle means the connection was never allocated, so SQLite has no message to give.
void raiseSqlite(sqlite3 *db, const QString &what)
{
    const QString message
        = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("sin memoria");
    throw ErrorVB(kProviderFailure, what + QStringLiteral(": ") + message, kSource);
}

SqliteFile::SqliteFile(const QString &path)
    : m_path(path)
{
    const QByteArray file = path.toUtf8();
    // On failure SQLite can still return a handle, which holds the message and must be closed.
    if (sqlite3_open_v2(
            file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
        sqlite3_close(m_db);
        m_db = nullptr;
        throw ErrorVB(kProviderFailure,
            QStringLiteral("No se puede crear %1: %2").arg(path, message), kSource);
    }
    if (ado::dialect::registerFunctions(m_db) != SQLITE_OK)
        raiseSqlite(m_db, QStringLiteral("Funciones del motor"));
}

SqliteFile::~SqliteFile()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

void SqliteFile::exec(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    // The error names at most the first 200 characters of the statement, with its whitespace
    // collapsed.
    if (sqlite3_exec(m_db, text.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        raiseSqlite(m_db, sql.simplified().left(200));
}

void SqliteFile::close()
{
    // If the close fails, the throw leaves m_db set, so the destructor closes the connection again
    // with close_v2.
    if (m_db && sqlite3_close(m_db) != SQLITE_OK)
        raiseSqlite(m_db, QStringLiteral("Cierre de %1").arg(m_path));
    m_db = nullptr;
}

Insert::Insert(SqliteFile &db, const QString &sql)
    : m_db(db)
    , m_sql(sql)
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), &m_stmt, nullptr)
        != SQLITE_OK)
        raiseSqlite(db.handle(), sql);
}

Insert::~Insert()
{
    sqlite3_finalize(m_stmt);
}

void Insert::row(std::initializer_list<Value> values)
{
    int index = 1;
    for (const Value &value : values) {
        int rc = SQLITE_OK;
        if (const auto *i = std::get_if<qint64>(&value)) {
            rc = sqlite3_bind_int64(m_stmt, index, *i);
        } else if (const auto *d = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(m_stmt, index, *d);
        } else if (const auto *m = std::get_if<Money>(&value)) {
            // The nearest double to the 4-decimal amount; reading it back with 4 decimals
            // gives the amount exactly.
            rc = sqlite3_bind_double(m_stmt, index, double(m->tenThousandths) / 10000.0);
        } else if (const auto *s = std::get_if<QString>(&value)) {
            const QByteArray utf8 = s->toUtf8();
            rc = sqlite3_bind_text(
                m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_null(m_stmt, index);
        }
        if (rc != SQLITE_OK)
            raiseSqlite(m_db.handle(), m_sql);
        ++index;
    }
    // Resetting before the throw leaves the statement usable for later rows.
    if (sqlite3_step(m_stmt) != SQLITE_DONE) {
        const QString what = m_sql;
        sqlite3_reset(m_stmt);
        raiseSqlite(m_db.handle(), what);
    }
    sqlite3_reset(m_stmt);
    // Clearing the bindings means that a shorter value list on the next row leaves the remaining
    // placeholders NULL.
    sqlite3_clear_bindings(m_stmt);
}

} // namespace sample
