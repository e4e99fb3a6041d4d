#pragma once

#include "Connection.h"
#include "ProcedureRegistry.h"
#include "Value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// One SQL statement in the program's dialect: [Bracketed Names] and ? parameters, never values
// pasted into the text. "EXECUTE PROCEDURE name(args)" runs a registered procedure on either engine.
class TcpQuery
{
public:
    explicit TcpQuery(Connection& connection);
    ~TcpQuery();

    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }
    void setParams(QList<Value> params) { m_params = std::move(params); }
    void addParam(const Value& v) { m_params.append(v); }
    void setParam(int index, const Value& v);

    // Runs a statement that returns rows and moves to the first; eof() when there is none.
    void open();
    // Runs a statement without a result; answers the number of rows changed.
    std::int64_t execute();
    void close();
    bool isOpen() const { return m_open; }

    bool eof() const { return m_eof; }
    void next();
    int fieldCount() const { return m_columns.size(); }
    QString fieldName(int column) const { return m_columns.value(column); }
    int fieldIndex(const QString& name) const;
    Value value(int column) const;
    Value value(const QString& name) const;

    // Shorthands for one-shot statements.
    static Value scalar(Connection& c, const QString& sql, const QList<Value>& params = {});
    static std::int64_t exec(Connection& c, const QString& sql, const QList<Value>& params = {});

private:
    void runProcedure(const ProcedureCall& call);

    Connection& m_c;
    QString m_sql;
    QList<Value> m_params;
    std::unique_ptr<Statement> m_st;
    std::optional<ProcedureResult> m_procResult;
    int m_procRow = 0;
    QStringList m_columns;
    bool m_open = false;
    bool m_eof = true;
};
