/*
 * Checks rt::Currency, a fixed-point amount kept as a raw 64-bit integer in units of 1/10000, so
 * "12.5" holds 125000. parseInvariant reads "." as the decimal sign whatever the region and yields
 * no value on bad text. Sums stay exact, and overflow throws ErrorVB number 6.
 */
#include "platform/runtime/currency.h"
#include "platform/runtime/errorvb.h"

#include <gtest/gtest.h>

using rt::Currency;

TEST(Currency, ParsesAndRoundsHalfToEven)
{
    struct Case
    {
        const char *text;
        std::int64_t raw;
    };
    // Digits past the fourth place round half to even: "0.00015" is 1.5 units and becomes 2, while
    // "0.00025" is 2.5 and stays 2.
    const Case cases[] = {
        { "12.5", 125000 },
        { "-0.00005", 0 },
        { "0.00015", 2 },
        { "0.00025", 2 },
        { "1.23456", 12346 },
        { "  7 ", 70000 },
        { "+3", 30000 },
    };
    for (const Case &c : cases) {
        const auto v = Currency::parseInvariant(QString::fromLatin1(c.text));
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(v->raw(), c.raw) << c.text;
    }
    for (const char *bad : { "", "abc", "1.2.3", "1,5", "-", "." })
        EXPECT_FALSE(Currency::parseInvariant(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(Currency, ArithmeticIsExactAndOverflowRaises)
{
    const Currency a = *Currency::parseInvariant(QStringLiteral("0.1"));
    const Currency b = *Currency::parseInvariant(QStringLiteral("0.2"));
    EXPECT_EQ((a + b).toString(), QStringLiteral("0.3"));
    EXPECT_EQ((Currency(10) / Currency(3)).toString(QLatin1Char(',')), QStringLiteral("3,3333"));
    // roundToInteger also rounds halves to even, so 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(Currency::fromDouble(2.5).roundToInteger(), 2);
    EXPECT_EQ(Currency::fromDouble(3.5).roundToInteger(), 4);
    try {
        (void)(Currency::fromRaw(INT64_MAX) + Currency(1));
        FAIL() << "no overflow";
    } catch (const ErrorVB &e) {
        EXPECT_EQ(e.number, 6);
    }
}
