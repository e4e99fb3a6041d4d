#pragma once

#include "Currency.h"
#include "ReportDocument.h"

#include <QDate>
#include <QString>
#include <memory>

class Connection;
class Session;

// Practice Analysis: the charges of a range of dates of service by procedure code and by
// attending provider: how many, their amount, what payers paid and what was adjusted on them,
// and what is still open. The amounts are the engine's sums of the charges' own columns.
class PracticeAnalysisReport
{
public:
    enum class By { Procedure, Provider };

    struct Line {
        QString key;          // procedure code or provider code as stored
        std::int64_t count = 0;
        Currency charges;
        Currency payments;    // insurance, guarantor and attorney payments recorded on the charges
        Currency adjustments;
        Currency open;        // charges + payments + adjustments
    };

    PracticeAnalysisReport(Session& session, const QDate& from, const QDate& to);

    static QString title() { return QStringLiteral("Practice Analysis"); }

    class Cursor;
    std::unique_ptr<Cursor> lines(By by, int sliceRows = 1000) const;
    Report::Document document(int sliceRows = 1000) const;

private:
    Session& m_session;
    QDate m_from, m_to;
};

class SliceQuery;
class PracticeAnalysisReport::Cursor
{
public:
    Cursor(Connection& c, By by, const QDate& from, const QDate& to, int sliceRows);
    ~Cursor();
    bool next(Line& line);

private:
    std::unique_ptr<SliceQuery> m_query;
};
