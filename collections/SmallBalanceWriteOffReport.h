#pragma once

#include "Currency.h"
#include "ReportDocument.h"

#include <QDate>
#include <QString>
#include <memory>

class Connection;
class Session;

// The Small Balance Write-off Report: the write-off adjustments with their patients, by adjustment
// code and chart, with a total per chart, a total and quantity per code, and the grand total and
// quantity. The rows are read a slice at a time, so any number of write-offs prints in flat memory.
class SmallBalanceWriteOffReport
{
public:
    struct Line {
        QString code;
        QDate date;
        QString chart, name, document, documentation;
        Currency amount;
    };

    // Write-offs dated from..to (Date From); empty dates do not limit.
    SmallBalanceWriteOffReport(Session& session, const QDate& from = {}, const QDate& to = {})
        : m_session(session), m_from(from), m_to(to)
    {
    }
    static QString title() { return QStringLiteral("Small Balance Write-off Report"); }
    inline static const QString NoData = QStringLiteral("There is no data for this report.");

    class Cursor;
    std::unique_ptr<Cursor> lines(int sliceRows = 1000) const;
    // Whether there is a line to print at all.
    bool hasLines() const;
    Report::Document document(int sliceRows = 1000) const;

private:
    Session& m_session;
    QDate m_from, m_to;
};

class SliceQuery;
class SmallBalanceWriteOffReport::Cursor
{
public:
    Cursor(Connection& c, const QDate& from, const QDate& to, int sliceRows);
    ~Cursor();
    bool next(Line& line);

private:
    std::unique_ptr<SliceQuery> m_query;
};
