// Exact fixed-point amount with four decimals (a 64-bit count of ten-thousandths).
#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace rt {

class Currency
{
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    constexpr Currency(int units)
        : m_raw(std::int64_t(units) * Scale)
    {
    }
    // Throws ErrorVB 6 when the amount is out of range.
    constexpr Currency(std::int64_t units)
        : m_raw(checkedUnits(units))
    {
    }

    static constexpr Currency fromRaw(std::int64_t raw)
    {
        Currency c;
        c.m_raw = raw;
        return c;
    }
    // Nearest amount, halves to the even ten-thousandth. Throws ErrorVB 6 out of range.
    static Currency fromDouble(double value);
    // Parses "-123.4567" style text with '.' as decimal sign (no grouping). nullopt when not a
    // number.
    static std::optional<Currency> parseInvariant(const QString &text);

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / double(Scale); }
    // Whole number, halves to even (as the integer conversions of the runtime do).
    std::int64_t roundToInteger() const;
    // Rounded to `decimals` (0..4) places, halves to even.
    Currency rounded(int decimals) const;

    // Shortest text: no trailing zeros, no grouping, the given decimal sign.
    QString toString(QChar decimalSign = QLatin1Char('.')) const;

    Currency operator-() const; // ErrorVB 6 for the lowest amount
    Currency operator+(Currency o) const;
    Currency operator-(Currency o) const;
    Currency operator*(Currency o) const; // exact, rounded half-even to 4 places
    Currency operator/(Currency o) const; // ErrorVB 11 on zero
    Currency &operator+=(Currency o) { return *this = *this + o; }
    Currency &operator-=(Currency o) { return *this = *this - o; }

    constexpr auto operator<=>(const Currency &) const = default;

private:
    [[noreturn]] static void overflow();
    static constexpr std::int64_t checkedUnits(std::int64_t units)
    {
        constexpr std::int64_t limit = INT64_MAX / Scale;
        if (units > limit || units < -limit)
            overflow();
        return units * Scale;
    }

    std::int64_t m_raw = 0;
};

} // namespace rt
