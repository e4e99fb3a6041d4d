/*
 * Tests the practice list, the NewPractice and OpenPractice dialogs, and tutorial installation
 * against the practice store on each engine. Each test connects a fresh session and builds
 * practices in folders under rootPath. It scripts message boxes and dialog steps through the
 * fixture before calling the code under test. Results are read from the list's entries, from the
 * store's reading of a folder's content, and from the files left on disk. Tests that swap the
 * tutorial's sample generator set it back with an empty function before ending.
 */
#include "ShellFixture.h"

#include "DictionarySetup.h"
#include "DictionaryUsers.h"
#include "PracticeCreator.h"
#include "PracticeDatabase.h"
#include "SchemaTable.h"
#include "TcpQuery.h"
#include "TutorialPractice.h"

#include <QFile>

namespace {

class PracticeHandlingTest : public ShellTest
{
protected:
    // Display names of the listed practices, in list order.
    QStringList listedNames(ShellSession& session)
    {
        QStringList names;
        for (const PracticeEntry& e : session.practiceList().entries())
            names << e.name;
        return names;
    }
    // Hidden files are counted too, so the failed creation test sees every file left in the
    // folder.
    QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }
};

TEST_P(PracticeHandlingTest, TheListStoresPathsWithoutTrailingSeparatorsAndGivesEveryPracticeAnId)
{
    auto session = connectedSession();
    PracticeList& list = session->practiceList();
    // A name made only of blanks is refused with an error.
    boxes.expectError(QStringLiteral("Invalid Practice Name"));
    EXPECT_FALSE(list.add(QStringLiteral("  "), rootPath(), boxes));

    // Adds three kinds of path. One has a trailing slash. One names a file inside a folder,
    // written with backslashes. One is empty, with the tutorial folder given as the fourth
    // argument, and that folder becomes its stored path.
    ASSERT_TRUE(list.add(QStringLiteral("Slash"), QStringLiteral("/srv/data/Slash/"), boxes));
    ASSERT_TRUE(list.add(QStringLiteral("Dictionary"), QStringLiteral("C:\\Data\\Medical\\kvddf.add"), boxes));
    ASSERT_TRUE(list.add(QStringLiteral("Tutorial"), QString(), boxes, TutorialPractice::folder(rootPath())));
    // A row written by an older program, without an id.
    TcpQuery::exec(*session->store().openRoot(rootPath()),
                   QStringLiteral("INSERT INTO KVDBLIST ([DataSet Name], [Data Path]) VALUES (?, ?)"),
                   {QStringLiteral("Old"), QStringLiteral("/srv/old")});

    const QList<PracticeEntry> entries = list.entries();
    ASSERT_EQ(entries.size(), 4);
    QHash<QString, QString> pathOf;
    for (const PracticeEntry& e : entries) {
        pathOf.insert(e.name, e.path);
        // Every entry comes back with an id of 38 characters, including the old row.
        EXPECT_EQ(e.practiceId.size(), 38) << e.name.toStdString();
    }
    // The trailing slash is dropped. The file path is cut back to its folder, with its separators
    // turned into forward slashes.
    EXPECT_EQ(pathOf.value(QStringLiteral("Slash")), QStringLiteral("/srv/data/Slash"));
    EXPECT_EQ(pathOf.value(QStringLiteral("Dictionary")), QStringLiteral("C:/Data/Medical"));
    EXPECT_EQ(pathOf.value(QStringLiteral("Tutorial")), TutorialPractice::folder(rootPath()));
    EXPECT_EQ(list.dataSetName(QStringLiteral("/srv/data/Slash/")), QStringLiteral("Slash"));
    // A lookup finds Slash even with the trailing slash given. A path that is not listed gets the
    // removed text instead of a name.
    EXPECT_EQ(list.dataSetName(QStringLiteral("/srv/elsewhere")), QStringLiteral("Data Set Name has been removed."));
    // The id given stays.
    EXPECT_EQ(list.entries(), entries);
}

TEST_P(PracticeHandlingTest, NewPracticeRefusesEmptyFieldsAndCreatesAListedPractice)
{
    auto session = connectedSession();
    NewPractice dialog(*session);
    // An empty name and a blank folder each fail before anything is made, with their errors queued
    // in that order.
    boxes.expectError(NewPractice::noNameMessage()).expectError(NewPractice::noPathMessage());
    EXPECT_FALSE(dialog.create(QString(), QStringLiteral("Lakeside")));
    EXPECT_FALSE(dialog.create(QStringLiteral("Lakeside Clinic"), QStringLiteral(" ")));

    QStringList statuses;
    // Collects the status texts, so the test can check that the creating status was reported.
    dialog.setStatus([&](const QString& s) { statuses << s; });
    ASSERT_TRUE(dialog.create(QStringLiteral("Lakeside Clinic"), QStringLiteral("Lakeside")));
    // A bare folder name is placed under rootPath.
    const QString folder = QDir(rootPath()).filePath(QStringLiteral("Lakeside"));
    EXPECT_EQ(dialog.folder(), folder);
    EXPECT_TRUE(statuses.contains(NewPractice::creatingStatus()));
    EXPECT_EQ(listedNames(*session), QStringList{QStringLiteral("Lakeside Clinic")});
    EXPECT_EQ(session->store().content(folder), PracticeStore::Content::Practice);

    // The dictionary objects are recorded with the practice.
    auto practice = session->store().openPractice(folder, false);
    // Reads back what dictionary setup recorded: one group and one user for each default, and at
    // least one grant.
    DictionarySetup dictionary(*practice);
    EXPECT_EQ(dictionary.recorded(QStringLiteral("GROUP")).size(), dictionaryGroups().size());
    EXPECT_EQ(dictionary.recorded(QStringLiteral("USER")).size(), dictionaryUsers().size());
    EXPECT_FALSE(dictionary.recorded(QStringLiteral("GRANT")).isEmpty());
    // On PostgreSQL the Startup role must also exist as a server role.
    if (isPostgres()) {
        EXPECT_EQ(TcpQuery::scalar(*practice, QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = ?"),
                                   {QStringLiteral("Startup")}).toInt(), 1);
    }
}

TEST_P(PracticeHandlingTest, NewPracticeOverExistingDataAsksAndCreatesNothing)
{
    auto session = connectedSession();
    const QString folder = makePractice(*session, QStringLiteral("Main"), QStringLiteral("Main Street"));
    // Removes the folder from the list so only its data remains. That is the case in which create
    // asks before reusing the folder.
    session->practiceList().removePath(folder);
    const QString question = NewPractice::existsQuestion(folder);

    NewPractice no(*session);
    // Answering No creates and lists nothing. Answering Yes on a new dialog lists the practice
    // under the new name in the same folder.
    boxes.expectAsk(question, MessageBoxes::No);
    EXPECT_FALSE(no.create(QStringLiteral("Again"), folder));
    EXPECT_TRUE(listedNames(*session).isEmpty());

    NewPractice yes(*session);
    boxes.expectAsk(question, MessageBoxes::Yes);
    ASSERT_TRUE(yes.create(QStringLiteral("Again"), folder));
    EXPECT_EQ(listedNames(*session), QStringList{QStringLiteral("Again")});
    EXPECT_EQ(yes.folder(), folder);
}

TEST_P(PracticeHandlingTest, AFailedCreationLeavesNeitherFilesNorAListEntry)
{
    auto session = connectedSession();
    // A table that cannot be made: its index names a column it does not have.
    SchemaTables broken = practiceSchema().mid(0, 3);
    SchemaTable bad = broken.back();
    bad.def.name = QStringLiteral("KVBAD");
    bad.def.indexes = {IndexDef{QStringLiteral("PRIMARY"), QStringLiteral("No Such Column"), true, false}};
    broken << bad;

    // Kept already holds a file and Fresh does not exist yet. Both go through the same failing
    // creation.
    const QString kept = QDir(rootPath()).filePath(QStringLiteral("Kept"));
    QDir().mkpath(kept);
    QFile note(QDir(kept).filePath(QStringLiteral("readme.txt")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();

    for (const QString& folderName : {QStringLiteral("Fresh"), QStringLiteral("Kept")}) {
        SCOPED_TRACE(folderName.toStdString());
        NewPractice dialog(*session);
        dialog.setSchema(broken);
        boxes.expectError(QStringLiteral("Could not create the tables. Please check your settings and try again."));
        EXPECT_FALSE(dialog.create(QStringLiteral("Broken"), folderName));
        EXPECT_TRUE(listedNames(*session).isEmpty());
        // After each failure the folder holds no practice data and nothing is listed.
        EXPECT_EQ(session->store().content(QDir(rootPath()).filePath(folderName)), PracticeStore::Content::None);
    }
    // The Fresh folder is gone, and Kept holds only its own file.
    EXPECT_FALSE(QFileInfo::exists(QDir(rootPath()).filePath(QStringLiteral("Fresh"))));
    EXPECT_EQ(filesIn(kept), QStringList{QStringLiteral("readme.txt")});
}

TEST_P(PracticeHandlingTest, ExistingOptionsWithoutTheRestAreInvalidData)
{
    auto session = connectedSession();
    const QString folder = QDir(rootPath()).filePath(QStringLiteral("Half"));
    {
        // Only the options table is made here. The connection is released when the block ends,
        // before create runs.
        auto c = session->store().openPractice(folder, true);
        c->createTable(findSchemaTable(QStringLiteral("KVOPT"))->def);
    }
    NewPractice dialog(*session);
    // An options table without the other tables counts as invalid data, and nothing is listed.
    boxes.expectError(NewPractice::invalidDataMessage());
    EXPECT_FALSE(dialog.create(QStringLiteral("Half"), folder));
    EXPECT_TRUE(listedNames(*session).isEmpty());
}

TEST_P(PracticeHandlingTest, SchedulingDataAloneGetsItsAccountingDataWhenOpened)
{
    auto session = connectedSession();
    const QString folder = QDir(rootPath()).filePath(QStringLiteral("Schedule"));
    {
        // A patient table plus a DQOPT table is what the store reads as scheduling data only, as
        // the check below confirms.
        auto c = session->store().openPractice(folder, true);
        c->createTable(findSchemaTable(QStringLiteral("KVPAT"))->def);
        TableDef dqopt;
        dqopt.name = QStringLiteral("DQOPT");
        dqopt.fields = {charField(QStringLiteral("Setting"), 10)};
        c->createTable(dqopt);
    }
    ASSERT_TRUE(session->practiceList().add(QStringLiteral("Schedule"), folder, boxes));
    EXPECT_EQ(session->store().content(folder), PracticeStore::Content::SchedulingOnly);

    OpenPractice open(*session);
    ASSERT_TRUE(open.ok(0));   // scheduling data is data that exists

    // Because only scheduling data is found, opening runs the new practice dialog with the folder
    // preset. Creating there turns the folder into a full practice and lists it.
    ui.newPracticeSteps << [](NewPractice& dialog) {
        EXPECT_FALSE(dialog.presetPath().isEmpty());
        return dialog.create(QStringLiteral("Schedule"), dialog.presetPath());
    };
    ASSERT_EQ(session->openPractice(folder, true, ui), ShellSession::OpenResult::Opened);
    EXPECT_EQ(session->store().content(folder), PracticeStore::Content::Practice);
    EXPECT_EQ(listedNames(*session), QStringList{QStringLiteral("Schedule")});
    session->shutdown();
}

TEST_P(PracticeHandlingTest, OpenPracticeChecksTheDataAndDeleteRemovesOnlyTheName)
{
    auto session = connectedSession();
    const QString folder = makePractice(*session, QStringLiteral("Main"), QStringLiteral("Main Street"));
    // The Empty folder holds no data, so choosing it fails with the missing data error.
    ASSERT_TRUE(session->practiceList().add(QStringLiteral("Empty Folder"), path(QStringLiteral("Empty")), boxes));

    OpenPractice dialog(*session);
    ASSERT_EQ(dialog.entries().size(), 2);
    EXPECT_EQ(dialog.entries()[1].name, QStringLiteral("Main Street"));
    EXPECT_EQ(dialog.hint(1), QStringLiteral("The data for \"Main Street\" is found in directory ") + folder);
    // A row of -1 is refused without any message box.
    EXPECT_FALSE(dialog.ok(-1));

    boxes.expectError(OpenPractice::missingDataMessage());
    // A failed choice leaves chosenPath empty; a good one sets it to the practice folder.
    EXPECT_FALSE(dialog.ok(0));
    EXPECT_TRUE(dialog.chosenPath().isEmpty());
    ASSERT_TRUE(dialog.ok(1));
    EXPECT_EQ(dialog.chosenPath(), folder);

    // Deleting asks first. No keeps the entry. Yes drops it from the list, but the folder's
    // practice data stays.
    boxes.expectAsk(OpenPractice::deleteQuestion(), MessageBoxes::No);
    EXPECT_FALSE(dialog.remove(1));
    boxes.expectAsk(OpenPractice::deleteQuestion(), MessageBoxes::Yes);
    ASSERT_TRUE(dialog.remove(1));
    EXPECT_EQ(dialog.entries().size(), 1);
    EXPECT_EQ(session->store().content(folder), PracticeStore::Content::Practice);
}

TEST_P(PracticeHandlingTest, DeletingANameNeedsItsPermission)
{
    auto session = connectedSession();
    const QString folder = makePractice(*session, QStringLiteral("Main"), QStringLiteral("Main Street"));
    // A level 4 user of the practice logs in, and that session's permissions decide the deletion
    // below.
    addUser(*session->store().openPractice(folder, false), QStringLiteral("CLERK"), 4);
    ui.login.steps << [](LoginLogic& login) { return login.attempt(QStringLiteral("CLERK"), QStringLiteral("secret1")) == LoginLogic::Outcome::Success; };
    ASSERT_EQ(session->openPractice(folder, true, ui), ShellSession::OpenResult::Opened);

    OpenPractice dialog(*session);
    // The refusal shows the security warning once, answered with choice 1, and the entry stays
    // listed.
    boxes.expectChoose(SecuritySession::WarningText, 1);
    EXPECT_FALSE(dialog.remove(0));
    EXPECT_EQ(dialog.entries().size(), 1);
    session->shutdown();
}

TEST_P(PracticeHandlingTest, AddTutorialInstallsListsOrAsksBeforeOverwriting)
{
    auto session = connectedSession();
    const QString tutor = TutorialPractice::folder(rootPath());
    int generated = 0;
    // The generator counts its runs and adds one procedure row, so the test can tell a real
    // install from a listing alone.
    TutorialPractice::setGenerator([&](Connection& c) {
        ++generated;
        TcpQuery::exec(c, QStringLiteral("INSERT INTO KVPRO ([Code 1], [Description]) VALUES (?, ?)"),
                       {QStringLiteral("99213"), QStringLiteral("Office visit")});
    });

    OpenPractice dialog(*session);
    // The first add installs the tutorial, runs the generator once, and lists it under the
    // tutorial name at its folder.
    ASSERT_TRUE(dialog.addTutorial());
    EXPECT_EQ(generated, 1);
    ASSERT_EQ(dialog.entries().size(), 1);
    EXPECT_EQ(dialog.entries()[0].name, TutorialPractice::name());
    EXPECT_EQ(dialog.entries()[0].path, tutor);

    // No: only listed (again, since its name was deleted meanwhile).
    session->practiceList().removePath(tutor);
    boxes.expectAsk(TutorialPractice::overwriteQuestion(), MessageBoxes::No);
    ASSERT_TRUE(dialog.addTutorial());
    EXPECT_EQ(generated, 1);
    EXPECT_EQ(dialog.entries().size(), 1);

    // Yes: installed again, listed once.
    boxes.expectAsk(TutorialPractice::overwriteQuestion(), MessageBoxes::Yes);
    ASSERT_TRUE(dialog.addTutorial());
    EXPECT_EQ(generated, 2);
    EXPECT_EQ(dialog.entries().size(), 1);

    // Not while it is open.
    ASSERT_EQ(session->openPractice(tutor, true, ui), ShellSession::OpenResult::Opened);
    boxes.expectAsk(TutorialPractice::overwriteQuestion(), MessageBoxes::Yes);
    boxes.expectWarning(TutorialPractice::othersMustExit());
    EXPECT_FALSE(dialog.addTutorial());
    EXPECT_EQ(generated, 2);
    session->shutdown();
    // Sets the generator back, so later tests use the default.
    TutorialPractice::setGenerator({});
}

TEST_P(PracticeHandlingTest, AFailingSampleGeneratorLeavesNoTutorialBehind)
{
    auto session = connectedSession();
    // The generator's insert targets a missing table, so install fails. The folder is then left
    // without practice data and nothing is listed.
    TutorialPractice::setGenerator([](Connection& c) { c.execDirect(QStringLiteral("INSERT INTO NOSUCHTABLE VALUES (1)")); });
    boxes.expectError(TutorialPractice::notInstalledCorrectly());
    EXPECT_FALSE(session->tutorial()->install());
    TutorialPractice::setGenerator({});
    EXPECT_EQ(session->store().content(TutorialPractice::folder(rootPath())), PracticeStore::Content::None);
    EXPECT_TRUE(listedNames(*session).isEmpty());
}

// A fill cut short (here: an exception nobody catches, as a kill would leave it) leaves a practice
// with part of its data; the next start must see it as not installed and install it again.
TEST_P(PracticeHandlingTest, ATutorialFillCutShortIsInstalledAgain)
{
    auto session = connectedSession();
    struct Killed {};
    int runs = 0;
    // The first run writes two rows and then throws; the second run completes.
    TutorialPractice::setGenerator([&](Connection& c) {
        ++runs;
        TcpQuery::exec(c, QStringLiteral("INSERT INTO KVPRO ([Code 1], [Description]) VALUES (?, ?)"),
                       {QStringLiteral("99213"), QStringLiteral("Office visit")});
        TcpQuery::exec(c, QStringLiteral("INSERT INTO KVTRN ([Chart Number], [Case Number]) VALUES (?, ?)"),
                       {QStringLiteral("SMIJO000"), 1});
        if (runs == 1)
            throw Killed{};
    });
    // The exception escapes install. The folder then holds practice tables, yet installed still
    // reports false.
    EXPECT_THROW(session->tutorial()->install(), Killed);
    EXPECT_EQ(session->store().content(TutorialPractice::folder(rootPath())), PracticeStore::Content::Practice);
    EXPECT_FALSE(session->tutorial()->installed());

    ASSERT_TRUE(session->tutorial()->add());   // not installed: installs without asking
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(session->tutorial()->installed());
    // One KVTRN row after two runs shows that the second install replaced the partial data rather
    // than adding to it.
    auto c = session->store().openPracticeReadOnly(TutorialPractice::folder(rootPath()));
    EXPECT_EQ(TcpQuery::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM KVTRN")).toInt(), 1);
    TutorialPractice::setGenerator({});
}

TM_ENGINE_TEST_SUITE(PracticeHandlingTest);

} // namespace
