/*
 * Runs SQL through a connection and turns the result rows into RowData marked as read. selectRows
 * walks a TcpQuery, and every row after the first shares the first row's column index through
 * RowData::withValues; selectOne takes the first of those rows. cachedOne and cachedScalar reuse
 * the connection's prepared statement for the same SQL text. They reset it before binding and
 * again after reading, so the next caller finds it unbound and not mid-run.
 */
#include "RowQueries.h"

#include "Connection.h"
#include "TcpQuery.h"

namespace RowQueries {

// Builds a one-term index part on the bare column, so the engine returns the same expression it
// would key a one-column tag on; with upper set, that expression is wrapped in UPPER.
QString keyColumn(Connection& c, const QString& table, const QString& column, bool upper)
{
    IndexPart part;
    part.terms = {IndexTerm{false, column}};
    part.upper = upper;
    return c.engine().indexPartSql(c.tableDef(table), part);
}

QList<RowData> selectRows(Connection& c, const QString& sql, const QList<Value>& params)
{
    TcpQuery q(c);
    q.setSql(sql);
    q.setParams(params);
    q.open();
    QList<RowData> rows;
    const int n = q.fieldCount();
    while (!q.eof()) {
        // Only the first row sets column names; later rows carry values in the same column order
        // and borrow its index.
        if (rows.isEmpty()) {
            RowData row;
            for (int i = 0; i < n; ++i)
                row.set(q.fieldName(i), q.value(i));
            row.markRead();
            rows.append(std::move(row));
        } else {
            QList<Value> values;
            values.reserve(n);
            for (int i = 0; i < n; ++i)
                values.append(q.value(i));
            rows.append(RowData::withValues(rows.first(), std::move(values)));
        }
        q.next();
    }
    return rows;
}

std::optional<RowData> selectOne(Connection& c, const QString& sql, const QList<Value>& params)
{
    QList<RowData> rows = selectRows(c, sql, params);
    if (rows.isEmpty())
        return std::nullopt;
    return std::move(rows.first());
}

std::optional<RowData> cachedOne(Connection& c, const QString& sql, const QList<Value>& params)
{
    // The reset before binding clears any run a previous caller left open; the one after reading
    // releases the statement, since only the first row is wanted.
    Statement& st = c.cached(sql);
    st.reset();
    for (int i = 0; i < params.size(); ++i)
        st.bind(i, params[i]);
    std::optional<RowData> row;
    if (st.next()) {
        RowData r;
        const int n = st.columnCount();
        for (int i = 0; i < n; ++i)
            r.set(st.columnName(i), st.value(i));
        r.markRead();
        row = std::move(r);
    }
    st.reset();
    return row;
}

Value cachedScalar(Connection& c, const QString& sql, const QList<Value>& params)
{
    Statement& st = c.cached(sql);
    st.reset();
    for (int i = 0; i < params.size(); ++i)
        st.bind(i, params[i]);
    Value v;
    if (st.next())
        v = st.value(0);
    st.reset();
    return v;
}

} // namespace RowQueries
