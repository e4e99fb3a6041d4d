/*
 * Builds two page queries once, reads one page per fetch and serves rows from it. The first query
 * filters by the caller's condition alone; the later one also asks for keys above the last one
 * read. Both order by the key and stop at the page size. fetch reads its page fully and resets the
 * statement, so nothing stays open between pages.
 */
#include "RowStream.h"

#include "Connection.h"

namespace {

// The expression a one-column unique index orders `column` by (UPPER or not, as the index
// declares it), else the column's plain index expression.
QString keyExpression(Connection& c, const TableDef& def, const QString& column)
{
    IndexPart part;
    part.terms = {IndexTerm{false, column}};
    for (const IndexDef& index : def.indexes) {
        if (!index.unique)
            continue;
        const QList<IndexPart> parts = index.parts();
        // Only a unique index made of exactly this one column lends its UPPER flag, so the key is
        // compared and ordered as that index stores it.
        if (parts.size() == 1 && parts.front().terms == part.terms) {
            part.upper = parts.front().upper;
            break;
        }
    }
    return c.engine().indexPartSql(def, part);
}

} // namespace

RowStream::RowStream(Connection& c, const QString& table, const QString& columns, const QString& key, const QString& where,
                     QList<Value> params, int pageSize)
    : m_c(c), m_params(std::move(params)), m_pageSize(std::max(pageSize, 1))
{
    const TableDef& def = c.tableDef(table);
    const QString keyExpr = keyExpression(c, def, key);
    // The key is selected last, after the caller's columns, so fetch can read it from the final
    // column and keep it out of the rows.
    const QString select = QStringLiteral("SELECT %1, %2 FROM %3 WHERE ").arg(columns, keyExpr, def.name);
    const QString order = QStringLiteral(" ORDER BY %1 LIMIT %2").arg(keyExpr).arg(m_pageSize);
    const QString condition = where.isEmpty() ? QString() : QStringLiteral("(%1)").arg(where);
    // Without a condition the WHERE still needs a term, so a condition that is always true fills
    // it.
    m_firstSql = select + (condition.isEmpty() ? QStringLiteral("1 = 1") : condition) + order;
    m_afterSql = select + (condition.isEmpty() ? QString() : condition + QStringLiteral(" AND ")) + keyExpr
                 + QStringLiteral(" > ?") + order;
}

bool RowStream::next()
{
    if (m_at + 1 < m_page.size()) {
        ++m_at;
        return true;
    }
    if (m_last)
        return false;
    fetch();
    m_at = 0;
    return !m_page.isEmpty();
}

bool RowStream::nextPage()
{
    if (m_last)
        return false;
    fetch();
    m_at = int(m_page.size()) - 1;
    return !m_page.isEmpty();
}

void RowStream::fetch()
{
    Statement& st = m_c.cached(m_started ? m_afterSql : m_firstSql);
    st.reset();
    int p = 0;
    for (const Value& v : m_params)
        st.bind(p++, v);
    if (m_started)
        st.bind(p, m_lastKey, true);
    m_started = true;
    m_page.clear();
    QStringList names;
    while (st.next()) {
        const int keyColumn = st.columnCount() - 1;
        if (names.isEmpty())
            for (int i = 0; i < keyColumn; ++i)
                names << st.columnName(i);
        if (m_page.isEmpty()) {
            RowData row;
            for (int i = 0; i < keyColumn; ++i)
                row.set(names[i], st.value(i));
            row.markRead();
            m_page.append(std::move(row));
        } else {
            // The page's rows share the first one's columns.
            QList<Value> values;
            values.reserve(keyColumn);
            for (int i = 0; i < keyColumn; ++i)
                values.append(st.value(i));
            m_page.append(RowData::withValues(m_page.first(), std::move(values)));
        }
        m_lastKey = st.rawValue(keyColumn);
    }
    st.reset();
    // A short page ends the stream. With pages of 500, a page of 320 rows is the last one and no
    // query follows it; a full last page costs one more query, which finds nothing.
    m_last = m_page.size() < m_pageSize;
}
