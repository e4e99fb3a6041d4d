// The claim list's filter over a few claims: each condition with payer position All holds when any
// position meets it, with one position only that position's column counts, Exclude Done included.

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

} // namespace

TM_ENGINE_TEST_SUITE(ClaimListTest);
