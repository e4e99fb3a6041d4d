#pragma once

#include "LoginPasswordManagement.h"

#include <QDialog>

class QCheckBox;
class QSpinBox;

// The login/password management window: the practice's password rules and its lockout.
class TformLoginPasswordManagement : public QDialog
{
    Q_OBJECT
public:
    // Open only when LoginPasswordManagement::open() said so.
    TformLoginPasswordManagement(LoginPasswordManagement& logic, QWidget* parent = nullptr);

    QSpinBox* spin(const QString& objectName) const;
    QCheckBox* alphanumeric() const { return m_alphanumeric; }
    void saveClicked();
    void restoreClicked();

private:
    void showRules(const PasswordRules& rules);
    PasswordRules rules() const;

    LoginPasswordManagement& m_logic;
    QCheckBox* m_alphanumeric = nullptr;
};
