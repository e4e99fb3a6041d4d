#pragma once

#include "TableDef.h"

#include <QList>
#include <QString>
#include <QStringList>

class Connection;

// Audit triggers write the old row (new row for inserts) of every change to an audited table into
// the audit log KVAUDIT, with the user and the time. They can be switched off per table for one
// connection (sp_DisableTriggers / sp_EnableTriggers).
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

private:
    void ensureLog();
    Connection& m_c;
};
