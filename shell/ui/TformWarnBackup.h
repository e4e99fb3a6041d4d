#pragma once

#include "UpgradeWarning.h"

#include <QDialog>

// The "Warning" before older data is brought up to date.
class TformWarnBackup : public QDialog
{
    Q_OBJECT
public:
    explicit TformWarnBackup(QWidget* parent = nullptr);
    UpgradeWarning::Choice choice() const { return m_choice; }

private:
    UpgradeWarning::Choice m_choice = UpgradeWarning::Choice::Cancel;
};
