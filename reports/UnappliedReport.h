#pragma once

#include "Currency.h"
#include "ReportDocument.h"

#include <QDate>
#include <QString>
#include <memory>

class Connection;
class Session;

// Unapplied Payments/Adjustments: every payment, take-back and adjustment with an amount not yet
// applied to a charge, by chart in date order, with the unapplied total.
class UnappliedReport
{
public:
    struct Line {
        QString chart, name;
        QDate date;
        std::int64_t entry = 0;
        QString type, code, description;
        Currency amount, unapplied;
    };

    explicit UnappliedReport(Session& session) : m_session(session) {}
    static QString title() { return QStringLiteral("Unapplied Payments/Adjustments"); }

    class Cursor;
    std::unique_ptr<Cursor> lines(int sliceRows = 1000) const;
    Report::Document document(int sliceRows = 1000) const;

private:
    Session& m_session;
};

class SliceQuery;
class UnappliedReport::Cursor
{
public:
    Cursor(Connection& c, int sliceRows);
    ~Cursor();
    bool next(Line& line);

private:
    std::unique_ptr<SliceQuery> m_query;
};
