#pragma once

#include "TableDef.h"

#include <QList>
#include <QString>
#include <QStringList>

class Connection;

// Audit triggers write the old row (new row for inserts) of every change to an audited table into
// the audit log KVAUDIT, with the user and the time. They can be switched off per table for one
// connection (sp_DisableTriggers / sp_EnableTriggers); each switch off and on is an audit row itself
// (event "OFF" / "ON").
//
// The log is append-only on both engines: updates and deletes of its rows are refused. On
// PostgreSQL, where clients other than ours can reach the server, it is also tamper-evident: rows
// other than switch rows come only from the audit triggers, a switch row gets the server's own
// record of the session (process, start, role) whatever the client sends, and a table's audit is
// silent only while the session's switch names an "OFF" row of that session.
class AuditTriggers
{
public:
    struct Trigger {
        QString table;
        QString event;   // "UPDATE", "DELETE", "INSERT"
        QString name() const;
    };

    // The audited tables and events, in the order they are checked.
    static QList<Trigger> auditList();
    static TableDef auditLogDef();

    explicit AuditTriggers(Connection& c) : m_c(c) {}

    // Puts every trigger of the list in place for the tables the database has: a trigger of the
    // right name on the wrong table or event is dropped and created again. Answers what it did.
    struct Report {
        QStringList created;
        QStringList dropped;
    };
    Report check();

    // Where the named trigger lives now; empty table when it does not exist.
    Trigger find(const QString& name);
    // Creates a trigger (used by check, and by tests to plant a misplaced one).
    void create(const QString& name, const QString& table, const QString& event);
    void drop(const QString& name, const QString& table);

    // Writes the "OFF" / "ON" row of switching a table's audit for this connection (nothing when
    // the practice has no audit log); on PostgreSQL the row also arms or clears the switch.
    static void recordSwitch(Connection& c, const QString& table, bool enabled);

private:
    void ensureLog();
    Connection& m_c;
};
