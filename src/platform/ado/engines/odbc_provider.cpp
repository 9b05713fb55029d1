/*
 * Connects to a data source through the ODBC driver manager and serves it as a provider, reading
 * each result into an in-memory cursor with server-style column types and error records.
 * OdbcProvider owns one OdbcState, which holds the environment and connection handles, transaction
 * flags, warnings, a time-out watchdog thread and a cache of SQLite declared types. Each statement
 * runs on a fresh Stmt handle: describeColumn types its columns, readValue reads them row by row,
 * and OdbcState::failure turns driver diagnostics into ProviderError records. SQLite batches are
 * translated into steps by the dialect layer, with BEGIN/COMMIT nesting tracked here; a server
 * gets the text unchanged and uses ODBC autocommit for transactions. After drop or close,
 * ensureAlive makes later calls fail as a lost connection.
 */
#include "platform/ado/engines/odbc_provider.h"

#include "platform/ado/dialect/sqlite_dialect.h"
#include "platform/ado/engines/column_types.h"

#include <QFileInfo>
#include <QHash>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace ado::detail {

namespace {

// The wide helpers copy QChar code units straight into SQLWCHAR, so the two must have the same
// width.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC wide characters are UTF-16");

// Returns a null-terminated copy for SQL_NTS arguments; the extra zeroed slot is the terminator,
// so an empty text gives a single zero.
std::vector<SQLWCHAR> wide(const QString &s)
{
    std::vector<SQLWCHAR> out(size_t(s.size()) + 1, 0);
    for (qsizetype i = 0; i < s.size(); ++i)
        out[size_t(i)] = SQLWCHAR(s[i].unicode());
    return out;
}

// n counts characters, not bytes; callers that get byte lengths from the driver halve them first.
QString fromWide(const SQLWCHAR *p, qsizetype n)
{
    return QString(reinterpret_cast<const QChar *>(p), n);
}

// SQL_SUCCESS_WITH_INFO counts as success; callers that want its warnings read them separately.
bool ok(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// One diagnostic record of a handle: the five-character SQLSTATE, the driver's native number and
// the message text.
struct Diag
{
    QString state;
    long native = 0;
    QString message;
};

// Collects the records numbered from 1 until SQLGetDiagRecW stops succeeding (normally SQL_NO_DATA
// after the last one); a null handle gives an empty list.
QList<Diag> diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    QList<Diag> out;
    if (!handle)
        return out;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[8] = {};
        SQLINTEGER native = 0;
        SQLWCHAR msg[2048] = {};
        SQLSMALLINT len = 0;
        const SQLRETURN rc = SQLGetDiagRecW(
            type, handle, i, state, &native, msg, SQLSMALLINT(sizeof msg / sizeof msg[0]), &len);
        if (!ok(rc))
            break;
        Diag d;
        // The SQLSTATE is always five characters; the buffer also has room for its terminator.
        d.state = fromWide(state, 5);
        d.native = native;
        // len is the message's full length, which can exceed what fit; clamping it to the buffer
        // less its terminator keeps fromWide inside msg.
        d.message = fromWide(msg, qMin<qsizetype>(len, 2047));
        out << d;
    }
    return out;
}

// "[unixODBC][FreeTDS][SQL Server]text" -> "text".
QString stripPrefixes(QString m)
{
    // Each leading bracketed tag is removed in turn; a '[' with no ']' ends the loop and leaves
    // the rest as it is.
    while (m.startsWith(QLatin1Char('['))) {
        const qsizetype close = m.indexOf(QLatin1Char(']'));
        if (close < 0)
            break;
        m = m.mid(close + 1);
    }
    return m.trimmed();
}

// An ODBC handle of one type, freed when it goes.
class Handle
{
public:
    // Only records the handle type; nothing is allocated until allocate is called.
    explicit Handle(SQLSMALLINT type)
        : m_type(type)
    {
    }
    // Copying is deleted so that exactly one object frees a given handle.
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { reset(); }

    // Allocates the handle under `parent`; false when the driver manager refuses.
    bool allocate(SQLHANDLE parent)
    {
        // Frees any handle held before, so allocate can be called again on the same object.
        reset();
        if (ok(SQLAllocHandle(m_type, parent, &m_h)))
            return true;
        // Cleared on failure so that reset never frees a value the driver manager did not hand
        // out.
        m_h = nullptr;
        return false;
    }
    // Can be called repeatedly: a null handle is skipped, so close followed by the destructor
    // frees each handle once.
    void reset()
    {
        if (m_h)
            SQLFreeHandle(m_type, m_h);
        m_h = nullptr;
    }
    operator SQLHANDLE() const { return m_h; }

private:
    SQLSMALLINT m_type;
    SQLHANDLE m_h = nullptr;
};

} // namespace

// Connection-wide state shared by OdbcProvider and the free helpers: handles, transaction flags,
// warnings, the watchdog and the declared-type cache; failure() maps diagnostics to provider
// errors for both backends.
struct OdbcState
{
    // Members end in reverse order: the connection is disconnected and freed before the
    // environment.
    Handle env { SQL_HANDLE_ENV };
    Handle dbc { SQL_HANDLE_DBC };
    // Set only after a successful SQLDriverConnectW; disconnect checks it so SQLDisconnect is
    // never called on an unconnected handle.
    bool connected = false;
    // Set by drop; together with connected it makes ensureAlive reject calls.
    bool lost = false;
    // True when the connected DBMS reports itself as SQLite; it selects the dialect translation,
    // the error mapping and the catalog queries.
    bool sqlite = false;
    bool readOnly = false;
    // inTxn says a transaction is open; nesting counts extra BEGIN TRANSACTION steps in SQLite
    // batches, each needing a COMMIT before the real one is issued.
    bool inTxn = false;
    int nesting = 0;
    bool noCount = false; // SQLite driver after SET NOCOUNT ON: counts withheld, as a server does
    QString database;
    QString source;
    // Informational records from SQL_SUCCESS_WITH_INFO results; execute clears them at its start
    // and takeWarnings hands them out.
    QList<Error> warnings;

    // Each diagnostic becomes an Error with number 0, the stripped message, its SQLSTATE and
    // native number.
    void addWarnings(SQLHSTMT h)
    {
        for (const Diag &d : diagnostics(SQL_HANDLE_STMT, h))
            warnings << Error(0, stripPrefixes(d.message), source, d.state, d.native);
    }

    // The watchdog thread is joined first because it may call SQLCancel on a statement, and
    // destroying a std::thread that is still joinable ends the program.
    ~OdbcState()
    {
        stopWatchdog();
        disconnect();
    }

    // Only disconnects; the handles themselves are freed by Handle's destructor or by close.
    void disconnect()
    {
        if (connected)
            SQLDisconnect(dbc);
        connected = false;
    }

    // Watchdog that cancels a statement past its time-out.
    std::mutex mutex;
    std::condition_variable cv;
    // The statement being timed; null means the watchdog sleeps until arm wakes it.
    SQLHSTMT watched = nullptr;
    std::chrono::steady_clock::time_point deadline;
    // Set by the watchdog when it cancels; arm resets it and disarm reads it, both under the
    // mutex.
    bool timedOut = false;
    // Tells the thread to leave its loop; only stopWatchdog sets it.
    bool stopping = false;
    std::thread watchdog;

    // The thread holds the mutex except while waiting. With nothing watched it waits for a notify;
    // otherwise it waits until the deadline and, if that deadline has passed with a statement
    // still watched, flags the time-out and cancels. A notify from arm or disarm makes it loop and
    // read watched and deadline again.
    void startWatchdog()
    {
        watchdog = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex);
            while (!stopping) {
                if (!watched) {
                    cv.wait(lock);
                    continue;
                }
                // The wait can wake spuriously or on a notify, so watched and the clock are
                // checked again; this keeps it from cancelling a statement that was disarmed or
                // re-armed with a later deadline.
                if (cv.wait_until(lock, deadline) == std::cv_status::timeout && watched
                    && std::chrono::steady_clock::now() >= deadline) {
                    timedOut = true;
                    SQLCancel(watched);
                    // Clearing watched sends the thread back to waiting until the next arm.
                    watched = nullptr;
                }
            }
        });
    }
    // stopping is set under the lock before notifying, so the thread sees it whether it is waiting
    // or about to wait; join is skipped when no thread was started, as in a failed constructor or
    // a temporary OdbcState.
    void stopWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        cv.notify_all();
        if (watchdog.joinable())
            watchdog.join();
    }
    // Always clears timedOut so an earlier cancel is not reported again; zero or negative seconds
    // leave the statement unwatched. Example: seconds = 30 sets the deadline to now + 30 s and
    // wakes the thread to wait on it.
    void arm(SQLHSTMT stmt, int seconds)
    {
        std::lock_guard<std::mutex> lock(mutex);
        timedOut = false;
        if (seconds <= 0)
            return;
        watched = stmt;
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        cv.notify_all();
    }
    // Stops watching and reports whether the watchdog cancelled the statement since arm; runOne
    // calls it right after execution, before any exit, so the watchdog never keeps a handle that
    // is about to be freed.
    bool disarm()
    {
        std::lock_guard<std::mutex> lock(mutex);
        watched = nullptr;
        cv.notify_all();
        return timedOut;
    }

    // Declared types of SQLite tables, by table and column (lower case).
    QHash<QString, QHash<QString, QString>> declaredTypes;
    QString declaredType(const QString &table, const QString &column);

    // Each public operation that talks to the driver starts here, so after drop or close they fail
    // as a lost connection.
    void ensureAlive() const
    {
        if (lost || !connected)
            throw networkFailure(source);
    }

    // A transaction call made in the wrong state (one already open, or none).
    ProviderError stateError(long number) const
    {
        // The record carries the described text of the number, with no SQLSTATE and native number
        // 0.
        const QString t = describe(number);
        return ProviderError(number, t, source, { Error(number, t, source, QString(), 0) });
    }

    // Runs a statement that returns nothing, on a statement handle of its own.
    void runPlain(const QString &sql);

    // Maps diagnostics to one ProviderError. No records gives a generic provider failure with
    // HY000. For SQLite only the first record counts: connection states (class 08) become the
    // lost-connection failure, cancels become the time-out failure, and the rest go to
    // sqliteFailure with the engine's native code. For a server every record is kept.
    ProviderError failure(const QList<Diag> &diags, const QString &statement) const
    {
        if (diags.isEmpty()) {
            const QString t = QStringLiteral("Error no especificado");
            return ProviderError(err::ProviderFailure, t, source,
                { Error(err::ProviderFailure, t, source, QStringLiteral("HY000"), 0) });
        }
        if (sqlite) {
            // The SQLite driver: the engine's message and result code.
            const Diag &d = diags.first();
            QString m = stripPrefixes(d.message);
            // Drops a trailing " (…)" suffix so only the engine's text remains; the code itself
            // comes from the native number. open > 0 keeps a message that starts with the
            // parenthesis.
            if (m.endsWith(QLatin1Char(')'))) { // "... (19)"
                const qsizetype open = m.lastIndexOf(QLatin1String(" ("));
                if (open > 0)
                    m = m.left(open);
            }
            if (d.state.startsWith(QLatin1String("08")))
                return networkFailure(source);
            // HY008 is the ODBC operation-cancelled state, the one SQLCancel from the watchdog
            // leads to; a message mentioning an interrupt is treated the same.
            if (d.state == QLatin1String("HY008") || d.message.contains(QLatin1String("interrupt")))
                return timeoutFailure(source);
            return sqliteFailure(int(d.native), m, statement, source);
        }
        QList<Error> records;
        long number = err::ProviderFailure;
        // The checks run in order, so a record matching several rules takes the first: integrity,
        // missing object, truncation, syntax or access (class 42 or 37000), then time-out;
        // anything else stays a provider failure.
        for (qsizetype i = 0; i < diags.size(); ++i) {
            const Diag &d = diags[i];
            long n = err::ProviderFailure;
            if (d.state.startsWith(QLatin1String("23")) || d.native == 2627 || d.native == 2601
                || d.native == 547 || d.native == 515)
                n = err::IntegrityViolation;
            else if (d.native == 208 || d.state == QLatin1String("42S02"))
                n = err::ObjectNotFound;
            else if (d.native == 8152 || d.state == QLatin1String("22001"))
                n = err::Truncation;
            else if (d.state.startsWith(QLatin1String("42")) || d.state == QLatin1String("37000"))
                n = err::CommandTextError;
            else if (d.state == QLatin1String("HYT00") || d.state == QLatin1String("HYT01")
                || d.state == QLatin1String("HY008"))
                n = err::Timeout;
            // Only the first record picks the error number; every record, later ones included, is
            // stored with that number plus its own SQLSTATE, native number and text.
            if (i == 0)
                number = n;
            records << Error(number, stripPrefixes(d.message), source, d.state, d.native);
        }
        // The error's description is the first record's message.
        return ProviderError(number, records.first().Description(), source, records);
    }
};

namespace {

// A statement handle on the connection, freed when the Stmt goes out of scope; failure to allocate
// throws with the connection's diagnostics.
struct Stmt
{
    Handle h { SQL_HANDLE_STMT };
    explicit Stmt(OdbcState &s)
    {
        if (!h.allocate(s.dbc))
            throw s.failure(diagnostics(SQL_HANDLE_DBC, s.dbc), QString());
    }
};

// Declared here because declaredType, defined before it, reads its results with it.
QString readText(SQLHSTMT h, SQLUSMALLINT col, bool *isNull);

} // namespace

// Allocates a statement, runs sql and throws the mapped failure on error; any rows or counts are
// ignored and the handle is freed on return.
void OdbcState::runPlain(const QString &sql)
{
    Stmt s(*this);
    std::vector<SQLWCHAR> w = wide(sql);
    if (!ok(SQLExecDirectW(s.h, w.data(), SQL_NTS)))
        throw failure(diagnostics(SQL_HANDLE_STMT, s.h), sql);
}

QString OdbcState::declaredType(const QString &table, const QString &column)
{
    const QString key = table.toLower();
    auto it = declaredTypes.find(key);
    if (it == declaredTypes.end()) {
        QHash<QString, QString> cols;
        Stmt st(*this);
        QString t = table;
        // Doubling the quotes keeps the name a single SQL string literal: a'b becomes 'a''b'.
        t.replace(QLatin1Char('\''), QLatin1String("''"));
        std::vector<SQLWCHAR> q
            = wide(QStringLiteral("SELECT name, type FROM pragma_table_info('%1')").arg(t));
        if (ok(SQLExecDirectW(st.h, q.data(), SQL_NTS))) {
            while (ok(SQLFetch(st.h))) {
                bool isNull = false;
                const QString name = readText(st.h, 1, &isNull);
                // Column names are keyed in lower case to match the lowered lookup below.
                cols.insert(name.toLower(), readText(st.h, 2, &isNull));
            }
        }
        it = declaredTypes.insert(key, cols);
    }
    return it->value(column.toLower());
}

namespace {

// How a column is read from the driver.
enum class Fetch { Text, Integer, Bit, Double, Exact, Date, Binary };

// A column's public description, together with how its values are fetched from the driver and
// converted.
struct OdbcColumn
{
    ColumnInfo info;
    Fetch fetch = Fetch::Text;
    ReadKind kind = ReadKind::Text;
};

// Reads a text value in chunks: SQL_SUCCESS_WITH_INFO means the value was cut and the next
// SQLGetData call continues from there; SQL_SUCCESS or SQL_NO_DATA ends it.
QString readText(SQLHSTMT h, SQLUSMALLINT col, bool *isNull)
{
    QString out;
    SQLWCHAR buf[2048];
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(h, col, SQL_C_WCHAR, buf, sizeof buf, &ind);
        if (rc == SQL_NO_DATA)
            break;
        if (!ok(rc))
            return QString(); // caller reads diagnostics
        if (ind == SQL_NULL_DATA) {
            *isNull = true;
            return {};
        }
        // One slot is kept for the terminator the driver writes into each chunk, so a full chunk
        // gives 2047 characters. Example: a 5000-character value comes as 2047 + 2047 + 906; the
        // first two calls report 10000 and 5906 bytes, both over cap, so n = cap.
        const qsizetype cap = qsizetype(sizeof buf / sizeof buf[0]) - 1;
        qsizetype n = (ind == SQL_NO_TOTAL || ind / qsizetype(sizeof(SQLWCHAR)) > cap)
            ? cap
            : qsizetype(ind / qsizetype(sizeof(SQLWCHAR)));
        out += fromWide(buf, n);
        if (rc == SQL_SUCCESS)
            break;
    }
    *isNull = false;
    return out;
}

// Same chunked reading as readText, but binary data has no terminator, so a full chunk keeps all
// 8192 bytes.
QByteArray readBinary(SQLHSTMT h, SQLUSMALLINT col, bool *isNull)
{
    QByteArray out;
    char buf[8192];
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(h, col, SQL_C_BINARY, buf, sizeof buf, &ind);
        if (rc == SQL_NO_DATA)
            break;
        if (!ok(rc))
            return {};
        if (ind == SQL_NULL_DATA) {
            *isNull = true;
            return {};
        }
        const qsizetype n = (ind == SQL_NO_TOTAL || ind > SQLLEN(sizeof buf))
            ? qsizetype(sizeof buf)
            : qsizetype(ind);
        out.append(buf, n);
        if (rc == SQL_SUCCESS)
            break;
    }
    *isNull = false;
    return out;
}

// Keeps the exact digits when they fit the column's scale and have no exponent; otherwise, or when
// Variant::decimal rejects the text, the value goes through a double. Example: with scale 4,
// "12.3400" has 4 digits after the point and is kept; with scale 2, "1.23456" becomes
// decimalFromDouble(1.23456, 2).
rt::Variant exactDecimal(const QString &text, int scale)
{
    const QString t = text.trimmed();
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const bool fits = dot < 0 || t.size() - dot - 1 <= scale;
    try {
        if (fits && !t.contains(QLatin1Char('e'), Qt::CaseInsensitive))
            return rt::Variant::decimal(t);
    } catch (const ErrorVB &) {
    }
    return decimalFromDouble(t.toDouble(), scale);
}

// Turns fetched text into the column's value: CHAR text padded to its width, money parsed exactly
// or else through a double, decimals via exactDecimal, dates parsed from their stored form; date
// text that does not parse is returned unchanged.
rt::Variant convertText(const OdbcColumn &c, const QString &text)
{
    switch (c.kind) {
    case ReadKind::PaddedText: {
        QString s = text;
        padText(s, c.info.padTo);
        return s;
    }
    case ReadKind::Currency: {
        if (auto v = rt::Currency::parseInvariant(text.trimmed()))
            return rt::Variant(*v);
        return currencyFromDouble(text.toDouble());
    }
    case ReadKind::Decimal:
        return exactDecimal(text, c.info.numericScale);
    case ReadKind::DateTime: {
        const QByteArray b = text.toLatin1();
        double serial = 0;
        if (parseStoredDate(b.constData(), int(b.size()), &serial))
            return rt::Variant(rt::OleDate(serial));
        return text;
    }
    default:
        // Columns of other read kinds whose field type is a time stamp still turn stored-date text
        // into a date; any other text is returned as it is.
        if (c.info.type == adDBTimeStamp) {
            const QByteArray b = text.toLatin1();
            double serial = 0;
            if (parseStoredDate(b.constData(), int(b.size()), &serial))
                return rt::Variant(rt::OleDate(serial));
        }
        return text;
    }
}

} // namespace

// ---- connection --------------------------------------------------------------------

namespace {

// Whatever the driver says, a connection that cannot be made is the provider's generic
// failure (as a server that does not answer).
ProviderError connectFailure(const QString &source, QList<Diag> diags)
{
    // With no driver diagnostics a single 08001 record is made, so the error still has a message
    // and a state.
    if (diags.isEmpty()) {
        Diag x;
        x.state = QStringLiteral("08001");
        x.message = QStringLiteral("No se puede establecer la conexión.");
        diags << x;
    }
    // A throwaway, unconnected state reuses the server branch of failure(); its sqlite flag is
    // false and it starts no watchdog, so destroying it does no driver work.
    OdbcState plain;
    plain.source = source;
    const ProviderError f = plain.failure(diags, QString());
    QList<Error> records;
    // Every record is then relabelled with the generic provider failure number, keeping its text,
    // SQLSTATE and native number.
    for (const Error &r : f.records)
        records << Error(
            err::ProviderFailure, r.Description(), r.Source(), r.SQLState(), r.NativeError());
    return ProviderError(err::ProviderFailure, f.description, f.source, records);
}

} // namespace

// Steps in order: environment, ODBC 3 behaviour (set before any connection handle is allocated),
// connection handle, login time-out, connect, backend detection, default database, then the
// watchdog. If a step throws, the already-built d is destroyed, and its destructor disconnects and
// frees what was made.
OdbcProvider::OdbcProvider(const Target &target, long loginTimeout, const QString &sqliteExtension)
    : d(std::make_unique<OdbcState>())
{
    d->readOnly = target.readOnly;
    d->source = QStringLiteral("ODBC ") + target.odbcDriver;
    if (!d->env.allocate(SQL_NULL_HANDLE))
        throw connectFailure(d->source, {});
    SQLSetEnvAttr(d->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!d->dbc.allocate(d->env))
        throw connectFailure(d->source, diagnostics(SQL_HANDLE_ENV, d->env));
    // A login time-out of zero or less falls back to 15 seconds.
    SQLSetConnectAttr(d->dbc, SQL_ATTR_LOGIN_TIMEOUT,
        reinterpret_cast<SQLPOINTER>(SQLULEN(loginTimeout > 0 ? loginTimeout : 15)), 0);

    QString text = target.odbcText;
    const bool sqliteDriver
        = target.odbcDriver.contains(QLatin1String("sqlite"), Qt::CaseInsensitive);
    // The extension path is added only if it names an existing file and holds no ';', which would
    // split the connection string.
    const bool extUsable = !sqliteExtension.isEmpty() && !sqliteExtension.contains(QLatin1Char(';'))
        && QFileInfo::exists(sqliteExtension);
    // A LoadExt already in the connection text is left alone.
    if (sqliteDriver && extUsable && !text.contains(QLatin1String("loadext"), Qt::CaseInsensitive))
        text += QStringLiteral(";LoadExt=") + sqliteExtension;

    // Connects without prompting; the completed connection string written to out is not used.
    auto connect = [&](const QString &t) {
        std::vector<SQLWCHAR> in = wide(t);
        SQLWCHAR out[1024];
        SQLSMALLINT outLen = 0;
        return SQLDriverConnectW(
            d->dbc, nullptr, in.data(), SQL_NTS, out, 1024, &outLen, SQL_DRIVER_NOPROMPT);
    };
    if (!ok(connect(text)))
        throw connectFailure(d->source, diagnostics(SQL_HANDLE_DBC, d->dbc));
    d->connected = true;

    SQLWCHAR name[256] = {};
    SQLSMALLINT len = 0;
    // SQLGetInfoW reports len in bytes, hence the halving for fromWide.
    SQLGetInfoW(d->dbc, SQL_DBMS_NAME, name, sizeof name, &len);
    d->sqlite = fromWide(name, len / 2).contains(QLatin1String("sqlite"), Qt::CaseInsensitive);
    // When the driver name did not show SQLite (e.g. a data source name), the extension could not
    // be added before connecting, so the connection is made again with it.
    if (d->sqlite && !sqliteDriver && extUsable) {
        // A data source name: connect again with the extension.
        d->disconnect();
        d->connected = ok(connect(text + QStringLiteral(";LoadExt=") + sqliteExtension));
        if (!d->connected)
            throw d->failure(diagnostics(SQL_HANDLE_DBC, d->dbc), QString());
    }

    // For SQLite the database name is the base name of the file in the connection string
    // ("data/shop.db" gives "shop"); foreign-key enforcement is switched on and its result
    // ignored.
    if (d->sqlite) {
        const QString file
            = parseConnectionString(target.odbcText).value(QStringLiteral("database"));
        d->database = QFileInfo(file).completeBaseName();
        Stmt s(*d);
        std::vector<SQLWCHAR> q = wide(QStringLiteral("PRAGMA foreign_keys=ON"));
        SQLExecDirectW(s.h, q.data(), SQL_NTS);
    } else {
        SQLWCHAR cat[256] = {};
        SQLINTEGER clen = 0;
        // For a server the current catalog, whose length comes back in bytes, is the default
        // database; if the call fails the name stays empty.
        if (ok(SQLGetConnectAttrW(d->dbc, SQL_ATTR_CURRENT_CATALOG, cat, sizeof cat, &clen)))
            d->database = fromWide(cat, clen / 2);
    }
    // Started last, so a failed connection never leaves a thread running.
    d->startWatchdog();
}

OdbcProvider::~OdbcProvider()
{
    // close frees the handles; the OdbcState destructor that follows finds nothing left to stop or
    // disconnect.
    close();
}

void OdbcProvider::close()
{
    d->stopWatchdog();
    // An open server transaction is rolled back before disconnecting; this path makes no rollback
    // call for SQLite.
    if (d->connected && d->inTxn && !d->sqlite)
        SQLEndTran(SQL_HANDLE_DBC, d->dbc, SQL_ROLLBACK);
    d->disconnect();
    // The connection handle is freed before the environment it was allocated under; later calls
    // fail in ensureAlive because connected is now false.
    d->dbc.reset();
    d->env.reset();
}

void OdbcProvider::drop()
{
    // Disconnects without freeing the handles and marks the connection lost, so later calls get
    // the lost-connection failure rather than a driver error.
    d->disconnect();
    d->lost = true;
}

QString OdbcProvider::errorSource() const
{
    return d->source;
}

QList<Error> OdbcProvider::takeWarnings()
{
    // Returns the warnings and leaves the list empty.
    return std::exchange(d->warnings, {});
}

bool OdbcProvider::isSqlite() const
{
    return d->sqlite;
}

bool OdbcProvider::readOnly() const
{
    return d->readOnly;
}

namespace {

// Reads a fixed-size value of a column; true when it is null.
template<typename T>
bool readFixed(
    OdbcState &s, SQLHSTMT h, SQLUSMALLINT col, SQLSMALLINT cType, T *v, const QString &sql)
{
    // For fixed-size C types the driver ignores the buffer length, so 0 is passed; a failing read
    // throws with the statement's diagnostics.
    SQLLEN ind = 0;
    if (!ok(SQLGetData(h, col, cType, v, 0, &ind)))
        throw s.failure(diagnostics(SQL_HANDLE_STMT, h), sql);
    return ind == SQL_NULL_DATA;
}

// How a column of each SQL type of a server reads: ADO type, defined size, precision and scale
// (kColumnSize: the column's own size; kDigits: its decimal digits), and the read kind.
constexpr long kColumnSize = -1;
// kColumnSize and kDigits are markers, not sizes: typeServerColumn swaps them for the column's
// reported size and decimal digits.
constexpr int kDigits = -2;

// One row of the mapping from an ODBC SQL type to an ADO field type, sizes and read kind.
struct ServerType
{
    SQLSMALLINT sqlType;
    DataTypeEnum type;
    long definedSize;
    int precision;
    int scale;
    ReadKind kind;
};

// Searched in order by sqlType and the first match wins; a type not listed falls to kOtherType.
constexpr ServerType kServerTypes[] = {
    { SQL_CHAR, adChar, kColumnSize, 255, 255, ReadKind::PaddedText },
    { SQL_WCHAR, adWChar, kColumnSize, 255, 255, ReadKind::PaddedText },
    { SQL_VARCHAR, adVarChar, kColumnSize, 255, 255, ReadKind::Text },
    { SQL_WVARCHAR, adVarWChar, kColumnSize, 255, 255, ReadKind::Text },
    { SQL_LONGVARCHAR, adLongVarChar, kColumnSize, 255, 255, ReadKind::Text },
    { SQL_WLONGVARCHAR, adLongVarWChar, kColumnSize, 255, 255, ReadKind::Text },
    { SQL_INTEGER, adInteger, 4, 10, 255, ReadKind::Int32 },
    { SQL_SMALLINT, adSmallInt, 2, 5, 255, ReadKind::Int16 },
    { SQL_TINYINT, adUnsignedTinyInt, 1, 3, 255, ReadKind::Byte },
    { SQL_BIGINT, adBigInt, 8, 19, 255, ReadKind::Int64 },
    { SQL_BIT, adBoolean, 2, 255, 255, ReadKind::Bool },
    { SQL_REAL, adSingle, 4, 7, 255, ReadKind::Single },
    { SQL_FLOAT, adDouble, 8, 15, 255, ReadKind::Double },
    { SQL_DOUBLE, adDouble, 8, 15, 255, ReadKind::Double },
    { SQL_DECIMAL, adNumeric, 19, kColumnSize, kDigits, ReadKind::Decimal },
    { SQL_NUMERIC, adNumeric, 19, kColumnSize, kDigits, ReadKind::Decimal },
    { SQL_TYPE_TIMESTAMP, adDBTimeStamp, 16, 23, 3, ReadKind::DateTime },
    { SQL_DATETIME, adDBTimeStamp, 16, 23, 3, ReadKind::DateTime },
    { SQL_TYPE_DATE, adDBDate, 6, 10, 255, ReadKind::DateTime },
    { SQL_BINARY, adBinary, kColumnSize, 255, 255, ReadKind::Binary },
    { SQL_VARBINARY, adVarBinary, kColumnSize, 255, 255, ReadKind::Binary },
    { SQL_LONGVARBINARY, adLongVarBinary, kColumnSize, 255, 255, ReadKind::Binary },
    { SQL_GUID, adGUID, 16, 255, 255, ReadKind::Text },
};
// A DECIMAL or NUMERIC column whose declared type names money.
constexpr ServerType kMoney = { SQL_DECIMAL, adCurrency, 8, kColumnSize, 4, ReadKind::Currency };
// Any other SQL type.
constexpr ServerType kOtherType = { 0, adVarWChar, kColumnSize, 255, 255, ReadKind::Text };

const ServerType &serverType(SQLSMALLINT sqlType, const QString &declared)
{
    // A DECIMAL or NUMERIC column whose type name contains "money" reads as currency; this check
    // comes before the table lookup, so kMoney serves NUMERIC too, although its sqlType says
    // DECIMAL.
    if ((sqlType == SQL_DECIMAL || sqlType == SQL_NUMERIC)
        && declared.contains(QLatin1String("money"), Qt::CaseInsensitive))
        return kMoney;
    for (const ServerType &t : kServerTypes)
        if (t.sqlType == sqlType)
            return t;
    return kOtherType;
}

// A server's column from its SQL type, size and decimal digits.
void typeServerColumn(OdbcColumn &c, const QString &name, SQLSMALLINT sqlType, SQLULEN size,
    SQLSMALLINT digits, const QString &declared)
{
    // Fills the column from the row, swapping markers for real values. Example: SQL_DECIMAL with
    // size 18 and digits 4 gives adNumeric, defined size 19, precision 18, scale 4; SQL_CHAR with
    // size 10 gives defined size 10 and padding to 10 characters.
    const ServerType &t = serverType(sqlType, declared);
    ColumnInfo &info = c.info;
    info.name = name;
    info.type = t.type;
    info.definedSize = t.definedSize == kColumnSize ? long(size) : t.definedSize;
    info.precision = t.precision == kColumnSize ? int(size) : t.precision;
    info.numericScale = t.scale == kDigits ? digits : t.scale;
    c.kind = t.kind;
    if (t.kind == ReadKind::PaddedText)
        info.padTo = int(size);
}

// A column of SQLite behind ODBC: the declared type as the table states it (an expression has
// none and is typed by the driver's SQL type, or by its first value).
void typeSqliteColumn(OdbcState &s, OdbcColumn &c, const QString &name, SQLSMALLINT sqlType,
    const QString &baseTable, const QString &baseColumn)
{
    // Expressions and other columns without a base table skip the lookup and are typed from the
    // driver's SQL type instead.
    const QString declared
        = baseTable.isEmpty() ? QString() : s.declaredType(baseTable, baseColumn);
    c.info = columnFromDeclared(name, declared, &c.kind);
    // A declared type that columnFromDeclared recognises settles the column; only untyped ones go
    // on.
    if (c.kind != ReadKind::Untyped)
        return;
    switch (sqlType) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
        typeUntyped(c.info, Storage::Integer, nullptr, 0);
        // Integer SQL types read as 32-bit; readInteger still widens values that do not fit.
        c.kind = ReadKind::Int32;
        break;
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        typeUntyped(c.info, Storage::Real, nullptr, 0);
        c.kind = ReadKind::Double;
        break;
    default:
        // Any other SQL type stays Untyped (typed as Null for now), so readValue types it from the
        // first row's text.
        typeUntyped(c.info, Storage::Null, nullptr, 0);
    }
}

Fetch fetchOf(ReadKind kind)
{
    // Only integer, boolean, floating and binary kinds get a native fetch; text, padded text,
    // currency, decimal, date and untyped columns are fetched as text and converted by
    // convertText.
    switch (kind) {
    case ReadKind::Int16:
    case ReadKind::Int32:
    case ReadKind::Int64:
    case ReadKind::Byte:
        return Fetch::Integer;
    case ReadKind::Bool:
        return Fetch::Bit;
    case ReadKind::Double:
    case ReadKind::Single:
        return Fetch::Double;
    case ReadKind::Binary:
        return Fetch::Binary;
    default:
        return Fetch::Text;
    }
}

QString columnAttribute(SQLHSTMT h, SQLUSMALLINT col, SQLUSMALLINT field)
{
    SQLWCHAR buf[256] = {};
    SQLSMALLINT len = 0;
    // An attribute the driver does not supply gives an empty string; the byte length is halved to
    // characters.
    if (!ok(SQLColAttributeW(h, col, field, buf, sizeof buf, &len, nullptr)))
        return {};
    return fromWide(buf, len / 2);
}

// Describes column i (1-based) and types it by backend: SQLite through the table's declared type,
// a server through its SQL type and type name.
OdbcColumn describeColumn(OdbcState &s, SQLHSTMT h, SQLUSMALLINT i)
{
    SQLWCHAR name[512] = {};
    SQLSMALLINT nameLen = 0, sqlType = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLDescribeColW(h, i, name, 512, &nameLen, &sqlType, &size, &digits, &nullable);
    const QString colName = fromWide(name, nameLen);
    const QString baseTable = columnAttribute(h, i, SQL_DESC_BASE_TABLE_NAME);
    const QString baseColumn = columnAttribute(h, i, SQL_DESC_BASE_COLUMN_NAME);
    OdbcColumn c;
    if (s.sqlite)
        typeSqliteColumn(s, c, colName, sqlType, baseTable, baseColumn);
    else
        typeServerColumn(
            c, colName, sqlType, size, digits, columnAttribute(h, i, SQL_DESC_TYPE_NAME));
    c.info.baseTable = baseTable;
    // A column with a known base table but no reported base column is taken to carry the name it
    // has in the result.
    c.info.baseColumn = baseColumn.isEmpty() && !baseTable.isEmpty() ? colName : baseColumn;
    c.fetch = fetchOf(c.kind);
    return c;
}

// Reads a 64-bit integer and narrows it to the column's kind when it fits; otherwise the next
// wider type is used. Example: 40000 in an Int16 column is out of range, so it comes back as a
// 32-bit 40000; 300 in a Byte column likewise.
rt::Variant readInteger(
    OdbcState &s, SQLHSTMT h, SQLUSMALLINT i, const OdbcColumn &c, const QString &sql)
{
    SQLBIGINT v = 0;
    if (readFixed(s, h, i, SQL_C_SBIGINT, &v, sql))
        return rt::Variant::null();
    if (c.kind == ReadKind::Int16 && v >= INT16_MIN && v <= INT16_MAX)
        return rt::Variant(std::int16_t(v));
    if (c.kind == ReadKind::Byte && v >= 0 && v <= 255)
        return rt::Variant(std::uint8_t(v));
    if (c.kind != ReadKind::Int64 && v >= INT32_MIN && v <= INT32_MAX)
        return rt::Variant(int(v));
    return rt::Variant((long long)v);
}

// One value of the current row. An untyped column takes its type from its first value when
// `typeFromValue` is set.
rt::Variant readValue(
    OdbcState &s, SQLHSTMT h, SQLUSMALLINT i, OdbcColumn &c, const QString &sql, bool typeFromValue)
{
    bool isNull = false;
    switch (c.fetch) {
    case Fetch::Integer:
        return readInteger(s, h, i, c, sql);
    // Bits are read as integers; any non-zero value is true.
    case Fetch::Bit: {
        SQLBIGINT v = 0;
        const bool null = readFixed(s, h, i, SQL_C_SBIGINT, &v, sql);
        return null ? rt::Variant::null() : rt::Variant(v != 0);
    }
    case Fetch::Double: {
        double v = 0;
        if (readFixed(s, h, i, SQL_C_DOUBLE, &v, sql))
            return rt::Variant::null();
        // Single columns narrow the double to float.
        return c.kind == ReadKind::Single ? rt::Variant(float(v)) : rt::Variant(v);
    }
    case Fetch::Binary: {
        const QByteArray b = readBinary(h, i, &isNull);
        return isNull ? rt::Variant::null() : rt::Variant(b);
    }
    default: {
        const QString t = readText(h, i, &isNull);
        if (isNull)
            return rt::Variant::null();
        // Only the first row types an untyped column, from its text; later rows keep that type.
        if (c.kind == ReadKind::Untyped && typeFromValue) {
            const QByteArray b = t.toLatin1();
            typeUntyped(c.info, Storage::Text, b.constData(), int(b.size()));
        }
        return convertText(c, t);
    }
    }
}

// Reads every row of the current result of a statement.
std::unique_ptr<MemoryCursor> readResult(OdbcState &s, SQLHSTMT h, const QString &sql)
{
    // Describes every column first, then fetches rows until SQL_NO_DATA; a fetch error throws with
    // the statement's diagnostics.
    SQLSMALLINT ncols = 0;
    SQLNumResultCols(h, &ncols);
    std::vector<OdbcColumn> cols;
    std::vector<ColumnInfo> infos;
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(ncols); ++i) {
        cols.push_back(describeColumn(s, h, i));
        infos.push_back(cols.back().info);
    }
    // Built with the described columns; it may be rebuilt after the first row.
    auto cursor = std::make_unique<MemoryCursor>(infos);
    bool typedUntyped = false;
    for (;;) {
        const SQLRETURN rc = SQLFetch(h);
        if (rc == SQL_NO_DATA)
            break;
        if (!ok(rc))
            throw s.failure(diagnostics(SQL_HANDLE_STMT, h), sql);
        std::vector<rt::Variant> row;
        row.reserve(cols.size());
        for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(ncols); ++i)
            row.push_back(readValue(s, h, i, cols[size_t(i - 1)], sql, !typedUntyped));
        // After the first row, each untyped column whose type its value changed is copied into
        // infos and the cursor is rebuilt; this happens before any row is added, so no row is
        // lost. With no rows at all the described types stay.
        if (!typedUntyped) {
            // Expression columns now carry the type of their first value.
            typedUntyped = true;
            bool changed = false;
            for (size_t k = 0; k < cols.size(); ++k)
                if (cols[k].kind == ReadKind::Untyped && cols[k].info.type != infos[k].type) {
                    infos[k] = cols[k].info;
                    changed = true;
                }
            if (changed)
                cursor = std::make_unique<MemoryCursor>(infos);
        }
        cursor->addRow(std::move(row));
    }
    return cursor;
}

// Storage for bound parameter values: SQLBindParameter keeps pointers into it, so it must stay in
// place and alive until the statement has run and its rows have been read.
struct Buffers
{
    std::vector<std::vector<SQLWCHAR>> texts;
    std::vector<SQLBIGINT> ints;
    std::vector<double> doubles;
    std::vector<SQL_TIMESTAMP_STRUCT> stamps;
    std::vector<QByteArray> blobs;
    std::vector<SQLLEN> inds;
};

void bindAll(
    OdbcState &s, SQLHSTMT h, const std::vector<BoundValue> &values, Buffers &b, const QString &sql)
{
    const size_t n = values.size();
    // Each parameter pushes at most one element into each vector, so reserving n keeps every
    // earlier bound pointer valid through later push_backs.
    b.texts.reserve(n);
    b.ints.reserve(n);
    b.doubles.reserve(n);
    b.stamps.reserve(n);
    b.blobs.reserve(n);
    // One indicator per parameter; 0 stands for a present value unless a case below changes it.
    b.inds.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const rt::Variant &v = values[i].value;
        const SQLUSMALLINT p = SQLUSMALLINT(i + 1);
        SQLLEN *ind = &b.inds[i];
        SQLRETURN rc = SQL_SUCCESS;
        // The indicator is the text's length in bytes; the column size is its length in characters
        // but at least 1, and above 4000 characters the long type is used.
        auto bindText = [&](const QString &t) {
            b.texts.push_back(wide(t));
            *ind = SQLLEN(t.size() * qsizetype(sizeof(SQLWCHAR)));
            return SQLBindParameter(h, p, SQL_PARAM_INPUT, SQL_C_WCHAR,
                t.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR,
                SQLULEN(qMax<qsizetype>(1, t.size())), 0, b.texts.back().data(), 0, ind);
        };
        switch (v.type()) {
        case rt::VarType::Empty:
        case rt::VarType::Null:
            *ind = SQL_NULL_DATA;
            b.texts.push_back(wide(QString()));
            rc = SQLBindParameter(h, p, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0,
                b.texts.back().data(), 0, ind);
            break;
        case rt::VarType::Boolean:
        case rt::VarType::Integer:
        case rt::VarType::Long:
        case rt::VarType::Byte:
        case rt::VarType::LongLong:
            // Booleans bind as 0 or 1, and all integer types as a 64-bit integer.
            b.ints.push_back(
                v.type() == rt::VarType::Boolean ? (v.toBool() ? 1 : 0) : v.toLongLong());
            rc = SQLBindParameter(
                h, p, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &b.ints.back(), 0, ind);
            break;
        case rt::VarType::Single:
        case rt::VarType::Double:
            b.doubles.push_back(v.toDouble());
            rc = SQLBindParameter(
                h, p, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &b.doubles.back(), 0, ind);
            break;
        case rt::VarType::Currency:
        case rt::VarType::Decimal:
            // SQLite takes money and decimals as doubles; a server gets them as text, with any
            // decimal comma turned into a point.
            if (s.sqlite) {
                b.doubles.push_back(v.toDouble());
                rc = SQLBindParameter(h, p, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                    &b.doubles.back(), 0, ind);
            } else {
                rc = bindText(v.type() == rt::VarType::Currency
                        ? v.toCurrency().toString()
                        : v.toString().replace(QLatin1Char(','), QLatin1Char('.')));
            }
            break;
        case rt::VarType::Date:
            // SQLite gets dates in the stored text form that parseStoredDate reads back; a server
            // gets a time-stamp struct down to the second with a zero fraction.
            if (s.sqlite) {
                rc = bindText(formatStoredDate(v.toDate().serial()));
            } else {
                const QDateTime dt = v.toDate().toDateTime();
                SQL_TIMESTAMP_STRUCT ts {};
                ts.year = SQLSMALLINT(dt.date().year());
                ts.month = SQLUSMALLINT(dt.date().month());
                ts.day = SQLUSMALLINT(dt.date().day());
                ts.hour = SQLUSMALLINT(dt.time().hour());
                ts.minute = SQLUSMALLINT(dt.time().minute());
                ts.second = SQLUSMALLINT(dt.time().second());
                b.stamps.push_back(ts);
                rc = SQLBindParameter(h, p, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                    SQL_TYPE_TIMESTAMP, 23, 3, &b.stamps.back(), 0, ind);
            }
            break;
        case rt::VarType::Bytes:
            b.blobs.push_back(v.toBytes());
            *ind = SQLLEN(b.blobs.back().size());
            rc = SQLBindParameter(h, p, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                SQLULEN(qMax<qsizetype>(1, b.blobs.back().size())), 0, b.blobs.back().data(), 0,
                ind);
            break;
        default:
            rc = bindText(v.toString());
            break;
        }
        // A failed bind throws with the statement's diagnostics before anything runs.
        if (!ok(rc))
            throw s.failure(diagnostics(SQL_HANDLE_STMT, h), sql);
    }
}

// Binds the values and runs the statement; the buffers must outlive the reading of its rows.
SQLRETURN runBound(
    OdbcState &s, SQLHSTMT h, const QString &sql, const std::vector<BoundValue> &values, Buffers &b)
{
    bindAll(s, h, values, b, sql);
    std::vector<SQLWCHAR> w = wide(sql);
    return SQLExecDirectW(h, w.data(), SQL_NTS);
}

} // namespace

std::unique_ptr<Cursor> OdbcProvider::execute(
    const QString &text, long &affected, int timeoutSeconds)
{
    // Returns the last result set of the batch, or null when there is none, and sums row counts
    // into affected, which stays -1 when no count was reported. The declared-type cache and the
    // warnings are reset first, so schema changes and earlier warnings do not carry over.
    d->ensureAlive();
    d->declaredTypes.clear();
    d->warnings.clear();
    affected = -1;
    std::unique_ptr<Cursor> last;

    // Runs one statement on its own handle under the watchdog; each result set replaces last, and
    // row counts add up.
    auto runOne = [&](const QString &sql, bool *hadRows) {
        Stmt s(*d);
        std::vector<SQLWCHAR> w = wide(sql);
        // Besides arming the watchdog, the driver's own query time-out is set to the same number
        // of seconds.
        if (timeoutSeconds > 0)
            SQLSetStmtAttr(s.h, SQL_ATTR_QUERY_TIMEOUT,
                reinterpret_cast<SQLPOINTER>(SQLULEN(timeoutSeconds)), 0);
        d->arm(s.h, timeoutSeconds);
        const SQLRETURN rc = SQLExecDirectW(s.h, w.data(), SQL_NTS);
        // Diagnostics first: SQLRowCount clears them.
        const QList<Diag> diags
            = (rc == SQL_ERROR) ? diagnostics(SQL_HANDLE_STMT, s.h) : QList<Diag>();
        if (rc == SQL_SUCCESS_WITH_INFO)
            d->addWarnings(s.h);
        const bool timedOut = d->disarm();
        // A failure during which the watchdog fired is reported as a time-out, not as the driver's
        // cancel error.
        if (rc == SQL_ERROR) {
            if (timedOut)
                throw timeoutFailure(d->source);
            throw d->failure(diags, sql);
        }
        // An invalid handle means the connection can no longer be used.
        if (rc == SQL_INVALID_HANDLE)
            throw networkFailure(d->source);
        if (timedOut) // cancelled as it finished: its results are gone
            throw timeoutFailure(d->source);
        // SQL_NO_DATA (e.g. an UPDATE matching no rows) makes affected at least 0 unless counts
        // are withheld: -1 becomes 0, while 3 stays 3.
        if (rc == SQL_NO_DATA) {
            if (!d->noCount)
                affected = affected < 0 ? 0 : affected;
            return;
        }
        for (;;) {
            SQLSMALLINT ncols = 0;
            SQLNumResultCols(s.h, &ncols);
            if (ncols > 0) {
                last = readResult(*d, s.h, sql);
                if (hadRows)
                    *hadRows = true;
            } else {
                SQLLEN count = -1;
                // Example: counts of 2 and then 3 from two results give affected = 5, the starting
                // -1 being taken as 0.
                if (!d->noCount && ok(SQLRowCount(s.h, &count)) && count >= 0)
                    affected = (affected < 0 ? 0 : affected) + long(count);
            }
            // Moves to the next result of the same statement; SQL_NO_DATA means there are no more.
            const SQLRETURN more = SQLMoreResults(s.h);
            if (more == SQL_NO_DATA)
                break;
            if (!ok(more))
                throw d->failure(diagnostics(SQL_HANDLE_STMT, s.h), sql);
            if (more == SQL_SUCCESS_WITH_INFO)
                d->addWarnings(s.h);
        }
    };

    // A server gets the whole text in one call and handles its own batches.
    if (!d->sqlite) {
        runOne(text, nullptr);
        return last;
    }

    // SQLite batches are first translated into steps; a translation error becomes a syntax-error
    // record with SQLSTATE 42000.
    dialect::Batch batch;
    try {
        batch = dialect::translate(text);
    } catch (const ErrorVB &e) {
        throw ProviderError(e.number, e.description, d->source,
            { Error(e.number, e.description, d->source, QStringLiteral("42000"),
                native::SyntaxError) });
    }
    for (const dialect::Step &step : batch.steps) {
        switch (step.kind) {
        case dialect::Step::Kind::NoOp:
            // A noCount of -1 leaves the setting alone; 1 turns it on and any other value turns it
            // off.
            if (step.noCount >= 0)
                d->noCount = step.noCount == 1;
            continue;
        case dialect::Step::Kind::BeginTransaction:
            // A nested BEGIN TRANSACTION only counts; SQLite gets a single BEGIN.
            if (d->inTxn) {
                ++d->nesting;
            } else {
                runOne(QStringLiteral("BEGIN"), nullptr);
                d->inTxn = true;
            }
            continue;
        case dialect::Step::Kind::Commit:
            // Each COMMIT first removes one nesting level, and only at level 0 does it really
            // commit. Example: BEGIN, BEGIN, COMMIT, COMMIT sends BEGIN once and COMMIT once.
            if (d->nesting > 0) {
                --d->nesting;
            } else {
                runOne(QStringLiteral("COMMIT"), nullptr);
                d->inTxn = false;
            }
            continue;
        case dialect::Step::Kind::Rollback:
            // ROLLBACK always rolls back the whole transaction and clears the nesting.
            runOne(QStringLiteral("ROLLBACK"), nullptr);
            d->inTxn = false;
            d->nesting = 0;
            continue;
        case dialect::Step::Kind::Sql:
            break;
        }
        // A conditional step runs its test query first, with last saved and restored so the test's
        // rows are never returned; the step runs when the test gives a row and negateCondition is
        // false, or gives none (no result set counts as none) and it is true.
        if (!step.conditionSql.isEmpty()) {
            std::unique_ptr<Cursor> keep = std::move(last);
            bool rows = false;
            runOne(step.conditionSql, &rows);
            const bool exists = last && last->next();
            last = std::move(keep);
            if (exists == step.negateCondition)
                continue;
        }
        runOne(step.sql, nullptr);
    }
    return last;
}

long OdbcProvider::executeBound(const QString &sql, const std::vector<BoundValue> &values)
{
    // Runs a statement with bound values and returns its row count, with SQL_NO_DATA giving 0; the
    // count is read while b is still alive.
    d->ensureAlive();
    Stmt s(*d);
    Buffers b;
    const SQLRETURN rc = runBound(*d, s.h, sql, values, b);
    if (rc == SQL_NO_DATA)
        return 0;
    if (!ok(rc))
        throw d->failure(diagnostics(SQL_HANDLE_STMT, s.h), sql);
    SQLLEN count = 0;
    SQLRowCount(s.h, &count);
    return long(count);
}

std::unique_ptr<Cursor> OdbcProvider::queryBound(
    const QString &sql, const std::vector<BoundValue> &values)
{
    // Rows are read within this call because the Buffers go out of scope when it returns.
    d->ensureAlive();
    Stmt s(*d);
    Buffers b;
    const SQLRETURN rc = runBound(*d, s.h, sql, values, b);
    if (!ok(rc))
        throw d->failure(diagnostics(SQL_HANDLE_STMT, s.h), sql);
    return readResult(*d, s.h, sql);
}

void OdbcProvider::beginTrans()
{
    // Only one transaction at a time; a second call throws TransactionExists. For a server the
    // isolation level (read committed unless one of the other three is set) is applied and
    // autocommit turned off, which starts the transaction; nesting is reset.
    d->ensureAlive();
    if (d->inTxn)
        throw d->stateError(err::TransactionExists);
    if (d->sqlite) {
        d->runPlain(QStringLiteral("BEGIN"));
    } else {
        SQLULEN iso = SQL_TXN_READ_COMMITTED;
        if (m_isolation == adXactReadUncommitted)
            iso = SQL_TXN_READ_UNCOMMITTED;
        else if (m_isolation == adXactRepeatableRead)
            iso = SQL_TXN_REPEATABLE_READ;
        else if (m_isolation == adXactSerializable)
            iso = SQL_TXN_SERIALIZABLE;
        SQLSetConnectAttr(d->dbc, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(iso), 0);
        if (!ok(SQLSetConnectAttr(
                d->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
            throw d->failure(diagnostics(SQL_HANDLE_DBC, d->dbc), QString());
    }
    d->inTxn = true;
    d->nesting = 0;
}

void OdbcProvider::endTransaction(bool commit)
{
    // Throws NoTransaction when none is open; a server transaction ends with SQLEndTran and
    // autocommit is turned back on, a SQLite one with COMMIT or ROLLBACK.
    d->ensureAlive();
    if (!d->inTxn)
        throw d->stateError(err::NoTransaction);
    if (d->sqlite) {
        d->runPlain(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    } else {
        if (!ok(SQLEndTran(SQL_HANDLE_DBC, d->dbc, commit ? SQL_COMMIT : SQL_ROLLBACK)))
            throw d->failure(diagnostics(SQL_HANDLE_DBC, d->dbc), QString());
        SQLSetConnectAttr(
            d->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    }
    d->inTxn = false;
    d->nesting = 0;
}

void OdbcProvider::commitTrans()
{
    endTransaction(true);
}

void OdbcProvider::rollbackTrans()
{
    endTransaction(false);
}

bool OdbcProvider::inTransaction()
{
    return d->inTxn;
}

QString OdbcProvider::defaultDatabase() const
{
    return d->database;
}

void OdbcProvider::setDefaultDatabase(const QString &name)
{
    // The same name, ignoring case and surrounding blanks, does nothing. SQLite cannot switch
    // databases, so any other name throws a server-style "does not exist" error; a server changes
    // its current catalog, and the name is kept only when that succeeds.
    d->ensureAlive();
    if (name.trimmed().compare(d->database, Qt::CaseInsensitive) == 0)
        return;
    if (d->sqlite) {
        const QString t = QStringLiteral("Database '%1' does not exist. Make sure that the name "
                                         "is entered correctly.")
                              .arg(name.trimmed());
        throw ProviderError(err::ProviderFailure, t, d->source,
            { Error(err::ProviderFailure, t, d->source, QStringLiteral("42000"), 911) });
    }
    std::vector<SQLWCHAR> w = wide(name.trimmed());
    if (!ok(SQLSetConnectAttrW(d->dbc, SQL_ATTR_CURRENT_CATALOG, w.data(), SQL_NTS)))
        throw d->failure(diagnostics(SQL_HANDLE_DBC, d->dbc), QString());
    d->database = name.trimmed();
}

QList<TableRow> OdbcProvider::tables()
{
    // Lists tables and views. For SQLite, names starting with sqlite_ are marked as system tables
    // (the escaped underscore is a literal, not a wildcard) and the rows are sorted by name
    // ignoring case; for a server, SQLTables gives its standard result, with the name in column 3
    // and the type in column 4.
    d->ensureAlive();
    QList<TableRow> out;
    Stmt s(*d);
    SQLRETURN rc;
    if (d->sqlite) {
        std::vector<SQLWCHAR> q = wide(QStringLiteral(
            "SELECT name, CASE WHEN name LIKE 'sqlite\\_%' ESCAPE '\\' THEN 'SYSTEM TABLE' WHEN "
            "type = 'view' THEN 'VIEW' ELSE 'TABLE' END FROM sqlite_master WHERE type IN "
            "('table','view') ORDER BY name COLLATE NOCASE"));
        rc = SQLExecDirectW(s.h, q.data(), SQL_NTS);
    } else {
        std::vector<SQLWCHAR> types = wide(QStringLiteral("TABLE,VIEW,SYSTEM TABLE"));
        rc = SQLTablesW(s.h, nullptr, 0, nullptr, 0, nullptr, 0, types.data(), SQL_NTS);
    }
    if (!ok(rc))
        throw d->failure(diagnostics(SQL_HANDLE_STMT, s.h), QString());
    const int nameCol = d->sqlite ? 1 : 3;
    const int typeCol = d->sqlite ? 2 : 4;
    while (ok(SQLFetch(s.h))) {
        bool isNull = false;
        TableRow r;
        r.name = readText(s.h, SQLUSMALLINT(nameCol), &isNull);
        r.type = readText(s.h, SQLUSMALLINT(typeCol), &isNull);
        out << r;
    }
    return out;
}

QList<ColumnRow> OdbcProvider::columnsOf(const QString &table)
{
    d->ensureAlive();
    QList<ColumnRow> out;
    if (d->sqlite) {
        // For SQLite, an empty table name lists the columns of every entry from tables(), views
        // included.
        QStringList names;
        if (table.isEmpty())
            for (const TableRow &t : tables())
                names << t.name;
        else
            names << table;
        for (const QString &name : names) {
            Stmt s(*d);
            std::vector<BoundValue> v { BoundValue { rt::Variant(name), adVarWChar },
                BoundValue { rt::Variant(name), adVarWChar } };
            Buffers b;
            const QString sql = QStringLiteral(
                "SELECT (SELECT m.name FROM sqlite_master m WHERE m.name = ? COLLATE NOCASE), "
                "p.cid, p.name, p.type, p.\"notnull\", p.dflt_value FROM pragma_table_info(?) p");
            if (!ok(runBound(*d, s.h, sql, v, b)))
                throw d->failure(diagnostics(SQL_HANDLE_STMT, s.h), sql);
            while (ok(SQLFetch(s.h))) {
                bool isNull = false;
                ColumnRow r;
                r.table = readText(s.h, 1, &isNull);
                // cid counts from 0, ordinals from 1.
                r.ordinal = readText(s.h, 2, &isNull).toInt() + 1;
                r.name = readText(s.h, 3, &isNull);
                r.info = columnFromDeclared(r.name, readText(s.h, 4, &isNull), nullptr);
                // The notnull flag is 0 for a nullable column.
                r.nullable = readText(s.h, 5, &isNull).toInt() == 0;
                r.defaultText = readText(s.h, 6, &isNull);
                // isNull comes from the default-value read just above, so a null default means no
                // default.
                r.hasDefault = !isNull;
                out << r;
            }
        }
        return out;
    }
    Stmt s(*d);
    std::vector<SQLWCHAR> t = wide(table);
    // For a server, SQLColumns with a null table pattern covers every table; its standard result
    // columns are read by position below.
    if (!ok(SQLColumnsW(s.h, nullptr, 0, nullptr, 0, table.isEmpty() ? nullptr : t.data(),
            table.isEmpty() ? 0 : SQL_NTS, nullptr, 0)))
        throw d->failure(diagnostics(SQL_HANDLE_STMT, s.h), QString());
    while (ok(SQLFetch(s.h))) {
        bool isNull = false;
        ColumnRow r;
        r.table = readText(s.h, 3, &isNull);
        r.name = readText(s.h, 4, &isNull);
        const QString typeName = readText(s.h, 6, &isNull);
        const long size = readText(s.h, 7, &isNull).toLong();
        const int digits = readText(s.h, 9, &isNull).toInt();
        // The declared type is rebuilt for columnFromDeclared: "varchar" with size 50 becomes
        // "varchar(50)", and "decimal" with size 18 and digits 4 becomes "decimal(18,4)"; other
        // type names pass unchanged.
        QString declared = typeName;
        if (typeName.contains(QLatin1String("char"), Qt::CaseInsensitive)
            || typeName.contains(QLatin1String("binary"), Qt::CaseInsensitive))
            declared += QStringLiteral("(%1)").arg(size);
        else if (typeName.compare(QLatin1String("decimal"), Qt::CaseInsensitive) == 0
            || typeName.compare(QLatin1String("numeric"), Qt::CaseInsensitive) == 0)
            declared += QStringLiteral("(%1,%2)").arg(size).arg(digits);
        r.info = columnFromDeclared(r.name, declared, nullptr);
        r.nullable = readText(s.h, 11, &isNull).toInt() != 0;
        r.defaultText = readText(s.h, 13, &isNull);
        r.hasDefault = !isNull;
        r.ordinal = readText(s.h, 17, &isNull).toInt();
        out << r;
    }
    return out;
}

QStringList OdbcProvider::primaryKey(const QString &table)
{
    // Returns the primary-key column names, or an empty list when the query fails instead of
    // throwing. SQLite gives them in pk position order; a server uses SQLPrimaryKeys, whose column
    // 4 holds the column name.
    d->ensureAlive();
    QStringList out;
    Stmt s(*d);
    if (d->sqlite) {
        const QString sql
            = QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk");
        std::vector<BoundValue> v { BoundValue { rt::Variant(table), adVarWChar } };
        Buffers b;
        if (!ok(runBound(*d, s.h, sql, v, b)))
            return out;
        while (ok(SQLFetch(s.h))) {
            bool isNull = false;
            out << readText(s.h, 1, &isNull);
        }
        return out;
    }
    std::vector<SQLWCHAR> t = wide(table);
    if (!ok(SQLPrimaryKeysW(s.h, nullptr, 0, nullptr, 0, t.data(), SQL_NTS)))
        return out;
    while (ok(SQLFetch(s.h))) {
        bool isNull = false;
        out << readText(s.h, 4, &isNull);
    }
    return out;
}

} // namespace ado::detail
