// The statement windows, offscreen, on each engine: Statement Management lists and works the
// statements, Create Statements in its full and per-chart forms, the statement edit, and the
// status and filter dialogs. With TOLLMARK_SHOTS set, pictures go to that folder.

#include "FixedSession.h"
#include "GuiApplication.h"
#include "ListCursor.h"
#include "ListGrid.h"
#include "PdfRenderer.h"
#include "StatementFixture.h"
#include "RowQueries.h"
#include "ScriptedMessageBoxes.h"
#include "Settings.h"
#include "StatementManagement.h"
#include "TcpQuery.h"
#include "TformChangeStatementStatus.h"
#include "TformCreateStatements.h"
#include "TformStatementEdit.h"
#include "TformStatementFilter.h"
#include "TformStatementList.h"
#include "TformStatementPrint.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Fixture for the statement windows, adding one patient and one case to the database the
// StatementTest base prepares; every test here then creates its own statements on top of them.
class StatementWindowsTest : public StatementTest
{
protected:
    // Runs once for the whole suite so that the single QApplication exists before any window is
    // built.
    static void SetUpTestSuite() { ensureGuiApplication(); }
    void SetUp() override
    {
        StatementTest::SetUp();
        // The base may skip the test, for example on PostgreSQL when no server is configured, and
        // the patient and case must not be added then.
        if (IsSkipped())
            return;
        addPatient(QStringLiteral("GUAR0000"), QStringLiteral("Hayes"), QStringLiteral("Cheryl"),
                   {{"Street 1", "2857 Woodland Way"}, {"City", "Grove City"}, {"State", "OH"}, {"Zip Code", "43165"}});
        // The case number is kept because each charge made by statement() is filed under this
        // case.
        caseNumber = addCase(QStringLiteral("GUAR0000"), {{"Print Patient Statements", true}});
    }

    // Inserts a KVSTA row for chart GUAR0000 with the given status and batch, plus one charge per
    // owed amount linked to it through Statement Number, and returns the statement number; the new
    // charge entries are appended to `charges` when it is given.
    std::int64_t statement(const char* status, int batch, QList<double> owed, QList<std::int64_t>* charges = nullptr)
    {
        // Remainder Balance is the sum of the owed amounts, each converted to Currency on its own;
        // {10.0, 20.0} gives 30.00.
        Currency total;
        for (double o : owed)
            total = total + Currency::fromDouble(o);
        const std::int64_t n = insert(QStringLiteral("KVSTA"),
                                      row({{"Chart Number", "GUAR0000"}, {"Statement Type", "S"}, {"Status", status},
                                           {"Batch Number", batch}, {"Submission Count", 0}, {"Remainder Balance", total},
                                           {"Phone Number", "(555)010-0000"}, {"Date Created", QDate(2026, 12, 1)}}));
        for (double o : owed) {
            // Each charge is for 100.00 with Insurance 1 Amount Paid set to owed minus 100, so an
            // owed 45.5 stores -54.5 and an owed 0.0 stores -100.
            const std::int64_t e = addCharge(QStringLiteral("GUAR0000"), caseNumber, 100.0,
                                             {{"Statement Number", n}, {"Insurance 1 Amount Paid", o - 100.0},
                                              {"Insurance 1 Paid", true}, {"Description", "Office visit"}});
            if (charges)
                *charges << e;
        }
        return n;
    }
    QString statusOf(std::int64_t n) { return StatementManagement::statusOf(db(), n); }
    // Answers the modal dialog that the next step opens.
    template <typename Dialog>
    void whenOpen(std::function<void(Dialog&)> answer)
    {
        QTimer::singleShot(0, [answer] {
            auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            // If the active modal widget is missing or of another type, the answer is not run and
            // the test fails.
            ASSERT_NE(d, nullptr);
            answer(*d);
        });
    }

    // Set in SetUp and used by every charge that statement() adds.
    std::int64_t caseNumber = 0;
};

TEST_P(StatementWindowsTest, ManagementListsDeletesAndPrints)
{
    // Three statements: `ready` and `gone` have status "1" and batch 0, while `done` has status
    // "4" and batch 2 and is the one the list leaves out.
    const std::int64_t ready = statement("1", 0, {45.5});
    const std::int64_t done = statement("4", 2, {0.0});
    const std::int64_t gone = statement("1", 0, {10.0});
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVSTA SET [Comment] = 'call first' WHERE [Statement Number] = ?"), {ready});
    TformStatementList window(*session);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Statement Management"));
    ListCursor& cursor = window.list().cursor();
    ASSERT_EQ(cursor.rowCount(), 2);   // Exclude Done
    // The row at position 0 is expected to be `ready`, the first one inserted.
    EXPECT_EQ(cursor.row(0).value(QStringLiteral("Statement Number")).toInt(), ready);
    saveShot(window, QStringLiteral("TformStatementList"));

    // Rebill refuses a statement never billed.
    ASSERT_TRUE(window.grid()->goToKey(QString::number(ready)));
    // `ready` has status "1" and a Submission Count of 0, so Rebill is expected to refuse it with
    // this error.
    boxes.expectError(StatementManagement::NotBilledRefusal);
    window.findChild<QPushButton*>(QStringLiteral("btnRebill"))->click();
    boxes.verify();

    // Delete asks, releases the charges and keeps the list in place.
    ASSERT_TRUE(window.grid()->goToKey(QString::number(gone)));
    // The question is worded for one statement, and answering Yes goes ahead with the delete.
    boxes.expectAsk(StatementManagement::deleteQuestion(1), MessageBoxes::Yes);
    window.findChild<QPushButton*>(QStringLiteral("btnDelete"))->click();
    boxes.verify();
    EXPECT_EQ(cursor.rowCount(), 1);
    // No charge points at the deleted statement afterwards, even though statement() linked one to
    // it.
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVTRN WHERE [Statement Number] = ?"), {gone}).toInt(), 0);

    // Print/Send on paper: the PDF, and the statement billed.
    ASSERT_TRUE(window.grid()->goToKey(QString::number(ready)));
    const QString pdf = dir.filePath(QStringLiteral("statements.pdf"));
    // Replaces the window's choice of output path, so printing writes into the test folder and
    // shows no file picker.
    window.pdfPath = [&](const QString&) { return pdf; };
    whenOpen<TformStatementPrint>([](TformStatementPrint& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Print/Send Statements"));
        saveShot(d, QStringLiteral("TformStatementPrint"));
        d.btnOkClick();
    });
    window.findChild<QPushButton*>(QStringLiteral("btnPrintSend"))->click();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A PDF file starts with the "%PDF-" header, so its first five bytes are enough to recognise
    // one.
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
    EXPECT_EQ(statusOf(ready), QStringLiteral("2"));
    // `done` keeps status "4", so printing changed only the selected statement.
    EXPECT_EQ(statusOf(done), QStringLiteral("4"));

    // Rebill now prints it again and puts its status back.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVSTA SET [Status] = '3' WHERE [Statement Number] = ?"), {ready});
    QFile::remove(pdf);
    whenOpen<TformStatementPrint>([](TformStatementPrint& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Print Statement for GUAR0000"));
        // For a rebill the dialog is titled after the chart and offers no electronic option.
        EXPECT_FALSE(d.rbElectronic->isEnabled());
        d.btnOkClick();
    });
    window.findChild<QPushButton*>(QStringLiteral("btnRebill"))->click();
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(statusOf(ready), QStringLiteral("3"));
    EXPECT_EQ(RowQueries::selectOne(db(), QStringLiteral("SELECT [Submission Count] FROM KVSTA WHERE [Statement Number] = ?"), {ready})
                  ->integer(QStringLiteral("Submission Count")),
              2);
}

TEST_P(StatementWindowsTest, CreateStatementsFullAndPerChart)
{
    TformCreateStatements full(*session);
    full.show();
    EXPECT_TRUE(full.pnlSelection->isVisible());
    EXPECT_FALSE(full.lblChart->isVisible());
    // A begin chart of "M" and an end chart of "B" put the range start after its end, which the
    // create step refuses.
    full.lucBegChart->setText(QStringLiteral("M"));
    full.lucEndChart->setText(QStringLiteral("B"));
    full.edAmount->setText(QStringLiteral("10.00"));
    boxes.expectError(StatementCreation::ChartRangeError);
    full.btnCreateClick();
    boxes.verify();
    // After the error, focus goes back to the end chart field so the user can correct it.
    EXPECT_EQ(full.focusWidget(), full.lucEndChart);
    saveShot(full, QStringLiteral("TformCreateStatements"));
    // With the end chart cleared and the Remainder type chosen, creation goes through and the
    // dialog is accepted.
    full.lucEndChart->clear();
    full.rbRemainder->click();
    full.btnCreateClick();
    EXPECT_EQ(full.result(), QDialog::Accepted);

    // Built for chart GUAR0000, so the range selection is hidden and a label names the chart
    // instead.
    TformCreateStatements perChart(*session, QStringLiteral("GUAR0000"), false);
    perChart.show();
    EXPECT_FALSE(perChart.pnlSelection->isVisible());
    EXPECT_EQ(perChart.lblChart->text(), QStringLiteral("This will add a Statement entry for GUAR0000."));
    EXPECT_TRUE(perChart.rbRemainder->isChecked());   // the type is the user's own
    // The "10.00" typed into the full dialog shows up here, so the amount carries over from one
    // dialog to the next.
    EXPECT_EQ(perChart.edAmount->text(), QStringLiteral("10.00"));
    saveShot(perChart, QStringLiteral("TformCreateStatements-chart"));
}

TEST_P(StatementWindowsTest, EditWindowShowsAndRefuses)
{
    QList<std::int64_t> charges;
    // Two charges, for owed amounts 10 and 20; their entry numbers go into `charges` in the order
    // they were inserted.
    const std::int64_t n = statement("1", 0, {10.0, 20.0}, &charges);
    auto edit = StatementEdit::open(*session, n);
    ASSERT_TRUE(edit);
    TformStatementEdit window(*session, std::move(*edit));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Edit Statement: %1").arg(n));
    // Status "1" is shown as "Ready to send", and the list of statuses also includes Challenge.
    EXPECT_EQ(window.cbStatus->currentText(), QStringLiteral("Ready to send"));
    EXPECT_NE(window.cbStatus->findText(QStringLiteral("Challenge")), -1);
    saveShot(window, QStringLiteral("TformStatementEdit"));
    // Page 1 holds the transactions grid, with one row per linked charge.
    window.pages->setCurrentIndex(1);
    EXPECT_EQ(window.grdTransactions->rowCount(), 2);
    saveShot(window, QStringLiteral("TformStatementEdit-transactions"));
    // Both boxes are queued before either click: Remove with no row selected gives an error, and
    // Add finds no charges that could be added.
    boxes.expectError(StatementEdit::RemoveNoneSelected);
    window.findChild<QPushButton*>(QStringLiteral("btnRemove"))->click();
    boxes.expectInform(StatementEdit::NoCandidates);
    window.findChild<QPushButton*>(QStringLiteral("btnAdd"))->click();
    boxes.verify();

    window.grdTransactions->selectRow(1);
    // Row 1 maps to the second charge inserted, so the grid rows follow the order in which the
    // charges were added.
    EXPECT_EQ(window.selectedEntries(), QList<std::int64_t>{charges[1]});
    boxes.expectAsk(StatementEdit::splitQuestion(1), MessageBoxes::Yes);
    window.findChild<QPushButton*>(QStringLiteral("btnSplit"))->click();
    boxes.verify();
    // After the split is confirmed for the one selected entry, that entry leaves the grid and one
    // row remains.
    EXPECT_EQ(window.grdTransactions->rowCount(), 1);

    window.cbStatus->setCurrentIndex(0);   // Hold
    // Saving writes the status chosen at combo index 0, which statusOf reads back as "0".
    window.btnSaveClick();
    EXPECT_EQ(statusOf(n), QStringLiteral("0"));
}

TEST_P(StatementWindowsTest, StatusAndFilterDialogs)
{
    // Opened for batch 7, which shows up in the batch field.
    TformChangeStatementStatus status(*session, 7);
    status.show();
    EXPECT_EQ(status.edBatch->text(), QStringLiteral("7"));
    EXPECT_TRUE(status.statusTo->button(int(StatementStatus::Challenge))->isEnabled());
    status.statusFrom->button(6)->click();   // Any Status Type
    boxes.expectError(StatementManagement::StatusChange::StatusPairRefusal);
    // With "any status" as the source and the target still at its starting choice, OK is refused
    // and the dialog stays open.
    status.btnOkClick();
    boxes.verify();
    EXPECT_TRUE(status.isVisible());
    status.statusTo->button(int(StatementStatus::Done))->click();
    status.rbBatch->click();
    saveShot(status, QStringLiteral("TformChangeStatementStatus"));
    // With Done as the target and the batch option chosen, OK accepts, and change() then reports
    // any source status, Done and batch 7.
    status.btnOkClick();
    EXPECT_EQ(status.result(), QDialog::Accepted);
    const auto change = status.change();
    EXPECT_TRUE(change.anyFromStatus);
    EXPECT_EQ(change.toStatus, StatementStatus::Done);
    EXPECT_EQ(change.batch, 7);

    StatementFilter f;
    f.chart = QStringLiteral("GUAR0000");
    f.status = 3;
    f.submissionCount = 2;
    f.countOperator = StatementFilter::CountOperator::Not;
    // The dialog is filled from `f`, and filter() reads its fields back.
    TformStatementFilter filter(f);
    saveShot(filter, QStringLiteral("TformStatementFilter"));
    const StatementFilter read = filter.filter();
    EXPECT_EQ(read.chart, f.chart);
    EXPECT_EQ(read.status, 3);
    EXPECT_EQ(read.countOperator, StatementFilter::CountOperator::Not);
    EXPECT_EQ(read.submissionCount, 2);
    // excludeDone was never set on `f`, yet it reads back as true.
    EXPECT_TRUE(read.excludeDone);
    filter.findChild<QPushButton*>(QStringLiteral("btnDefaults"))->click();
    QList<Value> params;
    // After Defaults, the built expression is expected to be empty.
    EXPECT_TRUE(filter.filter().expression(params).isEmpty());
}

// The printed statement as a PDF: a statement whose lines fill the first page puts its slip on a
// second page. With TOLLMARK_SHOTS set the file stays there to be looked at.
TEST_P(StatementWindowsTest, PrintedStatementWithAFullPage)
{
    QList<double> owed;
    // 24 owed amounts, from 10.0 to 33.0, give 24 charge lines on one statement.
    for (int i = 0; i < 24; ++i)
        owed << 10.0 + i;
    const std::int64_t n = statement("1", 0, owed);
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVSTA SET [Comment] = 'Thank you for your payment.' WHERE [Statement Number] = ?"),
                   {n});
    const QString shots = qEnvironmentVariable("TOLLMARK_SHOTS");
    // The PDF goes to the TOLLMARK_SHOTS folder when that variable is set, otherwise to the test's
    // temporary folder.
    const QString path = (shots.isEmpty() ? dir.path() : shots) + QStringLiteral("/statement-full-page.pdf");
    QString error;
    // save is expected to return 2, matching the two pages described above, and the renderer's
    // error text is printed if it does not.
    EXPECT_EQ(PdfRenderer::save(StatementPrint::document(*session, {n}, clock.today()), path, &error), 2) << error.toStdString();
}

// Runs every test above once per engine that testEngines() lists.
TM_ENGINE_TEST_SUITE(StatementWindowsTest);

} // namespace
