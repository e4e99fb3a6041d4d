/*
 * Reads and writes numbered KVPRS settings by ID through parameterised queries, treating a missing
 * table or row as no value.
 */
#include "PracticeSettings.h"

#include "Connection.h"
#include "RowQueries.h"
#include "TcpQuery.h"

namespace PracticeSettings {

namespace {
const QString Table = QStringLiteral("KVPRS");
}

std::optional<QString> value(Connection& c, int id)
{
    if (!c.hasTable(Table))
        return std::nullopt;
    // Ordering by context makes the row selectOne returns the one with the lowest context when a
    // setting has several.
    const auto r = RowQueries::selectOne(c, QStringLiteral("SELECT [Value] FROM KVPRS WHERE [Setting ID] = ? ORDER BY [Context]"), {id});
    if (!r)
        return std::nullopt;
    return r->text(QStringLiteral("Value"));
}

bool flag(Connection& c, int id)
{
    const auto v = value(c, id);
    // Only "1" after trimming turns the switch on; a missing row, "0", "true" or "yes" all read as
    // off.
    return v && v->trimmed() == QLatin1String("1");
}

void setValue(Connection& c, int id, const QString& value)
{
    const std::int64_t updated =
        TcpQuery::exec(c, QStringLiteral("UPDATE KVPRS SET [Value] = ? WHERE [Setting ID] = ? AND [Context] = ?"), {value, id, 0});
    // No context-0 row was changed, so one is inserted with sub value 0; rows of other contexts
    // are left alone.
    if (updated == 0)
        TcpQuery::exec(c, QStringLiteral("INSERT INTO KVPRS ([Setting ID], [Context], [Sub Value], [Value]) VALUES (?, ?, ?, ?)"),
                       {id, 0, 0, value});
}

} // namespace PracticeSettings
