// The Reports menu's built reports as the main window runs them: the command is enabled (the
// reports not built yet stay disabled and say so), the criteria dialog refuses reversed dates and
// remembers what was chosen, and the report opens in the preview.

#include "GuiApplication.h"
#include "ShellFixture.h"

#include "MainCommands.h"
#include "QtShellUi.h"
#include "ReportWindows.h"
#include "TMainForm.h"
#include "TcpQuery.h"
#include "TformReportCriteria.h"
#include "TformReportPreview.h"
#include "TutorialData.h"
#include "TutorialPractice.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace {

class ReportCommandsWindowTest : public ShellTest
{
protected:
    // Sets up the GUI application once, before any widget of the suite exists.
    static void SetUpTestSuite() { ensureGuiApplication(); }
};

TEST_P(ReportCommandsWindowTest, ReportsAskTheirCriteriaAndOpenInThePreview)
{
    registerReportWindows();
    TutorialPractice::setGenerator(&installTutorialData);
    auto session = tutorialPractice();
    ASSERT_NE(session, nullptr);

    QtShellUi shellUi(settings(), boxes);
    TMainForm main(*session, shellUi);
    main.resize(1300, 900);
    main.show();
    // Each built report must exist and be enabled; the << id names the report that failed.
    for (const char* id : {"PatientAging", "PrimaryInsuranceAging", "SecondaryInsuranceAging", "TertiaryInsuranceAging",
                           "PatientDaySheet", "ProcedureDaySheet", "PaymentDaySheet"}) {
        ASSERT_NE(main.action(QString::fromLatin1(id)), nullptr) << id;
        EXPECT_TRUE(main.action(QString::fromLatin1(id))->isEnabled()) << id;
    }
    QAction* remainder = main.action(QStringLiteral("PatientRemainderAging"));
    ASSERT_NE(remainder, nullptr);
    // A report not built yet stays in the menu but disabled, and its tooltip carries the
    // not-available text.
    EXPECT_FALSE(remainder->isEnabled());
    EXPECT_TRUE(remainder->toolTip().contains(MainCommands::notAvailableTip()));

    // Reversed dates first (refused, the dialog stays), then the last month of the tutorial's data.
    const QDate to = TcpQuery::scalar(session->practice(), QStringLiteral("SELECT MAX([Date From]) FROM KVTRN")).toDate();
    // to is the latest Date From in KVTRN, and from is 30 days earlier, so the range holds the
    // tutorial's last month.
    ASSERT_TRUE(to.isValid());
    const QDate from = to.addDays(-30);
    // step counts the dialog rounds. Round 0 swaps the dates so From is after To, round 1 sets
    // them the right way round, and from 2 on the handler does nothing.
    int step = 0;
    QTimer feeder;
    feeder.setInterval(20);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TformReportCriteria*>(QApplication::activeModalWidget());
        if (!dialog || step > 1)
            return;
        if (step == 0)
            saveShot(*dialog, QStringLiteral("TformReportCriteria_day_sheet"));
        dialog->fromEdit()->setDate(step == 0 ? to : from);
        dialog->toEdit()->setDate(step == 0 ? from : to);
        ++step;
        // accept() runs the dialog's check. On the reversed round it shows the error and stays
        // open, so the next tick finds it again.
        dialog->accept();
    });
    feeder.start();
    boxes.expectError(QStringLiteral("The From date cannot be after the To date."));
    main.action(QStringLiteral("PatientDaySheet"))->trigger();
    feeder.stop();
    boxes.verify();
    // Two rounds show the refused dialog really stayed open for a second try.
    EXPECT_EQ(step, 2);

    QMdiSubWindow* sub = main.workspace()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    auto* preview = qobject_cast<TformReportPreview*>(sub->widget());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Patient Day Sheet"));
    EXPECT_GE(preview->pageCount(), 1);
    EXPECT_TRUE(preview->findChildren<QWidget*>().size() > 0);
    sub->showMaximized();
    QApplication::processEvents();
    if (const QString shots = qEnvironmentVariable("TOLLMARK_SHOTS"); !shots.isEmpty())
        main.grab().save(QDir(shots).filePath(QStringLiteral("PatientDaySheet_workspace.png")));
    EXPECT_TRUE(main.closeAll());
    QApplication::processEvents();

    // The dates come back next time.
    QDate offeredFrom, offeredTo;
    // A second handler reads what the dialog offers and cancels it; the first handler still runs
    // on every tick, but stays idle because step is above 1.
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<TformReportCriteria*>(QApplication::activeModalWidget())) {
            offeredFrom = dialog->fromEdit()->date();
            offeredTo = dialog->toEdit()->date();
            dialog->reject();
        }
    });
    // Keeps the first handler idle, so only this reading handler touches the dialog.
    step = 2;
    feeder.start();
    main.action(QStringLiteral("PatientDaySheet"))->trigger();
    feeder.stop();
    EXPECT_EQ(offeredFrom, from);
    EXPECT_EQ(offeredTo, to);
    // A rejected criteria dialog opens no preview.
    EXPECT_EQ(main.workspace()->subWindowList().size(), 0);
    main.close();
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportCommandsWindowTest, ::testing::ValuesIn(testEngines()), engineName);

} // namespace
