/*
 * Implements the fixed-point Currency. Text and doubles come in through parseInvariant, which
 * builds the raw count of ten-thousandths in a 128-bit accumulator and rounds any digits past the
 * fourth decimal half to even. Products and quotients are widened to 128 bits and brought back
 * through divRoundEven, which also turns a result outside 64 bits into ErrorVB Overflow. Sums,
 * differences and negation use checked 64-bit operations and throw the same error.
 */
#include "platform/runtime/currency.h"
#include "platform/runtime/errorvb.h"

#include <cmath>
#include <limits>

namespace rt {

namespace {

// Divides a 128-bit numerator by a positive divisor rounding halves to even.
std::int64_t divRoundEven(__int128 num, __int128 den)
{
    // Moving the sign onto the numerator means the rounding below depends only on the numerator's
    // sign, because C++ division gives the remainder that same sign.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = num / den;
    __int128 r = num % den;
    if (r != 0) {
        __int128 twice = (r < 0 ? -r : r) * 2;
        bool neg = (num < 0);
        // Twice the remainder is compared with the divisor. For 25/10, q is 2 and r is 5, so twice
        // equals den and q is even: 2 stays. For 35/10, q is 3 and is odd, so it becomes 4. A
        // negative quotient steps away from zero.
        if (twice > den || (twice == den && (q % 2 != 0)))
            q += neg ? -1 : 1;
    }
    if (q > std::numeric_limits<std::int64_t>::max()
        || q < std::numeric_limits<std::int64_t>::min())
        throw ErrorVB(err::Overflow);
    return std::int64_t(q);
}

} // namespace

Currency Currency::fromDouble(double value)
{
    // NaN, infinities and magnitudes from the edge of the 64-bit ten-thousandths range upward are
    // refused before any text is made.
    if (!std::isfinite(value) || std::fabs(value) >= 922337203685477.5808)
        throw ErrorVB(err::Overflow);
    // Decimal text of the value (enough digits for a double), then rounded half-even.
    const auto c = parseInvariant(QString::number(value, 'f', 9));
    if (!c)
        throw ErrorVB(err::Overflow);
    return *c;
}

std::optional<Currency> Currency::parseInvariant(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int i = 0;
    bool neg = false;
    if (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')) {
        neg = t[i] == QLatin1Char('-');
        ++i;
    }
    __int128 mant = 0;
    int digits = 0, decimals = 0;
    bool point = false;
    __int128 extra = 0; // fifth decimal onwards, for rounding
    int extraDigits = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit()) {
            int d = c.digitValue();
            ++digits;
            if (!point) {
                mant = mant * 10 + d;
                // The whole part stops at 2^100. That is far above any 64-bit raw count, so the
                // later scaling by 10^4 stays within 128 bits; such text counts as not a number.
                if (mant > (__int128(1) << 100))
                    return std::nullopt;
            } else if (decimals < 4) {
                mant = mant * 10 + d;
                ++decimals;
            } else if (extraDigits < 18) {
                extra = extra * 10 + d;
                ++extraDigits;
            }
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    // Pads to exactly four decimals so that mant becomes the raw count: "1.5" gives 15000.
    for (; decimals < 4; ++decimals)
        mant *= 10;
    // half is 5 followed by extraDigits-1 zeros, the midpoint for that many digits. "0.00005" is a
    // tie on the even 0 and stays 0. "0.00015" is a tie on the odd 1 and becomes raw 2.
    if (extraDigits > 0) {
        __int128 half = 5;
        for (int k = 1; k < extraDigits; ++k)
            half *= 10;
        if (extra > half || (extra == half && (mant % 2 != 0)))
            mant += 1;
    }
    // The sign is applied after rounding, so ties are decided on the magnitude alone.
    if (neg)
        mant = -mant;
    if (mant > std::numeric_limits<std::int64_t>::max()
        || mant < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return fromRaw(std::int64_t(mant));
}

std::int64_t Currency::roundToInteger() const
{
    return divRoundEven(m_raw, Scale);
}

Currency Currency::rounded(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    std::int64_t unit = 1;
    // unit is the raw step for the kept places. With 2 decimals it is 100, so raw 12350 (1.235)
    // divides to 123.5, which is a tie on the odd 123, so the result is raw 12400.
    for (int k = decimals; k < 4; ++k)
        unit *= 10;
    std::int64_t r;
    if (__builtin_mul_overflow(divRoundEven(m_raw, unit), unit, &r))
        overflow();
    return fromRaw(r);
}

QString Currency::toString(QChar decimalSign) const
{
    std::int64_t v = m_raw;
    const bool neg = v < 0;
    // The magnitude is taken as unsigned so that the lowest raw value negates without overflow.
    unsigned long long a
        = neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    unsigned long long whole = a / Scale;
    unsigned long long frac = a % Scale;
    QString s = QString::number(whole);
    if (frac) {
        // The fraction is padded to four places before trailing zeros are cut. Raw 10500 gives
        // frac 500, then "0500", then "05", so the text is "1.05".
        QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += decimalSign + f;
    }
    return neg ? QLatin1Char('-') + s : s;
}

void Currency::overflow()
{
    throw ErrorVB(err::Overflow);
}

Currency Currency::operator-() const
{
    if (m_raw == std::numeric_limits<std::int64_t>::min())
        overflow();
    return fromRaw(-m_raw);
}

Currency Currency::operator+(Currency o) const
{
    std::int64_t r;
    if (__builtin_add_overflow(m_raw, o.m_raw, &r))
        throw ErrorVB(err::Overflow);
    return fromRaw(r);
}

Currency Currency::operator-(Currency o) const
{
    std::int64_t r;
    if (__builtin_sub_overflow(m_raw, o.m_raw, &r))
        throw ErrorVB(err::Overflow);
    return fromRaw(r);
}

Currency Currency::operator*(Currency o) const
{
    // A product of two raw counts carries Scale twice, so one division by Scale brings it back to
    // ten-thousandths.
    return fromRaw(divRoundEven(__int128(m_raw) * o.m_raw, Scale));
}

Currency Currency::operator/(Currency o) const
{
    if (o.m_raw == 0)
        throw ErrorVB(err::DivisionByZero);
    // The dividend is scaled first so the quotient stays in ten-thousandths: 1/3 is
    // 10000*10000/30000 = 3333.33, which gives raw 3333.
    return fromRaw(divRoundEven(__int128(m_raw) * Scale, o.m_raw));
}

} // namespace rt
