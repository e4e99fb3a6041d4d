#pragma once

#include "Clock.h"
#include "DataConversion.h"
#include "EngineFixture.h"
#include "LoginLogic.h"
#include "NewPractice.h"
#include "OpenPractice.h"
#include "ScriptedMessageBoxes.h"
#include "SecuritySession.h"
#include "Settings.h"
#include "ShellSession.h"
#include "ShellUi.h"

#include <QDir>
#include <QList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// The login window, scripted: each run hands the login logic to the next queued step; a run
// without a step fails the test.
class ScriptedShellLogin final : public LoginPrompt
{
public:
    QList<std::function<bool(LoginLogic&)>> steps;
    int runs = 0;
    bool run(LoginLogic& login) override;
};

// The shell's windows, scripted: each kind of window answers from its own queue; a window shown
// without a queued answer fails the test.
class ScriptedShellUi final : public ShellUi
{
public:
    QList<std::optional<QString>> rootPaths;
    QList<DataNotFoundPrompt::Outcome> dataNotFoundAnswers;
    QList<std::optional<QString>> rootFolders;
    QList<std::function<bool(OpenPractice&)>> openPracticeSteps;
    QList<std::function<bool(NewPractice&)>> newPracticeSteps;
    QList<std::function<bool(DataConversion&)>> conversionSteps;
    QList<CreateDataAnswer> createDataAnswers;
    QList<UpgradeWarning::Choice> upgradeAnswers;
    QList<BackupReminder::Choice> reminderAnswers;
    bool f7 = false;
    bool changePractice = false;
    ScriptedShellLogin login;
    QStringList statuses;

    void status(const QString& text) override { statuses << text; }
    DataNotFoundPrompt::Outcome dataNotFound(DataNotFoundPrompt& prompt) override;
    std::optional<QString> chooseRootFolder(const QString& current) override;
    std::optional<QString> askRootDataPath(const QString& suggestion) override;
    bool f7Held() override { return f7; }
    bool runOpenPractice(OpenPractice& dialog) override;
    bool runNewPractice(NewPractice& dialog) override;
    CreateDataAnswer askCreateData() override;
    bool runConversion(DataConversion&) override;
    UpgradeWarning::Choice askUpgrade() override;
    BackupReminder::Choice askBackupReminder() override;
    LoginPrompt& loginPrompt() override { return login; }
    bool loginChoseChangePractice() override { return changePractice; }

    // Fails the test for answers queued but never asked for.
    void verify();
};

// An installation on both engines: a root data folder, a program folder, a workstation folder and
// settings of its own, all in a temporary folder; on PostgreSQL its schemas carry a prefix of
// their own and are dropped afterwards.
class ShellTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override;
    void TearDown() override;

    bool isPostgres() const { return GetParam() == TestEngine::Postgres; }
    ServerType serverType() const { return isPostgres() ? ServerType::Remote : ServerType::Local; }

    // A new session (a new run of the program) on the installation.
    std::unique_ptr<ShellSession> makeSession(bool startTutorial = false);
    // A session connected to the root (the root path stored beforehand).
    std::unique_ptr<ShellSession> connectedSession();
    // A session with the tutorial practice installed and open, and no backup reminder on closing;
    // nullptr (after a failed expectation) when any step failed.
    std::unique_ptr<ShellSession> tutorialPractice();
    // The command-line arguments that choose this engine.
    QStringList engineArguments() const;

    // A practice made directly in the store (listed under `name`), for tests that start from one.
    QString makePractice(ShellSession& session, const QString& folderName, const QString& name);
    // Adds a user who may log in (password "secret1", level as given).
    void addUser(Connection& practice, const QString& code, int level);
    void setDataVersion(Connection& practice, int version);

    QString path(const QString& relative) const { return QDir(m_dir.path()).filePath(relative); }
    QString rootPath() const { return path(QStringLiteral("Data")); }
    QString workstationFolder() const { return path(QStringLiteral("Workstation")); }
    QStringList kvcloseLines(const QString& practiceFolder) const;

    Settings& settings() { return *m_settings; }
    // The program's backup, for sessions made afterwards (unset: the practice's backup program).
    std::function<bool(ShellSession&, const QString&)> backup;
    ScriptedMessageBoxes boxes;
    ScriptedShellUi ui;
    FixedClock clock{QDateTime(QDate(2026, 3, 2), QTime(8, 15))};

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Settings> m_settings;
    QString m_prefix;
};
