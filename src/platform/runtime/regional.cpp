/*
 * Keeps one process-wide RegionalSettings, starting from the Argentina profile, which regional()
 * reads and setRegional() replaces as a whole.
 */
#include "platform/runtime/regional.h"

namespace rt {

RegionalSettings RegionalSettings::argentina()
{
    return RegionalSettings {};
}

RegionalSettings RegionalSettings::unitedStates()
{
    // Starts from the defaults, so the date and time separators and the currency stay as in the
    // Argentina profile.
    RegionalSettings s;
    s.decimalSign = QLatin1Char('.');
    s.groupSign = QLatin1Char(',');
    s.dateOrder = QStringLiteral("mdy");
    s.localeName = QStringLiteral("en_US");
    return s;
}

namespace {
RegionalSettings &current()
{
    static RegionalSettings s = RegionalSettings::argentina();
    return s;
}
} // namespace

const RegionalSettings &regional()
{
    return current();
}

void setRegional(const RegionalSettings &settings)
{
    current() = settings;
}

} // namespace rt
