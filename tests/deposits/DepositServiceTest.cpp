/*
 * Tests the Deposits service functions against one KVDEP row: moving or setting its unapplied
 * amount, the message for a found or missing deposit, and copying a changed check number. The row
 * has a 250.00 payment, 100.00 unapplied and check number 100. SetUp creates only KVDEP beyond the
 * posting tables and seeds one patient and case for the payments.
 */
#include "DepositService.h"

#include "PostingFixture.h"
#include "RowQueries.h"
#include "SchemaTable.h"

#include <gtest/gtest.h>

namespace {

class DepositServiceTest : public PostingTest
{
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        if (IsSkipped())
            return;
        for (const SchemaTable& t : practiceSchema())
            if (t.def.name == u"KVDEP")
                db().createTable(t.def);
        addPatient(chart, QStringLiteral("Smith"), QStringLiteral("John"));
        caseNumber = addCase(chart);
        deposit = insert(QStringLiteral("KVDEP"), row({{"Deposit Date", QDate(2026, 11, 20)}, {"Description", "EOB"},
                                                       {"Payment Amount", 250.0}, {"Unapplied Amount", 100.0},
                                                       {"Check Number", "100"}}));
    }

    RowData depositRow()
    {
        // The lookup result is dereferenced directly, so this helper relies on the seeded deposit
        // still existing. The tests here only update that row.
        return *RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVDEP WHERE [Entry Number] = ?"), {deposit});
    }

    const QString chart = QStringLiteral("SMIJO000");
    std::int64_t caseNumber = 0, deposit = 0;
};

TEST_P(DepositServiceTest, UnappliedAmountMovesOrIsSetAndAMissingDepositChangesNothing)
{
    using Deposits::PaymentChange;
    // Adding -30.00 to 100.00 unapplied gives 70.00, both in the returned result and in the stored
    // row. The message cites the deposit's date, its 250.00 payment, the change and the new
    // amount.
    const auto moved = Deposits::adjustUnapplied(db(), deposit, Currency::fromDouble(-30), PaymentChange::Changed);
    EXPECT_TRUE(moved.found);
    EXPECT_EQ(moved.unapplied, Currency::fromDouble(70));
    EXPECT_EQ(depositRow().money("Unapplied Amount"), Currency::fromDouble(70));
    EXPECT_EQ(moved.message, QStringLiteral("The deposit (11/20/2026) associated with this payment\rfor the amount of $250.00\r"
                                            "has had its unapplied amount adjusted by $-30.00.\rThe new unapplied amount is: $70.00"));

    // A missing entry reports not found, uses the standard message for that amount and writes
    // nothing.
    const auto missing = Deposits::adjustUnapplied(db(), 9999, Currency::fromDouble(12), PaymentChange::Deleted);
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.message, Deposits::notFoundMessage(Currency::fromDouble(12)));

    // setUnapplied returns true only when it changes the stored value. A second call with the same
    // 40.00 returns false, and so does an entry that does not exist.
    EXPECT_TRUE(Deposits::setUnapplied(db(), deposit, Currency::fromDouble(40)));
    EXPECT_FALSE(Deposits::setUnapplied(db(), deposit, Currency::fromDouble(40)));   // already so
    EXPECT_FALSE(Deposits::setUnapplied(db(), 9999, Currency::fromDouble(40)));
    EXPECT_EQ(depositRow().money("Unapplied Amount"), Currency::fromDouble(40));
}

TEST_P(DepositServiceTest, TheCheckNumberReachesTheDepositAndItsOtherRowsOnly)
{
    // changed is the payment whose check number was edited. sibling shares the deposit under the
    // old number, and already shares it under the new one. other has the old number but no
    // deposit.
    const std::int64_t changed = addPayment(chart, caseNumber, QStringLiteral("I"), -50.0, QStringLiteral("1"),
                                            {{"Deposit ID", deposit}, {"Check Number", "200"}});
    const std::int64_t sibling = addPayment(chart, caseNumber, QStringLiteral("I"), -50.0, QStringLiteral("1"),
                                            {{"Deposit ID", deposit}, {"Check Number", "100"}});
    const std::int64_t already = addPayment(chart, caseNumber, QStringLiteral("I"), -50.0, QStringLiteral("1"),
                                            {{"Deposit ID", deposit}, {"Check Number", "200"}});
    const std::int64_t other = addPayment(chart, caseNumber, QStringLiteral("I"), -50.0, QStringLiteral("1"),
                                          {{"Check Number", "100"}});
    // The new number is trimmed to 200. Only the deposit row and sibling change, for a count of 2:
    // changed and already hold 200 already, and other is not linked to the deposit.
    EXPECT_EQ(Deposits::copyCheckNumber(db(), deposit, QStringLiteral(" 200 "), changed), 2);   // deposit + sibling
    EXPECT_EQ(depositRow().text("Check Number"), QStringLiteral("200"));
    EXPECT_EQ(transaction(sibling).text("Check Number"), QStringLiteral("200"));
    EXPECT_EQ(transaction(already).text("Check Number"), QStringLiteral("200"));
    EXPECT_EQ(transaction(other).text("Check Number"), QStringLiteral("100"));
    // Repeating with the same number finds nothing left to change.
    EXPECT_EQ(Deposits::copyCheckNumber(db(), deposit, QStringLiteral("200"), changed), 0);
}

TM_ENGINE_TEST_SUITE(DepositServiceTest);

} // namespace
