#pragma once

#include "RowData.h"

#include <QStringList>

class TcpTable;
struct TableDef;

// Comparing a record held by a window with the row it was read from.
namespace RecordChanges {

// Equal as the user sees them: empty text and null are the same, text is compared without trailing
// blanks, a null flag is false, a null number 0, numbers to four decimals.
bool sameValue(const Value& a, const Value& b);

// The columns of `now` whose value differs from `before`.
QStringList changedColumns(const RowData& now, const RowData& before);

// A record of every column of the table, each holding its declared default (null when none).
RowData defaults(const TableDef& table);

// Writes the given columns of `row` into the table's edit or insert buffer. Writing only what the
// window changed keeps what other workstations posted meanwhile (balances, visit counters).
void writeColumns(const RowData& row, const QStringList& columns, TcpTable& table);

// Edits the table's current record with the given columns of `row` and posts it; on failure the
// edit is cancelled and the error passed on.
void postColumns(const RowData& row, const QStringList& columns, TcpTable& table);

} // namespace RecordChanges
