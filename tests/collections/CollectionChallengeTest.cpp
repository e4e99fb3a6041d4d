/*
 * Tests the challenge of collections, in which a challenged statement or claim becomes a work-list
 * item in KVWRK. The WorkListTest fixture supplies the session and the items() and item() readers
 * used to check it. A statement goes through CollectionChallenge::challengeStatement, which
 * answers the new item's number, or 0 when it makes none. A claim goes through
 * ClaimStatusChange::apply with the Challenge status, and claimOutstanding gives what a carrier
 * position still owes. The tests check that repeating a challenge while its item is open adds
 * nothing, and how the item's party, balance and claim fields are filled.
 */
#include "Balances.h"
#include "BatchProgress.h"
#include "ClaimStatusChange.h"
#include "CollectionChallenge.h"
#include "TcpQuery.h"
#include "WorkListFixture.h"

namespace {

// Work-list fixture with a builder for KVSTA statement rows.
class CollectionChallengeTest : public WorkListTest
{
protected:
    // Inserts a statement of type S for the chart, with status "2" unless one is given. It answers
    // the key insert() reports, which the tests then treat as the statement number.
    std::int64_t addStatement(const QString& chart, const QString& status = QStringLiteral("2"))
    {
        return insert(QStringLiteral("KVSTA"), row({{"Chart Number", chart}, {"Status", status}, {"Statement Type", "S"}}));
    }
};

TEST_P(CollectionChallengeTest, ChallengingAStatementTwiceMakesOneGuarantorItem)
{
    addPatient(QStringLiteral("GUAR0001"), QStringLiteral("Doe"), QStringLiteral("Jane"),
               {{"Patient_Remainder_Balance", 40.0}});
    const std::int64_t statement = addStatement(QStringLiteral("GUAR0001"));

    // The first challenge makes an item for the stored remainder of 40.0, and the nonzero answer
    // is that item's number.
    const std::int64_t first = CollectionChallenge::challengeStatement(*session, statement);
    ASSERT_NE(first, 0);
    // A second challenge, made while the first item still has status "0", answers 0, and items()
    // still holds only the first item.
    EXPECT_EQ(CollectionChallenge::challengeStatement(*session, statement), 0);
    EXPECT_EQ(items(), (QList<std::int64_t>{first}));

    const RowData r = item(first);
    // This chart has no separate guarantor, so the same chart fills Responsible Party, Guarantor
    // and Patient.
    EXPECT_EQ(r.text(QStringLiteral("Responsible Type")), QStringLiteral("P"));
    EXPECT_EQ(r.text(QStringLiteral("Responsible Party")), QStringLiteral("GUAR0001"));
    EXPECT_EQ(r.text(QStringLiteral("Guarantor")), QStringLiteral("GUAR0001"));
    EXPECT_EQ(r.text(QStringLiteral("Patient")), QStringLiteral("GUAR0001"));
    EXPECT_EQ(r.text(QStringLiteral("Status")), QStringLiteral("0"));
    // Balance is the stored Patient_Remainder_Balance, 40.0 read as 40 whole units. Claim stays 0
    // because a statement challenge involves no claim.
    EXPECT_EQ(r.money(QStringLiteral("Balance")), Currency::fromUnits(40));
    EXPECT_EQ(r.integer(QStringLiteral("Statement_Number")), statement);
    EXPECT_EQ(r.integer(QStringLiteral("Claim")), 0);
    // Both user columns come from the session's user code. Both dates and the Office Notes stamp
    // come from the session's clock, which is why exact values can be expected.
    EXPECT_EQ(r.text(QStringLiteral("User ID")), QStringLiteral("ANNE"));
    EXPECT_EQ(r.text(QStringLiteral("Modified By")), QStringLiteral("ANNE"));
    EXPECT_EQ(r.date(QStringLiteral("Date Created")), QDate(2026, 12, 12));
    EXPECT_EQ(r.date(QStringLiteral("Follow Up Date")), QDate(2026, 12, 12));
    EXPECT_EQ(r.text(QStringLiteral("Office Notes")), QStringLiteral("Challenged: 12/12/2026 9:30:00 AM"));

    // Once the first item is resolved, a new challenge makes a new item.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVWRK SET [Status] = '1'"));
    // The UPDATE sets every KVWRK row, here only the first item, so no open item remains and this
    // third challenge adds a second row.
    EXPECT_NE(CollectionChallenge::challengeStatement(*session, statement), 0);
    EXPECT_EQ(items().size(), 2);
}

TEST_P(CollectionChallengeTest, StatementBalanceIsComputedWhenNotStoredAndNothingIsOwedMakesNoItem)
{
    // A stored remainder of 0.0 means nothing is owed, so the challenge answers 0 and writes no
    // item.
    addPatient(QStringLiteral("PAID0001"), QStringLiteral("Paid"), QStringLiteral("Up"), {{"Patient_Remainder_Balance", 0.0}});
    EXPECT_EQ(CollectionChallenge::challengeStatement(*session, addStatement(QStringLiteral("PAID0001"))), 0);

    // No stored remainder: the guarantor's remainder is computed from the charges.
    addPatient(QStringLiteral("NULL0001"), QStringLiteral("Null"), QStringLiteral("Bal"));
    // The charge is flagged so that the remainder Balances::patientRemainder computes from it is
    // not zero, which the ASSERT below guards.
    const std::int64_t cs = addCase(QStringLiteral("NULL0001"));
    addCharge(QStringLiteral("NULL0001"), cs, 25.0,
              {{"Insurance 1 Responsible", false}, {"Insurance 1 Paid", true}, {"Insurance Category", ""}});
    const Currency owed = Balances::patientRemainder(db(), QStringLiteral("NULL0001"), false);
    ASSERT_FALSE(owed.isZero());
    const std::int64_t n = CollectionChallenge::challengeStatement(*session, addStatement(QStringLiteral("NULL0001")));
    ASSERT_NE(n, 0);
    // This patient has no stored remainder, so the item's Balance must equal the computed figure.
    EXPECT_EQ(item(n).money(QStringLiteral("Balance")), owed);
    EXPECT_EQ(items().size(), 1);
}

TEST_P(CollectionChallengeTest, ChallengedClaimPositionBecomesOneInsuranceItemWhenTheCarrierOwes)
{
    addPatient(QStringLiteral("PAT00001"), QStringLiteral("Roe"), QStringLiteral("Rick"));
    addPatient(QStringLiteral("GUA00001"), QStringLiteral("Roe"), QStringLiteral("Gail"));
    // The case supplies the guarantor, who differs from the patient, and the group and policy
    // numbers that the item copies.
    const std::int64_t cs = addCase(QStringLiteral("PAT00001"), {{"Guarantor", "GUA00001"},
                                                                 {"Group Number #1", "GRP-1"},
                                                                 {"Policy Number #1", "POL-1"},
                                                                 {"Insurance Carrier #2", "SEC"}});
    // The claim names two carriers and an Amount of 150.0, which the item reports as Claim_Total.
    const std::int64_t claim = insert(QStringLiteral("KVCLA"), row({{"Chart Number", "PAT00001"},
                                                                    {"Case Number", cs},
                                                                    {"Insurance Carrier 1", "MED"},
                                                                    {"Insurance Carrier 2", "SEC"},
                                                                    {"Claim Status 1", "2"},
                                                                    {"Claim Status 2", "2"},
                                                                    {"Claim Status 3", ""},
                                                                    {"Amount", 150.0}}));
    // Carrier 1 owes 100.0 less the 30.0 it paid, which is 70. The second charge of 50.0 is marked
    // paid by carrier 1 and adds nothing, so position 1 is outstanding by 70.
    addCharge(QStringLiteral("PAT00001"), cs, 100.0, {{"Claim Number", claim}, {"Insurance 1 Amount Paid", -30.0}});
    addCharge(QStringLiteral("PAT00001"), cs, 50.0, {{"Claim Number", claim}, {"Insurance 1 Paid", true}});
    EXPECT_EQ(CollectionChallenge::claimOutstanding(db(), claim, 1), Currency::fromUnits(70));
    EXPECT_EQ(CollectionChallenge::claimOutstanding(db(), claim, 2), Currency());   // SEC is responsible for nothing

    // Any current status may move to Challenge, and only this claim is selected.
    ClaimStatusChange change;
    change.selected = {claim};
    change.anyFromStatus = true;
    change.toStatus = ClaimStatus::Challenge;
    SilentProgress progress;
    // Both passes must report the claim as challenged, yet the second pass adds no item.
    for (int twice = 0; twice < 2; ++twice)
        EXPECT_EQ(change.apply(*session, ClaimCreation::Mode::Claims, progress).challenged, (QList<std::int64_t>{claim}));

    ASSERT_EQ(items().size(), 1);   // one item: the primary; twice is still once
    const RowData r = item(items().front());
    // Only the primary position owes, so the item is an insurance item for that carrier, and its
    // Insurance_Estimate is the 70 outstanding.
    EXPECT_EQ(r.text(QStringLiteral("Responsible Type")), QStringLiteral("I"));
    EXPECT_EQ(r.text(QStringLiteral("Responsible Party")), QStringLiteral("MED"));
    EXPECT_EQ(r.text(QStringLiteral("Carrier")), QStringLiteral("MED"));
    EXPECT_EQ(r.text(QStringLiteral("Guarantor")), QStringLiteral("GUA00001"));
    EXPECT_EQ(r.text(QStringLiteral("Patient")), QStringLiteral("PAT00001"));
    EXPECT_EQ(r.integer(QStringLiteral("Claim")), claim);
    EXPECT_EQ(r.money(QStringLiteral("Claim_Total")), Currency::fromUnits(150));
    EXPECT_EQ(r.money(QStringLiteral("Insurance_Estimate")), Currency::fromUnits(70));
    EXPECT_EQ(r.text(QStringLiteral("Group Number")), QStringLiteral("GRP-1"));
    EXPECT_EQ(r.text(QStringLiteral("Policy Number")), QStringLiteral("POL-1"));
    EXPECT_TRUE(r.text(QStringLiteral("Office Notes")).startsWith(QStringLiteral("Challenged: ")));
}

// Instantiates the suite once per database engine.
TM_ENGINE_TEST_SUITE(CollectionChallengeTest);

} // namespace
