// The patient list and the patient and case windows, offscreen, over the tutorial practice on each
// engine: they open with real data, bind to the patient and case logic, save through it, and put
// the user on the page and field of a refusal. With TOLLMARK_SHOTS set, pictures of every window
// and page go to that folder.

#include "ProgramOptions.h"
#include "GuiApplication.h"
#include "../../../shell/ShellFixture.h"

#include "CaseAccounts.h"
#include "CaseEditor.h"
#include "EnterAsTab.h"
#include "ListModel.h"
#include "MasterFileWindows.h"
#include "PatientDeletion.h"
#include "PatientEditor.h"
#include "RecordFields.h"
#include "RelationshipCodes.h"
#include "Shots.h"
#include "TcpQuery.h"
#include "TformCase.h"
#include "TformPatient.h"
#include "TformPatientList.h"
#include "TformSplashCommon.h"
#include "QtShellUi.h"
#include "TMainForm.h"
#include "TutorialData.h"
#include "TutorialPractice.h"
#include "WorkspaceWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QKeySequence>
#include <QSet>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QPushButton>
#include <QTimer>

namespace {

// Fixture for every test below, run once per engine by the instantiation at the end; each test
// starts from a freshly installed and opened tutorial practice, and the message-box double `boxes`
// from the base fixture must be told of each box before the call that raises it, then checked with
// verify().
class RecordWindowsTest : public ShellTest
{
protected:
    // Runs once before any test of the suite, because no widget can be built until the GUI
    // application exists.
    static void SetUpTestSuite()
    {
        ensureGuiApplication();
    }

    void SetUp() override
    {
        // The base setup may skip the test; returning at once leaves the generator, settings and
        // session untouched, and TearDown then only resets an empty pointer.
        ShellTest::SetUp();
        if (IsSkipped())
            return;
        // The generator is set before install() below, so that installing the tutorial fills the
        // practice through installTutorialData.
        TutorialPractice::setGenerator([](Connection& c) { installTutorialData(c); });
        // The root path goes into the settings before the session is created and connected.
        settings().writeString(ShellSession::DataKey, ShellSession::RootPathValue, rootPath());
        session = makeSession(true);
        // A fatal assertion here ends SetUp, and gtest then skips the test body, so no test runs
        // without an opened practice.
        ASSERT_TRUE(session->connectRoot(ui, serverType()));
        ASSERT_TRUE(session->tutorial()->install());
        // Only the Opened result counts; any other result of openPractice fails the setup.
        ASSERT_EQ(session->openPractice(TutorialPractice::folder(rootPath()), true, ui), ShellSession::OpenResult::Opened);
    }

    void TearDown() override
    {
        // The session, and with it the practice connection, goes first, while the base fixture's
        // state still exists; the reverse order would tear that state down under an open session.
        session.reset();
        ShellTest::TearDown();
    }

    Connection& practice() { return session->practice(); }
    // One-value query on the practice; params bind to the `?` marks in order.
    Value scalar(const QString& sql, const QList<Value>& params = {}) { return TcpQuery::scalar(practice(), sql, params); }

    // Saves a picture of the window (each page of a notebook in turn) for a look by eye, when
    // TOLLMARK_SHOTS names a folder.
    static void shoot(QWidget& window, const QString& name, QTabWidget* pages = nullptr)
    {
        window.show();
        QApplication::processEvents();
        // Without a notebook the window is saved as one picture under the bare name.
        if (!pages) {
            saveShot(window, name);
            return;
        }
        // Pages are numbered from 1 in the file names, so an eleven-page window gives "case-1" to
        // "case-11".
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QApplication::processEvents();
            if (pages->currentIndex() != i)   // a page the logic keeps closed (UB-04 of a new case)
                continue;
            saveShot(window, QStringLiteral("%1-%2").arg(name).arg(i + 1));
        }
    }

    // Looks a widget up by object name; a missing one records a failure but still returns null,
    // since a fatal assertion cannot be used in a function that returns a value.
    template <class W>
    static W* child(QWidget& window, const QString& name)
    {
        W* w = window.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Sets a field the way a user would: a line edit gets the text, an editable combo its edit
    // text, a fixed combo the item with that text; a text that matches no item gives index -1,
    // which leaves nothing selected.
    static void type(QWidget& window, const QString& column, const QString& text)
    {
        QWidget* w = window.findChild<QWidget*>(column);
        // A fatal assertion here returns only from this helper, not from the calling test.
        ASSERT_NE(w, nullptr) << column.toStdString();
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(text);
        else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEditable())
            combo->setEditText(text);
        else if (combo)
            combo->setCurrentIndex(combo->findText(text));
        else
            FAIL() << "no text field " << column.toStdString();
    }

    // A second case of the chart, written straight into the table.
    qint64 addSecondCase(const QString& chart)
    {
        // Not a cash case, with the patient as their own guarantor, so it is an ordinary second
        // case of the same chart.
        TcpQuery::exec(practice(), QStringLiteral("INSERT INTO KVCAS ([Chart Number], [Description], [Guarantor], [Cash Case]) VALUES (?, ?, ?, ?)"),
                       {Value(chart), Value(QStringLiteral("Second opinion")), Value(chart), Value(false)});
        // The new row's number is read back as the highest case number of that chart.
        return scalar(QStringLiteral("SELECT MAX([Case Number]) FROM KVCAS WHERE [Chart Number] = ?"), {Value(chart)}).toInt();
    }

    // Owned by the fixture; created in SetUp and released in TearDown before the base teardown.
    std::unique_ptr<ShellSession> session;
};

TEST_P(RecordWindowsTest, WindowsOpenOnTheTutorialPracticeAndShowEveryPage)
{
    // Values from the tables are trimmed before they are compared with widget text.
    const QString chart = scalar(QStringLiteral("SELECT MIN([Chart Number]) FROM KVCAS")).toString().trimmed();
    // The lowest case number of that chart; the list is expected to select exactly this case when
    // the chart is chosen.
    const qint64 caseNumber =
        scalar(QStringLiteral("SELECT MIN([Case Number]) FROM KVCAS WHERE [Chart Number] = ?"), {Value(chart)}).toInt();
    // An empty result means the tutorial holds no case, and nothing below could run.
    ASSERT_FALSE(chart.isEmpty());

    {
        TformPatientList list(*session);
        ASSERT_GT(list.model()->rowCount(), 0);
        // A page at a time, never the whole table.
        EXPECT_LE(list.model()->rowCount(), PatientList::PageSize);
        // Choosing the chart must also fill the case grid for it.
        ASSERT_TRUE(list.selectChart(chart));
        EXPECT_EQ(list.currentChart(), chart);
        EXPECT_GT(list.cases()->rowCount(), 0);
        EXPECT_EQ(list.currentCase(), caseNumber);
        shoot(list, QStringLiteral("patient-list"));

        // Type-ahead by name lands on the first patient at or after the typed name.
        auto* by = child<QComboBox>(list, QStringLiteral("cmbSearchBy"));
        by->setCurrentIndex(0);
        const QString last = scalar(QStringLiteral("SELECT [Last Name] FROM KVPAT WHERE [Chart Number] = ?"), {Value(chart)}).toString().trimmed();
        list.search(last.left(3));
        ASSERT_GT(list.model()->rowCount(), 0);
        // Column 1 is compared upper-cased on both sides, so a typed "smi" matches a stored
        // "Smith".
        EXPECT_TRUE(list.model()->data(list.model()->index(0, 1)).toString().toUpper().startsWith(last.left(3).toUpper()));
        list.close();
    }
    {
        TformPatient patient(*session);
        ASSERT_TRUE(patient.openChart(chart));
        // The window title comes from the patient logic's caption, not from the form itself.
        EXPECT_EQ(patient.windowTitle(), patient.editor().caption());
        EXPECT_EQ(child<QLineEdit>(patient, QStringLiteral("Chart Number"))->text(), chart);
        // An existing patient's chart number is shown but cannot be edited.
        EXPECT_TRUE(child<QLineEdit>(patient, QStringLiteral("Chart Number"))->isReadOnly());
        EXPECT_EQ(patient.pages()->count(), 3);
        shoot(patient, QStringLiteral("patient"), patient.pages());
        // reject() closes the unchanged patient without a question.
        patient.reject();
    }
    {
        TformCase window(*session);
        ASSERT_TRUE(window.openCase(caseNumber));
        // The field shows the value the case logic holds for the same column.
        EXPECT_EQ(child<QLineEdit>(window, QStringLiteral("Description"))->text(), window.editor().text(QStringLiteral("Description")));
        // The relationship combo has a selection exactly when the case holds a relationship code
        // for policy 1, and none when that code is empty.
        EXPECT_EQ(window.relationship(1)->currentIndex() >= 0, !window.editor().text(QStringLiteral("Insured Relationship Code #1")).isEmpty());
        EXPECT_EQ(window.pages()->count(), 11);
        // Every page and button has an Alt key of its own.
        QList<int> keys;
        for (int i = 0; i < window.pages()->count(); ++i)
            keys << QKeySequence::mnemonic(window.pages()->tabText(i))[0].toCombined();
        // Buttons without an Alt key are left out; only the keys they have must differ.
        for (const QPushButton* b : window.findChildren<QPushButton*>())
            if (!QKeySequence::mnemonic(b->text()).isEmpty())
                keys << QKeySequence::mnemonic(b->text())[0].toCombined();
        // Any key used twice makes the set smaller than the list.
        EXPECT_EQ(QSet<int>(keys.begin(), keys.end()).size(), keys.size());
        EXPECT_FALSE(keys.contains(0));
        shoot(window, QStringLiteral("case"), window.pages());
        // Showing a case changes nothing in it: closing asks no question.
        EXPECT_FALSE(window.editor().isModified());
        window.reject();
        // Unmodified, the case closes at once, with no box in between.
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_P(RecordWindowsTest, NewPatientAndCaseThroughTheWindowsReachTheTables)
{
    // The first carrier that is not inactive, where a NULL in Inactive counts as active.
    const QString carrier = scalar(QStringLiteral("SELECT MIN([Code]) FROM KVINS WHERE [Inactive] IS NULL OR [Inactive] = ?"),
                                   {Value(false)})
                                .toString()
                                .trimmed();
    ASSERT_FALSE(carrier.isEmpty());

    QString chart;
    {
        TformPatient patient(*session);
        // A new patient opens empty, with the fixed new-record caption.
        ASSERT_TRUE(patient.openNew());
        EXPECT_EQ(patient.windowTitle(), PatientEditor::NewCaption);
        type(patient, QStringLiteral("Last Name"), QStringLiteral("Quillfeather"));
        type(patient, QStringLiteral("First Name"), QStringLiteral("Ada"));
        type(patient, QStringLiteral("Date of Birth"), QStringLiteral("2/28/1990"));
        type(patient, QStringLiteral("Sex"), QStringLiteral("Male"));
        type(patient, QStringLiteral("Phone 1"), QStringLiteral("(555)123-4567"));
        type(patient, QStringLiteral("Weight"), QStringLiteral("72.5"));
        // The entity type is chosen by name, as in the provider window, and stored as its code.
        auto* entity = qobject_cast<QComboBox*>(patient.findChild<QWidget*>(QStringLiteral("EntityType")));
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->currentText(), QStringLiteral("Person"));
        type(patient, QStringLiteral("EntityType"), QStringLiteral("Non-person entity"));
        ASSERT_TRUE(patient.save());
        chart = patient.savedChart();
        // Expected: the first three letters of the last name, two of the first, then 000, the same
        // pattern as MODEV000 in the last test.
        EXPECT_EQ(chart, QStringLiteral("QUIAD000"));
        // After a save the caption becomes the prefix plus "Last, First".
        EXPECT_EQ(patient.windowTitle(), PatientEditor::CaptionPrefix + QStringLiteral("Quillfeather, Ada"));
    }
    // The whole saved row is read into a RowData keyed by column name, so the checks below do not
    // depend on column order.
    const RowData row = [&] {
        TcpQuery q(practice());
        q.setSql(QStringLiteral("SELECT * FROM KVPAT WHERE [Chart Number] = ?"));
        q.setParams({Value(chart)});
        q.open();
        RowData r;
        for (int i = 0; i < q.fieldCount(); ++i)
            r.set(q.fieldName(i), q.value(i));
        return r;
    }();
    EXPECT_EQ(row.text(QStringLiteral("Last Name")), QStringLiteral("Quillfeather"));
    EXPECT_EQ(row.date(QStringLiteral("Date of Birth")), QDate(1990, 2, 28));
    EXPECT_EQ(row.text(QStringLiteral("Sex")), QStringLiteral("Male"));
    EXPECT_EQ(row.text(QStringLiteral("Phone 1")), QStringLiteral("(555)123-4567"));
    EXPECT_DOUBLE_EQ(row.number(QStringLiteral("Weight")), 72.5);
    EXPECT_EQ(row.integer(QStringLiteral("EntityType")), 2);
    // Not typed in the window, so the saved value is the default the patient logic supplies.
    EXPECT_EQ(row.text(QStringLiteral("Billing Code")), PatientEditor::DefaultBillingCode);

    TformPatientList list(*session);
    ASSERT_TRUE(list.selectChart(chart));
    // A patient saved a moment ago has no cases yet.
    EXPECT_EQ(list.cases()->rowCount(), 0);

    qint64 caseNumber = 0;
    {
        TformCase window(*session);
        // The new case is tied to the chart given here.
        ASSERT_TRUE(window.openNew(chart));
        type(window, QStringLiteral("Description"), QStringLiteral("Sprained ankle"));
        type(window, QStringLiteral("Guarantor"), chart);
        type(window, QStringLiteral("Insurance Carrier #1"), carrier);
        type(window, QStringLiteral("Policy Number #1"), QStringLiteral("POL-778"));
        type(window, QStringLiteral("Policy #1 Start Date"), QStringLiteral("1/1/2026"));
        window.relationship(1)->setCurrentIndex(window.relationship(1)->findText(QStringLiteral("Spouse")));
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice,
        // so the signal is emitted by hand for the window to react.
        emit window.relationship(1)->activated(window.relationship(1)->currentIndex());
        ASSERT_TRUE(window.save());
        caseNumber = window.savedCase();
        EXPECT_GT(caseNumber, 0);
    }
    TcpQuery q(practice());
    q.setSql(QStringLiteral("SELECT [Chart Number], [Description], [Guarantor], [Insurance Carrier #1], [Policy Number #1], "
                            "[Policy #1 Start Date], [Insured Relationship #1], [Insured Relationship Code #1] FROM KVCAS "
                            "WHERE [Case Number] = ?"));
    // The case number goes in as a 64-bit value.
    q.setParams({Value(std::int64_t(caseNumber))});
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.value(0).toString().trimmed(), chart);
    EXPECT_EQ(q.value(1).toString().trimmed(), QStringLiteral("Sprained ankle"));
    EXPECT_EQ(q.value(2).toString().trimmed(), chart);
    EXPECT_EQ(q.value(3).toString().trimmed(), carrier);
    EXPECT_EQ(q.value(4).toString().trimmed(), QStringLiteral("POL-778"));
    EXPECT_EQ(q.value(5).toDate(), QDate(2026, 1, 1));
    EXPECT_EQ(q.value(6).toString().trimmed(), QStringLiteral("Spouse"));
    // Both the relationship's name and its code are stored, the code taken from the shared
    // relationship table.
    EXPECT_EQ(q.value(7).toString().trimmed(), relationshipCode(QStringLiteral("Spouse")));

    // The list shows the new case of the selected patient.
    list.selectChart(chart);
    ASSERT_EQ(list.cases()->rowCount(), 1);
    EXPECT_EQ(list.currentCase(), caseNumber);

    // A patient with a case keeps the record.
    boxes.expectWarning(PatientDeletion::hasCasesMessage(chart));
    list.deletePatient();
    boxes.verify();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KVPAT WHERE [Chart Number] = ?"), {Value(chart)}).toInt(), 1);
}

TEST_P(RecordWindowsTest, RefusalsBringTheirPageAndFieldToTheFront)
{
    // The first chart of the patient table; the new case below belongs to it.
    const QString chart = scalar(QStringLiteral("SELECT MIN([Chart Number]) FROM KVPAT")).toString().trimmed();
    {
        TformCase window(*session);
        ASSERT_TRUE(window.openNew(chart));
        // The window is shown and events processed so that focus, checked after the refusal, can
        // land on a field.
        window.show();
        QApplication::processEvents();
        type(window, QStringLiteral("Description"), QStringLiteral("Checkup"));
        type(window, QStringLiteral("Guarantor"), chart);
        // The end date falls a month before the start date of policy 2, which the case logic
        // refuses.
        type(window, QStringLiteral("Policy #2 Start Date"), QStringLiteral("3/1/2026"));
        type(window, QStringLiteral("Policy #2 End Date"), QStringLiteral("2/1/2026"));
        // Another page is put in front first, so the move back to the policy 2 page is the
        // refusal's doing.
        window.showPage(CasePage::Comment);
        boxes.expectWarning(CaseEditor::policyDatesMessage(2));
        EXPECT_FALSE(window.save());
        boxes.verify();
        EXPECT_EQ(window.currentPage(), CasePage::Policy2);
        // The focus sits on the field the refusal names, not merely on its page.
        EXPECT_EQ(QApplication::focusWidget(), window.fields().widget(QStringLiteral("Policy #2 End Date")));

        // Bad input is refused at its field before the logic sees it.
        type(window, QStringLiteral("Policy #2 End Date"), QStringLiteral("2/30/2026"));
        window.showPage(CasePage::Personal);
        boxes.expectWarning(RecordFields::badDateMessage(QStringLiteral("Policy End Date"), QStringLiteral("2/30/2026")));
        EXPECT_FALSE(window.save());
        boxes.verify();
        EXPECT_EQ(window.currentPage(), CasePage::Policy2);
        // 0 means nothing has been saved from this window.
        EXPECT_EQ(window.savedCase(), 0);
        // Leaving the unsaved case asks first; No drops it.
        boxes.expectAsk(CaseEditor::UnsavedChangesQuestion, MessageBoxes::No);
        window.reject();
        boxes.verify();
    }
    const qint64 patients = scalar(QStringLiteral("SELECT COUNT(*) FROM KVPAT")).toInt();
    {
        TformPatient patient(*session);
        ASSERT_TRUE(patient.openNew());
        patient.show();
        QApplication::processEvents();
        // The payment-plan page is in front, away from the page of the missing name.
        patient.showPage(PatientPage::PaymentPlan);
        boxes.expectWarning(PatientEditor::LastNameMissing);
        EXPECT_FALSE(patient.save());
        boxes.verify();
        EXPECT_EQ(patient.currentPage(), PatientPage::NameAddress);
        EXPECT_EQ(QApplication::focusWidget(), patient.fields().widget(QStringLiteral("Last Name")));

        // Letters in a number and an impossible date: a message at the field, nothing saved.
        const struct {
            const char* column;
            const char* text;
            QString message;
            PatientPage page;
        } bad[] = {
            {"Weight", "abc", RecordFields::badNumberMessage(QStringLiteral("Weight"), QStringLiteral("abc")), PatientPage::OtherInformation},
            {"Date of Birth", "2/30/2026", RecordFields::badDateMessage(QStringLiteral("Birth Date"), QStringLiteral("2/30/2026")),
             PatientPage::NameAddress},
        };
        // A last name is filled first so that the missing-name refusal does not come before the
        // ones under test.
        type(patient, QStringLiteral("Last Name"), QStringLiteral("Brightwater"));
        for (const auto& b : bad) {
            type(patient, QString::fromUtf8(b.column), QString::fromUtf8(b.text));
            patient.showPage(PatientPage::PaymentPlan);
            boxes.expectWarning(b.message);
            EXPECT_FALSE(patient.save()) << b.column;
            boxes.verify();
            EXPECT_EQ(patient.currentPage(), b.page) << b.column;
            EXPECT_EQ(QApplication::focusWidget(), patient.fields().widget(QString::fromUtf8(b.column))) << b.column;
            // The field is cleared after each row so that the next row meets only its own refusal.
            type(patient, QString::fromUtf8(b.column), QString());
        }
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KVPAT")).toInt(), patients);
        patient.reject();
    }
}

TEST_P(RecordWindowsTest, SavedDefaultsFillTheNextNewPatient)
{
    {
        TformPatient patient(*session);
        ASSERT_TRUE(patient.openNew());
        type(patient, QStringLiteral("City"), QStringLiteral("Springfield"));
        type(patient, QStringLiteral("State"), QStringLiteral("IL"));
        // The question is matched by its full text; Yes stores City and State as defaults.
        boxes.expectAsk(QStringLiteral("Are you sure you want to save these fields as defaults for all new records?"), MessageBoxes::Yes);
        patient.saveAsDefault();
        boxes.verify();
        patient.reject();
    }
    // A fresh window, opened after the defaults were saved.
    TformPatient next(*session);
    ASSERT_TRUE(next.openNew());
    EXPECT_EQ(child<QLineEdit>(next, QStringLiteral("City"))->text(), QStringLiteral("Springfield"));
    EXPECT_EQ(child<QLineEdit>(next, QStringLiteral("State"))->text(), QStringLiteral("IL"));
    // The default is in the patient logic's values as well as in the field.
    EXPECT_EQ(next.editor().text(QStringLiteral("City")), QStringLiteral("Springfield"));
    // The chart number is never a default.
    EXPECT_TRUE(child<QLineEdit>(next, QStringLiteral("Chart Number"))->text().isEmpty());

    // Copying a guarantor's address over the defaulted one asks first.
    const QString guarantor = scalar(QStringLiteral("SELECT MIN([Chart Number]) FROM KVPAT WHERE [City] IS NOT NULL")).toString().trimmed();
    const QString city = scalar(QStringLiteral("SELECT [City] FROM KVPAT WHERE [Chart Number] = ?"), {Value(guarantor)}).toString().trimmed();
    // The defaulted city is not empty, so copying the address asks before it is replaced.
    boxes.expectAsk(PatientEditor::ReplaceAddressQuestion, MessageBoxes::Yes);
    ASSERT_TRUE(next.copyAddressFrom(guarantor));
    boxes.verify();
    EXPECT_EQ(child<QLineEdit>(next, QStringLiteral("City"))->text(), city);
}

TEST_P(RecordWindowsTest, EnterMovesToTheNextFieldWhenTheOptionIsOn)
{
    // Both settings in one test: on, then off.
    for (const bool on : {true, false}) {
        session->programOptions().setValue(QStringLiteral("Use ENTER for next Field"), on);
        // The option is saved before the window is built, and a new window is opened on each pass.
        ASSERT_TRUE(session->programOptions().save(boxes, false));
        TformPatient patient(*session);
        ASSERT_TRUE(patient.openNew());
        patient.show();
        // The window is activated so that setFocus below takes effect and the focus check is
        // meaningful.
        patient.activateWindow();
        QApplication::processEvents();
        QWidget* last = patient.fields().widget(QStringLiteral("Last Name"));
        last->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), last);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers the key at once and straight to the Last Name field.
        QApplication::sendEvent(last, &enter);
        QApplication::processEvents();
        // With the option on, Return moves on to First Name; off, the focus stays where it was.
        EXPECT_EQ(QApplication::focusWidget(), on ? patient.fields().widget(QStringLiteral("First Name")) : last) << on;
        patient.reject();
    }
}

TEST_P(RecordWindowsTest, ListReadsAPageAtATimeAndHidesInactivePatientsWhenAsked)
{
    {
        // All 250 patients are written in one transaction and committed together.
        Transaction tx(practice());
        for (int i = 0; i < 250; ++i)
            TcpQuery::exec(practice(),
                           QStringLiteral("INSERT INTO KVPAT ([Chart Number], [Last Name], [First Name], [EntityType], [Inactive]) "
                                          "VALUES (?, ?, ?, 1, ?)"),
                           {Value(QStringLiteral("ZZ%1").arg(i, 6, 10, QChar(u'0'))), Value(QStringLiteral("Zed%1").arg(i, 3, 10, QChar(u'0'))),
                            Value(QStringLiteral("Pat")), Value(i == 1)});
        tx.commit();
    }
    for (const bool hide : {false, true}) {
        session->programOptions().setValue(QStringLiteral("Hide_Inactive"), hide);
        // The notice comes only when the option really changed, so a pass that leaves it as stored
        // expects no box.
        if (session->programOptions().modified())
            boxes.expectInform(ProgramOptions::HideInactiveNotice);
        ASSERT_TRUE(session->programOptions().save(boxes, false));
        TformPatientList list(*session);
        list.search(QStringLiteral("Zed"));
        ListModel& model = *list.model();
        // The first read returns exactly one page, though 250 names match.
        ASSERT_EQ(model.rowCount(), PatientList::PageSize) << hide;
        EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Zed000"));
        // With inactive patients hidden, Zed001 is skipped and the second row is Zed002.
        EXPECT_EQ(model.data(model.index(1, 1)).toString(), hide ? QStringLiteral("Zed002") : QStringLiteral("Zed001"));
        // The model reports more rows and adds one page per fetch.
        ASSERT_TRUE(model.canFetchMore({}));
        model.fetchMore({});
        EXPECT_EQ(model.rowCount(), 2 * PatientList::PageSize);
        while (model.canFetchMore({}))
            model.fetchMore({});
        // Once every page is read, all 250 rows are shown, or 249 with Zed001 hidden.
        EXPECT_EQ(model.rowCount(), hide ? 249 : 250);
        // "Last, First" searches both parts of the name index.
        list.search(QStringLiteral("zed120, p"));
        // keyAt returns the row's chart number.
        EXPECT_EQ(model.keyAt(0), QStringLiteral("ZZ000120"));
    }

    // A patient no case names goes after the question.
    TformPatientList list(*session);
    // ZZ000007 is named by no case, so only the confirming question comes before it is deleted.
    ASSERT_TRUE(list.selectChart(QStringLiteral("ZZ000007")));
    boxes.expectAsk(PatientDeletion::Question, MessageBoxes::Yes);
    list.deletePatient();
    boxes.verify();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KVPAT WHERE [Chart Number] = ?"), {Value(QStringLiteral("ZZ000007"))}).toInt(), 0);
    // After deletion the selection moves off the deleted chart.
    EXPECT_NE(list.currentChart(), QStringLiteral("ZZ000007"));

    // The policy holder of someone else's case stays.
    TcpQuery::exec(practice(), QStringLiteral("UPDATE KVCAS SET [Insured #2] = ? WHERE [Case Number] = (SELECT MIN([Case Number]) FROM KVCAS)"),
                   {Value(QStringLiteral("ZZ000009"))});
    ASSERT_TRUE(list.selectChart(QStringLiteral("ZZ000009")));
    boxes.expectWarning(PatientDeletion::referencedMessage(QStringLiteral("ZZ000009")));
    list.deletePatient();
    boxes.verify();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KVPAT WHERE [Chart Number] = ?"), {Value(QStringLiteral("ZZ000009"))}).toInt(), 1);
}

TEST_P(RecordWindowsTest, CaseFieldCommandsGoThroughTheCaseLogic)
{
    // A case with an open balance, so that closing it asks.
    TcpQuery q(practice());
    q.setSql(QStringLiteral("SELECT [Chart Number], [Case Number] FROM KVCAS ORDER BY [Case Number]"));
    qint64 owing = 0;
    QString chart;
    // Cases are scanned in number order, stopping at the first whose closing balance is not zero;
    // owing stays 0 if none is found, and the assertion below then fails.
    for (q.open(); !q.eof() && owing == 0; q.next())
        if (!CaseAccounts::closingBalance(practice(), q.value(0).toString().trimmed(), q.value(1).toInt()).isZero()) {
            owing = q.value(1).toInt();
            chart = q.value(0).toString().trimmed();
        }
    ASSERT_GT(owing, 0);
    // A second case of the same chart, so that the case list has another entry to move to.
    const qint64 other = addSecondCase(chart);

    TformCase window(*session);
    ASSERT_TRUE(window.openCase(owing));
    window.show();
    QApplication::processEvents();

    auto* closed = child<QCheckBox>(window, QStringLiteral("Case Closed"));
    boxes.expectAsk(CaseEditor::BalanceQuestion, MessageBoxes::No);
    // Clicking asks because of the open balance; No leaves both the box and the case logic
    // unchecked.
    closed->click();
    QApplication::processEvents();
    boxes.verify();
    EXPECT_FALSE(closed->isChecked());
    EXPECT_FALSE(window.editor().value(QStringLiteral("Case Closed")).toBool());

    // Leaving a diagnosis field with an unknown code: the diagnosis page and field come to the front.
    window.showPage(CasePage::Policy1);
    auto* diagnosis = child<QLineEdit>(window, CaseEditor::diagnosisColumn(2));
    diagnosis->setText(QStringLiteral("NOSUCH.9"));
    boxes.expectWarning(CaseEditor::invalidDiagnosisMessage(QStringLiteral("NOSUCH.9")));
    // editingFinished is emitted by hand, as no real focus change takes place.
    emit diagnosis->editingFinished();
    boxes.verify();
    EXPECT_EQ(window.currentPage(), CasePage::Diagnosis);
    EXPECT_EQ(QApplication::focusWidget(), diagnosis);
    // The bad code is cleared so that it does not stay in the case for the steps below.
    diagnosis->clear();
    emit diagnosis->editingFinished();

    // The accept-assignment notice, once per change.
    auto* accept = child<QCheckBox>(window, QStringLiteral("Accept Assignment #1"));
    // One notice for one click.
    boxes.expectInform(CaseEditor::AcceptAssignmentNotice);
    accept->click();
    boxes.verify();
    // The case logic follows the box, whichever way the click left it.
    EXPECT_EQ(window.editor().value(QStringLiteral("Accept Assignment #1")).toBool(), accept->isChecked());

    // Moving to another case of the patient with the change unsaved: Cancel stays, No moves on.
    const int otherIndex = window.caseList()->findData(other);
    ASSERT_GE(otherIndex, 0);
    // Cancel keeps the current case, and the list's selection goes back to it as well.
    boxes.expectAsk(CaseEditor::UnsavedChangesQuestion, MessageBoxes::Cancel);
    window.caseList()->setCurrentIndex(otherIndex);
    emit window.caseList()->activated(otherIndex);
    boxes.verify();
    EXPECT_EQ(window.editor().caseNumber(), owing);
    EXPECT_EQ(window.caseList()->currentData().toLongLong(), owing);
    boxes.expectAsk(CaseEditor::UnsavedChangesQuestion, MessageBoxes::No);
    // The signal is sent again with the other index, because the list was set back; answering No
    // drops the change and loads the other case.
    emit window.caseList()->activated(otherIndex);
    boxes.verify();
    EXPECT_EQ(window.editor().caseNumber(), other);
    // The description written by addSecondCase shows the second case is now loaded.
    EXPECT_EQ(child<QLineEdit>(window, QStringLiteral("Description"))->text(), QStringLiteral("Second opinion"));
    window.reject();
}

TEST_P(RecordWindowsTest, RegisteredForTheMainWindowAndTransactionEntry)
{
    // The record windows are registered before the main window is built, so that it can run the
    // PatientList command.
    registerRecordWindows();
    // The backup reminder is turned off so that closing all windows at the end raises no box the
    // test has not announced.
    session->programOptions().setValue(QStringLiteral("Remind to Backup on Close"), false);
    ASSERT_TRUE(session->programOptions().save(boxes, false));
    QtShellUi shellUi(settings(), boxes);
    TMainForm main(*session, shellUi);
    // A fixed size, so that the picture of the workspace has the same size on each run.
    main.resize(1200, 760);
    main.show();
    main.runCommand(QStringLiteral("PatientList"));
    EXPECT_EQ(main.openWindowCount(), 1);
    // The list's object name is its class name.
    auto* list = main.findChild<TformPatientList*>(QStringLiteral("TformPatientList"));
    ASSERT_NE(list, nullptr);
    // Wholly in the workspace, left edge included.
    EXPECT_GE(list->parentWidget()->x(), 0);
    shoot(main, QStringLiteral("patient-list-in-workspace"));

    // Transaction entry's F8 and F9: a new patient, then a new case of it, each modal over its caller.
    WorkspaceContext context{*session, shellUi, main};
    // The fill is queued with a zero-delay timer before the blocking call, so it runs inside the
    // modal window's own event loop once that window is up; a fatal assertion in it ends only the
    // lambda.
    const auto fillAndSave = [](QList<std::pair<QString, QString>> values) {
        QTimer::singleShot(0, [values] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            for (const auto& [column, text] : values)
                type(*modal, column, text);
            modal->findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
        });
    };
    fillAndSave({{QStringLiteral("Last Name"), QStringLiteral("Modalson")}, {QStringLiteral("First Name"), QStringLiteral("Eve")}});
    // An empty chart asks for a new patient; the chart of the saved one comes back.
    const QString chart = WorkspaceWindows::recordEditors().patient(context, &main, QString());
    EXPECT_EQ(chart, QStringLiteral("MODEV000"));
    fillAndSave({{QStringLiteral("Description"), QStringLiteral("Walk-in")}, {QStringLiteral("Guarantor"), chart}});
    // Called with 0 for the case and the new patient's chart; the number of the saved case comes
    // back.
    const qint64 caseNumber = WorkspaceWindows::recordEditors().caseRecord(context, &main, chart, 0);
    ASSERT_GT(caseNumber, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT [Description] FROM KVCAS WHERE [Case Number] = ?"), {Value(std::int64_t(caseNumber))})
                  .toString()
                  .trimmed(),
              QStringLiteral("Walk-in"));
    main.closeAll();
}

// One run of every test for each engine from testEngines(), named by engineName.
INSTANTIATE_TEST_SUITE_P(Offscreen, RecordWindowsTest, ::testing::ValuesIn(testEngines()), engineName);

} // namespace

// The shell's test installation (both engines), shared with the shell's own window tests.
#include "../../../shell/ShellFixture.cpp"
