// A front-desk morning, through the windows the user sees, on each engine: a new patient from the
// patient list, a new insured case for that patient, two charges and a payment applied to both in
// transaction entry, saved with F3; then the window opened again on the same case shows the
// balances, and the tables hold what was entered.

#include "GuiApplication.h"
#include "ShellFixture.h"

#include "MasterFileWindows.h"
#include "TformSplashCommon.h"   // before QtShellUi.h, which holds a pointer to it
#include "QtShellUi.h"
#include "RowData.h"
#include "RowQueries.h"
#include "EntryGridModel.h"
#include "TFormTransactionEntry.h"
#include "TMainForm.h"
#include "TcpQuery.h"
#include "TcpTable.h"
#include "TformCase.h"
#include "TformPatient.h"
#include "TformPatientList.h"
#include "TformPayCharges.h"
#include "TransactionWindows.h"
#include "TutorialPractice.h"
#include "Shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QKeySequence>
#include <QSet>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <functional>

namespace {

using Columns = std::initializer_list<std::pair<const char*, Value>>;

// Fixture for whole-shell scenarios. Each test gets a freshly opened tutorial practice with the
// record and transaction windows registered and a few master rows added. Its helpers drive widgets
// the way a user's typing, picking and clicking would.
class FrontDeskFlowTest : public ShellTest
{
protected:
    // Widgets need a QApplication, created once for the whole suite before any test builds a
    // window.
    static void SetUpTestSuite()
    {
        ensureGuiApplication();
    }

    void SetUp() override
    {
        ShellTest::SetUp();
        // A skipped base setup leaves nothing to build on, so the rest of setup is not run.
        if (IsSkipped())
            return;
        // Both registrations come before the main window runs commands such as PatientList and
        // EnterTransactions, which the tests open by name.
        registerRecordWindows();
        registerTransactionWindows();
        // The root path is written into settings before the session is made and connected.
        settings().writeString(ShellSession::DataKey, ShellSession::RootPathValue, rootPath());
        session = makeSession(true);
        // Connecting, installing the tutorial and opening its practice are each asserted, since a
        // failure leaves no practice for the inserts below.
        ASSERT_TRUE(session->connectRoot(ui, serverType()));
        ASSERT_TRUE(session->tutorial()->install());
        ASSERT_EQ(session->openPractice(TutorialPractice::folder(rootPath()), true, ui), ShellSession::OpenResult::Opened);
        // Turning the backup reminder off and saving the options keeps closing from asking a
        // question no test answers.
        session->programOptions().setValue(QStringLiteral("Remind to Backup on Close"), false);
        ASSERT_TRUE(session->programOptions().save(boxes, false));

        // What the office set up beforehand: a carrier, a provider and its procedure codes.
        insert("KVINS", {{"Code", "BCB"}, {"Name", "Blue Cross"}});
        insert("KVPHY", {{"Code", "DR1"}, {"Last Name", "Jones"}, {"First Name", "Ann"}, {"EntityType", 1}});
        insert("KVDIA", {{"Code 1", "J06.9"}, {"Description", "Upper respiratory infection"}, {"Approved", true}});
        // In TransactionTypes, procedure types A and C are charges and M is a payment, so lines
        // typed with 99213, LAB and CASH land as charges and a payment. The Amount A values 100
        // and 30 give the 130.00 of charges checked later.
        insert("KVPRO", {{"Code 1", "99213"}, {"Type", "A"}, {"Description", "Office visit"}, {"Amount A", 100.0}});
        insert("KVPRO", {{"Code 1", "LAB"}, {"Type", "C"}, {"Description", "Lab work"}, {"Amount A", 30.0}});
        insert("KVPRO", {{"Code 1", "CASH"}, {"Type", "M"}, {"Description", "Cash payment"}});
    }

    void TearDown() override
    {
        // The session is released first, closing its practice before the base fixture tears down
        // the rest.
        session.reset();
        ShellTest::TearDown();
    }

    Connection& practice() { return session->practice(); }

    // Appends one row to a practice table through TcpTable in the order open, append, set each
    // named column, post. Column names are UTF-8 literals converted to QString.
    void insert(const char* table, Columns columns)
    {
        TcpTable t(practice());
        t.setTableName(QString::fromLatin1(table));
        t.open();
        t.append();
        for (const auto& [name, value] : columns)
            t.setValue(QString::fromUtf8(name), value);
        t.post();
    }

    QList<RowData> rows(const QString& sql, const QList<Value>& params)
    {
        return RowQueries::selectRows(practice(), sql, params);
    }

    // Types into a record window's field and leaves it, as the user does with Tab.
    static void fill(QWidget& window, const QString& column, const QString& text)
    {
        // Record windows name each field's widget after its column. The widget may be a plain line
        // edit or an editable combo box, in which case the combo's own line edit takes the text.
        QWidget* w = window.findChild<QWidget*>(column);
        ASSERT_NE(w, nullptr) << column.toStdString();
        QLineEdit* edit = qobject_cast<QLineEdit*>(w);
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEditable())
            edit = combo->lineEdit();
        ASSERT_NE(edit, nullptr) << column.toStdString();
        edit->setText(text);
        // Emitting editingFinished makes the window react as it would to the user leaving the
        // field.
        emit edit->editingFinished();
    }

    // Picks a code from a lookup's drop-down list.
    static void pick(QWidget& window, const QString& column, const QString& code)
    {
        auto* combo = window.findChild<QComboBox*>(column);
        ASSERT_NE(combo, nullptr) << column.toStdString();
        // Items are matched by their data, the lookup code, not by displayed text; an index below
        // 0 means the code is not offered.
        const int index = combo->findData(code);
        ASSERT_GE(index, 0) << code.toStdString();
        combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, the signal for a user's choice, so it is
        // emitted by hand.
        emit combo->activated(index);
    }

    // Answers the next modal window once it is up: `script` fills it and presses its buttons. A
    // window still open afterwards is cancelled, so a refusal fails the test instead of hanging it.
    template <class Window>
    static void whenModal(std::function<void(Window&)> script)
    {
        // The zero-delay timer fires once the caller has entered the modal window's event loop, so
        // activeModalWidget is the window just opened. The click that opens that window must
        // therefore follow this call.
        QTimer::singleShot(0, [script] {
            auto* modal = qobject_cast<Window*>(QApplication::activeModalWidget());
            if (!modal) {
                ADD_FAILURE() << "the expected window is not up";
                // An unexpected dialog is rejected so its event loop returns and the test goes on
                // to report the failure instead of waiting.
                if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    other->reject();
                return;
            }
            script(*modal);
            // A script that leaves the window up, for instance after a refused save, is recorded
            // as a failure, and the window is rejected.
            if (modal->isVisible()) {
                ADD_FAILURE() << modal->windowTitle().toStdString() << " did not close";
                modal->reject();
            }
        });
    }

    static QPushButton* button(QWidget& window, const QString& nameOrText)
    {
        // Matches the object name or the caption with & mnemonic markers removed, so "&Apply" is
        // found as "Apply"; the first match found wins.
        for (QPushButton* b : window.findChildren<QPushButton*>())
            if (b->objectName() == nameOrText || QString(b->text()).remove(u'&') == nameOrText)
                return b;
        ADD_FAILURE() << "no button " << nameOrText.toStdString();
        return nullptr;
    }

    // Types into a grid cell's own editor and leaves the cell.
    static void typeInCell(QTableView* grid, int row, const QString& column, const QString& text)
    {
        // The grid's model is taken to be an EntryGridModel, and columns are found by title
        // through columnOf.
        auto* model = static_cast<EntryGridModel*>(grid->model());
        const int c = model->columnOf(column);
        ASSERT_GE(c, 0) << column.toStdString();
        const QModelIndex cell = model->index(row, c);
        grid->setCurrentIndex(cell);
        // edit() opens the delegate's editor on the cell, and indexWidget then returns that editor
        // widget.
        grid->edit(cell);
        QWidget* editor = grid->indexWidget(cell);
        ASSERT_NE(editor, nullptr) << column.toStdString();
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setEditText(text);
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(text);
        else
            FAIL() << "no text editor in " << column.toStdString();
        // commitData hands the editor's text to the model and closeEditor ends the edit, the same
        // pair of signals a delegate sends when the user leaves the cell.
        emit grid->itemDelegate()->commitData(editor);
        emit grid->itemDelegate()->closeEditor(editor);
    }

    // Clicks a check box cell.
    static void tick(QTableView* grid, int row, const QString& column)
    {
        auto* model = static_cast<EntryGridModel*>(grid->model());
        const QModelIndex cell = model->index(row, model->columnOf(column));
        ASSERT_TRUE(cell.isValid()) << column.toStdString();
        grid->setCurrentIndex(cell);
        // Sets the check state on the model instead of clicking; a false return means the cell
        // refused it.
        EXPECT_TRUE(model->setData(cell, Qt::Checked, Qt::CheckStateRole)) << column.toStdString();
    }

    static QString cellText(QTableView* grid, int row, const QString& column)
    {
        auto* model = static_cast<EntryGridModel*>(grid->model());
        return model->index(row, model->columnOf(column)).data().toString();
    }

    static void pressF3(QWidget& window)
    {
        // Fires every QShortcut bound to F3 by emitting activated instead of sending a key event,
        // so focus does not matter.
        for (QShortcut* s : window.findChildren<QShortcut*>())
            if (s->key() == QKeySequence(Qt::Key_F3))
                emit s->activated();
    }

    static QMdiSubWindow* subWindowOf(TMainForm& main, const char* className)
    {
        // Returns the first workspace subwindow whose content widget inherits the given class
        // name, or null when none is open.
        for (QMdiSubWindow* sub : main.workspace()->subWindowList())
            if (sub->widget() && sub->widget()->inherits(className))
                return sub;
        return nullptr;
    }

    // Opens transaction entry from its command and chooses the chart and case as the user does.
    static TFormTransactionEntry* openEntry(TMainForm& main, const QString& chart, qint64 caseNumber)
    {
        main.runCommand(QStringLiteral("EnterTransactions"));
        QMdiSubWindow* sub = subWindowOf(main, "TFormTransactionEntry");
        if (!sub)
            return nullptr;
        sub->showMaximized();
        auto* entry = static_cast<TFormTransactionEntry*>(sub->widget());
        // The chart is typed in lower case; callers then assert that the window holds the chart as
        // stored.
        entry->chartEdit()->setText(chart.toLower());
        emit entry->chartEdit()->editingFinished();
        QComboBox* cases = entry->caseCombo();
        const int index = cases->findData(caseNumber);
        EXPECT_GE(index, 0) << "case " << caseNumber << " is not offered";
        // activated is emitted only when the wanted case is not already current.
        if (index >= 0 && cases->currentIndex() != index) {
            cases->setCurrentIndex(index);
            emit cases->activated(index);
        }
        // Pending events run so the window has settled on the chart and case before the caller
        // inspects it.
        QApplication::processEvents();
        return entry;
    }

    std::unique_ptr<ShellSession> session;
};

TEST_P(FrontDeskFlowTest, NewPatientCaseChargesAndPaymentThroughTheWindows)
{
    // The chart number later asserted belongs to a brand-new patient, so no Pemberton may exist
    // beforehand.
    ASSERT_EQ(TcpQuery::scalar(practice(), QStringLiteral("SELECT COUNT(*) FROM KVPAT WHERE [Last Name] = ?"),
                               {Value(QStringLiteral("Pemberton"))})
                  .toInt(),
              0);
    QtShellUi shellUi(settings(), boxes);
    TMainForm main(*session, shellUi);
    main.resize(1300, 860);
    main.show();

    // The patient, from the list's New Patient.
    main.runCommand(QStringLiteral("PatientList"));
    auto* list = main.findChild<TformPatientList*>(QStringLiteral("TformPatientList"));
    ASSERT_NE(list, nullptr);
    // Queued before the click below: the timer answers the patient window that New Patient opens
    // modally, and the click returns once that window has closed.
    whenModal<TformPatient>([](TformPatient& w) {
        fill(w, QStringLiteral("Last Name"), QStringLiteral("Pemberton"));
        fill(w, QStringLiteral("First Name"), QStringLiteral("Lucy"));
        fill(w, QStringLiteral("Street 1"), QStringLiteral("12 Orchard Lane"));
        fill(w, QStringLiteral("City"), QStringLiteral("Fairview"));
        fill(w, QStringLiteral("State"), QStringLiteral("OR"));
        fill(w, QStringLiteral("Zip Code"), QStringLiteral("97024"));
        // Typed as month/day/year; the saved row is later checked as 17 April 1984.
        fill(w, QStringLiteral("Date of Birth"), QStringLiteral("4/17/1984"));
        button(w, QStringLiteral("btnSave"))->click();
    });
    button(*list, QStringLiteral("btnNewPatient"))->click();
    // After the save, the list's current chart is the new patient's.
    const QString chart = list->currentChart();
    ASSERT_EQ(chart, QStringLiteral("PEMLU000"));

    // Its case: the doctor on the account page, the carrier chosen on the first policy page.
    whenModal<TformCase>([chart](TformCase& w) {
        fill(w, QStringLiteral("Description"), QStringLiteral("Annual checkup"));
        // Each page is shown before its fields are filled, as the user would reach them.
        w.showPage(CasePage::Account);
        fill(w, QStringLiteral("Guarantor"), chart);
        pick(w, QStringLiteral("Assigned Provider"), QStringLiteral("DR1"));   // the charges' attending provider
        w.showPage(CasePage::Policy1);
        pick(w, QStringLiteral("Insurance Carrier #1"), QStringLiteral("BCB"));
        fill(w, QStringLiteral("Policy Number #1"), QStringLiteral("BC-5521"));
        // The carrier takes assignment: what it has not paid yet is not the patient's to pay.
        w.findChild<QCheckBox*>(QStringLiteral("Accept Assignment #1"))->click();
        button(w, QStringLiteral("btnSave"))->click();
    });
    button(*list, QStringLiteral("btnNewCase"))->click();
    // The new patient has exactly one case, the one just saved, and it is current.
    ASSERT_EQ(list->cases()->rowCount(), 1);
    const qint64 caseNumber = list->currentCase();
    ASSERT_GT(caseNumber, 0);
    // The stored carrier code is trimmed before comparing, so padding in the column does not
    // matter.
    EXPECT_EQ(TcpQuery::scalar(practice(), QStringLiteral("SELECT [Insurance Carrier #1] FROM KVCAS WHERE [Case Number] = ?"),
                               {Value(std::int64_t(caseNumber))})
                  .toString()
                  .trimmed(),
              QStringLiteral("BCB"));

    // Two charges and a payment of 100.00 applied across both.
    {
        TFormTransactionEntry* entry = openEntry(main, chart, caseNumber);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->logic().chart(), chart);
        ASSERT_EQ(entry->logic().caseNumber(), caseNumber);
        // The second code is typed in lower case; each row's Procedure Code cell must read back
        // upper-cased.
        for (const QString& code : {QStringLiteral("99213"), QStringLiteral("lab")}) {
            button(*entry, QStringLiteral("newCharge"))->click();
            const int row = entry->chargeGrid()->currentIndex().row();
            ASSERT_GE(row, 0);
            typeInCell(entry->chargeGrid(), row, QStringLiteral("Procedure Code"), code);
            EXPECT_EQ(cellText(entry->chargeGrid(), row, QStringLiteral("Procedure Code")), code.toUpper());
            if (row == 0) {   // the next line takes the diagnosis of this one
                typeInCell(entry->chargeGrid(), row, QStringLiteral("Diagnosis Code 1"), QStringLiteral("J06.9"));
                tick(entry->chargeGrid(), row, QStringLiteral("Diagnosis 1"));
            }
            // The check runs for both rows, so the second charge passes only if it took J06.9 from
            // the first.
            EXPECT_EQ(cellText(entry->chargeGrid(), row, QStringLiteral("Diagnosis Code 1")), QStringLiteral("J06.9"));
        }
        ASSERT_EQ(entry->logic().charges().size(), 2);
        // The new payment row becomes current; CASH gives it type M and 100.00 is its amount.
        button(*entry, QStringLiteral("newPayment"))->click();
        const int pay = entry->paymentGrid()->currentIndex().row();
        ASSERT_GE(pay, 0);
        typeInCell(entry->paymentGrid(), pay, QStringLiteral("Procedure Code"), QStringLiteral("CASH"));
        typeInCell(entry->paymentGrid(), pay, QStringLiteral("Amount"), QStringLiteral("100.00"));

        // Splits the 100.00 over the two charges, 30.00 to LAB and 70.00 to 99213, which uses it
        // all, so unapplied reads 0.00. The dialog opens when Apply is clicked below.
        whenModal<TformPayCharges>([](TformPayCharges& d) {
            ASSERT_EQ(d.grid()->rowCount(), 2);
            for (int r = 0; r < 2; ++r)
                d.typeThisPayment(r, d.grid()->item(r, TformPayCharges::Procedure)->text() == QStringLiteral("LAB")
                                         ? QStringLiteral("30.00") : QStringLiteral("70.00"));
            EXPECT_EQ(d.unappliedText(), QStringLiteral("0.00"));
            button(d, QStringLiteral("Close"))->click();
        });
        // A cell of the payment row is made current first so Apply knows which payment to spread.
        entry->paymentGrid()->setCurrentIndex(entry->paymentModel()->index(pay, 1));
        button(*entry, QStringLiteral("Apply"))->click();
        EXPECT_TRUE(entry->logic().payments()[0].money(EntryColumns::Unapplied).isZero());

        // F3 saves; afterwards neither the entry window nor the main window reports unsaved
        // transactions.
        pressF3(*entry);
        EXPECT_FALSE(entry->transactionsUnsaved());
        EXPECT_FALSE(main.transactionsUnsaved());
        // Once events are processed the subwindow must be gone, so the next open builds a fresh
        // window loaded from the tables.
        subWindowOf(main, "TFormTransactionEntry")->close();
        QApplication::processEvents();
        EXPECT_EQ(subWindowOf(main, "TFormTransactionEntry"), nullptr);
    }

    // Opened again on the same case: what was saved, and the balance left with the patient.
    TFormTransactionEntry* again = openEntry(main, chart, caseNumber);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->logic().charges().size(), 2);
    ASSERT_EQ(again->logic().payments().size(), 1);
    // 130.00 is 100 plus 30 in charges; less the 100 paid, that leaves 30.00 on the case and on
    // the account, which has only this case.
    EXPECT_EQ(again->totalText(QStringLiteral("Charges:")), QStringLiteral("$130.00"));
    EXPECT_EQ(again->totalText(QStringLiteral("Payment:")), QStringLiteral("-$100.00"));
    EXPECT_EQ(again->totalText(QStringLiteral("Balance:")), QStringLiteral("$30.00"));
    EXPECT_EQ(again->totalText(QStringLiteral("Account Total:")), QStringLiteral("$30.00"));
    saveShot(*subWindowOf(main, "TFormTransactionEntry"), QStringLiteral("frontdesk-flow"));

    // Ordered by entry number, the rows come back as typed: the two charges, then the payment,
    // whose amount is stored as negative.
    const QList<RowData> trn = rows(QStringLiteral("SELECT * FROM KVTRN WHERE [Chart Number] = ? ORDER BY [Entry Number]"), {chart});
    ASSERT_EQ(trn.size(), 3);
    const struct {
        const char* code;
        const char* type;
        double amount;
    } expected[] = {{"99213", "A", 100.0}, {"LAB", "C", 30.0}, {"CASH", "M", -100.0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].code);
        EXPECT_EQ(trn[i].integer(QStringLiteral("Case Number")), caseNumber);
        EXPECT_EQ(trn[i].text(QStringLiteral("Procedure Code")), QString::fromLatin1(expected[i].code));
        EXPECT_EQ(trn[i].text(QStringLiteral("Transaction Type")), QString::fromLatin1(expected[i].type));
        EXPECT_EQ(trn[i].money(QStringLiteral("Amount")), Currency::fromDouble(expected[i].amount));
    }
    // The payment's application rows, one per charge and ordered by charge, hold negative shares:
    // -70 against 99213 and -30 against LAB, matching the split in the dialog.
    const QList<RowData> pax = rows(QStringLiteral("SELECT * FROM KVPAX WHERE [Payment Reference] = ? ORDER BY [Charge Reference]"),
                                    {trn[2].integer(QStringLiteral("Entry Number"))});
    ASSERT_EQ(pax.size(), 2);
    EXPECT_EQ(pax[0].integer(QStringLiteral("Charge Reference")), trn[0].integer(QStringLiteral("Entry Number")));
    EXPECT_EQ(pax[0].money(QStringLiteral("Payment Amount")), Currency::fromUnits(-70));
    EXPECT_EQ(pax[1].integer(QStringLiteral("Charge Reference")), trn[1].integer(QStringLiteral("Entry Number")));
    EXPECT_EQ(pax[1].money(QStringLiteral("Payment Amount")), Currency::fromUnits(-30));

    const QList<RowData> pat = rows(QStringLiteral("SELECT * FROM KVPAT WHERE [Chart Number] = ?"), {chart});
    ASSERT_EQ(pat.size(), 1);
    EXPECT_EQ(pat[0].text(QStringLiteral("Street 1")), QStringLiteral("12 Orchard Lane"));
    EXPECT_EQ(pat[0].date(QStringLiteral("Date of Birth")), QDate(1984, 4, 17));
    // The 30 left after the payment shows in the reference balance, while the remainder balance
    // stays zero.
    EXPECT_EQ(pat[0].money(QStringLiteral("Patient Reference Balance")), Currency::fromUnits(30));
    EXPECT_EQ(pat[0].money(QStringLiteral("Patient_Remainder_Balance")), Currency());
    EXPECT_EQ(pat[0].date(QStringLiteral("Date of Last Payment")), clock.today());   // lines are dated today by default
    // Type M is both a last-payment type and a patient payment in TransactionTypes, so the CASH
    // line fills both last-payment amounts with -100.
    EXPECT_EQ(pat[0].money(QStringLiteral("Last Payment Amount")), Currency::fromUnits(-100));
    EXPECT_EQ(pat[0].money(QStringLiteral("Last Patient Payment Amount")), Currency::fromUnits(-100));

    // closeAll must succeed with nothing unsaved left to ask about.
    EXPECT_TRUE(main.closeAll());
    main.close();
}

// Transaction entry opened in the main window of a 1366x768 screen: it fits the workspace, the
// cursor is in the chart field, and both Amount columns are wide enough for a figure and wholly
// inside their grid's view.
TEST_P(FrontDeskFlowTest, EntryFitsTheWorkspaceAndKeepsItsAmountsInView)
{
    QtShellUi shellUi(settings(), boxes);
    TMainForm main(*session, shellUi);
    // The window is as wide as a 1366-pixel screen and a little under its 768 height.
    main.resize(1366, 740);
    main.show();
    QApplication::processEvents();
    main.runCommand(QStringLiteral("EnterTransactions"));
    QMdiSubWindow* sub = subWindowOf(main, "TFormTransactionEntry");
    ASSERT_NE(sub, nullptr);
    QApplication::processEvents();
    // The workspace viewport is the room available; the subwindow must not exceed it in either
    // direction.
    const QSize room = main.workspace()->viewport()->size();
    EXPECT_LE(sub->width(), room.width());
    EXPECT_LE(sub->height(), room.height());
    auto* entry = static_cast<TFormTransactionEntry*>(sub->widget());
    EXPECT_EQ(entry->focusWidget(), entry->chartEdit());
    // New, Apply and Note carry their keys, each its own (the keys the buttons answer to: a
    // caption may mark a letter another button keeps).
    QList<int> keys;
    // Collects the first key of each button shortcut; the set built from them is smaller than the
    // list if two buttons share a key.
    for (const QPushButton* b : entry->findChildren<QPushButton*>())
        if (!b->shortcut().isEmpty())
            keys << b->shortcut()[0].toCombined();
    EXPECT_EQ(QSet<int>(keys.begin(), keys.end()).size(), keys.size());
    // Each of these four must be among the buttons' keys.
    for (const char* key : {"Alt+N", "Alt+W", "Alt+A", "Alt+E"})
        EXPECT_TRUE(keys.contains(QKeySequence(QString::fromLatin1(key))[0].toCombined())) << key;
    saveShot(*sub, QStringLiteral("entry-1366"));

    for (QTableView* grid : {entry->chargeGrid(), entry->paymentGrid()}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        auto* model = static_cast<EntryGridModel*>(grid->model());
        const int amount = model->columnOf(QStringLiteral("Amount"));
        ASSERT_GE(amount, 0);
        // The Amount column must fit -99,999.99 in the grid's font. Its right edge, its viewport
        // position plus its width, must lie inside the viewport, so the whole column shows without
        // scrolling.
        EXPECT_GE(grid->columnWidth(amount), grid->fontMetrics().horizontalAdvance(QStringLiteral("-99,999.99")));
        const int right = grid->horizontalHeader()->sectionViewportPosition(amount) + grid->columnWidth(amount);
        EXPECT_LE(right, grid->viewport()->width());
        // Every column must also be at least as wide as its own heading in the header's font.
        for (int c = 0; c < model->columnCount(); ++c)
            EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->fontMetrics().horizontalAdvance(model->column(c).title))
                << model->column(c).title.toStdString();
    }
    main.closeAll();
}

// Runs every test above once per engine from testEngines, each named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, FrontDeskFlowTest, ::testing::ValuesIn(testEngines()), engineName);

} // namespace
