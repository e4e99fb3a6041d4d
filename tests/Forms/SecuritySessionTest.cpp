/*
 * Tests SecuritySession on each engine. Most tests add users, log a level-4 clerk in through the
 * fixture, and attach a ScriptedLoginPrompt. They then call checkPermission with the warning asked
 * for on an item the clerk lacks, after scripting the warning box's answer. Override runs the
 * queued override logins and Ok refuses. After each step the KVLIO log and the KVLOG logged-in
 * table are checked for what was written, along with the session's user, level and mode.
 */
#include "SecurityFixture.h"
#include "TcpQuery.h"

#include <gtest/gtest.h>

namespace {

using Outcome = LoginLogic::Outcome;
constexpr int DeleteTransaction = 16;   // levels 1 and 2
constexpr int DeletePractice = 217;     // level 1 only

class SecuritySessionTest : public SecurityTest
{
protected:
    void SetUp() override
    {
        SecurityTest::SetUp();
        if (IsSkipped())
            return;
        // Writes the default permissions, so level-based checks have data to go by.
        Permissions::ensureDefaults(db(), false);
    }
    void expectWarning(int answer)
    {
        // Scripts the next warning box with the index of the button it is answered with.
        boxes.expectChoose(SecuritySession::WarningText, answer, SecuritySession::WarningTitle);
    }
    // These are the warning box's button indices: Override leads checkPermission to run the login
    // prompt, and Ok refuses without it.
    static constexpr int Override = 0;
    static constexpr int Ok = 1;
};

TEST_P(SecuritySessionTest, WithoutUsersSecurityIsOffAndEverythingIsAllowed)
{
    // With no users the session starts with security off and at level 0.
    EXPECT_EQ(session().state(), SecuritySession::State::SecurityOff);
    EXPECT_EQ(session().accessLevel(), 0);
    // Every item tried here is allowed, including ones the later tests show level 4 lacks.
    for (int item : {0, 11, DeleteTransaction, DeletePractice, 325})
        EXPECT_TRUE(session().checkPermission(item, true)) << item;
    // Nothing is logged, since nobody logged in.
    EXPECT_TRUE(logEntries().isEmpty());
}

TEST_P(SecuritySessionTest, UsersTableThatCannotBeReadIsReported)
{
    // KVSEC is dropped after the fixture created it, so the new session cannot read its users.
    db().dropTable(QStringLiteral("KVSEC"));
    auto s = makeSession(QStringLiteral("WS-A"));
    // The error box is scripted before start(), because start() is what shows it.
    boxes.expectError(SecuritySession::TableErrorText);
    EXPECT_EQ(s->start(), SecuritySession::StartResult::Failed);
    // A failed start refuses even item 0, which security off allowed.
    EXPECT_FALSE(s->checkPermission(0, true));
}

TEST_P(SecuritySessionTest, RefusalShowsTheWarningAndOkRefuses)
{
    addUser({QStringLiteral("CLERK"), QStringLiteral("clerk1"), 4});
    ScriptedLoginPrompt prompt;
    session().setLoginPrompt(&prompt);
    // "clerk" logs in as "CLERK", so the normal login ignores the case of the name.
    ASSERT_EQ(login(QStringLiteral("clerk"), QStringLiteral("clerk1")), Outcome::Success);

    // No box is scripted here, so any box shown would fail the fixture's verify.
    EXPECT_FALSE(session().checkPermission(DeleteTransaction, false));   // no warning asked for
    expectWarning(Ok);
    EXPECT_FALSE(session().checkPermission(DeleteTransaction, true));
    // Answering Ok never runs the login prompt.
    EXPECT_EQ(prompt.runs, 0);
    // Item 14 is allowed at level 4, with no box.
    EXPECT_TRUE(session().checkPermission(14, true));
}

TEST_P(SecuritySessionTest, OverrideRunsAsTheSupervisorUntilLeftThenReturnsToTheClerk)
{
    addUser({QStringLiteral("CLERK"), QStringLiteral("clerk1"), 4});
    addUser({QStringLiteral("Boss"), QStringLiteral("Boss99"), 1});
    ScriptedLoginPrompt prompt;
    session().setLoginPrompt(&prompt);
    ASSERT_EQ(login(QStringLiteral("clerk"), QStringLiteral("clerk1")), Outcome::Success);

    // The override login compares exactly: the lower-case name fails, the exact one succeeds.
    expectWarning(Override);
    // The first try's wrong-case name shows this warning; the second try then succeeds and stops
    // the queue.
    boxes.expectWarning(LoginLogic::InvalidLoginName);
    prompt.tries = {{QStringLiteral("boss"), QStringLiteral("Boss99")}, {QStringLiteral("Boss"), QStringLiteral("Boss99")}};
    EXPECT_TRUE(session().checkPermission(DeletePractice, true));
    EXPECT_TRUE(session().overrideMode());
    EXPECT_EQ(session().userCode(), QStringLiteral("Boss"));
    EXPECT_EQ(session().accessLevel(), 1);
    EXPECT_EQ(session().modePanelText(), QStringLiteral("In override mode (Boss).  Click here to exit or press Ctrl+Q."));
    // An override login is logged as "In", with the note "Override".
    EXPECT_EQ(lastLogEntry(), (LogEntry{QStringLiteral("Boss"), QStringLiteral("In"), true, QStringLiteral("Override")}));
    // The override does not take the clerk's place in the logged-in users table.
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT [User] FROM KVLOG")).toString(), QStringLiteral("CLERK"));

    // Leaving (the panel, Ctrl+Q, "Undo Override") brings the clerk back without asking.
    EXPECT_TRUE(session().leaveOverride());
    EXPECT_FALSE(session().overrideMode());
    EXPECT_EQ(session().modePanelText(), QString());
    EXPECT_EQ(session().userCode(), QStringLiteral("CLERK"));
    EXPECT_EQ(session().accessLevel(), 4);
    // allows() checks without any box; the clerk's level 4 is back in force.
    EXPECT_FALSE(session().allows(DeletePractice));
    // Returning to the clerk writes a fresh successful "In" entry for CLERK.
    EXPECT_EQ(lastLogEntry(), (LogEntry{QStringLiteral("CLERK"), QStringLiteral("In"), true, QStringLiteral("Success")}));
}

TEST_P(SecuritySessionTest, OkInOverrideModeRefusesAndLeavesIt)
{
    addUser({QStringLiteral("CLERK"), QStringLiteral("clerk1"), 4});
    addUser({QStringLiteral("LEAD"), QStringLiteral("lead22"), 2});
    ScriptedLoginPrompt prompt;
    session().setLoginPrompt(&prompt);
    ASSERT_EQ(login(QStringLiteral("clerk"), QStringLiteral("clerk1")), Outcome::Success);

    expectWarning(Override);
    prompt.tries = {{QStringLiteral("LEAD"), QStringLiteral("lead22")}};
    EXPECT_TRUE(session().checkPermission(DeleteTransaction, true));
    // LEAD at level 2 is enough for DeleteTransaction, so this check succeeded under the override.
    ASSERT_EQ(session().overrideUser(), QStringLiteral("LEAD"));

    // Not even the lead may delete a practice: OK refuses and the clerk is back.
    expectWarning(Ok);
    EXPECT_FALSE(session().checkPermission(DeletePractice, true));
    // Ok during override mode also ends the override.
    EXPECT_FALSE(session().overrideMode());
    EXPECT_EQ(session().userCode(), QStringLiteral("CLERK"));

    // Cancelling the override login refuses and changes nothing.
    expectWarning(Override);
    // The previous run emptied prompt.tries, so this run tries nothing and counts as Cancel.
    EXPECT_FALSE(session().checkPermission(DeleteTransaction, true));
    // Two runs: the LEAD override and the cancelled one. The Ok answers never ran the prompt.
    EXPECT_EQ(prompt.runs, 2);
    EXPECT_EQ(session().userCode(), QStringLiteral("CLERK"));
}

TEST_P(SecuritySessionTest, FirstUserWhoExpiredMeanwhileDoesNotComeBack)
{
    addUser({QStringLiteral("CLERK"), QStringLiteral("clerk1"), 4});
    addUser({QStringLiteral("BOSS"), QStringLiteral("boss99"), 1});
    ScriptedLoginPrompt prompt;
    session().setLoginPrompt(&prompt);
    ASSERT_EQ(login(QStringLiteral("clerk"), QStringLiteral("clerk1")), Outcome::Success);
    expectWarning(Override);
    prompt.tries = {{QStringLiteral("BOSS"), QStringLiteral("boss99")}};
    ASSERT_TRUE(session().checkPermission(DeletePractice, true));

    // The clerk is made inactive directly in KVSEC while the override is on.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVSEC SET [Inactive] = ? WHERE [Code] = ?"), {Value(true), QStringLiteral("CLERK")});
    // The clerk cannot come back, so leaving fails and the session ends up logged out.
    EXPECT_FALSE(session().leaveOverride());
    EXPECT_EQ(session().state(), SecuritySession::State::LoggedOut);
    // Logged out, even item 14 is refused, though the clerk had it.
    EXPECT_FALSE(session().checkPermission(14, true));
}

TEST_P(SecuritySessionTest, LogoutLogsOutTheFirstUserAndFreesTheEntry)
{
    addUser({QStringLiteral("CLERK"), QStringLiteral("clerk1"), 4});
    addUser({QStringLiteral("BOSS"), QStringLiteral("boss99"), 1});
    ScriptedLoginPrompt prompt;
    session().setLoginPrompt(&prompt);
    ASSERT_EQ(login(QStringLiteral("clerk"), QStringLiteral("clerk1")), Outcome::Success);
    expectWarning(Override);
    prompt.tries = {{QStringLiteral("BOSS"), QStringLiteral("boss99")}};
    ASSERT_TRUE(session().checkPermission(DeletePractice, true));

    // Logging out during an override logs out CLERK, the user who logged in first, not BOSS.
    session().logout();
    EXPECT_EQ(lastLogEntry(), (LogEntry{QStringLiteral("CLERK"), QStringLiteral("Out"), true, QStringLiteral("Logout")}));
    // The KVLOG entry is freed, so the table is empty.
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVLOG")).toInt(), 0);
    EXPECT_EQ(session().state(), SecuritySession::State::LoggedOut);
}

TEST_P(SecuritySessionTest, LoggingInAsAnotherUserLogsTheFirstUserOut)
{
    addUser({QStringLiteral("CLERK"), QStringLiteral("clerk1"), 4});
    addUser({QStringLiteral("BOSS"), QStringLiteral("boss99"), 1});
    ScriptedLoginPrompt prompt;
    session().setLoginPrompt(&prompt);
    ASSERT_EQ(login(QStringLiteral("clerk"), QStringLiteral("clerk1")), Outcome::Success);
    expectWarning(Override);
    prompt.tries = {{QStringLiteral("BOSS"), QStringLiteral("boss99")}};
    ASSERT_TRUE(session().checkPermission(DeletePractice, true));

    // A normal login during an override ends the override and replaces the first user.
    ASSERT_EQ(login(QStringLiteral("boss"), QStringLiteral("boss99")), Outcome::Success);
    EXPECT_FALSE(session().overrideMode());
    const QList<LogEntry> log = logEntries();
    ASSERT_GE(log.size(), 2);
    // The clerk's logout is written just before BOSS's login.
    EXPECT_EQ(log[log.size() - 2], (LogEntry{QStringLiteral("CLERK"), QStringLiteral("Out"), true, QStringLiteral("Logout")}));
    EXPECT_EQ(log.last(), (LogEntry{QStringLiteral("BOSS"), QStringLiteral("In"), true, QStringLiteral("Success")}));
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT [User] FROM KVLOG")).toString(), QStringLiteral("BOSS"));
}

// Instantiates the parameterized suite, so each TEST_P runs per engine.
TM_ENGINE_TEST_SUITE(SecuritySessionTest);

} // namespace
