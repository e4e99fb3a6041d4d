#pragma once

#include "EngineFixture.h"
#include "LoginLogic.h"
#include "PasswordPolicy.h"
#include "ScriptedMessageBoxes.h"
#include "SecuritySession.h"

#include <QDate>
#include <QList>
#include <QString>
#include <memory>

// One KVLIO entry as the tests compare it.
struct LoginLogRow {
    QString user;
    QString inOut;
    bool successful = false;
    QString note;
    bool operator==(const LoginLogRow&) const = default;
};
void PrintTo(const LoginLogRow& e, std::ostream* os);

// A practice with just the security tables, on both engines, and helpers to put users in it.
// Hashing runs with libsodium's cheapest limits so that tests stay quick; the login timing test
// uses the program's own limits.
class SecurityTest : public EngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    struct NewUser {
        QString code;
        QString password;
        int level = 1;
        QDate expireDate = {};
        bool inactive = false;
        QString question = {};
        QString answer = {};
    };
    void addUser(const NewUser& user);
    void setRules(const PasswordRules& rules) { rules.save(db()); }

    static ServiceSecrets testSecrets() { return ServiceSecrets(QByteArray(ServiceSecrets::KeySize, 'k')); }
    // A session of another workstation (or program run) on `connection` (the test's own by default).
    std::unique_ptr<SecuritySession> makeSession(const QString& workstation, Connection* connection = nullptr,
                                                 MessageBoxes* messageBoxes = nullptr);
    // The test's own session at workstation "WS-A", started.
    SecuritySession& session();
    // A normal login through the session's login logic; the boxes shown must have been scripted.
    LoginLogic::Outcome login(const QString& name, const QString& password);

    using LogEntry = LoginLogRow;
    // KVLIO in the order written.
    QList<LogEntry> logEntries();
    LogEntry lastLogEntry();

    ScriptedMessageBoxes boxes;

private:
    std::unique_ptr<SecuritySession> m_session;
};

// The login window in override mode, scripted: each run tries the queued logins in turn until one
// succeeds, then stops (the window closes); when none succeeds it stands for Cancel.
class ScriptedLoginPrompt final : public LoginPrompt
{
public:
    struct Try {
        QString name;
        QString password;
    };
    QList<Try> tries;
    int runs = 0;

    bool run(LoginLogic& login) override;
};
