/*
 * Helpers shared by the report row readers: trimming padded text, joining a person's name, writing
 * the SQL sum of a charge's amount and paid columns, and a cursor that puts a group line before
 * each new run of rows. GroupedRows pulls one row at a time from its source. When the group
 * changes, it returns the group line first and keeps the row in m_pending for the next call.
 */
#include "ReportRows.h"

#include <QStringList>

namespace ReportRows {

QString rightTrimmed(QString s)
{
    // Only trailing whitespace is removed; leading blanks stay.
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

QString personName(const QString& last, const QString& first, const QString& middle)
{
    QString name = last;
    if (!first.isEmpty())
        name += QStringLiteral(", ") + first;
    if (!middle.isEmpty())
        name += u' ' + middle;
    return name;
}

QString chargeRemainderSql(const QString& alias)
{
    const QString prefix = alias.isEmpty() ? QString() : alias + u'.';
    QStringList terms;
    for (const char* column : {"Amount", "Insurance 1 Amount Paid", "Insurance 2 Amount Paid", "Insurance 3 Amount Paid",
                               "Guarantor Amount Paid", "Attorney Amount Paid", "Adjustment Amount"})
        terms << QStringLiteral("COALESCE(%1[%2], 0)").arg(prefix, QLatin1String(column));
    // With alias "t" the result reads "(COALESCE(t.[Amount], 0) + COALESCE(t.[Insurance 1 Amount
    // Paid], 0) + ...)", so a null column counts as zero.
    return u'(' + terms.join(QStringLiteral(" + ")) + u')';
}

bool GroupedRows::next(Report::TableItem& item)
{
    if (m_pending) {
        item = *m_pending;
        m_pending.reset();
        return true;
    }
    Row row;
    if (!m_source(row))
        return false;
    Report::TableItem line;
    line.kind = Report::TableItem::Kind::Row;
    line.cells = std::move(row.cells);
    // The first row always opens a group, even when its group is empty, because m_started is still
    // false.
    if (m_started && row.group == m_group) {
        item = std::move(line);
        return true;
    }
    m_started = true;
    m_group = row.group;
    item.kind = Report::TableItem::Kind::Group;
    item.cells.clear();
    item.groupTitle = row.title;
    m_pending = std::move(line);
    return true;
}

} // namespace ReportRows
