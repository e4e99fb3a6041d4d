#pragma once

#include "LoggedInUsers.h"
#include "PasswordHasher.h"
#include "Permissions.h"
#include "ServiceSecrets.h"

#include <QString>
#include <memory>
#include <optional>

class Clock;
class Connection;
class LoginLogic;
class MessageBoxes;
struct SecurityUser;

// The login window as the security logic needs it. The desktop program shows its dialog; tests
// script the answers.
class LoginPrompt
{
public:
    virtual ~LoginPrompt() = default;
    // Shows the login window for `login` (in override mode its second button reads "Cancel"). The
    // window calls login.attempt() on each OK until one succeeds or the user cancels; answers true
    // after a successful login.
    virtual bool run(LoginLogic& login) = 0;
};

// How this program and workstation take part in the practice's security.
struct SecurityConfig {
    QString program = QStringLiteral("Tollmark");
    QString workstation;   // empty: this machine's host name
    PasswordHasher::Limits hashLimits = PasswordHasher::interactive();
    int staleMinutes = LoggedInUsers::DefaultStaleMinutes;
};

// Credentials of the logged-in user for an outside service, held for the run.
struct ServiceCredentials {
    QString username;
    QString password;
};

// The security state of one run of the program on an open practice: who is logged in, with which
// access level and permission vector, and the override of another user. The shell holds one per
// open practice; every guarded command asks checkPermission() before it acts.
//
// A practice without users runs with security off: no login, every check allowed. A practice with
// users refuses every check until someone has logged in.
class SecuritySession
{
public:
    enum class State { LoggedOut, SecurityOff, LoggedIn };
    enum class StartResult { SecurityOff, LoginRequired, Failed };

    // The session must not outlive the connection.
    SecuritySession(Connection& c, const Clock& clock, MessageBoxes& boxes, ServiceSecrets secrets,
                    SecurityConfig config = {});
    ~SecuritySession();
    SecuritySession(const SecuritySession&) = delete;
    SecuritySession& operator=(const SecuritySession&) = delete;

    // At practice open: security off when the practice has no users, else a login is needed.
    // "Error in security table. Please run Tollmark Utilities" when the users cannot be read.
    StartResult start();

    State state() const { return m_state; }
    bool securityOn() const { return m_state != State::SecurityOff; }
    const QString& userCode() const { return m_user.code; }
    const QString& userName() const { return m_user.name; }
    // 0 with security off or nobody logged in, else 1 (most trusted) to 5.
    int accessLevel() const { return m_state == State::LoggedIn ? m_user.level : 0; }
    const PermissionVector& permissions() const { return m_vector; }
    const ServiceCredentials& ePrescribing() const { return m_user.ePrescribing; }

    // The vector's answer for the item, without asking anyone.
    bool allows(int item) const;
    // The check every guarded command makes. A refusal with `showWarning` shows the "Security
    // Warning" with Override and OK; Override runs the login prompt in override mode and, after a
    // successful login, checks again as that user. OK refuses, and leaves override mode when on.
    bool checkPermission(int item, bool showWarning = true);
    void setLoginPrompt(LoginPrompt* prompt) { m_prompt = prompt; }

    bool overrideMode() const { return m_first.has_value(); }
    QString overrideUser() const { return overrideMode() ? m_user.code : QString(); }
    // The main window's mode panel: empty unless in override mode.
    QString modePanelText() const;
    // Back to the user who logged in before the override, silently. False (and nobody logged in)
    // when that user can no longer log in: deleted, inactive or expired meanwhile.
    bool leaveOverride();

    // The user leaves (program closing): override ends, an "Out" entry is logged and the user's
    // logged-in row removed.
    void logout();
    // Call every LoggedInUsers::RefreshSeconds while a user is logged in.
    void refresh();

    Connection& connection() { return m_c; }
    const Clock& clock() const { return m_clock; }
    MessageBoxes& boxes() { return m_boxes; }
    const SecurityConfig& config() const { return m_config; }
    const ServiceSecrets& secrets() const { return m_secrets; }
    PasswordHasher hasher() const { return PasswordHasher(m_config.hashLimits); }
    LoggedInUsers& loggedInUsers() { return *m_loggedIn; }

    static const QString WarningTitle;
    static const QString WarningText;
    static const QString TableErrorText;

private:
    friend class LoginLogic;
    struct User {
        QString code;
        QString name;
        int level = 0;
        ServiceCredentials ePrescribing;
    };
    User userFrom(const SecurityUser& row) const;
    // A successful login: normal logins replace the user (ending any override), override logins
    // keep the first user to return to.
    void loggedIn(const SecurityUser& row, bool overrideLogin);

    Connection& m_c;
    const Clock& m_clock;
    MessageBoxes& m_boxes;
    ServiceSecrets m_secrets;
    SecurityConfig m_config;
    std::unique_ptr<LoggedInUsers> m_loggedIn;
    LoginPrompt* m_prompt = nullptr;

    State m_state = State::LoggedOut;
    User m_user;
    PermissionVector m_vector;
    struct Saved {
        User user;
        PermissionVector vector;
    };
    std::optional<Saved> m_first;   // set while in override mode
};
