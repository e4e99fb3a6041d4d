// The Backup Data and Restore Data windows over a practice opened by the shell, on both engines.

#include "GuiApplication.h"
#include "ShellFixture.h"

#include "BackupWindows.h"
#include "MainCommands.h"
#include "PracticeBackup.h"
#include "PracticeRestore.h"
#include "QtShellUi.h"
#include "SecuritySetup.h"
#include "SecurityWindows.h"
#include "TMainForm.h"
#include "TcpQuery.h"
#include "TformBackupData.h"
#include "TformRestoreData.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace {

class BackupWindowsTest : public ShellTest
{
protected:
    // The GUI application must exist before any window of the suite is built.
    static void SetUpTestSuite() { ensureGuiApplication(); }
    static std::int64_t count(Connection& c, const QString& table)
    {
        return TcpQuery::scalar(c, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }
};

TEST_P(BackupWindowsTest, BacksUpThenRestoresAsANewPracticeAndInPlace)
{
    auto session = connectedSession();
    const QString folder = makePractice(*session, QStringLiteral("Clinic"), QStringLiteral("Riverside Clinic"));
    ASSERT_EQ(session->openPractice(folder, true, ui), ShellSession::OpenResult::Opened);
    const QString backups = path(QStringLiteral("Backups"));
    QDir().mkpath(backups);

    TformBackupData backup(*session, folder);
    // Native separators, as a user would type the path.
    backup.folderEdit()->setText(QDir::toNativeSeparators(backups));
    saveShot(backup, QStringLiteral("TformBackupData"));
    BackupManifest expected;
    expected.practiceName = QStringLiteral("Riverside Clinic");
    // The pinned shell clock makes the name predictable: the practice name with an underscore for
    // its space, then the date and time.
    expected.manifestPath = QDir(backups).filePath(QStringLiteral("Riverside_Clinic-20260302-081500.tmbackup"));
    // The expected message is queued before the click. The message boxes compare it with what the
    // window actually shows.
    boxes.expectInform(TformBackupData::madeMessage(expected, 0));
    backup.backUpClicked();
    ASSERT_EQ(backup.result(), QDialog::Accepted);
    ASSERT_TRUE(backup.made());
    EXPECT_EQ(backup.made()->manifestPath, expected.manifestPath);
    // The folder is offered again next time.
    EXPECT_EQ(TformBackupData(*session, folder).folderEdit()->text(), QDir::toNativeSeparators(backups));

    // As a new practice, listed under the name given.
    TformRestoreData asNew(*session, ui, nullptr);
    asNew.backupEdit()->setText(expected.manifestPath);
    // showBackup reads the manifest and fills in the view and the default name, which the next two
    // checks inspect.
    ASSERT_TRUE(asNew.showBackup());
    EXPECT_TRUE(asNew.manifestView()->toPlainText().startsWith(QStringLiteral("Practice:      Riverside Clinic\n")));
    EXPECT_EQ(asNew.nameEdit()->text(), QStringLiteral("Riverside Clinic (restored)"));
    saveShot(asNew, QStringLiteral("TformRestoreData"));
    const QString copy = QDir(rootPath()).filePath(QStringLiteral("ClinicCopy"));
    asNew.folderEdit()->setText(copy);
    boxes.expectInform(TformRestoreData::restoredMessage(copy, QStringLiteral("Riverside Clinic (restored)")));
    asNew.restoreClicked();
    EXPECT_EQ(asNew.result(), QDialog::Accepted);
    // The restored copy is added to the practice list under the name given.
    ASSERT_TRUE(session->practiceList().findByPath(copy));
    EXPECT_EQ(session->practiceList().findByPath(copy)->name, QStringLiteral("Riverside Clinic (restored)"));

    // In place of the open practice: what was written after the backup is gone, the practice is
    // open again, and its former data waits aside.
    const std::int64_t logRows = count(session->practice(), QStringLiteral("KVLIO"));
    TcpQuery::exec(session->practice(), QStringLiteral("INSERT INTO KVLIO ([User], [In Out], [Note]) VALUES (?, ?, ?)"),
                   {QStringLiteral("X"), QStringLiteral("In"), QStringLiteral("after the backup")});
    TformRestoreData inPlace(*session, ui, nullptr);
    inPlace.backupEdit()->setText(expected.manifestPath);
    // Switches the window to replacing the open practice instead of making a new one.
    inPlace.replaceButton()->setChecked(true);
    ASSERT_TRUE(inPlace.showBackup());
    // Restored and verified before the question; No keeps the practice as it is.
    boxes.expectAsk(TformRestoreData::replaceQuestion(QStringLiteral("Riverside Clinic"), *inPlace.backup()), MessageBoxes::No);
    inPlace.restoreClicked();
    EXPECT_NE(inPlace.result(), QDialog::Accepted);
    EXPECT_EQ(count(session->practice(), QStringLiteral("KVLIO")), logRows + 1);
    EXPECT_TRUE(session->store().emptyTarget(PracticeRestore::restoreFolderFor(folder, clock.now())));
    boxes.expectAsk(TformRestoreData::replaceQuestion(QStringLiteral("Riverside Clinic"), *inPlace.backup()), MessageBoxes::Yes);
    boxes.expectInform(TformRestoreData::replacedMessage(*inPlace.backup()));
    inPlace.restoreClicked();
    EXPECT_EQ(inPlace.result(), QDialog::Accepted);
    // After Yes, the same practice folder is open again, holding the backup's log rows, with one
    // set-aside copy of its former data.
    ASSERT_TRUE(session->hasPractice());
    EXPECT_EQ(session->practiceFolder(), folder);
    EXPECT_EQ(count(session->practice(), QStringLiteral("KVLIO")), logRows);
    EXPECT_EQ(session->store().setAside(folder).size(), 1);
    // The session is shut down before the next one opens the same practice.
    session->shutdown();

    // The next run that opens the practice removes the former data.
    auto next = connectedSession();
    ASSERT_EQ(next->openPractice(folder, true, ui), ShellSession::OpenResult::Opened);
    EXPECT_TRUE(next->store().setAside(folder).isEmpty());
    next->shutdown();
}

TEST_P(BackupWindowsTest, BackUpDataNowOfTheReminderRunsTheProgramsBackup)
{
    const QString backups = path(QStringLiteral("Backups"));
    QDir().mkpath(backups);
    QStringList asked;
    // The desktop program shows the Backup Data window here; the test fills it in.
    backup = [&](ShellSession& s, const QString& folder) {
        asked << folder;
        TformBackupData window(s, folder);
        window.folderEdit()->setText(backups);
        boxes.expectInform(TformBackupData::madeMessage(
            [&] {
                BackupManifest m;
                m.practiceName = QStringLiteral("Riverside Clinic");
                m.manifestPath = QDir(backups).filePath(QStringLiteral("Riverside_Clinic-20260302-081500.tmbackup"));
                return m;
            }(),
            0));
        window.backUpClicked();
        return window.made().has_value();
    };
    auto session = connectedSession();
    const QString folder = makePractice(*session, QStringLiteral("Clinic"), QStringLiteral("Riverside Clinic"));
    ASSERT_EQ(session->openPractice(folder, true, ui), ShellSession::OpenResult::Opened);
    // The reminder must be on and saved, or closing would not offer a backup.
    session->programOptions().setValue(QStringLiteral("Remind to Backup on Close"), true);
    ASSERT_TRUE(session->programOptions().save(boxes, false));

    // A guard with no overrides, so it only has the base class's behaviour.
    class NoWindows final : public OpenWindowsGuard
    {
    } windows;
    MainCommands commands(*session, ui, windows);
    // The queued answer is what the reminder returns when close asks it.
    ui.reminderAnswers << BackupReminder::Choice::BackUpNow;
    EXPECT_TRUE(commands.close(false));
    // The hook was called exactly once, for the open practice, and left one backup behind.
    EXPECT_EQ(asked, QStringList{folder});
    EXPECT_EQ(PracticeBackup::backupsIn(backups).size(), 1);
}

TEST_P(BackupWindowsTest, MainWindowOffersTheSecurityAndBackupCommands)
{
    // Registering both window sets before the main form is built lets it create their actions.
    registerSecurityWindows();
    registerBackupWindows();
    auto session = connectedSession();
    const QString folder = makePractice(*session, QStringLiteral("Clinic"), QStringLiteral("Riverside Clinic"));
    ASSERT_EQ(session->openPractice(folder, true, ui), ShellSession::OpenResult::Opened);
    // The reminder is off so that main.close at the end does not ask about a backup.
    session->programOptions().setValue(QStringLiteral("Remind to Backup on Close"), false);
    ASSERT_TRUE(session->programOptions().save(boxes, false));
    QtShellUi shellUi(settings(), boxes);
    TMainForm main(*session, shellUi);
    main.show();
    for (const char* id : {"BackupData", "RestoreData", "SecuritySetup", "LoginPasswordManagement", "Permissions",
                           "ChangeMyPassword"}) {
        // Each action is found by its object name. ASSERT stops at the first missing one, because
        // the next line would dereference it.
        QAction* action = main.findChild<QAction*>(QLatin1String(id));
        ASSERT_NE(action, nullptr) << id;
        EXPECT_TRUE(action->isEnabled()) << id;
    }

    // Security Setup opens modal over the main window and leaves nothing in the workspace; closing
    // it says that users must log in again.
    QString opened;
    // A zero-delay timer fires only once the modal dialog's event loop is running. It records the
    // dialog's name and closes it so openWindow can return.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = modal->objectName();
            modal->close();
        }
    });
    boxes.expectInform(SecuritySetup::RelogIn);
    // A modal window returns nullptr and leaves no window open in the workspace.
    EXPECT_EQ(main.openWindow(QStringLiteral("SecuritySetup")), nullptr);
    EXPECT_EQ(opened, QStringLiteral("TformSecuritySetup"));
    EXPECT_EQ(main.openWindowCount(), 0);
    main.close();
}

// One instantiation per engine from testEngines, named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, BackupWindowsTest, ::testing::ValuesIn(testEngines()), engineName);

} // namespace
