/*
 * Exercises the Applications functions that tie payment rows to the charges they pay, using a
 * database prepared by the PostingTest fixture. Each test builds a patient, a case, charges and
 * payments with their application rows, calls one function, then reads KVTRN and the applications
 * back. recomputeCharge and recomputeUnapplied rebuild totals from the application rows, store and
 * renumber persist the rows an editing window holds, and removePaymentApplications takes a payment
 * back off its charges, optionally through rows a window has loaded. The last test checks that one
 * locked charge makes the whole removal throw and change nothing.
 */
#include "Applications.h"
#include "DataError.h"
#include "PostingFixture.h"
#include "RecordLock.h"
#include "TcpTable.h"
#include "TransactionTypes.h"

#include <gtest/gtest.h>

namespace {

// Parses a decimal literal into Currency; value() assumes the text parses, which holds for every
// literal these tests pass.
Currency money(const char* text) { return Currency::parse(QString::fromLatin1(text)).value(); }

class ApplicationsTest : public PostingTest
{
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        // When the base fixture has skipped the test there is no database to write to, so setup
        // stops before adding the patient and case.
        if (IsSkipped())
            return;
        addPatient(chart, QStringLiteral("Smith"), QStringLiteral("John"));
        caseNumber = addCase(chart);
    }

    // Reads a charge's six paid and adjustment columns in a fixed order and joins them with single
    // spaces, so one string comparison checks all six; each amount prints with four decimals, as
    // in -75.5000.
    QString paid(std::int64_t charge)
    {
        const RowData t = transaction(charge);
        QStringList s;
        for (const char* c : {"Insurance 1 Amount Paid", "Insurance 2 Amount Paid", "Insurance 3 Amount Paid",
                              "Guarantor Amount Paid", "Attorney Amount Paid", "Adjustment Amount"})
            s << t.money(QString::fromLatin1(c)).toString();
        return s.join(u' ');
    }

    const QString chart = QStringLiteral("SMIJO000");
    std::int64_t caseNumber = 0;
};

TEST_P(ApplicationsTest, ChargeIsRebuiltFromItsApplicationsEvenAfterDrift)
{
    // The charge starts with a drifted Insurance 1 total of -999 and an adjustment of 5; the
    // recomputation has to replace both rather than add to them.
    const std::int64_t charge = addCharge(chart, caseNumber, 200.0, {{"Insurance 1 Amount Paid", -999.0},
                                                                     {"Adjustment Amount", 5.0},
                                                                     {"Insurance 1 Paid", true}});
    const std::int64_t other = addCharge(chart, caseNumber, 50.0);
    // Payer codes 1, 2 and 3 feed the three insurance columns, G the guarantor column, A the
    // attorney column and the empty code Adjustment Amount; X matches no column, so its -100 shows
    // up nowhere in the result.
    const struct {
        const char* who;
        double amount;
    } apps[] = {{"1", -60.0}, {"1", -15.5}, {"2", -20.0}, {"3", -1.0}, {"G", -10.0},
                {"A", -7.0}, {"", -12.25}, {"X", -100.0}};
    // Each application gets its own payment of the same amount and payer, so only the application
    // rows decide the charge's sums.
    for (int i = 0; i < int(std::size(apps)); ++i) {
        const std::int64_t p = addPayment(chart, caseNumber, QStringLiteral("I"), apps[i].amount, QString::fromLatin1(apps[i].who));
        addApplication(p, charge, apps[i].amount, QString::fromLatin1(apps[i].who));
    }
    // An application on the other charge checks that the recomputation reads only rows whose
    // charge reference is the charge being rebuilt.
    const std::int64_t elsewhere = addPayment(chart, caseNumber, QStringLiteral("M"), -9.0, QStringLiteral("G"));
    addApplication(elsewhere, other, -9.0, QStringLiteral("G"));
    // A deductible records what the carrier left to the patient; it pays nothing.
    const std::int64_t deductible = addPayment(chart, caseNumber, QStringLiteral("P"), 0.0, QStringLiteral("1"));
    // The deductible's -40 with payer 1 is left out: Insurance 1 comes to -60 + -15.5 = -75.5, not
    // -115.5.
    addApplication(deductible, charge, -40.0, QStringLiteral("1"));

    Applications::recomputeCharge(db(), charge);
    // Order is Insurance 1 to 3, Guarantor, Attorney, Adjustment: -75.5, -20, -1, -10, -7, and
    // -12.25 from the empty payer code, which replaces the stored 5.
    EXPECT_EQ(paid(charge), QStringLiteral("-75.5000 -20.0000 -1.0000 -10.0000 -7.0000 -12.2500"));
    EXPECT_TRUE(transaction(charge).flag("Insurance 1 Paid"));   // flags are not the recomputation's
    // other keeps its zeros because recomputeCharge ran only on charge; its -9 application is
    // written nowhere by this call.
    EXPECT_EQ(paid(other), QStringLiteral("0.0000 0.0000 0.0000 0.0000 0.0000 0.0000"));
    Applications::recomputeCharge(db(), 999999);   // gone: nothing happens
}

TEST_P(ApplicationsTest, UnappliedAmountOfAPayment)
{
    const std::int64_t c1 = addCharge(chart, caseNumber, 100.0);
    const std::int64_t c2 = addCharge(chart, caseNumber, 100.0);
    // The stored -100 is stale on purpose; the recomputation must not start from it.
    const std::int64_t partly = addPayment(chart, caseNumber, QStringLiteral("M"), -100.0, QStringLiteral("G"),
                                           {{"Unapplied Amount", -100.0}});
    addApplication(partly, c1, -30.0, QStringLiteral("G"));
    addApplication(partly, c2, -20.0, QStringLiteral("G"));
    const std::int64_t over = addPayment(chart, caseNumber, QStringLiteral("M"), -10.0, QStringLiteral("G"));
    addApplication(over, c1, -25.0, QStringLiteral("G"));
    const std::int64_t none = addPayment(chart, caseNumber, QStringLiteral("N"), -40.0, QStringLiteral("G"),
                                         {{"Unapplied Amount", 3.0}});
    const std::int64_t deductible = addPayment(chart, caseNumber, QStringLiteral("P"), 0.0, QStringLiteral("1"),
                                               {{"Unapplied Amount", -50.0}});
    addApplication(deductible, c1, -50.0, QStringLiteral("1"));

    // Unapplied Amount becomes the payment amount minus its applications: partly -100 - (-30 +
    // -20) = -50, over -10 - (-25) = 15, none keeps its whole -40 whatever was stored (3), and the
    // deductible ends at 0 even with -50 applied.
    for (std::int64_t p : {partly, over, none, deductible})
        Applications::recomputeUnapplied(db(), p);
    EXPECT_EQ(transaction(partly).money("Unapplied Amount"), money("-50"));
    EXPECT_EQ(transaction(over).money("Unapplied Amount"), money("15"));
    EXPECT_EQ(transaction(none).money("Unapplied Amount"), money("-40"));
    EXPECT_EQ(transaction(deductible).money("Unapplied Amount"), money("0"));
}

TEST_P(ApplicationsTest, StoreWritesTheWindowRowsAndRenumberFollowsAppends)
{
    const std::int64_t charge = addCharge(chart, caseNumber, 100.0);
    const std::int64_t p1 = addPayment(chart, caseNumber, QStringLiteral("I"), -60.0, QStringLiteral("1"));
    const std::int64_t p2 = addPayment(chart, caseNumber, QStringLiteral("I"), -10.0, QStringLiteral("2"));
    addApplication(p1, charge, -60.0, QStringLiteral("1"));
    addApplication(p2, charge, -10.0, QStringLiteral("2"));

    // temp is a payment reference built from EntryNumbers::TemporaryBase, held by a row before its
    // payment exists; renumber swaps it for p3 once that payment is saved.
    const std::int64_t temp = EntryNumbers::TemporaryBase + 3;
    // Row fields in order: payment reference, charge reference, amount, payer, a number carried
    // through unchanged, and the deleted flag.
    QList<ApplicationRow> rows = {
        {p1, charge, money("-55"), QStringLiteral("2"), 4, false},   // changed
        {p2, charge, money("-10"), QStringLiteral("2"), 0, true},    // deleted
        {temp, charge, money("-5"), QStringLiteral("G"), 0, false},  // new, its payment saved below
        {p2 + 100, charge, money("-1"), QStringLiteral("G"), 0, true},   // deleted before it was ever saved
    };
    const std::int64_t p3 = addPayment(chart, caseNumber, QStringLiteral("M"), -5.0, QStringLiteral("G"));
    // renumber runs before store so the new row is written under p3, not the temporary number.
    Applications::renumber(rows, temp, p3);
    EXPECT_EQ(rows[2].paymentReference, p3);

    // store rewrites the changed row, deletes p2's saved row, inserts the new one and leaves no
    // trace of the deleted row that was never stored.
    Applications::store(db(), rows);
    const QList<ApplicationRow> stored = Applications::ofCharge(db(), charge);
    // Two rows remain, p1 then p3; p2's row is gone and the temporary number has none.
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0], (ApplicationRow{p1, charge, money("-55"), QStringLiteral("2"), 4, false}));
    EXPECT_EQ(stored[1], (ApplicationRow{p3, charge, money("-5"), QStringLiteral("G"), 0, false}));
    EXPECT_EQ(Applications::ofPayment(db(), p3).size(), 1);
    EXPECT_TRUE(Applications::ofPayment(db(), temp).isEmpty());
}

// Taking a payment's applications back off its charges, for each kind of payment.
TEST_P(ApplicationsTest, RemovingApplicationsRestoresTheCharges)
{
    // An insurance payment of 60 and a guarantor payment of 40 pay a charge of 100 off.
    const std::int64_t charge = addCharge(chart, caseNumber, 100.0, {{"Insurance 1 Amount Paid", -60.0},
                                                                     {"Guarantor Amount Paid", -40.0},
                                                                     {"Insurance 1 Paid", true},
                                                                     {"Guarantor Paid", true}});
    const std::int64_t ins = addPayment(chart, caseNumber, QStringLiteral("I"), -60.0, QStringLiteral("1"));
    const std::int64_t cash = addPayment(chart, caseNumber, QStringLiteral("M"), -40.0, QStringLiteral("G"));
    addApplication(ins, charge, -60.0, QStringLiteral("1"));
    addApplication(cash, charge, -40.0, QStringLiteral("G"));

    // The return value lists the charges whose columns were changed, here only charge.
    EXPECT_EQ(Applications::removePaymentApplications(db(), transaction(ins)), QList<std::int64_t>{charge});
    // Only the insurance application is taken off: the guarantor's -40 and its row stay, leaving
    // 100 - 40 = 60 owed.
    RowData t = transaction(charge);
    EXPECT_EQ(t.money("Insurance 1 Amount Paid"), money("0"));
    EXPECT_FALSE(t.flag("Insurance 1 Paid"));
    EXPECT_FALSE(t.flag("Guarantor Paid"));   // 60.00 is owed again
    EXPECT_EQ(t.money("Guarantor Amount Paid"), money("-40"));
    EXPECT_EQ(Applications::ofCharge(db(), charge).size(), 1);

    // Removing the guarantor payment's only application leaves the charge with nothing paid and no
    // applications at all.
    Applications::removePaymentApplications(db(), transaction(cash));
    t = transaction(charge);
    EXPECT_EQ(t.money("Guarantor Amount Paid"), money("0"));
    EXPECT_FALSE(t.flag("Guarantor Paid"));
    EXPECT_TRUE(Applications::ofCharge(db(), charge).isEmpty());
}

TEST_P(ApplicationsTest, RemovingAdjustmentDeductibleAndCopay)
{
    // An adjustment of 30 leaves 0 owed once the guarantor paid 70.
    const std::int64_t charge = addCharge(chart, caseNumber, 100.0, {{"Adjustment Amount", -30.0},
                                                                     {"Guarantor Amount Paid", -70.0},
                                                                     {"Guarantor Paid", true},
                                                                     {"Insurance 1 Paid", true}});
    // Type T with an empty payer is the adjustment; taking off its -30 puts 30 back on the charge,
    // so Guarantor Paid clears while Insurance 1 Paid is left as it was.
    const std::int64_t adj = addPayment(chart, caseNumber, QStringLiteral("T"), -30.0, QString());
    addApplication(adj, charge, -30.0, QString());
    Applications::removePaymentApplications(db(), transaction(adj));
    RowData t = transaction(charge);
    EXPECT_EQ(t.money("Adjustment Amount"), money("0"));
    EXPECT_FALSE(t.flag("Guarantor Paid"));
    EXPECT_TRUE(t.flag("Insurance 1 Paid"));

    // A deductible clears the carrier's paid flag but neither amounts nor Guarantor Paid.
    const std::int64_t ded = addPayment(chart, caseNumber, QStringLiteral("P"), 0.0, QStringLiteral("1"));
    addApplication(ded, charge, -25.0, QStringLiteral("1"));
    const std::int64_t settled = addCharge(chart, caseNumber, 25.0, {{"Insurance 1 Amount Paid", -25.0},
                                                                     {"Insurance 1 Paid", true},
                                                                     {"Guarantor Paid", true}});
    // The same deductible payment has applications on two charges, and one removal takes both off.
    addApplication(ded, settled, -25.0, QStringLiteral("1"));
    Applications::removePaymentApplications(db(), transaction(ded));
    t = transaction(settled);
    // Insurance 1 Amount Paid stays -25 because the deductible's application paid nothing into it;
    // only the carrier's paid flag goes.
    EXPECT_EQ(t.money("Insurance 1 Amount Paid"), money("-25"));
    EXPECT_FALSE(t.flag("Insurance 1 Paid"));
    EXPECT_TRUE(t.flag("Guarantor Paid"));

    // A copayment gives back its copay too.
    const std::int64_t visit = addCharge(chart, caseNumber, 80.0, {{"Guarantor Amount Paid", -20.0},
                                                                   {"Copayment_Required", true},
                                                                   {"Copayment_Expected_Amount", money("20")},
                                                                   {"Copayment_Amount_Paid", money("-20")},
                                                                   {"Copayment_Paid", true}});
    // A type K payment by the guarantor: removal takes the -20 off both Guarantor Amount Paid and
    // Copayment_Amount_Paid and clears Copayment_Paid.
    const std::int64_t copay = addPayment(chart, caseNumber, QStringLiteral("K"), -20.0, QStringLiteral("G"));
    addApplication(copay, visit, -20.0, QStringLiteral("G"));
    Applications::removePaymentApplications(db(), transaction(copay));
    t = transaction(visit);
    EXPECT_EQ(t.money("Guarantor Amount Paid"), money("0"));
    EXPECT_EQ(t.money("Copayment_Amount_Paid"), money("0"));
    EXPECT_FALSE(t.flag("Copayment_Paid"));
}

TEST_P(ApplicationsTest, WindowRowsAreUsedAndVanishedChargesOnlyLoseTheirRow)
{
    const std::int64_t held = addCharge(chart, caseNumber, 100.0, {{"Insurance 1 Amount Paid", -60.0},
                                                                   {"Adjustment Amount", -10.0}});
    const std::int64_t gone = 4242;   // no such charge
    const std::int64_t ins = addPayment(chart, caseNumber, QStringLiteral("I"), -70.0, QStringLiteral("1"));
    addApplication(ins, held, -60.0, QStringLiteral("1"));
    addApplication(ins, gone, -10.0, QStringLiteral("1"));
    const std::int64_t adj = addPayment(chart, caseNumber, QStringLiteral("S"), -10.0, QString());
    addApplication(adj, held, -10.0, QString());

    RowData windowRow = transaction(held);
    QList<std::int64_t> asked;
    // The window callback records every charge it is asked for and hands back its in-memory row
    // only for held; nullptr means the charge is not loaded in the window.
    const Applications::WindowCharge window = [&](std::int64_t e) -> RowData* {
        asked << e;
        return e == held ? &windowRow : nullptr;
    };
    // Only held is returned: gone has no charge row, so for it only the application row is
    // deleted.
    EXPECT_EQ(Applications::removePaymentApplications(db(), transaction(ins), window), QList<std::int64_t>{held});
    // Both applications' charges are asked for, held first, then gone.
    EXPECT_EQ(asked, (QList<std::int64_t>{held, gone}));
    // The window row takes the change in memory while the stored charge keeps -60 until the window
    // saves it.
    EXPECT_EQ(windowRow.money("Insurance 1 Amount Paid"), money("0"));
    EXPECT_EQ(transaction(held).money("Insurance 1 Amount Paid"), money("-60"));   // the window saves it
    EXPECT_TRUE(Applications::ofPayment(db(), ins).isEmpty());

    // An adjustment on a window row is left for the recomputation after the save.
    Applications::removePaymentApplications(db(), transaction(adj), window);
    // Adjustment Amount keeps -10 on the window row even though the adjustment's application row
    // is deleted.
    EXPECT_EQ(windowRow.money("Adjustment Amount"), money("-10"));
    EXPECT_TRUE(Applications::ofPayment(db(), adj).isEmpty());
}

// The removal is one unit: a charge that cannot be written leaves every charge and application
// as it was.
TEST_P(ApplicationsTest, RemovalIsAllOrNothing)
{
    const std::int64_t first = addCharge(chart, caseNumber, 100.0, {{"Insurance 1 Amount Paid", -60.0}});
    const std::int64_t second = addCharge(chart, caseNumber, 100.0, {{"Insurance 1 Amount Paid", -40.0}});
    const std::int64_t ins = addPayment(chart, caseNumber, QStringLiteral("I"), -100.0, QStringLiteral("1"));
    addApplication(ins, first, -60.0, QStringLiteral("1"));
    addApplication(ins, second, -40.0, QStringLiteral("1"));

    // Another workstation is editing the second charge.
    auto other = openAnother();
    TcpTable theirs(*other);
    theirs.setTableName(QStringLiteral("KVTRN"));
    theirs.setIndexName(QStringLiteral("IDXENTRYNUMBER"));
    theirs.open();
    ASSERT_TRUE(theirs.findKey({second}));
    theirs.edit();

    // The write to the second charge fails, so the call throws DataError and nothing done for the
    // first charge is kept.
    EXPECT_THROW(Applications::removePaymentApplications(db(), transaction(ins)), DataError);
    // cancel releases the other connection's edit before the rows are read back.
    theirs.cancel();
    EXPECT_EQ(transaction(first).money("Insurance 1 Amount Paid"), money("-60"));
    // Both application rows are still there, so the payment is still fully applied.
    EXPECT_EQ(Applications::ofPayment(db(), ins).size(), 2);
}

// TEST_P tests run only once their parameterized suite is instantiated; this macro does that for
// ApplicationsTest.
TM_ENGINE_TEST_SUITE(ApplicationsTest);

} // namespace
