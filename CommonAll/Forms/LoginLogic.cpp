/*
 * Runs the login window's checks against the security tables through the session's connection,
 * clock and message boxes. attempt goes through name, password, expiry, password rules, account
 * state, lockout and other-workstation checks in that order, and stops at the first that fails.
 * Failures are logged to KVLIO as unsuccessful "In" entries. changePassword and resetPassword
 * share findUser, passwordMatches and setNewPassword; resetPassword first needs checkAnswer and
 * the lockout check. Mode decides whether names and passwords are matched exactly or after ASCII
 * upper-casing.
 */
#include "LoginLogic.h"

#include "Clock.h"
#include "Connection.h"
#include "DataError.h"
#include "LoginLog.h"
#include "MessageBoxes.h"
#include "PasswordPolicy.h"
#include "Permissions.h"
#include "SecuritySession.h"
#include "SecurityUser.h"
#include "TcpQuery.h"
#include "TcpTable.h"

using namespace Qt::StringLiterals;

const QString LoginLogic::InvalidLoginName = u"Invalid login name"_s;
const QString LoginLogic::InvalidPassword = u"Invalid password"_s;
const QString LoginLogic::LoginExpired = u"This security login has expired."_s;
const QString LoginLogic::PolicyNote = u"Did not meet Login/Logout requirements, try again"_s;
const QString LoginLogic::AccountInactive = u"This account is no longer active."_s;
const QString LoginLogic::AccountInactiveNote = u"Security account is expired/inactive."_s;
const QString LoginLogic::AccountDisabled = u"This login account has been disabled."_s;
const QString LoginLogic::AccountDisabledNote = u"Too many failed attempts"_s;
const QString LoginLogic::AlreadyLoggedIn = u"This user is already logged-in on another machine. Try again?"_s;
const QString LoginLogic::AlreadyLoggedInNote = u"Already logged in, try again"_s;
const QString LoginLogic::SuccessNote = u"Success"_s;
const QString LoginLogic::ConfirmationMismatch = u"The confirmation password is not the same as the password."_s;
const QString LoginLogic::PasswordChanged = u"Your password was successfully changed."_s;
const QString LoginLogic::NoSuchUser = u"This user doesn't exist"_s;
const QString LoginLogic::NoQuestion = u"There is not a security question set up for this user"_s;
const QString LoginLogic::WrongAnswer = u"Your answer is incorrect.  Please try again."_s;
const QString LoginLogic::WrongAnswerNote = u"Security Question not answered correctly."_s;

LoginLogic::LoginLogic(SecuritySession& session, Mode mode)
    : m_session(session), m_mode(mode)
{
}

std::optional<SecurityUser> LoginLogic::findUser(const QString& loginName)
{
    const QString entered = loginName.trimmed();
    std::optional<SecurityUser> user = SecurityUser::findUpper(m_session.connection(), entered);
    if (!user)
        return std::nullopt;
    // The candidate from findUpper is compared again: exactly in Override mode, after ASCII
    // upper-casing otherwise. So in Override mode an entry "admin" does not match the code
    // "ADMIN".
    const bool same = m_mode == Mode::Override ? user->code == entered
                                               : upperAscii(user->code) == upperAscii(entered);
    if (!same)
        return std::nullopt;
    return user;
}

bool LoginLogic::passwordMatches(const SecurityUser& user, const QString& password) const
{
    // Override checks the exact password against the exact hash. Normal checks the upper-cased
    // entry against the upper-cased hash, so "secret" and "SECRET" both pass.
    if (m_mode == Mode::Override)
        return PasswordHasher::verify(user.passwordHash, password);
    return PasswordHasher::verify(user.passwordUpperHash, upperAscii(password));
}

void LoginLogic::log(const QString& user, const QString& note)
{
    // Every entry written here is marked unsuccessful; this class never logs a successful login.
    LoginLog::write(m_session.connection(), m_session.clock(), user, LoginLog::In, note, false);
}

void LoginLogic::refuse(const QString& user, const QString& message, const QString& note)
{
    m_session.boxes().warning(message);
    log(user, note);
}

LoginLogic::Outcome LoginLogic::attempt(const QString& loginName, const QString& password)
{
    Connection& c = m_session.connection();
    // The loop repeats only when the user, told they are logged in elsewhere, chooses Yes. Every
    // other path returns.
    for (;;) {
        // 1. The user and the password.
        m_nameFound = false;
        const std::optional<SecurityUser> user = findUser(loginName);
        if (!user) {
            refuse(loginName, InvalidLoginName, InvalidLoginName);
            return Outcome::Refused;
        }
        m_nameFound = true;
        if (!passwordMatches(*user, password)) {
            refuse(user->code, InvalidPassword, InvalidPassword);
            return Outcome::Refused;
        }

        // 2. Expiry: the login on the expiry day itself still works.
        const QDate today = m_session.clock().today();
        if (user->expiredOn(today)) {
            refuse(user->code, LoginExpired, LoginExpired);
            // An expired account is marked inactive as it is refused. An account already inactive
            // is not written again.
            if (!user->inactive)
                TcpQuery::exec(c, u"UPDATE KVSEC SET [Inactive] = ?, [Date Modified] = ? WHERE [Code] = ?"_s,
                               {Value(true), Value(c.now()), user->code});
            return Outcome::Refused;
        }

        // 3. The password must still meet the rules; else it has to be changed first.
        PasswordPolicy policy(c, m_session.clock(), m_session.boxes());
        const PasswordVerdict verdict = policy.validate(user->code, password, user->passwordUpperHash);
        if (!verdict.good) {
            // This is not a refusal: the entry is logged as a failed login and the caller opens
            // the change-password panel. The policy's own note is used when it gives one.
            log(user->code, verdict.logNote.isEmpty() ? PolicyNote : verdict.logNote);
            return Outcome::ChangePassword;
        }

        // 4. Still an active account.
        const std::optional<SecurityUser> current = SecurityUser::findUpper(c, user->code);
        if (!current || current->expiredOn(today)) {
            refuse(user->code, AccountInactive, AccountInactiveNote);
            return Outcome::Refused;
        }

        // 5. Too many failed attempts lately.
        if (!lockoutAllows(current->code, policy.rules())) {
            refuse(current->code, AccountDisabled, AccountDisabledNote);
            return Outcome::Refused;
        }

        // 6. Logged in on another workstation. An override only borrows the user's rights for a
        // moment at this workstation, so it is not held against the user's own session elsewhere.
        if (m_mode == Mode::Normal && m_session.loggedInUsers().loggedInElsewhere(current->code)) {
            // Yes repeats every check from the start, for example after the other session has
            // logged out. No logs the refusal.
            if (m_session.boxes().ask(AlreadyLoggedIn, {}, MessageBoxes::Buttons(MessageBoxes::Yes) | MessageBoxes::No,
                                      MessageBoxes::Yes)
                == MessageBoxes::Yes)
                continue;
            log(current->code, AlreadyLoggedInNote);
            return Outcome::Refused;
        }

        // 7. In. A permission table short of rows gets its defaults back first; when another
        // workstation is doing the same at this moment, its rows serve as well.
        if (Permissions::rowCount(c) < PermissionSlots) {
            try {
                // A DataError is swallowed, so the login goes on with whatever permission rows the
                // table already holds.
                Permissions::ensureDefaults(c, false);
            } catch (const DataError&) {
            }
        }
        // The freshly read record is handed to the session, together with whether this was an
        // override.
        m_session.loggedIn(*current, m_mode == Mode::Override);
        return Outcome::Success;
    }
}

bool LoginLogic::lockoutAllows(const QString& code, const PasswordRules& rules)
{
    // Zero or a negative Max Attempts or Disable Period turns the lockout off.
    if (rules.maxAttempts <= 0 || rules.disablePeriod <= 0)
        return true;
    TcpTable t(m_session.connection());
    t.setTableName(u"KVLIO"_s);
    t.setIndexName(u"USER"_s);
    t.setExactMatch(true);
    t.open();
    t.setRange({code}, {code});
    // Newest first: a success among the last Max Attempts entries, or a newest failure older than
    // the disable period, lets the login go on.
    int failures = 0;
    // Walks back from the newest entry in the user's range. It stops after Max Attempts failures
    // or when it runs out of entries.
    for (t.last(); t.hasRecord() && !t.bof() && failures < rules.maxAttempts; t.prior()) {
        if (t[u"Successful"_s].asBoolean())
            return true;
        // Only the newest failure's age is tested. Older failures count toward the limit whatever
        // their age.
        if (failures == 0) {
            const QDateTime now = m_session.clock().now();
            // Minutes since the newest failure, e.g. an entry on day D at 23:50 with now at D+1
            // 00:10 gives (600 - 85800) / 60 = -1420 whole minutes. Adding 1 day times 1440 then
            // gives 20.
            const qint64 seconds = QTime(0, 0).secsTo(now.time()) - QTime(0, 0).secsTo(t[u"Time"_s].asTime());
            const qint64 minutes = t[u"Date"_s].asDate().daysTo(now.date()) * 1440 + seconds / 60;
            if (minutes > rules.disablePeriod)
                return true;
        }
        ++failures;
    }
    // A history shorter than Max Attempts holds fewer failures than that: no lockout.
    return failures < rules.maxAttempts;
}

bool LoginLogic::setNewPassword(const QString& code, PasswordPolicy& policy, const QString& newPassword,
                                const QString& confirmation)
{
    // Rules are checked first, then reuse against the history, and only then the confirmation, so
    // a mismatch is reported only for an otherwise acceptable password.
    const PasswordVerdict verdict = policy.validate(code, newPassword);
    if (!verdict.good) {
        if (!verdict.logNote.isEmpty())
            log(code, verdict.logNote);
        return false;
    }
    if (!policy.checkReuse(code, newPassword))
        return false;
    if (newPassword != confirmation) {
        m_session.boxes().warning(ConfirmationMismatch);
        return false;
    }
    // The new password's hashes come from the session's hasher and are stored together with the
    // clock's date.
    PasswordPolicy::storePassword(m_session.connection(), m_session.clock(), code,
                                  m_session.hasher().hashes(newPassword));
    m_session.boxes().inform(PasswordChanged);
    return true;
}

bool LoginLogic::changePassword(const QString& loginName, const QString& oldPassword, const QString& newPassword,
                                const QString& confirmation)
{
    // The old password must match under the same mode rules as a login. The expiry, lockout and
    // other-workstation checks of attempt are not applied here.
    const std::optional<SecurityUser> user = findUser(loginName);
    if (!user) {
        refuse(loginName, InvalidLoginName, InvalidLoginName);
        return false;
    }
    if (!passwordMatches(*user, oldPassword)) {
        refuse(user->code, InvalidPassword, InvalidPassword);
        return false;
    }
    PasswordPolicy policy(m_session.connection(), m_session.clock(), m_session.boxes());
    return setNewPassword(user->code, policy, newPassword, confirmation);
}

std::optional<SecurityUser> LoginLogic::userWithQuestion(const QString& loginName)
{
    std::optional<SecurityUser> user = findUser(loginName);
    if (!user) {
        m_session.boxes().warning(NoSuchUser);
        return std::nullopt;
    }
    // The reset path needs both a question and a stored answer hash; a blank question counts as
    // none.
    if (user->question.trimmed().isEmpty() || user->answerHash.isEmpty()) {
        m_session.boxes().warning(NoQuestion);
        return std::nullopt;
    }
    return user;
}

std::optional<QString> LoginLogic::securityQuestion(const QString& loginName)
{
    const std::optional<SecurityUser> user = userWithQuestion(loginName);
    if (!user)
        return std::nullopt;
    return user->question;
}

bool LoginLogic::checkAnswer(const QString& loginName, const QString& answer)
{
    const std::optional<SecurityUser> user = userWithQuestion(loginName);
    if (!user)
        return false;
    // The answer is trimmed and ASCII-upper-cased before it is verified, so " blue " matches an
    // answer stored from "Blue".
    if (!PasswordHasher::verify(user->answerHash, upperAscii(answer.trimmed()))) {
        refuse(user->code, WrongAnswer, WrongAnswerNote);
        return false;
    }
    return true;
}

bool LoginLogic::resetPassword(const QString& loginName, const QString& answer, const QString& newPassword,
                               const QString& confirmation)
{
    if (!checkAnswer(loginName, answer))
        return false;
    // The user is looked up again because checkAnswer returns only a yes or no. It found the same
    // user moments before.
    const std::optional<SecurityUser> user = findUser(loginName);
    if (!user)
        return false;
    PasswordPolicy policy(m_session.connection(), m_session.clock(), m_session.boxes());
    // The question must not be a way around a lockout.
    if (!lockoutAllows(user->code, policy.rules())) {
        refuse(user->code, AccountDisabled, AccountDisabledNote);
        return false;
    }
    return setNewPassword(user->code, policy, newPassword, confirmation);
}
