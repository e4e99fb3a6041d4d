/*
 * Checks the date helpers. It formats a QDate in month/day/year, zero-padded, ISO, six-digit
 * year-month-day and ISO date-time forms. It parses month/day/year and ISO text strictly, and
 * checks that every day over a span survives a format-then-parse round trip. An invalid QDate
 * formats as empty text, and blank input parses to an invalid QDate rather than failing.
 */
#include "Dates.h"

#include <gtest/gtest.h>

namespace {

TEST(Dates, Formatting)
{
    const QDate d(2026, 2, 3);
    EXPECT_EQ(formatMdy(d), u"2/3/2026");
    EXPECT_EQ(formatMmDdYyyy(d), u"02/03/2026");
    EXPECT_EQ(formatIsoDate(d), u"2026-02-03");
    EXPECT_EQ(formatYymmdd(d), u"260203");
    EXPECT_EQ(formatYymmdd(QDate(2009, 11, 25)), u"091125");
    EXPECT_EQ(formatIsoDateTime(QDateTime(d, QTime(14, 5, 9))), u"2026-02-03 14:05:09");
    // The default document number is the six-digit form followed by four zeros; with an invalid
    // date it is ten zeros, not empty text.
    EXPECT_EQ(defaultDocumentNumber(d), u"2602030000");

    // The empty date.
    EXPECT_EQ(formatMdy(QDate()), u"");
    EXPECT_EQ(formatMmDdYyyy(QDate()), u"");
    EXPECT_EQ(formatIsoDate(QDate()), u"");
    EXPECT_EQ(formatYymmdd(QDate()), u"");
    EXPECT_EQ(formatIsoDateTime(QDateTime()), u"");
    EXPECT_EQ(defaultDocumentNumber(QDate()), u"0000000000");
}

TEST(Dates, ParseMdyIsStrict)
{
    struct Case { const char* text; QDate expected; bool valid; };
    // A present value holding an invalid QDate means a blank field, and the blank slash mask
    // counts as blank; an absent value means rejected text. The year must be exactly four digits
    // and not 0000, month and day at most two digits, and only spaces around the whole text are
    // ignored.
    const Case cases[] = {
        {"2/3/2026", QDate(2026, 2, 3), true},
        {"02/03/2026", QDate(2026, 2, 3), true},
        {" 12/31/1999 ", QDate(1999, 12, 31), true},
        {"2/29/2024", QDate(2024, 2, 29), true},
        {"", QDate(), true},
        {"  /  /    ", QDate(), true},
        {"2/29/2025", QDate(), false},
        {"2/30/2026", QDate(), false},
        {"4/31/2026", QDate(), false},
        {"13/1/2026", QDate(), false},
        {"0/1/2026", QDate(), false},
        {"1/0/2026", QDate(), false},
        {"1/1/26", QDate(), false},
        {"1/1/026", QDate(), false},
        {"1/1/02026", QDate(), false},
        {"1/1/0000", QDate(), false},
        {"001/1/2026", QDate(), false},
        {"1-1-2026", QDate(), false},
        {"1/1/2026/", QDate(), false},
        {"1/1/2026x", QDate(), false},
        {"1/ 1/2026", QDate(), false},
        {"+1/1/2026", QDate(), false},
        {"1/1", QDate(), false},
        {"2026-01-01", QDate(), false},
    };
    for (const Case& c : cases) {
        const std::optional<QDate> d = parseMdy(QString::fromLatin1(c.text));
        // ASSERT ends the test on a wrong verdict, so the date itself is compared only when one
        // was returned.
        ASSERT_EQ(d.has_value(), c.valid) << '"' << c.text << '"';
        if (d) {
            EXPECT_EQ(*d, c.expected) << '"' << c.text << '"';
        }
    }
}

TEST(Dates, ParseIsoIsStrict)
{
    EXPECT_EQ(parseIsoDate(u"2026-02-03"), QDate(2026, 2, 3));
    EXPECT_EQ(parseIsoDate(u""), QDate());
    for (const char16_t* bad : {u"2026-2-3", u"2026-02-30", u"26-02-03", u"2026/02/03", u"2026-02-03x"})
        EXPECT_FALSE(parseIsoDate(bad).has_value()) << QString::fromUtf16(bad).toStdString();
}

TEST(Dates, EveryDayRoundTrips)
{
    // The span crosses two year ends and the leap day 2024-02-29.
    for (QDate d(2023, 12, 25); d <= QDate(2025, 1, 5); d = d.addDays(1)) {
        ASSERT_EQ(parseMdy(formatMdy(d)), d);
        ASSERT_EQ(parseMdy(formatMmDdYyyy(d)), d);
        ASSERT_EQ(parseIsoDate(formatIsoDate(d)), d);
    }
}

} // namespace
