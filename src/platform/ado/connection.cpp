/*
 * Wraps one provider engine object, held in m_engine; whether it is present is all that decides if
 * the connection counts as open. Open resolves the connection text to an embedded SQLite engine or
 * an ODBC engine. Every later statement, transaction or schema call reaches the engine through
 * engine(), which raises the caller's closed error when none is held. Each provider failure is
 * caught and passed to fail(), which copies its records into the Errors collection and then throws
 * ErrorVB. Recordsets are tracked as weak pointers so that Close can close those that are still
 * alive and bound here.
 */
#include "platform/ado/connection.h"

#include "platform/ado/connection_target.h"
#include "platform/ado/engines/odbc_provider.h"
#include "platform/ado/engines/sqlite_provider.h"
#include "platform/ado/provider.h"
#include "platform/ado/recordset.h"
#include "platform/runtime/environment.h"

namespace ado {

namespace {
// Source name given with every error this file raises itself.
const QString kSource = QStringLiteral("ADODB.Connection");
// Set by setSqliteExtensionPath and empty until then, which lets sqliteExtensionPath fall back to
// the environment and the program folder.
QString g_extensionPath;
} // namespace

void setSqliteExtensionPath(const QString &path)
{
    g_extensionPath = path;
}

QString sqliteExtensionPath()
{
    // Precedence: an explicit path, then the TERLAMO_SQLITE_EXT variable, then the library in the
    // program folder. With no path set and the variable unset, an appPath of /opt/app gives
    // /opt/app/libterlamo_sqlite_ext.so.
    if (!g_extensionPath.isEmpty())
        return g_extensionPath;
    const QString env = rt::environ(QStringLiteral("TERLAMO_SQLITE_EXT"));
    if (!env.isEmpty())
        return env;
    return rt::appPath() + QStringLiteral("/libterlamo_sqlite_ext.so");
}

std::shared_ptr<Connection> Connection::create()
{
    // The constructor is private, so instances are made only here; the shared_from_this calls in
    // Execute, ExecuteBound and OpenSchema depend on the object being owned by a shared_ptr.
    return std::shared_ptr<Connection>(new Connection());
}

Connection::~Connection()
{
    // Closes the engine's connection without raising; unlike Close, it leaves the tracked
    // recordsets alone.
    if (m_engine)
        m_engine->close();
}

ObjectStateEnum Connection::State() const
{
    // Only whether an engine object is held counts, so after dropConnectionForTesting this still
    // reports open.
    return m_engine ? adStateOpen : adStateClosed;
}

void Connection::Open(
    const QString &connectionString, const QString &userId, const QString &password, long)
{
    if (m_engine)
        raise(err::ObjectOpen, kSource);
    // An empty argument falls back to the stored ConnectionString. The stored text and Provider
    // are replaced only after the engine opens, so a failed Open leaves both unchanged.
    const QString text = connectionString.isEmpty() ? m_connectionString : connectionString;
    // Errors raised while resolving the text, such as an unknown provider, propagate directly
    // without passing through fail, so the Errors collection keeps its previous records.
    const detail::Target target = detail::resolveTarget(text, userId, password, m_providerName);
    try {
        if (target.kind == detail::Target::Kind::Embedded)
            m_engine = std::make_unique<detail::SqliteProvider>(target.folder, target.database);
        else
            m_engine = std::make_unique<detail::OdbcProvider>(
                target, m_connectionTimeout, sqliteExtensionPath());
    } catch (const detail::ProviderError &e) {
        // make_unique throws before the assignment, so m_engine stays null and the connection
        // remains closed; fail records the provider's error records and throws.
        fail(e);
    }
    // A level chosen while closed is applied only now that an engine exists.
    m_engine->setIsolationLevel(m_isolationLevel);
    m_connectionString = text;
    m_providerName = target.provider;
}

void Connection::Close()
{
    if (!m_engine)
        raise(err::ObjectClosed, kSource);
    // Only recordsets that are still alive, still open and still bound to this connection are
    // closed; one attached to another connection is left alone. The edit mode is reset first so
    // that a pending edit is dropped.
    for (const std::weak_ptr<Recordset> &w : m_recordsets) {
        if (auto rs = w.lock()) {
            if (rs->m_open && rs->m_conn.get() == this) {
                rs->m_editMode = adEditNone;
                rs->Close();
            }
        }
    }
    // Every entry is forgotten, including those skipped above.
    m_recordsets.clear();
    // The engine is moved out first, so the connection reports closed even if close() throws, and
    // the provider object is destroyed when this function returns.
    std::unique_ptr<detail::Provider> engine = std::move(m_engine);
    engine->close();
}

void Connection::setConnectionString(const QString &text)
{
    if (m_engine)
        raise(err::ObjectOpen, kSource);
    m_connectionString = text;
}

void Connection::setProvider(const QString &name)
{
    if (m_engine)
        raise(err::ObjectOpen, kSource);
    m_providerName = name;
}

void Connection::setCursorLocation(long location)
{
    // Any value besides server and client raises ArgumentsWrong and keeps the stored location.
    if (location != adUseServer && location != adUseClient)
        raise(err::ArgumentsWrong, kSource);
    m_cursorLocation = CursorLocationEnum(location);
}

void Connection::setCommandTimeout(long seconds)
{
    // Zero is accepted and passed to the engine with each statement; only negative values are
    // refused.
    if (seconds < 0)
        raise(err::ArgumentsWrong, kSource);
    m_commandTimeout = seconds;
}

void Connection::setConnectionTimeout(long seconds)
{
    // In this file the timeout is used only when Open builds an ODBC engine, so a change while
    // open is refused.
    if (m_engine)
        raise(err::ObjectOpen, kSource);
    if (seconds < 0)
        raise(err::ArgumentsWrong, kSource);
    m_connectionTimeout = seconds;
}

QString Connection::DefaultDatabase() const
{
    // Returns empty text when closed rather than raising an error.
    return m_engine ? m_engine->defaultDatabase() : QString();
}

void Connection::setDefaultDatabase(const QString &name)
{
    // Unlike the getter, setting requires an open connection and raises ObjectClosed otherwise.
    detail::Provider &e = engine(err::ObjectClosed);
    try {
        e.setDefaultDatabase(name);
    } catch (const detail::ProviderError &pe) {
        fail(pe);
    }
}

void Connection::setIsolationLevel(long level)
{
    // Stored without a range check and forwarded at once when open; otherwise Open applies it.
    m_isolationLevel = IsolationLevelEnum(level);
    if (m_engine)
        m_engine->setIsolationLevel(level);
}

detail::Provider &Connection::engine(long closedError)
{
    // Each caller names the error for the closed case, so one helper serves operations that report
    // different codes.
    if (!m_engine)
        raise(closedError, kSource);
    return *m_engine;
}

void Connection::fail(const detail::ProviderError &e)
{
    // The collection is overwritten rather than appended to, so it holds only the latest failure's
    // records.
    m_errors.replace(e.records);
    throw ErrorVB(e.number, e.description, e.source);
}

void Connection::track(const std::shared_ptr<Recordset> &rs)
{
    // Expired entries are pruned on each addition, so the list grows only with recordsets that are
    // still alive.
    std::erase_if(m_recordsets, [](const std::weak_ptr<Recordset> &w) { return w.expired(); });
    m_recordsets.push_back(rs);
}

std::unique_ptr<detail::Cursor> Connection::run(
    const QString &text, long &affected, long closedError)
{
    detail::Provider &e = engine(closedError);
    try {
        // The command timeout is narrowed to int for the provider, which writes the affected
        // count.
        std::unique_ptr<detail::Cursor> cursor = e.execute(text, affected, int(m_commandTimeout));
        // Warnings replace the Errors collection only when there are some, so a statement without
        // warnings leaves earlier records in place.
        if (QList<Error> info = e.takeWarnings(); !info.isEmpty())
            m_errors.replace(std::move(info));
        return cursor;
    } catch (const detail::ProviderError &pe) {
        // fail never returns, so no value is needed after the catch.
        fail(pe);
    }
}

std::shared_ptr<Recordset> Connection::Execute(
    const QString &commandText, long *recordsAffected, long)
{
    // Stays -1 unless the provider reports changed rows.
    long affected = -1;
    std::unique_ptr<detail::Cursor> cursor = run(commandText, affected, err::ObjectClosed);
    if (recordsAffected)
        *recordsAffected = affected;
    std::shared_ptr<Recordset> rs = Recordset::create();
    rs->m_source = commandText;
    // A null cursor means no statement returned rows; the recordset is then returned unattached,
    // that is, closed.
    if (cursor) {
        // A client cursor location gives a static cursor and a server location gives a
        // forward-only one; both are read-only.
        const bool client = m_cursorLocation == adUseClient;
        rs->m_cursorLocation = m_cursorLocation;
        rs->attach(shared_from_this(), std::move(cursor), client ? adOpenStatic : adOpenForwardOnly,
            adLockReadOnly, client);
    }
    return rs;
}

namespace {

// On SQLite a bound text compares as a text literal of the dialect does: with the SQLSERVER
// collation, also against an expression such as LTRIM(RTRIM(col)).
QString collateTextMarkers(const QString &sql, const QList<rt::Variant> &values)
{
    QString out;
    out.reserve(sql.size() + 24 * values.size());
    // n counts only the markers found outside quotes, so the marker at position n pairs with
    // values[n].
    qsizetype n = 0;
    QChar quote;
    for (const QChar c : sql) {
        out += c;
        // Inside a quoted run only the matching quote ends it, so a ? in a literal is neither
        // marked nor counted. A doubled quote closes and reopens the run, which gives the same
        // result.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            // Example: for "a = ? AND b = '?' AND c = ?" with values {"x", 5}, the first marker
            // gains the collation and the quoted one is copied as is. The third marker pairs with
            // 5, which is not a string, so it stays bare. Markers beyond the value count are
            // counted but never marked.
            if (n < values.size() && values[n].isString())
                out += QLatin1String(" COLLATE SQLSERVER");
            ++n;
        }
    }
    return out;
}

} // namespace

std::shared_ptr<Recordset> Connection::ExecuteBound(
    const QString &sql, const QList<rt::Variant> &values)
{
    detail::Provider &e = engine(err::ObjectClosed);
    // Only SQLite engines get the rewritten text; other engines and m_source get the text as
    // written.
    const QString text = e.isSqlite() ? collateTextMarkers(sql, values) : sql;
    std::vector<detail::BoundValue> bound;
    bound.reserve(size_t(values.size()));
    for (const rt::Variant &v : values)
        bound.push_back({ v, adVarWChar });
    std::unique_ptr<detail::Cursor> cursor;
    try {
        // Unlike run, this path passes no command timeout and does not copy warnings into the
        // Errors collection.
        cursor = e.queryBound(text, bound);
    } catch (const detail::ProviderError &pe) {
        fail(pe);
    }
    std::shared_ptr<Recordset> rs = Recordset::create();
    rs->m_source = sql;
    // The result is always forward-only and read-only, whatever the CursorLocation property; a
    // null cursor leaves the recordset closed.
    if (cursor)
        rs->attach(shared_from_this(), std::move(cursor), adOpenForwardOnly, adLockReadOnly, false);
    return rs;
}

long Connection::BeginTrans()
{
    detail::Provider &e = engine(err::ObjectClosed);
    try {
        e.beginTrans();
    } catch (const detail::ProviderError &pe) {
        fail(pe);
    }
    // Returns 1 on every successful call.
    return 1;
}

void Connection::CommitTrans()
{
    detail::Provider &e = engine(err::ObjectClosed);
    try {
        e.commitTrans();
    } catch (const detail::ProviderError &pe) {
        fail(pe);
    }
}

void Connection::RollbackTrans()
{
    detail::Provider &e = engine(err::ObjectClosed);
    try {
        e.rollbackTrans();
    } catch (const detail::ProviderError &pe) {
        fail(pe);
    }
}

namespace {

QString restriction(const QList<rt::Variant> &r, int i)
{
    // Missing, Null, Empty and blank restrictions all come back as empty text, which matches
    // treats as no restriction.
    if (i >= r.size() || r[i].isNull() || r[i].isEmpty())
        return {};
    return r[i].toString().trimmed();
}

bool matches(const QString &wanted, const QString &value)
{
    // The comparison ignores case and trims the value: wanted "orders" matches "Orders ".
    return wanted.isEmpty() || wanted.compare(value.trimmed(), Qt::CaseInsensitive) == 0;
}

detail::ColumnInfo textColumn(const char *name)
{
    detail::ColumnInfo c;
    c.name = QLatin1String(name);
    c.type = adVarWChar;
    // Every text column of the schema recordsets gets this declared size of 128.
    c.definedSize = 128;
    return c;
}

detail::ColumnInfo numberColumn(const char *name, DataTypeEnum type, long size, int precision)
{
    detail::ColumnInfo c;
    c.name = QLatin1String(name);
    c.type = type;
    c.definedSize = size;
    c.precision = precision;
    return c;
}

} // namespace

std::shared_ptr<Recordset> Connection::OpenSchema(
    long schema, const QList<rt::Variant> &restrictions)
{
    detail::Provider &e = engine(err::ObjectClosed);
    const QString catalog = restriction(restrictions, 0);
    const QString schemaName = restriction(restrictions, 1);
    const QString tableName = restriction(restrictions, 2);
    const QString fourth = restriction(restrictions, 3);
    // The catalog restriction is compared with the engine's current database.
    const QString database = e.defaultDatabase();
    // Catalog and schema as the server names them: the database, and "dbo".
    const bool inScope = matches(catalog, database) && matches(schemaName, QStringLiteral("dbo"));
    std::unique_ptr<detail::MemoryCursor> cursor;

    try {
        if (schema == adSchemaTables) {
            cursor = std::make_unique<detail::MemoryCursor>(std::vector<detail::ColumnInfo> {
                textColumn("TABLE_CATALOG"), textColumn("TABLE_SCHEMA"), textColumn("TABLE_NAME"),
                textColumn("TABLE_TYPE"), textColumn("TABLE_GUID"), textColumn("DESCRIPTION"),
                numberColumn("TABLE_PROPID", adUnsignedInt, 4, 10),
                numberColumn("DATE_CREATED", adDate, 8, 255),
                numberColumn("DATE_MODIFIED", adDate, 8, 255) });
            // When the catalog or schema restriction names something else, the recordset keeps its
            // columns but gets no rows.
            if (inScope) {
                for (const detail::TableRow &t : e.tables()) {
                    // Here the fourth restriction filters on TABLE_TYPE; in the columns branch it
                    // filters on COLUMN_NAME.
                    if (!matches(tableName, t.name) || !matches(fourth, t.type))
                        continue;
                    // Rows of type SYSTEM TABLE are reported in schema sys, all others in dbo.
                    const bool system = t.type == QLatin1String("SYSTEM TABLE");
                    cursor->addRow({ rt::Variant(database),
                        rt::Variant(system ? QStringLiteral("sys") : QStringLiteral("dbo")),
                        rt::Variant(t.name), rt::Variant(t.type), rt::Variant::null(),
                        rt::Variant::null(), rt::Variant::null(), rt::Variant::null(),
                        rt::Variant::null() });
                }
            }
        } else if (schema == adSchemaColumns) {
            cursor = std::make_unique<detail::MemoryCursor>(std::vector<detail::ColumnInfo> {
                textColumn("TABLE_CATALOG"), textColumn("TABLE_SCHEMA"), textColumn("TABLE_NAME"),
                textColumn("COLUMN_NAME"), textColumn("COLUMN_GUID"),
                numberColumn("COLUMN_PROPID", adUnsignedInt, 4, 10),
                numberColumn("ORDINAL_POSITION", adUnsignedInt, 4, 10),
                numberColumn("COLUMN_HASDEFAULT", adBoolean, 2, 255), textColumn("COLUMN_DEFAULT"),
                numberColumn("COLUMN_FLAGS", adUnsignedInt, 4, 10),
                numberColumn("IS_NULLABLE", adBoolean, 2, 255),
                numberColumn("DATA_TYPE", adUnsignedSmallInt, 2, 5), textColumn("TYPE_GUID"),
                numberColumn("CHARACTER_MAXIMUM_LENGTH", adUnsignedInt, 4, 10),
                numberColumn("CHARACTER_OCTET_LENGTH", adUnsignedInt, 4, 10),
                numberColumn("NUMERIC_PRECISION", adUnsignedSmallInt, 2, 5),
                numberColumn("NUMERIC_SCALE", adSmallInt, 2, 5) });
            if (inScope) {
                // The provider receives the table restriction, which is empty for all tables; the
                // column-name filter is applied here.
                for (const detail::ColumnRow &c : e.columnsOf(tableName)) {
                    if (!matches(fourth, c.name))
                        continue;
                    const detail::ColumnInfo &i = c.info;
                    // This flag decides whether the two length columns are filled; for other types
                    // they are Null.
                    const bool text = i.type == adChar || i.type == adWChar || i.type == adVarChar
                        || i.type == adVarWChar || i.type == adLongVarChar
                        || i.type == adLongVarWChar;
                    // A precision of 255 is treated as no precision, which makes both numeric
                    // columns Null; a scale of 255 alone makes only NUMERIC_SCALE Null.
                    const bool numeric = i.precision != 255;
                    // For wide types the octet length is twice the declared size, capped at
                    // 2147483647 so the int conversion cannot wrap: 50 gives 100, while 1073741824
                    // gives 2147483647 rather than 2147483648.
                    cursor->addRow({ rt::Variant(database), rt::Variant(QStringLiteral("dbo")),
                        rt::Variant(c.table), rt::Variant(c.name), rt::Variant::null(),
                        rt::Variant::null(), rt::Variant(int(c.ordinal)), rt::Variant(c.hasDefault),
                        c.hasDefault ? rt::Variant(c.defaultText) : rt::Variant::null(),
                        rt::Variant(int(c.nullable ? 0x20 : 0)), rt::Variant(c.nullable),
                        rt::Variant(int(i.type)), rt::Variant::null(),
                        text ? rt::Variant(int(i.definedSize)) : rt::Variant::null(),
                        text ? rt::Variant(int(
                            i.type == adWChar || i.type == adVarWChar || i.type == adLongVarWChar
                                ? qMin<long>(i.definedSize * 2, 2147483647L)
                                : i.definedSize))
                             : rt::Variant::null(),
                        numeric ? rt::Variant(int(i.precision)) : rt::Variant::null(),
                        numeric && i.numericScale != 255 ? rt::Variant(int(i.numericScale))
                                                         : rt::Variant::null() });
                }
            }
        } else {
            // Any other schema kind raises ArgumentsWrong.
            raise(err::ArgumentsWrong, kSource);
        }
    } catch (const detail::ProviderError &pe) {
        fail(pe);
    }
    std::shared_ptr<Recordset> rs = Recordset::create();
    // Schema results are always client-side, static and read-only, whatever the connection's
    // CursorLocation.
    rs->m_cursorLocation = adUseClient;
    rs->attach(shared_from_this(), std::move(cursor), adOpenStatic, adLockReadOnly, true);
    return rs;
}

void Connection::dropConnectionForTesting()
{
    // Leaves m_engine in place, so State and engine() still treat the connection as open.
    if (m_engine)
        m_engine->drop();
}

} // namespace ado
