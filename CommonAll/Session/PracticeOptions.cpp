#include "PracticeOptions.h"

#include "Connection.h"
#include "TcpTable.h"

PracticeOptions PracticeOptions::read(Connection& connection)
{
    PracticeOptions o;
    if (!connection.hasTable(QStringLiteral("KVOPT")))
        return o;
    TcpTable t(connection);
    t.setTableName(QStringLiteral("KVOPT"));
    t.open();
    t.first();
    if (!t.hasRecord())
        return o;
    for (int i = 0; i < t.fieldCount(); ++i)
        o.m_values.insert(t.field(i).name(), t.field(i).value());
    return o;
}

bool PracticeOptions::flag(const QString& column, bool otherwise) const
{
    const Value v = value(column);
    return v.isNull() ? otherwise : v.toBool();
}

int PracticeOptions::number(const QString& column, int otherwise) const
{
    const Value v = value(column);
    return v.isNull() ? otherwise : int(v.toInt());
}

QString PracticeOptions::text(const QString& column, const QString& otherwise) const
{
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
    return value(column).toDate();
}
