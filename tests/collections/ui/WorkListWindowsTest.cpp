// The collection list windows, offscreen, on each engine: the list shows its items with their
// status names and follows its filter boxes, only one tickler dialog opens at a time and it
// refuses a save without a chart, Edit Claim names a claim that is not on file, and Print List
// builds the printed list. With TOLLMARK_SHOTS set, pictures go to that folder.

#include "GuiApplication.h"
#include "ListCursor.h"
#include "ListGrid.h"
#include "TcpQuery.h"
#include "TformStatementEdit.h"
#include "TformWorkList.h"
#include "WorkListDialogs.h"
#include "WorkListFixture.h"
#include "WorkListItems.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

class WorkListWindowsTest : public WorkListTest
{
protected:
    static void SetUpTestSuite() { ensureGuiApplication(); }

    QStringList column(TformWorkList& w, const QString& field)
    {
        QStringList values;
        ListCursor& c = w.list().cursor();
        const ListColumn* col = c.definition().column(field);
        for (int i = 0; i < c.rowCount(); ++i)
            values << c.text(c.row(i), *col);
        return values;
    }
};

TEST_P(WorkListWindowsTest, ListFollowsItsFilterAndOpensOneTicklerAtATime)
{
    addPatient(QStringLiteral("DOEJA000"), QStringLiteral("Doe"), QStringLiteral("Jane"), {{"Patient_Remainder_Balance", 125.5}});
    addItem(QStringLiteral("DOEJA000"), {{"Balance", 125.5}, {"Action", "Call about the March visit"}});
    addItem(QStringLiteral("ROERI000"), {{"Responsible Type", "I"}, {"Responsible Party", "MED"}, {"Claim", 17},
                                          {"Insurance_Estimate", 80.0}, {"Status", "1"}});
    addItem(QStringLiteral("SMIJO000"), {{"Status", "D"}});

    TformWorkList w(*session);
    w.refreshBalances(true, false);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Collection List"));
    EXPECT_EQ(column(w, QStringLiteral("StatusName")), (QStringList{QStringLiteral("Open"), QStringLiteral("Resolved")}));
    w.deletedOnly()->setChecked(true);
    EXPECT_FALSE(w.excludeDeleted()->isChecked());
    EXPECT_EQ(column(w, QStringLiteral("Patient")), (QStringList{QStringLiteral("SMIJO000")}));
    w.deletedOnly()->setChecked(false);
    EXPECT_EQ(w.list().cursor().rowCount(), 3);
    w.excludeDeleted()->setChecked(true);
    saveShot(w, QStringLiteral("TformWorkList"));

    // Edit on the first item, then New while it is open.
    w.grid()->setCurrentRow(0);
    w.editItem();
    ASSERT_NE(w.tickler(), nullptr);
    EXPECT_EQ(w.tickler()->windowTitle(), QStringLiteral("Tickler Item: %1").arg(items().front()));
    EXPECT_EQ(w.tickler()->chart()->text(), QStringLiteral("DOEJA000"));
    saveShot(*w.tickler(), QStringLiteral("TformTickler"));
    boxes.expectInform(QStringLiteral("Need to complete current Tickler process."));
    w.newItem();
    boxes.verify();

    // Save without a chart keeps the dialog open; Cancel frees the way for the next one.
    w.tickler()->chart()->clear();
    boxes.expectError(QStringLiteral("Field 'Chart Number' must have a value"));
    w.tickler()->findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
    boxes.verify();
    EXPECT_TRUE(w.tickler()->isVisible());
    w.tickler()->reject();
    QApplication::processEvents();
    w.newItem();
    ASSERT_NE(w.tickler(), nullptr);
    EXPECT_EQ(w.tickler()->windowTitle(), QStringLiteral("Tickler Item: (new)"));
    w.tickler()->chart()->setText(QStringLiteral("SMIJO000"));
    w.tickler()->findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
    QApplication::processEvents();
    EXPECT_EQ(items().size(), 4);

    // Edit Claim on an item whose claim is gone.
    const int row = w.list().cursor().rowOfKey(QString::number(items()[1]));
    ASSERT_GE(row, 0);
    w.grid()->setCurrentRow(row);
    boxes.expectInform(QStringLiteral("Cannot locate claim number 17."));
    w.editClaim();
    boxes.verify();

    // Edit Statement opens the statement's own window.
    TcpQuery::exec(db(), QStringLiteral("INSERT INTO KVSTA ([Statement Type], [Chart Number], [Status], [Batch Number], "
                                        "[Submission Count]) VALUES ('S', 'DOEJA000', '1', 0, 0)"));
    const std::int64_t statement = TcpQuery::scalar(db(), QStringLiteral("SELECT MAX([Statement Number]) FROM KVSTA")).toInt();
    const std::int64_t withStatement = addItem(QStringLiteral("DOEJA000"), {{"Statement_Number", statement}});
    w.refresh();
    w.grid()->setCurrentRow(w.list().cursor().rowOfKey(QString::number(withStatement)));
    QString opened;
    w.runStatementEdit = [&](TformStatementEdit& edit) { opened = edit.windowTitle(); };
    w.editStatement();
    EXPECT_EQ(opened, QStringLiteral("Edit Statement: %1").arg(statement));

    // Print List hands the preview of the listed items to the workspace.
    QWidget* preview = nullptr;
    w.openWindow = [&](QWidget* p) { preview = p; };
    w.printList();
    ASSERT_NE(preview, nullptr);
    saveShot(*preview, QStringLiteral("TformWorkListPrint"));
    delete preview;
}

TEST_P(WorkListWindowsTest, DialogsHandOverWhatWasChosen)
{
    TformWorkStatus status(true);
    EXPECT_TRUE(status.scope()->button(1)->isChecked());
    status.from()->button(0)->click();
    status.to()->button(1)->click();
    const auto change = status.change();
    EXPECT_EQ(change.from, CollectionItemStatus::Open);
    EXPECT_EQ(change.to, CollectionItemStatus::Resolved);
    EXPECT_EQ(change.scope, WorkListItems::StatusChange::Scope::Selected);
    saveShot(status, QStringLiteral("TformWorkStatus"));

    TformWLItems11 add(*session);
    add.findChild<QLineEdit*>(QStringLiteral("edBalance"))->setText(QStringLiteral("ten"));
    boxes.expectError(QStringLiteral("'ten' is not a valid amount."));
    EXPECT_FALSE(add.criteria());
    boxes.verify();
    add.findChild<QLineEdit*>(QStringLiteral("edBalance"))->setText(QStringLiteral("5.00"));
    add.source()->button(1)->click();
    const auto criteria = add.criteria();
    ASSERT_TRUE(criteria);
    EXPECT_EQ(criteria->source, WorkListAddItems::Source::Claims);
    EXPECT_EQ(criteria->balanceAbove, Currency::fromUnits(5));
    EXPECT_EQ(criteria->assignTo, QStringLiteral("ANNE"));
    EXPECT_EQ(add.findChild<QLabel*>(QStringLiteral("lblDone"))->text(), WorkListAddItems::ClaimsDoneNote);
    saveShot(add, QStringLiteral("TformWLItems11"));
    // OK with a code that is no user's keeps the dialog open for a correction.
    add.findChild<QLineEdit*>(QStringLiteral("edAssignTo"))->setText(QStringLiteral("nosuch"));
    boxes.expectError(WorkListItems::unknownUserMessage(QStringLiteral("NOSUCH"), WorkListItems::NotAdded));
    add.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    boxes.verify();
    EXPECT_NE(add.result(), QDialog::Accepted);

    WorkListFilter base;
    base.excludeDeleted = true;
    TformListOnly only(base);
    saveShot(only, QStringLiteral("TformListOnly"));
    const WorkListFilter f = only.filter(base);
    EXPECT_TRUE(f.excludeDeleted);
    EXPECT_FALSE(f.selectedUsers);
    EXPECT_FALSE(f.type.has_value());
}

TM_ENGINE_TEST_SUITE(WorkListWindowsTest);

} // namespace
