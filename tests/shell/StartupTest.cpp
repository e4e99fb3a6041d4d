/*
 * Drives the program's start-up against scripted answers and checks what it leaves behind: the
 * stored root folder, the open practice and its caption, and the shutdown marker in the
 * workstation folder. Each test queues answers on `ui` (root folders, create-data choices, dialog
 * and login steps) and expected message boxes on `boxes`, then calls start(), which builds a
 * Startup from the session and `ui` and runs it. Sessions come from makeSession() or
 * connectedSession(), and tests that open a practice end with shutdown(). The marker exists while
 * a practice is open and must be gone after a normal exit, a cancelled upgrade or a failed login.
 */
#include "ShellFixture.h"

#include "DataConversion.h"
#include "PracticeDatabase.h"
#include "ShutdownMarker.h"
#include "Startup.h"
#include "TutorialPractice.h"

#include <QFile>

namespace {

using Outcome = ShellSession::OpenResult;

class StartupTest : public ShellTest
{
protected:
    // One run of the program's start-up.
    bool start(ShellSession& session, QStringList arguments = {})
    {
        // The fixture's engine arguments are always prepended, and the test's own arguments follow
        // them in the order given.
        arguments = engineArguments() + arguments;
        // Returns false whenever start-up ends without an open practice; the cancelled and failed
        // paths below check this together with terminated().
        return Startup(session, ui, arguments).run();
    }
    // The marker lives in the workstation folder rather than the practice folder, so every session
    // started from this workstation sees the same file.
    QString markerPath() const { return QDir(workstationFolder()).filePath(ShutdownMarker::fileName()); }
    // Expected tutorial location, derived from the root path.
    QString tutorialFolder() const { return TutorialPractice::folder(rootPath()); }
};

// With nothing stored, start-up asks for the root folder first and then the create-data question;
// Cancel without the tutorial box ends the program, yet the chosen root is already saved and no
// marker was ever made.
TEST_P(StartupTest, FirstStartAsksForTheRootFolderThenTheCreateDataQuestionAndCancelEnds)
{
    auto session = makeSession();
    ui.rootPaths << rootPath();
    ui.createDataAnswers << ShellUi::CreateDataAnswer{ShellUi::CreateChoice::Cancel, false};

    EXPECT_FALSE(start(*session));
    EXPECT_TRUE(session->terminated());
    EXPECT_FALSE(session->hasPractice());
    EXPECT_EQ(settings().readString(ShellSession::DataKey, ShellSession::RootPathValue), rootPath());
    EXPECT_FALSE(QFile::exists(markerPath()));
    EXPECT_TRUE(session->practiceList().isEmpty());
}

// The same Cancel with the tutorial box ticked opens the tutorial at the current data version with
// no users; the marker exists for the run and shutdown() deletes it.
TEST_P(StartupTest, CancelWithTheTutorialBoxListsAndOpensTheTutorial)
{
    auto session = makeSession();
    ui.rootPaths << rootPath();
    ui.createDataAnswers << ShellUi::CreateDataAnswer{ShellUi::CreateChoice::Cancel, true};

    ASSERT_TRUE(start(*session));
    EXPECT_EQ(session->caption(), QStringLiteral("Tollmark Advanced - Medical Group (Tutorial Data)"));
    EXPECT_EQ(session->practiceFolder(), tutorialFolder());
    EXPECT_EQ(session->dataVersion(), PracticeDatabase::CurrentDataVersion);
    EXPECT_FALSE(session->practiceHasUsers());
    EXPECT_TRUE(QFile::exists(markerPath()));
    EXPECT_EQ(session->currentPractice(), tutorialFolder());

    session->shutdown();
    EXPECT_FALSE(QFile::exists(markerPath()));
}

TEST_P(StartupTest, UnattendedFirstStartTakesTheDefaultFolderAndOpensTheTutorialWithoutQuestions)
{
    // Removing the root folder makes this a true first start; with startTutorial set nothing is
    // queued on `ui`, so the default root and the tutorial must be taken without any prompt.
    QDir(rootPath()).removeRecursively();
    auto session = makeSession(/*startTutorial=*/true);
    ASSERT_TRUE(start(*session));
    EXPECT_EQ(session->rootPath(), rootPath());
    EXPECT_EQ(session->dataSetName(), TutorialPractice::name());
    session->shutdown();

    // The next run opens the practice used last, still without a question.
    auto next = makeSession();
    // The second session has no tutorial flag, so it reaches the tutorial only through the
    // practice the first run stored as current.
    ASSERT_TRUE(start(*next));
    EXPECT_EQ(next->practiceFolder(), tutorialFolder());
    next->shutdown();
}

TEST_P(StartupTest, NewDataFromTheCreateDataQuestionIsCreatedAndOpened)
{
    auto session = makeSession();
    ui.rootPaths << rootPath();
    ui.createDataAnswers << ShellUi::CreateDataAnswer{ShellUi::CreateChoice::NewData, false};
    // The dialog step supplies a data set name and a folder name; the folder name becomes a
    // subfolder of the root.
    ui.newPracticeSteps << [](NewPractice& dialog) { return dialog.create(QStringLiteral("Lakeside Clinic"), QStringLiteral("Lakeside")); };

    ASSERT_TRUE(start(*session));
    EXPECT_EQ(session->dataSetName(), QStringLiteral("Lakeside Clinic"));
    EXPECT_EQ(session->practiceFolder(), QDir(rootPath()).filePath(QStringLiteral("Lakeside")));
    session->shutdown();
}

TEST_P(StartupTest, ConvertingWhenNothingWasConvertedEndsWithTheNoDataMessage)
{
    auto session = connectedSession();
    ui.createDataAnswers << ShellUi::CreateDataAnswer{ShellUi::CreateChoice::ConvertExisting, false};
    ui.conversionSteps << [](DataConversion& conversion) {
        // OK without a choice keeps the dialog; the converter is not installed here.
        EXPECT_FALSE(conversion.ok(DataConversion::Kind::None));
        // ok() accepts a chosen kind even though the converter cannot run, so started() is what
        // tells a real conversion apart.
        EXPECT_TRUE(conversion.ok(DataConversion::Kind::Dos));
        EXPECT_FALSE(conversion.started());
        return true;
    };
    // The boxes are expected in this order: the error from ok() with no kind, the missing-program
    // error from ok() with the DOS kind, then the no-data notice that ends start-up.
    boxes.expectError(DataConversion::noChoiceMessage())
        .expectError(QStringLiteral("The program \"kvfilcon\" is not installed in the program folder."))
        .expectInform(Startup::noDataMessage());
    EXPECT_FALSE(start(*session));
    EXPECT_TRUE(session->terminated());
}

TEST_P(StartupTest, AnySwitchEndsStartUpWithTheErrorList)
{
    auto session = connectedSession();
    // Each argument starting with / or - gets its own line in one error box, in argument order;
    // "plain" is not listed, so only prefixed arguments are treated as switches.
    boxes.expectError(QStringLiteral("(No Code Module Name Given): Unknown Switch: /tutorial\n"
                                     "(No Code Module Name Given): Unknown Switch: -x=1"));
    EXPECT_FALSE(start(*session, {QStringLiteral("/tutorial"), QStringLiteral("plain"), QStringLiteral("-x=1")}));
    EXPECT_TRUE(session->terminated());
    EXPECT_FALSE(session->hasPractice());
}

TEST_P(StartupTest, LeftoverMarkerWarnsOnceLogsOneLineAndANormalExitRemovesIt)
{
    auto first = connectedSession();
    const QString folder = makePractice(*first, QStringLiteral("Main"), QStringLiteral("Main Street"));
    settings().writeString(ShellSession::DataKey, ShellSession::CurrentPracticeValue, folder);
    ASSERT_TRUE(ShutdownMarker(workstationFolder()).create());   // left by a run that crashed

    auto session = makeSession();
    // The warning is expected once, for this first open, and the close log of the practice then
    // holds exactly one line for the run that crashed.
    boxes.expectWarning(ShutdownMarker::warningText());
    ASSERT_TRUE(start(*session));
    EXPECT_EQ(kvcloseLines(folder), QStringList{QStringLiteral("3/2/2026 8:15:00 AM")});
    // The leftover marker stays in place for this run, so the next normal exit is what removes it.
    EXPECT_TRUE(QFile::exists(markerPath()));

    // Changing practice in the same run does not warn again.
    ASSERT_EQ(session->openPractice(folder, true, ui), Outcome::Opened);
    // Reopening the same folder leaves the log at one line, so the crash is recorded once per run.
    EXPECT_EQ(kvcloseLines(folder).size(), 1);

    session->shutdown();
    EXPECT_FALSE(QFile::exists(markerPath()));
}

TEST_P(StartupTest, ASecondInstanceOnTheSamePracticeNeitherWarnsNorTouchesTheMarker)
{
    auto setup = connectedSession();
    const QString folder = makePractice(*setup, QStringLiteral("Main"), QStringLiteral("Main Street"));
    settings().writeString(ShellSession::DataKey, ShellSession::CurrentPracticeValue, folder);

    auto firstRun = makeSession();
    ASSERT_TRUE(start(*firstRun));
    ASSERT_TRUE(QFile::exists(markerPath()));

    auto secondRun = makeSession();
    ASSERT_TRUE(start(*secondRun));   // no warning scripted: none may show
    secondRun->shutdown();
    // Though the marker already existed when the second instance started, it was neither warned
    // about nor logged, and the second shutdown leaves it for the first instance.
    EXPECT_TRUE(QFile::exists(markerPath()));
    EXPECT_TRUE(kvcloseLines(folder).isEmpty());

    firstRun->shutdown();
    // The instance that created the marker is the one whose shutdown deletes it.
    EXPECT_FALSE(QFile::exists(markerPath()));
}

TEST_P(StartupTest, AVanishedCurrentPracticeLeadsToTheOpenPracticeDialog)
{
    auto setup = connectedSession();
    const QString kept = makePractice(*setup, QStringLiteral("Kept"), QStringLiteral("Kept Practice"));
    // The current practice points at a folder that was never made; start-up reports the rights
    // error, then offers the open-practice dialog whose only entry is the kept practice.
    settings().writeString(ShellSession::DataKey, ShellSession::CurrentPracticeValue, path(QStringLiteral("Gone")));

    auto session = makeSession();
    boxes.expectError(QStringLiteral("You do not have rights to this data path."));
    ui.openPracticeSteps << [](OpenPractice& dialog) {
        EXPECT_EQ(dialog.entries().size(), 1);
        return dialog.ok(0);
    };
    ASSERT_TRUE(start(*session));
    EXPECT_EQ(session->practiceFolder(), kept);
    session->shutdown();
}

TEST_P(StartupTest, AMissingRootFolderOffersRetryChangeAndCancel)
{
    settings().writeString(ShellSession::DataKey, ShellSession::RootPathValue, path(QStringLiteral("Nowhere")));
    auto cancelled = makeSession();
    // Retry checks the same missing folder again and so returns to the prompt, where Cancel ends
    // the program.
    ui.dataNotFoundAnswers << DataNotFoundPrompt::Outcome::Retry << DataNotFoundPrompt::Outcome::Cancel;
    EXPECT_FALSE(start(*cancelled));
    EXPECT_TRUE(cancelled->terminated());

    auto changed = makeSession();
    // Change Data takes its folder from rootFolders, not rootPaths; the new root is connected and
    // saved even though the create-data question is then cancelled and start-up returns false.
    ui.dataNotFoundAnswers << DataNotFoundPrompt::Outcome::ChangeData;
    ui.rootFolders << rootPath();
    ui.createDataAnswers << ShellUi::CreateDataAnswer{ShellUi::CreateChoice::Cancel, false};
    EXPECT_FALSE(start(*changed));
    EXPECT_TRUE(changed->rootConnected());
    EXPECT_EQ(settings().readString(ShellSession::DataKey, ShellSession::RootPathValue), rootPath());
}

TEST_P(StartupTest, F7ForgetsTheRootFolderSoItIsAskedAgain)
{
    settings().writeString(ShellSession::DataKey, ShellSession::RootPathValue, path(QStringLiteral("Old")));
    auto session = makeSession();
    // With F7 set the stored root is forgotten before the prompt, so cancelling the prompt leaves
    // no root value in the settings at all.
    ui.f7 = true;
    ui.rootPaths << std::optional<QString>();   // cancelled
    EXPECT_FALSE(start(*session));
    EXPECT_TRUE(session->terminated());
    EXPECT_FALSE(settings().contains(ShellSession::DataKey, ShellSession::RootPathValue));
}

TEST_P(StartupTest, DataOfAnUnknownVersionIsRefused)
{
    // Version 1 is refused while versions 21 and 25 in the tests below are upgraded, and
    // CurrentDataVersion + 1 is newer than the program; both sides must fail the same way.
    for (const int version : {1, PracticeDatabase::CurrentDataVersion + 1}) {
        SCOPED_TRACE(version);
        auto setup = connectedSession();
        const QString folder = makePractice(*setup, QStringLiteral("V%1").arg(version), QStringLiteral("Version %1").arg(version));
        // The version is written straight into the practice before the session under test opens
        // it.
        setDataVersion(*setup->store().openPractice(folder, false), version);

        auto session = connectedSession();
        boxes.expectError(QStringLiteral("This data is not compatible with this program."));
        EXPECT_EQ(session->openPractice(folder, true, ui), Outcome::Failed);
        EXPECT_FALSE(session->hasPractice());
        // A refused version fails the open without ending the program, unlike a cancelled upgrade.
        EXPECT_FALSE(session->terminated());
    }
}

TEST_P(StartupTest, OlderDataIsUpgradedAfterTheWarning)
{
    auto session = connectedSession();
    const QString folder = makePractice(*session, QStringLiteral("Old"), QStringLiteral("Old Data"));
    setDataVersion(*session->store().openPractice(folder, false), 21);

    // The backup utility is not installed: that is said, and the warning comes back.
    ui.upgradeAnswers << UpgradeWarning::Choice::BackUpNow << UpgradeWarning::Choice::ContinueWithoutBackup;
    boxes.expectError(QStringLiteral("The program \"TollmarkBackup\" is not installed in the program folder."));
    // Once the user continues without a backup, the open upgrades the data to the current version.
    ASSERT_EQ(session->openPractice(folder, true, ui), Outcome::Opened);
    EXPECT_EQ(session->dataVersion(), PracticeDatabase::CurrentDataVersion);
    session->shutdown();
}

TEST_P(StartupTest, CancellingTheUpgradeEndsTheProgramAndRemovesTheMarker)
{
    auto session = connectedSession();
    const QString folder = makePractice(*session, QStringLiteral("Old"), QStringLiteral("Old Data"));
    setDataVersion(*session->store().openPractice(folder, false), 25);
    ASSERT_TRUE(ShutdownMarker(workstationFolder()).create());

    ui.upgradeAnswers << UpgradeWarning::Choice::Cancel;
    // Cancelling the upgrade terminates the session and deletes the marker created above; the data
    // keeps version 25, so nothing was upgraded.
    EXPECT_EQ(session->openPractice(folder, true, ui), Outcome::Terminated);
    EXPECT_TRUE(session->terminated());
    EXPECT_FALSE(QFile::exists(markerPath()));
    EXPECT_EQ(*PracticeDatabase(*session->store().openPractice(folder, false)).dataVersion(), 25);
}

TEST_P(StartupTest, APracticeWithUsersAsksForALoginAndACancelledLoginEndsTheProgram)
{
    auto setup = connectedSession();
    const QString folder = makePractice(*setup, QStringLiteral("Secure"), QStringLiteral("Secure Practice"));
    addUser(*setup->store().openPractice(folder, false), QStringLiteral("ANNA"), 2);

    auto session = connectedSession();
    // The user code is typed in lower case and still matches ANNA; the session reports the code as
    // it was added, in upper case.
    ui.login.steps << [](LoginLogic& login) { return login.attempt(QStringLiteral("anna"), QStringLiteral("SECRET1")) == LoginLogic::Outcome::Success; };
    ASSERT_EQ(session->openPractice(folder, true, ui), Outcome::Opened);
    EXPECT_EQ(session->security()->userCode(), QStringLiteral("ANNA"));
    EXPECT_EQ(session->security()->accessLevel(), 2);

    // Logging in as another user and giving up ends the program, without the marker.
    ui.login.steps << [](LoginLogic&) { return false; };
    // login() returns false when the step gives up, and that ends the program.
    EXPECT_FALSE(session->login(ui));
    EXPECT_TRUE(session->terminated());
    EXPECT_FALSE(QFile::exists(markerPath()));
}

TEST_P(StartupTest, ChangePracticeInTheLoginWindowRunsOpenPractice)
{
    auto setup = connectedSession();
    const QString secure = makePractice(*setup, QStringLiteral("Secure"), QStringLiteral("Secure Practice"));
    const QString open = makePractice(*setup, QStringLiteral("Open"), QStringLiteral("Open Practice"));
    addUser(*setup->store().openPractice(secure, false), QStringLiteral("ANNA"), 1);

    auto session = connectedSession();
    // changePractice makes the login window leave by Change Practice; the open-practice step then
    // picks the row whose path is the practice without users, returning false if no row matches.
    ui.changePractice = true;
    ui.login.steps << [](LoginLogic&) { return false; };
    ui.openPracticeSteps << [&](OpenPractice& dialog) {
        for (int row = 0; row < dialog.entries().size(); ++row)
            if (dialog.entries()[row].path == open)
                return dialog.ok(row);
        return false;
    };
    // The open of the secured practice reports Opened, yet the session ends up in the other
    // practice and keeps running.
    EXPECT_EQ(session->openPractice(secure, true, ui), Outcome::Opened);
    EXPECT_EQ(session->practiceFolder(), open);
    EXPECT_FALSE(session->terminated());
    session->shutdown();
}

TM_ENGINE_TEST_SUITE(StartupTest);

} // namespace
