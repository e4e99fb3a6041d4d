/*
 * Drives LoginLogic against a SecurityTest database. Each test seeds users, rules, clock time or
 * other sessions, then calls attempt, changePassword or the security-question methods. It checks
 * the returned Outcome, the warning each step must show, the newest log entry and the session
 * state. The scripted message boxes take each expected text before the call that shows it. The
 * fixture clock moves between calls to reach expiry and lockout limits. Tests with a second
 * workstation start another session, so login checks and KVLOG entries are seen across both.
 */
#include "LoggedInUsers.h"
#include "LoginLogic.h"
#include "SecurityFixture.h"
#include "TcpQuery.h"

#include <gtest/gtest.h>

namespace {

using Outcome = LoginLogic::Outcome;

class LoginLogicTest : public SecurityTest
{
protected:
    // Every test starts with the default permission rows in place and ALICE at level 3 with
    // password Secret12.
    void SetUp() override
    {
        SecurityTest::SetUp();
        // When the base setup skipped the test, the seeding below is left out as well.
        if (IsSkipped())
            return;
        Permissions::ensureDefaults(db(), false);
        addUser({QStringLiteral("ALICE"), QStringLiteral("Secret12"), 3});
    }
    // Reads the KVSEC Inactive flag of the given code; a login refused for expiry sets it.
    bool inactive(const QString& code)
    {
        return TcpQuery::scalar(db(), QStringLiteral("SELECT [Inactive] FROM KVSEC WHERE [Code] = ?"), {code}).toBool();
    }
};

TEST_P(LoginLogicTest, NormalLoginIgnoresCaseAndLoadsTheUser)
{
    // A lost permission row would leave its item open to everyone: the login restores it.
    TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVPER WHERE [Item Number] = ?"), {16});
    // The leading space and the upper-cased password still succeed. Normal mode therefore ignores
    // that space and compares the password without regard to case.
    EXPECT_EQ(login(QStringLiteral(" alice"), QStringLiteral("SECRET12")), Outcome::Success);
    EXPECT_EQ(session().state(), SecuritySession::State::LoggedIn);
    EXPECT_EQ(session().userCode(), QStringLiteral("ALICE"));
    EXPECT_EQ(session().accessLevel(), 3);
    EXPECT_TRUE(session().allows(24));    // print walkout receipt: up to level 3
    EXPECT_FALSE(session().allows(16));   // delete transaction: up to level 2
    EXPECT_TRUE(session().allows(17));    // no row: allowed
    EXPECT_EQ(lastLogEntry(), (LogEntry{QStringLiteral("ALICE"), QStringLiteral("In"), true, QStringLiteral("Success")}));
    // A successful login also hands the user code to the database connection.
    EXPECT_EQ(db().userCode(), QStringLiteral("ALICE"));
}

TEST_P(LoginLogicTest, WrongNamesAndPasswordsAreRefusedShownAndLogged)
{
    struct Case {
        QString name;
        QString password;
        QString message;
        QString loggedUser;
        bool nameFound;
    };
    // An unknown name, a prefix of a real name and an overlong name all count as a wrong login
    // name. The overlong one is logged cut to ten characters, so ALICEALICEALICE becomes
    // ALICEALICE. A password missing its last character, or an empty one, is a wrong password, and
    // only in those cases is the name reported as found.
    const Case cases[] = {
        {QStringLiteral("BOB"), QStringLiteral("Secret12"), LoginLogic::InvalidLoginName, QStringLiteral("BOB"), false},
        {QStringLiteral("ALI"), QStringLiteral("Secret12"), LoginLogic::InvalidLoginName, QStringLiteral("ALI"), false},
        {QStringLiteral("ALICEALICEALICE"), QStringLiteral("Secret12"), LoginLogic::InvalidLoginName,
         QStringLiteral("ALICEALICE"), false},
        {QStringLiteral("alice"), QStringLiteral("Secret1"), LoginLogic::InvalidPassword, QStringLiteral("ALICE"), true},
        {QStringLiteral("alice"), QString(), LoginLogic::InvalidPassword, QStringLiteral("ALICE"), true},
    };
    for (const Case& c : cases) {
        boxes.expectWarning(c.message);
        LoginLogic logic(session());
        EXPECT_EQ(logic.attempt(c.name, c.password), Outcome::Refused) << c.name.toStdString();
        // loginNameFound tells a wrong name from a wrong password without reading the message.
        EXPECT_EQ(logic.loginNameFound(), c.nameFound) << c.name.toStdString();
        EXPECT_EQ(lastLogEntry(), (LogEntry{c.loggedUser, QStringLiteral("In"), false, c.message}));
        EXPECT_EQ(session().state(), SecuritySession::State::LoggedOut);
        EXPECT_FALSE(session().checkPermission(14, true)) << "nobody is logged in: nothing is allowed";
    }
}

TEST_P(LoginLogicTest, OverrideModeComparesNameAndPasswordExactly)
{
    session();
    struct Case {
        QString name;
        QString password;
        Outcome outcome;
        QString message;
    };
    // Override mode drops the case folding of normal logins. Lower-case alice fails as a name, an
    // upper-cased password fails as a password, and only the stored spelling of both succeeds.
    const Case cases[] = {
        {QStringLiteral("alice"), QStringLiteral("Secret12"), Outcome::Refused, LoginLogic::InvalidLoginName},
        {QStringLiteral("ALICE"), QStringLiteral("SECRET12"), Outcome::Refused, LoginLogic::InvalidPassword},
        {QStringLiteral("ALICE"), QStringLiteral("Secret12"), Outcome::Success, {}},
    };
    for (const Case& c : cases) {
        if (!c.message.isEmpty())
            boxes.expectWarning(c.message);
        LoginLogic logic(session(), LoginLogic::Mode::Override);
        EXPECT_EQ(logic.attempt(c.name, c.password), c.outcome) << c.name.toStdString() << " " << c.password.toStdString();
    }
    // Only the final, successful attempt is checked in the log, with the note Override instead of
    // Success.
    EXPECT_EQ(lastLogEntry(), (LogEntry{QStringLiteral("ALICE"), QStringLiteral("In"), true, QStringLiteral("Override")}));
}

TEST_P(LoginLogicTest, LoginWorksOnTheExpiryDayAndExpiresTheUserTheDayAfter)
{
    // Setting the expiry to today shows that the expiry day itself still allows a login.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVSEC SET [Expire Date] = ? WHERE [Code] = ?"),
                   {Value(clock.today()), QStringLiteral("ALICE")});
    EXPECT_EQ(login(QStringLiteral("alice"), QStringLiteral("secret12")), Outcome::Success);
    EXPECT_FALSE(inactive(QStringLiteral("ALICE")));

    // One day later the expiry refuses the login and marks the user inactive in KVSEC.
    clock.advanceDays(1);
    boxes.expectWarning(LoginLogic::LoginExpired);
    EXPECT_EQ(login(QStringLiteral("alice"), QStringLiteral("secret12")), Outcome::Refused);
    EXPECT_EQ(lastLogEntry(), (LogEntry{QStringLiteral("ALICE"), QStringLiteral("In"), false, LoginLogic::LoginExpired}));
    EXPECT_TRUE(inactive(QStringLiteral("ALICE")));

    // Inactive now: moving the expiry date does not bring the login back.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVSEC SET [Expire Date] = NULL WHERE [Code] = ?"), {QStringLiteral("ALICE")});
    boxes.expectWarning(LoginLogic::LoginExpired);
    EXPECT_EQ(login(QStringLiteral("alice"), QStringLiteral("secret12")), Outcome::Refused);
}

TEST_P(LoginLogicTest, ThreeFailuresWithinTenMinutesDisableTheLoginUntilElevenMinutesPass)
{
    // Three failed attempts within a ten-minute period disable the login.
    setRules({.maxAttempts = 3, .disablePeriod = 10});
    const auto fail = [&] {
        boxes.expectWarning(LoginLogic::InvalidPassword);
        EXPECT_EQ(login(QStringLiteral("alice"), QStringLiteral("wrong")), Outcome::Refused);
    };
    // Two failures are not enough; a success starts the count again.
    fail();
    fail();
    EXPECT_EQ(login(QStringLiteral("alice"), QStringLiteral("Secret12")), Outcome::Success);
    // After the success the count starts again. The next failures come at 0, 60 and 120 seconds
    // from here.
    fail();
    clock.advanceSeconds(60);
    fail();
    clock.advanceSeconds(60);
    fail();

    // The password is right, but the last three attempts failed within the period.
    clock.advanceSeconds(10 * 60);   // exactly ten minutes: not yet past
    // At 720 seconds the first of those three failures is twelve minutes old, yet the login is
    // refused. So the lock is not counted from the first failure; the last one, at 120 seconds, is
    // exactly ten minutes back.
    boxes.expectWarning(LoginLogic::AccountDisabled);
    EXPECT_EQ(login(QStringLiteral("alice"), QStringLiteral("Secret12")), Outcome::Refused);
    // The log keeps its own note, AccountDisabledNote, rather than the text shown to the user.
    EXPECT_EQ(lastLogEntry(), (LogEntry{QStringLiteral("ALICE"), QStringLiteral("In"), false, LoginLogic::AccountDisabledNote}));

    // That refusal was a failure too: the period runs from it.
    clock.advanceSeconds(11 * 60);
    // Eleven minutes after the refusal at 720 seconds, the lock has run out.
    EXPECT_EQ(login(QStringLiteral("alice"), QStringLiteral("Secret12")), Outcome::Success);
}

TEST_P(LoginLogicTest, LockoutMinutesCountAcrossMidnight)
{
    setRules({.maxAttempts = 3, .disablePeriod = 10});
    // Three failures five minutes before midnight; the next two checks fall on the following day.
    clock.setNow(QDateTime(QDate(2026, 12, 12), QTime(23, 55)));
    for (int i = 0; i < 3; ++i) {
        boxes.expectWarning(LoginLogic::InvalidPassword);
        EXPECT_EQ(login(QStringLiteral("alice"), QStringLiteral("wrong")), Outcome::Refused);
    }
    clock.setNow(QDateTime(QDate(2026, 12, 13), QTime(0, 4)));   // nine minutes later
    boxes.expectWarning(LoginLogic::AccountDisabled);
    // Comparing times of day alone would put 00:04 before 23:55. The refusal shows the gap is
    // counted as nine minutes, within the period.
    EXPECT_EQ(login(QStringLiteral("alice"), QStringLiteral("Secret12")), Outcome::Refused);
    clock.setNow(QDateTime(QDate(2026, 12, 13), QTime(0, 15)));  // eleven minutes after that refusal
    EXPECT_EQ(login(QStringLiteral("alice"), QStringLiteral("Secret12")), Outcome::Success);
}

TEST_P(LoginLogicTest, PasswordBelowTheRulesMustBeChangedBeforeLoggingIn)
{
    // A minimum of ten characters puts the stored eight-character Secret12 below the rules.
    setRules({.minCharacters = 10});
    boxes.expectWarning(PasswordPolicy::minimumMessage(10));
    LoginLogic logic(session());
    // The right password with a failed rule gives ChangePassword. Nobody is logged in, and the log
    // gets the policy note rather than the warning text.
    EXPECT_EQ(logic.attempt(QStringLiteral("alice"), QStringLiteral("Secret12")), Outcome::ChangePassword);
    EXPECT_EQ(lastLogEntry(), (LogEntry{QStringLiteral("ALICE"), QStringLiteral("In"), false, LoginLogic::PolicyNote}));
    EXPECT_EQ(session().state(), SecuritySession::State::LoggedOut);

    // Each failing change breaks one condition: a wrong old password, a new password below the
    // minimum, then a confirmation that differs.
    boxes.expectWarning(LoginLogic::InvalidPassword);
    EXPECT_FALSE(logic.changePassword(QStringLiteral("alice"), QStringLiteral("nope"), QStringLiteral("LongerSecret1"),
                                      QStringLiteral("LongerSecret1")));
    boxes.expectWarning(PasswordPolicy::minimumMessage(10));
    EXPECT_FALSE(logic.changePassword(QStringLiteral("alice"), QStringLiteral("Secret12"), QStringLiteral("Short1"),
                                      QStringLiteral("Short1")));
    boxes.expectWarning(LoginLogic::ConfirmationMismatch);
    EXPECT_FALSE(logic.changePassword(QStringLiteral("alice"), QStringLiteral("Secret12"), QStringLiteral("LongerSecret1"),
                                      QStringLiteral("LongerSecret2")));
    boxes.expectInform(LoginLogic::PasswordChanged);
    EXPECT_TRUE(logic.changePassword(QStringLiteral("alice"), QStringLiteral("Secret12"), QStringLiteral("LongerSecret1"),
                                     QStringLiteral("LongerSecret1")));

    // One active history entry, dated today; the old password is history now.
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVPSW WHERE [User] = ? AND [Active] = ?"),
                               {QStringLiteral("ALICE"), Value(true)}).toInt(), 1);
    // The query needs no user filter, because ALICE is the only user this test adds.
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT [Date Used] FROM KVPSW WHERE [Active] = ?"), {Value(true)})
                  .toDate(), clock.today());
    boxes.expectWarning(LoginLogic::InvalidPassword);
    // After the change the old password is refused and the new one passes in lower case.
    EXPECT_EQ(logic.attempt(QStringLiteral("alice"), QStringLiteral("Secret12")), Outcome::Refused);
    EXPECT_EQ(logic.attempt(QStringLiteral("alice"), QStringLiteral("longersecret1")), Outcome::Success);
}

TEST_P(LoginLogicTest, ExpiredPasswordSendsTheUserToChangeIt)
{
    // With a thirty-day renewal interval, the password set at setup is valid through day 30 and
    // expired on day 31.
    setRules({.renewalInterval = 30});
    clock.advanceDays(30);
    EXPECT_EQ(login(QStringLiteral("alice"), QStringLiteral("Secret12")), Outcome::Success);
    clock.advanceDays(1);
    boxes.expectWarning(PasswordPolicy::ExpiredMessage);
    EXPECT_EQ(login(QStringLiteral("alice"), QStringLiteral("Secret12")), Outcome::ChangePassword);

    // The same password again is no renewal.
    LoginLogic logic(session());
    boxes.expectWarning(PasswordPolicy::ExpiredMessage);
    // secret12 counts as the same password as Secret12. The change is refused with the expired
    // message instead of being taken as a renewal.
    EXPECT_FALSE(logic.changePassword(QStringLiteral("alice"), QStringLiteral("Secret12"), QStringLiteral("secret12"),
                                      QStringLiteral("secret12")));
}

TEST_P(LoginLogicTest, UserLoggedInOnAnotherWorkstationIsAskedToTryAgain)
{
    // A second connection logs ALICE in at workstation WS-B and keeps that session open.
    auto other = openAnother();
    ScriptedMessageBoxes otherBoxes;
    auto elsewhere = makeSession(QStringLiteral("WS-B"), other.get(), &otherBoxes);
    elsewhere->start();
    ASSERT_EQ(LoginLogic(*elsewhere).attempt(QStringLiteral("ALICE"), QStringLiteral("Secret12")), Outcome::Success);

    // Yes tries again (still there), No gives up.
    boxes.expectAsk(LoginLogic::AlreadyLoggedIn, MessageBoxes::Yes);
    boxes.expectAsk(LoginLogic::AlreadyLoggedIn, MessageBoxes::No);
    EXPECT_EQ(login(QStringLiteral("alice"), QStringLiteral("Secret12")), Outcome::Refused);
    // The refusal is logged with AlreadyLoggedInNote instead of the question text.
    EXPECT_EQ(lastLogEntry(), (LogEntry{QStringLiteral("ALICE"), QStringLiteral("In"), false, LoginLogic::AlreadyLoggedInNote}));

    // Another program run on the same workstation is no obstacle.
    ScriptedMessageBoxes sameBoxes;
    // ws-b differs from WS-B only in case and is taken as the same machine. ALICE's WS-B entry
    // therefore does not block this session.
    auto sameMachine = makeSession(QStringLiteral("ws-b"), nullptr, &sameBoxes);
    sameMachine->start();
    EXPECT_EQ(LoginLogic(*sameMachine).attempt(QStringLiteral("alice"), QStringLiteral("Secret12")), Outcome::Success);
    sameMachine->logout();

    // Logged out there: in here.
    elsewhere->logout();
    EXPECT_EQ(login(QStringLiteral("alice"), QStringLiteral("Secret12")), Outcome::Success);
    // The WS-B session never had to show a message during any of this.
    EXPECT_EQ(otherBoxes.shown().size(), 0);
}

TEST_P(LoginLogicTest, EntriesOfEndedOrSilentSessionsAreStale)
{
    // Counts every KVLOG row, whichever user or workstation it belongs to.
    const auto count = [&] { return TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVLOG")).toInt(); };
    {
        auto other = openAnother();
        ScriptedMessageBoxes otherBoxes;
        auto crashed = makeSession(QStringLiteral("WS-B"), other.get(), &otherBoxes);
        crashed->start();
        ASSERT_EQ(LoginLogic(*crashed).attempt(QStringLiteral("ALICE"), QStringLiteral("Secret12")), Outcome::Success);
        // Gone without logging out: its entry stays, its lock does not.
    }
    // The session ended without a logout, so its KVLOG row is still there.
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(login(QStringLiteral("alice"), QStringLiteral("Secret12")), Outcome::Success);
    // The stale WS-B row has been replaced; the only row left names this fixture's workstation,
    // WS-A.
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT [Workstation] FROM KVLOG")).toString(), QStringLiteral("WS-A"));
    session().logout();
    // Logging out removes this session's row, leaving the table empty.
    EXPECT_EQ(count(), 0);

    // An entry not refreshed for too long is stale even while its session still holds the lock.
    auto other = openAnother();
    ScriptedMessageBoxes otherBoxes;
    auto asleep = makeSession(QStringLiteral("WS-C"), other.get(), &otherBoxes);
    asleep->start();
    ASSERT_EQ(LoginLogic(*asleep).attempt(QStringLiteral("ALICE"), QStringLiteral("Secret12")), Outcome::Success);
    // Every KVLOG row is backdated by one minute more than DefaultStaleMinutes, on the server
    // clock, which makes the WS-C entry stale.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVLOG SET [Modified] = ?"),
                   {Value(db().serverTime().addSecs(-60 * (LoggedInUsers::DefaultStaleMinutes + 1)))});
    EXPECT_EQ(login(QStringLiteral("alice"), QStringLiteral("Secret12")), Outcome::Success);
    // This login's row takes the place of the stale WS-C row, so the count stays at one.
    EXPECT_EQ(count(), 1);

    // The sleeper wakes up and writes its entry again.
    asleep->refresh();
    EXPECT_EQ(count(), 2);
}

TEST_P(LoginLogicTest, ForgottenPasswordIsResetAfterTheRightAnswer)
{
    // BOB is added with a question and answer; ALICE has none.
    addUser({QStringLiteral("BOB"), QStringLiteral("Bob12345"), 4, {}, false, QStringLiteral("First pet?"), QStringLiteral("Rex")});
    LoginLogic logic(session());

    // An unknown user gets NoSuchUser; a user without a question gets NoQuestion.
    boxes.expectWarning(LoginLogic::NoSuchUser);
    EXPECT_FALSE(logic.securityQuestion(QStringLiteral("CAROL")));
    boxes.expectWarning(LoginLogic::NoQuestion);
    EXPECT_FALSE(logic.securityQuestion(QStringLiteral("alice")));
    EXPECT_EQ(logic.securityQuestion(QStringLiteral("bob")), QStringLiteral("First pet?"));

    boxes.expectWarning(LoginLogic::WrongAnswer);
    EXPECT_FALSE(logic.checkAnswer(QStringLiteral("bob"), QStringLiteral("Max")));
    // A wrong answer is logged as a failed In entry under the upper-cased name.
    EXPECT_EQ(lastLogEntry(), (LogEntry{QStringLiteral("BOB"), QStringLiteral("In"), false, LoginLogic::WrongAnswerNote}));

    boxes.expectInform(LoginLogic::PasswordChanged);
    // The stored answer Rex matches the padded, lower-case rex. Answers are therefore trimmed and
    // compared without regard to case before the new password is stored.
    EXPECT_TRUE(logic.resetPassword(QStringLiteral("bob"), QStringLiteral(" rex "), QStringLiteral("NewBob99"),
                                    QStringLiteral("NewBob99")));
    // BOB logs in with the new password typed in lower case.
    EXPECT_EQ(logic.attempt(QStringLiteral("bob"), QStringLiteral("newbob99")), Outcome::Success);
}

TEST_P(LoginLogicTest, NoSecretIsStoredOrLoggedInTheClear)
{
    boxes.expectWarning(LoginLogic::InvalidPassword);
    // A failed guess runs first, so its text could reach the log before the checks below.
    EXPECT_EQ(login(QStringLiteral("alice"), QStringLiteral("Guess123")), Outcome::Refused);
    TcpQuery q(db());
    // Both columns of both tables are read together. ALICE's KVSEC row and her single KVPSW
    // history entry give the two rows counted below.
    q.setSql(QStringLiteral("SELECT [Password], [Password Upper] FROM KVSEC UNION ALL "
                            "SELECT [Password], [Password Upper] FROM KVPSW"));
    q.open();
    int rows = 0;
    for (; !q.eof(); q.next(), ++rows) {
        for (int i = 0; i < 2; ++i) {
            // Every stored value, exact or upper-cased, is an argon2id hash string.
            EXPECT_TRUE(q.value(i).toString().startsWith(QStringLiteral("$argon2id$")));
            // The case-insensitive search for ecret12 catches both Secret12 and its upper-cased
            // form.
            EXPECT_FALSE(q.value(i).toString().contains(QStringLiteral("ecret12"), Qt::CaseInsensitive));
        }
    }
    EXPECT_EQ(rows, 2);
    // Neither the note nor the user of any log entry may carry the guessed password.
    for (const LogEntry& e : logEntries())
        EXPECT_FALSE(e.note.contains(QStringLiteral("Guess")) || e.user.contains(QStringLiteral("Guess")));
}

TEST_P(LoginLogicTest, LoginWorksWithTheProgramsOwnHashingLimits)
{
    const PasswordHasher hasher;   // libsodium's interactive limits
    addUser({QStringLiteral("TIMED"), QStringLiteral("Timed123"), 2});
    // Hashes made with these limits replace TIMED's password, so the login below must verify a
    // hash of the program's own cost.
    PasswordPolicy::storePassword(db(), clock, QStringLiteral("TIMED"), hasher.hashes(QStringLiteral("Timed123")));
    SecurityConfig config;
    config.workstation = QStringLiteral("WS-T");
    // A separate session on workstation WS-T shares the fixture's database, clock, boxes and
    // secrets.
    SecuritySession timed(db(), clock, boxes, testSecrets(), config);
    // The session must be asking for a login before attempt is tried.
    ASSERT_EQ(timed.start(), SecuritySession::StartResult::LoginRequired);

    EXPECT_EQ(LoginLogic(timed).attempt(QStringLiteral("timed"), QStringLiteral("timed123")), Outcome::Success);
}

TM_ENGINE_TEST_SUITE(LoginLogicTest);

} // namespace
