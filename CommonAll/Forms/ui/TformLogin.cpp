/*
 * Builds the login dialog and drives it through LoginLogic. OK calls attempt, whose outcome
 * accepts the dialog, opens the change-password panel, or leaves the fields for another try. The
 * panel and the forgotten-password dialog both end by putting the new password in the password
 * field and calling okClicked again, so every login goes through attempt. The flags set here are
 * read by QtLoginPrompt::run after exec returns.
 */
#include "TformLogin.h"

#include "TformForgotPassword.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TformLogin::TformLogin(LoginLogic& logic, Purpose purpose, const QString& practiceName, QWidget* parent)
    : QDialog(parent), m_logic(logic), m_purpose(purpose)
{
    setObjectName(QStringLiteral("TformLogin"));
    // Override mode changes the title and the second button and drops Change Practice.
    const bool override = logic.mode() == LoginLogic::Mode::Override;
    setWindowTitle(override ? QStringLiteral("Override Login") : QStringLiteral("Login"));

    auto* layout = new QVBoxLayout(this);
    if (!practiceName.isEmpty()) {
        auto* practice = new QLabel(practiceName, this);
        QFont f = practice->font();
        f.setBold(true);
        practice->setFont(f);
        layout->addWidget(practice);
    }
    if (purpose == Purpose::Lock)
        layout->addWidget(new QLabel(QStringLiteral("The program was locked after a time without use. Log in to go on."), this));

    auto* form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edLoginName"));
    m_name->setMaxLength(10);
    form->addRow(QStringLiteral("&Login Name:"), m_name);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(m_password);
    auto* forgot = new QToolButton(this);
    forgot->setObjectName(QStringLiteral("btnForgotPassword"));
    forgot->setText(QStringLiteral("?"));
    forgot->setToolTip(QStringLiteral("Forgot your password? Answer your security question to set a new one."));
    passwordRow->addWidget(forgot);
    auto* passwordLabel = new QLabel(QStringLiteral("&Password:"), this);
    passwordLabel->setBuddy(m_password);
    form->addRow(passwordLabel, passwordRow);
    layout->addLayout(form);

    m_changePanel = new QGroupBox(QStringLiteral(" Change Password "), this);
    m_changePanel->setObjectName(QStringLiteral("pnlChangePassword"));
    auto* changeForm = new QFormLayout(m_changePanel);
    m_oldPassword = new QLineEdit(m_changePanel);
    m_newPassword = new QLineEdit(m_changePanel);
    m_confirmPassword = new QLineEdit(m_changePanel);
    for (QLineEdit* e : {m_oldPassword, m_newPassword, m_confirmPassword})
        e->setEchoMode(QLineEdit::Password);
    changeForm->addRow(QStringLiteral("&Old Password:"), m_oldPassword);
    changeForm->addRow(QStringLiteral("&New Password:"), m_newPassword);
    changeForm->addRow(QStringLiteral("Con&firm Password:"), m_confirmPassword);
    auto* change = new QPushButton(QStringLiteral("C&hange Password"), m_changePanel);
    changeForm->addRow(QString(), change);
    layout->addWidget(m_changePanel);
    // The panel stays hidden until attempt asks for a password change.
    m_changePanel->hide();

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setDefault(true);
    QString second = QStringLiteral("E&xit");
    // Override takes precedence over the lock purpose: a locked override login still shows Cancel.
    if (override)
        second = QStringLiteral("Cancel");
    else if (purpose == Purpose::Lock)
        second = QStringLiteral("Exit Program");
    buttons->addButton(second, QDialogButtonBox::RejectRole);
    if (!override && purpose == Purpose::Login) {
        QPushButton* changePractice = buttons->addButton(QStringLiteral("C&hange Practice"), QDialogButtonBox::ActionRole);
        // Choosing another practice calls the base reject directly, skipping the exit confirmation
        // in TformLogin::reject.
        connect(changePractice, &QPushButton::clicked, this, [this] {
            m_changePractice = true;
            QDialog::reject();
        });
    }
    layout->addWidget(buttons);

    // The box's accepted signal is left unconnected, so the dialog closes only through accept in
    // okClicked.
    connect(m_ok, &QPushButton::clicked, this, &TformLogin::okClicked);
    // Rejection goes through the overriding reject so the exit confirmation can stop it.
    connect(buttons, &QDialogButtonBox::rejected, this, &TformLogin::reject);
    connect(change, &QPushButton::clicked, this, &TformLogin::changeClicked);
    connect(forgot, &QToolButton::clicked, this, &TformLogin::forgotClicked);
    setMinimumWidth(360);
}

void TformLogin::setLoginName(const QString& name)
{
    m_name->setText(name);
    if (!name.isEmpty())
        m_password->setFocus();
}

void TformLogin::showChangePanel(bool show)
{
    m_changePanel->setVisible(show);
    if (show) {
        // The old password is filled from the one just typed, which attempt has already judged.
        m_oldPassword->setText(m_password->text());
        m_newPassword->clear();
        m_confirmPassword->clear();
        m_newPassword->setFocus();
    }
    // adjustSize grows or shrinks the window as the panel appears or goes.
    adjustSize();
}

void TformLogin::okClicked()
{
    // The three outcomes are each handled, and each returns.
    switch (m_logic.attempt(m_name->text(), m_password->text())) {
    case LoginLogic::Outcome::Success:
        m_loggedIn = true;
        accept();
        return;
    case LoginLogic::Outcome::ChangePassword:
        showChangePanel(true);
        return;
    case LoginLogic::Outcome::Refused:
        // The fields are kept; the password is typed again.
        m_password->setFocus();
        m_password->selectAll();
        return;
    }
}

void TformLogin::changeClicked()
{
    if (!m_logic.changePassword(m_name->text(), m_oldPassword->text(), m_newPassword->text(), m_confirmPassword->text()))
        return;
    // The new password replaces the typed one, and attempt runs again with it to finish the login.
    m_password->setText(m_newPassword->text());
    showChangePanel(false);
    okClicked();
}

void TformLogin::forgotClicked()
{
    const std::optional<QString> question = m_logic.securityQuestion(m_name->text());
    // Without a question for this name, nothing further happens.
    if (!question)
        return;
    TformForgotPassword dialog(m_logic, m_name->text(), *question, this);
    if (dialog.exec() == QDialog::Accepted) {
        m_password->setText(dialog.newPassword());
        okClicked();
    }
}

void TformLogin::reject()
{
    // The question is asked only when confirmation is turned on and Change Practice was not
    // chosen; any answer but Yes keeps the dialog open.
    if (m_confirmCancel && !m_changePractice) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Exit Confirmation"), cancelQuestion(), QMessageBox::NoButton, this);
        QPushButton* yes = box.addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
        box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
        box.exec();
        if (box.clickedButton() != yes)
            return;
    }
    QDialog::reject();
}

bool QtLoginPrompt::run(LoginLogic& login)
{
    TformLogin window(login, m_purpose, m_practice, m_parent);
    window.setLoginName(m_loginName);
    window.setConfirmCancel(m_confirmCancel);
    window.exec();
    // The flags are read after exec returns, while the window object is still alive.
    m_changePractice = window.changePracticeChosen();
    return window.loggedIn();
}
