#include "Currency.h"

#include <cmath>
#include <limits>

Currency Currency::fromDouble(double value)
{
    // nearbyint honours the default rounding mode: to nearest, ties to even.
    return fromRaw(static_cast<std::int64_t>(std::nearbyint(value * double(Scale))));
}

std::optional<Currency> Currency::parse(QStringView text)
{
    QStringView s = text.trimmed();
    bool negative = false;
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
    const std::int64_t ticks = whole * Scale + fraction;
    return fromRaw(negative ? -ticks : ticks);
}

QString Currency::toString() const
{
    const std::int64_t abs = m_ticks < 0 ? -m_ticks : m_ticks;
    QString s = QString::number(abs / Scale) + u'.'
        + QString::number(abs % Scale).rightJustified(4, u'0');
    return m_ticks < 0 ? u'-' + s : s;
}

Currency roundMoney(Currency amount)
{
    const std::int64_t r = amount.raw();
    const std::int64_t whole = r / Currency::Scale;          // truncated toward zero
    const std::int64_t rest = r - whole * Currency::Scale;   // same sign as r
    std::int64_t cents = rest / 100;                         // truncated toward zero
    const std::int64_t frac = rest % 100;                    // hundredths of a cent, sign of r
    if (frac == 50) {
        cents += 1;                                          // positive half cent: always up
    } else if (frac > 50) {
        cents += 1;
    } else if (frac < -50) {
        cents -= 1;
    } else if (frac == -50) {
        if (cents % 2 != 0)                                  // tie on a negative amount: to even
            cents -= 1;
    }
    return Currency::fromRaw(whole * Currency::Scale + cents * 100);
}

Currency roundMoney(double x)
{
    // A floating amount is first held to four decimals, as every amount is between steps; the
    // rule then works on exact cents (a double such as -1.015 would otherwise fall just short of
    // the half cent).
    return roundMoney(Currency::fromDouble(x));
}
