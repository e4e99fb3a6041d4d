#pragma once

#include "Currency.h"
#include "FilterExpression.h"
#include "Value.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TcpTable;

// One row held in memory: a transaction line of the entry window, a case, a code. Columns are
// named as in the table ("Insurance 1 Paid") and found without regard to case; a row may carry
// working columns the table does not have ("New Entry Number", "Did Edit").
//
// A null column reads as the type's empty value (0, false, the empty date, ""), and so does a
// column that a row made in memory leaves out. A row read from the database (fromTable(),
// RowQueries, RowStream) holds the columns that were read: reading another is a mistake of the
// caller (a misspelt name, a SELECT that lacks the column), which in debug builds and in the tests
// throws std::logic_error naming the column; release builds read it as empty. Where a column may
// rightly be absent, ask has() or use valueOr().
// A column name that compares and hashes without regard to case, so that finding a column
// needs no lower-cased copy of its name.
struct ColumnKey {
    QString name;
    bool operator==(const ColumnKey& other) const;
};
size_t qHash(const ColumnKey& key, size_t seed = 0) noexcept;

class RowData
{
public:
    RowData() = default;

    bool has(const QString& column) const { return m_shape && m_shape->slot.contains(ColumnKey{column}); }
    Value value(const QString& column) const;
    // The column's value, or `absent` when the row does not have the column.
    Value valueOr(const QString& column, const Value& absent) const;
    void set(const QString& column, const Value& value);
    void remove(const QString& column);
    // Column names in the order they were first set.
    QStringList columns() const;
    // Columns by position, for code that fills many rows of one shape: a copy of a row keeps its
    // columns' positions, new columns go at the end, and remove() moves the ones after it up.
    int position(const QString& column) const { return m_shape ? m_shape->slot.value(ColumnKey{column}, -1) : -1; }
    const Value& valueAt(int position) const { return m_values[position]; }
    void setAt(int position, const Value& value) { m_values[position] = value; }
    bool isEmpty() const { return m_values.isEmpty(); }

    QString text(const QString& column) const;            // right-trimmed
    Currency money(const QString& column) const;          // floating columns taken to four decimals
    bool flag(const QString& column) const;
    QDate date(const QString& column) const;
    std::int64_t integer(const QString& column) const;
    double number(const QString& column) const;
    bool isBlank(const QString& column) const { return text(column).trimmed().isEmpty(); }

    // Every field of the table's current record.
    static RowData fromTable(TcpTable& table);
    // Copies every column the table also has into its edit or insert buffer. Auto-increment columns
    // and Date Modified are the table's own and are left alone.
    void writeTo(TcpTable& table) const;

    // Reads field i of `fields` from this row, for evaluating a FilterExpression parsed over them.
    FilterExpression::RowReader reader(const QList<FieldDef>& fields) const;

    // A row read from the database: its columns are those read (see above). Copies keep it.
    void markRead() { m_read = true; }
    bool isRead() const { return m_read; }

    // Whether reading a column a read row does not have throws (on in debug builds; the test
    // programs turn it on) or reads as empty.
    static void setStrictColumns(bool strict);
    static bool strictColumns();

    // A row of `prototype`'s columns holding `values` in their order: the rows a statement reads
    // share one column index instead of each building its own.
    static RowData withValues(const RowData& prototype, QList<Value> values);

private:
    // The columns of a row: rows copied from one another share it until one of them adds or
    // removes a column.
    struct Shape {
        QHash<ColumnKey, int> slot;   // name -> index
        QStringList names;
    };
    Shape& ownShape();

    std::shared_ptr<Shape> m_shape;
    QList<Value> m_values;
    bool m_read = false;
};
