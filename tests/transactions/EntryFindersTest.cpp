/*
 * Checks the two EntryFinders lookups against lines seeded in SetUp. documents() groups a chart's
 * lines by document number. findCases() lists a chart's lines filtered by date, procedure code or
 * amount. A charge of a second patient is added so that any leak from another chart would show in
 * both checks.
 */
#include "EntryFinders.h"
#include "EntryFixture.h"

#include <gtest/gtest.h>

namespace {

using EntryFinders::CaseCriteria;

// Two cases of the fixture's patient with lines on three documents, and a neighbour whose lines
// must never show.
class EntryFindersTest : public EntryTest
{
protected:
    // Besides the fixture's standard case, a second case is added. The documents 2611020000 (two
    // charges and a payment) and 2612050000 and 2609010000 get lines, and one knee charge carries
    // no document.
    void SetUp() override
    {
        EntryTest::SetUp();
        // When the base fixture has skipped the test, no rows are added.
        if (IsSkipped())
            return;
        knee = addCase(chart, {{"Description", "Knee"}});
        addCharge(chart, caseNumber, 100.0, {{"Document Number", "2611020000"}, {"Date From", QDate(2026, 11, 2)}});
        addCharge(chart, caseNumber, 30.0,
                  {{"Document Number", "2611020000"}, {"Date From", QDate(2026, 11, 1)}, {"Procedure Code", "LAB"},
                   {"Transaction Type", "C"}});
        addPayment(chart, caseNumber, QStringLiteral("I"), -40.0, QStringLiteral("1"),
                   {{"Document Number", "2611020000"}, {"Date From", QDate(2026, 11, 20)}});
        addCharge(chart, knee, 150.0,
                  {{"Document Number", "2612050000"}, {"Date From", QDate(2026, 12, 5)}, {"Procedure Code", "99214"}});
        addCharge(chart, knee, 40.0, {{"Document Number", "2609010000"}, {"Date From", QDate(2026, 9, 1)}});
        addCharge(chart, knee, 10.0, {{"Date From", QDate(2026, 9, 1)}});   // no document: not listed
        addPatient(QStringLiteral("JONAL000"), QStringLiteral("Jones"), QStringLiteral("Al"));
        const std::int64_t other = addCase(QStringLiteral("JONAL000"));
        addCharge(QStringLiteral("JONAL000"), other, 100.0,
                  {{"Document Number", "2612300000"}, {"Date From", QDate(2026, 12, 30)}});
    }

    // Case number of the second case, set in SetUp and zero before it.
    std::int64_t knee = 0;
};

TEST_P(EntryFindersTest, DocumentsOfTheChartNewestFirstWithFirstDateAndCharges)
{
    // The chart is passed in lower case and still finds the three documents of SMIJO000. Neither
    // the neighbour's document nor the 10.00 charge without a document is among them.
    const auto docs = EntryFinders::documents(db(), QStringLiteral("smijo000"));
    ASSERT_EQ(docs.size(), 3);
    EXPECT_EQ(docs[0].document, QStringLiteral("2612050000"));
    EXPECT_EQ(docs[0].charges, Currency::fromUnits(150));
    // The payment counts for neither the charges nor, being later, the first date.
    EXPECT_EQ(docs[1].document, QStringLiteral("2611020000"));
    EXPECT_EQ(docs[1].firstDate, QDate(2026, 11, 1));
    // This is 100.00 + 30.00 from the two charges, with the -40.00 payment left out.
    EXPECT_EQ(docs[1].charges, Currency::fromUnits(130));
    EXPECT_EQ(docs[2].document, QStringLiteral("2609010000"));

    // An empty chart number gives no documents.
    EXPECT_TRUE(EntryFinders::documents(db(), QString()).isEmpty());
}

TEST_P(EntryFindersTest, CasesFoundByDateCodeOrAmount)
{
    struct Case {
        const char* name;
        CaseCriteria criteria;
        QList<std::int64_t> cases;   // of the lines found, newest first
    };
    // With amount 40, the -40.00 payment of 20 November comes first and the 40.00 knee charge of 1
    // September second, so amounts match by magnitude. The 100.00 line of 2 November is expected
    // to match 99213, though SetUp passes no code for it. The LAB line is dated 1 November, so no
    // line meets both that code and 2 November. With no criteria, all six lines come back,
    // including the one without a document.
    const QList<Case> cases = {
        {"date", {QDate(2026, 9, 1), {}, {}}, {knee, knee}},
        {"code in any case", {{}, QStringLiteral("lab"), {}}, {caseNumber}},
        {"amount", {{}, {}, Currency::fromUnits(150)}, {knee}},
        {"payment by its magnitude", {{}, {}, Currency::fromUnits(40)}, {caseNumber, knee}},
        {"all criteria together", {QDate(2026, 11, 2), QStringLiteral("99213"), Currency::fromUnits(100)}, {caseNumber}},
        {"criteria that exclude each other", {QDate(2026, 11, 2), QStringLiteral("LAB"), {}}, {}},
        {"nothing given lists the chart", {}, {knee, caseNumber, caseNumber, caseNumber, knee, knee}},
    };
    for (const Case& c : cases) {
        QList<std::int64_t> found;
        for (const auto& line : EntryFinders::findCases(db(), chart, c.criteria))
            found << line.caseNumber;
        EXPECT_EQ(found, c.cases) << c.name;
    }

    // A single match also carries its case's description, its date and its amount.
    const auto lines = EntryFinders::findCases(db(), chart, {{}, QStringLiteral("99214"), {}});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].caseDescription, QStringLiteral("Knee"));
    EXPECT_EQ(lines[0].date, QDate(2026, 12, 5));
    EXPECT_EQ(lines[0].amount, Currency::fromUnits(150));

    // An empty chart number yields no lines even with no criteria.
    EXPECT_TRUE(EntryFinders::findCases(db(), QString(), {}).isEmpty());
}

TM_ENGINE_TEST_SUITE(EntryFindersTest);

} // namespace
