/*
 * Holds one practice's login state and permission vector, and answers permission checks from them.
 * start() uses the KVSEC row count to choose between security off and a required login.
 * LoginLogic, a friend, reports each successful login through loggedIn(), which loads the user and
 * the vector for their level. An override login keeps the first user and vector in m_first until
 * leaveOverride(), logout() or a normal login ends it. Logins, logouts and returns from an
 * override write LoginLog entries, and the connection's user code follows the current user.
 */
#include "SecuritySession.h"

#include "Clock.h"
#include "Connection.h"
#include "DataError.h"
#include "LoginLog.h"
#include "LoginLogic.h"
#include "MessageBoxes.h"
#include "SecurityUser.h"
#include "TcpQuery.h"

#include <QSysInfo>

using namespace Qt::StringLiterals;

const QString SecuritySession::WarningTitle = u"Security Warning"_s;
const QString SecuritySession::WarningText = u"ACCESS DENIED\nSecurity level is insufficient for this operation."_s;
const QString SecuritySession::TableErrorText = u"Error in security table. Please run Tollmark Utilities"_s;

namespace {
const QString LogoutNote = u"Logout"_s;
const QString SuccessNote = u"Success"_s;
const QString OverrideNote = u"Override"_s;
}

SecuritySession::SecuritySession(Connection& c, const Clock& clock, MessageBoxes& boxes, ServiceSecrets secrets,
                                 SecurityConfig config)
    : m_c(c), m_clock(clock), m_boxes(boxes), m_secrets(std::move(secrets)), m_config(std::move(config))
{
    if (m_config.workstation.isEmpty())
        m_config.workstation = QSysInfo::machineHostName();
    m_loggedIn = std::make_unique<LoggedInUsers>(m_c, m_config.program, m_config.workstation, m_config.staleMinutes);
    // Until start() has run, the vector refuses everything, but allows() already refuses in the
    // LoggedOut state.
    m_vector.fill(false);
}

SecuritySession::~SecuritySession() = default;

SecuritySession::StartResult SecuritySession::start()
{
    // Any earlier user and override are dropped, so a repeated start() begins logged out.
    m_first.reset();
    m_user = {};
    m_vector.fill(false);
    try {
        if (TcpQuery::scalar(m_c, u"SELECT COUNT(*) FROM KVSEC"_s).toInt() == 0) {
            m_state = State::SecurityOff;
            m_vector = allAllowed();
            return StartResult::SecurityOff;
        }
    } catch (const DataError&) {
        m_state = State::LoggedOut;
        m_boxes.error(TableErrorText);
        return StartResult::Failed;
    }
    m_state = State::LoggedOut;
    return StartResult::LoginRequired;
}

bool SecuritySession::allows(int item) const
{
    switch (m_state) {
    case State::SecurityOff:
        return true;
    case State::LoggedOut:
        return false;
    case State::LoggedIn:
        break;
    }
    // An item outside 0..325 is refused rather than read past the vector's end.
    return item >= 0 && item < PermissionSlots && m_vector[std::size_t(item)];
}

bool SecuritySession::checkPermission(int item, bool showWarning)
{
    // After each successful override login the loop checks again. If the override user's level
    // also lacks the item, the warning comes back.
    for (;;) {
        if (allows(item))
            return true;
        // Security off never gets here, because allows() answers true. When logged out there is no
        // session to override, so the answer is a silent refusal.
        if (!showWarning || m_state != State::LoggedIn)
            return false;
        const int choice = m_boxes.choose(WarningText, WarningTitle, {u"Override"_s, u"OK"_s}, 1);
        // Index 0 is Override. Any other answer refuses, including OK, which is button 1 and the
        // default.
        if (choice != 0) {
            if (overrideMode())
                leaveOverride();
            return false;
        }
        // With no prompt set, Override cannot log anyone in.
        if (!m_prompt)
            return false;
        LoginLogic login(*this, LoginLogic::Mode::Override);
        if (!m_prompt->run(login))
            return false;
        // Checked again as the override user.
    }
}

QString SecuritySession::modePanelText() const
{
    if (!overrideMode())
        return {};
    return u"In override mode ("_s + m_user.code + u").  Click here to exit or press Ctrl+Q."_s;
}

SecuritySession::User SecuritySession::userFrom(const SecurityUser& row) const
{
    User u;
    u.code = row.code;
    u.name = row.name;
    u.level = row.accessLevel();
    u.ePrescribing.username = row.ePrescribingUsername;
    // A password sealed with another workstation's key cannot be read here; the service then
    // asks for it.
    u.ePrescribing.password = m_secrets.open(row.ePrescribingPasswordSealed).value_or(QString());
    return u;
}

void SecuritySession::loggedIn(const SecurityUser& row, bool overrideLogin)
{
    User user = userFrom(row);
    PermissionVector vector = Permissions::loadVector(m_c, user.level);
    if (overrideLogin) {
        // Only the first override saves the state. A second override on top keeps the original
        // user, so leaving override returns to the normal login.
        if (!m_first)
            m_first = Saved{m_user, m_vector};
    } else {
        // Another user taking over the session logs the previous one out (the one who logged
        // in, also when someone was overriding).
        const QString previous = m_first ? m_first->user.code : m_user.code;
        // No Out entry is written for a first login or for the same code logging in again,
        // compared case-insensitively.
        if (m_state == State::LoggedIn && !previous.isEmpty() && previous.compare(user.code, Qt::CaseInsensitive) != 0)
            LoginLog::write(m_c, m_clock, previous, LoginLog::Out, LogoutNote, true);
        m_first.reset();
        m_loggedIn->enter(user.code);
    }
    m_user = std::move(user);
    m_vector = vector;
    m_state = State::LoggedIn;
    m_c.setUserCode(m_user.code);
    LoginLog::write(m_c, m_clock, m_user.code, LoginLog::In, overrideLogin ? OverrideNote : SuccessNote, true);
}

bool SecuritySession::leaveOverride()
{
    if (!m_first)
        return true;
    // m_first is cleared before the lookup, so the session has left override mode whether or not
    // the first user can return.
    Saved first = std::move(*m_first);
    m_first.reset();
    // The first user logs in again without being asked: read afresh, so that a level or
    // permissions changed meanwhile count, and a user who can no longer log in does not return.
    const std::optional<SecurityUser> row = SecurityUser::findUpper(m_c, first.user.code);
    // A missing or expired user leaves nobody logged in and removes the logged-in row.
    if (!row || row->expiredOn(m_clock.today())) {
        m_user = {};
        m_vector.fill(false);
        m_state = State::LoggedOut;
        m_c.setUserCode(QString());
        m_loggedIn->leave();
        return false;
    }
    m_user = userFrom(*row);
    m_vector = Permissions::loadVector(m_c, m_user.level);
    m_c.setUserCode(m_user.code);
    // The return is logged as a normal success, not as an override.
    LoginLog::write(m_c, m_clock, m_user.code, LoginLog::In, SuccessNote, true);
    return true;
}

void SecuritySession::logout()
{
    // Logged out or security off: nothing is logged and the state stays as it is.
    if (m_state != State::LoggedIn)
        return;
    // The session is the first user's, also while someone overrides.
    const QString code = m_first ? m_first->user.code : m_user.code;
    m_first.reset();
    LoginLog::write(m_c, m_clock, code, LoginLog::Out, LogoutNote, true);
    m_loggedIn->leave();
    m_user = {};
    m_vector.fill(false);
    m_state = State::LoggedOut;
    m_c.setUserCode(QString());
}

void SecuritySession::refresh()
{
    // The logged-in row is refreshed only while someone is logged in.
    if (m_state == State::LoggedIn)
        m_loggedIn->refresh();
}
