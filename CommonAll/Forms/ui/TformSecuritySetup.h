#pragma once

#include "SecuritySetup.h"

#include <QDialog>

class QPushButton;
class QTabWidget;
class QTableWidget;
class SecuritySession;

// The security setup window: the practice's users and groups, with New, Edit, Delete and Close.
// Closing asks the logic first: a practice with users must keep one of level 1.
class TformSecuritySetup : public QDialog
{
    Q_OBJECT
public:
    explicit TformSecuritySetup(SecuritySession& session, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    QTableWidget* usersGrid() const { return m_users; }
    QTableWidget* groupsGrid() const { return m_groups; }

    void newClicked();
    void editClicked();
    void deleteClicked();
    // Close, and the window's close box and Esc: refused while no user has level 1.
    void done(int result) override;

private:
    bool onUsersTab() const;
    QString currentKey() const;
    void reload(const QString& select = {});
    void editUser(const QString& code);
    void editGroup(const GroupRecord& group);

    SecuritySession& m_session;
    SecuritySetup m_logic;
    QTabWidget* m_tabs = nullptr;
    QTableWidget* m_users = nullptr;
    QTableWidget* m_groups = nullptr;
    QList<GroupRecord> m_groupRows;
};
