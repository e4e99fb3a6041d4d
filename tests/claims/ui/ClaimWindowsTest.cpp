// The claim windows, offscreen, on each engine: the Create Claims dialog refuses bad input with the
// focus on the field and keeps the provider radio; the claim list shows the claims with their
// status names and media, leaves out Done claims while Exclude Done is on, and says plainly that
// estimate claims are not printed yet; the Print/Send dialog refuses what cannot run. With TOLLMARK_SHOTS set, pictures go to that folder.

#include "ClaimDeletion.h"
#include "FixedSession.h"
#include "PatientLock.h"
#include "TcpQuery.h"
#include "GuiApplication.h"
#include "ListCursor.h"
#include "ListGrid.h"
#include "ClaimFixture.h"
#include "PracticeDatabase.h"
#include "SchemaTable.h"
#include "ScriptedMessageBoxes.h"
#include "Settings.h"
#include "TformAddTransactions.h"
#include "TformChangeClaimStatus.h"
#include "TformClaimEdit.h"
#include "TformClaimFilter.h"
#include "TformClaimList.h"
#include "TformClaimNote.h"
#include "TformClaimPrint.h"
#include "ReceiverProgram.h"
#include "RowQueries.h"
#include "TformCreateClaims.h"
#include "TformReportPreview.h"
#include "PermissionItems.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

namespace {

// Fixture for the claim windows. Its tests are parameterized and instantiated per engine by
// TM_ENGINE_TEST_SUITE at the end, and they use the inherited session, settings, database helpers
// and scripted message boxes. Every expected error, warning or question must be queued on those
// boxes before the action and checked with verify after it.
class ClaimWindowsTest : public ClaimTest
{
protected:
    // Runs once before any test of the suite, so a GUI application exists before the first widget
    // is built.
    static void SetUpTestSuite() { ensureGuiApplication(); }

    // Adds one claim for chart SMIJO000, case 1, with carriers MED and SEC and the given first two
    // statuses and primary billing method. The third status is always "6" and no third billing
    // method is set, which is why Media3 later reads empty. The returned key is what the tests
    // compare with the row's Claim Number.
    std::int64_t addClaim(const char* s1, const char* s2, const char* method1)
    {
        return insert(QStringLiteral("KVCLA"), row({{"Chart Number", "SMIJO000"}, {"Case Number", 1}, {"Insurance Carrier 1", "MED"},
                                                   {"Insurance Carrier 2", "SEC"}, {"Claim Status 1", s1}, {"Claim Status 2", s2},
                                                   {"Claim Status 3", "6"}, {"Primary Billing Method", method1},
                                                   {"Secondary Billing Method", "P"}, {"Date Created", QDate(2026, 12, 1)}}));
    }

};

TEST_P(ClaimWindowsTest, CreateClaimsRefusesBadInputOnItsField)
{
    TformCreateClaims dialog(*session);
    // The dialog is shown so that isVisible and focusWidget report real state; a hidden dialog has
    // no focus widget to compare.
    dialog.show();
    struct Case {
        const char* name;
        QLineEdit* field;
        const char* text;
        QLineEdit* focus;
        const char* message;
    };
    // Both date cases expect this one message; in the table they carry the word "date" in its
    // place, and the loop swaps it in.
    const QString dates = QStringLiteral("A date entered is not correct.  Enter a valid date\n"
                                         "and make sure that the TO date is on or after the FROM date.");
    // Each case puts bad text in one field and expects a message, with the focus on the named
    // field. The cases run in order and rely on the TO values set below: 05/02/2026 as FROM is
    // after the TO of 05/01/2026, so the focus goes to the TO date, and ZZZ as FROM chart sorts
    // after the TO chart AAA.
    const Case cases[] = {
        {"from date not a date", dialog.edBegDate, "13/45/2026", dialog.edBegDate, "date"},
        {"dates out of order", dialog.edBegDate, "05/02/2026", dialog.edEndDate, "date"},
        {"charts reversed", dialog.lucBegChart, "ZZZ", dialog.lucEndChart,
         "The TO Chart Number is not correct.  Enter a number that\nis \"alphabetically greater\" than the FROM Chart Number."},
        {"six-character carrier", dialog.edInsCarrier, "MED,ABCDEF", dialog.edInsCarrier,
         "Each insurance code must be 5 (or less) characters."},
        {"minimum not a number", dialog.edAmount, "ten", dialog.edAmount, "The minimum claim amount must be a number, such as 25.00."},
    };
    // The TO fields are filled before the loop, since the order checks compare each FROM value
    // with them.
    dialog.edEndDate->setText(QStringLiteral("05/01/2026"));
    dialog.lucEndChart->setText(QStringLiteral("AAA"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.field->setText(QString::fromLatin1(c.text));
        // The message "date" is a marker for the shared date text; any other message is expected
        // word for word.
        boxes.expectError(QByteArray(c.message) == "date" ? dates : QString::fromUtf8(c.message));
        dialog.findChild<QPushButton*>(QStringLiteral("btnCreate"))->click();
        boxes.verify();
        // A refused click leaves the dialog open, so the next case runs on the same dialog.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.focusWidget(), c.focus);
        // Put the field right for the next check.
        c.field->setText(c.field == dialog.edBegDate ? QStringLiteral("04/01/2026")
                         : c.field == dialog.lucBegChart ? QString() : c.field == dialog.edInsCarrier ? QStringLiteral("MED,BC") : QString());
    }
    // The picture is taken after every refusal, with the fields put right again.
    saveShot(dialog, QStringLiteral("TformCreateClaims"));
    // One label column: the amount starts where the criteria do.
    EXPECT_EQ(dialog.edAmount->mapTo(&dialog, QPoint()).x(), dialog.edInsCarrier->mapTo(&dialog, QPoint()).x());
    // Good criteria close the dialog with what was typed.
    dialog.edAmount->setText(QStringLiteral("25.50"));
    dialog.findChild<QPushButton*>(QStringLiteral("btnCreate"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The criteria read back what the loop left: FROM 04/01/2026 from the reset, TO 05/01/2026
    // from before the loop, carriers MED,BC, and 25.50 as 2550 cents.
    const ClaimCriteria c = dialog.criteria();
    EXPECT_EQ(c.fromDate, QDate(2026, 4, 1));
    EXPECT_EQ(c.toDate, QDate(2026, 5, 1));
    EXPECT_EQ(c.carriers, QStringLiteral("MED,BC"));
    EXPECT_EQ(c.minimumAmount(), Currency::fromCents(2550));

    // The radio is written at each click and read by the next dialog.
    dialog.rbAttending->click();
    // The click alone has already stored the choice in the settings, before any OK. A second
    // dialog built on the same session then opens with that radio checked.
    EXPECT_TRUE(ClaimCriteria::attendingDefault(*settings));
    TformCreateClaims again(*session);
    EXPECT_TRUE(again.rbAttending->isChecked());
    EXPECT_TRUE(again.criteria().attending);
}

TEST_P(ClaimWindowsTest, ClaimListShowsClaimsAndExcludesDone)
{
    // The first claim has statuses 1 and 7 and billing method E; the second has all three statuses
    // "6". With Exclude Done checked when the window opens, only the first claim is listed.
    const std::int64_t open = addClaim("1", "7", "E");
    const std::int64_t done = addClaim("6", "6", "P");
    TformClaimList window(*session, ClaimCreation::Mode::Claims);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Claim Management"));
    ListCursor& cursor = window.list().cursor();
    ASSERT_TRUE(window.excludeDone()->isChecked());
    ASSERT_EQ(cursor.rowCount(), 1);
    EXPECT_EQ(cursor.row(0).value(QStringLiteral("Claim Number")).toInt(), open);
    const ListDefinition& d = cursor.definition();
    // Column values come through the list definition, which turns stored codes into names: status
    // "1" reads Ready To Send and "7" reads Pending, while method E reads EDI and P reads Paper.
    EXPECT_EQ(cursor.value(cursor.row(0), *d.column(QStringLiteral("Status1"))).toString(), QStringLiteral("Ready To Send"));
    EXPECT_EQ(cursor.value(cursor.row(0), *d.column(QStringLiteral("Status2"))).toString(), QStringLiteral("Pending"));
    EXPECT_EQ(cursor.value(cursor.row(0), *d.column(QStringLiteral("Media1"))).toString(), QStringLiteral("EDI"));
    EXPECT_EQ(cursor.value(cursor.row(0), *d.column(QStringLiteral("Media2"))).toString(), QStringLiteral("Paper"));
    // The claim has no third billing method, so its third media column is empty.
    EXPECT_EQ(cursor.value(cursor.row(0), *d.column(QStringLiteral("Media3"))).toString(), QString());

    // Unchecking the box reloads the cursor at once, with no other call, and the Done claim then
    // follows the open one.
    window.excludeDone()->setChecked(false);
    ASSERT_EQ(cursor.rowCount(), 2);
    EXPECT_EQ(cursor.row(1).value(QStringLiteral("Claim Number")).toInt(), done);
    saveShot(window, QStringLiteral("TformClaimList"));
}

TEST_P(ClaimWindowsTest, PrintSendDialogRefusesWhatCannotRun)
{
    // Three receivers are added. CLH is usable, OLD is inactive and must not be offered, and PRG
    // names a program file NOSUCH that is not in the empty program folder below.
    insert(QStringLiteral("KVECR"), row({{"Code", "CLH"}, {"Name", "Prairie Clearinghouse"}, {"City", "Chicago"}, {"Submitter ID 1", "S1"},
                                         {"Submitter ID 2", "R1"}, {"GroupPractice", false}}));
    insert(QStringLiteral("KVECR"), row({{"Code", "OLD"}, {"Name", "Closed"}, {"Inactive", true}, {"GroupPractice", false}}));
    insert(QStringLiteral("KVECR"), row({{"Code", "PRG"}, {"Name", "With program"}, {"Program File", "NOSUCH"}, {"GroupPractice", false}}));
    // An empty temporary folder is passed as the program folder, so no receiver program can be
    // found in it.
    QTemporaryDir programs;
    ClaimPrintSend logic(*session, programs.path());
    TformClaimPrint dialog(*session, logic);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print/Send Claims"));
    EXPECT_EQ(dialog.method->checkedId(), 0);                      // Paper preselected
    // With Paper preselected, the receiver box is disabled.
    EXPECT_FALSE(dialog.cbReceiver->isEnabled());
    ASSERT_EQ(dialog.cbReceiver->count(), 3);                      // blank, CLH, PRG: not the inactive one
    saveShot(dialog, QStringLiteral("TformClaimPrint"));

    // Each case sets the method, receiver and folder, then presses OK; an empty message means the
    // dialog accepts. Method 2 is refused whatever else is set, method 1 needs a usable receiver,
    // and method 0 needs a folder. The last case leaves Paper, no receiver and /tmp, which the
    // checks after the loop read.
    const struct {
        int method;
        const char* receiver;
        const char* folder;
        QString message;   // empty: accepted
    } cases[] = {
        {2, "", "/tmp", QString::fromLatin1(ClaimPrintSend::ClaimsManagerAbsent)},
        {1, "", "/tmp", QString::fromLatin1(ClaimPrintSend::NoReceiver)},
        {1, "PRG", "/tmp", QString::fromLatin1(ReceiverProgram::MissingMessage)},
        {0, "", "", QString::fromLatin1(ClaimPrintSend::NoFolder)},
        {1, "CLH", "/tmp", QString()},
        {0, "", "/tmp", QString()},
    };
    for (const auto& k : cases) {
        dialog.method->button(k.method)->setChecked(true);
        // Receivers are found by their item data, so each case's code picks its entry, and an
        // empty code picks the blank entry.
        dialog.cbReceiver->setCurrentIndex(dialog.cbReceiver->findData(QString::fromLatin1(k.receiver)));
        dialog.edFolder->setText(QString::fromLatin1(k.folder));
        // The result is reset to Rejected before each OK, so an Accepted left by an earlier case
        // cannot make a refused case pass.
        dialog.setResult(QDialog::Rejected);
        if (!k.message.isEmpty())
            boxes.expectError(k.message);
        // OK is pressed through its slot rather than by a button click.
        dialog.btnOkClick();
        boxes.verify();
        EXPECT_EQ(dialog.result(), k.message.isEmpty() ? QDialog::Accepted : QDialog::Rejected) << k.receiver;
    }
    // Back on Paper, the receiver box is disabled again.
    EXPECT_TRUE(dialog.cbReceiver->isEnabled() == false);
    const ClaimPrintSend::Choice c = dialog.choice();
    EXPECT_EQ(c.method, ClaimPrintSend::Method::Paper);
    EXPECT_EQ(c.folder, QStringLiteral("/tmp"));

    // A held-back claim carries its number, chart and reason; the window lists each one as a line
    // in the form checked below, ending with a newline.
    HeldBackClaim held{12, QStringLiteral("SMIJO000"), QStringLiteral("The claim has no diagnosis")};
    TformHeldBackClaims list({held});
    EXPECT_EQ(list.text->toPlainText(), QStringLiteral("Claim 12 (SMIJO000): The claim has no diagnosis\n"));
    saveShot(list, QStringLiteral("TformHeldBackClaims"));

    // A reprint chooses the paper form and the payer only.
    TformClaimPrint reprint(*session, logic);
    // paperOnly is called before show. It retitles the dialog and disables the other two methods,
    // leaving Paper checked.
    reprint.paperOnly();
    reprint.show();
    EXPECT_EQ(reprint.windowTitle(), QStringLiteral("Reprint Claims"));
    EXPECT_EQ(reprint.method->checkedId(), 0);
    EXPECT_FALSE(reprint.method->button(1)->isEnabled());
    EXPECT_FALSE(reprint.method->button(2)->isEnabled());
    saveShot(reprint, QStringLiteral("TformClaimPrint-reprint"));
}

TEST_P(ClaimWindowsTest, ExcludeDoneIsKeptPerWorkstation)
{
    {
        // The estimate list has its own title but uses the same Claim Management settings key, so
        // the claims list opened afterwards reads the Exclude Done choice unchecked here.
        TformClaimList window(*session, ClaimCreation::Mode::Estimates);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Claim Management - Pretreatment Plan/Estimate"));
        // The window is destroyed at the end of this block, and the setting is read back only
        // after that.
        window.excludeDone()->setChecked(false);
    }
    EXPECT_EQ(settings->readString(Settings::dialogKey(QStringLiteral("Claim Management")), QStringLiteral("Exclude Done")),
              QStringLiteral("0"));
    TformClaimList again(*session, ClaimCreation::Mode::Claims);
    EXPECT_FALSE(again.excludeDone()->isChecked());
}

// The claim list opens in the order kept for the user, reversed included, and Print Grid prints the
// whole list as filtered, not only the page read so far.
TEST_P(ClaimWindowsTest, ClaimListKeepsItsSortAndPrintsTheWholeGrid)
{
    // There are five more claims than a page, so a page read is shorter than the whole list, which
    // the print must still cover.
    const int count = ClaimList::PageSize + 5;
    for (int i = 0; i < count; ++i)
        addClaim("1", "0", "P");
    const QString key = Settings::dialogKey(QStringLiteral("Claim Management"));
    // The sort is written to the dialog's settings before the window opens, so the window has to
    // read it at start.
    settings->writeString(key, QStringLiteral("ClaimOrderBy"), QStringLiteral("Claim Number"));
    settings->writeString(key, QStringLiteral("ClaimReverseOrderby"), QStringLiteral("True"));
    TformClaimList window(*session, ClaimCreation::Mode::Claims);
    ListCursor& cursor = window.list().cursor();
    ASSERT_GT(cursor.rowCount(), 0);
    EXPECT_LT(cursor.rowCount(), count);
    // The test expects the last claim added, numbered count, to come first under the reversed
    // order.
    EXPECT_EQ(cursor.row(0).value(QStringLiteral("Claim Number")).toInt(), count);
    // The header shows the kept sort: descending on the first column.
    EXPECT_EQ(window.grid()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(window.grid()->horizontalHeader()->sortIndicatorSection(), 0);

    // printGrid hands back a new widget that the test owns; for this window it is a report
    // preview.
    std::unique_ptr<QWidget> preview(window.printGrid());
    ASSERT_TRUE(preview);
    auto* report = qobject_cast<TformReportPreview*>(preview.get());
    ASSERT_TRUE(report);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("grid.csv"));
    ASSERT_TRUE(report->exportCsv(csv));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The CSV is trimmed and split on newlines. One heading line plus one line per claim shows
    // that the export read past the first page. Its first data line starts with the highest claim
    // number, so the kept order carries over into the print.
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), count + 1);   // the headings, then every claim
    EXPECT_TRUE(lines[1].startsWith(QByteArray::number(count)));
    saveShot(*report, QStringLiteral("TformClaimList-PrintGrid"));
    // The preview is destroyed before the permission check is changed.
    preview.reset();

    // Without the Print Grid right nothing opens.
    session->setPermissionCheck([](int item) { return item != PermissionItems::PrintGrid; });
    EXPECT_EQ(window.printGrid(), nullptr);
}

// Delete asks first, releases the claim's charges and puts the cursor on the following claim; a
// patient another window holds stops it with nothing changed.
TEST_P(ClaimWindowsTest, DeleteAsksAndMovesToTheFollowingClaim)
{
    // The patient row is needed so that another owner can lock it.
    addPatient(QStringLiteral("SMIJO000"), QStringLiteral("Smith"), QStringLiteral("John"));
    const std::int64_t first = addClaim("1", "6", "P"), second = addClaim("1", "6", "P");
    // Only the first claim has a charge; after the delete, that charge's Claim Number must read 0.
    const std::int64_t charge = addCharge(QStringLiteral("SMIJO000"), 1, 25.0, {{"Claim Number", first}});
    TformClaimList window(*session, ClaimCreation::Mode::Claims);
    // The first claim is made current; the second follows it in the list.
    ASSERT_TRUE(window.grid()->goToKey(QString::number(first)));
    QPushButton* del = window.findChild<QPushButton*>(QStringLiteral("btnDelete"));

    {
        // Another window of this workstation has the patient open.
        LockOwner elsewhere{QStringLiteral("Transaction Entry")};
        // A PatientLock with a different owner stands in for another window. Its own quiet message
        // boxes keep its acquire from touching the boxes the test checks.
        PatientLock held(db(), &elsewhere);
        ScriptedMessageBoxes quiet;
        ASSERT_TRUE(held.acquire(QStringLiteral("SMIJO000"), quiet));
        boxes.expectWarning(PatientLock::openHereMessage(QStringLiteral("SMIJO000")));
        // Delete warns that the patient is open elsewhere and leaves both claims in place.
        del->click();
        boxes.verify();
        EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVCLA")).toInt(), 2);
    }

    // The lock is released at the end of the block above. The first confirmation is answered No
    // and deletes nothing, and the second is answered Yes; both questions are queued before a
    // single verify.
    boxes.expectAsk(ClaimDeletion::confirmText(1), MessageBoxes::No);
    del->click();
    boxes.expectAsk(ClaimDeletion::confirmText(1), MessageBoxes::Yes);
    del->click();
    boxes.verify();
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVCLA")).toInt(), 1);
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT [Claim Number] FROM KVTRN WHERE [Entry Number] = ?"), {charge}).toInt(), 0);
    // After the delete, the grid's current key is the second claim, the one that followed the
    // deleted claim.
    EXPECT_EQ(window.grid()->currentKey(), QString::number(second));
}

// The status dialog opens with nothing chosen but the carrier (All) and the current batch, refuses
// a change without 'from' or 'to', and hands over what was chosen.
TEST_P(ClaimWindowsTest, ChangeStatusDialogRefusesAndHandsOverTheChoice)
{
    // The dialog is given batch 12, which shows in its batch field and comes back in the change.
    TformChangeClaimStatus dialog(*session, 12);
    dialog.show();
    EXPECT_EQ(dialog.edBatch->text(), QStringLiteral("12"));
    // No 'from' status is checked (-1), while the carrier group starts on id 0.
    EXPECT_EQ(dialog.statusFrom->checkedId(), -1);
    EXPECT_EQ(dialog.carrier->checkedId(), 0);
    boxes.expectError(QStringLiteral("The 'from' status/billing method was not selected.  No changes were made"));
    // Both refusals are queued and then checked with one verify. The first OK lacks a 'from'
    // choice; the second, after button 8, lacks a 'to' choice.
    dialog.btnOkClick();
    dialog.statusFrom->button(8)->click();
    boxes.expectError(QStringLiteral("The 'to' status/billing method was not selected.  No changes were made"));
    dialog.btnOkClick();
    boxes.verify();
    EXPECT_TRUE(dialog.isVisible());
    // 'To' button 4 comes back as Challenge, carrier button 2 as position 2, and the batch radio
    // as the Batch scope with batch 12.
    dialog.statusTo->button(4)->click();
    dialog.carrier->button(2)->click();
    dialog.rbBatch->click();
    saveShot(dialog, QStringLiteral("TformChangeClaimStatus"));
    dialog.btnOkClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const ClaimStatusChange c = dialog.change();
    // Button 8 of the 'from' group is the choice read back as any from-status. With no billing
    // method chosen, fromMethod stays empty.
    EXPECT_TRUE(c.anyFromStatus);
    EXPECT_EQ(c.toStatus, ClaimStatus::Challenge);
    EXPECT_EQ(c.position, 2);
    EXPECT_EQ(c.scope, ClaimStatusChange::Scope::Batch);
    EXPECT_EQ(c.batch, 12);
    EXPECT_FALSE(c.fromMethod.has_value());
}

// The claim's comment: captioned with the claim and patient, Ctrl+T stamps date and user, OK saves.
TEST_P(ClaimWindowsTest, NoteStampsAndSavesTheComment)
{
    addPatient(QStringLiteral("SMIJO000"), QStringLiteral("Smith"), QStringLiteral("John"));
    const std::int64_t claim = addClaim("1", "6", "P");
    session->setUserCode(QStringLiteral("ANN"));
    // open returns nothing for a claim number that does not exist, as the 9999 check shows.
    auto note = ClaimNote::open(*session, ClaimCreation::Mode::Claims, claim);
    ASSERT_TRUE(note);
    EXPECT_FALSE(ClaimNote::open(*session, ClaimCreation::Mode::Claims, 9999));
    TformClaimNote window(*session, *note);
    // The caption joins the claim number with the patient's last and first names.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Claim Comment: Claim #%1 for Smith, John").arg(claim));
    window.memComment->setPlainText(QStringLiteral("Called carrier. "));
    // The cursor is put at the end so the stamp lands after "Called carrier. ". The expected text
    // shows the stamp as the date 12/12/2026 followed by the user code ANN set above.
    window.memComment->moveCursor(QTextCursor::End);
    window.stamp();
    saveShot(window, QStringLiteral("TformClaimNote"));
    // OK writes the text to the claim's Comment column.
    window.btnOkClick();
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT [Comment] FROM KVCLA WHERE [Claim Number] = ?"), {claim}).toString(),
              QStringLiteral("Called carrier. 12/12/2026 ANN"));
}

// The claim edit window binds the claim: an inactive carrier picked is refused and the field goes
// back, Add goes through its dialog (which refuses an empty choice), a Challenge clicked is saved
// with its collection item, and closing brings the amount up to date. The list's Edit opens it on
// the current claim and names a claim that is gone.
TEST_P(ClaimWindowsTest, ClaimEditBindsAndTheListOpensIt)
{
    addPatient(QStringLiteral("SMIJO000"), QStringLiteral("Smith"), QStringLiteral("John"));
    // The case names SEC as its second carrier, which the edit window shows both in the second
    // carrier box and under Ins 2 Resp.
    const std::int64_t caseNumber = addCase(QStringLiteral("SMIJO000"), {{"Insurance Carrier #2", "SEC"}});
    // OLD is inactive, so choosing it in the edit window is refused.
    for (const auto& [code, inactive] : {std::pair{"MED", false}, std::pair{"SEC", false}, std::pair{"OLD", true}})
        insert(QStringLiteral("KVINS"), row({{"Code", code}, {"Name", code}, {"Inactive", inactive}}));
    // The stored Amount starts at 1.00, unrelated to the charges, so a saved 100 shows that the
    // window recomputed it.
    const std::int64_t claim =
        insert(QStringLiteral("KVCLA"), row({{"Chart Number", "SMIJO000"}, {"Case Number", caseNumber}, {"Insurance Carrier 1", "MED"},
                                             {"Insurance Carrier 2", "SEC"}, {"Claim Status 1", "1"}, {"Claim Status 2", "1"},
                                             {"Primary Billing Method", "E"}, {"Batch Number 1", 3}, {"Amount", 1.0},
                                             {"Date Created", QDate(2026, 12, 1)}}));
    // Two charges, 40.00 and 35.00, are on the claim. The 25.00 charge added after them is not on
    // it yet and is the one Add offers.
    addCharge(QStringLiteral("SMIJO000"), caseNumber, 40.0, {{"Claim Number", claim}});
    addCharge(QStringLiteral("SMIJO000"), caseNumber, 35.0, {{"Claim Number", claim}, {"Insurance 2 Responsible", true}});
    const std::int64_t loose = addCharge(QStringLiteral("SMIJO000"), caseNumber, 25.0);
    session->setUserCode(QStringLiteral("ANN"));

    auto edit = ClaimEdit::open(*session, ClaimCreation::Mode::Claims, claim);
    ASSERT_TRUE(edit);
    // The loaded edit is moved into the window, which keeps it.
    TformClaimEdit window(*session, std::move(*edit));
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Claim: %1").arg(claim));
    // The first status group has eight buttons and the second seven; stored status "1" and method
    // E read back as id 1.
    EXPECT_EQ(window.rgStatus[0]->buttons().size(), 8);
    EXPECT_EQ(window.rgStatus[1]->buttons().size(), 7);
    EXPECT_EQ(window.rgStatus[0]->checkedId(), 1);
    EXPECT_EQ(window.rgMethod[0]->checkedId(), 1);
    EXPECT_EQ(window.lucCarrier[1]->currentData().toString(), QStringLiteral("SEC"));
    saveShot(window, QStringLiteral("TformClaimEdit"));

    boxes.expectError(ClaimEdit::InactiveCarrier);
    const int old = window.lucCarrier[2]->findData(QStringLiteral("OLD"));
    // setCurrentIndex alone does not emit activated, which Qt fires only on a user's choice, so
    // the signal is emitted by hand to run the window's check.
    window.lucCarrier[2]->setCurrentIndex(old);
    emit window.lucCarrier[2]->activated(old);
    boxes.verify();
    // After the refusal, the third carrier goes back to blank.
    EXPECT_EQ(window.lucCarrier[2]->currentData().toString(), QString());

    // Page 3 holds the transactions grid, which lists the two charges already on the claim.
    window.pages->setCurrentIndex(3);
    ASSERT_EQ(window.grdTransactions->rowCount(), 2);
    EXPECT_EQ(window.grdTransactions->item(1, 5)->text(), QStringLiteral("SEC"));   // Ins 2 Resp shows the case's carrier
    // pickTransactions replaces the modal pick with this function, so the test drives the Add
    // dialog itself. Add with nothing selected is refused and the dialog stays open. Then the
    // first candidate, the 25.00 charge, is selected and the question for one transaction is
    // answered Yes.
    window.pickTransactions = [&](const QList<RowData>& candidates) -> std::optional<QList<std::int64_t>> {
        TformAddTransactions dialog(window.edit(), candidates, &window);
        dialog.show();
        boxes.expectError(ClaimEdit::AddNoneSelected);
        dialog.btnAddClick();
        EXPECT_TRUE(dialog.isVisible());
        dialog.grdCandidates->selectRow(0);
        boxes.expectAsk(ClaimEdit::addQuestion(1), MessageBoxes::Yes);
        saveShot(dialog, QStringLiteral("TformAddTransactions"));
        dialog.btnAddClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        return dialog.selectedEntries();
    };
    // Add calls the function above and links the chosen charge, giving three rows and setting the
    // loose charge's Claim Number to this claim.
    window.findChild<QPushButton*>(QStringLiteral("btnAdd"))->click();
    boxes.verify();
    EXPECT_EQ(window.grdTransactions->rowCount(), 3);
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT [Claim Number] FROM KVTRN WHERE [Entry Number] = ?"), {loose}).toInt(), claim);
    saveShot(window, QStringLiteral("TformClaimEdit-Transactions"));

    // Status button 4 is saved as "4". Saving also recomputes the amount as 40.00 + 35.00 + 25.00
    // = 100.00 and adds one KVWRK row for the claim.
    window.rgStatus[0]->button(4)->click();
    window.btnSaveClick();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    const auto saved = RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVCLA WHERE [Claim Number] = ?"), {claim});
    EXPECT_EQ(saved->text(QStringLiteral("Claim Status 1")), QStringLiteral("4"));
    EXPECT_EQ(saved->money(QStringLiteral("Amount")), Currency::fromUnits(100));
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVWRK WHERE [Claim] = ?"), {claim}).toInt(), 1);

    // The list's Edit: the window opens modally on the current claim.
    TformClaimList list(*session, ClaimCreation::Mode::Claims);
    // Exclude Done is turned off so the claim is listed whatever its statuses.
    list.excludeDone()->setChecked(false);
    ASSERT_TRUE(list.grid()->goToKey(QString::number(claim)));
    QString opened;
    // The Edit click runs the edit window modally and does not return until that window closes.
    // This zero-delay timer fires inside the modal loop, records the active modal window's title
    // and rejects it, so the click can return.
    QTimer::singleShot(0, [&] {
        if (auto* w = qobject_cast<TformClaimEdit*>(QApplication::activeModalWidget())) {
            opened = w->windowTitle();
            w->reject();
        }
    });
    list.findChild<QPushButton*>(QStringLiteral("btnEdit"))->click();
    EXPECT_EQ(opened, QStringLiteral("Claim: %1").arg(claim));

    // The claim row is deleted under the list, whose current row still names it; edit then reports
    // the key as not found.
    TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVCLA WHERE [Claim Number] = ?"), {claim});
    boxes.expectError(QStringLiteral("Claim key %1 not found").arg(claim));
    list.edit();
    boxes.verify();
}

// The filter dialog shows the list's conditions, refuses a date it cannot read with the focus on it,
// clears with Defaults, and hands over one position's conditions.
TEST_P(ClaimWindowsTest, FilterDialogRefusesBadDatesAndHandsOverThePosition)
{
    ClaimFilter start;
    start.carrier = QStringLiteral("MED");
    // The dialog is given the fixture's message boxes directly.
    TformClaimFilter dialog(start, boxes);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("List Only Claims That Match"));
    EXPECT_EQ(dialog.lucCarrier->text(), QStringLiteral("MED"));
    // Only the carrier was set in start, yet Exclude Done opens checked.
    EXPECT_TRUE(dialog.ckExcludeDone->isChecked());
    // 13/45/2026 is no date, so Apply refuses it and leaves the focus on the field.
    dialog.edBillingDate->setText(QStringLiteral("13/45/2026"));
    boxes.expectError(TformClaimFilter::BadDate);
    dialog.btnApplyClick();
    boxes.verify();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.focusWidget(), dialog.edBillingDate);

    // clear is the Defaults action: it empties the carrier and unchecks Exclude Done.
    dialog.clear();
    EXPECT_EQ(dialog.lucCarrier->text(), QString());
    EXPECT_FALSE(dialog.ckExcludeDone->isChecked());
    dialog.rgPosition->button(2)->click();
    dialog.cbStatus->setCurrentIndex(3);   // Sent
    dialog.ckExcludeDone->setChecked(true);
    // The date is read month first, so 05/02/2026 becomes 2 May 2026.
    dialog.edBillingDate->setText(QStringLiteral("05/02/2026"));
    saveShot(dialog, QStringLiteral("TformClaimFilter"));
    dialog.btnApplyClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The filter hands over the chosen position's conditions: position 2, status index 3, the date
    // and Exclude Done.
    const ClaimFilter f = dialog.filter();
    EXPECT_EQ(f.position, 2);
    EXPECT_EQ(f.status, 3);
    EXPECT_EQ(f.billingDate, QDate(2026, 5, 2));
    EXPECT_TRUE(f.excludeDone);
}

// Instantiates each test of the fixture for every engine.
TM_ENGINE_TEST_SUITE(ClaimWindowsTest);

} // namespace
