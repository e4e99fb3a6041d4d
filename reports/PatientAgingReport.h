#pragma once

#include "AgingColumns.h"
#include "Currency.h"
#include "ReportDocument.h"
#include "Value.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>

class Connection;
class Statement;
class Session;

// Patient Aging: every chart's open charges in the patient aging buckets, with the chart's
// unapplied payments and its balance, and the practice's "Report Aging Totals" with each bucket's
// "Percent of Aging Total". A charge ages from its date of service, or from its first statement
// when the practice ages by statement date; a charge without that date (never billed) is current.
// The balance is the sum of every amount posted to the chart, so the buckets and the unapplied
// amount always add up to it.
class PatientAgingReport
{
public:
    enum class By { DateOfService, StatementDate };

    struct Line {
        QString chart;
        QString name;        // "Last, First M"; empty for a chart with no patient row
        QDate birthDate;
        QString phone;
        QDate lastPaymentDate;
        Currency lastPayment;
        QList<Currency> buckets;
        Currency unapplied;  // payments and adjustments not applied to a charge (negative: a credit)
        Currency balance;
    };

    struct Totals {
        QList<Currency> buckets;
        Currency unapplied;
        Currency balance;
    };

    // The charts in chart order, a slice of `sliceRows` patients at a time: each slice reads the
    // patients, then the sums of their transactions in one grouped query over that chart range.
    // On PostgreSQL, which would scan the whole table for each slice's range, the sums of every
    // chart (with their patients) are computed once into a server-side cursor that the slices
    // fetch from.
    class Cursor
    {
    public:
        Cursor(Connection& c, const AgingColumns& columns, By by, const QDate& asOf, int sliceRows);
        ~Cursor();
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;
        bool next(Line& line);

    private:
        bool readSlice();
        void readServerSlice();
        void closeServerCursor();
        // The line of the sums row `st` is on (buckets from column 2); false when it shows nothing.
        bool sumsLine(Statement& st, Line& line) const;

        Connection& m_c;
        AgingColumns m_columns;
        QList<QDate> m_cutoffs;
        QString m_sumsSql, m_sumsLastSql;
        QString m_patientsSql, m_patientsFirstSql;
        int m_sliceRows;
        QList<Line> m_slice;
        qsizetype m_at = 0;
        bool m_started = false;
        bool m_end = false;
        Value m_lastKey;
        // PostgreSQL: the server-side cursor, its declaration and the fetch of one slice.
        QString m_cursorName, m_declareSql;
        std::unique_ptr<Statement> m_fetch;
        bool m_cursorOpen = false;
    };

    static constexpr int DefaultSliceRows = 5000;

    // Ages to `asOf`; an empty date ages to the program date.
    PatientAgingReport(Session& session, const QDate& asOf = {});

    By by() const { return m_by; }
    const AgingColumns& columns() const { return m_columns; }
    QDate asOf() const { return m_asOf; }
    // "Patient Aging by Statement Date" or "Patient Aging by Date of Service", as the options say.
    QString title() const;

    std::unique_ptr<Cursor> lines(int sliceRows = DefaultSliceRows) const;
    // The practice's sums in one query (what the totals block shows).
    Totals totals() const;
    Report::Document document(int sliceRows = DefaultSliceRows) const;

    // The select list of the sums, grouped per chart or over the practice: the bucket sums, then
    // the balance, in money ticks (binding AgingColumns::bucketParams()).
    static QString sumsColumns(Connection& c, By by, int buckets);

private:
    Session& m_session;
    AgingColumns m_columns;
    By m_by;
    QDate m_asOf;
};
