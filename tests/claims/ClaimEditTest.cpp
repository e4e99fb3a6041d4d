// The claim edit: the buffer and Save (inactive carrier, Challenge flags), and the moves of
// transactions onto, off and between claims with their refusals and the claims-manager queue. After
// every move the practice check finds nothing wrong with the claims.

#include "ClaimEdit.h"

#include "ClaimFixture.h"
#include "ClaimInvariants.h"
#include "PracticeCheck.h"
#include "RecordLock.h"
#include "RowQueries.h"
#include "TcpQuery.h"
#include "TcpTable.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Fixture for the claim-edit tests: each test starts with one patient, one case and three
// carriers, and builds its own claims through makeClaim, so every claim and charge a test checks
// is one it made itself.
class ClaimEditTest : public ClaimTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first; when it marks the test skipped, nothing here is inserted and
        // the test body is expected not to run.
        ClaimTest::SetUp();
        if (IsSkipped())
            return;
        // The session's user code is what later shows up as the claim's User Code after Save and
        // on a claim made by Split.
        session->setUserCode(QStringLiteral("ANN"));
        // MED and SEC are active and OLD is inactive; the Save test's carrier refusal depends on
        // OLD being the only inactive one.
        for (const auto& [code, inactive] : {std::pair{"MED", false}, std::pair{"SEC", false}, std::pair{"OLD", true}})
            insert(QStringLiteral("KVINS"), row({{"Code", code}, {"Name", code}, {"Default Billing Method", "P"}, {"Inactive", inactive}}));
        addPatient(chart, QStringLiteral("Smith"), QStringLiteral("John"));
        // The case names SEC as its second carrier, and its number is kept for every claim and
        // charge makeClaim creates.
        caseNumber = addCase(chart, {{"Insurance Carrier #2", "SEC"}});
    }

    // A claim with `charges` charges of 10.00, 20.00, ... on it, all with diagnoses J01 and J02.
    std::int64_t makeClaim(int charges, Columns more = {})
    {
        // The default claim has both positions at status "1" with billing method P, and diagnoses
        // J01/J02 to match the charges added below.
        RowData r = row({{"Chart Number", chart}, {"Case Number", caseNumber}, {"Insurance Carrier 1", "MED"},
                         {"Insurance Carrier 2", "SEC"}, {"Claim Status 1", "1"}, {"Claim Status 2", "1"},
                         {"Primary Billing Method", "P"}, {"Secondary Billing Method", "P"}, {"Provider", "DR1"},
                         {"Diagnosis Code 1", "J01"}, {"Diagnosis Code 2", "J02"}, {"Date Created", QDate(2026, 3, 5)}});
        // Extra columns override or add to the defaults, e.g. {"Primary Sent", true} or {"Claim
        // Status 2", "6"} for the refusal cases.
        for (const auto& [name, v] : more)
            r.set(QString::fromLatin1(name), v);
        const std::int64_t claim = insert(QStringLiteral("KVCLA"), r);
        // Charge i costs 10.00 × i, so three charges give 10, 20 and 30 (60.00 in all), and two
        // give 10 and 20 (30.00).
        for (int i = 1; i <= charges; ++i)
            addCharge(chart, caseNumber, 10.0 * i, {{"Claim Number", claim}, {"Diagnosis Code 1", "J01"}, {"Diagnosis Code 2", "J02"}});
        // The claim row is inserted before its charges, so its amount and first date are set only
        // here, after the charges exist; this keeps the ClaimAmount check satisfied from the
        // start.
        ClaimCreation(*session).setAmountAndFirstDate(claim);
        return claim;
    }
    // Entry numbers come back in ascending order, so lists can be compared with == against earlier
    // snapshots; a claim with no transactions gives an empty list.
    QList<std::int64_t> entriesOf(std::int64_t claim)
    {
        QList<std::int64_t> out;
        for (const RowData& r : RowQueries::selectRows(
                 db(), QStringLiteral("SELECT [Entry Number] FROM KVTRN WHERE [Claim Number] = ? ORDER BY [Entry Number]"), {claim}))
            out << r.integer(QStringLiteral("Entry Number"));
        return out;
    }
    // Gives an empty RowData when no row matches; the table argument lets the estimate claim be
    // read from KVCLAE.
    RowData claimRow(std::int64_t claim, const QString& table = QStringLiteral("KVCLA"))
    {
        return RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM %1 WHERE [Claim Number] = ?").arg(table), {claim})
            .value_or(RowData());
    }
    // Opens in Claims mode and records a test failure when the open is refused.
    ClaimEdit open(std::int64_t claim)
    {
        auto e = ClaimEdit::open(*session, ClaimCreation::Mode::Claims, claim);
        EXPECT_TRUE(e.has_value());
        return std::move(*e);
    }
    // Only the five claim-related breach kinds count; each is rendered as "kind: key: detail" so a
    // failing comparison with an empty list shows what broke.
    QStringList claimBreaches()
    {
        QStringList out;
        for (const Breach& b : PracticeCheck::breaches(db()))
            if (QStringList{ClaimInvariants::EmptyClaim, ClaimInvariants::BillingChargeOnClaim, ClaimInvariants::ClaimAmount,
                            ClaimInvariants::ClaimStatusCode, ClaimInvariants::BilledClaim}
                    .contains(b.kind))
                out << b.kind + QStringLiteral(": ") + b.key + QStringLiteral(": ") + b.detail;
        return out;
    }
    // Ordering by Payer_Type puts the primary position's queue row before the secondary's, which
    // the Remove test relies on when it reads q[1].
    QList<RowData> queued() { return RowQueries::selectRows(db(), QStringLiteral("SELECT * FROM KVCLU ORDER BY [Payer_Type]")); }

    const QString chart = QStringLiteral("SMIJO000");
    // Zero until SetUp stores the case created there.
    std::int64_t caseNumber = 0;
};

// Every refusal and every No leaves the claims, their transactions and the queue as they were.
TEST_P(ClaimEditTest, RefusalsChangeNothing)
{
    // Each case runs exactly one of these operations on a freshly made claim.
    enum class Op { Add, Split, Remove };
    struct Case {
        const char* name;
        int charges;
        Columns claim;
        Op op;
        int selected;   // the first n of the claim's transactions; -1: all
        // Scripts the message box the operation must show, and the answer to give, before the
        // operation runs.
        std::function<void(ScriptedMessageBoxes&)> expect;
    };
    const Case cases[] = {
        {"split nothing selected", 3, {}, Op::Split, 0, [](auto& b) { b.expectError(ClaimEdit::SplitNoneSelected); }},
        {"split all three", 3, {}, Op::Split, -1, [](auto& b) { b.expectError(ClaimEdit::SplitAll); }},
        {"split the only one", 1, {}, Op::Split, -1, [](auto& b) { b.expectError(ClaimEdit::SplitAll); }},
        {"split answered No", 3, {}, Op::Split, 1,
         [](auto& b) { b.expectAsk(ClaimEdit::splitQuestion(1), MessageBoxes::No); }},
        {"remove nothing selected", 3, {}, Op::Remove, 0, [](auto& b) { b.expectError(ClaimEdit::RemoveNoneSelected); }},
        {"remove all three", 3, {}, Op::Remove, -1, [](auto& b) { b.expectError(ClaimEdit::RemoveAll); }},
        {"remove the only one", 1, {}, Op::Remove, -1, [](auto& b) { b.expectError(ClaimEdit::RemoveAll); }},
        {"remove of a sent claim answered No", 3, {{"Primary Sent", true}}, Op::Remove, 1,
         [](auto& b) { b.expectAsk(ClaimEdit::SentQuestion, MessageBoxes::No); }},
        {"add with the secondary Done", 1, {{"Claim Status 2", "6"}}, Op::Add, 0, [](auto& b) { b.expectError(ClaimEdit::AddNotReady); }},
        {"add without candidates", 1, {}, Op::Add, 0, [](auto& b) { b.expectInform(ClaimEdit::NoCandidates); }},
    };
    // All cases share one database, so the claim count and transaction lists are compared as
    // before/after snapshots, never as absolute values.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t claim = makeClaim(c.charges, c.claim);
        const QList<std::int64_t> before = entriesOf(claim);
        const std::int64_t claims = count(QStringLiteral("KVCLA"));
        // Snapshotting the sent flag lets the "answered No" remove case prove that declining does
        // not clear Primary Sent.
        const bool sent = claimRow(claim).flag(QStringLiteral("Primary Sent"));
        ClaimEdit edit = open(claim);
        c.expect(boxes);
        // With selected = 0, mid(0, 0) gives an empty selection; with -1 every transaction of the
        // claim is selected.
        const QList<std::int64_t> selected = c.selected < 0 ? before : before.mid(0, c.selected);
        switch (c.op) {
        // A refused Add gives no candidate list, a refused Split returns 0 instead of a new claim
        // number, and a refused Remove returns false.
        case Op::Add: EXPECT_FALSE(edit.addCandidates().has_value()); break;
        case Op::Split: EXPECT_EQ(edit.split(selected), 0); break;
        case Op::Remove: EXPECT_FALSE(edit.remove(selected)); break;
        }
        // verify fails if a scripted box was not shown, so each refusal must come through its own
        // message.
        boxes.verify();
        EXPECT_EQ(entriesOf(claim), before);
        EXPECT_EQ(count(QStringLiteral("KVCLA")), claims);
        EXPECT_TRUE(queued().isEmpty());
        EXPECT_EQ(claimRow(claim).flag(QStringLiteral("Primary Sent")), sent);
    }
    // Checked once after all cases, covering every claim the loop created.
    EXPECT_EQ(claimBreaches(), QStringList());
}

// The candidates are the chart's and case's unbilled charges the primary carrier is responsible
// for; of those chosen, only the ones with the claim's four diagnosis codes join (code 5 does not
// matter). A sent claim is queued again for the claims-manager service with its new amount.
TEST_P(ClaimEditTest, AddTakesCandidatesWithTheClaimsDiagnoses)
{
    // Marked sent so that opening the candidate list asks SentQuestion and the claim is queued
    // again after the add.
    const std::int64_t claim = makeClaim(1, {{"Primary Sent", true}});
    // This claim's charge is already on a claim, so it must not be offered; its count staying at 1
    // shows the add did not touch it.
    const std::int64_t other = makeClaim(1);
    const std::int64_t otherCase = addCase(chart);
    // Differs only in diagnosis code 5, so it is offered and does join the claim.
    const std::int64_t fifthDiffers =
        addCharge(chart, caseNumber, 5.0, {{"Diagnosis Code 1", "J01"}, {"Diagnosis Code 2", "J02"}, {"Diagnosis_Code5", "Z99"}});
    // Differs in diagnosis 2 (J03 against J02); it is offered but refused at add time.
    const std::int64_t secondDiffers = addCharge(chart, caseNumber, 7.0, {{"Diagnosis Code 1", "J01"}, {"Diagnosis Code 2", "J03"}});
    // A charge from the chart's other case, which must not be offered.
    addCharge(chart, otherCase, 1.0, {{"Diagnosis Code 1", "J01"}, {"Diagnosis Code 2", "J02"}});
    // Same chart, case and diagnoses, but transaction type H keeps it off the candidate list.
    addCharge(chart, caseNumber, 2.0, {{"Transaction Type", "H"}, {"Diagnosis Code 1", "J01"}, {"Diagnosis Code 2", "J02"}});
    // Without primary-carrier responsibility the charge is not a candidate.
    addCharge(chart, caseNumber, 3.0, {{"Insurance 1 Responsible", false}, {"Diagnosis Code 1", "J01"}, {"Diagnosis Code 2", "J02"}});

    ClaimEdit edit = open(claim);
    boxes.expectAsk(ClaimEdit::SentQuestion, MessageBoxes::Yes);
    const auto candidates = edit.addCandidates();
    ASSERT_TRUE(candidates.has_value());
    QList<std::int64_t> listed;
    for (const RowData& r : *candidates)
        listed << r.integer(QStringLiteral("Entry Number"));
    // Only the two candidates survive the filters, in creation order.
    EXPECT_EQ(listed, (QList<std::int64_t>{fifthDiffers, secondDiffers}));

    boxes.expectError(ClaimEdit::AddNoneSelected);
    // An empty choice is refused with an error before any question is asked.
    EXPECT_FALSE(edit.confirmAdd({}));
    // The question carries the number of chosen transactions, here 2.
    boxes.expectAsk(ClaimEdit::addQuestion(2), MessageBoxes::Yes);
    EXPECT_TRUE(edit.confirmAdd(listed));
    boxes.expectError(ClaimEdit::DiagnosisMismatch);
    // add returns how many joined; secondDiffers raises one DiagnosisMismatch error and stays
    // unbilled.
    EXPECT_EQ(edit.add(listed), 1);
    boxes.verify();

    EXPECT_EQ(entriesOf(claim).size(), 2);
    EXPECT_TRUE(entriesOf(claim).contains(fifthDiffers));
    EXPECT_EQ(transaction(secondDiffers).integer(QStringLiteral("Claim Number")), 0);
    EXPECT_EQ(entriesOf(other).size(), 1);
    const RowData after = claimRow(claim);
    // The original 10.00 charge plus fifthDiffers' 5.00 gives 15.00.
    EXPECT_EQ(after.money(QStringLiteral("Amount")), Currency::fromUnits(15));
    // Because the claim was sent, the change clears Primary Sent and puts the primary back at
    // status "1".
    EXPECT_FALSE(after.flag(QStringLiteral("Primary Sent")));
    EXPECT_EQ(after.text(QStringLiteral("Claim Status 1")), QStringLiteral("1"));
    const QList<RowData> q = queued();
    ASSERT_EQ(q.size(), 1);
    // One queue row, for the primary position only, since only Primary Sent was set.
    EXPECT_EQ(q[0].integer(QStringLiteral("Payer_Type")), 1);
    EXPECT_EQ(q[0].integer(QStringLiteral("Claim_Status")), 9);
    EXPECT_EQ(q[0].money(QStringLiteral("Amount")), Currency::fromUnits(15));
    EXPECT_EQ(claimBreaches(), QStringList());
}

// Split makes its claim and moves its transactions in one unit: a transaction another window holds
// fails the whole split, nothing is left behind; once free, the new claim keeps the batches and
// billing dates, starts Ready to send, and takes the current transaction's diagnoses.
TEST_P(ClaimEditTest, SplitIsOneUnit)
{
    // Every column the new claim should copy (batches, billing dates, submission count, comment)
    // is set to a value distinct from the defaults.
    const std::int64_t claim =
        makeClaim(3, {{"Batch Number 1", 4}, {"Batch Number 2", 5}, {"Primary Billing Date", QDate(2026, 3, 6)},
                      {"Secondary Billing Date", QDate(2026, 3, 7)}, {"Primary Submission Count", 1},
                      {"Secondary Submission Cnt", 2}, {"Claim Status 1", "2"}, {"Claim Status 2", "2"}, {"Primary Sent", true},
                      {"Comment", "call back"}});
    const QList<std::int64_t> entries = entriesOf(claim);
    // The last two transactions move: 20.00 + 30.00 = 50.00 goes to the new claim and 10.00 stays
    // behind.
    const QList<std::int64_t> moving = entries.mid(1);
    // Only the third transaction gets a fifth diagnosis; it is passed as the current transaction,
    // so R51 must reach the new claim.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Diagnosis_Code5] = ? WHERE [Entry Number] = ?"), {QStringLiteral("R51"), entries[2]});

    // The table is opened by entry number only to find the record number of entries[2], which the
    // lock call needs.
    TcpTable trn(db());
    trn.setTableName(QStringLiteral("KVTRN"));
    trn.setIndexName(QStringLiteral("IDXENTRYNUMBER"));
    trn.setExactMatch(true);
    trn.open();
    ASSERT_TRUE(trn.findKey({entries[2]}));
    // The holder's name is the text that appears in the "in use by another window" error below.
    LockOwner holder{QStringLiteral("Transaction Entry")};
    ASSERT_EQ(RecordLocks::acquire(db(), QStringLiteral("KVTRN"), trn.recNo(), &holder), LockResult::Acquired);

    ClaimEdit edit = open(claim);
    // Both questions are answered Yes, so the failure comes from the lock alone, after the user
    // has confirmed.
    boxes.expectAsk(ClaimEdit::SentQuestion, MessageBoxes::Yes)
        .expectAsk(ClaimEdit::splitQuestion(2), MessageBoxes::Yes)
        .expectError(QStringLiteral("The record is in use by another window of this workstation (Transaction Entry)."));
    // The failed split returns 0, and the next checks show no claim, move, queue row or flag
    // change was left behind.
    EXPECT_EQ(edit.split(moving, entries[2]), 0);
    boxes.verify();
    EXPECT_EQ(count(QStringLiteral("KVCLA")), 1);
    EXPECT_EQ(entriesOf(claim), entries);
    EXPECT_TRUE(queued().isEmpty());
    EXPECT_TRUE(claimRow(claim).flag(QStringLiteral("Primary Sent")));

    // The release must use the same record number and holder that acquired the lock.
    RecordLocks::release(db(), QStringLiteral("KVTRN"), trn.recNo(), &holder);
    // The second attempt asks both questions again; the earlier answers are not remembered.
    boxes.expectAsk(ClaimEdit::SentQuestion, MessageBoxes::Yes).expectAsk(ClaimEdit::splitQuestion(2), MessageBoxes::Yes);
    const std::int64_t fresh = edit.split(moving, entries[2]);
    boxes.verify();
    // The new claim's number is greater than the original's.
    ASSERT_GT(fresh, claim);
    EXPECT_EQ(entriesOf(fresh), moving);
    EXPECT_EQ(entriesOf(claim), entries.mid(0, 1));

    const RowData n = claimRow(fresh);
    EXPECT_EQ(n.integer(QStringLiteral("Batch Number 1")), 4);
    EXPECT_EQ(n.integer(QStringLiteral("Batch Number 2")), 5);
    EXPECT_EQ(n.date(QStringLiteral("Primary Billing Date")), QDate(2026, 3, 6));
    EXPECT_EQ(n.date(QStringLiteral("Secondary Billing Date")), QDate(2026, 3, 7));
    EXPECT_EQ(n.integer(QStringLiteral("Secondary Submission Cnt")), 2);
    // The new claim reads "116": positions 1 and 2 at "1", position 3 at "6", even though the
    // source claim had both positions at "2".
    EXPECT_EQ(n.text(QStringLiteral("Claim Status 1")) + n.text(QStringLiteral("Claim Status 2")) + n.text(QStringLiteral("Claim Status 3")),
              QStringLiteral("116"));
    EXPECT_EQ(n.text(QStringLiteral("Diagnosis_Code5")), QStringLiteral("R51"));
    EXPECT_EQ(n.text(QStringLiteral("Comment")), QStringLiteral("call back"));
    // Date Created is the clock's today rather than the source claim's date, and User Code is the
    // session's.
    EXPECT_EQ(n.date(QStringLiteral("Date Created")), clock.today());
    EXPECT_EQ(n.text(QStringLiteral("User Code")), QStringLiteral("ANN"));
    EXPECT_FALSE(n.flag(QStringLiteral("Primary Sent")));
    // 20.00 + 30.00 = 50.00, the total of the moved charges.
    EXPECT_EQ(n.money(QStringLiteral("Amount")), Currency::fromUnits(50));

    // The sent primary of the split claim goes back to Ready to send and is queued once.
    const RowData old = claimRow(claim);
    // Only the first 10.00 charge remains on the original claim.
    EXPECT_EQ(old.money(QStringLiteral("Amount")), Currency::fromUnits(10));
    EXPECT_FALSE(old.flag(QStringLiteral("Primary Sent")));
    EXPECT_EQ(old.text(QStringLiteral("Claim Status 1")), QStringLiteral("1"));
    // The edit's own buffer shows the reset status too, not just the stored row.
    EXPECT_EQ(edit.payer(1).status, QStringLiteral("1"));
    const QList<RowData> q = queued();
    ASSERT_EQ(q.size(), 1);
    // The queued row belongs to the original claim, not the new one, and carries its reduced
    // amount.
    EXPECT_EQ(q[0].integer(QStringLiteral("Claim_Number")), claim);
    EXPECT_EQ(q[0].money(QStringLiteral("Amount")), Currency::fromUnits(10));
    EXPECT_EQ(claimBreaches(), QStringList());
}

// Remove releases exactly the chosen transactions; the sent positions are told only after Yes to
// sending the changes.
TEST_P(ClaimEditTest, RemoveReleasesAndQueuesSentPositions)
{
    // Both positions are sent, so both must be queued after the removal; the secondary starts at
    // "2" to show its reset to "1".
    const std::int64_t claim = makeClaim(3, {{"Primary Sent", true}, {"Secondary Sent", true}, {"Claim Status 2", "2"}});
    const QList<std::int64_t> entries = entriesOf(claim);
    ClaimEdit edit = open(claim);
    // The remove question counts 2 even though three numbers are passed: 999999 is not on the
    // claim and is ignored.
    boxes.expectAsk(ClaimEdit::SentQuestion, MessageBoxes::Yes)
        .expectAsk(ClaimEdit::removeQuestion(2), MessageBoxes::Yes)
        .expectAsk(ClaimEdit::SendChangesQuestion, MessageBoxes::Yes);
    EXPECT_TRUE(edit.remove({entries[0], entries[2], 999999}));
    boxes.verify();
    // Of 10, 20 and 30, only the 20.00 transaction stays on the claim.
    EXPECT_EQ(entriesOf(claim), entries.mid(1, 1));
    // A removed transaction's Claim Number is cleared to 0.
    EXPECT_EQ(transaction(entries[0]).integer(QStringLiteral("Claim Number")), 0);
    const RowData after = claimRow(claim);
    EXPECT_EQ(after.money(QStringLiteral("Amount")), Currency::fromUnits(20));
    EXPECT_EQ(after.text(QStringLiteral("Claim Status 2")), QStringLiteral("1"));
    EXPECT_FALSE(after.flag(QStringLiteral("Secondary Sent")));
    const QList<RowData> q = queued();
    // One queue row per sent position; ordered by Payer_Type, the second row is the secondary's.
    ASSERT_EQ(q.size(), 2);
    EXPECT_EQ(q[1].integer(QStringLiteral("Payer_Type")), 2);
    EXPECT_EQ(q[1].money(QStringLiteral("Amount")), Currency::fromUnits(20));
    EXPECT_EQ(claimBreaches(), QStringList());
}

// Save writes the buffer with the user's code; an inactive carrier is refused; only a position
// still at a clicked Challenge makes a collection item; closing recomputes the amount, on the
// estimate tables too; a claim not on file is named.
TEST_P(ClaimEditTest, SaveChallengeInactiveCarrierAndClose)
{
    const std::int64_t claim = makeClaim(2);
    // The stored amount is set wrong on purpose (1.00) so the check after close proves close
    // recomputes it to 30.00.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVCLA SET [Amount] = ? WHERE [Claim Number] = ?"), {Currency::fromUnits(1), claim});
    ClaimEdit edit = open(claim);
    EXPECT_EQ(edit.caption(), QStringLiteral("Claim: %1").arg(claim));
    EXPECT_EQ(edit.patientName(), QStringLiteral("Smith, John"));

    boxes.expectError(ClaimEdit::InactiveCarrier);
    // Naming the inactive carrier is refused with an error, and position 3's carrier stays empty
    // in the buffer.
    EXPECT_FALSE(edit.setCarrier(3, QStringLiteral("old")));
    boxes.verify();
    EXPECT_EQ(edit.payer(3).carrier, QString());
    EXPECT_TRUE(edit.setCarrier(3, QStringLiteral("SEC")));
    EXPECT_FALSE(edit.setStatus(2, QStringLiteral("7")));   // Pending is the primary's only
    // The primary ends at "4"; position 2 passes through "4" but ends at "2", so only the primary
    // produces a collection item.
    EXPECT_TRUE(edit.setStatus(1, QStringLiteral("4")));
    EXPECT_TRUE(edit.setStatus(2, QStringLiteral("4")));
    EXPECT_TRUE(edit.setStatus(2, QStringLiteral("2")));
    EXPECT_TRUE(edit.setStatus(3, QStringLiteral("1")));
    edit.setMethod(1, QStringLiteral("E"));
    edit.setBillingDate(2, QDate(2026, 4, 1));
    // Only the first character of the frequency type is kept: "78" is saved as "7".
    edit.setFrequencyType(QStringLiteral("78"));
    edit.setComment(QStringLiteral("resubmit"));
    ASSERT_TRUE(edit.save());
    // close recomputes the amount from the charges, 10.00 + 20.00 = 30.00, replacing the 1.00
    // written above.
    edit.close();

    const RowData r = claimRow(claim);
    EXPECT_EQ(r.text(QStringLiteral("Insurance Carrier 3")), QStringLiteral("SEC"));
    EXPECT_EQ(r.text(QStringLiteral("Claim Status 1")) + r.text(QStringLiteral("Claim Status 2")) + r.text(QStringLiteral("Claim Status 3")),
              QStringLiteral("421"));
    EXPECT_EQ(r.text(QStringLiteral("Primary Billing Method")), QStringLiteral("E"));
    EXPECT_EQ(r.date(QStringLiteral("Secondary Billing Date")), QDate(2026, 4, 1));
    EXPECT_EQ(r.text(QStringLiteral("Frequency_Type")), QStringLiteral("7"));
    EXPECT_EQ(r.value(QStringLiteral("Comment")).toString(), QStringLiteral("resubmit"));
    EXPECT_EQ(r.text(QStringLiteral("User Code")), QStringLiteral("ANN"));
    EXPECT_EQ(r.money(QStringLiteral("Amount")), Currency::fromUnits(30));
    const QList<RowData> items = RowQueries::selectRows(db(), QStringLiteral("SELECT * FROM KVWRK"));
    // A single KVWRK item exists, for the primary's carrier MED.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].integer(QStringLiteral("Claim")), claim);
    EXPECT_EQ(items[0].text(QStringLiteral("Carrier")), QStringLiteral("MED"));

    // Opening a claim number not on file shows this error and returns no edit.
    boxes.expectError(QStringLiteral("Claim key 999 not found"));
    EXPECT_FALSE(ClaimEdit::open(*session, ClaimCreation::Mode::Claims, 999).has_value());
    boxes.verify();

    // The estimate claim starts at 1.00 with one 12.50 transaction on KVTRNE, so closing it must
    // set KVCLAE's amount to 1250 cents.
    const std::int64_t estimate = insert(QStringLiteral("KVCLAE"), row({{"Chart Number", chart}, {"Case Number", caseNumber},
                                                                        {"Claim Status 1", "1"}, {"Amount", 1.0}}));
    insert(QStringLiteral("KVTRNE"), row({{"Chart Number", chart}, {"Case Number", caseNumber}, {"Claim Number", estimate},
                                          {"Transaction Type", "A"}, {"Amount", 12.5}, {"Date From", QDate(2026, 2, 1)}}));
    auto e = ClaimEdit::open(*session, ClaimCreation::Mode::Estimates, estimate);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->caption(), QStringLiteral("Estimate Claim: %1").arg(estimate));
    e->close();
    EXPECT_EQ(claimRow(estimate, QStringLiteral("KVCLAE")).money(QStringLiteral("Amount")), Currency::fromCents(1250));
}

} // namespace

// The TEST_P cases above run only for the parameter sets this macro instantiates.
TM_ENGINE_TEST_SUITE(ClaimEditTest);
