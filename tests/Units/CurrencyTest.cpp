#include "Currency.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }
Factor factor(const char* text) { return *Factor::parse(QString::fromLatin1(text)); }

TEST(RoundMoney, PositiveHalfCentRoundsUpNegativeHalfCentToEven)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"1.005", "1.01"},   {"1.015", "1.02"},   {"0.125", "0.13"},  {"2.3349", "2.33"},
        {"2.3351", "2.34"},  {"-1.005", "-1.00"}, {"-1.015", "-1.02"}, {"-0.125", "-0.12"},
        {"-0.135", "-0.14"}, {"-2.3351", "-2.34"}, {"-2.3349", "-2.33"}, {"0", "0"},
        {"-0.005", "0"},     {"0.005", "0.01"},   {"99.9950", "100.00"}, {"-99.995", "-100.00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(roundMoney(money(c.in)), money(c.out)) << c.in;
        // The same amount reached as a product rounds alike.
        EXPECT_EQ(money(c.in).times(Factor::fromInt(1)), money(c.out)) << c.in << " x 1";
    }
}

// Products and quotients round once, from the exact value: just under a half cent goes down even
// when four decimals would already show the half cent, and the tie itself follows the money rule
// (positive up, negative to even).
TEST(CurrencyRates, OneRoundingFromTheExactValue)
{
    enum Op { Times, Percent, Divided };
    struct Case { const char* amount; Op op; const char* by; const char* cents; const char* ticks; };
    const Case cases[] = {
        // amount x factor
        {"15.03", Times, "0.333", "5.00", "5.0050"},        // 5.00499: four decimals would say 5.0050
        {"-15.03", Times, "0.333", "-5.00", "-5.0050"},
        {"1.3367", Times, "1.5", "2.01", "2.0050"},         // 2.00505
        {"-1.3367", Times, "1.5", "-2.01", "-2.0050"},      // -2.00505: past the tie
        {"1.67", Times, "1.5", "2.51", "2.5050"},           // 2.505: a positive tie goes up
        {"-1.67", Times, "1.5", "-2.50", "-2.5050"},        // -2.505: a negative tie goes to even
        {"-1.69", Times, "1.5", "-2.54", "-2.5350"},        // -2.535: ...which may be away from zero
        {"2.0049", Times, "1", "2.00", "2.0049"},
        {"0.01", Times, "0.5", "0.01", "0.0050"},
        {"-0.01", Times, "0.5", "0.00", "-0.0050"},
        {"0.0001", Times, "0.5", "0.00", "0.0000"},         // a tick tie goes to even...
        {"0.0003", Times, "0.5", "0.00", "0.0002"},
        {"-0.0003", Times, "0.5", "0.00", "-0.0002"},
        {"100", Times, "0", "0", "0"},
        // amount x percent / 100
        {"12.06", Percent, "8.25", "0.99", "0.9950"},       // 0.99495
        {"-12.06", Percent, "8.25", "-0.99", "-0.9950"},
        {"20", Percent, "7.375", "1.48", "1.4750"},         // 1.475 exactly
        {"-20", Percent, "7.375", "-1.48", "-1.4750"},
        {"-18", Percent, "7.375", "-1.33", "-1.3275"},
        {"10", Percent, "80", "8.00", "8.0000"},
        {"0.05", Percent, "10", "0.01", "0.0050"},          // 0.005
        {"-0.05", Percent, "10", "0.00", "-0.0050"},        // -0.005
        {"-0.15", Percent, "10", "-0.02", "-0.0150"},       // -0.015
        // amount / units
        {"100", Divided, "3", "33.33", "33.3333"},
        {"-100", Divided, "3", "-33.33", "-33.3333"},
        {"0.05", Divided, "2", "0.03", "0.0250"},           // 0.025
        {"-0.05", Divided, "2", "-0.02", "-0.0250"},
        {"-0.07", Divided, "2", "-0.04", "-0.0350"},
        {"10.01", Divided, "0.333", "30.06", "30.0601"},    // 30.06006...
        {"0.0001", Divided, "-2", "0.00", "0.0000"},        // a negative factor turns the sign
        {"1", Divided, "-8", "-0.12", "-0.1250"},
    };
    for (const Case& c : cases) {
        const Currency a = money(c.amount);
        const Factor f = factor(c.by);
        auto apply = [&](Currency::Rounding r) {
            switch (c.op) {
            case Times: return a.times(f, r);
            case Percent: return a.percent(f, r);
            case Divided: return a.dividedBy(f, r);
            }
            return Currency();
        };
        EXPECT_EQ(apply(Currency::Rounding::Cents), money(c.cents)) << c.amount << " op " << c.op << " " << c.by;
        EXPECT_EQ(apply(Currency::Rounding::Ticks), money(c.ticks)) << c.amount << " op " << c.op << " " << c.by;
    }
}

TEST(CurrencyRates, ExtremesAreRefusedNotWrapped)
{
    const Currency big = Currency::fromRaw(std::numeric_limits<std::int64_t>::max() / 2);
    EXPECT_EQ(big.times(Factor::fromInt(1)), roundMoney(big));
    EXPECT_THROW(big.times(Factor::fromInt(3)), std::overflow_error);
    EXPECT_THROW(money("1").dividedBy(Factor()), std::domain_error);
    // A large amount times a large rate is exact in the wide product.
    EXPECT_EQ(money("900000000").times(factor("1000.000001")), money("900000000900.00"));
}

TEST(Factor, FromColumnsAndText)
{
    // A floating column's binary error goes; the decimal that was typed stays.
    EXPECT_EQ(Factor::fromDouble(0.1).raw(), 100000);
    EXPECT_EQ(Factor::fromDouble(8.875).raw(), 8875000);
    EXPECT_EQ(Factor::fromDouble(1.15).raw(), 1150000);
    EXPECT_EQ(Factor::fromDouble(-0.333).raw(), -333000);
    EXPECT_EQ(Factor::fromDouble(std::nan("")).raw(), 0);
    EXPECT_EQ(Factor::fromDouble(1e300), Factor::fromDouble(Factor::Limit));
    EXPECT_EQ(factor("1.5").raw(), 1500000);
    EXPECT_EQ(factor(" -0.333 ").raw(), -333000);
    EXPECT_EQ(factor("2.5000000").raw(), 2500000);
    EXPECT_FALSE(Factor::parse(u"1.0000001"));
    EXPECT_FALSE(Factor::parse(u"1,5"));
    EXPECT_FALSE(Factor::parse(u"."));
    EXPECT_FALSE(Factor::parse(u"99999999999999999999"));
}

TEST(CurrencyText, ParseAndPrint)
{
    EXPECT_EQ(money("1,234.5").raw(), 12345000);
    EXPECT_EQ(money("$-3.10").raw(), -31000);
    EXPECT_EQ(money("(3.10)").raw(), -31000);
    EXPECT_EQ(money("-0.0001").toString(), QStringLiteral("-0.0001"));
    EXPECT_FALSE(Currency::parse(u"12a"));
    EXPECT_FALSE(Currency::parse(u""));
    EXPECT_FALSE(Currency::parse(u"1.23456"));
    EXPECT_EQ(Currency::fromDouble(0.1 + 0.2).raw(), 3000);
}

} // namespace
