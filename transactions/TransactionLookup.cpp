#include "TransactionLookup.h"

#include "Connection.h"
#include "TcpQuery.h"
#include "TransactionTypes.h"

namespace TransactionLookup {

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
    while (!q.eof()) {
        RowData row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row.set(q.fieldName(i), q.value(i));
        rows.append(std::move(row));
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

std::optional<RowData> findCode(Connection& c, const QString& code)
{
    const QString key = code.trimmed().toUpper();
    if (key.isEmpty())
        return std::nullopt;
    return selectOne(c, QStringLiteral("SELECT * FROM KVPRO WHERE %1 = ?")
                            .arg(keyColumn(c, QStringLiteral("KVPRO"), QStringLiteral("Code 1"), true)),
                     {key});
}

std::optional<RowData> findCase(Connection& c, std::int64_t caseNumber)
{
    return selectOne(c, QStringLiteral("SELECT * FROM KVCAS WHERE %1 = ?")
                            .arg(keyColumn(c, QStringLiteral("KVCAS"), QStringLiteral("Case Number"))),
                     {caseNumber});
}

std::optional<RowData> findPatient(Connection& c, const QString& chart)
{
    const QString key = chart.trimmed().toUpper();
    if (key.isEmpty())
        return std::nullopt;
    return selectOne(c, QStringLiteral("SELECT * FROM KVPAT WHERE %1 = ?")
                            .arg(keyColumn(c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"), true)),
                     {key});
}

std::optional<RowData> findTransaction(Connection& c, std::int64_t entry)
{
    if (entry <= 0 || EntryNumbers::isTemporary(entry))
        return std::nullopt;
    return selectOne(c, QStringLiteral("SELECT * FROM KVTRN WHERE %1 = ?")
                            .arg(keyColumn(c, QStringLiteral("KVTRN"), QStringLiteral("Entry Number"))),
                     {entry});
}

} // namespace TransactionLookup
