/*
 * Checks rt::Format, which turns a Variant and a pattern into text using the decimal, grouping and
 * date separators of the regional profile that ScopedRegional installs for each scope. Numeric
 * patterns take up to four ";"-separated sections, for positive, negative, zero and Null values.
 * Date patterns pick day, month, year and time fields. Text that does not read as a number or date
 * under the current profile comes back unchanged.
 */
#include "platform/runtime/currency.h"
#include "platform/runtime/errorvb.h"
#include "platform/runtime/format.h"
#include "platform/runtime/regional.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace rt;
using testsupport::S;

namespace {

// Wraps an exact Currency parsed with "." as the decimal sign, so the amount never passes through
// a double. The text must parse, because the optional is dereferenced unchecked.
Variant money(const char *text)
{
    return Variant(*Currency::parseInvariant(QString::fromLatin1(text)));
}

struct NumCase
{
    Variant value;
    const char *pattern;
    const char *want;
};

// Runs each row through Format and reports the value and pattern on a mismatch. EXPECT_EQ does not
// stop the loop, so every failing row is shown.
void expectAll(const std::vector<NumCase> &cases)
{
    for (const NumCase &c : cases)
        EXPECT_EQ(Format(c.value, S(c.pattern)), S(c.want))
            << "value " << c.value.text().toStdString() << " pattern " << c.pattern;
}

} // namespace

TEST(Format, NumberPatternsWithRegionalSigns)
{
    // Under the Argentine profile "." groups thousands and "," marks decimals. So the pattern
    // signs mark positions, not the printed characters: "###,##0.00" prints "1.234,50".
    ScopedRegional ar(RegionalSettings::argentina());
    expectAll({
        // amounts with and without grouping, and with no decimals at all
        { money("1234.5"), "###,###,###,###0.00", "1.234,50" },
        { money("1234.5"), "############0.00", "1234,50" },
        { money("1234"), "###,###,###,###0.", "1.234," },
        { money("1234567890.1"), "###,###,###,###0.00", "1.234.567.890,10" },
        { money("0"), "###,###,###,###0.00", "0,00" },
        { money("-1234.5"), "###,###,###,###0.00", "-1.234,50" },
        { money("999.995"), "###,##0.00", "1.000,00" },
        // hours: at least two digits, all digits when more
        { Variant(1), "#####00", "01" },
        { Variant(0), "#####00", "00" },
        { Variant(25), "#####00", "25" },
        { Variant(12345678), "#####00", "12345678" },
        // no leading zero before the decimals
        { Variant(1.5), "#####.00", "1,50" },
        { Variant(0.5), "#####.00", ",50" },
        { Variant(100.0 / 60.0), "#####.00", "1,67" },
        { Variant(25.5), "#.#", "25,5" },
        { Variant(0), "#.#", "," },
        { Variant(2.0), "#.##", "2," },
        { Variant(2.5), "0.0#", "2,5" },
        { Variant(2.125), "0.0#", "2,13" },
        // quantities and prices
        { Variant(2), "########0.0", "2,0" },
        { Variant(-1), "########0.0", "-1,0" },
        { Variant(S("3")), "########0.00", "3,00" },
        { Variant(S("0.######")), "########0.00", "0.######" },
        { Variant(S("abc")), "0.00", "abc" },
        { Variant(5), "###0.00", "5,00" },
        { Variant(1234.567), "###0.00", "1234,57" },
        { Variant(5), "###0.00  ", "5,00  " },
        { Variant(1234567.891), "###,##0.00", "1.234.567,89" },
        { Variant(0.5), "###,##0.00", "0,50" },
        // fixed-width digit runs
        { Variant(1234), "0000000000000", "0000000001234" },
        { Variant(-12), "0000000000000", "-0000000000012" },
        { Variant(12345), "00", "12345" },
    });
}

// Format rounds halves away from zero after cutting the value to 15 significant digits. So 1.005,
// stored as slightly less in binary, still gives "1,01", and 0.1 + 0.2 prints only zeros past the
// third place.
TEST(Format, RoundingSignsAndSections)
{
    ScopedRegional ar(RegionalSettings::argentina());
    expectAll({
        // halves away from zero, on the value's 15 significant digits
        { Variant(2.5), "0", "3" },
        { Variant(-2.5), "0", "-3" },
        { Variant(0.125), "0.00", "0,13" },
        { Variant(1.005), "0.00", "1,01" },
        { Variant(0.1 + 0.2), "0.000000000000000000", "0,300000000000000000" },
        { Variant(9.995), "0.00", "10,00" },
        // a value shown as zero carries no sign
        { Variant(-0.001), "0.00", "0,00" },
        { Variant(-0.4), "0", "0" },
        // sections: positive; negative without a sign; zero; Null
        { Variant(5), "0.00;(0.00);\"cero\"", "5,00" },
        { Variant(-5), "0.00;(0.00);\"cero\"", "(5,00)" },
        { Variant(0), "0.00;(0.00);\"cero\"", "cero" },
        { Variant(-5), "0;;z", "-5" },
        { Variant(0), "0;-0;", "0" },
        { Variant::null(), "0;-0;z;\"nulo\"", "nulo" },
        { Variant::null(), "0.00", "" },
        { Variant(), "0.00", "" },
        // percent, scaling, literals
        { Variant(0.256), "0.0%", "25,6%" },
        { Variant(12345), "0,", "12" },
        { Variant(5), "\\$0.00", "$5,00" },
        { Variant(5), "\"Total: \"0", "Total: 5" },
        { Variant(5), "$ 0", "$ 5" },
        { Variant(-5), "$ 0", "-$ 5" },
        // exact kinds
        { Variant(Currency::fromRaw(INT64_MAX)), "0.0000", "922337203685477,5807" },
        { Variant(Currency::fromRaw(INT64_MIN)), "0.0000", "-922337203685477,5808" },
        { Variant(1e20), "0", "100000000000000000000" },
        { Variant(0.1f), "0.000000000", "0,100000000" },
        { Variant(true), "0", "-1" },
        { Variant::decimal(S("12345678901234567890.125")), "0.00", "12345678901234567890,13" },
    });
}

// The signs swap under this profile, and a string is read with these separators before formatting.
// "1,234.5" becomes 1234.5, while "1.234,5" does not parse and is returned as it was.
TEST(Format, NumberPatternsUnderUnitedStatesProfile)
{
    ScopedRegional us(RegionalSettings::unitedStates());
    expectAll({
        { money("1234.5"), "###,###,###,###0.00", "1,234.50" },
        { Variant(1234567.891), "###,##0.00", "1,234,567.89" }, { Variant(0.5), "#####.00", ".50" },
        { Variant(S("1,234.5")), "0.0", "1234.5" },
        { Variant(S("1.234,5")), "0.0", "1.234,5" }, // not a number here: unchanged
    });
}

TEST(Format, DatePatterns)
{
    ScopedRegional ar(RegionalSettings::argentina());
    // Tuesday 5 March 2024 at 14:07:09, in a leap year, so its day of the year is 31 + 29 + 5 =
    // 65.
    const Variant t(OleDate::fromDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))));
    // Same day at 00:00, which shows that hour 0 prints as 12 under an AM/PM marker.
    const Variant midnight(OleDate::fromDate(QDate(2024, 3, 5)));
    struct Case
    {
        Variant v;
        const char *pattern;
        const char *want;
    };
    // "mm" right after an hour field means minutes and elsewhere months, in either letter case;
    // "n" is always minutes. Day and month names follow the profile's language. A plain number is
    // taken as a date serial, so 45000 is 15/03/2023. A negative serial keeps its fraction as a
    // forward time of day, so -1.25 is 29/12/1899 at 06:00.
    const Case cases[] = {
        { t, "dd/mm/yy hh:mm", "05/03/24 14:07" },
        { t, "dd/mm/yy", "05/03/24" },
        { t, "hh:mm", "14:07" },
        { t, "DD/MM/YY", "05/03/24" },
        { t, "HH:MM", "14:07" },
        { t, "yyyy-MM-dd", "2024-03-05" },
        { t, "d/m/yyyy h:n:s", "5/3/2024 14:7:9" },
        { t, "hh:nn:ss", "14:07:09" },
        { t, "hh:mm AM/PM", "02:07 PM" },
        { t, "h a/p", "2 p" },
        { midnight, "h:nn am/pm", "12:00 am" },
        { t, "hh\\hmm", "14h07" },
        { t, "dddd d \"de\" mmmm", "martes 5 de marzo" },
        { t, "q y w ww", "1 65 3 10" },
        { t, "ddddd", "05/03/2024" },
        { t, "c", "05/03/2024 14:07:09" },
        { Variant(S("15/03/2024")), "yyyy-mm-dd", "2024-03-15" },
        { Variant(S("nada")), "dd/mm/yy", "nada" },
        { Variant(45000), "dd/mm/yyyy", "15/03/2023" },
        { Variant(OleDate(-1.25)), "dd/mm/yyyy hh:nn", "29/12/1899 06:00" },
        { Variant::null(), "dd/mm/yy", "" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(Format(c.v, S(c.pattern)), S(c.want)) << c.pattern;

    // "/" and ":" print as the regional separators; the pattern fixes the order.
    RegionalSettings odd = RegionalSettings::unitedStates();
    odd.dateSeparator = QLatin1Char('-');
    odd.timeSeparator = QLatin1Char('.');
    ScopedRegional r(odd);
    EXPECT_EQ(Format(t, S("dd/mm/yy hh:mm")), S("05-03-24 14.07"));
    // "mmmm" alone prints the month name, here in the language of the United States profile this
    // copy started from.
    EXPECT_EQ(Format(t, S("mmmm")), S("March"));
}

// With no pattern, a double uses the profile's decimal sign, a date with no time shows only the
// short date, and Null gives an empty string.
TEST(Format, EmptyPatternGivesDefaultText)
{
    ScopedRegional ar(RegionalSettings::argentina());
    EXPECT_EQ(Format(Variant(1.5)), S("1,5"));
    EXPECT_EQ(Format(Variant(OleDate::fromDate(QDate(2024, 3, 5)))), S("05/03/2024"));
    EXPECT_EQ(Format(Variant(S("x"))), S("x"));
    EXPECT_EQ(Format(Variant::null()), QString());
}
