#pragma once

#include "AgingColumns.h"
#include "Currency.h"
#include "ReportDocument.h"

#include <QDate>
#include <QList>
#include <QString>
#include <memory>

class Connection;
class Session;

// The patient aging reports that list charges:
//  - Patient Remainder Aging: what each guarantor owes now (the remainders of the patient-due
//    charges, as the Quick Balance sums them), one line per chart, aged from each charge's first
//    statement; a charge never billed is current;
//  - Patient Remainder Aging Detail: the same charges one by one, under their chart with its
//    subtotal;
//  - Patient Aging Applied Payment: every open charge with what it came to, what has been paid and
//    adjusted on it and what is left, aged as the Patient Aging ages (date of service or statement
//    date, as the options say).
// Buckets follow the patient aging column settings; each report ends with "Report Aging Totals"
// and "Percent of Aging Total".
class RemainderAgingReport
{
public:
    enum class Kind { Remainder, RemainderDetail, AppliedPayment };

    struct Line {
        QString chart, name, phone;
        std::int64_t entry = 0;
        QDate dateOfService, firstStatement;
        QString procedure;
        Currency charge;      // the charge's amount
        Currency applied;     // paid and adjusted on it (negative)
        Currency remainder;   // what the report ages: in buckets[bucket]
        int bucket = 0;
    };

    // Ages to `asOf`; an empty date ages to the program date.
    RemainderAgingReport(Session& session, Kind kind, const QDate& asOf = {});

    static QString title(Kind kind);
    QString title() const { return title(m_kind); }
    const AgingColumns& columns() const { return m_columns; }

    // The charges in chart and entry order, a slice at a time.
    class Cursor;
    std::unique_ptr<Cursor> lines(int sliceRows = 1000) const;
    // The bucket sums over every line, then their total.
    QList<Currency> totals() const;
    Report::Document document(int sliceRows = 1000) const;

private:
    Session& m_session;
    Kind m_kind;
    AgingColumns m_columns;
    QDate m_asOf;
    bool m_byStatement = true;
    bool m_enforce = false;
};

class SliceQuery;
class RemainderAgingReport::Cursor
{
public:
    Cursor(Connection& c, Kind kind, bool byStatement, bool enforce, const AgingColumns& columns, const QDate& asOf,
           int sliceRows);
    ~Cursor();
    bool next(Line& line);

private:
    std::unique_ptr<SliceQuery> m_query;
    AgingColumns m_columns;
    QDate m_asOf;
    bool m_byStatement;
};
