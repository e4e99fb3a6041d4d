#pragma once

// The two database engines behind the layer. Nothing outside CommonAll/Data sees this header's
// implementations; the rest of the program talks to Connection, TcpTable and TcpQuery.

#include "TableDef.h"
#include "Value.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

enum class EngineKind { Sqlite, Postgres };

// SQL for a floating money column (bracketed name) as whole ten-thousandths, nearest with ties to
// even, null staying null: the amount as the program holds it. Summed, it adds exactly, where a
// sum of doubles drifts.
QString moneyTicksSql(EngineKind kind, const QString& column);

// One prepared statement. Parameters are 0-based; empty text binds as null.
class Statement
{
public:
    virtual ~Statement() = default;
    virtual int parameterCount() const = 0;
    // exactText: empty text binds as '' rather than null (key values of index expressions).
    virtual void bind(int index, const Value& value, bool exactText = false) = 0;
    // Runs the statement on the first call; true while a row is current.
    virtual bool next() = 0;
    virtual int columnCount() = 0;
    virtual QString columnName(int column) = 0;
    virtual bool isNull(int column) = 0;
    // The current row's value read as the given column type.
    virtual Value value(int column, FieldType type) = 0;
    // The current row's value in the engine's own type (declared type where the engine knows it).
    virtual Value value(int column) = 0;
    // The value as the engine returned it, empty text kept as text; it binds back exactly
    // (the key values of index expressions).
    virtual Value rawValue(int column) = 0;
    // The current row's column as the engine's text, without making a value of it: for passes
    // over many rows that look at a code letter. Null reads as empty; valid until the statement
    // moves on.
    virtual QByteArrayView textView(int column) = 0;
    // The same for a floating column: null reads as 0.
    virtual double doubleView(int column) = 0;
    // Ready to run again with new bindings.
    virtual void reset() = 0;
    virtual std::int64_t affectedRows() = 0;
};

class Engine
{
public:
    virtual ~Engine() = default;
    virtual EngineKind kind() const = 0;
    // A description for messages: the database file or the server and schema.
    virtual QString location() const = 0;

    // SQL in the program's dialect ([Bracketed Names], ? parameters) to the engine's.
    virtual QString translate(const QString& sql) const = 0;
    virtual std::unique_ptr<Statement> prepare(const QString& engineSql) = 0;
    // Runs engine SQL without parameters or results (one or more statements).
    virtual void exec(const QString& engineSql) = 0;

    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    virtual QDateTime serverTime() = 0;
    virtual std::int64_t lastInsertRowid() = 0;

    // Schema rendering and reading.
    virtual QString columnSql(const FieldDef& field) const = 0;
    virtual QString createTableSql(const TableDef& def) const = 0;
    // The expression an index part orders by, identical in index DDL and queries.
    virtual QString indexPartSql(const TableDef& def, const IndexPart& part) const = 0;
    virtual QString physicalIndexName(const QString& table, const QString& tag) const = 0;
    virtual bool tableExists(const QString& table) = 0;

    // Cross-process record locks keyed by a 64-bit number.
    virtual bool tryLock(std::int64_t key) = 0;
    virtual void unlock(std::int64_t key) = 0;

    // Audit: the user written into the audit log, and the per-connection trigger switch.
    virtual void setAuditUser(const QString& user) = 0;
    virtual void setTriggersEnabled(const QString& table, bool enabled) = 0;
    virtual bool triggersEnabled(const QString& table) const = 0;
};

// readOnly: the connection cannot write (tools that only read, and a first look at a database that
// may not be a practice).
std::unique_ptr<Engine> openSqliteEngine(const QString& databaseFile, bool create, bool readOnly = false);
std::unique_ptr<Engine> openPostgresEngine(const QString& conninfo, const QString& schema, bool create,
                                           bool readOnly = false);

// Quotes an identifier for either engine ("Chart Number" -> "\"Chart Number\"").
QString quoteIdent(const QString& name);
