#pragma once

#include <QDate>
#include <QList>
#include <QString>

class SecuritySession;

struct UserSummary {
    QString code;
    QString name;
    QString accessLevel;
    bool inactive = false;
};

struct GroupRecord {
    QString id;           // empty for a new group: the next free number is given on save
    QString name;
    QString description;
};

// The security setup window (users and groups tabs with New, Edit, Delete and Close).
class SecuritySetup
{
public:
    explicit SecuritySetup(SecuritySession& session);

    // Opening needs the security "View" permission (item 10); changes need "Edit" (item 11).
    bool mayOpen();
    bool mayEdit();

    QList<UserSummary> users();
    QList<GroupRecord> groups();

    // Ask first; the user's password history and group memberships go with the user.
    bool deleteUser(const QString& code);
    // Ask first; the group's memberships go with it.
    bool deleteGroup(const QString& id);
    bool saveGroup(GroupRecord& group);

    // Refused while users exist and none has level 1. After closing, users must log in again to
    // see the changes (the message says so).
    bool close();

    static const QString DeleteUserQuestion;
    static const QString DeleteGroupQuestion;
    static const QString NeedLevelOne;
    static const QString RelogIn;
    static const QString BlankGroupName;
    static const QString GroupExists;

private:
    SecuritySession& m_session;
};
