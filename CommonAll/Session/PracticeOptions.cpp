/*
 * Loads the practice's option row into a map from name to value and answers typed questions about
 * it, with each getter falling back to its caller's default when a column is missing.
 */
#include "PracticeOptions.h"

#include "Connection.h"
#include "TcpTable.h"

PracticeOptions PracticeOptions::read(Connection& connection)
{
    PracticeOptions o;
    // A missing KVOPT table and a table with no row both give empty options, so every getter
    // returns its fallback.
    if (!connection.hasTable(QStringLiteral("KVOPT")))
        return o;
    TcpTable t(connection);
    t.setTableName(QStringLiteral("KVOPT"));
    t.open();
    t.first();
    if (!t.hasRecord())
        return o;
    // Every field of the first row becomes an entry keyed by its column name; no later row is
    // read.
    for (int i = 0; i < t.fieldCount(); ++i)
        o.m_values.insert(t.field(i).name(), t.field(i).value());
    return o;
}

Value PracticeOptions::inEffect(const QString& column, const Value& stored)
{
    // Only an empty stored value is replaced, so a practice that saved a colour, or switched
    // colour-coding off, keeps what it saved.
    if (!stored.isEmpty())
        return stored;
    // A practice that never chose sees its grids coloured, in these colours (0xRRGGBB).
    static const QHash<QString, Value> whenEmpty = {
        {QStringLiteral("Use Color-coding"), Value(true)},
        {QStringLiteral("No Payment Color"), Value(0xFFDCDC)},
        {QStringLiteral("Partially Paid Color"), Value(0xFFF5C8)},
        {QStringLiteral("Overpaid Charge Color"), Value(0xE6D2FF)},
        {QStringLiteral("Unapplied Payment Color"), Value(0xC8E6FF)},
        {QStringLiteral("Partially Applied Payment Color"), Value(0xD2F5D2)},
        {QStringLiteral("Overapplied Payment Color"), Value(0xFFD2AA)},
    };
    // A column outside the table falls back to its stored, empty value, so inEffect equals value()
    // for that column.
    return whenEmpty.value(column, stored);
}

bool PracticeOptions::flag(const QString& column, bool otherwise) const
{
    const Value v = value(column);
    // Only a null value, which is what a missing column reads as, takes `otherwise`.
    return v.isNull() ? otherwise : v.toBool();
}

int PracticeOptions::number(const QString& column, int otherwise) const
{
    const Value v = value(column);
    return v.isNull() ? otherwise : int(v.toInt());
}

QString PracticeOptions::text(const QString& column, const QString& otherwise) const
{
    // Unlike the other getters, text also falls back when the column is present but blank after
    // trimming.
    const QString s = value(column).toString().trimmed();
    return s.isEmpty() ? otherwise : s;
}

Currency PracticeOptions::money(const QString& column, Currency otherwise) const
{
    const Value v = value(column);
    return v.isNull() ? otherwise : v.toCurrency();
}

QDate PracticeOptions::date(const QString& column) const
{
    // date has no fallback; the caller gets toDate of the stored value as it is.
    return value(column).toDate();
}
