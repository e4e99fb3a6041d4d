/*
 * Tests ProgramOptions against a freshly made practice on each engine. SetUp opens the practice,
 * adds one procedure with code TAX so the code checks have something to find, and loads the
 * options. Tests change values, save through the scripted message boxes, and read the results back
 * through a second ProgramOptions or directly from the tables. The checks cover defaults, the
 * order of validation and the page each failure selects, boundary values, notices after a save,
 * and the audit triggers that the audit list switches.
 */
#include "ShellFixture.h"

#include "AuditTriggers.h"
#include "PracticeDatabase.h"
#include "PracticeSettings.h"
#include "ProgramOptions.h"
#include "SchemaTable.h"
#include "TcpQuery.h"

namespace {

using Page = ProgramOptions::Page;

class ProgramOptionsTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // When the base setup skips the test, nothing is opened, and TearDown only resets empty
        // pointers.
        if (IsSkipped())
            return;
        m_session = connectedSession();
        m_folder = makePractice(*m_session, QStringLiteral("Main"), QStringLiteral("Main Street"));
        m_practice = m_session->store().openPractice(m_folder, false);
        TcpQuery::exec(*m_practice, QStringLiteral("INSERT INTO KVPRO ([Code 1], [Description]) VALUES (?, ?)"),
                       {QStringLiteral("TAX"), QStringLiteral("Sales tax")});
        options = std::make_unique<ProgramOptions>(*m_practice);
        options->load();
    }
    void TearDown() override
    {
        // The options and the practice connection are released before the session that opened the
        // practice.
        options.reset();
        m_practice.reset();
        m_session.reset();
        ShellTest::TearDown();
    }
    Connection& practice() { return *m_practice; }
    // A trigger counts as present when find reports a table for it.
    bool triggerExists(const QString& name) { return !AuditTriggers(practice()).find(name).table.isEmpty(); }

    std::unique_ptr<ProgramOptions> options;

private:
    std::unique_ptr<ShellSession> m_session;
    QString m_folder;
    std::unique_ptr<Connection> m_practice;
};

TEST_P(ProgramOptionsTest, ANewPracticeStartsWithTheDefaultsAndEveryControlHasItsColumn)
{
    // Every control must map to a column of the options row. Controls without a default are
    // checked only for the column.
    for (const ProgramOptions::Control& control : ProgramOptions::controls()) {
        EXPECT_TRUE(options->hasColumn(control.column)) << control.column.toStdString();
        const Value def = ProgramOptions::defaultValue(control.column);
        if (!def.isNull()) {
            EXPECT_EQ(options->value(control.column).toString(), def.toString()) << control.column.toStdString();
        }
    }
    // Aging by date from, 0-30, 60, 90 for patients and 0-30, 60, 90, 120 for insurance.
    EXPECT_TRUE(options->flag(QStringLiteral("Pat Age By Date From")));
    EXPECT_EQ(options->number(QStringLiteral("Pat Aging Column 1 End")), 30);
    EXPECT_EQ(options->number(QStringLiteral("Ins Aging Column 4")), 120);
    EXPECT_EQ(options->text(QStringLiteral("Deposit_Date")), QStringLiteral("REMIT"));
    EXPECT_EQ(options->auditList(), ProgramOptions::allAuditEntries());
}

TEST_P(ProgramOptionsTest, EachCheckShowsItsMessageBringsItsPageForwardAndSavesNothing)
{
    struct Case {
        const char* name;
        QList<std::pair<QString, Value>> values;
        Page page;
        QString message;
    };
    // With the default patient aging of 0 to 30, 60 and 90, setting column 2 to 30 fails because
    // 30 is not greater than the column 1 end of 30. Setting column 3 to 60 fails against column
    // 2's 60 in the same way.
    const QList<Case> cases = {
        {"patient start below 0", {{"Pat Aging Column 1 Start", -1}}, Page::AgingReports,
         "Patient Aging Column 1 Beginning cannot be less than 0"},
        {"patient end below start", {{"Pat Aging Column 1 Start", 10}, {"Pat Aging Column 1 End", 5}}, Page::AgingReports,
         "Patient Aging Column 1 End cannot be less than 10"},
        {"patient column 2 not above end", {{"Pat Aging Column 2", 30}}, Page::AgingReports,
         "Patient Aging Column 2 must be greater than 30"},
        {"patient column 3 not above 2", {{"Pat Aging Column 3", 60}}, Page::AgingReports,
         "Patient Aging Column 3 must be greater than 60"},
        {"insurance start below 0", {{"Ins Aging Column 1 Start", -5}}, Page::AgingReports,
         "Insurance Aging Column 1 Beginning cannot be less than 0"},
        {"insurance column 4 not above 3", {{"Ins Aging Column 4", 90}}, Page::AgingReports,
         "Insurance Aging Column 4 must be greater than 90"},
        {"claim notes without code", {{"Create Billing Notes", true}}, Page::Billing,
         "You must fill in a default Claim Billing Note Code if the 'Create claim billing notes' field is checked."},
        {"statement notes without code", {{"Create Statement Billing Notes", true}}, Page::Billing,
         "You must fill in a default Statement Billing Note Code if the 'Create statement billing notes' field is checked."},
        {"cycle billing without days", {{"Use Cycle Billing", true}}, Page::Billing,
         "You must fill in a value for \"Cycle Billing Days\" if the \"Use Cycle Billing\" field is checked."},
        {"unknown claim note code", {{"Billing Note Code", "NOPE"}}, Page::Billing,
         "The default Claim Billing Note Code doesn't exist.  Please select another code."},
        {"unknown statement note code", {{"Statement Bill Note", "NOPE"}}, Page::Billing,
         "The default Statement Billing Note Code doesn't exist.  Please select another code."},
        {"tax without code", {{"Auto Calculate Tax", true}}, Page::DataEntry,
         "You must fill in a code if auto create tax entry is checked."},
        {"unknown tax code", {{"Default Tax Code", "NOTAX"}}, Page::DataEntry,
         "The default Tax Code doesn't exist.  Please select another code."},
        {"log off after 0 minutes", {{"Auto Log Off", true}, {"Log Off Min", 0}}, Page::Hipaa,
         "The auto log off time must be greater than 0."},
        {"9 diagnoses", {{"Number_of_Diagnosis", 9}}, Page::DataEntry,
         "The Number of Diagnosis must at least 4 and no more than 8."},
        {"3 diagnoses", {{"Number_of_Diagnosis", 3}}, Page::DataEntry,
         "The Number of Diagnosis must at least 4 and no more than 8."},
        // The first failure in order wins.
        {"aging before billing", {{"Use Cycle Billing", true}, {"Pat Aging Column 3", 10}}, Page::AgingReports,
         "Patient Aging Column 3 must be greater than 60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reloading before each case resets every value, so only that case's changes can fail.
        options->load();
        for (const auto& [column, value] : c.values)
            options->setValue(column, value);
        boxes.expectError(c.message);
        // page starts at General, so it matches a case only when save sets it to the failing
        // check's page.
        Page page = Page::General;
        EXPECT_FALSE(options->save(boxes, true, &page));
        EXPECT_EQ(page, c.page);
        boxes.verify();
    }
    // A fresh load shows the failed saves stored nothing: diagnoses is still 4 and the patient
    // start is still 0.
    ProgramOptions stored(practice());
    stored.load();
    EXPECT_EQ(stored.number(QStringLiteral("Number_of_Diagnosis")), 4);
    EXPECT_EQ(stored.number(QStringLiteral("Pat Aging Column 1 Start")), 0);
}

TEST_P(ProgramOptionsTest, BoundaryValuesAreAcceptedAndSaved)
{
    // A start of 0 with an end of 0 is allowed, and 8 diagnoses is the top of the allowed 4 to 8.
    options->setValue(QStringLiteral("Pat Aging Column 1 End"), 0);   // start 0, end 0
    options->setValue(QStringLiteral("Number_of_Diagnosis"), 8);
    // The lower-case tax still passes the code check against the TAX procedure, and it is stored
    // as typed.
    options->setValue(QStringLiteral("Default Tax Code"), QStringLiteral("tax"));
    options->setValue(QStringLiteral("Auto Calculate Tax"), true);
    options->setValue(QStringLiteral("Create Billing Notes"), true);
    options->setValue(QStringLiteral("Billing Note Code"), QStringLiteral("TAX"));
    // Kept as a practice setting, not in the options row.
    options->setValue(ProgramOptions::ElectronicStatementFolder, QStringLiteral("/srv/statements"));
    ASSERT_TRUE(options->save(boxes, true));

    ProgramOptions stored(practice());
    stored.load();
    EXPECT_EQ(stored.number(QStringLiteral("Pat Aging Column 1 End")), 0);
    EXPECT_EQ(stored.number(QStringLiteral("Number_of_Diagnosis")), 8);
    EXPECT_EQ(stored.text(QStringLiteral("Default Tax Code")), QStringLiteral("tax"));
    EXPECT_EQ(stored.text(ProgramOptions::ElectronicStatementFolder), QStringLiteral("/srv/statements"));

    // Changed again: the one setting row follows.
    stored.setValue(ProgramOptions::ElectronicStatementFolder, QStringLiteral("/srv/estatements"));
    ASSERT_TRUE(stored.save(boxes, true));
    EXPECT_EQ(PracticeSettings::value(practice(), PracticeSettings::ElectronicStatementFolder), QStringLiteral("/srv/estatements"));
    // Counting rows for the setting id shows the second save updated the one row rather than
    // adding a second.
    EXPECT_EQ(TcpQuery::scalar(practice(), QStringLiteral("SELECT COUNT(*) FROM KVPRS WHERE [Setting ID] = ?"),
                               {PracticeSettings::ElectronicStatementFolder})
                  .toInt(),
              1);
}

TEST_P(ProgramOptionsTest, NoticesFollowASaveThatChangedTheirSettings)
{
    options->setValue(QStringLiteral("Use Color-coding"), true);
    options->setValue(QStringLiteral("Hide_Inactive"), true);
    options->setValue(QStringLiteral("Auto Log Off"), true);
    options->setValue(QStringLiteral("Log Off Min"), 15);
    // Each of the three changed settings brings its notice after the save, even though the
    // practice is flagged as having no users.
    boxes.expectInform(ProgramOptions::AutoLogOffNotice)
        .expectInform(ProgramOptions::ColorCodingNotice)
        .expectInform(ProgramOptions::HideInactiveNotice);
    ASSERT_TRUE(options->save(boxes, /*practiceHasUsers=*/false));
    boxes.verify();

    // Saved again unchanged in a practice with users: no notice at all.
    ASSERT_TRUE(options->save(boxes, true));
}

TEST_P(ProgramOptionsTest, TheAuditPageSwitchesTheTriggersOfEachTableAndEvent)
{
    // The address update trigger exists by default. Turning off Address Delete drops only that
    // delete trigger, and turning off Patient drops only the patient update trigger.
    ASSERT_TRUE(triggerExists(QStringLiteral("KVADDUPDATE_AUDIT")));
    options->setAudited(QStringLiteral("Address Delete"), false);
    options->setAudited(QStringLiteral("Patient"), false);
    ASSERT_TRUE(options->save(boxes, true));
    EXPECT_TRUE(triggerExists(QStringLiteral("KVADDUPDATE_AUDIT")));
    EXPECT_FALSE(triggerExists(QStringLiteral("KVADDDELETE_AUDIT")));
    EXPECT_FALSE(triggerExists(QStringLiteral("KVPATUPDATE_AUDIT")));
    EXPECT_TRUE(triggerExists(QStringLiteral("KVPATDELETE_AUDIT")));

    // The list is kept: the trigger check at the next open leaves the choice alone, and puts back
    // what the list wants.
    ProgramOptions stored(practice());
    stored.load();
    EXPECT_FALSE(stored.audited(QStringLiteral("Address Delete")));
    // Drops a trigger the list still wants, then applies the stored list. The missing trigger
    // returns, and the unwanted one stays gone.
    AuditTriggers(practice()).drop(QStringLiteral("KVTRNUPDATE_AUDIT"), QStringLiteral("KVTRN"));
    ProgramOptions::applyAuditList(practice(), stored.auditList());
    EXPECT_TRUE(triggerExists(QStringLiteral("KVTRNUPDATE_AUDIT")));
    EXPECT_FALSE(triggerExists(QStringLiteral("KVADDDELETE_AUDIT")));

    // Nothing audited at all is a choice of its own, not "never chosen".
    for (const QString& entry : ProgramOptions::allAuditEntries())
        stored.setAudited(entry, false);
    ASSERT_TRUE(stored.save(boxes, true));
    stored.load();
    // An empty list reloads as empty, and applying it removes every trigger checked here,
    // DQRPTInsert_Audit included.
    EXPECT_TRUE(stored.auditList().isEmpty());
    EXPECT_FALSE(triggerExists(QStringLiteral("KVTRNUPDATE_AUDIT")));
    EXPECT_FALSE(triggerExists(QStringLiteral("DQRPTInsert_Audit")));
}

TM_ENGINE_TEST_SUITE(ProgramOptionsTest);

} // namespace
