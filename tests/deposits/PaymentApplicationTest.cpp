/*
 * Tests applying a KVDEP deposit to a patient's charges through PaymentApplication, covering the
 * amounts entered, what a save writes and what a failed save leaves untouched. Each test opens the
 * window model on a deposit through open(), picks a patient, enters amounts per charge and column,
 * saves, and checks the KVTRN, KVPAX, KVCLA, KVCLU and patient rows written. snapshot() captures
 * the counts and fields that a refused or failed save must leave as they were. Message boxes are
 * scripted, so each expected question or notice is queued before the call that shows it. Some
 * tests use a second workstation to hold a lock or a patient.
 */
#include "PaymentApplication.h"

#include "DepositFixture.h"
#include "BatchProgress.h"
#include "CaseEditor.h"
#include "DepositInvariants.h"
#include "RowQueries.h"
#include "PostingRules.h"
#include "PracticeOptions.h"
#include "TcpQuery.h"
#include "TcpTable.h"

#include <gtest/gtest.h>

namespace {

using Column = PaymentApplication::Column;

// Builds a Currency from a double, used both for typed amounts and for expected stored values.
Currency money(double amount) { return Currency::fromDouble(amount); }

class PaymentApplicationTest : public DepositTest
{
protected:
    std::unique_ptr<PaymentApplication> open(std::int64_t deposit, Session& s)
    {
        // A deposit that cannot be read is a test failure, but an empty Deposit is still passed
        // on, so the test continues and fails on its own checks.
        const auto d = PaymentApplication::Deposit::read(s, deposit);
        EXPECT_TRUE(d.has_value());
        return std::make_unique<PaymentApplication>(s, d.value_or(PaymentApplication::Deposit()));
    }
    // Uses the clerk session of the fixture.
    std::unique_ptr<PaymentApplication> open(std::int64_t deposit) { return open(deposit, *session); }

    // The state a failed save must leave untouched.
    struct Snapshot {
        // Totals of KVTRN and KVPAX rows, the deposit's unapplied amount and, when a claim is
        // given, its first status. The defaulted operator== compares all four.
        std::int64_t transactions, applications;
        Currency unapplied;
        QString claimStatus;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot(std::int64_t deposit, std::int64_t claim)
    {
        // A claim of 0 leaves the status empty, so tests without a claim can still compare
        // snapshots.
        return {count(QStringLiteral("KVTRN")), count(QStringLiteral("KVPAX")), depositRow(deposit).money("Unapplied Amount"),
                claim ? claimRow(claim).text("Claim Status 1") : QString()};
    }
};

TEST_P(PaymentApplicationTest, TypedAmountsAreStoredNegativeAndLowerTheRemainingAmount)
{
    const std::int64_t dep = addDeposit({{"Payment Amount", 100.0}, {"Unapplied Amount", 100.0}});
    const std::int64_t a = addCharge(chart, caseNumber, 80.0);
    const std::int64_t b = addCharge(chart, caseNumber, 50.0, {{"Date From", QDate(2026, 3, 3)}});
    auto app = open(dep);
    ASSERT_TRUE(app->choosePatient(chart));
    ASSERT_EQ(app->charges().size(), 2);
    // Both charges are listed with the primary carrier as payer.
    EXPECT_EQ(app->charges()[0].payerText, QStringLiteral("Primary Carrier"));

    // A typed 25.00 payment is stored as -25.00. Remaining drops from 100.00 to 75.00, and the
    // charge's remainder drops from 80.00 to 55.00.
    ASSERT_TRUE(app->setAmount(a, Column::Payment, money(25)));
    EXPECT_EQ(app->entry(a)->payment, money(-25));
    EXPECT_EQ(app->remaining(), money(75));
    EXPECT_EQ(app->remainder(a), money(55));
    // Deductible, adjustment and withhold move the charge, not the deposit.
    ASSERT_TRUE(app->setAmount(a, Column::Adjustment, money(-10)));
    ASSERT_TRUE(app->setAmount(a, Column::Deductible, money(5)));
    // Only the adjustment lowers the charge's remainder: 80.00 - 25.00 - 10.00 = 45.00. The 5.00
    // deductible changes neither figure.
    EXPECT_EQ(app->entry(a)->adjustment, money(-10));
    EXPECT_EQ(app->remaining(), money(75));
    EXPECT_EQ(app->remainder(a), money(45));

    // 60.00 and 50.00 of 100.00: -10.00 remains, and the save asks first.
    ASSERT_TRUE(app->setAmount(a, Column::Payment, money(60)));
    ASSERT_TRUE(app->setAmount(b, Column::Payment, money(50)));
    EXPECT_EQ(app->remaining(), money(-10));
    // Taken before the refused save, to show that answering No writes nothing.
    const auto before = snapshot(dep, 0);
    // The exceed question comes before anything is written. No keeps the entries pending for
    // another save.
    boxes.expectAsk(PaymentApplication::ExceedsQuestion, MessageBoxes::No);
    EXPECT_FALSE(app->save().saved);
    EXPECT_EQ(snapshot(dep, 0), before);
    EXPECT_TRUE(app->hasPending());

    // With Yes, the deposit's unapplied amount goes to -10.00. The charge gets -60.00 in Insurance
    // 1 Amount Paid and the -10.00 adjustment, and the entries are cleared.
    boxes.expectAsk(PaymentApplication::ExceedsQuestion, MessageBoxes::Yes);
    ASSERT_TRUE(app->save().saved);
    EXPECT_EQ(depositRow(dep).money("Unapplied Amount"), money(-10));
    EXPECT_EQ(transaction(a).money("Insurance 1 Amount Paid"), money(-60));
    EXPECT_EQ(transaction(a).money("Adjustment Amount"), money(-10));
    EXPECT_FALSE(app->hasPending());
    boxes.verify();
}

TEST_P(PaymentApplicationTest, ApplyToOldestPaysTheOldestChargesFirst)
{
    // The 30.00 charge has the earlier Date From though it is added second, so the order comes
    // from the service date, not the entry order.
    const std::int64_t dep = addDeposit({{"Payment Amount", 60.0}, {"Unapplied Amount", 60.0}});
    const std::int64_t later = addCharge(chart, caseNumber, 50.0, {{"Date From", QDate(2026, 3, 2)}});
    const std::int64_t older = addCharge(chart, caseNumber, 30.0, {{"Date From", QDate(2026, 3, 1)}});
    auto app = open(dep);
    ASSERT_TRUE(app->choosePatient(chart));
    // The older 30.00 charge is paid in full and the other 30.00 goes to the later charge, leaving
    // nothing. The window then reports the deposit fully applied.
    boxes.expectInform(PaymentApplication::FullyAppliedText);
    app->applyToOldest();
    EXPECT_EQ(app->entry(older)->payment, money(-30));
    EXPECT_EQ(app->entry(later)->payment, money(-30));
    EXPECT_EQ(app->remaining(), Currency());
    // A second run with nothing remaining shows the nothing-to-apply notice.
    boxes.expectInform(PaymentApplication::NothingToApplyText);
    app->applyToOldest();

    // With more money than charges, what is left is said.
    const std::int64_t big = addDeposit({{"Payment Amount", 100.0}, {"Unapplied Amount", 100.0}});
    auto app2 = open(big);
    // The first window still has pending entries, so closing it asks to abandon them. Yes lets it
    // close before the second window picks the same patient.
    boxes.expectAsk(PaymentApplication::AbandonQuestion, MessageBoxes::Yes);
    ASSERT_TRUE(app->canClose());
    ASSERT_TRUE(app2->choosePatient(chart));
    // 100.00 against 80.00 of charges: both are paid in full and 20.00 is left and reported.
    boxes.expectInform(PaymentApplication::leftUnappliedText(money(20)));
    app2->applyToOldest();
    EXPECT_EQ(PaymentApplication::leftUnappliedText(money(20)),
              QStringLiteral("All displayed charges have a remainder of $0.00\rThis deposit has $20.00 left unapplied."));
    boxes.verify();
}

TEST_P(PaymentApplicationTest, AZeroPaymentWithCompleteMarksThePrimaryPaidOnce)
{
    // A zero deposit, shown as EOB Only. Complete on an unpaid charge creates a zero-amount
    // insurance payment linked to the deposit. The charge whose primary is already paid gets
    // nothing.
    const std::int64_t dep = addDeposit({{"Payment Amount", 0.0}, {"Unapplied Amount", 0.0}});
    const std::int64_t unpaid = addCharge(chart, caseNumber, 100.0);
    const std::int64_t paid = addCharge(chart, caseNumber, 40.0, {{"Insurance 1 Paid", true}});
    auto app = open(dep);
    ASSERT_TRUE(app->choosePatient(chart));
    app->setComplete(unpaid, true);
    app->setComplete(paid, true);
    const auto result = app->save();
    ASSERT_TRUE(result.saved);
    ASSERT_EQ(result.created.size(), 1);   // nothing for the charge already paid
    const RowData payment = transaction(result.created.front());
    EXPECT_EQ(payment.money("Amount"), Currency());
    EXPECT_EQ(payment.text("Transaction Type"), QStringLiteral("I"));
    EXPECT_EQ(payment.integer("Deposit ID"), dep);
    // The save sets the primary paid flag on the charge that lacked it.
    EXPECT_TRUE(transaction(unpaid).flag("Insurance 1 Paid"));
    boxes.verify();
}

// A claim is done for the primary only when every charge on it is complete for the primary.
TEST_P(PaymentApplicationTest, AClaimIsDoneOnlyWhenAllItsChargesAreComplete)
{
    const std::int64_t claim = addClaim(chart, caseNumber);
    const std::int64_t dep = addDeposit({{"Payment Amount", 200.0}, {"Unapplied Amount", 200.0}});
    const std::int64_t a = addCharge(chart, caseNumber, 100.0, {{"Claim Number", claim}});
    const std::int64_t b = addCharge(chart, caseNumber, 60.0, {{"Claim Number", claim}});
    auto app = open(dep);
    // With the claims-done alert on, the save informs about the claims it marked done.
    app->choices().alertClaimsDone = true;
    ASSERT_TRUE(app->choosePatient(chart));
    ASSERT_TRUE(app->setAmount(a, Column::Payment, money(80)));
    app->setComplete(a, true);
    ASSERT_TRUE(app->setAmount(b, Column::Payment, money(40)));
    // Only a is complete, so the claim stays at status "1" and no alert is expected.
    ASSERT_TRUE(app->save().saved);
    EXPECT_EQ(claimRow(claim).text("Claim Status 1"), QStringLiteral("1"));   // b is not complete

    // The same window is saved again. The first save cleared its entries, and b now gets an
    // adjustment and Complete, so both charges on the claim are complete.
    ASSERT_TRUE(app->setAmount(b, Column::Adjustment, money(20)));
    app->setComplete(b, true);
    boxes.expectInform(PaymentApplication::claimsDoneText({claim}, QStringLiteral("primary")));
    const auto result = app->save();
    ASSERT_TRUE(result.saved);
    // claimsDone lists the claim, and its first status becomes "6".
    EXPECT_EQ(result.claimsDone, QList<std::int64_t>{claim});
    EXPECT_EQ(claimRow(claim).text("Claim Status 1"), QStringLiteral("6"));
    // The text joins the claim numbers with a comma and names the payer position it is given.
    EXPECT_EQ(PaymentApplication::claimsDoneText({claim, 9}, QStringLiteral("primary")),
              QStringLiteral("Claim number(s):  %1, 9 have been marked \"done\" for the primary insurance.").arg(claim));
    boxes.verify();
}

// Payments, adjustments, withholds and take-backs on a charge of a claim sent through the
// claims-manager service queue one update row per sent position, once per claim and save, and
// clear those sent flags; an unsent claim gets none. A failed save queues nothing.
TEST_P(PaymentApplicationTest, AppliedMoneyOnASentClaimIsQueuedForTheClaimsManager)
{
    // Each case sets which of the three positions its claim was sent to, the column to enter, and
    // whether to use Complete alone instead of an amount.
    const struct {
        const char* name;
        bool sent1, sent2, sent3;
        Column column;
        bool complete;
    } cases[] = {
        {"unsent, payment", false, false, false, Column::Payment, false},
        {"primary sent, payment", true, false, false, Column::Payment, false},
        {"primary and tertiary sent, adjustment", true, false, true, Column::Adjustment, false},
        {"secondary sent, withhold", false, true, false, Column::Withhold, false},
        {"primary sent, take-back", true, false, false, Column::TakeBack, false},
        {"primary sent, zero payment with Complete", true, false, false, Column::Payment, true},
    };
    const std::int64_t dep = addDeposit({{"Payment Amount", 500.0}, {"Unapplied Amount", 500.0}});
    QList<std::int64_t> claims;
    QList<std::int64_t> charges;
    for (const auto& k : cases) {
        // Each claim gets an amount and a first date of service that grow with its index: 100.00
        // plus 10.00 per claim, one day later per claim. The queued rows can be matched to their
        // claim by these.
        claims << addClaim(chart, caseNumber,
                           {{"Primary Sent", k.sent1}, {"Secondary Sent", k.sent2}, {"Tertiary Sent", k.sent3},
                            {"Amount", 100.0 + 10 * claims.size()}, {"First Date of Service", QDate(2026, 3, 1 + int(claims.size()))}});
        // Two charges on each claim: the claim is told once all the same.
        charges << addCharge(chart, caseNumber, 100.0, {{"Claim Number", claims.last()}});
        charges << addCharge(chart, caseNumber, 20.0, {{"Claim Number", claims.last()}});
    }
    auto app = open(dep);
    ASSERT_TRUE(app->choosePatient(chart));
    // Enters 5.00 in the case's column on both charges of each claim, or only Complete for the
    // zero-payment case. It runs once, because the entries stay pending after the failed save.
    auto enter = [&] {
        for (int i = 0; i < int(std::size(cases)); ++i)
            for (const std::int64_t charge : {charges[2 * i], charges[2 * i + 1]}) {
                if (cases[i].complete)
                    app->setComplete(charge, true);
                else
                    ASSERT_TRUE(app->setAmount(charge, cases[i].column, money(5)));
            }
    };
    // Ordered by claim and then payer type, so the rows line up with the cases in order and with
    // positions 1 to 3 within each claim.
    auto queued = [&] {
        return RowQueries::selectRows(db(), QStringLiteral("SELECT * FROM KVCLU ORDER BY [Claim_Number], [Payer_Type]"));
    };

    // The first try fails on an unknown take-back code: no row queued, every flag still set.
    app->codes().takeBackCode = QStringLiteral("GONE");
    enter();
    boxes.expectWarning(QStringLiteral("Code \"GONE\" cannot be found. No transaction can be saved"));
    boxes.expectInform(PaymentApplication::NothingCreatedText);
    EXPECT_FALSE(app->save().saved);
    EXPECT_TRUE(queued().isEmpty());
    // The sent flag staying set on the first sent claim shows the failed save cleared no flags.
    EXPECT_TRUE(claimRow(claims[1]).flag("Primary Sent"));

    // With TB restored, the same pending entries save.
    app->codes().takeBackCode = QStringLiteral("TB");
    ASSERT_TRUE(app->save().saved);
    const QList<RowData> rows = queued();
    // at walks the queued rows in order, and each sent position of each case must consume exactly
    // one row.
    int at = 0;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const bool sent[] = {cases[i].sent1, cases[i].sent2, cases[i].sent3};
        const RowData claim = claimRow(claims[i]);
        for (int p = 1; p <= 3; ++p) {
            // After the save every sent flag is clear, whether or not it was set before.
            EXPECT_FALSE(claim.flag(p == 1 ? "Primary Sent" : p == 2 ? "Secondary Sent" : "Tertiary Sent")) << cases[i].name;
            if (!sent[p - 1])
                continue;
            ASSERT_LT(at, rows.size()) << cases[i].name;
            const RowData& r = rows[at++];
            EXPECT_EQ(r.integer("Claim_Number"), claims[i]) << cases[i].name;
            EXPECT_EQ(r.integer("Payer_Type"), p) << cases[i].name;
            // Each queued row has status 9, copies the claim's amount and first date of service,
            // and has an empty message.
            EXPECT_EQ(r.integer("Claim_Status"), 9) << cases[i].name;
            EXPECT_EQ(r.money("Amount"), claim.money("Amount")) << cases[i].name;
            EXPECT_EQ(r.date("First_Date_of_Service"), QDate(2026, 3, 1 + i)) << cases[i].name;
            EXPECT_TRUE(r.text("Message").trimmed().isEmpty()) << cases[i].name;
        }
    }
    // No rows are left over. The unsent claim and the unsent positions queue nothing, and two
    // charges on one claim still queue only one row per position.
    EXPECT_EQ(at, rows.size());
    boxes.verify();
}

// The claims the save makes ready for their next payer on paper are the ones "Bill Remaining
// Insurances Now" hands to claim output: finished for the primary, a secondary carrier billed on
// paper, its status Ready To Send.
TEST_P(PaymentApplicationTest, TheNextPayersPaperClaimsAreListedForBilling)
{
    // Only the first case meets every condition: the primary is finished, a secondary carrier is
    // set, its second status is "1" and its billing method is "P". Each other case breaks exactly
    // one of these.
    const struct {
        const char* name;
        const char* carrier2;
        const char* status2;
        const char* method2;
        bool complete;
        bool listed;
    } cases[] = {
        {"ready on paper", "BCB", "1", "P", true, true},
        {"electronic", "BCB", "1", "E", true, false},
        {"sent already", "BCB", "2", "P", true, false},
        {"no secondary", "", " ", "P", true, false},
        {"primary not finished", "BCB", "1", "P", false, false},
    };
    const std::int64_t dep = addDeposit({{"Payment Amount", 500.0}, {"Unapplied Amount", 500.0}});
    QList<std::int64_t> claims, charges;
    for (const auto& k : cases) {
        claims << addClaim(chart, caseNumber,
                           {{"Insurance Carrier 2", k.carrier2}, {"Claim Status 2", k.status2}, {"Secondary Billing Method", k.method2}});
        charges << addCharge(chart, caseNumber, 100.0, {{"Claim Number", claims.last()}});
    }
    auto app = open(dep);
    ASSERT_TRUE(app->choosePatient(chart));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // Each charge gets 80.00, and Complete only where the case asks for it.
        ASSERT_TRUE(app->setAmount(charges[i], Column::Payment, money(80)));
        app->setComplete(charges[i], cases[i].complete);
    }
    const auto result = app->save();
    ASSERT_TRUE(result.saved);
    QList<std::int64_t> expected;
    for (int i = 0; i < int(std::size(cases)); ++i)
        if (cases[i].listed)
            expected << claims[i];
    // claimsToBill(2) lists the ready claims in creation order. No claim names a third carrier, so
    // position 3 lists none.
    EXPECT_EQ(result.claimsToBill(2), expected);
    EXPECT_TRUE(result.claimsToBill(3).isEmpty());
    // The finished primaries are marked done as well.
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(claimRow(claims[i]).text("Claim Status 1") == u"6", cases[i].complete) << cases[i].name;
    boxes.verify();
}

// A save that cannot finish leaves nothing: no rows, no paid amounts, no claim status, the
// deposit as it was, and the entries still pending for another try.
TEST_P(PaymentApplicationTest, ASaveThatFailsMidwayLeavesNothingAndKeepsTheEntries)
{
    const std::int64_t claim = addClaim(chart, caseNumber);
    // The deposit's own take-back code is GONE, so the window starts with a code that is not on
    // file.
    const std::int64_t dep = addDeposit({{"Payment Amount", 150.0}, {"Unapplied Amount", 150.0}, {"Take Back Code", "GONE"}});
    const std::int64_t a = addCharge(chart, caseNumber, 100.0, {{"Claim Number", claim}});
    const std::int64_t b = addCharge(chart, caseNumber, 60.0, {{"Claim Number", claim}});
    // Taken before any entry, so each later failure can be compared with it.
    const auto before = snapshot(dep, claim);
    const RowData chargeBefore = transaction(a);

    auto app = open(dep);
    ASSERT_TRUE(app->choosePatient(chart));
    ASSERT_TRUE(app->setAmount(a, Column::Payment, money(80)));
    ASSERT_TRUE(app->setAmount(a, Column::Adjustment, money(20)));
    app->setComplete(a, true);
    ASSERT_TRUE(app->setAmount(b, Column::Payment, money(50)));
    app->setComplete(b, true);
    // The second charge's take-back names a code that is not on file: the save stops there.
    ASSERT_TRUE(app->setAmount(b, Column::TakeBack, money(5)));
    boxes.expectWarning(QStringLiteral("Code \"GONE\" cannot be found. No transaction can be saved"));
    boxes.expectInform(PaymentApplication::NothingCreatedText);
    // The warning names the missing code, and the nothing-created notice follows. Everything
    // written for charge a before b's take-back must be gone as well.
    EXPECT_FALSE(app->save().saved);
    EXPECT_EQ(snapshot(dep, claim), before);
    EXPECT_EQ(transaction(a).money("Insurance 1 Amount Paid"), chargeBefore.money("Insurance 1 Amount Paid"));
    EXPECT_FALSE(transaction(a).flag("Insurance 1 Paid"));
    // The entries survive the failure, including the typed 5.00 take-back stored as -5.00.
    ASSERT_TRUE(app->hasPending());
    EXPECT_EQ(app->entry(b)->takeBack, money(-5));

    // Another workstation holds the deposit: nothing either.
    auto other = workstation();
    // The deposit row stays locked through the other workstation's connection until it is unlocked
    // below.
    const auto held = holdRecord(*other->db, QStringLiteral("KVDEP"), dep);
    // Clearing the take-back removes the code problem, so the lock is the only thing left that can
    // stop this save.
    app->setAmount(b, Column::TakeBack, Currency());
    boxes.expectWarning(PaymentApplication::DepositInUseText);
    boxes.expectInform(PaymentApplication::NothingCreatedText);
    EXPECT_FALSE(app->save().saved);
    EXPECT_EQ(snapshot(dep, claim), before);
    // Releasing the lock lets the retry with the same entries go through.
    held->unlockRecord();

    // The retry with the entries still there goes through.
    const auto result = app->save();
    ASSERT_TRUE(result.saved);
    // 150.00 less the 80.00 and 50.00 payments leaves 20.00 unapplied. The adjustment does not
    // draw on the deposit.
    EXPECT_EQ(depositRow(dep).money("Unapplied Amount"), money(20));
    EXPECT_EQ(claimRow(claim).text("Claim Status 1"), QStringLiteral("6"));
    boxes.verify();
}

// Two workstations apply two deposits to one patient: the second is refused while the first
// works on the patient, then applies its own; both deposits' money is on the charges.
TEST_P(PaymentApplicationTest, TwoWorkstationsApplyingToOnePatientLoseNothing)
{
    const std::int64_t first = addDeposit({{"Payment Amount", 30.0}, {"Unapplied Amount", 30.0}});
    const std::int64_t second = addDeposit({{"Payment Amount", 50.0}, {"Unapplied Amount", 50.0}, {"Check Number", "900"}});
    const std::int64_t charge = addCharge(chart, caseNumber, 100.0);

    auto app = open(first);
    ASSERT_TRUE(app->choosePatient(chart));
    ASSERT_TRUE(app->setAmount(charge, Column::Payment, money(30)));

    auto other = workstation();
    // The second window reads its deposit through the other workstation's session and shows its
    // messages on that workstation's boxes.
    auto app2 = open(second, *other->session);
    // Both windows run in this test's process: the lock shows as held here; from another
    // process it is "in use by another user". Either way the chart is refused.
    other->boxes.expectWarning(PatientLock::openHereMessage(chart));
    EXPECT_FALSE(app2->choosePatient(chart));

    ASSERT_TRUE(app->save().saved);
    ASSERT_TRUE(app->canClose());
    // The first window is saved, closed and destroyed before the second window picks the patient
    // again.
    app.reset();

    ASSERT_TRUE(app2->choosePatient(chart));
    ASSERT_TRUE(app2->setAmount(charge, Column::Payment, money(50)));
    ASSERT_TRUE(app2->save().saved);
    other->boxes.verify();

    // Both payments land on the one charge: -30.00 plus -50.00 gives -80.00. Both deposits end
    // fully applied, with one KVPAX row each.
    EXPECT_EQ(transaction(charge).money("Insurance 1 Amount Paid"), money(-80));
    EXPECT_EQ(depositRow(first).money("Unapplied Amount"), Currency());
    EXPECT_EQ(depositRow(second).money("Unapplied Amount"), Currency());
    EXPECT_EQ(count(QStringLiteral("KVPAX")), 2);
    boxes.verify();
}

// "Write off Balance Now": what the patient still owes after the carrier's payment is written off
// in the same save when it is small, and the patient's balance fields follow; a save that fails
// leaves no write-off behind either.
TEST_P(PaymentApplicationTest, WriteOffBalanceNowClearsASmallRemainderInTheSameSave)
{
    // The small-balance code and the 5.00 maximum are set through the session, so workstations
    // opened later copy them too.
    PracticeOptions options = session->options();
    options.set(QStringLiteral("Patient_Small_Balance_Write-off_Code"), QStringLiteral("WO"));
    options.set(QStringLiteral("Patient_Small_Balance_Amount"), money(5));
    session->setOptions(options);

    // Each case pays a different amount on a 100.00 charge for its own patient. It then checks
    // whether one write-off is made and what remainder balance is left.
    const struct {
        const char* chart;
        double paid;
        std::int64_t writtenOff;
        double remainder;   // Patient_Remainder_Balance afterwards
    } cases[] = {
        {"SMALL000", 95.0, 1, 0.0},     // 5.00 left: at the maximum, written off
        {"LARGE000", 94.99, 0, 5.01},   // above the maximum: kept
        {"PAIDUP00", 100.0, 0, 0.0},    // nothing left to write off
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.chart);
        const QString patientChart = QString::fromLatin1(k.chart);
        // A separate patient per case keeps each case's balances and write-off rows apart.
        addPatient(patientChart, QStringLiteral("Small"), QStringLiteral("Balance"));
        const std::int64_t cas = addCase(patientChart);
        const std::int64_t charge = addCharge(patientChart, cas, 100.0);
        const std::int64_t dep = addDeposit({{"Payment Amount", k.paid}, {"Unapplied Amount", k.paid}});
        auto app = open(dep);
        app->choices().writeOffBalance = true;
        ASSERT_TRUE(app->choosePatient(patientChart));
        ASSERT_TRUE(app->setAmount(charge, Column::Payment, Currency::fromDouble(k.paid)));
        app->setComplete(charge, true);

        // Only the case that writes off also tries a failing save first.
        if (k.writtenOff) {
            // The deposit held elsewhere fails the save: the write-off goes with it.
            const std::int64_t rows = count(QStringLiteral("KVTRN"));
            auto other = workstation();
            const auto held = holdRecord(*other->db, QStringLiteral("KVDEP"), dep);
            boxes.expectWarning(PaymentApplication::DepositInUseText);
            boxes.expectInform(PaymentApplication::NothingCreatedText);
            EXPECT_FALSE(app->save().saved);
            // No KVTRN row survives the failed save, the write-off included, and the charge's
            // adjustment stays zero.
            EXPECT_EQ(count(QStringLiteral("KVTRN")), rows);
            EXPECT_EQ(transaction(charge).money("Adjustment Amount"), Currency());
            held->unlockRecord();
        }

        const auto result = app->save();
        ASSERT_TRUE(result.saved);
        // SMALL000 writes off exactly the 5.00 left, which lands on the charge as a -5.00
        // adjustment.
        EXPECT_EQ(result.writtenOff, k.writtenOff);
        const RowData after = transaction(charge);
        EXPECT_EQ(after.money("Adjustment Amount"), k.writtenOff ? money(-5) : Currency());
        // Guarantor Paid is set when the write-off clears the rest or when the carrier paid all
        // 100.00.
        EXPECT_EQ(after.flag("Guarantor Paid"), k.writtenOff > 0 || k.paid == 100.0);
        const auto writeOffs = RowQueries::selectRows(
            db(), QStringLiteral("SELECT * FROM KVTRN WHERE [Chart Number] = ? AND [Procedure Code] = ?"), {patientChart, QStringLiteral("WO")});
        ASSERT_EQ(writeOffs.size(), k.writtenOff);
        if (k.writtenOff) {
            EXPECT_EQ(writeOffs[0].money("Amount"), money(-5));
            // The write-off is not drawn from the deposit, so its Deposit ID is 0.
            EXPECT_EQ(writeOffs[0].integer("Deposit ID"), 0);
        }
        const RowData p = patient(patientChart);
        // LARGE000 keeps 5.01 because it is above the 5.00 maximum. Both balance fields agree.
        EXPECT_EQ(p.money("Patient_Remainder_Balance"), money(k.remainder));
        EXPECT_EQ(p.money("Patient Reference Balance"), money(k.remainder));
        ASSERT_TRUE(app->canClose());
    }
    // After all three patients, the practice check finds nothing.
    EXPECT_TRUE(breaches().isEmpty()) << breaches().join(u'\n').toStdString();
    boxes.verify();
}

// "Print Statement Now": after the carrier has paid, what the patient owes goes on a new
// Remainder statement; with nothing new, the last statement is offered; a patient who has none
// is told so.
TEST_P(PaymentApplicationTest, PrintStatementNowMakesARemainderStatementOrOffersTheLastOne)
{
    // Every case is set to print patient statements, so this patient's charges can go on one.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVCAS SET [Print Patient Statements] = ?"), {true});
    const std::int64_t charge = addCharge(chart, caseNumber, 100.0);
    const std::int64_t dep = addDeposit({{"Payment Amount", 80.0}, {"Unapplied Amount", 80.0}});
    auto app = open(dep);
    ASSERT_TRUE(app->choosePatient(chart));
    SilentProgress progress;
    // Before the carrier has finished, the charge is not the patient's to pay.
    boxes.expectAsk(ChartStatement::NoNewStatementQuestion, MessageBoxes::Yes);
    boxes.expectInform(ChartStatement::NoStatementsText);
    // Before any payment nothing is made. Yes to showing the last statement finds that the patient
    // has none, so the no-statements notice follows and 0 is returned.
    EXPECT_EQ(app->statementToPrint(chart, progress).statement, 0);
    EXPECT_EQ(count(QStringLiteral("KVSTA")), 0);

    ASSERT_TRUE(app->setAmount(charge, Column::Payment, money(80)));
    app->setComplete(charge, true);
    ASSERT_TRUE(app->save().saved);
    // After the 80.00 payment with Complete, 20.00 is the patient's. A new statement of type "R"
    // and a batch are made, and the charge points to the statement.
    const auto made = app->statementToPrint(chart, progress);
    ASSERT_GT(made.statement, 0);
    const RowData statement =
        RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVSTA WHERE [Statement Number] = ?"), {made.statement}).value_or(RowData());
    EXPECT_EQ(statement.text("Statement Type"), QStringLiteral("R"));
    EXPECT_EQ(statement.text("Chart Number").trimmed(), chart);
    EXPECT_EQ(transaction(charge).integer("Statement Number"), made.statement);
    EXPECT_GT(made.batch, 0);

    // Nothing new to bill: the last one, if the user wants it.
    boxes.expectAsk(ChartStatement::NoNewStatementQuestion, MessageBoxes::No);
    // No returns 0. Yes returns the earlier statement number without making another one.
    EXPECT_EQ(app->statementToPrint(chart, progress).statement, 0);
    boxes.expectAsk(ChartStatement::NoNewStatementQuestion, MessageBoxes::Yes);
    EXPECT_EQ(app->statementToPrint(chart, progress).statement, made.statement);
    EXPECT_EQ(count(QStringLiteral("KVSTA")), 1);
    EXPECT_EQ(ChartStatement::NoNewStatementQuestion,
              QStringLiteral("No new statements were created.\rDo you want to print the last created statement for this patient?"));
    boxes.verify();
}

TEST_P(PaymentApplicationTest, TheAllowedAmountComesFromThePaymentAndTheCoveredShare)
{
    const std::int64_t dep = addDeposit({{"Payment Amount", 200.0}, {"Unapplied Amount", 200.0}});
    const std::int64_t fresh = addCharge(chart, caseNumber, 120.0);
    const std::int64_t known = addCharge(chart, caseNumber, 120.0, {{"Allowed Amount", 90.0}});
    auto app = open(dep);
    ASSERT_TRUE(app->choosePatient(chart));

    // 64.00 paid at 80% covered: allowed 80.00, taken silently when none was stored.
    ASSERT_TRUE(app->setAmount(fresh, Column::Payment, money(64)));
    // The allowed amount is the payment over the covered share: 64.00 / 0.80 = 80.00.
    ASSERT_TRUE(app->calculateAllowed(fresh));
    EXPECT_EQ(app->entry(fresh)->allowed, money(80));
    // The disallowed part of a 120.00 charge allowed at 80.00.
    ASSERT_TRUE(app->calculateDisallowed(fresh));
    // The disallowed part is the charge less the allowed amount: 120.00 - 80.00 = 40.00, entered
    // as -40.00.
    EXPECT_EQ(app->entry(fresh)->adjustment, money(-40));

    // A different stored allowed amount asks; Yes recomputes the adjustment as well.
    ASSERT_TRUE(app->setAmount(known, Column::Payment, money(60)));
    // 60.00 / 0.80 = 75.00, which differs from the stored 90.00, so the question cites 75.00. Yes
    // also sets the adjustment to 120.00 - 75.00 = 45.00.
    boxes.expectAsk(PaymentApplication::allowedQuestion(money(75)), MessageBoxes::Yes);
    ASSERT_TRUE(app->calculateAllowed(known));
    EXPECT_EQ(app->entry(known)->adjustment, money(-45));
    EXPECT_EQ(PaymentApplication::allowedQuestion(money(75)),
              QStringLiteral("The calculated allowed amount does not match the previous allowed amount.  \r"
                             "Update the files to the new allowed amount of $75.00?"));

    ASSERT_TRUE(app->save().saved);
    // The save stores 75.00 on the charge and writes a KVALL row for MED and procedure 99213.
    EXPECT_EQ(transaction(known).money("Allowed Amount"), money(75));
    const auto allowed = RowQueries::selectOne(db(), QStringLiteral("SELECT [Amount] FROM KVALL WHERE [Insurance Code] = 'MED' AND [Procedure] = '99213'"));
    ASSERT_TRUE(allowed);
    boxes.verify();
}

TEST_P(PaymentApplicationTest, MissingCodesAndPendingEntriesAreAskedAbout)
{
    // The deposit's withhold code is blanked, so a withhold entry has no code to be saved under.
    const std::int64_t dep = addDeposit({{"Payment Amount", 50.0}, {"Unapplied Amount", 50.0}, {"Withhold Code", ""}});
    const std::int64_t charge = addCharge(chart, caseNumber, 100.0);
    auto app = open(dep);
    ASSERT_TRUE(app->choosePatient(chart));
    boxes.expectInform(PaymentApplication::NothingCreatedText);
    EXPECT_FALSE(app->save().saved);   // no entries

    ASSERT_TRUE(app->setAmount(charge, Column::Withhold, money(10)));
    // viewSoFar previews what would be saved, and the withhold entry is flagged as needing a code.
    const auto preview = app->viewSoFar();
    ASSERT_EQ(preview.size(), 1);
    EXPECT_TRUE(preview.front().needCode);
    boxes.expectWarning(PaymentApplication::NeedCodeText);
    boxes.expectInform(PaymentApplication::NothingCreatedText);
    // The save warns about the missing code and creates no KVPAX row.
    EXPECT_FALSE(app->save().saved);
    EXPECT_EQ(count(QStringLiteral("KVPAX")), 0);

    // Closing with entries pending asks first. No keeps the window open with its entries.
    boxes.expectAsk(PaymentApplication::AbandonQuestion, MessageBoxes::No);
    EXPECT_FALSE(app->canClose());
    EXPECT_TRUE(app->hasPending());
    boxes.verify();
}

// The whole road: an insurance deposit applied to a claim's two charges with write-offs leaves
// the claim done, the charges paid, the deposit fully applied and the practice whole.
TEST_P(PaymentApplicationTest, AnInsuranceDepositSettlesAClaimAndThePracticeChecksClean)
{
    const std::int64_t claim = addClaim(chart, caseNumber);
    const std::int64_t a = addCharge(chart, caseNumber, 100.0, {{"Claim Number", claim}});
    const std::int64_t b = addCharge(chart, caseNumber, 60.0, {{"Claim Number", claim}, {"Date From", QDate(2026, 3, 3)}});
    const std::int64_t dep = addDeposit({{"Payment Amount", 120.0}, {"Unapplied Amount", 120.0}});
    auto app = open(dep);
    ASSERT_TRUE(app->choosePatient(chart));
    // The 120.00 deposit covers payments of 75.00 and 45.00. Adjustments of 25.00 and 15.00 clear
    // the rest of the 100.00 and 60.00 charges, so remaining is zero.
    ASSERT_TRUE(app->setAmount(a, Column::Payment, money(75)));
    ASSERT_TRUE(app->setAmount(a, Column::Adjustment, money(25)));
    app->setComplete(a, true);
    ASSERT_TRUE(app->setAmount(b, Column::Payment, money(45)));
    ASSERT_TRUE(app->setAmount(b, Column::Adjustment, money(15)));
    app->setComplete(b, true);
    EXPECT_EQ(app->remaining(), Currency());
    const auto result = app->save();
    ASSERT_TRUE(result.saved);
    // Four rows are created, and the query below finds all four carrying the deposit's ID.
    EXPECT_EQ(result.created.size(), 4);

    EXPECT_EQ(claimRow(claim).text("Claim Status 1"), QStringLiteral("6"));
    for (std::int64_t charge : {a, b}) {
        const RowData c = transaction(charge);
        EXPECT_TRUE(c.flag("Insurance 1 Paid"));
        EXPECT_TRUE(c.flag("Guarantor Paid"));   // nothing left for the patient
        EXPECT_EQ(Posting::remainder(c), Currency());
    }
    EXPECT_EQ(depositRow(dep).money("Unapplied Amount"), Currency());
    const auto payments = RowQueries::selectRows(db(), QStringLiteral("SELECT * FROM KVTRN WHERE [Deposit ID] = ? ORDER BY [Entry Number]"), {dep});
    ASSERT_EQ(payments.size(), 4);
    // The first row's description joins the check number with the payor name.
    EXPECT_EQ(payments[0].text("Description"), QStringLiteral("#5531 Medicare"));
    EXPECT_EQ(patient(chart).money("Patient Reference Balance"), Currency());
    EXPECT_EQ(breaches(), QStringList());
    boxes.verify();
}

TEST_P(PaymentApplicationTest, ThePracticeCheckFindsDepositsThatDoNotAddUp)
{
    // Three deposits: 100.00 with 40.00 drawn that its unapplied amount does not reflect, a zero
    // deposit, and a capitation deposit never applied. Of these, only the first draws a deposit
    // breach.
    const std::int64_t dep = addDeposit({{"Payment Amount", 100.0}, {"Unapplied Amount", 100.0}});
    const std::int64_t other = addDeposit({{"Payment Amount", 0.0}, {"Unapplied Amount", 0.0}});
    addDeposit({{"Payor Type", "Capitation"}, {"Payment Amount", 500.0}, {"Unapplied Amount", 0.0}});   // never applied
    addPatient(QStringLiteral("DOEJA000"), QStringLiteral("Doe"), QStringLiteral("Jane"));
    const std::int64_t theirCase = addCase(QStringLiteral("DOEJA000"));
    const std::int64_t charge = addCharge(QStringLiteral("DOEJA000"), theirCase, 100.0);
    // A payment of 40.00 drawn from the deposit that the deposit does not know of, applied to
    // another patient's charge, and a payment naming a deposit that is gone.
    const std::int64_t payment = addPayment(chart, caseNumber, QStringLiteral("I"), -40.0, QStringLiteral("1"), {{"Deposit ID", dep}});
    insert(QStringLiteral("KVPAX"), row({{"Payment Reference", payment}, {"Charge Reference", charge}, {"Payment Amount", -40.0},
                                         {"Who Paid", "1"}, {"Deposit ID", dep}}));
    const std::int64_t stray = addPayment(chart, caseNumber, QStringLiteral("I"), -5.0, QStringLiteral("1"), {{"Deposit ID", 999}});
    QStringList deposits;
    // Only breaches whose text starts with "deposit" are kept, in the order the check reports
    // them.
    for (const QString& b : breaches())
        if (b.startsWith(u"deposit"))
            deposits << b;
    // The stored 100.00 unapplied differs from 100.00 less the 40.00 drawn, that is 60.00. The
    // application joins a payment of one chart to a charge of another.
    EXPECT_EQ(deposits,
              (QStringList{QStringLiteral("deposit id: KVTRN Entry Number %1: Deposit ID 999 is not in KVDEP").arg(stray),
                           QStringLiteral("deposit unapplied amount: KVDEP Entry Number %1: Unapplied Amount is 100.00; payment "
                                          "100.00 less 40.00 drawn makes 60.00")
                               .arg(dep),
                           QStringLiteral("deposit application: KVPAX Payment Reference %1, Charge Reference %2: the payment is of "
                                          "chart SMIJO000, the charge of chart DOEJA000")
                               .arg(payment)
                               .arg(charge)}));
    Q_UNUSED(other);
}

// F12: the primary's expected payment from the allowed amount and the covered share (80% here),
// the write-off of what the charge is above it; its refusals; and the question when too little
// of the deposit is left.
TEST_P(PaymentApplicationTest, QuickApplyEntersTheExpectedPaymentAndTheWriteOff)
{
    // The charges' procedure gets category B, and the fixture case's B share for the primary is
    // set to 80. This is the 80% that quick apply uses here.
    addCode(QStringLiteral("99213"), {{"Type", "A"}, {"Insurance Category", "B"}});
    // On this case BCB is primary and MED, the deposit's carrier, is secondary, so quick apply on
    // its charge is refused with the secondary-estimate notice.
    const std::int64_t secondaryCase =
        addCase(chart, {{"Insurance Carrier #1", "BCB"}, {"Insurance Carrier #2", "MED"}, {"Percent Covered B #1", 50.0}});
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVCAS SET [Percent Covered B #1] = 80 WHERE [Case Number] = ?"), {caseNumber});
    const std::int64_t covered = addCharge(chart, caseNumber, 120.0, {{"Allowed Amount", 100.0}});
    const std::int64_t below = addCharge(chart, caseNumber, 90.0, {{"Allowed Amount", 100.0}});
    const std::int64_t secondary = addCharge(chart, secondaryCase, 120.0, {{"Allowed Amount", 100.0}});
    const std::int64_t dep = addDeposit({{"Payment Amount", 130.0}, {"Unapplied Amount", 130.0}});
    auto app = open(dep);
    ASSERT_TRUE(app->choosePatient(chart));

    // Allowed 100.00 at 80% expects an 80.00 payment. The 20.00 of the 120.00 charge above allowed
    // is written off, and 130.00 - 80.00 leaves 50.00.
    ASSERT_TRUE(app->quickApply(covered));
    EXPECT_EQ(app->entry(covered)->payment, money(-80));
    EXPECT_EQ(app->entry(covered)->adjustment, money(-20));
    EXPECT_EQ(app->remaining(), money(50));

    // A 90.00 charge below its 100.00 allowed amount is refused with a notice and gets no entry.
    boxes.expectInform(PaymentApplication::ChargeBelowAllowedText);
    EXPECT_FALSE(app->quickApply(below));
    boxes.expectInform(PaymentApplication::SecondaryEstimateText);
    EXPECT_FALSE(app->quickApply(secondary));
    EXPECT_EQ(app->entry(below), nullptr);

    // Another 80.00 expected with 50.00 left: asked; No changes nothing, Yes pays what is left.
    const std::int64_t more = addCharge(chart, caseNumber, 120.0, {{"Allowed Amount", 100.0}, {"Date From", QDate(2026, 4, 1)}});
    // reload brings the new charge into the grid. The entry for covered stays, as the 50.00
    // remaining shows.
    app->reload();
    EXPECT_EQ(PaymentApplication::quickApplyQuestion(money(80), money(50)),
              QStringLiteral("The charge requires a $80 payment to be completed.\rDo you want to apply the remaining amount of $50?"));
    boxes.expectAsk(PaymentApplication::quickApplyQuestion(money(80), money(50)), MessageBoxes::No);
    EXPECT_FALSE(app->quickApply(more));
    boxes.expectAsk(PaymentApplication::quickApplyQuestion(money(80), money(50)), MessageBoxes::Yes);
    ASSERT_TRUE(app->quickApply(more));
    // Yes pays only the 50.00 left and enters no write-off.
    EXPECT_EQ(app->entry(more)->payment, money(-50));
    EXPECT_EQ(app->entry(more)->adjustment, Currency());
    EXPECT_EQ(app->remaining(), Currency());
    // Amounts in the question drop trailing zeros, so 80.00 reads $80 and 64.50 reads $64.5.
    EXPECT_EQ(PaymentApplication::quickApplyQuestion(money(64.5), money(0.25)),
              QStringLiteral("The charge requires a $64.5 payment to be completed.\rDo you want to apply the remaining amount of $0.25?"));
    boxes.verify();
}

TEST_P(PaymentApplicationTest, QuickApplyIsForInsuranceDepositsOnly)
{
    const std::int64_t charge = addCharge(chart, caseNumber, 120.0, {{"Allowed Amount", 100.0}});
    // A patient deposit paid by check with no carrier. Quick apply refuses without any message
    // box, and nothing is left pending.
    const std::int64_t dep = addDeposit({{"Payor Type", "Patient"}, {"Chart Number", chart}, {"Insurance Code", ""},
                                         {"Payment Code", "CHK"}, {"Payment Amount", 50.0}, {"Unapplied Amount", 50.0}});
    auto app = open(dep);
    ASSERT_TRUE(app->choosePatient(chart));
    EXPECT_FALSE(app->quickApply(charge));
    EXPECT_FALSE(app->hasPending());
    boxes.verify();
}

// Close Case from the grid: a settled case closes at once, one with a balance asks first.
TEST_P(PaymentApplicationTest, CloseCaseAsksAboutABalance)
{
    // The settled case holds a 50.00 charge adjusted off and a 10.00 charge paid in full, so it
    // has no balance. The fixture's case holds an unpaid 80.00 charge.
    const std::int64_t settledCase = addCase(chart);
    addCharge(chart, settledCase, 50.0, {{"Adjustment Amount", -50.0}});
    const std::int64_t open1 = addCharge(chart, caseNumber, 80.0);
    const std::int64_t settled = addCharge(chart, settledCase, 10.0, {{"Insurance 1 Amount Paid", -10.0}});
    const std::int64_t dep = addDeposit({{"Payment Amount", 10.0}, {"Unapplied Amount", 10.0}});
    auto app = open(dep);
    ASSERT_TRUE(app->choosePatient(chart));

    ASSERT_TRUE(app->closeCase(settled));
    EXPECT_TRUE(caseRow(settledCase).flag("Case Closed"));
    EXPECT_FALSE(app->closeCase(settled));   // closed already: nothing to ask

    // A case with a balance asks with the case editor's question and title. No leaves the case
    // open.
    boxes.expectAsk(CaseEditor::BalanceQuestion, MessageBoxes::No, CaseEditor::BalanceTitle);
    EXPECT_FALSE(app->closeCase(open1));
    EXPECT_FALSE(caseRow(caseNumber).flag("Case Closed"));
    boxes.expectAsk(CaseEditor::BalanceQuestion, MessageBoxes::Yes, CaseEditor::BalanceTitle);
    EXPECT_TRUE(app->closeCase(open1));
    EXPECT_TRUE(caseRow(caseNumber).flag("Case Closed"));
    boxes.verify();
}

// List Only narrows the grid by dates of service, document and claim; each left empty lets all through.
TEST_P(PaymentApplicationTest, ListOnlyNarrowsTheCharges)
{
    // Three charges on successive service dates. Only the first has document D1, and only the
    // second is on claim 7.
    const std::int64_t march = addCharge(chart, caseNumber, 10.0, {{"Date From", QDate(2026, 3, 2)}, {"Document Number", "D1"}});
    const std::int64_t april = addCharge(chart, caseNumber, 20.0, {{"Date From", QDate(2026, 4, 2)}, {"Document Number", "D2"},
                                                                   {"Claim Number", 7}});
    const std::int64_t may = addCharge(chart, caseNumber, 30.0, {{"Date From", QDate(2026, 5, 2)}, {"Document Number", "D2"}});
    const std::int64_t dep = addDeposit({{"Payment Amount", 10.0}, {"Unapplied Amount", 10.0}});
    auto app = open(dep);
    ASSERT_TRUE(app->choosePatient(chart));
    auto shown = [&] {
        QList<std::int64_t> out;
        for (const auto& r : app->charges())
            out << r.charge.integer("Entry Number");
        return out;
    };
    // Each filter holds a start and an end date of service, a document number and a claim number.
    const struct {
        PaymentApplication::ListOnly only;
        QList<std::int64_t> expected;
    } cases[] = {
        {{}, {march, april, may}},
        {{QDate(2026, 4, 1), QDate(2026, 5, 2), {}, 0}, {april, may}},
        {{{}, QDate(2026, 4, 1), {}, 0}, {march}},
        {{{}, {}, QStringLiteral("d2"), 0}, {april, may}},
        {{{}, {}, QStringLiteral("D2"), 7}, {april}},
    };
    // Both dates bound the range inclusively, and an end date alone keeps the charges up to it.
    // The document match ignores case, since d2 finds D2. Adding claim 7 narrows D2 to the charge
    // on that claim.
    for (const auto& k : cases) {
        // setListOnly reloads the grid, so charges() reflects the filter at once.
        app->setListOnly(k.only);
        EXPECT_EQ(shown(), k.expected);
    }
}

TM_ENGINE_TEST_SUITE(PaymentApplicationTest);

} // namespace
