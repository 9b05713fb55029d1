/*
 * Implements the Recordset, Field and Fields objects on top of a provider Cursor. Open runs the
 * source through the connection, and attach builds the Fields with a case-insensitive hash index,
 * picks the single base table that changes are written to, and then either copies every row into
 * m_rows or keeps the cursor and reads rows one at a time. Field::Value and setValue call back
 * into the owning recordset's read and assign. assign gathers edits in m_pending and m_changed,
 * and Update turns them into INSERT or UPDATE statements with bound parameters. Each field holds a
 * raw back pointer that detachFields clears on Close, on destruction and when an open fails.
 */
#include "platform/ado/recordset.h"

#include "platform/ado/connection.h"
#include "platform/ado/dialect/sql_scanner.h"
#include "platform/ado/engines/column_types.h"
#include "platform/ado/provider.h"

#include <cstring>

namespace ado {

namespace {
const QString kSource = QStringLiteral("ADODB.Recordset");
const QString kFieldSource = QStringLiteral("ADODB.Field");
const QString kFieldsSource = QStringLiteral("ADODB.Fields");

// Doubles any embedded double quote and wraps the name in double quotes, so a"b becomes "a""b".
// This is the identifier form the bound statements in Update use.
QString quoteIdent(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Values for these types are stored as strings and, for CHAR(n) columns, padded by
// convertForField.
bool isTextType(DataTypeEnum t)
{
    switch (t) {
    case adBSTR:
    case adChar:
    case adWChar:
    case adVarChar:
    case adVarWChar:
    case adLongVarChar:
    case adLongVarWChar:
    case adGUID:
        return true;
    default:
        return false;
    }
}

// Update leaves these types out of the WHERE clause it builds from all original values when no
// primary key matches.
bool isLongType(DataTypeEnum t)
{
    return t == adLongVarChar || t == adLongVarWChar || t == adLongVarBinary || t == adBinary
        || t == adVarBinary;
}

// Removes trailing blanks only, so "ab  " becomes "ab" and leading blanks stay. Update uses it to
// strip CHAR padding before a value is written back.
QString rtrimmed(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// The value as stored in a field of the given type.
rt::Variant convertForField(const Field &f, int padTo, const rt::Variant &v)
{
    // Null and Empty both become Null, so clearing a field never goes through a type conversion.
    if (v.isNull() || v.isEmpty())
        return rt::Variant::null();
    const DataTypeEnum t = f.Type();
    if (isTextType(t)) {
        QString s = v.toString();
        // padTo comes from m_padTo, so a value assigned to a CHAR(n) column reads back padded, the
        // same way the engine returns it.
        if (padTo > 0)
            detail::padText(s, padTo);
        return s;
    }
    switch (t) {
    case adBoolean:
        return rt::Variant(v.toBool());
    case adSmallInt:
        return rt::Variant(v.toInteger());
    case adInteger:
        return rt::Variant(int(v.toLong()));
    case adBigInt:
        return rt::Variant((long long)v.toLongLong());
    case adTinyInt:
    case adUnsignedTinyInt: {
        // The range is checked on the 32-bit value before narrowing. Both byte types accept
        // 0..255, and 256 raises Overflow instead of wrapping to 0.
        const std::int32_t x = v.toLong();
        if (x < 0 || x > 255)
            throw ErrorVB(rt::err::Overflow, ErrorVB::standardDescription(rt::err::Overflow));
        return rt::Variant(std::uint8_t(x));
    }
    case adCurrency:
        return rt::Variant(v.toCurrency());
    case adNumeric:
    case adDecimal:
        // A Decimal is kept as it is. A Currency goes through its text form, and any other value
        // goes through a double scaled by the field's NumericScale.
        if (v.type() == rt::VarType::Decimal)
            return v;
        if (v.type() == rt::VarType::Currency)
            return rt::Variant::decimal(v.toCurrency().toString());
        return detail::decimalFromDouble(v.toDouble(), f.NumericScale());
    case adDouble:
        return rt::Variant(v.toDouble());
    case adSingle:
        return rt::Variant(float(v.toDouble()));
    case adDate:
    case adDBDate:
    case adDBTimeStamp:
        return rt::Variant(v.toDate());
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        return rt::Variant(v.toBytes());
    // Types without a case here are stored unconverted.
    default:
        return v;
    }
}

// The single table named after the outermost FROM of a statement ("" when there is none
// or more than one). Literals and comments are blanked first, so nothing in them counts.
QString tableOfStatement(const QString &statement)
{
    // Strings and comments are overwritten with the same number of blanks, so every later index
    // still lines up with the original text.
    QString sql = statement;
    for (const dialect::SqlSpan &span : dialect::scanSql(statement))
        if (span.kind == dialect::SqlSpan::Kind::String
            || span.kind == dialect::SqlSpan::Kind::Comment)
            sql.replace(span.begin, span.length, QString(span.length, QLatin1Char(' ')));
    // depth counts open parentheses, so a FROM inside a subquery or call is ignored. For SELECT
    // (SELECT x FROM a) FROM b, the result is b.
    int depth = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && (c == QLatin1Char('f') || c == QLatin1Char('F'))
            && sql.mid(i, 4).compare(QLatin1String("from"), Qt::CaseInsensitive) == 0
            && (i == 0 || !sql[i - 1].isLetterOrNumber()) && (i + 4 >= n || sql[i + 4].isSpace())) {
            // Reached only for a FROM at depth 0 that follows a non-alphanumeric character and is
            // followed by whitespace or the end, so a word like "fromage" does not match. The name
            // runs up to whitespace, a comma, a parenthesis or a semicolon.
            qsizetype j = i + 4;
            while (j < n && sql[j].isSpace())
                ++j;
            QString name;
            while (j < n && !sql[j].isSpace() && sql[j] != QLatin1Char(',')
                && sql[j] != QLatin1Char('(') && sql[j] != QLatin1Char(')')
                && sql[j] != QLatin1Char(';'))
                name += sql[j++];
            // One table only: no join or list after it.
            const QString rest = sql.mid(j).toUpper();
            // Any " JOIN " anywhere after the name, or a comma right after it, gives "". So "FROM
            // a, b" and "FROM a INNER JOIN b" both yield no table.
            if (rest.contains(QLatin1String(" JOIN "))
                || rest.trimmed().startsWith(QLatin1Char(',')))
                return {};
            // Brackets and quotes are removed before the schema prefix is dropped, so
            // [dbo].[Orders] becomes Orders.
            name.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
            if (name.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive))
                name = name.mid(4);
            return name;
        }
    }
    // With no top-level FROM the result is empty; attach then leaves m_table empty, and
    // targetTable refuses writes.
    return {};
}

} // namespace

// ---- Field / Fields --------------------------------------------------------------------

rt::Variant Field::Value() const
{
    // m_rs is null once the recordset has been closed or destroyed, so a field kept after that
    // raises ObjectClosed instead of reading.
    if (!m_rs)
        raise(err::ObjectClosed, kFieldSource);
    return m_rs->read(m_index);
}

void Field::setValue(const rt::Variant &value)
{
    if (!m_rs)
        raise(err::ObjectClosed, kFieldSource);
    m_rs->assign(m_index, value);
}

const std::shared_ptr<Field> &Fields::Item(long index) const
{
    // Indexes are zero-based; a negative index or one at or past the count raises ItemNotFound.
    if (index < 0 || index >= long(m_items.size()))
        raise(err::ItemNotFound, kFieldsSource);
    return m_items[size_t(index)];
}

namespace {

// ASCII letters are lowered with arithmetic and other units are case-folded one UTF-16 unit at a
// time, so names that differ only in case hash alike.
inline char16_t foldUnit(char16_t c)
{
    if (c < 128)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

// A templated xor-and-multiply hash over folded units. A QStringView and a QLatin1StringView with
// the same text produce the same hash, so both overloads of find share one table.
template<typename View> size_t nameHash(View name)
{
    size_t h = 1469598103934665603ull;
    for (qsizetype i = 0; i < name.size(); ++i) {
        h ^= foldUnit(char16_t(QChar(name[i]).unicode()));
        h *= 1099511628211ull;
    }
    return h;
}

// Sizes are compared first. The pointer check catches the lookup index() makes with a stored name
// itself, before the exact and then the case-insensitive comparison.
inline bool sameName(const QString &stored, QStringView name)
{
    if (stored.size() != name.size())
        return false;
    return stored.constData() == name.data() || QStringView(stored) == name
        || QStringView(stored).compare(name, Qt::CaseInsensitive) == 0;
}

// Used by the const char* path when the name is pure ASCII, avoiding a QString allocation.
inline bool sameName(const QString &stored, QLatin1StringView name)
{
    return stored.size() == name.size()
        && (QStringView(stored) == name
            || QStringView(stored).compare(name, Qt::CaseInsensitive) == 0);
}

} // namespace

void Fields::index()
{
    // The capacity is the smallest power of two that is at least 8 and at least twice the field
    // count, so 3 fields give 8 and 5 fields give 16. The mask then works, and the table is never
    // more than half full.
    size_t cap = 8;
    while (cap < m_items.size() * 2)
        cap *= 2;
    m_table.assign(cap, -1);
    for (size_t i = 0; i < m_items.size(); ++i) {
        const QString &n = m_items[i]->m_name;
        // find runs on the table built so far. A later column whose name matches an earlier one
        // case-insensitively is never indexed, so Item("ID") returns the first column named id.
        if (find(QStringView(n)) >= 0)
            continue; // a repeated name: the first one answers
        // Collisions use linear probing to the next free slot, wrapping through the mask.
        size_t slot = nameHash(QStringView(n)) & (cap - 1);
        while (m_table[slot] >= 0)
            slot = (slot + 1) & (cap - 1);
        m_table[slot] = int(i);
    }
}

template<typename View> int Fields::find(View name) const
{
    // The Fields left after Close or after a failed open are never indexed, so every lookup on
    // them misses.
    if (m_table.empty())
        return -1;
    const size_t mask = m_table.size() - 1;
    // The probe always stops, because a table at most half full always holds a -1 slot.
    for (size_t slot = nameHash(name) & mask;; slot = (slot + 1) & mask) {
        const int i = m_table[slot];
        if (i < 0)
            return -1;
        if (sameName(m_items[size_t(i)]->m_name, name))
            return i;
    }
}

int Fields::indexOf(QStringView name) const
{
    return find(name);
}

int Fields::indexOf(QLatin1StringView name) const
{
    return find(name);
}

const std::shared_ptr<Field> &Fields::Item(QStringView name) const
{
    const int i = find(name);
    if (i < 0)
        raise(err::ItemNotFound, kFieldsSource);
    return m_items[size_t(i)];
}

const std::shared_ptr<Field> &Fields::Item(QLatin1StringView name) const
{
    const int i = find(name);
    if (i < 0)
        raise(err::ItemNotFound, kFieldsSource);
    return m_items[size_t(i)];
}

const std::shared_ptr<Field> &Fields::Item(const char *name) const
{
    // Any byte at or above 0x80 makes the name be decoded as UTF-8. Otherwise it is pure ASCII and
    // is viewed as Latin-1 without a copy.
    const size_t n = std::strlen(name);
    for (size_t k = 0; k < n; ++k)
        if (static_cast<unsigned char>(name[k]) >= 0x80)
            return Item(QStringView(QString::fromUtf8(name, qsizetype(n))));
    return Item(QLatin1StringView(name, qsizetype(n)));
}

const std::shared_ptr<Field> &Fields::Item(const rt::Variant &indexOrName) const
{
    // A string is looked up by name, so "1" means a field named 1; a number is a zero-based index.
    // Any other kind of variant raises ItemNotFound.
    if (indexOrName.isString())
        return Item(indexOrName.toString());
    if (indexOrName.isNumber())
        return Item(long(indexOrName.toLong()));
    raise(err::ItemNotFound, kFieldsSource);
}

// ---- Recordset ------------------------------------------------------------------------

std::shared_ptr<Recordset> Recordset::create()
{
    // attach calls shared_from_this to register with the connection, so a recordset must be owned
    // by a shared_ptr before it is opened.
    return std::shared_ptr<Recordset>(new Recordset());
}

Recordset::~Recordset()
{
    // The Fields can outlive the recordset through their shared_ptr, and clearing the back
    // pointers turns later access into ObjectClosed.
    detachFields();
}

void Recordset::detachFields()
{
    for (const std::shared_ptr<Field> &f : m_fields->m_items)
        f->m_rs = nullptr;
}

void Recordset::requireOpen() const
{
    if (!m_open)
        raise(err::ObjectClosed, kSource);
}

// Like the other setters, this is only allowed while the recordset is closed, and values outside
// the enumeration raise ArgumentsWrong.
void Recordset::setCursorType(long type)
{
    if (m_open)
        raise(err::ObjectOpen, kSource);
    if (type < adOpenForwardOnly || type > adOpenStatic)
        raise(err::ArgumentsWrong, kSource);
    m_cursorType = CursorTypeEnum(type);
}

void Recordset::setLockType(long type)
{
    if (m_open)
        raise(err::ObjectOpen, kSource);
    if (type < adLockReadOnly || type > adLockBatchOptimistic)
        raise(err::ArgumentsWrong, kSource);
    m_lockType = LockTypeEnum(type);
}

void Recordset::setCursorLocation(long location)
{
    if (m_open)
        raise(err::ObjectOpen, kSource);
    if (location != adUseServer && location != adUseClient)
        raise(err::ArgumentsWrong, kSource);
    m_cursorLocation = CursorLocationEnum(location);
    // Records that the location was chosen explicitly; otherwise Open takes the connection's
    // CursorLocation.
    m_locationSet = true;
}

void Recordset::setActiveConnection(const std::shared_ptr<Connection> &conn)
{
    if (m_open)
        raise(err::ObjectOpen, kSource);
    m_conn = conn;
}

void Recordset::setSource(const QString &source)
{
    if (m_open)
        raise(err::ObjectOpen, kSource);
    m_source = source;
}

// Only a ProviderError is handled here. The connection receives it through fail, for its Errors
// collection, and it is thrown again as a plain ErrorVB with the same number, description and
// source. Any other exception leaves rethrow_exception unchanged.
void Recordset::failProvider(const std::exception_ptr &e) const
{
    try {
        std::rethrow_exception(e);
    } catch (const detail::ProviderError &pe) {
        if (m_conn)
            m_conn->fail(pe);
        throw ErrorVB(pe.number, pe.description, pe.source);
    }
}

void Recordset::Open(const QString &source, const std::shared_ptr<Connection> &activeConnection,
    long cursorType, long lockType, long)
{
    if (m_open)
        raise(err::ObjectOpen, kSource);
    // A connection passed as an argument takes precedence over one set earlier with
    // setActiveConnection.
    std::shared_ptr<Connection> conn = activeConnection ? activeConnection : m_conn;
    if (!conn || conn->State() != adStateOpen)
        raise(err::ConnectionUnusable, kSource);
    // Unspecified values keep the current properties. Other values go through the same range
    // checks as the setters, which pass because the recordset is still closed.
    if (cursorType != adOpenUnspecified)
        setCursorType(cursorType);
    if (lockType != adLockUnspecified)
        setLockType(lockType);
    if (!source.isEmpty())
        m_source = source;
    if (m_source.trimmed().isEmpty())
        raise(err::ArgumentsWrong, kSource);
    m_conn = conn;
    const CursorLocationEnum location = m_locationSet ? m_cursorLocation : conn->CursorLocation();

    long affected = -1;
    // When the source returns no rows, the statement has still run, as an UPDATE would.
    std::unique_ptr<detail::Cursor> cursor = conn->run(m_source, affected, err::ConnectionUnusable);
    if (!cursor)
        return; // no rows returned: the recordset stays closed

    // A client cursor is always static, and a server-side dynamic cursor becomes keyset. For
    // example, client location with forward-only gives a static cursor whose rows are all copied.
    CursorTypeEnum type = m_cursorType;
    if (location == adUseClient)
        type = adOpenStatic;
    else if (type == adOpenDynamic)
        type = adOpenKeyset;
    LockTypeEnum lock = m_lockType;
    // A read-only engine forces a read-only lock, whatever was requested.
    if (lock != adLockReadOnly && conn->m_engine->readOnly())
        lock = adLockReadOnly;
    // Only a server-side, forward-only, read-only recordset keeps the cursor and reads lazily.
    // Every other combination copies all rows up front.
    const bool materialise
        = location == adUseClient || type != adOpenForwardOnly || lock != adLockReadOnly;
    m_cursorLocation = location;
    attach(conn, std::move(cursor), type, lock, materialise);
}

void Recordset::attach(const std::shared_ptr<Connection> &conn,
    std::unique_ptr<detail::Cursor> cursor, CursorTypeEnum cursorType, LockTypeEnum lockType,
    bool materialise)
{
    m_conn = conn;
    m_cursorType = cursorType;
    m_lockType = lockType;
    // m_forwardOnly makes MovePrevious and MoveLast raise FetchBackward and makes RecordCount
    // return -1.
    m_forwardOnly = cursorType == adOpenForwardOnly;
    m_editMode = adEditNone;

    const std::vector<detail::ColumnInfo> &cols = cursor->columns();
    auto fields = std::make_shared<ado::Fields>();
    fields->m_items.reserve(cols.size());
    // m_padTo runs parallel to the fields and holds the CHAR width per column, or 0.
    m_padTo.assign(cols.size(), 0);
    for (size_t i = 0; i < cols.size(); ++i) {
        const detail::ColumnInfo &c = cols[i];
        auto f = std::make_shared<Field>();
        f->m_rs = this;
        f->m_index = int(i);
        f->m_name = c.name;
        f->m_type = c.type;
        f->m_definedSize = c.definedSize;
        f->m_precision = c.precision;
        f->m_numericScale = c.numericScale;
        m_padTo[i] = c.padTo;
        fields->m_items.push_back(std::move(f));
    }
    fields->index();
    m_fields = std::move(fields);

    // Where changes are written: the one table every column comes from.
    m_table.clear();
    m_baseColumns.assign(cols.size(), QString());
    // A read-only recordset leaves m_table empty, so Update is never possible for it.
    if (lockType != adLockReadOnly) {
        QString table;
        bool several = false;
        for (const detail::ColumnInfo &c : cols) {
            if (c.baseTable.isEmpty())
                continue;
            if (table.isEmpty())
                table = c.baseTable;
            else if (table.compare(c.baseTable, Qt::CaseInsensitive) != 0)
                several = true;
        }
        // If no column reports a base table, the table is taken from the statement text and each
        // column name is used as its base column, so SELECT a, b FROM t targets t(a, b). With one
        // reported table, only its columns get base names and expressions stay empty. With several
        // tables, m_table stays empty.
        if (!several && table.isEmpty()) {
            table = tableOfStatement(m_source);
            for (size_t i = 0; i < cols.size(); ++i)
                m_baseColumns[i] = cols[i].name;
        } else if (!several) {
            for (size_t i = 0; i < cols.size(); ++i)
                if (cols[i].baseTable.compare(table, Qt::CaseInsensitive) == 0)
                    m_baseColumns[i] = cols[i].baseColumn;
        }
        if (!several)
            m_table = table;
    }

    m_rows.clear();
    m_cursor.reset();
    try {
        // With rows copied, m_pos 0 is the first row, or Eof when there are none.
        if (materialise) {
            const int n = int(cols.size());
            while (cursor->next()) {
                std::vector<rt::Variant> row;
                row.reserve(size_t(n));
                for (int i = 0; i < n; ++i)
                    row.push_back(cursor->value(i));
                m_rows.push_back(std::move(row));
            }
            m_pos = 0;
        } else {
            m_cursor = std::move(cursor);
            m_rowIndex = 0;
            // The first row is fetched now, so Eof is already correct right after Open.
            m_hasRow = m_cursor->next();
        }
    } catch (const detail::ProviderError &) {
        // failProvider always throws, so this path leaves the recordset closed with empty Fields
        // and never reaches the tracking below.
        m_cursor.reset();
        detachFields();
        m_fields = std::make_shared<ado::Fields>();
        failProvider(std::current_exception());
    }
    // The recordset is marked open and registered with the connection only after all rows have
    // been read without error.
    m_open = true;
    conn->track(shared_from_this());
}

void Recordset::Close()
{
    requireOpen();
    // A pending edit must be finished with Update or CancelUpdate before closing.
    if (m_editMode != adEditNone)
        raise(err::NotAllowedInContext, kSource);
    detachFields();
    m_fields = std::make_shared<ado::Fields>();
    m_cursor.reset();
    m_rows.clear();
    m_hasRow = false;
    m_open = false;
}

bool Recordset::Bof() const
{
    requireOpen();
    // In the lazy path, Bof holds only when the very first fetch found no row.
    if (streaming())
        return !m_hasRow && m_rowIndex == 0;
    // m_pos -1 is before the first row. An empty set is both Bof and Eof.
    return m_rows.empty() || m_pos < 0;
}

bool Recordset::Eof() const
{
    requireOpen();
    if (streaming())
        return !m_hasRow;
    return m_rows.empty() || m_pos >= long(m_rows.size());
}

void Recordset::requireRow() const
{
    requireOpen();
    if (streaming() ? !m_hasRow : (m_pos < 0 || m_pos >= long(m_rows.size())))
        raise(err::BofOrEof, kSource);
}

void Recordset::fetchNext()
{
    try {
        m_hasRow = m_cursor->next();
    } catch (const detail::ProviderError &) {
        m_hasRow = false;
        failProvider(std::current_exception());
    }
    // m_rowIndex counts successful moves, so MoveFirst can tell whether the cursor is still on the
    // first row.
    ++m_rowIndex;
}

// Rewinds by running the source again. If the source no longer returns rows, NotAllowedInContext
// is raised.
void Recordset::requery()
{
    long affected = -1;
    std::unique_ptr<detail::Cursor> cursor
        = m_conn->run(m_source, affected, err::ConnectionUnusable);
    if (!cursor)
        raise(err::NotAllowedInContext, kSource);
    m_cursor = std::move(cursor);
    m_rowIndex = 0;
    try {
        m_hasRow = m_cursor->next();
    } catch (const detail::ProviderError &) {
        m_hasRow = false;
        failProvider(std::current_exception());
    }
}

void Recordset::flushEdit()
{
    if (m_editMode != adEditNone)
        Update();
}

void Recordset::MoveNext()
{
    requireRow();
    // Moving off a row first writes its pending edit, so changes are saved by moving away.
    flushEdit();
    if (streaming())
        fetchNext();
    else
        ++m_pos;
}

void Recordset::MovePrevious()
{
    requireOpen();
    if (m_forwardOnly)
        raise(err::FetchBackward, kSource);
    // Raises at Bof; from Eof (m_pos equal to the row count) it steps back onto the last row.
    if (m_rows.empty() || m_pos < 0)
        raise(err::BofOrEof, kSource);
    flushEdit();
    --m_pos;
}

void Recordset::MoveFirst()
{
    requireOpen();
    if (streaming()) {
        // Already on the first row, this does nothing; an empty result raises. Any other position
        // re-runs the source. No edit can be pending here, because this path requires a read-only
        // lock, and assign and AddNew refuse that lock.
        if (m_rowIndex == 0 && m_hasRow)
            return;
        if (m_rowIndex == 0)
            raise(err::BofOrEof, kSource);
        requery();
        return;
    }
    if (m_rows.empty())
        raise(err::BofOrEof, kSource);
    flushEdit();
    m_pos = 0;
}

void Recordset::MoveLast()
{
    requireOpen();
    if (m_forwardOnly)
        raise(err::FetchBackward, kSource);
    if (m_rows.empty())
        raise(err::BofOrEof, kSource);
    flushEdit();
    m_pos = long(m_rows.size()) - 1;
}

long Recordset::RecordCount() const
{
    requireOpen();
    // Forward-only and lazily read recordsets report -1 instead of a count.
    if (m_forwardOnly || streaming())
        return -1;
    return long(m_rows.size());
}

// A negative count takes every remaining row. The result is column-major, out[field][row], so
// GetRows(2) over five rows with three fields gives three vectors of two values and leaves the
// recordset on the third row.
Rows Recordset::GetRows(long rows)
{
    requireRow();
    flushEdit();
    const int n = int(m_fields->m_items.size());
    Rows out(static_cast<size_t>(n));
    long taken = 0;
    while ((rows < 0 || taken < rows) && !Eof()) {
        for (int i = 0; i < n; ++i)
            out[size_t(i)].push_back(read(i));
        ++taken;
        if (streaming())
            fetchNext();
        else
            ++m_pos;
    }
    return out;
}

rt::Variant Recordset::read(int index) const
{
    // The lazy path reads straight from the cursor's current row; it never has pending edits.
    if (streaming()) {
        if (!m_hasRow)
            raise(err::BofOrEof, kFieldSource);
        try {
            return m_cursor->value(index);
        } catch (const detail::ProviderError &) {
            failProvider(std::current_exception());
        }
    }
    if (!m_open)
        raise(err::ObjectClosed, kFieldSource);
    if (m_pos < 0 || m_pos >= long(m_rows.size()))
        raise(err::BofOrEof, kFieldSource);
    // While editing, changed fields read from m_pending, so an assigned value is visible before
    // Update.
    if (m_editMode != adEditNone && m_changed[size_t(index)])
        return m_pending[size_t(index)];
    return m_rows[size_t(m_pos)][size_t(index)];
}

void Recordset::assign(int index, const rt::Variant &value)
{
    requireOpen();
    // The value is converted before any edit begins, so an overflowing value raises with the row
    // untouched.
    if (m_lockType == adLockReadOnly)
        raise(err::NotSupported, kSource);
    const rt::Variant converted
        = convertForField(*m_fields->m_items[size_t(index)], m_padTo[size_t(index)], value);
    // The first assignment starts the edit by copying the current row. After AddNew, m_pending is
    // already set and this step is skipped.
    if (m_editMode == adEditNone) {
        requireRow();
        m_editMode = adEditInProgress;
        m_pending = m_rows[size_t(m_pos)];
        m_changed.assign(m_pending.size(), false);
    }
    m_pending[size_t(index)] = converted;
    m_changed[size_t(index)] = true;
}

void Recordset::AddNew()
{
    requireOpen();
    if (m_lockType == adLockReadOnly)
        raise(err::NotSupported, kSource);
    flushEdit();
    const size_t n = m_fields->m_items.size();
    m_posBeforeAdd = m_pos;
    // Any earlier edit is saved first. A row of Nulls is appended and becomes current, and the old
    // position is kept for CancelUpdate.
    m_rows.emplace_back(n, rt::Variant::null());
    m_pos = long(m_rows.size()) - 1;
    m_pending.assign(n, rt::Variant::null());
    m_changed.assign(n, false);
    m_editMode = adEditAdd;
}

void Recordset::CancelUpdate()
{
    requireOpen();
    if (m_editMode == adEditAdd) {
        // Cancelling an add removes the appended row and returns to the earlier position, clamped
        // to the row range. A position that was Eof, equal to the old count, becomes Eof again.
        m_rows.erase(m_rows.begin() + m_pos);
        m_pos = qBound(0L, m_posBeforeAdd, long(m_rows.size()));
    }
    m_editMode = adEditNone;
    m_pending.clear();
    m_changed.clear();
}

QString Recordset::targetTable() const
{
    // An empty m_table covers read-only, several-table and no-FROM sources; each of them raises
    // NotSupported.
    if (m_table.isEmpty())
        raise(err::NotSupported, kSource);
    return m_table;
}

void Recordset::Update()
{
    requireOpen();
    if (m_editMode == adEditNone)
        return;
    if (m_lockType == adLockReadOnly)
        raise(err::NotSupported, kSource);
    const QString table = targetTable();
    detail::Provider &engine = m_conn->engine(err::ConnectionUnusable);
    const size_t n = m_pending.size();

    // Each bound value carries its field's type. String values in CHAR columns lose their padding
    // before they are written.
    auto bound = [&](size_t i, const rt::Variant &v) {
        detail::BoundValue b;
        b.type = m_fields->m_items[i]->Type();
        b.value = (m_padTo[i] > 0 && v.isString()) ? rt::Variant(rtrimmed(v.toString())) : v;
        return b;
    };

    try {
        if (m_editMode == adEditAdd) {
            QStringList cols, marks;
            std::vector<detail::BoundValue> values;
            for (size_t i = 0; i < n; ++i) {
                // Only changed fields with a base column are written. With none, the row is
                // inserted with DEFAULT VALUES.
                if (!m_changed[i] || m_baseColumns[i].isEmpty())
                    continue;
                cols << quoteIdent(m_baseColumns[i]);
                marks << QStringLiteral("?");
                values.push_back(bound(i, m_pending[i]));
            }
            const QString sql = cols.isEmpty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(table))
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoteIdent(table), cols.join(QLatin1Char(',')),
                          marks.join(QLatin1Char(',')));
            engine.executeBound(sql, values);
            // The cached row is updated only after the INSERT succeeded.
            std::vector<rt::Variant> &row = m_rows[size_t(m_pos)];
            for (size_t i = 0; i < n; ++i)
                if (m_changed[i])
                    row[i] = m_pending[i];
            // On SQLite, the inserted row is read back by last_insert_rowid, so defaults and
            // identity values replace the Nulls held in the cache.
            if (engine.isSqlite()) {
                // Defaults and identities as the table gave them.
                QStringList sel;
                std::vector<size_t> which;
                for (size_t i = 0; i < n; ++i) {
                    if (!m_baseColumns[i].isEmpty()) {
                        sel << quoteIdent(m_baseColumns[i]);
                        which.push_back(i);
                    }
                }
                if (!sel.isEmpty()) {
                    std::unique_ptr<detail::Cursor> c = engine.queryBound(
                        QStringLiteral("SELECT %1 FROM %2 WHERE rowid = last_insert_rowid()")
                            .arg(sel.join(QLatin1Char(',')), quoteIdent(table)),
                        {});
                    if (c->next())
                        for (size_t k = 0; k < which.size(); ++k)
                            row[which[k]] = c->value(int(k));
                }
            }
        } else {
            QStringList sets;
            std::vector<detail::BoundValue> values;
            for (size_t i = 0; i < n; ++i) {
                if (!m_changed[i] || m_baseColumns[i].isEmpty())
                    continue;
                sets << quoteIdent(m_baseColumns[i]) + QStringLiteral("=?");
                values.push_back(bound(i, m_pending[i]));
            }
            if (!sets.isEmpty()) {
                // orig is the row as it was before the edit, since m_rows is changed only after
                // success.
                const std::vector<rt::Variant> &orig = m_rows[size_t(m_pos)];
                // The row by its primary key, else by all its original values.
                std::vector<size_t> keys;
                const QStringList pk = engine.primaryKey(table);
                for (const QString &k : pk) {
                    for (size_t i = 0; i < n; ++i) {
                        if (m_baseColumns[i].compare(k, Qt::CaseInsensitive) == 0) {
                            keys.push_back(i);
                            break;
                        }
                    }
                }
                // The key is used only if every primary-key column is in the recordset. A key (a,
                // b) with only a selected falls back to matching all non-long base columns.
                const bool byKey = !pk.isEmpty() && keys.size() == size_t(pk.size());
                if (!byKey) {
                    keys.clear();
                    for (size_t i = 0; i < n; ++i)
                        if (!m_baseColumns[i].isEmpty()
                            && !isLongType(m_fields->m_items[i]->Type()))
                            keys.push_back(i);
                }
                QStringList conds;
                for (size_t i : keys) {
                    const QString c = quoteIdent(m_baseColumns[i]);
                    // SQLite's "IS ?" matches NULL and other values alike. Other engines get a
                    // literal IS NULL, because "= NULL" never matches.
                    if (engine.isSqlite()) {
                        conds << c + QStringLiteral(" IS ?");
                        values.push_back(bound(i, orig[i]));
                    } else if (orig[i].isNull()) {
                        conds << c + QStringLiteral(" IS NULL");
                    } else {
                        conds << c + QStringLiteral("=?");
                        values.push_back(bound(i, orig[i]));
                    }
                }
                QString where = conds.join(QLatin1String(" AND "));
                // On SQLite without a key, the subquery with LIMIT 1 picks a single rowid, so only
                // one of several identical rows is changed.
                if (engine.isSqlite() && !byKey)
                    where = QStringLiteral("rowid = (SELECT rowid FROM %1 WHERE %2 LIMIT 1)")
                                .arg(quoteIdent(table), where);
                const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                        .arg(quoteIdent(table), sets.join(QLatin1Char(',')),
                                            where.isEmpty() ? QStringLiteral("1=1") : where);
                // An UPDATE that changed nothing raises RowNotLocated. The edit stays in progress,
                // because the reset below is skipped.
                if (engine.executeBound(sql, values) == 0)
                    raise(err::RowNotLocated, kSource);
                std::vector<rt::Variant> &row = m_rows[size_t(m_pos)];
                for (size_t i = 0; i < n; ++i)
                    if (m_changed[i])
                        row[i] = m_pending[i];
            }
        }
    } catch (const detail::ProviderError &) {
        // failProvider always throws, so a provider failure also leaves the edit pending.
        failProvider(std::current_exception());
    }
    // Reached only after a successful write, or when an edit had no base columns to write.
    m_editMode = adEditNone;
    m_pending.clear();
    m_changed.clear();
}

} // namespace ado
