#pragma once

#include "Value.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Connection;

// What a stored procedure hands back: zero or more rows of named columns.
struct ProcedureResult {
    QStringList columns;
    QList<QList<Value>> rows;
};

// Stored procedures are C++ functions registered per connection and reached through the SQL text
// "EXECUTE PROCEDURE name(arg, ...)", identically on both engines.
class ProcedureRegistry
{
public:
    using Procedure = std::function<ProcedureResult(Connection&, const QList<Value>& args)>;

    // argCount -1: any number of arguments.
    void add(const QString& name, int argCount, Procedure procedure);
    bool contains(const QString& name) const { return m_procs.contains(name.toUpper()); }
    // Throws DataError for an unknown procedure or a wrong argument count.
    ProcedureResult call(Connection& c, const QString& name, const QList<Value>& args) const;

private:
    struct Entry {
        QString name;
        int argCount;
        Procedure fn;
    };
    QHash<QString, Entry> m_procs;
};

// A parsed "EXECUTE PROCEDURE name(args)" call; arguments are literals or ? placeholders.
struct ProcedureCall {
    QString name;
    QList<std::optional<Value>> args;   // nullopt: a ? placeholder, filled from the bound parameters
};
// nullopt when the text is not a procedure call; throws DataError for a malformed one.
std::optional<ProcedureCall> parseProcedureCall(const QString& sql);

// Procedures that every database has (trigger switches); added by Connection.
void registerSystemProcedures(ProcedureRegistry& registry);
// Procedures of the practice schema register themselves through this hook, set once at start.
using ProcedureInstaller = void (*)(ProcedureRegistry&);
void setPracticeProcedureInstaller(ProcedureInstaller installer);
ProcedureInstaller practiceProcedureInstaller();
