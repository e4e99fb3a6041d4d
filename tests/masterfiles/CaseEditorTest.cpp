/*
 * Exercises CaseEditor, the logic behind the case window, without widgets. It covers a new case's
 * defaults, the save checks with the page and field each refusal points to, and the questions
 * asked on closing, on guarantor changes and on moving between cases. It also covers field-exit
 * checks on diagnoses and carriers, relationships, and copy and delete. Each test lazily builds
 * one editor on the fixture's session and reuses it across opens and saves, so the editor's open
 * case and remembered values carry from step to step. Rows are seeded with the fixture's add
 * helpers, boxes are scripted on `boxes`, and results are read back through caseRow, transaction
 * and count.
 */
#include "CaseEditor.h"
#include "MasterFileFixture.h"
#include "RecordLock.h"
#include "TcpQuery.h"
#include "TcpTable.h"

#include <functional>

namespace {

// Seeds four patients for every test and holds the lazily built editor; the statement helpers
// query KVTRN and KVSTA directly.
class CaseEditorTest : public MasterFileTest
{
protected:
    void SetUp() override
    {
        MasterFileTest::SetUp();
        // When the base setup has skipped the test, nothing is seeded.
        if (IsSkipped())
            return;
        // DOEMA000 and SMIJO000 serve as guarantors. DOEJO000 is the only male, which the
        // pregnancy test relies on.
        addPatient(QStringLiteral("DOEJA000"), QStringLiteral("Doe"), QStringLiteral("Jane"));
        addPatient(QStringLiteral("DOEJO000"), QStringLiteral("Doe"), QStringLiteral("John"), {{"Sex", "Male"}});
        addPatient(QStringLiteral("DOEMA000"), QStringLiteral("Doe"), QStringLiteral("Mary"), {{"Patient Type", "Guarantor"}});
        addPatient(QStringLiteral("SMIJO000"), QStringLiteral("Smith"), QStringLiteral("John"), {{"Patient Type", "Guarantor"}});
    }

    // Built on first use. Later calls return the same editor, which keeps its current case between
    // calls.
    CaseEditor& editor()
    {
        if (!m_editor)
            m_editor = std::make_unique<CaseEditor>(session());
        return *m_editor;
    }

    // A new case of the patient with what every save needs.
    void startCase(const QString& chart)
    {
        // An ASSERT here returns only from startCase, not from the test that called it.
        ASSERT_TRUE(editor().newCase(chart));
        editor().setValue(QStringLiteral("Description"), QStringLiteral("Back pain"));
        // These two values let a new case pass the first save checks.
        editor().setValue(QStringLiteral("Guarantor"), QStringLiteral("DOEMA000"));
    }

    std::int64_t statementOf(std::int64_t entry) { return transaction(entry).integer(QStringLiteral("Statement Number")); }
    bool statementExists(std::int64_t number)
    {
        // An empty scalar means no KVSTA row has that statement number.
        return !TcpQuery::scalar(db(), QStringLiteral("SELECT 1 FROM KVSTA WHERE [Statement Number] = ?"), {number}).isEmpty();
    }

private:
    std::unique_ptr<CaseEditor> m_editor;
};

TEST_P(CaseEditorTest, NewCaseStartsWithItsDefaults)
{
    ASSERT_TRUE(editor().newCase(QStringLiteral("DOEJA000")));
    const RowData& r = editor().record();
    // All three policies start with the same relationship and code.
    for (int policy = 1; policy <= 3; ++policy) {
        EXPECT_EQ(r.text(QStringLiteral("Insured Relationship #%1").arg(policy)), QStringLiteral("Self"));
        EXPECT_EQ(r.text(QStringLiteral("Insured Relationship Code #%1").arg(policy)), QStringLiteral("18"));
    }
    EXPECT_EQ(r.text(QStringLiteral("Price Code")), QStringLiteral("A"));
    EXPECT_EQ(r.text(QStringLiteral("User Code")), QStringLiteral("ANN"));
    EXPECT_EQ(r.text(QStringLiteral("Chart Number")), QStringLiteral("DOEJA000"));
    EXPECT_FALSE(r.flag(QStringLiteral("Cash Case")));
    // The defaults do not count as edits, so a fresh case is not modified.
    EXPECT_FALSE(editor().isModified());

    // The UB-04 data waits for the first save.
    boxes.expectWarning(QStringLiteral("A new case must be saved before you can enter the UB04 field information."));
    // Institutional data needs a saved case, so it is refused until the first save.
    EXPECT_FALSE(editor().mayEnterInstitutionalData());
    boxes.verify();

    editor().setValue(QStringLiteral("Description"), QStringLiteral("Back pain"));
    editor().setValue(QStringLiteral("Guarantor"), QStringLiteral("DOEMA000"));
    // save() returns an empty optional on success and the refusal otherwise.
    ASSERT_FALSE(editor().save().has_value());
    EXPECT_GT(editor().caseNumber(), 0);
    EXPECT_FALSE(editor().isNew());
    const RowData saved = caseRow(editor().caseNumber());
    EXPECT_EQ(saved.text(QStringLiteral("Insured Relationship Code #2")), QStringLiteral("18"));
    EXPECT_EQ(saved.text(QStringLiteral("Guarantor")), QStringLiteral("DOEMA000"));
    // Date Created comes from the fixture's fixed clock.
    EXPECT_EQ(saved.date(QStringLiteral("Date Created")), clock.today());
    EXPECT_TRUE(editor().mayEnterInstitutionalData());

    // With NewCase and EditCase denied, neither a new case nor opening the saved one is allowed.
    permissions.denied = {PermissionItems::NewCase, PermissionItems::EditCase};
    EXPECT_FALSE(editor().newCase(QStringLiteral("DOEJA000")));
    EXPECT_FALSE(editor().open(saved.integer(QStringLiteral("Case Number"))));
}

TEST_P(CaseEditorTest, SaveChecksRefuseWithTheirPageAndField)
{
    // Each row holds an edit that breaks one rule, the warning expected, and the page and field
    // the refusal points to. diagnosisFields is the number of diagnosis fields shown, 4 unless the
    // row gives 5.
    const struct {
        const char* label;
        std::function<void(CaseEditor&)> edit;
        QString message;
        CasePage page;
        const char* field;
        int diagnosisFields = 4;
    } cases[] = {
        {"no description (and no guarantor): the first check speaks",
         [](CaseEditor& e) {
             // Both values are empty, yet only the description warning is expected, so the
             // description check runs first and stops the save.
             e.setValue(QStringLiteral("Description"), QString());
             e.setValue(QStringLiteral("Guarantor"), QString());
         },
         QStringLiteral("A description has not been entered for this case."), CasePage::Personal, "Description"},
        {"no guarantor", [](CaseEditor& e) { e.setValue(QStringLiteral("Guarantor"), QStringLiteral("  ")); },
         QStringLiteral("A guarantor has not been entered for this case."), CasePage::Account, "Guarantor"},
        {"policy 1 ends before it starts",
         [](CaseEditor& e) {
             // An end one day before the start is refused; equal dates save in the next test.
             e.setValue(QStringLiteral("Policy #1 Start Date"), QDate(2026, 3, 1));
             e.setValue(QStringLiteral("Policy #1 End Date"), QDate(2026, 2, 28));
         },
         QStringLiteral("The Policy 1 end date is before the Policy 1 start date."), CasePage::Policy1, "Policy #1 End Date"},
        {"policy 3 ends before it starts",
         [](CaseEditor& e) {
             // Policy 2 has a start but no end, which is no error, so only policy 3 is refused.
             e.setValue(QStringLiteral("Policy #2 Start Date"), QDate(2026, 3, 1));
             e.setValue(QStringLiteral("Policy #3 Start Date"), QDate(2026, 3, 1));
             e.setValue(QStringLiteral("Policy #3 End Date"), QDate(2025, 3, 1));
         },
         QStringLiteral("The Policy 3 end date is before the Policy 3 start date."), CasePage::Policy3, "Policy #3 End Date"},
        {"unknown diagnosis", [](CaseEditor& e) { e.setValue(QStringLiteral("Diagnosis 2"), QStringLiteral("X99")); },
         QStringLiteral("Diagnosis code X99 is invalid.  This Case will not be saved until this diagnosis code is corrected."),
         CasePage::Diagnosis, "Diagnosis 2"},
        {"the same diagnosis twice",
         [](CaseEditor& e) {
             e.setValue(QStringLiteral("Diagnosis 1"), QStringLiteral("M54.5"));
             // "m54.5" still matches "M54.5", so the comparison ignores case, and the later field
             // of the pair is the one at fault.
             e.setValue(QStringLiteral("Diagnosis 4"), QStringLiteral("m54.5"));
         },
         QStringLiteral("You have two diagnosis set for the same diagnosis code."), CasePage::Diagnosis, "Diagnosis 4"},
        {"unknown fifth diagnosis when five are shown",
         [](CaseEditor& e) { e.setValue(QStringLiteral("Diagnosis_Code5"), QStringLiteral("X99")); },
         QStringLiteral("Diagnosis code X99 is invalid.  This Case will not be saved until this diagnosis code is corrected."),
         CasePage::Diagnosis, "Diagnosis_Code5", 5},
    };
    // M54.5 is the only known diagnosis, so X99 is unknown.
    addDiagnosis(QStringLiteral("M54.5"));
    for (const auto& c : cases) {
        // The previous save was refused, so each round starts a fresh new case on the same editor.
        startCase(QStringLiteral("DOEJA000"));
        // The second value of MasterFileOptions sets how many diagnosis fields are checked.
        editor().setOptions(MasterFileOptions{false, c.diagnosisFields});
        c.edit(editor());
        boxes.expectWarning(c.message);
        const auto refused = editor().save();
        boxes.verify();
        ASSERT_TRUE(refused.has_value()) << c.label;
        EXPECT_EQ(refused->page, c.page) << c.label;
        EXPECT_EQ(refused->field, QString::fromLatin1(c.field)) << c.label;
        EXPECT_EQ(refused->message, c.message) << c.label;
        // No refusal writes a case row.
        EXPECT_EQ(count(QStringLiteral("KVCAS")), 0) << c.label;
    }
}

TEST_P(CaseEditorTest, EqualPolicyDatesAndUnshownDiagnosisFieldsSave)
{
    startCase(QStringLiteral("DOEJA000"));
    // Equal start and end dates are not "before" and save.
    editor().setValue(QStringLiteral("Policy #1 Start Date"), QDate(2026, 3, 1));
    editor().setValue(QStringLiteral("Policy #1 End Date"), QDate(2026, 3, 1));
    editor().setValue(QStringLiteral("Policy #2 End Date"), QDate(2020, 1, 1));   // no start: nothing to be before
    editor().setValue(QStringLiteral("Diagnosis_Code5"), QStringLiteral("X99"));   // only four fields are shown
    EXPECT_FALSE(editor().save().has_value());
    EXPECT_EQ(count(QStringLiteral("KVCAS")), 1);
}

TEST_P(CaseEditorTest, CashCaseWithoutStatementsAsksFirst)
{
    startCase(QStringLiteral("DOEJA000"));
    editor().setValue(QStringLiteral("Cash Case"), true);
    editor().setValue(QStringLiteral("Print Patient Statements"), false);
    // The question separates its lines with \r.
    const QString question =
        QStringLiteral("Turning off patient statements for cash cases, renders the case unbillable.\rDo you want to continue?");
    // No refuses the save and points at the statements box on the Personal page.
    boxes.expectAsk(question, MessageBoxes::No);
    const auto refused = editor().save();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->page, CasePage::Personal);
    EXPECT_EQ(refused->field, QStringLiteral("Print Patient Statements"));
    EXPECT_EQ(count(QStringLiteral("KVCAS")), 0);

    // Yes lets the same edited case save.
    boxes.expectAsk(question, MessageBoxes::Yes);
    EXPECT_FALSE(editor().save().has_value());
    EXPECT_TRUE(caseRow(editor().caseNumber()).flag(QStringLiteral("Cash Case")));
}

TEST_P(CaseEditorTest, MalePatientLosesPregnancyAndLmpButTheCaseSaves)
{
    startCase(QStringLiteral("DOEJO000"));
    editor().setValue(QStringLiteral("Pregnancy Indicator"), true);
    editor().setValue(QStringLiteral("Illness Indicator"), QStringLiteral("LMP"));
    // For a male patient, both values are cleared with one warning each, and the save still
    // succeeds.
    boxes.expectWarning(QStringLiteral("This patient is a male.  A male patient cannot have pregnancy checked."));
    boxes.expectWarning(QStringLiteral("Male patients cannot have LMP as an illness indicator."));
    ASSERT_FALSE(editor().save().has_value());
    boxes.verify();
    // Both values are missing from the saved row.
    const RowData saved = caseRow(editor().caseNumber());
    EXPECT_FALSE(saved.flag(QStringLiteral("Pregnancy Indicator")));
    EXPECT_TRUE(saved.isBlank(QStringLiteral("Illness Indicator")));

    // A female patient keeps both without a word.
    startCase(QStringLiteral("DOEJA000"));
    editor().setValue(QStringLiteral("Pregnancy Indicator"), true);
    editor().setValue(QStringLiteral("Illness Indicator"), QStringLiteral("LMP"));
    ASSERT_FALSE(editor().save().has_value());
    EXPECT_TRUE(caseRow(editor().caseNumber()).flag(QStringLiteral("Pregnancy Indicator")));
}

TEST_P(CaseEditorTest, ClosingACaseWithABalanceAsks)
{
    const struct {
        const char* label;
        std::function<void(std::int64_t)> rows;
        bool asks;
    } cases[] = {
        {"fully paid",
         [this](std::int64_t c) { addCharge("DOEJA000", c, 100, {{"Guarantor Amount Paid", -100.0}}); },
         false},
        {"paid by carrier and adjusted",
         [this](std::int64_t c) {
             addCharge("DOEJA000", c, 100, {{"Insurance 1 Amount Paid", -80.0}, {"Adjustment Amount", -20.0}});
             // The payment's own row is no charge.
             addCharge("DOEJA000", c, -80, {{"Transaction Type", "I"}});
         },
         false},
        {"owing", [this](std::int64_t c) { addCharge("DOEJA000", c, 100, {{"Attorney Amount Paid", -40.0}}); },
         true},
        {"credit balance",
         [this](std::int64_t c) { addCharge("DOEJA000", c, 50, {{"Insurance 2 Amount Paid", -55.0}}); },
         true},
    };
    for (const auto& c : cases) {
        const std::int64_t caseNumber = addCase(QStringLiteral("DOEJA000"));
        c.rows(caseNumber);
        ASSERT_TRUE(editor().open(caseNumber));
        if (c.asks)
            boxes.expectAsk(QStringLiteral("The case has a non-zero balance. Are you sure you wish to close it?"),
                            MessageBoxes::No, QStringLiteral("Non-zero Case Balance"));
        // setCaseClosed returns whether the box stays ticked; No to the balance question leaves it
        // unticked.
        EXPECT_EQ(editor().setCaseClosed(true), !c.asks) << c.label;
        EXPECT_EQ(editor().record().flag(QStringLiteral("Case Closed")), !c.asks) << c.label;
        boxes.verify();
    }
    // Yes keeps the box ticked.
    const std::int64_t owing = addCase(QStringLiteral("DOEJA000"));
    addCharge(QStringLiteral("DOEJA000"), owing, 10);
    ASSERT_TRUE(editor().open(owing));
    // Yes to the balance question keeps the case closed even with 10 owing.
    boxes.expectAsk(QStringLiteral("The case has a non-zero balance. Are you sure you wish to close it?"), MessageBoxes::Yes);
    EXPECT_TRUE(editor().setCaseClosed(true));
}

TEST_P(CaseEditorTest, SaveConfirmsClosingOnce)
{
    const std::int64_t caseNumber = addCase(QStringLiteral("DOEJA000"));
    const QString question = QStringLiteral("Are you sure you wish to close this case?");
    ASSERT_TRUE(editor().open(caseNumber));
    ASSERT_TRUE(editor().setCaseClosed(true));
    // The first save after ticking asks for confirmation; No still saves the other values but
    // leaves the case open.
    boxes.expectAsk(question, MessageBoxes::No, QStringLiteral("Confirm Close Case"));
    ASSERT_FALSE(editor().save().has_value());   // saved, left open
    EXPECT_FALSE(caseRow(caseNumber).flag(QStringLiteral("Case Closed")));

    // Ticking again makes the next save ask again.
    ASSERT_TRUE(editor().setCaseClosed(true));
    boxes.expectAsk(question, MessageBoxes::Yes, QStringLiteral("Confirm Close Case"));
    ASSERT_FALSE(editor().save().has_value());
    EXPECT_TRUE(caseRow(caseNumber).flag(QStringLiteral("Case Closed")));

    // Saving the closed case again asks nothing.
    editor().setValue(QStringLiteral("Description"), QStringLiteral("Closed checkup"));
    ASSERT_FALSE(editor().save().has_value());
    EXPECT_TRUE(caseRow(caseNumber).flag(QStringLiteral("Case Closed")));
}

TEST_P(CaseEditorTest, GuarantorChangeWithFinishedStatementsAsksNothing)
{
    // A statement whose status is "4" is left alone: the change saves without the guarantor
    // question, and the charge keeps that statement.
    const std::int64_t caseNumber = addCase(QStringLiteral("DOEJA000"), {{"Guarantor", "DOEMA000"}});
    const std::int64_t done = addStatement(QStringLiteral("DOEMA000"), QStringLiteral("4"));
    const std::int64_t charge = addCharge(QStringLiteral("DOEJA000"), caseNumber, 100, {{"Statement Number", done}});
    ASSERT_TRUE(editor().open(caseNumber));
    editor().setValue(QStringLiteral("Guarantor"), QStringLiteral("SMIJO000"));
    ASSERT_FALSE(editor().save().has_value());
    // No statement was released, so guarantorChanged reports false.
    EXPECT_FALSE(editor().guarantorChanged());
    EXPECT_EQ(statementOf(charge), done);
    EXPECT_TRUE(statementExists(done));
    EXPECT_EQ(caseRow(caseNumber).text(QStringLiteral("Guarantor")), QStringLiteral("SMIJO000"));
    // previousGuarantor follows the saved value, so the next change compares against SMIJO000.
    EXPECT_EQ(editor().previousGuarantor(), QStringLiteral("SMIJO000"));
}

TEST_P(CaseEditorTest, GuarantorChangeReleasesTheCaseFromItsStatements)
{
    const std::int64_t caseNumber = addCase(QStringLiteral("DOEJA000"), {{"Guarantor", "DOEMA000"}});
    // Another patient's case with the same guarantor shares the first statement.
    const std::int64_t otherCase = addCase(QStringLiteral("DOEJO000"), {{"Guarantor", "DOEMA000"}});
    const std::int64_t shared = addStatement(QStringLiteral("DOEMA000"), QStringLiteral("1"));
    const std::int64_t own = addStatement(QStringLiteral("DOEMA000"), QStringLiteral("2"));
    const std::int64_t finished = addStatement(QStringLiteral("DOEMA000"), QStringLiteral("4"));
    const std::int64_t empty = addStatement(QStringLiteral("DOEMA000"), QStringLiteral("1"));   // refers to nothing
    // Only the statements this case's charges refer to are affected; c4 has none.
    const std::int64_t c1 = addCharge(QStringLiteral("DOEJA000"), caseNumber, 100, {{"Statement Number", shared}});
    const std::int64_t c2 = addCharge(QStringLiteral("DOEJA000"), caseNumber, 40, {{"Statement Number", own}});
    const std::int64_t c3 = addCharge(QStringLiteral("DOEJA000"), caseNumber, 25, {{"Statement Number", finished}});
    const std::int64_t c4 = addCharge(QStringLiteral("DOEJA000"), caseNumber, 15);
    const std::int64_t theirs = addCharge(QStringLiteral("DOEJO000"), otherCase, 60, {{"Statement Number", shared}});

    ASSERT_TRUE(editor().open(caseNumber));
    editor().setValue(QStringLiteral("Guarantor"), QStringLiteral("SMIJO000"));
    const QString question = QStringLiteral(
        "Changing the guarantor from DOEMA000 to SMIJO000 will delete all existing \rstatements linked to this case and "
        "guarantor DOEMA000. A new statement \rwill be created for this case with SMIJO000 as the guarantor.\r\rDo you "
        "want to continue?");

    // Cancel changes nothing at all.
    boxes.expectAsk(question, MessageBoxes::Cancel, QStringLiteral("Guarantor Changed"));
    // Cancel refuses the save at Account/Guarantor and leaves both the statements and the
    // guarantor as they were.
    const auto refused = editor().save();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->page, CasePage::Account);
    EXPECT_EQ(refused->field, QStringLiteral("Guarantor"));
    EXPECT_EQ(statementOf(c1), shared);
    EXPECT_EQ(caseRow(caseNumber).text(QStringLiteral("Guarantor")), QStringLiteral("DOEMA000"));

    boxes.expectAsk(question, MessageBoxes::Ok, QStringLiteral("Guarantor Changed"));
    // Ok saves the new guarantor and takes every charge of this case off its statement.
    ASSERT_FALSE(editor().save().has_value());
    EXPECT_TRUE(editor().guarantorChanged());
    EXPECT_EQ(caseRow(caseNumber).text(QStringLiteral("Guarantor")), QStringLiteral("SMIJO000"));
    for (std::int64_t entry : {c1, c2, c3, c4})
        EXPECT_EQ(statementOf(entry), 0) << entry;
    // Taking a charge off its statement stamps its Date Modified.
    EXPECT_FALSE(transaction(c1).value(QStringLiteral("Date Modified")).isEmpty());
    EXPECT_EQ(statementOf(theirs), shared);
    EXPECT_TRUE(statementExists(shared));   // the other case's charge still refers to it
    EXPECT_FALSE(statementExists(own));
    EXPECT_FALSE(statementExists(finished));
    // `shared` stays because another case still uses it; `own` and `finished` are deleted.
    EXPECT_TRUE(statementExists(empty));    // never this case's

    // The next change starts from the new guarantor, whose statements this case is not on.
    editor().setValue(QStringLiteral("Guarantor"), QStringLiteral("DOEMA000"));
    ASSERT_FALSE(editor().save().has_value());
    // No charge of this case is on a statement now, so nothing is asked and guarantorChanged is
    // false.
    EXPECT_FALSE(editor().guarantorChanged());
}

TEST_P(CaseEditorTest, GuarantorChangeWaitsForThePatientToBeFree)
{
    const std::int64_t caseNumber = addCase(QStringLiteral("DOEJA000"), {{"Guarantor", "DOEMA000"}});
    const std::int64_t statement = addStatement(QStringLiteral("DOEMA000"), QStringLiteral("1"));
    const std::int64_t charge = addCharge(QStringLiteral("DOEJA000"), caseNumber, 100, {{"Statement Number", statement}});

    // Transaction entry of this workstation has the chart open.
    TcpTable patients(db());
    patients.setTableName(QStringLiteral("KVPAT"));
    patients.setIndexName(QStringLiteral("PRIMARY"));
    patients.open();
    // findKey positions the table on the patient, so recNo gives the row the lock is taken on.
    ASSERT_TRUE(patients.findKey({QStringLiteral("DOEJA000")}));
    LockOwner entry{QStringLiteral("Transaction Entry")};
    // A lock owned by "Transaction Entry" is taken on the patient's KVPAT row.
    RecordLock held(db(), QStringLiteral("KVPAT"), patients.recNo(), &entry);
    ASSERT_TRUE(held.acquired());

    ASSERT_TRUE(editor().open(caseNumber));
    editor().setValue(QStringLiteral("Guarantor"), QStringLiteral("SMIJO000"));
    // The question comes before the lock is checked. After Ok, the held lock brings a warning and
    // the save is refused with nothing changed.
    boxes.expectAsk(CaseEditor::guarantorChangedQuestion(QStringLiteral("DOEMA000"), QStringLiteral("SMIJO000")),
                    MessageBoxes::Ok);
    boxes.expectWarning(QStringLiteral("You currently have patient with chart number DOEJA000 open."));
    ASSERT_TRUE(editor().save().has_value());
    EXPECT_EQ(statementOf(charge), statement);
    EXPECT_EQ(caseRow(caseNumber).text(QStringLiteral("Guarantor")), QStringLiteral("DOEMA000"));

    // Once the lock is released, the same save goes through and the charge leaves its statement.
    held.release();
    boxes.expectAsk(CaseEditor::guarantorChangedQuestion(QStringLiteral("DOEMA000"), QStringLiteral("SMIJO000")),
                    MessageBoxes::Ok);
    ASSERT_FALSE(editor().save().has_value());
    EXPECT_EQ(statementOf(charge), 0);
}

TEST_P(CaseEditorTest, DiagnosisFieldChecks)
{
    addDiagnosis(QStringLiteral("M54.5"));
    // The second argument makes OLD1 inactive, as the question below shows.
    addDiagnosis(QStringLiteral("OLD1"), true);
    startCase(QStringLiteral("DOEJA000"));

    editor().setValue(QStringLiteral("Diagnosis 1"), QStringLiteral("NOPE"));
    boxes.expectWarning(CaseEditor::invalidDiagnosisMessage(QStringLiteral("NOPE")));
    // diagnosisEntered returns where to put focus when the field is refused, and nothing when it
    // is accepted.
    auto focus = editor().diagnosisEntered(1);
    ASSERT_TRUE(focus.has_value());
    EXPECT_EQ(focus->page, CasePage::Diagnosis);
    EXPECT_EQ(focus->field, QStringLiteral("Diagnosis 1"));

    editor().setValue(QStringLiteral("Diagnosis 1"), QStringLiteral("OLD1"));
    boxes.expectAsk(QStringLiteral("Diagnosis code OLD1 is inactive.  Do you wish to use it anyway?"), MessageBoxes::No);
    // No to the inactive code refuses it and clears the field.
    ASSERT_TRUE(editor().diagnosisEntered(1).has_value());
    EXPECT_TRUE(editor().record().isBlank(QStringLiteral("Diagnosis 1")));

    editor().setValue(QStringLiteral("Diagnosis 1"), QStringLiteral("OLD1"));
    boxes.expectAsk(QStringLiteral("Diagnosis code OLD1 is inactive.  Do you wish to use it anyway?"), MessageBoxes::Yes);
    // Yes keeps the inactive code.
    EXPECT_FALSE(editor().diagnosisEntered(1).has_value());
    EXPECT_EQ(editor().text(QStringLiteral("Diagnosis 1")), QStringLiteral("OLD1"));

    editor().setValue(QStringLiteral("Diagnosis 2"), QStringLiteral("M54.5"));
    EXPECT_FALSE(editor().diagnosisEntered(2).has_value());
    editor().setValue(QStringLiteral("Diagnosis 3"), QStringLiteral("M54.5"));
    boxes.expectWarning(QStringLiteral("You have two diagnosis set for the same diagnosis code."));
    // A second field holding M54.5 is refused at the later field.
    focus = editor().diagnosisEntered(3);
    ASSERT_TRUE(focus.has_value());
    EXPECT_EQ(focus->field, QStringLiteral("Diagnosis 3"));

    // The accepted inactive code does not stop the save.
    editor().setValue(QStringLiteral("Diagnosis 3"), QString());
    // The duplicate is cleared first, so only the accepted inactive code remains.
    EXPECT_FALSE(editor().save().has_value());
}

TEST_P(CaseEditorTest, InactiveCarrierIsRefusedOnLeavingTheField)
{
    addCarrier(QStringLiteral("MED"));
    addCarrier(QStringLiteral("GONE"), true);
    startCase(QStringLiteral("DOEJA000"));
    editor().setValue(QStringLiteral("Insurance Carrier #1"), QStringLiteral("MED"));
    EXPECT_FALSE(editor().carrierEntered(1).has_value());
    // Lower-case "gone" still finds the inactive GONE.
    editor().setValue(QStringLiteral("Insurance Carrier #2"), QStringLiteral("gone"));
    boxes.expectWarning(QStringLiteral("This insurance carrier is inactive.  Please select a different one."));
    const auto focus = editor().carrierEntered(2);
    ASSERT_TRUE(focus.has_value());
    // Carrier #2 is refused on the Policy2 page.
    EXPECT_EQ(focus->page, CasePage::Policy2);
    EXPECT_EQ(focus->field, QStringLiteral("Insurance Carrier #2"));
}

TEST_P(CaseEditorTest, AcceptAssignmentChangeOfASavedCaseIsExplained)
{
    startCase(QStringLiteral("DOEJA000"));
    editor().setAcceptAssignment(1, true);   // a new case has no transactions to explain
    ASSERT_FALSE(editor().save().has_value());
    // Changing the flag on a saved case brings this notice.
    boxes.expectInform(QStringLiteral("Changing the accept assignment will only affect new transactions.\rCurrent "
                                      "transactions must be saved again in order for these changes to be applied."));
    editor().setAcceptAssignment(1, false);
    boxes.verify();
    editor().setAcceptAssignment(1, false);  // no change, no notice
    EXPECT_FALSE(editor().record().flag(QStringLiteral("Accept Assignment #1")));
}

TEST_P(CaseEditorTest, RelationshipNameGivesCodeAndShortRelationship)
{
    const struct {
        const char* name;
        const char* code;
        const char* relationship;
    } cases[] = {
        {"Grandfather or Grandmother", "04", "Other"},
        {"Adopted Child", "19", "Child"},
        {"Spouse", "01", "Spouse"},
        {"Other Adult", "G8", "Other"},
    };
    // Setting policy 2's relationship name writes both its code and its short relationship. Policy
    // 1 keeps its default code.
    ASSERT_TRUE(editor().newCase(QStringLiteral("DOEJA000")));
    for (const auto& c : cases) {
        editor().setRelationship(2, QString::fromLatin1(c.name));
        EXPECT_EQ(editor().text(QStringLiteral("Insured Relationship Code #2")), QString::fromLatin1(c.code)) << c.name;
        EXPECT_EQ(editor().text(QStringLiteral("Insured Relationship #2")), QString::fromLatin1(c.relationship)) << c.name;
    }
    EXPECT_EQ(editor().text(QStringLiteral("Insured Relationship Code #1")), QStringLiteral("18"));
}

TEST_P(CaseEditorTest, MovingToAnotherCaseAsksAboutUnsavedChanges)
{
    const std::int64_t first = addCase(QStringLiteral("DOEJA000"), {{"Description", "First"}});
    const std::int64_t second = addCase(QStringLiteral("DOEJA000"), {{"Description", "Second"}});
    const QString question = QStringLiteral("The case information has changed. Do you want to save your changes?");
    ASSERT_TRUE(editor().open(first));
    EXPECT_TRUE(editor().moveToCase(second));   // nothing changed, nothing asked

    editor().setValue(QStringLiteral("Description"), QStringLiteral("Second, edited"));
    // Cancel keeps the editor on the edited case, with its changes.
    boxes.expectAsk(question, MessageBoxes::Cancel);
    EXPECT_FALSE(editor().moveToCase(first));
    EXPECT_EQ(editor().caseNumber(), second);
    EXPECT_TRUE(editor().isModified());

    boxes.expectAsk(question, MessageBoxes::No);
    // No drops the edits and moves, so the second case keeps its old description.
    EXPECT_TRUE(editor().moveToCase(first));
    EXPECT_EQ(editor().caseNumber(), first);
    EXPECT_EQ(caseRow(second).text(QStringLiteral("Description")), QStringLiteral("Second"));

    editor().setValue(QStringLiteral("Description"), QStringLiteral("First, edited"));
    boxes.expectAsk(question, MessageBoxes::Yes);
    // Yes saves the edits, then moves.
    EXPECT_TRUE(editor().moveToCase(second));
    EXPECT_EQ(caseRow(first).text(QStringLiteral("Description")), QStringLiteral("First, edited"));

    // A save refused on the way keeps the window on its case.
    editor().setValue(QStringLiteral("Description"), QString());
    boxes.expectAsk(question, MessageBoxes::Yes);
    boxes.expectWarning(CaseEditor::DescriptionMissing);
    // The refused save makes moveToCase return false, and the editor stays on the second case.
    EXPECT_FALSE(editor().moveToCase(first));
    EXPECT_EQ(editor().caseNumber(), second);
}

TEST_P(CaseEditorTest, SavingWritesOnlyWhatTheWindowChanged)
{
    const std::int64_t caseNumber = addCase(QStringLiteral("DOEJA000"));
    ASSERT_TRUE(editor().open(caseNumber));
    editor().setValue(QStringLiteral("Description"), QStringLiteral("Follow-up"));
    // Posting a charge moves the visit counter meanwhile.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVCAS SET [Visit Series Counter] = ? WHERE [Case Number] = ?"), {5.0, caseNumber});
    ASSERT_FALSE(editor().save().has_value());
    const RowData saved = caseRow(caseNumber);
    EXPECT_EQ(saved.text(QStringLiteral("Description")), QStringLiteral("Follow-up"));
    // Only the field the editor changed was written, so the counter of 5 remains.
    EXPECT_EQ(saved.number(QStringLiteral("Visit Series Counter")), 5.0);
}

TEST_P(CaseEditorTest, CopyAndDeleteCases)
{
    const std::int64_t billed = addCase(QStringLiteral("DOEJA000"), {{"Guarantor", "DOEMA000"}});
    addCharge(QStringLiteral("DOEJA000"), billed, 100);
    ASSERT_TRUE(editor().open(billed));

    permissions.denied = {PermissionItems::CopyCase, PermissionItems::DeleteCase};
    // Both refuse without a box while the permissions are denied.
    EXPECT_FALSE(editor().copyCase());
    EXPECT_FALSE(editor().deleteCase());
    permissions.denied.clear();

    // A case with transactions refuses deletion.
    boxes.expectWarning(QStringLiteral("This case has transactions and cannot be deleted."));
    EXPECT_FALSE(editor().deleteCase());
    boxes.verify();

    // The copy is a new, unsaved case, marked modified so it can be saved.
    ASSERT_TRUE(editor().copyCase());
    EXPECT_TRUE(editor().isNew());
    EXPECT_TRUE(editor().isModified());
    ASSERT_FALSE(editor().save().has_value());
    const std::int64_t copy = editor().caseNumber();
    EXPECT_NE(copy, billed);
    EXPECT_EQ(caseRow(copy).text(QStringLiteral("Guarantor")), QStringLiteral("DOEMA000"));
    // The copy carries the billed case's description, the one addCase gave it.
    EXPECT_EQ(caseRow(copy).text(QStringLiteral("Description")), QStringLiteral("Checkup"));
    // A KVCCD row keyed to the copy shows that deleting the case removes its KVCCD rows too.
    insert(QStringLiteral("KVCCD"), row({{"Case Number", copy}, {"Required Alphanumeric", "x"}}));

    boxes.expectAsk(QStringLiteral("Are you sure you want to delete this case?"), MessageBoxes::No);
    EXPECT_FALSE(editor().deleteCase());
    boxes.expectAsk(QStringLiteral("Are you sure you want to delete this case?"), MessageBoxes::Yes);
    EXPECT_TRUE(editor().deleteCase());
    // After the delete the editor has no case open, and the billed original remains.
    EXPECT_FALSE(editor().isOpen());
    EXPECT_TRUE(caseRow(copy).isEmpty());
    EXPECT_EQ(count(QStringLiteral("KVCCD")), 0);
    EXPECT_FALSE(caseRow(billed).isEmpty());
}

TM_ENGINE_TEST_SUITE(CaseEditorTest);

} // namespace
