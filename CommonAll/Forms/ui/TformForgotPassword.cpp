/*
 * Shows a user's security question and collects the answer and a new password typed twice, then
 * passes them to LoginLogic. okClicked checks the answer first and only then asks for the reset.
 * The dialog is accepted only after both succeed, and the caller reads newPassword afterwards to
 * log in with it.
 */
#include "TformForgotPassword.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TformForgotPassword::TformForgotPassword(LoginLogic& logic, QString loginName, const QString& question, QWidget* parent)
    : QDialog(parent), m_logic(logic), m_loginName(std::move(loginName))
{
    setObjectName(QStringLiteral("TformForgotPassword"));
    setWindowTitle(QStringLiteral("Forgotten Password"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* questionLabel = new QLabel(question, this);
    // Word wrap keeps a long question inside the dialog's minimum width.
    questionLabel->setWordWrap(true);
    form->addRow(QStringLiteral("Security Question:"), questionLabel);
    m_answer = new QLineEdit(this);
    m_answer->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&Answer:"), m_answer);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&New Password:"), m_password);
    m_confirmation = new QLineEdit(this);
    m_confirmation->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Con&firm Password:"), m_confirmation);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // OK goes to okClicked rather than straight to accept, so the dialog closes only through the
    // logic's success.
    connect(buttons, &QDialogButtonBox::accepted, this, &TformForgotPassword::okClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(380);
}

QString TformForgotPassword::newPassword() const { return m_password->text(); }

void TformForgotPassword::okClicked()
{
    // A wrong answer is shown and logged by the logic; the dialog stays for another try.
    if (!m_logic.checkAnswer(m_loginName, m_answer->text()))
        return;
    // The same answer goes again to resetPassword with the new password and its confirmation; a
    // refusal leaves the dialog open.
    if (m_logic.resetPassword(m_loginName, m_answer->text(), m_password->text(), m_confirmation->text()))
        accept();
}
