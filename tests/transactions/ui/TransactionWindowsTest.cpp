// The transaction windows offscreen over a small practice on each engine: the whole flow of
// entering, applying and saving through the widgets, refused cell text, sorting, multilink codes.
// With TOLLMARK_SHOTS set, each window is saved there as a picture for a look by eye.

#include "PermissionItems.h"
#include "PracticeOptions.h"
#include "GuiApplication.h"
#include "EntryFixture.h"

#include "EntryWindowEnv.h"
#include "Settings.h"
#include "TFormTransactionEntry.h"
#include "TcpQuery.h"
#include "ListGrid.h"
#include "TformChartLookup.h"
#include "TformMultiLinkSelect.h"
#include "TformMultilink.h"
#include "TformPayCharges.h"
#include "PayCharges.h"
#include "RowQueries.h"
#include "TransactionWindows.h"
#include "WorkspaceWindows.h"
#include "Shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

using Grid = TransactionEntry::Grid;

// Fixture for the transaction windows without a main window. Each test builds windows directly
// from an EntryWindowEnv over the EntryTest practice, which supplies chart and caseNumber. The
// helpers below drive the windows' grids and buttons.
class EntryWindowTest : public EntryTest
{
protected:
    static void SetUpTestSuite()
    {
        ensureGuiApplication();
    }

    void SetUp() override
    {
        EntryTest::SetUp();
        settings = &sessionSettings();
    }

    // Each call builds a new environment over the same session, so a test can replace a callback
    // on its copy before handing it to a window.
    EntryWindowEnv env()
    {
        return EntryWindowEnv{session()};
    }

    // Shows the widget and runs pending events so it is laid out before the picture is taken.
    static void shoot(QWidget& w, const QString& name)
    {
        w.show();
        QApplication::processEvents();
        saveShot(w, name);
    }

    // Emitting editingFinished after typing the chart makes the window take it, as leaving the
    // field would.
    static void enterChart(TFormTransactionEntry& w, const QString& chart)
    {
        w.chartEdit()->setText(chart);
        emit w.chartEdit()->editingFinished();
    }

    // Finds a button by object name only; callers that match by caption search for themselves.
    static QPushButton* button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(QString::fromLatin1(name)); }

    // Text typed into a cell, as the cell editor hands it over.
    static bool type(EntryGridModel* model, int row, const QString& column, const QString& text)
    {
        // Goes straight to the model's setData with EditRole, skipping the editor widget. The
        // return value says whether the model took the text and is false for text it refuses.
        const int c = model->columnOf(column);
        EXPECT_GE(c, 0) << column.toStdString();
        return model->setData(model->index(row, c), text, Qt::EditRole);
    }

    // Text typed into the cell's own editor and committed, as leaving the cell does.
    static void typeInEditor(QTableView* view, int row, const QString& column, const QString& text)
    {
        auto* model = static_cast<EntryGridModel*>(view->model());
        const QModelIndex cell = model->index(row, model->columnOf(column));
        view->setCurrentIndex(cell);
        view->edit(cell);
        QWidget* editor = view->indexWidget(cell);
        ASSERT_NE(editor, nullptr) << column.toStdString();
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setEditText(text);
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(text);
        emit view->itemDelegate()->commitData(editor);
        emit view->itemDelegate()->closeEditor(editor);
    }

    // Adds a charge row and fills its date, procedure code, diagnosis J01 with its first pointer
    // ticked, and provider DR1. The code is typed in lower case, but callers pass it in upper case
    // because the stored code is compared with it.
    static void typeCharge(TFormTransactionEntry& w, const QString& code)
    {
        button(w, "newCharge")->click();
        const int row = w.chargeGrid()->currentIndex().row();
        EntryGridModel* m = w.chargeModel();
        EXPECT_TRUE(type(m, row, QStringLiteral("Date From"), QStringLiteral("12/1/2026")));
        typeInEditor(w.chargeGrid(), row, QStringLiteral("Procedure Code"), code.toLower());   // taken in any case
        EXPECT_EQ(w.logic().charges()[row].text(EntryColumns::Code), code);
        EXPECT_TRUE(type(m, row, QStringLiteral("Diagnosis Code 1"), QStringLiteral("J01")));
        EXPECT_TRUE(m->setData(m->index(row, m->columnOf(QStringLiteral("Diagnosis 1"))), Qt::Checked, Qt::CheckStateRole));
        EXPECT_TRUE(type(m, row, QStringLiteral("Attending Provider"), QStringLiteral("DR1")));
    }

    static void pressF3(TFormTransactionEntry& w)
    {
        // Fires each QShortcut bound to F3 directly, whatever widget has focus.
        for (QShortcut* s : w.findChildren<QShortcut*>())
            if (s->key() == QKeySequence(Qt::Key_F3))
                emit s->activated();
    }

    QTemporaryDir dir;
    Settings* settings = nullptr;
};

TEST_P(EntryWindowTest, ChargesPaymentApplicationAndSaveThroughTheWidgets)
{
    {
        TFormTransactionEntry w(env());
        // The first picture is the window before any chart is entered.
        shoot(w, QStringLiteral("TFormTransactionEntry_empty"));
        enterChart(w, chart);
        ASSERT_TRUE(w.logic().hasCase());
        // The fixture's chart has one case, and the combo box has it selected after the chart is
        // entered.
        ASSERT_EQ(w.caseCombo()->count(), 1);
        EXPECT_EQ(w.caseCombo()->currentData().toLongLong(), caseNumber);

        typeCharge(w, QStringLiteral("99213"));
        typeCharge(w, QStringLiteral("LAB"));
        button(w, "newPayment")->click();
        const int pay = w.paymentGrid()->currentIndex().row();
        ASSERT_GE(pay, 0);
        EXPECT_TRUE(type(w.paymentModel(), pay, QStringLiteral("Date From"), QStringLiteral("12/1/2026")));
        EXPECT_TRUE(type(w.paymentModel(), pay, QStringLiteral("Procedure Code"), QStringLiteral("CASH")));
        // The amount goes through the editor, so it takes the same commit path as a user's typing.
        typeInEditor(w.paymentGrid(), pay, QStringLiteral("Amount"), QStringLiteral("130.00"));
        ASSERT_EQ(w.logic().charges().size(), 2);
        EXPECT_TRUE(w.transactionsUnsaved());
        // The totals follow the lines as they are typed, before any save.
        QApplication::processEvents();
        // The charges total 130.00 and the payment shows as -130.00, netting to a zero balance.
        EXPECT_EQ(w.totalText(QStringLiteral("Charges:")), QStringLiteral("$130.00"));
        EXPECT_EQ(w.totalText(QStringLiteral("Payment:")), QStringLiteral("-$130.00"));
        EXPECT_EQ(w.totalText(QStringLiteral("Balance:")), QStringLiteral("$0.00"));
        // Unpaid charges and an unapplied payment show the colours of the legend.
        for (QCheckBox* c : w.findChildren<QCheckBox*>())
            if (c->text() == QStringLiteral("Show Color Legend"))
                c->setChecked(true);
        EntryColours colours;
        // The legend colours come from the session's options, so the expectations follow whatever
        // colours the practice defines.
        colours.load(session().options());
        EXPECT_TRUE(colours.colour(TransactionEntry::RowColour::NoPayment).isValid());
        // Row 0 is a charge with nothing applied yet and the payment is unapplied, so each row's
        // background is its legend colour.
        EXPECT_EQ(w.chargeModel()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(),
                  colours.colour(TransactionEntry::RowColour::NoPayment));
        EXPECT_EQ(w.paymentModel()->index(pay, 0).data(Qt::BackgroundRole).value<QColor>(),
                  colours.colour(TransactionEntry::RowColour::UnappliedPayment));
        shoot(w, QStringLiteral("TFormTransactionEntry_colours"));

        // runPayCharges stands in for running the dialog: the lambda fills it and returns true as
        // if it were accepted. 100 goes to 99213 and 30 to LAB, using all 130.
        w.runPayCharges = [](TformPayCharges& d) {
            EXPECT_EQ(d.windowTitle(), PayCharges::PaymentCaption);
            EXPECT_EQ(d.grid()->rowCount(), 2);
            for (int r = 0; r < d.grid()->rowCount(); ++r)
                d.typeThisPayment(r, d.grid()->item(r, TformPayCharges::Procedure)->text() == QStringLiteral("LAB")
                                         ? QStringLiteral("30") : QStringLiteral("100"));
            EXPECT_EQ(d.unappliedText(), QStringLiteral("0.00"));
            shoot(d, QStringLiteral("TformPayCharges"));
            // Every column whole (dates and headings are not cut), at no less than the usual width.
            EXPECT_EQ(d.grid()->horizontalScrollBar()->maximum(), 0);
            EXPECT_GE(d.width(), PayCharges::FixedWidth);
            return true;
        };
        // A payment cell is made current so Apply acts on that payment; Apply is then found by its
        // caption with & markers removed.
        w.paymentGrid()->setCurrentIndex(w.paymentModel()->index(pay, 1));
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (QString(b->text()).remove(u'&') == QStringLiteral("Apply"))
                b->click();
        EXPECT_EQ(w.logic().payments()[0].money(EntryColumns::Unapplied), Currency());
        shoot(w, QStringLiteral("TFormTransactionEntry_unsaved"));

        pressF3(w);
        EXPECT_FALSE(w.transactionsUnsaved());
        // Three rows are saved for the chart: two charges and the payment.
        EXPECT_EQ(countWhere(QStringLiteral("KVTRN"), QStringLiteral("[Chart Number] = ?"), {chart}), 3);
        w.close();
        // Closing with nothing unsaved releases the chart.
        EXPECT_FALSE(w.logic().hasChart());
    }

    // A second window over the same chart loads everything from the tables. Matching totals and a
    // Remainder of 0.00 on the first charge show that the application was saved.
    TFormTransactionEntry again(env());
    enterChart(again, chart);
    ASSERT_EQ(again.logic().charges().size(), 2);
    ASSERT_EQ(again.logic().payments().size(), 1);
    EXPECT_EQ(again.totalText(QStringLiteral("Charges:")), QStringLiteral("$130.00"));
    EXPECT_EQ(again.totalText(QStringLiteral("Payment:")), QStringLiteral("-$130.00"));
    EXPECT_EQ(again.totalText(QStringLiteral("Balance:")), QStringLiteral("$0.00"));
    EXPECT_EQ(again.chargeModel()->data(again.chargeModel()->index(0, again.chargeModel()->columnOf(QStringLiteral("Remainder"))),
                                        Qt::DisplayRole).toString(),
              QStringLiteral("0.00"));
    shoot(again, QStringLiteral("TFormTransactionEntry_reopened"));

    const std::int64_t payment = again.logic().payments()[0].integer(EntryColumns::EntryNumber);
    // Ordered by amount, the shares come out as -100 then -30, the more negative first.
    const auto pax = RowQueries::selectRows(
        db(), QStringLiteral("SELECT * FROM KVPAX WHERE [Payment Reference] = ? ORDER BY [Payment Amount]"), {payment});
    ASSERT_EQ(pax.size(), 2);
    EXPECT_EQ(pax[0].money(QStringLiteral("Payment Amount")), Currency::fromUnits(-100));
    EXPECT_EQ(pax[1].money(QStringLiteral("Payment Amount")), Currency::fromUnits(-30));
    // No charge keeps a remainder once both shares are applied.
    for (const RowData& c : again.logic().charges())
        EXPECT_EQ(c.money(EntryColumns::Remainder), Currency()) << c.text(EntryColumns::Code).toStdString();
}

// Text a cell cannot take is refused with a message, stays visible in red and blocks the save
// until it is corrected.
TEST_P(EntryWindowTest, RefusedCellTextBlocksTheSaveUntilCorrected)
{
    // Each case gives a column, text it must refuse, the exact warning expected and text it must
    // then accept.
    struct Case {
        const char* column;
        const char* bad;
        QString message;
        const char* good;
    };
    const Case cases[] = {
        {"Amount", "12a", QStringLiteral("Amount: \"12a\" is not a valid amount.  Enter a number such as 125.00."), "100"},
        {"Date From", "2/30/2026", QStringLiteral("Date From: \"2/30/2026\" is not a valid date.  Enter the date as mm/dd/yyyy."),
         "12/2/2026"},
        {"Procedure Code", "NOPE",
         QStringLiteral("Procedure code NOPE is invalid.  Transactions will not be saved until this procedure code is corrected."),
         "99214"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // Each case gets a fresh window, and KVTRN is emptied at its end, so one case cannot
        // affect the next.
        TFormTransactionEntry w(env());
        enterChart(w, chart);
        typeCharge(w, QStringLiteral("99213"));
        const int row = w.chargeGrid()->currentIndex().row();
        // The warning is declared before typing and verified after, so it must appear exactly as
        // given.
        boxes.expectWarning(c.message);
        EXPECT_FALSE(type(w.chargeModel(), row, QString::fromLatin1(c.column), QString::fromLatin1(c.bad)));
        boxes.verify();
        const QModelIndex cell = w.chargeModel()->index(row, w.chargeModel()->columnOf(QString::fromLatin1(c.column)));
        // The refused text stays in the cell as typed, with the warning as its tooltip.
        EXPECT_EQ(cell.data().toString(), QString::fromLatin1(c.bad));
        EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), c.message);

        // Saving with a refused cell repeats the message with an extra line after a carriage
        // return and writes nothing.
        boxes.expectWarning(c.message + QStringLiteral("\rTransactions will not be saved until this is corrected."));
        pressF3(w);
        boxes.verify();
        EXPECT_EQ(count(QStringLiteral("KVTRN")), 0);

        // Good text clears the refusal, and the next F3 saves the one charge.
        EXPECT_TRUE(type(w.chargeModel(), row, QString::fromLatin1(c.column), QString::fromLatin1(c.good)));
        EXPECT_FALSE(w.chargeModel()->hasRefusedCells());
        pressF3(w);
        EXPECT_EQ(count(QStringLiteral("KVTRN")), 1);
        // Emptied so the next case counts KVTRN rows from zero.
        TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVTRN"));
        w.close();
    }
}

TEST_P(EntryWindowTest, ClosingWithAnUnappliedPaymentOffersToApplyIt)
{
    TFormTransactionEntry w(env());
    w.show();
    enterChart(w, chart);
    typeCharge(w, QStringLiteral("99213"));
    button(w, "newPayment")->click();
    const int pay = w.paymentGrid()->currentIndex().row();
    EXPECT_TRUE(type(w.paymentModel(), pay, QStringLiteral("Procedure Code"), QStringLiteral("CASH")));
    EXPECT_TRUE(type(w.paymentModel(), pay, QStringLiteral("Amount"), QStringLiteral("40")));
    // Counts how often the apply dialog opens; returning true stands for accepting it.
    int opened = 0;
    w.runPayCharges = [&opened](TformPayCharges&) {
        ++opened;
        return true;
    };
    // Answering Yes opens the dialog and keeps the window open, so close() returns false and the
    // chart stays loaded.
    boxes.expectAsk(TransactionEntry::ApplyNowQuestion, MessageBoxes::Yes);
    EXPECT_FALSE(w.close());
    boxes.verify();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(w.logic().hasChart());

    // On the second close, No to applying and then No to the not-saved question close the window
    // without writing any rows.
    boxes.expectAsk(TransactionEntry::ApplyNowQuestion, MessageBoxes::No);
    boxes.expectAsk(TransactionEntry::NotSavedQuestion, MessageBoxes::No);
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.logic().hasChart());
    EXPECT_EQ(count(QStringLiteral("KVTRN")), 0);
}

TEST_P(EntryWindowTest, F8AndF9OpenThePatientAndCaseWindowsWhenThereAreAny)
{
    // The patient-editor and status callbacks are replaced so the keys' effects are recorded
    // instead of opening windows.
    EntryWindowEnv e = env();
    QStringList calls, statuses;
    e.editPatient = [&calls](QWidget*, const QString& chart) {
        calls << QStringLiteral("patient ") + chart;
        return QString();
    };
    e.status = [&statuses](const QString& text) { statuses << text; };
    TFormTransactionEntry w(e);
    enterChart(w, chart);
    QKeyEvent f8(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
    QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    // The three presses together must produce these two editPatient calls, in this order, and the
    // single status message.
    QApplication::sendEvent(w.chartEdit(), &f9);
    QApplication::sendEvent(w.chartEdit(), &f8);
    QApplication::sendEvent(w.caseCombo(), &f9);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("patient SMIJO000"), QStringLiteral("patient ")}));
    EXPECT_EQ(statuses, QStringList{QStringLiteral("The case window is not available.")});
    // The chart was left for the patient window to lock it, and opened again on its case.
    EXPECT_EQ(w.logic().chart(), chart);
    EXPECT_EQ(w.logic().caseNumber(), caseNumber);
}

// "Pri&nt Claim" hands the open chart to the claims module, only with nothing unsaved, and is
// disabled where the program has no claims.
TEST_P(EntryWindowTest, PrintClaimHandsTheSavedChartToClaims)
{
    {
        // A default environment, with no printClaims callback, leaves the button disabled.
        TFormTransactionEntry without(env());
        EXPECT_FALSE(button(without, "btnPrintClaim")->isEnabled());
    }
    EntryWindowEnv e = env();
    QStringList calls;
    e.printClaims = [&calls](QWidget*, const QString& chart) { calls << chart; };
    TFormTransactionEntry w(e);
    enterChart(w, chart);
    QPushButton* print = button(w, "btnPrintClaim");
    ASSERT_TRUE(print->isEnabled());
    typeCharge(w, QStringLiteral("99213"));
    // With an unsaved charge the click only informs, and the claims callback is not called.
    boxes.expectInform(TFormTransactionEntry::SaveBeforeClaims);
    print->click();
    boxes.verify();
    EXPECT_TRUE(calls.isEmpty());
    pressF3(w);
    ASSERT_FALSE(w.logic().hasPendingChanges());
    // After F3 the click hands the chart over once, and the window still shows the single charge
    // after reloading.
    print->click();
    EXPECT_EQ(calls, QStringList{chart});
    EXPECT_EQ(w.logic().charges().size(), 1);   // reloaded from the file
}

TEST_P(EntryWindowTest, SortingRefusesOtherColumnsAndIsRemembered)
{
    // Two charges of 50 and 150 on the same document give the sort something to order.
    addCharge(chart, caseNumber, 50.0, {{"Procedure Code", "LAB"}, {"Document Number", "2612120000"}});
    addCharge(chart, caseNumber, 150.0, {{"Procedure Code", "99214"}, {"Document Number", "2612120000"}});
    {
        TFormTransactionEntry w(env());
        enterChart(w, chart);
        ASSERT_EQ(w.logic().charges().size(), 2);
        QHeaderView* header = w.chargeGrid()->horizontalHeader();
        // Modifiers cannot be sorted, so clicking its heading only shows the message.
        boxes.expectInform(TransactionEntry::CannotSortMessage);
        emit header->sectionClicked(w.chargeModel()->columnOf(QStringLiteral("Modifiers")));
        boxes.verify();
        const int amount = w.chargeModel()->columnOf(QStringLiteral("Amount"));
        emit header->sectionClicked(amount);
        emit header->sectionClicked(amount);   // the second click turns the order round
        // The sort index is the clicked column with :D for descending, followed by Entry Number as
        // the second key.
        EXPECT_EQ(w.logic().sortIndex(Grid::Charges), QStringLiteral("Amount:D;Entry Number"));
        EXPECT_EQ(header->sortIndicatorSection(), amount);
        w.close();
    }
    // Closing stores the column name and a separate TRUE for the reversed order under the defaults
    // key, along with the charge grid's layout.
    EXPECT_EQ(settings->readString(TFormTransactionEntry::DefaultsKey, QStringLiteral("TransEntryChargeOrderBy")),
              QStringLiteral("Amount"));
    EXPECT_EQ(settings->readString(TFormTransactionEntry::DefaultsKey, QStringLiteral("TransEntryChargeReverseOrderby")),
              QStringLiteral("TRUE"));
    EXPECT_TRUE(settings->contains(Settings::gridKey(TFormTransactionEntry::WindowClass, TFormTransactionEntry::ChargeGridName),
                                   QStringLiteral("Column Count")));
    TFormTransactionEntry again(env());
    // A new window reads the stored order back before any chart is entered.
    EXPECT_EQ(again.logic().sortIndex(Grid::Charges), QStringLiteral("Amount:D;Entry Number"));
}

TEST_P(EntryWindowTest, MultiLinkCodesAreKeptAndChargedFromTheirWindows)
{
    TformMultiLinkList list(env());
    // runEditor stands in for showing the MultiLink editor; its return, the result of save(),
    // decides whether the code is added.
    list.runEditor = [](TformMultilink& edit) {
        EXPECT_EQ(edit.windowTitle(), QStringLiteral("MultiLink: (new)"));
        edit.descriptionEdit()->setText(QStringLiteral("Office visit"));
        edit.linkCode(0)->setEditText(QStringLiteral("99213"));
        // Slots 0 and 2 are filled and slot 1 is left empty; the charges made later still come out
        // as the two codes in order.
        edit.linkCode(2)->setEditText(QStringLiteral("lab"));
        shoot(edit, QStringLiteral("TformMultilink"));
        return edit.save();
    };
    list.newCode();
    ASSERT_EQ(list.list()->rowCount(), 1);
    {
        // With the new-MultiLink permission denied, newCode must not reach the editor. The
        // permission check is reset afterwards so later steps are unrestricted.
        session().setPermissionCheck([](int item) { return item != PermissionItems::NewMultiLink; });
        TformMultiLinkList guarded(env());
        guarded.runEditor = [](TformMultilink&) {
            ADD_FAILURE() << "opened without permission";
            return false;
        };
        guarded.newCode();
        session().setPermissionCheck({});
    }
    // The saved code shows in the list as OFFICE0000, the code the select window picks below.
    EXPECT_EQ(list.list()->item(0, 0)->text(), QStringLiteral("OFFICE0000"));
    shoot(list, QStringLiteral("TformMultiLinkList"));

    TFormTransactionEntry w(env());
    enterChart(w, chart);
    // The create button stays disabled until a code is picked, and the chosen date becomes the
    // charges' Date From.
    w.runMultiLinkSelect = [](TformMultiLinkSelect& select) {
        EXPECT_FALSE(select.createButton()->isEnabled());
        EXPECT_TRUE(select.pick(QStringLiteral("OFFICE0000")));
        EXPECT_TRUE(select.createButton()->isEnabled());
        select.dateEdit()->setDate(QDate(2026, 12, 4));
        shoot(select, QStringLiteral("TformMultiLinkSelect"));
        return true;
    };
    w.multiLink();
    ASSERT_EQ(w.logic().charges().size(), 2);
    EXPECT_EQ(w.logic().charges()[0].text(EntryColumns::Code), QStringLiteral("99213"));
    EXPECT_EQ(w.logic().charges()[1].text(EntryColumns::Code), QStringLiteral("LAB"));
    EXPECT_EQ(w.logic().charges()[1].date(EntryColumns::DateFrom), QDate(2026, 12, 4));
    // Delete through the list, with its question.
    boxes.expectAsk(TformMultiLinkList::DeleteQuestion.arg(QStringLiteral("OFFICE0000")), MessageBoxes::Yes);
    // Answering Yes removes the code's row from KVMUL.
    list.deleteCode();
    EXPECT_EQ(count(QStringLiteral("KVMUL")), 0);
    // The two charges made from the code are unsaved, so closing asks, and No discards them.
    boxes.expectAsk(TransactionEntry::NotSavedQuestion, MessageBoxes::No);
    w.close();
}

// Remove Field puts a column away, Add Field brings it back; the date, code, amount and payer stay;
// the choice is kept with the grid's layout.
TEST_P(EntryWindowTest, AddAndRemoveFieldAreKeptWithTheGridLayout)
{
    using Grid = TransactionEntry::Grid;
    {
        TFormTransactionEntry w(env());
        // A fresh layout hides no fields.
        EXPECT_TRUE(w.hiddenFields(Grid::Charges).isEmpty());
        EXPECT_TRUE(w.removeField(Grid::Charges, QStringLiteral("Modifiers")));
        EXPECT_TRUE(w.removeField(Grid::Payments, QStringLiteral("Check Number")));
        // Date From, Procedure Code and Amount on charges, and Who Paid on payments, cannot be
        // removed, so removeField returns false for them.
        for (const char* kept : {"Date From", "Procedure Code", "Amount"})
            EXPECT_FALSE(w.removeField(Grid::Charges, QString::fromLatin1(kept))) << kept;
        EXPECT_FALSE(w.removeField(Grid::Payments, QStringLiteral("Who Paid")));
        EXPECT_EQ(w.hiddenFields(Grid::Charges), QStringList{QStringLiteral("Modifiers")});
        w.close();
    }
    TFormTransactionEntry again(env());
    // The hidden lists were stored on close and come back in a new window.
    EXPECT_EQ(again.hiddenFields(Grid::Charges), QStringList{QStringLiteral("Modifiers")});
    EXPECT_EQ(again.hiddenFields(Grid::Payments), QStringList{QStringLiteral("Check Number")});
    EXPECT_TRUE(again.addField(Grid::Charges, QStringLiteral("Modifiers")));
    // Add Field gives the column back a width above zero; adding a column that is already shown
    // returns false.
    EXPECT_GT(again.chargeGrid()->columnWidth(again.chargeModel()->columnOf(QStringLiteral("Modifiers"))), 0);
    EXPECT_FALSE(again.addField(Grid::Charges, QStringLiteral("Modifiers")));
    EXPECT_TRUE(again.hiddenFields(Grid::Charges).isEmpty());
}

TEST_P(EntryWindowTest, SmallWindowsOpen)
{
    TformChartLookup lookup(session());
    // The lookup filters as the search text changes: smi finds only the fixture's chart and zz
    // finds nothing.
    lookup.searchEdit()->setText(QStringLiteral("smi"));
    ASSERT_EQ(lookup.list()->model()->rowCount(), 1);
    EXPECT_EQ(lookup.chart(), chart);
    lookup.searchEdit()->setText(QStringLiteral("zz"));
    EXPECT_EQ(lookup.list()->model()->rowCount(), 0);
    lookup.searchEdit()->setText(QString());
    shoot(lookup, QStringLiteral("TformChartLookup"));

    TransactionEntry::DrugDetails d;
    d.code = QStringLiteral("12345678901");
    d.unitMeasurement = QStringLiteral("ML");
    TformTransactionDetails details(d, false);
    // The details window hands back the DrugDetails it was given through details().
    EXPECT_EQ(details.details().unitMeasurement, QStringLiteral("ML"));
    EXPECT_EQ(details.details().code, d.code);
    shoot(details, QStringLiteral("TformTransactionDetails"));

    registerTransactionWindows();
    // After registration, WorkspaceWindows finds both command names.
    EXPECT_NE(WorkspaceWindows::find(QStringLiteral("EnterTransactions")), nullptr);
    EXPECT_NE(WorkspaceWindows::find(QStringLiteral("MultiLinkCodes")), nullptr);
}

TM_ENGINE_TEST_SUITE(EntryWindowTest);

} // namespace
