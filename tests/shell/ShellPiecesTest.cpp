// The shell's pieces that need no practice: the command line, the settings migration, the
// unclean-shutdown marker, the backup reminder's answers, companion programs, the idle log-off.

#include "BackupReminder.h"
#include "CommandLine.h"
#include "ExternalProgram.h"
#include "IdleLogoff.h"
#include "Settings.h"
#include "SettingsMigration.h"
#include "ShutdownMarker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each case gives the arguments, whether the remote server is expected and the exact error lines.
// Only an exact upper-case CS counts: cs and CSX select nothing and raise no error. Arguments
// starting with /, + or - are reported as unknown switches, while a bare - gives the general
// error. An error does not stop a later CS from taking effect.
TEST(CommandLine, SwitchesAreErrorsAndCsSelectsTheRemoteServer)
{
    struct Case {
        QStringList arguments;
        bool remote;
        QStringList errors;
    };
    const QString module = QStringLiteral("(No Code Module Name Given): ");
    const QList<Case> cases = {
        {{}, false, {}},
        {{QStringLiteral("CS")}, true, {}},
        {{QStringLiteral("cs"), QStringLiteral("CSX")}, false, {}},
        {{QStringLiteral("/debug")}, false, {module + QStringLiteral("Unknown Switch: /debug")}},
        {{QStringLiteral("+trace"), QStringLiteral("CS")}, true, {module + QStringLiteral("Unknown Switch: +trace")}},
        {{QStringLiteral("-path=/tmp")}, false, {module + QStringLiteral("Unknown Switch: -path=/tmp")}},
        {{QStringLiteral("-")}, false, {module + QStringLiteral("An error occurred processing the command line")}},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's arguments joined by spaces.
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CommandLine line = CommandLine::parse(c.arguments);
        EXPECT_EQ(line.remoteServer(), c.remote);
        EXPECT_EQ(line.errors(), c.errors);
    }
}

class SettingsMigrationTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Members are initialised in declaration order, so dir exists before the settings file path is
    // taken from it.
    Settings settings{dir.filePath(QStringLiteral("ws.ini"))};
};

TEST_F(SettingsMigrationTest, Version5IsResetTwiceToTheCurrentVersion)
{
    // The empty section name writes the version at the top level.
    settings.writeInt(QString(), SettingsMigration::MenuVersionValue, 5);
    settings.writeString(QStringLiteral("MenuManager"), QStringLiteral("Layout"), QStringLiteral("old"));
    settings.writeString(QStringLiteral("Window Defaults\\TformLogin"), QStringLiteral("Left"), QStringLiteral("10"));
    settings.writeString(QStringLiteral("Window Defaults\\TformCase"), QStringLiteral("Left"), QStringLiteral("20"));

    // Starting from version 5, steps 5 and 6 are applied, ending at version 7. The menu layout and
    // the login window's position are removed, while another window's position is kept.
    const SettingsMigration::Result result = SettingsMigration::run(settings);
    EXPECT_EQ(result.stepsApplied, (QList<int>{5, 6}));
    EXPECT_EQ(settings.readInt(QString(), SettingsMigration::MenuVersionValue), 7);
    EXPECT_FALSE(settings.contains(QStringLiteral("MenuManager"), QStringLiteral("Layout")));
    EXPECT_FALSE(settings.contains(QStringLiteral("Window Defaults\\TformLogin"), QStringLiteral("Left")));
    EXPECT_EQ(settings.readString(QStringLiteral("Window Defaults\\TformCase"), QStringLiteral("Left")), QStringLiteral("20"));

    // At the current version nothing more happens.
    EXPECT_TRUE(SettingsMigration::run(settings).stepsApplied.isEmpty());
}

TEST_F(SettingsMigrationTest, TheNewestOlderVersionIsTakenOverThenBroughtUpToDate)
{
    // Settings from two older versions are present, and only version 12 carries a menu version, 6.
    const QString v11 = SettingsMigration::olderVersionKey(QStringLiteral("11"));
    const QString v12 = SettingsMigration::olderVersionKey(QStringLiteral("12"));
    settings.writeString(v11 + QStringLiteral("\\Window Defaults\\TformCase"), QStringLiteral("Left"), QStringLiteral("11"));
    settings.writeString(v12 + QStringLiteral("\\Window Defaults\\TformCase"), QStringLiteral("Left"), QStringLiteral("12"));
    settings.writeInt(v12, SettingsMigration::MenuVersionValue, 6);

    // The newest older version, 12, is taken over, so the window value reads 12 and not 11. Its
    // menu version is 6, so only step 6 runs.
    const SettingsMigration::Result result = SettingsMigration::run(settings);
    EXPECT_EQ(result.copiedFrom, v12);
    EXPECT_EQ(result.stepsApplied, QList<int>{6});
    EXPECT_EQ(settings.readString(QStringLiteral("Window Defaults\\TformCase"), QStringLiteral("Left")), QStringLiteral("12"));
}

TEST_F(SettingsMigrationTest, AWorkstationWithoutSettingsStartsAtTheCurrentVersion)
{
    // With no settings at all, the run reports that it created them and sets the current version
    // straight away.
    const SettingsMigration::Result result = SettingsMigration::run(settings);
    EXPECT_TRUE(result.created);
    EXPECT_EQ(settings.readInt(QString(), SettingsMigration::MenuVersionValue), SettingsMigration::CurrentMenuVersion);
}

TEST(ShutdownMarker, MarkerAndLog)
{
    QTemporaryDir dir;
    ShutdownMarker marker(dir.path());
    EXPECT_FALSE(marker.exists());
    ASSERT_TRUE(marker.create());
    QFile f(marker.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The marker file holds markerText, ignoring surrounding whitespace.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), ShutdownMarker::markerText());
    marker.remove();
    EXPECT_FALSE(marker.exists());

    // Each call appends one line in month/day/year form with a 12-hour clock and no leading zeros.
    // For example, 17:04:09 on 5 January is written as "1/5/2026 5:04:09 PM".
    ASSERT_TRUE(ShutdownMarker::logUncleanShutdown(dir.path(), QDateTime(QDate(2026, 1, 5), QTime(17, 4, 9))));
    ASSERT_TRUE(ShutdownMarker::logUncleanShutdown(dir.path(), QDateTime(QDate(2026, 1, 6), QTime(9, 0, 0))));
    QFile log(QDir(dir.path()).filePath(QStringLiteral("kvclose.cp")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()), QStringLiteral("1/5/2026 5:04:09 PM\n1/6/2026 9:00:00 AM\n"));
    // Logging into a folder that does not exist fails.
    EXPECT_FALSE(ShutdownMarker::logUncleanShutdown(dir.filePath(QStringLiteral("missing")), QDateTime::currentDateTime()));
}

TEST(BackupReminder, AnswersDecideWhetherTheProgramCloses)
{
    using C = BackupReminder::Choice;
    struct Case {
        const char* name;
        QList<C> answers;
        QList<bool> backups;   // results of the backup runs, in order
        bool closes;
        int asked;
    };
    // ExitProgram or a working backup closes the program, and Cancel keeps it open. Closed asks
    // again. A failed backup also asks again, answered here with Cancel. asked counts how many
    // times the question was put.
    const QList<Case> cases = {
        {"exit", {C::ExitProgram}, {}, true, 1},
        {"cancel", {C::Cancel}, {}, false, 1},
        {"closed then exit", {C::Closed, C::ExitProgram}, {}, true, 2},
        {"backup works", {C::BackUpNow}, {true}, true, 1},
        {"backup fails then cancel", {C::BackUpNow, C::Cancel}, {false}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<C> answers = c.answers;
        QList<bool> backups = c.backups;
        int asked = 0;
        // Each lambda pops the next scripted value. The expected counts show that decide asks no
        // more often than scripted.
        const bool closes = BackupReminder::decide([&] { ++asked; return answers.takeFirst(); },
                                                   [&] { return backups.takeFirst(); });
        EXPECT_EQ(closes, c.closes);
        EXPECT_EQ(asked, c.asked);
        // Every scripted backup result must have been used.
        EXPECT_TRUE(backups.isEmpty());
    }
}

TEST(ExternalProgram, OnlyProgramsInTheProgramFolderRun)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("TollmarkBackup"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script succeeds only if it gets exactly --to and "a b". This shows that the argument
    // with a space arrives as one argument.
    f.write("#!/bin/sh\ntest \"$1\" = \"--to\" && test \"$2\" = \"a b\"\n");
    f.close();
    // Without the owner's execute bit the script could not be started.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);

    EXPECT_TRUE(ExternalProgram(dir.path(), QStringLiteral("TollmarkBackup")).run({QStringLiteral("--to"), QStringLiteral("a b")}));
    // Other arguments make the script exit with a failure, and run reports false.
    EXPECT_FALSE(ExternalProgram(dir.path(), QStringLiteral("TollmarkBackup")).run({QStringLiteral("other")}));
    // A name not in the folder, a name that climbs out of it, an absolute path and an empty name
    // are all unavailable.
    for (const QString& name : {QStringLiteral("sh"), QStringLiteral("../TollmarkBackup"), QStringLiteral("/bin/sh"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(ExternalProgram(dir.path(), name).available());
    }
}

TEST(IdleLogoff, IsDueAfterItsIntervalAndNeverWhenOff)
{
    const QDateTime start(QDate(2026, 1, 5), QTime(9, 0));
    IdleLogoff idle;
    idle.activity(start);
    // With interval 0, logging off is never due, even three days later.
    EXPECT_FALSE(idle.due(start.addDays(3)));   // interval 0

    idle.setInterval(15);
    // The interval is in minutes and due counts from the last activity. At 14:59 it is not due; at
    // exactly 15:00 it is.
    EXPECT_FALSE(idle.due(start.addSecs(14 * 60 + 59)));
    EXPECT_TRUE(idle.due(start.addSecs(15 * 60)));
    // New activity at minute 10 restarts the count, so minute 15 is no longer due.
    idle.activity(start.addSecs(10 * 60));
    EXPECT_FALSE(idle.due(start.addSecs(15 * 60)));
}

} // namespace
