/*
 * Reads a query's rows in key order one slice at a time. The constructor writes two SQL texts: one
 * for the first slice, and one that continues after the last keys read. next walks the buffered
 * slice and calls fetch when it runs out. fetch binds the caller's parameters and then the last
 * keys, copies every row with its keys, and resets the statement. A slice shorter than the limit
 * marks the end, so no further query is run.
 */
#include "SliceQuery.h"

#include "Connection.h"
#include "RowQueries.h"

#include <algorithm>

namespace {

// "k1 > ? OR (k1 = ? AND (k2 > ? OR (k2 = ? AND k3 > ?)))", led by "k1 >= ?" so that the engine
// seeks on an index of the first key.
QString afterCondition(const QStringList& keys, int from = 0)
{
    // Keys {a, b} give "(a > ? OR (a = ? AND (b > ?)))", which needs 2 × keys − 1 = 3 parameters.
    const QString& k = keys[from];
    if (from == keys.size() - 1)
        return QStringLiteral("%1 > ?").arg(k);
    return QStringLiteral("(%1 > ? OR (%1 = ? AND (%2)))").arg(k, afterCondition(keys, from + 1));
}

} // namespace

SliceQuery::SliceQuery(Connection& c, const QStringList& columns, const QString& from, const QString& where,
                       QList<Value> params, QStringList keys, const QString& tail, int sliceRows)
    : m_c(c), m_params(std::move(params)), m_keys(int(keys.size())), m_sliceRows(std::max(sliceRows, 1))
{
    m_columns = int(columns.size());
    const QString keyList = keys.join(QStringLiteral(", "));
    const QString select = QStringLiteral("SELECT %1 FROM %2 WHERE ").arg((columns + keys).join(QStringLiteral(", ")), from);
    const QString condition = where.isEmpty() ? QStringLiteral("1 = 1") : QStringLiteral("(%1)").arg(where);
    // Any tail goes before ORDER BY, and the limit is the slice size (at least 1).
    const QString order = QStringLiteral("%1 ORDER BY %2 LIMIT %3").arg(tail.isEmpty() ? QString() : u' ' + tail, keyList)
                              .arg(m_sliceRows);
    m_firstSql = select + condition + order;
    // For keys {a, b}, later slices add "a >= ? AND (a > ? OR (a = ? AND (b > ?)))" after the
    // caller's conditions, which needs four key parameters.
    m_afterSql = select + condition + QStringLiteral(" AND %1 >= ? AND %2").arg(keys.first(), afterCondition(keys)) + order;
}

bool SliceQuery::next()
{
    // m_at starts at -1 with an empty slice, so the first call falls through to fetch.
    if (m_at + 1 < m_slice.size()) {
        ++m_at;
        return true;
    }
    if (m_last)
        return false;
    fetch();
    m_at = 0;
    return !m_slice.isEmpty();
}

void SliceQuery::fetch()
{
    Statement& st = m_c.cached(m_started ? m_afterSql : m_firstSql);
    st.reset();
    int p = 0;
    for (const Value& v : m_params)
        st.bind(p++, v);
    if (m_started) {
        // Binding order matches the SQL: the last first key for ">=", then for each key its ">"
        // value and, except for the last key, its "=" value. For {a, b} that is a, a, a, b.
        st.bind(p++, m_lastKeys[0], true);
        for (int k = 0; k < m_keys; ++k) {
            st.bind(p++, m_lastKeys[k], true);
            if (k < m_keys - 1)
                st.bind(p++, m_lastKeys[k], true);
        }
    }
    m_started = true;
    m_slice.clear();
    const int width = m_columns + m_keys;
    while (st.next()) {
        QList<Value> row;
        row.reserve(width);
        for (int i = 0; i < m_columns; ++i)
            row.append(st.value(i));
        for (int k = 0; k < m_keys; ++k)
            row.append(st.rawValue(m_columns + k));
        m_slice.append(std::move(row));
    }
    st.reset();
    if (!m_slice.isEmpty())
        m_lastKeys = m_slice.last().mid(m_columns);
    // A full final slice leaves m_last false, so one more query returns nothing. With 2000 rows
    // and 1000 per slice, next runs three queries.
    m_last = m_slice.size() < m_sliceRows;
}

QString SliceQuery::key(Connection& c, const QString& table, const QString& column, bool upper, const QString& alias)
{
    // Both engines quote the column the same way in their key expressions.
    const QString quoted = u'"' + QString(column).replace(u'"', QLatin1String("\"\"")) + u'"';
    return RowQueries::keyColumn(c, table, column, upper).replace(quoted, alias + u'.' + quoted);
}
