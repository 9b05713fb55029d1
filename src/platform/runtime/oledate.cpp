#include "platform/runtime/oledate.h"

#include <cmath>

namespace rt {

namespace {
const QDate kEpoch = oleEpoch();
}

OleDate OleDate::fromDate(const QDate &d)
{
    return OleDate(double(kEpoch.daysTo(d)));
}

OleDate OleDate::fromTime(const QTime &t)
{
    return OleDate(t.msecsSinceStartOfDay() / 86400000.0);
}

OleDate OleDate::fromDateTime(const QDateTime &dt)
{
    const double days = double(kEpoch.daysTo(dt.date()));
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    return OleDate(days < 0 ? days - frac : days + frac);
}

bool OleDate::isValid() const
{
    return std::isfinite(m_serial) && m_serial > MinSerial - 1.0 && m_serial < MaxSerial + 1.0;
}

QDate OleDate::date() const
{
    if (!isValid())
        return QDate();
    // Whole days toward zero; the fraction is the time of day on either side of the epoch.
    const double whole = std::trunc(m_serial);
    const double frac = std::fabs(m_serial - whole);
    qint64 days = qint64(whole);
    // A time that rounds up to midnight belongs to the next calendar day on both sides.
    if (std::llround(frac * 86400.0) >= 86400)
        ++days;
    return kEpoch.addDays(days);
}

QTime OleDate::time() const
{
    if (!isValid())
        return QTime(0, 0);
    const double whole = std::trunc(m_serial);
    const double frac = std::fabs(m_serial - whole);
    long long secs = std::llround(frac * 86400.0);
    if (secs >= 86400)
        secs = 0;
    return QTime(0, 0).addSecs(int(secs));
}

QDateTime OleDate::toDateTime() const
{
    return QDateTime(date(), time());
}

bool OleDate::hasTime() const
{
    return time() != QTime(0, 0);
}

} // namespace rt
