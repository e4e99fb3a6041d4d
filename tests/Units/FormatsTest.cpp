/*
 * Checks formatNumber, which lays out a number by a picture. A picture has digit placeholders,
 * grouping commas, literal and quoted text, up to three ;-separated sections for positive,
 * negative and zero, or a %.2f form. Each case in use is fed both as exact Currency and as a
 * double and must print the same, so both overloads have to round alike. Halves round away from
 * zero here, and a value that rounds to zero prints without a minus sign.
 */
#include "Formats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct Case
{
    const char* picture;
    const char* value;
    const char* expected;
};

// Every picture the program uses, fed the same amount as exact money and as a floating value.
TEST(FormatNumber, PicturesInUse)
{
    // 999.995 carries into a new group of thousands, and -0.005 becomes -0.01 because pictures
    // round halves away from zero, unlike the money rule where -0.005 rounds to 0. The minus goes
    // before a leading dollar sign.
    const Case cases[] = {
        {"#,##0.00", "0", "0.00"},
        {"#,##0.00", "1234.5", "1,234.50"},
        {"#,##0.00", "-1234.5", "-1,234.50"},
        {"#,##0.00", "999.995", "1,000.00"},
        {"#,##0.00", "-0.005", "-0.01"},
        {"#,##0.00", "-0.0049", "0.00"},
        {"#,##0.00", "123456789012.34", "123,456,789,012.34"},
        {"##,##0.00", "12345.6", "12,345.60"},
        {"##,##0.00", "1234567", "1,234,567.00"},
        {"##,##0.00", "-7", "-7.00"},
        {"#,###,##0.00", "0.5", "0.50"},
        {"#,###,##0.00", "1234567.8", "1,234,567.80"},
        {"#,###,##0.00", "-100", "-100.00"},
        {"$0.00", "0", "$0.00"},
        {"$0.00", "1234.5", "$1234.50"},
        {"$0.00", "-5", "-$5.00"},
        {"$#,##0.00", "1234.5", "$1,234.50"},
        {"$#,##0.00", "-1234.5", "-$1,234.50"},
        {"$###,###,##0.00", "0", "$0.00"},
        {"$###,###,##0.00", "1234567.891", "$1,234,567.89"},
        {"$###,###,##0.00", "-0.5", "-$0.50"},
        {"$###,###,##0.00", "98765432109.87", "$98,765,432,109.87"},
        {"%.2f", "1234.5", "1234.50"},
        {"%.2f", "-0.125", "-0.13"},
        {"%.2f", "0.125", "0.13"},
        {"%.2f", "-0.001", "0.00"},
        {"%.2f", "0", "0.00"},
        {"##########0.00", "5", "5.00"},
        {"##########0.00", "-0.01", "-0.01"},
        {"##########0.00", "123456789012.5", "123456789012.50"},
        {"#######0.00", "123456789.555", "123456789.56"},
        {"#######0.00", "-3.4550", "-3.46"},
        {"#######0.00", "0.0001", "0.00"},
    };
    for (const Case& c : cases) {
        const Currency money = *Currency::parse(QString::fromLatin1(c.value));
        const QString picture = QString::fromLatin1(c.picture);
        EXPECT_EQ(formatNumber(picture, money), QString::fromLatin1(c.expected))
            << c.picture << " " << c.value;
        // The double path sees the binary approximation of amounts such as 999.995 or
        // 123456789.555 and must still round as the exact decimal does.
        EXPECT_EQ(formatNumber(picture, money.toDouble()), QString::fromLatin1(c.expected))
            << c.picture << " " << c.value << " as double";
    }
}

// The parts of the picture language beyond the pictures above.
TEST(FormatNumber, PictureLanguage)
{
    // A '#' prints nothing for a zero digit, so '#' with 0 is empty, and quoted text in single or
    // double quotes is copied as is. The negative section shows the magnitude. The zero section is
    // used when the value rounds to zero at the first section's decimals, as -0.001 does with
    // 0.00. An empty picture prints the plain number.
    const Case cases[] = {
        {"0.##", "1", "1"},
        {"0.##", "1.5", "1.5"},
        {"0.0#", "1.25", "1.25"},
        {"0.0#", "1.2", "1.2"},
        {"000", "7", "007"},
        {"0,000", "7", "0,007"},
        {"#", "0", ""},
        {"#.##", "0.5", ".5"},
        {"0", "2.5", "3"},
        {"0", "-2.5", "-3"},
        {"000-00-0000", "123456789", "123-45-6789"},
        {"'Total: '#,##0", "1234", "Total: 1,234"},
        {"\"#\"0", "12", "#12"},
        {"0.00;(0.00)", "-5", "(5.00)"},
        {"0.00;(0.00);Zero", "0", "Zero"},
        {"0.00;(0.00);Zero", "-0.001", "Zero"},
        {"0.00;(0.00);Zero", "5", "5.00"},
        {"0.000000", "1.5", "1.500000"},
        {"", "-1234.5", "-1234.5"},
    };
    for (const Case& c : cases) {
        const Currency money = *Currency::parse(QString::fromLatin1(c.value));
        EXPECT_EQ(formatNumber(QString::fromLatin1(c.picture), money), QString::fromLatin1(c.expected))
            << c.picture << " " << c.value;
    }
}

// Floating values are judged on their 15 significant digits, not on their binary expansion.
TEST(FormatNumber, FloatingValues)
{
    EXPECT_EQ(formatNumber(u"0.00", 1.005), u"1.01");     // stored as 1.00499999999999989...
    EXPECT_EQ(formatNumber(u"0.00", 2.675), u"2.68");
    EXPECT_EQ(formatNumber(u"%.2f", 0.1 + 0.2), u"0.30");
    EXPECT_EQ(formatNumber(u"0.00", -0.0), u"0.00");
    EXPECT_EQ(formatNumber(u"#,##0", 1e20), u"100,000,000,000,000,000,000");
    EXPECT_EQ(formatNumber(u"0.00", 1.5e-10), u"0.00");
    EXPECT_EQ(formatNumber(u"#,##0.00", std::numeric_limits<double>::quiet_NaN()), u"NAN");
    EXPECT_EQ(formatNumber(u"#,##0.00", -std::numeric_limits<double>::infinity()), u"-INF");
}

TEST(FormatNumber, CurrencyExtremes)
{
    // Raw amounts carry four decimals, so the largest is 922,337,203,685,477.5807, rounded to .58.
    // The smallest ends in .5808, and its magnitude cannot be held as a positive int64, yet it
    // must still print.
    EXPECT_EQ(formatNumber(u"#,##0.00", Currency::fromRaw(std::numeric_limits<std::int64_t>::max())),
              u"922,337,203,685,477.58");
    EXPECT_EQ(formatNumber(u"#,##0.00", Currency::fromRaw(std::numeric_limits<std::int64_t>::min())),
              u"-922,337,203,685,477.58");
}

} // namespace
