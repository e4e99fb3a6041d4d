// The claim list's filter over a few claims: each condition with payer position All holds when any
// position meets it, with one position only that position's column counts, Exclude Done included.
// The sort: a second click on the sorted column reverses it, the order is kept for the user, and
// Locate finds a claim by the sorted column in either direction from the rows read so far.

#include "ClaimList.h"

#include "ClaimFixture.h"

#include <gtest/gtest.h>

namespace {

class ClaimListTest : public ClaimTest
{
};

TEST_P(ClaimListTest, FilterPerPosition)
{
    auto claim = [&](const char* s1, const char* s2, const char* s3, const char* carrier2, int batch2, const char* method2) {
        return insert(QStringLiteral("KVCLA"),
                      row({{"Chart Number", "SMIJO000"}, {"Case Number", 1}, {"Insurance Carrier 1", "MED"}, {"Insurance Carrier 2", carrier2},
                           {"Claim Status 1", s1}, {"Claim Status 2", s2}, {"Claim Status 3", s3}, {"Batch Number 2", batch2},
                           {"Primary Billing Method", "P"}, {"Secondary Billing Method", method2},
                           {"Secondary Billing Date", QDate(2026, 5, 2)}, {"Date Created", QDate(2026, 5, 1)}}));
    };
    const std::int64_t allDone = claim("6", "6", "6", "SEC", 0, "P");
    const std::int64_t secondSent = claim("6", "2", "6", "SEC", 7, "E");
    const std::int64_t held = claim("1", "0", "6", "AET", 0, "P");

    struct Case {
        const char* name;
        ClaimFilter filter;
        QList<std::int64_t> expected;
    };
    auto f = [](auto set) {
        ClaimFilter c;
        set(c);
        return c;
    };
    const Case cases[] = {
        {"exclude done, all positions", f([](ClaimFilter&) {}), {secondSent, held}},
        {"exclude done, primary", f([](ClaimFilter& c) { c.position = 1; }), {held}},
        {"exclude done off", f([](ClaimFilter& c) { c.excludeDone = false; }), {allDone, secondSent, held}},
        {"status Hold in any position", f([](ClaimFilter& c) { c.status = 1; }), {held}},
        {"status Done on the secondary", f([](ClaimFilter& c) { c.status = 7; c.position = 2; }), {allDone}},
        {"carrier in any position", f([](ClaimFilter& c) { c.carrier = QStringLiteral("sec"); c.excludeDone = false; }), {allDone, secondSent}},
        {"carrier on the primary only", f([](ClaimFilter& c) { c.carrier = QStringLiteral("SEC"); c.position = 1; }), {}},
        {"electronic anywhere", f([](ClaimFilter& c) { c.method = ClaimFilter::Method::Electronic; }), {secondSent}},
        {"batch on the tertiary", f([](ClaimFilter& c) { c.batch = 7; c.position = 3; }), {}},
        {"batch and billing date", f([](ClaimFilter& c) { c.batch = 7; c.billingDate = QDate(2026, 5, 2); }), {secondSent}},
        {"chart and date created", f([](ClaimFilter& c) { c.chart = QStringLiteral("smijo000"); c.created = QDate(2026, 5, 1); }),
         {secondSent, held}},
    };
    ClaimList list(*session, ClaimCreation::Mode::Claims);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.setFilter(c.filter);
        list.refresh();
        QList<std::int64_t> shown;
        for (int i = 0; i < list.cursor().rowCount(); ++i)
            shown << list.cursor().row(i).value(QStringLiteral("Claim Number")).toInt();
        EXPECT_EQ(shown, c.expected);
    }

    // Only Exclude Done is kept for the workstation.
    list.setExcludeDone(false);
    list.saveDefaults(*settings);
    ClaimList again(*session, ClaimCreation::Mode::Claims);
    again.loadDefaults(*settings);
    EXPECT_FALSE(again.excludeDone());
}

TEST_P(ClaimListTest, SortReversesIsKeptAndLocates)
{
    // More claims than a page, so that Locate has to read on past the rows shown.
    const int count = ClaimList::PageSize + 30;
    for (int i = 0; i < count; ++i)
        insert(QStringLiteral("KVCLA"), row({{"Chart Number", QStringLiteral("C%1").arg(i, 5, 10, QChar(u'0'))},
                                             {"Case Number", 1}, {"Claim Status 1", "1"}, {"Date Created", QDate(2026, 5, 1)}}));
    auto charts = [](ClaimList& l) {
        QStringList out;
        for (int i = 0; i < l.cursor().rowCount(); ++i)
            out << l.cursor().row(i).value(QStringLiteral("Chart Number")).toString().trimmed();
        return out;
    };
    const QString chart = QStringLiteral("Chart Number");

    ClaimList list(*session, ClaimCreation::Mode::Claims);
    list.refresh();
    ASSERT_TRUE(list.cursor().sortBy(chart));
    EXPECT_FALSE(list.cursor().reversed());
    EXPECT_EQ(charts(list).first(), QStringLiteral("C00000"));
    ASSERT_TRUE(list.cursor().sortBy(chart));
    ASSERT_TRUE(list.cursor().reversed());
    EXPECT_EQ(list.cursor().rowCount(), ClaimList::PageSize);
    EXPECT_EQ(charts(list).first(), QStringLiteral("C%1").arg(count - 1, 5, 10, QChar(u'0')));
    EXPECT_EQ(charts(list)[1], QStringLiteral("C%1").arg(count - 2, 5, 10, QChar(u'0')));

    // Reversed, the first rows are the high charts: a low one lies beyond them.
    ASSERT_TRUE(list.cursor().locate(chart, QStringLiteral("c00003"), true, 0));
    EXPECT_EQ(list.cursor().row(list.cursor().foundRow()).value(chart).toString().trimmed(), QStringLiteral("C00003"));

    // Another column starts ascending again; the last order chosen is what the user gets back.
    ASSERT_TRUE(list.cursor().sortBy(QStringLiteral("Claim Number")));
    EXPECT_FALSE(list.cursor().reversed());
    ASSERT_TRUE(list.cursor().sortBy(chart));
    ASSERT_TRUE(list.cursor().sortBy(chart));
    list.saveDefaults(*settings);
    const QString key = Settings::dialogKey(QStringLiteral("Claim Management"));
    EXPECT_EQ(settings->readString(key, QStringLiteral("ClaimOrderBy")), chart);
    EXPECT_EQ(settings->readString(key, QStringLiteral("ClaimReverseOrderby")), QStringLiteral("True"));
    ClaimList again(*session, ClaimCreation::Mode::Claims);
    again.loadDefaults(*settings);
    again.refresh();
    EXPECT_EQ(again.cursor().sortField(), chart);
    EXPECT_TRUE(again.cursor().reversed());
    EXPECT_EQ(charts(again).first(), QStringLiteral("C%1").arg(count - 1, 5, 10, QChar(u'0')));

    // A kept column the list cannot sort by (a computed one) gives the claim-number order.
    settings->writeString(key, QStringLiteral("ClaimOrderBy"), QStringLiteral("Status1"));
    ClaimList computed(*session, ClaimCreation::Mode::Claims);
    computed.loadDefaults(*settings);
    computed.refresh();
    EXPECT_EQ(computed.cursor().sortField(), QStringLiteral("Claim Number"));
    EXPECT_FALSE(computed.cursor().reversed());
}

} // namespace

TM_ENGINE_TEST_SUITE(ClaimListTest);
