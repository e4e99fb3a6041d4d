/*
 * Shows the warning before older data is converted and records which of its three buttons was
 * pressed. Every caption and text comes from UpgradeWarning. Continue and Back Up end the dialog
 * as Accepted and Cancel as Rejected. Closing it another way (Esc, the close button) leaves the
 * choice at its Cancel default. The caller reads choice() after exec().
 */
#include "TformWarnBackup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TformWarnBackup::TformWarnBackup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TformWarnBackup"));
    setWindowTitle(UpgradeWarning::caption());
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    top->addWidget(icon);
    auto* heading = new QLabel(UpgradeWarning::heading(), this);
    QFont f = heading->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    heading->setFont(f);
    heading->setStyleSheet(QStringLiteral("color: #b00000"));
    top->addWidget(heading, 1);
    layout->addLayout(top);
    for (const QString& text : {UpgradeWarning::text(), UpgradeWarning::backupText(), UpgradeWarning::noReturnText()}) {
        // Trimmed, so leading or trailing line breaks in the texts add no blank lines to the
        // labels.
        auto* label = new QLabel(text.trimmed(), this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* buttons = new QHBoxLayout;
    auto* goOn = new QPushButton(UpgradeWarning::continueCaption(), this);
    auto* backUp = new QPushButton(UpgradeWarning::backUpCaption(), this);
    auto* cancel = new QPushButton(UpgradeWarning::cancelCaption(), this);
    // Back Up is the default button, so Enter backs up rather than continuing without a backup.
    backUp->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(goOn);
    buttons->addWidget(backUp);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The choice is stored before done(), so it is already set when exec() returns.
    const auto choose = [this](UpgradeWarning::Choice c) {
        m_choice = c;
        done(c == UpgradeWarning::Choice::Cancel ? QDialog::Rejected : QDialog::Accepted);
    };
    connect(goOn, &QPushButton::clicked, this, [=] { choose(UpgradeWarning::Choice::ContinueWithoutBackup); });
    connect(backUp, &QPushButton::clicked, this, [=] { choose(UpgradeWarning::Choice::BackUpNow); });
    connect(cancel, &QPushButton::clicked, this, [=] { choose(UpgradeWarning::Choice::Cancel); });
    setFixedWidth(480);
}
