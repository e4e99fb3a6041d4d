/*
 * Runs one SQL statement or a registered procedure call through the connection and exposes its
 * result as a forward-only cursor. Parameters are collected in m_params and bound by position when
 * open or execute runs. A procedure call keeps its whole result in memory and walks it with
 * m_procRow, while plain SQL keeps a prepared Statement and steps it one row at a time. next,
 * value and eof read whichever of the two is live, and close drops both. scalar and exec wrap a
 * temporary query for one-shot use.
 */
#include "TcpQuery.h"

#include "DataError.h"

TcpQuery::TcpQuery(Connection& connection) : m_c(connection) {}
TcpQuery::~TcpQuery() = default;

void TcpQuery::setSql(const QString& sql)
{
    // Closing first keeps a cursor from the previous text from being read against the new SQL.
    // Parameters are cleared too, so they must be set after setSql, not before.
    close();
    m_sql = sql;
    m_params.clear();
}

void TcpQuery::setParam(int index, const Value& v)
{
    // Pads the list with null values, so setParam(3, v) on an empty list gives four parameters,
    // the first three null.
    while (m_params.size() <= index)
        m_params.append(Value());
    m_params[index] = v;
}

void TcpQuery::runProcedure(const ProcedureCall& call)
{
    QList<Value> args;
    int next = 0;
    // Each argument either carries its own value or is a placeholder. Placeholders take m_params
    // in order, so "p(?, 5, ?)" uses params 0 and 1 and ignores any further ones.
    for (const auto& a : call.args) {
        if (a) {
            args.append(*a);
        } else {
            if (next >= m_params.size())
                throw DataError(DataError::BadArguments,
                                QStringLiteral("Procedure %1: parameter %2 has no value.").arg(call.name).arg(next + 1));
            args.append(m_params[next++]);
        }
    }
    // The whole result is held in memory, and m_procRow walks it from row 0.
    m_procResult = m_c.procedures().call(m_c, call.name, args);
    m_procRow = 0;
    m_columns = m_procResult->columns;
}

void TcpQuery::open()
{
    close();
    if (auto call = parseProcedureCall(m_sql)) {
        runProcedure(*call);
        m_open = true;
        // A procedure with no rows starts at eof; otherwise row 0 is current.
        m_eof = m_procResult->rows.isEmpty();
        return;
    }
    m_st = m_c.prepare(m_sql);
    // The count must match exactly, so surplus parameters are rejected as well as missing ones.
    if (m_st->parameterCount() != m_params.size())
        throw DataError(DataError::BadArguments, QStringLiteral("The statement needs %1 parameter(s), %2 given: %3")
                                                     .arg(m_st->parameterCount()).arg(m_params.size()).arg(m_sql));
    for (int i = 0; i < m_params.size(); ++i)
        m_st->bind(i, m_params[i]);
    m_open = true;
    // The first step positions on the first row, so value() works right after open.
    m_eof = !m_st->next();
    const int n = m_st->columnCount();
    for (int i = 0; i < n; ++i)
        m_columns << m_st->columnName(i);
}

std::int64_t TcpQuery::execute()
{
    close();
    // A procedure's rows are discarded here, and the answer is always 0 rows changed.
    if (auto call = parseProcedureCall(m_sql)) {
        runProcedure(*call);
        m_procResult.reset();
        m_columns.clear();
        return 0;
    }
    auto st = m_c.prepare(m_sql);
    if (st->parameterCount() != m_params.size())
        throw DataError(DataError::BadArguments, QStringLiteral("The statement needs %1 parameter(s), %2 given: %3")
                                                     .arg(st->parameterCount()).arg(m_params.size()).arg(m_sql));
    for (int i = 0; i < m_params.size(); ++i)
        st->bind(i, m_params[i]);
    // Steps through any rows the statement yields so it runs to completion before affectedRows is
    // read.
    while (st->next()) {
    }
    return st->affectedRows();
}

void TcpQuery::close()
{
    m_st.reset();
    m_procResult.reset();
    m_columns.clear();
    m_open = false;
    m_eof = true;
}

void TcpQuery::next()
{
    // Does nothing past the end or on a closed query.
    if (!m_open || m_eof)
        return;
    if (m_procResult) {
        // With 3 rows, moving from row 2 gives 3 >= 3, which sets eof.
        m_eof = ++m_procRow >= m_procResult->rows.size();
        return;
    }
    m_eof = !m_st->next();
}

int TcpQuery::fieldIndex(const QString& name) const
{
    // A linear scan; with duplicate column names the first one wins.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Value TcpQuery::value(int column) const
{
    if (!m_open || m_eof)
        throw DataError(DataError::NotPositioned, QStringLiteral("The query has no current row."));
    // The column is reported 1-based in the message.
    if (column < 0 || column >= m_columns.size())
        throw DataError(DataError::UnknownField, QStringLiteral("The query has no column %1.").arg(column + 1));
    if (m_procResult)
        return m_procResult->rows[m_procRow].value(column);
    return m_st->value(column);
}

Value TcpQuery::value(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DataError(DataError::UnknownField, QStringLiteral("The query has no column %1.").arg(name));
    return value(i);
}

Value TcpQuery::scalar(Connection& c, const QString& sql, const QList<Value>& params)
{
    TcpQuery q(c);
    q.setSql(sql);
    q.setParams(params);
    q.open();
    // Answers a null Value when there is no row, otherwise the first column of the first row.
    return q.eof() ? Value() : q.value(0);
}

std::int64_t TcpQuery::exec(Connection& c, const QString& sql, const QList<Value>& params)
{
    TcpQuery q(c);
    q.setSql(sql);
    q.setParams(params);
    return q.execute();
}
