// ADO-style recordset with its Fields collection.
//
// A forward-only read-only recordset on a server-side cursor streams its rows straight from
// the engine; every other kind holds its rows in memory. Recordsets whose lock type is not
// read-only write changes back to the single table their columns come from (AddNew, field
// assignment, Update, CancelUpdate).
#pragma once

#include "platform/ado/ado_enums.h"
#include "platform/runtime/variant.h"

#include <QString>
#include <memory>
#include <vector>

namespace ado {

class Connection;
class Recordset;
namespace detail {
class Cursor;
struct ColumnInfo;
enum class ReadKind : unsigned char;
} // namespace detail

class Field
{
public:
    QString Name() const { return m_name; }
    DataTypeEnum Type() const { return m_type; }
    long DefinedSize() const { return m_definedSize; }
    int Precision() const { return m_precision; }
    int NumericScale() const { return m_numericScale; }

    // The value in the current row: Null kept; ErrorVB 3021 without a current row, 3704
    // once the recordset was closed.
    rt::Variant Value() const;
    // Assigns the value in the current row (converted to the field's type); the row is
    // written by Update. ErrorVB 3251 on a read-only recordset.
    void setValue(const rt::Variant &value);

private:
    friend class Recordset;
    friend class Fields;
    Recordset *m_rs = nullptr;
    int m_index = 0;
    QString m_name;
    DataTypeEnum m_type = adEmpty;
    long m_definedSize = 0;
    int m_precision = 255;
    int m_numericScale = 255;
};

class Fields
{
public:
    long Count() const { return long(m_items.size()); }
    // By 0-based position or by name without regard to case; ErrorVB 3265 when missing.
    const std::shared_ptr<Field> &Item(long index) const;
    const std::shared_ptr<Field> &Item(int index) const { return Item(long(index)); }
    const std::shared_ptr<Field> &Item(QStringView name) const;
    const std::shared_ptr<Field> &Item(const QString &name) const
    {
        return Item(QStringView(name));
    }
    const std::shared_ptr<Field> &Item(QLatin1StringView name) const;
    const std::shared_ptr<Field> &Item(const char *name) const; // UTF-8
    const std::shared_ptr<Field> &Item(const rt::Variant &indexOrName) const;
    // Position of a name (-1 when missing).
    int indexOf(QStringView name) const;
    int indexOf(QLatin1StringView name) const;

private:
    friend class Recordset;
    void index(); // builds the name table
    template<typename View> int find(View name) const;
    std::vector<std::shared_ptr<Field>> m_items;
    std::vector<int> m_table; // open addressing over folded names; -1 empty
};

using Rows = std::vector<std::vector<rt::Variant>>; // GetRows: [field][row]

class Recordset : public std::enable_shared_from_this<Recordset>
{
public:
    static std::shared_ptr<Recordset> create();
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    // Opens the rows of `source` on `activeConnection` (or the ActiveConnection property).
    // Unspecified cursor and lock types keep the properties (forward-only, read-only by
    // default). ErrorVB 3705 when open, 3709 without an open connection. A statement that
    // returns no rows leaves the recordset closed.
    void Open(const QString &source = {}, const std::shared_ptr<Connection> &activeConnection = {},
        long cursorType = adOpenUnspecified, long lockType = adLockUnspecified,
        long options = adCmdUnspecified);
    // ErrorVB 3704 when closed, 3219 with a pending edit.
    void Close();
    ObjectStateEnum State() const { return m_open ? adStateOpen : adStateClosed; }

    bool Bof() const;
    bool Eof() const;
    void MoveFirst();
    void MoveNext();
    void MoveLast(); // forward-only: the fetch-backward error
    void MovePrevious(); // forward-only: the fetch-backward error
    // Rows of the result; -1 for a forward-only cursor.
    long RecordCount() const;
    // Up to `rows` rows from the current one ([field][row]); the current row moves past them.
    Rows GetRows(long rows = adGetRowsRest);

    const std::shared_ptr<ado::Fields> &Fields() const { return m_fields; }
    // Shorthand for Fields()->Item(name)->Value().
    rt::Variant value(const QString &name) const { return m_fields->Item(name)->Value(); }

    void AddNew();
    void Update();
    void CancelUpdate();
    EditModeEnum EditMode() const { return m_editMode; }

    CursorTypeEnum CursorType() const { return m_cursorType; }
    void setCursorType(long type); // 3705 when open
    LockTypeEnum LockType() const { return m_lockType; }
    void setLockType(long type); // 3705 when open
    CursorLocationEnum CursorLocation() const { return m_cursorLocation; }
    void setCursorLocation(long location); // 3705 when open
    std::shared_ptr<Connection> ActiveConnection() const { return m_conn; }
    void setActiveConnection(const std::shared_ptr<Connection> &conn); // 3705 when open
    QString Source() const { return m_source; }
    void setSource(const QString &source); // 3705 when open

private:
    Recordset() = default;
    friend class Field;
    friend class Connection;

    struct Column; // per-column write information
    void attach(const std::shared_ptr<Connection> &conn, std::unique_ptr<detail::Cursor> cursor,
        CursorTypeEnum cursorType, LockTypeEnum lockType, bool materialise);
    void detachFields();
    void requireOpen() const;
    void requireRow() const;
    bool streaming() const { return m_cursor != nullptr; }
    void fetchNext(); // streaming: advance the engine's cursor
    void requery();
    void flushEdit(); // pending edit saved before the current row changes
    rt::Variant read(int index) const;
    void assign(int index, const rt::Variant &value);
    [[noreturn]] void failProvider(const std::exception_ptr &e) const;
    QString targetTable() const;

    std::shared_ptr<Connection> m_conn;
    std::shared_ptr<ado::Fields> m_fields = std::make_shared<ado::Fields>();
    QString m_source;
    bool m_open = false;
    CursorTypeEnum m_cursorType = adOpenForwardOnly;
    LockTypeEnum m_lockType = adLockReadOnly;
    CursorLocationEnum m_cursorLocation = adUseServer;
    bool m_locationSet = false;

    // Streaming rows.
    std::unique_ptr<detail::Cursor> m_cursor;
    bool m_hasRow = false;
    long m_rowIndex = 0;

    // Rows in memory.
    std::vector<std::vector<rt::Variant>> m_rows;
    long m_pos = 0; // -1: BOF, size(): EOF
    bool m_forwardOnly = true;

    // Writing.
    std::vector<QString> m_baseColumns; // per field, empty for an expression
    QString m_table;
    EditModeEnum m_editMode = adEditNone;
    std::vector<rt::Variant> m_pending;
    std::vector<bool> m_changed;
    long m_posBeforeAdd = 0;
    std::vector<int> m_padTo;
};

} // namespace ado
