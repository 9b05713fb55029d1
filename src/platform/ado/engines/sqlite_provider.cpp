/*
 * Serves the embedded engine's databases, one SQLite file per database in the server's folder,
 * behind the Provider interface: statement batches are translated from the server dialect and run
 * in order, and the last batch statement that yields columns becomes the returned cursor.
 * SqliteProvider owns a shared SqliteHandle holding the connection, a lost flag, a statement
 * deadline and the set of open cursors. Every SqliteCursor keeps the handle alive and registers
 * itself in that set, so closing, dropping or switching databases can finalize every live
 * statement before the connection closes. After that, the cursors' reads throw a network failure.
 */
#include "platform/ado/engines/sqlite_provider.h"

#include "platform/ado/ado_error.h"
#include "platform/ado/dialect/sqlite_dialect.h"
#include "platform/ado/engines/column_types.h"
#include "platform/runtime/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <set>
#include <sqlite3.h>

namespace ado::detail {

namespace {
const QString kSource = QStringLiteral("SQLite");

// Uses the steady clock, so statement time-outs are not moved by changes to the wall clock.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A database of the embedded engine is one file in the server's folder: its name is one plain
// name, never a path.
bool isPlainName(const QString &name)
{
    // These two names are rejected separately because they contain no separator, yet would name a
    // directory once the suffix is added to them.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Rejects both separators and every control character (below 0x20, and DEL), so the name
    // cannot leave the folder or carry line breaks into messages.
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20
            || c.unicode() == 0x7f;
    });
}

// The connection error of a database file that cannot serve: damaged, or locked by another
// program.
ProviderError openFailure(const QString &database, const QString &why)
{
    // The top-level error and its single detail record carry the same text, so either one reports
    // the database name and the reason.
    const QString text = QStringLiteral("Cannot open database \"%1\": %2.").arg(database, why);
    return ProviderError(err::ProviderFailure, text, kSource,
        { Error(err::ProviderFailure, text, kSource, QStringLiteral("08004"),
            native::CannotOpenDatabase) });
}

// Whether the file's header and size describe a whole database (read only, nothing written):
// empty, or the header's magic text, a valid page size, whole pages, and at least as many pages
// as the header counts.
bool looksWhole(const QString &path)
{
    // openRegularFile either opens the file for reading or fails, and a failure counts as not
    // whole, so a folder or missing path is never handed to the engine.
    QFile f;
    if (!rt::openRegularFile(f, path))
        return false;
    const qint64 size = f.size();
    if (size == 0) // a new database: the engine writes its first page with the first table
        return true;
    // Only the 100-byte header is read; any shorter file is not a database, since it cannot hold a
    // header.
    const QByteArray h = f.read(100);
    if (h.size() < 100 || !h.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        return false;
    const auto byte = [&](int i) { return quint32(quint8(h[i])); };
    const auto word
        = [&](int i) { return byte(i) << 24 | byte(i + 1) << 16 | byte(i + 2) << 8 | byte(i + 3); };
    // The page size is big-endian at header bytes 16 and 17, and the file format stores 65536 as
    // 1: bytes 0x10 0x00 give 4096.
    quint32 pageSize = byte(16) << 8 | byte(17);
    if (pageSize == 1)
        pageSize = 65536;
    // The page size must be a power of two from 512 to 65536; the bit test clears the lowest set
    // bit, so for 4096 it gives 0 and for 3000 it does not.
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return false;
    if (size % pageSize != 0)
        return false;
    // The header's page count is trusted only when the change counter at offset 24 equals the
    // version-valid-for number at 92. Otherwise only whole pages are required. Example: 4096-byte
    // pages, an 8192-byte file and a trusted count of 3 need 12288 bytes, so the file is reported
    // damaged.
    const quint32 pages = word(28);
    const bool countValid = pages > 0 && word(24) == word(92);
    return !countValid || qint64(pages) * pageSize <= size;
}

} // namespace

class SqliteCursor;

// State shared by the provider and all its cursors; the shared_ptr lets it outlive whichever of
// them is destroyed first.
struct SqliteHandle
{
    sqlite3 *db = nullptr;
    // Set by drop so that later calls fail as a lost connection even though the handle object
    // still exists.
    bool lost = false;
    qint64 deadline = 0; // steady ms; 0 when no statement is bounded
    // Raw pointers, not owned: each cursor inserts itself on construction and erases itself in
    // invalidate.
    std::set<SqliteCursor *> cursors;

    static int onProgress(void *p)
    {
        auto *h = static_cast<SqliteHandle *>(p);
        // Returning nonzero makes SQLite interrupt the running statement, which then fails through
        // failWith with an interrupt code.
        return h->deadline != 0 && nowMs() > h->deadline ? 1 : 0;
    }
    void arm(int seconds)
    {
        // Zero or negative seconds mean no limit, and nothing is armed without a connection.
        if (seconds <= 0 || !db)
            return;
        deadline = nowMs() + qint64(seconds) * 1000;
        // The handler runs about every 1000 virtual-machine instructions, so the deadline is
        // checked while a long statement runs, not only between statements.
        sqlite3_progress_handler(db, 1000, &SqliteHandle::onProgress, this);
    }
    void disarm()
    {
        // Skips the SQLite call when arm never set a deadline.
        if (deadline == 0)
            return;
        deadline = 0;
        if (db)
            sqlite3_progress_handler(db, 0, nullptr, nullptr);
    }
    void closeAll();
};

// Disarms the time-out on every way out of a scope.
struct ArmGuard
{
    SqliteHandle &h;
    // Arming before the statements run and disarming in the destructor keeps a deadline from one
    // execute from firing in a later call, even when a step throws.
    ArmGuard(SqliteHandle &handle, int seconds)
        : h(handle)
    {
        h.arm(seconds);
    }
    ~ArmGuard() { h.disarm(); }
};

[[noreturn]] void failWith(sqlite3 *db, int rc, const QString &sql)
{
    // Without a connection only the code's generic text exists. With one, the connection's last
    // message and extended code describe the failure more precisely.
    const QString msg
        = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    throw sqliteFailure(code, msg, sql, kSource);
}

// Reads one stepped statement. The constructor receives the result of its first sqlite3_step, so
// the column types of untyped expressions can be taken from the first row.
class SqliteCursor : public Cursor
{
public:
    SqliteCursor(std::shared_ptr<SqliteHandle> h, sqlite3_stmt *stmt, int firstRc, QString sql)
        : m_h(std::move(h))
        , m_stmt(stmt)
        , m_firstRc(firstRc)
        , m_sql(std::move(sql))
    {
        // Registers before anything can throw; the destructor's invalidate removes the pointer
        // again.
        m_h->cursors.insert(this);
        const int n = sqlite3_column_count(stmt);
        m_columns.reserve(size_t(n));
        m_kinds.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            ReadKind kind;
            const char *decl = sqlite3_column_decltype(stmt, i);
            ColumnInfo c = columnFromDeclared(QString::fromUtf8(sqlite3_column_name(stmt, i)),
                decl ? QString::fromUtf8(decl) : QString(), &kind);
            if (const char *t = sqlite3_column_table_name(stmt, i))
                c.baseTable = QString::fromUtf8(t);
            if (const char *o = sqlite3_column_origin_name(stmt, i))
                c.baseColumn = QString::fromUtf8(o);
            // A column without a declared type gets its type from the first row's storage class,
            // or Null when there is no row. For text, the first value's bytes are also handed to
            // typeUntyped.
            if (kind == ReadKind::Untyped) {
                Storage s = Storage::Null;
                const char *text = nullptr;
                int len = 0;
                if (firstRc == SQLITE_ROW) {
                    switch (sqlite3_column_type(stmt, i)) {
                    case SQLITE_INTEGER:
                        s = Storage::Integer;
                        break;
                    case SQLITE_FLOAT:
                        s = Storage::Real;
                        break;
                    case SQLITE_BLOB:
                        s = Storage::Blob;
                        break;
                    case SQLITE_TEXT:
                        s = Storage::Text;
                        text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
                        len = sqlite3_column_bytes(stmt, i);
                        break;
                    default:
                        break;
                    }
                }
                typeUntyped(c, s, text, len);
            }
            m_columns.push_back(std::move(c));
            m_kinds.push_back(kind);
        }
        // A first step that gave no row (done or failed) means next never steps again.
        m_done = firstRc != SQLITE_ROW;
    }

    ~SqliteCursor() override { invalidate(); }

    // Finalizes the statement and leaves the handle. It can run twice (from closeAll, then the
    // destructor) because both members are cleared after use.
    void invalidate()
    {
        if (m_stmt) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
        if (m_h) {
            m_h->cursors.erase(this);
            m_h.reset();
        }
    }

    bool next() override
    {
        // The first row was already stepped in the constructor, so the first call only reports it.
        if (m_first) {
            m_first = false;
            return m_firstRc == SQLITE_ROW;
        }
        // A cursor invalidated by close, drop or a database switch reports a lost connection on
        // any later step.
        if (!m_stmt)
            throw networkFailure(kSource);
        if (m_done)
            return false;
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        // After any non-row result the statement is not stepped again, so a later call returns
        // false instead of stepping a finished or failed statement.
        m_done = true;
        if (rc == SQLITE_DONE)
            return false;
        failWith(sqlite3_db_handle(m_stmt), rc, m_sql);
    }

    rt::Variant value(int i) override
    {
        if (!m_stmt)
            throw networkFailure(kSource);
        sqlite3_stmt *s = m_stmt;
        const int t = sqlite3_column_type(s, i);
        // NULL is tested before the column's read kind, so every kind returns Null for a NULL
        // value.
        if (t == SQLITE_NULL)
            return rt::Variant::null();
        switch (m_kinds[size_t(i)]) {
        case ReadKind::Text:
            return text(i);
        // Pads text to the column's padTo width. Example: "abc" with width 5 gives "abc  ". Text
        // longer than the width keeps its length, since the buffer holds max(n, width) characters.
        case ReadKind::PaddedText: {
            const char *p = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
            const int n = sqlite3_column_bytes(s, i);
            const int width = m_columns[size_t(i)].padTo;
            // ASCII (the usual code) straight into the padded text; else decoded.
            QString v(qMax(n, width), Qt::Uninitialized);
            QChar *d = v.data();
            int k = 0;
            for (; k < n; ++k) {
                const unsigned char c = static_cast<unsigned char>(p[k]);
                if (c >= 0x80)
                    break;
                d[k] = QLatin1Char(char(c));
            }
            // A byte of 0x80 or above means multi-byte UTF-8, so the copied ASCII prefix is
            // discarded and the whole value is decoded and padded instead.
            if (k < n) {
                v = QString::fromUtf8(p, n);
                padText(v, width);
                return v;
            }
            for (; k < width; ++k)
                d[k] = QLatin1Char(' ');
            return v;
        }
        case ReadKind::Int32: {
            const sqlite3_int64 v = sqlite3_column_int64(s, i);
            // A stored value outside the declared width widens rather than wraps: 3000000000 in an
            // Int32 column comes back as a 64-bit integer.
            if (v >= INT32_MIN && v <= INT32_MAX)
                return rt::Variant(int(v));
            return rt::Variant((long long)v);
        }
        case ReadKind::Int16: {
            const sqlite3_int64 v = sqlite3_column_int64(s, i);
            if (v >= INT16_MIN && v <= INT16_MAX)
                return rt::Variant(std::int16_t(v));
            return rt::Variant((long long)v);
        }
        case ReadKind::Byte: {
            const sqlite3_int64 v = sqlite3_column_int64(s, i);
            if (v >= 0 && v <= 255)
                return rt::Variant(std::uint8_t(v));
            return rt::Variant((long long)v);
        }
        case ReadKind::Int64:
            return rt::Variant((long long)sqlite3_column_int64(s, i));
        case ReadKind::Bool:
            return rt::Variant(sqlite3_column_int64(s, i) != 0);
        case ReadKind::Currency:
            // An integer is taken as a Currency only inside the range tested here, and text only
            // if it parses in the invariant format. Anything else, including values that fail
            // those tests, goes through the column's double value.
            if (t == SQLITE_INTEGER) {
                const sqlite3_int64 v = sqlite3_column_int64(s, i);
                if (v > -922337203685477LL && v < 922337203685477LL)
                    return rt::Variant(rt::Currency(std::int64_t(v)));
            } else if (t == SQLITE_TEXT) {
                if (auto c = rt::Currency::parseInvariant(text(i).trimmed()))
                    return rt::Variant(*c);
            }
            return currencyFromDouble(sqlite3_column_double(s, i));
        case ReadKind::Decimal:
            if (t == SQLITE_INTEGER)
                return rt::Variant(
                    rt::Variant::DecimalTag {}, QString::number(sqlite3_column_int64(s, i)));
            if (t == SQLITE_TEXT) {
                // Text that is not a valid decimal comes back as the text itself instead of
                // raising an error.
                try {
                    return rt::Variant::decimal(text(i));
                } catch (const ErrorVB &) {
                    return text(i);
                }
            }
            // Floating values are rounded through the column's numeric scale.
            return decimalFromDouble(
                sqlite3_column_double(s, i), m_columns[size_t(i)].numericScale);
        case ReadKind::Double:
            return rt::Variant(sqlite3_column_double(s, i));
        case ReadKind::Single:
            return rt::Variant(float(sqlite3_column_double(s, i)));
        case ReadKind::DateTime:
            // Text dates are parsed in the stored date format, and unparsable text is returned
            // unchanged. Numbers are read directly as an OLE date serial.
            if (t == SQLITE_TEXT) {
                const char *p = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
                const int n = sqlite3_column_bytes(s, i);
                double serial = 0;
                if (parseStoredDate(p, n, &serial))
                    return rt::Variant(rt::OleDate(serial));
                return QString::fromUtf8(p, n);
            }
            return rt::Variant(rt::OleDate(sqlite3_column_double(s, i)));
        case ReadKind::Binary:
            return blob(i);
        case ReadKind::Untyped:
            switch (t) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 v = sqlite3_column_int64(s, i);
                if (v >= INT32_MIN && v <= INT32_MAX)
                    return rt::Variant(int(v));
                return rt::Variant((long long)v);
            }
            case SQLITE_FLOAT:
                return rt::Variant(sqlite3_column_double(s, i));
            case SQLITE_BLOB:
                return blob(i);
            default:
                // Untyped text in a column typed as a timestamp is tried as a stored date first;
                // other text, or text that fails to parse, stays text.
                if (m_columns[size_t(i)].type == adDBTimeStamp) {
                    const char *p = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
                    double serial = 0;
                    if (parseStoredDate(p, sqlite3_column_bytes(s, i), &serial))
                        return rt::Variant(rt::OleDate(serial));
                }
                return text(i);
            }
        }
        return text(i);
    }

private:
    QString text(int i) const
    {
        const char *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
        return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i));
    }
    rt::Variant blob(int i) const
    {
        const void *p = sqlite3_column_blob(m_stmt, i);
        return rt::Variant(
            QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(m_stmt, i)));
    }

    std::shared_ptr<SqliteHandle> m_h;
    sqlite3_stmt *m_stmt;
    int m_firstRc;
    bool m_first = true;
    bool m_done = false;
    QString m_sql;
    std::vector<ReadKind> m_kinds;
};

// Works on a copy because each invalidate erases its cursor from the set being iterated.
void SqliteHandle::closeAll()
{
    const std::set<SqliteCursor *> open = cursors;
    for (SqliteCursor *c : open)
        c->invalidate();
    if (db) {
        // Every registered cursor's statement has been finalized by this point; the handle keeps
        // no other statements open.
        sqlite3_close_v2(db);
        db = nullptr;
    }
}

namespace {

void bindAll(
    sqlite3 *db, sqlite3_stmt *stmt, const std::vector<BoundValue> &values, const QString &sql)
{
    // SQLite parameter indexes are 1-based and follow the order of values.
    int idx = 1;
    for (const BoundValue &b : values) {
        const rt::Variant &v = b.value;
        int rc = SQLITE_OK;
        switch (v.type()) {
        case rt::VarType::Empty:
        case rt::VarType::Null:
            rc = sqlite3_bind_null(stmt, idx);
            break;
        case rt::VarType::Boolean:
            rc = sqlite3_bind_int(stmt, idx, v.toBool() ? 1 : 0);
            break;
        case rt::VarType::Integer:
        case rt::VarType::Long:
        case rt::VarType::Byte:
        case rt::VarType::LongLong:
            rc = sqlite3_bind_int64(stmt, idx, v.toLongLong());
            break;
        case rt::VarType::Single:
        case rt::VarType::Double:
        case rt::VarType::Currency:
        case rt::VarType::Decimal:
            // Single, Double, Currency and Decimal are all bound as a double.
            rc = sqlite3_bind_double(stmt, idx, v.toDouble());
            break;
        case rt::VarType::Date: {
            // Dates are stored as text in the same format that parseStoredDate reads back.
            const QByteArray t = formatStoredDate(v.toDate().serial()).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the local byte array may be freed
            // right after binding.
            rc = sqlite3_bind_text(stmt, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        case rt::VarType::Bytes: {
            const QByteArray bytes = v.toBytes();
            rc = sqlite3_bind_blob(
                stmt, idx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        // Every other type is bound as its UTF-8 string form.
        default: {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK)
            failWith(db, rc, sql);
        ++idx;
    }
}

sqlite3_stmt *prepare(
    sqlite3 *db, const QString &sql, const char **tail = nullptr, const QByteArray *utf8 = nullptr)
{
    sqlite3_stmt *stmt = nullptr;
    // A caller that already has the UTF-8 bytes passes them in; otherwise the text is encoded here
    // and kept alive for the call.
    const QByteArray own = utf8 ? QByteArray() : sql.toUtf8();
    const QByteArray &text = utf8 ? *utf8 : own;
    const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, tail);
    if (rc != SQLITE_OK) {
        // sqlite3_finalize accepts a null statement, so it can be called whatever prepare left in
        // stmt.
        sqlite3_finalize(stmt);
        failWith(db, rc, sql);
    }
    return stmt;
}

} // namespace

SqliteProvider::SqliteProvider(const QString &folder, const QString &database)
    : m_h(std::make_shared<SqliteHandle>())
    , m_folder(folder)
{
    openFile(database);
}

SqliteProvider::~SqliteProvider()
{
    m_h->closeAll();
}

QString SqliteProvider::errorSource() const
{
    return kSource;
}

// A blank name opens a private in-memory database. Any other name must be a plain name whose file,
// the name plus ".sqlite", already exists in the folder.
void SqliteProvider::openFile(const QString &database)
{
    QString path;
    if (database.trimmed().isEmpty()) {
        path = QStringLiteral(":memory:");
    } else {
        const QString name = database.trimmed() + QStringLiteral(".sqlite");
        path = m_folder + QLatin1Char('/') + name;
        // When the exact spelling is missing, any file in the folder matching case-insensitively
        // is used; with several matches, the last one listed wins.
        if (!QFileInfo::exists(path)) {
            // Database names do not depend on case.
            const QStringList entries = QDir(m_folder).entryList(QDir::Files);
            for (const QString &e : entries)
                if (e.compare(name, Qt::CaseInsensitive) == 0)
                    path = m_folder + QLatin1Char('/') + e;
        }
        // A name that is not plain fails the same way as a missing file.
        if (!isPlainName(database.trimmed()) || !QFileInfo::exists(path))
            throw sqliteFailure(SQLITE_CANTOPEN, QString(), database.trimmed(), kSource);
        if (!looksWhole(path))
            throw openFailure(
                database.trimmed(), QStringLiteral("the file is damaged or is not a database"));
    }
    sqlite3 *db = nullptr;
    // No create flag is passed, so a named file must already exist.
    const int rc = sqlite3_open_v2(
        path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw sqliteFailure(SQLITE_CANTOPEN, QString(), database.trimmed(), kSource);
    }
    sqlite3_extended_result_codes(db, 1);
    // Waits up to five seconds on a lock held by another connection before failing as busy.
    sqlite3_busy_timeout(db, 5000);
    ado::dialect::registerFunctions(db);
    sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    // Reading the schema finds a damaged file, or one that another program holds locked.
    const int check
        = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (check != SQLITE_OK) {
        sqlite3_close_v2(db);
        // The low byte of the extended code is the primary code, so every busy or locked variant
        // reports a lock.
        const int primary = check & 0xff;
        throw openFailure(database.trimmed(),
            primary == SQLITE_BUSY || primary == SQLITE_LOCKED
                ? QStringLiteral("another program holds it locked")
                : QStringLiteral("the file is damaged or is not a database"));
    }

    // The new connection replaces the old one only after every check has passed, so a failed
    // switch leaves the current database open.
    m_h->closeAll();
    m_h->db = db;
    m_h->lost = false;
    m_database = database.trimmed();
    // Nested-begin counting belongs to the previous connection's transaction.
    m_nesting = 0;
}

void SqliteProvider::close()
{
    m_h->closeAll();
}

// Unlike close, marks the connection lost, so ensureAlive reports a network failure instead of a
// missing connection.
void SqliteProvider::drop()
{
    m_h->closeAll();
    m_h->lost = true;
}

void SqliteProvider::ensureAlive() const
{
    if (m_h->lost || !m_h->db)
        throw networkFailure(kSource);
}

void SqliteProvider::runPlain(const char *sql)
{
    ensureAlive();
    char *msg = nullptr;
    // The returned message is freed and not used, because failWith reads the same message from the
    // connection.
    const int rc = sqlite3_exec(m_h->db, sql, nullptr, nullptr, &msg);
    sqlite3_free(msg);
    if (rc != SQLITE_OK)
        failWith(m_h->db, rc, QString::fromLatin1(sql));
}

std::unique_ptr<Cursor> SqliteProvider::execute(
    const QString &text, long &affected, int timeoutSeconds)
{
    ensureAlive();
    dialect::Batch batch;
    try {
        batch = dialect::translate(text);
    } catch (const ErrorVB &e) {
        // Translation errors become provider errors with the syntax-error SQLSTATE 42000.
        throw ProviderError(e.number, e.description, kSource,
            { Error(
                e.number, e.description, kSource, QStringLiteral("42000"), native::SyntaxError) });
    }
    sqlite3 *db = m_h->db;
    ArmGuard guard(*m_h, timeoutSeconds);
    // -1 means no counted statement ran. The first insert, update or delete turns it into a count,
    // even a count of 0.
    affected = -1;
    std::unique_ptr<Cursor> last;

    for (const dialect::Step &step : batch.steps) {
        switch (step.kind) {
        case dialect::Step::Kind::NoOp:
            // A noCount of -1 leaves the setting unchanged; 0 or 1 sets it off or on.
            if (step.noCount >= 0)
                m_noCount = step.noCount == 1;
            continue;
        case dialect::Step::Kind::BeginTransaction:
            // A BEGIN inside an open transaction is only counted. Example: BEGIN, BEGIN, COMMIT
            // drops the count from 1 to 0 and the transaction stays open until the next COMMIT.
            if (!sqlite3_get_autocommit(db))
                ++m_nesting;
            else
                runPlain("BEGIN");
            continue;
        case dialect::Step::Kind::Commit:
            if (m_nesting > 0) {
                --m_nesting;
            } else if (sqlite3_get_autocommit(db)) {
                const QString t = QStringLiteral(
                    "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.");
                throw ProviderError(err::ProviderFailure, t, kSource,
                    { Error(err::ProviderFailure, t, kSource, QStringLiteral("25000"), 3902) });
            } else {
                runPlain("COMMIT");
            }
            continue;
        case dialect::Step::Kind::Rollback:
            if (sqlite3_get_autocommit(db)) {
                const QString t = QStringLiteral(
                    "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.");
                throw ProviderError(err::ProviderFailure, t, kSource,
                    { Error(err::ProviderFailure, t, kSource, QStringLiteral("25000"), 3903) });
            }
            // A rollback undoes the whole transaction whatever the nesting depth, so the count
            // starts again from zero.
            m_nesting = 0;
            runPlain("ROLLBACK");
            continue;
        case dialect::Step::Kind::Sql:
            break;
        }

        if (!step.conditionSql.isEmpty()) {
            sqlite3_stmt *c = prepare(db, step.conditionSql);
            const int rc = sqlite3_step(c);
            sqlite3_finalize(c);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                failWith(db, rc, step.conditionSql);
            const bool exists = rc == SQLITE_ROW;
            // The statement runs only when the row's presence differs from negateCondition: with
            // negation off and no row returned, the step is skipped.
            if (exists == step.negateCondition)
                continue;
        }

        const QByteArray utf8 = step.sql.toUtf8();
        const char *start = utf8.constData();
        const char *end = start + utf8.size();
        // A step may hold several statements; each prepare consumes one and sets tail to the rest.
        while (start < end) {
            sqlite3_stmt *stmt = nullptr;
            const char *tail = nullptr;
            const int prc = sqlite3_prepare_v2(db, start, int(end - start), &stmt, &tail);
            if (prc != SQLITE_OK) {
                sqlite3_finalize(stmt);
                failWith(db, prc, step.sql);
            }
            start = tail;
            if (!stmt) // blank or comment
                continue;
            const sqlite3_int64 before = sqlite3_total_changes64(db);
            const int rc = sqlite3_step(stmt);
            // A statement that returns columns becomes the result even with no rows. A later one
            // replaces it, so only the last result set is returned, and its statement is not
            // finalized here.
            if (rc == SQLITE_ROW || (rc == SQLITE_DONE && sqlite3_column_count(stmt) > 0)) {
                last = std::make_unique<SqliteCursor>(m_h, stmt, rc, step.sql);
                continue;
            }
            if (rc != SQLITE_DONE) {
                sqlite3_finalize(stmt);
                failWith(db, rc, step.sql);
            }
            // Only writing statements are counted. The difference in total changes counts every
            // row this statement changed.
            if (!m_noCount && !sqlite3_stmt_readonly(stmt)) {
                const sqlite3_int64 changed = sqlite3_total_changes64(db) - before;
                const char *sqlText = sqlite3_sql(stmt);
                // The first six characters of the statement's trimmed text pick the kinds that
                // report rows: "REPLAC" matches REPLACE, and "WITH" matches a statement that opens
                // with common table expressions.
                QByteArray head = QByteArray(sqlText).trimmed().left(6).toUpper();
                if (head == "INSERT" || head == "UPDATE" || head == "DELETE"
                    || head.startsWith("WITH") || head.startsWith("REPLAC"))
                    affected = (affected < 0 ? 0 : affected) + long(changed);
            }
            sqlite3_finalize(stmt);
        }
    }
    return last;
}

// Returns the statement after its first step, owned by the caller. On any failure the statement is
// finalized before the throw.
sqlite3_stmt *SqliteProvider::stepBound(
    const QString &sql, const std::vector<BoundValue> &values, int *rc)
{
    ensureAlive();
    sqlite3 *db = m_h->db;
    sqlite3_stmt *stmt = prepare(db, sql);
    try {
        bindAll(db, stmt, values, sql);
    } catch (...) {
        sqlite3_finalize(stmt);
        throw;
    }
    *rc = sqlite3_step(stmt);
    if (*rc != SQLITE_DONE && *rc != SQLITE_ROW) {
        sqlite3_finalize(stmt);
        failWith(db, *rc, sql);
    }
    return stmt;
}

long SqliteProvider::executeBound(const QString &sql, const std::vector<BoundValue> &values)
{
    int rc = 0;
    sqlite3_finalize(stepBound(sql, values, &rc));
    // sqlite3_changes counts the rows changed by the most recent insert, update or delete on this
    // connection.
    return long(sqlite3_changes(m_h->db));
}

std::unique_ptr<Cursor> SqliteProvider::queryBound(
    const QString &sql, const std::vector<BoundValue> &values)
{
    int rc = 0;
    sqlite3_stmt *stmt = stepBound(sql, values, &rc);
    // The cursor takes ownership of the stepped statement and finalizes it.
    return std::make_unique<SqliteCursor>(m_h, stmt, rc, sql);
}

void SqliteProvider::switchTransaction(bool open, const char *sql)
{
    ensureAlive();
    // Autocommit is on exactly when no transaction is open.
    if (bool(sqlite3_get_autocommit(m_h->db)) != open) {
        const long number = open ? err::TransactionExists : err::NoTransaction;
        const QString t = describe(number);
        throw ProviderError(number, t, kSource, { Error(number, t, kSource, QString(), 0) });
    }
    runPlain(sql);
    // Nested begins counted by execute are cleared, since this call starts or ends the real
    // transaction.
    m_nesting = 0;
}

void SqliteProvider::beginTrans()
{
    switchTransaction(true, "BEGIN");
}

void SqliteProvider::commitTrans()
{
    switchTransaction(false, "COMMIT");
}

void SqliteProvider::rollbackTrans()
{
    switchTransaction(false, "ROLLBACK");
}

bool SqliteProvider::inTransaction()
{
    return m_h->db && !m_h->lost && !sqlite3_get_autocommit(m_h->db);
}

void SqliteProvider::setDefaultDatabase(const QString &name)
{
    ensureAlive();
    // Naming the current database again, in any case, keeps the connection and its cursors.
    if (name.trimmed().compare(m_database, Qt::CaseInsensitive) == 0)
        return;
    openFile(name);
}

QList<TableRow> SqliteProvider::tables()
{
    ensureAlive();
    QList<TableRow> out;
    sqlite3_stmt *stmt = prepare(m_h->db,
        QStringLiteral("SELECT name, type FROM sqlite_master WHERE type IN "
                       "('table','view') ORDER BY name COLLATE NOCASE"));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        TableRow r;
        r.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        const QByteArray type(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
        // Names starting with "sqlite_" are the engine's own tables and are reported as system
        // tables.
        if (r.name.startsWith(QLatin1String("sqlite_")))
            r.type = QStringLiteral("SYSTEM TABLE");
        else
            r.type = type == "view" ? QStringLiteral("VIEW") : QStringLiteral("TABLE");
        out << r;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        failWith(m_h->db, rc, QString());
    return out;
}

QList<ColumnRow> SqliteProvider::columnsOf(const QString &table)
{
    ensureAlive();
    QList<ColumnRow> out;
    QStringList names;
    // An empty table name lists the columns of every table and view, in the order that tables()
    // returns them.
    if (table.isEmpty()) {
        for (const TableRow &t : tables())
            names << t.name;
    } else {
        names << table;
    }
    for (const QString &name : names) {
        sqlite3_stmt *stmt = prepare(m_h->db,
            QStringLiteral("SELECT cid, name, type, \"notnull\", dflt_value FROM "
                           "pragma_table_info(?1)"));
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(stmt, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        // The table's own spelling of its name.
        QString spelled = name;
        {
            sqlite3_stmt *q = prepare(m_h->db,
                QStringLiteral("SELECT name FROM sqlite_master "
                               "WHERE name = ?1 COLLATE NOCASE"));
            sqlite3_bind_text(q, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(q) == SQLITE_ROW)
                spelled
                    = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, 0)));
            sqlite3_finalize(q);
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            ColumnRow r;
            r.table = spelled;
            // cid counts from 0, and ordinals count from 1.
            r.ordinal = sqlite3_column_int(stmt, 0) + 1;
            r.name
                = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
            const QString decl
                = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2)));
            r.info = columnFromDeclared(r.name, decl, nullptr);
            r.nullable = sqlite3_column_int(stmt, 3) == 0;
            r.hasDefault = sqlite3_column_type(stmt, 4) != SQLITE_NULL;
            if (r.hasDefault)
                r.defaultText = QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(stmt, 4)));
            out << r;
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            failWith(m_h->db, rc, QString());
    }
    return out;
}

QStringList SqliteProvider::primaryKey(const QString &table)
{
    ensureAlive();
    QStringList out;
    sqlite3_stmt *stmt = prepare(
        m_h->db, QStringLiteral("SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk"));
    const QByteArray n = table.toUtf8();
    sqlite3_bind_text(stmt, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return out;
}

} // namespace ado::detail
