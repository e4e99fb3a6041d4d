#include "Currency.h"

#include <gtest/gtest.h>

namespace {

Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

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
        EXPECT_EQ(roundMoney(money(c.in).toDouble()), money(c.out)) << c.in << " as double";
    }
}

TEST(RoundMoney, FloatingAmountsAgreeWithExactOnes)
{
    // -1.015 and 2.675 are not exact in binary floating point; held to four decimals they are.
    for (std::int64_t ticks = -200000; ticks <= 200000; ticks += 7)
        ASSERT_EQ(roundMoney(Currency::fromRaw(ticks).toDouble()), roundMoney(Currency::fromRaw(ticks)))
            << ticks;
    EXPECT_EQ(roundMoney(2.675), money("2.68"));
    EXPECT_EQ(roundMoney(10.0 * 0.0725), money("0.73"));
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
