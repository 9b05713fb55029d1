// The workstation's regional settings (default: Argentina). Tests switch profiles.
#pragma once

#include <QChar>
#include <QString>

namespace rt {

struct RegionalSettings
{
    QChar decimalSign = QLatin1Char(',');
    QChar groupSign = QLatin1Char('.');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    // Short date order: "dmy", "mdy" or "ymd"; the short date shows 2-digit day and month
    // and a 4-digit year joined by the date separator.
    QString dateOrder = QStringLiteral("dmy");
    int currencyDecimals = 2;
    QString currencySymbol = QStringLiteral("$");
    // Locale of the day and month names ("es_AR", "en_US").
    QString localeName = QStringLiteral("es_AR");

    static RegionalSettings argentina();
    static RegionalSettings unitedStates();
};

const RegionalSettings &regional();
void setRegional(const RegionalSettings &settings);

// Restores the previous profile when it goes out of scope (for tests).
class ScopedRegional
{
public:
    explicit ScopedRegional(const RegionalSettings &s)
        : m_saved(regional())
    {
        setRegional(s);
    }
    ~ScopedRegional() { setRegional(m_saved); }
    ScopedRegional(const ScopedRegional &) = delete;
    ScopedRegional &operator=(const ScopedRegional &) = delete;

private:
    RegionalSettings m_saved;
};

} // namespace rt
