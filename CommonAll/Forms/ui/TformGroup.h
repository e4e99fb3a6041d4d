#pragma once

#include "SecuritySetup.h"

#include <QDialog>

class QLineEdit;

// The group window: a group's name and description; saved through the security setup's logic.
class TformGroup : public QDialog
{
    Q_OBJECT
public:
    TformGroup(SecuritySetup& logic, GroupRecord group, QWidget* parent = nullptr);

    const GroupRecord& group() const { return m_group; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* descriptionEdit() const { return m_description; }
    void saveClicked();

private:
    SecuritySetup& m_logic;
    GroupRecord m_group;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_description = nullptr;
};
