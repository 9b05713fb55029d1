// Date value as days since 30 December 1899 with the time as the day fraction
// (negative values count days back, the fraction is still the time of day).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <compare>

namespace rt {

class OleDate
{
public:
    constexpr OleDate() = default;
    constexpr explicit OleDate(double serial) : m_serial(serial) {}

    static OleDate fromDate(const QDate &d);
    static OleDate fromDateTime(const QDateTime &dt);
    static OleDate fromTime(const QTime &t);

    constexpr double serial() const { return m_serial; }
    QDate date() const;
    QTime time() const;          // to the nearest second
    QDateTime toDateTime() const; // local time spec
    bool hasTime() const;

    auto operator<=>(const OleDate &) const = default;

private:
    double m_serial = 0.0;
};

} // namespace rt
