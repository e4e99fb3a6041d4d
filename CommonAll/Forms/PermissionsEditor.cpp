/*
 * Backs the permissions window, with every step running on the session's connection. open() passes
 * the permission check and then brings KVPER in line with the defaults. rows() reads the table
 * back in the defaults' order. setAllowed() changes one level flag of one item, and close() tells
 * the user that a new login is needed.
 */
#include "PermissionsEditor.h"

#include "PermissionItems.h"
#include "Connection.h"
#include "MessageBoxes.h"
#include "Permissions.h"
#include "SecuritySession.h"
#include "TcpQuery.h"

#include <QHash>
#include <stdexcept>

using namespace Qt::StringLiterals;

const QString PermissionsEditor::RelogIn = u"Users must relog in for changes to take effect."_s;

namespace {
}

PermissionsEditor::PermissionsEditor(SecuritySession& session)
    : m_session(session)
{
}

bool PermissionsEditor::open()
{
    // The check can show the security warning, so a user who lacks the right can still open the
    // window through an override login.
    if (!m_session.checkPermission(PermissionItems::SecurityPermissions, true))
        return false;
    Permissions::ensureDefaults(m_session.connection(), false);
    return true;
}

QList<PermissionRow> PermissionsEditor::rows()
{
    // Keyed by item number: if KVPER repeats an item number, the row read last wins.
    QHash<int, PermissionRow> byItem;
    TcpQuery q(m_session.connection());
    q.setSql(u"SELECT [Item Number], [Window], [Process], [Level 1], [Level 2], [Level 3], [Level 4], [Level 5] "
             u"FROM KVPER"_s);
    q.open();
    for (; !q.eof(); q.next()) {
        PermissionRow r;
        r.item = int(q.value(0).toInt());
        r.window = q.value(1).toString();
        r.process = q.value(2).toString();
        for (int i = 0; i < 5; ++i)
            r.levels[i] = q.value(3 + i).toBool();
        byItem.insert(r.item, r);
    }
    QList<PermissionRow> out;
    // Walking the defaults gives their window grouping. A KVPER row whose item has no default is
    // left out, and a default with no KVPER row yields no row.
    for (const PermissionDefault& d : Permissions::defaults()) {
        const auto it = byItem.constFind(d.item);
        if (it != byItem.constEnd())
            out << *it;
    }
    return out;
}

void PermissionsEditor::setAllowed(int item, int level, bool allowed)
{
    // The level is placed into the column name, so only 1 to 5 can name a real column.
    if (level < 1 || level > 5)
        throw std::invalid_argument("access levels run from 1 to 5");
    Connection& c = m_session.connection();
    // If no row has the item number, no row is changed.
    TcpQuery::exec(c, u"UPDATE KVPER SET [Level %1] = ?, [Date Modified] = ? WHERE [Item Number] = ?"_s.arg(level),
                   {Value(allowed), Value(c.now()), Value(item)});
}

void PermissionsEditor::resetDefaults()
{
    Permissions::ensureDefaults(m_session.connection(), true);
}

void PermissionsEditor::close()
{
    m_session.boxes().inform(RelogIn);
}
