/*
 * Builds the Change My Password dialog around three masked fields for a fixed login name and hands
 * every check to LoginLogic::changePassword. The dialog closes with accept only when that call
 * reports success; Cancel rejects without calling the logic.
 */
#include "TformChangePassword.h"

#include "LoginLogic.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TformChangePassword::TformChangePassword(LoginLogic& logic, QString loginName, QWidget* parent)
    : QDialog(parent), m_logic(logic), m_loginName(std::move(loginName))
{
    setObjectName(QStringLiteral("TformChangePassword"));
    setWindowTitle(QStringLiteral("Change My Password"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Login Name:"), new QLabel(m_loginName, this));
    // Each field is masked, named so it can be found by its object name, and capped at 75
    // characters.
    const auto secret = [this](const QString& name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(75);
        return edit;
    };
    m_old = secret(QStringLiteral("edOldPassword"));
    m_new = secret(QStringLiteral("edNewPassword"));
    m_confirmation = secret(QStringLiteral("edConfirmPassword"));
    form->addRow(QStringLiteral("&Old Password:"), m_old);
    form->addRow(QStringLiteral("&New Password:"), m_new);
    form->addRow(QStringLiteral("&Confirm Password:"), m_confirmation);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // OK goes to okClicked rather than straight to accept, so a refused change leaves the dialog
    // open.
    connect(buttons, &QDialogButtonBox::accepted, this, &TformChangePassword::okClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(360);
}

void TformChangePassword::okClicked()
{
    // Every refusal has been shown by the logic; the window stays for another try.
    if (m_logic.changePassword(m_loginName, m_old->text(), m_new->text(), m_confirmation->text()))
        accept();
}
