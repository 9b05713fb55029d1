// Date value as days since 30 December 1899 with the time as the day fraction
// (negative values count days back, the fraction is still the time of day).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <compare>

namespace rt {

// Day 0 of the serial.
inline constexpr int kOleEpochYear = 1899;
inline constexpr int kOleEpochMonth = 12;
inline constexpr int kOleEpochDay = 30;
inline QDate oleEpoch()
{
    return QDate(kOleEpochYear, kOleEpochMonth, kOleEpochDay);
}

class OleDate
{
public:
    constexpr OleDate() = default;
    constexpr explicit OleDate(double serial)
        : m_serial(serial)
    {
    }

    static OleDate fromDate(const QDate &d);
    static OleDate fromDateTime(const QDateTime &dt);
    static OleDate fromTime(const QTime &t);

    // Serials of 1 January 100 and 31 December 9999, the range of valid dates.
    static constexpr double MinSerial = -657434.0;
    static constexpr double MaxSerial = 2958465.0;

    constexpr double serial() const { return m_serial; }
    // A finite serial whose day lies within MinSerial..MaxSerial. date() is invalid otherwise.
    bool isValid() const;
    QDate date() const;
    QTime time() const; // to the nearest second
    QDateTime toDateTime() const; // in local time
    bool hasTime() const;

    auto operator<=>(const OleDate &) const = default;

private:
    double m_serial = 0.0;
};

} // namespace rt
