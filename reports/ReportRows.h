#pragma once

#include "ReportDocument.h"

#include <QString>
#include <functional>
#include <optional>

// What the reports' row readers share.
namespace ReportRows {

// Text columns as stored, without the blanks that pad them.
QString rightTrimmed(QString s);
// "Last, First M" (parts left out when empty).
QString personName(const QString& last, const QString& first, const QString& middle = {});
// What is still open on a charge: its amount less everything paid and adjusted on it, as SQL over
// the transaction columns of `alias` (none: unqualified).
QString chargeRemainderSql(const QString& alias = {});

// Rows that come in groups: the group's line goes before the first row of each new group.
class GroupedRows final : public Report::RowCursor
{
public:
    struct Row {
        QString group;   // rows with the same group in a run belong together
        QString title;   // the group line's text
        QList<Report::Cell> cells;
    };
    // Answers false after the last row.
    using Source = std::function<bool(Row& row)>;

    explicit GroupedRows(Source source) : m_source(std::move(source)) {}
    bool next(Report::TableItem& item) override;

private:
    Source m_source;
    bool m_started = false;
    QString m_group;
    std::optional<Report::TableItem> m_pending;
};

// Rows without groups, each made by the source; it answers false after the last row.
class PlainRows final : public Report::RowCursor
{
public:
    using Source = std::function<bool(QList<Report::Cell>& cells)>;
    explicit PlainRows(Source source) : m_source(std::move(source)) {}
    bool next(Report::TableItem& item) override
    {
        item.kind = Report::TableItem::Kind::Row;
        item.cells.clear();
        return m_source(item.cells);
    }

private:
    Source m_source;
};

} // namespace ReportRows
