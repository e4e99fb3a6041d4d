#pragma once

#include <QList>
#include <QString>

class SecuritySession;

struct PermissionRow {
    int item = 0;
    QString window;
    QString process;
    bool levels[5] = {};   // level 1 to 5
};

// The permissions window: one row per guarded process with a flag per access level.
class PermissionsEditor
{
public:
    explicit PermissionsEditor(SecuritySession& session);

    // Needs the "Permissions" permission (item 140). Opening brings the table in line with the
    // defaults first (an empty table gets all of them).
    bool open();
    // Grouped by window as the defaults are, then by item.
    QList<PermissionRow> rows();
    void setAllowed(int item, int level, bool allowed);
    // Every row back to its default texts and flags.
    void resetDefaults();
    // "&Reset Defaults" of the window: asks "Restore all defaults?" first; true when reset.
    bool askResetDefaults();
    // "Users must relog in for changes to take effect."
    void close();

    static const QString RelogIn;
    static const QString ResetQuestion;

private:
    SecuritySession& m_session;
};
