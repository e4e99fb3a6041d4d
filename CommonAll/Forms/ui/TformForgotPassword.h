#pragma once

#include "LoginLogic.h"

#include <QDialog>

class QLineEdit;

// A forgotten password: the user answers the security question and sets a new password.
class TformForgotPassword : public QDialog
{
    Q_OBJECT
public:
    TformForgotPassword(LoginLogic& logic, QString loginName, const QString& question, QWidget* parent = nullptr);

    QString newPassword() const;

private:
    void okClicked();

    LoginLogic& m_logic;
    QString m_loginName;
    QLineEdit* m_answer = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirmation = nullptr;
};
