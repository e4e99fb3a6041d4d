/*
 * Scripted windows and the shared installation fixture for the shell tests. Each scripted window
 * pops the next answer or step from its own queue. An empty queue records a non-fatal failure and
 * returns a fallback that declines: Cancel, no path, no step run, or exit on the reminder.
 * ShellTest's SetUp builds a fresh temporary installation and, on PostgreSQL, a schema prefix for
 * this process and test. Every session made through makeSession shares the fixture's settings,
 * message boxes, clock and backup. TearDown first checks that every queue was used up, then drops
 * the schemas that carry the prefix.
 */
#include "ShellFixture.h"

#include "DataError.h"
#include "PasswordHasher.h"
#include "PasswordPolicy.h"
#include "PracticeCreator.h"
#include "PracticeDatabase.h"
#include "TcpQuery.h"
#include "TcpTable.h"
#include "TutorialPractice.h"

#include <QFile>
#include <atomic>
#include <unistd.h>

// Each showing is counted, an unscripted one too, so tests can check how often the login window
// appeared. Steps run first in, first out, and the step's return value becomes the window's
// result.
bool ScriptedShellLogin::run(LoginLogic& login)
{
    ++runs;
    if (steps.isEmpty()) {
        ADD_FAILURE() << "the login window was shown without a scripted answer";
        return false;
    }
    return steps.takeFirst()(login);
}

namespace {
// Pops the oldest queued answer for the named window. On an empty queue it adds a failure but lets
// the test go on, and hands back the fallback, so the shell sees a declined window.
template <typename T>
T take(QList<T>& queue, const char* window, T fallback)
{
    if (queue.isEmpty()) {
        ADD_FAILURE() << "the window \"" << window << "\" was shown without a scripted answer";
        return fallback;
    }
    return queue.takeFirst();
}
} // namespace

DataNotFoundPrompt::Outcome ScriptedShellUi::dataNotFound(DataNotFoundPrompt&)
{
    // Unscripted, the prompt is cancelled.
    return take(dataNotFoundAnswers, "Data files not found", DataNotFoundPrompt::Outcome::Cancel);
}

std::optional<QString> ScriptedShellUi::chooseRootFolder(const QString&)
{
    // The fallback is an empty optional, meaning no folder was chosen.
    return take(rootFolders, "Which Data Directory?", std::optional<QString>());
}

std::optional<QString> ScriptedShellUi::askRootDataPath(const QString&)
{
    return take(rootPaths, "Enter the Root Data Directory", std::optional<QString>());
}

bool ScriptedShellUi::runOpenPractice(OpenPractice& dialog)
{
    // The fallback is an empty std::function. The `step &&` test makes an unscripted dialog report
    // false instead of calling an empty function, which would throw std::bad_function_call.
    auto step = take(openPracticeSteps, "Open Practice", std::function<bool(OpenPractice&)>());
    return step && step(dialog);
}

bool ScriptedShellUi::runNewPractice(NewPractice& dialog)
{
    auto step = take(newPracticeSteps, "Create a new set of data", std::function<bool(NewPractice&)>());
    return step && step(dialog);
}

ShellUi::CreateDataAnswer ScriptedShellUi::askCreateData()
{
    // Unscripted, the shell gets a value-initialised answer.
    return take(createDataAnswers, "Create Data", CreateDataAnswer{});
}

bool ScriptedShellUi::runConversion(DataConversion& conversion)
{
    auto step = take(conversionSteps, "Which Conversion?", std::function<bool(DataConversion&)>());
    return step && step(conversion);
}

UpgradeWarning::Choice ScriptedShellUi::askUpgrade()
{
    return take(upgradeAnswers, "Warning", UpgradeWarning::Choice::Cancel);
}

BackupReminder::Choice ScriptedShellUi::askBackupReminder()
{
    // Unscripted, the reminder answers ExitProgram, so the close goes ahead without a backup.
    return take(reminderAnswers, "Backup Reminder", BackupReminder::Choice::ExitProgram);
}

void ScriptedShellUi::verify()
{
    // Any entry still queued, including the login's steps, means the test scripted a window that
    // was never shown. The f7 and changePractice flags and the statuses list are not checked here.
    EXPECT_TRUE(rootPaths.isEmpty() && dataNotFoundAnswers.isEmpty() && rootFolders.isEmpty()
                && openPracticeSteps.isEmpty() && newPracticeSteps.isEmpty() && conversionSteps.isEmpty() && createDataAnswers.isEmpty()
                && upgradeAnswers.isEmpty() && reminderAnswers.isEmpty() && login.steps.isEmpty())
        << "a scripted window was never shown";
}

void ShellTest::SetUp()
{
    // Creating the temporary folder can fail. ASSERT ends SetUp so that no test runs without its
    // installation.
    ASSERT_TRUE(m_dir.isValid());
    if (isPostgres()) {
        // A skip here also skips the test body. TearDown still runs, but m_prefix stays empty, so
        // no schemas are dropped.
        if (postgresConninfo().isEmpty())
            GTEST_SKIP() << "PostgreSQL is not configured: set TOLLMARK_TEST_PG (scripts/test.sh does)";
        // The counter is shared by every PostgreSQL test in the process, and the pid separates
        // processes running at once. For example, the third such test in process 4711 gets the
        // prefix s4711_3_.
        static std::atomic<int> counter{0};
        m_prefix = QStringLiteral("s%1_%2_").arg(::getpid()).arg(++counter);
    }
    QDir().mkpath(rootPath());
    QDir().mkpath(workstationFolder());
    // The settings file sits in this test's own temporary folder, so each test starts from its own
    // settings.
    m_settings = std::make_unique<Settings>(path(QStringLiteral("Workstation.ini")));
    PracticeDatabase::registerProcedures();
}

void ShellTest::TearDown()
{
    // The scripted queues are checked before the schema cleanup, so an unused answer is still
    // reported if the drop fails.
    ui.verify();
    boxes.verify();
    if (!m_prefix.isEmpty()) {
        try {
            // Opens its own connection in the public schema to find and drop the test's schemas.
            auto admin = Connection::openPostgres(postgresConninfo(), QStringLiteral("public"), true);
            QStringList schemas;
            {
                // The query sits in its own block so that it is closed before the DROP statements
                // run on the same connection.
                TcpQuery q(*admin);
                q.setSql(QStringLiteral("SELECT nspname FROM pg_namespace WHERE nspname LIKE ?"));
                q.addParam(m_prefix + QStringLiteral("%"));
                for (q.open(); !q.eof(); q.next())
                    schemas << q.value(0).toString();
            }
            // CASCADE also removes everything inside each schema. The name is quoted so it is
            // taken exactly as stored.
            for (const QString& s : schemas)
                admin->engine().exec(QStringLiteral("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(s));
        } catch (const DataError& e) {
            // A failed cleanup becomes a test failure instead of an exception escaping TearDown.
            ADD_FAILURE() << "dropping the test schemas failed: " << e.what();
        }
    }
}

std::unique_ptr<ShellSession> ShellTest::makeSession(bool startTutorial)
{
    // Several sessions made in one test act as successive runs on the same installation. Of the
    // folders, only the program folder is made here; the root and workstation folders come from
    // SetUp.
    ShellEnvironment env;
    env.settings = m_settings.get();
    env.boxes = &boxes;
    env.clock = &clock;
    env.programFolder = path(QStringLiteral("Program"));
    env.workstationFolder = workstationFolder();
    env.lockFolder = path(QStringLiteral("Locks"));
    env.conninfo = postgresConninfo();
    env.schemaPrefix = m_prefix;
    env.defaultRootPath = rootPath();
    env.startTutorial = startTutorial;
    env.security.workstation = QStringLiteral("WS-TEST");
    // These are the same minimal hash limits that addUser hashes its passwords with.
    env.security.hashLimits = PasswordHasher::minimal();
    // The std::function is copied now, so assigning backup later affects only sessions made
    // afterwards.
    env.backup = backup;
    QDir().mkpath(env.programFolder);
    return std::make_unique<ShellSession>(env);
}

std::unique_ptr<ShellSession> ShellTest::connectedSession()
{
    // The root path is stored in the settings before the session is made.
    settings().writeString(ShellSession::DataKey, ShellSession::RootPathValue, rootPath());
    auto session = makeSession();
    // This is EXPECT rather than ASSERT, so the session is returned even when connecting failed.
    EXPECT_TRUE(session->connectRoot(ui, serverType()));
    return session;
}

std::unique_ptr<ShellSession> ShellTest::tutorialPractice()
{
    settings().writeString(ShellSession::DataKey, ShellSession::RootPathValue, rootPath());
    auto session = makeSession(true);
    // The conditions short-circuit: each step runs only if the one before it succeeded.
    if (!session->connectRoot(ui, serverType()) || !session->tutorial()->install()
        || session->openPractice(TutorialPractice::folder(rootPath()), true, ui) != ShellSession::OpenResult::Opened) {
        ADD_FAILURE() << "the tutorial practice did not open";
        return nullptr;
    }
    // Turns off the close-time backup reminder and saves that. Otherwise closing would show Backup
    // Reminder with no scripted answer, and take would fail the test.
    session->programOptions().setValue(QStringLiteral("Remind to Backup on Close"), false);
    EXPECT_TRUE(session->programOptions().save(boxes, false));
    return session;
}

QStringList ShellTest::engineArguments() const
{
    // As the CommandLine test shows, an exact CS argument selects the remote server. SQLite needs
    // no argument.
    return isPostgres() ? QStringList{QStringLiteral("CS")} : QStringList{};
}

QString ShellTest::makePractice(ShellSession& session, const QString& folderName, const QString& name)
{
    const QString folder = QDir(session.rootPath()).filePath(folderName);
    QDir().mkpath(folder);
    // The creator returns an optional error, so an empty result means the practice was made.
    EXPECT_FALSE(PracticeCreator(session.store(), settings()).create(folder).has_value());
    EXPECT_TRUE(session.practiceList().add(name, folder, boxes));
    return folder;
}

void ShellTest::addUser(Connection& practice, const QString& code, int level)
{
    const PasswordHasher hasher(PasswordHasher::minimal());
    TcpTable t(practice);
    // Appends one row holding the code, a name built from it and the level as text. For example,
    // ANNA at level 1 gives "ANNA Name" and "1". The password is then stored through
    // PasswordPolicy, using the fixture's clock.
    t.setTableName(QStringLiteral("KVSEC"));
    t.open();
    t.append();
    t[QStringLiteral("Code")].setValue(code);
    t[QStringLiteral("Name")].setValue(code + QStringLiteral(" Name"));
    t[QStringLiteral("Access Level")].setValue(QString::number(level));
    t.post();
    PasswordPolicy::storePassword(practice, clock, code, hasher.hashes(QStringLiteral("secret1")));
}

void ShellTest::setDataVersion(Connection& practice, int version)
{
    // The statement has no WHERE clause, so every row of KVOPT gets the version.
    TcpQuery::exec(practice, QStringLiteral("UPDATE KVOPT SET [Data Version Number] = ?"), {version});
}

QStringList ShellTest::kvcloseLines(const QString& practiceFolder) const
{
    // A missing or unreadable file gives an empty list, the same as an empty file. Empty parts are
    // skipped, so the newline after each logged entry adds no blank element.
    QFile f(QDir(practiceFolder).filePath(QStringLiteral("kvclose.cp")));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
