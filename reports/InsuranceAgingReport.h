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

// Primary, Secondary or Tertiary Insurance Aging: the charges a carrier of that position is
// responsible for and has not yet paid, by carrier, patient and claim, each charge's remainder in
// the insurance aging buckets by its date of service; "Insurance Totals" per carrier, "Report Aging
// Totals" and "Percent of Aging Total" at the end.
class InsuranceAgingReport
{
public:
    struct Line {
        QString carrier;       // code as stored
        QString carrierName;
        QString chart;
        QString name;
        std::int64_t claim = 0;
        QDate initialBilling;
        QDate lastBilling;
        QDate dateOfService;
        QString procedure;
        int bucket = 0;
        Currency amount;       // the charge's remainder
    };

    // `position` 1, 2 or 3. Ages to `asOf`; an empty date ages to the program date.
    InsuranceAgingReport(Session& session, int position, const QDate& asOf = {});

    const AgingColumns& columns() const { return m_columns; }
    // "Primary Insurance Aging", "Secondary Insurance Aging", "Tertiary Insurance Aging".
    QString title() const { return title(m_position); }
    static QString title(int position);

    // The lines in carrier, chart, claim and entry order, read a slice at a time.
    class Cursor;
    std::unique_ptr<Cursor> lines(int sliceRows = 1000) const;
    // The bucket sums over every line, in one query.
    QList<Currency> totals() const;
    Report::Document document(int sliceRows = 1000) const;

    // The summary: one line per carrier with its bucket sums and total, the same charges as the
    // report's lines. "Primary Insurance Aging Summary" and so on.
    static QString summaryTitle(int position) { return title(position) + QStringLiteral(" Summary"); }
    struct CarrierTotal {
        QString carrier, name;
        QList<Currency> buckets;
        Currency total;
    };
    QList<CarrierTotal> carrierTotals() const;
    Report::Document summaryDocument() const;

private:
    Session& m_session;
    int m_position;
    AgingColumns m_columns;
    QDate m_asOf;
};

class SliceQuery;
class InsuranceAgingReport::Cursor
{
public:
    Cursor(Connection& c, int position, const AgingColumns& columns, const QDate& asOf, int sliceRows);
    ~Cursor();
    bool next(Line& line);

private:
    std::unique_ptr<SliceQuery> m_query;
    AgingColumns m_columns;
    QDate m_asOf;
};
