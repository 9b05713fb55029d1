// Errors of the data access layer: the provider error records of a connection (Errors
// collection) and the numbers raised as ErrorVB.
#pragma once

#include "platform/runtime/errorvb.h"

#include <QList>
#include <QString>

namespace ado {

// Numbers raised by the layer.
namespace err {
constexpr long ArgumentsWrong = 3001; // arguments of the wrong type / out of range
constexpr long NotAllowedInContext = 3219; // operation not allowed in this context
constexpr long NotSupported = 3251; // the recordset or provider cannot do this
constexpr long ItemNotFound = 3265; // item not found in the collection
constexpr long ObjectClosed = 3704; // operation not allowed when the object is closed
constexpr long ObjectOpen = 3705; // operation not allowed when the object is open
constexpr long ProviderNotFound = 3706; // provider cannot be found
constexpr long ConnectionUnusable = 3709; // connection closed or invalid in this context
constexpr long BofOrEof = 3021; // BOF or EOF is True, or no current record
constexpr long ProviderFailure = -2147467259; // 0x80004005 generic failure, lost connection
constexpr long IntegrityViolation = -2147217873; // 0x80040E2F
constexpr long ObjectNotFound = -2147217865; // 0x80040E37 table or view does not exist
constexpr long CommandTextError = -2147217900; // 0x80040E14 syntax error in the command text
constexpr long Truncation = -2147217833; // 0x80040E57 string data would be truncated
constexpr long Timeout = -2147217871; // 0x80040E31 query timeout expired
constexpr long FetchBackward = -2147217884; // 0x80040E24 rowset cannot fetch backward
constexpr long RowNotLocated = -2147217864; // 0x80040E38 row cannot be located for updating
constexpr long NoTransaction = -2147168242; // 0x8004D00E no transaction is active
constexpr long TransactionExists = -2147168237; // 0x8004D013 only one transaction at a time
} // namespace err

// Native numbers reported for the embedded engine, as the server numbers them.
namespace native {
constexpr long DuplicateKey = 2627;
constexpr long ConstraintConflict = 547;
constexpr long NullNotAllowed = 515;
constexpr long Truncation = 8152;
constexpr long InvalidObject = 208;
constexpr long InvalidColumn = 207;
constexpr long SyntaxError = 102;
constexpr long ObjectExists = 2714;
constexpr long StatementTerminated = 3621;
constexpr long CannotOpenDatabase = 4060;
constexpr long GeneralNetworkError = 11;
} // namespace native

// One provider error record.
class Error
{
public:
    Error() = default;
    Error(long number, QString description, QString source, QString sqlState, long nativeError)
        : m_number(number)
        , m_description(std::move(description))
        , m_source(std::move(source))
        , m_sqlState(std::move(sqlState))
        , m_nativeError(nativeError)
    {
    }

    long Number() const { return m_number; }
    QString Description() const { return m_description; }
    QString Source() const { return m_source; }
    QString SQLState() const { return m_sqlState; }
    long NativeError() const { return m_nativeError; }

private:
    long m_number = 0;
    QString m_description;
    QString m_source;
    QString m_sqlState;
    long m_nativeError = 0;
};

// The error records of the last failing provider call on a connection. A successful call
// leaves them as they are; a failing one replaces them.
class Errors
{
public:
    long Count() const { return long(m_items.size()); }
    // By 0-based position; ErrorVB 3265 out of range.
    const Error &Item(long index) const;
    void Clear() { m_items.clear(); }

    // Layer side.
    void replace(QList<Error> items) { m_items = std::move(items); }
    const QList<Error> &items() const { return m_items; }

private:
    QList<Error> m_items;
};

// Raises one of the layer's own errors with its standard description.
[[noreturn]] void raise(long number, const QString &source);
// The standard description of one of the layer's own numbers ("" when none).
QString describe(long number);

} // namespace ado
