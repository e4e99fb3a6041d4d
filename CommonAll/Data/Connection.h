#pragma once

#include "Engine.h"
#include "TableDef.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class Clock;
class ProcedureRegistry;

// One open database: a practice (or the root folder's practice list), on either engine. It owns the
// engine, the catalog of table definitions, cached prepared statements and the transaction depth.
class Connection
{
public:
    // LOCAL: an SQLite database file. create=false refuses a missing file. readOnly: nothing can
    // be written through the connection, not even the catalog or the journal mode.
    static std::unique_ptr<Connection> openSqlite(const QString& databaseFile, bool create, bool readOnly = false);
    // REMOTE: a PostgreSQL schema (one per practice) of the database named by conninfo.
    static std::unique_ptr<Connection> openPostgres(const QString& conninfo, const QString& schema, bool create,
                                                    bool readOnly = false);
    ~Connection();

    Engine& engine() { return *m_engine; }
    EngineKind kind() const { return m_engine->kind(); }
    QString location() const { return m_engine->location(); }

    // The clock that stamps Date Modified; the system clock unless the session sets another.
    void setClock(const Clock* clock) { m_clock = clock; }
    QDateTime now() const;
    // The same instant as a zone-less wall-clock value, cheap to get: what record stamps store.
    QDateTime stampNow() const;

    // The login code the audit triggers record.
    void setUserCode(const QString& user);
    const QString& userCode() const { return m_user; }

    // Catalog of tables created through the layer.
    bool hasTable(const QString& tableOrFile);
    // Throws DataError(UnknownTable) naming the table. The definition stays valid while held.
    const TableDef& tableDef(const QString& tableOrFile) { return *tableDefPtr(tableOrFile); }
    std::shared_ptr<const TableDef> tableDefPtr(const QString& tableOrFile);
    QStringList tableNames();
    // The engine's own verdict on the database's storage, one line per problem; empty when whole.
    // SQLite: PRAGMA integrity_check. PostgreSQL: amcheck's B-tree check of every index of the
    // schema where the extension is (or can be) installed, and a full read of every table and
    // (through its index) of every index otherwise. Read-only connections can run it.
    QStringList integrityProblems();

    // Any table at all, ours or not: an empty database may become a practice, a foreign one may not.
    bool holdsAnyTable();
    void createTable(const TableDef& def);
    void dropTable(const QString& table);
    // Replaces the stored definition after a migration altered the table.
    void updateTableDef(const TableDef& def);

    // Prepared once per connection, kept for reuse. SQL in the program's dialect. The shared form
    // stays valid for its holder even when the cache lets go of it.
    Statement& cached(const QString& sql);
    std::shared_ptr<Statement> shared(const QString& sql);
    std::unique_ptr<Statement> prepare(const QString& sql);
    // Runs statements without parameters (DDL, one-off maintenance).
    void execDirect(const QString& sql);

    // Transactions; nested levels become savepoints. Prefer the Transaction guard.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }

    QDateTime serverTime() { return m_engine->serverTime(); }
    std::int64_t lastAutoInc() const { return m_lastAutoInc; }
    void setLastAutoInc(std::int64_t v) { m_lastAutoInc = v; }

    ProcedureRegistry& procedures();

    // Identity of the database, shared by every connection to it (lock keys, lock registry).
    const QString& scope() const { return m_scope; }

private:
    Connection(std::unique_ptr<Engine> engine, QString scope);
    void ensureCatalog();
    void forgetCatalog();

    std::unique_ptr<Engine> m_engine;
    QString m_scope;
    const Clock* m_clock = nullptr;
    QString m_user;
    QHash<QString, std::shared_ptr<const TableDef>> m_defs;
    bool m_catalogLoaded = false;
    bool m_catalogChangedInTransaction = false;
    QHash<QString, std::shared_ptr<Statement>> m_cache;
    int m_depth = 0;
    bool m_rollbackOnly = false;
    std::int64_t m_lastAutoInc = 0;
    std::unique_ptr<ProcedureRegistry> m_procedures;
};

// Commits on commit(), rolls back when it goes out of scope without one. Nested guards use
// savepoints, so an inner failure undoes only the inner work.
class Transaction
{
public:
    explicit Transaction(Connection& c) : m_c(c) { m_c.begin(); }
    ~Transaction()
    {
        if (!m_done) {
            try { m_c.rollback(); } catch (...) {}
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() { m_c.commit(); m_done = true; }
    void rollback() { m_done = true; m_c.rollback(); }

private:
    Connection& m_c;
    bool m_done = false;
};
