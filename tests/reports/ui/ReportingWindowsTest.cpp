// The windows that show a chart's estimate, its receipts and the practice's dashboard, as the
// program opens them: from transaction entry's buttons and from the Tools menu.

#include "GuiApplication.h"
#include "ShellFixture.h"

#include "Balances.h"
#include "Clock.h"
#include "Dashboard.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "QtShellUi.h"
#include "ReceiptReport.h"
#include "ReportWindows.h"
#include "RowQueries.h"
#include "TFormTransactionEntry.h"
#include "TMainForm.h"
#include "TcpQuery.h"
#include "TformDashboard.h"
#include "TformEstimatedBalances.h"
#include "TformQuickBalance.h"
#include "TformReceiptLines.h"
#include "TformReportPreview.h"
#include "TransactionWindows.h"
#include "TutorialData.h"
#include "TutorialPractice.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Fixture for the reporting windows. INSTANTIATE_TEST_SUITE_P at the end runs it once per engine.
// It adds a suite-wide GUI application and an optional folder for output files to ShellTest.
class ReportingWindowsTest : public ShellTest
{
protected:
    // SetUpTestSuite runs once before any test of the suite, so the widgets built below always
    // find a QApplication.
    static void SetUpTestSuite() { ensureGuiApplication(); }

    // Returns an empty string when TOLLMARK_SHOTS is unset or empty, and callers take that as
    // "write no file". Otherwise the name is joined to that folder: TOLLMARK_SHOTS=/tmp/s with
    // "QuickReceipt_pg.pdf" gives /tmp/s/QuickReceipt_pg.pdf.
    static QString shotsPath(const QString& name)
    {
        const QString dir = qEnvironmentVariable("TOLLMARK_SHOTS");
        return dir.isEmpty() ? QString() : QDir(dir).filePath(name);
    }
};

// One session walks the entry window's three report buttons in turn, then the Tools menu's
// dashboard. Each step checks the window against figures computed straight from the practice.
TEST_P(ReportingWindowsTest, EntryWindowOpensTheEstimateAndTheReceiptsAndToolsOpensTheDashboard)
{
    // Every kind of window used below is registered before the main form exists and before any
    // window is opened by name.
    registerTransactionWindows();
    registerReportWindows();
    registerBalanceWindows();
    // The generator is set before tutorialPractice() is called, so the session it hands back is
    // built from the tutorial data.
    TutorialPractice::setGenerator(&installTutorialData);
    auto session = tutorialPractice();
    ASSERT_NE(session, nullptr);
    Connection& db = session->connection();
    // The chart, case and day with the most lines: a visit with charges and payments.
    const auto busiest = RowQueries::selectOne(
        db, QStringLiteral("SELECT [Chart Number], [Case Number], [Date From], COUNT(*) AS n FROM KVTRN WHERE [Transaction Type] <> 'Z' "
                           "GROUP BY [Chart Number], [Case Number], [Date From] ORDER BY COUNT(*) DESC, [Chart Number] LIMIT 1"));
    // The ORDER BY breaks ties in the line count by the lowest chart number, so both engines pick
    // the same visit. A practice with no lines fails here, before any window opens.
    ASSERT_TRUE(busiest.has_value());
    const QString chart = busiest->text(QStringLiteral("Chart Number"));
    const qint64 caseNumber = busiest->integer(QStringLiteral("Case Number"));
    const QDate day = busiest->date(QStringLiteral("Date From"));
    // The session's program date becomes the visit's day before any window is opened.
    session->setProgramDate(day);

    // boxes, the fixture's scripted message boxes, goes into the shell UI. This lets expectInform
    // and verify below check the messages the windows show.
    QtShellUi shellUi(settings(), boxes);
    TMainForm main(*session, shellUi);
    main.resize(1300, 900);
    main.show();
    QMdiSubWindow* entrySub = main.openWindow(QStringLiteral("EnterTransactions"));
    ASSERT_NE(entrySub, nullptr);
    auto* entry = qobject_cast<TFormTransactionEntry*>(entrySub->widget());
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->openChart(chart));
    ASSERT_TRUE(entry->chooseCaseNumber(caseNumber));
    // Each button opens a subwindow that becomes the active one, so the entry subwindow is made
    // active again before every click. processEvents lets the opened window settle, so the caller
    // can read activeSubWindow() right after. An ASSERT inside the lambda only returns from the
    // lambda, not from the test.
    const auto click = [&](const char* button) {
        main.workspace()->setActiveSubWindow(entrySub);
        auto* b = entry->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        ASSERT_TRUE(b->isEnabled()) << button;
        b->click();
        QApplication::processEvents();
    };

    // Estimated Balances for the entry window's chart and case: the figures the estimate computes.
    click("btnEstimatedBalances");
    // The estimate is whatever subwindow the click left active. A null cast means the button
    // opened some other window or none.
    auto* estimate = qobject_cast<TformEstimatedBalances*>(main.workspace()->activeSubWindow()->widget());
    ASSERT_NE(estimate, nullptr);
    EXPECT_EQ(estimate->chartEdit()->text(), chart);
    EXPECT_EQ(estimate->caseCombo()->currentData().toLongLong(), caseNumber);
    // The expected lines come from Balances::caseEstimate with the same chart, case and session
    // clock date. Each caption's text in the window must therefore equal the computed one exactly.
    const Balances::CaseEstimate expected = Balances::caseEstimate(db, chart, caseNumber, session->clock().now().date());
    for (const auto& [caption, text] : expected.lines())
        EXPECT_EQ(estimate->figure(caption), text) << caption.toStdString();
    // The shot is saved before showChart below replaces the chart and empties the figures.
    saveShot(*main.workspace()->activeSubWindow(), QStringLiteral("TformEstimatedBalances"));
    // A chart nobody has leaves every figure at nothing.
    estimate->showChart(QStringLiteral("NOSUCH99"));
    EXPECT_EQ(estimate->figure(QStringLiteral("Balance:")), QStringLiteral("$0.00"));
    EXPECT_EQ(estimate->caseCombo()->count(), 0);

    // Quick Receipt: the day's lines of the chart, in a preview.
    click("btnQuickReceipt");
    auto* quick = qobject_cast<TformReportPreview*>(main.workspace()->activeSubWindow()->widget());
    ASSERT_NE(quick, nullptr);
    // Receipts show in the shared TformReportPreview class, so the object name is what marks this
    // one as the receipt.
    EXPECT_EQ(quick->objectName(), QStringLiteral("TformReceipt"));
    EXPECT_EQ(quick->windowTitle(), ReceiptReport::title() + QStringLiteral(" - ") + chart);
    EXPECT_GE(quick->pageCount(), 1);
    // The engine is part of the file name, so the pg and sqlite runs of the test write separate
    // PDFs.
    if (const QString pdf = shotsPath(QStringLiteral("QuickReceipt_%1.pdf").arg(isPostgres() ? "pg" : "sqlite")); !pdf.isEmpty())
        EXPECT_TRUE(quick->saveAsPdf(pdf));

    // Print Receipt: the lines the user leaves checked; none checked prints nothing.
    QList<std::int64_t> offered;
    // runner() is set on the class and drives the line chooser without a user. This first version
    // unchecks every row and accepts, so the receipt has nothing to print.
    TformReceiptLines::runner() = [&](TformReceiptLines& d) {
        offered.clear();
        for (int r = 0; r < d.grid()->rowCount(); ++r)
            d.setChecked(r, false);
        return true;
    };
    boxes.expectInform(ReceiptReport::NothingToPrint);
    // Counting subwindows before the click lets an unchanged count after it show that no preview
    // opened.
    const int before = int(main.workspace()->subWindowList().size());
    click("btnPrintReceipt");
    boxes.verify();
    EXPECT_EQ(main.workspace()->subWindowList().size(), before);
    // The second runner leaves only row 0 checked and records d.chosen(). The test can then
    // require exactly one line to have reached the receipt.
    TformReceiptLines::runner() = [&](TformReceiptLines& d) {
        for (int r = 0; r < d.grid()->rowCount(); ++r)
            d.setChecked(r, r == 0);
        offered = d.chosen();
        return true;
    };
    click("btnPrintReceipt");
    ASSERT_EQ(offered.size(), 1);
    auto* chosen = qobject_cast<TformReportPreview*>(main.workspace()->activeSubWindow()->widget());
    ASSERT_NE(chosen, nullptr);
    // A second preview, not the quick receipt's window reused.
    EXPECT_NE(chosen, quick);
    // The class-wide runner goes back to showing the dialog modally, with Accepted as the
    // go-ahead. Later tests therefore meet the normal chooser, not these scripted ones.
    TformReceiptLines::runner() = [](TformReceiptLines& d) { return d.exec() == QDialog::Accepted; };

    // A line still only in the window: the receipt asks for a save first and shows nothing.
    ASSERT_GE(entry->logic().newPayment(), 0);
    ASSERT_TRUE(entry->transactionsUnsaved());
    boxes.expectInform(SaveBeforeReceipt);
    const int open = int(main.workspace()->subWindowList().size());
    click("btnQuickReceipt");
    boxes.verify();
    EXPECT_EQ(main.workspace()->subWindowList().size(), open);
    // Cancelling drops the unsaved payment, so closeAll below finds no pending line.
    entry->logic().cancel();

    // The Administrative Dashboard from the Tools menu, with the figures the logic computes.
    EXPECT_TRUE(main.closeAll());
    QApplication::processEvents();
    QAction* dashboard = main.action(QStringLiteral("AdministrativeDashboard"));
    ASSERT_NE(dashboard, nullptr);
    ASSERT_TRUE(dashboard->isEnabled());
    dashboard->trigger();
    QMdiSubWindow* dashSub = main.workspace()->activeSubWindow();
    ASSERT_NE(dashSub, nullptr);
    auto* window = qobject_cast<TformDashboard*>(dashSub->widget());
    ASSERT_NE(window, nullptr);
    // The figures are computed from the same session independently of the window, as the reference
    // for its tables.
    const Dashboard::Figures f = Dashboard::compute(*session);
    QTableWidget* months = window->table(QStringLiteral("Months"));
    ASSERT_EQ(months->rowCount(), 13);   // twelve months and the total
    // The total row's charges column (row 12, column 1) must equal the sum of the months' charges
    // in the same format. For example, months of 100.00 and 1200.50 give "1,300.50".
    Currency charges;
    for (const Dashboard::Month& m : f.months)
        charges += m.charges;
    EXPECT_EQ(months->item(12, 1)->text(), formatNumber(u"#,##0.00", charges));
    // The patient aging table has one row per aging caption plus two more.
    EXPECT_EQ(window->table(QStringLiteral("Patient"))->rowCount(), f.patientAging.captions.size() + 2);
    EXPECT_EQ(window->daysLabel()->text(), Dashboard::daysText(f.daysInReceivables));
    // Resized before the shot so the picture has a fixed size whatever the workspace left it at.
    dashSub->resize(1100, 860);
    saveShot(*dashSub, QStringLiteral("TformDashboard"));
    // Windows are closed and their events processed before the main form closes.
    EXPECT_TRUE(main.closeAll());
    QApplication::processEvents();
    main.close();
}

// One instance per engine from testEngines(), each named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, ReportingWindowsTest, ::testing::ValuesIn(testEngines()), engineName);

} // namespace
