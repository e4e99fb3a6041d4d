/*
 * Tests the claim upkeep routines and the stored status codes. Each parameterised test gets a
 * patient and one case from SetUp. It inserts bare KVCLA rows and attaches charges with addCharge.
 * It then checks the amount and first date of service that ClaimChanges::apply,
 * fillMissingAmountsAndDates and setAmountAndFirstDate write back. The status test needs no
 * database and only checks code tables both ways.
 */
#include "ClaimService.h"
#include "ClaimStatus.h"
#include "CollectionItemStatus.h"
#include "StatementStatus.h"

#include "ClaimFixture.h"
#include "PracticeDatabase.h"
#include "RowQueries.h"
#include "SchemaTable.h"
#include "TcpQuery.h"

#include <gtest/gtest.h>

namespace {

class ClaimServiceTest : public ClaimTest
{
protected:
    void SetUp() override
    {
        ClaimTest::SetUp();
        // When the base setup skipped the test, SetUp stops here so that no patient or case is
        // written for a test that will not run.
        if (IsSkipped())
            return;
        addPatient(chart, QStringLiteral("Smith"), QStringLiteral("John"));
        caseNumber = addCase(chart);
    }

    // Only the chart and case are set, so Amount and First Date of Service start empty for the
    // service to fill. Returns the new claim number.
    std::int64_t addClaim() { return insert(QStringLiteral("KVCLA"), row({{"Chart Number", chart}, {"Case Number", caseNumber}})); }
    // Returns no value when the row is gone, which is how the tests see that a claim was deleted.
    std::optional<RowData> claim(std::int64_t n)
    {
        return RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVCLA WHERE [Claim Number] = ?"), {n});
    }

    const QString chart = QStringLiteral("SMIJO000");
    std::int64_t caseNumber = 0;
};

// A claim that lost a line by deletion goes when none is left; a claim a line merely left stays
// for the user to deal with; claims not on file are passed over; the rest are recomputed.
TEST_P(ClaimServiceTest, ChangesSettleEachClaimOnce)
{
    // emptied and left get no charges, kept gets two and moved gets one.
    const std::int64_t emptied = addClaim(), kept = addClaim(), left = addClaim(), moved = addClaim();
    addCharge(chart, caseNumber, 40.0, {{"Claim Number", kept}, {"Date From", QDate(2026, 11, 3)}});
    addCharge(chart, caseNumber, 25.555, {{"Claim Number", kept}, {"Date From", QDate(2026, 11, 1)}});
    addCharge(chart, caseNumber, 10.0, {{"Claim Number", moved}, {"Date From", QDate(2026, 10, 9)}});

    Claims::ClaimChanges changes;
    EXPECT_TRUE(changes.isEmpty());
    // emptied loses a line and has none left, so it is deleted. kept also loses a line, but two
    // remain, so it stays and is recomputed.
    changes.transactionDeleted(emptied);
    changes.transactionDeleted(kept);
    // kept is reported both deleted and changed, yet it must appear only once in report.updated.
    changes.transactionChanged(kept);
    changes.transactionChanged(left);
    changes.transactionChanged(moved);
    // Neither 0 nor 9999 is a claim on file, so both must be absent from the deleted and updated
    // lists.
    changes.transactionChanged(0);
    changes.transactionChanged(9999);
    const Claims::RefreshReport report = changes.apply(db());

    EXPECT_EQ(report.deleted, QList<std::int64_t>({emptied}));
    EXPECT_EQ(report.updated, QList<std::int64_t>({kept, left, moved}));
    EXPECT_FALSE(claim(emptied));
    ASSERT_TRUE(claim(left));
    // left only had a line leave. It has no charges, so it is kept with a null or zero amount
    // rather than deleted.
    EXPECT_TRUE(claim(left)->value("Amount").isNull() || claim(left)->money("Amount").isZero());
    // 40 + 25.555 = 65.555, expected as 65.56, so the amount is held to cents. The first date is
    // the earlier of Nov 3 and Nov 1.
    EXPECT_EQ(claim(kept)->money("Amount"), Currency::fromDouble(65.56));
    EXPECT_EQ(claim(kept)->date("First Date of Service"), QDate(2026, 11, 1));
    EXPECT_EQ(Claims::transactionCount(db(), kept), 2);
}

TEST_P(ClaimServiceTest, MissingAmountsAndDatesAreFilledWithoutTouchingSetOnes)
{
    const std::int64_t fresh = addClaim();
    // This claim already has an amount of 5 and a first date, which the fill must leave as they
    // are.
    const std::int64_t set = insert(QStringLiteral("KVCLA"), row({{"Chart Number", chart}, {"Amount", 5.0},
                                                                   {"First Date of Service", QDateTime(QDate(2026, 1, 1), QTime())}}));
    addCharge(chart, caseNumber, 30.0, {{"Claim Number", fresh}, {"Date From", QDate(2026, 9, 1)}});
    addCharge(chart, caseNumber, 70.0, {{"Claim Number", set}, {"Date From", QDate(2026, 9, 2)}});
    Claims::fillMissingAmountsAndDates(db());
    EXPECT_EQ(claim(fresh)->money("Amount"), Currency::fromDouble(30));
    EXPECT_EQ(claim(fresh)->date("First Date of Service"), QDate(2026, 9, 1));
    EXPECT_EQ(claim(set)->money("Amount"), Currency::fromDouble(5));

    // Unlike the fill, this call overwrites set values, giving the 70 of its one charge. It
    // returns false for a claim not on file.
    EXPECT_TRUE(Claims::setAmountAndFirstDate(db(), set));
    EXPECT_EQ(claim(set)->money("Amount"), Currency::fromDouble(70));
    EXPECT_FALSE(Claims::setAmountAndFirstDate(db(), 9999));
    EXPECT_FALSE(Claims::exists(db(), 0));
}

TM_ENGINE_TEST_SUITE(ClaimServiceTest);

// The stored codes of the claim, statement and collection item statuses, both ways; codes that
// are not statuses read as none.
TEST(DomainStatuses, CodesRoundTripAndUnknownCodesAreNone)
{
    // Codes "0" to "7" must map to the enum values 0 to 7 in order and map back to the same
    // character.
    const char* claimCodes = "01234567";
    for (int i = 0; i < 8; ++i) {
        const auto s = ClaimStatuses::fromCode(QString(QChar(claimCodes[i])));
        ASSERT_TRUE(s) << i;
        EXPECT_EQ(int(*s), i);
        EXPECT_EQ(ClaimStatuses::code(*s), QString(QChar(claimCodes[i])));
    }
    EXPECT_EQ(ClaimStatuses::name(ClaimStatus::ReadyToSend), QStringLiteral("Ready To Send"));
    EXPECT_EQ(ClaimStatuses::column(2), QStringLiteral("Claim Status 2"));
    // Statement statuses use the codes "0" to "5" the same way.
    for (int i = 0; i < 6; ++i) {
        const auto s = StatementStatuses::fromCode(QString::number(i));
        ASSERT_TRUE(s) << i;
        EXPECT_EQ(int(*s), i);
        EXPECT_EQ(StatementStatuses::code(*s), QString::number(i));
    }
    EXPECT_EQ(StatementStatuses::name(StatementStatus::ReadyToSend), QStringLiteral("Ready to send"));
    EXPECT_EQ(StatementTypes::fromCode(u"R"), StatementType::Remainder);
    EXPECT_EQ(StatementTypes::code(StatementType::Standard), QStringLiteral("S"));
    EXPECT_EQ(CollectionItemStatuses::fromCode(u"D"), CollectionItemStatus::Deleted);
    EXPECT_EQ(CollectionItemStatuses::code(CollectionItemStatus::Resolved), QStringLiteral("1"));
    EXPECT_EQ(ResponsibleTypes::fromCode(u"I"), ResponsibleType::Insurance);

    // Empty, blank, one past the last code, a letter and two characters must all read as no
    // status.
    for (const char* bad : {"", " ", "8", "x", "12"}) {
        EXPECT_FALSE(ClaimStatuses::fromCode(QString::fromLatin1(bad))) << bad;
        EXPECT_FALSE(CollectionItemStatuses::fromCode(QString::fromLatin1(bad))) << bad;
    }
    // "6" is one past the last statement status.
    EXPECT_FALSE(StatementStatuses::fromCode(u"6"));
    EXPECT_FALSE(StatementTypes::fromCode(u"X"));
}

} // namespace
