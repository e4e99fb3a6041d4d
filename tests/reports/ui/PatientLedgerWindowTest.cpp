// The Patient Ledger as the main window opens it: "Patient &Ledger" (F7) asks for the chart and
// shows the ledger in the report preview, inside the workspace.

#include "GuiApplication.h"
#include "ShellFixture.h"

#include "PdfRenderer.h"
#include "QtShellUi.h"
#include "ReportWindows.h"
#include "TFormTransactionEntry.h"
#include "TMainForm.h"
#include "TcpQuery.h"
#include "TformLedgerChart.h"
#include "TformReportPreview.h"
#include "TransactionWindows.h"
#include "TutorialData.h"
#include "TutorialPractice.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace {

class PatientLedgerWindowTest : public ShellTest
{
protected:
    // Built once per engine from testEngines(); the suite first makes sure a GUI application
    // exists, since the main window and its dialogs are real widgets, shown offscreen.
    static void SetUpTestSuite() { ensureGuiApplication(); }
};

TEST_P(PatientLedgerWindowTest, F7AsksForTheChartAndShowsItsLedger)
{
    registerReportWindows();
    TutorialPractice::setGenerator(&installTutorialData);
    // The tutorial practice is generated by installTutorialData, so the queries below run against
    // its known data.
    auto session = tutorialPractice();
    ASSERT_NE(session, nullptr);
    // The tutorial chart with the most transactions.
    const QString chart = TcpQuery::scalar(session->practice(),
                                           QStringLiteral("SELECT [Chart Number] FROM KVTRN GROUP BY [Chart Number] "
                                                          "ORDER BY COUNT(*) DESC, [Chart Number] LIMIT 1"))
                              .toString().trimmed();
    // An empty chart means the tutorial has no transactions, and nothing after this could show a
    // ledger.
    ASSERT_FALSE(chart.isEmpty());

    QtShellUi shellUi(settings(), boxes);
    TMainForm main(*session, shellUi);
    main.resize(1300, 900);
    main.show();
    QAction* ledger = main.action(QStringLiteral("PatientLedger"));
    ASSERT_NE(ledger, nullptr);
    EXPECT_TRUE(ledger->isEnabled());
    // The F7 key is bound to the PatientLedger action itself, so triggering the action stands in
    // for pressing the key.
    EXPECT_EQ(ledger->shortcut(), QKeySequence(Qt::Key_F7));
    ASSERT_NE(main.action(QStringLiteral("PatientLedgerReport")), nullptr);
    EXPECT_TRUE(main.action(QStringLiteral("PatientLedgerReport"))->isEnabled());

    // The chart dialog gets a chart that does not exist first, then the real one (typed in lower case).
    QStringList typed = {QStringLiteral("NOSUCH99"), chart.toLower()};
    // The chart dialog is modal, so trigger() returns only once it closes. This timer polls every
    // 20 ms for the active modal dialog and feeds it the next chart from typed; once the list is
    // empty it leaves the dialog alone.
    QTimer feeder;
    feeder.setInterval(20);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TformLedgerChart*>(QApplication::activeModalWidget());
        if (!dialog || typed.isEmpty())
            return;
        // takeFirst consumes the entry: the first round gets NOSUCH99, and after the error the
        // dialog is up again and gets the real chart in lower case.
        dialog->chartEdit()->setText(typed.takeFirst());
        dialog->accept();
    });
    feeder.start();
    // Registered before trigger() because the error box appears while trigger() is still running.
    boxes.expectError(QStringLiteral("There is no patient with chart number NOSUCH99."));
    ledger->trigger();
    // Stopped so this handler cannot answer a dialog opened later in the test.
    feeder.stop();
    boxes.verify();

    QMdiSubWindow* sub = main.workspace()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    auto* preview = qobject_cast<TformReportPreview*>(sub->widget());
    ASSERT_NE(preview, nullptr);
    // The title carries the chart as stored, not the lower-case text that was typed.
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Patient Ledger - ") + chart);
    EXPECT_GE(preview->pageCount(), 1);
    // The chart is offered again next time.
    EXPECT_EQ(settings().readString(Settings::dialogKey(QStringLiteral("Patient Ledger")), QStringLiteral("Chart Number")), chart);
    sub->showMaximized();
    QApplication::processEvents();
    // Screenshots and PDFs are written only when TOLLMARK_SHOTS names a folder, and the PDF name
    // tells the engines apart.
    if (const QString shots = qEnvironmentVariable("TOLLMARK_SHOTS"); !shots.isEmpty()) {
        main.grab().save(QDir(shots).filePath(QStringLiteral("TformPatientLedger_workspace.png")));
        EXPECT_TRUE(preview->saveAsPdf(QDir(shots).filePath(QStringLiteral("PatientLedger_%1.pdf").arg(isPostgres() ? "pg" : "sqlite"))));
    }
    // Closing every window before the next command makes the next preview the active subwindow;
    // processEvents lets the pending closes finish.
    EXPECT_TRUE(main.closeAll());
    QApplication::processEvents();

    // The Guarantor Ledger refuses a chart that guarantees no case, then shows the family's lines.
    const QString guarantor = TcpQuery::scalar(session->connection(),
                                               QStringLiteral("SELECT [Guarantor] FROM KVCAS WHERE [Guarantor] IS NOT NULL "
                                                              "GROUP BY [Guarantor] ORDER BY COUNT(*) DESC, [Guarantor] LIMIT 1"))
                                  .toString().trimmed();
    // A patient who guarantees no case. This can be empty, and then only the guarantor is typed
    // and no error is expected.
    const QString dependent = TcpQuery::scalar(session->connection(),
                                               QStringLiteral("SELECT [Chart Number] FROM KVPAT WHERE [Chart Number] NOT IN "
                                                              "(SELECT [Guarantor] FROM KVCAS WHERE [Guarantor] IS NOT NULL) "
                                                              "ORDER BY [Chart Number] LIMIT 1"))
                                  .toString().trimmed();
    ASSERT_FALSE(guarantor.isEmpty());
    QAction* family = main.action(QStringLiteral("GuarantorLedger"));
    ASSERT_NE(family, nullptr);
    ASSERT_TRUE(family->isEnabled());
    typed = {guarantor};
    if (!dependent.isEmpty()) {
        // Prepended so the refused chart comes first and the guarantor second, in the same order
        // as the ledger run above.
        typed.prepend(dependent);
        boxes.expectError(QStringLiteral("This is not a guarantor's account."));
    }
    // The same timer and its first handler feed typed again.
    feeder.start();
    family->trigger();
    feeder.stop();
    boxes.verify();
    sub = main.workspace()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    preview = qobject_cast<TformReportPreview*>(sub->widget());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Guarantor Ledger - ") + guarantor);
    if (const QString shots = qEnvironmentVariable("TOLLMARK_SHOTS"); !shots.isEmpty()) {
        EXPECT_TRUE(preview->saveAsPdf(QDir(shots).filePath(QStringLiteral("GuarantorLedger_%1.pdf").arg(isPostgres() ? "pg" : "sqlite"))));
    }
    EXPECT_TRUE(main.closeAll());
    QApplication::processEvents();

    // From transaction entry, F7 offers the chart open there.
    registerTransactionWindows();
    // A different remembered chart, so the check below shows that the offered chart comes from the
    // open entry window and not from settings.
    settings().writeString(Settings::dialogKey(QStringLiteral("Patient Ledger")), QStringLiteral("Chart Number"), QStringLiteral("OTHER000"));
    QMdiSubWindow* entrySub = main.openWindow(QStringLiteral("EnterTransactions"));
    ASSERT_NE(entrySub, nullptr);
    auto* entry = qobject_cast<TFormTransactionEntry*>(entrySub->widget());
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->openChart(chart));
    // F7 reads the chart from the active subwindow, so the entry window must be the active one.
    main.workspace()->setActiveSubWindow(entrySub);
    QString offered;
    // Both handlers now run on every tick. typed is empty, so the first one returns at once, and
    // this one records the offered text and cancels the dialog.
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<TformLedgerChart*>(QApplication::activeModalWidget())) {
            offered = dialog->chartEdit()->text();
            dialog->reject();
        }
    });
    feeder.start();
    ledger->trigger();
    feeder.stop();
    // Because the dialog was rejected, no ledger opens, and the only result checked is the chart
    // it offered.
    EXPECT_EQ(offered, chart);
    EXPECT_TRUE(main.closeAll());
    QApplication::processEvents();
    main.close();
}

// One instance per engine from testEngines(), each named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, PatientLedgerWindowTest, ::testing::ValuesIn(testEngines()), engineName);

} // namespace
