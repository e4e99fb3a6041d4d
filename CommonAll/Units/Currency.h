#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

// An exact decimal that money is multiplied or divided by: a rate, a percentage or a count of units.
// It is held as millionths. Such numbers are stored in Double columns and typed with a few
// decimals (8.875 %, 1.5 units, 0.333 units), so they enter once, at the column boundary, rounded to
// six decimals: that keeps every typed value exactly and drops only the binary representation error
// (8.875 is exact in binary, 0.1 is not; both come out as the decimal that was typed).
class Factor
{
public:
    static constexpr std::int64_t Scale = 1000000;
    // The largest magnitude taken from a double; beyond it a value is no rate or count of units.
    static constexpr double Limit = 9.0e12;

    constexpr Factor() = default;
    static constexpr Factor fromRaw(std::int64_t millionths) { Factor f; f.m_raw = millionths; return f; }
    static constexpr Factor fromInt(std::int64_t n) { return fromRaw(n * Scale); }
    // Nearest millionth, ties to even; not-a-number gives 0, magnitudes beyond Limit are held at it.
    static Factor fromDouble(double value);
    // Plain decimal text ("1.5", "-0.333", "8.875"); more than six decimals is refused.
    static std::optional<Factor> parse(QStringView text);

    constexpr std::int64_t raw() const { return m_raw; }
    constexpr bool isZero() const { return m_raw == 0; }
    // For storing in a floating column (and for showing); never for arithmetic on money.
    double toDouble() const { return double(m_raw) / double(Scale); }
    constexpr auto operator<=>(const Factor&) const = default;

private:
    std::int64_t m_raw = 0;
};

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
    // Where a product or quotient lands: on cents by the money rounding rule (the default), or
    // on ten-thousandths, nearest with ties to even, for running figures that keep four decimals.
    enum class Rounding { Cents, Ticks };
    // Plain decimal text ("-12.5", "1,234.56", "$3.10"); more than four decimals is refused.
    static std::optional<Currency> parse(QStringView text);

    constexpr std::int64_t raw() const { return m_ticks; }
    // For binding to a floating column only: money is never computed in floating point.
    double toDouble() const { return double(m_ticks) / double(Scale); }
    constexpr bool isZero() const { return m_ticks == 0; }
    // Canonical text with four decimals ("-12.3400"); what the table layer stores on exact engines.
    QString toString() const;

    constexpr Currency operator-() const { return fromRaw(-m_ticks); }
    constexpr Currency operator+(Currency o) const { return fromRaw(m_ticks + o.m_ticks); }
    constexpr Currency operator-(Currency o) const { return fromRaw(m_ticks - o.m_ticks); }
    constexpr Currency operator*(std::int64_t n) const { return fromRaw(m_ticks * n); }
    Currency& operator+=(Currency o) { m_ticks += o.m_ticks; return *this; }
    // Money meeting a rate, a percentage or units: the exact product or quotient, rounded once.
    // A result beyond the range of Currency throws std::overflow_error.
    Currency times(Factor f, Rounding r = Rounding::Cents) const;        // fee × units, amount × rate
    Currency percent(Factor p, Rounding r = Rounding::Cents) const;      // amount × p / 100
    Currency dividedBy(Factor f, Rounding r = Rounding::Cents) const;    // amount / units; f is not 0
    Currency& operator-=(Currency o) { m_ticks -= o.m_ticks; return *this; }
    constexpr auto operator<=>(const Currency&) const = default;

private:
    std::int64_t m_ticks = 0;
};

// The money rounding rule: a positive half cent rounds up, everything else rounds to the nearest
// cent with ties to even (so a negative half cent goes to the even cent).
Currency roundMoney(Currency amount);
