// The code lists and their edit windows on a real practice, offscreen, on both engines: search,
// paging, new / edit / delete through the windows, the checks of a save, codes in use, and the
// permission items. With TOLLMARK_SHOTS set, every list and every page of every edit window is
// saved there as a picture.

#include "GuiApplication.h"
#include "../../../shell/ShellFixture.h"

#include "CodeTables.h"
#include "MasterFileWindows.h"
#include "TcpTable.h"
#include "TformCode.h"
#include "ListModel.h"
#include "TformCodeList.h"
#include "WorkspaceWindows.h"
#include "ListGrid.h"
#include "Shots.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// A field name paired with the value to store or type into it.
struct Column {
    const char* name;
    Value value;
};

// One list of the cases below: a code that is there, a part of its name, and a new code with the
// fields its save requires.
struct ListCase {
    // The command used to find both the CodeTable and its window.
    const char* command;
    // A code that seed() puts in the table.
    const char* code;
    // Lower-case text typed after switching the search to the name column. It must select the code
    // above.
    const char* namePrefix;
    // A code the table does not yet have, which the new, edit and delete test creates and removes.
    const char* newCode;
    QList<Column> newFields;
    // The field the edit step changes to Changed.
    const char* nameField;
};

const QList<ListCase>& listCases()
{
    // Built once per run. Each code matches a row inserted by seed(), so a list search for it has
    // something to find.
    static const QList<ListCase> cases = {
        {"ProcedureCodes", "99213", "office visit, est", "99499", {{"Description", "Unlisted E/M service"}, {"Type", "A"}}, "Description"},
        {"DiagnosisCodes", "J06.9", "acute upper", "R05.9", {{"Description", "Cough, unspecified"}}, "Description"},
        {"InsuranceCarriers", "BCBS", "blue", "AET", {{"Name", "Aetna"}}, "Name"},
        {"Addresses", "EMP01", "acme", "LAW1", {{"Name", "Dewey & Partners"}}, "Name"},
        {"ReferringProviders", "RDOC", "brown", "RNEW", {{"Last Name", "Nguyen"}}, "Last Name"},
        {"Providers", "DRJ", "jones", "DRN", {{"Last Name", "Newman"}}, "Last Name"},
        {"BillingCodes", "Q", "quarterly", "W", {{"Description", "Weekly"}}, "Description"},
    };
    return cases;
}

class CodeWindowsTest : public ShellTest
{
protected:
    static void SetUpTestSuite()
    {
        // The GUI application must exist before any test of the suite builds widgets.
        ensureGuiApplication();
    }

    void SetUp() override
    {
        ShellTest::SetUp();
        // When the base fixture skipped the test, no practice is made.
        if (IsSkipped())
            return;
        session = connectedSession();
        // Each test gets a newly made practice, which is opened and then seeded.
        const QString folder = makePractice(*session, QStringLiteral("Codes"), QStringLiteral("Code Lists Practice"));
        ASSERT_EQ(session->openPractice(folder, true, ui), ShellSession::OpenResult::Opened);
        seed();
    }

    void TearDown() override
    {
        // Releases the session before the base fixture's teardown runs.
        session.reset();
        ShellTest::TearDown();
    }

    Connection& db() { return session->practice(); }

    void add(const QString& table, const QList<Column>& columns)
    {
        // Appends one row, sets every given column by name and posts it.
        TcpTable t(db());
        t.setTableName(table);
        t.open();
        t.append();
        for (const Column& c : columns)
            t.setValue(QString::fromUtf8(c.name), c.value);
        t.post();
    }

    void seed()
    {
        // Every table gets at least two rows, so every list starts with two or more. OLD01 is
        // inactive for the grey and hide test. CASH is the payment code the carrier lookup test
        // resolves.
        add(QStringLiteral("KVPRO"), {{"Code 1", "99213"}, {"Description", "Office visit, established 15 min"}, {"Type", "A"}, {"Amount A", 75.0}});
        add(QStringLiteral("KVPRO"), {{"Code 1", "99214"}, {"Description", "Office visit, established 25 min"}, {"Type", "A"}, {"Amount A", 110.0}});
        add(QStringLiteral("KVPRO"), {{"Code 1", "CASH"}, {"Description", "Cash payment"}, {"Type", "M"}});
        add(QStringLiteral("KVPRO"), {{"Code 1", "OLD01"}, {"Description", "Retired code"}, {"Type", "A"}, {"Inactive", true}});
        add(QStringLiteral("KVDIA"), {{"Code 1", "J06.9"}, {"Description", "Acute upper respiratory infection"}});
        add(QStringLiteral("KVDIA"), {{"Code 1", "E11.9"}, {"Description", "Type 2 diabetes mellitus"}});
        add(QStringLiteral("KVINS"), {{"Code", "BCBS"}, {"Name", "Blue Shield of the Valley"}, {"City", "Fresno"}});
        add(QStringLiteral("KVINS"), {{"Code", "MCR"}, {"Name", "Medicare"}});
        add(QStringLiteral("KVADD"), {{"Code", "EMP01"}, {"Name", "Acme Tools"}, {"Type", "Employer"}});
        add(QStringLiteral("KVADD"), {{"Code", "HOSP"}, {"Name", "General Hospital"}, {"Type", "Facility"}});
        add(QStringLiteral("KVRPH"), {{"Code", "RDOC"}, {"Last Name", "Brown"}, {"First Name", "Ada"}, {"EntityType", 1}});
        add(QStringLiteral("KVRPH"), {{"Code", "RSMI"}, {"Last Name", "Smith"}, {"First Name", "Bo"}, {"EntityType", 1}});
        add(QStringLiteral("KVPHY"), {{"Code", "DRJ"}, {"Last Name", "Jones"}, {"First Name", "Cy"}, {"EntityType", 1}});
        add(QStringLiteral("KVPHY"), {{"Code", "DRS"}, {"Last Name", "Stone"}, {"First Name", "Di"}, {"EntityType", 1}});
        add(QStringLiteral("KVBCO"), {{"Code", "Q"}, {"Description", "Quarterly"}});
        add(QStringLiteral("KVBCO"), {{"Code", "R"}, {"Description", "Regular"}});
    }

    // A field of the record with the code, or nothing when there is no such record.
    std::optional<Value> stored(const CodeTable& table, const QString& code, const QString& field)
    {
        TcpTable t(db());
        t.setTableName(table.table);
        // An exact match on PRIMARY with the code upper-cased finds a stored key whatever case the
        // test passes, and a missing row gives nullopt.
        t.setIndexName(QStringLiteral("PRIMARY"));
        t.setExactMatch(true);
        t.open();
        if (!t.findKey({Value(code.toUpper())}))
            return std::nullopt;
        return t.value(field);
    }

    void shot(QWidget& w, const QString& name)
    {
        // Does nothing unless TOLLMARK_SHOTS is set. Otherwise the widget is shown and events are
        // processed so that its layout is done before the picture is saved.
        if (qEnvironmentVariableIsEmpty("TOLLMARK_SHOTS"))
            return;
        w.show();
        QApplication::processEvents();
        saveShot(w, name);
    }

    void type(TformCodeList& list, const QString& text)
    {
        // Setting the text is enough for the list to search, so currentCode() reflects the new
        // text right after this call.
        list.findChild<QLineEdit*>(QStringLiteral("edSearch"))->setText(text);
    }

    std::unique_ptr<ShellSession> session;
};

TEST_P(CodeWindowsTest, EveryListOpensShowsItsRowsAndFindsByCodeAndName)
{
    for (const ListCase& c : listCases()) {
        SCOPED_TRACE(c.command);
        const CodeTable* table = CodeTables::find(QString::fromUtf8(c.command));
        ASSERT_NE(table, nullptr);
        TformCodeList list(*session, *table);
        // At least the two seeded rows are listed.
        EXPECT_GE(list.model().rowCount(), 2);
        // The first size shows every column whole and a screenful of rows.
        list.show();
        QApplication::processEvents();
        // A horizontal scroll range of zero means every column fits the viewport.
        EXPECT_EQ(list.grid()->horizontalScrollBar()->maximum(), 0);
        // Viewport height divided by row height gives the visible row count, which must be at
        // least 15.
        EXPECT_GE(list.grid()->viewport()->height() / list.grid()->verticalHeader()->defaultSectionSize(), 15);
        shot(list, QStringLiteral("list-") + table->commandId);

        // The first two characters of the code, in lower case, select it. For example, 99 picks
        // 99213 ahead of 99214, and Q becomes q.
        type(list, QString::fromUtf8(c.code).left(2).toLower());
        EXPECT_EQ(list.currentCode(), QString::fromUtf8(c.code));

        // Index 1 switches the search from the code to the name column.
        list.findChild<QComboBox*>(QStringLiteral("cbSearchField"))->setCurrentIndex(1);
        type(list, QString::fromUtf8(c.namePrefix));
        EXPECT_EQ(list.currentCode(), QString::fromUtf8(c.code));

        // View shows the record read-only; every page is looked at.
        bool shown = false;
        // runEditor receives the window instead of letting it run modally, so the test can inspect
        // it.
        list.runEditor = [&](TformCode& window) {
            shown = true;
            auto* key = qobject_cast<QLineEdit*>(window.editorOf(table->keyField));
            ASSERT_NE(key, nullptr);
            EXPECT_TRUE(key->isReadOnly());
            EXPECT_EQ(key->text(), QString::fromUtf8(c.code));
            // One label column on the first page: the address starts where the key does.
            if (QWidget* street = window.editorOf(QStringLiteral("Street 1"))) {
                window.show();
                QApplication::processEvents();
                // Both editors must sit at the same x offset within the window.
                EXPECT_EQ(street->mapTo(&window, QPoint()).x(), key->mapTo(&window, QPoint()).x());
            }
            for (int i = 0; i < window.tabs()->count(); ++i) {
                window.tabs()->setCurrentIndex(i);
                shot(window, QStringLiteral("edit-%1-%2").arg(table->commandId).arg(i + 1));
            }
            // Closes the window without saving.
            window.reject();
        };
        list.btnViewClick();
        EXPECT_TRUE(shown);
    }
}

TEST_P(CodeWindowsTest, NewCodesAreSavedEditedAndDeletedThroughTheWindows)
{
    for (const ListCase& c : listCases()) {
        SCOPED_TRACE(c.command);
        const CodeTable* table = CodeTables::find(QString::fromUtf8(c.command));
        TformCodeList list(*session, *table);
        const QString code = QString::fromUtf8(c.newCode);

        list.runEditor = [&](TformCode& window) {
            shot(window, QStringLiteral("new-") + table->commandId);
            // The key is typed in lower case to check that it is stored in upper case.
            window.setFieldText(table->keyField, code.toLower());
            for (const Column& f : c.newFields)
                window.setFieldText(QString::fromUtf8(f.name), f.value.toString());
            EXPECT_TRUE(window.save());
        };
        list.btnNewClick();
        ASSERT_TRUE(stored(*table, code, table->keyField).has_value());
        EXPECT_EQ(stored(*table, code, table->keyField)->toString(), code);   // keys are kept upper case
        // After the save the list selects the new code.
        EXPECT_EQ(list.currentCode(), code);
        EXPECT_EQ(stored(*table, code, QStringLiteral("Date Created"))->toDate(), clock.today());

        list.runEditor = [&](TformCode& window) {
            window.setFieldText(QString::fromUtf8(c.nameField), QStringLiteral("Changed"));
            EXPECT_TRUE(window.save());
        };
        list.btnEditClick();
        EXPECT_EQ(stored(*table, code, QString::fromUtf8(c.nameField))->toString(), QStringLiteral("Changed"));

        // The delete question text comes from CodeDeletion, so the expected text stays in step
        // with it.
        boxes.expectAsk(CodeDeletion::question(*table, code), MessageBoxes::Yes);
        list.btnDeleteClick();
        boxes.verify();
        // Answering Yes removes the record.
        EXPECT_FALSE(stored(*table, code, table->keyField).has_value());
    }
}

TEST_P(CodeWindowsTest, ASaveIsRefusedAtTheFieldAndWritesNothing)
{
    struct Refusal {
        const char* command;
        QList<Column> fields;
        const char* focus;
        QString message;
    };
    const CodeTable& procedures = *CodeTables::find(QStringLiteral("ProcedureCodes"));
    const CodeTable& carriers = *CodeTables::find(QStringLiteral("InsuranceCarriers"));
    // One case per check. A missing required field, a duplicate key, an amount with three
    // decimals, a duplicate differing only in case, an unknown payment code and an impossible
    // calendar day are each refused. The focus name is the field the window must move to. The date
    // message names Signature Date, not the field's name SOF Date.
    const QList<Refusal> cases = {
        {"ProcedureCodes", {{"Code 1", "99999"}, {"Type", "A"}}, "Description", CodeRecordEditor::requiredMessage(QStringLiteral("Description"))},
        {"ProcedureCodes", {{"Code 1", "99213"}, {"Description", "Twice"}, {"Type", "A"}}, "Code 1", CodeRecordEditor::duplicateMessage(procedures, QStringLiteral("99213"))},
        {"ProcedureCodes", {{"Code 1", "99999"}, {"Description", "Priced"}, {"Amount C", "12.345"}}, "Amount C", CodeRecordEditor::badAmountMessage(QStringLiteral("Amount C"))},
        {"InsuranceCarriers", {{"Code", "bcbs"}, {"Name", "Same code, other case"}}, "Code", CodeRecordEditor::duplicateMessage(carriers, QStringLiteral("BCBS"))},
        {"InsuranceCarriers", {{"Code", "NEW"}, {"Name", "New Carrier"}, {"Default Payment Code", "NOPE"}}, "Default Payment Code", CodeRecordEditor::unknownCodeMessage(QStringLiteral("Payment"), QStringLiteral("NOPE"))},
        {"Providers", {{"Code", "DRX"}, {"Last Name", "Xu"}, {"SOF Date", "02/30/2026"}}, "SOF Date", CodeRecordEditor::badDateMessage(QStringLiteral("Signature Date"))},
        {"BillingCodes", {{"Code", "Z"}}, "Description", CodeRecordEditor::requiredMessage(QStringLiteral("Description"))},
    };
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.message.toStdString());
        const CodeTable* table = CodeTables::find(QString::fromUtf8(r.command));
        TformCodeList list(*session, *table);
        const int before = list.model().rowCount();
        list.runEditor = [&](TformCode& window) {
            window.show();
            for (const Column& f : r.fields)
                window.setFieldText(QString::fromUtf8(f.name), f.value.toString());
            boxes.expectWarning(r.message);
            EXPECT_FALSE(window.save());
            boxes.verify();
            // After a refusal the focus goes to the editor of the refused field.
            EXPECT_EQ(window.focusWidget(), window.editorOf(QString::fromUtf8(r.focus)));
            window.reject();
        };
        list.btnNewClick();
        // The list has no new row, so nothing was written.
        EXPECT_EQ(list.model().rowCount(), before);
    }
    // A refused duplicate left the original alone.
    EXPECT_EQ(stored(procedures, QStringLiteral("99213"), QStringLiteral("Description"))->toString(),
              QStringLiteral("Office visit, established 15 min"));
}

TEST_P(CodeWindowsTest, ACodeInUseIsNotDeleted)
{
    // A transaction referencing 99213 and DRJ keeps those two codes in use.
    add(QStringLiteral("KVTRN"), {{"Chart Number", "SMI00001"}, {"Case Number", 1}, {"Procedure Code", "99213"}, {"Attending Provider", "DRJ"}});
    // The carrier is stored in lower case as bcbs, yet it still counts as a use of BCBS.
    add(QStringLiteral("KVCAS"), {{"Chart Number", "SMI00001"}, {"Case Number", 1}, {"Cash Case", false}, {"Insurance Carrier #2", "bcbs"},
                                  {"Diagnosis_Code6", "J06.9"}, {"Referring Provider", "RDOC"}, {"Facility", "EMP01"}, {"Billing Code", "Q"}});
    struct InUse {
        const char* command;
        const char* code;
        const char* what;
    };
    const QList<InUse> cases = {
        {"ProcedureCodes", "99213", "transactions"},
        {"DiagnosisCodes", "J06.9", "cases"},
        {"InsuranceCarriers", "BCBS", "cases"},
        {"Addresses", "EMP01", "cases"},
        {"ReferringProviders", "RDOC", "cases"},
        {"Providers", "DRJ", "transactions"},
        {"BillingCodes", "Q", "cases"},
    };
    for (const InUse& u : cases) {
        SCOPED_TRACE(u.command);
        const CodeTable& table = *CodeTables::find(QString::fromUtf8(u.command));
        const QString code = QString::fromUtf8(u.code);
        // For example, the first case expects the table's recordName, then 99213 is used by
        // transactions and cannot be deleted.
        const QString message = table.recordName + QStringLiteral(" ") + code + QStringLiteral(" is used by ") +
                                QString::fromUtf8(u.what) + QStringLiteral(" and cannot be deleted.");
        TformCodeList list(*session, table);
        type(list, code);
        ASSERT_EQ(list.currentCode(), code);
        boxes.expectWarning(message);
        list.btnDeleteClick();
        boxes.verify();
        // The code is still stored after the refusal.
        EXPECT_TRUE(stored(table, code, table.keyField).has_value());
    }
    // Codes nobody uses go.
    EXPECT_TRUE(CodeDeletion::inUse(db(), *CodeTables::find(QStringLiteral("ProcedureCodes")), QStringLiteral("99214")).isEmpty());
    EXPECT_TRUE(CodeDeletion::inUse(db(), *CodeTables::find(QStringLiteral("InsuranceCarriers")), QStringLiteral("MCR")).isEmpty());
}

TEST_P(CodeWindowsTest, ARefusedPermissionOpensNothingAndChangesNothing)
{
    // Adds a user CLERK at level 5.
    addUser(db(), QStringLiteral("CLERK"), 5);
    // The scripted login step signs in as CLERK, and the step reports whether that succeeded.
    ui.login.steps << [](LoginLogic& login) { return login.attempt(QStringLiteral("CLERK"), QStringLiteral("secret1")) == LoginLogic::Outcome::Success; };
    ASSERT_TRUE(session->login(ui));

    const CodeTable& table = *CodeTables::find(QStringLiteral("ProcedureCodes"));
    TformCodeList list(*session, table);
    type(list, QStringLiteral("99213"));
    bool opened = false;
    list.runEditor = [&](TformCode&) { opened = true; };
    // Level 5 may do none of New, Edit, View (levels 4, 3, 4) or Delete (level 2) on this list.
    for (auto command : {&TformCodeList::btnNewClick, &TformCodeList::btnEditClick, &TformCodeList::btnViewClick,
                         &TformCodeList::btnDeleteClick}) {
        boxes.expectChoose(SecuritySession::WarningText, 1);
        (list.*command)();
        boxes.verify();
    }
    // No editor window was opened for any of the commands.
    EXPECT_FALSE(opened);
    EXPECT_TRUE(stored(table, QStringLiteral("99213"), table.keyField).has_value());
    EXPECT_EQ(stored(table, QStringLiteral("99213"), QStringLiteral("Description"))->toString(),
              QStringLiteral("Office visit, established 15 min"));
}

TEST_P(CodeWindowsTest, TheListPagesThroughALargeTableAndGreysOrHidesInactiveCodes)
{
    {
        // The 150 inserts P000 to P149 are committed together.
        Transaction tx(db());
        for (int i = 0; i < 150; ++i)
            add(QStringLiteral("KVPRO"), {{"Code 1", QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'))}, {"Description", "Filler"}, {"Type", "A"}});
        tx.commit();
    }
    const CodeTable& table = *CodeTables::find(QStringLiteral("ProcedureCodes"));
    TformCodeList list(*session, table);
    ListModel& model = list.model();
    // The model starts with one page and each fetchMore adds another.
    EXPECT_EQ(model.rowCount(), CodeList::PageSize);
    ASSERT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 2 * CodeList::PageSize);

    type(list, QStringLiteral("p14"));
    // p14 finds P140 regardless of case.
    EXPECT_EQ(list.currentCode(), QStringLiteral("P140"));
    // The nearest code with a few before it (P120 to P139) and the rest after (to P149).
    EXPECT_EQ(model.foundRow(), CodeList::BackPageSize);
    // P149 is the last key in the table (digits sort before letters), so 10 rows from P140 remain
    // and nothing more can be fetched.
    EXPECT_EQ(model.rowCount(), CodeList::BackPageSize + 10);
    EXPECT_EQ(model.keyAt(0), QStringLiteral("P120"));
    EXPECT_FALSE(model.canFetchMore({}));
    ASSERT_TRUE(model.canFetchBefore());
    // fetchBefore returns the number of rows it added. Going from P120 to P100 puts BackPageSize
    // at 20 here.
    EXPECT_EQ(model.fetchBefore(), CodeList::BackPageSize);
    EXPECT_EQ(model.keyAt(0), QStringLiteral("P100"));
    // Rows added above leave the current code where it was.
    EXPECT_EQ(list.currentCode(), QStringLiteral("P140"));
    // The arrow keys of the search box move in the grid.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(list.findChild<QLineEdit*>(QStringLiteral("edSearch")), &down);
    // The Down key is sent to the search box, not to the grid.
    EXPECT_EQ(list.currentCode(), QStringLiteral("P141"));

    type(list, QStringLiteral("OLD"));
    ASSERT_EQ(list.currentCode(), QStringLiteral("OLD01"));
    // Inactive codes are drawn in grey.
    EXPECT_EQ(model.data(model.index(model.foundRow(), 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    list.findChild<QCheckBox*>(QStringLiteral("ckHideInactive"))->setChecked(true);
    // Hiding inactive codes drops OLD01, and the selection moves to P000, the next code in key
    // order.
    EXPECT_EQ(list.currentCode(), QStringLiteral("P000"));
}

TEST_P(CodeWindowsTest, CodeFieldsOfferAndNameTheCodesOfTheirTable)
{
    QStringList codes;
    // At most 10 codes that begin with 99.
    for (const CodeChoice& c : CodeLookup::startingWith(db(), QStringLiteral("KVPRO"), QStringLiteral("99"), 10))
        codes << c.code;
    EXPECT_EQ(codes, QStringList({QStringLiteral("99213"), QStringLiteral("99214")}));
    // OLD01 is inactive, so old finds nothing.
    EXPECT_TRUE(CodeLookup::startingWith(db(), QStringLiteral("KVPRO"), QStringLiteral("old"), 10).isEmpty());   // inactive

    const CodeTable& carriers = *CodeTables::find(QStringLiteral("InsuranceCarriers"));
    TformCodeList list(*session, carriers);
    type(list, QStringLiteral("MCR"));
    list.runEditor = [&](TformCode& window) {
        window.setFieldText(QStringLiteral("Default Payment Code"), QStringLiteral("cash"));
        auto* name = window.findChild<QLabel*>(QStringLiteral("lblDefaultPaymentCode"));
        ASSERT_NE(name, nullptr);
        // Lower-case cash resolves to CASH, and its description is shown beside the field.
        EXPECT_EQ(name->text(), QStringLiteral("Cash payment"));
        EXPECT_TRUE(window.save());
    };
    list.btnEditClick();
    // The code is stored in upper case.
    EXPECT_EQ(stored(carriers, QStringLiteral("MCR"), QStringLiteral("Default Payment Code"))->toString(), QStringLiteral("CASH"));
}

TEST_P(CodeWindowsTest, SavedDefaultsFillTheNextNewCodeButNeverItsKey)
{
    const CodeTable& table = *CodeTables::find(QStringLiteral("ProcedureCodes"));
    TformCodeList list(*session, table);
    list.runEditor = [&](TformCode& window) {
        window.setFieldText(QStringLiteral("Code 1"), QStringLiteral("T1"));
        window.setFieldText(QStringLiteral("Type of Service"), QStringLiteral("01"));
        window.setFieldText(QStringLiteral("Amount B"), QStringLiteral("20"));
        boxes.expectAsk(QStringLiteral("Are you sure you want to save these fields as defaults for all new records?"), MessageBoxes::Yes);
        // saveAsDefaults asks first. The window is then closed without saving the record.
        EXPECT_TRUE(window.saveAsDefaults());
        boxes.verify();
        window.reject();
    };
    list.btnNewClick();
    list.runEditor = [&](TformCode& window) {
        // The key is never carried over from the defaults.
        EXPECT_EQ(window.fieldText(QStringLiteral("Code 1")), QString());
        EXPECT_EQ(window.fieldText(QStringLiteral("Type of Service")), QStringLiteral("01"));
        // Amounts come back formatted with two decimals, so 20 becomes 20.00.
        EXPECT_EQ(window.fieldText(QStringLiteral("Amount B")), QStringLiteral("20.00"));
        window.reject();
    };
    list.btnNewClick();
    // Saving defaults wrote no T1 record.
    EXPECT_FALSE(stored(table, QStringLiteral("T1"), table.keyField).has_value());
}

TEST_P(CodeWindowsTest, ACodeBeingEditedIsLockedUntilItsWindowCloses)
{
    const CodeTable& table = *CodeTables::find(QStringLiteral("DiagnosisCodes"));
    CodeRecordEditor first(*session, table);
    // Opening for editing takes a lock on the record, and the key is matched regardless of case.
    ASSERT_TRUE(first.open(QStringLiteral("j06.9"), CodeRecordEditor::Mode::Edit));

    CodeRecordEditor second(*session, table);
    boxes.expectError(QStringLiteral("The record is in use by another window of this workstation (Diagnosis Code)."));
    EXPECT_FALSE(second.open(QStringLiteral("J06.9"), CodeRecordEditor::Mode::Edit));
    boxes.verify();
    // Viewing takes no lock.
    EXPECT_TRUE(second.open(QStringLiteral("J06.9"), CodeRecordEditor::Mode::View));
    EXPECT_EQ(second.text(QStringLiteral("Description")), QStringLiteral("Acute upper respiratory infection"));

    // Closing the first editor releases its lock, so the second can now edit.
    first.close();
    EXPECT_TRUE(second.open(QStringLiteral("J06.9"), CodeRecordEditor::Mode::Edit));
}

TEST_P(CodeWindowsTest, EveryCodeCommandHasItsWindow)
{
    // Registers the code windows, after which each listed command has a window.
    registerCodeWindows();
    for (const ListCase& c : listCases())
        EXPECT_NE(WorkspaceWindows::find(QString::fromUtf8(c.command)), nullptr) << c.command;
}

} // namespace

// Instantiates the parameterised CodeWindowsTest cases.
TM_ENGINE_TEST_SUITE(CodeWindowsTest);
