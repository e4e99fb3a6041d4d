// The transaction windows as the main window opens them from its commands, inside its workspace.

#include "GuiApplication.h"
#include "ShellFixture.h"

#include "TformSplashCommon.h"
#include "QtShellUi.h"
#include "TFormTransactionEntry.h"
#include "TMainForm.h"
#include "TformMultilink.h"
#include "TransactionWindows.h"
#include "TutorialPractice.h"
#include "Shots.h"

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>

namespace {

// Main-window fixture that adds only the suite-wide QApplication; each test builds its own session
// and windows.
class MainWindowTransactionsTest : public ShellTest
{
protected:
    static void SetUpTestSuite()
    {
        ensureGuiApplication();
    }
};

TEST_P(MainWindowTransactionsTest, CommandsOpenTheWindowsInTheWorkspace)
{
    // Registration comes first so the main window can open both commands by name.
    registerTransactionWindows();
    auto session = tutorialPractice();
    ASSERT_NE(session, nullptr);
    QtShellUi shellUi(settings(), boxes);
    TMainForm main(*session, shellUi);
    main.resize(1300, 860);
    main.show();

    // openWindow returns the workspace subwindow. Its widget must be the entry window, captioned
    // TransactionEntry::Caption, with nothing unsaved at the start.
    QMdiSubWindow* sub = main.openWindow(QStringLiteral("EnterTransactions"));
    ASSERT_NE(sub, nullptr);
    auto* entry = qobject_cast<TFormTransactionEntry*>(sub->widget());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(sub->windowTitle(), TransactionEntry::Caption);
    EXPECT_FALSE(main.transactionsUnsaved());
    sub->showMaximized();
    QApplication::processEvents();
    saveShot(main, QStringLiteral("TFormTransactionEntry_workspace"));

    QMdiSubWindow* codes = main.openWindow(QStringLiteral("MultiLinkCodes"));
    ASSERT_NE(codes, nullptr);
    EXPECT_NE(qobject_cast<TformMultiLinkList*>(codes->widget()), nullptr);
    // Both windows are open at once; closeAll, with nothing unsaved, must close both once events
    // run.
    EXPECT_EQ(main.openWindowCount(), 2);
    EXPECT_TRUE(main.closeAll());
    QApplication::processEvents();
    EXPECT_EQ(main.openWindowCount(), 0);
    main.close();
}

INSTANTIATE_TEST_SUITE_P(Engines, MainWindowTransactionsTest, ::testing::ValuesIn(testEngines()), engineName);

} // namespace
