/*
 * Checks the runtime's string and date functions against edge cases. Positions are 1-based.
 * Compare::Binary matches code units, while Compare::Text ignores case, accented letters included.
 * Bad arguments throw ErrorVB, whose number errorOf returns. Functions that read dates or numbers
 * out of text use the separators and day order of the regional profile that ScopedRegional
 * installs for the enclosing scope, except Val, which always takes ".". Each table row is run in a
 * loop that prints its inputs on failure.
 */
#include "platform/runtime/errorvb.h"
#include "platform/runtime/regional.h"
#include "platform/runtime/text.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace rt;
using testsupport::errorOf;
using testsupport::S;

TEST(Text, MidLeftRightEdges)
{
    struct Case
    {
        const char *s;
        int start;
        int len;
        const char *want;
    };
    // A length that runs past the end is cut, so "abc" from 3 for 5 gives "c". A start past the
    // end or a zero length gives "".
    const Case cases[] = {
        { "Respondió", 1, 3, "Res" },
        { "abc", 3, 5, "c" },
        { "abc", 4, 1, "" },
        { "abc", 99, 1, "" },
        { "abc", 2, 0, "" },
        { "", 1, 1, "" },
        { "abc", 1, 3, "abc" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(Mid(S(c.s), c.start, c.len), S(c.want)) << c.s << " " << c.start;
    // Without a length, Mid runs to the end: from 3 in "abcdef" that is "cdef".
    EXPECT_EQ(Mid(S("abcdef"), 3), S("cdef"));
    EXPECT_EQ(Mid(S("abc"), 4), QString());
    EXPECT_EQ(Left(S("abc"), 10), S("abc"));
    EXPECT_EQ(Right(S("abc"), 2), S("bc"));
    EXPECT_EQ(Right(S("abc"), 0), QString());

    // A start of 0, a negative length or count, and an empty string given to StringOf each throw
    // number 5 instead of being clamped.
    for (auto f :
        std::vector<std::function<void()>> { [] { Mid(S("abc"), 0); }, [] { Mid(S("abc"), 0, 1); },
            [] { Mid(S("abc"), 1, -1); }, [] { Left(S("abc"), -1); }, [] { Right(S("abc"), -1); },
            [] { Space(-1); }, [] { StringOf(-2, QChar(u'x')); }, [] { StringOf(2, QString()); } })
        EXPECT_EQ(errorOf(f), 5);
}

TEST(Text, InStrAndInStrRev)
{
    struct Case
    {
        int start;
        const char *s;
        const char *find;
        Compare cmp;
        int want;
    };
    // An empty search string matches at the start itself, up to one past the end: 2 gives 2 and 4
    // gives 4 in "abc". From 5, or in an empty source, the result is 0. A search longer than the
    // source gives 0.
    const Case cases[] = {
        { 1, "abcabc", "c", Compare::Binary, 3 },
        { 4, "abcabc", "c", Compare::Binary, 6 },
        { 7, "abcabc", "c", Compare::Binary, 0 },
        { 1, "abcabc", "C", Compare::Binary, 0 },
        { 1, "abcabc", "C", Compare::Text, 3 },
        { 1, "ÁRBOL", "árbol", Compare::Text, 1 },
        { 1, "", "", Compare::Binary, 0 },
        { 1, "", "a", Compare::Binary, 0 },
        { 2, "abc", "", Compare::Binary, 2 },
        { 4, "abc", "", Compare::Binary, 4 },
        { 5, "abc", "", Compare::Binary, 0 },
        { 1, "abc", "abcd", Compare::Binary, 0 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(InStr(c.start, S(c.s), S(c.find), c.cmp), c.want)
            << c.start << " '" << c.s << "' '" << c.find << "'";
    // Without a start, the search begins at position 1.
    EXPECT_EQ(InStr(S("SELECT x"), S("select"), Compare::Text), 1);
    EXPECT_EQ(errorOf([] { InStr(0, S("abc"), S("a")); }), 5);

    struct Rev
    {
        const char *s;
        const char *find;
        int start;
        Compare cmp;
        int want;
    };
    // InStrRev searches backward from start, or from the end when start is -1. A match must end at
    // or before start, so "bc" in "abcabc" from 5 is found at 2, because the one at 5 would end at
    // 6. An empty search returns the start, so -1 on "abc" gives 3, and a start past the end gives
    // 0.
    const Rev revs[] = {
        { "a\\b\\c", "\\", -1, Compare::Binary, 4 },
        { "a\\b\\c", "\\", 3, Compare::Binary, 2 },
        { "abcabc", "bc", 5, Compare::Binary, 2 },
        { "abcabc", "bc", 6, Compare::Binary, 5 },
        { "abcabc", "BC", -1, Compare::Text, 5 },
        { "abc", "c", 4, Compare::Binary, 0 },
        { "abc", "", -1, Compare::Binary, 3 },
        { "", "a", -1, Compare::Binary, 0 },
        { "abc", "x", -1, Compare::Binary, 0 },
    };
    for (const Rev &c : revs)
        EXPECT_EQ(InStrRev(S(c.s), S(c.find), c.start, c.cmp), c.want) << c.s << " " << c.start;
    // Besides -1, any start below 1 throws number 5.
    EXPECT_EQ(errorOf([] { InStrRev(S("abc"), S("a"), 0); }), 5);
    EXPECT_EQ(errorOf([] { InStrRev(S("abc"), S("a"), -2); }), 5);
}

TEST(Text, Replace)
{
    struct Case
    {
        const char *s;
        const char *find;
        const char *with;
        int start;
        int count;
        Compare cmp;
        const char *want;
    };
    // A count limits the replacements: -1 means all and 0 none. An empty search leaves the text as
    // is, and a start past the end gives "".
    const Case cases[] = {
        { "1,5,7", ",", ".", 1, -1, Compare::Binary, "1.5.7" },
        { "aAaA", "a", "x", 1, -1, Compare::Binary, "xAxA" },
        { "aAaA", "a", "x", 1, -1, Compare::Text, "xxxx" },
        { "aaaa", "a", "b", 1, 2, Compare::Binary, "bbaa" },
        // The result starts at `start`: the text before it is dropped.
        { "abcabc", "a", "x", 3, -1, Compare::Binary, "cxbc" },
        { "abc", "", "x", 1, -1, Compare::Binary, "abc" },
        { "abc", "b", "", 1, -1, Compare::Binary, "ac" },
        { "abc", "b", "x", 4, -1, Compare::Binary, "" },
        { "aaa", "aa", "a", 1, -1, Compare::Binary, "aa" }, // no re-scan of the replacement
        { "", "a", "b", 1, -1, Compare::Binary, "" },
        { "abc", "b", "x", 1, 0, Compare::Binary, "abc" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(Replace(S(c.s), S(c.find), S(c.with), c.start, c.count, c.cmp), S(c.want))
            << c.s << " " << c.find;
    // A start of 0 and a count below -1 throw number 5.
    EXPECT_EQ(errorOf([] { Replace(S("a"), S("a"), S("b"), 0); }), 5);
    EXPECT_EQ(errorOf([] { Replace(S("a"), S("a"), S("b"), 1, -2); }), 5);
}

TEST(Text, TrimTouchesBlanksOnly)
{
    EXPECT_EQ(Trim(S("  a b  ")), S("a b"));
    // Only the space character is trimmed. Tabs stay, and so does a NUL, as the case below shows.
    EXPECT_EQ(Trim(S("\ta \t")), S("\ta \t"));
    EXPECT_EQ(LTrim(S("  a ")), S("a "));
    EXPECT_EQ(RTrim(S(" a  ")), S(" a"));
    EXPECT_EQ(Trim(S("    ")), QString());
    EXPECT_EQ(Trim(QString(QChar(0)) + S(" ")), QString(QChar(0)));
    EXPECT_EQ(Space(3), S("   "));
    // StringOf repeats only the first character of its string argument, so 3 and "xy" give "xxx".
    EXPECT_EQ(StringOf(3, S("xy")), S("xxx"));
    // Case mapping covers letters outside ASCII, such as "ñ" and "Á".
    EXPECT_EQ(UCase(S("ñandú")), S("ÑANDÚ"));
    EXPECT_EQ(LCase(S("ÁRBOL")), S("árbol"));
}

TEST(Text, ComparisonsWithAndWithoutCase)
{
    EXPECT_EQ(StrComp(S("a"), S("B")), 1); // binary: "a" (97) after "B" (66)
    // Text comparison ignores case, so "a" sorts before "B". Results are -1, 0 or 1, and the empty
    // string sorts first.
    EXPECT_EQ(StrComp(S("a"), S("B"), Compare::Text), -1);
    EXPECT_EQ(StrComp(S("abc"), S("ABC"), Compare::Text), 0);
    EXPECT_EQ(StrComp(S("abc"), S("ABC")), 1);
    EXPECT_EQ(StrComp(S(""), S("a")), -1);
    // textEquals ignores case, accents included, but does not trim, so "a " and "a" differ.
    EXPECT_TRUE(textEquals(S("Consultas.VLX"), S("consultas.vlx")));
    EXPECT_TRUE(textEquals(S("CAMIÓN"), S("camión")));
    EXPECT_FALSE(textEquals(S("a "), S("a")));
}

TEST(Text, SplitAndJoin)
{
    struct Case
    {
        const char *s;
        const char *delim;
        int limit;
        Compare cmp;
        QStringList want;
    };
    // Empty fields between and after delimiters are kept. An empty source gives an empty list, and
    // an empty delimiter returns the whole text as one field. A limit of 2 leaves the rest,
    // delimiters included, in the last field, and a limit of 0 gives no fields.
    const Case cases[] = {
        { "a|b||c", "|", -1, Compare::Binary, { "a", "b", "", "c" } },
        { "a|b|", "|", -1, Compare::Binary, { "a", "b", "" } },
        { "", "|", -1, Compare::Binary, {} },
        { "abc", "", -1, Compare::Binary, { "abc" } },
        { "a|b|c", "|", 2, Compare::Binary, { "a", "b|c" } },
        { "a|b|c", "|", 0, Compare::Binary, {} },
        { "aXbxc", "x", -1, Compare::Text, { "a", "b", "c" } },
        { "aXbxc", "x", -1, Compare::Binary, { "aXb", "c" } },
        { "a b", " ", -1, Compare::Binary, { "a", "b" } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(Split(S(c.s), S(c.delim), c.limit, c.cmp), c.want) << c.s;
    // A limit below -1 throws number 5.
    EXPECT_EQ(errorOf([] { Split(S("a"), S(","), -2); }), 5);
    EXPECT_EQ(Join({ S("a"), S(""), S("c") }, S(",")), S("a,,c"));
    EXPECT_EQ(Join({}, S(",")), QString());
    // Joining with the same delimiter undoes the split.
    EXPECT_EQ(Join(Split(S("x;y;z"), S(";")), S(";")), S("x;y;z"));
}

TEST(Text, ChrAscOnWindows1252)
{
    struct Case
    {
        int code;
        char16_t ch;
    };
    // Codes follow Windows-1252: 0x80 is the euro sign and 0x93 a left double quote. 0x81,
    // unassigned there, maps to U+0081 and back. Each row is checked in both directions.
    const Case cases[] = { { 65, u'A' }, { 0xF3, u'ó' }, { 0xD1, u'Ñ' }, { 0x80, u'€' },
        { 0x93, u'“' }, { 0xFF, u'ÿ' }, { 0, u'\0' }, { 0x81, u'\u0081' } };
    for (const Case &c : cases) {
        EXPECT_EQ(Chr(c.code), QString(QChar(c.ch))) << c.code;
        EXPECT_EQ(Asc(QString(QChar(c.ch))), c.code) << c.code;
    }
    // Asc reads only the first character.
    EXPECT_EQ(Asc(S("óx")), 0xF3);
    // A character with no Windows-1252 code gives 63, including one outside the Basic Multilingual
    // Plane stored as a surrogate pair.
    EXPECT_EQ(Asc(S("中")), 63);
    EXPECT_EQ(Asc(S("😀")), 63);
    // Codes above 255 or below 0, and an empty string, throw number 5.
    EXPECT_EQ(errorOf([] { Chr(256); }), 5);
    EXPECT_EQ(errorOf([] { Chr(-1); }), 5);
    EXPECT_EQ(errorOf([] { Asc(QString()); }), 5);
}

TEST(Text, LikePatterns)
{
    struct Case
    {
        const char *s;
        const char *pattern;
        Compare cmp;
        bool want;
    };
    // In patterns, "*" matches any run, "?" one character, "#" one digit, "[a-c]" a range and
    // "[!a-c]" its complement. Compare::Text ignores case in ranges too. Inside brackets "*" and a
    // leading "-" are literal, and "[]" matches nothing, so "a[]b" matches "ab". An empty pattern
    // matches only the empty string.
    const Case cases[] = {
        { "NPS_IMPRESION_1", "NPS_IMPRESION_*", Compare::Binary, true },
        { "abc", "a*", Compare::Binary, true },
        { "abc", "*c", Compare::Binary, true },
        { "abc", "a?c", Compare::Binary, true },
        { "ac", "a?c", Compare::Binary, false },
        { "a1c", "a#c", Compare::Binary, true },
        { "abc", "a#c", Compare::Binary, false },
        { "b", "[a-c]", Compare::Binary, true },
        { "d", "[a-c]", Compare::Binary, false },
        { "d", "[!a-c]", Compare::Binary, true },
        { "b", "[!a-c]", Compare::Binary, false },
        { "B", "[a-c]", Compare::Binary, false },
        { "B", "[a-c]", Compare::Text, true },
        { "ABC", "abc", Compare::Binary, false },
        { "ABC", "abc", Compare::Text, true },
        { "a*b", "a[*]b", Compare::Binary, true },
        { "axb", "a[*]b", Compare::Binary, false },
        { "a-", "a[-x]", Compare::Binary, true },
        { "ab", "a[]b", Compare::Binary, true },
        { "", "*", Compare::Binary, true },
        { "", "?", Compare::Binary, false },
        { "", "", Compare::Binary, true },
        { "a", "", Compare::Binary, false },
        { "abcbcd", "a*bcd", Compare::Binary, true },
        { "abcbce", "a*bcd", Compare::Binary, false },
        { "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*c", Compare::Binary,
            false },
    };
    // The last row needs backtracking across many stars before it ends as a non-match.
    for (const Case &c : cases)
        EXPECT_EQ(Like(S(c.s), S(c.pattern), c.cmp), c.want) << c.s << " Like " << c.pattern;
    // An unclosed bracket and a range with reversed ends throw number 93.
    EXPECT_EQ(errorOf([] { Like(S("a"), S("[a-")); }), 93);
    EXPECT_EQ(errorOf([] { Like(S("a"), S("[z-a]")); }), 93);
}

TEST(Text, ValReadsTheLeadingNumber)
{
    struct Case
    {
        const char *s;
        double want;
    };
    // Val skips spaces, tabs and line breaks anywhere in the number, so "1 2 3" is 123 and "1 e 2"
    // is 100. It stops at the first other character: "1,5" gives 1 and "0x10" gives 0. "D" acts as
    // an exponent letter like "E", and an exponent with no digits is dropped, so "1e+" is 1.
    const Case cases[] = {
        { "123", 123 },
        { "  12.5abc", 12.5 },
        { "1 2 3", 123 },
        { "-4.25", -4.25 },
        { "+7", 7 },
        { "- 5", -5 },
        { "1,5", 1 },
        { "1.5.6", 1.5 },
        { ".5", 0.5 },
        { "-.5", -0.5 },
        { "1e3", 1000 },
        { "2.5E-2", 0.025 },
        { "1D2", 100 },
        { "1e", 1 },
        { "1e+", 1 },
        { "3e x", 3 },
        { "", 0 },
        { "abc", 0 },
        { "-", 0 },
        { ".", 0 },
        { "\t\n42", 42 },
        { "0x10", 0 },
        { "12-3", 12 },
        { "0e999", 0 },
        { "1e-999", 0 },
        { "007", 7 },
        { "$5", 0 },
        { "1 e 2", 100 },
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(Val(S(c.s)), c.want) << c.s;
    // Negative zero comes back as plain zero.
    EXPECT_FALSE(std::signbit(Val(S("-0"))));
    // An exponent too large for a double throws number 6, while one too small gives 0.
    EXPECT_EQ(errorOf([] { Val(S("1e999")); }), 6);
    // The decimal sign is "." whatever the regional settings say.
    ScopedRegional ar(RegionalSettings::argentina());
    EXPECT_DOUBLE_EQ(Val(S("3,75")), 3);
    EXPECT_DOUBLE_EQ(Val(S("3.75")), 3.75);
}

TEST(Text, IsNumericAndIsDateFollowTheRegionalProfile)
{
    struct Case
    {
        const char *s;
        bool ar;
        bool us;
    };
    // Each string is tried under both profiles, and its grouping and decimal signs must fit the
    // active one, so "1.234,5" is numeric only in Argentina. Surrounding blanks, a sign,
    // parentheses, an exponent and a "$ " prefix are accepted; trailing letters are not.
    const Case numeric[] = {
        { "1.234,5", true, false },
        { "1,234.5", false, true },
        { "12,5", true, true },
        { "12.5", true, true },
        { "abc", false, false },
        { "", false, false },
        { " 7 ", true, true },
        { "-3", true, true },
        { "(3)", true, true },
        { "1e3", true, true },
        { "12abc", false, false },
        { "$ 5", true, true },
    };
    for (const Case &c : numeric) {
        {
            ScopedRegional r(RegionalSettings::argentina());
            EXPECT_EQ(IsNumeric(Variant(S(c.s))), c.ar) << "AR " << c.s;
        }
        {
            ScopedRegional r(RegionalSettings::unitedStates());
            EXPECT_EQ(IsNumeric(Variant(S(c.s))), c.us) << "US " << c.s;
        }
    }
    // A default Variant counts as numeric and Null does not; a Boolean is numeric and a date is
    // not.
    EXPECT_TRUE(IsNumeric(Variant()));
    EXPECT_FALSE(IsNumeric(Variant::null()));
    EXPECT_TRUE(IsNumeric(Variant(3.5)));
    EXPECT_TRUE(IsNumeric(Variant(true)));
    EXPECT_FALSE(IsNumeric(Variant(OleDate(45000))));

    // Day and month order follow the profile, so "31/12/2024" is a date only in Argentina. ISO
    // dates and bare times pass under both, and an impossible day such as 30 February fails.
    const Case dates[] = {
        { "31/12/2024", true, false },
        { "12/31/2024", false, true },
        { "2024-03-15", true, true },
        { "10:30", true, true },
        { "15/03/24 10:30", true, false },
        { "30/02/2024", false, false },
        { "abc", false, false },
        { "", false, false },
    };
    for (const Case &c : dates) {
        {
            ScopedRegional r(RegionalSettings::argentina());
            EXPECT_EQ(IsDate(Variant(S(c.s))), c.ar) << "AR " << c.s;
        }
        {
            ScopedRegional r(RegionalSettings::unitedStates());
            EXPECT_EQ(IsDate(Variant(S(c.s))), c.us) << "US " << c.s;
        }
    }
    // A date value counts as a date, but a number does not, even one that is a valid serial.
    EXPECT_TRUE(IsDate(Variant(OleDate(1))));
    EXPECT_FALSE(IsDate(Variant(45000)));
    EXPECT_FALSE(IsDate(Variant::null()));
}

TEST(Dates, CDateReadsRegionallyAndRaises)
{
    {
        ScopedRegional r(RegionalSettings::argentina());
        // The same text reads as 5 April under the Argentine profile and as 4 May under the United
        // States one.
        EXPECT_EQ(CDate(Variant(S("05/04/2024"))).date(), QDate(2024, 4, 5));
    }
    {
        ScopedRegional r(RegionalSettings::unitedStates());
        EXPECT_EQ(CDate(Variant(S("05/04/2024"))).date(), QDate(2024, 5, 4));
    }
    // Null throws number 94, and text that is no date throws 13.
    EXPECT_EQ(errorOf([] { CDate(Variant::null()); }), 94);
    EXPECT_EQ(errorOf([] { CDate(Variant(S("mañana"))); }), 13);
}

TEST(Dates, DateSerialCarriesOverflowingParts)
{
    struct Case
    {
        int y, m, d;
        QDate want;
    };
    // Months and days outside their ranges carry into the next field. Month 13 is January of the
    // next year, day 0 is the last day of the month before, and day 400 of 2024 is 3 February
    // 2025. Years 0 to 99 take a century: 24 becomes 2024 and 99 becomes 1999.
    const Case cases[] = {
        { 2024, 2, 29, { 2024, 2, 29 } },
        { 2023, 2, 29, { 2023, 3, 1 } },
        { 2024, 13, 1, { 2025, 1, 1 } },
        { 2024, 0, 1, { 2023, 12, 1 } },
        { 2024, 3, 0, { 2024, 2, 29 } },
        { 2024, 1, -1, { 2023, 12, 30 } },
        { 2024, -11, 1, { 2023, 1, 1 } },
        { 24, 5, 1, { 2024, 5, 1 } },
        { 99, 5, 1, { 1999, 5, 1 } },
        { 1899, 12, 30, { 1899, 12, 30 } },
        { 1800, 1, 1, { 1800, 1, 1 } },
        { 2024, 1, 400, { 2025, 2, 3 } },
    };
    for (const Case &c : cases) {
        const OleDate d = DateSerial(c.y, c.m, c.d);
        EXPECT_EQ(d.date(), c.want) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_FALSE(d.hasTime());
    }
    // Serial 0 is 30 December 1899, so 1 January 1900 is 2.
    EXPECT_DOUBLE_EQ(DateSerial(1899, 12, 30).serial(), 0.0);
    EXPECT_DOUBLE_EQ(DateSerial(1900, 1, 1).serial(), 2.0);
    // A year above 9999 throws 5. So does a day-0 carry that moves year 100 back to 31 December of
    // year 99.
    EXPECT_EQ(errorOf([] { DateSerial(10000, 1, 1); }), 5);
    EXPECT_EQ(errorOf([] { DateSerial(100, 1, 0); }), 5);
}

TEST(Dates, DateAddByInterval)
{
    const Variant base(OleDate::fromDateTime(QDateTime(QDate(2024, 1, 31), QTime(22, 30, 0))));
    struct Case
    {
        const char *iv;
        double n;
        QDateTime want;
    };
    // Adding months keeps the day but clamps it to the target month's length: 31 January plus 1
    // month is 29 February 2024, plus 13 is 28 February 2025, and one quarter gives 30 April.
    // Hours, minutes and seconds carry into the date, so 5400 seconds from 22:30 reaches midnight.
    // "M" acts like "m", and 1.9 days add one whole day.
    const Case cases[] = {
        { "d", 1, { { 2024, 2, 1 }, { 22, 30 } } },
        { "d", -31, { { 2023, 12, 31 }, { 22, 30 } } },
        { "m", 1, { { 2024, 2, 29 }, { 22, 30 } } },
        { "m", 13, { { 2025, 2, 28 }, { 22, 30 } } },
        { "M", -2, { { 2023, 11, 30 }, { 22, 30 } } },
        { "yyyy", 1, { { 2025, 1, 31 }, { 22, 30 } } },
        { "ww", 1, { { 2024, 2, 7 }, { 22, 30 } } },
        { "h", 2, { { 2024, 2, 1 }, { 0, 30 } } },
        { "n", -31, { { 2024, 1, 31 }, { 21, 59 } } },
        { "s", 5400, { { 2024, 2, 1 }, { 0, 0 } } },
        { "d", 1.9, { { 2024, 2, 1 }, { 22, 30 } } },
        { "q", 1, { { 2024, 4, 30 }, { 22, 30 } } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(DateAdd(S(c.iv), c.n, base).toDateTime(), c.want) << c.iv << " " << c.n;

    // Across the epoch: time of day stays right on the negative side.
    const Variant epoch(OleDate::fromDateTime(QDateTime(QDate(1899, 12, 30), QTime(6, 0))));
    // 06:00 at the epoch minus 12 hours is 18:00 the day before. Its serial is -1.75: day -1 with
    // a forward fraction of .75. Adding one day from there keeps 18:00.
    const OleDate back = DateAdd(S("h"), -12, epoch);
    EXPECT_EQ(back.toDateTime(), QDateTime(QDate(1899, 12, 29), QTime(18, 0)));
    EXPECT_DOUBLE_EQ(back.serial(), -1.75);
    EXPECT_EQ(DateAdd(S("d"), 1, Variant(back)).toDateTime(),
        QDateTime(QDate(1899, 12, 30), QTime(18, 0)));

    // An unknown interval and a year pushed out of range both throw 5, and a Null date throws 94.
    EXPECT_EQ(errorOf([&] { DateAdd(S("x"), 1, base); }), 5);
    EXPECT_EQ(errorOf([&] { DateAdd(S("yyyy"), 9000, base); }), 5);
    EXPECT_EQ(errorOf([&] { DateAdd(S("d"), 1, Variant::null()); }), 94);
}

TEST(Dates, DateDiffCountsBoundaries)
{
    auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return Variant(OleDate::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s))));
    };
    struct Case
    {
        const char *iv;
        Variant a, b;
        long long want;
    };
    // DateDiff counts boundaries crossed, not elapsed time: 23:00 to 01:00 the next day is one
    // day, and 31 December to 1 January is one year. "ww" counts Sundays crossed, so Saturday to
    // Sunday is 1 and Sunday to Saturday is 0. "w" counts whole weeks, so 13 days give 1. The last
    // two rows cross the epoch.
    const Case cases[] = {
        { "d", at(2024, 1, 1, 23), at(2024, 1, 2, 1), 1 },
        { "d", at(2024, 1, 2), at(2024, 1, 1), -1 },
        { "h", at(2024, 1, 1, 10, 59), at(2024, 1, 1, 11, 0), 1 },
        { "n", at(2024, 1, 1, 10, 0, 59), at(2024, 1, 1, 10, 1, 0), 1 },
        { "s", at(2024, 1, 1), at(2024, 1, 2), 86400 },
        { "m", at(2024, 1, 31), at(2024, 2, 1), 1 },
        { "yyyy", at(2024, 12, 31), at(2025, 1, 1), 1 },
        { "ww", at(2024, 3, 16), at(2024, 3, 17), 1 }, // Saturday to Sunday
        { "ww", at(2024, 3, 17), at(2024, 3, 23), 0 }, // Sunday to Saturday
        { "w", at(2024, 3, 17), at(2024, 3, 30), 1 },
        { "h", at(1899, 12, 29, 23), at(1899, 12, 30, 1), 2 },
        { "d", at(1899, 12, 29, 23), at(1899, 12, 30, 1), 1 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(DateDiff(S(c.iv), c.a, c.b), c.want) << c.iv;
    // An unknown interval throws 5.
    EXPECT_EQ(errorOf([&] { DateDiff(S("z"), at(2024, 1, 1), at(2024, 1, 1)); }), 5);
}

TEST(Dates, PartsAndWeekday)
{
    const Variant v(OleDate::fromDateTime(QDateTime(QDate(2024, 3, 17), QTime(14, 5, 9))));
    // Weekday counts Sunday as 1. A second argument of 2 starts the week on Monday, which makes
    // Sunday 7.
    EXPECT_EQ(Weekday(v), 1); // Sunday
    EXPECT_EQ(Weekday(v, 2), 7);
    EXPECT_EQ(Weekday(Variant(OleDate::fromDate(QDate(2024, 3, 23)))), 7);
    EXPECT_EQ(Day(v), 17);
    EXPECT_EQ(Month(v), 3);
    EXPECT_EQ(Year(v), 2024);
    EXPECT_EQ(Hour(v), 14);
    EXPECT_EQ(Minute(v), 5);
    EXPECT_EQ(Second(v), 9);
    // A string is converted to a date before its day is read.
    EXPECT_EQ(Day(Variant(S("15/03/2024"))), 15);
    // A first-day argument of 8 throws 5, and reading a part of Null throws 94.
    EXPECT_EQ(errorOf([&] { Weekday(v, 8); }), 5);
    EXPECT_EQ(errorOf([] { Day(Variant::null()); }), 94);
}
