/*
 * Tests the main window's command table, and the MainCommands actions run against an opened
 * practice on each engine. The table test needs no database. It checks that command ids are unique
 * and that each command names a known menu and a permission item with a default. It also checks
 * that the tool bar and side bar list only known ids. The fixture tests first open a practice
 * through the session, then drive commands with TestWindows setting what open work looks like, and
 * with scripted message boxes and dialog steps. They check refusals, permission checks, practice
 * switching, closing and the startup windows.
 */
#include "ShellFixture.h"

#include "DataConversion.h"
#include "MainCommands.h"
#include "Permissions.h"

#include <QSet>

namespace {

// Open windows as a test sets them.
class TestWindows final : public OpenWindowsGuard
{
public:
    // Each override returns its field as is, so a test steers MainCommands by assigning the fields
    // before a call. The defaults mean no unsaved work, no open windows and a close that succeeds.
    bool unsaved = false;
    int open = 0;
    bool closes = true;
    bool transactionsUnsaved() const override { return unsaved; }
    int openWindowCount() const override { return open; }
    bool closeAll() override { return closes; }
};

TEST(MainCommandTable, EveryCommandHasAKnownMenuAndPermissionAndTheBarsNameCommands)
{
    QSet<QString> ids;
    for (const MenuCommand& c : MainCommands::commands()) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_FALSE(ids.contains(c.id));
        ids.insert(c.id);
        // Only the part of the menu path before the first slash has to be a known menu.
        EXPECT_TRUE(MainCommands::menus().contains(c.menu.section(u'/', 0, 0)));
        // Commands with a negative permission are skipped; every other item must have a default in
        // Permissions.
        if (c.permission >= 0) {
            EXPECT_NE(Permissions::defaultFor(c.permission), nullptr) << "item " << c.permission;
        }
    }
    // An empty id in a bar is allowed; any other id must be one of the command ids collected
    // above.
    for (const QStringList* bar : {&MainCommands::toolBar(), &MainCommands::sideBar()})
        for (const QString& id : *bar)
            EXPECT_TRUE(id.isEmpty() || ids.contains(id)) << id.toStdString();
    // The items the practice commands are guarded by.
    EXPECT_EQ(MainCommands::find(QStringLiteral("OpenPractice"))->permission, 0);
    EXPECT_EQ(MainCommands::find(QStringLiteral("NewPractice"))->permission, 1);
    EXPECT_EQ(MainCommands::find(QStringLiteral("ConvertData"))->permission, 2);
    EXPECT_EQ(MainCommands::find(QStringLiteral("SetProgramDate"))->permission, 6);
    EXPECT_EQ(MainCommands::find(QStringLiteral("ProgramOptions"))->permission, 9);
    EXPECT_EQ(MainCommands::find(QStringLiteral("ClearWindowPositions"))->permission, 130);
}

class MainCommandsTest : public ShellTest
{
protected:
    // Opens a new practice in the session with the fixture's ui, then builds MainCommands over
    // that session and the fixture's windows. Every fixture test calls this first.
    void openMain()
    {
        session = connectedSession();
        folder = makePractice(*session, QStringLiteral("Main"), QStringLiteral("Main Street"));
        ASSERT_EQ(session->openPractice(folder, true, ui), ShellSession::OpenResult::Opened);
        commands = std::make_unique<MainCommands>(*session, ui, windows);
    }
    void TearDown() override
    {
        // The commands are released before the session they were built over, and the session is
        // released before the base teardown.
        commands.reset();
        session.reset();
        ShellTest::TearDown();
    }

    TestWindows windows;
    std::unique_ptr<ShellSession> session;
    std::unique_ptr<MainCommands> commands;
    QString folder;
};

TEST_P(MainCommandsTest, ChangingPracticeIsRefusedWhileWorkIsOpen)
{
    openMain();
    struct Case {
        bool unsaved;
        int open;
        bool closes;
        QString message;
    };
    // Each case trips one check: unsaved work, windows still open, or a close that fails. Each
    // must show its own error, and none may change the open practice.
    const QList<Case> cases = {
        {true, 1, true, MainCommands::unsavedForPracticeMessage()},
        {false, 2, true, MainCommands::openWindowsMessage()},
        {false, 0, false, MainCommands::closeFailedMessage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        windows.unsaved = c.unsaved;
        windows.open = c.open;
        windows.closes = c.closes;
        boxes.expectError(c.message);
        EXPECT_FALSE(commands->openPractice());
        boxes.verify();
    }
    EXPECT_EQ(session->practiceFolder(), folder);

    // Resets the windows so only unsaved work is set. Logging in as another user is refused with
    // its own message. Without unsaved work, it informs that there are no users.
    windows = TestWindows();
    windows.unsaved = true;
    boxes.expectError(MainCommands::unsavedForLoginMessage());
    EXPECT_FALSE(commands->logInAsAnotherUser());
    windows.unsaved = false;
    boxes.expectInform(MainCommands::noUsersMessage());
    EXPECT_FALSE(commands->logInAsAnotherUser());
    windows.unsaved = true;
    // Data conversion has its own refusal for unsaved work, and that refusal must not end the
    // session.
    boxes.expectError(DataConversion::refusedMessage());
    EXPECT_FALSE(commands->convertData());
    EXPECT_FALSE(session->terminated());
}

TEST_P(MainCommandsTest, OpenPracticeSwitchesAndAFailedChoiceKeepsTheOpenPractice)
{
    openMain();
    const QString other = makePractice(*session, QStringLiteral("Other"), QStringLiteral("Other Practice"));
    // With data version 1 in the other practice, choosing it fails with the compatibility error
    // and the current folder stays open.
    setDataVersion(*session->store().openPractice(other, false), 1);
    // pick makes a dialog step that confirms the listed entry whose path matches. The step returns
    // false when the path is not listed.
    const auto pick = [&](const QString& path) {
        return [path](OpenPractice& dialog) {
            for (int row = 0; row < dialog.entries().size(); ++row)
                if (dialog.entries()[row].path == path)
                    return dialog.ok(row);
            return false;
        };
    };
    ui.openPracticeSteps << pick(other);
    boxes.expectError(QStringLiteral("This data is not compatible with this program."));
    EXPECT_FALSE(commands->openPractice());
    EXPECT_EQ(session->practiceFolder(), folder);

    // With version 26, the same choice opens the other practice, and the caption then carries that
    // practice's name.
    setDataVersion(*session->store().openPractice(other, false), 26);
    ui.openPracticeSteps << pick(other);
    ASSERT_TRUE(commands->openPractice());
    EXPECT_EQ(session->caption(), QStringLiteral("Tollmark Advanced - Other Practice"));
}

TEST_P(MainCommandsTest, CommandsAskTheirPermissionFirst)
{
    openMain();
    // A level 5 user logs in through the scripted login step, so the permission checks below use
    // that level.
    addUser(session->practice(), QStringLiteral("CLERK"), 5);
    ui.login.steps << [](LoginLogic& login) { return login.attempt(QStringLiteral("CLERK"), QStringLiteral("secret1")) == LoginLogic::Outcome::Success; };
    ASSERT_TRUE(commands->logInAsAnotherUser());

    // Level 5 may not set the program date (item 6, level 4) nor clear window positions (130).
    settings().writeWindowGeometry(QStringLiteral("TformOptions"), QRect(1, 2, 300, 400));
    // Each refused command shows the security warning once, and both warnings are answered with
    // choice 1.
    boxes.expectChoose(SecuritySession::WarningText, 1).expectChoose(SecuritySession::WarningText, 1);
    EXPECT_FALSE(commands->maySetProgramDate());
    EXPECT_FALSE(commands->clearWindowPositions());
    // The stored geometry is still there, which shows the refused clear removed nothing.
    EXPECT_TRUE(settings().readWindowGeometry(QStringLiteral("TformOptions")).has_value());
    // Clearing message box selections is level 4 too; unguarded commands pass.
    EXPECT_TRUE(commands->allowed(QStringLiteral("About")));
    session->shutdown();
}

TEST_P(MainCommandsTest, ClosingShowsTheBackupReminderUnlessClosingAlready)
{
    openMain();
    // Cancel at the backup reminder makes close return false and keeps the practice open.
    ui.reminderAnswers << BackupReminder::Choice::Cancel;
    EXPECT_FALSE(commands->close(false));
    EXPECT_TRUE(session->hasPractice());

    // Two answers are queued for the second close. With them, close succeeds and the session no
    // longer has a practice.
    ui.reminderAnswers << BackupReminder::Choice::Closed << BackupReminder::Choice::ExitProgram;
    EXPECT_TRUE(commands->close(false));
    EXPECT_FALSE(session->hasPractice());
}

TEST_P(MainCommandsTest, TheStartupWindowsFollowTheOptions)
{
    openMain();
    // With default options no window opens at start. Turning on the transaction window option and
    // saving adds EnterTransactions.
    EXPECT_TRUE(commands->startupWindows().isEmpty());
    session->programOptions().setValue(QStringLiteral("Show Transaction Window"), true);
    ASSERT_TRUE(session->programOptions().save(boxes, false));
    EXPECT_EQ(commands->startupWindows(), QStringList{QStringLiteral("EnterTransactions")});
    // Passing true is the closing-already case, so no reminder answer is queued for this close.
    ASSERT_TRUE(commands->close(true));
}

TM_ENGINE_TEST_SUITE(MainCommandsTest);

} // namespace
