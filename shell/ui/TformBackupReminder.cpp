/*
 * Builds the "Backup Reminder" dialog from the texts and captions that BackupReminder supplies: an
 * information icon beside the reminder texts and a larger bold plea, then the Back Up, Exit and
 * Cancel buttons. Each button records its Choice and accepts the dialog. A bare Esc records Cancel
 * and rejects it. Closing by the frame leaves m_choice at its initial Closed, and choice() reports
 * that to the caller.
 */
#include "TformBackupReminder.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TformBackupReminder::TformBackupReminder(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TformBackupReminder"));
    setWindowTitle(BackupReminder::caption());
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(40, 40));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto* texts = new QVBoxLayout;
    // Both reminder texts are word-wrapped in one column, so the fixed width decides where their
    // lines break.
    for (const QString& text : {BackupReminder::text(), BackupReminder::dailyText()}) {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        texts->addWidget(label);
    }
    auto* please = new QLabel(BackupReminder::pleaseText(), this);
    QFont f = please->font();
    f.setBold(true);
    // The plea is two points larger than the label's default font.
    f.setPointSize(f.pointSize() + 2);
    please->setFont(f);
    please->setAlignment(Qt::AlignCenter);
    texts->addWidget(please);
    // Stretch factor 1 gives the text column all the width left beside the icon.
    top->addLayout(texts, 1);
    layout->addLayout(top);
    auto* buttons = new QHBoxLayout;
    auto* backUp = new QPushButton(BackupReminder::backUpCaption(), this);
    auto* exitProgram = new QPushButton(BackupReminder::exitCaption(), this);
    auto* cancel = new QPushButton(BackupReminder::cancelCaption(), this);
    backUp->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(backUp);
    buttons->addWidget(exitProgram);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Every button ends the dialog as Accepted, so the caller tells them apart by choice(), not by
    // the result of exec().
    const auto choose = [this](BackupReminder::Choice c) {
        m_choice = c;
        done(QDialog::Accepted);
    };
    connect(backUp, &QPushButton::clicked, this, [=] { choose(BackupReminder::Choice::BackUpNow); });
    connect(exitProgram, &QPushButton::clicked, this, [=] { choose(BackupReminder::Choice::ExitProgram); });
    connect(cancel, &QPushButton::clicked, this, [=] { choose(BackupReminder::Choice::Cancel); });
    setFixedWidth(520);
}

void TformBackupReminder::keyPressEvent(QKeyEvent* event)
{
    // Only Esc without modifiers is taken here. Other keys, and Esc with a modifier, go on to
    // QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_choice = BackupReminder::Choice::Cancel;
        // Returning keeps QDialog's own Esc handling out, because it would reject without setting
        // the choice.
        done(QDialog::Rejected);
        return;
    }
    QDialog::keyPressEvent(event);
}
