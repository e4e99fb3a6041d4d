#pragma once

#include "LoginLogic.h"
#include "SecuritySession.h"

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The login window, bound to the login logic: login name and password, OK, the second button
// (Exit, Cancel in override mode, Exit Program when the program is locked), "Change Practice" where
// the caller offers it, the forgotten-password button beside the password, and the change-password
// panel that opens when the password no longer meets the practice's rules.
class TformLogin : public QDialog
{
    Q_OBJECT
public:
    enum class Purpose {
        Login,        // start-up and "Log In As Another User"
        Lock,         // the idle log-off: the current user logs in again
    };

    TformLogin(LoginLogic& logic, Purpose purpose, const QString& practiceName, QWidget* parent = nullptr);

    // Pre-filled login name (the current user of a locked program).
    void setLoginName(const QString& name);
    // Cancel asks "Any unsaved data will be lost..." first.
    void setConfirmCancel(bool confirm) { m_confirmCancel = confirm; }

    bool changePracticeChosen() const { return m_changePractice; }
    bool loggedIn() const { return m_loggedIn; }

    static QString cancelQuestion()
    {
        return QStringLiteral("Any unsaved data will be lost if you continue.            Do you want to continue?");
    }

protected:
    void reject() override;

private:
    void okClicked();
    void changeClicked();
    void forgotClicked();
    void showChangePanel(bool show);

    LoginLogic& m_logic;
    Purpose m_purpose;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QGroupBox* m_changePanel = nullptr;
    QLineEdit* m_oldPassword = nullptr;
    QLineEdit* m_newPassword = nullptr;
    QLineEdit* m_confirmPassword = nullptr;
    QPushButton* m_ok = nullptr;
    bool m_changePractice = false;
    bool m_loggedIn = false;
    bool m_confirmCancel = false;
};

// The login window as the security logic and the shell ask for it: each run shows a new window.
class QtLoginPrompt final : public LoginPrompt
{
public:
    explicit QtLoginPrompt(QWidget* parent = nullptr) : m_parent(parent) {}

    void setParent(QWidget* parent) { m_parent = parent; }
    void setPracticeName(const QString& name) { m_practice = name; }
    // Whether the window offers "Change Practice" (start-up and re-login, not the idle lock).
    void setPurpose(TformLogin::Purpose purpose) { m_purpose = purpose; }
    void setLoginName(const QString& name) { m_loginName = name; }
    void setConfirmCancel(bool confirm) { m_confirmCancel = confirm; }

    bool run(LoginLogic& login) override;
    bool changePracticeChosen() const { return m_changePractice; }

private:
    QWidget* m_parent;
    QString m_practice;
    QString m_loginName;
    TformLogin::Purpose m_purpose = TformLogin::Purpose::Login;
    bool m_confirmCancel = false;
    bool m_changePractice = false;
};
