/*
 * Exercises the patient editor against a practice database through tests instantiated by
 * TM_ENGINE_TEST_SUITE. The tests cover new records and their defaults, the permission asked on
 * opening, chart numbers that are generated or typed, partial saves of existing records, phone
 * changes pushed to future appointments, and address copying. The fixture class builds one editor
 * per test on first use, so every call in a test goes to the same editor and its open record
 * carries from call to call. Helpers insert appointment rows with known phones for chart DOEJA000
 * and read one column back by id, so a test can compare stored phones before and after a save. A
 * message box a call will raise is scripted with boxes.expectWarning or expectAsk before that
 * call.
 */
#include "AppointmentPhones.h"
#include "MasterFileFixture.h"
#include "PatientEditor.h"
#include "RowQueries.h"
#include "TcpQuery.h"

namespace {

class PatientEditorTest : public MasterFileTest
{
protected:
    PatientEditor& editor()
    {
        // The editor is created over the fixture's session only on the first call. Later calls
        // return the same instance, so an open or new record stays in place between calls within
        // one test.
        if (!m_editor)
            m_editor = std::make_unique<PatientEditor>(session());
        return *m_editor;
    }

    // A new patient typed into the window and saved; answers the chart number it got.
    QString saveNew(const QString& last, const QString& first, const QString& chart = {})
    {
        EXPECT_TRUE(editor().newPatient());
        // An empty chart argument leaves the number blank, which makes save generate one from the
        // name.
        editor().setValue(QStringLiteral("Chart Number"), chart);
        editor().setValue(QStringLiteral("Last Name"), last);
        editor().setValue(QStringLiteral("First Name"), first);
        const auto refused = editor().save();
        // On a refusal the refusal's message is streamed into the failure, so the reason shows in
        // the test output.
        EXPECT_FALSE(refused.has_value()) << (refused ? refused->message.toStdString() : std::string());
        // After a successful save this is the number the record was stored under, whether it was
        // typed or generated.
        return editor().chartNumber();
    }

    std::int64_t addAppointment(const QDate& date, const QTime& start, int minutes)
    {
        // Every single appointment belongs to DOEJA000 and starts with home (555)111-0000 and cell
        // (555)999-0000. These are the values the phone tests expect to see either replaced or
        // kept.
        return insert(QStringLiteral("DQAPP"), row({{"Chart Number", "DOEJA000"}, {"Date", date}, {"Start Time", start},
                                                    {"length", minutes}, {"Phone", "(555)111-0000"},
                                                    {"cell phone", "(555)999-0000"}}));
    }
    std::int64_t addRepeating(const QDate& end, const QTime& endTime)
    {
        // A repeating appointment has a fixed start date and no length. Whether it counts as
        // future depends only on its End Date and End Time, and an empty QDate stands for no end
        // date.
        return insert(QStringLiteral("DQRPT"), row({{"Chart Number", "DOEJA000"}, {"Start Date", QDate(2026, 1, 5)},
                                                    {"End Date", end}, {"End Time", endTime},
                                                    {"Phone", "(555)111-0000"}, {"cell phone", "(555)999-0000"}}));
    }
    QString appointmentPhone(const char* table, const char* idColumn, std::int64_t id, const char* column)
    {
        // Column, table and id-column names are placed into the SQL with arg, while the id is
        // bound as a parameter. The single value that comes back is read as a string.
        return TcpQuery::scalar(db(), QStringLiteral("SELECT [%1] FROM %2 WHERE [%3] = ?")
                                          .arg(QLatin1String(column), QLatin1String(table), QLatin1String(idColumn)),
                                {id})
            .toString();
    }

private:
    // Stays empty until editor() is first called.
    std::unique_ptr<PatientEditor> m_editor;
};

TEST_P(PatientEditorTest, NewRecordStartsWithItsDefaultsAndTheBillingCode)
{
    // newPatient returns false when it is refused, so a failure here stops the rest of the test.
    ASSERT_TRUE(editor().newPatient());
    EXPECT_EQ(editor().caption(), QStringLiteral("Patient / Guarantor: (new)"));
    const RowData& r = editor().record();
    EXPECT_EQ(r.text(QStringLiteral("Billing Code")), QStringLiteral("A"));
    EXPECT_EQ(r.text(QStringLiteral("Patient Type")), QStringLiteral("Patient"));
    EXPECT_EQ(r.text(QStringLiteral("Sex")), QStringLiteral("Female"));
    EXPECT_EQ(r.text(QStringLiteral("Country")), QStringLiteral("USA"));
    // Date Created is filled from the fixture clock, not from the system date.
    EXPECT_EQ(r.date(QStringLiteral("Date Created")), clock.today());
    EXPECT_FALSE(r.date(QStringLiteral("Date of Last Payment")).isValid());
    EXPECT_FALSE(r.flag(QStringLiteral("Signature on File")));
    EXPECT_FALSE(r.flag(QStringLiteral("In Collections")));
    EXPECT_EQ(r.integer(QStringLiteral("EntityType")), 1);
    // User Code comes out as ANN even though the test never sets it.
    EXPECT_EQ(r.text(QStringLiteral("User Code")), QStringLiteral("ANN"));
    // Filling in the defaults does not mark the record as modified.
    EXPECT_FALSE(editor().isModified());

    // Starting a new patient creates the default billing code A in KVBCO when the table has no
    // such code.
    EXPECT_EQ(count(QStringLiteral("KVBCO")), 1);
    const RowData code = RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVBCO")).value_or(RowData());
    EXPECT_EQ(code.text(QStringLiteral("Code")), QStringLiteral("A"));
    EXPECT_EQ(code.text(QStringLiteral("Description")), QStringLiteral("Default Billing Code"));
    EXPECT_EQ(code.date(QStringLiteral("Date Created")), clock.today());

    // A second new record finds the code in place.
    ASSERT_TRUE(editor().newPatient());
    EXPECT_EQ(count(QStringLiteral("KVBCO")), 1);
    // Each newPatient call asks the NewPatient permission once, so two calls leave two entries.
    EXPECT_EQ(permissions.asked, (QList<int>{PermissionItems::NewPatient, PermissionItems::NewPatient}));
}

TEST_P(PatientEditorTest, OpeningNeedsThePermissionOfItsKind)
{
    addPatient(QStringLiteral("DOEJA000"), QStringLiteral("Doe"), QStringLiteral("Jane"));
    // With both items denied, neither a new record nor an existing one may be opened.
    permissions.denied = {PermissionItems::NewPatient, PermissionItems::EditPatient};
    EXPECT_FALSE(editor().newPatient());
    EXPECT_FALSE(editor().open(QStringLiteral("DOEJA000")));
    EXPECT_FALSE(editor().isOpen());
    // A refused newPatient stops before the default billing code is created.
    EXPECT_EQ(count(QStringLiteral("KVBCO")), 0);

    permissions.denied.clear();
    // The chart number is matched regardless of case, so lower-case doeja000 opens DOEJA000.
    ASSERT_TRUE(editor().open(QStringLiteral("doeja000")));
    EXPECT_EQ(editor().caption(), QStringLiteral("Patient / Guarantor: Doe, Jane"));
    // The warning is scripted before the open that is expected to raise it.
    boxes.expectWarning(PatientEditor::notFoundMessage(QStringLiteral("NOBODY")));
    EXPECT_FALSE(editor().open(QStringLiteral("NOBODY")));
}

TEST_P(PatientEditorTest, BlankChartNumbersAreGeneratedFromTheName)
{
    // The expected numbers fit a pattern of three letters of the last name, two of the first name,
    // upper case, then a three-digit sequence. Smith, John gives SMI + JO + 000, and a second
    // Smith, John gets 001.
    EXPECT_EQ(saveNew(QStringLiteral("Smith"), QStringLiteral("John")), QStringLiteral("SMIJO000"));
    EXPECT_EQ(editor().caption(), QStringLiteral("Patient / Guarantor: Smith, John"));
    EXPECT_EQ(saveNew(QStringLiteral("Smith"), QStringLiteral("John")), QStringLiteral("SMIJO001"));
    // The apostrophe in O'Neil appears as 0 in the generated number, giving O0N + AL + 000.
    EXPECT_EQ(saveNew(QStringLiteral("O'Neil"), QStringLiteral("Al")), QStringLiteral("O0NAL000"));
    // chartNumbers() lists the stored numbers in sorted order.
    EXPECT_EQ(chartNumbers(), (QStringList{"O0NAL000", "SMIJO000", "SMIJO001"}));
    EXPECT_EQ(patient(QStringLiteral("SMIJO001")).text(QStringLiteral("User Code")), QStringLiteral("ANN"));
}

TEST_P(PatientEditorTest, NumericChartNumbersStartAfterNameBasedOnes)
{
    insertCharts({QStringLiteral("SMIJO000"), QStringLiteral("DOEJA000")});
    // With the Numeric option the numbers have eight digits. The existing name-based charts do not
    // count toward the sequence, so numbering begins at 00000001.
    setOption("Numeric", true);
    EXPECT_EQ(saveNew(QStringLiteral("Smith"), QStringLiteral("John")), QStringLiteral("00000001"));
    EXPECT_EQ(saveNew(QStringLiteral("Doe"), QStringLiteral("Jane")), QStringLiteral("00000002"));
}

TEST_P(PatientEditorTest, TypedChartNumberMustBeNew)
{
    insertCharts({QStringLiteral("SMIJO000")});
    ASSERT_TRUE(editor().newPatient());
    // The typed number is compared regardless of case, and the message quotes it in upper case.
    editor().setValue(QStringLiteral("Chart Number"), QStringLiteral("smijo000"));
    editor().setValue(QStringLiteral("Last Name"), QStringLiteral("Smith"));
    const QString text = QStringLiteral(
        "Chart number SMIJO000 already exists.\nEnter a unique number or leave it blank\nto automatically generate it.");
    boxes.expectWarning(text);
    const auto refused = editor().save();
    ASSERT_TRUE(refused.has_value());
    // The refusal names the page and the field, so the window can move focus to the field that was
    // refused.
    EXPECT_EQ(refused->page, PatientPage::NameAddress);
    EXPECT_EQ(refused->field, QStringLiteral("Chart Number"));
    EXPECT_EQ(refused->message, text);
    EXPECT_TRUE(editor().isNew());
    // The only row is the chart inserted beforehand, so nothing was written and the record is
    // still new.
    EXPECT_EQ(count(QStringLiteral("KVPAT")), 1);

    // Typed numbers are kept in upper case.
    editor().setValue(QStringLiteral("Chart Number"), QStringLiteral(" smith1 "));
    EXPECT_FALSE(editor().save().has_value());
    EXPECT_EQ(editor().chartNumber(), QStringLiteral("SMITH1"));
}

TEST_P(PatientEditorTest, LastNameIsRequired)
{
    ASSERT_TRUE(editor().newPatient());
    editor().setValue(QStringLiteral("First Name"), QStringLiteral("John"));
    // A first name alone is not enough to save.
    boxes.expectWarning(QStringLiteral("You must enter the patient's last name"));
    const auto refused = editor().save();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->field, QStringLiteral("Last Name"));
    // Nothing is inserted when the save is refused.
    EXPECT_EQ(count(QStringLiteral("KVPAT")), 0);
}

TEST_P(PatientEditorTest, NameWithEveryNumberTakenGetsNoneAndSaysSo)
{
    QStringList taken;
    // The test assumes that Li, Jo produces the candidates LIJO0000 to LIJO9999, so taking all
    // 10000 of them leaves no free number.
    for (int n = 0; n <= 9999; ++n)
        taken << QStringLiteral("LIJO%1").arg(n, 4, 10, QLatin1Char('0'));
    insertCharts(taken);
    ASSERT_TRUE(editor().newPatient());
    editor().setValue(QStringLiteral("Last Name"), QStringLiteral("Li"));
    editor().setValue(QStringLiteral("First Name"), QStringLiteral("Jo"));
    boxes.expectWarning(PatientEditor::NoFreeChartNumber);
    const auto refused = editor().save();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->field, QStringLiteral("Chart Number"));
    // The count is still only the 10000 prefilled charts.
    EXPECT_EQ(count(QStringLiteral("KVPAT")), 10000);
}

TEST_P(PatientEditorTest, SavingAnExistingPatientWritesOnlyWhatChanged)
{
    addPatient(QStringLiteral("DOEJA000"), QStringLiteral("Doe"), QStringLiteral("Jane"), {{"City", "Springfield"}});
    ASSERT_TRUE(editor().open(QStringLiteral("DOEJA000")));
    // The chart number of an existing record is its key and is not editable.
    EXPECT_FALSE(editor().chartNumberEditable());
    editor().setValue(QStringLiteral("City"), QStringLiteral("Shelbyville"));
    editor().setValue(QStringLiteral("Chart Number"), QStringLiteral("OTHER"));   // the key stays
    EXPECT_TRUE(editor().isModified());
    // Posting updates the balance while the window is open.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVPAT SET [Patient Reference Balance] = ? WHERE [Chart Number] = ?"),
                   {125.5, QStringLiteral("DOEJA000")});

    EXPECT_FALSE(editor().save().has_value());
    const RowData saved = patient(QStringLiteral("DOEJA000"));
    EXPECT_EQ(saved.text(QStringLiteral("City")), QStringLiteral("Shelbyville"));
    // The save writes only the columns the editor changed, so the balance written by the UPDATE
    // survives.
    EXPECT_EQ(saved.number(QStringLiteral("Patient Reference Balance")), 125.5);
    EXPECT_FALSE(editor().isModified());
    EXPECT_EQ(count(QStringLiteral("KVPAT")), 1);
}

TEST_P(PatientEditorTest, PhoneChangeWithoutFutureAppointmentsAsksNothing)
{
    addPatient(QStringLiteral("DOEJA000"), QStringLiteral("Doe"), QStringLiteral("Jane"), {{"Phone 1", "(555)111-0000"}});
    // The appointment is dated the day before the fixture clock's today, so it is not a future
    // one.
    const std::int64_t past = addAppointment(QDate(2026, 12, 11), QTime(10, 0), 30);
    ASSERT_TRUE(editor().open(QStringLiteral("DOEJA000")));
    editor().setValue(QStringLiteral("Phone 1"), QStringLiteral("(555)222-0000"));
    EXPECT_FALSE(editor().save().has_value());
    EXPECT_EQ(patient(QStringLiteral("DOEJA000")).text(QStringLiteral("Phone 1")), QStringLiteral("(555)222-0000"));
    // With no future appointments the save asks nothing and leaves past appointments alone.
    EXPECT_EQ(appointmentPhone("DQAPP", "Appointment ID", past, "Phone"), QStringLiteral("(555)111-0000"));
}

TEST_P(PatientEditorTest, PhoneChangeReachesTheFutureAppointmentsOnYes)
{
    addPatient(QStringLiteral("DOEJA000"), QStringLiteral("Doe"), QStringLiteral("Jane"),
               {{"Phone 1", "(555)111-0000"}, {"Phone 3", "(555)999-0000"}});
    // Now is 12/12/2026 09:30.
    const QDate today = clock.today();
    // For a single appointment the expected flags treat it as future when start plus length is
    // after now. With now at 09:30, a 09:00 start for 60 minutes ends at 10:00 and is future,
    // while 09:00 for 30 minutes ends exactly at 09:30 and is not. For repeating appointments an
    // end equal to now still counts as future, and so does no end date at all.
    const struct {
        const char* label;
        std::int64_t id;
        bool future;
    } single[] = {
        {"tomorrow", addAppointment(today.addDays(1), QTime(8, 0), 15), true},
        {"starts now", addAppointment(today, QTime(9, 30), 15), true},
        {"running: 09:00 for an hour", addAppointment(today, QTime(9, 0), 60), true},
        {"ends now: 09:00 for half an hour", addAppointment(today, QTime(9, 0), 30), false},
        {"earlier today", addAppointment(today, QTime(8, 0), 30), false},
        {"last year", addAppointment(today.addYears(-1), QTime(9, 0), 30), false},
    };
    const struct {
        const char* label;
        std::int64_t id;
        bool future;
    } repeating[] = {
        {"no end date", addRepeating(QDate(), QTime()), true},
        {"ends today 10:00", addRepeating(today, QTime(10, 0)), true},
        {"ends now", addRepeating(today, QTime(9, 30)), true},
        {"ended yesterday", addRepeating(today.addDays(-1), QTime(17, 0)), false},
    };
    // Another patient's appointment is not touched.
    const std::int64_t other = insert(QStringLiteral("DQAPP"), row({{"Chart Number", "SMIJO000"}, {"Date", today.addDays(3)},
                                                                     {"Start Time", QTime(9, 0)}, {"length", 15},
                                                                     {"Phone", "(555)111-0000"}}));

    ASSERT_TRUE(editor().open(QStringLiteral("DOEJA000")));
    editor().setValue(QStringLiteral("Phone 1"), QStringLiteral("(555)222-0000"));
    // The third argument is the box's title.
    boxes.expectAsk(QStringLiteral("Do you wish to update the home phone number for all future appointments?"),
                    MessageBoxes::Yes, QStringLiteral("Confirm Phone Change"));
    EXPECT_FALSE(editor().save().has_value());
    boxes.verify();

    for (const auto& a : single) {
        EXPECT_EQ(appointmentPhone("DQAPP", "Appointment ID", a.id, "Phone"),
                  a.future ? QStringLiteral("(555)222-0000") : QStringLiteral("(555)111-0000"))
            << a.label;
        // The cell phone stays the same because only Phone 1 changed.
        EXPECT_EQ(appointmentPhone("DQAPP", "Appointment ID", a.id, "cell phone"), QStringLiteral("(555)999-0000")) << a.label;
    }
    for (const auto& a : repeating)
        EXPECT_EQ(appointmentPhone("DQRPT", "Repeat ID", a.id, "Phone"),
                  a.future ? QStringLiteral("(555)222-0000") : QStringLiteral("(555)111-0000"))
            << a.label;
    EXPECT_EQ(appointmentPhone("DQAPP", "Appointment ID", other, "Phone"), QStringLiteral("(555)111-0000"));
    // Updated appointments get a Date Modified stamp.
    EXPECT_FALSE(TcpQuery::scalar(db(), QStringLiteral("SELECT [Date Modified] FROM DQAPP WHERE [Appointment ID] = ?"),
                                  {single[0].id})
                     .isEmpty());
}

TEST_P(PatientEditorTest, PhoneQuestionNamesWhatChangedAndNoLeavesTheAppointments)
{
    addPatient(QStringLiteral("DOEJA000"), QStringLiteral("Doe"), QStringLiteral("Jane"),
               {{"Phone 1", "(555)111-0000"}, {"Phone 3", "(555)999-0000"}});
    const std::int64_t id = addAppointment(clock.today().addDays(7), QTime(9, 0), 15);
    const struct {
        const char* home;
        const char* cell;
        const char* question;
    } cases[] = {
        {"(555)222-0000", "(555)999-0000", "Do you wish to update the home phone number for all future appointments?"},
        {"(555)222-0000", "(555)888-0000", "Do you wish to update the cell phone number for all future appointments?"},
        {"(555)333-0000", "(555)777-0000",
         "Do you wish to update the home and cell phone numbers for all future appointments?"},
    };
    // Each pass reopens the record saved by the pass before, so that save is the baseline. In the
    // second case the home phone equals the saved (555)222-0000 and only the cell phone differs,
    // so the question names only the cell phone.
    for (const auto& c : cases) {
        ASSERT_TRUE(editor().open(QStringLiteral("DOEJA000")));
        editor().setValue(QStringLiteral("Phone 1"), QString::fromLatin1(c.home));
        editor().setValue(QStringLiteral("Phone 3"), QString::fromLatin1(c.cell));
        boxes.expectAsk(QString::fromLatin1(c.question), MessageBoxes::No);
        EXPECT_FALSE(editor().save().has_value());
        boxes.verify();
        // Answering No still saves the patient's own phones.
        EXPECT_EQ(patient(QStringLiteral("DOEJA000")).text(QStringLiteral("Phone 3")), QString::fromLatin1(c.cell));
    }
    // After three No answers the appointment still has its original phones.
    EXPECT_EQ(appointmentPhone("DQAPP", "Appointment ID", id, "Phone"), QStringLiteral("(555)111-0000"));
    EXPECT_EQ(appointmentPhone("DQAPP", "Appointment ID", id, "cell phone"), QStringLiteral("(555)999-0000"));

    // Yes with only the cell number changed writes only the cell number.
    ASSERT_TRUE(editor().open(QStringLiteral("DOEJA000")));
    editor().setValue(QStringLiteral("Phone 3"), QStringLiteral("(555)000-1234"));
    // The answer is Yes, and the question asked is the cell-only one.
    boxes.expectAsk(QString::fromLatin1(cases[1].question), MessageBoxes::Yes);
    EXPECT_FALSE(editor().save().has_value());
    EXPECT_EQ(appointmentPhone("DQAPP", "Appointment ID", id, "Phone"), QStringLiteral("(555)111-0000"));
    EXPECT_EQ(appointmentPhone("DQAPP", "Appointment ID", id, "cell phone"), QStringLiteral("(555)000-1234"));
}

TEST_P(PatientEditorTest, CopyingAnAddressAsksBeforeReplacingOne)
{
    addPatient(QStringLiteral("DOEJO000"), QStringLiteral("Doe"), QStringLiteral("John"),
               {{"Street 1", "1 Elm St"}, {"City", "Springfield"}, {"State", "IL"}, {"Zip Code", "62701"}, {"Country", "USA"}});
    ASSERT_TRUE(editor().newPatient());
    // Nothing to replace yet: no question.
    EXPECT_TRUE(editor().copyAddressFromPatient(QStringLiteral("DOEJO000")));
    EXPECT_EQ(editor().text(QStringLiteral("Street 1")), QStringLiteral("1 Elm St"));

    RowData other = row({{"Street 1", "9 Oak Ave"}, {"City", "Shelbyville"}, {"State", "IL"}, {"Zip Code", "62565"}});
    boxes.expectAsk(QStringLiteral("Do you want to replace the current address information?"), MessageBoxes::No);
    // On No the current address stays and copyAddress returns false.
    EXPECT_FALSE(editor().copyAddress(other));
    EXPECT_EQ(editor().text(QStringLiteral("City")), QStringLiteral("Springfield"));
    boxes.expectAsk(QStringLiteral("Do you want to replace the current address information?"), MessageBoxes::Yes);
    EXPECT_TRUE(editor().copyAddress(other));
    EXPECT_EQ(editor().text(QStringLiteral("City")), QStringLiteral("Shelbyville"));
    EXPECT_EQ(editor().text(QStringLiteral("Country")), QStringLiteral("USA"));   // the source has none
}

// Instantiates the parameterised PatientEditorTest cases.
TM_ENGINE_TEST_SUITE(PatientEditorTest);

} // namespace
