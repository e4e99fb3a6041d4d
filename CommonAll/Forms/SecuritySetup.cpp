/*
 * Backs the security setup window. It lists users from KVSEC and groups from KVGRP, deletes a user
 * or group together with the rows that name them in KVPSW and KVGID, and saves groups. Each change
 * first passes the Edit check, which can bring up the override warning, then runs its writes in
 * one Transaction that is committed at the end. close() refuses while users exist but none of them
 * has level 1.
 */
#include "SecuritySetup.h"

#include "PermissionItems.h"
#include "Clock.h"
#include "Connection.h"
#include "MessageBoxes.h"
#include "SecuritySession.h"
#include "TcpQuery.h"
#include "TcpTable.h"

using namespace Qt::StringLiterals;

const QString SecuritySetup::DeleteUserQuestion = u"Are you sure you want to delete this user?"_s;
const QString SecuritySetup::DeleteGroupQuestion = u"Are you sure you want to delete this group?"_s;
const QString SecuritySetup::NeedLevelOne = u"At least one user must have a level 1 access."_s;
const QString SecuritySetup::RelogIn = u"Users must relog in for any changes to take effect."_s;
const QString SecuritySetup::BlankGroupName = u"Group Name cannot be blank"_s;
const QString SecuritySetup::GroupExists = u"Cannot save. This Group Name already exists"_s;

namespace {
}

SecuritySetup::SecuritySetup(SecuritySession& session)
    : m_session(session)
{
}

bool SecuritySetup::mayOpen() { return m_session.checkPermission(PermissionItems::SecurityView, true); }
bool SecuritySetup::mayEdit() { return m_session.checkPermission(PermissionItems::SecurityEdit, true); }

QList<UserSummary> SecuritySetup::users()
{
    QList<UserSummary> out;
    TcpTable t(m_session.connection());
    t.setTableName(u"KVSEC"_s);
    t.setIndexName(u"PRIMARY"_s);
    t.open();
    // Rows come in PRIMARY index order. The access level is read as text, not as a number.
    for (t.first(); !t.eof(); t.next())
        out << UserSummary{t[u"Code"_s].asString(), t[u"Name"_s].asString(), t[u"Access Level"_s].asString(),
                           t[u"Inactive"_s].asBoolean()};
    return out;
}

QList<GroupRecord> SecuritySetup::groups()
{
    QList<GroupRecord> out;
    TcpTable t(m_session.connection());
    t.setTableName(u"KVGRP"_s);
    t.setIndexName(u"PRIMARY"_s);
    t.open();
    for (t.first(); !t.eof(); t.next())
        out << GroupRecord{t[u"ID"_s].asString(), t[u"Name"_s].asString(), t[u"Description"_s].asString()};
    return out;
}

bool SecuritySetup::deleteUser(const QString& code)
{
    if (!mayEdit())
        return false;
    // The default answer is No, so the data changes only on an explicit Yes.
    if (m_session.boxes().askYesNo(DeleteUserQuestion, {}, MessageBoxes::No) != MessageBoxes::Yes)
        return false;
    Connection& c = m_session.connection();
    Transaction tx(c);
    TcpQuery::exec(c, u"DELETE FROM KVSEC WHERE [Code] = ?"_s, {code});
    // A user made later under the same code starts with a clean history.
    TcpQuery::exec(c, u"DELETE FROM KVPSW WHERE [User] = ?"_s, {code});
    TcpQuery::exec(c, u"DELETE FROM KVGID WHERE [User_Code] = ?"_s, {code});
    tx.commit();
    return true;
}

bool SecuritySetup::deleteGroup(const QString& id)
{
    if (!mayEdit())
        return false;
    if (m_session.boxes().askYesNo(DeleteGroupQuestion, {}, MessageBoxes::No) != MessageBoxes::Yes)
        return false;
    Connection& c = m_session.connection();
    Transaction tx(c);
    TcpQuery::exec(c, u"DELETE FROM KVGRP WHERE [ID] = ?"_s, {id});
    TcpQuery::exec(c, u"DELETE FROM KVGID WHERE [Group_ID] = ?"_s, {id});
    tx.commit();
    return true;
}

bool SecuritySetup::saveGroup(GroupRecord& group)
{
    if (!mayEdit())
        return false;
    MessageBoxes& boxes = m_session.boxes();
    Connection& c = m_session.connection();
    // The trimmed name is written back into the caller's record, so the caller sees the name as it
    // was saved.
    group.name = group.name.trimmed();
    if (group.name.isEmpty()) {
        boxes.warning(BlankGroupName);
        return false;
    }
    // Both sides are upper-cased, so names that differ only in case clash. When the match is the
    // group's own ID, the save goes on, which lets a group's name change only in case. For
    // example, "FRONT DESK" under another ID refuses "Front Desk".
    const Value other = TcpQuery::scalar(c, u"SELECT [ID] FROM KVGRP WHERE UPPER([Name]) = ?"_s, {group.name.toUpper()});
    if (!other.isNull() && other.toString() != group.id) {
        boxes.warning(GroupExists);
        return false;
    }
    Transaction tx(c);
    // An ID that is given but not found in KVGRP is inserted under that same ID.
    const bool exists = !group.id.isEmpty()
        && TcpQuery::scalar(c, u"SELECT COUNT(*) FROM KVGRP WHERE [ID] = ?"_s, {group.id}).toInt() > 0;
    if (exists) {
        TcpQuery::exec(c, u"UPDATE KVGRP SET [Name] = ?, [Description] = ?, [User_Code] = ?, [Date_Modified] = ? "
                          u"WHERE [ID] = ?"_s,
                       {group.name, group.description.trimmed(), m_session.userCode(), Value(c.now()), group.id});
    } else {
        if (group.id.isEmpty()) {
            // Group IDs are numbers kept as text.
            int next = 1;
            TcpQuery q(c);
            q.setSql(u"SELECT [ID] FROM KVGRP"_s);
            q.open();
            for (; !q.eof(); q.next())
                next = std::max(next, q.value(0).toString().trimmed().toInt() + 1);
            group.id = QString::number(next);
        }
        TcpTable t(c);
        t.setTableName(u"KVGRP"_s);
        t.open();
        t.append();
        t[u"ID"_s].setValue(group.id);
        t[u"Name"_s].setValue(group.name);
        t[u"Description"_s].setValue(group.description.trimmed());
        t[u"User_Code"_s].setValue(m_session.userCode());
        t[u"Date_Modified"_s].setValue(c.now());
        // Date_Created takes the clock's day, while Date_Modified takes the connection's time.
        t[u"Date_Created"_s].setValue(m_session.clock().today());
        t.post();
    }
    tx.commit();
    return true;
}

bool SecuritySetup::close()
{
    Connection& c = m_session.connection();
    const std::int64_t users = TcpQuery::scalar(c, u"SELECT COUNT(*) FROM KVSEC"_s).toInt();
    // A practice left without users runs with security off, which needs no level 1 user.
    if (users > 0
        && TcpQuery::scalar(c, u"SELECT COUNT(*) FROM KVSEC WHERE [Access Level] = ?"_s, {u"1"_s}).toInt() == 0) {
        m_session.boxes().warning(NeedLevelOne);
        return false;
    }
    // The relogin notice is shown only when the close is allowed.
    m_session.boxes().inform(RelogIn);
    return true;
}
