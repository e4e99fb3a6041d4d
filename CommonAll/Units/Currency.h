#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

// Exact money: a count of ten-thousandths of a currency unit. Amounts keep four decimals between
// steps; roundMoney() is the one place where they are brought to cents.
class Currency
{
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(std::int64_t ticks) { Currency c; c.m_ticks = ticks; return c; }
    static constexpr Currency fromCents(std::int64_t cents) { return fromRaw(cents * 100); }
    static constexpr Currency fromUnits(std::int64_t units) { return fromRaw(units * Scale); }
    // Nearest ten-thousandth, ties to even (the fixed-point conversion of a floating amount).
    static Currency fromDouble(double value);
    // Plain decimal text ("-12.5", "1,234.56", "$3.10"); more than four decimals is refused.
    static std::optional<Currency> parse(QStringView text);

    constexpr std::int64_t raw() const { return m_ticks; }
    double toDouble() const { return double(m_ticks) / double(Scale); }
    constexpr bool isZero() const { return m_ticks == 0; }
    // Canonical text with four decimals ("-12.3400"); what the table layer stores on exact engines.
    QString toString() const;

    constexpr Currency operator-() const { return fromRaw(-m_ticks); }
    constexpr Currency operator+(Currency o) const { return fromRaw(m_ticks + o.m_ticks); }
    constexpr Currency operator-(Currency o) const { return fromRaw(m_ticks - o.m_ticks); }
    constexpr Currency operator*(std::int64_t n) const { return fromRaw(m_ticks * n); }
    Currency& operator+=(Currency o) { m_ticks += o.m_ticks; return *this; }
    Currency& operator-=(Currency o) { m_ticks -= o.m_ticks; return *this; }
    constexpr auto operator<=>(const Currency&) const = default;

private:
    std::int64_t m_ticks = 0;
};

// The money rounding rule: a positive half cent rounds up, everything else rounds to the nearest
// cent with ties to even (so a negative half cent goes to the even cent).
Currency roundMoney(Currency amount);
// The same rule for a floating amount (a rate or a quotient computed in floating point), taken to
// four decimals first.
Currency roundMoney(double amount);
