#pragma once

#include <QDialog>
#include <QString>

class LoginLogic;
class QLineEdit;

// Change My Password: the logged-in user gives the old password and a new one, which must pass the
// practice's rules and reuse period.
class TformChangePassword : public QDialog
{
    Q_OBJECT
public:
    TformChangePassword(LoginLogic& logic, QString loginName, QWidget* parent = nullptr);

    QLineEdit* oldPassword() const { return m_old; }
    QLineEdit* newPassword() const { return m_new; }
    QLineEdit* confirmation() const { return m_confirmation; }
    void okClicked();

    // With security off nobody is logged in to change a password.
    static QString noUserMessage()
    {
        return QStringLiteral("This practice has no users: nobody logs in, so there is no password to change.");
    }

private:
    LoginLogic& m_logic;
    QString m_loginName;
    QLineEdit* m_old = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_confirmation = nullptr;
};
