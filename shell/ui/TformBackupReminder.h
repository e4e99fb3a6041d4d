#pragma once

#include "BackupReminder.h"

#include <QDialog>

// The "Backup Reminder" when the program closes.
class TformBackupReminder : public QDialog
{
    Q_OBJECT
public:
    explicit TformBackupReminder(QWidget* parent = nullptr);
    BackupReminder::Choice choice() const { return m_choice; }

protected:
    // Esc is the Cancel button (closing the window by its frame asks again).
    void keyPressEvent(QKeyEvent* event) override;

private:
    BackupReminder::Choice m_choice = BackupReminder::Choice::Closed;
};
