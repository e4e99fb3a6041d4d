/*
 * Exercises TransactionEntry's save path against a database through the EntryTest fixture, with
 * tests declared by TEST_P and instantiated by TM_ENGINE_TEST_SUITE. The EntrySaveTest helpers
 * seed stored charges, payments, deposits, claims and case visit counters directly into the
 * tables. Each test then opens the chart's window, edits grid lines, queues the message boxes it
 * expects on boxes and calls save, updateAll or a delete. Results are read back with RowQueries
 * and TcpQuery to check entry numbers, applications, patient balances, deposits, claims,
 * statements, tasks and visit series. Every expectation on boxes is queued before the call that
 * raises the message.
 */
#include "EntryFixture.h"
#include "PayCharges.h"
#include "RowQueries.h"
#include "TcpQuery.h"
#include "TcpTable.h"
#include "VisitCounter.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using Grid = TransactionEntry::Grid;

// Parses a Latin-1 literal into Currency and takes value() unchecked, so callers pass only literal
// amounts such as "60" or "-60".
Currency money(const char* text) { return Currency::parse(QString::fromLatin1(text)).value(); }

// Adds seeding and lookup helpers on top of EntryTest, all keyed to the fixture's chart and
// caseNumber.
class EntrySaveTest : public EntryTest
{
protected:
    // A saved line of today's document that passes validation.
    std::int64_t storedCharge(double amount, Columns more = {})
    {
        // Defaults give a type "A" line for 99213 dated 12/1/2026 with one unit, provider DR1 and
        // diagnosis J01 pointed. All paid amounts are zero, guarantor and insurance 1 are
        // responsible and unpaid, insurance 2 and 3 are flagged paid, and claim and statement are
        // 0.
        RowData r = row({{"Chart Number", chart},          {"Case Number", caseNumber},
                         {"Transaction Type", "A"},         {"Procedure Code", "99213"},
                         {"Date From", QDate(2026, 12, 1)}, {"Date To", QDate(2026, 12, 1)},
                         {"Document Number", "2612120000"}, {"Amount", amount},
                         {"Units", 1.0},                    {"Attending Provider", "DR1"},
                         {"Diagnosis Code 1", "J01"},       {"Diagnosis 1", true},
                         {"Insurance 1 Amount Paid", 0.0},  {"Insurance 2 Amount Paid", 0.0},
                         {"Insurance 3 Amount Paid", 0.0},  {"Guarantor Amount Paid", 0.0},
                         {"Attorney Amount Paid", 0.0},     {"Adjustment Amount", 0.0},
                         {"Guarantor Responsible", true},   {"Guarantor Paid", false},
                         {"Insurance 1 Responsible", true}, {"Insurance 1 Paid", false},
                         {"Insurance 2 Paid", true},        {"Insurance 3 Paid", true},
                         {"Claim Number", 0},               {"Statement Number", 0}});
        // Overrides are applied after the defaults, so any column can be replaced, for example
        // Claim Number or the dates.
        for (const auto& [name, value] : more)
            r.set(QString::fromUtf8(name), value);
        // The id returned by insert is what the tests later compare against a line's Entry Number
        // and pass to transaction().
        return insert(QStringLiteral("KVTRN"), r);
    }
    std::int64_t storedPayment(const char* code, double amount, Columns more = {})
    {
        // "INS" becomes type "I" paid by "1", and any other code becomes type "M" paid by "G".
        // Unapplied Amount starts equal to Amount, and the date is 12/2/2026.
        RowData r = row({{"Chart Number", chart},          {"Case Number", caseNumber},
                         {"Transaction Type", code == QLatin1String("INS") ? "I" : "M"},
                         {"Procedure Code", code},          {"Date From", QDate(2026, 12, 2)},
                         {"Date To", QDate(2026, 12, 2)},   {"Document Number", "2612120000"},
                         {"Amount", amount},                {"Unapplied Amount", amount},
                         {"Who Paid", code == QLatin1String("INS") ? "1" : "G"},
                         {"Claim Number", 0},               {"Statement Number", 0}});
        // As for charges, a later set wins, so a test can override Transaction Type, Who Paid or
        // Unapplied Amount.
        for (const auto& [name, value] : more)
            r.set(QString::fromUtf8(name), value);
        return insert(QStringLiteral("KVTRN"), r);
    }
    std::int64_t addDeposit(double amount, double unapplied, const char* check = "")
    {
        // Payment amount and unapplied amount are given separately so a test can see how far a
        // save moves the unapplied amount. Check Number defaults to empty.
        return insert(QStringLiteral("KVDEP"), row({{"Deposit Date", QDate(2026, 11, 20)},
                                                    {"Description", "Deposit"},
                                                    {"Payment Amount", amount},
                                                    {"Unapplied Amount", unapplied},
                                                    {"Check Number", check}}));
    }
    // Writes the case's visit counter and authorized visit count through TcpTable: open on
    // IDXCASENUMBER, findKey, edit, set, post.
    void updateVisits(double counter = 1, double authorized = 0)
    {
        TcpTable t(db());
        t.setTableName(QStringLiteral("KVCAS"));
        t.setIndexName(QStringLiteral("IDXCASENUMBER"));
        t.open();
        // ASSERT_TRUE in a void helper returns only from this helper, so the calling test keeps
        // running after the failure is recorded.
        ASSERT_TRUE(t.findKey({caseNumber}));
        t.edit();
        t.setValue(QStringLiteral("Visit Series Counter"), counter);
        t.setValue(QStringLiteral("Authorized No of Visits"), authorized);
        t.post();
    }
    // Inserts a claim holding only chart and case; the tests then watch its Amount change or the
    // row disappear.
    std::int64_t addClaim() { return insert(QStringLiteral("KVCLA"), row({{"Chart Number", chart}, {"Case Number", caseNumber}})); }
    // Yields an empty RowData when no claim row matches, which lets tests check a deleted claim
    // with isEmpty().
    RowData claim(std::int64_t number)
    {
        return RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVCLA WHERE [Claim Number] = ?"), {number})
            .value_or(RowData());
    }
    // Opens the apply dialog for a payment row, sets This Payment per charge row and finishes.
    // Unlike the manual steps in the second test, it never marks a row complete.
    void applyAll(TransactionEntry& e, int payment, std::initializer_list<std::pair<int, const char*>> amounts)
    {
        auto dialog = e.startApply(payment);
        ASSERT_TRUE(dialog);
        for (const auto& [row, amount] : amounts)
            dialog->setThisPayment(row, money(amount));
        e.finishApply(payment, *dialog);
    }
};

// One stored, unedited charge: save shows the nothing-saved inform, returns false and leaves the
// single stored row alone.
TEST_P(EntrySaveTest, SavingWithNoChangeSaysSoAndWritesNothing)
{
    storedCharge(100.0);
    auto e = openChart();
    boxes.expectInform(TransactionEntry::NothingSavedMessage);
    EXPECT_FALSE(e->save());
    EXPECT_EQ(count("KVTRN"), 1);
}

// A charge and a payment typed in the window, then applied, carry temporary entry numbers until
// the save replaces them in both the transaction rows and the application row.
TEST_P(EntrySaveTest, ANewPaymentAppliedToANewChargeEndsWithBothRealNumbers)
{
    auto e = openChart();
    const int c = addChargeLine(*e, QStringLiteral("99213"));
    const int p = addPaymentLine(*e, QStringLiteral("INS"), 60, QDate(2026, 12, 2));
    auto dialog = e->startApply(p);
    dialog->setThisPayment(0, money("60"));
    dialog->setComplete(0, true);
    e->finishApply(p, *dialog);
    // Captured before the save so the stored paid amount can be checked against what the grid
    // showed.
    const Currency shownPaid = e->charges()[c].money("Insurance 1 Amount Paid");
    EXPECT_EQ(e->payments()[p].money("Unapplied Amount"), Currency());

    ASSERT_TRUE(e->save());
    const RowData charge = *RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVTRN WHERE [Transaction Type] = 'A'"));
    const RowData payment = *RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVTRN WHERE [Transaction Type] = 'I'"));
    const auto pax = RowQueries::selectRows(db(), QStringLiteral("SELECT * FROM KVPAX"));
    ASSERT_EQ(pax.size(), 1);
    // The application must point at the real numbers, not the TemporaryBase ones it held before
    // the save.
    EXPECT_EQ(pax[0].integer("Payment Reference"), payment.integer("Entry Number"));
    EXPECT_EQ(pax[0].integer("Charge Reference"), charge.integer("Entry Number"));
    // Any entry number below TemporaryBase is one assigned by the save.
    EXPECT_LT(charge.integer("Entry Number"), EntryNumbers::TemporaryBase);
    // Payments are stored negative: the 60 typed on the line appears as -60 in the application and
    // in Last Payment Amount.
    EXPECT_EQ(pax[0].money("Payment Amount"), money("-60"));
    EXPECT_EQ(pax[0].text("Who Paid"), QStringLiteral("1"));
    EXPECT_EQ(charge.money("Insurance 1 Amount Paid"), shownPaid);
    EXPECT_TRUE(charge.flag("Insurance 1 Paid"));
    EXPECT_EQ(payment.money("Unapplied Amount"), Currency());
    EXPECT_EQ(charge.text("User Code"), QStringLiteral("USER1"));

    const RowData pat = patient(chart);
    EXPECT_EQ(pat.money("Patient Reference Balance"), money("40"));
    EXPECT_EQ(pat.money("Patient_Remainder_Balance"), money("40"));
    EXPECT_EQ(pat.date("Date of Last Payment"), QDate(2026, 12, 2));
    EXPECT_EQ(pat.money("Last Payment Amount"), money("-60"));
    // A remaining balance of 40 leaves the patient due.
    EXPECT_TRUE(e->patientDue());

    // The window reloaded what it saved.
    ASSERT_EQ(e->charges().size(), 1);
    EXPECT_EQ(e->charges()[0].integer("Entry Number"), charge.integer("Entry Number"));
    EXPECT_FALSE(e->charges()[0].flag("Did Edit"));
    EXPECT_FALSE(e->hasPendingChanges());
    ASSERT_EQ(e->applications().size(), 1);
    EXPECT_EQ(e->applications()[0].chargeReference, charge.integer("Entry Number"));
    // After the reload the window offers a fresh empty line at row 1, and temporary numbering
    // restarts at TemporaryBase + 1.
    EXPECT_EQ(e->newCharge(), 1);
    EXPECT_EQ(e->charges()[1].integer("Entry Number"), EntryNumbers::TemporaryBase + 1);   // counter reset
}

// A diagnosis whose description is longer than the transaction keeps: the line saves with what fits
// (the fault trials' entry saves found the save refused with a "too long" box).
TEST_P(EntrySaveTest, ALongDiagnosisDescriptionIsCutToFitAndTheLineSaves)
{
    // The description is 52 characters, so left(40) keeps "Gastro-esophageal reflux disease
    // without".
    const QString description = QStringLiteral("Gastro-esophageal reflux disease without esophagitis");
    addDiagnosis(QStringLiteral("K219"), {{"Description", description}});
    auto e = openChart();
    const int c = addChargeLine(*e, QStringLiteral("99213"));
    e->setChargeValue(c, QStringLiteral("Diagnosis Code 1"), QStringLiteral("K219"));
    e->post();
    ASSERT_TRUE(e->save());
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT [Diagnosis 1 Description] FROM KVTRN")).toString(),
              description.left(40));
}

// Table-driven test: each case edits row 0 of a fresh window and expects exactly one message. The
// save must return false and write nothing, focus must move to the offending grid and row, and the
// charge must keep Did Edit.
TEST_P(EntrySaveTest, EachValidationFailureStopsTheSaveWithItsMessage)
{
    // OLD is approved but inactive, so only the inactive question fires. UNAPP gets no Approved
    // value, which the cases treat as unapproved.
    addCode(QStringLiteral("OLD"), {{"Amount A", 10.0}, {"Inactive", true}, {"Approved", true}});
    addCode(QStringLiteral("UNAPP"), {{"Amount A", 10.0}});
    addProvider(QStringLiteral("DR2"), {{"Inactive", true}});
    addDiagnosis(QStringLiteral("J09"), {{"Inactive", true}});
    addDiagnosis(QStringLiteral("U01"), {{"Approved", false}});
    addDiagnosis(QStringLiteral("U02"), {{"Approved", false}});
    // A superbill row ties document 1001 to another chart, for the serialized-superbill case.
    insert(QStringLiteral("KVSTR"), row({{"Chart Number", "OTHER000"}, {"Document Number", 1001}}));
    // Warn cases expect a warning with no choice. Ask cases are answered No, which must stop the
    // save just as a warning does.
    enum Kind { Warn, Ask };
    using Edit = std::function<void(TransactionEntry&, int)>;
    // The edit builders capture column and value by copy, so each case's closure stands alone
    // after the helper returns.
    auto set = [](const char* column, Value v) -> Edit {
        return [=](TransactionEntry& e, int r) { e.setChargeValue(r, QString::fromLatin1(column), v); };
    };
    auto setPayment = [](const char* column, Value v) -> Edit {
        return [=](TransactionEntry& e, int r) { e.setPaymentValue(r, QString::fromLatin1(column), v); };
    };
    // Starts with two spaces because it is appended straight after each message's first sentence.
    const QString notSaved = QStringLiteral("  Transactions will not be saved until this is corrected.");
    // option names a setting that is switched on only while its case runs.
    const struct Case {
        const char* name;
        Grid grid;
        Edit edit;
        Kind kind;
        QString text;
        QString title;
        const char* option = nullptr;
    } cases[] = {
        {"blank date from", Grid::Charges, set("Date From", Value()), Warn,
         QStringLiteral("Date From cannot be left blank.") + notSaved, QStringLiteral("Date of Service Validation")},
        {"blank date to", Grid::Charges, set("Date To", Value()), Warn, QStringLiteral("Date To cannot be left blank.") + notSaved,
         QStringLiteral("Date of Service Validation")},
        {"payment date by its title", Grid::Payments, setPayment("Date From", Value()), Warn,
         QStringLiteral("Date cannot be left blank.") + notSaved, QStringLiteral("Date of Service Validation")},
        {"blank code", Grid::Charges, set("Procedure Code", QString()), Warn,
         QStringLiteral("Procedure code cannot be left blank.  Transactions will not be saved until this procedure code is corrected."),
         QStringLiteral("Procedure Validation")},
        {"unknown code", Grid::Charges, set("Procedure Code", QStringLiteral("NOPE")), Warn,
         QStringLiteral("Procedure code NOPE is invalid.  Transactions will not be saved until this procedure code is corrected."),
         QStringLiteral("Procedure Validation")},
        {"unknown payment code", Grid::Payments, setPayment("Procedure Code", QStringLiteral("NOPE")), Warn,
         QStringLiteral("Payment code NOPE is invalid.  Transactions will not be saved until this payment code is corrected."),
         QStringLiteral("Payment Validation")},
        {"inactive code", Grid::Charges, set("Procedure Code", QStringLiteral("OLD")), Ask,
         QStringLiteral("Procedure code OLD is inactive.  Do you want to use it anyway?"), QStringLiteral("Procedure Validation")},
        {"blank type", Grid::Charges, set("Transaction Type", QString()), Warn,
         QStringLiteral("Transaction type is blank.  Transactions will not be saved until this is corrected.  Please delete "
                        "and recreate this transaction."),
         QStringLiteral("Transaction Validation")},
        {"unapproved code", Grid::Charges, set("Procedure Code", QStringLiteral("UNAPP")), Ask,
         QStringLiteral("Procedure code UNAPP is not a HIPAA approved code.  Do you want to use it anyway?"),
         QStringLiteral("Procedure Validation"), "Warn on Unapproved"},
        {"blank payer", Grid::Payments, setPayment("Who Paid", QString()), Warn,
         QStringLiteral("Who Paid cannot be left blank.") + notSaved, QStringLiteral("Who Paid Validation")},
        {"blank units", Grid::Charges, set("Units", Value()), Warn, QStringLiteral("Units cannot be left blank.") + notSaved,
         QStringLiteral("Units Validation")},
        {"blank amount", Grid::Charges, set("Amount", Value()), Warn, QStringLiteral("Amount cannot be left blank.") + notSaved,
         QStringLiteral("Amount Validation")},
        {"blank provider", Grid::Charges, set("Attending Provider", QString()), Warn,
         QStringLiteral("Attending Provider cannot be left blank.") + notSaved, QStringLiteral("Attending Provider Validation")},
        {"unknown provider", Grid::Charges, set("Attending Provider", QStringLiteral("DRX")), Warn,
         QStringLiteral("Attending Provider DRX is invalid.") + notSaved, QStringLiteral("Attending Provider Validation")},
        {"inactive provider", Grid::Charges, set("Attending Provider", QStringLiteral("DR2")), Warn,
         QStringLiteral("The attending provider DR2 is inactive.  Please select another attending provider."),
         QStringLiteral("Attending Provider Validation")},
        {"two pointers, one code", Grid::Charges,
         [](TransactionEntry& e, int r) {
             // Lowercase j01 in pointer 2 must count as the same code as J01 in pointer 1.
             e.setChargeValue(r, "Diagnosis Code 2", QStringLiteral("j01"));
             e.setChargeValue(r, "Diagnosis 2", true);
         },
         Warn, QStringLiteral("You have two diagnosis set for the same diagnosis code.") + notSaved,
         QStringLiteral("Diagnosis Validation")},
        {"gap before 2", Grid::Charges,
         [](TransactionEntry& e, int r) {
             // Clearing code 1 while code 2 holds J02 triggers the gap check rather than the
             // no-diagnosis question.
             e.setChargeValue(r, "Diagnosis Code 1", QString());
             e.setChargeValue(r, "Diagnosis Code 2", QStringLiteral("J02"));
         },
         Warn, QStringLiteral("Diagnosis 1 must have a value before Diagnosis 2.") + notSaved, QStringLiteral("Diagnosis Validation")},
        {"gap before 3", Grid::Charges, set("Diagnosis Code 3", QStringLiteral("J03")), Warn,
         QStringLiteral("Diagnosis 2 must have a value before Diagnosis 3.") + notSaved, QStringLiteral("Diagnosis Validation")},
        {"no diagnosis", Grid::Charges, set("Diagnosis Code 1", QString()), Ask,
         QStringLiteral("No diagnosis code has been assigned to this transaction.  Any claim created without a diagnosis code "
                        "will be rejected by the insurance company.  Do you want to save this transaction?"),
         QStringLiteral("Diagnosis Validation")},
        {"unknown diagnosis", Grid::Charges, set("Diagnosis Code 1", QStringLiteral("ZZZ")), Warn,
         QStringLiteral("Diagnosis code ZZZ is invalid.  Transactions will not be saved until this Diagnosis code is corrected."),
         QStringLiteral("Diagnosis Validation")},
        {"inactive diagnosis", Grid::Charges, set("Diagnosis Code 1", QStringLiteral("J09")), Ask,
         QStringLiteral("Diagnosis code J09 is inactive.  Do you want to use it anyway?"), QStringLiteral("Diagnosis Validation")},
        {"one unapproved diagnosis", Grid::Charges, set("Diagnosis Code 1", QStringLiteral("U01")), Ask,
         QStringLiteral("Diagnosis code U01 is not a HIPAA approved code.  Do you want to use it anyway?"),
         QStringLiteral("Diagnosis Validation"), "Warn on Unapproved"},
        {"unapproved diagnoses", Grid::Charges,
         [](TransactionEntry& e, int r) {
             // Two unapproved codes on one line produce a single combined question, not one per
             // code.
             e.setChargeValue(r, "Diagnosis Code 1", QStringLiteral("U01"));
             e.setChargeValue(r, "Diagnosis Code 2", QStringLiteral("U02"));
         },
         Ask, QStringLiteral("Diagnosis codes U01, U02 are not HIPAA approved codes.  Do you want to use them anyway?"),
         QStringLiteral("Diagnosis Validation"), "Warn on Unapproved"},
        {"superbill of another chart", Grid::Charges, set("Document Number", QStringLiteral("1001")), Warn,
         QStringLiteral("The chart number selected does not match the chart number on the current superbill # 1001.  "
                        "Transactions will not be saved until this is corrected."),
         QStringLiteral("Superbill Validation"), "Use Serialized Superbills"},
    };
    // Each case builds its own window and expectations, so one failing case does not leave
    // messages queued for the next.
    for (const Case& c : cases) {
        // Labels any failure with the case name.
        SCOPED_TRACE(c.name);
        // The option is set before the window opens and cleared after it closes, so it never
        // reaches a later case.
        if (c.option)
            setOption(c.option, true);
        {
            // The inner scope destroys the window before the option is turned back off.
            auto e = openChart();
            addChargeLine(*e, QStringLiteral("99213"));
            // A payment line is always present so the payment cases have a row 0 in the payments
            // grid. The charge line keeps charges()[0] valid for the Did Edit check.
            addPaymentLine(*e, QStringLiteral("INS"), 10);
            const int row = 0;
            c.edit(*e, row);
            // Commits the edit to the grid row before saving, so the save validates the edited
            // value.
            e->post();
            if (c.kind == Warn)
                boxes.expectWarning(c.text, c.title);
            else
                boxes.expectAsk(c.text, MessageBoxes::No, c.title);
            EXPECT_FALSE(e->save());
            boxes.verify();
            EXPECT_EQ(count("KVTRN"), 0);
            // On refusal the save moves focus to the grid and row that failed, charges or payments
            // depending on the case.
            EXPECT_EQ(e->focus().grid, c.grid);
            EXPECT_EQ(e->focus().row, row);
            // The refused line stays marked as edited and is still pending for the next save.
            EXPECT_TRUE(e->charges()[0].flag("Did Edit"));
        }
        if (c.option)
            setOption(c.option, false);
    }

    // Tax lines need no diagnosis; a question answered Yes lets the save go on.
    setOption("Warn on Unapproved", true);
    // Runs after the loop, with Warn on Unapproved left on, to show that a Yes answer lets the
    // save continue.
    auto e = openChart();
    // The TAX line gets only a code and an amount and no diagnosis, yet raises no diagnosis
    // message.
    int r = e->newCharge();
    e->setChargeValue(r, "Procedure Code", QStringLiteral("TAX"));
    e->setChargeValue(r, "Amount", 1.0);
    r = addChargeLine(*e, QStringLiteral("UNAPP"));
    boxes.expectAsk(QStringLiteral("Procedure code UNAPP is not a HIPAA approved code.  Do you want to use it anyway?"),
                    MessageBoxes::Yes, QStringLiteral("Procedure Validation"));
    EXPECT_TRUE(e->save());
    // Both the tax line and the UNAPP line are written once the question is answered Yes.
    EXPECT_EQ(count("KVTRN"), 2);
}

// Several lines carry late dates, yet only one question is queued per save, so one answer covers
// every line in that save.
TEST_P(EntrySaveTest, AFutureDateAnswerHoldsForTheRestOfTheSave)
{
    auto e = openChart();
    addChargeLine(*e, QStringLiteral("99213"), QDate(2026, 12, 20));
    addChargeLine(*e, QStringLiteral("99214"), QDate(2026, 12, 12));
    addChargeLine(*e, QStringLiteral("LAB"), QDate(2027, 1, 4));
    addPaymentLine(*e, QStringLiteral("CASH"), 5, QDate(2026, 12, 24));
    const QString question = QStringLiteral("Date From is a future date.  Do you want to save this transaction?");
    const QString title = QStringLiteral("Date of Service Validation");
    boxes.expectAsk(question, MessageBoxes::No, title);
    // No stops the whole save: not even the lines that raised no question are written.
    EXPECT_FALSE(e->save());
    EXPECT_EQ(count("KVTRN"), 0);
    boxes.expectAsk(question, MessageBoxes::Yes, title);
    EXPECT_TRUE(e->save());
    // Yes writes all three charges and the payment.
    EXPECT_EQ(count("KVTRN"), 4);
}

// save treats stored, unedited lines as nothing to do. updateAll runs every shown line through
// validation and writes them all.
TEST_P(EntrySaveTest, UpdateAllValidatesAndWritesEveryLineShown)
{
    // Date To falls before Date From, which updateAll must reject.
    const std::int64_t reversed = storedCharge(100.0, {{"Date From", QDate(2026, 11, 25)}, {"Date To", QDate(2026, 11, 20)}});
    // The stored paid amount of -999 disagrees with its only application of -60.
    const std::int64_t drifted = storedCharge(80.0, {{"Insurance 1 Amount Paid", -999.0}});
    // The stored unapplied amount of 5 disagrees with the -70 payment less its -60 application.
    const std::int64_t payment = storedPayment("INS", -70.0, {{"Unapplied Amount", 5.0}});
    addApplication(payment, drifted, -60.0, QStringLiteral("1"));
    auto e = openChart();
    boxes.expectInform(TransactionEntry::NothingSavedMessage);
    EXPECT_FALSE(e->save());
    boxes.expectWarning(QStringLiteral("Date To must occur after Date From.  Transactions will not be saved until this is corrected."),
                        QStringLiteral("Date of Service Validation"));
    EXPECT_FALSE(e->updateAll());
    // The refused row is the reversed charge, so row 0 below edits that line.
    ASSERT_EQ(e->charges()[0].integer("Entry Number"), reversed);

    // Posted in the grid, the same row is put right silently.
    e->setChargeValue(0, "Date From", QDate(2026, 11, 26));
    e->post();
    EXPECT_EQ(e->charges()[0].date("Date To"), QDate(2026, 11, 26));
    EXPECT_TRUE(e->updateAll());
    EXPECT_EQ(transaction(reversed).date("Date To"), QDate(2026, 11, 26));
    // Amounts paid and unapplied amounts are rebuilt from the applications, drift or not.
    EXPECT_EQ(transaction(drifted).money("Insurance 1 Amount Paid"), money("-60"));
    // Rebuilt from the application: -70 less the -60 applied gives -10.
    EXPECT_EQ(transaction(payment).money("Unapplied Amount"), money("-10"));
}

// A write error partway through the save must roll back every table the save touched and leave the
// window's state as it was.
TEST_P(EntrySaveTest, AFailingWriteLeavesNothingOfTheSave)
{
    // The counter starts at 1, so a successful save raises it to 2.
    updateVisits();
    auto e = openChart();
    const int c = addChargeLine(*e, QStringLiteral("99213"));
    const int p = addPaymentLine(*e, QStringLiteral("CASH"), 30, QDate(2026, 12, 2));
    applyAll(*e, p, {{0, "30"}});
    // The check number is 16 characters against the field's 15.
    e->setPaymentValue(p, "Check Number", QStringLiteral("1234567890123456"));   // one too many
    e->post();
    // Captured so the visit label can be shown unchanged after the failed save.
    const QString label = e->visitLabel();
    boxes.expectError(QStringLiteral("The value \"1234567890123456\" is too long for field Check Number of table KVTRN "
                                     "(16 characters; the field holds 15)."));
    EXPECT_FALSE(e->save());
    // No lines, no applications, no patient balance and no counter change survive the failure.
    EXPECT_EQ(count("KVTRN"), 0);
    EXPECT_EQ(count("KVPAX"), 0);
    EXPECT_TRUE(patient(chart).value("Patient Reference Balance").isNull());
    EXPECT_EQ(caseRow(caseNumber).number("Visit Series Counter"), 1.0);
    EXPECT_EQ(e->visitLabel(), label);
    EXPECT_TRUE(e->charges()[c].flag("Did Edit"));
    // The temporary entry number, and the application that points at it, are kept so the next save
    // can retry.
    EXPECT_EQ(e->charges()[c].integer("Entry Number"), EntryNumbers::TemporaryBase + 1);
    EXPECT_EQ(e->applications()[0].chargeReference, EntryNumbers::TemporaryBase + 1);
    boxes.verify();

    // At exactly 15 characters the same window saves both lines and the application, and the visit
    // counter moves from 1 to 2.
    e->setPaymentValue(p, "Check Number", QStringLiteral("123456789012345"));
    EXPECT_TRUE(e->save());
    EXPECT_EQ(count("KVTRN"), 2);
    EXPECT_EQ(count("KVPAX"), 1);
    EXPECT_EQ(caseRow(caseNumber).number("Visit Series Counter"), 2.0);
}

// Deleting stored charges must log them, create tasks, shrink or remove their claims and undo
// their visits.
TEST_P(EntrySaveTest, DeletedChargesLeaveTheirClaimsTasksAndVisits)
{
    // Edit_Task is needed for the deletion tasks counted below.
    setOption("Edit_Task", true);
    updateVisits();
    // shared will hold two charges and alone only one.
    const std::int64_t shared = addClaim(), alone = addClaim();
    const std::int64_t a = storedCharge(100.0, {{"Claim Number", shared}});
    // A 40.00 charge on the shared claim, dated 12/1 like the first, stays in place.
    storedCharge(40.0, {{"Claim Number", shared}, {"Date From", QDate(2026, 12, 1)}});
    // The only charge dated 12/2 and the only one on its claim.
    const std::int64_t b = storedCharge(25.5, {{"Claim Number", alone}, {"Date From", QDate(2026, 12, 2)}, {"Date To", QDate(2026, 12, 2)}});
    auto e = openChart();
    ASSERT_EQ(e->charges().size(), 3);
    boxes.expectAsk(TransactionEntry::DeleteChargeQuestion, MessageBoxes::Yes);
    // Row 2 is deleted before row 0 so row 0 still refers to the same line when the second delete
    // runs.
    e->deleteCharge(2);
    boxes.expectAsk(TransactionEntry::DeleteChargeQuestion, MessageBoxes::Yes);
    e->deleteCharge(0);
    ASSERT_TRUE(e->save());

    // Listed in deletion order, each amount with two decimals.
    EXPECT_EQ(e->lastSave().deletedCharges,
              QStringList({QStringLiteral("Entry: %1 Procedure: 99213 Amount: 25.50").arg(b),
                           QStringLiteral("Entry: %1 Procedure: 99213 Amount: 100.00").arg(a)}));
    // One task for each deleted charge.
    EXPECT_EQ(countWhere("KVTSK", "[Area] = ?", {QStringLiteral("Delete Transaction")}), 2);
    // A claim left with no charges is removed. The shared claim's amount drops to the 40 that
    // remains.
    EXPECT_TRUE(claim(alone).isEmpty());
    EXPECT_EQ(claim(shared).money("Amount"), money("40"));
    EXPECT_EQ(e->lastSave().claimsUpdated, QList<std::int64_t>({shared}));
    EXPECT_EQ(e->lastSave().claimsDeleted, QList<std::int64_t>({alone}));
    // 12/2 was a visit of its own; 12/1 still has a line.
    EXPECT_EQ(caseRow(caseNumber).number("Visit Series Counter"), 0.0);
}

// Deleting or changing payments tied to a deposit returns the difference to the deposit's
// unapplied amount, with one inform per payment.
TEST_P(EntrySaveTest, DeletedAndChangedDepositPaymentsGiveBackToTheirDeposit)
{
    // The deposit starts with 100 of its 500 unapplied.
    const std::int64_t deposit = addDeposit(500.0, 100.0);
    // Deleting this -60 payment returns 60: 100 becomes 160.
    storedPayment("CASH", -60.0, {{"Deposit ID", deposit}});
    // No deposit 9999 exists, so the inform only tells the user to adjust by 40.00 by hand.
    storedPayment("CASH", -40.0, {{"Deposit ID", 9999}});
    // A type "S" line with no payer on the deposit. No inform is queued for it, and the final 180
    // shows nothing is returned for it.
    storedPayment("ADJ", -10.0, {{"Deposit ID", deposit}, {"Transaction Type", "S"}, {"Who Paid", Value()}});
    // Changed from -50 to -30, it returns 20: 160 becomes 180.
    const std::int64_t kept = storedPayment("CASH", -50.0, {{"Deposit ID", deposit}});
    auto e = openChart();
    ASSERT_EQ(e->payments().size(), 4);
    // Row 0 is deleted three times as the rows shift up, which leaves kept at row 0.
    for (int i = 0; i < 3; ++i) {
        boxes.expectAsk(TransactionEntry::DeletePaymentQuestion, MessageBoxes::Yes);
        e->deletePayment(0);
    }
    // Typed as 30, it is stored as -30.
    e->setPaymentValue(0, "Amount", 30.0);
    boxes.expectInform(QStringLiteral("The deposit (11/20/2026) associated with the deleted payment\rfor the amount of $500.00\r"
                                      "has had its unapplied amount adjusted by $60.00.\rThe new unapplied amount is: $160.00"));
    boxes.expectInform(QStringLiteral("Any item in the Deposit List associated with this payment\rwill not have its unapplied "
                                      "amount adjusted.\r\rTo make this change, go to the Deposit List and update \rthe "
                                      "unapplied amount by $40.00"));
    boxes.expectInform(QStringLiteral("The deposit (11/20/2026) associated with this payment\rfor the amount of $500.00\r"
                                      "has had its unapplied amount adjusted by $20.00.\rThe new unapplied amount is: $180.00"));
    ASSERT_TRUE(e->save());
    EXPECT_EQ(RowQueries::selectOne(db(), QStringLiteral("SELECT [Unapplied Amount] FROM KVDEP"))->money("Unapplied Amount"),
              money("180"));
    EXPECT_EQ(transaction(kept).money("Amount"), money("-30"));
    EXPECT_EQ(count("KVTRN"), 1);
}

// Changing a deposit payment's check number rewrites the deposit and every payment on it, but not
// other payments that merely share the old number.
TEST_P(EntrySaveTest, AChangedCheckNumberGoesToTheDepositAndItsOtherLines)
{
    const std::int64_t deposit = addDeposit(100.0, 0.0, "100");
    const std::int64_t shown = storedPayment("CASH", -30.0, {{"Deposit ID", deposit}, {"Check Number", "100"}});
    // Its different document number keeps it out of the window, yet it still follows the deposit's
    // new check number.
    const std::int64_t other = storedPayment("CASH", -70.0, {{"Deposit ID", deposit}, {"Check Number", "100"},
                                                             {"Document Number", "OTHER"}});
    // Not on the deposit, so it keeps check number 100.
    const std::int64_t unrelated = storedPayment("CASH", -5.0, {{"Check Number", "100"}});
    auto e = openChart();
    ASSERT_EQ(e->payments().size(), 2);
    // The load order of the two shown payments is not relied on; the row is picked by entry
    // number.
    const int row = e->payments()[0].integer("Entry Number") == shown ? 0 : 1;
    e->setPaymentValue(row, "Check Number", QStringLiteral("200"));
    ASSERT_TRUE(e->save());
    EXPECT_EQ(RowQueries::selectOne(db(), QStringLiteral("SELECT [Check Number] FROM KVDEP"))->text("Check Number"),
              QStringLiteral("200"));
    EXPECT_EQ(transaction(shown).text("Check Number"), QStringLiteral("200"));
    EXPECT_EQ(transaction(other).text("Check Number"), QStringLiteral("200"));
    EXPECT_EQ(transaction(unrelated).text("Check Number"), QStringLiteral("100"));
}

TEST_P(EntrySaveTest, VisitsCountUpAndStartANewSeriesPastTheAuthorization)
{
    // nextSeries turns blank into A and steps one letter, and Y and Z both give A.
    const struct {
        const char* from;
        const char* to;
    } letters[] = {{"", "A"}, {"A", "B"}, {"X", "Y"}, {"Y", "A"}, {"Z", "A"}};
    for (const auto& l : letters)
        EXPECT_EQ(VisitCounter::nextSeries(QString::fromLatin1(l.from)), QString::fromLatin1(l.to)) << l.from;

    // Counter 1 of 2 authorized.
    updateVisits(1, 2);
    // Queued before openChart because opening the window raises this alert.
    boxes.expectWarning(VisitCounter::LastVisitAlert + QStringLiteral("\r\r"));
    auto e = openChart();
    addChargeLine(*e, QStringLiteral("99213"), QDate(2026, 12, 1));
    addChargeLine(*e, QStringLiteral("LAB"), QDate(2026, 12, 1));   // same day: no new visit
    addChargeLine(*e, QStringLiteral("99214"), QDate(2026, 12, 2));
    // Raised during the save as the counter reaches the authorized count.
    boxes.expectWarning(VisitCounter::LastVisitWarning);
    ASSERT_TRUE(e->save());
    const RowData cas = caseRow(caseNumber);
    // Trace: from 1 the 12/1 visit makes 2, the last authorized visit. The 12/2 visit goes past 2,
    // so series A starts over at 1.
    EXPECT_EQ(cas.number("Visit Series Counter"), 1.0);
    EXPECT_EQ(cas.text("Visit Series ID"), QStringLiteral("A"));
    EXPECT_EQ(cas.date("Last Visit Date"), QDate(2026, 12, 2));
    EXPECT_EQ(e->visitLabel(), QStringLiteral("Visit: 1 of 2"));
    const auto lines = RowQueries::selectRows(
        db(), QStringLiteral("SELECT [Visit Number], [Visit Total in Series], [Visit Series ID] FROM KVTRN ORDER BY [Entry Number]"));
    ASSERT_EQ(lines.size(), 3);
    // Both 12/1 lines share visit 2, and the 12/2 line is visit 1 of 2 in series A.
    EXPECT_EQ(lines[0].number("Visit Number"), 2.0);
    EXPECT_EQ(lines[1].number("Visit Number"), 2.0);
    EXPECT_EQ(lines[2].number("Visit Number"), 1.0);
    EXPECT_EQ(lines[2].number("Visit Total in Series"), 2.0);
    EXPECT_EQ(lines[2].text("Visit Series ID"), QStringLiteral("A"));
}

TEST_P(EntrySaveTest, TheGlobalPeriodHeldIsWrittenBackToTheCase)
{
    // A type "E" code with a 90-day global period.
    addCode(QStringLiteral("SURG"), {{"Type", "E"}, {"Amount A", 500.0}, {"Global_Period_Days", 90}, {"Approved", true}});
    auto e = openChart();
    addChargeLine(*e, QStringLiteral("SURG"), QDate(2026, 12, 1));
    const int followUp = addChargeLine(*e, QStringLiteral("99213"), QDate(2026, 12, 5));
    // A follow-up inside the global period is priced at zero as soon as it is added.
    EXPECT_EQ(e->charges()[followUp].money("Amount"), Currency());
    // 12/1/2026 plus 90 days: 30 to 12/31, 61 to 1/31, 89 to 2/28, 90 on 3/1/2027.
    EXPECT_EQ(e->globalCoverageLabel(), QStringLiteral("Global Coverage Until: 3/1/2027"));
    ASSERT_TRUE(e->save());
    const RowData cas = caseRow(caseNumber);
    EXPECT_EQ(cas.date("Global_Coverage_Start_Date"), QDate(2026, 12, 1));
    EXPECT_EQ(cas.date("Global_Coverage_End_Date"), QDate(2027, 3, 1));
    const auto free = RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVTRN WHERE [Procedure Code] = '99213'"));
    ASSERT_TRUE(free);
    EXPECT_EQ(free->money("Amount"), Currency());
    // The zero-priced line is written with no responsible party.
    EXPECT_FALSE(free->flag("Insurance 1 Responsible"));
    EXPECT_FALSE(free->flag("Guarantor Responsible"));

    // The counter set by hand goes to the case at once.
    e->adjustVisitCounter(5);
    EXPECT_EQ(caseRow(caseNumber).number("Visit Series Counter"), 5.0);
    EXPECT_EQ(e->visitLabel(), QStringLiteral("Visit: 5"));
}

// Editing the amount of a charge on a claim and statement updates the claim amount, resets the
// statement's status and logs a task.
TEST_P(EntrySaveTest, AChangedChargeUpdatesItsClaimAndStatement)
{
    setOption("Edit_Task", true);
    const std::int64_t claimNumber = addClaim();
    // The statement starts at status "4". The inform below pairs its change with the stored "1".
    const std::int64_t statement = insert(QStringLiteral("KVSTA"), row({{"Chart Number", chart}, {"Status", "4"}}));
    const std::int64_t charge = storedCharge(100.0, {{"Claim Number", claimNumber}, {"Statement Number", statement},
                                                     {"Guarantor Amount Paid", -100.0}});
    // A fully applied guarantor payment on the charge, so the edit has an application to keep.
    const std::int64_t payment = storedPayment("CASH", -100.0, {{"Unapplied Amount", 0.0}});
    addApplication(payment, charge, -100.0, QStringLiteral("G"));
    auto e = openChart();
    // -1 makes the ASSERT fail if the stored charge did not load at row 0.
    const int row = e->charges()[0].integer("Entry Number") == charge ? 0 : -1;
    ASSERT_EQ(row, 0);
    e->setChargeValue(row, "Amount", 120.0);
    boxes.expectInform(QStringLiteral("Statement Number %1 Done status has been changed to Ready to Send.").arg(statement));
    ASSERT_TRUE(e->save());
    EXPECT_EQ(claim(claimNumber).money("Amount"), money("120"));
    EXPECT_EQ(e->lastSave().claimsUpdated, QList<std::int64_t>({claimNumber}));
    EXPECT_EQ(RowQueries::selectOne(db(), QStringLiteral("SELECT [Status] FROM KVSTA"))->text("Status"), QStringLiteral("1"));
    // The description holds two spaces before "Amount" and shows the new amount with two decimals.
    EXPECT_EQ(countWhere("KVTSK", "[Description] = ?",
                         {QStringLiteral("Entry: %1 Procedure 99213 was changed to 99213  Amount 120.00").arg(charge)}),
              1);
    boxes.verify();

    // A changed diagnosis takes the charge off its claim when the user agrees.
    const QString question = QStringLiteral("The diagnosis and/or facility have changed and the transaction will be removed from "
                                            "its current claim.  A new claim must be created for this transaction.  Do you "
                                            "want to save this transaction?");
    // Changing a pointed diagnosis on a charge already on a claim raises the removal question.
    e->setChargeValue(0, "Diagnosis Code 1", QStringLiteral("J02"));
    boxes.expectAsk(question, MessageBoxes::No, QStringLiteral("Diagnosis/Facility Validation"));
    EXPECT_FALSE(e->save());
    // Answered No, both the stored line and the grid keep the claim.
    EXPECT_EQ(transaction(charge).integer("Claim Number"), claimNumber);
    EXPECT_EQ(e->charges()[0].integer("Claim Number"), claimNumber);
    boxes.expectAsk(question, MessageBoxes::Yes, QStringLiteral("Diagnosis/Facility Validation"));
    EXPECT_TRUE(e->save());
    EXPECT_EQ(transaction(charge).integer("Claim Number"), 0);
    EXPECT_EQ(transaction(charge).text("Diagnosis Code 1"), QStringLiteral("J02"));
    // Answered Yes, the charge leaves the claim and the claim's Amount reads null.
    EXPECT_TRUE(claim(claimNumber).value("Amount").isNull());
}

TEST_P(EntrySaveTest, ASavedPaymentDeletedComesOffItsCharges)
{
    // Stored already paid -60 by insurance 1 through the application added below.
    const std::int64_t charge = storedCharge(100.0, {{"Insurance 1 Amount Paid", -60.0}, {"Insurance 1 Paid", true}});
    const std::int64_t payment = storedPayment("INS", -60.0, {{"Unapplied Amount", 0.0}});
    addApplication(payment, charge, -60.0, QStringLiteral("1"));
    auto e = openChart();
    boxes.expectAsk(TransactionEntry::DeletePaymentQuestion, MessageBoxes::Yes);
    e->deletePayment(0);
    EXPECT_EQ(e->charges()[0].money("Insurance 1 Amount Paid"), money("-60"));   // until the save
    // The save removes the payment row and its application and clears the paid amount and Paid
    // flag on the charge.
    ASSERT_TRUE(e->save());
    const RowData c = transaction(charge);
    EXPECT_EQ(c.money("Insurance 1 Amount Paid"), Currency());
    EXPECT_FALSE(c.flag("Insurance 1 Paid"));
    EXPECT_EQ(count("KVPAX"), 0);
    EXPECT_EQ(countWhere("KVTRN", "[Entry Number] = ?", {payment}), 0);
    // With no payment left, the balance is the full 100 charge.
    EXPECT_EQ(patient(chart).money("Patient Reference Balance"), money("100"));
}

// Instantiates the TEST_P cases declared above it.
TM_ENGINE_TEST_SUITE(EntrySaveTest);

} // namespace

// "Log In As Another User" and "Set Program Date" while the window stays open: the lines typed
// afterwards carry the new user and date, not the ones of the moment the window opened.
TEST_P(EntrySaveTest, LinesTypedAfterAnotherLoginCarryTheNewUserAndProgramDate)
{
    auto e = openChart();
    session().setUserCode(QStringLiteral("USER2"));
    session().setProgramDate(QDate(2026, 12, 5));
    // The new line takes Date From from the session's program date at the time it is created, 12/5
    // here.
    const int r = e->newCharge();
    EXPECT_EQ(e->charges()[r].date("Date From"), QDate(2026, 12, 5));
    e->setChargeValue(r, QStringLiteral("Procedure Code"), QStringLiteral("99213"));
    e->setChargeValue(r, QStringLiteral("Diagnosis Code 1"), QStringLiteral("J01"));
    e->setChargeValue(r, QStringLiteral("Diagnosis 1"), true);
    e->post();
    ASSERT_TRUE(e->save());
    const RowData charge = *RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVTRN WHERE [Transaction Type] = 'A'"));
    // User Code is also taken from the session as it stands now, not from when the window opened.
    EXPECT_EQ(charge.text("User Code"), QStringLiteral("USER2"));
    EXPECT_EQ(charge.date("Date From"), QDate(2026, 12, 5));
}
