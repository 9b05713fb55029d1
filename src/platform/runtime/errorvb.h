// The runtime error of the system: number, description and source, as trapped by the
// error handlers. Every platform operation reports failure by throwing it.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

class ErrorVB : public std::exception
{
public:
    explicit ErrorVB(long number, QString description = {}, QString source = {});

    long number = 0;
    QString description;
    QString source;

    const char *what() const noexcept override { return m_what.constData(); }

    // Standard description of a runtime error number ("" when none is known).
    static QString standardDescription(long number);

private:
    QByteArray m_what;
};

// Well-known error numbers.
namespace rt::err {
constexpr long InvalidCall = 5;
constexpr long OutOfMemory = 7;
constexpr long Overflow = 6;
constexpr long SubscriptOutOfRange = 9;
constexpr long DivisionByZero = 11;
constexpr long TypeMismatch = 13;
constexpr long BadFileNumber = 52;
constexpr long FileNotFound = 53;
constexpr long FileAlreadyOpen = 55;
constexpr long DeviceIO = 57;
constexpr long FileExists = 58;
constexpr long DiskFull = 61;
constexpr long BadRecordLength = 59;
constexpr long InputPastEnd = 62;
constexpr long BadRecordNumber = 63;
constexpr long PermissionDenied = 70;
constexpr long PathFileAccess = 75;
constexpr long PathNotFound = 76;
constexpr long ObjectNotSet = 91;
constexpr long InvalidPattern = 93;
constexpr long InvalidUseOfNull = 94;
} // namespace rt::err
