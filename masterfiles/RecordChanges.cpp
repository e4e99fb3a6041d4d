/*
 * Compares and writes rows column by column. sameValue picks a comparison from the first type that
 * either side has, and changedColumns uses it to list what a window altered. writeColumns and
 * postColumns then store only those columns into a table's buffer.
 */
#include "RecordChanges.h"

#include "TcpTable.h"

namespace RecordChanges {

namespace {
QString rtrimmed(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}
} // namespace

bool sameValue(const Value& a, const Value& b)
{
    // The order of the tests matters. A flag or number on either side wins, so null against false,
    // or null against 0, compares equal before the empty check is reached.
    if (a.isBool() || b.isBool())
        return a.toBool() == b.toBool();
    if (a.isNumeric() || b.isNumeric())
        return a.toCurrency() == b.toCurrency();
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    if (a.isDate() || b.isDate())
        return a.toDate() == b.toDate();
    if (a.isDateTime() || b.isDateTime())
        return a.toDateTime() == b.toDateTime();
    if (a.isTime() || b.isTime())
        return a.toTime() == b.toTime();
    return rtrimmed(a.toString()) == rtrimmed(b.toString());
}

QStringList changedColumns(const RowData& now, const RowData& before)
{
    QStringList out;
    for (const QString& column : now.columns())
        if (!sameValue(now.value(column), before.value(column)))
            out << column;
    return out;
}

RowData defaults(const TableDef& table)
{
    RowData row;
    for (const FieldDef& f : table.fields)
        row.set(f.name, f.defaultValue);
    return row;
}

void writeColumns(const RowData& row, const QStringList& columns, TcpTable& table)
{
    const int autoInc = table.def().autoIncField();
    for (const QString& column : columns) {
        const int index = table.fieldIndex(column);
        // Columns the table doesn't have, the auto-increment field and Date Modified are skipped
        // silently, so they are never written from the row.
        if (index < 0 || index == autoInc || column.compare(QStringLiteral("Date Modified"), Qt::CaseInsensitive) == 0)
            continue;
        table.field(index).setValue(row.value(column));
    }
}

void postColumns(const RowData& row, const QStringList& columns, TcpTable& table)
{
    table.edit();
    try {
        writeColumns(row, columns, table);
        table.post();
    } catch (...) {
        table.cancel();
        throw;
    }
}

} // namespace RecordChanges
