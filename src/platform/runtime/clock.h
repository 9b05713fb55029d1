// The current date and time, replaceable in tests.
#pragma once

#include <QDateTime>
#include <functional>

namespace rt {

QDateTime now();
QDate today();
// Seconds since midnight, with fractions.
double timer();

void setClock(std::function<QDateTime()> source);
void resetClock();

// Fixes the clock for a test and restores the system clock afterwards.
class ScopedClock
{
public:
    explicit ScopedClock(const QDateTime &fixed)
    {
        setClock([fixed] { return fixed; });
    }
    explicit ScopedClock(std::function<QDateTime()> source) { setClock(std::move(source)); }
    ~ScopedClock() { resetClock(); }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;
};

} // namespace rt
