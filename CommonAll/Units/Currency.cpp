/*
 * Implements exact fixed-point money and factors. It parses text and converts doubles into ticks
 * or millionths. Money is multiplied or divided by a factor through one exact 128-bit product,
 * rounded once in roundQuotient, which roundMoney also uses to bring amounts to cents.
 */
#include "Currency.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using Wide = __int128;

// The exact quotient num / den (den > 0) in ticks, brought to a whole number of `unit` ticks: by
// the money rounding rule when unit is a cent, else to nearest with ties to even. The tie and
// the direction are decided from the exact remainder, never from a rounded intermediate.
// Written once for both widths: plain 64-bit for rounding a stored amount (the hot path of every
// running sum), 128-bit for products and quotients.
template <typename Int>
std::int64_t roundQuotient(Int num, Int den, std::int64_t unit, bool moneyRule)
{
    // step is one result unit in numerator terms; roundMoney passes den 1 and unit 100, so step is
    // 100 ticks, one cent.
    const Int step = den * unit;
    Int q = num / step;                   // truncated toward zero
    const Int rest = num - q * step;      // sign of num
    // Comparing twice the remainder with step decides the rounding without fractions: above step
    // is more than half a unit, and equal is an exact tie. Example: 1.2350 is 12350 ticks, so q is
    // 123, rest 50 and twice 100, a positive tie, giving q 124 and 1.24. -1.2350 gives q -123,
    // which is odd, so -1.24, while -1.2250 stays at -1.22.
    const Int twice = rest < 0 ? -2 * rest : 2 * rest;
    const bool negative = rest < 0;
    if (twice > step) {
        q += negative ? -1 : 1;
    } else if (twice == step) {
        // A positive half cent always goes up; every other tie goes to the even neighbour.
        if (moneyRule && !negative)
            q += 1;
        else if (q % 2 != 0)
            q += negative ? -1 : 1;
    }
    // Only the 128-bit path can hold a product beyond 64 bits, so only it checks the range before
    // narrowing.
    if constexpr (sizeof(Int) > sizeof(std::int64_t)) {
        const Int ticks = q * unit;
        if (ticks > std::numeric_limits<std::int64_t>::max() || ticks < std::numeric_limits<std::int64_t>::min())
            throw std::overflow_error("money amount out of range");
        return std::int64_t(ticks);
    } else {
        return std::int64_t(q * unit);
    }
}

Currency scaled(Currency amount, Wide num, Wide den, Currency::Rounding r)
{
    // roundQuotient needs a positive denominator; dividing by a negative factor lands here, and
    // flipping both signs keeps the quotient.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const bool cents = r == Currency::Rounding::Cents;
    // Ticks rounding passes unit 1 with ties to even; cents rounding passes unit 100 with the
    // money rule. Example: 100.00 percent 8.875 is 1000000 × 8875000 over 100000000 with unit 100,
    // a quotient of 887.5 cents, a positive tie, so 8.88.
    return Currency::fromRaw(roundQuotient<Wide>(Wide(amount.raw()) * num, den, cents ? 100 : 1, cents));
}

} // namespace

Factor Factor::fromDouble(double value)
{
    if (std::isnan(value))
        return {};
    // Clamping before scaling keeps the product inside int64: 9.0e12 × 1e6 is 9.0e18, under the
    // maximum of about 9.22e18.
    const double held = std::clamp(value, -Limit, Limit);
    return fromRaw(static_cast<std::int64_t>(std::nearbyint(held * double(Scale))));
}

std::optional<Factor> Factor::parse(QStringView text)
{
    QStringView s = text.trimmed();
    bool negative = false;
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = s.front() == u'-';
        s = s.mid(1).trimmed();
    }
    std::int64_t whole = 0, fraction = 0;
    int fractionDigits = 0;
    bool seenPoint = false, seenDigit = false;
    // A second point counts as a non-digit and refuses the text, as does any letter, comma or
    // inner sign.
    for (QChar ch : s) {
        if (ch == u'.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (!ch.isDigit())
            return std::nullopt;
        seenDigit = true;
        const int d = ch.digitValue();
        if (seenPoint) {
            // Decimals past the sixth are accepted only as zeros, so "1.50000000" parses.
            if (++fractionDigits > 6) {
                if (d != 0)
                    return std::nullopt;
                continue;
            }
            fraction = fraction * 10 + d;
        } else {
            if (whole > std::int64_t(Limit))
                return std::nullopt;
            whole = whole * 10 + d;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    // Pads the fraction to six digits: "-0.333" reads 333 in three digits, which becomes 333000,
    // so raw is -333000.
    for (int i = std::min(fractionDigits, 6); i < 6; ++i)
        fraction *= 10;
    const std::int64_t raw = whole * Scale + fraction;
    return fromRaw(negative ? -raw : raw);
}

Currency Currency::fromDouble(double value)
{
    // nearbyint honours the default rounding mode: to nearest, ties to even.
    return fromRaw(static_cast<std::int64_t>(std::nearbyint(value * double(Scale))));
}

std::optional<Currency> Currency::parse(QStringView text)
{
    QStringView s = text.trimmed();
    bool negative = false;
    // Accepts accounting parentheses, then a sign, then a dollar sign, then a minus after it
    // ("$-3.10"); a minus inside parentheses flips back to positive, so "(-5)" is 5.
    if (s.startsWith(u'(') && s.endsWith(u')')) {
        negative = true;
        s = s.mid(1, s.size() - 2).trimmed();
    }
    if (s.startsWith(u'-')) {
        negative = !negative;
        s = s.mid(1).trimmed();
    } else if (s.startsWith(u'+')) {
        s = s.mid(1).trimmed();
    }
    if (s.startsWith(u'$'))
        s = s.mid(1).trimmed();
    if (s.startsWith(u'-') && !negative) {
        negative = true;
        s = s.mid(1).trimmed();
    }
    if (s.isEmpty())
        return std::nullopt;

    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    int fractionDigits = 0;
    bool seenPoint = false;
    bool seenDigit = false;
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 100;
    for (QChar ch : s) {
        // Commas are skipped only before the point; a comma after it refuses the text.
        if (ch == u',' && !seenPoint)
            continue;
        if (ch == u'.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (!ch.isDigit())
            return std::nullopt;
        seenDigit = true;
        const int d = ch.digitValue();
        if (seenPoint) {
            // As with factors, digits past the fourth decimal must be zeros.
            if (++fractionDigits > 4) {
                if (d != 0)
                    return std::nullopt;
                continue;
            }
            fraction = fraction * 10 + d;
        } else {
            if (whole > limit)
                return std::nullopt;
            whole = whole * 10 + d;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    for (int i = std::min(fractionDigits, 4); i < 4; ++i)
        fraction *= 10;
    // "$3.10" ends with whole 3 and fraction 10 padded to 1000, so 31000 ticks.
    const std::int64_t ticks = whole * Scale + fraction;
    return fromRaw(negative ? -ticks : ticks);
}

QString Currency::toString() const
{
    // Example: -12.34 is -123400 ticks; 123400 splits into 12 and 3400, giving "-12.3400", and 50
    // ticks gives "0.0050".
    const std::int64_t abs = m_ticks < 0 ? -m_ticks : m_ticks;
    QString s = QString::number(abs / Scale) + u'.'
        + QString::number(abs % Scale).rightJustified(4, u'0');
    return m_ticks < 0 ? u'-' + s : s;
}

Currency roundMoney(Currency amount)
{
    // Den 1 and unit 100 round a tick count straight to whole cents, in 64 bits since nothing is
    // multiplied.
    return Currency::fromRaw(roundQuotient<std::int64_t>(amount.raw(), 1, 100, true));
}

// Example: 25.00 × 1.5 is 250000 × 1500000 over 1000000, exactly 3750 cents, so 37.50.
Currency Currency::times(Factor f, Rounding r) const { return scaled(*this, f.raw(), Factor::Scale, r); }

Currency Currency::percent(Factor p, Rounding r) const { return scaled(*this, p.raw(), Wide(Factor::Scale) * 100, r); }

Currency Currency::dividedBy(Factor f, Rounding r) const
{
    if (f.isZero())
        throw std::domain_error("money divided by zero");
    // Division swaps the roles: the amount times Scale over the factor's millionths, so dividing
    // by 1.5 multiplies by 1000000/1500000.
    return scaled(*this, Factor::Scale, f.raw(), r);
}
