/*
 * Drives the transaction-entry window against a real database through the EntryTest fixture, as
 * TEST_P tests instantiated by TM_ENGINE_TEST_SUITE at the end. Each test seeds patients, cases,
 * codes and transactions with fixture helpers, then opens a chart with openChart or makeEntry. It
 * works the entry's charge, payment and application grids with calls such as newCharge,
 * setChargeValue, post, startApply and save, and checks both the rows in memory and the stored
 * tables. Before each step that should show a message box, boxes is told which box to expect and,
 * for questions, which answer to give; verify checks the queued boxes. Record locking is tested
 * between windows of one process and against a child process started from TM_ENTRYHOLDER.
 */
#include "EntryFixture.h"
#include "MultiLink.h"
#include "PayCharges.h"
#include "RecordLock.h"
#include "TcpQuery.h"
#include "TcpTable.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using Grid = TransactionEntry::Grid;
using ChartResult = TransactionEntry::ChartResult;

// Builds a Currency from a literal such as "-25", so expected amounts read as they are typed;
// every text passed in this file is a plain decimal number.
Currency money(const char* text) { return Currency::parse(QString::fromLatin1(text)).value(); }

// Parameterised fixture that adds one helper for tests that must change a case the base fixture
// has already created.
class TransactionEntryTest : public EntryTest
{
protected:
    // Finds the case by number through IDXCASENUMBER, edits that record in place and posts the
    // given columns. ASSERT_TRUE returns only from this helper, so a missing case records a
    // failure but the calling test goes on.
    void updateCase(std::int64_t number, Columns columns)
    {
        TcpTable t(db());
        t.setTableName(QStringLiteral("KVCAS"));
        t.setIndexName(QStringLiteral("IDXCASENUMBER"));
        t.open();
        ASSERT_TRUE(t.findKey({number}));
        t.edit();
        for (const auto& [name, value] : columns)
            t.setValue(QString::fromUtf8(name), value);
        t.post();
    }
};

TEST_P(TransactionEntryTest, AChartIsLockedWhileOpenAndOpensOnTheDefaultCase)
{
    // The fixture's own case plus this one give the chart two cases, which the loop checks on
    // every pass.
    const std::int64_t second = addCase(chart, {{"Description", "Second"}});
    const struct {
        Value option;
        std::int64_t expected;
    } defaults[] = {{Value(), second}, {Value(0), second}, {Value(1), caseNumber}};
    for (const auto& d : defaults) {
        setOption("Case Default", d.option);
        // The chart number is typed in lower case, yet it resolves to the fixture's chart. Each
        // entry goes out of scope at the end of its pass, so the next pass can open the chart
        // again.
        auto e = openChart(QStringLiteral("smijo000"));
        EXPECT_EQ(e->chart(), chart);
        EXPECT_EQ(e->cases().size(), 2);
        EXPECT_EQ(e->caseNumber(), d.expected);
    }

    // first holds the chart's lock for the rest of the test, so another editable window is refused
    // until it closes the chart.
    auto first = openChart();
    auto other = makeEntry();
    // The expected box is queued before the call that shows it. Inside one process the refusal
    // names another window, not another user.
    boxes.expectError(QStringLiteral("The record is in use by another window of this workstation (Transaction Entry)."));
    EXPECT_EQ(other->chooseChart(chart), ChartResult::Locked);
    EXPECT_FALSE(other->hasChart());
    auto viewer = makeEntry(true);   // viewing takes no lock
    EXPECT_EQ(viewer->chooseChart(chart), ChartResult::Opened);

    // closeChart succeeds with nothing pending and releases the lock, so other can now open the
    // chart.
    EXPECT_TRUE(first->closeChart());
    EXPECT_EQ(other->chooseChart(chart), ChartResult::Opened);
    EXPECT_EQ(other->chooseChart(QStringLiteral("NOBODY00")), ChartResult::NotFound);
    EXPECT_FALSE(other->hasChart());   // leaving released the patient: another window may open it
    EXPECT_EQ(first->chooseChart(chart), ChartResult::Opened);
}

// An Inactive flag on the patient stops chooseChart with a warning that names the chart, and no
// chart is left open.
TEST_P(TransactionEntryTest, AnInactivePatientIsRefused)
{
    addPatient(QStringLiteral("OLDPA000"), QStringLiteral("Old"), QStringLiteral("Pat"), {{"Inactive", true}});
    auto e = makeEntry();
    boxes.expectWarning(QStringLiteral("The patient OLDPA000 is inactive.  Please select another patient."));
    EXPECT_EQ(e->chooseChart(QStringLiteral("OLDPA000")), ChartResult::Inactive);
    EXPECT_FALSE(e->hasChart());
}

// Builds a case that trips every part of the case alert so the order of the parts can be checked
// in one warning.
TEST_P(TransactionEntryTest, TheCaseAlertListsItsPartsInOrderThenTheNotes)
{
    addCarrier(QStringLiteral("OLD2"), {{"Inactive", true}});
    addCarrier(QStringLiteral("OLD3"), {{"Inactive", true}});
    // An empty Value for carrier #1 means no primary carrier. Carriers 2 and 3 point at the
    // inactive carriers added above. A visit counter of 4 against 5 authorized gives the
    // last-visit line.
    const std::int64_t alerted = addCase(chart, {{"Case Closed", true},
                                                {"Insurance Carrier #1", Value()},
                                                {"Insurance Carrier #2", "OLD2"},
                                                {"Insurance Carrier #3", "OLD3"},
                                                {"Policy #1 End Date", QDate(2026, 11, 30)},
                                                {"Treatment Auth Through", QDate(2026, 12, 1)},
                                                {"Visit Series Counter", 4.0},
                                                {"Authorized No of Visits", 5.0},
                                                {"Global_Coverage_Start_Date", QDate(2026, 11, 1)},
                                                {"Global_Coverage_End_Date", QDate(2027, 1, 5)},
                                                {"Notes", "Allergic to penicillin"}});
    // Each part ends in a blank line (\r\r), including the last one. Parts whose condition does
    // not hold are left out, as the cash case below shows.
    boxes.expectWarning(QStringLiteral("This case has been closed.\r\r"
                                       "This case has no primary insurance carrier.\rIf a carrier is to be assigned to this "
                                       "case,\rdo it before creating transactions for it.\r\r"
                                       "The secondary insurance carrier for this case (OLD2) is inactive.\r\r"
                                       "The tertiary insurance carrier for this case (OLD3) is inactive.\r\r"
                                       "Transactions entered for today's date will be beyond the \rinsurance policy "
                                       "expiration date.\r\r"
                                       "The authorized treatment through date for this case is 12/01/2026\r\r"
                                       "This will be the last visit for this series.\r\r"));
    // The notes come in a separate box after the warning, titled with the case number.
    boxes.expectInform(QStringLiteral("Allergic to penicillin"),
                       QStringLiteral("Allergies/Notes for case ") + QString::number(alerted));
    auto e = openChart();
    EXPECT_EQ(e->caseNumber(), alerted);
    // Worked: counter 4 and 5 authorized give "Visit: 4 of 5". The coverage label shows the end
    // date with no leading zeros.
    EXPECT_EQ(e->visitLabel(), QStringLiteral("Visit: 4 of 5"));
    EXPECT_EQ(e->globalCoverageLabel(), QStringLiteral("Global Coverage Until: 1/5/2027"));
    // Both boxes queued above must have been shown by opening the chart.
    boxes.verify();

    // A cash case without a carrier, open and current, has nothing to say.
    EXPECT_TRUE(e->chooseCase(caseNumber));
    // Choosing a case rebuilds the alert and labels from that case alone, so nothing carries over
    // from the alerted case.
    EXPECT_TRUE(e->caseAlert().isEmpty());
    EXPECT_TRUE(e->globalCoverageLabel().isEmpty());
    // An unknown case number is refused, not created.
    EXPECT_FALSE(e->chooseCase(999999));
}

TEST_P(TransactionEntryTest, NewLinesTakeTheirDefaultsAndTheLastDatesAndDiagnoses)
{
    // With Number_of_Diagnosis at 5, the fifth code takes part too. Its field names are spelled
    // Diagnosis_Code5 and Diagnosis_5, unlike codes 1 to 4.
    setOption("Number_of_Diagnosis", 5);
    addDiagnosis(QStringLiteral("J05"));
    // Case values that every new line must copy: the visit counter and total, the series id, the
    // facility and the per-carrier assignment flag.
    const std::int64_t visits = addCase(chart, {{"Visit Series Counter", 2.0}, {"Authorized No of Visits", 10.0},
                                                {"Visit Series ID", "B"}, {"Facility", "FAC2"},
                                                {"Accept Assignment #2", false}});
    auto e = openChart();
    ASSERT_EQ(e->caseNumber(), visits);

    // newCharge returns the index of the inserted row in charges().
    int r = e->newCharge();
    const RowData& first = e->charges()[r];
    // An unsaved row carries the same number in Entry Number and New Entry Number. Numbers come
    // from one sequence across both grids: two charges take ...001 and ...002, and the payment
    // below takes ...003.
    EXPECT_EQ(first.integer("Entry Number"), 2000000001);
    EXPECT_EQ(first.integer("New Entry Number"), 2000000001);
    EXPECT_EQ(first.text("Chart Number"), chart);
    EXPECT_EQ(first.integer("Case Number"), visits);
    EXPECT_EQ(first.date("Date From"), QDate(2026, 12, 12));
    EXPECT_EQ(first.date("Date To"), QDate(2026, 12, 12));
    EXPECT_EQ(first.number("Units"), 1.0);
    EXPECT_EQ(first.text("Facility"), QStringLiteral("FAC2"));
    EXPECT_EQ(first.text("Attending Provider"), QStringLiteral("DR1"));
    EXPECT_EQ(first.text("Price Indicator"), QStringLiteral("A"));
    EXPECT_EQ(first.text("Document Number"), QStringLiteral("2612120000"));
    EXPECT_EQ(first.text("Documentation Type"), QStringLiteral("T"));
    EXPECT_EQ(first.text("User Code"), QStringLiteral("USER1"));
    EXPECT_EQ(first.date("Date Created"), QDate(2026, 12, 12));
    EXPECT_TRUE(first.flag("Accept Assignment 1"));
    EXPECT_FALSE(first.flag("Accept Assignment 2"));
    EXPECT_EQ(first.number("Visit Number"), 2.0);
    EXPECT_EQ(first.number("Visit Total in Series"), 10.0);
    EXPECT_EQ(first.text("Visit Series ID"), QStringLiteral("B"));
    // Transaction Type stays blank until a procedure code sets it, as the next test shows with
    // type A for 99213.
    EXPECT_TRUE(first.isBlank("Transaction Type"));
    // Guarantor Paid must be an explicit false, not a null value.
    EXPECT_TRUE(first.value("Guarantor Paid").toBool() == false && !first.value("Guarantor Paid").isNull());
    EXPECT_EQ(first.money("Adjustment Amount"), Currency());
    // Did Edit is set on new rows; rows loaded from the database start with it cleared.
    EXPECT_TRUE(first.flag("Did Edit"));
    EXPECT_TRUE(first.isBlank("Diagnosis Code 1"));

    e->setChargeValue(r, "Date From", QDate(2026, 12, 3));
    e->setChargeValue(r, "Date To", QDate(2026, 12, 4));
    for (int n = 1; n <= 4; ++n)
        e->setChargeValue(r, QStringLiteral("Diagnosis Code %1").arg(n), QStringLiteral("J0%1").arg(n));
    // Typed in lower case, the code still finds the J05 description, while the row keeps the text
    // exactly as typed ("j05" on the next line).
    e->setChargeValue(r, "Diagnosis_Code5", QStringLiteral("j05"));
    EXPECT_EQ(e->charges()[r].text("Diagnosis_5_Description"), QStringLiteral("Diagnosis J05"));
    // Posting commits the row; the next new charge copies its dates, diagnosis codes, descriptions
    // and flags.
    e->post();

    r = e->newCharge();
    const RowData& next = e->charges()[r];
    EXPECT_EQ(next.integer("Entry Number"), 2000000002);
    EXPECT_EQ(next.date("Date From"), QDate(2026, 12, 3));
    EXPECT_EQ(next.date("Date To"), QDate(2026, 12, 4));
    EXPECT_EQ(next.text("Diagnosis Code 4"), QStringLiteral("J04"));
    EXPECT_EQ(next.text("Diagnosis 4 Description"), QStringLiteral("Diagnosis J04"));
    EXPECT_TRUE(next.flag("Diagnosis 4"));
    EXPECT_EQ(next.text("Diagnosis_Code5"), QStringLiteral("j05"));
    EXPECT_TRUE(next.flag("Diagnosis_5"));

    // A payment also takes the last posted charge's Date From and the case facility, but it starts
    // with an empty Amount.
    const int p = e->newPayment();
    const RowData& pay = e->payments()[p];
    EXPECT_EQ(pay.integer("Entry Number"), 2000000003);
    EXPECT_EQ(pay.date("Date From"), QDate(2026, 12, 3));
    EXPECT_EQ(pay.money("Unapplied Amount"), Currency());
    EXPECT_EQ(pay.text("Facility"), QStringLiteral("FAC2"));
    EXPECT_TRUE(pay.value("Amount").isNull());   // priced from the code when one is entered

    e->cancel();   // the inserted payment goes
    EXPECT_TRUE(e->payments().isEmpty());
}

// With Multiply Units Times Amt. on, Amount is Unit Amount times Units. Worked: 99213 prices at
// 100; 3 units give 300; a unit amount of 40 gives 120.
TEST_P(TransactionEntryTest, CodesAmountsAndSignsGoThroughThePostingRules)
{
    setOption("Multiply Units Times Amt.", true);
    auto e = openChart();
    const int r = e->newCharge();
    e->setChargeValue(r, "Procedure Code", QStringLiteral("99213"));
    EXPECT_EQ(e->charges()[r].text("Transaction Type"), QStringLiteral("A"));
    EXPECT_EQ(e->charges()[r].money("Amount"), money("100"));
    e->setChargeValue(r, "Units", 3.0);
    EXPECT_EQ(e->charges()[r].money("Amount"), money("300"));
    e->setChargeValue(r, "Unit Amount", money("40"));
    EXPECT_EQ(e->charges()[r].money("Amount"), money("120"));
    EXPECT_EQ(e->charges()[r].money("Unit Amount"), money("40"));
    // Fractional units as typed: fee x units and the unit amount each round once, from the exact
    // value (15.03 x 0.333 = 5.00499 used to come out 5.01; 5.00 / 0.333 = 15.015...).
    e->setChargeValue(r, "Units", QStringLiteral("0.333"));
    e->setChargeValue(r, "Unit Amount", money("15.03"));
    EXPECT_EQ(e->charges()[r].money("Amount"), money("5.00"));
    EXPECT_EQ(e->charges()[r].money("Unit Amount"), money("15.02"));
    EXPECT_EQ(e->charges()[r].number("Units"), 0.333);
    // Back to whole units before posting, so the posted charge is a plain 3 x 40.
    e->setChargeValue(r, "Units", 3.0);
    e->setChargeValue(r, "Unit Amount", money("40"));
    // Modifiers are split on whitespace into Modifier 1 and Modifier 2, and the combined text is
    // stored again with single spaces.
    e->setChargeValue(r, "Modifiers", QStringLiteral(" 25  59 "));
    EXPECT_EQ(e->charges()[r].text("Modifier 1"), QStringLiteral("25"));
    EXPECT_EQ(e->charges()[r].text("Modifier 2"), QStringLiteral("59"));
    EXPECT_EQ(e->charges()[r].text("Modifiers"), QStringLiteral("25 59"));
    e->post();

    // Each row gives a payment code, the amount typed, the amount stored after posting and the
    // expected Who Paid. Worked: INS 25 becomes -25 paid by carrier 1, CASH -30 stays -30 paid by
    // G, TB -25 flips to 25, DED 50 stores 0, and ADJ 10 becomes -10.
    const struct {
        const char* code;
        double typed;
        const char* amount;
        const char* who;
    } lines[] = {
        {"INS", 25, "-25", "1"}, {"CASH", -30, "-30", "G"}, {"TB", -25, "25", ""}, {"DED", 50, "0", ""}, {"ADJ", 10, "-10", ""},
    };
    for (const auto& l : lines) {
        const int p = e->newPayment();
        e->setPaymentValue(p, "Procedure Code", QString::fromLatin1(l.code));
        e->setPaymentValue(p, "Amount", l.typed);
        e->post();
        const RowData& row = e->payments()[p];
        EXPECT_EQ(row.money("Amount"), money(l.amount)) << l.code;
        // Right after posting, nothing is applied yet, so the unapplied amount equals the amount.
        EXPECT_EQ(row.money("Unapplied Amount"), money(l.amount)) << l.code;
        EXPECT_EQ(row.text("Who Paid"), QString::fromLatin1(l.who)) << l.code;
    }
    // A later change moves the unapplied amount by the difference.
    e->setPaymentValue(0, "Amount", 40.0);
    // Worked: row 0 is INS at -25 with -25 unapplied; typing 40 stores -40, and the difference of
    // -15 takes the unapplied amount to -40.
    EXPECT_EQ(e->payments()[0].money("Amount"), money("-40"));
    EXPECT_EQ(e->payments()[0].money("Unapplied Amount"), money("-40"));
}

TEST_P(TransactionEntryTest, PostingARowCorrectsItsDatesRunsResponsibilityTaxAndTheCopayMessageOnce)
{
    // Tax is added on its own line under code TAX when a taxable charge is posted.
    setOption("Auto Calculate Tax", true);
    setOption("Default Tax Code", QStringLiteral("TAX"));
    // A copay and a secondary carrier on the fixture's case drive the copay message and the
    // carrier-2 responsibility below.
    updateCase(caseNumber, {{"Copayment Amount", 15.0}, {"Insurance Carrier #2", "SEC"}});
    addCode(QStringLiteral("NOSEC"), {{"Amount A", 80.0}, {"Don't Print on Insurance", "SEC"}});
    auto e = openChart();

    int r = e->newCharge();
    e->setChargeValue(r, "Date From", QDate(2026, 12, 5));
    // Date To is set before Date From; posting raises Date To to Date From.
    e->setChargeValue(r, "Date To", QDate(2026, 12, 1));
    e->setChargeValue(r, "Procedure Code", QStringLiteral("SUPPLY"));
    // The copay message belongs to the first charge posted; the second post below must not show it
    // again.
    boxes.expectInform(QStringLiteral("This Case requires a $15.00 copay for each visit."));
    e->post();
    boxes.verify();
    // Posting SUPPLY added the automatic tax line as a second charge.
    ASSERT_EQ(e->charges().size(), 2);
    const RowData& supply = e->charges()[0];
    EXPECT_EQ(supply.date("Date To"), QDate(2026, 12, 5));
    EXPECT_TRUE(supply.flag("Insurance 1 Responsible"));
    EXPECT_TRUE(supply.flag("Insurance 2 Responsible"));
    EXPECT_FALSE(supply.flag("Insurance 3 Responsible"));
    EXPECT_TRUE(supply.flag("Insurance 3 Paid"));
    // The tax line is type G and is priced at 1.00 for the one supply. It shares the supply's
    // corrected Date From and takes the next entry number.
    const RowData& tax = e->charges()[1];
    EXPECT_EQ(tax.text("Procedure Code"), QStringLiteral("TAX"));
    EXPECT_EQ(tax.text("Transaction Type"), QStringLiteral("G"));
    EXPECT_EQ(tax.money("Amount"), money("1.00"));
    EXPECT_EQ(tax.date("Date From"), QDate(2026, 12, 5));
    EXPECT_EQ(tax.integer("Entry Number"), 2000000002);

    r = e->newCharge();
    e->setChargeValue(r, "Procedure Code", QStringLiteral("NOSEC"));
    e->post();   // no second copay message
    EXPECT_FALSE(e->charges()[r].flag("Insurance 2 Responsible"));
    EXPECT_TRUE(e->charges()[r].flag("Insurance 2 Paid"));
}

TEST_P(TransactionEntryTest, AnAmountTypedInsideTheGlobalPeriodIsPointedOut)
{
    // The global coverage window is put on the fixture's case. A charge dated inside it counts as
    // follow-up work.
    updateCase(caseNumber, {{"Global_Coverage_Start_Date", QDate(2026, 12, 1)},
                            {"Global_Coverage_End_Date", QDate(2027, 3, 1)}});
    auto e = openChart();
    const int r = e->newCharge();
    e->setChargeValue(r, "Date From", QDate(2026, 12, 5));
    e->setChargeValue(r, "Procedure Code", QStringLiteral("99213"));
    // Inside the window, 99213 prices at zero instead of its usual 100.
    EXPECT_EQ(e->charges()[r].money("Amount"), Currency());   // a follow-up at no charge
    // Typing a zero amount inside the window raises no box.
    e->setChargeValue(r, "Amount", 0.0);
    boxes.expectInform(TransactionEntry::GlobalCoverageMessage, TransactionEntry::GlobalCoverageTitle);
    // A nonzero amount typed inside the window raises the global coverage notice once.
    e->setChargeValue(r, "Amount", 50.0);
    boxes.verify();
    e->setChargeValue(r, "Date From", QDate(2026, 12, 1));   // the start itself is outside
    // No box is queued for this amount, since the row's date is now the window's start.
    e->setChargeValue(r, "Amount", 60.0);
}

TEST_P(TransactionEntryTest, DeletingAChargeGivesItsApplicationsBackToTheirPayments)
{
    auto e = openChart();
    const int c = addChargeLine(*e, QStringLiteral("99213"));
    // CASH typed as 60 is stored as -60. Applying 40 of it leaves -20 unapplied and books -40 as
    // guarantor paid on the charge.
    const int p = addPaymentLine(*e, QStringLiteral("CASH"), 60);
    auto dialog = e->startApply(p);
    ASSERT_TRUE(dialog);
    dialog->setThisPayment(0, money("40"));
    // finishApply writes the dialog's amounts back to the payment, the charge and the application
    // list.
    e->finishApply(p, *dialog);
    EXPECT_EQ(e->payments()[p].money("Unapplied Amount"), money("-20"));
    EXPECT_EQ(e->charges()[c].money("Guarantor Amount Paid"), money("-40"));
    ASSERT_EQ(e->applications().size(), 1);

    boxes.expectAsk(TransactionEntry::DeleteChargeQuestion, MessageBoxes::No);
    // Answering No keeps the charge and its application untouched.
    EXPECT_FALSE(e->deleteCharge(c));
    boxes.expectAsk(TransactionEntry::DeleteChargeQuestion, MessageBoxes::Yes);
    EXPECT_TRUE(e->deleteCharge(c));
    EXPECT_TRUE(e->charges().isEmpty());
    // Deleting the charge returns the 40 it held, so the payment is fully unapplied again: -20 -
    // 40 = -60.
    EXPECT_EQ(e->payments()[p].money("Unapplied Amount"), money("-60"));
    // The application stays in the list, marked deleted, so it can be removed at save time.
    EXPECT_TRUE(e->applications()[0].deleted);
}

TEST_P(TransactionEntryTest, DeletingASavedChargeTakesItsStoredApplicationsAlong)
{
    const std::int64_t charge = addCharge(chart, caseNumber, 100.0, {{"Document Number", "2612120000"}});
    // The payment is -70 with -20 still unapplied, so -50 of it is applied. It sits under another
    // document, so it is not loaded.
    const std::int64_t payment = addPayment(chart, caseNumber, QStringLiteral("I"), -70.0, QStringLiteral("1"),
                                            {{"Unapplied Amount", -20.0}, {"Document Number", "OTHERDOC"}});
    addApplication(payment, charge, -50.0, QStringLiteral("1"));
    auto e = openChart();
    ASSERT_EQ(e->charges().size(), 1);
    EXPECT_TRUE(e->payments().isEmpty());   // another document
    // The charge's stored application is loaded with it, even though its payment is not.
    ASSERT_EQ(e->applications().size(), 1); // the charge's application comes with it

    boxes.expectAsk(TransactionEntry::DeleteChargeQuestion, MessageBoxes::Yes);
    EXPECT_TRUE(e->deleteCharge(0));
    // The delete is only pending in memory until save writes it.
    EXPECT_TRUE(e->hasPendingChanges());
    EXPECT_TRUE(e->save());
    EXPECT_EQ(count("KVPAX"), 0);
    EXPECT_EQ(countWhere("KVTRN", "[Entry Number] = ?", {charge}), 0);
    // Saving removed the KVPAX row and the charge, and gave the stored payment its -50 back: -20 +
    // -50 = -70.
    EXPECT_EQ(transaction(payment).money("Unapplied Amount"), money("-70"));
}

TEST_P(TransactionEntryTest, DeletingPaymentsAndCommentsAsksTheirOwnQuestion)
{
    auto e = openChart();
    const int c = addChargeLine(*e, QStringLiteral("99213"));
    const int p = addPaymentLine(*e, QStringLiteral("INS"), 30);
    const int n = e->newPayment();
    // NOTE makes this payment-grid row a comment, which has its own delete question.
    e->setPaymentValue(n, "Procedure Code", QStringLiteral("NOTE"));
    e->post();
    auto dialog = e->startApply(p);
    dialog->setThisPayment(0, money("30"));
    e->finishApply(p, *dialog);
    EXPECT_EQ(e->charges()[c].money("Insurance 1 Amount Paid"), money("-30"));

    boxes.expectAsk(TransactionEntry::DeleteCommentQuestion, MessageBoxes::Yes);
    EXPECT_TRUE(e->deletePayment(n));
    // The INS payment asks the payment question; No keeps the payment and its application.
    boxes.expectAsk(TransactionEntry::DeletePaymentQuestion, MessageBoxes::No);
    EXPECT_FALSE(e->deletePayment(p));
    boxes.expectAsk(TransactionEntry::DeletePaymentQuestion, MessageBoxes::Yes);
    EXPECT_TRUE(e->deletePayment(p));
    EXPECT_TRUE(e->payments().isEmpty());
    EXPECT_TRUE(e->applications()[0].deleted);
    // An unsaved payment never reaches the database: its charge is put back at once.
    EXPECT_EQ(e->charges()[c].money("Insurance 1 Amount Paid"), Currency());
    EXPECT_FALSE(e->charges()[c].flag("Insurance 1 Paid"));
}

TEST_P(TransactionEntryTest, ChangingTheTypeOrPayerOfAnAppliedPaymentMovesItsAmounts)
{
    auto e = openChart();
    const int c = addChargeLine(*e, QStringLiteral("99213"));
    const int p = addPaymentLine(*e, QStringLiteral("INS"), 50);
    auto dialog = e->startApply(p);
    dialog->setThisPayment(0, money("50"));
    e->finishApply(p, *dialog);

    // Answering No to a payer change puts Who Paid back and leaves the application's payer as it
    // was.
    boxes.expectAsk(TransactionEntry::PayerChangeQuestion, MessageBoxes::No);
    e->setPaymentValue(p, "Who Paid", QStringLiteral("2"));
    EXPECT_EQ(e->payments()[p].text("Who Paid"), QStringLiteral("1"));
    EXPECT_EQ(e->applications()[0].whoPaid, QStringLiteral("1"));

    boxes.expectAsk(TransactionEntry::PayerChangeQuestion, MessageBoxes::Yes);
    e->setPaymentValue(p, "Who Paid", QStringLiteral("2"));
    // Answering Yes moves the applied -50 from the carrier 1 paid column to the carrier 2 column.
    EXPECT_EQ(e->charges()[c].money("Insurance 1 Amount Paid"), Currency());
    EXPECT_EQ(e->charges()[c].money("Insurance 2 Amount Paid"), money("-50"));
    EXPECT_EQ(e->applications()[0].whoPaid, QStringLiteral("2"));

    boxes.expectAsk(TransactionEntry::PayerChangeQuestion, MessageBoxes::Yes);
    e->setPaymentValue(p, "Procedure Code", QStringLiteral("ADJ"));   // an adjustment: Adjustment Amount
    // Changing the code to ADJ makes the payment type S. The applied amount moves into Adjustment
    // Amount, and the application loses its payer.
    EXPECT_EQ(e->payments()[p].text("Transaction Type"), QStringLiteral("S"));
    EXPECT_EQ(e->charges()[c].money("Insurance 2 Amount Paid"), Currency());
    EXPECT_EQ(e->charges()[c].money("Adjustment Amount"), money("-50"));
    EXPECT_TRUE(e->applications()[0].whoPaid.isEmpty());
}

TEST_P(TransactionEntryTest, ApplyNeedsAPaymentAndCharges)
{
    auto e = openChart();
    const int n = e->newPayment();
    e->setPaymentValue(n, "Procedure Code", QStringLiteral("NOTE"));
    const int p = addPaymentLine(*e, QStringLiteral("CASH"), 10);
    boxes.expectWarning(TransactionEntry::NoValidPaymentMessage);
    // A comment row and an index past the end of the grid (7) are both refused as having no valid
    // payment.
    EXPECT_FALSE(e->startApply(n));
    boxes.expectWarning(TransactionEntry::NoValidPaymentMessage);
    EXPECT_FALSE(e->startApply(7));
    boxes.expectWarning(TransactionEntry::NoChargesToApplyMessage);
    // A valid payment with no charges to apply to is refused with its own warning.
    EXPECT_FALSE(e->startApply(p));
    addChargeLine(*e, QStringLiteral("99213"));
    auto dialog = e->startApply(p);
    ASSERT_TRUE(dialog);
    // With a charge present, the dialog names the patient both as the one charged and as the one
    // paying.
    EXPECT_EQ(dialog->forText(), QStringLiteral("For: Smith, John"));
    EXPECT_EQ(dialog->payorText(), QStringLiteral("Payment From: Smith, John"));
    // A view-only entry gets no dialog, and no box is queued for it.
    EXPECT_EQ(makeEntry(true)->startApply(p), nullptr);
}

TEST_P(TransactionEntryTest, LeavingAsksAboutUnappliedPaymentsThenAboutSaving)
{
    // PREPAY is a prepayment code, which may be left unapplied without a question when leaving.
    addCode(QStringLiteral("PREPAY"), {{"Type", "M"}, {"PrePayment", true}});
    {
        setOption("Force Payment Application", true);
        auto e = openChart();
        const int p = addPaymentLine(*e, QStringLiteral("CASH"), 60);
        boxes.expectWarning(TransactionEntry::MustApplyMessage);
        // With Force Payment Application on, leaving is refused and focus moves to the unapplied
        // payment row, with the chart still open.
        EXPECT_FALSE(e->closeChart());
        EXPECT_EQ(e->focus().grid, Grid::Payments);
        EXPECT_EQ(e->focus().row, p);
        EXPECT_TRUE(e->hasChart());
        boxes.verify();
        setOption("Force Payment Application", false);
    }
    auto e = openChart();
    const int p = addPaymentLine(*e, QStringLiteral("CASH"), 60);
    boxes.expectAsk(TransactionEntry::ApplyNowQuestion, MessageBoxes::Yes);
    EXPECT_FALSE(e->closeChart());
    // Answering Yes keeps the chart open and names the payment the window should apply next.
    EXPECT_EQ(e->paymentToApply(), p);
    boxes.expectAsk(TransactionEntry::ApplyNowQuestion, MessageBoxes::No);
    boxes.expectAsk(TransactionEntry::NotSavedQuestion, MessageBoxes::No);
    // No to applying and No to saving closes the chart and drops the unsaved payment, so KVTRN
    // stays empty.
    EXPECT_TRUE(e->closeChart());
    EXPECT_EQ(count("KVTRN"), 0);
    boxes.verify();

    // A prepayment may stay unapplied; a deletion is asked about before other edits.
    const std::int64_t saved = addCharge(chart, caseNumber, 100.0, {{"Document Number", "2612120000"}});
    // The previous entry already closed its chart, so the new one can open it before the old one
    // is released.
    e = openChart();
    addPaymentLine(*e, QStringLiteral("PREPAY"), 25);
    boxes.expectAsk(TransactionEntry::DeleteChargeQuestion, MessageBoxes::Yes);
    e->deleteCharge(0);
    // Because a row was deleted, the save question is the deletion one rather than
    // NotSavedQuestion. Yes saves the deletion and the prepayment.
    boxes.expectAsk(TransactionEntry::DeletedSaveQuestion, MessageBoxes::Yes);
    EXPECT_TRUE(e->close());
    EXPECT_EQ(countWhere("KVTRN", "[Entry Number] = ?", {saved}), 0);
    EXPECT_EQ(countWhere("KVTRN", "[Procedure Code] = ?", {QStringLiteral("PREPAY")}), 1);
}

TEST_P(TransactionEntryTest, SuperbillNumbersAreCheckedAndBound)
{
    // With serialized superbills on, document numbers are checked against KVSTR. 1001 is bound to
    // another chart and 1002 to none.
    setOption("Use Serialized Superbills", true);
    insert(QStringLiteral("KVSTR"), row({{"Chart Number", "OTHER000"}, {"Document Number", 1001}}));
    insert(QStringLiteral("KVSTR"), row({{"Document Number", 1002}}));
    auto e = openChart();

    boxes.expectInform(QStringLiteral("This superbill is already assigned to Chart Number: OTHER000"));
    boxes.expectAsk(TransactionEntry::ContinueSuperbillQuestion, MessageBoxes::No);
    // Declining to continue with a superbill bound elsewhere refuses the number and keeps the
    // current document number.
    EXPECT_FALSE(e->setDocumentNumber(QStringLiteral("1001")));
    EXPECT_EQ(e->documentNumber(), QStringLiteral("2612120000"));

    boxes.expectAsk(QStringLiteral("Do you wish to assign superbill number 1002 to chart SMIJO000?"), MessageBoxes::Yes);
    // Accepting the question writes the chart number into the KVSTR row for 1002.
    EXPECT_TRUE(e->setDocumentNumber(QStringLiteral("1002")));
    EXPECT_EQ(countWhere("KVSTR", "[Document Number] = ? AND [Chart Number] = ?", {1002, chart}), 1);

    // 1003 has no KVSTR row. It is accepted, but the first charge entered under it shows the
    // missing-superbill notice.
    EXPECT_TRUE(e->setDocumentNumber(QStringLiteral("1003")));
    boxes.expectInform(TransactionEntry::MissingSuperbillMessage);
    addChargeLine(*e, QStringLiteral("99213"));
    boxes.verify();
    addChargeLine(*e, QStringLiteral("99214"));   // told once
    // New charges take the document number currently set.
    EXPECT_EQ(e->charges()[0].text("Document Number"), QStringLiteral("1003"));
}

TEST_P(TransactionEntryTest, PlainDocumentNumbersUseTheWordDocument)
{
    insert(QStringLiteral("KVSTR"), row({{"Document Number", 1004}}));
    insert(QStringLiteral("KVSTR"), row({{"Chart Number", "OTHER000"}, {"Document Number", 1005}}));
    auto e = openChart();
    // Without serialized superbills the question says "document number", and answering No still
    // keeps the number.
    boxes.expectAsk(QStringLiteral("Do you wish to assign document number 1004 to chart SMIJO000?"), MessageBoxes::No);
    EXPECT_TRUE(e->setDocumentNumber(QStringLiteral("1004")));
    // A number bound to another chart passes with no question, and an unknown number later shows
    // no missing-superbill notice.
    EXPECT_TRUE(e->setDocumentNumber(QStringLiteral("1005")));   // no superbill questions
    EXPECT_TRUE(e->setDocumentNumber(QStringLiteral("1006")));
    addChargeLine(*e, QStringLiteral("99213"));
}

TEST_P(TransactionEntryTest, ShowAllAndTheDocumentChooseTheRowsLoaded)
{
    addCharge(chart, caseNumber, 100.0, {{"Document Number", "2612120000"}, {"Date From", QDate(2026, 12, 12)}});
    addCharge(chart, caseNumber, 40.0, {{"Document Number", "2612010000"}, {"Date From", QDate(2026, 12, 1)}});
    addPayment(chart, caseNumber, QStringLiteral("M"), -10.0, QStringLiteral("G"), {{"Document Number", "2612010000"}});
    // The other case's charge also uses the current document number. It must not load, because
    // rows follow the chosen case as well as the document.
    const std::int64_t otherCase = addCase(chart);
    addCharge(chart, otherCase, 70.0, {{"Document Number", "2612120000"}});
    auto e = openChart();
    ASSERT_TRUE(e->chooseCase(caseNumber));
    ASSERT_EQ(e->charges().size(), 1);
    EXPECT_EQ(e->charges()[0].money("Amount"), money("100"));
    // Loaded rows keep their stored amount in Old Amount and start with Did Edit cleared.
    EXPECT_EQ(e->charges()[0].money("Old Amount"), money("100"));
    EXPECT_FALSE(e->charges()[0].flag("Did Edit"));

    // Show All loads every document of the case. Charges sort by Date From, then Entry Number, so
    // the older 40 charge comes first.
    EXPECT_TRUE(e->setShowAll(true));
    ASSERT_EQ(e->charges().size(), 2);
    EXPECT_EQ(e->charges()[0].money("Amount"), money("40"));   // Date From, Entry Number
    EXPECT_EQ(e->payments().size(), 1);
    EXPECT_EQ(e->sortIndex(Grid::Charges), QStringLiteral("Date From;Entry Number"));
    // The column name is matched without regard to case. Descending adds ":D", and Entry Number
    // stays as the tie-breaker.
    EXPECT_TRUE(e->sortBy(Grid::Charges, QStringLiteral("amount"), true));
    EXPECT_EQ(e->sortIndex(Grid::Charges), QStringLiteral("Amount:D;Entry Number"));
    EXPECT_EQ(e->charges()[0].money("Amount"), money("100"));
    boxes.expectInform(TransactionEntry::CannotSortMessage);
    // Remainder cannot be used as a sort key; the sort is refused with a notice.
    EXPECT_FALSE(e->sortBy(Grid::Charges, QStringLiteral("Remainder"), false));

    EXPECT_TRUE(e->setShowAll(false));
    // Back off Show All, switching the document loads only that document's charge and payment.
    EXPECT_TRUE(e->setDocumentNumber(QStringLiteral("2612010000")));
    ASSERT_EQ(e->charges().size(), 1);
    EXPECT_EQ(e->charges()[0].money("Amount"), money("40"));
    EXPECT_EQ(e->payments().size(), 1);
}

TEST_P(TransactionEntryTest, RowColoursFollowWhatWasPaidAndApplied)
{
    using Colour = TransactionEntry::RowColour;
    // Four charges of 100: nothing paid, 40 paid by carrier 1, 120 paid by the guarantor, and 100
    // adjusted.
    const std::int64_t a = addCharge(chart, caseNumber, 100.0, {{"Document Number", "2612120000"}});
    addCharge(chart, caseNumber, 100.0, {{"Document Number", "2612120000"}, {"Insurance 1 Amount Paid", -40.0}});
    addCharge(chart, caseNumber, 100.0, {{"Document Number", "2612120000"}, {"Guarantor Amount Paid", -120.0}});
    addCharge(chart, caseNumber, 100.0, {{"Document Number", "2612120000"}, {"Adjustment Amount", -100.0}});
    // Four payments of -50 with these unapplied amounts: all, part, past the amount (a positive
    // remainder) and none.
    const double unapplied[] = {-50.0, -20.0, 10.0, 0.0};
    for (double u : unapplied)
        addPayment(chart, caseNumber, QStringLiteral("M"), -50.0, QStringLiteral("G"),
                   {{"Unapplied Amount", u}, {"Document Number", "2612120000"}});
    auto e = openChart();
    ASSERT_EQ(e->charges().size(), 4);
    ASSERT_EQ(e->charges()[0].integer("Entry Number"), a);
    // Worked: 0 paid gives NoPayment, 40 gives PartiallyPaid, 120 on a 100 charge gives
    // OverpaidCharge, and a fully adjusted charge is Normal.
    const Colour charges[] = {Colour::NoPayment, Colour::PartiallyPaid, Colour::OverpaidCharge, Colour::Normal};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(e->colour(Grid::Charges, i), charges[i]) << i;
        // The grid's Remainder column must match what Posting computes for the same row.
        EXPECT_EQ(e->charges()[i].money("Remainder"), Posting::remainder(e->charges()[i])) << i;
    }
    // Worked: -50 unapplied gives UnappliedPayment, -20 PartiallyApplied, +10 OverappliedPayment,
    // and 0 is Normal.
    const Colour payments[] = {Colour::UnappliedPayment, Colour::PartiallyApplied, Colour::OverappliedPayment, Colour::Normal};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(e->colour(Grid::Payments, i), payments[i]) << i;
}

TEST_P(TransactionEntryTest, RecalculateUnappliedTaxAndDrugDetails)
{
    auto e = openChart();
    const int c = addChargeLine(*e, QStringLiteral("SUPPLY"));   // taxable, no automatic tax line
    addChargeLine(*e, QStringLiteral("SUPPLY"));
    addChargeLine(*e, QStringLiteral("SUPPLY"));
    boxes.expectAsk(TransactionEntry::DeleteChargeQuestion, MessageBoxes::Yes);
    // Deleting a taxable line changes the tax due, which shows a notice. Two supplies remain, so
    // the taxable total is 40.
    boxes.expectInform(Posting::TaxAmountChangedMessage);
    e->deleteCharge(2);
    EXPECT_EQ(e->taxableTotal(), money("40"));
    boxes.expectInform(Posting::NoDefaultTaxCodeMessage);
    // With no default tax code, no tax line can be added.
    EXPECT_FALSE(e->addTaxLine(c));
    // The first entry is destroyed before the option changes, and a fresh one opens the chart.
    e.reset();
    setOption("Default Tax Code", QStringLiteral("TAX"));
    e = openChart();
    addChargeLine(*e, QStringLiteral("SUPPLY"));
    addChargeLine(*e, QStringLiteral("SUPPLY"));
    EXPECT_TRUE(e->addTaxLine(0));
    ASSERT_EQ(e->charges().size(), 3);
    // Worked: two supplies, taxable 40, give a tax line of 2.00, the same rate as 1.00 on one
    // supply. Once taxed, the taxable total drops to zero.
    EXPECT_EQ(e->charges()[2].money("Amount"), money("2.00"));
    EXPECT_EQ(e->taxableTotal(), Currency());

    const int p = addPaymentLine(*e, QStringLiteral("CASH"), 50);
    auto dialog = e->startApply(p);
    dialog->setThisPayment(0, money("20"));
    e->finishApply(p, *dialog);
    e->setPaymentValue(p, "Unapplied Amount", money("-99"));
    // recalculateUnapplied rebuilds the value from the amount and its applications, not from the
    // stored field: -50 + 20 = -30.
    e->recalculateUnapplied(p);
    EXPECT_EQ(e->payments()[p].money("Unapplied Amount"), money("-30"));

    TransactionEntry::DrugDetails d{QStringLiteral("00002-1433-80"), money("12.5"), 2, QStringLiteral("ML"), QStringLiteral("RX1")};
    // Drug details are stored on the charge row and read back unchanged.
    EXPECT_TRUE(e->setDrugDetails(0, d));
    EXPECT_EQ(e->drugDetails(0), d);
    d.unitMeasurement = QStringLiteral("KG");
    // KG is not among the four unit choices, so the details are refused.
    EXPECT_FALSE(e->setDrugDetails(0, d));
    EXPECT_EQ(TransactionEntry::drugUnitChoices().size(), 4);
}

TEST_P(TransactionEntryTest, ViewOnlyWindowsChangeNothing)
{
    addCharge(chart, caseNumber, 100.0, {{"Document Number", "2612120000"}});
    auto editor = openChart();
    auto viewer = makeEntry(true);
    ASSERT_EQ(viewer->chooseChart(chart), ChartResult::Opened);
    // A view-only entry makes no rows; -1 stands for no row.
    EXPECT_EQ(viewer->newCharge(), -1);
    EXPECT_EQ(viewer->newPayment(), -1);
    // The edit is ignored silently; the loaded amount of 100 stays.
    viewer->setChargeValue(0, "Amount", 5.0);
    EXPECT_EQ(viewer->charges()[0].money("Amount"), money("100"));
    EXPECT_FALSE(viewer->deleteCharge(0));
    EXPECT_FALSE(viewer->save());
    EXPECT_FALSE(viewer->setDrugDetails(0, {}));
    EXPECT_EQ(viewer->startMultiLink(), nullptr);
    boxes.expectInform(TransactionEntry::viewOnlyMessage(chart));
    // Only view-only windows refuse documentation, with a message naming the chart.
    EXPECT_FALSE(viewer->openDocumentation());
    EXPECT_TRUE(editor->openDocumentation());
    EXPECT_TRUE(viewer->close());
}

TEST_P(TransactionEntryTest, AnotherProcessIsRefusedUntilTheFirstClosesTheChartOrDies)
{
    // Starts the holder on the chart and waits up to 20 s for it to report "opened". If it does
    // not, the child's stderr is shown with the failure.
    auto startHolder = [&](QProcess& holder) {
        holder.start(QStringLiteral(TM_ENTRYHOLDER), childArguments() << chart);
        EXPECT_TRUE(holder.waitForReadyRead(20000)) << holder.readAllStandardError().toStdString();
        EXPECT_EQ(holder.readLine().trimmed(), QByteArray("opened"));
    };
    // Across processes, the refusal speaks of another user rather than another window.
    const QString lockedMessage = QStringLiteral("The record is locked by another user.");
    auto e = makeEntry();
    {
        QProcess holder;
        startHolder(holder);
        boxes.expectError(lockedMessage);
        EXPECT_EQ(e->chooseChart(chart), ChartResult::Locked);
        // The holder closes its chart when sent "close" and answers "closed", after which this
        // entry can open the chart.
        holder.write("close\n");
        ASSERT_TRUE(holder.waitForReadyRead(20000));
        EXPECT_EQ(holder.readLine().trimmed(), QByteArray("closed"));
        EXPECT_EQ(e->chooseChart(chart), ChartResult::Opened);
        EXPECT_TRUE(e->closeChart());
        // The child is ended and reaped before the QProcess in this scope is destroyed.
        holder.kill();
        holder.waitForFinished(10000);
    }
    QProcess holder;
    startHolder(holder);
    boxes.expectError(lockedMessage);
    EXPECT_EQ(e->chooseChart(chart), ChartResult::Locked);
    holder.kill();   // no chance to unlock
    holder.waitForFinished(10000);
    // The server or the OS frees the lock of a dead process; give it a moment.
    LockOwner probe{QStringLiteral("probe")};
    TcpTable pat(db());
    pat.setTableName(QStringLiteral("KVPAT"));
    pat.open();
    pat.first();
    bool freed = false;
    // Polls up to 100 times, 50 ms apart (about 5 s), for the lock on the first KVPAT record to
    // come free.
    for (int i = 0; i < 100 && !freed; ++i) {
        freed = RecordLocks::acquire(db(), QStringLiteral("KVPAT"), pat.recNo(), &probe) == LockResult::Acquired;
        if (!freed)
            QThread::msleep(50);
    }
    ASSERT_TRUE(freed);
    // The probe must let go at once, or the entry would be refused by the probe itself.
    RecordLocks::release(db(), QStringLiteral("KVPAT"), pat.recNo(), &probe);
    EXPECT_EQ(e->chooseChart(chart), ChartResult::Opened);
}

// The TEST_P tests above run only through this instantiation.
TM_ENGINE_TEST_SUITE(TransactionEntryTest);

} // namespace
