#pragma once

#include "RowData.h"

#include <QList>
#include <QString>
#include <optional>

class Connection;

// Reads of whole rows and single values that many modules share, and the column expressions that
// let a WHERE clause use a table's indexes on either engine.
namespace RowQueries {

// The expression the layer indexes `column` of `table` by (the key of a one-column index tag),
// so that "expression = ?" is answered from the index.
QString keyColumn(Connection& c, const QString& table, const QString& column, bool upper = false);

// Every row of a statement in the program's dialect, as RowData. For results known to be small
// (one chart's lines, one case's policies); a pass over a whole table streams with RowStream.
QList<RowData> selectRows(Connection& c, const QString& sql, const QList<Value>& params = {});
std::optional<RowData> selectOne(Connection& c, const QString& sql, const QList<Value>& params = {});
// The first row of a statement prepared once per connection: for the key lookups that posting
// repeats for every line it writes.
std::optional<RowData> cachedOne(Connection& c, const QString& sql, const QList<Value>& params);

// Runs a statement prepared once per connection and answers its first column of the first row
// (null when there is no row). For the aggregates that run after every save.
Value cachedScalar(Connection& c, const QString& sql, const QList<Value>& params);

} // namespace RowQueries
