// Variant conversions, OLE dates, regional parsing and default texts, the step runner.
#include "platform/runtime/conversion.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/oledate.h"
#include "platform/runtime/regional.h"
#include "platform/runtime/step_runner.h"
#include "platform/runtime/variant.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace rt;
using testsupport::errorOf;
using testsupport::S;

// ---- Variant ----------------------------------------------------------------------------

TEST(Variant, NullAndBadTextRaise)
{
    const Variant null = Variant::null();
    const Variant abc(S("abc"));
    const std::vector<std::pair<const char *, std::function<void(const Variant &)>>> conversions = {
        { "toString", [](const Variant &v) { v.toString(); } },
        { "toDouble", [](const Variant &v) { v.toDouble(); } },
        { "toLong", [](const Variant &v) { v.toLong(); } },
        { "toInteger", [](const Variant &v) { v.toInteger(); } },
        { "toCurrency", [](const Variant &v) { v.toCurrency(); } },
        { "toBool", [](const Variant &v) { v.toBool(); } },
        { "toDate", [](const Variant &v) { v.toDate(); } },
    };
    // Every conversion raises 94 on the null value. The text "abc" is held to 13 by every
    // conversion except toString, which the loop leaves out for it.
    for (const auto &[name, conversion] : conversions) {
        // Lambdas cannot capture a structured binding in C++17, so the binding is first bound to a
        // plain reference, which the lambdas below capture.
        const auto &convert = conversion;
        EXPECT_EQ(errorOf([&] { convert(null); }), 94) << name;
        if (std::string(name) != "toString") {
            EXPECT_EQ(errorOf([&] { convert(abc); }), 13) << name;
        }
    }
    // Reading the null value's text gives the null QString, although toString on it raises.
    EXPECT_EQ(null.text(), QString());
    // The empty text does not count as zero: converting it raises 13, while the Empty variant
    // gives 0.0.
    EXPECT_EQ(errorOf([] { Variant(S("")).toDouble(); }), 13);
}

TEST(Variant, OverflowRaisesSix)
{
    // Each value lies just past its target's range. The 16-bit range ends at 32767 and -32768, and
    // 1e19 passes the 64-bit limit of about 9.22e18. NaN has no integer. Currency keeps four
    // decimal places in its raw integer, so INT64_MAX whole units cannot fit. The two dates lie
    // beyond the serial range.
    const std::vector<std::pair<const char *, std::function<void()>>> cases = {
        { "int16", [] { Variant(40000).toInteger(); } },
        { "int16 neg", [] { Variant(-32769).toInteger(); } },
        { "int32", [] { Variant(3e9).toLong(); } },
        { "int32 text", [] { Variant(S("99999999999")).toLong(); } },
        { "int64", [] { Variant(1e19).toLongLong(); } },
        { "nan", [] { Variant(std::numeric_limits<double>::quiet_NaN()).toLong(); } },
        { "currency", [] { Variant(1e300).toCurrency(); } },
        { "currency int", [] { Variant(static_cast<long long>(INT64_MAX)).toCurrency(); } },
        { "date", [] { Variant(1e10).toDate(); } },
        { "date low", [] { Variant(-700000.0).toDate(); } },
    };
    for (const auto &[name, f] : cases)
        EXPECT_EQ(errorOf(f), 6) << name;
    // The ends of the 16-bit range convert exactly, so the checks above fail only one past them.
    EXPECT_EQ(Variant(32767).toInteger(), 32767);
    EXPECT_EQ(Variant(-32768).toInteger(), -32768);
    // MaxSerial and MinSerial are the last and first days a date conversion accepts.
    EXPECT_EQ(Variant(OleDate::MaxSerial).toDate().date(), QDate(9999, 12, 31));
    EXPECT_EQ(Variant(OleDate::MinSerial).toDate().date(), QDate(100, 1, 1));
}

TEST(Variant, IntegerConversionRoundsHalfToEven)
{
    struct Case
    {
        Variant v;
        std::int32_t want;
    };
    // Exact halves go to the even neighbour: 0.5 gives 0, 1.5 and 2.5 give 2, and -1.5 and -2.5
    // give -2. Anything past a half rounds away, so 2.5000001 gives 3. Under the Argentine profile
    // "2,5" is 2.5 and gives 2. True converts to -1 and Empty to 0. Currency -3.5 gives -4.
    const Case cases[] = {
        { Variant(0.5), 0 },
        { Variant(1.5), 2 },
        { Variant(2.5), 2 },
        { Variant(-2.5), -2 },
        { Variant(-1.5), -2 },
        { Variant(2.5000001), 3 },
        { Variant(2.4999), 2 },
        { Variant(S("2,5")), 2 },
        { Variant(S("3,5")), 4 },
        { Variant(S(" 7 ")), 7 },
        { Variant(true), -1 },
        { Variant(), 0 },
        { Variant(*Currency::parseInvariant(S("2.5"))), 2 },
        { Variant(*Currency::parseInvariant(S("-3.5"))), -4 },
    };
    // The text cases are parsed when toLong runs, so the profile must be in force around the loop,
    // not when the array is built. parseInvariant ignores the profile.
    ScopedRegional ar(RegionalSettings::argentina());
    for (const Case &c : cases)
        EXPECT_EQ(c.v.toLong(), c.want) << c.v.text().toStdString();
}

TEST(Variant, EmptyIsNotTheEmptyText)
{
    const Variant empty;
    const Variant blank(S(""));
    // Empty, the empty text and null are three distinct values. identical tells all three apart,
    // while conversions treat Empty as 0, false or no text.
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(blank.isEmpty());
    EXPECT_EQ(empty.type(), VarType::Empty);
    EXPECT_EQ(blank.type(), VarType::String);
    EXPECT_FALSE(empty.identical(blank));
    EXPECT_FALSE(empty.identical(Variant::null()));
    EXPECT_TRUE(empty.identical(Variant()));
    EXPECT_EQ(empty.toString(), QString());
    EXPECT_EQ(empty.toDouble(), 0.0);
    EXPECT_EQ(empty.toLong(), 0);
    EXPECT_FALSE(empty.toBool());
    EXPECT_EQ(errorOf([&] { blank.toLong(); }), 13);

    // Interchange with Qt keeps the three apart.
    EXPECT_TRUE(Variant::fromQVariant(QVariant()).isEmpty());
    // Null survives the trip through QVariant. A QVariant holding a null QString comes back as a
    // String, not as Empty, and Empty maps to an invalid QVariant.
    EXPECT_TRUE(Variant::fromQVariant(Variant::null().toQVariant()).isNull());
    EXPECT_TRUE(Variant::fromQVariant(QVariant(QString())).isString());
    EXPECT_FALSE(empty.toQVariant().isValid());
}

TEST(Variant, TextOfNumbersFollowsTheRegionalProfile)
{
    struct Case
    {
        Variant v;
        const char *ar;
        const char *us;
    };
    // Only the decimal separator differs between profiles. 1e20 and 1.5e-7 switch to an exponent
    // of at least two digits, while 0.00001 and a 15-digit whole number stay plain. 0.1 + 0.2 and
    // the float 0.1 print as 0.3 and 0.1, not their binary expansions. A decimal drops leading and
    // trailing zeros.
    const Case cases[] = {
        { Variant(1.5), "1,5", "1.5" },
        { Variant(-0.25), "-0,25", "-0.25" },
        { Variant(1e20), "1E+20", "1E+20" },
        { Variant(1.5e-7), "1,5E-07", "1.5E-07" },
        { Variant(0.00001), "0,00001", "0.00001" },
        { Variant(123456789012345.0), "123456789012345", "123456789012345" },
        { Variant(0.1 + 0.2), "0,3", "0.3" },
        { Variant(0.1f), "0,1", "0.1" },
        { Variant(*Currency::parseInvariant(S("1234.5"))), "1234,5", "1234.5" },
        { Variant::decimal(S("-012.3400")), "-12,34", "-12.34" },
        { Variant(42), "42", "42" },
    };
    // Each ScopedRegional lives in its own block, so the Argentine profile is gone before the US
    // one is set.
    for (const Case &c : cases) {
        {
            ScopedRegional r(RegionalSettings::argentina());
            EXPECT_EQ(c.v.toString(), S(c.ar));
        }
        {
            ScopedRegional r(RegionalSettings::unitedStates());
            EXPECT_EQ(c.v.toString(), S(c.us));
        }
    }
}

// ---- Currency ---------------------------------------------------------------------------

TEST(Currency, EdgesOfTheRangeRaiseInsteadOfWrapping)
{
    // Each of these would leave the raw 64-bit range: negating INT64_MIN, rounding INT64_MAX to
    // whole units, and INT64_MAX / 1000 units times 10000.
    EXPECT_EQ(errorOf([] { (void)-Currency::fromRaw(INT64_MIN); }), 6);
    EXPECT_EQ(errorOf([] { (void)Currency::fromRaw(INT64_MAX).rounded(0); }), 6);
    EXPECT_EQ(errorOf([] { (void)Currency(std::int64_t(INT64_MAX / 1000)); }), 6);
    // Negating INT64_MAX fits, and rounding to four places leaves the raw value untouched.
    EXPECT_EQ((-Currency::fromRaw(INT64_MAX)).raw(), -INT64_MAX);
    EXPECT_EQ(Currency::fromRaw(INT64_MAX).rounded(4).raw(), INT64_MAX);
    // 922337203685477 units times 10000 is 9223372036854770000, which still fits.
    EXPECT_EQ(Currency(std::int64_t(922337203685477)).raw(), 9223372036854770000LL);
    // Halves go to even on the stored decimals: 2.345 gives 2.34 and 2.355 gives 2.36.
    EXPECT_EQ(Currency::fromDouble(2.345).rounded(2).toString(), S("2.34"));
    EXPECT_EQ(Currency::fromDouble(2.355).rounded(2).toString(), S("2.36"));
}

// ---- OleDate ----------------------------------------------------------------------------

TEST(OleDate, RoundTripsAcrossTheEpoch)
{
    struct Case
    {
        QDateTime dt;
        double serial;
    };
    // Serial 0 is midnight of 1899-12-30, and 1900-01-01 is 2. For a negative serial the whole
    // part counts days back and the fraction counts time forward within that day. So -1.25 is
    // 06:00 of 1899-12-29, and -1.75 is 18:00 of the same day. 45366.4375 is day 45366 plus 10.5 /
    // 24.
    const Case cases[] = {
        { { { 1899, 12, 30 }, { 0, 0 } }, 0.0 },
        { { { 1900, 1, 1 }, { 0, 0 } }, 2.0 },
        { { { 1899, 12, 30 }, { 6, 0 } }, 0.25 },
        { { { 1899, 12, 29 }, { 6, 0 } }, -1.25 },
        { { { 1899, 12, 29 }, { 18, 0 } }, -1.75 },
        { { { 1899, 12, 28 }, { 0, 0 } }, -2.0 },
        { { { 2024, 3, 15 }, { 10, 30 } }, 45366.4375 },
        { { { 100, 1, 1 }, { 0, 0 } }, -657434.0 },
        { { { 9999, 12, 31 }, { 12, 0 } }, 2958465.5 },
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(OleDate::fromDateTime(c.dt).serial(), c.serial) << c.serial;
        EXPECT_EQ(OleDate(c.serial).toDateTime(), c.dt) << c.serial;
    }
    // A leap day at its last second survives the round trip.
    const QDateTime t({ 2024, 2, 29 }, { 23, 59, 59 });
    EXPECT_EQ(OleDate::fromDateTime(t).toDateTime(), t);
    EXPECT_EQ(OleDate::fromTime(QTime(12, 0)).serial(), 0.5);
    // hasTime is true just when the serial has a fraction.
    EXPECT_TRUE(OleDate(0.5).hasTime());
    EXPECT_FALSE(OleDate(-3.0).hasTime());
}

TEST(OleDate, TimesRoundingToMidnightMoveToTheNextDay)
{
    // Half a second before midnight, on both sides of the epoch.
    const double halfSecond = 0.5 / 86400.0;
    // Times are rounded to the nearest second, so a quarter second before midnight becomes the
    // next midnight. 2.0 minus a quarter second gives 1900-01-01 00:00. -1.99999… is day -1 at
    // 23:59:59.75 and gives 1899-12-30. -0.99999… is day 0 and gives 1899-12-31.
    EXPECT_EQ(OleDate(2.0 - halfSecond / 2).toDateTime(), QDateTime({ 1900, 1, 1 }, { 0, 0 }));
    EXPECT_EQ(
        OleDate(-1.0 - (1.0 - halfSecond / 2)).toDateTime(), QDateTime({ 1899, 12, 30 }, { 0, 0 }));
    EXPECT_EQ(OleDate(-(1.0 - halfSecond / 2)).toDateTime(), QDateTime({ 1899, 12, 31 }, { 0, 0 }));
}

TEST(OleDate, OutOfRangeSerialsGiveNoDate)
{
    // An invalid OleDate gives an invalid date and 00:00 as its time.
    for (double s : { 1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
             std::numeric_limits<double>::infinity(), OleDate::MaxSerial + 1.0,
             OleDate::MinSerial - 1.0 }) {
        const OleDate d(s);
        EXPECT_FALSE(d.isValid()) << s;
        EXPECT_FALSE(d.date().isValid()) << s;
        EXPECT_EQ(d.time(), QTime(0, 0)) << s;
    }
    // The fraction of a negative serial counts forward from its whole day, so MinSerial - 0.5 lies
    // within MinSerial's day.
    EXPECT_TRUE(OleDate(OleDate::MinSerial - 0.5).isValid()); // noon of the first day
}

// ---- regional parsing and default texts -------------------------------------------------

TEST(Conversion, NumbersUnderBothProfiles)
{
    struct Case
    {
        const char *text;
        std::optional<double> ar;
        std::optional<double> us;
    };
    // Argentina reads "." as the thousands separator and "," as the decimal point, and the US the
    // reverse. A thousands separator is accepted anywhere inside the digits: "1234,5" is 12345
    // under the US profile and "1,2,3" is 123. A leading one is refused: ",5" is rejected under
    // the US profile. A trailing minus or parentheses make the number negative, and "$" is
    // skipped. An exponent is parsed, but "1e999", which overflows, gives nothing.
    const Case cases[] = {
        { "1.234,56", 1234.56, std::nullopt },
        { "1,234.56", std::nullopt, 1234.56 },
        { "1234,5", 1234.5, 12345 },
        { "1234.5", 12345, 1234.5 },
        { " -12,5 ", -12.5, -125 },
        { "12,5-", -12.5, -125 },
        { "(3,5)", -3.5, -35 },
        { "$ 1.000", 1000, 1 },
        { "-$5", -5, -5 },
        { ",5", 0.5, std::nullopt },
        { "1e3", 1000, 1000 },
        { "2,5E-1", 0.25, 2.5 },
        { "", std::nullopt, std::nullopt },
        { "-", std::nullopt, std::nullopt },
        { "1,2,3", std::nullopt, 123 },
        { "12abc", std::nullopt, std::nullopt },
        { "1e", std::nullopt, std::nullopt },
        { "1e999", std::nullopt, std::nullopt },
    };
    for (const Case &c : cases) {
        {
            ScopedRegional r(RegionalSettings::argentina());
            const auto got = parseNumber(S(c.text));
            EXPECT_EQ(got.has_value(), c.ar.has_value()) << "AR " << c.text;
            if (got && c.ar) {
                EXPECT_DOUBLE_EQ(*got, *c.ar) << "AR " << c.text;
            }
        }
        {
            ScopedRegional r(RegionalSettings::unitedStates());
            const auto got = parseNumber(S(c.text));
            EXPECT_EQ(got.has_value(), c.us.has_value()) << "US " << c.text;
            if (got && c.us) {
                EXPECT_DOUBLE_EQ(*got, *c.us) << "US " << c.text;
            }
        }
    }
    ScopedRegional r(RegionalSettings::argentina());
    // 1234.56785 is 12345678.5 raw, which rounds to even as 12345678. In the same way, 0,00005 is
    // 0.5 raw and gives 0.
    EXPECT_EQ(parseCurrency(S("1.234,56785"))->raw(), 12345678); // exact, halves to even
    EXPECT_EQ(parseCurrency(S("0,00005"))->raw(), 0);
}

TEST(Conversion, DatesUnderBothProfiles)
{
    struct Case
    {
        const char *text;
        QDateTime ar;
        QDateTime us;
    };
    const QDateTime none;
    // Argentina reads day first and the US month first, with "/", "-" or "." between. Two-digit
    // years 29 and below go to 2000s and 30 and up to 1900s. A time alone falls on serial day 0,
    // 1899-12-30. "12:15 a.m." is 00:15, and 13 with pm is refused. An impossible day, a missing
    // year or 25 hours gives nothing.
    const Case cases[] = {
        { "05/04/2024", { { 2024, 4, 5 }, { 0, 0 } }, { { 2024, 5, 4 }, { 0, 0 } } },
        { "5-4-24", { { 2024, 4, 5 }, { 0, 0 } }, { { 2024, 5, 4 }, { 0, 0 } } },
        { "5.4.30", { { 1930, 4, 5 }, { 0, 0 } }, { { 1930, 5, 4 }, { 0, 0 } } },
        { "1/1/29", { { 2029, 1, 1 }, { 0, 0 } }, { { 2029, 1, 1 }, { 0, 0 } } },
        { "2024-03-15", { { 2024, 3, 15 }, { 0, 0 } }, { { 2024, 3, 15 }, { 0, 0 } } },
        { "31/12/2024 23:59:58", { { 2024, 12, 31 }, { 23, 59, 58 } }, none },
        { "12/31/2024 8:05", none, { { 2024, 12, 31 }, { 8, 5 } } },
        { "10:30", { { 1899, 12, 30 }, { 10, 30 } }, { { 1899, 12, 30 }, { 10, 30 } } },
        { "10:30 PM", { { 1899, 12, 30 }, { 22, 30 } }, { { 1899, 12, 30 }, { 22, 30 } } },
        { "12:15 a.m.", { { 1899, 12, 30 }, { 0, 15 } }, { { 1899, 12, 30 }, { 0, 15 } } },
        { "01/02/2024 3 pm", { { 2024, 2, 1 }, { 15, 0 } }, { { 2024, 1, 2 }, { 15, 0 } } },
        { "13:00 pm", none, none },
        { "29/02/2023", none, none },
        { "31/04/2024", none, none },
        { "25:00", none, none },
        { "1/2", none, none },
        { "pm", none, none },
        { "", none, none },
    };
    for (const Case &c : cases) {
        {
            ScopedRegional r(RegionalSettings::argentina());
            const auto got = parseDate(S(c.text));
            EXPECT_EQ(got ? got->toDateTime() : QDateTime(), c.ar) << "AR " << c.text;
        }
        {
            ScopedRegional r(RegionalSettings::unitedStates());
            const auto got = parseDate(S(c.text));
            EXPECT_EQ(got ? got->toDateTime() : QDateTime(), c.us) << "US " << c.text;
        }
    }
}

TEST(Conversion, DefaultDateText)
{
    ScopedRegional ar(RegionalSettings::argentina());
    EXPECT_EQ(formatDate(OleDate::fromDate(QDate(2024, 3, 5))), S("05/03/2024"));
    EXPECT_EQ(formatDate(OleDate::fromDateTime(QDateTime({ 2024, 3, 5 }, { 9, 4, 3 }))),
        S("05/03/2024 09:04:03"));
    // Serial day 0 prints only its time, even at 0.0.
    EXPECT_EQ(formatDate(OleDate(0.75)), S("18:00:00"));
    EXPECT_EQ(formatDate(OleDate(0.0)), S("00:00:00")); // day 0: the time alone
    // This profile is made while the Argentine one is still alive, and the date then prints month
    // first.
    ScopedRegional us(RegionalSettings::unitedStates());
    EXPECT_EQ(formatDate(OleDate::fromDate(QDate(2024, 3, 5))), S("03/05/2024"));
}

// ---- StepRunner -------------------------------------------------------------------------

TEST(StepRunner, RetryRunsTheSameStepAgain)
{
    int answers = 0;
    // The handler is asked once per error, and its answer decides the runner's next move. A call
    // returns the runner, so steps chain. In the first test, three attempts raise twice and then
    // pass, giving two answers.
    StepRunner run([&](const ErrorVB &e) {
        ++answers;
        EXPECT_EQ(e.number, 53);
        return AnswerRetry;
    });
    int attempts = 0, after = 0;
    run([&] {
        if (++attempts < 3)
            throw ErrorVB(53);
    })([&] { ++after; });
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(run.left());
}

TEST(StepRunner, IgnoreGoesOnAndOtherAnswersLeave)
{
    struct Case
    {
        int answer;
        std::vector<int> ran;
        bool left;
    };
    // Ignore goes on to the next step. Any other answer, here abort, 0 or 7, makes the runner
    // leave. Every later step is then skipped, whether it is run by call or by step(). The last
    // error and answer stay readable either way.
    const Case cases[] = {
        { AnswerIgnore, { 1, 2, 3 }, false },
        { 3, { 1, 2 }, true }, // abort
        { 0, { 1, 2 }, true },
        { 7, { 1, 2 }, true },
    };
    for (const Case &c : cases) {
        std::vector<int> ran;
        StepRunner run([&](const ErrorVB &) { return c.answer; });
        run([&] { ran.push_back(1); });
        run([&] {
            ran.push_back(2);
            throw ErrorVB(5, S("paso"));
        });
        run.step([&] { ran.push_back(3); });
        EXPECT_EQ(ran, c.ran) << c.answer;
        EXPECT_EQ(run.left(), c.left) << c.answer;
        ASSERT_TRUE(run.lastError().has_value());
        EXPECT_EQ(run.lastError()->description, S("paso"));
        EXPECT_EQ(run.lastAnswer(), c.answer);
    }

    // ignoring() answers every error by going on, so both later steps run and lastError holds the
    // latest error, 13. ignoreErrors returns false when its body raised and true when it did not.
    StepRunner quiet = StepRunner::ignoring();
    int done = 0;
    quiet([] { throw ErrorVB(91); })([&] { ++done; })([] { throw ErrorVB(13); })([&] { ++done; });
    EXPECT_EQ(done, 2);
    EXPECT_EQ(quiet.lastError()->number, 13);
    EXPECT_FALSE(quiet.left());
    EXPECT_FALSE(ignoreErrors([] { throw ErrorVB(5); }));
    EXPECT_TRUE(ignoreErrors([] {}));
}
