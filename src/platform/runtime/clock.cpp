/*
 * Routes every time query through one replaceable source, and uses the system clock when none is
 * set.
 */
#include "platform/runtime/clock.h"

namespace rt {

namespace {
std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> s;
    return s;
}
} // namespace

QDateTime now()
{
    return source() ? source()() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

double timer()
{
    // For example, 01:00:00.500 gives 3600.5.
    return now().time().msecsSinceStartOfDay() / 1000.0;
}

void setClock(std::function<QDateTime()> s)
{
    source() = std::move(s);
}

void resetClock()
{
    source() = nullptr;
}

} // namespace rt
