/*
 * Keeps one KVLOG row per program session and judges from those rows whether a user is live on
 * another workstation. enter writes the session's row and record-locks it. refresh bumps its
 * Modified time and writes the row again if another session deleted it. leave deletes the row and
 * frees the lock, while the destructor only frees the lock. loggedInElsewhere reads the user's
 * rows for this program, deletes those it finds stale, and reports any live row from a different
 * workstation.
 */
#include "LoggedInUsers.h"

#include "Connection.h"
#include "TcpQuery.h"
#include "TcpTable.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace {
const QString Table = u"KVLOG"_s;
}

// A fresh braced UUID per object is 38 characters, the width of the Session ID column. Two
// sessions on one workstation therefore still get distinct rows.
LoggedInUsers::LoggedInUsers(Connection& c, QString program, QString workstation, int staleMinutes)
    : m_c(c),
      m_program(std::move(program)),
      m_workstation(std::move(workstation)),
      m_staleMinutes(staleMinutes),
      m_sessionId(QUuid::createUuid().toString(QUuid::WithBraces))
{
    m_owner.description = u"Logged In Users"_s;
}

LoggedInUsers::~LoggedInUsers()
{
    if (m_rowid) {
        // Exceptions are swallowed because a destructor must not throw. The row stays until
        // leave() runs or another session's stale sweep removes it.
        try {
            RecordLocks::release(m_c, Table, m_rowid, &m_owner);
        } catch (...) {
        }
    }
}

bool LoggedInUsers::tableExists()
{
    // Practices made before the table existed simply have nobody recorded.
    return m_c.hasTable(Table);
}

bool LoggedInUsers::loggedInElsewhere(const QString& user)
{
    if (!tableExists())
        return false;
    // Example: staleMinutes 5 puts the cutoff 300 seconds before server time, so a row last
    // modified 6 minutes ago is stale.
    const QDateTime staleBefore = m_c.serverTime().addSecs(-60LL * m_staleMinutes);
    struct Row {
        std::int64_t rowid;
        QString session;
        QString workstation;
        QDateTime modified;
    };
    QList<Row> rows;
    {
        TcpTable t(m_c);
        t.setTableName(Table);
        t.setIndexName(u"USER"_s);
        t.setExactMatch(true);
        t.open();
        t.setRange({user.trimmed(), m_program}, {user.trimmed(), m_program});
        for (t.first(); !t.eof(); t.next())
            rows << Row{t.recNo(), t[u"Session ID"_s].asString(), t[u"Workstation"_s].asString(),
                        t[u"Modified"_s].asDateTime()};
    }
    bool elsewhere = false;
    for (const Row& r : rows) {
        if (r.session == m_sessionId)
            continue;
        bool stale = !r.modified.isValid() || r.modified < staleBefore;
        LockOwner probe{u"Logged In Users check"_s};
        // If this probe gets the lock, no live session holds the row. The lock is released again
        // after the delete.
        const LockResult lock = RecordLocks::acquire(m_c, Table, r.rowid, &probe);
        if (lock == LockResult::Acquired)
            stale = true;   // nobody holds the row: its session is gone
        if (stale)
            TcpQuery::exec(m_c, u"DELETE FROM KVLOG WHERE [Session ID] = ?"_s, {r.session});
        if (lock == LockResult::Acquired)
            RecordLocks::release(m_c, Table, r.rowid, &probe);
        // A live row from this same workstation is not counted, so a second session here is not
        // refused.
        if (!stale && r.workstation.compare(m_workstation, Qt::CaseInsensitive) != 0)
            elsewhere = true;
    }
    return elsewhere;
}

void LoggedInUsers::enter(const QString& user)
{
    if (!tableExists())
        return;
    m_user = user.trimmed();
    const QDateTime now = m_c.serverTime();
    // When already entered, the existing row is reused for the new user with both times reset,
    // instead of a second row being added.
    if (m_rowid) {
        TcpQuery::exec(m_c, u"UPDATE KVLOG SET [User] = ?, [Logged In] = ?, [Modified] = ? WHERE [Session ID] = ?"_s,
                       {user.trimmed(), Value(now), Value(now), m_sessionId});
        return;
    }
    TcpTable t(m_c);
    t.setTableName(Table);
    t.open();
    t.append();
    t[u"Session ID"_s].setValue(m_sessionId);
    t[u"User"_s].setValue(user.trimmed());
    // Program and workstation are cut to the column widths reported by the table definition.
    t[u"Program"_s].setValue(m_program.left(t.def().field(u"Program"_s)->size));
    t[u"Workstation"_s].setValue(m_workstation.left(t.def().field(u"Workstation"_s)->size));
    t[u"Logged In"_s].setValue(now);
    t[u"Modified"_s].setValue(now);
    t.post();
    m_rowid = t.recNo();
    // The lock is taken only after post, once the new row has its record number. Holding it is
    // what marks the row live to loggedInElsewhere.
    RecordLocks::acquire(m_c, Table, m_rowid, &m_owner);
}

void LoggedInUsers::refresh()
{
    if (!m_rowid)
        return;
    const std::int64_t n = TcpQuery::exec(m_c, u"UPDATE KVLOG SET [Modified] = ? WHERE [Session ID] = ?"_s,
                                          {Value(m_c.serverTime()), m_sessionId});
    if (n == 0) {
        // Another session took the row for stale (this one missed its refreshes, asleep or cut
        // off): write it again.
        RecordLocks::release(m_c, Table, m_rowid, &m_owner);
        // m_rowid is cleared first so enter() appends a new row rather than updating the one that
        // is gone.
        m_rowid = 0;
        enter(m_user);
    }
}

void LoggedInUsers::leave()
{
    if (!m_rowid)
        return;
    TcpQuery::exec(m_c, u"DELETE FROM KVLOG WHERE [Session ID] = ?"_s, {m_sessionId});
    RecordLocks::release(m_c, Table, m_rowid, &m_owner);
    m_rowid = 0;
    m_user.clear();
}
